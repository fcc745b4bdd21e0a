// TriangleTests.h: triangle measures, point-in-triangle tests, closest points and the
// triangle-box overlap.
//
// A triangle is three points A, B, C; where a normal N is taken, the caller supplies it (it is
// not recomputed) and the tests look along it, so p need not lie in the triangle's plane and
// either winding is accepted. Points on an edge or a vertex, and degenerate triangles, are not
// strictly inside.
#pragma once

#include "foundation/math/Vector.h"

// n = the unit normal (B - A) x (C - A); false (and n = 0) for a degenerate triangle.
bool mtTriangleNormal(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, VECTOR3& n);
float mtCalculateTriangleArea(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c);

// Whether p lies strictly inside the triangle as seen along N.
bool mtPointInTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& n, const VECTOR3& p);
// The same with a tolerance of 0.001 (in units of N times twice the area) about the edges, for
// either winding.
bool mtPointInTriangleEx(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& n, const VECTOR3& p);

// The weights of C and B for p measured along direction D: p = A + wB (B - A) + wC (C - A) for p
// in the triangle's plane. A direction parallel to the triangle gives infinities or NaNs.
void mtGetBarycentricCoordinates(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& p,
                                 const VECTOR3& d, float& wC, float& wB);

// The point q of the triangle closest to p; returns |p - q|^2. On equal edge distances AB is
// preferred over BC and CA, and BC over CA.
float mtClosestPointOnTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& n,
                               const VECTOR3& p, VECTOR3& q);

// Whether the triangle (with normal N) and the box overlap.
bool mtFaceInBox(const VECTOR3& min, const VECTOR3& max, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c,
                 const VECTOR3& n);
