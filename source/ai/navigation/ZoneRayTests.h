// ZoneRayTests.h: the horizontal ray tests a zone's outline is measured with.
//
// Both work in the x-z plane (y is ignored) and measure t in lengths of the given direction.
// They are shared by the zones and the behaviours that clamp their free rays to a zone.
#pragma once

#include "foundation/math/Vector.h"

// A ray from `origin` along the unit `dir` against the circle about `centre`: entry t1 and exit
// t2 (t1 <= t2), true when the ray's line passes through the circle's inside; a line that only
// touches it, or misses, gives t1 = t2 = 0 and false.
bool mtRayCircleIntersect2D(const VECTOR3& origin, const VECTOR3& dir, const VECTOR3& centre, float radius, float& t1,
                            float& t2);

// The ray's line against the segment a-b: false when both ends lie strictly on one side of it or
// when the two are (nearly) parallel; otherwise t, where the line meets the segment's line.
bool mtRaySegmentIntersect2D(const VECTOR3& origin, const VECTOR3& dir, const VECTOR3& a, const VECTOR3& b, float& t);
