// The exact geometric tests on the triangles and edges of a geometry set's own blocks (not its
// levels of detail): nearest ray hits on triangles and edges, shadow rays, spheres, the nearest
// triangle to a point, world boxes, convex regions and the hull of planes around a mesh, and the
// boxes of the transformed mesh.
//
// A ray is P + t D (t >= 0, in lengths of D); a triangle's plane normal is (B - A) x (C - A) unless
// said otherwise. Matrix arrays hold one world matrix per block; skin matrices, when given, move
// the vertices of skinned blocks (anim/Skinning.h). Only the mesh types (rigid and skinned) take
// part in the ray tests. The nearest-triangle ray query walks a block's triangle tree when its
// positions are the stored ones (TriangleTree.h); every other pass is linear over the triangles or
// edges.
#include <cmath>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/Skinning.h"
#include "anim/TriangleTree.h"
#include "foundation/math/Clip.h"
#include "foundation/math/Intersect.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Transform.h"
#include "foundation/math/TriangleTests.h"

namespace {

constexpr float kGridStep = 10.0f;  // the snapped variant rounds x and z to tenths
constexpr float kBoxMargin = 0.1f;
constexpr float kPlaneAlike = 0.999f;
constexpr float kPlaneDistanceAlike = 0.001f;

bool IsMeshType(const RENDER_BLOCK& block) { return block.type == RBT_RIGID || block.type == RBT_SKINNED; }

// The corners of a triangle in block space: skinned when skin matrices move the block.
struct Corners {
    VECTOR3 a, b, c;
};

Corners Positions(const RENDER_BLOCK& block, const TRIANGLE& t, const MATRIX4* skin)
{
    const VERTEX* v = block.vertices;
    if (skin && block.type == RBT_SKINNED)
        return {tvk::SkinnedPosition(v[t.v[0]], skin, block), tvk::SkinnedPosition(v[t.v[1]], skin, block),
                tvk::SkinnedPosition(v[t.v[2]], skin, block)};
    return {v[t.v[0]].position, v[t.v[1]].position, v[t.v[2]].position};
}

VECTOR3 Position(const RENDER_BLOCK& block, uint16_t index, const MATRIX4* skin)
{
    const VERTEX& v = block.vertices[index];
    return skin && block.type == RBT_SKINNED ? tvk::SkinnedPosition(v, skin, block) : v.position;
}

// A position in world space: skinned positions are world positions already, the others go through
// the block's matrix.
VECTOR3 WorldPosition(const RENDER_BLOCK& block, uint16_t index, const MATRIX4& matrix, const MATRIX4* skin)
{
    if (skin && block.type == RBT_SKINNED) return tvk::SkinnedPosition(block.vertices[index], skin, block);
    VECTOR3 out;
    mtTransform(matrix, block.vertices[index].position, out);
    return out;
}

Corners WorldCorners(const RENDER_BLOCK& block, const TRIANGLE& t, const MATRIX4& matrix, const MATRIX4* skin)
{
    return {WorldPosition(block, t.v[0], matrix, skin), WorldPosition(block, t.v[1], matrix, skin),
            WorldPosition(block, t.v[2], matrix, skin)};
}

float Snap(float v) { return std::floor(v * kGridStep + 0.5f) / kGridStep; }

VECTOR3 SnapXZ(const VECTOR3& v) { return VECTOR3(Snap(v.x), v.y, Snap(v.z)); }

VECTOR3 IntoBlock(const MATRIX4& matrix, const VECTOR3& p)
{
    MATRIX4 inverse;
    mtInverseRT(matrix, inverse);
    VECTOR3 out;
    mtTransform(inverse, p, out);
    return out;
}

void Merge(BOUNDING_VOLUME& box, const VECTOR3& p)
{
    box.min = VECTOR3(std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y), std::fmin(box.min.z, p.z));
    box.max = VECTOR3(std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y), std::fmax(box.max.z, p.z));
}

BOUNDING_VOLUME StartBox()
{
    const float e = GeometrySet::kEmptyBoxExtent;
    return BOUNDING_VOLUME(VECTOR3(e, e, e), VECTOR3(-e, -e, -e));
}

void Widen(BOUNDING_VOLUME& box)
{
    box.min -= VECTOR3(kBoxMargin);
    box.max += VECTOR3(kBoxMargin);
}

}  // namespace

namespace {

// The ray against one triangle as mtPlaneIntersect and mtPointInTriangle decide it, written out so
// that the loop over a block's triangles stays free of calls: the same operations in the same
// order, so the same answers.
[[gnu::always_inline]] inline bool HitTriangle(const VECTOR3& p, const VECTOR3& d, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c,
                        float limit, float& t, VECTOR3& at, VECTOR3& n)
{
    n = CrossProduct(b - a, c - a);
    const float nd = mtDot(n, d);
    if (nd == 0.0f) return false;
    const float tt = mtDot(n, a - p) / nd;
    if (tt < 0.0f || tt > limit) return false;
    at = p + d * tt;
    const float e1 = mtDot(n, CrossProduct(at - c, a - c));
    const float e2 = mtDot(n, CrossProduct(at - a, b - a));
    if (!((e1 > 0.0f && e2 > 0.0f) || (e1 < 0.0f && e2 < 0.0f))) return false;
    const float e3 = mtDot(n, CrossProduct(at - b, c - b));
    if (!((e1 > 0.0f && e3 > 0.0f) || (e1 < 0.0f && e3 < 0.0f))) return false;
    t = tt;
    return true;
}

// The block's tree, built by the first query that needs it. Borrowed vertices (a clone's) get
// none: their owner may change them without this block knowing.
const tvk::TriangleTree* TreeOf(const RENDER_BLOCK& b)
{
    if (b.vertexCapacity < 0) return nullptr;
    const tvk::TriangleTree* tree = b.triangleTree.GetOrBuild(b);
    return tree && tree->Fits(b) ? tree : nullptr;
}

// The nearest hit over the triangles the tree leads to. The walk meets them out of order, so the
// plain loop's tie rule is kept by hand: of equal distances the later triangle wins. False when
// the tree refuses the ray.
bool WalkTriangleTree(const tvk::TriangleTree& tree, const RENDER_BLOCK& b, const VECTOR3& p, const VECTOR3& d,
                      float& t, bool& found, VECTOR3* hit, VECTOR3* normal)
{
    float nearest = t;
    int32_t chosen = -1;
    VECTOR3 chosenAt, chosenNormal;
    const VERTEX* v = b.vertices;
    const bool walked = tree.Walk(p, d, nearest, [&](int32_t i) {
        const TRIANGLE& tri = b.triangles[i];
        float tt = 0.0f;
        VECTOR3 at, n;
        if (!HitTriangle(p, d, v[tri.v[0]].position, v[tri.v[1]].position, v[tri.v[2]].position, nearest, tt, at, n))
            return;
        if (tt == nearest && i < chosen) return;
        nearest = tt;
        chosen = i;
        chosenAt = at;
        chosenNormal = n;
    });
    if (!walked) return false;
    found = chosen >= 0;
    if (!found) return true;
    t = nearest;
    if (hit) *hit = chosenAt;
    if (normal) *normal = chosenNormal;
    return true;
}

}  // namespace

bool GeometrySet::RayIntersectPolyNearestSub(const VECTOR3& p, const VECTOR3& d, float& t, int32_t block,
                                             VECTOR3* hit, VECTOR3* normal, const MATRIX4* skin) const
{
    const RENDER_BLOCK* b = GetRenderBlock(block);
    if (!b || !IsMeshType(*b)) return false;
    bool found = false;
    const bool skinned = skin && b->type == RBT_SKINNED;
    const tvk::TriangleTree* tree = skinned ? nullptr : TreeOf(*b);
    if (tree && WalkTriangleTree(*tree, *b, p, d, t, found, hit, normal)) return found;
    float nearest = t;
    VECTOR3 at, n;
    const VERTEX* v = b->vertices;
    for (int32_t i = 0; i < b->triangleCount; ++i) {
        const TRIANGLE& tri = b->triangles[i];
        bool accepted;
        if (skinned) {
            const Corners c = Positions(*b, tri, skin);
            accepted = HitTriangle(p, d, c.a, c.b, c.c, nearest, nearest, at, n);
        } else {
            accepted = HitTriangle(p, d, v[tri.v[0]].position, v[tri.v[1]].position, v[tri.v[2]].position, nearest,
                                   nearest, at, n);
        }
        // Equal distances are taken too: the later triangle wins.
        if (!accepted) continue;
        if (hit) *hit = at;
        if (normal) *normal = n;
        found = true;
    }
    t = nearest;
    return found;
}

bool GeometrySet::RayIntersectNearestTriangle(const VECTOR3& p, const VECTOR3& d, float& t, int32_t* block,
                                              VECTOR3* hit, VECTOR3* normal) const
{
    bool found = false;
    for (int32_t i = 0; i < m_block_count; ++i) {
        if (!RayIntersectPolyNearestSub(p, d, t, i, hit, normal, nullptr)) continue;
        if (block) *block = i;
        found = true;
    }
    return found;
}

bool GeometrySet::RayIntersectPolyNearestExSub(const VECTOR3& p, const VECTOR3& d, float& t, int32_t block,
                                               VECTOR3* hit, VECTOR3* normal) const
{
    const RENDER_BLOCK* b = GetRenderBlock(block);
    if (!b || !IsMeshType(*b)) return false;
    bool found = false;
    for (int32_t i = 0; i < b->triangleCount; ++i) {
        const Corners raw = Positions(*b, b->triangles[i], nullptr);
        // Snapped corners make neighbouring triangles meet exactly.
        const Corners c{SnapXZ(raw.a), SnapXZ(raw.b), SnapXZ(raw.c)};
        const VECTOR3 n = Normalize(CrossProduct(c.b - c.a, c.c - c.a));
        VECTOR3 at;
        float tt = 0.0f;
        if (!mtPlaneIntersect(p, d, c.a, n, at, tt) || tt > t || !mtPointInTriangleEx(c.a, c.b, c.c, n, at)) continue;
        t = tt;
        if (hit) *hit = at;
        if (normal) *normal = n;
        found = true;
    }
    return found;
}

bool GeometrySet::RayIntersectPolyNearestEx(const VECTOR3& p, const VECTOR3& d, float& t, int32_t* block,
                                            VECTOR3* hit, VECTOR3* normal) const
{
    bool found = false;
    for (int32_t i = 0; i < m_block_count; ++i) {
        if (!RayIntersectPolyNearestExSub(p, d, t, i, hit, normal)) continue;
        if (block) *block = i;
        found = true;
    }
    return found;
}

bool GeometrySet::RayIntersectEdgeNearestSub(const VECTOR3& p, const VECTOR3& d, float& t, float radius,
                                             int32_t block, const MATRIX4* skin) const
{
    const RENDER_BLOCK* b = GetRenderBlock(block);
    if (!b || !IsMeshType(*b)) return false;
    bool found = false;
    for (int32_t i = 0; i < b->edgeCount; ++i) {
        const VECTOR3 a = Position(*b, b->edges[i].v[0], skin);
        const VECTOR3 e = Position(*b, b->edges[i].v[1], skin);
        float tt = 0.0f;
        // Strictly nearer: the earlier edge keeps a tie.
        if (!mtLineRayIntersect(a, e, p, d, tt, radius) || !(tt < t)) continue;
        t = tt;
        found = true;
    }
    return found;
}

bool GeometrySet::RayIntersectNearestEdge(const VECTOR3& p, const VECTOR3& d, float& t, float radius,
                                          int32_t* block) const
{
    bool found = false;
    for (int32_t i = 0; i < m_block_count; ++i) {
        if (!RayIntersectEdgeNearestSub(p, d, t, radius, i, nullptr)) continue;
        if (block) *block = i;
        found = true;
    }
    return found;
}

bool GeometrySet::RayIntersectShadowTriangle(const VECTOR3& p, const VECTOR3& d, float tMin, bool frontOnly,
                                             const MATRIX4* skin) const
{
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        for (int32_t k = 0; k < b.triangleCount; ++k) {
            const Corners c = Positions(b, b.triangles[k], skin);
            const VECTOR3 n = CrossProduct(c.b - c.a, c.c - c.a);
            VECTOR3 at;
            float tt = 0.0f;
            const bool crosses = frontOnly ? mtPlaneIntersectEx(p, d, c.a, n, at, tt) : mtPlaneIntersect(p, d, c.a, n, at, tt);
            if (crosses && tt >= tMin && tt <= 1.0f && mtPointInTriangle(c.a, c.b, c.c, n, at)) return true;
        }
    }
    return false;
}

bool GeometrySet::SphereIntersect(const MATRIX4* matrices, const VECTOR3& centre, float radius,
                                  const MATRIX4* skin) const
{
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        const bool skinned = skin && b.type == RBT_SKINNED;
        const VECTOR3 local = skinned ? centre : IntoBlock(matrices[i], centre);
        for (int32_t k = 0; k < b.triangleCount; ++k) {
            const Corners c = Positions(b, b.triangles[k], skin);
            const VECTOR3 n = Normalize(CrossProduct(c.b - c.a, c.c - c.a));
            // Back sides are ignored.
            if (mtDot(n, local) - mtDot(n, c.a) < 0.0f) continue;
            VECTOR3 foot;
            float tt = 0.0f;
            if (!mtPlaneIntersect(local, n * -1.0f, c.a, n, foot, tt) || tt > radius) continue;
            if (mtPointInTriangle(c.a, c.b, c.c, n, foot)) return true;
            VECTOR3 nearest;
            mtClosestPointOnTriangle(c.a, c.b, c.c, n, foot, nearest);
            if (mtDistanceSq(nearest, local) < radius * radius) return true;
        }
    }
    return false;
}

bool GeometrySet::PointNearestTriangle(const MATRIX4* matrices, const VECTOR3& point, float& dist,
                                       int32_t* block) const
{
    bool found = false;
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        const VECTOR3 local = IntoBlock(matrices[i], point);
        for (int32_t k = 0; k < b.triangleCount; ++k) {
            const Corners c = Positions(b, b.triangles[k], nullptr);
            const VECTOR3 n = Normalize(CrossProduct(c.b - c.a, c.c - c.a));
            if (mtDot(n, local) - mtDot(n, c.a) < 0.0f) continue;
            VECTOR3 foot;
            float tt = 0.0f;
            if (!mtPlaneIntersect(local, n * -1.0f, c.a, n, foot, tt) || tt > dist) continue;
            VECTOR3 nearest;
            mtClosestPointOnTriangle(c.a, c.b, c.c, n, foot, nearest);
            // The point's own distance (not the foot's) to the triangle.
            const float squared = mtDistanceSq(nearest, local);
            if (!(squared < dist * dist)) continue;
            dist = std::sqrt(squared);
            if (block) *block = i;
            found = true;
        }
    }
    return found;
}

bool GeometrySet::BoxIntersectPolyWS(const MATRIX4* matrices, const VECTOR3& min, const VECTOR3& max,
                                     const MATRIX4* skin) const
{
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        for (int32_t k = 0; k < b.triangleCount; ++k) {
            const Corners c = WorldCorners(b, b.triangles[k], matrices[i], skin);
            if (mtFaceInBox(min, max, c.a, c.b, c.c, CrossProduct(c.b - c.a, c.c - c.a))) return true;
        }
    }
    return false;
}

bool GeometrySet::BoxIntersectEdgeWS(const MATRIX4* matrices, const VECTOR3& min, const VECTOR3& max,
                                     const MATRIX4* skin) const
{
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        for (int32_t k = 0; k < b.edgeCount; ++k) {
            const VECTOR3 a = WorldPosition(b, b.edges[k].v[0], matrices[i], skin);
            const VECTOR3 e = WorldPosition(b, b.edges[k].v[1], matrices[i], skin);
            if (mtPointInBox(min, max, a) || mtPointInBox(min, max, e)) return true;
            float s = 0.0f;
            if (mtBoxRayIntersect(a, e - a, min, max, s) && s >= 0.0f && s <= 1.0f) return true;
        }
    }
    return false;
}

bool GeometrySet::IsInsideConvexHull(const MATRIX4* matrices, const PLANE* planes, int32_t count) const
{
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        if (b.type == RBT_CARD_LEAVES || b.type == RBT_MESH_LEAVES) {
            if (!mtClipTransformedBoundingVolume(matrices[i], b.box, planes, count)) return true;
            continue;
        }
        if (!IsMeshType(b)) continue;
        for (int32_t k = 0; k < b.triangleCount; ++k) {
            const Corners c = WorldCorners(b, b.triangles[k], matrices[i], nullptr);
            const VECTOR3 corners[3] = {c.a, c.b, c.c};
            if (!mtClipTriangle(corners, planes, count)) return true;
        }
    }
    return false;
}

bool GeometrySet::IsInsideConvexHullWhole(const MATRIX4* matrices, const PLANE* planes, int32_t count) const
{
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        if (b.type == RBT_CARD_LEAVES || b.type == RBT_MESH_LEAVES) {
            for (int corner = 0; corner < 8; ++corner) {
                VECTOR3 p;
                mtTransform(matrices[i], b.box.GetVertex(corner), p);
                if (mtClipSphere(p, 0.0f, planes, count)) return false;
            }
            continue;
        }
        if (!IsMeshType(b)) continue;
        for (int32_t v = 0; v < b.vertexCount; ++v)
            if (mtClipSphere(WorldPosition(b, uint16_t(v), matrices[i], nullptr), 0.0f, planes, count)) return false;
    }
    return true;
}

void GeometrySet::ComputeConvexHull(const MATRIX4* matrices, PLANE*& planes, int32_t& count) const
{
    std::vector<PLANE> collected;
    for (int32_t i = 0; i < m_block_count; ++i) {
        const RENDER_BLOCK& b = m_blocks[i];
        VECTOR3 centre;
        mtTransform(matrices[i], b.box.GetPivot(), centre);
        for (int32_t k = 0; k < b.triangleCount; ++k) {
            const Corners c = WorldCorners(b, b.triangles[k], matrices[i], nullptr);
            VECTOR3 n = Normalize(CrossProduct(c.c - c.a, c.b - c.a));
            // Facing the centre: the region lies in front of every plane.
            if (mtDot(centre - c.a, n) < 0.0f) n = n * -1.0f;
            const float d = -mtDot(n, c.a);
            bool known = false;
            for (const PLANE& plane : collected)
                known = known || (mtDot(plane.n, n) > kPlaneAlike && std::fabs(plane.d - d) < kPlaneDistanceAlike);
            if (known) continue;
            PLANE plane;
            plane.n = n;
            plane.d = d;
            collected.push_back(plane);
        }
    }
    count = int32_t(collected.size());
    planes = new PLANE[collected.empty() ? 1 : collected.size()];
    for (size_t k = 0; k < collected.size(); ++k) planes[k] = collected[k];
}

void GeometrySet::ComputeBoundingVolume(const MATRIX4* matrices, BOUNDING_VOLUME& box) const
{
    box = StartBox();
    for (int32_t i = 0; i < m_block_count; ++i) {
        for (int corner = 0; corner < 8; ++corner) {
            VECTOR3 p;
            mtTransform(matrices[i], m_blocks[i].box.GetVertex(corner), p);
            Merge(box, p);
        }
    }
    Widen(box);
}

void GeometrySet::ComputePreciseBoundingVolume(const MATRIX4* matrices, BOUNDING_VOLUME& box) const
{
    box = StartBox();
    for (int32_t i = 0; i < m_block_count; ++i)
        for (int32_t v = 0; v < m_blocks[i].vertexCount; ++v)
            Merge(box, WorldPosition(m_blocks[i], uint16_t(v), matrices[i], nullptr));
    Widen(box);
}
