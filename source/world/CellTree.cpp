#include "world/CellTree.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TVK_CELL_TREE_SSE 1
#endif

#include "foundation/math/Intersect.h"
#include "objects/ClipObject.h"
#include "world/WorldClipper.h"

namespace {

bool IsMesh(const ClipObject* object) { return object->GetType() == OT_MESH; }

// How many entries ahead a split asks for the memory of the entries it moves.
constexpr int32_t kMoveLookAhead = 6;

// Actors and animals are entered at the root and never move below it, so their removal need not
// visit the children.
bool StaysAtRoot(const ClipObject* object) { return object->GetType() == OT_ACTOR || object->GetType() == OT_ANIMAL; }

// Appends with the room doubled when the list is full: a node's list fills up to a split many
// entries at a time, which four slots at a time would copy over and over.
int32_t Append(SimpleListDynamic<ClipObjectData, 4, 0>& list, const ClipObjectData& entry)
{
    if (list.GetCount() == list.GetCapacity()) list.Resize(std::max(4, 2 * list.GetCapacity()));
    return list.Add(entry);
}

// The box of child k of the node box: halves over x (k mod 2) and z (k div 2), the full y range.
BOUNDING_VOLUME ChildBox(const VECTOR3& min, const VECTOR3& max, int32_t k)
{
    const float hx = (max.x - min.x) * 0.5f;
    const float hz = (max.z - min.z) * 0.5f;
    const float x = min.x + float(k % 2) * hx;
    const float z = min.z + float(k / 2) * hz;
    return BOUNDING_VOLUME(VECTOR3(x, min.y, z), VECTOR3(x + hx, max.y, z + hz));
}

#if !TVK_CELL_TREE_SSE
// Missed on one axis when the child lies wholly beyond the box and its swept copy on that side.
bool MissedOnAxis(float child_min, float child_max, float box_min, float box_max, float sweep)
{
    return (child_min >= box_max && child_min >= box_max + sweep) || (box_min >= child_max && box_min + sweep >= child_max);
}
#endif

// Child k is the x half k mod 2 and the z half k div 2 of its parent over the parent's full height:
// children 0 and 2 share their x bounds, 0 and 1 their z bounds and all four their y bounds, as
// ChildBox computes them alike. So a test per half and axis answers for all four children, as a
// mask with bit k for child k.
constexpr uint32_t ChildMask(bool x_low, bool x_high, bool z_low, bool z_high)
{
    return uint32_t(x_low && z_low) | uint32_t(x_high && z_low) << 1 | uint32_t(x_low && z_high) << 2 |
           uint32_t(x_high && z_high) << 3;
}

bool Overlaps(float box_min, float box_max, float child_min, float child_max) { return box_min <= child_max && child_min <= box_max; }

// The one child of the mask, -1 for none or several.
int32_t OnlyChild(uint32_t mask) { return mask != 0 && (mask & (mask - 1)) == 0 ? __builtin_ctz(mask) : -1; }

#if TVK_CELL_TREE_SSE
// ChildMask of the halves met, bit 0 x low, 1 x high, 2 z low, 3 z high: every entry descending
// finds its child through this rule, where the branches of the plain form cost more than the tests.
constexpr uint8_t ChildrenOfHalves(uint32_t halves) { return uint8_t(ChildMask(halves & 1u, halves & 2u, halves & 4u, halves & 8u)); }
constexpr uint8_t kChildrenOfHalves[16] = {
    ChildrenOfHalves(0),  ChildrenOfHalves(1),  ChildrenOfHalves(2),  ChildrenOfHalves(3),  ChildrenOfHalves(4),  ChildrenOfHalves(5),
    ChildrenOfHalves(6),  ChildrenOfHalves(7),  ChildrenOfHalves(8),  ChildrenOfHalves(9),  ChildrenOfHalves(10), ChildrenOfHalves(11),
    ChildrenOfHalves(12), ChildrenOfHalves(13), ChildrenOfHalves(14), ChildrenOfHalves(15),
};
#endif

}  // namespace

CELL_TREE_NODE::Route CELL_TREE_NODE::RouteOf(const ClipObjectData& entry, bool shadow) const
{
    Route route;
    const BOUNDING_VOLUME* box = entry.volume;
    if (!IsMesh(entry.object) || !box) return route;
    route.lo[0] = route.lo[1] = box->min.x;
    route.lo[2] = route.lo[3] = box->min.z;
    route.hi[0] = route.hi[1] = box->max.x;
    route.hi[2] = route.hi[3] = box->max.z;
    if (!shadow) {
        if (box->min.x != 0.0f || box->max.x != 0.0f) route.box = box;
        return route;
    }
    route.box = box;
    const float extrusion = (box->max.y - box->min.y + 3.0f) * 3.0f;
    // A tree without a clipper (a cell made alone) sweeps nothing.
    const VECTOR3 direction = clipper ? clipper->GetShadowDirection() : VECTOR3(0.0f, 0.0f, 0.0f);
    route.dx = direction.x * extrusion;
    route.dz = direction.z * extrusion;
    const float sweep[4] = {route.dx, route.dx, route.dz, route.dz};
    for (int32_t lane = 0; lane < 4; ++lane) {
        route.swept_lo[lane] = route.lo[lane] + sweep[lane];
        route.swept_hi[lane] = route.hi[lane] + sweep[lane];
    }
    return route;
}

int32_t CELL_TREE_NODE::ChildOf(const Route& route, bool shadow) const
{
    const BOUNDING_VOLUME* box = route.box;
    if (!box) return -1;
#if TVK_CELL_TREE_SSE
    // The four halves (x low, x high, z low, z high) in four lanes, with the scalar tests' exact
    // comparisons and sums (each false for NaN, as they are).
    const __m128 child_lo = _mm_load_ps(child_min);
    const __m128 child_hi = _mm_load_ps(child_max);
    const __m128 box_min = _mm_load_ps(route.lo);
    const __m128 box_max = _mm_load_ps(route.hi);
    const __m128 met = _mm_and_ps(_mm_cmple_ps(box_min, child_hi), _mm_cmple_ps(child_lo, box_max));
    const uint32_t met_halves = Overlaps(box->min.y, box->max.y, min.y, max.y) ? uint32_t(_mm_movemask_ps(met)) : 0u;
    const uint32_t met_children = kChildrenOfHalves[met_halves];
    if (!shadow) return OnlyChild(met_children);
    // The moved bounds are the sums the scalar rule makes (RouteOf adds them lane by lane).
    const __m128 beyond_top = _mm_and_ps(_mm_cmpge_ps(child_lo, box_max), _mm_cmpge_ps(child_lo, _mm_load_ps(route.swept_hi)));
    const __m128 beyond_bottom = _mm_and_ps(_mm_cmpge_ps(box_min, child_hi), _mm_cmpge_ps(_mm_load_ps(route.swept_lo), child_hi));
    const uint32_t missed = uint32_t(_mm_movemask_ps(_mm_or_ps(beyond_top, beyond_bottom)));
    return OnlyChild(met_children | kChildrenOfHalves[~missed & 0xFu]);
#else
    // The children whose box the box meets (mtBoxBoxIntersect, bounds included); children share
    // the node's full height.
    uint32_t met = 0;
    if (Overlaps(box->min.y, box->max.y, min.y, max.y))
        met = ChildMask(Overlaps(box->min.x, box->max.x, child_min[0], child_max[0]), Overlaps(box->min.x, box->max.x, child_min[1], child_max[1]),
                        Overlaps(box->min.z, box->max.z, child_min[2], child_max[2]), Overlaps(box->min.z, box->max.z, child_min[3], child_max[3]));
    if (!shadow) return OnlyChild(met);
    // A shadow also hits a child its sweep reaches on both x and z.
    const uint32_t reached = ChildMask(!MissedOnAxis(child_min[0], child_max[0], box->min.x, box->max.x, route.dx),
                                       !MissedOnAxis(child_min[1], child_max[1], box->min.x, box->max.x, route.dx),
                                       !MissedOnAxis(child_min[2], child_max[2], box->min.z, box->max.z, route.dz),
                                       !MissedOnAxis(child_min[3], child_max[3], box->min.z, box->max.z, route.dz));
    return OnlyChild(met | reached);
#endif
}

void CELL_TREE_NODE::Insert(const ClipObjectData& entry, const Route& route, bool shadow, const CELL_TREE_NODE* from, int32_t from_index)
{
    ++count;
    if (state == STATE_SPLIT) {
        const int32_t child = ChildOf(route, shadow);
        if (child >= 0) children[child]->Insert(entry, route, shadow, from, from_index);
        else Keep(entry, shadow, from, from_index);
        return;
    }
    Keep(entry, shadow, from, from_index);
    if (state == STATE_LEAF && count >= SPLIT_COUNT) Split();
}

void CELL_TREE_NODE::Keep(const ClipObjectData& entry, bool shadow, const CELL_TREE_NODE* from, int32_t from_index)
{
    const int32_t index = Append(Side(shadow), entry);
    tvk::CellPlaces& places = entry.object->GetCellPlaces();
    if (from) places.Move(from, shadow, from_index, this, index);
    else places.Add(root, this, index, shadow);
}

void CELL_TREE_NODE::Split()
{
    // The y extent is the cell's full height at every depth.
    if (mtLength(VECTOR3(max.x - min.x, max.y - min.y, 0.0f)) < MIN_SPLIT_DIAGONAL) {
        state = STATE_FINAL_LEAF;
        return;
    }
    for (int32_t k = 0; k < CHILD_COUNT; ++k) MakeChild(k);
    // The children exist before any entry moves: the child rules look at all four.
    MoveEntriesDown(false);
    MoveEntriesDown(true);
    state = STATE_SPLIT;
}

void CELL_TREE_NODE::MakeChild(int32_t k)
{
    std::unique_ptr<CELL_TREE_NODE>& child = children[k];
    if (spare[k]) {
        // Emptied by the merge that set it aside; only its place in the tree is new.
        child = std::move(spare[k]);
        child->count = 0;
        child->state = STATE_LEAF;
    } else {
        child = std::make_unique<CELL_TREE_NODE>(clipper);
    }
    const BOUNDING_VOLUME box = ChildBox(min, max, k);
    child->min = box.min;
    child->max = box.max;
    if (k < 2) {
        child_min[k] = box.min.x;
        child_max[k] = box.max.x;
    }
    if (k % 2 == 0) {
        child_min[2 + k / 2] = box.min.z;
        child_max[2 + k / 2] = box.max.z;
    }
    child->parent = this;
    child->root = root;
}

void CELL_TREE_NODE::MoveEntriesDown(bool shadow)
{
    // One pass that closes the gaps as it goes: taking the entries out one at a time would shift
    // the rest of the list for each, over and over at every split.
    SimpleListDynamic<ClipObjectData, 4, 0>& list = Side(shadow);
    ClipObjectData* entries = list.GetData();
    const int32_t total = list.GetCount();
    int32_t kept = 0;
    for (int32_t i = 0; i < total; ++i) {
        // The entries' objects are cold (filed one by one, long before): their boxes and places,
        // which the move reads and writes, are asked for a few entries ahead.
        if (i + kMoveLookAhead < total) {
            const ClipObjectData& ahead = entries[i + kMoveLookAhead];
            __builtin_prefetch(ahead.volume);
            __builtin_prefetch(&ahead.object->GetCellPlaces(), 1);
        }
        const Route route = RouteOf(entries[i], shadow);
        const int32_t child = ChildOf(route, shadow);
        if (child >= 0) {
            children[child]->Insert(entries[i], route, shadow, this, i);
            continue;
        }
        if (kept != i) {
            entries[kept] = entries[i];
            entries[kept].object->GetCellPlaces().Move(this, shadow, i, this, kept);
        }
        ++kept;
    }
    list.SetCount(kept);
}

void CELL_TREE_NODE::TakeOut(bool shadow, int32_t i)
{
    SimpleListDynamic<ClipObjectData, 4, 0>& list = Side(shadow);
    const int32_t last = list.GetCount() - 1;
    list[i].object->GetCellPlaces().Remove(this, shadow, i);
    if (i != last) list[last].object->GetCellPlaces().Move(this, shadow, last, this, i);
    list.RemoveAtUnordered(i);
}

int32_t CELL_TREE_NODE::Remove(ClipObject* object, bool shadow)
{
    // The object's entries in this tree: none, one (the common case), or several.
    const tvk::CellPlaces& places = object->GetCellPlaces();
    int32_t found = -1, entries = 0;
    for (int32_t i = 0; i < places.GetCount(); ++i)
        if (places[i].owner == root && places[i].shadow == shadow) {
            found = i;
            ++entries;
        }
    const bool descends = state == STATE_SPLIT && !StaysAtRoot(object);
    if (entries == 0) {
        // Nothing below the root can need a merge (see the header).
        if (descends && 2 * count < SPLIT_COUNT) Merge();
        return 0;
    }
    auto* node = const_cast<CELL_TREE_NODE*>(static_cast<const CELL_TREE_NODE*>(places[found].holder));
    if (entries > 1 || (!descends && node != this)) return RemoveBySearch(object, shadow);
    node->TakeOut(shadow, places[found].index);
    for (CELL_TREE_NODE* up = node; up; up = up->parent) --up->count;
    if (!descends) return 1;
    // Deepest first, as the search visits children before their parent.
    for (CELL_TREE_NODE* up = node; up;) {
        CELL_TREE_NODE* next = up->parent;
        if (up->state == STATE_SPLIT && 2 * up->count < SPLIT_COUNT) up->Merge();
        up = next;
    }
    return 1;
}

int32_t CELL_TREE_NODE::RemoveBySearch(ClipObject* object, bool shadow)
{
    SimpleListDynamic<ClipObjectData, 4, 0>& list = Side(shadow);
    int32_t removed = 0;
    for (int32_t i = 0; i < list.GetCount();) {
        if (list[i].object != object) {
            ++i;
            continue;
        }
        TakeOut(shadow, i);
        ++removed;
    }
    if (state != STATE_SPLIT || StaysAtRoot(object)) {
        count -= removed;
        return removed;
    }
    for (std::unique_ptr<CELL_TREE_NODE>& child : children)
        if (child) removed += child->RemoveBySearch(object, shadow);
    count -= removed;
    if (2 * count < SPLIT_COUNT) Merge();
    return removed;
}

void CELL_TREE_NODE::Merge()
{
    for (std::unique_ptr<CELL_TREE_NODE>& child : children) {
        if (!child) continue;
        // Removal leaves only leaves under a merging node; should one still be split, its own
        // entries come up with it rather than being lost.
        if (child->state == STATE_SPLIT) child->Merge();
        for (int32_t i = 0; i < child->objects.GetCount(); ++i) Keep(child->objects[i], false, child.get(), i);
        for (int32_t i = 0; i < child->shadows.GetCount(); ++i) Keep(child->shadows[i], true, child.get(), i);
        // Set aside with its lists' room for the next split.
        child->objects.Clear();
        child->shadows.Clear();
        spare[&child - children] = std::move(child);
    }
    state = STATE_LEAF;
}
