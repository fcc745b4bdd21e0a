// The actor controller's frame: jumps, landings and their step volumes, footsteps, root motion,
// the capsule in and out of the physics world, moves the physics character refuses, death, and
// where a hit counts as special.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <numbers>

#include "controllers/ControllerFixture.h"
#include "foundation/CRC32.h"
#include "objects/DamageInfo.h"
#include "physics/PhyCharacter.h"

namespace tvk::test {
namespace {

// Runs one walking actor's controller through single frames or runs of frames and checks what
// comes out: the character state, the recorded steps, the positions and the physics capsule. In
// these tests state 2 is a capsule waiting to land, 0 one standing on the ground, and -1 one out
// of the physics world. Most tests settle the capsule first, so that steps recorded while it comes
// to rest are not counted. The last test needs no actor, since it calls a static function with
// made-up bone frames.
constexpr float kFramePi = std::numbers::pi_v<float>;
constexpr float kFrameStep = 1.0f / 30.0f;

class ControllerFrameTest : public ::testing::Test {
protected:
    ControllerFrameTest() : actor(fixture.AddActor(1)), controller(fixture.ControllerOf(*actor)) {}

    // The capsule's vertical speed.
    float VerticalSpeed() { return actor->GetPhyCharacter().GetBody()->getLinearVelocity().y(); }
    // Lets the capsule settle on the floor at the origin.
    void Settle()
    {
        // Thirty frames are run before the record is cleared; the other way round, a landing
        // during the settling would leak into the test's own counts.
        fixture.Advance(*actor, 30);
        actor->steps.clear();
    }

    // Declared first, so it is built before the two members below, which the constructor takes
    // from it. Moving it down would have them initialised from an unbuilt fixture.
    ControllerFixture fixture;
    // A test may point this at another actor, and Settle then follows it; the reference below
    // cannot be rebound and stays with the first actor.
    SteppingActor* actor;
    WalkingController& controller;
};

TEST_F(ControllerFrameTest, AJumpRequestLiftsExactlyThreeMovesAndSprintingSuppressesIt)
{
    Settle();
    struct Case {
        bool sprint;
        int lifts;
    };
    // Nothing in the loop ends the walk or the sprint, so the standing jump has to come first.
    for (const Case& c : {Case{false, 3}, Case{true, 0}}) {
        if (c.sprint) {
            ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
            ASSERT_TRUE(controller.Sprint());
            ASSERT_TRUE(controller.IsSprinting());
        }
        controller.TryJump();
        int lifts = 0;
        // Two frames more than the expected three lifts, so a fourth or fifth lift would be
        // counted too.
        for (int i = 0; i < 5; ++i) {
            const float before = VerticalSpeed();
            controller.AdvanceTime(kFrameStep);
            // Each frame is compared with its own start, so upward speed carried over from an
            // earlier lift does not count again. Only a gain of more than 2.0 within the frame
            // does.
            if (VerticalSpeed() - before > 2.0f) ++lifts;
        }
        EXPECT_EQ(lifts, c.lifts) << c.sprint;
        // The suppressed request is used up as well: it does not wait for the sprint to end.
        EXPECT_EQ(controller.GetJumpRequests(), 0) << c.sprint;
        Settle();
    }
}

TEST_F(ControllerFrameTest, LandingsStepAtTheVolumeOfTheFallAboveFourTenths)
{
    Settle();
    struct Case {
        float fall;
        bool step;
        float volume;
    };
    // The volumes fit (|fall| - 0.2) * 100, capped at 100: 0.5 gives 30, 0.8 gives 60, and 1.5
    // would give 130 but stops at 100. A fall of 0.3 stays below the threshold and is silent. The
    // negative case shows that the size of the height difference counts, not its sign.
    for (const Case& c : {Case{0.3f, false, 0.0f}, Case{0.5f, true, 30.0f}, Case{1.5f, true, 100.0f},
                          Case{0.8f, true, 60.0f}, Case{-0.5f, true, 30.0f}}) {
        actor->steps.clear();
        const float height = controller.GetPosition().y;
        // The fall is staged: the capsule stays on the floor, and only the state and the reference
        // height say that it comes from above. The next move finds the ground and takes the
        // difference as the fall.
        controller.SetCharacterState(2);
        controller.SetFallReferenceHeight(height + c.fall);
        controller.AdvanceTime(kFrameStep);
        // The landing ends the waiting state even when the fall is too small to be heard.
        EXPECT_EQ(controller.GetCharacterState(), 0) << c.fall;
        ASSERT_EQ(actor->steps.size(), c.step ? 1u : 0u) << c.fall;
        if (!c.step) continue;
        EXPECT_TRUE(actor->steps[0].landing) << c.fall;
        EXPECT_NEAR(actor->steps[0].volume, c.volume, 0.01f) << c.fall;
        EXPECT_FLOAT_EQ(actor->GetActualStepVolume(), 100.0f) << "back to normal after the step";
    }
}

TEST_F(ControllerFrameTest, AFreshCapsuleLandsOnItsFirstMoveWithTheDropSinceItWasAdded)
{
    // The height is set before the capsule is added, because adding it takes the current height as
    // the reference for the fall.
    controller.SetPosition(VECTOR3(0.0f, 2.0f, 0.0f), false);
    controller.AddBoundingCapsuleToPhysics();
    EXPECT_EQ(controller.GetCharacterState(), 2);
    EXPECT_FLOAT_EQ(controller.GetFallReferenceHeight(), 2.0f);
    // Moves the physics character behind the controller's back, so the reference stays at 2.0. The
    // drop is 2.0 - 1.2 = 0.8, which gives the volume 60 expected below.
    actor->GetPhyCharacter().SetPosition(VECTOR3(0.0f, 1.2f, 0.0f));
    controller.AdvanceTime(kFrameStep);
    ASSERT_EQ(actor->steps.size(), 1u);
    EXPECT_TRUE(actor->steps[0].landing);
    EXPECT_NEAR(actor->steps[0].volume, 60.0f, 0.01f);
    EXPECT_EQ(controller.GetCharacterState(), 0);
}

// A capsule out of the physics world cannot move: its answer carries no position or ground state.
TEST_F(ControllerFrameTest, AMoveThePhysicsRefusesKeepsThePositionAndTheState)
{
    Settle();
    const VECTOR3 at(3.0f, 0.0f, 5.0f);
    controller.SetPosition(at, false);
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    // Sets up a landing that would be heard, 1.0 above the floor, so an empty step list shows that
    // the refused move was not taken for one.
    controller.SetCharacterState(2);
    controller.SetFallReferenceHeight(at.y + 1.0f);
    // Taken out directly, not through the controller, whose own removal would set the state to -1.
    // The controller still believes in its capsule and tries to move it.
    actor->GetPhyCharacter().RemoveFromWorld();
    controller.AdvanceTime(kFrameStep);
    EXPECT_EQ(controller.GetPosition().x, at.x);
    EXPECT_EQ(controller.GetPosition().y, at.y);
    EXPECT_EQ(controller.GetPosition().z, at.z);
    EXPECT_EQ(controller.GetCharacterState(), 2);
    EXPECT_TRUE(actor->steps.empty()) << "no landing";
    EXPECT_EQ(actor->GetPosition().x, at.x);
}

TEST_F(ControllerFrameTest, AStepNeedsTheIntervalAndThreeTenthsOfMovement)
{
    Settle();
    // Turning on the spot: no steps, standing or walking in place.
    for (int i = 0; i < 60; ++i) {
        // The turn is relative to the current yaw, so the target keeps running ahead and the actor
        // goes on turning.
        controller.Turn(controller.GetYaw() + 0.2f);
        fixture.Advance(*actor, 1);
    }
    EXPECT_TRUE(actor->steps.empty());
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    // Holds the horizontal velocity at zero while the walk stays requested, so time passes without
    // distance and only the movement condition can hold the step back.
    controller.ForceXZVelocity(true, 0.0f, 0.0f);
    fixture.Advance(*actor, 60);
    EXPECT_TRUE(actor->steps.empty()) << "the interval passed, the actor did not move";
    controller.ForceXZVelocity(false, 0.0f, 0.0f);
    // Walking: one step per second of the actor's interval once it moved far enough.
    fixture.Advance(*actor, 95);
    // At thirty frames a second, 95 frames are a little over three seconds; asking for two steps
    // leaves room for getting under way.
    ASSERT_GE(actor->steps.size(), 2u);
    for (const auto& step : actor->steps) {
        EXPECT_FALSE(step.landing);
        EXPECT_EQ(step.volume, actor->GetStepVolume(csControllerActor::kStepWalk));
    }
}

// A walking actor steps while its walking clip plays, and not while a jump, a transition or a special
// clip plays over it (each played again every frame, so that it never ends).
TEST_F(ControllerFrameTest, NoStepsWhileAJumpATransitionOrASpecialClipPlays)
{
    Settle();
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    asActorAnimationMixer* mixer = actor->GetAnimationMixer();
    struct Case {
        const char* category;  // the clip played over the walk; null for none
        bool steps;
    };
    // The bare walk comes last as the control: the same 90 frames do give steps when nothing plays
    // over it.
    for (const Case& c : {Case{"jump", false}, Case{"transition", false}, Case{"special", false}, Case{nullptr, true}}) {
        const int32_t category = c.category ? fixture.descriptor->GetCategoryIndex(c.category) : -1;
        const int32_t clip = category >= 0 ? fixture.descriptor->GetRandomAnimationIndex(1, &category) : -1;
        // Stops the test if the fixture has no clip of the category; otherwise the case would run
        // as a bare walk.
        ASSERT_EQ(clip >= 0, c.category != nullptr) << c.category;
        actor->steps.clear();
        for (int i = 0; i < 90; ++i) {
            if (clip >= 0) {
                ASSERT_TRUE(mixer->PlayAnimationF(asAnimationMixer::AM_SLAVE, clip));
            }
            fixture.Advance(*actor, 1);
        }
        EXPECT_EQ(!actor->steps.empty(), c.steps) << (c.category ? c.category : "the walk");
        // The actor still counts as moving in every case, so the silence does not come from a walk
        // that ended.
        EXPECT_TRUE(controller.IsMoving());
    }
}

TEST_F(ControllerFrameTest, APendingStepEventIsDeliveredAloneOnTheNextFrame)
{
    Settle();
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    // The event is handed over by address and the same address is expected back, so it has to
    // outlive the frame that delivers it.
    AnimationEventData event;
    controller.DoStepEvent(&event);
    EXPECT_TRUE(controller.HasPendingStepEvent());
    controller.AdvanceTime(kFrameStep);
    ASSERT_EQ(actor->step_events.size(), 1u);
    EXPECT_EQ(actor->step_events[0], &event);
    EXPECT_FALSE(controller.HasPendingStepEvent());
    controller.DoStepEvent(&event);
    controller.ResetState(false);
    EXPECT_FALSE(controller.HasPendingStepEvent()) << "a reset drops it";
}

// The capsule walks at the speed the state asks for (the bot walk speed, 1.3), along the heading.
TEST_F(ControllerFrameTest, AWalkingActorMovesAtTheBotWalkSpeedAlongItsHeading)
{
    Settle();
    const float yaw = 0.5f;
    controller.SetYaw(yaw, false);
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    fixture.Advance(*actor, 15);  // under way
    const VECTOR3 start = controller.GetPosition();
    fixture.Advance(*actor, 60);
    const VECTOR3 moved = controller.GetPosition() - start;
    // Sixty frames at thirty a second are two seconds, hence the division by 2.
    const float speed = std::sqrt(moved.x * moved.x + moved.z * moved.z) / 2.0f;
    EXPECT_NEAR(speed, 1.3f, 1.3f * 0.05f);
    // Yaw 0 faces +Z and a positive yaw turns towards +X, so x comes first in atan2.
    EXPECT_NEAR(std::atan2(moved.x, moved.z), yaw, 0.02f);
    EXPECT_EQ(actor->GetPosition().x, controller.GetPosition().x) << "the actor follows";
    EXPECT_EQ(actor->GetPosition().z, controller.GetPosition().z);
    // Stopping stops the capsule.
    ASSERT_TRUE(controller.Stop());
    // Ten frames to come to rest; only the drift over the next thirty is judged.
    fixture.Advance(*actor, 10);
    const VECTOR3 stopped = controller.GetPosition();
    fixture.Advance(*actor, 30);
    EXPECT_NEAR(controller.GetPosition().x, stopped.x, 0.02f);
    EXPECT_NEAR(controller.GetPosition().z, stopped.z, 0.02f);
    RecordProperty("walked_per_second", std::to_string(speed));
}

TEST_F(ControllerFrameTest, TheCapsuleLeavesAndReentersThePhysicsWorld)
{
    controller.RemoveBoundingCapsuleFromPhysics();
    EXPECT_EQ(controller.GetCharacterState(), -1);
    EXPECT_FALSE(controller.IsCapsuleInPhysics());
    EXPECT_TRUE(actor->GetPhyCharacter().IsSuspended());
    const VECTOR3 before = controller.GetPosition();
    // The request is accepted even without a capsule, so the unchanged position below is not due
    // to a refused walk.
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    fixture.Advance(*actor, 10);
    EXPECT_EQ(controller.GetPosition().z, before.z) << "out of the world the capsule does not move";
    controller.AddBoundingCapsuleToPhysics();
    // Coming back gives 2, not the state from before the removal: the next move has to find the
    // ground again.
    EXPECT_EQ(controller.GetCharacterState(), 2);
    EXPECT_FALSE(actor->GetPhyCharacter().IsSuspended());
    // Switching collision off and on takes the same way through the states as removing and adding
    // the capsule.
    controller.EnableCollision(false);
    EXPECT_FALSE(controller.IsCollisionEnabled());
    EXPECT_EQ(controller.GetCharacterState(), -1);
    controller.EnableCollision(true);
    EXPECT_EQ(controller.GetCharacterState(), 2);
}

TEST_F(ControllerFrameTest, RootMotionWithAZeroWorldStepMovesNothing)
{
    // Has to be set before the actor is added; the one from the constructor was made without it,
    // so a second actor is needed.
    fixture.pin_pos_mixers = true;
    actor = fixture.AddActor(2, INPUT_AI, VECTOR3(4.0f, 0.0f, 0.0f));
    // Hides the member of the same name, which still refers to the first actor.
    WalkingController& controller = fixture.ControllerOf(*actor);
    Settle();
    asActorAnimationMixer* mixer = actor->GetAnimationMixer();
    ASSERT_TRUE(mixer->GetPinPos());
    // Set to zero only after settling, which needs time to pass. A displacement divided by this
    // step would be infinite or NaN, which the finiteness check below would catch.
    fixture.scene.world.GetClock().SetTimeDelta(0.0f);
    ASSERT_EQ(csControllerActor::WorldTimeStep(), 0.0f);
    const VECTOR3 before = controller.GetPosition();
    MATRIX4 root = actor->GetCurrentMatrix();
    // Puts the clip's root 2 units ahead of the controller, so there is root motion waiting to be
    // applied.
    root.SetTranslation(before + VECTOR3(2.0f, 0.0f, 0.0f));
    mixer->SetRootMatrix(root);
    EXPECT_TRUE(controller.MixerCanComputePinPosOnly());
    controller.AfterAdvanceTime();
    EXPECT_TRUE(std::isfinite(controller.GetPosition().x));
    EXPECT_NEAR(controller.GetPosition().x, before.x, 1e-4f);
    EXPECT_NEAR(actor->GetPosition().x, before.x, 1e-4f);
    EXPECT_FALSE(csControllerActor::MixerFlag()) << "set only during the mixer's zero advance";
    // Pinned positions alone are not enough: without their collision the mixer may not take this
    // path.
    controller.SetPinPosCollision(false);
    EXPECT_FALSE(controller.MixerCanComputePinPosOnly());
}

TEST_F(ControllerFrameTest, ADeathWithoutAZoneClipEndsInTheRagdollAtOnce)
{
    DamageInfo hit;
    hit.SetSpecialHit(csControllerActor::kSpecialHitGenitals);  // no "genitals" death clip
    controller.AnimationDie(hit);
    // No frame has been advanced yet, so the state changes within the call itself.
    EXPECT_EQ(controller.GetCharacterState(), -1);
    EXPECT_FALSE(controller.IsCapsuleInPhysics());
    EXPECT_EQ(controller.GetMovementType(), MT_STAND);
}

TEST_F(ControllerFrameTest, ANeckDeathPlaysItsClipAndEndsInTheRagdoll)
{
    Settle();
    DamageInfo hit;
    hit.SetSpecialHit(csControllerActor::kSpecialHitNeckUp);
    controller.AnimationDie(hit);
    EXPECT_TRUE(controller.IsPlayingSpecialDeath()) << fixture.PlayingCategories(*actor) << " "
                                                   << actor->GetAnimationMixer()->GetPlayingAnimationIndex();
    EXPECT_NE(controller.GetCharacterState(), -1) << "the clip plays first";
    int frames = 0;
    // The limit of 60 frames makes a clip that never ends fail the test instead of hanging it.
    while (controller.GetCharacterState() != -1 && frames < 60) {
        fixture.Advance(*actor, 1);
        ++frames;
    }
    EXPECT_EQ(controller.GetCharacterState(), -1);
    // More than three frames show that the clip really ran before the ragdoll took over.
    EXPECT_GT(frames, 3);
}

// Special hits judged in the bone's own frame (its axes those of the rotation).
TEST(ControllerSpecialHits, HitsAtThePelvisHeadAndSpineGetTheirCodes)
{
    // Without rotation the bone's axes are the world's, so the offsets below can be read directly
    // as bone coordinates.
    const QUAT none(0.0f, 0.0f, 0.0f, 1.0f);
    const VECTOR3 bone(1.0f, 1.0f, 1.0f);
    const VECTOR3 back(0.0f, 0.0f, -1.0f);
    const VECTOR3 front(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* bone;
        VECTOR3 offset;
        VECTOR3 direction;
        int code;
    };
    // Code 8 needs a hit near the pelvis or a thigh, on the negative X side and going towards -Z:
    // (-0.2, -0.1, 0) is 0.224 away and counts, 0.3 does not. For the head (negative X) and the
    // spine (a cone around positive X) the sign of Y chooses: above gives 9, below gives 10.
    // Everything else gives 0.
    const Case cases[] = {
        {"Bip01 Pelvis", VECTOR3(-0.1f, 0.0f, 0.0f), back, 8},
        {"Bip01 L Thigh", VECTOR3(-0.2f, -0.1f, 0.0f), back, 8},
        {"Bip01 R Thigh", VECTOR3(-0.3f, 0.0f, 0.0f), back, 0},  // beyond 0.25 of the pelvis
        {"Bip01 Pelvis", VECTOR3(-0.1f, 0.0f, 0.0f), front, 0},
        {"Bip01 Pelvis", VECTOR3(0.1f, 0.0f, 0.0f), back, 0},
        {"Bip01 Head", VECTOR3(-0.1f, 0.05f, 0.0f), front, 9},
        {"Bip01 Head", VECTOR3(-0.1f, -0.05f, 0.0f), front, 10},
        {"Bip01 Head", VECTOR3(0.1f, 0.05f, 0.0f), front, 0},
        {"Bip01 Spine1", VECTOR3(0.95f, 0.1f, 0.2f), front, 9},
        {"Bip01 Spine1", VECTOR3(0.95f, -0.1f, 0.2f), front, 10},
        {"Bip01 Spine1", VECTOR3(0.95f, 0.1f, -0.2f), front, 0},  // inside the cone, on the negative Z side
        {"Bip01 Spine1", VECTOR3(0.5f, 0.1f, 0.5f), front, 0},    // outside the cone
        {"Bip01 L Hand", VECTOR3(-0.1f, 0.0f, 0.0f), back, 0},
        {"Bip01 Head", VECTOR3(0.0f, 0.0f, 0.0f), front, 0},      // exactly at the bone
        {"Bip01 Spine1", VECTOR3(0.0f, 0.0f, 0.0f), front, 0},
        {"Bip01 Pelvis", VECTOR3(0.0f, 0.0f, 0.0f), back, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csControllerActor::SpecialHitCodeAt(CalcStringCRC32(c.bone), bone, none, bone + c.offset, c.direction),
                  c.code)
            << c.bone << " " << c.offset.x << "," << c.offset.y << "," << c.offset.z;
    // So close to a bone at the origin that the offset's length underflows: no side to judge either.
    const VECTOR3 origin(0.0f, 0.0f, 0.0f);
    // The square of 1e-23 is 1e-46, below the smallest float, so the length comes out as zero
    // though the offset is not. The bone must be at the origin: added to 1.0, such an offset would
    // vanish by rounding.
    for (const char* name : {"Bip01 Head", "Bip01 Spine1", "Bip01 Pelvis"})
        EXPECT_EQ(csControllerActor::SpecialHitCodeAt(CalcStringCRC32(name), origin, none, VECTOR3(-1e-23f, 1e-23f, 1e-23f),
                                                      back),
                  0)
            << name;
    // The frame turns with the bone: a quarter turn about Y makes the bone's X axis point along -Z.
    const QUAT quarter(VECTOR3(0.0f, 1.0f, 0.0f), kFramePi / 2);
    const VECTOR3 x = quarter * VECTOR3(1.0f, 0.0f, 0.0f);
    // Here x is (0, 0, -1), so the hit lies at world offset (0, 0.05, 0.1). In the bone's frame
    // that is (-0.1, 0.05, 0), the same as the first head case, hence 9; read in world axes, its X
    // would be 0.
    EXPECT_EQ(csControllerActor::SpecialHitCodeAt(CalcStringCRC32("Bip01 Head"), bone, quarter, bone - x * 0.1f +
                                                                                                    VECTOR3(0, 0.05f, 0),
                                                  front),
              9);
}

}  // namespace
}  // namespace tvk::test
