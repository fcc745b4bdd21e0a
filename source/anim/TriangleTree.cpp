#include "anim/TriangleTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "anim/RenderBlock.h"

namespace {

constexpr int32_t kLeafTriangles = 4;
// Bounds on what the padding is worked out for; triangles or rays beyond them take the plain path.
constexpr double kLargestCorner = 1e15;
constexpr double kSmallestNormal = 1e-20;
constexpr double kShortestEdge = 1e-10;
constexpr double kThinnestSine = 1e-4;
// The computed normal may lean from the true one; beyond a height of B or C above its plane of a
// quarter of the shortest edge, the edge tests no longer bound the hit point.
constexpr double kLeanLimit = 0.25;
// The rounding of the edge tests per unit of the longest edge, about a hundred times what they
// can lose, and a floor for denormal products.
constexpr double kEdgeRounding = 100.0 * FLT_EPSILON;
constexpr double kRoundingFloor = 1e-12;
// Rays: the margin every box is widened by, for the rounding of the plane parameter and of the hit
// point along the ray (a few float epsilons of the distances involved, taken a hundredfold).
constexpr float kMarginScale = 1e-4f;
constexpr float kMarginFloor = 1e-10f;
constexpr float kLargestOrigin = 1e15f;
constexpr float kSmallestStep = 1e-15f;
constexpr float kLargestStep = 1e15f;

struct Item {
    float lo[3], hi[3];
    float centre[3];
    int32_t triangle;
};

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double CrossLength(const double a[3], const double b[3])
{
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return Length(c);
}

float RoundedDown(double v)
{
    const float f = float(v);
    return double(f) > v ? std::nextafter(f, -FLT_MAX) : f;
}

float RoundedUp(double v)
{
    const float f = float(v);
    return double(f) < v ? std::nextafter(f, FLT_MAX) : f;
}

// The triangle's box widened by how far the plane-then-inside test's hit point can stray from it:
// the height of B and C above the plane of the computed normal, plus the rounding of the edge
// tests, which grows as the smallest angle shrinks. False for a triangle too degenerate to bound.
bool PaddedBox(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, Item& item)
{
    const VECTOR3 n = CrossProduct(b - a, c - a);  // as the test computes it
    const VECTOR3* corners[3] = {&a, &b, &c};
    for (const VECTOR3* v : corners)
        for (float x : {v->x, v->y, v->z})
            if (!(std::fabs(x) <= kLargestCorner)) return false;
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return false;
    const double normal[3] = {n.x, n.y, n.z};
    const double ab[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double ac[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double bc[3] = {double(c.x) - b.x, double(c.y) - b.y, double(c.z) - b.z};
    const double normalLength = Length(normal);
    const double lab = Length(ab), lac = Length(ac), lbc = Length(bc);
    const double shortest = std::min({lab, lac, lbc}), longest = std::max({lab, lac, lbc});
    if (!(normalLength >= kSmallestNormal) || !(shortest >= kShortestEdge)) return false;
    const double height = std::max(std::fabs(Dot(normal, ab)), std::fabs(Dot(normal, ac))) / normalLength;
    if (!(height <= kLeanLimit * shortest)) return false;
    const double thinnest = std::min({CrossLength(ab, ac) / (lab * lac), CrossLength(ab, bc) / (lab * lbc),
                                      CrossLength(ac, bc) / (lac * lbc)});
    if (!(thinnest >= kThinnestSine)) return false;
    // An edge moved out by r moves the corner beside an angle t by r / sin(t / 2) <= 2 r / sin t.
    const double pad = 2.0 * height + 2.0 * (kEdgeRounding * longest + kRoundingFloor) / thinnest;
    for (int k = 0; k < 3; ++k) {
        const double x[3] = {(&a.x)[k], (&b.x)[k], (&c.x)[k]};
        item.lo[k] = RoundedDown(std::min({x[0], x[1], x[2]}) - pad);
        item.hi[k] = RoundedUp(std::max({x[0], x[1], x[2]}) + pad);
        item.centre[k] = 0.5f * item.lo[k] + 0.5f * item.hi[k];
    }
    return true;
}

}  // namespace

namespace tvk {

namespace {

struct Builder {
    std::vector<Item>& items;
    std::vector<TriangleTree::Node>& nodes;

    int32_t Add(int32_t begin, int32_t end, int depth)
    {
        const int32_t index = int32_t(nodes.size());
        nodes.emplace_back();
        TriangleTree::Node node{};
        float centreLo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, centreHi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = FLT_MAX;
            node.hi[k] = -FLT_MAX;
        }
        for (int32_t i = begin; i < end; ++i) {
            const Item& item = items[size_t(i)];
            for (int k = 0; k < 3; ++k) {
                node.lo[k] = std::min(node.lo[k], item.lo[k]);
                node.hi[k] = std::max(node.hi[k], item.hi[k]);
                centreLo[k] = std::min(centreLo[k], item.centre[k]);
                centreHi[k] = std::max(centreHi[k], item.centre[k]);
            }
        }
        if (end - begin <= kLeafTriangles || depth + 2 >= TriangleTree::kMaxDepth) {
            node.next = begin;
            node.count = end - begin;
            nodes[size_t(index)] = node;
            return index;
        }
        // Halves by count along the widest spread of the centres: the depth stays logarithmic.
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (centreHi[k] - centreLo[k] > centreHi[axis] - centreLo[axis]) axis = k;
        const int32_t middle = begin + (end - begin) / 2;
        std::nth_element(items.begin() + begin, items.begin() + middle, items.begin() + end,
                         [axis](const Item& l, const Item& r) { return l.centre[axis] < r.centre[axis]; });
        Add(begin, middle, depth + 1);
        node.next = Add(middle, end, depth + 1);
        node.count = 0;
        nodes[size_t(index)] = node;
        return index;
    }
};

}  // namespace

std::unique_ptr<TriangleTree> TriangleTree::Build(const RENDER_BLOCK& block)
{
    if (block.triangleCount <= kLeafTriangles || !block.vertices || !block.triangles) return nullptr;
    auto tree = std::make_unique<TriangleTree>();
    tree->m_vertices = block.vertices;
    tree->m_triangles = block.triangles;
    tree->m_vertex_count = block.vertexCount;
    tree->m_triangle_count = block.triangleCount;
    std::vector<Item> items;
    items.reserve(size_t(block.triangleCount));
    float extent = 0.0f;
    for (int32_t i = 0; i < block.triangleCount; ++i) {
        const TRIANGLE& t = block.triangles[i];
        const VECTOR3& a = block.vertices[t.v[0]].position;
        const VECTOR3& b = block.vertices[t.v[1]].position;
        const VECTOR3& c = block.vertices[t.v[2]].position;
        Item item;
        if (!PaddedBox(a, b, c, item)) {
            tree->m_loose.push_back(i);
            continue;
        }
        item.triangle = i;
        items.push_back(item);
        for (const VECTOR3* v : {&a, &b, &c})
            extent = std::max({extent, std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)});
    }
    tree->m_extent = extent;
    if (!items.empty()) {
        tree->m_nodes.reserve(items.size());
        Builder{items, tree->m_nodes}.Add(0, int32_t(items.size()), 0);
    }
    tree->m_order.reserve(items.size());
    for (const Item& item : items) tree->m_order.push_back(item.triangle);
    return tree;
}

TriangleTreeSlot& TriangleTreeSlot::operator=(TriangleTreeSlot&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_tree.store(other.m_tree.exchange(nullptr), std::memory_order_release);
    }
    return *this;
}

const TriangleTree* TriangleTreeSlot::GetOrBuild(const RENDER_BLOCK& block) const
{
    if (const TriangleTree* tree = Get()) return tree;
    std::unique_ptr<TriangleTree> built = TriangleTree::Build(block);
    if (!built) return nullptr;
    TriangleTree* expected = nullptr;
    if (m_tree.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel)) return built.release();
    return expected;
}

bool TriangleTree::Fits(const RENDER_BLOCK& block) const
{
    return m_vertices == block.vertices && m_triangles == block.triangles && m_vertex_count == block.vertexCount &&
           m_triangle_count == block.triangleCount;
}

bool TriangleTree::MakeRay(const VECTOR3& p, const VECTOR3& d, const float& best, Ray& ray) const
{
    if (!std::isfinite(best)) return false;
    float reach = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float origin = (&p.x)[k], step = (&d.x)[k];
        if (!(std::fabs(origin) <= kLargestOrigin) || !(std::fabs(step) <= kLargestStep)) return false;
        if (step != 0.0f && !(std::fabs(step) >= kSmallestStep)) return false;
        reach = std::max(reach, std::fabs(origin));
    }
    const float margin = kMarginScale * (m_extent + reach) + kMarginFloor;
    for (int k = 0; k < 3; ++k) {
        const float origin = (&p.x)[k];
        // A zero step gives an infinite inverse: the slab then admits all or nothing.
        ray.inverse[k] = 1.0f / (&d.x)[k];
        ray.nearOrigin[k] = origin + margin;
        ray.farOrigin[k] = origin - margin;
    }
    return true;
}

bool TriangleTree::Enter(const Node& node, const Ray& ray, float best, float& entry)
{
    float nearest = -FLT_MAX, farthest = FLT_MAX;
    for (int k = 0; k < 3; ++k) {
        const float a = (node.lo[k] - ray.nearOrigin[k]) * ray.inverse[k];
        const float b = (node.hi[k] - ray.farOrigin[k]) * ray.inverse[k];
        nearest = std::max(nearest, std::min(a, b));
        farthest = std::min(farthest, std::max(a, b));
    }
    entry = nearest;
    return nearest <= farthest && farthest >= 0.0f && nearest <= best;
}

}  // namespace tvk
