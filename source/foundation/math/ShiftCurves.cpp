/*
 * Evaluates cubic and quadratic segments, and derives their end tangents from neighbouring keys
 * and weights. StartTangent and EndTangent turn a weight into a tangent, which the MakeShift
 * functions pass to the evaluators. Where a neighbour is absent, a weight of 0 or more still gives
 * a cubic tangent along the segment's own chord, while a negative one leaves that end to the
 * quadratic form.
 */
#include "foundation/math/ShiftCurves.h"

namespace {

// The weighted tangent at the start of a segment (from the point before P0 to P1).
VECTOR3 StartTangent(const VECTOR3& p1, const VECTOR3& prev, float w0)
{
    // With prev at 0 and p1 at 10 on one axis, weight 3 gives 3, weight 0 gives 0 and weight -1
    // gives 5.
    return w0 >= 0.0f ? Normalize(p1 - prev) * w0 : (p1 - prev) * 0.5f;
}

// The weighted tangent at its end (from P0 to the point after P1).
VECTOR3 EndTangent(const VECTOR3& p0, const VECTOR3& next, float w1)
{
    return w1 >= 0.0f ? Normalize(next - p0) * w1 : (next - p0) * 0.5f;
}

}  // namespace

void HermitePoint(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1)
{
    const VECTOR3 a = (p1 - p0) * 3.0f - t0 * 2.0f - t1;
    const VECTOR3 b = (p0 - p1) * 2.0f + t0 + t1;
    out = p0 + t0 * t + a * (t * t) + b * (t * t * t);
}

void HermiteTangent(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1)
{
    // These are the HermitePoint coefficients after differentiation, a doubled and b tripled, so
    // the two functions must change together.
    const VECTOR3 a = (p1 - p0) * 6.0f - t0 * 4.0f - t1 * 2.0f;
    const VECTOR3 b = (p0 - p1) * 6.0f + (t0 + t1) * 3.0f;
    out = t0 + a * t + b * (t * t);
}

void QuadTangentEnd(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t1)
{
    const VECTOR3 chord = p1 - p0;
    // Runs linearly from 2 chord - t1 to t1, so its mean is the chord: chord 4 and t1 6 go from 2
    // to 6.
    out = chord * 2.0f - t1 + (t1 - chord) * (2.0f * t);
}

void QuadTangentStart(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0)
{
    out = t0 + (p1 - p0 - t0) * (2.0f * t);
}

void MakeShiftTangentsBoth(VECTOR3& t0, VECTOR3& t1, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev,
                           const VECTOR3& next, float w0, float w1)
{
    // t0 is written before p0 and next are read, so it must not alias either of them.
    t0 = StartTangent(p1, prev, w0);
    t1 = EndTangent(p0, next, w1);
}

void MakeShiftTangentBothVector(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev,
                                const VECTOR3& next, float w0, float w1)
{
    HermitePoint(out, t, p0, p1, StartTangent(p1, prev, w0), EndTangent(p0, next, w1));
}

void MakeShiftTangentBoth(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev,
                          const VECTOR3& next, float w0, float w1)
{
    HermiteTangent(out, t, p0, p1, StartTangent(p1, prev, w0), EndTangent(p0, next, w1));
}

void MakeShiftTangentNext(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& next, float w0, float w1)
{
    const VECTOR3 t1 = EndTangent(p0, next, w1);
    if (w0 >= 0.0f) HermiteTangent(out, t, p0, p1, Normalize(p1 - p0) * w0, t1);
    else QuadTangentEnd(out, t, p0, p1, t1);
}

void MakeShiftTangentPrev(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& prev, float w0, float w1)
{
    const VECTOR3 t0 = StartTangent(p1, prev, w0);
    if (w1 >= 0.0f) HermiteTangent(out, t, p0, p1, t0, Normalize(p1 - p0) * w1);
    else QuadTangentStart(out, t, p0, p1, t0);
}

void MakeShiftTangentNone(VECTOR3& out, float t, const VECTOR3& p0, const VECTOR3& p1, float w0, float w1)
{
    const VECTOR3 unit = Normalize(p1 - p0);
    // With both weights negative no tangent is prescribed, and the segment is a straight line
    // whose derivative is the chord for every t.
    if (w0 >= 0.0f && w1 >= 0.0f) HermiteTangent(out, t, p0, p1, unit * w0, unit * w1);
    else if (w0 >= 0.0f) QuadTangentStart(out, t, p0, p1, unit * w0);
    else if (w1 >= 0.0f) QuadTangentEnd(out, t, p0, p1, unit * w1);
    else out = p1 - p0;
}
