// Render block editing and clones: blocks added, grown, shrunk and cut by vertex clusters (the
// decal geometry), blocks removed, clones without chosen triangle groups, and the 48-instance
// grass block.
//
// A cluster is a run of consecutive vertices with runs of triangles and edges that use only them;
// triangles and edges after a cluster use only vertices after it. A clone shares its source's
// vertices, edges and morph targets (capacity -1, borrowed) and owns its triangles, group ids and
// bone map; its source is the first source of a chain of clones.
//
// Every edit drops the block's triangle tree; the next query builds it again (RenderBlock.h).
#include <cstring>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFormat.h"
#include "render/Renderer.h"

namespace {

using tvk::mesh_format::kPaletteStep;

constexpr uint32_t kGroupBits = 31;
// A grass copy's vertices must stay addressable by 16-bit indices in the 48-copy block.
constexpr int64_t kMaxGrassVertices = 65536;
constexpr uint8_t kFullWeight = 255;

uint32_t GroupBit(int32_t id) { return 1u << (uint32_t(id) & kGroupBits); }

void ResetEditState(RENDER_BLOCK& block)
{
    block.cloneSource = nullptr;
    block.boneMapAdapted = false;
}

}  // namespace

void GeometrySet::InitRenderBlock(int32_t i, int32_t vertices, int32_t triangles, int32_t edges, int32_t type)
{
    RENDER_BLOCK* block = GetRenderBlock(i);
    if (!block) return;
    block->type = type;
    ResetEditState(*block);
    block->SetVertexCount(vertices);
    block->SetTriangleCount(triangles);
    block->SetEdgeCount(edges);
}

int32_t GeometrySet::AddRenderBlock(int32_t vertices, int32_t triangles, int32_t edges, int32_t type)
{
    const int32_t index = m_block_count;
    InitRenderBlockStruct(m_block_count + 1);
    InitRenderBlock(index, vertices, triangles, edges, type);
    return index;
}

void GeometrySet::ExpandRenderBlock(int32_t i, int32_t dv, int32_t dt, int32_t de)
{
    RENDER_BLOCK* block = GetRenderBlock(i);
    if (!block) return;
    block->SetVertexCount(block->vertexCount + dv);
    block->SetTriangleCount(block->triangleCount + dt);
    block->SetEdgeCount(block->edgeCount + de);
    ResetEditState(*block);
}

void GeometrySet::ShrinkRenderBlock(int32_t i, int32_t dv, int32_t dt, int32_t de)
{
    RENDER_BLOCK* block = GetRenderBlock(i);
    if (!block) return;
    block->SetVertexCount(block->vertexCount - dv);
    block->SetTriangleCount(block->triangleCount - dt);
    block->SetEdgeCount(block->edgeCount - de);
    ResetEditState(*block);
}

void GeometrySet::DeleteVertexCluster(int32_t i, int32_t vFirst, int32_t vCount, int32_t tFirst, int32_t tCount,
                                      int32_t eFirst, int32_t eCount)
{
    RENDER_BLOCK* block = GetRenderBlock(i);
    if (!block) return;
    const int32_t verticesAfter = block->vertexCount - vFirst - vCount;
    if (vCount > 0 && verticesAfter > 0)
        std::memmove(block->vertices + vFirst, block->vertices + vFirst + vCount, size_t(verticesAfter) * sizeof(VERTEX));
    if (tCount > 0) {
        for (int32_t t = tFirst; t < block->triangleCount - tCount; ++t) {
            TRIANGLE moved = block->triangles[t + tCount];
            for (uint16_t& v : moved.v) v = uint16_t(v - vCount);
            block->triangles[t] = moved;
            if (block->triangleGroupIds) block->triangleGroupIds[t] = block->triangleGroupIds[t + tCount];
        }
    }
    if (eCount > 0) {
        for (int32_t e = eFirst; e < block->edgeCount - eCount; ++e) {
            EDGE moved = block->edges[e + eCount];
            for (uint16_t& v : moved.v) v = uint16_t(v - vCount);
            block->edges[e] = moved;
        }
    }
    block->vertexCount -= vCount;
    block->triangleCount -= tCount;
    block->edgeCount -= eCount;
    block->triangleTree.Reset();
    ResetEditState(*block);
}

void GeometrySet::RemoveRenderBlock(int32_t i)
{
    RENDER_BLOCK* block = GetRenderBlock(i);
    if (!block) return;
    block->FreeDecalCaches();
    block->triangleTree.Reset();
    block->vertexCount = block->triangleCount = block->edgeCount = 0;
    // Storage another block owns is forgotten; owned storage stays for the slot's next use.
    if (block->vertexCapacity < 0) {
        block->vertices = nullptr;
        block->furVectors = nullptr;
        block->vertexCapacity = 0;
    }
    if (block->triangleCapacity < 0) {
        block->triangles = nullptr;
        block->triangleGroupIds = nullptr;
        block->triangleCapacity = 0;
    }
    if (block->edgeCapacity < 0) {
        block->edges = nullptr;
        block->edgeCapacity = 0;
    }
    if (block->boneMapCapacity < 0) {
        block->boneMap = nullptr;
        block->boneCount = block->boneMapCapacity = 0;
    }
    if (block->morphTargetsBorrowed) {
        block->morphTargets = nullptr;
        block->morphTargetsBorrowed = false;
    }
    --m_block_count;
    if (i != m_block_count) std::swap(m_blocks[i], m_blocks[m_block_count]);
    MorphBindings::CountChange();
}

int32_t GeometrySet::AddOptimizedRenderBlockClone(GeometrySet* source, int32_t i, uint32_t hideMask,
                                                  uint32_t& hiddenPresent, bool force)
{
    hiddenPresent = 0;
    const RENDER_BLOCK* from = source ? source->GetRenderBlock(i) : nullptr;
    if (!from) return -1;
    std::vector<TRIANGLE> kept;
    std::vector<int32_t> keptIds;
    uint32_t present = 0;
    for (int32_t t = 0; t < from->triangleCount; ++t) {
        const int32_t id = from->triangleGroupIds ? from->triangleGroupIds[t] : 0;
        present |= GroupBit(id);
        if (hideMask & GroupBit(id)) {
            hiddenPresent |= GroupBit(id);
            continue;
        }
        kept.push_back(from->triangles[t]);
        keptIds.push_back(id);
    }
    const bool dropped = kept.size() < size_t(from->triangleCount);
    if (!dropped && !force) return -1;
    if (kept.empty()) return -2;

    const int32_t index = m_block_count;
    InitRenderBlockStruct(m_block_count + 1);
    // Growing this set moved its blocks: the source block is looked up again.
    from = source->GetRenderBlock(i);
    RENDER_BLOCK& clone = m_blocks[index];
    clone.type = from->type;
    clone.boneMapAdapted = false;
    clone.SetTriangleCount(int32_t(kept.size()));
    std::memcpy(clone.triangles, kept.data(), kept.size() * sizeof(TRIANGLE));
    clone.AllocTriangleGroupIds();
    std::memcpy(clone.triangleGroupIds, keptIds.data(), keptIds.size() * sizeof(int32_t));
    if (clone.vertexCapacity >= 0) {
        delete[] clone.vertices;
        delete[] clone.furVectors;
    }
    clone.vertices = from->vertices;
    clone.furVectors = nullptr;
    clone.furCount = 0;
    clone.vertexCount = from->vertexCount;
    clone.vertexCapacity = RENDER_BLOCK::kShared;
    if (clone.edgeCapacity >= 0) delete[] clone.edges;
    clone.edges = from->edges;
    clone.edgeCount = from->edgeCount;
    clone.edgeCapacity = RENDER_BLOCK::kShared;
    clone.SetBoneMap(from->boneMap, from->boneCount);
    clone.morphTargets = from->morphTargets;
    clone.morphTargetsBorrowed = true;
    MorphBindings::CountChange();
    clone.cloneSource = from->cloneSource ? from->cloneSource : const_cast<RENDER_BLOCK*>(from);
    clone.cloneGroupMask = int32_t(present);
    clone.material = from->material;
    if (g_renderer) g_renderer->LoadRenderBlockBuffers(this, index);
    return index;
}

int32_t GeometrySet::AddGrassRenderBlockClone()
{
    if (m_block_count != 1) return -1;
    const int32_t vertices = m_blocks[0].vertexCount, triangles = m_blocks[0].triangleCount;
    if (int64_t(vertices) * kGrassCopies > kMaxGrassVertices) return -1;
    InitRenderBlockStruct(2);
    const RENDER_BLOCK& blade = m_blocks[0];
    RENDER_BLOCK& grass = m_blocks[1];
    grass.type = RBT_SKINNED;
    ResetEditState(grass);
    grass.SetVertexCount(vertices * kGrassCopies);
    grass.SetTriangleCount(triangles * kGrassCopies);
    grass.SetEdgeCount(0);
    for (int32_t c = 0; c < kGrassCopies; ++c) {
        for (int32_t k = 0; k < vertices; ++k) {
            const VERTEX& from = blade.vertices[k];
            VERTEX& to = grass.vertices[c * vertices + k];
            to.position = from.position;
            to.normal = from.normal;
            to.tangent = from.tangent;
            to.u = from.u;
            to.v = from.v;
            // Copy c is drawn with bone matrix c of the grass palette, at full weight.
            to.direction2 = kPaletteStep * uint32_t(c);
            to.texcoord2 = kFullWeight;
        }
        for (int32_t t = 0; t < triangles; ++t) {
            TRIANGLE moved = blade.triangles[t];
            for (uint16_t& v : moved.v) v = uint16_t(v + c * vertices);
            grass.triangles[c * triangles + t] = moved;
        }
    }
    grass.material = blade.material;
    grass.box = blade.box;
    if (g_renderer) g_renderer->LoadRenderBlockBuffers(this, 1);
    return 1;
}
