#include "foundation/math/QuatInterpolation.h"

#include <cmath>

namespace {

// Beyond this cosine the two rotations are blended linearly: sin(theta) is too small to divide by.
constexpr float kLinearCosine = 0.999f;

float Dot4(const QUAT& a, const QUAT& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

QUAT Blend(const QUAT& a, float wa, const QUAT& b, float wb)
{
    return QUAT(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
}

struct Weights {
    float first, second;
};

Weights LinearWeights(float t) { return {1.0f - t, t}; }

Weights ArcWeights(float theta, float t)
{
    float k = 1.0f / std::sin(theta);
    return {std::sin((1.0f - t) * theta) * k, std::sin(t * theta) * k};
}

// out = w1 a + sign w2 b, the target being sign b; `cosine` is that of the angle between a and
// the target. Nearly parallel or opposite keys are blended linearly.
QUAT ArcBlend(const QUAT& a, const QUAT& b, float t, float cosine, float sign)
{
    Weights w = std::fabs(cosine) <= kLinearCosine ? ArcWeights(std::acos(cosine), t) : LinearWeights(t);
    return Blend(a, w.first, b, sign * w.second);
}

}  // namespace

void mtSlerp(QUAT& out, const QUAT& a, const QUAT& b, float t)
{
    float c = Dot4(a, b);
    // A negative cosine means -b is the same rotation on the shorter arc.
    out = c < 0.0f ? ArcBlend(a, b, t, -c, -1.0f) : ArcBlend(a, b, t, c, 1.0f);
}

void mtSlerpLongArc(QUAT& out, const QUAT& a, const QUAT& b, float t)
{
    float c = Dot4(a, b);
    // The longer arc leads to -b when the cosine is positive, else to b.
    out = c > 0.0f ? ArcBlend(a, b, t, -c, -1.0f) : ArcBlend(a, b, t, c, 1.0f);
}

QUAT mtSquad(const QUAT& a, const QUAT& b, const QUAT& c, const QUAT& d, float t)
{
    QUAT cc = Dot4(b, c) < 0.0f ? c * -1.0f : c;
    float u = 1.0f - t;
    float wa = -0.5f * t * u * u;
    float wb = 0.5f * u * (2.0f + 2.0f * t - 3.0f * t * t);
    float wc = 0.5f * t * (2.0f + 2.0f * u - 3.0f * u * u);
    float wd = -0.5f * t * t * u;
    QUAT r(wa * a.x + wb * b.x + wc * cc.x + wd * d.x, wa * a.y + wb * b.y + wc * cc.y + wd * d.y,
           wa * a.z + wb * b.z + wc * cc.z + wd * d.z, wa * a.w + wb * b.w + wc * cc.w + wd * d.w);
    r.Normalize();
    return r;
}

namespace {

QUAT Slerp(const QUAT& a, const QUAT& b, float t)
{
    QUAT r;
    mtSlerp(r, a, b, t);
    return r;
}

}  // namespace

QUAT TriIIISlerp2(const QUAT& a, const QUAT& b, float t) { return Slerp(a, b, t); }

QUAT TriIIISlerp3b(const QUAT& a, const QUAT& b, const QUAT& c, float t)
{
    QUAT p = Slerp(a, b, t);
    QUAT q = Slerp(b, c, t - 1.0f);
    return Slerp(p, q, t / 2.0f);
}

QUAT TriIIISlerp3e(const QUAT& a, const QUAT& b, const QUAT& c, float t)
{
    QUAT p = Slerp(a, b, t + 1.0f);
    QUAT q = Slerp(b, c, t);
    return Slerp(p, q, (t + 1.0f) / 2.0f);
}

QUAT TriIIISlerp4(const QUAT& a, const QUAT& b, const QUAT& c, const QUAT& d, float t)
{
    QUAT mid = Slerp(b, c, t);
    QUAT p = Slerp(a, b, t + 1.0f);
    QUAT q = Slerp(c, d, t - 1.0f);
    // The extrapolated keys at the middle of the span tell whether p and q face the same way; if
    // their agreement differs from that of p and q, the blend must take the longer arc.
    QUAT pMid = Slerp(a, b, 1.5f);
    QUAT qMid = Slerp(c, d, -0.5f);
    QUAT e;
    if (Dot4(qMid, pMid) * Dot4(q, p) < 0.0f) mtSlerpLongArc(e, p, q, t);
    else mtSlerp(e, p, q, t);
    return Slerp(mid, e, 0.5f);
}
