// The moves the hunting animal moods share, on a bot with the AI controller: what each binds and
// sends, the action it leaves, and when a behaviour or an attack counts as ended.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBehaviourPathDynamic.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/StandBehaviourFixture.h"

namespace tvk::test {
namespace {

using namespace tvk::animal_runs;

class AnimalRunsTest : public ::testing::Test {
protected:
    // The bot comes from f in its own initializer, and members are built in declaration order, so
    // f has to stay above it.
    StandBehaviourFixture f;
    AIBot& bot = f.AddBot(10, VECTOR3(0.0f, 0.0f, 0.0f));
};

TEST_F(AnimalRunsTest, AnAttackRunKeepsASetTransitionOnlyWhenAsked)
{
    // The pair 5 and 7 serves as a marker: with true the 5 is still there after the run is bound,
    // with false the run puts its own transition in its place.
    bot.SetTransition(5, 7);
    AnimalAttackRun(&bot, 0x10841, 3.0f, true);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH_DYNAMIC);
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_TRUE(bot.IsEnabledTPCCurrentAttack());
    EXPECT_EQ(bot.GetTransitionAngles(), 5);
    const auto* run = static_cast<const AIBehaviourPathDynamic*>(bot.GetBehaviour());
    EXPECT_NE(run->GetProgress() & AIBehaviourPathDynamic::kProgressNeedClearLine, 0) << "0x8000000F";

    AnimalAttackRun(&bot, 0x10841, 3.0f, false);
    EXPECT_NE(bot.GetTransitionAngles(), 5);
}

TEST_F(AnimalRunsTest, CloseCombatSpecialAttackAndSweepBindTheirBehaviours)
{
    // 42 is a marker too. Close combat leaves the action alone, so a mood calling it must set one
    // itself, while the special attack writes AIBA_IN_CLOSE_COMBAT.
    bot.SetAction(42);
    AnimalCloseCombat(&bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_CLOSE_COMBAT_ANIMAL);
    EXPECT_EQ(bot.GetAction(), 42) << "the caller's";
    AnimalSpecialAttack(&bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_CLOSE_COMBAT_SPECIAL);
    EXPECT_EQ(bot.GetAction(), AIBA_IN_CLOSE_COMBAT);
    AnimalSweep(&bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_SPECIAL_ANIMATION);
}

TEST_F(AnimalRunsTest, APathToAPointIsBoundOnlyWhenOneIsFound)
{
    // A failed search must leave the bot as it was, with neither a path nor a behaviour, so a
    // caller can try another point on false.
    EXPECT_FALSE(AnimalPathToPoint(&bot, VECTOR3(40.0f, 0.0f, 0.0f), 0x41)) << "off the graph";
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(bot.GetPath(), nullptr);
    ASSERT_TRUE(AnimalPathToPoint(&bot, VECTOR3(4.0f, 0.0f, 4.0f), 0x41));
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_NE(bot.GetPath(), nullptr);
}

TEST_F(AnimalRunsTest, AnAttackAlsoEndsWhenTheFightBreaksOffOrIsBlocked)
{
    EXPECT_TRUE(AnimalBehaviourEnded(&bot)) << "none bound";
    AnimalSpecialAttack(&bot);
    EXPECT_FALSE(AnimalBehaviourEnded(&bot));
    EXPECT_FALSE(AnimalAttackEnded(&bot));
    // Feedback matters only to the attack question, and FINISHED does not count. BLOCKED does,
    // though the special attack is still bound and running, so the two questions part here.
    bot.SetMostImportantFeedback(AIFM_FINISHED);
    EXPECT_FALSE(AnimalAttackEnded(&bot));
    bot.SetMostImportantFeedback(AIFM_BLOCKED);
    EXPECT_TRUE(AnimalAttackEnded(&bot));
    EXPECT_FALSE(AnimalBehaviourEnded(&bot));
    // Clearing BLOCKED first makes the next answer rest on BREAK_OFF alone.
    bot.ResetMostImportantFeedback();
    bot.SetMostImportantFeedback(AIFM_BREAK_OFF);
    EXPECT_TRUE(AnimalAttackEnded(&bot));

    EXPECT_TRUE(AnimalAttackAllowed(&bot));
    // Permission to attack is held by the AI's player tracking, not by the bot, so the denial
    // reaches it without touching its behaviour.
    f.ai.GetPlayerTracking().DenyAttackMove();
    EXPECT_FALSE(AnimalAttackAllowed(&bot));
}

}  // namespace
}  // namespace tvk::test
