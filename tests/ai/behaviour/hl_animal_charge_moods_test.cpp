// The charging animal's and the simple boss's moods, and what all four charging and arena moods
// share: always hostile, no save record, a script command hands the bot to the script mood. The
// charger runs at the player, fights when it arrives, retreats when the fight ends or it is
// attacked, and waits; the simple boss runs within its attack range and strikes.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIHLBehaviourAnimalATA.h"
#include "ai/behaviour/AIHLBehaviourAnimalBossSimple.h"
#include "ai/behaviour/ArenaMoodFixture.h"

namespace tvk::test {
namespace {

TEST_F(ArenaMoodTest, EveryChargingAndArenaMoodIsHostileSavesNothingAndHandsACommandToTheScript)
{
    Animal(AIHL_ANIMAL_ATA, VECTOR3(0.0f, 0.0f, 6.0f));
    for (uint8_t type : {AIHL_ANIMAL_ATA, AIHL_ANIMAL_BOSS, AIHL_ANIMAL_BOSS_HYENA, AIHL_ANIMAL_BOSS_SIMPLE}) {
        ai().SetHLBehaviour(bot, type);
        AIHLBehaviour* mood = bot->GetHLBehaviour();
        ASSERT_NE(mood, nullptr) << int(type);
        EXPECT_EQ(mood->GetType(), type);
        EXPECT_EQ(mood->GetHostilityToPlayer(), 127) << int(type);
        EXPECT_EQ(bot->GetHostilityToPlayer(), 127) << int(type);

        bool ok = false;
        const SavedPart saved = SavePart([&](scStream& s) { return mood->SaveState(s); }, &ok);
        EXPECT_TRUE(ok) << int(type);
        EXPECT_TRUE(saved.data.empty()) << int(type);
        EXPECT_TRUE(LoadPart(saved, [&](scStream& s) { return mood->LoadState(s); })) << int(type);
        // Nothing is read: bytes after the bot's record are left where they are.
        EXPECT_FALSE(LoadPart(saved, {1, 2, 3, 4}, [&](scStream& s) { return mood->LoadState(s); })) << int(type);

        Doing(tvk::animal_arena::kActionWait, AIBT_IDLE, AIBS_RUNNING);
        bot->CommandTurn(player, 1.0f);
        Step();
        EXPECT_EQ(bot->GetBehaviour(), nullptr) << int(type);
        EXPECT_EQ(bot->GetScripted(), AIBot::kScriptAI) << int(type);
        EXPECT_EQ(bot->GetAction(), AIBA_NONE) << int(type);
        EXPECT_TRUE(bot->IsNewCommandSet()) << "the script mood reads it";
        bot->ClearNewCommandFlag();
        bot->SetScripted(AIBot::kFreeAI);
    }
}

TEST_F(ArenaMoodTest, TheChargerRunsAtThePlayerAndFightsWhenItArrives)
{
    Animal(AIHL_ANIMAL_ATA, VECTOR3(0.0f, 0.0f, 6.0f));
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_EQ(RunWord(), 0x18841u);
    EXPECT_FLOAT_EQ(RunRangeSq(), 100.0f);
    EXPECT_TRUE(bot->IsEnabledTPCCurrentAttack());

    Doing(AIBA_RUN_TO_CLOSE_COMBAT, AIBT_PATH_DYNAMIC, AIBS_RUNNING);
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT) << "still running";

    Doing(AIBA_RUN_TO_CLOSE_COMBAT, AIBT_PATH_DYNAMIC, AIBS_DONE);
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_CLOSE_COMBAT_ANIMAL);

    // A run that fails, or arrives while attacks are held back, ends in a wait of one to two
    // seconds.
    for (bool allowed : {true, false}) {
        allowed ? ai().GetPlayerTracking().AllowAttackMove() : ai().GetPlayerTracking().DenyAttackMove();
        Doing(AIBA_RUN_TO_CLOSE_COMBAT, AIBT_PATH_DYNAMIC, allowed ? AIBS_FAILED : AIBS_DONE);
        Step();
        EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionWait) << allowed;
        EXPECT_GE(Behaviour<AIHLBehaviourAnimalATA>().GetTimer(), 1.0f) << allowed;
        EXPECT_LE(Behaviour<AIHLBehaviourAnimalATA>().GetTimer(), 2.0f) << allowed;
    }

    // Held back, it does not charge but waits; without variable speed the charge is plain.
    bot->SetAction(AIBA_NONE);
    Step();
    EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionWait);
    ai().GetPlayerTracking().AllowAttackMove();
    Block(&AIMoodParams::animal_ata).use_variable_speed = false;
    bot->SetAction(AIBA_NONE);
    Step();
    EXPECT_EQ(RunWord(), 0x10841u);
}

TEST_F(ArenaMoodTest, AfterTheFightTheChargerRetreatsAheadAndWaits)
{
    player->Place(VECTOR3(0.0f, 0.0f, -10.0f));
    Animal(AIHL_ANIMAL_ATA, VECTOR3(0.0f, 0.0f, -4.0f));
    Doing(AIBA_IN_CLOSE_COMBAT, AIBT_CLOSE_COMBAT_ANIMAL, AIBS_RUNNING);
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_IN_CLOSE_COMBAT);
    // The fight breaks off: the bot retreats the longest way ahead of it.
    bot->SetMostImportantFeedback(AIFM_BREAK_OFF);
    Step();
    bot->ResetMostImportantFeedback();
    EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionRunAway);
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH);
    EXPECT_LT(mtDistance2D(PathEnd(), VECTOR3(0.0f, 0.0f, 11.0f)), 0.01f);

    // At the end of the retreat it waits in an idle, already counting, and chooses anew after.
    Doing(tvk::animal_arena::kActionRunAway, AIBT_PATH, AIBS_DONE);
    Step();
    EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionWait);
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(dynamic_cast<AIBehaviourIdle*>(bot->GetBehaviour())->GetFlags(), 0x40u);
    const float timer = Behaviour<AIHLBehaviourAnimalATA>().GetTimer();
    EXPECT_GE(timer, 1.0f - kStep);
    EXPECT_LT(timer, 2.0f - kStep);
    Step(timer + 0.01f);
    EXPECT_EQ(bot->GetAction(), AIBA_NONE);
}

TEST_F(ArenaMoodTest, AnAttackedChargerRetreatsAtOnceBesideThePlayerWhenAheadIsBlocked)
{
    // Facing the graph's edge: no room ahead, so the retreat ends 15 m from the player instead.
    Animal(AIHL_ANIMAL_ATA, VECTOR3(0.0f, 0.0f, 19.0f));
    for (uint8_t action : {uint8_t(AIBA_RUN_TO_CLOSE_COMBAT), tvk::animal_arena::kActionWait}) {
        Doing(action, AIBT_PATH_DYNAMIC, AIBS_RUNNING);
        bot->WasAttack();
        EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionRunAway) << int(action);
        EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH) << int(action);
        EXPECT_NEAR(mtDistance2D(PathEnd(), player->GetPosition()), 15.0f, 0.01f) << int(action);
    }
}

TEST_F(ArenaMoodTest, TheSimpleBossRunsWithinItsAttackRangeAndStrikes)
{
    Block(&AIMoodParams::animal_boss_simple).attack_range = 8.0f;
    Animal(AIHL_ANIMAL_BOSS_SIMPLE, VECTOR3(0.0f, 0.0f, 12.0f));
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_EQ(RunWord(), 0x1A841u);
    EXPECT_FLOAT_EQ(RunRangeSq(), 64.0f);

    Doing(AIBA_RUN_TO_CLOSE_COMBAT, AIBT_PATH_DYNAMIC, AIBS_DONE);
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_CLOSE_COMBAT_SPECIAL);
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_IN_CLOSE_COMBAT) << "still striking";
    bot->SetMostImportantFeedback(AIFM_BLOCKED);
    Step();
    bot->ResetMostImportantFeedback();
    EXPECT_EQ(bot->GetAction(), AIBA_NONE);

    // A failed run waits 5 s, and only an allowed attack ends the wait.
    Doing(AIBA_RUN_TO_CLOSE_COMBAT, AIBT_PATH_DYNAMIC, AIBS_FAILED);
    Step();
    EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionWait);
    EXPECT_FLOAT_EQ(Behaviour<AIHLBehaviourAnimalBossSimple>().GetTimer(), 5.0f);
    ai().GetPlayerTracking().DenyAttackMove();
    Step(5.5f);
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionWait);
    ai().GetPlayerTracking().AllowAttackMove();
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_NONE);
}

}  // namespace
}  // namespace tvk::test
