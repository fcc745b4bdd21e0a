/*
 * Converts unit quaternions to axis times half angle and back.
 */
#include "foundation/math/Quaternion.h"

QUAT QUAT::Log() const
{
    float a = std::acos(w);
    float s = std::sin(a);
    // A w just above 1 makes s NaN, which also fails this test.
    if (s > 0.0f) return QUAT(x * a / s, y * a / s, z * a / s, 0.0f);
    return QUAT(0.0f, 0.0f, 0.0f, 0.0f);
}

QUAT QUAT::Exp() const
{
    float a = std::sqrt(x * x + y * y + z * z);
    float c = std::cos(a);
    if (a > 0.0f) {
        float s = std::sin(a);
        return QUAT(x * s / a, y * s / a, z * s / a, c);
    }
    return QUAT(0.0f, 0.0f, 0.0f, c);
}
