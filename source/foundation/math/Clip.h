// Clip.h: clipping and occlusion tests of points, triangles, rectangles, strips, spheres and
// boxes against sets of planes (cells, portals, the view frustum, mirrors).
//
// A negative distance n.p + d is outside a plane. A clip test answers true when the object lies
// entirely outside one plane of the set (so it can be culled); an occlusion test answers true
// when the object lies entirely on the negative side of every plane (hidden by the occluder the
// planes bound). Tests exit on the first decisive plane, test a box by its farthest corner or by
// its bounding sphere before its corners, and keep one 32-bit plane mask per point: plane i owns
// bit (i + 1) mod 32, so sets of up to 32 planes have distinct bits. Nothing allocates.
#pragma once

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"

bool mtClipSphere(const VECTOR3& centre, float r, const PLANE* planes, int count);
bool mtClipTriangle(const VECTOR3 v[3], const PLANE* planes, int count);
bool mtClipRectangle(const VECTOR3 v[4], const PLANE* planes, int count);
// True when every vertex is outside one common plane; an empty strip (no vertices) is culled.
bool mtClipStrip(const VECTOR3* v, int vertexCount, const PLANE* planes, int planeCount);
bool mtClipTransformedRectangle(const MATRIX4& m, const VECTOR3 v[4], const PLANE* planes, int count);
bool mtClipBoundingVolume(const BOUNDING_VOLUME& bv, const PLANE* planes, int count);
// The box transformed by M (its sphere radius is not scaled by M).
bool mtClipTransformedBoundingVolume(const MATRIX4& m, const BOUNDING_VOLUME& bv, const PLANE* planes, int count);
// The box swept along e.
bool mtClipExtrudedBoundingVolume(const BOUNDING_VOLUME& bv, const VECTOR3& e, const PLANE* planes, int count);

// True when every vertex lies at least margin deep on the negative side of every plane.
bool mtOccludeRectangle(const VECTOR3 v[4], const PLANE* planes, int count, float margin);
bool mtOccludeBoundingVolume(const BOUNDING_VOLUME& bv, const PLANE* planes, int count);
