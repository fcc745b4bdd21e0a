// SegmentOctants.h: the octant codes of a segment test's vertices.
//
// A segment test works in the plane across the segment (axes u and w, the segment's origin at
// (ou, ow)) and gives each vertex the code of the 45-degree sector it lies in, counter-clockwise
// from the first axis: 0-3 above the u axis, 4-7 below it. A triangle can surround the segment
// only when the codes of its corners allow it (one table lookup), so most triangles are rejected
// before any work on them.
#pragma once

#include <cstdint>
#include <cstring>

#include "anim/MeshTypes.h"
#include "foundation/math/Vector.h"

namespace tvk {

// The code of a point at (x, y) from the segment: x < 0 and y < 0 as compared in floats (so -0
// and NaN count as not below), the diagonal by the magnitudes' bit patterns.
inline uint8_t SegmentOctantCode(float x, float y)
{
    uint32_t mx, my;
    std::memcpy(&mx, &x, sizeof mx);
    std::memcpy(&my, &y, sizeof my);
    uint8_t code = x < 0.0f ? 3 : 0;
    if (y < 0.0f) code ^= 7;
    if ((my & 0x7FFFFFFFu) > (mx & 0x7FFFFFFFu)) code ^= 1;
    return code;
}

// The codes of `count` vertices: code(dot(p, u) - ou, dot(p, w) - ow) for each position p, the
// same values as SegmentOctantCode gives one vertex at a time.
void SegmentOctantCodes(const VERTEX* vertices, int32_t count, const VECTOR3& u, const VECTOR3& w, float ou, float ow,
                        uint8_t* codes);

}  // namespace tvk
