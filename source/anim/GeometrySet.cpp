/*
 * Holds the render blocks of a mesh and its chain of coarser sets: making, copying, moving and
 * emptying them, choosing a level by distance, and baking transforms into vertices. Constructors
 * put each set in one locked static list, which the whole-list buffer calls walk; the destructor
 * takes it out. A set not flagged as a level passes material, buffer and transform changes down
 * its chain, skipping an entry equal to the one before it, while a flagged level stops at its own
 * blocks. That flag also decides who deletes levels, so it must be right before a set is emptied
 * or destroyed.
 */
#include "anim/GeometrySet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "anim/MeshFile.h"
#include "anim/MorphBindings.h"
#include "anim/MorphTargets.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Transform.h"
#include "foundation/math/TriangleTests.h"
#include "render/Renderer.h"

namespace {

std::mutex& ListLock()
{
    // Left undestroyed like the list below, because a late set destructor still has to lock it.
    static auto* lock = new std::mutex;
    return *lock;
}

SimpleListDynamic<GeometrySet*, 4, 0>& List()
{
    // Never destroyed: objects that outlive static destruction may still leave the list.
    static auto* list = new SimpleListDynamic<GeometrySet*, 4, 0>;
    return *list;
}

void Register(GeometrySet* set)
{
    std::lock_guard<std::mutex> guard(ListLock());
    List().Add(set);
}

void Unregister(GeometrySet* set)
{
    std::lock_guard<std::mutex> guard(ListLock());
    auto& list = List();
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list[i] != set) continue;
        list.RemoveAt(i);
        return;
    }
}

BOUNDING_VOLUME EmptyBox()
{
    // Inverted on purpose: min starts at +1e7 and max at -1e7, so the first point replaces both.
    // Growing by x = 3 gives min(1e7, 3) = 3 and max(-1e7, 3) = 3. Coordinates must stay within
    // that extent for this to hold.
    const float e = GeometrySet::kEmptyBoxExtent;
    return BOUNDING_VOLUME(VECTOR3(e, e, e), VECTOR3(-e, -e, -e));
}

void Grow(BOUNDING_VOLUME& box, const VECTOR3& p)
{
    box.min = VECTOR3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
    box.max = VECTOR3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
}

// A packed direction turned by the rotation of M, normalised and packed again (byte 3 becomes 0).
uint32_t TurnPacked(const MATRIX4& m, uint32_t packed)
{
    VECTOR3 turned;
    mtTransform3(m, DWORD2VECTOR3(packed), turned);
    turned.MakeNormalized();
    return VECTOR32DWORD(turned);
}

// A loader's temporary mesh file (being filled on the I/O task) is left alone by the whole-list
// operations.
bool IsLoadersTemporary(const GeometrySet* set)
{
    // A set without a mesh file counts as an ordinary one and takes part in the whole-list
    // operations.
    const MeshFile* mesh = set->GetMeshFile();
    return mesh && mesh->GetCloneFlag();
}

}  // namespace

uint32_t GeometrySet::NextSerial()
{
    // Loads make sets on the loader's I/O task too.
    static std::atomic<uint32_t> s_next{0};
    // Relaxed order is enough: the number only has to be distinct, and no other data is published
    // through it.
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

GeometrySet::GeometrySet() : Resource(false, 0)
{
    // A chain that repeats the set itself means there are no coarser levels; the chain loops skip
    // such entries.
    for (GeometrySet*& level : m_lods) level = this;
    Register(this);
}

// Copies the block arrays one by one, then rebuilds the chain in the same shape. Levels are copied
// with `withLODs` false, which flags them as levels, so they neither own nor walk a chain.
GeometrySet::GeometrySet(const GeometrySet& from, bool withLODs) : Resource(false, 0)
{
    m_box = from.m_box;
    InitRenderBlockStruct(from.m_block_count);
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& source = from.m_blocks[i];
        RENDER_BLOCK& block = m_blocks[i];
        block.type = source.type;
        block.cloneSource = nullptr;
        // The bone map is not copied, so the mark is cleared too; a map given to this block later
        // can still go through AdaptBoneMap.
        block.boneMapAdapted = false;
        // The counts are set before the copies because the memcpy calls below need the arrays to
        // have room for them. Zero counts skip the copy, so an absent array is not touched.
        block.SetVertexCount(source.vertexCount);
        block.SetTriangleCount(source.triangleCount);
        block.SetEdgeCount(source.edgeCount);
        if (source.vertexCount > 0) std::memcpy(block.vertices, source.vertices, size_t(source.vertexCount) * sizeof(VERTEX));
        if (source.triangleCount > 0)
            std::memcpy(block.triangles, source.triangles, size_t(source.triangleCount) * sizeof(TRIANGLE));
        if (source.edgeCount > 0) std::memcpy(block.edges, source.edges, size_t(source.edgeCount) * sizeof(EDGE));
        if (source.triangleGroupIds) {
            block.AllocTriangleGroupIds();
            std::memcpy(block.triangleGroupIds, source.triangleGroupIds, size_t(source.triangleCount) * sizeof(int32_t));
        }
        block.material = source.material;
    }
    m_lods[0] = this;
    if (withLODs) {
        for (int32_t k = 1; k < kLevelCount; ++k) {
            // A repeated entry must repeat in the copy as well, or the same level would be copied
            // and owned twice. A chain {from, B, B, C} becomes {this, B', B', C'}.
            if (from.m_lods[k] == from.m_lods[k - 1]) {
                m_lods[k] = m_lods[k - 1];
                continue;
            }
            auto* level = new GeometrySet(*from.m_lods[k], false);
            level->m_lod_index = k;
            m_lods[k] = level;
        }
        m_flags &= ~kFlagIsLOD;
    } else {
        for (int32_t k = 1; k < kLevelCount; ++k) m_lods[k] = this;
        m_flags |= kFlagIsLOD;
    }
    m_lod_index = 0;
    m_lod_factor = from.m_lod_factor;
    // Comes after the chain and the level flag are set, since loading passes down the chain and
    // stops at a flagged set. The copied levels get their buffers here, not in their own
    // constructors.
    if (withLODs) LoadRenderBlockBuffers();
    m_console_mesh = from.m_console_mesh;
    // Listed last, so that a whole-list pass on another thread cannot reach this set while its
    // blocks are half copied.
    Register(this);
}

GeometrySet::~GeometrySet()
{
    // The order matters: buffers are released while the blocks still exist, and the mesh file is
    // asked about materials before it is deleted. Unloading also clears the levels' loaded flags,
    // so their destructors do not unload a second time.
    if (AreBuffersLoaded() && !IsLoadersTemporary(this)) UnloadRenderBlockBuffers();
    DestroyBlocks(m_mesh_file && m_mesh_file->GetDestroyMaterials());
    delete m_mesh_file;
    m_mesh_file = nullptr;
    if (!IsLOD()) DeleteOwnedLevels();
    Unregister(this);
}

void GeometrySet::Release()
{
    // The count starts at 1, so the creator already holds a reference. It is a plain integer:
    // AddReference and Release on one set must not run on two threads at once.
    if (--m_references <= 0) delete this;
}

RENDER_BLOCK* GeometrySet::GetRenderBlock(int32_t i)
{
    return i >= 0 && i < m_block_count ? &m_blocks[i] : nullptr;
}

const RENDER_BLOCK* GeometrySet::GetRenderBlock(int32_t i) const
{
    return i >= 0 && i < m_block_count ? &m_blocks[i] : nullptr;
}

// Lowering the count leaves the blocks past it in place, and raising it again within the capacity
// brings them back with their old contents. Growth beyond the capacity invalidates pointers to the
// blocks.
void GeometrySet::InitRenderBlockStruct(int32_t n)
{
    if (n < 0) n = 0;
    if (n > m_block_capacity) {
        // Growing moves the blocks, and buffer uploads still queued for this set store their
        // buffers' places in its blocks on the render thread: those run first (a grass set grows
        // its blade block on the map-loading task while the loading screen drains the queue).
        if (m_block_capacity > 0 && g_renderer && g_renderer->IsOffRenderThread()) g_renderer->WaitForFlushAllCommands();
        auto grown = std::make_unique<RENDER_BLOCK[]>(size_t(n));
        for (int32_t i = 0; i < m_block_capacity; ++i) grown[i] = std::move(m_blocks[i]);
        m_blocks = std::move(grown);
        m_block_capacity = n;
    }
    m_block_count = n;
    MorphBindings::CountChange();
}

void GeometrySet::DestroyBlocks(bool destroyMaterials)
{
    // Runs to the capacity, not the count, because blocks past the count can still hold data.
    for (int32_t i = 0; i < m_block_capacity; ++i) m_blocks[i].Destroy(destroyMaterials);
    m_blocks.reset();
    m_block_capacity = m_block_count = 0;
    MorphBindings::CountChange();
}

void GeometrySet::DeleteOwnedLevels()
{
    GeometrySet* deleted[kLevelCount] = {};
    for (int32_t k = 1; k < kLevelCount; ++k) {
        GeometrySet* level = m_lods[k];
        // Looks through the levels deleted so far, not just the previous entry, so a chain such as
        // {this, B, C, B} deletes B once. The search compares addresses and does not touch the
        // deleted sets.
        if (!level || level == this || std::find(deleted, deleted + k, level) != deleted + k) continue;
        deleted[k] = level;
        delete level;
    }
    // Leaves no entry pointing at a deleted level.
    for (GeometrySet*& level : m_lods) level = this;
}

void GeometrySet::SetMaterial(int32_t i, const SPtrReference<Material>& material)
{
    if (i < 0 || i >= m_block_count) return;
    // Taken first: the reference may be the block's own.
    const SPtrReference<Material> kept = material;
    m_blocks[i].material = kept;
    if (IsLOD()) return;
    for (int32_t k = 1; k < kLevelCount; ++k) {
        GeometrySet* level = m_lods[k];
        if (level == m_lods[k - 1] || !level || level == this) continue;
        // A level may have fewer blocks than this set; GetRenderBlock then answers null and the
        // level is left as it is.
        if (RENDER_BLOCK* block = level->GetRenderBlock(i)) block->material = kept;
    }
}

void GeometrySet::SetMorphTargets(int32_t i, MorphTargets* targets)
{
    if (i < 0 || i >= m_block_count) return;
    m_blocks[i].morphTargets = targets;
    m_blocks[i].morphTargetsBorrowed = false;
    MorphBindings::CountChange();
}

MorphTargets* GeometrySet::GetMorphTargets(int32_t i) const
{
    return i >= 0 && i < m_block_count ? m_blocks[i].morphTargets : nullptr;
}

// ---- Levels of detail ---------------------------------------------------------------------------

GeometrySet* GeometrySet::GetLODFromDistance(float distance) const
{
    // With the default factor 0.05, a distance of 45 gives 2.25 and so level 2, while 200 gives 10
    // and is held to 3. The limit is applied before the conversion to int, so a huge distance
    // cannot overflow it.
    const float scaled = distance * m_lod_factor;
    // Distances are not negative; anything that is not (or is not a number) takes the full set.
    int32_t level = scaled >= 0.0f ? int32_t(std::min(scaled, float(kLevelCount - 1))) : 0;
    return m_lods[level];
}

int32_t GeometrySet::GetMaxLODIndex() const
{
    // Takes the index stored in each level, not its place in the chain: a chain whose entries 1 to
    // 3 all repeat one level with index 1 answers 1.
    int32_t highest = std::max(m_lods[0] ? m_lods[0]->m_lod_index : 0, 0);
    for (int32_t k = 1; k < kLevelCount; ++k)
        if (m_lods[k]) highest = std::max(highest, m_lods[k]->m_lod_index);
    return highest;
}

void GeometrySet::UpdateBoundingVolume()
{
    m_box = EmptyBox();
    for (int32_t i = 0; i < m_block_count; ++i) {
        RENDER_BLOCK& block = m_blocks[i];
        // Leaf blocks keep the box that ReadMeshChunk took from the file. The vertices of a card
        // leaf all hold the card's centre, with the corner offset packed into the normal, so a box
        // grown from positions would miss the card's extent.
        if (block.type == RBT_RIGID || block.type == RBT_SKINNED) {
            block.box = EmptyBox();
            for (int32_t v = 0; v < block.vertexCount; ++v) Grow(block.box, block.vertices[v].position);
        }
        // Box by box: an empty block's inverted box adds nothing.
        m_box.min = VECTOR3(std::min(m_box.min.x, block.box.min.x), std::min(m_box.min.y, block.box.min.y),
                            std::min(m_box.min.z, block.box.min.z));
        m_box.max = VECTOR3(std::max(m_box.max.x, block.box.max.x), std::max(m_box.max.y, block.box.max.y),
                            std::max(m_box.max.z, block.box.max.z));
    }
    // Larger sets keep their detail further out. A half diagonal of 4 has root 2, giving 1 / (20 x
    // 2) = 0.025, so level 1 starts at distance 40 instead of 20.
    const float root = std::sqrt(m_box.GetSphereRadius());
    const float scale = root > 1.0f ? root : 1.0f;
    m_lod_factor = 1.0f / (kUnitsPerLevel * scale);
}

// ---- Render buffers ------------------------------------------------------------------------------

void GeometrySet::RenderBlockBuffers(bool load)
{
    if (g_renderer) {
        for (int32_t i = 0; i < m_block_count; ++i) {
            RENDER_BLOCK& block = m_blocks[i];
            if (load) {
                g_renderer->LoadRenderBlockBuffers(this, i);
                if (block.furVectors) g_renderer->LoadFurVertexBuffers(&block);
            } else {
                g_renderer->UnloadRenderBlockBuffers(this, i);
                if (block.furVectors) g_renderer->UnloadFurVertexBuffers(&block);
            }
        }
    }
    // Levels go through their public load and unload calls, so each one's own loaded flag follows.
    // Without a renderer the flags still change, though no buffers are made.
    if (IsLOD()) return;
    for (int32_t k = 1; k < kLevelCount; ++k) {
        GeometrySet* level = m_lods[k];
        if (!level || level == m_lods[k - 1] || level == this) continue;
        if (load) level->LoadRenderBlockBuffers();
        else level->UnloadRenderBlockBuffers();
    }
}

void GeometrySet::LoadRenderBlockBuffers()
{
    m_flags |= kFlagBuffersLoaded;
    RenderBlockBuffers(true);
}

void GeometrySet::UnloadRenderBlockBuffers()
{
    m_flags &= ~kFlagBuffersLoaded;
    // Uploads posted from loading tasks point into the blocks: they run before the blocks go.
    if (g_renderer && g_renderer->IsRenderThread()) g_renderer->WaitForFlushAllCommands();
    RenderBlockBuffers(false);
}

void GeometrySet::LoadAllRenderBlockBuffers()
{
    // The lock is held for the whole walk and is not recursive: nothing called from here may
    // create, delete or count sets on this thread.
    std::lock_guard<std::mutex> guard(ListLock());
    for (GeometrySet* set : List())
        if (!IsLoadersTemporary(set)) set->LoadRenderBlockBuffers();
}

void GeometrySet::UnloadAllRenderBlockBuffers()
{
    std::lock_guard<std::mutex> guard(ListLock());
    for (GeometrySet* set : List())
        if (!IsLoadersTemporary(set)) set->UnloadRenderBlockBuffers();
}

void GeometrySet::DestroyAllTemporaryLists()
{
    std::lock_guard<std::mutex> guard(ListLock());
    // Only the storage goes when no set is listed; listed sets stay listed.
    if (List().GetCount() == 0) List() = SimpleListDynamic<GeometrySet*, 4, 0>();
}

int32_t GeometrySet::GetGeometrySetCount()
{
    std::lock_guard<std::mutex> guard(ListLock());
    return List().GetCount();
}

// ---- Data ----------------------------------------------------------------------------------------

void GeometrySet::AdaptBoneMap(GeometrySet* from, RENDER_BLOCK* block)
{
    if (!block || block->boneMapAdapted) return;
    // Marked before the work, since the map is rewritten in place: a second pass would read target
    // bone numbers as source ones.
    block->boneMapAdapted = true;
    const MeshFile* source = from ? from->GetMeshFile() : nullptr;
    const MeshFile* target = m_mesh_file;
    for (int32_t e = 0; e < block->boneCount; ++e) {
        const uint32_t bone = block->boneMap[e];
        uint32_t adapted = RENDER_BLOCK::kNoBone;
        if (source && target && bone < uint32_t(source->GetBoneCount())) {
            // Bone records follow the mesh records in the object headers, so with 3 meshes bone 5
            // is object 8. Names are compared by their CRC, and if several target bones match, the
            // last one wins.
            const uint32_t crc = source->GetObjectHeader(source->GetMeshCount() + int32_t(bone))->nameCRC;
            for (int32_t b = 0; b < target->GetBoneCount(); ++b)
                if (target->GetObjectHeader(target->GetMeshCount() + b)->nameCRC == crc) adapted = uint32_t(b);
        }
        // Without a mesh file on either side, each entry becomes kNoBone.
        block->boneMap[e] = adapted;
    }
}

void GeometrySet::Transform(int32_t i, const MATRIX4& m)
{
    RENDER_BLOCK* block = GetRenderBlock(i);
    if (!block) return;
    for (int32_t v = 0; v < block->vertexCount; ++v) {
        VERTEX& vertex = block->vertices[v];
        mtTransform(m, vertex.position, vertex.position);
        vertex.normal = TurnPacked(m, vertex.normal);
        // In a skinned block these bytes are not a direction: ReadMeshChunk checks them as bone
        // palette entries. Turning them would attach the vertices to the wrong bones.
        if (block->type == RBT_RIGID) vertex.direction2 = TurnPacked(m, vertex.direction2);
        vertex.tangent = TurnPacked(m, vertex.tangent);
    }
    // Buffers and the tree made before hold the old vertices: they are made again.
    if (g_renderer && AreBuffersLoaded()) {
        g_renderer->UnloadRenderBlockBuffers(this, i);
        g_renderer->LoadRenderBlockBuffers(this, i);
    }
    block->triangleTree.Reset();
}

void GeometrySet::Transform(const MATRIX4& m)
{
    for (int32_t i = 0; i < m_block_count; ++i) Transform(i, m);
    // Needs the moved vertices, so it follows the loop; it also renews the level-of-detail factor,
    // which changes if M scales the set. The single-block form leaves both as they were.
    UpdateBoundingVolume();
    if (IsLOD()) return;
    for (int32_t k = 1; k < kLevelCount; ++k) {
        GeometrySet* level = m_lods[k];
        // The recursion ends one step down, because a flagged level returns before its own chain.
        if (level && level != m_lods[k - 1] && level != this) level->Transform(m);
    }
}

void GeometrySet::GetVertexPosition(int32_t block, int32_t vertex, VECTOR3& out) const
{
    // Neither index is checked here or in the next two getters, unlike GetRenderBlock; the caller
    // must pass valid ones.
    out = m_blocks[block].vertices[vertex].position;
}

void GeometrySet::GetTriangleNormal(int32_t block, int32_t triangle, VECTOR3& out) const
{
    const RENDER_BLOCK& b = m_blocks[block];
    const TRIANGLE& t = b.triangles[triangle];
    mtTriangleNormal(b.vertices[t.v[0]].position, b.vertices[t.v[1]].position, b.vertices[t.v[2]].position, out);
}

void GeometrySet::GetPositionNormalArray(int32_t block, VECTOR3** positions, VECTOR3** normals, int32_t* count) const
{
    const RENDER_BLOCK& b = m_blocks[block];
    *count = b.vertexCount;
    *positions = new VECTOR3[size_t(std::max(b.vertexCount, 1))];
    *normals = new VECTOR3[size_t(std::max(b.vertexCount, 1))];
    for (int32_t v = 0; v < b.vertexCount; ++v) {
        (*positions)[v] = b.vertices[v].position;
        (*normals)[v] = DWORD2VECTOR3(b.vertices[v].normal);
    }
}

void GeometrySet::GetPositionTriangleArray(VECTOR3** positions, uint32_t** triangles, int32_t* vertexCount,
                                           int32_t* triangleCount) const
{
    // The first pass only counts, so each array is allocated once at its final size. At least one
    // element is allocated even for an empty set, and the returned counts give the real sizes.
    int32_t vertices = 0, faces = 0;
    for (int32_t i = 0; i < m_block_count; ++i) {
        vertices += m_blocks[i].vertexCount;
        faces += m_blocks[i].triangleCount;
    }
    *vertexCount = vertices;
    *triangleCount = faces;
    *positions = new VECTOR3[size_t(std::max(vertices, 1))];
    *triangles = new uint32_t[size_t(std::max(faces, 1)) * 3];
    uint32_t base = 0;
    size_t v = 0, t = 0;
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        for (int32_t k = 0; k < b.vertexCount; ++k) (*positions)[v++] = b.vertices[k].position;
        for (int32_t k = 0; k < b.triangleCount; ++k)
            for (int c = 0; c < 3; ++c) (*triangles)[t++] = base + b.triangles[k].v[c];
        // Raised after the block's triangles are written, so each block is offset by the vertices
        // before it. If block 0 has 100 vertices, index 7 of block 1 becomes 107.
        base += uint32_t(b.vertexCount);
    }
}

// Mesh file, reference count, serial and loaded flag stay with each set. The chain entries here
// are overwritten, not deleted, so this set must own no levels when it is called.
void GeometrySet::moveGeometrySet(GeometrySet* from)
{
    if (!from || from == this) return;
    m_box = from->m_box;
    from->m_box = BOUNDING_VOLUME();
    DestroyBlocks(false);
    m_blocks = std::move(from->m_blocks);
    m_block_capacity = from->m_block_capacity;
    m_block_count = from->m_block_count;
    from->m_block_capacity = from->m_block_count = 0;
    MorphBindings::CountChange();
    for (int32_t k = 0; k < kLevelCount; ++k) {
        // Entries naming `from` itself must name this set afterwards: {from, B, B, B} becomes
        // {this, B, B, B}. `from` then points only at itself and no longer deletes the levels it
        // gave away.
        m_lods[k] = from->m_lods[k] != from ? from->m_lods[k] : this;
        from->m_lods[k] = from;
    }
    m_flags = (m_flags & ~kFlagIsLOD) | (from->m_flags & kFlagIsLOD);
    m_lod_index = from->m_lod_index;
    m_lod_factor = from->m_lod_factor;
    from->m_lod_index = 0;
    from->m_lod_factor = kDefaultLODFactor;
    from->m_flags &= ~kFlagIsLOD;
}

void GeometrySet::unloadImpl()
{
    m_flags &= ~kFlagBuffersLoaded;
    m_box = BOUNDING_VOLUME();
    DestroyBlocks(true);
    // The level flag is tested before it is cleared below; otherwise a level would delete sets
    // that belong to its owner's chain.
    if (!IsLOD()) DeleteOwnedLevels();
    // Needed for a flagged level, which skipped DeleteOwnedLevels and so has not had its entries
    // reset.
    for (GeometrySet*& level : m_lods) level = this;
    m_flags &= ~kFlagIsLOD;
    m_lod_index = 0;
    m_console_mesh = false;
    m_lod_factor = kDefaultLODFactor;
}
