// GrassQuadTree.cpp: descent, the clipped and plain walks over the eight view orders, and the
// collection of the selected items.
#include "materials/GrassQuadTree.h"

#include <cmath>

#include "foundation/math/Vector.h"

struct GrassQuadTree::Leaf {
    // Capacity grows 4 items at a time and never shrinks.
    std::vector<BILLBOARD_GRASS_ITEM> items;
    Rect rect;
};

struct GrassQuadTree::Node {
    Rect rect;
    Node* nodes[4] = {};   // below the last inner level
    Leaf* leaves[4] = {};  // at the last inner level
};

struct GrassQuadTree::Link {
    Leaf* leaf;
    Link* next;
};

// Two slots, emitted first then second: output nodes above the last level, link lists at it.
struct GrassQuadTree::OutputNode {
    OutputNode* nodes[2];
    Link* links[2];
};

// The quadrants in visiting order; the first two feed the first slot, the last two the second.
// The first slot takes the half farther along the dominant component of the view direction.
struct GrassQuadTree::Order {
    int32_t quadrant[4];
};

namespace {

constexpr int32_t kItemGrowth = 4;

int32_t QuadrantOf(float x, float z, float cx, float cz)
{
    return (x < cx ? 0 : 2) + (z < cz ? 0 : 1);
}

// The quarter of `parent` that quadrant q covers.
template <class Rect>
Rect QuarterOf(const Rect& parent, int32_t q)
{
    const float cx = (parent.min_x + parent.max_x) * 0.5f;
    const float cz = (parent.min_z + parent.max_z) * 0.5f;
    Rect r = parent;
    if (q & 2) r.min_x = cx; else r.max_x = cx;
    if (q & 1) r.min_z = cz; else r.max_z = cz;
    return r;
}

}  // namespace

GrassQuadTree::GrassQuadTree() { m_edges.reserve(4); }

GrassQuadTree::~GrassQuadTree() { Clear(); }

void GrassQuadTree::Reset(float min_x, float min_z, float max_x, float max_z, int32_t depth)
{
    Clear();
    m_root = new Node;
    m_root->rect = {min_x, min_z, max_x, max_z};
    m_depth = depth < 0 ? 0 : depth;
}

void GrassQuadTree::FreeNode(Node* node, int32_t level)
{
    if (!node) return;
    for (int32_t q = 0; q < 4; ++q) {
        if (level < m_depth) FreeNode(node->nodes[q], level + 1);
        else delete node->leaves[q];
    }
    delete node;
}

void GrassQuadTree::Clear()
{
    FreeNode(m_root, 0);
    m_root = nullptr;
    m_depth = 0;
    m_stored_count = 0;
    m_output_root = nullptr;
    m_output_pool.clear();
    m_output_used = 0;
    m_link_pool.clear();
    m_link_used = 0;
    m_selected.reset();
    m_selected_capacity = 0;
    m_selected_count = 0;
}

bool GrassQuadTree::GetRootRect(float& min_x, float& min_z, float& max_x, float& max_z) const
{
    if (!m_root) return false;
    min_x = m_root->rect.min_x;
    min_z = m_root->rect.min_z;
    max_x = m_root->rect.max_x;
    max_z = m_root->rect.max_z;
    return true;
}

GrassQuadTree::Leaf* GrassQuadTree::FindLeaf(float x, float z)
{
    if (!m_root) return nullptr;
    Node* node = m_root;
    for (int32_t level = 0;; ++level) {
        const Rect& r = node->rect;
        const int32_t q = QuadrantOf(x, z, (r.min_x + r.max_x) * 0.5f, (r.min_z + r.max_z) * 0.5f);
        if (level == m_depth) {
            if (!node->leaves[q]) node->leaves[q] = new Leaf{{}, QuarterOf(r, q)};
            return node->leaves[q];
        }
        if (!node->nodes[q]) {
            node->nodes[q] = new Node;
            node->nodes[q]->rect = QuarterOf(r, q);
        }
        node = node->nodes[q];
    }
}

void GrassQuadTree::Insert(const BILLBOARD_GRASS_ITEM& item)
{
    Leaf* leaf = FindLeaf(item.x, item.z);
    if (!leaf) return;
    if (leaf->items.size() % kItemGrowth == 0) leaf->items.reserve(leaf->items.size() + kItemGrowth);
    leaf->items.push_back(item);
    ++m_stored_count;
}

void GrassQuadTree::Remove(float x, float y, float z)
{
    Leaf* leaf = FindLeaf(x, z);
    if (!leaf) return;
    for (auto it = leaf->items.begin(); it != leaf->items.end(); ++it) {
        if (it->x == x && it->y == y && it->z == z) {
            leaf->items.erase(it);
            --m_stored_count;
            return;
        }
    }
}

void GrassQuadTree::Update(const BILLBOARD_GRASS_ITEM& item)
{
    Leaf* leaf = FindLeaf(item.x, item.z);
    if (!leaf) return;
    for (BILLBOARD_GRASS_ITEM& stored : leaf->items) {
        if (stored.x == item.x && stored.y == item.y && stored.z == item.z) {
            stored = item;
            return;
        }
    }
}

GrassQuadTree::Coverage GrassQuadTree::Classify(float min_x, float min_z, float max_x, float max_z) const
{
    if (m_edges.empty()) return kOutside;
    // An edge parallel to an axis crosses no side parallel to it: those tests are skipped rather
    // than fed an infinite reciprocal.
    for (const Edge& e : m_edges) {
        if (e.dx != 0.0f) {
            for (float side : {min_x, max_x}) {
                const float t = (side - e.x0) * e.inv_dx;
                if (t > 0.0f && t < 1.0f) {
                    const float z = e.z0 + t * e.dz;
                    if (min_z < z && z < max_z) return kPartlyInside;
                }
            }
        }
        if (e.dz != 0.0f) {
            for (float side : {min_z, max_z}) {
                const float t = (side - e.z0) * e.inv_dz;
                if (t > 0.0f && t < 1.0f) {
                    const float x = e.x0 + t * e.dx;
                    if (min_x < x && x < max_x) return kPartlyInside;
                }
            }
        }
    }
    const Edge& first = m_edges.front();
    if (min_x < first.x0 && first.x0 < max_x && min_z < first.z0 && first.z0 < max_z) return kPartlyInside;
    for (const Edge& e : m_edges) {
        if ((min_x - e.x0) * e.dz - (min_z - e.z0) * e.dx > 0.0f) return kOutside;
    }
    return kInside;
}

GrassQuadTree::OutputNode* GrassQuadTree::TakeOutputNode()
{
    if (m_output_used == m_output_pool.size()) {
        if (m_output_pool.size() == m_output_pool.capacity()) m_output_pool.reserve(m_output_pool.size() + 4);
        m_output_pool.push_back(std::make_unique<OutputNode>());
    }
    OutputNode* out = m_output_pool[m_output_used++].get();
    *out = OutputNode{{nullptr, nullptr}, {nullptr, nullptr}};
    return out;
}

GrassQuadTree::Link* GrassQuadTree::TakeLink(Leaf* leaf, Link* next)
{
    if (m_link_used == m_link_pool.size()) {
        if (m_link_pool.size() == m_link_pool.capacity()) m_link_pool.reserve(m_link_pool.size() + 4);
        m_link_pool.push_back(std::make_unique<Link>());
    }
    Link* link = m_link_pool[m_link_used++].get();
    *link = Link{leaf, next};
    return link;
}

void GrassQuadTree::Walk(const Node* node, OutputNode* out, int32_t level, const Order& order, bool clipped)
{
    const Coverage coverage = clipped ? Classify(node->rect.min_x, node->rect.min_z, node->rect.max_x, node->rect.max_z)
                                      : kInside;
    if (coverage == kOutside) return;
    for (int32_t step = 0; step < 4; ++step) {
        const int32_t q = order.quadrant[step];
        const int32_t slot = step / 2;
        if (level < m_depth) {
            Node* child = node->nodes[q];
            if (!child) continue;
            if (!out->nodes[slot]) out->nodes[slot] = TakeOutputNode();
            Walk(child, out->nodes[slot], level + 1, order, coverage == kPartlyInside);
        } else {
            Leaf* leaf = node->leaves[q];
            if (!leaf) continue;
            // Prepended: a list comes out in the reverse of its visiting order.
            out->links[slot] = TakeLink(leaf, out->links[slot]);
            m_selected_count += int32_t(leaf->items.size());
        }
    }
}

void GrassQuadTree::ClipAndSort(const VECTOR2& view_direction, const VECTOR2* polygon, int32_t vertex_count)
{
    if (!m_root) return;
    m_edges.clear();
    m_output_used = 0;
    m_link_used = 0;
    m_output_root = TakeOutputNode();
    m_selected_count = 0;
    if (!polygon || vertex_count < 1) return;

    for (int32_t i = 0; i < vertex_count; ++i) {
        const VECTOR2& a = polygon[i];
        const VECTOR2& b = polygon[i + 1 < vertex_count ? i + 1 : 0];
        const float dx = b.x - a.x;
        const float dz = b.y - a.y;
        m_edges.push_back({a.x, a.y, dx, dz, dx != 0.0f ? 1.0f / dx : 0.0f, dz != 0.0f ? 1.0f / dz : 0.0f});
    }

    static constexpr Order kOrders[8] = {
        {{2, 3, 0, 1}},  // x dominant, x > 0, z > 0
        {{3, 2, 1, 0}},  // x dominant, x > 0, z <= 0
        {{0, 1, 2, 3}},  // x dominant, x <= 0, z > 0
        {{1, 0, 3, 2}},  // x dominant, x <= 0, z <= 0
        {{1, 3, 0, 2}},  // z dominant, z > 0, x > 0
        {{3, 1, 2, 0}},  // z dominant, z > 0, x <= 0
        {{0, 2, 1, 3}},  // z dominant, z <= 0, x > 0
        {{2, 0, 3, 1}},  // z dominant, z <= 0, x <= 0
    };
    const float x = view_direction.x;
    const float z = view_direction.y;
    int32_t index;
    if (std::fabs(x) > std::fabs(z)) index = (x > 0.0f ? 0 : 2) + (z > 0.0f ? 0 : 1);
    else index = 4 + (z > 0.0f ? 0 : 2) + (x > 0.0f ? 0 : 1);
    Walk(m_root, m_output_root, 0, kOrders[index], true);
}

void GrassQuadTree::CollectFrom(const OutputNode* out, int32_t level)
{
    for (int32_t slot = 0; slot < 2; ++slot) {
        if (level < m_depth) {
            if (out->nodes[slot]) CollectFrom(out->nodes[slot], level + 1);
            continue;
        }
        for (const Link* link = out->links[slot]; link; link = link->next) {
            for (BILLBOARD_GRASS_ITEM& item : link->leaf->items) {
                // Items added since the selection was sized are left out rather than overrun it.
                if (m_selected_count == m_selected_capacity) return;
                m_selected[m_selected_count++] = &item;
            }
        }
    }
}

void GrassQuadTree::CollectVisible()
{
    if (m_selected_capacity < m_selected_count) {
        m_selected = std::make_unique<BILLBOARD_GRASS_ITEM*[]>(size_t(m_selected_count));
        m_selected_capacity = m_selected_count;
    }
    m_selected_count = 0;
    if (!m_root || !m_output_root) return;
    CollectFrom(m_output_root, 0);
}
