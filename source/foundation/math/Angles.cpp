#include "foundation/math/Angles.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/MathConstants.h"

using tvk::kHalfPi;
using tvk::kPi;
using tvk::kTwoPi;

namespace {

// Directions with a vertical component beyond this have no meaningful yaw.
constexpr float kVerticalLimit = 0.999f;
// Angles within this many turns are wrapped by stepping whole turns; larger ones (and
// infinities, which stepping would never bring into range) are reduced with fmod first.
constexpr float kSteppedWrapLimit = 256.0f * kTwoPi;

float YawOfHorizontalUnit(float x, float z)
{
    float yaw = std::acos(std::clamp(z, -1.0f, 1.0f));
    return x < 0.0f ? -yaw : yaw;
}

}  // namespace

float mtWrapAnglePI(float a)
{
    if (std::fabs(a) > kSteppedWrapLimit) a = std::fmod(a, kTwoPi);
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

float mtWrapAngle2PI(float a)
{
    if (a > kTwoPi) return std::fmod(a, kTwoPi);
    if (a < 0.0f) return kTwoPi - std::fmod(-a, kTwoPi);
    return a;
}

float mtSubAngles(float a, float b)
{
    float d = a - b;
    if (std::fabs(d) <= kPi) return d;
    if (std::fabs(d + kTwoPi) <= kPi) return d + kTwoPi;
    return d - kTwoPi;
}

float mtGetPitchFromDirVector(const VECTOR3& dir) { return std::acos(std::clamp(dir.y, -1.0f, 1.0f)) - kHalfPi; }

float mtGetYawFromDirVector(const VECTOR3& dir)
{
    if (dir.y < -kVerticalLimit || dir.y > kVerticalLimit) return 0.0f;
    VECTOR3 flat = Normalize(VECTOR3(dir.x, 0.0f, dir.z));
    return YawOfHorizontalUnit(flat.x, flat.z);
}

float mtGetYawFromDirVectorXZNormalized(const VECTOR3& dir) { return YawOfHorizontalUnit(dir.x, dir.z); }

VECTOR3 mtGetDirVectorFromYaw(float yaw) { return VECTOR3(std::sin(yaw), 0.0f, std::cos(yaw)); }
