// ShiftCurves.h: cubic and quadratic curve segments and the tangents of shift curves.
//
// A segment runs from P0 to P1 with tangents T0 and T1, evaluated per component at t in [0, 1].
// The shift-curve tangents build T0 and T1 from the neighbouring key points and their weights: a
// weight of 0 or more scales the unit chord towards the neighbours, a negative weight asks for an
// automatic tangent (half the chord). Without a neighbour on one side the segment is quadratic on
// that side. No state, no allocation, single-precision throughout.
#pragma once

#include "foundation/math/Vector.h"

void HermitePoint(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1);
void HermiteTangent(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1);
void QuadTangentEnd(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t1);
void QuadTangentStart(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0);

// The tangents T0 and T1 that MakeShiftTangentBothVector and MakeShiftTangentBoth build for a
// segment with both neighbours; they do not depend on t, so a caller evaluating one segment often
// may build them once.
void MakeShiftTangentsBoth(VECTOR3& t0, VECTOR3& t1, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev,
                           const VECTOR3& next, float w0, float w1);
void MakeShiftTangentBothVector(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev,
                                const VECTOR3& next, float w0, float w1);
void MakeShiftTangentBoth(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev,
                          const VECTOR3& next, float w0, float w1);
void MakeShiftTangentNext(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& next, float w0, float w1);
void MakeShiftTangentPrev(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev, float w0, float w1);
void MakeShiftTangentNone(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, float w0, float w1);
