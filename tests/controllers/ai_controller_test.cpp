// The AI controller on a small real descriptor: bot speeds from the template and their survival
// until the descriptor arrives, the close-fight run speed, idle and squawk clips, keeping the step
// when the movement changes (also into a clip whose description gives no phase count), shots
// without a weapon, camera synchronisation flags, and what initialisation and resets clear.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorAIDebug.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerFixture.h"
#include "core/ControllerLinks.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "objects/DamageInfo.h"

namespace tvk::test {
namespace {

// Drives csControllerActorAI on soldiers from AIControllerFixture: a test adds an actor, makes
// requests of its controller such as Move(), Shoot() or StartCloseFight(), and runs frames with
// Advance() where the result needs time. An actor added with false has no descriptor and hence no
// states table; on it speeds read 0 and close-fight requests fail. Some tests bring in a second
// actor, a player or a striker, whose place or heading decides the outcome.
class AIControllerTest : public ::testing::Test {
protected:
    AIControllerFixture fixture;
};

void Parse(csControllerActorAI& controller, const std::string& element) { ParseControllerElement(controller, element); }

TEST_F(AIControllerTest, BotSpeedsAreTheStatesTableOnesAndZeroWithoutADescriptor)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    ASSERT_NE(ai.GetAnimStates(), nullptr);
    struct Case {
        int32_t type, direction, stage;
        float speed;
    };
    // Stage 3 tells the two readings apart: the states table has 1.3 for walking there, while the
    // defaults cover stages 0 to 2 and give 0. Stage 10 is past the last one, 9.
    const Case cases[] = {{MT_STAND, 0, 0, 0.0f}, {MT_WALK, 0, 0, 1.3f}, {MT_RUN, 4, 2, 6.0f},
                          {MT_WALK, 3, 3, 1.3f},  {MT_WALK, 0, 5, 0.0f}, {MT_RUN, 0, 10, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ai.GetMovementSpeed(c.type, c.direction, c.stage), c.speed) << c.type << " " << c.stage;
        EXPECT_FLOAT_EQ(ai.GetDefaultMovementSpeed(c.type, c.direction, c.stage),
                        c.stage <= 2 ? c.speed : 0.0f);
    }
    // Without a descriptor even the default speed reads 0, although the soldier above gets 1.3 for
    // the same arguments.
    Actor* bare = fixture.AddActor(2, false);
    EXPECT_EQ(AIControllerFixture::Controller(*bare).GetMovementSpeed(MT_WALK, 0, 0), 0.0f);
    EXPECT_EQ(AIControllerFixture::Controller(*bare).GetDefaultMovementSpeed(MT_WALK, 0, 0), 0.0f);
}

TEST_F(AIControllerTest, TemplateSpeedsSurviveTheLaterArrivalOfTheDescriptor)
{
    Actor* soldier = fixture.AddActor(1, false);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    ASSERT_EQ(ai.GetAnimStates(), nullptr);
    // There is no states table yet, so accepted speeds go into a pending table that is handed over
    // when the descriptor arrives. An unusable element does not stop the parse: the close-fight
    // distance behind the incomplete and negative ones is still read.
    Parse(ai, "<controller>"
              "<movement_speed_bot movement_type=\"1\" direction=\"0\" stage=\"0\" speed=\"1.7\"/>"
              "<movement_speed_bot movement_type=\"0x2\" direction=\"4\" stage=\"3\" speed=\"2.5\"/>"
              "<movement_speed_bot movement_type=\"1\" direction=\"0\" stage=\"9\"/>"
              "<movement_speed_bot movement_type=\"3\" direction=\"0\" stage=\"0\" speed=\"9\"/>"
              "<movement_speed_bot movement_type=\"1\" direction=\"1\" stage=\"0\" speed=\"-1\"/>"
              "<close_fight distance=\"2.5\"/><close_fight_run/>"
              "</controller>");
    EXPECT_TRUE(ai.HasPendingBotSpeeds());
    EXPECT_EQ(ai.GetCloseFightDistance(), 2.5f);
    EXPECT_EQ(ai.GetCloseFightRunSpeed(), -1.0f) << "an element without its attribute keeps the value";
    fixture.GiveDescriptor(*soldier);
    ASSERT_NE(ai.GetAnimStates(), nullptr);
    EXPECT_FALSE(ai.HasPendingBotSpeeds());
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 0, 0), 1.7f);
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_RUN, 4, 3), 2.5f) << "\"%i\" reads hexadecimal";
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 0, 9), 0.0f) << "an element without speed is ignored";
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 1, 0), 1.3f) << "a negative speed is ignored";
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_RUN, 0, 0), 6.0f) << "the pending table starts from the defaults";
    // A fresh states table has 1.3 for walking at stage 3, as the test before this one shows. The
    // 0 here means that the pending table replaces it whole instead of adding only the changed
    // entries.
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 0, 3), 0.0f) << "stages 3 to 9 start at 0";
    // With a states table the entry is set at once.
    ai.scSetMovementSpeedBot(MT_WALK, 2, 1, 0.9f);
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 2, 1), 0.9f);
    EXPECT_FALSE(ai.HasPendingBotSpeeds());
}

TEST_F(AIControllerTest, TheCloseFightRunSpeedHoldsWhileItsClipPlays)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    Parse(ai, "<controller><close_fight_run speed=\"4.5\"/></controller>");
    ASSERT_TRUE(ai.Move(MT_WALK, 0, 0));
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 0, 0), 1.3f);
    // The clip is started on the mixer itself, not through DoCloseFightRun(). The same question is
    // answered 1.3 before and 4.5 after, so the speed depends on the clip that plays and not on a
    // flag set by the request.
    ASSERT_TRUE(soldier->GetAnimationMixer()->PlayAnimationF(1, soldier->GetAnimationMixer()->GetAnimationIndex(
                                                                    1, "close_fight_run")));
    EXPECT_FLOAT_EQ(ai.GetMovementSpeed(MT_WALK, 0, 0), 4.5f);
}

TEST_F(AIControllerTest, IdleAndSquawkPlayAsSlaveClipsOfTheState)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    EXPECT_TRUE(ai.CanPlayIdle());
    EXPECT_FALSE(ai.IsPlayingIdle());
    ASSERT_TRUE(ai.PlayIdle());
    EXPECT_TRUE(ai.IsPlayingIdle());
    ASSERT_TRUE(ai.PlaySquawk());
    EXPECT_TRUE(ai.IsPlayingSquawk());
    EXPECT_FALSE(ai.IsPlayingIdle());
    ASSERT_TRUE(ai.Move(MT_WALK, 0, 0));
    EXPECT_FALSE(ai.CanPlayIdle()) << "no idle clip walks";
    EXPECT_FALSE(ai.PlayDeltaSquawk()) << "the descriptor has no delta squawk";
}

// Follows both pointers unchecked, so a clip must be playing; the callers assert a successful
// Move() first.
float PlayingTime(BaseActor& actor) { return actor.GetAnimationMixer()->GetPlayingAnimation()->GetTimePos(); }

TEST_F(AIControllerTest, AChangeOfDirectionKeepsTheStep)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    ASSERT_TRUE(ai.Move(MT_RUN, 0, 0));
    fixture.Advance(*soldier, 6);  // 0.2 s into a one-second run of two phases
    float time = 0.0f, length = 0.0f;
    int32_t count = 0;
    ASSERT_TRUE(ai.GetSynchronizeAnimsParams(time, length, count));
    EXPECT_NEAR(time, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(length, 1.0f);
    EXPECT_EQ(count, 2);
    // Walking forward: three phases of a one-second clip; 0.2 s is 0.4 of a 0.5 s phase.
    ASSERT_TRUE(ai.Move(MT_WALK, 0, 0));
    // The fraction of a phase carries over, not the time: 0.4 of the walk's 1/3 s phase is 0.133
    // s, where an unchanged 0.2 s would be 0.6 of a phase.
    EXPECT_NEAR(PlayingTime(*soldier), 0.4f / 3.0f, 1e-4f);
}

// The backward clip's description gives no phase count: it stands for 3 phases of its two seconds,
// so the walk continues at the same fraction of a phase instead of at a time divided by 0.
TEST_F(AIControllerTest, AClipWithoutAPhaseCountCountsThreePhases)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    ASSERT_TRUE(ai.Move(MT_WALK, 0, 0));
    fixture.Advance(*soldier, 5);  // 1/6 s: half of a 1/3 s phase
    ASSERT_TRUE(ai.Move(MT_WALK, 4, 0));
    const float time = PlayingTime(*soldier);
    ASSERT_TRUE(std::isfinite(time));
    // Five frames are 0.167 s, half of the forward phase. The backward phase lasts 2 / 3 = 0.667
    // s, and half of that is 0.333 s.
    EXPECT_NEAR(time, 0.5f * 2.0f / 3.0f, 1e-3f);
    float t = 0.0f, length = 0.0f;
    int32_t count = 0;
    ASSERT_TRUE(ai.GetSynchronizeAnimsParams(t, length, count));
    // The substitute count is also what is reported, so a later change out of this clip can divide
    // by 3 and not by the missing value.
    EXPECT_EQ(count, 3);
    EXPECT_FLOAT_EQ(length, 2.0f);
}

TEST_F(AIControllerTest, SynchronisationNeedsADescriptor)
{
    Actor* bare = fixture.AddActor(1, false);
    csControllerActorAI& ai = AIControllerFixture::Controller(*bare);
    float time = 0.0f, length = 0.0f;
    int32_t count = 0;
    EXPECT_FALSE(ai.GetSynchronizeAnimsParams(time, length, count));
    EXPECT_FALSE(ai.SynchronizeAnims(0.5f, 1.0f, 3));
}

TEST_F(AIControllerTest, AShotWithoutAWeaponDoesNotGoOffAndKeepsTheRun)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    // The first Shoot() draws its run from the global generator; a fixed seed makes the draw the
    // same each time.
    g_global_rnd.Seed(3);
    EXPECT_FALSE(ai.Shoot(0.5f, false, nullptr, -1, nullptr, nullptr));
    const float counter = ai.GetShotRhythm().counter;
    EXPECT_GE(counter, 1.0f) << "the first shot drew its run";
    EXPECT_EQ(ai.GetShotRhythm().last_accuracy, 0.5f);
    // The accuracy is the same as before, and the counter must be exactly equal: the run is
    // neither drawn again nor counted down.
    EXPECT_FALSE(ai.Shoot(0.5f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_EQ(ai.GetShotRhythm().counter, counter) << "a shot that did not go off uses nothing up";
}

TEST_F(AIControllerTest, CameraSyncIsAllowedButInactiveUntilSwitchedOn)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    EXPECT_FALSE(ai.IsCameraSyncEnabled());
    ai.SwitchCameraSync(true, 5.0f);
    EXPECT_TRUE(ai.IsCameraSyncEnabled());
    EXPECT_EQ(ai.GetCameraSyncSpeed(), 5.0f);
    ai.DisableCameraSync();
    EXPECT_FALSE(ai.IsCameraSyncEnabled());
    // Not both allowed and active: the frame clears the active flag.
    fixture.Advance(*soldier, 1);
    // EnableCameraSync() gives back the permission and no more. Since the frame before it cleared
    // the active flag, the answer stays false until SwitchCameraSync() is called with true again.
    ai.EnableCameraSync();
    EXPECT_FALSE(ai.IsCameraSyncEnabled());
    ai.SwitchCameraSync(true, 5.0f);
    ai.ResetState(false);
    EXPECT_FALSE(ai.IsCameraSyncEnabled()) << "a reset stops the synchronisation";
}

TEST_F(AIControllerTest, InitialisationClearsTheRhythmAndTheReactions)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    // Gives the rhythm a drawn counter and an accuracy of 0.4, so that the checks after
    // Initialize() see values being cleared and not values that were never set.
    ai.Shoot(0.4f, false, nullptr, -1, nullptr, nullptr);
    ai.Initialize(*soldier);
    EXPECT_EQ(ai.GetShotRhythm().counter, AIShotRhythm::kNotStarted);
    EXPECT_EQ(ai.GetShotRhythm().last_accuracy, 0.0f);
    EXPECT_EQ(ai.GetRecoverAnimation(), -1);
    EXPECT_EQ(ai.GetHitZoneCategory(), -1);
    EXPECT_EQ(ai.GetCFWeaponUsed(), csControllerActorAI::CFW_BUTT);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST_F(AIControllerTest, TheFactoryMakesTheAIControllerForAIActorsAndTheDebugOneForInputTypeZero)
{
    Actor* soldier = fixture.AddActor(1, false);
    // Create() reaches the controller classes through these global links; they are taken out again
    // before the checks, so that later tests do not inherit them.
    InstallControllerLinks();
    std::unique_ptr<ActorController> ai(ActorController::Create(*soldier, INPUT_AI));
    std::unique_ptr<ActorController> debug(ActorController::Create(*soldier, 0));
    std::unique_ptr<ActorController> other(ActorController::Create(*soldier, -1));
    RemoveControllerLinks();
    EXPECT_NE(dynamic_cast<csControllerActorAI*>(ai.get()), nullptr);
    // The cast above would accept a derived class too, so the debug controller is ruled out
    // separately.
    EXPECT_EQ(dynamic_cast<csControllerActorAIDebug*>(ai.get()), nullptr);
    EXPECT_NE(dynamic_cast<csControllerActorAIDebug*>(debug.get()), nullptr);
    EXPECT_EQ(other, nullptr);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

using CF = csControllerActorAI;

TEST_F(AIControllerTest, AnUnansweredAttackOnThePlayerEndsBlocked)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    // Action and weapon count together: the same attack is possible with the bayonet and refused
    // with the butt.
    EXPECT_TRUE(ai.CanStartCloseFight(CF::CFA_ATTACK_STAND, CF::CFW_BAYONET, true));
    EXPECT_FALSE(ai.CanStartCloseFight(CF::CFA_ATTACK_STAND, CF::CFW_BUTT, true)) << "no clip with a butt";
    EXPECT_FALSE(ai.CanStartCloseFight(CF::CFA_ATTACK_RUN, CF::CFW_BAYONET, true));
    ASSERT_TRUE(ai.StartCloseFight(CF::CFA_ATTACK_STAND, CF::CFW_BAYONET, true));
    EXPECT_TRUE(ai.IsFightingPlayer());
    EXPECT_TRUE(ai.IsCloseFightStarted());
    EXPECT_EQ(ai.GetCFWeaponUsed(), CF::CFW_BAYONET);
    EXPECT_TRUE(ai.IsDoingCloseFight());
    EXPECT_TRUE(ai.IsDoingCloseFight(CF::CFA_ATTACK_STAND));
    EXPECT_TRUE(ai.TestDoingCloseFight());
    EXPECT_FALSE(ai.TestDoingCloseFightBlocked());
    // The blocked ending comes when the attack has run on without a reported hit, so frames are
    // needed. The limit of 40, about 1.3 s, makes a missing ending fail the check below instead of
    // looping forever.
    for (int frame = 0; frame < 40 && !ai.TestDoingCloseFightBlocked(); ++frame) fixture.Advance(*soldier, 1);
    EXPECT_TRUE(ai.IsDoingCloseFight(CF::CFA_ATTACK_BLOCKED_STAND));
    // The follow-up clip still counts as doing a close fight, but no longer as a started attack.
    EXPECT_FALSE(ai.IsCloseFightStarted());
}

TEST_F(AIControllerTest, ABlowThatDamagedTurnsTheAttackIntoASuccess)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    ai.CloseFight_WasDamage();
    EXPECT_FALSE(ai.IsDoingCloseFight()) << "nothing happens outside an attack";
    ASSERT_TRUE(ai.StartCloseFight(CF::CFA_ATTACK_STAND, CF::CFW_BAYONET, true));
    // Switched on so that the last check can show the success ending it; without this line that
    // check would pass by itself.
    ai.SwitchCameraSync(true, 3.0f);
    // No frame is advanced after this: the change from the attack to its success happens inside
    // the call.
    ai.CloseFight_WasDamage();
    EXPECT_TRUE(ai.TestDoingCloseFightSuccess());
    EXPECT_TRUE(ai.IsDoingCloseFight(CF::CFA_ATTACK_SUCCESS_STAND));
    EXPECT_FALSE(ai.IsCameraSyncEnabled());
}

TEST_F(AIControllerTest, CloseFightRequestsOutsideTheListsOrWithoutADescriptorFail)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    struct Case {
        int32_t action, weapon;
    };
    // Action and weapon are each tried just below and just above their range, with the other one
    // in range. In the last pair the product, 1000000 times 1000000, is beyond int32, so the range
    // tests have to come before an index is computed from the two.
    const Case cases[] = {{-1, 1}, {CF::CFA_COUNT, 1}, {0, -1}, {0, CF::CFW_COUNT}, {1000000, 1000000}};
    for (const Case& c : cases) {
        EXPECT_FALSE(ai.CanStartCloseFight(c.action, c.weapon, true)) << c.action << " " << c.weapon;
        EXPECT_FALSE(ai.StartCloseFight(c.action, c.weapon, true)) << c.action << " " << c.weapon;
        EXPECT_FALSE(ai.IsDoingCloseFight(c.action));
    }
    EXPECT_FALSE(ai.DoCloseFightRun(CF::CFW_COUNT, true));
    ASSERT_TRUE(ai.Move(MT_WALK, 0, 0));
    EXPECT_TRUE(ai.CanDoCloseFightRun(CF::CFW_BAYONET, true));
    ASSERT_TRUE(ai.DoCloseFightRun(CF::CFW_BAYONET, true));
    EXPECT_TRUE(ai.IsDoingCloseFightRun());
    Actor* bare = fixture.AddActor(2, false);
    csControllerActorAI& none = AIControllerFixture::Controller(*bare);
    EXPECT_FALSE(none.CanStartCloseFight(0, 1, true));
    EXPECT_FALSE(none.StartCloseFight(0, 1, true));
    EXPECT_FALSE(none.DoCloseFightRun(1, true));
    EXPECT_FALSE(none.IsDoingCloseFight());
}

TEST_F(AIControllerTest, ABlowReceivedIsTenTimesAsHard)
{
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    DamageInfo blow;
    blow.SetImpulse(2.0f);
    blow.SetDamage(5.0f);
    // CloseFightHit() changes the DamageInfo it is given: the impulse goes from 2 to 20, while the
    // damage stays 5 because no parry takes it away.
    ai.CloseFightHit(blow);
    EXPECT_EQ(blow.GetImpulse(), 20.0f);
    EXPECT_EQ(blow.GetDamage(), 5.0f) << "no block plays";
    Actor* bare = fixture.AddActor(2, false);
    DamageInfo unseen;
    unseen.SetImpulse(2.0f);
    AIControllerFixture::Controller(*bare).CloseFightHit(unseen);
    EXPECT_EQ(unseen.GetImpulse(), 2.0f) << "without a descriptor a blow changes nothing";
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST_F(AIControllerTest, CameraSyncWalksTheActorToThePlayerAndArrives)
{
    fixture.figure_with_pin = true;
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& ai = AIControllerFixture::Controller(*soldier);
    TestActor* player = fixture.scene.AddPlayer(2);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    // The player is placed at 3 on the x axis. At speed 2 a frame of 0.5 s covers 1 unit, so the
    // first frame does not arrive. The three frames after it could cover 3 more, yet the soldier
    // stops at 3 and does not overshoot to 4.
    place.SetTranslation(VECTOR3(3.0f, 0.0f, 0.0f));
    player->SetCurrentMatrix(place);
    const VECTOR3 start = ai.GetPosition();
    ai.SwitchCameraSync(true, 2.0f);
    fixture.Advance(*soldier, 1, 0.5f);
    EXPECT_NEAR(ai.GetPosition().x - start.x, 1.0f, 1e-3f);
    EXPECT_NEAR(ai.GetPosition().z - start.z, 0.0f, 1e-3f);
    EXPECT_FALSE(ai.HasCameraSyncArrived());
    fixture.Advance(*soldier, 3, 0.5f);
    EXPECT_TRUE(ai.HasCameraSyncArrived());
    EXPECT_NEAR(ai.GetPosition().x, 3.0f, 1e-2f);
    ai.DisableCameraSync();
    fixture.Advance(*soldier, 1, 0.5f);
    EXPECT_FALSE(ai.HasCameraSyncArrived()) << "leaving the synchronisation forgets the arrival";
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// A bot blocking inside its block window parries a standing attack from the front: the blow does no
// damage, the defender plays its successful block and the attacker its blocked attack. From behind
// the same blow is not blocked.
TEST_F(AIControllerTest, ABlockParriesABlowFromTheFrontOnly)
{
    struct Case {
        float striker_yaw;
        bool parried;
    };
    // The headings decide: turned by pi the striker looks against the defender, which counts as a
    // blow from the front; with yaw 0 both look the same way, which counts as one from behind.
    const Case cases[] = {{3.14159265f, true}, {0.0f, false}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        Actor* defender = fixture.AddActor(id++);
        Actor* striker = fixture.AddActor(id++);
        csControllerActorAI& block = AIControllerFixture::Controller(*defender);
        csControllerActorAI& attack = AIControllerFixture::Controller(*striker);
        MATRIX4 facing = MATRIX4::IdentityMatrix;
        facing.SetRotationY(c.striker_yaw);
        striker->SetCurrentMatrix(facing);
        ASSERT_TRUE(block.StartCloseFight(CF::CFA_BLOCK, CF::CFW_BAYONET, false));
        // Three frames, 0.1 s, for the defender alone: a block that has only just started is not
        // yet in its window. The striker gets no frames, so its attack is still at the start when
        // the blow lands.
        fixture.Advance(*defender, 3);  // into the block's window
        ASSERT_TRUE(attack.StartCloseFight(CF::CFA_ATTACK_STAND, CF::CFW_BAYONET, false));
        DamageInfo blow;
        // The blow carries its striker, and through it the defender can judge the direction and
        // turn the striker's attack into the blocked one; the test itself makes no such call on
        // the striker's controller.
        blow.SetSource(striker);
        blow.SetDamage(30.0f);
        blow.SetImpulse(1.0f);
        block.CloseFightHit(blow);
        // The tenfold impulse applies in both cases: a parry takes the damage from 30 to 0 but
        // leaves the impulse at 10.
        EXPECT_EQ(blow.GetImpulse(), 10.0f);
        EXPECT_EQ(blow.GetDamage(), c.parried ? 0.0f : 30.0f) << c.striker_yaw;
        EXPECT_EQ(block.IsDoingCloseFight(CF::CFA_BLOCK_SUCCESS_STAND), c.parried) << c.striker_yaw;
        EXPECT_EQ(attack.IsDoingCloseFight(CF::CFA_ATTACK_BLOCKED_STAND), c.parried) << c.striker_yaw;
    }
}

}  // namespace
}  // namespace tvk::test
