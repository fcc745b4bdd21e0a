#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/DirectionTurns.h"
#include "support/MathExpect.h"

using tvk::test::ExpectNear;

namespace {

struct Double3 {
    double x, y, z;
};

Double3 Cross(const Double3& a, const Double3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Double3& a, const Double3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Double3 Wide(const VECTOR3& v) { return {v.x, v.y, v.z}; }

// `from` turned by `angle` about a unit axis perpendicular to it, scaled, rounded to floats.
VECTOR3 Turned(const VECTOR3& from, const Double3& axis, double angle, double scale)
{
    const Double3 f = Wide(from), k = Cross(axis, f);
    const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    return VECTOR3(float(f.x * c + k.x * s), float(f.y * c + k.y * s), float(f.z * c + k.z * s));
}

}  // namespace

// Small turns and turns near pi, their angles against the angle the float inputs make in double precision: the
// angle of the float cosine alone is off by up to 1.7e-4 here.
TEST(DirectionTurns, SmallAndNearlyOppositeTurnsKeepTheirPrecision)
{
    const VECTOR3 from(0.3f, -1.2f, 0.45f);
    const Double3 f = Wide(from);
    // A unit axis perpendicular to `from`.
    Double3 axis = Cross(f, {0.2, 0.1, 1.0});
    const double length = std::sqrt(Dot(axis, axis));
    axis = {axis.x / length, axis.y / length, axis.z / length};
    const double pi = 3.14159265358979323846;
    const struct {
        double angle;
        double scale;
    } cases[] = {{1e-6, 1.0},        {1e-5, 2.5},        {3e-5, 0.3},       {1e-4, 1.0},       {2e-4, 7.0},
                 {3.4e-4, 1.0},      {5e-4, 0.8},        {1e-2, 1.0},       {1.0, 3.0},        {pi - 1e-2, 1.0},
                 {pi - 5e-4, 1.5},   {pi - 1e-4, 1.0},   {pi - 3e-5, 0.6},  {pi - 1e-5, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const VECTOR3 to = Turned(from, axis, c.angle, c.scale);
        const Double3 t = Wide(to), n = Cross(f, t);
        const double exact = std::atan2(std::sqrt(Dot(n, n)), Dot(f, t));
        VECTOR3 turnAxis;
        float angle = -1.0f;
        mtDirectionTurnAxisAngle(from, to, turnAxis, angle);
        EXPECT_NEAR(angle, exact, 1e-6);
        EXPECT_NEAR(mtLength(turnAxis), 1.0f, 1e-6f);
        // The turn carries the direction of `from` onto that of `to`. Near pi the axis itself is
        // ill-conditioned (the float cross product of nearly opposite vectors), so only the angle is held there.
        if (c.angle > 1.0) continue;
        const VECTOR3 carried = mtDirectionTurnQuat(from, to) * Normalize(from);
        ExpectNear(carried, Normalize(to), 1e-6f);
        // Given the lengths, the same turn.
        ExpectNear(mtDirectionTurnQuat(from, to, mtLength(from) * mtLength(to)), mtDirectionTurnQuat(from, to), 1e-6f);
    }
}

TEST(DirectionTurns, ParallelAndZeroVectorsGiveAZeroAxis)
{
    const VECTOR3 zero(0.0f, 0.0f, 0.0f), v(0.2f, -0.7f, 1.1f);
    const struct {
        VECTOR3 from, to;
        float angle;
    } cases[] = {{v, v * 4.0f, 0.0f}, {v, v * -0.5f, tvk::kPi}, {zero, v, tvk::kHalfPi}, {v, zero, tvk::kHalfPi},
                 {zero, zero, tvk::kHalfPi}};
    for (const auto& c : cases) {
        VECTOR3 axis(1.0f, 1.0f, 1.0f);
        float angle = -1.0f;
        mtDirectionTurnAxisAngle(c.from, c.to, axis, angle);
        EXPECT_EQ(angle, c.angle);
        ExpectNear(axis, zero, 0.0f);
    }
    ExpectNear(mtDirectionTurnQuat(v, v * 2.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    ExpectNear(mtDirectionTurnQuat(v, v * -1.0f), QUAT(0.0f, 0.0f, 0.0f, std::cos(tvk::kHalfPi)), 0.0f);
    // A right angle, with the axis of the usual handedness.
    VECTOR3 axis;
    float angle = 0.0f;
    mtDirectionTurnAxisAngle(VECTOR3_XAxis * 2.0f, VECTOR3_YAxis * 0.5f, axis, angle);
    EXPECT_FLOAT_EQ(angle, tvk::kHalfPi);
    ExpectNear(axis, VECTOR3_ZAxis, 0.0f);
}
