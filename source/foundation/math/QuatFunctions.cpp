#include "foundation/math/QuatFunctions.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/MathConstants.h"

namespace {

// Below this sin(angle/2) the rotation axis is undefined and (x, y, z) is returned as it is.
constexpr float kMinAxisSin = 0.0005f;

// The unit directions' cosine and their (normalised) common perpendicular.
struct DirectionPair {
    float cosine;
    VECTOR3 axis;
};

DirectionPair Directions(const VECTOR3& from, const VECTOR3& to)
{
    VECTOR3 f = Normalize(from), g = Normalize(to);
    return {mtDot(f, g), Normalize(CrossProduct(f, g))};
}

// A cosine pushed beyond -1..1 by float error is mapped linearly near 0 and pi rather than to the
// NaN of acos.
float AngleOfCosine(float c)
{
    if (c < -1.0f || c > 1.0f) return (1.0f - c) * tvk::kHalfPi;
    return std::acos(c);
}

}  // namespace

void mtQuatToMatrix(const QUAT& q, MATRIX4& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    MATRIX4 r = MATRIX4::IdentityMatrix;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + z * w);
    r.m[0][2] = 2.0f * (x * z - y * w);
    r.m[1][0] = 2.0f * (x * y - z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + x * w);
    const VECTOR3 forward = mtQuatForwardRow(q);
    r.m[2][0] = forward.x;
    r.m[2][1] = forward.y;
    r.m[2][2] = forward.z;
    out = r;
}

void mtMatrixToQuat(const MATRIX4& m, QUAT& q)
{
    const float(*a)[4] = m.m;
    float trace = a[0][0] + a[1][1] + a[2][2] + a[3][3];
    if (trace >= 1.0f) {
        float s = 2.0f * std::sqrt(trace);
        q = QUAT((a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, s / 4.0f);
        return;
    }
    // Build from the largest diagonal element for accuracy: ties go to Y over X, and to the
    // earlier axis over Z.
    int i = a[1][1] >= a[0][0] ? 1 : 0;
    if (a[2][2] > a[i][i]) i = 2;
    int j = (i + 1) % 3, k = (j + 1) % 3;
    float s = 2.0f * std::sqrt(a[i][i] - a[j][j] - a[k][k] + 1.0f);
    float v[3];
    v[i] = s / 4.0f;
    v[j] = (a[j][i] + a[i][j]) / s;
    v[k] = (a[k][i] + a[i][k]) / s;
    q = QUAT(v[0], v[1], v[2], (a[j][k] - a[k][j]) / s);
}

void mtMatrixFromAffineParts(MATRIX4& out, const VECTOR3& t, const QUAT& q)
{
    mtQuatToMatrix(q, out);
    out.SetTranslation(t);
}

void mtAffinePartsFromMatrix(const MATRIX4& m, VECTOR3& t, QUAT& q)
{
    VECTOR3 translation = m.GetTranslation();
    mtMatrixToQuat(m, q);
    t = translation;
}

void mtGetAxisAndAngleFromQuaternion(const QUAT& q, VECTOR3& axis, float& angle)
{
    // w is clamped to -1..1: a unit quaternion whose w came out as 1.0000001 must not give NaNs.
    float w = std::clamp(q.w, -1.0f, 1.0f);
    float s = std::sqrt(1.0f - w * w);
    if (std::fabs(s) < kMinAxisSin) s = 1.0f;
    VECTOR3 result(q.x / s, q.y / s, q.z / s);
    angle = 2.0f * std::acos(w);
    axis = result;
}

void mtMakeVector2VectorQuat(const VECTOR3& from, const VECTOR3& to, QUAT& q)
{
    DirectionPair d = Directions(from, to);
    q = QUAT(d.axis, AngleOfCosine(d.cosine));
}

void mtMakeVector2VectorQuatDirAngle(const VECTOR3& from, const VECTOR3& to, VECTOR3& axis, float& angle)
{
    DirectionPair d = Directions(from, to);
    angle = std::acos(std::clamp(d.cosine, -1.0f, 1.0f));
    axis = d.axis;
}

float mtMakeVector2VectorAngle(const VECTOR3& from, const VECTOR3& to)
{
    return AngleOfCosine(mtDot(Normalize(from), Normalize(to)));
}
