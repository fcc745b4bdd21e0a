// DecalInterface: deleting decals and their pieces (renumbering what follows in a shared block and
// the set's last block moving into a removed one), ageing, and the count and triangle limits.
#include <algorithm>
#include <cmath>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/DecalInterface.h"
#include "materials/RenderableObject.h"
#include "materials/surface/DecalRegistry.h"
#include "render/Renderer.h"

using tvk::decals::State;

namespace {

// The key of the triangle-limit purge: large and old decals go first.
float TrianglePurgeKey(const DecalStruct* decal) { return std::log(float(decal->triangle_total) + 1000.0f) * decal->age; }

}  // namespace

// The pieces go first, while the decal can still be found by its id: DeleteDecalFromBlock looks up
// the owner to correct its offset list and triangle total. Only then does the decal leave the
// pending list and the registry and get freed. An unknown id does nothing.
void DecalInterface::DeleteDecal(int32_t id)
{
    auto& state = State();
    DecalStruct* decal = state.registry.Find(id);
    if (!decal) return;
    for (int32_t i = 0; i < int32_t(decal->instances.size()); ++i) DeleteDecalInstance(*decal, i);
    const int32_t pending = decal->pending_index;
    // The slot is checked to hold this very decal before the last entry moves into it. With five
    // pending and this one at 1, entry 4 moves to 1 and its pending_index becomes 1.
    if (pending >= 0 && size_t(pending) < state.pending.size() && state.pending[size_t(pending)] == decal) {
        state.pending[size_t(pending)] = state.pending.back();
        state.pending[size_t(pending)]->pending_index = pending;
        state.pending.pop_back();
    }
    state.registry.Remove(id);
    delete decal;
}

// Takes one instance's pieces out of its object's shared blocks, dropping blocks and finally the
// whole geometry as they empty. An instance without an object has nothing to remove.
void DecalInterface::DeleteDecalInstance(DecalStruct& decal, int32_t index)
{
    DecalRobj& instance = *decal.instances[size_t(index)];
    if (!instance.object) return;
    RenderableObject& object = *instance.object;
    DecalInfoStruct& info = object.GetDecalInfo();
    auto id = std::find(info.ids.begin(), info.ids.end(), decal.id);
    if (id != info.ids.end()) {
        *id = info.ids.back();
        info.ids.pop_back();
    }
    if (!info.geometry) {
        instance.offsets.clear();
        return;
    }
    // Runs backwards because DeleteDecalFromBlock erases the current record from this same list
    // and may renumber the others. With offsets {7, 2} and eight records, deleting 2 moves record
    // 7 into its place; the list becomes {2}, and the next step reads that new number.
    for (int32_t k = int32_t(instance.offsets.size()) - 1; k >= 0; --k) {
        const int32_t record = instance.offsets[size_t(k)];
        if (record < 0 || record >= int32_t(info.offsets.size())) continue;
        const int32_t block = DeleteDecalFromBlock(info, record);
        const RENDER_BLOCK* left = info.geometry->GetRenderBlock(block);
        // DeleteDecalFromBlock leaves an emptied block in place, so it is removed here. Block
        // numbers change with that, but each later step reads its block from the updated record.
        if (left && left->vertexCount == 0) DeleteDecalRenderBlock(info, object, block);
        if (info.geometry->GetRenderBlockCount() == 0) {
            DeleteDecalGeometry(info);
            break;
        }
    }
    instance.offsets.clear();
}

// Removes one record and its triangles and vertices, and keeps every other record and the lists
// pointing at them consistent. Returns the block the piece was in, which may now be empty, or -1
// if there was nothing to delete.
int32_t DecalInterface::DeleteDecalFromBlock(DecalInfoStruct& info, int32_t index)
{
    if (index < 0 || index >= int32_t(info.offsets.size()) || !info.geometry) return -1;
    // A copy, because the record's slot is overwritten further down while the piece's values are
    // still needed.
    const DecalOffset piece = info.offsets[size_t(index)];
    GeometrySet* set = info.geometry;
    if (RENDER_BLOCK* block = set->GetRenderBlock(piece.decal_block)) {
        // Saved here and put back after the cluster is deleted and the renderer updated, so the
        // remaining pieces keep the block's flag.
        const uint8_t clamp = block->decalFlags[0];
        set->DeleteVertexCluster(piece.decal_block, piece.first_vertex, piece.vertex_count, piece.first_triangle,
                                 piece.triangle_count, 0, 0);
        if (g_renderer) g_renderer->UpdateRenderBlock(set, piece.decal_block);
        block->decalFlags[0] = clamp;
    }
    // Pieces stored behind the deleted one slide down to close the gap. If it began at vertex 30
    // with 12 vertices, a piece at 42 moves to 30 and one at 0 stays. The strict comparison leaves
    // the deleted record itself alone.
    for (DecalOffset& other : info.offsets) {
        if (other.decal_block != piece.decal_block) continue;
        if (other.first_triangle > piece.first_triangle) other.first_triangle -= piece.triangle_count;
        if (other.first_vertex > piece.first_vertex) other.first_vertex -= piece.vertex_count;
    }
    // The piece's own instance forgets it first (when the object drops a decal block of its own
    // accord, the decal lives on without the piece).
    if (DecalStruct* owner = GetDecal(piece.decal_id)) {
        if (piece.instance >= 0 && piece.instance < int32_t(owner->instances.size())) {
            std::vector<int32_t>& list = owner->instances[size_t(piece.instance)]->offsets;
            list.erase(std::remove(list.begin(), list.end(), index), list.end());
        }
        // AdvanceTimeDecals sums these totals against the triangle limit, so they must follow each
        // removed piece.
        owner->triangle_total -= piece.triangle_count;
    }
    const int32_t last = int32_t(info.offsets.size()) - 1;
    // The last record fills the hole, and its owner must learn the new number. Removing 3 of ten
    // records turns record 9 into record 3, and the 9 in its owner's list becomes 3.
    if (index != last) {
        info.offsets[size_t(index)] = info.offsets[size_t(last)];
        const DecalOffset& moved = info.offsets[size_t(index)];
        if (DecalStruct* owner = GetDecal(moved.decal_id)) {
            if (moved.instance >= 0 && moved.instance < int32_t(owner->instances.size())) {
                std::vector<int32_t>& list = owner->instances[size_t(moved.instance)]->offsets;
                std::replace(list.begin(), list.end(), last, index);
            }
        }
    }
    info.offsets.pop_back();
    return piece.decal_block;
}

// Removes a block by letting the set's last block take its number, then renumbers everything that
// referred to the last one. With four blocks, removing 1 turns block 3 into block 1, in the
// object's entries and in the decal records.
void DecalInterface::DeleteDecalRenderBlock(DecalInfoStruct& info, RenderableObject& object, int32_t block)
{
    GeometrySet* set = info.geometry;
    const int32_t n = set ? set->GetRenderBlockCount() : 0;
    if (n == 0 || block < 0 || block >= n) return;
    const int32_t last = n - 1;
    // The renderer is told of the move while the set still holds both blocks, before
    // RemoveRenderBlock.
    if (block != last && g_renderer) g_renderer->UpdateRenderBlock(set, last, block);
    // The index advances only past entries that stay; after ReplaceRenderBlock the same index is
    // looked at again.
    for (int32_t i = 0; i < object.GetRenderBlockCount();) {
        if (object.GetGeometrySet(i) != set) {
            ++i;
            continue;
        }
        if (object.GetRemappedBlockIndex(i) == block) {
            object.ReplaceRenderBlock(i, -1, nullptr, -1, -1);
            continue;
        }
        if (object.GetRemappedBlockIndex(i) == last) object.SetRemappedBlockIndex(i, block);
        ++i;
    }
    set->RemoveRenderBlock(block);
    for (DecalOffset& offset : info.offsets)
        if (offset.decal_block == last) offset.decal_block = block;
}

// The records index into the geometry, so they go with it. Instances that still hold record
// numbers clear them in DeleteDecalInstance once it finds no geometry.
void DecalInterface::DeleteDecalGeometry(DecalInfoStruct& info)
{
    if (info.geometry) info.geometry->Release();
    info.geometry = nullptr;
    info.offsets.clear();
}

// Frees the decals without running DeleteDecalInstance, so the ids and geometry held by the
// objects are not updated here.
void DecalInterface::DeleteAllDecals()
{
    auto& state = State();
    for (int32_t i = 0; i < state.registry.Count(); ++i) delete state.registry.At(i);
    state.registry.Clear();
    std::vector<DecalStruct*>().swap(state.pending);
}

void DecalInterface::DeleteGameDecals()
{
    auto& state = State();
    for (int32_t i = 0; i < state.registry.Count();) {
        DecalStruct* decal = state.registry.At(i);
        // A negative lifetime other than kExpired marks a decal that does not run out; those are
        // kept.
        if (decal->lifetime >= 0.0f || decal->lifetime == DecalStruct::kExpired) {
            DeleteDecal(decal->id);  // the last entry takes place i
            continue;
        }
        ++i;
    }
}

// Ages the timed decals and deletes the expired ones, then deletes more until both the count and
// the triangle total are below their limits.
void DecalInterface::AdvanceTimeDecals(float dt)
{
    auto& state = State();
    int64_t triangles = 0;
    for (int32_t i = 0; i < state.registry.Count();) {
        DecalStruct* decal = state.registry.At(i);
        if (decal->lifetime >= 0.0f) {
            decal->age += dt;
            decal->lifetime -= dt;
            // The marker is needed because a plain negative lifetime means no time limit. With
            // 0.05 left and a step of 0.1, the result of -0.05 would otherwise keep the decal for
            // good.
            if (decal->lifetime <= 0.0f) decal->lifetime = DecalStruct::kExpired;
        }
        if (decal->lifetime == DecalStruct::kExpired) {
            DeleteDecal(decal->id);
            continue;
        }
        triangles += decal->triangle_total;
        ++i;
    }
    const int32_t count = state.registry.Count();
    if (count < kMaxDecals && triangles < kMaxTriangles) return;
    // Works on a copy of the pointers, since each DeleteDecal reorders the registry.
    std::vector<DecalStruct*> order;
    for (int32_t i = 0; i < count; ++i) order.push_back(state.registry.At(i));
    // When both limits are reached, the triangle order is used. The logarithm makes age count for
    // more than size: 100 triangles at age 12 score about 84, 1000 at age 10 about 76, so the
    // smaller, older decal goes first.
    if (triangles >= kMaxTriangles) {
        std::stable_sort(order.begin(), order.end(),
                         [](const DecalStruct* a, const DecalStruct* b) { return TrianglePurgeKey(a) > TrianglePurgeKey(b); });
    } else {
        std::stable_sort(order.begin(), order.end(), [](const DecalStruct* a, const DecalStruct* b) { return a->age > b->age; });
    }
    // Brings the count to one below the limit: if the limit were 100, 103 decals would give an
    // excess of 4 and leave 99. When only triangles are over, this is zero or less and the
    // triangle test alone decides.
    const int32_t excess = count - (kMaxDecals - 1);
    int32_t deleted = 0;
    for (DecalStruct* decal : order) {
        if (deleted >= excess && triangles < kMaxTriangles) break;
        // Must be read before DeleteDecal, which lowers this total piece by piece and then frees
        // the decal.
        triangles -= decal->triangle_total;
        DeleteDecal(decal->id);
        ++deleted;
    }
}
