/*
 * Answers overlap, distance and hit queries on boxes, spheres, planes, segments and rays, with no
 * state kept between calls; points and ray parameters come back through references. The plane
 * tests share one pattern: take the dot product of normal and direction, reject the parallel case,
 * solve for t and, where only forward hits count, check its sign before forming the hit point.
 * Both box-ray searches run on one face test: the first stops at the first crossing it meets, the
 * second compares them all to keep the nearest.
 */
#include "foundation/math/Intersect.h"

#include <algorithm>
#include <cmath>

namespace {

// Below these the ray counts as parallel to a plane or to a pair of box faces.
constexpr float kPlaneVectorParallel = 1e-35f;
constexpr float kNearlyParallel = 0.00001f;
// The box-ray search starts from "no crossing" and reports a crossing only below the second.
constexpr float kNoCrossing = 1e10f;
constexpr float kCrossingLimit = 1e9f;

// Squared gap between c and the interval lo..hi, 0 inside it. Summed over the three axes it gives
// the squared distance to the nearest point of a box.
float AxisDistanceSq(float c, float lo, float hi)
{
    if (c < lo) return (c - lo) * (c - lo);
    if (c > hi) return (c - hi) * (c - hi);
    return 0.0f;
}

VECTOR3 PointOnRay(const VECTOR3& o, const VECTOR3& d, float t) { return o + d * t; }

// The crossing of the ray with the face at coordinate k on axis c: t, and whether the crossing
// point lies within the box's closed range on the other two axes.
bool FaceCrossing(const VECTOR3& o, const VECTOR3& d, const VECTOR3& min, const VECTOR3& max, int c, float k, float& t)
{
    // Divides by d[c], so callers first skip the axes along which the ray hardly moves.
    t = (k - o[c]) * (1.0f / d[c]);
    int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
    float p1 = o[a1] + t * d[a1];
    float p2 = o[a2] + t * d[a2];
    // Axis c itself is left out: the point lies on k by construction, and rounding in a recomputed
    // coordinate could reject a real crossing.
    return min[a1] <= p1 && p1 <= max[a1] && min[a2] <= p2 && p2 <= max[a2];
}

}  // namespace

bool mtPointInBox(const VECTOR3& min, const VECTOR3& max, const VECTOR3& p)
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool mtBoxSphereIntersect(const VECTOR3& min, const VECTOR3& max, const VECTOR3& centre, float r)
{
    float distSq = AxisDistanceSq(centre.x, min.x, max.x) + AxisDistanceSq(centre.y, min.y, max.y) +
                   AxisDistanceSq(centre.z, min.z, max.z);
    // Squares are compared to avoid a root. For a box of 0..1 on each axis, centre (3, 0.5, 0.5)
    // and r = 2, the sum is (3 - 1)^2 = 4 = r * r, so touching counts.
    return distSq <= r * r;
}

void mtBoxMinMax(const VECTOR3& min, const VECTOR3& max, VECTOR3& ioMin, VECTOR3& ioMax)
{
    ioMin = VECTOR3(std::min(ioMin.x, min.x), std::min(ioMin.y, min.y), std::min(ioMin.z, min.z));
    ioMax = VECTOR3(std::max(ioMax.x, max.x), std::max(ioMax.y, max.y), std::max(ioMax.z, max.z));
}

float mtPlanePointDistanceSigned(const VECTOR3& p, const VECTOR3& planePoint, const VECTOR3& normal)
{
    return mtDot(normal, p - planePoint);
}

void mtClosestPointOnPlane(const VECTOR3& planePoint, const VECTOR3& normal, const VECTOR3& p, VECTOR3& q)
{
    // The normal enters twice, so its length must be 1: at height 3 with a normal of length 2, the
    // dot product is 6 and p would move by 12.
    q = p - normal * mtDot(normal, p - planePoint);
}

int mtPlaneVectorIntersect(const PLANE& plane, const VECTOR3& o, const VECTOR3& d, VECTOR3& hit, float& t)
{
    float nd = mtDot(plane.n, d);
    if (std::fabs(nd) <= kPlaneVectorParallel) return 0;
    // Solves n.(o + t d) + plane.d = 0 for t.
    float tt = (-plane.d - mtDot(plane.n, o)) / nd;
    hit = PointOnRay(o, d, tt);
    t = tt;
    return 1;
}

bool mtPlaneIntersect(const VECTOR3& o, const VECTOR3& d, const VECTOR3& planePoint, const VECTOR3& normal,
                      VECTOR3& hit, float& t)
{
    float nd = mtDot(normal, d);
    if (nd == 0.0f) return false;
    float tt = mtDot(normal, planePoint - o) / nd;
    t = tt;
    if (tt < 0.0f) return false;
    hit = PointOnRay(o, d, tt);
    return true;
}

bool mtPlaneIntersect2Sided(const VECTOR3& o, const VECTOR3& d, const VECTOR3& planePoint, const VECTOR3& normal,
                            VECTOR3& hit, float& t)
{
    float nd = mtDot(normal, d);
    if (std::fabs(nd) < kNearlyParallel) return false;
    float tt = mtDot(normal, planePoint - o) / nd;
    hit = PointOnRay(o, d, tt);
    t = tt;
    return true;
}

bool mtPlaneIntersectEx(const VECTOR3& o, const VECTOR3& d, const VECTOR3& planePoint, const VECTOR3& normal,
                        VECTOR3& hit, float& t)
{
    float nd = mtDot(normal, d);
    // The negated test also turns away a NaN. With normal (0, 1, 0), a plane at y = 1, o at y = 5
    // and d = (0, -2, 0), nd is -2 and t = -4 / -2 = 2; a start below the plane gives a negative t
    // instead.
    if (!(nd < 0.0f)) return false;
    float tt = mtDot(normal, planePoint - o) / nd;
    t = tt;
    if (tt < 0.0f) return false;
    hit = PointOnRay(o, d, tt);
    return true;
}

float mtClosestPointOnLine(const VECTOR3& a, const VECTOR3& b, const VECTOR3& p, VECTOR3& q)
{
    VECTOR3 e = b - a;
    float lengthSq = mtDot(e, e);
    VECTOR3 closest = a;
    if (lengthSq != 0.0f) {
        // s is the projection of p as a fraction of AB. With A = (0, 0, 0), B = (4, 0, 0) and p =
        // (3, 2, 0), s = 12 / 16 = 0.75, q = (3, 0, 0) and the result is 4.
        float s = mtDot(e, p - a) / lengthSq;
        if (s > 1.0f) closest = b;
        else if (!(s < 0.0f)) closest = a + e * s;
    }
    q = closest;
    return mtDistanceSq(p, closest);
}

bool mtLineRayIntersect(const VECTOR3& a, const VECTOR3& b, const VECTOR3& o, const VECTOR3& d, float& t, float radius)
{
    VECTOR3 u = b - a, w = o - a;
    float uu = mtDot(u, u), ud = mtDot(u, d), dd = mtDot(d, d), uw = mtDot(u, w), dw = mtDot(d, w);
    float den = dd * uu - ud * ud;
    // den is also 0 when a equals b, so this return guards the later division by uu as well.
    if (std::fabs(den) < kNearlyParallel) return false;
    float rayT = (ud * uw - uu * dw) / den;
    if (rayT < 0.0f) return false;
    float s = (uw + ud * rayT) / uu;
    if (s < 0.0f || s > 1.0f) return false;
    if (!(radius * radius > mtDistanceSq(a + u * s, PointOnRay(o, d, rayT)))) return false;
    t = rayT;
    return true;
}

int mtBoxRayIntersect(const VECTOR3& o, const VECTOR3& d, const VECTOR3& min, const VECTOR3& max)
{
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(d[c]) <= kNearlyParallel) continue;
        float t;
        if (FaceCrossing(o, d, min, max, c, min[c], t) && t > 0.0f) return 1;
        if (FaceCrossing(o, d, min, max, c, max[c], t) && t > 0.0f) return 1;
    }
    return 0;
}

int mtBoxRayIntersect(const VECTOR3& o, const VECTOR3& d, const VECTOR3& min, const VECTOR3& max, float& t)
{
    float best = kNoCrossing;
    for (int c = 0; c < 3; ++c) {
        // Skipping an axis loses no range check, since the faces of the other axes still test the
        // ray's coordinate on this one.
        if (std::fabs(d[c]) <= kNearlyParallel) continue;
        for (float k : {min[c], max[c]}) {
            float faceT;
            // Faces come in coordinate order, not ray order: travelling towards -X, the max face
            // is met first, so both must be compared.
            if (FaceCrossing(o, d, min, max, c, k, faceT) && faceT > 0.0f && faceT < best) best = faceT;
        }
    }
    t = best;
    return best < kCrossingLimit ? 1 : 0;
}
