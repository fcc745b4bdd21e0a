// The bot's target list: the merge, the scores, the choice of the current target and the counts it
// keeps, the ray-cast round robin and the position keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIPlayerTracking.h"

namespace tvk::test {
namespace {

class AIBotTargetsTest : public ::testing::Test {
protected:
    AIBotTargetsTest()
    {
        bot.Initialize();
        a.Initialize();
        b.Initialize();
    }

    // The bot's entries get the scores given, in order.
    void Score(std::initializer_list<float> scores)
    {
        BotRecord record;
        for (float score : scores) record.targets.push_back({1, 5.0f, 0.0f, -1, score, 0});
        // Entries of the record name the bots in list order: a (3), b (4), player (1).
        const uint32_t ids[] = {3, 4, 1};
        for (size_t i = 0; i < record.targets.size(); ++i) record.targets[i].actor = ids[i];
        ASSERT_TRUE(LoadBot(bot, record.Write(bot)));
    }
    int32_t PlayerAttackers() { return w.rig.ai.GetPlayerTracking().GetPlayerAttackersCount(); }

    BotWorld w;
    BotCharacter* player = w.AddPlayer(1, VECTOR3(20.0f, 0.0f, 0.0f));
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
    AIBot& a = w.AddBot(3, VECTOR3(0.0f, 0.0f, 4.0f));
    AIBot& b = w.AddBot(4, VECTOR3(0.0f, 0.0f, 8.0f));
    SAIBotTargetItem ia{a.GetActor(), 4.0f, 4.0f};
    SAIBotTargetItem ib{b.GetActor(), 8.0f, 8.0f};
    SAIBotTargetItem ip{player, 20.0f, 20.0f};
};

TEST_F(AIBotTargetsTest, MergingKeepsWhatIsKnownAndReportsOnlyReorderingsAndNewcomers)
{
    const SAIBotTargetItem first[] = {ia, ib};
    EXPECT_TRUE(bot.MergeTargetArray(first, 2));
    EXPECT_EQ(bot.GetTargetEntry(0).presence, SAIBotTargetEntry::kPresenceBlocked);
    bot.GetNextRaycastTarget();
    bot.SetRaycastTargetResult(SAIBotTargetEntry::kPresenceInView);  // b, the second entry
    bot.EvalTargetArray();
    const float score_b = bot.GetTargetEntry(1).score;

    EXPECT_FALSE(bot.MergeTargetArray(first, 2));
    const SAIBotTargetItem swapped[] = {ib, ia};
    EXPECT_TRUE(bot.MergeTargetArray(swapped, 2));
    EXPECT_EQ(bot.GetTargetEntry(0).actor, b.GetActor());
    EXPECT_EQ(bot.GetTargetEntry(0).presence, SAIBotTargetEntry::kPresenceInView);
    EXPECT_EQ(bot.GetTargetEntry(0).score, score_b);
    EXPECT_EQ(bot.GetTargetEntry(0).position_key, SAIBotTargetEntry::kNoKey);
}

TEST_F(AIBotTargetsTest, TheCurrentTargetFollowsItsEntryAndIsReleasedWhenItLeaves)
{
    bot.MergeTargetArray(&ia, 1);
    ASSERT_EQ(bot.SetBestTargetAsCurrent(), 1);
    ASSERT_EQ(bot.GetTarget(), a.GetActor());
    ASSERT_EQ(a.GetTargetForCount(), 1);
    const SAIBotTargetItem moved[] = {ib, ia};
    bot.MergeTargetArray(moved, 2);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), 1);
    EXPECT_EQ(a.GetTargetForCount(), 1);
    bot.MergeTargetArray(&ib, 1);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), -1);
    EXPECT_EQ(a.GetTargetForCount(), 0);
}

TEST_F(AIBotTargetsTest, ScoresWeighDistanceSightPlayersRevengeAndSharing)
{
    const SAIBotTargetItem items[] = {ia, ib, ip};
    bot.MergeTargetArray(items, 3);
    bot.EvalTargetArray();
    // Unseen: another bot scores -30; the player 8 - 5 - 10 + 8 = 1.
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).score, -30.0f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(2).score, 1.0f);
    for (int i = 0; i < 3; ++i) {
        bot.GetNextRaycastTarget();
        bot.SetRaycastTargetResult(SAIBotTargetEntry::kPresenceInView);
    }
    b.TargetFor_Inc();
    bot.EvalTargetArray();
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).score, 7.0f);          // 8 - 1
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(1).score, 6.0f - 3.0f);   // 8 - 2, one other hunter
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(2).score, 3.0f + 8.0f);   // 8 - 5, nobody on the player
    // A player within 10 units scores 5 more; one already attacked scores 6 and pays 2 a hunter.
    player->Place(VECTOR3(5.0f, 0.0f, 0.0f));
    w.rig.ai.GetPlayerTracking().PlayerAttackers_Inc();
    bot.EvalTargetArray();
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(2).score, 3.0f + 6.0f + 5.0f - 2.0f);
    // The current target counts itself as seen (+5) or unseen (-5).
    ASSERT_EQ(bot.SetBestTargetAsCurrent(), 1);
    ASSERT_EQ(bot.GetCurrentTargetIndex(), 2);
    bot.EvalTargetArray();
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(2).score, 3.0f + 5.0f + 6.0f + 5.0f - 4.0f);
}

TEST_F(AIBotTargetsTest, RevengeFavoursWhoHitTheBotLately)
{
    BotRecord record;
    record.targets = {{4, 4.0f, 0.0f, -1, 0.0f, 3}, {4, 8.0f, 0.0f, -1, 0.0f, 4}};
    record.attackers = {{1.0f, 3}, {5.0f, 4}};
    ASSERT_TRUE(LoadBot(bot, record.Write(bot)));
    bot.EvalTargetArray();
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).score, 7.0f + 2.0f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(1).score, 6.0f + 1.0f);
}

TEST_F(AIBotTargetsTest, EqualBestScoresGoToTheLaterOneUnlessItIsNotNearerThanTheCurrent)
{
    Score({3.0f, 3.0f});
    EXPECT_EQ(bot.GetBestTarget(), b.GetActor());
    EXPECT_EQ(bot.SetBestTargetAsCurrent(), 1);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), 1);
    EXPECT_EQ(b.GetTargetForCount(), 1);

    // The current target (b, first now) at 3; a, later, at 3 and not nearer: b stays.
    BotRecord record;
    record.current = 0;
    record.targets = {{1, 5.0f, 0.0f, -1, 3.0f, 4}, {1, 5.0f, 0.0f, -1, 3.0f, 3}};
    ASSERT_TRUE(LoadBot(bot, record.Write(bot)));
    EXPECT_EQ(bot.SetBestTargetAsCurrent(), 0);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), 0);
    record.targets[1].distance = 4.0f;
    ASSERT_TRUE(LoadBot(bot, record.Write(bot)));
    EXPECT_EQ(bot.SetBestTargetAsCurrent(), 1);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), 1);
}

TEST_F(AIBotTargetsTest, WithoutABoundBehaviourABotTargetIsNotHeld)
{
    // The three-second hold on a bot target is for a bot that is doing something about it.
    BotRecord record;
    record.current = 0;
    record.time_on_target = 0.5f;
    record.targets = {{4, 4.0f, 0.0f, -1, 0.0f, 3}, {4, 8.0f, 0.0f, -1, 9.0f, 4}};
    ASSERT_TRUE(LoadBot(bot, record.Write(bot)));
    EXPECT_EQ(bot.SetBestTargetAsCurrent(), 1);
    EXPECT_EQ(bot.GetTarget(), b.GetActor());
    EXPECT_EQ(b.GetTargetForCount(), 1);
}

TEST_F(AIBotTargetsTest, AnEmptyListReleasesTheFormerTargetOnce)
{
    const SAIBotTargetItem items[] = {ip};
    bot.MergeTargetArray(items, 1);
    ASSERT_EQ(bot.SetBestTargetAsCurrent(), 1);
    ASSERT_EQ(PlayerAttackers(), 1);
    ASSERT_TRUE(bot.IsCurrentTargetPlayer());
    bot.MergeTargetArray(nullptr, 0);
    EXPECT_EQ(PlayerAttackers(), 0);
    EXPECT_EQ(bot.SetBestTargetAsCurrent(), -1);
    EXPECT_EQ(bot.SetBestTargetAsCurrent(), -1);
    EXPECT_EQ(PlayerAttackers(), 0);
    EXPECT_EQ(bot.GetTarget(), nullptr);
    EXPECT_EQ(bot.GetBestTarget(), nullptr);
    EXPECT_EQ(bot.GetEnemyPresence(), 0);
}

TEST_F(AIBotTargetsTest, ThePlayerBecomesCurrentInPlaceOfABotTarget)
{
    const SAIBotTargetItem items[] = {ia, ip};
    bot.MergeTargetArray(items, 2);
    bot.EvalTargetArray();
    ASSERT_EQ(bot.SetBestTargetAsCurrent(), 1);
    ASSERT_EQ(bot.GetTarget(), player);
    bot.ResetTarget();
    ASSERT_EQ(bot.GetTarget(), a.GetActor());
    EXPECT_TRUE(bot.SetPlayerAsCurrentTarget());
    EXPECT_EQ(bot.GetTarget(), player);
    EXPECT_FLOAT_EQ(bot.GetTimeOnCurrentTarget(), 0.0f);
    EXPECT_EQ(PlayerAttackers(), 2);
}

TEST_F(AIBotTargetsTest, WithoutAPlayerEntryTheReleasedTargetIsDroppedAndNoCountDrifts)
{
    const SAIBotTargetItem items[] = {ia};
    bot.MergeTargetArray(items, 1);
    ASSERT_EQ(bot.SetBestTargetAsCurrent(), 1);
    ASSERT_EQ(a.GetTargetForCount(), 1);
    EXPECT_FALSE(bot.SetPlayerAsCurrentTarget());
    EXPECT_EQ(bot.GetCurrentTargetIndex(), -1);
    EXPECT_EQ(a.GetTargetForCount(), 0);
    // Taking it again counts it once; letting go of it leaves no count behind.
    ASSERT_EQ(bot.SetBestTargetAsCurrent(), 1);
    EXPECT_EQ(a.GetTargetForCount(), 1);
    bot.MergeTargetArray(nullptr, 0);
    EXPECT_EQ(a.GetTargetForCount(), 0);
}

TEST_F(AIBotTargetsTest, ResettingAnEmptyListLeavesNoCurrentTargetBehind)
{
    bot.SetCustomTarget(player);
    bot.ResetTarget();
    EXPECT_EQ(bot.GetCurrentTargetIndex(), -1);
    EXPECT_EQ(bot.GetTarget(), nullptr);
    // The record of the bot stays one a load takes.
    EXPECT_TRUE(LoadBot(bot, SaveBot(bot)));
    bot.MergeTargetArray(&ia, 1);
    bot.ResetTarget();
    EXPECT_EQ(bot.GetTarget(), a.GetActor());
}

TEST_F(AIBotTargetsTest, TheFirstRayCastOfATwoEntryListTestsTheSecondEntry)
{
    EXPECT_EQ(bot.GetNextRaycastTarget(), nullptr);
    const SAIBotTargetItem items[] = {ia, ip};
    bot.MergeTargetArray(items, 2);
    EXPECT_EQ(bot.GetNextRaycastTarget(), player);
    bot.SetRaycastTargetResult(SAIBotTargetEntry::kPresenceOutOfView);
    EXPECT_EQ(bot.GetTargetEntry(1).presence, SAIBotTargetEntry::kPresenceOutOfView);
    EXPECT_FLOAT_EQ(bot.GetPlayerLastSeenTime(), 0.0f);
    VECTOR3 seen;
    bot.GetPlayerLastSeenPos(&seen);
    EXPECT_FLOAT_EQ(seen.x, 20.0f);
    EXPECT_EQ(bot.GetNextRaycastTarget(), a.GetActor());
    // A list shortened under the index wraps it rather than reading past the entries.
    bot.GetNextRaycastTarget();
    bot.MergeTargetArray(&ia, 1);
    EXPECT_EQ(bot.GetNextRaycastTarget(), a.GetActor());
}

TEST_F(AIBotTargetsTest, PresenceTimeGrowsWhileTheWholeUnitOffsetHolds)
{
    bot.MergeTargetArray(&ia, 1);
    bot.UpdateTargetArray(0.5f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).presence_time, 0.0f);
    bot.UpdateTargetArray(0.5f);
    static_cast<BotCharacter*>(a.GetActor())->Place(VECTOR3(0.4f, 0.3f, 4.2f));
    bot.UpdateTargetArray(0.5f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).presence_time, 1.0f);
    static_cast<BotCharacter*>(a.GetActor())->Place(VECTOR3(0.0f, 1.1f, 4.0f));
    bot.UpdateTargetArray(0.5f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).presence_time, 0.0f);
}

TEST(AIBotPositionKey, FarOffsetsKeepDistinctKeysAndNearOnesTheirOldValues)
{
    // Near offsets pack as ((dz * 1024) + dy) * 1024 + dx, truncated towards zero.
    EXPECT_EQ(AIBot::PositionKey(VECTOR3(-1.5f, 2.9f, 3.2f)), (3 * 1024 + 2) * 1024 - 1);
    // Past about 2 km the packed value no longer fits 32 bits; two such offsets a metre apart
    // keep different keys, and the same offset the same key.
    const VECTOR3 far_a(0.0f, 0.0f, 3000.0f), far_b(0.0f, 0.0f, 3001.0f);
    EXPECT_EQ(AIBot::PositionKey(far_a), int64_t(3000) * 1024 * 1024);
    EXPECT_NE(AIBot::PositionKey(far_a), AIBot::PositionKey(far_b));
    EXPECT_EQ(AIBot::PositionKey(far_b), AIBot::PositionKey(VECTOR3(0.0f, 0.0f, 3001.5f)));
    // Offsets beyond any level, and non-numbers, are clamped before the conversion.
    const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(AIBot::PositionKey(VECTOR3(huge, 0.0f, 0.0f)), AIBot::PositionKey(VECTOR3(inf, 0.0f, 0.0f)));
    EXPECT_EQ(AIBot::PositionKey(VECTOR3(std::nanf(""), 0.0f, 0.0f)), 0);
    EXPECT_EQ(AIBot::PositionKey(VECTOR3(0.0f, 0.0f, -huge)), -int64_t(AIBot::kMaxKeyOffset) * 1024 * 1024);
}

TEST_F(AIBotTargetsTest, AFarTargetStandingStillAccumulatesPresenceTime)
{
    static_cast<BotCharacter*>(a.GetActor())->Place(VECTOR3(0.0f, 0.0f, 2500.0f));
    bot.MergeTargetArray(&ia, 1);
    bot.UpdateTargetArray(0.5f);
    bot.UpdateTargetArray(0.5f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).presence_time, 0.5f);
    static_cast<BotCharacter*>(a.GetActor())->Place(VECTOR3(0.0f, 0.0f, 2501.0f));
    bot.UpdateTargetArray(0.5f);
    EXPECT_FLOAT_EQ(bot.GetTargetEntry(0).presence_time, 0.0f);
}

}  // namespace
}  // namespace tvk::test
