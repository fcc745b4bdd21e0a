// The action-point behaviour: the sequence from binding to unbinding (spawn, in position, the
// point's end), the commands and when they count, a leave request on a looping point, the player's
// push, a pooled behaviour rebound while its old point serves another bot, a bot without point,
// and the behaviour's save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIBehaviourActionPoint.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "controllers/ControllerActorPlayer.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// Drives the action-point behaviour of one bot against a real point and checks the states,
// feedback and ownership that result. Bind takes a behaviour from the manager's pool and gives it
// to the bot, whose base action point must be set before that, since the behaviour works on that
// point. Step then advances the behaviour first and the point with the character second, so a
// change in one can take a further step to show in the other. The bot, the point and the pool are
// shared by both sides, and a finished behaviour unbinds itself from the bot while the pool keeps
// the object.
class BehaviourActionPointTest : public ::testing::Test {
protected:
    BehaviourActionPointTest()
    {
        // The 31 goes with the one-second length expected below, (31 - 1) / 30.
        rig.anim.WriteClip("anims/ai/look_around.ani", AIClip(31));
        point.setAnimation(baseString("anims/ai/look_around.ani"));
        point.setActions(1);
        PlacePoint(point, 1.0f, 1.0f, 0.0f);
        point.InitializeFromAI(&rig.bot);
        // The load has to be complete before a test binds the behaviour, or the point would have
        // no animation to play.
        rig.anim.settle();
        rig.bot.SetBaseActionPoint(&point);
    }
    ~BehaviourActionPointTest() override
    {
        // Unbinding comes first, while the bot, the point and the pool that the behaviour refers
        // to still exist; members are destroyed only after this body.
        rig.bot.SetBehaviour(nullptr, 0);
        AIActionPointStages::Destroy();
    }

    // Binds a pooled behaviour of the type to the bot, as the bot functions do.
    AIBehaviourActionPoint& Bind(uint32_t command = 0)
    {
        manager.ai.SetBehaviour(&rig.bot, AIBT_ACTION_POINT, command);
        auto* behaviour = dynamic_cast<AIBehaviourActionPoint*>(rig.bot.GetBehaviour());
        EXPECT_NE(behaviour, nullptr);
        return *behaviour;
    }
    // One world step: the bot's behaviour, then the point and the character.
    void Step()
    {
        // The behaviour is looked up again each step because it can unbind itself. From then on
        // only the point and the character advance.
        if (AIBehaviour* behaviour = rig.bot.GetBehaviour()) behaviour->AdvanceTime(PointUseRig::kStep);
        rig.Step(point);
    }

    // Declared first and so destroyed last: the pool outlives the bot and the point.
    AIManagerRig manager;
    PointUseRig rig;
    UsePoint<AIActionPoint> point;
};

TEST_F(BehaviourActionPointTest, ASpawnedBotPlaysThePointToItsEndThenTheBehaviourIsFreeInThePool)
{
    AIBehaviourActionPoint& behaviour = Bind(AIBC_SPAWN_AT_POINT);
    EXPECT_EQ(behaviour.GetStatus(), AIBS_RUNNING);
    // Binding only chooses the start state. The first step puts the bot on the point, and the
    // second brings the behaviour to in position.
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_SPAWN);
    Step();
    EXPECT_EQ(point.GetBot(), &rig.bot);
    EXPECT_NEAR(rig.HorizontalDistanceTo(point), 0.0f, 0.01f) << "put on the point at once";
    Step();
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_IN_POSITION);

    std::vector<int32_t> feedback;
    int steps = 0;
    for (; steps < 90 && rig.bot.GetBehaviour(); ++steps) {
        Step();
        // Read only while bound, because a bot without a behaviour answers AIFM_NO_BEHAVIOUR. The
        // end message is collected this way without fixing the step at which it comes.
        if (rig.bot.GetBehaviour()) feedback.push_back(rig.bot.GetFeedback());
    }
    EXPECT_EQ(rig.bot.GetBehaviour(), nullptr) << "unbound itself";
    EXPECT_NEAR(steps * PointUseRig::kStep, 1.0f, 0.2f) << "after the one-second animation";
    EXPECT_NE(std::find(feedback.begin(), feedback.end(), int32_t(AIFM_POINT_DONE)), feedback.end());
    // The reference is still good after the unbinding, since the object went back to the pool and
    // was not deleted.
    EXPECT_EQ(behaviour.GetBot(), nullptr);
    EXPECT_EQ(behaviour.GetStatus(), AIBS_DONE);
    EXPECT_TRUE(point.IsFree()) << "the point let its user go";
    EXPECT_EQ(manager.ai.GetBehaviourUsage(AIBT_ACTION_POINT), 0);
    EXPECT_EQ(&Bind(), &behaviour) << "the pool hands out the same behaviour again";
}

TEST_F(BehaviourActionPointTest, SpawningCountsOnlyBeforeTheFirstStep)
{
    // Without a command the bot enters the point and waits to get into position instead of being
    // put there.
    AIBehaviourActionPoint& behaviour = Bind();
    Step();
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_WAIT_IN_POSITION);
    EXPECT_EQ(point.GetBot(), &rig.bot) << "entered";
    behaviour.SetParam(AIBC_SPAWN_AT_POINT);
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_WAIT_IN_POSITION);

    // Unbinding lets the next Bind start from a fresh state.
    rig.bot.SetBehaviour(nullptr, 0);
    AIBehaviourActionPoint& again = Bind(AIBC_ENTER_FROM_ANIMATION_POINT);
    EXPECT_EQ(again.GetState(), AIBehaviourActionPoint::STATE_ENTER_FROM_ANIMATION_POINT);
    // No step has run yet, but the spawn is refused here too: it does not replace a way in that
    // was already chosen.
    again.SetParam(AIBC_SPAWN_AT_POINT);
    EXPECT_EQ(again.GetState(), AIBehaviourActionPoint::STATE_ENTER_FROM_ANIMATION_POINT);
    again.SetParam(0x80000002u);
    EXPECT_EQ(again.GetState(), AIBehaviourActionPoint::STATE_ENTER_FROM_ANIMATION_POINT) << "unknown: ignored";
    // Before the first step there is nothing to wait for, so leaving goes straight to the finish
    // state without passing through STATE_LEAVING.
    again.SetParam(AIBC_LEAVE_POINT);
    EXPECT_EQ(again.GetState(), AIBehaviourActionPoint::STATE_FINISH);
}

TEST_F(BehaviourActionPointTest, ALeaveFromALoopingPointWaitsUntilThePointStopsLooping)
{
    // With no animation to play, the loop setting alone keeps the bot on the point, so no
    // animation end can interfere with the test.
    point.setAnimation(baseString("none.ani"));
    point.setLoop(true);
    point.InitializeFromAI(&rig.bot);
    AIBehaviourActionPoint& behaviour = Bind(AIBC_SPAWN_AT_POINT);
    for (int i = 0; i < 3; ++i) Step();
    ASSERT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_IN_POSITION);
    EXPECT_FALSE(behaviour.CanLeave()) << "the point holds its user";

    // The request goes to the point, not to the behaviour, which notices it in its next step.
    point.Leave();
    // The message is read once per step and is there each time, so the behaviour posts it anew as
    // long as it waits.
    for (int i = 0; i < 20; ++i) {
        Step();
        EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_LEAVING);
        EXPECT_EQ(rig.bot.GetFeedback(), AIFM_LEAVING) << i;
    }
    // Once the loop is off, one step reports the finish and changes the state. The bot stays bound
    // until the step after that.
    point.setLoop(false);
    Step();
    EXPECT_EQ(rig.bot.GetFeedback(), AIFM_FINISHED);
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_FINISH);
    Step();
    EXPECT_EQ(rig.bot.GetBehaviour(), nullptr);
    EXPECT_TRUE(point.IsFree());
}

TEST_F(BehaviourActionPointTest, APlayerWithinHalfAMetreIsPushedAsideEachStep)
{
    auto* player = new Actor();
    player->SetID(900);
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    rig.scene.world.AddObjectToWorld(player, true);
    auto* controller = new csControllerActorPlayer();
    player->SetControllerActor(controller);
    controller->Initialize(*player);
    rig.scene.world.AddPlayer(player);
    rig.bot.UsePlayerCollisions(true);
    // The bot is spawned on the point at x 1 and z 1, so x 4 puts the player 3 m away, well
    // outside the half metre.
    player->SetPosition(VECTOR3(4.0f, 0.0f, 1.0f));
    Bind(AIBC_SPAWN_AT_POINT);
    Step();
    Step();
    EXPECT_FALSE(controller->IsPushMove()) << "3 m away";
    for (int i = 0; i < 3; ++i) {
        // The bot's position is read again each round, so the player is 0.3 m from where the bot
        // stands now. As the push is ended at the close of each round, a true answer means that
        // this step pushed again.
        const VECTOR3 bot = rig.bot.GetPosition();
        player->SetPosition(VECTOR3(bot.x + 0.3f, bot.y, bot.z));
        Step();
        EXPECT_TRUE(controller->IsPushMove()) << i;
        controller->UpdatePushMove(1.0f);  // the push ends
    }
    // Takes back the AddPlayer above before the world is torn down.
    rig.scene.world.RemovePlayer(player);
}

TEST_F(BehaviourActionPointTest, AReboundBehaviourDoesNotReleaseThePointAnotherBotNowUses)
{
    AIBehaviourActionPoint& behaviour = Bind(AIBC_SPAWN_AT_POINT);
    Step();
    ASSERT_EQ(point.GetBot(), &rig.bot);
    // The point lets the first bot go and takes a second one while the behaviour is still bound.
    Actor* other_actor = rig.AddActor(78);
    AIBot& other = rig.host.Add();
    other.SetActorPtr(other_actor);
    // The point has one user at a time, so the first bot is let go before the second enters. The
    // behaviour is not told and still refers to the point.
    point.ResetBot();
    point.Enter(&other, nullptr, MDT_FORWARD);
    ASSERT_EQ(point.GetBot(), &other);

    // Unbinding normally frees the point. Here it must first see that the user is another bot, or
    // it would throw that bot off.
    rig.bot.SetBehaviour(nullptr, 0);
    EXPECT_EQ(behaviour.GetBot(), nullptr);
    EXPECT_EQ(point.GetBot(), &other) << "the other bot keeps the point";
    point.ResetBot();
}

TEST_F(BehaviourActionPointTest, ABotWithoutPointFailsAndReportsTheEndOnce)
{
    rig.bot.SetBaseActionPoint(nullptr);
    AIBehaviourActionPoint& behaviour = Bind();
    // The failure is known as soon as the behaviour is bound. The following step reports the end
    // and turns the status from failed to done.
    EXPECT_EQ(behaviour.GetStatus(), AIBS_FAILED);
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_NO_POINT);
    EXPECT_TRUE(behaviour.CanLeave());
    behaviour.SetParam(AIBC_LEAVE_POINT);
    EXPECT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_NO_POINT) << "ignored without point";
    Step();
    EXPECT_EQ(behaviour.GetStatus(), AIBS_DONE);
    EXPECT_EQ(rig.bot.GetFeedback(), AIFM_POINT_DONE);
    // AIFM_NONE and not AIFM_NO_BEHAVIOUR: the behaviour is still bound, it just has nothing more
    // to say.
    EXPECT_EQ(rig.bot.GetFeedback(), AIFM_NONE) << "once";

    // A point that goes away while in use ends the same way.
    rig.bot.SetBaseActionPoint(&point);
    AIBehaviourActionPoint& again = Bind(AIBC_SPAWN_AT_POINT);
    Step();
    // Only the bot's link is removed; the point object itself lives on, which is why it is reset
    // by hand at the end.
    rig.bot.SetBaseActionPoint(nullptr);
    Step();
    EXPECT_EQ(again.GetState(), AIBehaviourActionPoint::STATE_NO_POINT);
    EXPECT_EQ(again.GetStatus(), AIBS_DONE);
    point.ResetBot();
}

TEST_F(BehaviourActionPointTest, TheRecordLoadsBackByteForByteAndRefusesACutOrAnUnknownState)
{
    AIBehaviourActionPoint& behaviour = Bind(AIBC_SPAWN_AT_POINT);
    Step();
    Step();
    // Two steps bring the bot into position, and the step after this request leads to the leaving
    // state, a state that a fresh behaviour would not have.
    point.Leave();
    Step();
    ASSERT_EQ(behaviour.GetState(), AIBehaviourActionPoint::STATE_LEAVING);
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return behaviour.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // 5 bytes of base record, status and elapsed time, then 8 of the behaviour's own, with the
    // state starting at byte 5.
    ASSERT_EQ(saved.data.size(), 13u);

    // This one lives on the stack beside the pooled one. It is started by hand to get its bot, and
    // the bot keeps the pooled behaviour as its own.
    AIBehaviourActionPoint loaded(&manager.ai);
    loaded.Start(&rig.bot);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetState(), AIBehaviourActionPoint::STATE_LEAVING);
    EXPECT_EQ(SavePart([&](scStream& s) { return loaded.SaveState(s); }).data, saved.data);

    for (size_t size = 0; size < saved.data.size(); ++size) {
        const std::vector<uint8_t> cut(saved.data.begin(), saved.data.begin() + long(size));
        EXPECT_FALSE(LoadPart(saved, cut, [&](scStream& s) { return loaded.LoadState(s); })) << size;
    }
    std::vector<uint8_t> bad = saved.data;
    // STATE_COUNT is the first value past the valid states, so this checks the exact upper limit.
    bad[5] = AIBehaviourActionPoint::STATE_COUNT;
    EXPECT_FALSE(LoadPart(saved, bad, [&](scStream& s) { return loaded.LoadState(s); }));
    // Lets go of the bot before the local behaviour goes out of scope.
    loaded.Start(nullptr);
}

}  // namespace
}  // namespace tvk::test
