// QuatInterpolation.h: blending rotations: slerp, long-arc slerp, squad and the key blends.
//
// `mtSlerp` follows the shorter arc and `mtSlerpLongArc` the longer one. Inputs within 0.999 of
// parallel are blended linearly instead of through the trigonometric path, and the results are
// not renormalised. `mtSquad` is the Catmull-Rom blend of four keys between its middle two,
// renormalised. Outputs may be inputs.
#pragma once

#include "foundation/math/Quaternion.h"

void mtSlerp(QUAT& out, const QUAT& a, const QUAT& b, float t);
void mtSlerpLongArc(QUAT& out, const QUAT& a, const QUAT& b, float t);
// The Catmull-Rom blend between b (t = 0) and c (t = 1) with the neighbours a and d.
QUAT mtSquad(const QUAT& a, const QUAT& b, const QUAT& c, const QUAT& d, float t);

// Blends of slerps over two, three (at the beginning or end of a key run) and four keys.
QUAT TriIIISlerp2(const QUAT& a, const QUAT& b, float t);
QUAT TriIIISlerp3b(const QUAT& a, const QUAT& b, const QUAT& c, float t);
QUAT TriIIISlerp3e(const QUAT& a, const QUAT& b, const QUAT& c, float t);
QUAT TriIIISlerp4(const QUAT& a, const QUAT& b, const QUAT& c, const QUAT& d, float t);
