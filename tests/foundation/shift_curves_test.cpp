// Frames across directions and the curve segments of shift curves.
#include <gtest/gtest.h>

#include "foundation/math/Basis.h"
#include "foundation/math/ShiftCurves.h"

namespace {

void ExpectVector(const VECTOR3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << what;
    EXPECT_NEAR(v.y, y, 1e-6f) << what;
    EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

TEST(DirectionFrames, VerticalDirectionsTakeTheFixedFrame)
{
    VECTOR3 f, u, w;
    // Straight up and straight down share one fixed u and w, because a cross product with the
    // vertical axis would have no length here.
    for (float y : {1.0f, -1.0f}) {
        BuildOrthonormalBasis(VECTOR3(0, y, 0), f, u, w);
        ExpectVector(u, 1, 0, 0, "u of a vertical");
        ExpectVector(w, 0, 0, 1, "w of a vertical");
    }
    // The length of 2 checks that f is normalised. With the y axis as up, up x f is (0, 0, -1) for
    // u, and f x u is (0, 1, 0) for w.
    BuildOrthonormalBasis(VECTOR3(2, 0, 0), f, u, w);
    ExpectVector(f, 1, 0, 0, "f");
    ExpectVector(u, 0, 0, -1, "u");
    ExpectVector(w, 0, 1, 0, "w");
    VECTOR3 p, q;
    BuildPlaneAxes(VECTOR3(0, 0, 1), VECTOR3(2, 0, 0), p, q);
    ExpectVector(p, 1, 0, 0, "p");
    // This matches p x normal: (1, 0, 0) x (0, 0, 1) is (0, -1, 0), so swapping the two would turn
    // q around.
    ExpectVector(q, 0, -1, 0, "q");
}

TEST(ShiftCurves, SegmentsMeetTheirEndsAndTangents)
{
    const VECTOR3 p0(0, 0, 0), p1(4, 2, 0), t0(1, 0, 0), t1(0, 3, 0);
    VECTOR3 out;
    HermitePoint(out, 0.0f, p0, p1, t0, t1);
    ExpectVector(out, 0, 0, 0, "point at 0");
    HermitePoint(out, 1.0f, p0, p1, t0, t1);
    ExpectVector(out, 4, 2, 0, "point at 1");
    HermiteTangent(out, 0.0f, p0, p1, t0, t1);
    ExpectVector(out, 1, 0, 0, "tangent at 0");
    HermiteTangent(out, 1.0f, p0, p1, t0, t1);
    ExpectVector(out, 0, 3, 0, "tangent at 1");
    for (float t : {0.0f, 0.3f, 1.0f}) {
        MakeShiftTangentNone(out, t, p0, p1, -1.0f, -1.0f);
        // With negative weights the tangent is p1 - p0 at whichever t is asked for.
        ExpectVector(out, 4, 2, 0, "the chord without weights");
    }
    QuadTangentStart(out, 0.0f, p0, p1, t0);
    ExpectVector(out, 1, 0, 0, "a quadratic starts with its tangent");
    QuadTangentEnd(out, 1.0f, p0, p1, t1);
    ExpectVector(out, 0, 3, 0, "a quadratic ends with its tangent");
    // An automatic tangent is half the chord between the neighbours.
    MakeShiftTangentBoth(out, 0.0f, p0, p1, VECTOR3(-4, 0, 0), VECTOR3(8, 0, 0), -1.0f, -1.0f);
    // At t = 0 the neighbours are the point before p0 and p1 itself: ((4, 2, 0) - (-4, 0, 0)) / 2
    // is (4, 1, 0).
    ExpectVector(out, 4, 1, 0, "automatic start tangent");
}

}  // namespace
