// The first-person weapon's movement: the state of each frame, the clip deltas and their blends,
// the look lag, the aim pose and the offset blend.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"

namespace tvk::test {
namespace {

// Clips whose nodes move linearly: value at t = start + t * rate (positions and rotations alike).
struct FakeClip {
    // Only GetClipLength reports this; sampling neither wraps nor clamps at it, so a time past the
    // end keeps extrapolating along the rate.
    float length = 1.0f;
    VECTOR3 start{0.0f, 0.0f, 0.0f};
    VECTOR3 rate{0.0f, 0.0f, 0.0f};
};

// Stands in for the game around the weapon. Each query answers from a public field, so a test
// changes a field between two frames and the next frame sees it.
class FakeSource : public wsWeaponMovementSource {
public:
    bool IsLocalPlayer() override { return local; }
    float GetInputSpeed() override { return input_speed; }
    bool IsPlayingJump() override { return jumping; }
    int32_t GetCharacterState() override { return character_state; }
    bool IsSprinting() override { return sprinting; }
    bool IsAiming() override { return aiming; }
    bool IsBusyAnimating() override { return busy; }
    bool UsesScreenAim() override { return screen_aim; }
    void GetScreenAim(float& x, float& y) override { x = aim_x, y = aim_y; }
    float GetOwnerSpeed() override { return owner_speed; }
    void GetOutputSize(float& w, float& h) override { w = width, h = height; }
    bool GetWeaponRoot(MATRIX4& out) override
    {
        out = root;
        return true;
    }
    // A clip absent from the map returns false and leaves the length unwritten, which is how the
    // tests stage a missing clip.
    bool GetClipLength(const char* clip, float& length) override
    {
        auto it = clips.find(clip);
        if (it == clips.end()) return false;
        length = it->second.length;
        return true;
    }
    // The node argument is ignored and one value fills both position and rotation. The pin and the
    // camera therefore get equal samples, and differences between their deltas come from the
    // movement code, not from the clip.
    bool SampleClip(const char* clip, uint32_t, float time, VECTOR3& position, VECTOR3& rotation) override
    {
        auto it = clips.find(clip);
        if (it == clips.end()) return false;
        position = rotation = it->second.start + time * it->second.rate;
        return true;
    }

    bool local = true, jumping = false, sprinting = false, aiming = false, busy = false, screen_aim = false;
    int32_t character_state = 0;
    float input_speed = 0.0f, owner_speed = 0.0f, aim_x = 0.0f, aim_y = 0.0f, width = 800.0f, height = 600.0f;
    MATRIX4 root;
    std::map<std::string, FakeClip> clips;
};

class MovementTest : public ::testing::Test {
protected:
    MovementTest()
    {
        weapon.SetPosOffset(0.1f, -0.2f, 0.3f);
        weapon.SetRotOffset(0.0f, 0.05f, 0.0f);
        movement.Init(&weapon);
        auto owned = std::make_unique<FakeSource>();
        // The raw pointer is taken before ownership moves into the movement, so that tests can
        // still steer the source. A test that installs another source has to keep its own pointer
        // to that one.
        source = owned.get();
        // GetWeaponRoot hands this matrix out, so it starts as identity and a test only has to set
        // the translation it cares about.
        mtIdentity(source->root);
        source->clips["movement_default"] = {1.0f, {0, 0, 0}, {0, 0, 0}};
        source->clips["movement_breath"] = {2.0f, {0, 0, 0}, {0.01f, 0.02f, 0.03f}};
        source->clips["movement_run"] = {1.0f, {0, 0, 0}, {0.1f, 0.0f, 0.0f}};
        source->clips["movement_sprint"] = {1.0f, {0, 0, 0}, {0.2f, 0.0f, 0.0f}};
        source->clips["movement_jump_up"] = {0.5f, {0, 0, 0}, {0.0f, 0.4f, 0.0f}};
        source->clips["movement_jump_down"] = {0.5f, {0, 0, 0}, {0.0f, -0.4f, 0.0f}};
        source->clips["movement_jump_fly"] = {1.0f, {0, 0, 0}, {0.0f, 0.1f, 0.0f}};
        movement.SetSource(std::move(owned));
    }
    // The look lag is read through static functions, so it belongs to no single movement object.
    // Without the reset, lag left by one test would carry into the next.
    ~MovementTest() override { wsWeaponMovement::ResetStatics(); }
    void Frames(int count, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < count; ++i) movement.AdvanceTime(dt);
    }
    // Sets an absolute yaw, not a step. A caller that wants a steady turn has to accumulate the
    // angle itself.
    void Turn(float yaw)
    {
        MATRIX4 camera;
        camera.SetRotation(VECTOR3(0.0f, yaw, 0.0f));
        movement.SetCameraMatrix(camera);
    }

    // Declared before the movement, which is given its address in Init, so the weapon is destroyed
    // after it.
    wsWeapon weapon;
    wsWeaponMovement movement;
    FakeSource* source = nullptr;
};

TEST_F(MovementTest, StandingStillTheWeaponRestsOnItsOffsetsPlusTheBreath)
{
    Frames(10);
    EXPECT_EQ(movement.GetState(), wsWeaponMovement::kBreath);
    EXPECT_FALSE(movement.IsViewChanged() && wsWeaponMovement::GetLookLagX() != 0.0f);
    // Ten frames of breath: the clip time is 9 frames when the tenth samples it.
    const float t = 9.0f / 30.0f;
    EXPECT_NEAR(movement.GetPinPositionDelta().z, 0.03f * t, 1e-5f);
    EXPECT_NEAR(movement.GetCameraPositionDelta().y, 0.02f * t, 1e-5f);
    // The position offset subtracts the delta while the rotation offset adds it. With t = 0.3 the
    // position is x = 0.1 - 0.003 = 0.097 and z = 0.3 - 0.009 = 0.291, and the rotation is y =
    // 0.05 + 0.006 = 0.056.
    VECTOR3 position, rotation;
    movement.GetPositionOffset(position);
    movement.GetRotationOffset(rotation);
    EXPECT_NEAR(position.x, 0.1f - 0.01f * t, 1e-5f);
    EXPECT_NEAR(position.z, 0.3f - 0.03f * t, 1e-5f);
    EXPECT_NEAR(rotation.y, 0.05f + 0.02f * t, 1e-5f);
}

TEST_F(MovementTest, EachFrameFindsItsState)
{
    struct Case {
        const char* what;
        float input_speed;
        bool sprinting, jumping;
        int32_t character_state;
        int32_t expected;
    };
    // The standing threshold is a distance per frame, not a speed. At 30 frames a second an input
    // of 0.25 covers about 0.0083 units and stands, while 3.0 covers 0.1 and runs.
    const Case cases[] = {
        {"standing", 0.0f, false, false, 0, wsWeaponMovement::kBreath},
        {"a crawl of under 0.01 units a frame stands", 0.25f, false, false, 0, wsWeaponMovement::kBreath},
        {"walking", 3.0f, false, false, 0, wsWeaponMovement::kRun},
        {"sprinting", 6.0f, true, false, 0, wsWeaponMovement::kSprint},
        {"a jump plays", 0.0f, false, true, 1, wsWeaponMovement::kJumpUp},
        {"falling", 0.0f, false, false, 2, wsWeaponMovement::kJumpFly},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh Init and a fresh source, so its single frame picks a state
        // without any history from the case before.
        auto owned = std::make_unique<FakeSource>();
        owned->clips = {{"movement_default", {}}, {"movement_breath", {}}, {"movement_run", {}},
                        {"movement_sprint", {}},  {"movement_jump_up", {}}, {"movement_jump_fly", {}}};
        owned->input_speed = c.input_speed;
        owned->sprinting = c.sprinting;
        owned->jumping = c.jumping;
        owned->character_state = c.character_state;
        movement.Init(&weapon);
        movement.SetSource(std::move(owned));
        movement.AdvanceTime(1.0f / 30.0f);
        EXPECT_EQ(movement.GetState(), c.expected) << c.what;
    }
}

// The character stays airborne through both frames, and only the jump animation flag drops on the
// second. With no clip to wait for, the jump-up state has to give way to flight on that frame.
TEST_F(MovementTest, AOneShotStateWithoutItsClipEndsAtOnce)
{
    source->clips.erase("movement_jump_up");
    source->jumping = true;
    source->character_state = 1;
    movement.AdvanceTime(1.0f / 30.0f);
    source->jumping = false;
    movement.AdvanceTime(1.0f / 30.0f);
    EXPECT_EQ(movement.GetState(), wsWeaponMovement::kJumpFly) << "the missing jump clip does not hold the weapon";
}

TEST_F(MovementTest, ALandingAfterAFallSwitchesAtOnceAndOtherChangesBlendOverAFifth)
{
    source->character_state = 1;
    Frames(9);  // 0.3 s in the air
    EXPECT_EQ(movement.GetState(), wsWeaponMovement::kJumpFly);
    EXPECT_NEAR(movement.GetAirTime(), 0.3f, 1e-4f);
    source->character_state = 0;
    // The flight lasted 0.3 s, above the 0.2 s that calls for a landing. The landing clip starts
    // at time 0 on this frame and moves at -0.4 a second, so the next 0.1 s step gives -0.04.
    movement.AdvanceTime(0.1f);
    EXPECT_EQ(movement.GetState(), wsWeaponMovement::kJumpDown) << "more than 0.2 s in the air lands";
    EXPECT_NEAR(movement.GetPinPositionDelta().y, 0.0f, 1e-6f) << "no blend from the flight's deltas: time 0 of the landing";
    movement.AdvanceTime(0.1f);
    EXPECT_NEAR(movement.GetPinPositionDelta().y, -0.04f, 1e-5f);

    // Walking off from a breath that held the weapon 1 unit aside: the run (its own reference,
    // so no delta) comes in along the smooth step over 0.2 s.
    movement.Init(&weapon);
    auto owned = std::make_unique<FakeSource>();
    owned->clips = {{"movement_default", {}}, {"movement_breath", {1.0f, {1, 0, 0}, {}}}, {"movement_run", {}}};
    FakeSource* walker = owned.get();
    movement.SetSource(std::move(owned));
    movement.AdvanceTime(0.1f);
    EXPECT_NEAR(movement.GetPinPositionDelta().x, 1.0f, 1e-6f) << "standing";
    walker->input_speed = 3.0f;
    movement.AdvanceTime(0.1f);
    EXPECT_NEAR(movement.GetPinPositionDelta().x, 1.0f, 1e-6f) << "u = 0 at the change";
    // The blend clock starts at the frame of the change, so this step makes u = 0.1 / 0.2 = 0.5,
    // where the smooth step is also 0.5. The step after it reaches u = 1 and leaves only the run's
    // zero delta.
    movement.AdvanceTime(0.1f);
    EXPECT_NEAR(movement.GetPinPositionDelta().x, 0.5f, 1e-5f) << "u = 0.5: half way";
    movement.AdvanceTime(0.1f);
    EXPECT_NEAR(movement.GetPinPositionDelta().x, 0.0f, 1e-5f);
}

TEST_F(MovementTest, AMissingBreathOrReferenceClipLeavesEveryDeltaAtZero)
{
    for (const char* missing : {"movement_breath", "movement_default"}) {
        auto owned = std::make_unique<FakeSource>();
        // The values make a missing clip show if it were read as zero: without the breath the
        // delta would be -0.3, and without the reference it would grow with the breath, to about
        // 0.13 on the fifth frame.
        owned->clips = {{"movement_default", {1.0f, {0.3f, 0.3f, 0.3f}, {}}}, {"movement_breath", {2.0f, {}, {1, 1, 1}}}};
        owned->clips.erase(missing);
        movement.Init(&weapon);
        movement.SetSource(std::move(owned));
        Frames(5);
        for (const VECTOR3* delta : {&movement.GetPinPositionDelta(), &movement.GetPinRotationDelta(),
                                     &movement.GetCameraPositionDelta(), &movement.GetCameraRotationDelta()}) {
            EXPECT_EQ(delta->x, 0.0f) << missing;
            EXPECT_EQ(delta->y, 0.0f) << missing;
            EXPECT_EQ(delta->z, 0.0f) << missing;
        }
    }
}

// With the reference at zero and the clips at one, each delta equals the weight that aiming
// applies. In the breath state the pin keeps 0.05 of its z and nothing of its x.
TEST_F(MovementTest, AimingShrinksTheDeltasByTheStatesWeights)
{
    source->clips["movement_default"] = {1.0f, {}, {}};
    source->clips["movement_breath"] = {2.0f, {1, 1, 1}, {}};
    source->aiming = true;
    Frames(8);  // past the transition
    const VECTOR3& pin = movement.GetPinPositionDelta();
    EXPECT_NEAR(pin.x, 0.0f, 1e-6f);
    EXPECT_NEAR(pin.z, 0.05f, 1e-6f);
    EXPECT_NEAR(movement.GetCameraRotationDelta().y, 0.0f, 1e-6f);

    // Replaces the fixture's rising clip with a constant one, so the result does not depend on the
    // time in flight. Eight more frames, about 0.27 s, outlast the 0.2 s blend from the breath,
    // and the weights are then those of the flight state.
    source->clips["movement_jump_fly"] = {5.0f, {1, 1, 1}, {}};
    source->character_state = 1;
    Frames(8);
    EXPECT_NEAR(movement.GetPinPositionDelta().z, 0.025f, 1e-6f);
    EXPECT_NEAR(movement.GetCameraPositionDelta().z, 0.2f, 1e-6f);
}

TEST_F(MovementTest, AQuickTurnDrivesTheLookLagToItsClampAndItSettlesAfterTheTurn)
{
    float yaw = 0.0f;
    float largest = 0.0f;
    for (int i = 0; i < 90; ++i) {
        // After 90 frames the yaw is 18 radians, nearly three full turns. The camera matrix
        // repeats every turn, so the run also passes the points where an angle read back from it
        // would wrap.
        yaw += 0.2f;  // 6 radians a second
        Turn(yaw);
        movement.AdvanceTime(1.0f / 30.0f);
        largest = std::max(largest, std::fabs(wsWeaponMovement::GetLookLagX()));
    }
    EXPECT_FLOAT_EQ(largest, 1.0f) << "the lag is clamped";
    EXPECT_TRUE(movement.IsViewChanged());
    // The camera matrix is not set again, so it keeps its last yaw for these 4 seconds and the lag
    // has nothing left to follow.
    for (int i = 0; i < 120; ++i) movement.AdvanceTime(1.0f / 30.0f);
    EXPECT_NEAR(wsWeaponMovement::GetLookLagX(), 0.0f, 0.02f) << "back to rest once the camera stops";
    EXPECT_NEAR(wsWeaponMovement::GetLookLagY(), 0.0f, 1e-6f) << "no pitch, no vertical lag";
}

// BlendAimPose returns the centre's weight, and the rest goes to the two corners of the triangle
// that holds the point. For (0.5, 0) that is 0.5 for the centre and 0.25 each for right and down,
// since 0.25 x (1, 1) + 0.25 x (1, -1) = (0.5, 0).
TEST_F(MovementTest, TheAimPoseWeighsTheCornersOfItsTriangle)
{
    movement.SetAimPose(wsWeaponMovement::kPoseRight, VECTOR3(1, 0, 0), VECTOR3(0, 1, 0));
    movement.SetAimPose(wsWeaponMovement::kPoseDown, VECTOR3(0, -1, 0), VECTOR3(0, 0, 0));
    movement.SetAimPose(wsWeaponMovement::kPoseUp, VECTOR3(0, 1, 0), VECTOR3(0, 0, 0));
    movement.SetAimPose(wsWeaponMovement::kPoseLeft, VECTOR3(-1, 0, 0), VECTOR3(0, -1, 0));
    struct Case {
        float x, y;
        float centre;
        float px, py;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},     // the centre
        {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},     // the right pose's corner
        {1.0f, -1.0f, 0.0f, 0.0f, -1.0f},   // down
        {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},   // up
        {-1.0f, 1.0f, 0.0f, -1.0f, 0.0f},   // left
        {0.5f, 0.0f, 0.5f, 0.25f, -0.25f},  // half way to the right edge: right and down share
        {3.0f, 0.0f, 0.0f, 0.5f, -0.5f},    // clamped to the square
    };
    for (const Case& c : cases) {
        const float centre = movement.BlendAimPose(c.x, c.y, true);
        EXPECT_NEAR(centre, c.centre, 1e-5f) << c.x << "," << c.y;
        // The blended pose is added to the weapon's own offsets of 0.1 and -0.2, so even the
        // centre case, with no pose at all, does not read zero here.
        EXPECT_NEAR(movement.GetBasePositionOffset().x, c.px + 0.1f, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(movement.GetBasePositionOffset().y, c.py - 0.2f, 1e-5f) << c.x << "," << c.y;
    }
    // The camera's look lag leans the other way and less.
    EXPECT_NEAR(movement.BlendAimPose(-5.0f, 0.0f, false), 0.0f, 1e-5f);
}

TEST_F(MovementTest, TheAimPosesAreTheStepsFromEachMoveClipsPinToItsDefaultPlaceAndAMissingClipLeavesNone)
{
    source->clips["move_left"] = {1.0f, {-0.1f, 0.0f, 0.2f}, {0, 0, 0}};
    source->clips["move_up"] = {1.0f, {0.0f, 0.3f, 0.2f}, {0, 0, 0}};
    const VECTOR3 pin(0.05f, -0.1f, 0.4f);
    struct Case {
        const VECTOR3* pinDefault;
        int32_t pose;
        VECTOR3 position, rotation;
    };
    const VECTOR3 zero(0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        // The fake clip's rotation is its position: the rotation is the clip's own.
        {&pin, wsWeaponMovement::kPoseLeft, pin - VECTOR3(-0.1f, 0.0f, 0.2f), VECTOR3(-0.1f, 0.0f, 0.2f)},
        {&pin, wsWeaponMovement::kPoseUp, pin - VECTOR3(0.0f, 0.3f, 0.2f), VECTOR3(0.0f, 0.3f, 0.2f)},
        // No "move_right" or "move_down": at rest, not the pin's default place.
        {&pin, wsWeaponMovement::kPoseRight, zero, zero},
        {&pin, wsWeaponMovement::kPoseDown, zero, zero},
        // Without the pin's place the clip's pin is the pose.
        {nullptr, wsWeaponMovement::kPoseLeft, VECTOR3(-0.1f, 0.0f, 0.2f), VECTOR3(-0.1f, 0.0f, 0.2f)},
        {nullptr, wsWeaponMovement::kPoseDown, zero, zero},
    };
    for (const Case& c : cases) {
        // Fills the pose with a value no case expects, so a zero afterwards proves that measuring
        // cleared the pose instead of skipping it.
        movement.SetAimPose(c.pose, VECTOR3(9.0f, 9.0f, 9.0f), VECTOR3(9.0f, 9.0f, 9.0f));
        movement.MeasureAimPoses(0, c.pinDefault);
        const VECTOR3& position = movement.GetAimPosePosition(c.pose);
        const VECTOR3& rotation = movement.GetAimPoseRotation(c.pose);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(position[k], c.position[k], 1e-6f) << "pose " << c.pose << " axis " << k;
            EXPECT_NEAR(rotation[k], c.rotation[k], 1e-6f) << "pose " << c.pose << " axis " << k;
        }
    }
    // A full lean toward the missing right pose leaves the base offsets the weapon's own.
    movement.MeasureAimPoses(0, &pin);
    // The poses were measured again with the pin because the last case above measured them without
    // it. Had the missing right pose become the pin's default place, the offsets would read x =
    // 0.1 + 0.05 = 0.15 and z = 0.3 + 0.4 = 0.7.
    movement.BlendAimPose(-5.0f, -5.0f / 2.0f, false);
    EXPECT_NEAR(movement.GetBasePositionOffset().x, 0.1f, 1e-5f);
    EXPECT_NEAR(movement.GetBasePositionOffset().z, 0.3f, 1e-5f);
}

// The point (1, 1) gives the right pose its full weight and that pose turns by 1 in y, so the base
// rotation reads k + 0.05 directly. For 1280 x 720, k = 0.75 x 16/9, about 1.333.
TEST_F(MovementTest, TheScreenLeanStretchesByTheOutputsAspectAndAnOutputWithoutHeightStretchesNothing)
{
    movement.SetAimPose(wsWeaponMovement::kPoseRight, VECTOR3(0, 0, 0), VECTOR3(0, 1, 0));
    source->width = 800.0f;
    source->height = 600.0f;
    movement.BlendAimPose(1.0f, 1.0f, true);
    EXPECT_NEAR(movement.GetBaseRotationOffset().y, 1.0f + 0.05f, 1e-5f) << "k = 0.75 x 4/3 = 1";
    source->width = 1280.0f;
    source->height = 720.0f;
    movement.BlendAimPose(1.0f, 1.0f, true);
    EXPECT_NEAR(movement.GetBaseRotationOffset().y, 0.75f * 1280.0f / 720.0f + 0.05f, 1e-5f);
    // Dividing the width by this height would give infinity, which would then spread into the
    // rotation. The finite check catches that apart from the fallback's value.
    source->height = 0.0f;
    movement.BlendAimPose(1.0f, 1.0f, true);
    EXPECT_TRUE(std::isfinite(movement.GetBaseRotationOffset().y));
    EXPECT_NEAR(movement.GetBaseRotationOffset().y, 1.0f + 0.05f, 1e-5f) << "no output yet: k = 1";
}

// UpdateOffsets is called directly, without AdvanceTime. The 150 steps make 5 seconds, long enough
// for the easing to come within 0.01 of its target: 1.0 at speed 5, then 0.4 at speed 1.
TEST_F(MovementTest, TheRunFactorEasesTowardsTheOwnersPace)
{
    source->owner_speed = 5.0f;
    for (int i = 0; i < 150; ++i) movement.UpdateOffsets(1.0f / 30.0f, 0.0f, 0, false);
    EXPECT_NEAR(movement.GetRunFactor(), 1.0f, 0.01f);
    source->owner_speed = 1.0f;
    for (int i = 0; i < 150; ++i) movement.UpdateOffsets(1.0f / 30.0f, 0.0f, 0, false);
    EXPECT_NEAR(movement.GetRunFactor(), 0.4f, 0.01f);
    const float before = movement.GetRunFactor();
    movement.UpdateOffsets(0.0f, 0.0f, 0, false);
    EXPECT_EQ(movement.GetRunFactor(), before) << "a paused frame does not move it";
}

// Adds nothing of its own; the tests need it only as a carrier for the offsets inherited from the
// base.
class OffsetMode : public wsModeBase {};

TEST_F(MovementTest, AnOffsetModeBlendsTheRootFromWhereItWasAndTheSameOffsetsDoNotRestart)
{
    OffsetMode aim;
    aim.SetPosOffset(0.0f, -0.1f, 0.2f);
    // The root is moved before the mode is set, because the blend starts from where the weapon
    // stood then. Half way from x = 1 to the x = 3 passed in below gives 2.
    source->root.SetTranslation(VECTOR3(1.0f, 0.0f, 0.0f));
    movement.SetOffsetMode(0.4f, &aim);
    EXPECT_FLOAT_EQ(movement.GetBlendRemaining(), 0.4f);
    MATRIX4 root;
    mtIdentity(root);
    root.SetTranslation(VECTOR3(3.0f, 0.0f, 0.0f));
    movement.ApplyOffsetBlend(root, 0.2f);
    EXPECT_NEAR(root.GetTranslation().x, 2.0f, 1e-5f) << "half the time, half the way (smooth step at 0.5)";
    EXPECT_FLOAT_EQ(movement.GetBlendRemaining(), 0.2f);

    movement.SetOffsetMode(0.4f, &aim);
    EXPECT_FLOAT_EQ(movement.GetBlendRemaining(), 0.2f) << "the same offsets do not restart the blend";
    VECTOR3 position;
    movement.GetPositionOffset(position);
    EXPECT_NEAR(position.z, 0.2f, 1e-6f) << "the mode's offsets place the weapon";

    movement.SetOffsetMode(0.3f, nullptr);
    EXPECT_FLOAT_EQ(movement.GetBlendRemaining(), 0.3f) << "back to the base offsets blends again";
    // The first call uses up the whole 0.3 s. The second one runs with no blend time left and must
    // leave the root where it is.
    mtIdentity(root);
    movement.ApplyOffsetBlend(root, 0.3f);
    movement.ApplyOffsetBlend(root, 0.3f);
    EXPECT_NEAR(root.GetTranslation().x, 0.0f, 1e-5f) << "at the end the root is its own";
}

// The input speed would pick the run and the breath clip would give a delta of 1, so both checks
// hold only if the frames are skipped for a holder who is not the local player.
TEST_F(MovementTest, NothingMovesForAWeaponThatNoLocalPlayerHolds)
{
    source->local = false;
    source->input_speed = 3.0f;
    source->clips["movement_breath"] = {2.0f, {1, 1, 1}, {}};
    Frames(5);
    EXPECT_EQ(movement.GetState(), wsWeaponMovement::kBreath);
    EXPECT_EQ(movement.GetPinPositionDelta().x, 0.0f);
}

}  // namespace
}  // namespace tvk::test
