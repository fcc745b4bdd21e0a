// RenderableObject: segment, ray, box and sphere tests against the drawn geometry in world space.
//
// `CrossHit` is the segment test of one block: every vertex is projected once into the plane
// across the segment and given an octant code (SegmentOctants.h); a triangle whose three codes
// cannot surround the segment (one table lookup) is rejected before any work on it. A triangle whose plane holds the segment's direction (N . dir =
// 0) is skipped: the distance formula would divide zero by zero there.
#include <algorithm>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Basis.h"
#include "foundation/math/Intersect.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "materials/SegmentOctants.h"

namespace {

// Bit 64 c2 + 8 c1 + c0 is set when three points in octants c0, c1, c2 can surround the origin.
constexpr uint8_t kOctantTable[64] = {
    0x10, 0x30, 0x70, 0xF0, 0xFF, 0x1E, 0x1C, 0x18, 0x30, 0x20, 0x60, 0xE0, 0xE1, 0xFF, 0x3C, 0x38,
    0x70, 0x60, 0x40, 0xC0, 0xC1, 0xC3, 0xFF, 0x78, 0xF0, 0xE0, 0xC0, 0x80, 0x81, 0x83, 0x87, 0xFF,
    0xFF, 0xE1, 0xC1, 0x81, 0x01, 0x03, 0x07, 0x0F, 0x1E, 0xFF, 0xC3, 0x83, 0x03, 0x02, 0x06, 0x0E,
    0x1C, 0x3C, 0xFF, 0x87, 0x07, 0x06, 0x04, 0x0C, 0x18, 0x38, 0x78, 0xFF, 0x0F, 0x0E, 0x0C, 0x08,
};

// Degenerate triangles (|N| below this, widened to double) are skipped.
constexpr float kMinNormalLength = 0.0001f;
// One third as the float it is stored as.
constexpr double kThird = 0.3333333134651184;
// RayIntersectOff lengthens the segment by this much at each end.
constexpr float kOffLength = 0.15f;

// The table's bits as bytes: the triangle pass reads one byte a triangle.
struct SurroundTable {
    uint8_t surrounds[512] = {};
    constexpr SurroundTable()
    {
        for (uint32_t bit = 0; bit < 512; ++bit) surrounds[bit] = (kOctantTable[bit / 8] >> (bit % 8)) & 1u;
    }
};
constexpr SurroundTable kSurround;

bool OctantsSurround(uint8_t c0, uint8_t c1, uint8_t c2) { return kSurround.surrounds[64u * c2 + 8u * c1 + c0] != 0; }

// A world-space ray in the space of a block drawn with matrix m: through its full inverse, or
// (`rigid`) the inverse of its rotation and translation only.
struct LocalRay {
    VECTOR3 origin, dir;
};
LocalRay IntoBlock(const MATRIX4& m, const VECTOR3& origin, const VECTOR3& dir, bool rigid)
{
    MATRIX4 inverse;
    if (rigid) mtInverseRT(m, inverse);
    else mtInverse(m, inverse);
    LocalRay local;
    mtTransform(inverse, origin, local.origin);
    mtTransform3(inverse, dir, local.dir);
    return local;
}

// Whether o and p lie on the same side of the edge a-b in the plane of normal n (on it counts).
bool SameSide(const VECTOR3& n, const VECTOR3& a, const VECTOR3& b, const VECTOR3& o, const VECTOR3& p)
{
    const VECTOR3 e = CrossProduct(n, b - a);
    const float k = mtDot(e, a + b) * 0.5f;
    return !((mtDot(e, o) - k) * (mtDot(e, p) - k) < 0.0f);
}

// Whether every bone the skinned block names has a matrix here (an unmatched one is skipped by the
// skinning): a bone map from another skeleton must not read past the matrices.
bool BonesPosed(const RENDER_BLOCK& rb, int32_t bone_count)
{
    if (bone_count <= 0 || !rb.boneMap) return false;
    for (int32_t k = 0; k < rb.boneCount; ++k)
        if (rb.boneMap[k] != RENDER_BLOCK::kNoBone && rb.boneMap[k] >= uint32_t(bone_count)) return false;
    return true;
}

}  // namespace

bool RenderableObject::CrossHit(GeometrySet* set, int32_t block, const VECTOR3& dir, const VECTOR3& origin, float* t,
                                VECTOR3* normal, VECTOR3* point, int32_t* triangle, float)
{
    float best_t = 1.0f;
    int32_t best_triangle = -1;
    VECTOR3 best_normal(0.0f), best_point(0.0f);
    const RENDER_BLOCK* rb = set ? set->GetRenderBlock(block) : nullptr;
    if (rb && rb->type == RBT_RIGID && rb->vertexCount > 0) {
        VECTOR3 u, w;
        BuildPerpendicularBasis(dir, u, w);
        const float ou = mtDot(origin, u), ow = mtDot(origin, w);
        std::vector<uint8_t> codes(size_t(rb->vertexCount));
        tvk::SegmentOctantCodes(rb->vertices, rb->vertexCount, u, w, ou, ow, codes.data());
        // The block's fields in locals: the byte-wide codes could alias them for the compiler.
        const TRIANGLE* triangles = rb->triangles;
        const int32_t vertex_count = rb->vertexCount, triangle_count = rb->triangleCount;
        const uint8_t* code = codes.data();
        std::vector<int32_t> candidates;
        for (int32_t k = 0; k < triangle_count; ++k) {
            const int32_t a = triangles[k].v[0], b = triangles[k].v[1], c = triangles[k].v[2];
            if (std::max({a, b, c}) >= vertex_count) continue;
            if (OctantsSurround(code[a], code[b], code[c])) candidates.push_back(k);
        }
        for (const int32_t k : candidates) {
            const TRIANGLE& tri = rb->triangles[k];
            const VECTOR3& a = rb->vertices[tri.v[0]].position;
            const VECTOR3& b = rb->vertices[tri.v[1]].position;
            const VECTOR3& c = rb->vertices[tri.v[2]].position;
            const VECTOR3 n = CrossProduct(a, b) + CrossProduct(b, c) + CrossProduct(c, a);
            if (double(mtLength(n)) < double(kMinNormalLength)) continue;
            const float along = mtDot(n, dir);
            // A segment parallel to the plane never crosses it (and in it, 0 / 0 is no distance).
            if (along == 0.0f) continue;
            const float tt = float((double(mtDot(n, a + b + c)) * kThird - double(mtDot(n, origin))) / double(along));
            if (tt < 0.0f || tt > best_t) continue;
            const VECTOR3 p = origin + dir * tt;
            if (!SameSide(n, a, b, c, p) || !SameSide(n, b, c, a, p) || !SameSide(n, c, a, b, p)) continue;
            best_t = tt;
            best_triangle = k;
            best_normal = n;
            best_point = p;
        }
    }
    if (t) *t = best_t;
    if (normal) *normal = best_normal;
    if (point) *point = best_point;
    if (triangle) *triangle = best_triangle;
    return best_triangle >= 0;
}

bool RenderableObject::RayIntersect(const VECTOR3& origin, const VECTOR3& dir, uint32_t, int32_t* position, float* t,
                                    VECTOR3* normal, VECTOR3* point, float) const
{
    float fraction = 1.0f;
    int32_t hit = -1;
    VECTOR3 hit_normal(0.0f), hit_point(0.0f);
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        const int32_t matrix = GetMatrixIndex(i);
        if (matrix < 0 || matrix >= GetMeshCount()) continue;
        const MATRIX4& m = m_mesh_matrices[size_t(matrix)];
        const LocalRay local = IntoBlock(m, origin, dir, false);
        float local_t = 1.0f;
        VECTOR3 local_normal, local_point;
        // Only hits nearer than the best so far can be found on the shortened segment.
        if (!CrossHit(GetGeometrySet(i), GetRemappedBlockIndex(i), local.dir * fraction, local.origin, &local_t,
                      &local_normal, &local_point, nullptr))
            continue;
        hit = i;
        fraction *= local_t;
        mtTransform3(m, local_normal, hit_normal);
        mtTransform(m, local_point, hit_point);
    }
    if (hit < 0) return false;
    if (t) *t = fraction;
    if (position) *position = hit;
    if (normal) *normal = Normalize(hit_normal);
    if (point) *point = hit_point;
    return true;
}

bool RenderableObject::RayIntersectOff(const VECTOR3& origin, const VECTOR3& dir, uint32_t flags, int32_t* position,
                                       float* t, VECTOR3* normal, VECTOR3* point, float unused) const
{
    const float length = mtLength(dir);
    if (!(length > 0.0f)) return false;
    const float d = kOffLength / length;
    float local_t = 0.0f;
    if (!RayIntersect(origin - dir * d, dir * (1.0f + 2.0f * d), flags, position, &local_t, normal, point, unused))
        return false;
    if (t) *t = (1.0f + 2.0f * d) * local_t - d;
    return true;
}

bool RenderableObject::RayIntersectDrawnBlock(int32_t i, const VECTOR3& origin, const VECTOR3& dir, float& t) const
{
    if (i < 0 || i >= GetRenderBlockCount()) return false;
    GeometrySet* set = GetGeometrySet(i);
    const int32_t block = GetRemappedBlockIndex(i);
    const RENDER_BLOCK* rb = set ? set->GetRenderBlock(block) : nullptr;
    if (!rb) return false;
    if (rb->type == RBT_SKINNED) {
        if (!BonesPosed(*rb, GetBoneCount())) return false;
        return set->RayIntersectPolyNearestSub(origin, dir, t, block, nullptr, nullptr, m_bone_matrices.data());
    }
    const int32_t matrix = GetMatrixIndex(i);
    if (matrix < 0 || matrix >= GetMeshCount()) return false;
    // The segment cut at the best so far, as RayIntersect does (an edge counts as inside).
    const LocalRay local = IntoBlock(m_mesh_matrices[size_t(matrix)], origin, dir, false);
    float local_t = 1.0f;
    if (!CrossHit(set, block, local.dir * t, local.origin, &local_t, nullptr, nullptr, nullptr)) return false;
    t *= local_t;
    return true;
}

bool RenderableObject::RayIntersectNearestTriangle(const VECTOR3& origin, const VECTOR3& dir, float& t, int32_t* block,
                                                   VECTOR3* point, VECTOR3* normal, int32_t lod) const
{
    const BOUNDING_VOLUME* volume = GetBoundingVolume();
    if (volume && !mtBoxRayIntersect(origin, dir, volume->min, volume->max)) return false;
    const GeometrySet* geometry = lod >= 0 ? (m_geometry ? m_geometry->GetLOD(lod) : nullptr) : GetGeometryLOD(origin);
    if (!geometry) return false;
    const bool has_bones = GetBoneCount() > 0;
    int32_t hit = -1;
    bool hit_in_world = false;
    for (int32_t i = 0; i < geometry->GetRenderBlockCount(); ++i) {
        const RENDER_BLOCK* rb = geometry->GetRenderBlock(i);
        if (rb->type == RBT_SKINNED && has_bones) {
            if (geometry->RayIntersectPolyNearestSub(origin, dir, t, i, point, normal, m_bone_matrices.data())) {
                hit = i;
                hit_in_world = true;
            }
            continue;
        }
        if (i >= GetMeshCount()) continue;
        const LocalRay local = IntoBlock(m_mesh_matrices[size_t(i)], origin, dir, true);
        if (geometry->RayIntersectPolyNearestSub(local.origin, local.dir, t, i, point, normal, nullptr)) {
            hit = i;
            hit_in_world = false;
        }
    }
    if (hit < 0) return false;
    if (!hit_in_world) {
        const MATRIX4& m = m_mesh_matrices[size_t(hit)];
        if (point) mtTransform(m, *point, *point);
        if (normal) mtTransform3(m, *normal, *normal);
    }
    if (block) *block = hit;
    return true;
}

bool RenderableObject::RayIntersectNearestEdge(const VECTOR3& origin, const VECTOR3& dir, float& t, float tolerance,
                                               VECTOR3*, VECTOR3*, int32_t lod) const
{
    if (const BOUNDING_VOLUME* volume = GetBoundingVolume()) {
        const VECTOR3 widen(tolerance);
        if (!mtBoxRayIntersect(origin, dir, volume->min - widen, volume->max + widen)) return false;
    }
    const GeometrySet* geometry = lod >= 0 ? (m_geometry ? m_geometry->GetLOD(lod) : nullptr) : GetGeometryLOD(origin);
    if (!geometry) return false;
    const bool has_bones = GetBoneCount() > 0;
    bool found = false;
    for (int32_t i = 0; i < geometry->GetRenderBlockCount(); ++i) {
        if (geometry->GetRenderBlock(i)->type == RBT_SKINNED && has_bones) {
            found = geometry->RayIntersectEdgeNearestSub(origin, dir, t, tolerance, i, m_bone_matrices.data()) || found;
            continue;
        }
        if (i >= GetMeshCount()) continue;
        const LocalRay local = IntoBlock(m_mesh_matrices[size_t(i)], origin, dir, true);
        found = geometry->RayIntersectEdgeNearestSub(local.origin, local.dir, t, tolerance, i, nullptr) || found;
    }
    return found;
}

bool RenderableObject::RayIntersectShadowTriangle(const VECTOR3& origin, const VECTOR3& dir, float value,
                                                  bool use_given_lod, int32_t lod) const
{
    constexpr int32_t kShadowLevel = 1;
    const BOUNDING_VOLUME* volume = GetBoundingVolume();
    if (volume && !mtBoxRayIntersect(origin, dir, volume->min, volume->max)) return false;
    const GeometrySet* geometry = m_geometry ? m_geometry->GetLOD(use_given_lod ? lod : kShadowLevel) : nullptr;
    if (!geometry) return false;
    const bool has_bones = GetBoneCount() > 0;
    for (int32_t i = 0; i < geometry->GetRenderBlockCount(); ++i) {
        if (geometry->GetRenderBlock(i)->type == RBT_SKINNED && has_bones) {
            if (geometry->RayIntersectShadowTriangle(origin, dir, value, use_given_lod, m_bone_matrices.data())) return true;
            continue;
        }
        const int32_t matrix = m_remap && i < GetRenderBlockCount() ? GetMatrixIndex(i) : i;
        if (matrix < 0 || matrix >= GetMeshCount()) continue;
        const LocalRay local = IntoBlock(m_mesh_matrices[size_t(matrix)], origin, dir, false);
        if (geometry->RayIntersectShadowTriangle(local.origin, local.dir, value, use_given_lod, nullptr)) return true;
    }
    return false;
}

bool RenderableObject::BoxIntersectTriangle(const VECTOR3& min, const VECTOR3& max) const
{
    const BOUNDING_VOLUME* volume = GetBoundingVolume();
    if (volume && !mtBoxBoxIntersect(min, max, volume->min, volume->max)) return false;
    if (!m_geometry || GetMeshCount() < m_geometry->GetRenderBlockCount()) return false;
    return m_geometry->BoxIntersectPolyWS(m_mesh_matrices.data(), min, max, GetBoneMatrices());
}

bool RenderableObject::BoxIntersectEdge(const VECTOR3& min, const VECTOR3& max) const
{
    const BOUNDING_VOLUME* volume = GetBoundingVolume();
    if (volume && !mtBoxBoxIntersect(min, max, volume->min, volume->max)) return false;
    if (!m_geometry || GetMeshCount() < m_geometry->GetRenderBlockCount()) return false;
    return m_geometry->BoxIntersectEdgeWS(m_mesh_matrices.data(), min, max, GetBoneMatrices());
}

bool RenderableObject::SphereIntersect(const VECTOR3& centre, float radius) const
{
    const BOUNDING_VOLUME* volume = GetBoundingVolume();
    const VECTOR3 reach(radius);
    if (volume && !mtBoxBoxIntersect(centre - reach, centre + reach, volume->min, volume->max)) return false;
    if (!m_geometry || GetMeshCount() < m_geometry->GetRenderBlockCount()) return false;
    return m_geometry->SphereIntersect(m_mesh_matrices.data(), centre, radius, GetBoneMatrices());
}
