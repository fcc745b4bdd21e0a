// CellTree.h: the object tree of a cell, which lets the visibility walks accept or reject whole
// groups of meshes with a few plane tests.
//
// A `CELL_TREE_NODE` keeps object entries and shadow-caster entries (the same entries as the
// cell's two flat lists) and may split its box in four halves over x and z. Insertion always
// starts at the root; only meshes (object type 1) ever move below the node they were inserted in,
// and only into the one child their box (for shadows: their box swept along the clipper's shadow
// direction) meets. A leaf splits when it reaches SPLIT_COUNT entries (a leaf whose x-y diagonal
// is under MIN_SPLIT_DIAGONAL never splits), and a split node folds back into one leaf when its
// subtree falls below half that. Removal visits children before their parent, so the children of
// a merging node are always leaves. Entries point at the object's own box, so a moving object
// needs no update of the tree unless its cells change.
//
// Every entry's slot is recorded in its object's places (objects/CellPlaces.h) and follows each
// split, merge and removal, so removing an object with one entry in the tree goes straight to it
// and up its path, instead of searching every node. Only a split node on that path or the root can
// fall low enough to merge (below the root, a node's count only falls while a removal passes
// through it, and each such pass tests it), so the path is all a removal has to test.
// Destroying a tree does not touch its objects (they may be gone already): whoever keeps the tree
// for objects that live on forgets their places first (`tvk::CellPlaces::RemoveOwner` with the
// root), as the cell does.
//
// Main thread (or the map-loading task while the cell is built).
#pragma once

#include <memory>

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"

class ClipObject;
class WorldClipper;

// One entry of a cell's object or shadow list: the object and its box as `GetBoundingVolume`
// answered when the entry was made (it points into the object, so it follows the object's moves;
// null for an object without a box).
struct ClipObjectData {
    ClipObject* object = nullptr;
    BOUNDING_VOLUME* volume = nullptr;

    bool operator==(const ClipObjectData&) const = default;
};

struct CELL_TREE_NODE {
    static constexpr int32_t SPLIT_COUNT = 200;
    static constexpr float MIN_SPLIT_DIAGONAL = 2.0f;
    static constexpr int32_t CHILD_COUNT = 4;
    enum State : int32_t { STATE_SPLIT = 0, STATE_LEAF = 1, STATE_FINAL_LEAF = 2 };

    // A node of zero box, no entries, no children, count 0, a leaf that may split.
    explicit CELL_TREE_NODE(const WorldClipper* owner) : clipper(owner) {}
    CELL_TREE_NODE(const CELL_TREE_NODE&) = delete;
    CELL_TREE_NODE& operator=(const CELL_TREE_NODE&) = delete;

    void InsertObject(const ClipObjectData& entry) { Insert(entry, RouteOf(entry, false), false, nullptr, -1); }
    void InsertShadow(const ClipObjectData& entry) { Insert(entry, RouteOf(entry, true), true, nullptr, -1); }
    // Every entry of the object leaves the tree (called on its root); answers how many there were.
    int32_t RemoveObject(ClipObject* object) { return Remove(object, false); }
    int32_t RemoveShadow(ClipObject* object) { return Remove(object, true); }

    VECTOR3 min{0.0f, 0.0f, 0.0f};
    VECTOR3 max{0.0f, 0.0f, 0.0f};
    SimpleListDynamic<ClipObjectData, 4, 0> objects;
    SimpleListDynamic<ClipObjectData, 4, 0> shadows;
    // Declared after the lists, so that a node's children go before its lists.
    std::unique_ptr<CELL_TREE_NODE> children[CHILD_COUNT];
    // Entries, object and shadow together, of this node and all below it.
    int32_t count = 0;
    int32_t state = STATE_LEAF;
    // Read for its shadow direction.
    const WorldClipper* clipper;
    // The node this one is a child of (null at the root), and the tree's root.
    CELL_TREE_NODE* parent = nullptr;
    const CELL_TREE_NODE* root = this;
    // The children's bounds as the split makes them, minima and maxima apart: x of child 0 and
    // child 1, then z of child 0 and child 2 (the child rules read them here, four lanes at once,
    // rather than in three other nodes).
    alignas(16) float child_min[4] = {};
    alignas(16) float child_max[4] = {};
    // The children of the last merge, emptied but keeping their lists' room (and their own spare
    // children): the next split takes them back, so a tree that splits and merges again and again
    // allocates nothing. Never visited by the walks, so kept after what they read.
    std::unique_ptr<CELL_TREE_NODE> spare[CHILD_COUNT];

private:
    // What the child rules read of an entry, worked out once for its whole way down: the box that
    // decides (null for an entry that stays where it is inserted) and, for a shadow, its sweep.
    struct Route {
        const BOUNDING_VOLUME* box = nullptr;
        float dx = 0.0f, dz = 0.0f;
        // The box's x and z bounds in the child bounds' lanes (x, x, z, z), and for a shadow the
        // same moved by the sweep: made once for the whole way down.
        alignas(16) float lo[4] = {}, hi[4] = {}, swept_lo[4] = {}, swept_hi[4] = {};
    };
    Route RouteOf(const ClipObjectData& entry, bool shadow) const;
    // `from` and `from_index` say where the entry was kept before (null for a new entry).
    void Insert(const ClipObjectData& entry, const Route& route, bool shadow, const CELL_TREE_NODE* from, int32_t from_index);
    // Appends the entry to this node's list of that side and moves its object's place here.
    void Keep(const ClipObjectData& entry, bool shadow, const CELL_TREE_NODE* from, int32_t from_index);
    int32_t Remove(ClipObject* object, bool shadow);
    // The removal that searches every node of the subtree, for an object with several entries.
    int32_t RemoveBySearch(ClipObject* object, bool shadow);
    // Removes entry i of one side, the last entry taking its slot.
    void TakeOut(bool shadow, int32_t i);
    void Split();
    // Moves each entry of one side that belongs to a single child into it, keeping the others in
    // their order.
    void MoveEntriesDown(bool shadow);
    void Merge();
    // The one child an entry moves to, or -1 for none (only while all four children exist).
    int32_t ChildOf(const Route& route, bool shadow) const;
    // Child k as the split makes it: a spare child when there is one, else a new node.
    void MakeChild(int32_t k);
    SimpleListDynamic<ClipObjectData, 4, 0>& Side(bool shadow) { return shadow ? shadows : objects; }
};
