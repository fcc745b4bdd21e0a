// Intersect.h: overlap tests of boxes, spheres and points, and ray and segment intersections with
// planes and boxes.
//
// Boxes are axis-aligned and closed (min, max): a point on the surface is inside and touching
// boxes overlap. A ray is O + t D (D need not be unit length; t is in units of D); a segment is
// A + s (B - A) with s in 0..1; a plane given as a point and a normal is {x : normal.(x - point)
// = 0}. Everything is single precision; a NaN makes the comparison it reaches fail. Nothing
// allocates.
#pragma once

#include "foundation/math/Plane.h"
#include "foundation/math/Vector.h"

bool mtPointInBox(const VECTOR3& min, const VECTOR3& max, const VECTOR3& p);
// Inline: the clipper's tree walks and cell searches make it per object and per node.
inline bool mtBoxBoxIntersect(const VECTOR3& minA, const VECTOR3& maxA, const VECTOR3& minB, const VECTOR3& maxB)
{
    return minA.x <= maxB.x && minB.x <= maxA.x && minA.y <= maxB.y && minB.y <= maxA.y && minA.z <= maxB.z &&
           minB.z <= maxA.z;
}
// True when the sphere reaches the box (distance to the box at most r).
bool mtBoxSphereIntersect(const VECTOR3& min, const VECTOR3& max, const VECTOR3& centre, float r);
// Grows (ioMin, ioMax) to contain (min, max).
void mtBoxMinMax(const VECTOR3& min, const VECTOR3& max, VECTOR3& ioMin, VECTOR3& ioMax);

float mtPlanePointDistanceSigned(const VECTOR3& p, const VECTOR3& planePoint, const VECTOR3& normal);
// The projection of p onto the plane (unit normal).
void mtClosestPointOnPlane(const VECTOR3& planePoint, const VECTOR3& normal, const VECTOR3& p, VECTOR3& q);

// The line O + t D against the plane: 0 when parallel (|n.D| <= 1e-35), else 1 with any t.
int mtPlaneVectorIntersect(const PLANE& plane, const VECTOR3& o, const VECTOR3& d, VECTOR3& hit, float& t);
// The ray from either side: false when parallel or when the plane lies behind (t < 0; t = 0
// hits). t is written whenever it is computed; hit only on success.
bool mtPlaneIntersect(const VECTOR3& o, const VECTOR3& d, const VECTOR3& planePoint, const VECTOR3& normal,
                      VECTOR3& hit, float& t);
// The whole line: false only when nearly parallel (|normal.D| < 0.00001); t may be negative.
bool mtPlaneIntersect2Sided(const VECTOR3& o, const VECTOR3& d, const VECTOR3& planePoint, const VECTOR3& normal,
                            VECTOR3& hit, float& t);
// The ray against the plane's front side only (it must travel against the normal).
bool mtPlaneIntersectEx(const VECTOR3& o, const VECTOR3& d, const VECTOR3& planePoint, const VECTOR3& normal,
                        VECTOR3& hit, float& t);

// The point q of segment AB closest to p; returns |p - q|^2.
float mtClosestPointOnLine(const VECTOR3& a, const VECTOR3& b, const VECTOR3& p, VECTOR3& q);
// Whether the ray passes closer than radius to segment AB; t (the ray parameter of the closest
// approach) is written only when it does.
bool mtLineRayIntersect(const VECTOR3& a, const VECTOR3& b, const VECTOR3& o, const VECTOR3& d, float& t, float radius);

// 1 when the ray crosses a face of the box at some t > 0 (a ray starting inside reports its exit
// face), else 0. Axes where |D| <= 0.00001 are skipped.
int mtBoxRayIntersect(const VECTOR3& o, const VECTOR3& d, const VECTOR3& min, const VECTOR3& max);
// The same, with t the nearest such crossing (1e10 when there is none).
int mtBoxRayIntersect(const VECTOR3& o, const VECTOR3& d, const VECTOR3& min, const VECTOR3& max, float& t);
