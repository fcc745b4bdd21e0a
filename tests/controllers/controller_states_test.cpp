// The actor controller's state machine and movement: master clips chosen by the state's
// categories, switches that play or keep, transitions, refusals, movement phases and their rates,
// strafe turns, and the velocity a walking state asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "anim/asAnimationInstance.h"
#include "controllers/ControllerFixture.h"

namespace tvk::test {
namespace {

constexpr float kStatesPi = std::numbers::pi_v<float>;

// Writes the seven state bytes as decimal text, so that whole states compare in one expectation
// and a mismatch prints in full. to_string promotes each byte to int, so 255 reads as a number and
// not as a character. The slots run movement type, move direction, stage, aim type, injury, weapon
// type, action position.
std::string Bytes(const uint8_t* state)
{
    std::string text;
    for (int i = 0; i < AAS_COUNT; ++i) text += (i ? "," : "") + std::to_string(state[i]);
    return text;
}

class ControllerStatesTest : public ::testing::Test {
protected:
    // Members initialise in the order they are declared, whatever the order written here. The
    // fixture has to stay declared above actor, and actor above controller, because each
    // initialiser uses what comes before it.
    ControllerStatesTest() : actor(fixture.AddActor(1)), controller(fixture.ControllerOf(*actor)) {}

    float PlayingRate()
    {
        asAnimationInstance* playing = actor->GetAnimationMixer()->GetPlayingAnimation();
        // With no clip playing the result is -1, which no expected rate equals, so a missing
        // animation fails the comparison instead of reading through null.
        return playing ? playing->GetSpeed() : -1.0f;
    }
    // Tests compare this pointer by identity: the same pointer means nothing was replayed, a
    // different one means a clip was started, even if it is the same clip from the beginning.
    const asAnimationInstance* Playing() { return actor->GetAnimationMixer()->GetPlayingAnimation(); }

    ControllerFixture fixture;
    SteppingActor* actor;
    WalkingController& controller;
};

TEST_F(ControllerStatesTest, AFreshControllerStandsUprightOnTheIdleClip)
{
    ASSERT_TRUE(fixture.ready);
    // 255 marks a slot that holds no value, here the direction, the weapon and the action
    // position. Those three add no name to the category list below, which has the master and one
    // name for each of the other four slots.
    EXPECT_EQ(Bytes(controller.GetAnimState()), "0,255,0,0,0,255,255");
    EXPECT_EQ(fixture.PlayingCategories(*actor), "master,stand,upright,noaim,noinjury");
    EXPECT_EQ(controller.GetCharacterState(), 2) << "the capsule was just added";
    ASSERT_NE(controller.GetAnimStates(), nullptr);
    EXPECT_EQ(controller.GetAnimStates()->GetTemplateKey(), actor->GetTemplateNameCRC());
}

TEST_F(ControllerStatesTest, InitialisingTakesTheActorsPlaceAndHeadingAndResetsTheState)
{
    // Running with a changed speed factor gives Initialize something to undo; from a fresh
    // controller the reset checks below would pass without any reset.
    ASSERT_TRUE(controller.Move(MT_RUN, MDT_FORWARD, 255));
    controller.SetSpeedKoef(3.0f);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetRotationY(1.0f);
    place.SetTranslation(VECTOR3(2.0f, 0.0f, 3.0f));
    actor->SetCurrentMatrix(place);
    controller.Initialize(*actor);
    EXPECT_NEAR(controller.GetYaw(), 1.0f, 1e-4f);
    EXPECT_EQ(controller.GetPosition().x, 2.0f);
    EXPECT_EQ(controller.GetPosition().z, 3.0f);
    EXPECT_EQ(controller.GetLockAimPos().z, 3.0f);
    EXPECT_EQ(controller.GetSpeedKoef(), 1.0f);
    EXPECT_EQ(Bytes(controller.GetAnimState()), "0,255,0,0,0,255,255");
    EXPECT_NEAR(actor->GetPosition().x, 2.0f, 1e-6f) << "the actor stands where the controller put it";
    // A replaying reset plays the master clip of the spawn stage again.
    controller.SetSpawnStage(ST_CROUCH);
    const asAnimationInstance* before = Playing();
    // True asks for the replay. The reset goes back to the spawn stage and not to a fixed upright
    // one, so the state comes out crouched.
    controller.ResetState(true);
    EXPECT_NE(Playing(), before);
    EXPECT_TRUE(controller.IsCrouched());
    EXPECT_EQ(fixture.PlayingCategories(*actor), "master,stand,crouch,noaim,noinjury");
}

TEST_F(ControllerStatesTest, AStopKeepsDirectionNoneAndZeroesTheHorizontalVelocity)
{
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_BACKWARD, 255));
    // The walk runs at 1.3, so a bound of 1.0 is enough to show real movement. Without it the zero
    // checks after the stop would prove nothing.
    EXPECT_GT(mtLength(controller.GetInputXZVelocity()), 1.0f);
    ASSERT_TRUE(controller.Stop());
    EXPECT_EQ(controller.GetMoveDirectionType(), 255);
    EXPECT_EQ(controller.GetMovementType(), MT_STAND);
    EXPECT_EQ(controller.GetInputXZVelocity().x, 0.0f);
    EXPECT_EQ(controller.GetInputXZVelocity().z, 0.0f);
}

TEST_F(ControllerStatesTest, ASwitchTheClipAlreadyFitsPlaysNothingAndKeepsTheStoredBytes)
{
    // Upright, the action position takes no part in the choice: the idle clip still fits.
    const asAnimationInstance* before = Playing();
    ASSERT_TRUE(controller.SwitchToState(AAS_ACTION_POS, 0));
    EXPECT_EQ(Playing(), before);
    EXPECT_EQ(controller.GetAnimState()[AAS_ACTION_POS], 255) << "only a switch that plays stores the state";
    // Standing, a stop asks for the state held: it plays nothing either.
    ASSERT_TRUE(controller.Stop());
    EXPECT_EQ(Playing(), before);
}

TEST_F(ControllerStatesTest, AWeaponChangeMakesTheNextFourSwitchesReplayTheMaster)
{
    controller.ChangeWeaponType(WT_PISTOL);  // no clip holds a pistol: refused, the countdown still set
    EXPECT_EQ(controller.GetForcedReplays(), 4);
    EXPECT_EQ(controller.GetWeaponType(), 255);
    // Each of these switches uses up one forced replay and, because it plays, stores its value:
    // the slot goes 0, 1, 2, 3. The fifth switch, with 9, finds the countdown used up and the idle
    // clip still fitting, so nothing plays and the slot keeps 3.
    for (int i = 0; i < 4; ++i) {
        const asAnimationInstance* before = Playing();
        ASSERT_TRUE(controller.SwitchToState(AAS_ACTION_POS, i));
        EXPECT_NE(Playing(), before) << "switch " << i;
        EXPECT_EQ(controller.GetAnimState()[AAS_ACTION_POS], i) << "switch " << i;
    }
    const asAnimationInstance* before = Playing();
    ASSERT_TRUE(controller.SwitchToState(AAS_ACTION_POS, 9));
    EXPECT_EQ(Playing(), before);
    EXPECT_EQ(controller.GetAnimState()[AAS_ACTION_POS], 3);
}

TEST_F(ControllerStatesTest, AStateWithoutAMasterClipIsRefusedAndChangesNothing)
{
    // Walking first means the refused requests have a nonzero velocity and a direction they could
    // damage; from standing, a wrongly cleared velocity would go unnoticed.
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    const std::string before = Bytes(controller.GetAnimState());
    const VECTOR3 velocity = controller.GetInputXZVelocity();
    EXPECT_FALSE(controller.CanChangeStage(4));
    // The verdict is read through a static getter and not from this controller, so it has to be
    // checked right after the query, before another request replaces it.
    EXPECT_EQ(csControllerActor::GetLastChangeStateRetVal(), CSRV_REFUSED);
    EXPECT_FALSE(controller.ChangeStage(4));
    EXPECT_FALSE(controller.Move(MT_WALK, MDT_STRAFELEFT45, 255)) << "no clip walks at 45 degrees";
    EXPECT_FALSE(controller.StartAim(AT_BLINDAIM));
    EXPECT_EQ(Bytes(controller.GetAnimState()), before);
    EXPECT_EQ(controller.GetInputXZVelocity().x, velocity.x);
    EXPECT_EQ(controller.GetInputXZVelocity().z, velocity.z);
}

// The master categories a state gathers are those of its slots, whether the state was asked just
// before (kept from then) or another came between, and added to a set that holds some already.
TEST_F(ControllerStatesTest, AStatesMasterCategoriesAreItsSlotsAskedAgainOrInTurn)
{
    ASSERT_TRUE(fixture.ready);
    // The order of the rows matters. Equal neighbours test the answer kept from the last call,
    // differing ones test that it is dropped, and the standing row after the two bad ones shows
    // that a refused state leaves no stale answer behind.
    const uint8_t states[][AAS_COUNT] = {
        {0, 255, 0, 0, 0, 255, 255},  // standing
        {0, 255, 0, 0, 0, 255, 255},  // the same again
        {1, 0, 0, 0, 0, 255, 255},    // walking forward
        {2, 4, 3, 1, 0, 1, 255},      // running back, crouched, aiming a rifle
        {0, 255, 10, 0, 0, 255, 5},   // in cover: the action position counts
        {0, 255, 0, 0, 0, 255, 5},    // upright: it does not
        {13, 255, 0, 0, 0, 255, 255}, // a movement outside its dimension
        {13, 255, 0, 0, 0, 255, 255},
        {0, 255, 0, 0, 0, 255, 255},
    };
    const int32_t master = controller.NamedCategory(csActorAnimStates::NC_MASTER);
    ASSERT_GE(master, 0);
    // The second round opens with the same standing state that closed the first, so the repeat
    // also crosses the rounds, and each state is asked again after all the others have been
    // through.
    for (int round = 0; round < 2; ++round)
        for (const auto& state : states) {
            // Looking at the movement slot is enough for this table: the other slots of its rows
            // hold a value in range or 255.
            const bool valid = state[AAS_MOVEMENT_TYPE] < MT_COUNT;
            // Each state is gathered twice in a row, first into an empty set and then into one
            // that already holds category 3. The second call must add to the set, not overwrite it
            // with the kept answer.
            for (const int32_t held : {-1, 3}) {
                asCategorySet want, got;
                if (held >= 0) {
                    want.Add(held);
                    got.Add(held);
                }
                want.Add(master);
                // There is room for one category per slot, and count tells how many were filled.
                // The expected set is then built one Add at a time, without the gathering code
                // under test.
                int32_t categories[AAS_COUNT];
                const int32_t count = controller.BuildCategoryIndices(state, categories);
                for (int32_t i = 0; i < count; ++i) want.Add(categories[i]);
                const std::string what = Bytes(state) + " round " + std::to_string(round) + " held " + std::to_string(held);
                ASSERT_EQ(controller.GatherMasterCategories(state, got), valid) << what;
                if (!valid) continue;
                EXPECT_EQ(got.mask[0], want.mask[0]) << what;
                EXPECT_EQ(got.mask[1], want.mask[1]) << what;
                // The count, top and outside values are compared as well as the masks, since a
                // merge could get the bits right and leave these behind.
                EXPECT_EQ(got.count, want.count) << what;
                EXPECT_EQ(got.top, want.top) << what;
                EXPECT_EQ(got.outside, want.outside) << what;
            }
        }
}

TEST_F(ControllerStatesTest, RequestsFindTheirTransitionOrChangeWithoutOne)
{
    struct Case {
        const char* what;
        int type;
        int expected;
    };
    for (const Case& c : {Case{"walk forward", MT_WALK, CSRV_TRANSITION}, Case{"run forward", MT_RUN, CSRV_CHANGED}}) {
        // Each case starts from standing again; otherwise the run would be judged from the walk
        // that the case before it left behind.
        ASSERT_TRUE(controller.Stop());
        sChangeStateStruct request;
        request.movementType = c.type;
        request.moveDirection = MDT_FORWARD;
        // The query comes before the request and must give the same code, which shows that asking
        // did not alter the state the answer depends on.
        EXPECT_EQ(controller.CanChangeState(request), c.expected) << c.what;
        EXPECT_EQ(csControllerActor::GetLastChangeStateRetVal(), c.expected) << c.what;
        // False as the second argument lets a transition play and true skips it: the walk that
        // returns CSRV_TRANSITION here returns CSRV_CHANGED at the end of this test.
        EXPECT_EQ(controller.ChangeState(request, false, 0.0f), c.expected) << c.what;
        EXPECT_EQ(controller.GetMovementType(), c.type) << c.what;
        EXPECT_EQ(controller.IsPlayingTransition(), c.expected == CSRV_TRANSITION) << c.what;
    }
    ASSERT_TRUE(controller.Stop());
    sChangeStateStruct request;
    request.movementType = MT_WALK;
    request.moveDirection = MDT_FORWARD;
    EXPECT_EQ(controller.ChangeState(request, true, 0.0f), CSRV_CHANGED) << "no transition asked for";
    EXPECT_FALSE(controller.IsPlayingTransition());
}

TEST_F(ControllerStatesTest, MovementPhasesPickTheRangeOrTheNearestOptimumAndSetTheRate)
{
    struct Case {
        float speed;
        int type;
        float rate;
    };
    // The optima are 1, 3 and 0.08, and the rate is the speed over the optimum, so 3.5 in the
    // second phase gives 3.5 / 3. A speed of 10 lies nearest to 3 and gives 10 / 3. A speed of 2
    // is equally far from 1 and 3, takes the lower phase and gives 2 / 1. An optimum under 0.1 is
    // not divided by, which leaves rate 1.
    const Case cases[] = {
        {1.0f, MT_MOVEMENT_0, 1.0f},         {0.5f, MT_MOVEMENT_0, 0.5f},
        {3.5f, MT_MOVEMENT_0 + 1, 3.5f / 3}, {0.05f, MT_MOVEMENT_0 + 2, 1.0f},  // optimum 0.08: below 0.1
        {10.0f, MT_MOVEMENT_0 + 1, 10.0f / 3}, {2.0f, MT_MOVEMENT_0, 2.0f},     // a tie picks the lower phase
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(controller.Stop());
        sChangeStateStruct request;
        // The request names the first phase in each case; it is the speed handed to ChangeState
        // that moves it on to another phase.
        request.movementType = MT_MOVEMENT_0;
        request.moveDirection = MDT_FORWARD;
        ASSERT_NE(controller.ChangeState(request, false, c.speed), CSRV_REFUSED) << c.speed;
        EXPECT_EQ(controller.GetMovementType(), c.type) << c.speed;
        EXPECT_FLOAT_EQ(PlayingRate(), c.rate) << c.speed;
        EXPECT_FLOAT_EQ(mtLength(controller.GetInputXZVelocity()), c.speed) << "the asked speed itself";
    }
    // A phase asked for by name takes its own optimum.
    sChangeStateStruct request;
    request.movementType = MT_MOVEMENT_0 + 1;
    ASSERT_NE(controller.ChangeState(request, false, 1.5f), CSRV_REFUSED);
    // 1.5 over the second phase's optimum of 3 is 0.5. Had the first phase been chosen, whose
    // optimum of 1 is nearer to 1.5, the rate would be 1.5.
    EXPECT_FLOAT_EQ(PlayingRate(), 0.5f);
}

// Stages above the descriptor's phase table (10 to 25, cover) have no phases.
TEST_F(ControllerStatesTest, StagesAboveNineHaveNoMovementPhases)
{
    // The maximum is taken from the last phase that has one, not from the fastest: 0.09 is
    // returned although the phase before it has an optimum of 3.
    EXPECT_FLOAT_EQ(controller.GetMaxVelocity(0), 0.09f) << "the highest phase with a maximum";
    EXPECT_FLOAT_EQ(controller.GetMinVelocity(0), 0.5f);
    EXPECT_TRUE(controller.MovementPhasesAvailable(0));
    EXPECT_FLOAT_EQ(controller.GetMovementPhaseOptimalSpeed(0, MT_MOVEMENT_0 + 1), 3.0f);
    // 26 and -1 lie outside the stages altogether and must give the same empty answers as the
    // cover stages, without reading past the phase table.
    for (int stage : {10, 11, 12, 17, 25, 26, -1}) {
        EXPECT_EQ(controller.GetMaxVelocity(stage), 0.0f) << stage;
        EXPECT_EQ(controller.GetMinVelocity(stage), 0.0f) << stage;
        EXPECT_FALSE(controller.MovementPhasesAvailable(stage)) << stage;
        EXPECT_EQ(controller.GetMovementPhaseOptimalSpeed(stage, MT_MOVEMENT_0), 0.0f) << stage;
        int type = MT_MOVEMENT_0;
        // Starts at -1 so that the 0 expected below proves the call wrote it.
        float optimal = -1.0f;
        controller.ChooseMovementPhase(stage, type, 1.0f, optimal);
        EXPECT_EQ(type, MT_MOVEMENT_0) << stage;
        EXPECT_EQ(optimal, 0.0f) << stage << ": rate 1";
    }
}

// A slot outside 0..6 or a value outside its dimension would write outside the state or read
// outside the category tables: refused, nothing changes.
TEST_F(ControllerStatesTest, SlotsAndValuesOutsideTheStateAreRefused)
{
    struct Case {
        int slot;
        int value;
    };
    // The first four pairs name a slot that does not exist; the others name a real slot with a
    // value past its end, such as stage 26 when cover stops at 25.
    const Case cases[] = {{7, 0}, {8, 1}, {-1, 0}, {100, 0}, {AAS_STAGE, 29}, {AAS_STAGE, 26},
                          {AAS_MOVEMENT_TYPE, 13}, {AAS_AIM_TYPE, 3}, {AAS_INJURY, 12}, {AAS_ACTION_POS, 32},
                          {AAS_MOVE_DIRECTION, 8}, {AAS_WEAPON_TYPE, 6}};
    const float yaw = controller.GetYaw();
    for (const Case& c : cases) {
        const std::string before = Bytes(controller.GetAnimState());
        const asAnimationInstance* playing = Playing();
        // The values here run from 0 to 32, so the cast to a byte loses nothing. The direct store,
        // the query and the switch each have to refuse on their own.
        EXPECT_FALSE(controller.SetAnimState(c.slot, uint8_t(c.value))) << c.slot << " " << c.value;
        EXPECT_FALSE(controller.CanSwitchToState(c.slot, c.value)) << c.slot << " " << c.value;
        EXPECT_FALSE(controller.SwitchToState(c.slot, c.value)) << c.slot << " " << c.value;
        EXPECT_EQ(Bytes(controller.GetAnimState()), before) << c.slot << " " << c.value;
        EXPECT_EQ(controller.GetYaw(), yaw) << c.slot << " " << c.value;
        EXPECT_EQ(Playing(), playing) << c.slot << " " << c.value;
    }
    // Injury 11 is accepted where 12 was refused, so the limit is exact. The weapon slot takes 255
    // although it refuses 6, because 255 means no value.
    EXPECT_TRUE(controller.SetAnimState(AAS_INJURY, 11));
    EXPECT_EQ(controller.GetAnimState()[AAS_INJURY], 11);
    EXPECT_TRUE(controller.SetAnimState(AAS_WEAPON_TYPE, 255));
}

TEST_F(ControllerStatesTest, RequestFieldsOutsideTheirDimensionsAreRefused)
{
    const std::string before = Bytes(controller.GetAnimState());
    for (int field = 0; field < 7; ++field) {
        sChangeStateStruct request;
        // Walks the request as an array, which relies on its seven int32_t fields lying side by
        // side with movementType first. Reordering them, adding one between or changing a type
        // breaks this loop.
        int32_t* fields = &request.movementType;
        // 40 is past the limit of every other dimension, the widest being the action position,
        // which already refuses 32. The request is new on each pass, so this field is the sole
        // reason for the refusal.
        fields[field] = field == 0 ? 13 : 40;
        EXPECT_EQ(controller.CanChangeState(request), CSRV_REFUSED) << field;
        EXPECT_EQ(controller.ChangeState(request, false, 0.0f), CSRV_REFUSED) << field;
        fields[field] = -2;
        EXPECT_EQ(controller.ChangeState(request, false, 0.0f), CSRV_REFUSED) << field;
    }
    EXPECT_EQ(Bytes(controller.GetAnimState()), before);
}

TEST_F(ControllerStatesTest, TheActionPositionChoosesClipsOnlyInCover)
{
    sChangeStateStruct request;
    request.stage = 10;  // "cover_low"
    request.actionPos = 0;  // "lean_left"
    ASSERT_EQ(controller.ChangeState(request, false, 0.0f), CSRV_CHANGED);
    EXPECT_TRUE(controller.IsInCover());
    EXPECT_EQ(fixture.PlayingCategories(*actor), "master,stand,cover_low,noaim,noinjury,lean_left");
    // The request still carries stage 10, so the lean is all that differs from the accepted one.
    request.actionPos = 1;  // "lean_right": no cover clip leans right
    EXPECT_EQ(controller.ChangeState(request, false, 0.0f), CSRV_REFUSED);
    EXPECT_EQ(controller.GetAnimState()[AAS_ACTION_POS], 0);
}

TEST_F(ControllerStatesTest, AStrafeTurnWhileWalkingForwardStrafesLeftAndTurnsTheBody)
{
    EXPECT_FALSE(controller.StrafeTurn(2)) << "only while moving";
    EXPECT_FALSE(controller.CanStrafeTurn(2));
    sChangeStateStruct request;
    request.movementType = MT_WALK;
    request.moveDirection = MDT_FORWARD;
    // Skipping the transition means the walk itself is playing when the turn is asked for.
    ASSERT_EQ(controller.ChangeState(request, true, 0.0f), CSRV_CHANGED);
    const float yaw = controller.GetYaw();
    EXPECT_TRUE(controller.CanStrafeTurn(2));
    ASSERT_TRUE(controller.StrafeTurn(2));
    EXPECT_EQ(controller.GetMoveDirectionType(), MDT_STRAFELEFT90);
    // One step is 45 degrees, so StrafeTurn(2) adds 2 x pi / 4 to the yaw.
    EXPECT_NEAR(controller.GetYaw(), yaw + kStatesPi / 2, 1e-5f) << "turned by two steps at once: no transition";
    // Still heading where it went: the body turned right, the legs strafe left.
    const VECTOR3 v = controller.GetInputXZVelocity();
    // The body's yaw + pi / 2 and the left strafe's -pi / 2 cancel out, which leaves the walk
    // speed of 1.3 along the old yaw.
    EXPECT_NEAR(v.x, 1.3f * std::sin(yaw), 1e-4f);
    EXPECT_NEAR(v.z, 1.3f * std::cos(yaw), 1e-4f);
}

TEST(ControllerDirections, YawsMapToTheNearestOfEightDirections)
{
    struct Case {
        float yaw;
        int direction;
    };
    for (const Case& c : {Case{-0.39f, 0}, Case{5.9f, 0}, Case{kStatesPi / 4, 1}, Case{kStatesPi, 4}, Case{-kStatesPi / 2, 6},
                          Case{0.4f, 1}, Case{15 * kStatesPi / 8 - 0.01f, 7}, Case{100.0f, 7}, Case{-100.0f, 0}})
        EXPECT_EQ(csControllerActor::GetMoveDirectionTypeFromYaw(c.yaw), c.direction) << c.yaw;
}

TEST_F(ControllerStatesTest, AWalkingStateAsksForTheBotWalkSpeedAlongTheHeading)
{
    // A heading off the axes gives x and z different nonzero parts, so a swapped axis or a wrong
    // sign shows up.
    const float yaw = 0.6f;
    controller.SetYaw(yaw, false);
    struct Case {
        int type;
        int direction;
        float speed;
        float angle;
    };
    // The angle is the direction's offset from the heading. Yaw 0 points along +z, so x takes the
    // sine and z the cosine: walking backward at yaw 0.6 heads for 0.6 + pi.
    for (const Case& c : {Case{MT_WALK, MDT_FORWARD, 1.3f, 0.0f}, Case{MT_RUN, MDT_FORWARD, 6.0f, 0.0f},
                          Case{MT_WALK, MDT_BACKWARD, 1.3f, kStatesPi}, Case{MT_WALK, MDT_STRAFERIGHT90, 1.3f, kStatesPi / 2}}) {
        ASSERT_TRUE(controller.Move(c.type, c.direction, 255));
        const VECTOR3 v = controller.GetInputXZVelocity();
        EXPECT_NEAR(v.x, c.speed * std::sin(yaw + c.angle), 1e-4f) << c.type << " " << c.direction;
        EXPECT_NEAR(v.z, c.speed * std::cos(yaw + c.angle), 1e-4f) << c.type << " " << c.direction;
    }
    controller.SetSpeedKoef(0.5f);
    // The move is asked for again once the factor is set, and only then is the speed read: 0.5 x
    // 1.3 = 0.65.
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    EXPECT_NEAR(mtLength(controller.GetInputXZVelocity()), 0.65f, 1e-5f);
    // Turning keeps the pace along the new heading.
    controller.SetSpeedKoef(1.0f);
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    // Turn takes the new yaw itself, not a step. Added to the 0.6 held so far it would give -0.4,
    // and the velocity below would not match.
    ASSERT_TRUE(controller.Turn(-1.0f));
    EXPECT_NEAR(controller.GetInputXZVelocity().x, 1.3f * std::sin(-1.0f), 1e-4f);
    EXPECT_NEAR(controller.GetInputXZVelocity().z, 1.3f * std::cos(-1.0f), 1e-4f);
}

}  // namespace
}  // namespace tvk::test
