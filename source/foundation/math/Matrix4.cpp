#include "foundation/math/Matrix4.h"

#include <cmath>

#include "foundation/math/MathConstants.h"
#include "foundation/math/Matrix.h"

namespace {

// |m[2][1]| above this means the Z axis points (almost) straight up or down: the yaw is then
// read from the X axis and the roll is taken as 0.
constexpr float kGimbalLimit = 0.9998f;

// A rotation in the plane of axes i and j that turns axis i towards axis j, by the angle whose
// cosine and sine are given.
void SetPlaneRotation(MATRIX4& m, int i, int j, float c, float s)
{
    m = MATRIX4::IdentityMatrix;
    m.m[i][i] = c;
    m.m[i][j] = s;
    m.m[j][i] = -s;
    m.m[j][j] = c;
}

void SetPlaneRotation(MATRIX4& m, int i, int j, float angle) { SetPlaneRotation(m, i, j, std::cos(angle), std::sin(angle)); }

}  // namespace

void MATRIX4::SetRotationX(float angle) { SetPlaneRotation(*this, 1, 2, angle); }
// About Y, +Z turns towards +X: a positive yaw maps +Z to (sin a, 0, cos a).
void MATRIX4::SetRotationY(float angle) { SetPlaneRotation(*this, 2, 0, angle); }
void MATRIX4::SetRotationY(float sine, float cosine) { SetPlaneRotation(*this, 2, 0, cosine, sine); }
void MATRIX4::SetRotationZ(float angle) { SetPlaneRotation(*this, 0, 1, angle); }

void MATRIX4::SetRotation(const VECTOR3& angles)
{
    float cx = std::cos(angles.x), sx = std::sin(angles.x);
    float cy = std::cos(angles.y), sy = std::sin(angles.y);
    float cz = std::cos(angles.z), sz = std::sin(angles.z);
    *this = IdentityMatrix;
    m[0][0] = cz * cy + sz * sx * sy;
    m[0][1] = sz * cx;
    m[0][2] = -cz * sy + sz * sx * cy;
    m[1][0] = -sz * cy + cz * sx * sy;
    m[1][1] = cz * cx;
    m[1][2] = sz * sy + cz * sx * cy;
    m[2][0] = cx * sy;
    m[2][1] = -sx;
    m[2][2] = cx * cy;
}

void MATRIX4::GetRotation(VECTOR3& angles) const
{
    angles.x = GetRotationX();
    angles.y = GetRotationY();
    angles.z = GetRotationZ();
}

float MATRIX4::GetRotationX() const
{
    if (std::fabs(m[2][1]) > kGimbalLimit) return m[2][1] * -tvk::kHalfPi;
    return -std::asin(m[2][1]);
}

float MATRIX4::GetRotationY() const
{
    if (std::fabs(m[2][1]) > kGimbalLimit) return -std::atan2(m[0][2], m[0][0]);
    return std::atan2(m[2][0], m[2][2]);
}

float MATRIX4::GetRotationZ() const
{
    if (std::fabs(m[2][1]) > kGimbalLimit) return 0.0f;
    return std::atan2(m[0][1], m[1][1]);
}

void MATRIX4::RemoveRoll()
{
    if (SetRollFreeRotation(m[2][0], m[2][1], m[2][2])) return;
    // Looking straight up or down, or no forward row at all: the angles' own rules.
    const VECTOR3 translation = GetTranslation();
    VECTOR3 angles;
    GetRotation(angles);
    angles.z = 0.0f;
    SetRotation(angles);
    SetTranslation(translation);
}

bool MATRIX4::SetRollFreeRotation(float fx, float fy, float fz)
{
    // The forward row keeps the pitch and the yaw: with pitch x = -asin(f.y) and yaw
    // y = atan2(f.x, f.z), sin x = -f.y, cos x = sqrt(1 - f.y^2), sin y = f.x / h and
    // cos y = f.z / h, h the length of (f.x, f.z).
    const float h = std::sqrt(fx * fx + fz * fz);
    if (std::fabs(fy) > kGimbalLimit || !(h > 0.0f) || !std::isfinite(h)) return false;
    const float sx = -fy, cx = std::sqrt(1.0f - fy * fy);
    const float sy = fx / h, cy = fz / h;
    m[0][0] = cy;
    m[0][1] = 0.0f;
    m[0][2] = -sy;
    m[0][3] = 0.0f;
    m[1][0] = sx * sy;
    m[1][1] = cx;
    m[1][2] = sx * cy;
    m[1][3] = 0.0f;
    m[2][0] = cx * sy;
    m[2][1] = -sx;
    m[2][2] = cx * cy;
    m[2][3] = 0.0f;
    m[3][3] = 1.0f;
    return true;
}

MATRIX4 operator*(const MATRIX4& a, const MATRIX4& b)
{
    MATRIX4 out;
    mtMultiply(a, b, out);
    return out;
}
