// The camera: its cached matrices, near rectangle and planes against hand-worked values, five or six
// planes, wide screen and the mirror, orientation written in place, orbits, the shake envelopes,
// activation and its save state.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/Matrix.h"
#include "foundation/scStream.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "support/MathExpect.h"
#include "support/SavedPart.h"
#include "support/SceneFixture.h"

// The shake's random factors and timing.
struct CameraShakeProbe {
    // Entry 0 scales the shake of the x angle and entry 1 that of the y angle. Both are random, so
    // the tests read them here and multiply their expected offsets by them.
    static float Pitch(const Camera& c) { return c.m_shake_factors[0]; }
    static float Yaw(const Camera& c) { return c.m_shake_factors[1]; }
    static float Hold(const Camera& c) { return c.m_shake_hold; }
    static float FadeOut(const Camera& c) { return c.m_shake_fade_out; }
    static float Duration(const Camera& c) { return c.m_shake_duration; }
};

namespace tvk::test {
namespace {

// A plane holds the points where n.p + d = 0, with n pointing into the view. The near plane lies
// at z = -5 + 0.1 = -4.9 with n = (0, 0, 1), hence d = 4.9; d is allowed more error because it
// grows with distance.
void ExpectPlane(const PLANE& plane, const VECTOR3& n, float d)
{
    ExpectNear(plane.n, n, 1e-5f);
    EXPECT_NEAR(plane.d, d, 1e-4f);
}

TEST(Camera, TheCacheHoldsTheMatricesRectangleAndPlanes)
{
    ObjectStatics statics;
    Camera camera;  // at (0, 0, -5) looking along +z, 640 x 480 without a renderer
    ExpectExact(camera.GetPosition(), VECTOR3(0.0f, 0.0f, -5.0f));
    const float cot = 1.0f / std::tan(1.0471976f / 2.0f);  // 1.7320508
    const MATRIX4& projection = camera.GetProjMatrix();
    EXPECT_NEAR(projection.m[0][0], cot, 1e-5f);
    // The 60 degrees (1.0471976) are the horizontal angle; the vertical scale follows from the
    // aspect 480 / 640 = 0.75.
    EXPECT_NEAR(projection.m[1][1], cot / 0.75f, 1e-5f);
    EXPECT_NEAR(projection.m[2][2], 2000.0f / 1999.9f, 1e-5f);
    EXPECT_NEAR(projection.m[3][2], -0.1f * 2000.0f / 1999.9f, 1e-5f);
    EXPECT_EQ(projection.m[2][3], 1.0f);
    EXPECT_NEAR(camera.GetViewMatrix().m[3][2], 5.0f, 1e-6f);
    MATRIX4 product;
    // View first, then projection: vectors are rows, with the translation in row 3. A tolerance of
    // 0 demands exactly this product.
    mtMultiply(camera.GetViewMatrix(), projection, product);
    ExpectNear(camera.GetViewProjMatrix(), product, 0.0f);

    // The near rectangle: half width 0.1 / cot, half height 0.1 / (cot / 0.75).
    const float hw = 0.1f / cot, hh = 0.1f / (cot / 0.75f);
    VECTOR3 corner, horizontal, vertical;
    camera.GetScreenVectors(corner, horizontal, vertical);
    // The corner is the lower left one, at z = -4.9, and the other two vectors are whole edges, so
    // corner + horizontal + vertical is the upper right. Here hw is about 0.0577 and hh about
    // 0.0433.
    ExpectNear(corner, VECTOR3(-hw, -hh, -4.9f));
    ExpectNear(horizontal, VECTOR3(2.0f * hw, 0.0f, 0.0f));
    ExpectNear(vertical, VECTOR3(0.0f, 2.0f * hh, 0.0f));

    // Near; left and right at 60 degrees to the axis (0.5 and 0.866); bottom and top; far.
    PLANE planes[6];
    camera.GetClipPlanes(planes);
    const float lh = std::sqrt(hh * hh + 0.01f);
    ExpectPlane(planes[0], VECTOR3(0, 0, 1), 4.9f);
    ExpectPlane(planes[1], VECTOR3(0.8660254f, 0, 0.5f), 2.5f);
    ExpectPlane(planes[2], VECTOR3(-0.8660254f, 0, 0.5f), 2.5f);
    // The side planes pass through the eye at z = -5, so d is 5 times the normal's z. For the
    // bottom plane that z is hh / lh, where lh is the length of (0.1, hh) and 0.01 is the near
    // distance squared.
    ExpectPlane(planes[3], VECTOR3(0, 0.1f / lh, hh / lh), 5.0f * hh / lh);
    ExpectPlane(planes[4], VECTOR3(0, -0.1f / lh, hh / lh), 5.0f * hh / lh);
    ExpectPlane(planes[5], VECTOR3(0, 0, -1), 1995.0f);
    // The sixth plane is written even when only five are in use, so the array passed in needs room
    // for six.
    EXPECT_EQ(camera.GetClipPlaneCount(), 5) << "no far clip distance: five planes in use";
    camera.SetUserZFar(100.0f);
    camera.GetClipPlanes(planes);
    EXPECT_EQ(camera.GetClipPlaneCount(), 6);
    ExpectPlane(planes[5], VECTOR3(0, 0, -1), 95.0f);
}

TEST(Camera, WideScreenKeepsTheVerticalViewAndTheMirrorTurnsTheView)
{
    ObjectStatics statics;
    Renderer renderer;
    Camera camera;
    const MATRIX4 narrow_view = camera.GetViewMatrix();
    renderer.SetWideScreen(true);
    // The mode is switched on the renderer, not on the camera, so the camera has to be told before
    // its matrices are read again.
    camera.MarkChanged();
    const float fov = 2.0f * std::atan(1.0f / camera.GetProjMatrix().m[0][0]);
    // The tangent of the half angle grows by 4/3: 0.5774 becomes 0.7698, whose arc tangent is
    // 0.656, giving 1.312 for the whole angle.
    EXPECT_NEAR(fov, 2.0f * std::atan(std::tan(1.0471976f / 2.0f) * 4.0f / 3.0f), 1e-5f);
    EXPECT_NEAR(fov, 1.312f, 0.001f);

    renderer.SetWideScreen(false);
    renderer.SetCameraMirror(true);
    camera.MarkChanged();
    const MATRIX4& view = camera.GetViewMatrix();
    // Mirroring negates column 0 in all four rows, the translation included, so x changes sign in
    // view space while y stays.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(view.m[row][0], -narrow_view.m[row][0]) << row;
        EXPECT_EQ(view.m[row][1], narrow_view.m[row][1]) << row;
    }
    EXPECT_NEAR(camera.GetProjMatrix().m[0][0], 1.7320508f, 1e-5f) << "the projection is unchanged";
}

TEST(Camera, DirectionVectorsAreWrittenWithoutRenewingTheCache)
{
    ObjectStatics statics;
    Camera camera;
    // Taken by value: a reference would follow the cache and the comparisons below would prove
    // nothing.
    const MATRIX4 view = camera.GetViewMatrix();
    camera.SetDirection(VECTOR3(1.0f, 0.0f, 0.0f));
    camera.SetRightVector(VECTOR3(0.0f, 0.0f, -1.0f));
    ExpectNear(camera.GetViewMatrix(), view, 0.0f);
    EXPECT_FALSE(camera.IsCacheStale());
    // A new near distance makes the cache stale, so the next read rebuilds the view from the axes
    // written above: m[0][0] is the right vector's x and drops from 1 to 0.
    camera.SetZNear(0.5f);
    EXPECT_NE(camera.GetViewMatrix().m[0][0], view.m[0][0]) << "the next change shows the new axes";

    // Rotation in place keeps the position and the angles.
    camera.SetRotation(VECTOR3(0.0f, 1.5707964f, 0.0f));
    ExpectNear(camera.GetDirection(), VECTOR3(1.0f, 0.0f, 0.0f));
    ExpectExact(camera.GetPosition(), VECTOR3(0.0f, 0.0f, -5.0f));
    EXPECT_FLOAT_EQ(camera.GetRotation().y, 1.5707964f);
}

TEST(Camera, AnOrbitLooksAtItsTargetFromTheArmsEnd)
{
    ObjectStatics statics;
    Camera camera;
    camera.SetPosition(VECTOR3(0.0f, 0.0f, 10.0f));
    // Setting the orbit's target turns the camera into an orbiting one. The arm runs from this
    // target to the position set before, so it is 10 long along +z, and a quarter turn about y
    // then swings its end to (10, 0, 0).
    camera.SetOrbitTranslation(VECTOR3(0.0f));
    EXPECT_TRUE(camera.IsCameraOrbit());
    camera.UpdateCachedData();
    ExpectNear(camera.GetPosition(), VECTOR3(0.0f, 0.0f, 10.0f), 1e-4f);
    ExpectNear(camera.GetDirection(), VECTOR3(0.0f, 0.0f, -1.0f), 1e-5f);
    camera.SetOrbitRotation(VECTOR3(0.0f, 1.5707964f, 0.0f));
    camera.UpdateCachedData();
    ExpectNear(camera.GetPosition(), VECTOR3(10.0f, 0.0f, 0.0f), 1e-4f);
    ExpectNear(camera.GetDirection(), VECTOR3(-1.0f, 0.0f, 0.0f), 1e-5f);
}

class CameraShake : public ::testing::Test {
protected:
    CameraShake() { scene.world.AddObjectToWorld(&camera, false); }
    // The camera is a member and is destroyed before the scene, so it has to leave the world here,
    // while both still exist.
    ~CameraShake() override { scene.world.RemoveObjectFromWorld(&camera, true); }
    // Returns the change of the angles over one step. Each step adds its offset to the angles
    // already there, so this is the offset at that moment and not the difference between two
    // offsets.
    VECTOR3 Step(float dt)
    {
        const VECTOR3 before = camera.GetRotation();
        camera.AdvanceTime(dt);
        return camera.GetRotation() - before;
    }

    SceneWorld scene;
    Camera camera;
};

TEST_F(CameraShake, AShakeWithoutTimeEndsAtOnceWithoutMoving)
{
    camera.StartShakingEx(10.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(scene.world.IsObjectInAdvanceTime(&camera));
    // With all three times zero the first step is already past the end: it adds no offset, stops
    // the shake and takes the camera off the list of objects to advance.
    ExpectExact(Step(0.05f), VECTOR3(0.0f));
    EXPECT_FALSE(camera.IsShaking());
    EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(&camera));
}

TEST_F(CameraShake, ShakesFadeOutOverTheirLastHalfSecondWhenLongerThanASecond)
{
    camera.StartShaking(1.0f, 2.0f, 0.1f);
    EXPECT_EQ(CameraShakeProbe::Hold(camera), 1.0f);
    EXPECT_EQ(CameraShakeProbe::FadeOut(camera), 0.0f);
    // Starting again replaces the running shake. Of 3 seconds the last 0.5 fade out and 2.5 remain
    // as hold, whereas the 1 second above was all hold.
    camera.StartShaking(3.0f, 2.0f, 0.1f);
    EXPECT_EQ(CameraShakeProbe::Hold(camera), 2.5f);
    EXPECT_EQ(CameraShakeProbe::FadeOut(camera), 0.5f);
    EXPECT_EQ(CameraShakeProbe::Duration(camera), 3.0f);
    const float pitch = CameraShakeProbe::Pitch(camera), yaw = CameraShakeProbe::Yaw(camera);
    EXPECT_TRUE(pitch >= -1.0f && pitch < 1.0f && yaw >= -1.0f && yaw < 1.0f);
    // Oscillating: sin(2.5 f t) and sin(pi f t) at full amplitude during the hold.
    const VECTOR3 d = Step(0.1f);
    // With frequency 2 and t = 0.1 the arguments are 0.5 and 0.628, so the offsets are about
    // 0.0479 x pitch and 0.0588 x yaw.
    EXPECT_NEAR(d.x, std::sin(0.5f) * 0.1f * pitch, 1e-6f);
    EXPECT_NEAR(d.y, std::sin(3.1415927f * 0.2f) * 0.1f * yaw, 1e-6f);
    EXPECT_EQ(d.z, 0.0f) << "the roll is never shaken";
}

TEST_F(CameraShake, APulseRisesAndFallsWithoutOscillating)
{
    camera.Pulse(1.0f, 1.0f, 0.5f);
    const float pitch = CameraShakeProbe::Pitch(camera);
    // Fade-in: amplitude 0.5 x elapsed / 1; fade-out: 0.5 x (1 - (elapsed - 1) / 1).
    const struct {
        float dt, amplitude;
    } steps[] = {{0.25f, 0.125f}, {0.25f, 0.25f}, {1.0f, 0.25f}, {0.25f, 0.125f}};
    // Elapsed times are 0.25, 0.5, 1.5 and 1.75. The third step jumps over the peak at 1 and lands
    // halfway down: 0.5 x (1 - 0.5) = 0.25.
    for (const auto& s : steps) EXPECT_NEAR(Step(s.dt).x, s.amplitude * pitch, 1e-6f);
    EXPECT_TRUE(camera.IsShaking());
    // The steps are exact binary fractions, so they add up to exactly 2, and reaching the end is
    // enough to stop the pulse.
    Step(0.25f);
    EXPECT_FALSE(camera.IsShaking());
}

TEST(Camera, ActivatingMakesItTheWorldsCameraAndAPlacedMovedCameraSavesItsMatrix)
{
    SceneWorld scene;
    auto* camera = scene.Add(new Camera());
    camera->Activate();
    EXPECT_EQ(scene.world.GetCurrentCamera(), camera);

    bool ok = false;
    Camera identity;
    identity.SetCurrentMatrix(MATRIX4::IdentityMatrix);
    const SavedPart still = SavePart([&](scStream& s) { return identity.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    const SavedPart moved = SavePart([&](scStream& s) { return camera->SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // A camera at the identity saves no matrix; any other adds 16 floats of 4 bytes, which is 64.
    EXPECT_EQ(moved.data.size(), still.data.size() + 64) << "the matrix follows the flag";
    Camera restored;
    // Starting from the identity, the position checked below can only come from the loaded matrix.
    restored.SetCurrentMatrix(MATRIX4::IdentityMatrix);
    ASSERT_TRUE(LoadPart(moved, [&](scStream& s) { return restored.LoadState(s); }));
    ExpectExact(restored.GetPosition(), VECTOR3(0.0f, 0.0f, -5.0f));
}

}  // namespace
}  // namespace tvk::test
