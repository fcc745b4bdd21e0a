// The manager's line-of-sight queue: it serves the bots with targets in turn (two per step),
// skipping the dead and hidden and those without targets; the presence it gives for a target in
// view, out of range or behind, or behind a wall of the world, and the test it drops while the
// bot's enemy is untested; and a bot in a cover, whose cover decides, sees its target's presence
// refreshed by the manager's step and shoots only while the cover gives it a line.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBehaviourCover.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/PackGroundFixture.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ArmedFixture.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

class LineOfSightQueueTest : public ::testing::Test {
protected:
    LineOfSightQueueTest() { enemy->SetTeamID(TEAM_PLAYER_FORCE); }
    // A bot at the position facing +z with a field of view of 120 degrees, the enemy on its list
    // (untested: presence 1), and as its current target when asked.
    AIBot& Bot(uint32_t id, const VECTOR3& at, bool withTarget = true, bool current = true)
    {
        AIBot& bot = w.AddBot(id, at);
        bot.GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
        bot.GetActor()->SetFieldOfView(120.0f);
        if (withTarget) {
            const SAIBotTargetItem item{enemy, 10.0f, 10.0f};
            bot.MergeTargetArray(&item, 1);
            if (current) bot.SetBestTargetAsCurrent();
        }
        return bot;
    }
    static uint8_t Presence(const AIBot& bot) { return bot.GetTargetEntry(0).presence; }
    AI& ai() { return w.rig.ai; }

    BotWorld w;
    // The player is the enemy: the manager's step refreshes the lists with it.
    BotCharacter* enemy = w.AddPlayer(1, VECTOR3(0.0f, 0.0f, 10.0f));
};

TEST_F(LineOfSightQueueTest, BotsWithTargetsAreServedInTurnAndTheDeadHiddenAndIdleAreSkipped)
{
    AIBot& first = Bot(10, VECTOR3(0.0f));
    Bot(11, VECTOR3(1.0f, 0.0f, 0.0f), false);
    AIBot& third = Bot(12, VECTOR3(2.0f, 0.0f, 0.0f));
    AIBot& dead = Bot(13, VECTOR3(3.0f, 0.0f, 0.0f));
    dead.GetActor()->SetDestroyed(true);
    AIBot& hidden = Bot(14, VECTOR3(4.0f, 0.0f, 0.0f));
    hidden.GetActor()->SetHidden(true);
    EXPECT_EQ(ai().GetRaycastCursor(), -1);

    const int32_t expected[] = {0, 2, 0, 2};
    for (int32_t cursor : expected) {
        EXPECT_TRUE(ai().NextRaycast());
        EXPECT_EQ(ai().GetRaycastCursor(), cursor);
    }
    EXPECT_EQ(Presence(first), SAIBotTargetEntry::kPresenceInView);
    EXPECT_EQ(Presence(third), SAIBotTargetEntry::kPresenceInView);
    EXPECT_EQ(Presence(dead), SAIBotTargetEntry::kPresenceBlocked) << "never tested";
    EXPECT_EQ(Presence(hidden), SAIBotTargetEntry::kPresenceBlocked) << "never tested";

    // No bot wants a test: false after one full turn, the cursor back where it was.
    first.GetActor()->SetHidden(true);
    third.GetActor()->SetDestroyed(true);
    EXPECT_FALSE(ai().NextRaycast());
    EXPECT_EQ(ai().GetRaycastCursor(), 2);
}

TEST_F(LineOfSightQueueTest, TheTargetsPlaceGivesItsPresenceAndAnUntestedEnemyOutOfViewIsNotTested)
{
    struct Case {
        const char* name;
        VECTOR3 target;
        float range;
        bool current;
        bool tested;
        uint8_t presence;
    };
    const Case cases[] = {
        {"ahead within range", VECTOR3(0.0f, 0.0f, 10.0f), 200.0f, true, true, SAIBotTargetEntry::kPresenceInView},
        {"ahead beyond range", VECTOR3(0.0f, 0.0f, 10.0f), 5.0f, true, true, SAIBotTargetEntry::kPresenceOutOfView},
        {"behind", VECTOR3(0.0f, 0.0f, -10.0f), 200.0f, true, true, SAIBotTargetEntry::kPresenceOutOfView},
        {"beside, outside 120 degrees", VECTOR3(10.0f, 0.0f, 1.0f), 200.0f, true, true,
         SAIBotTargetEntry::kPresenceOutOfView},
        {"ahead without a current enemy", VECTOR3(0.0f, 0.0f, 10.0f), 200.0f, false, true,
         SAIBotTargetEntry::kPresenceInView},
        {"beyond range without a current enemy", VECTOR3(0.0f, 0.0f, 10.0f), 5.0f, false, false,
         SAIBotTargetEntry::kPresenceBlocked},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        enemy->Place(c.target);
        AIBot& bot = Bot(id++, VECTOR3(0.0f), true, c.current);
        bot.GetActor()->SetVisibilityRange(c.range);
        EXPECT_EQ(ai().NextRaycast(), c.tested) << c.name;
        EXPECT_EQ(Presence(bot), c.presence) << c.name;
        bot.GetActor()->SetHidden(true);
    }
}

TEST_F(LineOfSightQueueTest, EachManagerStepTestsTwoBots)
{
    AIBot* bots[3] = {&Bot(10, VECTOR3(0.0f)), &Bot(11, VECTOR3(1.0f, 0.0f, 0.0f)), &Bot(12, VECTOR3(2.0f, 0.0f, 0.0f))};
    ASSERT_TRUE(LoadAIBlock(ai(), RunningBlock(ai(), false)));
    ai().AdvanceTime(0.1f);
    EXPECT_EQ(ai().GetRaycastCursor(), 1);
    EXPECT_EQ(Presence(*bots[0]), SAIBotTargetEntry::kPresenceInView);
    EXPECT_EQ(Presence(*bots[1]), SAIBotTargetEntry::kPresenceInView);
    EXPECT_EQ(Presence(*bots[2]), SAIBotTargetEntry::kPresenceBlocked);
    ai().AdvanceTime(0.1f);
    EXPECT_EQ(ai().GetRaycastCursor(), 0);
    EXPECT_EQ(Presence(*bots[2]), SAIBotTargetEntry::kPresenceInView);
}

// A wall of the world in the way hides the target; one beside the line does not.
class LineOfSightWallTest : public LineOfSightQueueTest {
protected:
    PhysicsScope physics;
};

TEST_F(LineOfSightWallTest, AWallOfTheWorldBetweenTheEyeAndTheTargetBlocksTheSight)
{
    struct Case {
        const char* name;
        VECTOR3 base;
        uint8_t presence;
    };
    // The eye is at (0, -0.2, 0), the target at (0, 0, 10); the walls stand 4 m high round their base.
    const Case cases[] = {
        {"across the line", VECTOR3(0.0f, -2.0f, 5.0f), SAIBotTargetEntry::kPresenceBlocked},
        {"beside the line", VECTOR3(6.0f, -2.0f, 5.0f), SAIBotTargetEntry::kPresenceInView},
        {"beyond the target", VECTOR3(0.0f, -2.0f, 12.0f), SAIBotTargetEntry::kPresenceInView},
    };
    uint32_t id = 10;
    int mesh = 1;
    for (const Case& c : cases) {
        PackGround wall(physics, mesh++, c.base, VECTOR3(4.0f, 4.0f, 0.5f));
        AIBot& bot = Bot(id++, VECTOR3(0.0f));
        EXPECT_TRUE(ai().NextRaycast()) << c.name;
        EXPECT_EQ(Presence(bot), c.presence) << c.name;
        bot.GetActor()->SetHidden(true);
    }
}

// A step of exact binary length.
constexpr float kSightStep = 0.125f;

// A cover that answers the line of sight as the test says and remembers what it was asked.
class SightCover : public UsePoint<AICoverStatic> {
public:
    bool RaycastShootingPositions(uint32_t mask, const VECTOR3& target) override
    {
        ++asked;
        asked_mask = mask;
        asked_target = target;
        return hidden;
    }
    void SetStage(int32_t stage) { m_stage = stage; }
    int32_t TakePending(int32_t bits)
    {
        const int32_t taken = m_pending_commands & bits;
        m_pending_commands &= ~bits;
        return taken;
    }

    bool hidden = false;
    int asked = 0;
    uint32_t asked_mask = 0;
    VECTOR3 asked_target{0.0f, 0.0f, 0.0f};
};

class CoverSightTest : public ::testing::Test {
protected:
    CoverSightTest()
    {
        g_global_rnd.Seed(5);
        MakeLatticeGraph(graph, 3, 3, 2.0f, 1.0f, VECTOR3(-2.0f, 0.0f, -2.0f));
        actor->SetHidden(false);
        actor->SetTeamID(TEAM_ENEMY_FORCE);
        // Sees all round: the cover's answer is what counts here (the view is the queue tests').
        actor->SetFieldOfView(360.0f);
        bot.SetActorPtr(actor);
        ai.GetBots()->Add(&bot);
        AddPlayer();
        // The manager runs as a restored checkpoint's does.
        EXPECT_TRUE(LoadAIBlock(ai, RunningBlock(ai, false)));
        cover.SetStage(ST_CROUCH);
        cover.setActions(1);
        PlacePoint(cover, 0.0f, 0.0f, 0.0f);
        bot.SetBaseActionPoint(&cover);
        const SAIBotTargetItem item{player, 10.0f, 10.0f};
        bot.MergeTargetArray(&item, 1);
        bot.SetBestTargetAsCurrent();
        inventory.weapon.bullets = 100;
        // In the cover as a bot spawned there.
        ai.SetBehaviour(&bot, AI::GetBehaviourTypeForPointType(OT_AI_COVER_STATIC), AIBC_SPAWN_AT_POINT);
        bot.AdvanceTime(kSightStep);
        bot.AdvanceTime(kSightStep);
    }
    ~CoverSightTest() override
    {
        bot.SetBehaviour(nullptr, 0);
        ai.GetBots()->Free();
        fixture.scene.world.RemovePlayer(player);
        AIActionPointStages::Destroy();
    }
    // The enemy is the local player, 10 m before the cover (the manager steps only while the world
    // has a player, and refreshes the bot's list with it).
    void AddPlayer()
    {
        player = new Actor();
        player->SetType(OT_ACTOR);
        player->SetID(900);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        fixture.scene.world.AddObjectToWorld(player, true);
        auto* controller = new csControllerActorPlayer();
        player->SetControllerActor(controller);
        controller->Initialize(*player);
        fixture.scene.world.AddPlayer(player);
        player->SetPosition(VECTOR3(0.0f, 0.0f, 10.0f));
    }
    // Shot requests over the manager's steps.
    int Shots(int steps)
    {
        int shots = 0;
        for (int i = 0; i < steps; ++i) {
            ai.AdvanceTime(kSightStep);
            if (cover.TakePending(AICC_SHOOT)) ++shots;
        }
        return shots;
    }

    AIControllerFixture fixture;
    InventoryDouble inventory;
    Actor* actor = fixture.AddActor(2);
    Actor* player = nullptr;
    AIPathGraph graph;
    AI ai{&graph};
    AIBot bot{&ai, 0};
    SightCover cover;
};

TEST_F(CoverSightTest, TheManagersStepRefreshesTheCoverBotsPresenceFromItsCover)
{
    ASSERT_NE(dynamic_cast<AIBehaviourCover*>(bot.GetBehaviour()), nullptr);
    ASSERT_EQ(bot.GetEnemyPresence(), SAIBotTargetEntry::kPresenceBlocked) << "untested";
    EXPECT_EQ(Shots(1), 0);
    EXPECT_EQ(bot.GetEnemyPresence(), SAIBotTargetEntry::kPresenceInView);
    EXPECT_EQ(cover.asked, 2) << "the bot's only target, twice in the step";
    EXPECT_EQ(cover.asked_mask, 0x860020u);
    const VECTOR3 head = dynamic_cast<csControllerActor*>(player->GetControllerActor())->GetHeadPosition();
    EXPECT_FLOAT_EQ(cover.asked_target.x, head.x);
    EXPECT_FLOAT_EQ(cover.asked_target.y, head.y);
    EXPECT_FLOAT_EQ(cover.asked_target.z, head.z);
    EXPECT_GT(Shots(8), 0) << "a target in view is shot at";

    cover.hidden = true;
    Shots(1);
    EXPECT_EQ(bot.GetEnemyPresence(), SAIBotTargetEntry::kPresenceBlocked);
    EXPECT_EQ(Shots(16), 0) << "a target the cover hides is not";
}

}  // namespace
}  // namespace tvk::test
