// GrassQuadTree.h: the spatial index of billboard grass.
//
// A fixed-depth quad tree over the ground plane (x, z) whose leaves hold copies of billboard
// items. Once per frame `ClipAndSort` selects the leaves that overlap a small convex view polygon
// and arranges them in an output tree whose walk order is far to near for the view direction, so
// that `CollectVisible` can list the alpha-blended billboards back to front without sorting
// single items. Culling stops at the last inner level: its four leaves are taken together.
//
// Quadrants of a rectangle with centre (cx, cz): 0 = x < cx, z < cz; 1 = x < cx, z >= cz;
// 2 = x >= cx, z < cz; 3 = x >= cx, z >= cz. Items outside the root land in the border cells.
// Inner nodes exist at levels 0 (root) to d; the leaves are the children of level-d nodes.
//
// Output nodes and links are pooled across frames; the selected-pointer array only grows. The
// selection stays valid until the next `ClipAndSort`, `Clear` or item change. Render thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"
#include "materials/BillboardGrassItem.h"

struct VECTOR2;

class GrassQuadTree {
public:
    // Classification of a rectangle against the view polygon.
    enum Coverage : int32_t { kOutside = 0, kPartlyInside = 1, kInside = 2 };

    GrassQuadTree();
    ~GrassQuadTree();
    GrassQuadTree(const GrassQuadTree&) = delete;
    GrassQuadTree& operator=(const GrassQuadTree&) = delete;

    // `Clear`, then an empty root with that rectangle and maximum depth.
    void Reset(float min_x, float min_z, float max_x, float max_z, int32_t depth);
    // Frees every node, leaf, pooled output node and link and the selected pointers.
    void Clear();

    // Adds a copy of the item to its leaf (creating nodes on the way). Nothing without a root.
    void Insert(const BILLBOARD_GRASS_ITEM& item);
    // Removes the first item of the position's leaf with exactly that x, y and z.
    void Remove(float x, float y, float z);
    // Overwrites the first item of its leaf with the same x, y and z by the given one.
    void Update(const BILLBOARD_GRASS_ITEM& item);

    // Selects the leaves that overlap the polygon (x, z per vertex; convex, wound so that its
    // inside lies on the non-positive side of every edge), far to near along `view_direction`.
    // A polygon without vertices selects nothing.
    void ClipAndSort(const VECTOR2& view_direction, const VECTOR2* polygon, int32_t vertex_count);
    // Lists pointers to the selected leaves' items in the output order of the last `ClipAndSort`.
    void CollectVisible();

    BILLBOARD_GRASS_ITEM** GetItemArray() const { return m_selected.get(); }
    int32_t GetItemCount() const { return m_selected_count; }
    // Items the leaves hold (the game keeps its billboards nowhere else).
    int32_t GetStoredItemCount() const { return m_stored_count; }
    bool HasRoot() const { return m_root != nullptr; }
    int32_t GetDepth() const { return m_depth; }
    // The root rectangle; false without a root.
    bool GetRootRect(float& min_x, float& min_z, float& max_x, float& max_z) const;

    // Classifies a rectangle against the current view polygon (the last `ClipAndSort`'s).
    Coverage Classify(float min_x, float min_z, float max_x, float max_z) const;

private:
    struct Rect {
        float min_x, min_z, max_x, max_z;
    };
    struct Leaf;
    struct Node;
    struct Link;
    struct OutputNode;
    struct Edge {
        float x0, z0, dx, dz, inv_dx, inv_dz;
    };
    struct Order;

    Leaf* FindLeaf(float x, float z);
    void FreeNode(Node* node, int32_t level);
    OutputNode* TakeOutputNode();
    Link* TakeLink(Leaf* leaf, Link* next);
    void Walk(const Node* node, OutputNode* out, int32_t level, const Order& order, bool clipped);
    void CollectFrom(const OutputNode* out, int32_t level);

    Node* m_root = nullptr;
    int32_t m_depth = 0;
    int32_t m_stored_count = 0;
    std::unique_ptr<BILLBOARD_GRASS_ITEM*[]> m_selected;
    int32_t m_selected_capacity = 0;
    int32_t m_selected_count = 0;
    OutputNode* m_output_root = nullptr;
    std::vector<std::unique_ptr<OutputNode>> m_output_pool;
    size_t m_output_used = 0;
    std::vector<std::unique_ptr<Link>> m_link_pool;
    size_t m_link_used = 0;
    std::vector<Edge> m_edges;
};
