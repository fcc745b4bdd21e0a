// The soldiers' cover behaviour on a bot whose character has the AI controller and a weapon double,
// at a placed cover facing +z: the pool binds it for a cover point, it enters and leaves the cover
// as at an action point, asks for shots in chains with the bot's waits while the target is seen,
// reloads an empty weapon first, peeks while the target is hidden, reports the cover's judgement of
// the target, answers the shooting queries from the cover, and its record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourCover.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ArmedFixture.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// A step of exact binary length, so that waits of whole eighths end on a step.
constexpr float kCoverStep = 0.125f;

// A cover whose commands a test can answer for it: taking a shot or a reload off its queue (a
// shot request taken is fired unless the weapon is to refuse it), or running one.
class FiringCover : public UsePoint<AICoverStatic> {
public:
    void SetStage(int32_t stage) { m_stage = stage; }
    void SetRunning(int32_t command) { m_running_command = command; }
    // Takes the pending requests off the queue; whether the bits were set.
    int32_t TakePending(int32_t bits)
    {
        const int32_t taken = m_pending_commands & bits;
        m_pending_commands &= ~bits;
        if ((taken & AICC_SHOOT) && !refuse_shots) ++m_shots_fired;
        return taken;
    }
    bool refuse_shots = false;
};

class CoverBehaviourTest : public ::testing::Test {
protected:
    CoverBehaviourTest()
    {
        g_global_rnd.Seed(5);
        MakeLatticeGraph(graph, 3, 3, 2.0f, 1.0f, VECTOR3(-2.0f, 0.0f, -2.0f));
        actor->SetHidden(false);
        enemy->SetHidden(false);
        bot.SetActorPtr(actor);
        ai.GetBots()->Add(&bot);
        cover.SetStage(ST_CROUCH);
        cover.setActions(1);
        PlacePoint(cover, 0.0f, 0.0f, 0.0f);
        PlaceEnemy(VECTOR3(0.0f, 0.0f, 10.0f));
        bot.SetBaseActionPoint(&cover);
        const SAIBotTargetItem item{enemy, 10.0f, 10.0f};
        bot.MergeTargetArray(&item, 1);
        bot.EvalTargetArray();
        bot.SetBestTargetAsCurrent();
        inventory.weapon.bullets = 10;
    }
    ~CoverBehaviourTest() override
    {
        bot.SetBehaviour(nullptr, 0);
        ai.GetBots()->Free();
        AIActionPointStages::Destroy();
    }

    void PlaceEnemy(const VECTOR3& at) { AIControllerFixture::Controller(*enemy).SetPosition(at, false); }
    void See(uint8_t presence)
    {
        bot.GetNextRaycastTarget();
        bot.SetRaycastTargetResult(presence);
    }
    // Bound through the pool as a bot sent to a cover point is, spawned at the cover and in place.
    AIBehaviourCover* InPlace()
    {
        ai.SetBehaviour(&bot, AI::GetBehaviourTypeForPointType(OT_AI_COVER_STATIC), AIBC_SPAWN_AT_POINT);
        auto* behaviour = dynamic_cast<AIBehaviourCover*>(bot.GetBehaviour());
        EXPECT_NE(behaviour, nullptr);
        if (!behaviour) return nullptr;
        bot.AdvanceTime(kCoverStep);
        EXPECT_TRUE(cover.IsInPosition());
        bot.AdvanceTime(kCoverStep);
        EXPECT_EQ(behaviour->GetState(), AIBehaviourCover::STATE_IN_POSITION);
        return behaviour;
    }

    AIControllerFixture fixture;
    InventoryDouble inventory;
    Actor* actor = fixture.AddActor(2);
    Actor* enemy = fixture.AddActor(3);
    AIPathGraph graph;
    AI ai{&graph};
    AIBot bot{&ai, 0};
    FiringCover cover;
};

TEST_F(CoverBehaviourTest, ABotWithoutACoverFailsThenPostsPointDoneOnce)
{
    bot.SetBaseActionPoint(nullptr);
    ai.SetBehaviour(&bot, AIBT_COVER, AIBC_ENTER_FROM_ANIMATION_POINT);
    AIBehaviour* behaviour = bot.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetType(), AIBT_COVER);
    EXPECT_EQ(behaviour->GetStatus(), AIBS_FAILED);
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(behaviour->GetStatus(), AIBS_DONE);
    EXPECT_EQ(bot.GetFeedback(), AIFM_POINT_DONE);
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE);
    EXPECT_TRUE(behaviour->CanLeave());
}

TEST_F(CoverBehaviourTest, APlayerWithinHalfAMetreIsPushedAsideEachStep)
{
    auto* player = new Actor();
    player->SetID(900);
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    fixture.scene.world.AddObjectToWorld(player, true);
    auto* controller = new csControllerActorPlayer();
    player->SetControllerActor(controller);
    controller->Initialize(*player);
    fixture.scene.world.AddPlayer(player);
    bot.UsePlayerCollisions(true);
    player->SetPosition(VECTOR3(3.0f, 0.0f, 0.0f));
    ASSERT_NE(InPlace(), nullptr);
    EXPECT_FALSE(controller->IsPushMove()) << "3 m away";
    for (int i = 0; i < 3; ++i) {
        const VECTOR3 at = bot.GetPosition();
        player->SetPosition(VECTOR3(at.x + 0.3f, at.y, at.z));
        bot.AdvanceTime(kCoverStep);
        EXPECT_TRUE(controller->IsPushMove()) << i;
        controller->UpdatePushMove(1.0f);  // the push ends
    }
    fixture.scene.world.RemovePlayer(player);
}

TEST_F(CoverBehaviourTest, AReboundBehaviourDoesNotReleaseTheCoverAnotherBotNowUses)
{
    ASSERT_NE(InPlace(), nullptr);
    ASSERT_EQ(cover.GetBot(), &bot);
    // The cover lets the bot go and takes another one while the behaviour is still bound.
    AIBot other{&ai, 1};
    other.SetActorPtr(enemy);
    ai.GetBots()->Add(&other);
    cover.ResetBot();
    cover.Enter(&other, nullptr, MDT_FORWARD);
    ASSERT_EQ(cover.GetBot(), &other);
    bot.SetBehaviour(nullptr, 0);
    EXPECT_EQ(cover.GetBot(), &other) << "the other bot keeps the cover";
    cover.ResetBot();
    ai.GetBots()->Remove(&other);
}

TEST_F(CoverBehaviourTest, ALeaveTheCoverAsksForWaitsForItsRunningCommandThenPostsFiveAndUnbinds)
{
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(cover.GetBot(), &bot);
    EXPECT_FALSE(behaviour->CanLeave()) << "the cover holds the bot";
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(cover.GetAimTarget(), enemy);
    cover.SetRunning(AICC_RELOAD);
    cover.Leave();
    std::vector<int32_t> feedback;
    for (int i = 0; i < 2; ++i) {
        bot.AdvanceTime(kCoverStep);
        feedback.push_back(bot.GetFeedback());
    }
    cover.SetRunning(0);
    bot.AdvanceTime(kCoverStep);
    feedback.push_back(bot.GetFeedback());
    EXPECT_EQ(feedback, (std::vector<int32_t>{AIFM_LEAVING, AIFM_LEAVING, AIFM_FINISHED}));
    EXPECT_EQ(behaviour->GetState(), AIBehaviourCover::STATE_FINISH);
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_TRUE(cover.IsFree()) << "unbinding let the cover go";
    EXPECT_EQ(cover.GetAimTarget(), nullptr) << "and its aim";

    // The leave command lets it go at once.
    behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    bot.SendBehaviourParam(AIBC_LEAVE_POINT);
    EXPECT_TRUE(cover.IsFree());
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
}

TEST_F(CoverBehaviourTest, ShotsComeInChainsOfTheShootCountWithTheShootWaitBetween)
{
    bot.SetShootCount(3);
    bot.SetShootWaitTime(0.5f);
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    See(SAIBotTargetEntry::kPresenceInView);
    std::vector<int> shots;
    for (int step = 1; step <= 14; ++step) {
        bot.AdvanceTime(kCoverStep);
        EXPECT_EQ(cover.GetAimTarget(), enemy) << "the cover aims at the bot's target";
        if (step == 2) {
            EXPECT_TRUE(bot.IsShooting()) << "a request waits in the cover";
            bot.AdvanceTime(0.0f);
            EXPECT_EQ(cover.GetPendingCommands() & AICC_SHOOT, AICC_SHOOT) << "one request at a time";
        }
        if (cover.TakePending(AICC_SHOOT)) shots.push_back(step);
    }
    // Three shots, four steps' wait (0.5 s), three shots.
    EXPECT_EQ(shots, (std::vector<int>{1, 2, 3, 7, 8, 9, 13, 14}));
    EXPECT_FALSE(bot.IsShooting());
    cover.SetRunning(AICC_SHOOT_BLIND);
    EXPECT_TRUE(bot.IsShooting());
}

// A request the weapon refuses (it cannot fire again so soon) is no shot of the chain: the cover is
// asked again, and the chain's wait comes after the shots that went.
TEST_F(CoverBehaviourTest, RequestsTheWeaponRefusesDoNotCountAsShotsOfTheChain)
{
    bot.SetShootCount(3);
    bot.SetShootWaitTime(0.5f);
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    See(SAIBotTargetEntry::kPresenceInView);
    std::vector<int> requests, fired;
    for (int step = 1; step <= 12; ++step) {
        bot.AdvanceTime(kCoverStep);
        // Every other request fires.
        cover.refuse_shots = step % 2 == 0;
        if (cover.TakePending(AICC_SHOOT)) (cover.refuse_shots ? requests : fired).push_back(step);
    }
    // Each shot is counted at the next step: the third, fired at step 5, starts the 0.5 s wait at
    // step 6.
    EXPECT_EQ(fired, (std::vector<int>{1, 3, 5, 9, 11})) << "three shots that went, the wait, the next chain";
    EXPECT_EQ(requests, (std::vector<int>{2, 4, 10, 12})) << "the refused ones asked again";
}

TEST_F(CoverBehaviourTest, AnEmptyWeaponIsReloadedBeforeTheNextShot)
{
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    See(SAIBotTargetEntry::kPresenceInView);
    inventory.weapon.bullets = 0;
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(cover.TakePending(AICC_RELOAD | AICC_SHOOT), AICC_RELOAD);
    cover.SetRunning(AICC_RELOAD);
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(cover.GetPendingCommands() & (AICC_RELOAD | AICC_SHOOT), 0) << "nothing while the reload runs";
    cover.SetRunning(0);
    inventory.weapon.bullets = 5;
    bot.AdvanceTime(kCoverStep);
    EXPECT_EQ(cover.TakePending(AICC_RELOAD | AICC_SHOOT), AICC_SHOOT);
}

TEST_F(CoverBehaviourTest, AHiddenOrLongUntestedTargetGetsNoShotsButPeeksNowAndThen)
{
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    struct Case {
        uint8_t presence;
        float untested;
    };
    for (const Case c : {Case{SAIBotTargetEntry::kPresenceBlocked, 0.0f}, Case{SAIBotTargetEntry::kPresenceInView, 3.5f}}) {
        See(c.presence);
        bot.UpdateTargetArray(0.0f);
        bot.UpdateTargetArray(c.untested);
        int peeks = 0;
        for (float t = 0.0f; t < 20.0f; t += kCoverStep) {
            bot.AdvanceTime(kCoverStep);
            EXPECT_EQ(cover.TakePending(AICC_SHOOT), 0) << int(c.presence);
            if (cover.TakePending(AICC_LOOK_SHORT | AICC_LOOK_LONG)) ++peeks;
        }
        // One peek every 3 to 6 s.
        EXPECT_GE(peeks, 3) << int(c.presence);
        EXPECT_LE(peeks, 7) << int(c.presence);
    }
}

TEST_F(CoverBehaviourTest, EveryHalfSecondTheCoversJudgementOfTheTargetIsPosted)
{
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    struct Case {
        VECTOR3 enemy;
        int32_t feedback;
    };
    const Case cases[] = {{VECTOR3(0.0f, 0.0f, 10.0f), AIFM_NONE},
                          {VECTOR3(0.0f, 0.0f, 3.0f), AIFM_ENEMY_ARC_CLOSE},
                          {VECTOR3(0.0f, 0.0f, 25.0f), AIFM_ENEMY_FAR},
                          {VECTOR3(0.0f, 0.0f, -10.0f), AIFM_ENEMY_CLOSE}};
    for (const Case& c : cases) {
        PlaceEnemy(c.enemy);
        bot.GetFeedback();
        std::vector<int32_t> posted;
        for (int step = 0; step < 8; ++step) {
            bot.AdvanceTime(kCoverStep);
            posted.push_back(bot.GetFeedback());
        }
        const int32_t f = c.feedback;
        EXPECT_EQ(posted, (std::vector<int32_t>{f, 0, 0, 0, f, 0, 0, 0})) << c.enemy.z;
    }
}

TEST_F(CoverBehaviourTest, TheShootingQueriesAnswerFromTheCoversLineOfFire)
{
    EXPECT_FALSE(bot.CanShootFromPosition()) << "no behaviour";
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_TRUE(bot.CanShootFromPositionTo(VECTOR3(0.0f, 1.0f, 10.0f)));
    EXPECT_FALSE(bot.CanShootFromPositionTo(VECTOR3(0.0f, 1.0f, -10.0f))) << "outside the arc";
    EXPECT_FALSE(bot.CanShootFromPositionTo(VECTOR3(0.0f, 1.0f, 30.0f))) << "too far";
    fixture.Advance(*enemy, 1);  // its aim point
    EXPECT_TRUE(bot.CanShootFromPosition()) << "the target in front";
    PlaceEnemy(VECTOR3(0.0f, 0.0f, -10.0f));
    fixture.Advance(*enemy, 1);
    EXPECT_FALSE(bot.CanShootFromPosition()) << "the target behind";
}

TEST_F(CoverBehaviourTest, SaveLoadSaveGivesTheSameBytesAndACutOrUnknownStateFails)
{
    bot.SetShootCount(4);
    bot.SetShootWaitTime(0.75f);
    AIBehaviourCover* behaviour = InPlace();
    ASSERT_NE(behaviour, nullptr);
    See(SAIBotTargetEntry::kPresenceInView);
    PlaceEnemy(VECTOR3(0.0f, 0.0f, 3.0f));
    bot.AdvanceTime(kCoverStep);  // a shot asked for and a judgement pending
    ASSERT_EQ(cover.TakePending(AICC_SHOOT), AICC_SHOOT);
    bot.AdvanceTime(kCoverStep);  // the shot counted, the next one asked for
    ASSERT_EQ(behaviour->GetShotChain().GetShotsLeft(), 3);

    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return behaviour->SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // Base record (5 bytes), state, feedback, the two timers, the chain's shots and wait.
    ASSERT_EQ(saved.data.size(), 5u + 4 * 6);
    AIBehaviourCover copy(&ai);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return copy.LoadState(s); }));
    EXPECT_EQ(copy.GetState(), AIBehaviourCover::STATE_IN_POSITION);
    EXPECT_EQ(copy.GetShotChain().GetShotsLeft(), 3);
    EXPECT_EQ(copy.GetFeedback(), AIFM_ENEMY_ARC_CLOSE);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return copy.LoadState(s); }));
    EXPECT_EQ(SavePart([&](scStream& s) { return copy.SaveState(s); }).data, saved.data);

    for (size_t cut = 0; cut < saved.data.size(); ++cut) {
        const std::vector<uint8_t> data(saved.data.begin(), saved.data.begin() + long(cut));
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return copy.LoadState(s); })) << cut;
    }
    struct Case {
        size_t at;
        int32_t value;
    };
    for (const Case c : {Case{5, -1}, Case{5, 8}, Case{21, -1}}) {
        std::vector<uint8_t> data = saved.data;
        std::memcpy(&data[c.at], &c.value, sizeof c.value);
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return copy.LoadState(s); })) << c.at;
    }
}

}  // namespace
}  // namespace tvk::test
