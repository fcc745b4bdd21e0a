// The eyes a clip carries: the hands' "pin_cam" turns the view in the view's own frame, whichever
// way the player faces and however the hands' root is turned off the view, and the eyes go to the
// pin only when asked.
#include <gtest/gtest.h>

#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "weapons/wsAnimatedCamera.h"

namespace tvk::test {
namespace {

MATRIX4 Turned(const VECTOR3& angles, const VECTOR3& at)
{
    MATRIX4 m;
    m.SetRotation(angles);
    m.SetTranslation(at);
    return m;
}

void ExpectRows(const MATRIX4& got, const MATRIX4& expected)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(got.m[row][col], expected.m[row][col], 1e-4f) << row << " " << col;
}

TEST(AnimatedCamera, ThePinsTurnWithinTheHandsFrameTurnsTheViewInItsOwnFrame)
{
    const struct {
        VECTOR3 view;  // the player's pitch and yaw
        VECTOR3 off;   // the hands' root turned off the view (the weapon's sway)
        VECTOR3 pin;   // the pin's turn within the hands' frame
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.44f, 0.0f, 0.0f}},
        {{0.0f, 1.5708f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.44f, 0.0f, 0.0f}},
        {{0.1f, -2.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-0.1f, 0.05f, 0.07f}},
        {{0.0f, 0.42f, 0.0f}, {0.03f, -0.05f, 0.02f}, {0.44f, 0.02f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.x << " " << c.view.y << " / " << c.pin.x << " " << c.pin.y);
        const MATRIX4 view = Turned(c.view, VECTOR3(18.9f, 1.5f, 29.3f));
        MATRIX4 off, root, local, world, expected;
        off.SetRotation(c.off);
        mtMultiplyRT(off, view, root);
        root.SetTranslation(VECTOR3(18.8f, 1.45f, 29.2f));
        // The pin as the hands' animable object gives it: its turn, then the root's.
        local = Turned(c.pin, VECTOR3(0.0f, -0.1f, 0.05f));
        mtMultiplyRT(local, root, world);
        QUAT pin;
        mtMatrixToQuat(world, pin);
        mtMultiplyRT(local, view, expected);
        expected.SetTranslation(world.GetTranslation());
        ExpectRows(wsAnimatedCameraMatrix(root, world.GetTranslation(), pin, view, true), expected);
        // Unpinned, the eyes stay where the view has them.
        expected.SetTranslation(view.GetTranslation());
        ExpectRows(wsAnimatedCameraMatrix(root, world.GetTranslation(), pin, view, false), expected);
    }
}

// A nod of the pin looks down for a player facing east as for one facing north, never rolling.
TEST(AnimatedCamera, ANodOfThePinLooksDownWhicheverWayThePlayerFaces)
{
    for (float yaw : {0.0f, 1.5708f, 3.1416f, -0.8f}) {
        SCOPED_TRACE(yaw);
        const MATRIX4 view = Turned(VECTOR3(0.0f, yaw, 0.0f), VECTOR3(0.0f, 1.5f, 0.0f));
        MATRIX4 local, world;
        local.SetRotation(VECTOR3(0.44f, 0.0f, 0.0f));
        mtMultiplyRT(local, view, world);
        QUAT pin;
        mtMatrixToQuat(world, pin);
        const MATRIX4 placed = wsAnimatedCameraMatrix(view, world.GetTranslation(), pin, view, true);
        EXPECT_NEAR(placed.GetZVector().y, -0.4259f, 1e-3f) << "sin 0.44 down";
        EXPECT_NEAR(placed.GetXVector().y, 0.0f, 1e-4f) << "no roll";
    }
}

}  // namespace
}  // namespace tvk::test
