// The manager's enemy list for a bot: insertion by weighted distance into a bounded array, the
// players first and unsorted when they fill it, the weight that keeps the main and duel teams apart,
// who is left out, the primary target's part, and the target refresh in the manager's step.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotFunctions.h"

namespace tvk::test {
namespace {

struct EnemyListProbe : AI {
    using AI::EnemyInsertToArray;
};

class EnemyListTest : public ::testing::Test {
protected:
    // A bot of the team at the position.
    AIBot& Bot(uint32_t id, uint32_t team, const VECTOR3& at)
    {
        AIBot& bot = w.AddBot(id, at);
        bot.GetActor()->SetTeamID(team);
        return bot;
    }
    BotCharacter* Player(uint32_t id, uint32_t team, const VECTOR3& at)
    {
        BotCharacter* player = w.AddPlayer(id, at);
        player->SetTeamID(team);
        return player;
    }
    std::vector<SAIBotTargetItem> Enemies(AIBot& bot, int32_t max)
    {
        std::vector<SAIBotTargetItem> items(size_t(max) + 1);
        const SAIBotTargetItem guard{nullptr, -7.0f, -7.0f};
        items[size_t(max)] = guard;
        const int32_t count = ai().EnemyGetNearArray(&bot, items.data(), max);
        EXPECT_EQ(items[size_t(max)].distance, -7.0f) << "nothing is written past max";
        items.resize(size_t(count));
        return items;
    }
    static std::vector<BaseActor*> Actors(const std::vector<SAIBotTargetItem>& items)
    {
        std::vector<BaseActor*> actors;
        for (const SAIBotTargetItem& item : items) actors.push_back(item.actor);
        return actors;
    }
    AI& ai() { return w.rig.ai; }

    BotWorld w;
};

TEST_F(EnemyListTest, InsertionKeepsTheSmallestWeightsInOrderAndAFullArrayDropsItsLast)
{
    BotCharacter a, b, c, d, e;
    SAIBotTargetItem items[3];
    int32_t count = 0;
    EnemyListProbe::EnemyInsertToArray(items, &count, 3, &a, 50.0f, 5.0f);
    EnemyListProbe::EnemyInsertToArray(items, &count, 3, &b, 30.0f, 3.0f);
    EnemyListProbe::EnemyInsertToArray(items, &count, 3, &c, 80.0f, 8.0f);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(items[0].actor, &b);
    EXPECT_EQ(items[1].actor, &a);
    EXPECT_EQ(items[2].actor, &c);
    // Smaller than the last: the last falls off.
    EnemyListProbe::EnemyInsertToArray(items, &count, 3, &d, 40.0f, 4.0f);
    // Not smaller than the last of a full array: nothing happens.
    EnemyListProbe::EnemyInsertToArray(items, &count, 3, &e, 50.0f, 5.0f);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(items[0].actor, &b);
    EXPECT_EQ(items[1].actor, &d);
    EXPECT_EQ(items[2].actor, &a);
    EXPECT_FLOAT_EQ(items[1].distance, 40.0f);
    // An equal weight goes behind the older item.
    EnemyListProbe::EnemyInsertToArray(items, &count, 3, &e, 41.0f, 4.0f);
    EXPECT_EQ(items[1].actor, &d);
    EXPECT_EQ(items[2].actor, &e);
}

TEST_F(EnemyListTest, HostilePlayersThatFillTheArrayKeepPlayerOrderUnsorted)
{
    AIBot& bot = Bot(10, TEAM_ENEMY_FORCE, VECTOR3(0.0f));
    BotCharacter* far = Player(1, TEAM_PLAYER_FORCE, VECTOR3(10.0f, 0.0f, 0.0f));
    BotCharacter* near = Player(2, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, 5.0f));
    Bot(11, TEAM_PLAYER_FORCE, VECTOR3(1.0f, 0.0f, 0.0f));
    const std::vector<SAIBotTargetItem> items = Enemies(bot, 2);
    EXPECT_EQ(Actors(items), (std::vector<BaseActor*>{far, near}));
    EXPECT_FLOAT_EQ(items[0].distance, 10.0f);
    EXPECT_FLOAT_EQ(items[0].weighted_distance, 0.0f);
    // With room the nearer bot joins and the whole list is sorted by distance.
    EXPECT_EQ(Enemies(bot, 3).size(), 3u);
    EXPECT_EQ(Enemies(bot, 3)[2].actor, far);
}

TEST_F(EnemyListTest, ADuelTeamBotNearByLosesTheOnlyPlaceToAMainTeamBotFarther)
{
    AIBot& bot = Bot(10, TEAM_ENEMY_FORCE, VECTOR3(0.0f));
    AIBot& duel = Bot(11, TEAM_PLAYER_FORCE_DUEL, VECTOR3(5.0f, 0.0f, 0.0f));
    AIBot& main = Bot(12, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, 20.0f));
    std::vector<SAIBotTargetItem> items = Enemies(bot, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].actor, main.GetActor());
    EXPECT_FLOAT_EQ(items[0].weighted_distance, 20.0f);
    // Both kept: sorted by the plain distance, the weight only chose.
    items = Enemies(bot, 2);
    EXPECT_EQ(Actors(items), (std::vector<BaseActor*>{duel.GetActor(), main.GetActor()}));
    EXPECT_FLOAT_EQ(items[0].weighted_distance, 500.0f);
}

TEST_F(EnemyListTest, DeadHiddenFriendlyAndOutOfRangeCharactersAreLeftOut)
{
    AIBot& bot = Bot(10, TEAM_ENEMY_FORCE, VECTOR3(0.0f));
    bot.GetActor()->SetVisibilityRange(30.0f);
    Player(1, TEAM_PLAYER_FORCE, VECTOR3(5.0f, 0.0f, 0.0f))->SetDestroyed(true);
    Player(2, TEAM_PLAYER_FORCE, VECTOR3(31.0f, 0.0f, 0.0f));
    Bot(11, TEAM_ENEMY_FORCE, VECTOR3(1.0f, 0.0f, 0.0f));
    Bot(12, TEAM_NEUTRAL, VECTOR3(2.0f, 0.0f, 0.0f));
    Bot(13, TEAM_PLAYER_FORCE, VECTOR3(3.0f, 0.0f, 0.0f)).GetActor()->SetHidden(true);
    Bot(14, TEAM_PLAYER_FORCE, VECTOR3(4.0f, 0.0f, 0.0f)).GetActor()->SetDestroyed(true);
    Bot(15, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, 30.5f));
    AIBot& kept = Bot(16, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(Actors(Enemies(bot, 16)), (std::vector<BaseActor*>{kept.GetActor()}));
}

TEST_F(EnemyListTest, APrimaryTargetCharacterJoinsByItsDistanceWhateverItsTeam)
{
    AIBot& bot = Bot(10, TEAM_ENEMY_FORCE, VECTOR3(0.0f));
    AIBot& ally = Bot(11, TEAM_ENEMY_FORCE, VECTOR3(0.0f, 0.0f, 7.0f));
    AIBot& enemy = Bot(12, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, 9.0f));
    bot.SetPrimaryTarget(ally.GetActor());
    EXPECT_EQ(Actors(Enemies(bot, 4)), (std::vector<BaseActor*>{ally.GetActor(), enemy.GetActor()}));
    bot.GetActor()->SetVisibilityRange(6.0f);
    EXPECT_TRUE(Enemies(bot, 4).empty()) << "beyond the range the primary target is left out too";
}

// The target refresh of the bot functions, as the high-level pass runs it for human bots.
TEST_F(EnemyListTest, TheManagersStepRefreshesAHumanBotsTargetsUnlessItFightsAtCloseRange)
{
    BotCharacter* player = Player(1, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, 5.0f));
    AIBot& bot = Bot(10, TEAM_ENEMY_FORCE, VECTOR3(0.0f));
    AIBot& fighter = Bot(11, TEAM_ENEMY_FORCE, VECTOR3(2.0f, 0.0f, 0.0f));
    fighter.SetAction(AIBA_IN_CLOSE_COMBAT);
    AIBot& enemy = Bot(12, TEAM_PLAYER_FORCE, VECTOR3(0.0f, 0.0f, -3.0f));
    ASSERT_TRUE(LoadAIBlock(ai(), RunningBlock(ai(), false)));
    ai().AdvanceTime(0.1f);
    ASSERT_EQ(bot.GetTargetCount(), 2);
    EXPECT_EQ(bot.GetTargetEntry(0).actor, enemy.GetActor());
    EXPECT_EQ(bot.GetTargetEntry(1).actor, player);
    EXPECT_EQ(bot.GetTarget(), player) << "the best scored: a player";
    EXPECT_EQ(fighter.GetTargetCount(), 0);
    EXPECT_EQ(AIBotFunctions::BotUpdateTargetArray(&fighter), true);
    EXPECT_EQ(fighter.GetTargetCount(), 2);
    EXPECT_EQ(AIBotFunctions::BotUpdateTargetArray(&fighter), false) << "the same enemies again";
}

}  // namespace
}  // namespace tvk::test
