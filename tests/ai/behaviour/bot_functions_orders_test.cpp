// The bot orders on the lattice: staggered waits, the open-space attack, runs to the target, the
// zone and covers (the best one, a dummy one, a better one), the near covers locked with a cover,
// patrols along links, and when a bot leaves its cover.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/CoverFixture.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

using F = AIBotFunctions;

// A behaviour that only keeps its time.
class ClockBehaviour : public AIBehaviour {
public:
    // Built as AIBT_COVER, so a test can stand it in for the behaviour of a bot in its cover and
    // move its time on by hand.
    explicit ClockBehaviour(AI* owner) : AIBehaviour(owner, AIBT_COVER) {}
};

// The world is declared before the player and the bot because their initializers call into it. The
// AI parameters are shared by the whole program, so they are reset both before and after each
// test.
class BotOrdersTest : public ::testing::Test {
protected:
    BotOrdersTest() { AI::XMLPrametersReset(); }
    ~BotOrdersTest() override
    {
        // Every bot lets its behaviour go while the world, the manager and the graph are still
        // there; the members are destroyed only after this body.
        for (AIBot* each : *w.rig.ai.GetBots()) each->SetBehaviour(nullptr, 0);
        AI::XMLPrametersReset();
    }
    // A copy of the near points as plain cover indices, in the order they are held, so that a test
    // can compare them with a list.
    std::vector<int> Near(AIBot& bot) { return {bot.GetNearPoints()->begin(), bot.GetNearPoints()->end()}; }

    CoverWorld w;
    BotCharacter* player = w.AddEnemyPlayer(VECTOR3(18.0f, 0.0f, 0.0f));
    AIBot& bot = w.AddSoldier(VECTOR3(0.0f));
};

TEST_F(BotOrdersTest, ConsecutiveWaitingBotsWaitOneFrameMoreEach)
{
    AIBot& second = w.AddSoldier(VECTOR3(0.0f, 0.0f, 2.0f));
    AIBot& third = w.AddSoldier(VECTOR3(0.0f, 0.0f, 4.0f));
    ASSERT_EQ(w.rig.ai.GetHighLevel().GetWaitFrames(), 0);
    // Each bot takes the manager's count as its own wait and moves the count on by one: the three
    // get 0, 1 and 2 frames, and the count ends at 3.
    int expected = 0;
    for (AIBot* waiting : {&bot, &second, &third}) {
        F::BotWait(waiting);
        EXPECT_EQ(waiting->GetWaitFrames(), expected++);
        EXPECT_EQ(waiting->GetAction(), AIBA_STAGGERED_WAIT);
        EXPECT_EQ(waiting->GetBehaviourType(), AIBT_NONE);
    }
    EXPECT_EQ(w.rig.ai.GetHighLevel().GetWaitFrames(), 3);

    // A planted value: the -1 below then shows that the open-space order itself forgets the last
    // cover.
    bot.SetLastUsedCover(4);
    F::BotAttackFromOpenSpace(&bot);
    EXPECT_EQ(bot.GetLastUsedCover(), -1);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_OPEN_SPACE_ATTACK);
    EXPECT_EQ(bot.GetAction(), AIBA_ATTACK_OPEN_SPACE);
}

TEST_F(BotOrdersTest, ARunToCoverTakesTheBestCoverWithTheFreeCoversBesideIt)
{
    // The covers get their indices in the order they are added, here 0 to 3, which is what the
    // near list and the last used cover are checked against.
    FrontCover* cover = w.AddCover(VECTOR3(4.0f, 0.0f, 0.0f));
    FrontCover* beside = w.AddCover(VECTOR3(4.0f, 0.0f, 1.5f));
    FrontCover* taken = w.AddCover(VECTOR3(3.0f, 0.0f, -1.0f));
    FrontCover* further = w.AddCover(VECTOR3(8.0f, 0.0f, 4.0f));
    w.File();
    // This cover is about 1.41 m from the chosen one, within the 1.8 m, so only the lock of
    // another holder keeps it out of the near points.
    taken->SetLock(7);
    EXPECT_FALSE(F::BotRunToCover(&bot)) << "no target";
    bot.SetCustomTarget(player);
    ASSERT_TRUE(F::BotRunToCover(&bot));
    EXPECT_EQ(bot.GetBaseActionPoint(), cover);
    EXPECT_TRUE(cover->IsLockOnly(bot.GetIndex()));
    EXPECT_TRUE(beside->IsLockOnly(bot.GetIndex())) << "within 1.8 m";
    EXPECT_FALSE(taken->IsLock(bot.GetIndex())) << "locked already: not a near point";
    EXPECT_FALSE(further->IsLocked());
    EXPECT_EQ(Near(bot), (std::vector<int>{1}));
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_COVER);
    EXPECT_EQ(bot.GetLastUsedCover(), 0);

    // The near points go alone, then the cover with them.
    F::UnlockNearCoversAndReset(&bot);
    EXPECT_FALSE(beside->IsLocked());
    EXPECT_TRUE(Near(bot).empty());
    EXPECT_TRUE(cover->IsLocked());
    // The bot has not stepped and still stands at the origin. The nearest cover is about 3.16 m
    // away, so a search around the bot finds none, though one around the held cover would.
    F::LockNearCovers(&bot);
    EXPECT_EQ(Near(bot), (std::vector<int>{})) << "no free cover within 1.8 m of the bot";
    F::BotUnlockBaseActionPointAndNearReset(&bot);
    EXPECT_FALSE(cover->IsLocked());
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
}

TEST_F(BotOrdersTest, ACoverNoPathReachesIsRememberedAsBadAndTheNextRunTakesAnother)
{
    w.AddCover(VECTOR3(4.0f, 0.0f, -5.0f));  // off the lattice
    FrontCover* reachable = w.AddCover(VECTOR3(8.0f, 0.0f, 2.0f));
    w.File();
    bot.SetCustomTarget(player);
    // A run tries one cover only: the failed path marks cover 0 as bad and ends the order, and the
    // second call passes over it.
    EXPECT_FALSE(F::BotRunToCover(&bot));
    EXPECT_TRUE(bot.CoverIsBad(0));
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_NONE);
    ASSERT_TRUE(F::BotRunToCover(&bot));
    EXPECT_EQ(bot.GetBaseActionPoint(), reachable);
}

TEST_F(BotOrdersTest, ADummyCoverFacesThePlayersSideAndOneNoPathReachesGivesNoOrder)
{
    // The player's side goes along +x (the manager's start); one cover faces that way, one across.
    ASSERT_EQ(w.rig.ai.GetFriendlyGroupDirection().x, 1.0f);
    w.AddCover(VECTOR3(2.0f, 0.0f, 2.0f));  // nearer, facing across
    FrontCover* cover = w.AddCover(VECTOR3(6.0f, 0.0f, 2.0f));
    // The third axis of the matrix is the way the cover faces, here +x; the first is the cross
    // product of up and that axis, which keeps the handedness. The position is read from the
    // cover, so this has to run after any move.
    const auto face_x = [](FrontCover* c) {
        c->SetCurrentMatrix(MATRIX4(VECTOR3(0.0f, 0.0f, -1.0f), VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f),
                                    c->GetPosition()));
    };
    face_x(cover);
    w.File();
    ASSERT_TRUE(F::BotRunToDummyCover(&bot));
    EXPECT_EQ(bot.GetBaseActionPoint(), cover);
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_COVER);
    EXPECT_EQ(bot.GetTransitionMethod(), AITM_TRANSITION) << "no point before";

    // Undoes the first order. Without this the action would still be AIBA_RUN_TO_COVER, and the
    // check that the failed run gives no action could not hold.
    F::BotUnlockBaseActionPointAndNearReset(&bot);
    bot.SetBehaviour(nullptr, 0);
    bot.SetAction(AIBA_NONE);
    bot.SetLastUsedCover(-1);
    PlaceAt(cover, VECTOR3(6.0f, 0.0f, -5.0f));  // off the lattice
    face_x(cover);
    EXPECT_FALSE(F::BotRunToDummyCover(&bot));
    EXPECT_TRUE(bot.CoverIsBad(cover->GetIndex()));
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    EXPECT_FALSE(F::BotRunToDummyCover(&bot)) << "a bad cover is not gathered again";
}

TEST_F(BotOrdersTest, RunsToTheTargetAndTheZoneNeedTheirGoalOnTheGraph)
{
    // With neither a target nor a zone set, both orders refuse.
    EXPECT_FALSE(F::BotRunToTarget(&bot));
    EXPECT_FALSE(F::BotRunToZone(&bot));
    bot.SetCustomTarget(player);
    AIZone* zone = w.AddZone(VECTOR3(10.0f, 0.0f, 6.0f), 3.0f);
    bot.SetZone(zone);
    EXPECT_FALSE(F::BotRunToTarget(&bot)) << "the target outside the zone";
    ASSERT_TRUE(F::BotRunToZone(&bot));
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_ZONE);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    ASSERT_NE(bot.GetPath(), nullptr);
    // The path may end anywhere inside the zone; its centre is not required.
    EXPECT_TRUE(zone->PointInZone(bot.GetPath()->nodes[bot.GetPath()->nodes.GetCount() - 1].position));
    // Only the zone is taken away, so the success that follows shows it was the zone that held the
    // bot back from the target.
    bot.SetZone(nullptr);
    ASSERT_TRUE(F::BotRunToTarget(&bot));
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_TARGET);
}

TEST_F(BotOrdersTest, ABetterCoverIsNearerTheTargetAndTheMoveCallsItOut)
{
    FrontCover* held = w.AddCover(VECTOR3(0.0f, 0.0f, 2.0f));
    FrontCover* nearer = w.AddCover(VECTOR3(8.0f, 0.0f, 2.0f));
    FrontCover* shunned = w.AddCover(VECTOR3(10.0f, 0.0f, 0.0f));
    w.File();
    // At 8 m from the player this cover would beat the one at about 10.2 m; the penalty time is
    // what takes it out of the choice.
    shunned->AddPenaltyTime(1.0f);
    bot.SetCustomTarget(player);
    EXPECT_FALSE(F::BotRunToBetterCover(&bot)) << "not in a cover";
    // The state a run to cover leaves behind, set by hand: the point held, its lock and the last
    // used cover.
    bot.SetBaseActionPoint(held);
    held->SetLock(bot.GetIndex());
    bot.SetLastUsedCover(held->GetIndex());
    ASSERT_TRUE(F::BotRunToBetterCover(&bot));
    EXPECT_EQ(bot.GetBaseActionPoint(), nearer);
    EXPECT_FALSE(held->IsLocked());
    EXPECT_TRUE(nearer->IsLockOnly(bot.GetIndex()));
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_COVER);
    EXPECT_EQ(bot.GetLastUsedCover(), nearer->GetIndex());
}

TEST_F(BotOrdersTest, APatrolWalksToALinkedPointAndLetsTheOldOneGo)
{
    AIActionPoint* here = w.AddActionPoint(VECTOR3(0.0f), 0);
    AIActionPoint* next = w.AddActionPoint(VECTOR3(6.0f, 0.0f, 4.0f), 0);
    AIActionPoint* incoming = w.AddActionPoint(VECTOR3(2.0f, 0.0f, 4.0f), 0);
    FrontCover* cover = w.AddCover(VECTOR3(4.0f, 0.0f, 0.0f));
    // Links are followed one way, from the point that owns them. From here the patrol can reach
    // the next point but never the incoming one, which only links to this one.
    here->LinkObject(next->GetID(), 1);
    here->LinkObject(cover->GetID(), 1);
    incoming->LinkObject(here->GetID(), 1);
    w.File();
    EXPECT_FALSE(F::BotPatrolToAnotherPoint(&bot)) << "no point";
    bot.SetBaseActionPoint(incoming);
    EXPECT_TRUE(F::BotPatrolToAnotherPoint(&bot));
    EXPECT_EQ(bot.GetBaseActionPoint(), here);
    here->SetLock(bot.GetIndex());
    // A fixed seed makes the random choice repeatable, and the four rounds give a wrong candidate
    // several chances to turn up.
    g_global_rnd.Seed(3);
    for (int i = 0; i < 4; ++i) {
        bot.SetBaseActionPoint(here);
        // A patrol does not lock the point it goes to, so the lock is set by hand to show that
        // leaving releases it.
        here->SetLock(bot.GetIndex());
        ASSERT_TRUE(F::BotPatrolToAnotherPoint(&bot));
        EXPECT_EQ(bot.GetBaseActionPoint(), next) << "the one linked action point; the cover is none";
        EXPECT_FALSE(here->IsLocked());
        EXPECT_FALSE(next->IsLocked());
        EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
        EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    }
}

TEST_F(BotOrdersTest, ABotLeavesItsCoverSoonerThePlayerIsToItsSideOrBehind)
{
    // The cover faces +z; the player 10 m away in each direction.
    FrontCover* cover = w.AddCover(VECTOR3(4.0f, 0.0f, 4.0f));
    w.File();
    EXPECT_TRUE(F::BotDecideIfLeaveCover(&bot)) << "no point";
    bot.SetBaseActionPoint(cover);
    EXPECT_TRUE(F::BotDecideIfLeaveCover(&bot)) << "no behaviour";
    // Declared inside the test, so it is gone before the fixture's destructor runs; each round
    // must unbind it from the bot.
    ClockBehaviour clock(&w.rig.ai);
    struct Case {
        const char* what;
        VECTOR3 player;
        bool hostile;
        float stay;  // seconds
    };
    // The hostile times fit 3.586 s plus 2 s times the cosine of the angle between the cover's
    // facing and the player: 1 in front, 0 to the side, -1 behind. A player on the cover gives no
    // direction and counts as 0. A friend gives 5 s even from behind.
    const Case kCases[] = {
        {"in front", VECTOR3(4.0f, 0.0f, 14.0f), true, 5.586f},
        {"to the side", VECTOR3(14.0f, 0.0f, 4.0f), true, 3.586f},
        {"behind", VECTOR3(4.0f, 0.0f, -6.0f), true, 1.586f},
        {"on the cover", VECTOR3(4.0f, 0.0f, 4.0f), true, 3.586f},
        {"a friend", VECTOR3(4.0f, 0.0f, -6.0f), false, 5.0f},
    };
    for (const Case& c : kCases) {
        player->Place(c.player);
        player->SetTeamID(c.hostile ? TEAM_PLAYER_FORCE : TEAM_ENEMY_FORCE);
        // Binding must start the clock from zero again: the side case has to stay at 3.576 s,
        // although the case before it ran to 5.596 s.
        bot.SetBehaviour(&clock, 0);
        // The two steps close in on the limit from both sides, for example 5.576 s (stays) and
        // 5.596 s (leaves) for a player in front.
        clock.AdvanceTime(c.stay - 0.01f);
        EXPECT_FALSE(F::BotDecideIfLeaveCover(&bot)) << c.what;
        clock.AdvanceTime(0.02f);
        EXPECT_TRUE(F::BotDecideIfLeaveCover(&bot)) << c.what;
        bot.SetBehaviour(nullptr, 0);
    }
}

}  // namespace
}  // namespace tvk::test
