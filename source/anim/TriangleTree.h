// TriangleTree.h: a bounding-volume hierarchy over the triangles of one render block, so that the
// nearest-triangle ray query visits the few triangles near the ray instead of all of them.
//
// The tree only chooses which triangles a ray query tests; the caller keeps the exact per-triangle
// test, and every triangle whose test could accept the ray is visited. Boxes are padded for the
// rounding of that test (the plane-then-inside test: its hit point may lie a little off a
// triangle's exact box, further for slivers whose computed normal leans), and triangles too
// degenerate to bound (zero or leaning normals, needles, huge or non-finite corners) are visited
// by every walk. Rays the padding does not cover (non-finite, tiny or huge components) are refused
// and the caller falls back to its plain loop.
//
// A tree describes the block's arrays as they were when it was built: `Fits` compares their
// addresses and counts. A block keeps its tree in a `TriangleTreeSlot`: the first query that needs
// it builds it (most meshes are never asked, so loads do not pay for it), and changing the arrays
// drops it (RenderBlock.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Vector.h"

struct RENDER_BLOCK;

namespace tvk {

class TriangleTree {
public:
    // Null when the block has too few triangles for a tree to pay (they fit one leaf).
    static std::unique_ptr<TriangleTree> Build(const RENDER_BLOCK& block);

    bool Fits(const RENDER_BLOCK& block) const;

    // Calls test(triangle index) for every triangle the ray P + t D may meet at 0 <= t <= best,
    // nearer boxes first; `best` is read again before each box, so a test that lowers it prunes
    // the rest of the walk. Triangles come in no particular order. False (and nothing visited)
    // when the ray is one the padding does not cover.
    template <class Test>
    bool Walk(const VECTOR3& p, const VECTOR3& d, const float& best, Test&& test) const;

    // The triangles too degenerate to bound, which every walk visits.
    int32_t GetLooseCount() const { return int32_t(m_loose.size()); }

    // The nodes, depth first (public for the builder).
    struct Node {
        float lo[3];
        int32_t next;  // interior: the second child (the first follows the node); leaf: first entry of m_order
        float hi[3];
        int32_t count;  // leaf: its triangles; interior: 0
    };
    static constexpr int kMaxDepth = 64;

private:
    struct Ray {
        float inverse[3];
        // The origin shifted up and down by the margin: boxes are met widened by it.
        float nearOrigin[3];
        float farOrigin[3];
    };
    bool MakeRay(const VECTOR3& p, const VECTOR3& d, const float& best, Ray& ray) const;
    // The ray's parameter where it enters the node's box, or false when it misses the box or
    // enters it beyond `best`.
    static bool Enter(const Node& node, const Ray& ray, float best, float& entry);

    const void* m_vertices = nullptr;
    const void* m_triangles = nullptr;
    int32_t m_vertex_count = 0;
    int32_t m_triangle_count = 0;
    float m_extent = 0.0f;  // the largest coordinate magnitude of the boxed triangles
    std::vector<Node> m_nodes;
    std::vector<int32_t> m_order;
    std::vector<int32_t> m_loose;
};

// A block's tree: built once by the first query that asks for it, on whichever thread (racing
// builders each build one and the first to publish wins), then read without locks. Dropping it is
// an edit of the block, which no query runs beside.
class TriangleTreeSlot {
public:
    TriangleTreeSlot() = default;
    ~TriangleTreeSlot() { Reset(); }
    TriangleTreeSlot(TriangleTreeSlot&& other) noexcept : m_tree(other.m_tree.exchange(nullptr)) {}
    TriangleTreeSlot& operator=(TriangleTreeSlot&& other) noexcept;
    TriangleTreeSlot(const TriangleTreeSlot&) = delete;
    TriangleTreeSlot& operator=(const TriangleTreeSlot&) = delete;

    // The tree made so far (null before the first query).
    const TriangleTree* Get() const { return m_tree.load(std::memory_order_acquire); }
    // The tree, built from the block first when there is none (null when the block is too small).
    const TriangleTree* GetOrBuild(const RENDER_BLOCK& block) const;
    void Reset() { delete m_tree.exchange(nullptr, std::memory_order_acq_rel); }

private:
    mutable std::atomic<TriangleTree*> m_tree{nullptr};  // owned
};

template <class Test>
bool TriangleTree::Walk(const VECTOR3& p, const VECTOR3& d, const float& best, Test&& test) const
{
    Ray ray;
    if (!MakeRay(p, d, best, ray)) return false;
    for (int32_t triangle : m_loose) test(triangle);
    struct Entry {
        int32_t node;
        float entry;
    };
    Entry stack[kMaxDepth];
    int depth = 0;
    float entry = 0.0f;
    if (m_nodes.empty() || !Enter(m_nodes[0], ray, best, entry)) return true;
    stack[depth++] = {0, entry};
    while (depth > 0) {
        const Entry top = stack[--depth];
        // A nearer hit found since the box was pushed may put it out of reach.
        if (top.entry > best) continue;
        const Node& node = m_nodes[size_t(top.node)];
        if (node.count > 0) {
            for (int32_t k = 0; k < node.count; ++k) test(m_order[size_t(node.next + k)]);
            continue;
        }
        const int32_t first = top.node + 1, second = node.next;
        float a = 0.0f, b = 0.0f;
        const bool inFirst = Enter(m_nodes[size_t(first)], ray, best, a);
        const bool inSecond = Enter(m_nodes[size_t(second)], ray, best, b);
        // The nearer box is popped first.
        if (inFirst && inSecond) {
            const bool firstNearer = a <= b;
            stack[depth++] = firstNearer ? Entry{second, b} : Entry{first, a};
            stack[depth++] = firstNearer ? Entry{first, a} : Entry{second, b};
        } else if (inFirst) {
            stack[depth++] = {first, a};
        } else if (inSecond) {
            stack[depth++] = {second, b};
        }
    }
    return true;
}

}  // namespace tvk
