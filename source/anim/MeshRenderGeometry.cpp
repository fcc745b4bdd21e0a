#include "anim/MeshRenderGeometry.h"

#include <cstdlib>
#include <cstring>

#include "anim/GeometrySet.h"
#include "anim/MorphTargets.h"
#include "materials/RenderableObject.h"
#include "objects/StaticLightingRecords.h"

namespace tvk {
namespace {

MeshRenderGeometry s_geometry;

constexpr size_t kMorphElementBytes = 8;

}  // namespace

bool MeshRenderGeometry::GetRenderBlock(GeometrySet* set, int32_t block, RenderBlockView& out)
{
    RENDER_BLOCK* found = set ? set->GetRenderBlock(block) : nullptr;
    return found && GetRenderBlock(found, out);
}

bool MeshRenderGeometry::GetRenderBlock(RENDER_BLOCK* block, RenderBlockView& out)
{
    if (!block) return false;
    out = RenderBlockView();
    out.vertexCount = uint32_t(block->vertexCount);
    out.vertices = reinterpret_cast<const uint8_t*>(block->vertices);
    out.triangleCount = uint32_t(block->triangleCount);
    out.triangles = block->triangles ? block->triangles[0].v : nullptr;
    out.edgeCount = uint32_t(block->edgeCount);
    out.edges = block->edges ? block->edges[0].v : nullptr;
    // Fur vectors made for fewer vertices than the block now has are not handed out.
    out.furVertices = block->furCount >= block->vertexCount ? block->furVectors : nullptr;
    out.vertexBuffer = &block->vertexBuffer;
    out.triangleBuffer = &block->triangleBuffer;
    out.edgeBuffer = &block->edgeBuffer;
    out.furBuffer = &block->furBuffer;
    out.cloneSource = block->cloneSource;
    return true;
}

bool MeshRenderGeometry::GetMorphTarget(MORPH_TARGET* target, MorphTargetView& out)
{
    if (!target) return false;
    out = MorphTargetView();
    out.count = uint32_t(target->vertexCount);
    out.data = target->vertexData;
    out.scale = target->scale;
    out.buffer = &target->vertexBuffer;
    return true;
}

void MeshRenderGeometry::ForgetMorphTargetData(MORPH_TARGET* target)
{
    if (!target || !target->vertexData) return;
    // The upload frees the block it was handed; the target keeps a copy for the next upload.
    const size_t bytes = size_t(target->vertexCount > 0 ? target->vertexCount : 1) * kMorphElementBytes;
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, target->vertexData, bytes);
    target->vertexData = copy;
}

MorphTargets* MeshRenderGeometry::GetMorphTargets(GeometrySet* set, int32_t block)
{
    return set ? set->GetMorphTargets(block) : nullptr;
}

MORPH_TARGET* MeshRenderGeometry::GetMorphTargetAt(MorphTargets* targets, int32_t index)
{
    return targets ? targets->GetTarget(index) : nullptr;
}

bool MeshRenderGeometry::GetMorphState(RenderableObject* object, int32_t block, MorphStateView& out)
{
    const MORPH_TARGETS_STRUCT* state = object ? object->GetMorphTargetsStruct(block) : nullptr;
    if (!state) return false;
    for (int32_t slot = 0; slot < MORPH_TARGETS_STRUCT::kSlots; ++slot) {
        out.indices[slot] = state->keys[slot];
        out.weights[slot] = state->weights[slot];
    }
    return true;
}

const uint16_t* MeshRenderGeometry::GetVertexLightingData(RenderableObject* object, int32_t block)
{
    const VERTEX_LIGHTING_DATA* data = object ? object->GetVertexLightingData() : nullptr;
    if (!data || block < 0 || block >= data->GetBlockCount()) return nullptr;
    const std::vector<uint16_t>& colors = data->blocks[size_t(block)].colors;
    return colors.empty() ? nullptr : colors.data();
}

void MeshRenderGeometry::Install()
{
    if (!RenderGeometrySeam::Installed()) RenderGeometrySeam::Install(&s_geometry);
}

void MeshRenderGeometry::Remove()
{
    if (RenderGeometrySeam::Installed() == &s_geometry) RenderGeometrySeam::Install(nullptr);
}

}  // namespace tvk
