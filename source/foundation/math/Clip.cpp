/*
 * Decides whether a shape can be culled by, or lies hidden behind, a set of planes, from signed
 * point distances alone. Untransformed shapes are mostly tested plane by plane; strips and
 * transformed shapes go point by point, ANDing plane masks, so that later corners are never
 * computed once one point settles the answer. The clip tests are conservative: false only means
 * that no single plane rejects the shape, which may still lie outside the set as a whole.
 */
#include "foundation/math/Clip.h"

#include <cmath>
#include <cstdint>

#include "foundation/math/Transform.h"

namespace {

constexpr int kBoxCorners = 8;
constexpr uint32_t kAllPlanes = 0xFFFFFFFFu;

// Plane 0 owns bit 1 and plane 31 wraps round to bit 0; plane 32 would share bit 1 with plane 0.
uint32_t PlaneBit(int i) { return 1u << ((i + 1) & 31); }

uint32_t PlaneMask(const VECTOR3& p, const PLANE* planes, int count)
{
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistance(p) < 0.0f) mask |= PlaneBit(i);
    return mask;
}

// The mask test over n points given by vertex(i): false as soon as a point is outside no plane,
// else true when all points share an outside plane.
template <class VertexAt>
bool AllOutsideOneCommonPlane(int n, VertexAt vertex, const PLANE* planes, int count)
{
    // Starting from all ones lets the first point's mask through unchanged, and leaves the result
    // true when n is 0. Masks 0b0110 and 0b0100 leave 0b0100: both points are outside plane 1.
    uint32_t common = kAllPlanes;
    for (int i = 0; i < n; ++i) {
        uint32_t mask = PlaneMask(vertex(i), planes, count);
        if (mask == 0) return false;
        common &= mask;
    }
    return common != 0;
}

bool AllOutsideOnePlane(const VECTOR3* v, int n, const PLANE* planes, int count)
{
    for (int i = 0; i < count; ++i) {
        bool allOutside = true;
        for (int k = 0; k < n && allOutside; ++k) allOutside = planes[i].GetDistance(v[k]) < 0.0f;
        if (allOutside) return true;
    }
    return false;
}

// The box corner farthest along the normal (by sign bit, so -0 picks the min coordinate).
VECTOR3 FarthestCorner(const BOUNDING_VOLUME& bv, const VECTOR3& n)
{
    return VECTOR3(std::signbit(n.x) ? bv.min.x : bv.max.x, std::signbit(n.y) ? bv.min.y : bv.max.y,
                   std::signbit(n.z) ? bv.min.z : bv.max.z);
}

}  // namespace

bool mtClipSphere(const VECTOR3& centre, float r, const PLANE* planes, int count)
{
    // Comparing with -r needs unit normals. For r = 2, a centre at -2 still touches the plane and
    // is kept; at -2.5 it is culled.
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistance(centre) < -r) return true;
    return false;
}

bool mtClipTriangle(const VECTOR3 v[3], const PLANE* planes, int count) { return AllOutsideOnePlane(v, 3, planes, count); }

bool mtClipRectangle(const VECTOR3 v[4], const PLANE* planes, int count) { return AllOutsideOnePlane(v, 4, planes, count); }

bool mtClipStrip(const VECTOR3* v, int vertexCount, const PLANE* planes, int planeCount)
{
    return AllOutsideOneCommonPlane(vertexCount, [v](int i) { return v[i]; }, planes, planeCount);
}

bool mtClipTransformedRectangle(const MATRIX4& m, const VECTOR3 v[4], const PLANE* planes, int count)
{
    auto transformed = [&](int i) {
        VECTOR3 p;
        mtTransform(m, v[i], p);
        return p;
    };
    return AllOutsideOneCommonPlane(4, transformed, planes, count);
}

bool mtClipBoundingVolume(const BOUNDING_VOLUME& bv, const PLANE* planes, int count)
{
    // The farthest corner has the box's greatest distance to the plane, so if it is negative the
    // other seven are too.
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistance(FarthestCorner(bv, planes[i].n)) < 0.0f) return true;
    return false;
}

bool mtClipTransformedBoundingVolume(const MATRIX4& m, const BOUNDING_VOLUME& bv, const PLANE* planes, int count)
{
    if (count <= 0) return false;
    VECTOR3 centre;
    mtTransform(m, bv.GetPivot(), centre);
    // Measured before M is applied, so the quick rejection below relies on M not enlarging the
    // box.
    float r = bv.GetSphereRadius();
    uint32_t centreMask = 0;
    for (int i = 0; i < count; ++i) {
        float dist = planes[i].GetDistance(centre);
        if (dist < -r) return true;
        if (dist < 0.0f) centreMask |= PlaneBit(i);
    }
    // With the centre inside every plane the box cannot be wholly outside one of them.
    if (centreMask == 0) return false;
    auto corner = [&](int i) {
        VECTOR3 p;
        mtTransform(m, bv.GetVertex(i), p);
        return p;
    };
    return AllOutsideOneCommonPlane(kBoxCorners, corner, planes, count);
}

bool mtClipExtrudedBoundingVolume(const BOUNDING_VOLUME& bv, const VECTOR3& e, const PLANE* planes, int count)
{
    for (int i = 0; i < count; ++i) {
        VECTOR3 v = FarthestCorner(bv, planes[i].n);
        // Moving by e shifts all corners alike, so v stays the farthest, and distance changes
        // linearly between the two ends. From -3, an e adding 2 ends at -1 and is culled; one
        // adding 4 ends at 1 and is kept.
        if (planes[i].GetDistance(v) < 0.0f && planes[i].GetDistance(v + e) < 0.0f) return true;
    }
    return false;
}

bool mtOccludeRectangle(const VECTOR3 v[4], const PLANE* planes, int count, float margin)
{
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < count; ++i)
            if (planes[i].GetDistance(v[k]) > -margin) return false;
    return true;
}

bool mtOccludeBoundingVolume(const BOUNDING_VOLUME& bv, const PLANE* planes, int count)
{
    if (count <= 0) return true;
    VECTOR3 centre = bv.GetPivot();
    float r = bv.GetSphereRadius();
    bool sphereCrossesAPlane = false;
    for (int i = 0; i < count; ++i) {
        float dist = planes[i].GetDistance(centre);
        // With r = 5, a distance of -6 puts the whole sphere behind this plane, -3 leaves it to
        // the corners, and 0 or more shows the box at once.
        if (dist > -r) {
            if (dist >= 0.0f) return false;
            sphereCrossesAPlane = true;
        }
    }
    if (!sphereCrossesAPlane) return true;
    for (int k = 0; k < kBoxCorners; ++k) {
        VECTOR3 corner = bv.GetVertex(k);
        // A corner exactly on a plane still counts as hidden.
        for (int i = 0; i < count; ++i)
            if (planes[i].GetDistance(corner) > 0.0f) return false;
    }
    return true;
}
