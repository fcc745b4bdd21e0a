// The use of an AI point by a bot on the real AI controller: the sequence the action-point
// behaviour drives (enter, move in, in position, leave), the walked move-in onto the enter position
// and facing, a stall, a walk without speed, the direction of the enter transition, a facing that
// has no horizontal part, the animated move-in's windows, path points and spawning.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/asAnimationInstance.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"

namespace tvk::test {
namespace {

// Drives complete uses of a point by a real character with its bot and AI controller. A test
// places the point, calls Enter or Spawn, and then advances in fixed steps while the point goes
// from preparing through moving in to in position, recording its script events on the way. The
// first update after Enter only prepares the move, and the next one works out its duration, so
// tests take two steps before they read it. ResetBot ends a use and makes the point free for the
// next.
constexpr float kPi = 3.14159265f;

class AIPointUseTest : public ::testing::Test {
protected:
    // "Actions" stays 0: the descriptor names no action positions, so the points enter in none.
    ~AIPointUseTest() override { AIActionPointStages::Destroy(); }

    // Cosine of the angle between the character's facing and the wanted one, seen from above:
    // height is ignored and neither vector needs unit length. It is 1 for the same direction and
    // -1 for the opposite one. Both need a horizontal part, or the division is by zero.
    float FacingCosine(const VECTOR3& wanted) const
    {
        const VECTOR3 facing = rig.actor->GetDirection();
        return (facing.x * wanted.x + facing.z * wanted.z) /
               std::sqrt((facing.x * facing.x + facing.z * facing.z) * (wanted.x * wanted.x + wanted.z * wanted.z));
    }

    // Declared before the point, so the world in the rig outlives a point that may still be in its
    // advance list when a test ends.
    PointUseRig rig;
    UsePoint<AIPointBase> point;
};

TEST_F(AIPointUseTest, AWalkedUseGoesThroughItsStagesWithItsEventsAndEndsOnThePointAndFacing)
{
    // Three metres straight ahead with a quarter turn, so the use has both to move and to turn the
    // character.
    PlacePoint(point, 0.0f, 3.0f, kPi / 2.0f);
    // The character must already be walking when the move-in begins, because the duration comes
    // from its current movement speed. Standing, it would get the fixed 0.01 s.
    ASSERT_TRUE(rig.AI().Move(MT_WALK, MDT_FORWARD, 0));
    // Read before Enter, since the point holds the factor at 0 during the walk and has to restore
    // exactly this value.
    const float speed_factor = rig.AI().GetSpeedKoef();
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    EXPECT_EQ(point.GetBot(), &rig.bot);
    EXPECT_EQ(point.GetUseStage(), AIPointBase::kUsePreparing);
    EXPECT_TRUE(rig.scene.world.IsObjectInAdvanceTime(&point));
    EXPECT_EQ(point.events, (std::vector<std::string>{"OnEnter"}));

    rig.Step(point);
    EXPECT_EQ(point.GetUseStage(), AIPointBase::kUseMovingIn) << "the first update prepares the way in";
    EXPECT_FALSE(point.IsAnimatedMoveIn()) << "the descriptor has no transition into the cover stage";
    rig.Step(point);
    EXPECT_NEAR(point.GetMoveDuration(), 3.0f / 1.3f, 1e-3f) << "3 m at the walking speed";
    EXPECT_EQ(rig.AI().GetSpeedKoef(), 0.0f) << "the point, not the controller, moves the character";
    // The step of one second still places the character by the time before it. Only the next step
    // shows the distance for 1 s plus one step, so the character trails the clock by one update.
    rig.Step(point, 1.0f);
    rig.Step(point);
    EXPECT_NEAR(rig.HorizontalDistanceTo(point), 3.0f - (1.0f + PointUseRig::kStep) * 1.3f, 1e-3f)
        << "placed along the line by the time elapsed before the step";

    // About 1.3 s of the 2.3 s walk are left, well inside the limit of 5 s.
    const float taken = rig.StepUntilInPosition(point, 5.0f);
    ASSERT_GT(taken, 0.0f);
    EXPECT_TRUE(point.IsInPosition());
    EXPECT_LT(rig.HorizontalDistanceTo(point), 1e-3f);
    // A cosine of 0.99 allows about 8 degrees of error.
    EXPECT_GE(FacingCosine(point.GetDirection()), 0.99f) << "turned to the point's facing";
    EXPECT_EQ(rig.AI().GetStage(), ST_FIRST_COVER) << "in the point's stage";
    EXPECT_EQ(rig.AI().GetMovementType(), MT_STAND);
    EXPECT_EQ(rig.AI().GetSpeedKoef(), speed_factor) << "the speed factor is given back";
    EXPECT_EQ(point.events, (std::vector<std::string>{"OnEnter", "OnInPosition"}));

    point.ResetBot();
    EXPECT_TRUE(point.IsFree());
    EXPECT_EQ(point.GetUseStage(), AIPointBase::kUsePreparing);
    EXPECT_EQ(point.events.back(), "OnLeave");
    // Reads as an implication: if the point allows camera sync, it must be enabled again after the
    // release.
    EXPECT_TRUE(rig.AI().IsCameraSyncEnabled() || !point.getAllowCameraSync());
    point.AdvanceTime(PointUseRig::kStep);
    EXPECT_FALSE(rig.scene.world.IsObjectInAdvanceTime(&point)) << "the first update after the release leaves";
}

TEST_F(AIPointUseTest, AWalkWithoutSpeedLastsOneHundredthOfASecondAndPlacesTheCharacterAtOnce)
{
    // No Move call comes before Enter, so the movement speed is 0 and two metres divided by it
    // would give no usable duration.
    PlacePoint(point, 2.0f, 0.0f, 0.0f);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    rig.Step(point);
    ASSERT_EQ(point.GetUseStage(), AIPointBase::kUseMovingIn);
    // This one step works out the duration, passes its end and puts the character on the point.
    rig.Step(point);
    EXPECT_FLOAT_EQ(point.GetMoveDuration(), 0.01f) << "standing: movement speed 0";
    EXPECT_TRUE(point.IsInPosition()) << "a step longer than the walk ends it at its first step";
    EXPECT_LT(rig.HorizontalDistanceTo(point), 1e-3f);
}

TEST_F(AIPointUseTest, ACharacterThatMakesNoProgressIsInPositionAfterTwoSeconds)
{
    PlacePoint(point, 0.0f, 3.0f, 0.0f);
    ASSERT_TRUE(rig.AI().Move(MT_WALK, MDT_FORWARD, 0));
    // Small but not zero, so the fixed duration for a standing character does not apply. At 1.3
    // m/s times 0.0001 the character covers about 0.26 mm in two seconds, which counts as no
    // progress.
    const float speed_factor = 1e-4f;
    rig.AI().SetSpeedKoef(speed_factor);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    const float taken = rig.StepUntilInPosition(point, 5.0f);
    EXPECT_GT(taken, 2.0f);
    // The margin above two seconds leaves room for the preparing update and for time advancing in
    // whole steps.
    EXPECT_LT(taken, 2.2f);
    EXPECT_GT(rig.HorizontalDistanceTo(point), 2.9f) << "declared in position where it stalled";
    EXPECT_EQ(rig.AI().GetStage(), ST_FIRST_COVER);
    EXPECT_EQ(rig.AI().GetSpeedKoef(), speed_factor) << "the speed held at 0 for the walk is given back";
}

TEST_F(AIPointUseTest, TheEnteringDirectionFollowsTheAngleToTheWayInAndItsSide)
{
    // The character faces +z; the point's facing at the given yaw is the way it must face.
    struct Case {
        float degrees;
        eMoveDirectionType expected;
    };
    // The limits lie at 45 and 135 degrees, each tried one degree to either side on the right: 44
    // is forward, 46 and 134 are the 90 degree strafe, 136 is the 135 degree one. A negative angle
    // picks the left side. Exactly 180 has no side of its own and goes left.
    const Case cases[] = {{0.0f, MDT_FORWARD},          {44.0f, MDT_FORWARD},         {46.0f, MDT_STRAFERIGHT90},
                          {-46.0f, MDT_STRAFELEFT90},   {90.0f, MDT_STRAFERIGHT90},   {134.0f, MDT_STRAFERIGHT90},
                          {136.0f, MDT_STRAFERIGHT135}, {-136.0f, MDT_STRAFELEFT135}, {180.0f, MDT_STRAFELEFT135}};
    for (const Case& c : cases) {
        PlacePoint(point, 0.0f, 3.0f, c.degrees * kPi / 180.0f);
        // Entering again with the same bot takes the new facing over, so no release is needed
        // between the cases.
        point.Enter(&rig.bot, nullptr, MDT_FORWARD);
        EXPECT_EQ(point.GetEnteringDirection(), c.expected) << c.degrees;
    }
    // Without "use direction" the way in is the way to the point.
    point.use_direction = false;
    // No new Enter is needed: the direction is worked out from where the point is now. At x = -3
    // it lies 90 degrees to the left, and at z = -3 straight behind, which goes left as 180 does
    // above.
    PlacePoint(point, -3.0f, 0.0f, 0.0f);
    EXPECT_EQ(point.GetEnteringDirection(), MDT_STRAFELEFT90);
    PlacePoint(point, 0.0f, -3.0f, 0.0f);
    EXPECT_EQ(point.GetEnteringDirection(), MDT_STRAFELEFT135);
}

TEST_F(AIPointUseTest, WithoutUseDirectionTheFacingIsTheWayToThePointAndOnThePointTheCharactersOwn)
{
    point.use_direction = false;
    // The way is (3, 4) with length 5, which gives the facing (0.6, 0.8). The point's own yaw of
    // half a turn would give z = -1, so using it by mistake would show.
    PlacePoint(point, 3.0f, 4.0f, kPi);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    EXPECT_NEAR(point.GetTargetFacing().x, 0.6f, 1e-5f);
    EXPECT_NEAR(point.GetTargetFacing().z, 0.8f, 1e-5f);
    point.ResetBot();

    // Standing on the point there is no way to it: the character keeps facing as it does.
    const float yaw = -0.7f;
    // Exactly on the point, so the vector to it has no length and no direction can be taken from
    // it.
    rig.Place(3.0f, 4.0f, yaw);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    EXPECT_NEAR(mtGetYawFromDirVector(point.GetTargetFacing()), yaw, 1e-4f);
    EXPECT_EQ(point.GetEnteringDirection(), MDT_FORWARD);
    ASSERT_GT(rig.StepUntilInPosition(point, 1.0f), 0.0f);
    EXPECT_NEAR(rig.AI().GetYaw(), yaw, 1e-4f);

    // A facing without a horizontal part is reached at once, and nothing turns.
    point.SetTargetFacing(VECTOR3(0.0f, 0.0f, 0.0f));
    // False means there is nothing left to turn. A zero vector has no yaw, so the character must
    // keep the one it has.
    EXPECT_FALSE(point.AdvanceRotating(PointUseRig::kStep, 1.0f));
    EXPECT_NEAR(rig.AI().GetYaw(), yaw, 1e-4f);
}

TEST_F(AIPointUseTest, AnAnimatedMoveInWithoutWindowsCorrectsPositionToSeventyAndFacingSixtyToNinetyPercent)
{
    PlacePoint(point, 0.5f, 0.0f, 0.0f);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    // Finishes the preparing stage; the walk it chose is then replaced by the animated move-in
    // started by hand below.
    rig.Step(point);
    // The standing clip (one second, no windows in its description) plays as if it were the enter
    // transition.
    asAnimationInstance* playing = rig.actor->GetAnimationMixer()->GetPlayingAnimation();
    ASSERT_NE(playing, nullptr);
    ASSERT_LT(rig.actor->GetAnimationMixer()->GetPlayingAnimationIndex(), 0x10000);
    // One second of clip at double speed lasts 0.5 s, so windows taken from the clip's length
    // without its speed would come out twice as long.
    playing->SetSpeed(2.0f);
    point.StartAnimatedMoveIn();
    // The first moving update sets up the windows from the playing clip. Of 0.5 s, moving ends at
    // 70 percent, 0.35 s, and turning runs from 60 to 90 percent, 0.3 s to 0.45 s.
    point.AdvanceMoving(PointUseRig::kStep);
    EXPECT_NEAR(point.GetMoveDuration(), 0.5f, 1e-4f) << "its length at its speed";
    EXPECT_FLOAT_EQ(point.GetMoveStart(), 0.0f);
    EXPECT_NEAR(point.GetMoveEnd(), 0.35f, 1e-4f);
    EXPECT_NEAR(point.GetTurnStart(), 0.3f, 1e-4f);
    EXPECT_NEAR(point.GetTurnEnd(), 0.45f, 1e-4f);
    // Capped at 30 steps, so a move-in that never ends fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 30 && !point.IsInPosition(); ++i) rig.Step(point);
    EXPECT_TRUE(point.IsInPosition());
    EXPECT_LT(rig.HorizontalDistanceTo(point), 0.11f);

    // An instance that does not advance counts as none playing: the move-in lasts 0.2 s.
    point.ResetBot();
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    rig.Step(point);
    // At speed 0 the clip's length divided by its speed has no finite value, hence the fixed
    // duration.
    rig.actor->GetAnimationMixer()->GetPlayingAnimation()->SetSpeed(0.0f);
    point.StartAnimatedMoveIn();
    point.AdvanceMoving(PointUseRig::kStep);
    EXPECT_FLOAT_EQ(point.GetMoveDuration(), 0.2f);
    // The windows must fit the short duration too: moving ends within it and has a start before
    // its end, or there would be no time to correct the position in.
    EXPECT_LE(point.GetMoveEnd(), 0.2f);
    EXPECT_LT(point.GetMoveStart(), point.GetMoveEnd());
}

TEST_F(AIPointUseTest, PathPointsAreEnteredFromHalfAMetreAndInPositionAtOnce)
{
    point.setDefaultEnterDistance(3.0f);
    EXPECT_FLOAT_EQ(point.GetEnterDistance(&rig.bot), 3.0f) << "no enter transition: the default";
    EXPECT_FLOAT_EQ(point.GetEnterDistance(nullptr), 3.0f);
    // The query makes the bot the user for a moment. If it stayed, a mere question about distance
    // would leave the point taken.
    EXPECT_TRUE(point.IsFree()) << "the query's borrowed user is given back";
    point.path_point = true;
    EXPECT_FLOAT_EQ(point.GetEnterDistance(&rig.bot), 0.5f);
    // 0.4 m lies inside the half metre. No step follows Enter, so both events have to come from
    // that call alone.
    PlacePoint(point, 0.0f, 0.4f, 0.0f);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    EXPECT_TRUE(point.IsInPosition());
    EXPECT_EQ(point.events, (std::vector<std::string>{"OnEnter", "OnInPosition"}));
}

TEST_F(AIPointUseTest, SpawnPutsTheCharacterIntoTheStageAtOnceAndALeaveKeepsItsActionPosition)
{
    PlacePoint(point, 5.0f, 5.0f, 1.0f);
    // A preset is put in first, so the -1 checked below can only come from Spawn.
    rig.bot.SetTransition(1, 1);
    point.Spawn(&rig.bot);
    EXPECT_TRUE(point.IsInPosition());
    EXPECT_EQ(rig.AI().GetStage(), ST_FIRST_COVER);
    EXPECT_EQ(rig.bot.GetTransitionMethod(), -1) << "the bot's transition preset is cleared";
    // The target is the point's own facing: for a yaw of 1 radian its x is sin(1), about 0.84.
    EXPECT_NEAR(point.GetTargetFacing().x, std::sin(1.0f), 1e-5f);
    EXPECT_EQ(point.events, (std::vector<std::string>{"OnEnter", "OnInPosition"}));

    // Starts from a position other than 255, so the value after the release shows that ResetBot
    // wrote the state.
    rig.AI().SetAnimState(AAS_ACTION_POS, 0);
    point.ResetBot();
    EXPECT_EQ(rig.AI().GetAnimState()[AAS_ACTION_POS], 255);
    EXPECT_TRUE(point.IsFree());

    // Entering with no bot releases the point.
    point.Spawn(nullptr);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    // Takes the same way out as a release: the user is gone and the last event is "OnLeave".
    point.Enter(nullptr, nullptr, MDT_FORWARD);
    EXPECT_TRUE(point.IsFree());
    EXPECT_EQ(point.events.back(), "OnLeave");
}

TEST_F(AIPointUseTest, AFrozenBotsPointWaitsAndACommandTimerEndsTheCommand)
{
    PlacePoint(point, 2.0f, 0.0f, 0.0f);
    point.Enter(&rig.bot, nullptr, MDT_FORWARD);
    rig.bot.Freeze();
    // Advances the point alone, so the bot's frozen state is the only thing that can hold the use
    // back.
    point.AdvanceTime(PointUseRig::kStep);
    EXPECT_EQ(point.GetUseStage(), AIPointBase::kUsePreparing) << "a frozen bot's use waits";
    rig.bot.Unfreeze();
    point.AdvanceTime(PointUseRig::kStep);
    EXPECT_EQ(point.GetUseStage(), AIPointBase::kUseMovingIn);

    point.ResetBot();
    // Spawn reaches the position without a walk, so the updates below have only the command timer
    // to run down.
    point.Spawn(&rig.bot);
    point.SendCommand(4);
    point.AcceptCommand(4);
    // Longer than one step but no longer than two, so the first update leaves the command running
    // and the second ends it.
    point.SetCommandTimer(0.05f);
    point.AdvanceTime(PointUseRig::kStep);
    EXPECT_EQ(point.GetRunningCommand(), 4);
    point.AdvanceTime(PointUseRig::kStep);
    EXPECT_EQ(point.GetRunningCommand(), 0) << "the timer ran out";
    // The timer stops at exactly 0 and does not keep the negative rest of the last step.
    EXPECT_EQ(point.GetCommandTimer(), 0.0f);
}

}  // namespace
}  // namespace tvk::test
