// The arena bosses' moods: the arena's centre, the boss's weak latch, its runs to the arena's side
// and what ends them (hits, a close player), its waiting and sweeps, the player's third-person
// combat breaking an attack off; the hyena boss's zig-zag between hint points (straight at the
// player without them) and its run to the hint point nearest the arena's side.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIBehaviourSpecialAnimation.h"
#include "ai/behaviour/AIHLBehaviourAnimalBoss.h"
#include "ai/behaviour/AIHLBehaviourAnimalBossHyena.h"
#include "ai/behaviour/ArenaMoodFixture.h"

namespace tvk::test {
namespace {

// Steps the arena bosses' moods by hand and checks the action, the behaviour and the counters they
// leave. Animal creates the bot with its mood, Doing puts it in the middle or at the end of an
// action, and Step lets the mood react to that. Health, the player's place and the parameter
// blocks are set directly before a step, so their values at that moment decide the outcome. Most
// tests put the boss at the origin, which is then the arena's centre as well, and the player on
// the negative z axis, so distances can be read off z.
constexpr uint8_t kRunAway = tvk::animal_arena::kActionRunAway;
constexpr uint8_t kWait = tvk::animal_arena::kActionWait;

// Gives an empty string for another behaviour or a missing category, so the string comparisons
// fail with a readable text instead of meeting a null pointer.
const char* SweepCategory(const AIBot& bot)
{
    auto* sweep = dynamic_cast<AIBehaviourSpecialAnimation*>(bot.GetBehaviour());
    return sweep && sweep->GetCategory() ? sweep->GetCategory() : "";
}

uint32_t IdleFlags(const AIBot& bot)
{
    // A bot that is not idling gives all bits set, which matches none of the flags the tests
    // expect, so a missing idle cannot pass for one.
    auto* idle = dynamic_cast<AIBehaviourIdle*>(bot.GetBehaviour());
    return idle ? idle->GetFlags() : 0xFFFFFFFFu;
}

TEST_F(ArenaMoodTest, TheArenaCentreIsTheTargetPositionNamedSoOrElseTheStart)
{
    const VECTOR3 start(4.0f, 0.0f, 2.0f);
    Animal(AIHL_ANIMAL_BOSS, start);
    // Neither another type nor another name will do.
    AddNamed(30, OT_ACTOR, "arena_center", VECTOR3(-8.0f, 0.0f, 0.0f));
    AddNamed(31, OT_TARGET_POSITION, "arena_centre", VECTOR3(-8.0f, 0.0f, 0.0f));
    for (uint8_t type : {AIHL_ANIMAL_BOSS, AIHL_ANIMAL_BOSS_HYENA}) {
        // The centre is looked up when the mood is set, so setting it again picks up the objects
        // added since.
        ai().SetHLBehaviour(bot, type);
        EXPECT_LT(mtDistance(Behaviour<AIHLBehaviourAnimalArenaBoss>().GetArenaCentre(), start), 1e-5f) << int(type);
    }
    // The name is matched without regard to case, while the other spelling above was refused.
    AddNamed(32, OT_TARGET_POSITION, "Arena_CENTER", VECTOR3(6.0f, 0.0f, -4.0f));
    for (uint8_t type : {AIHL_ANIMAL_BOSS, AIHL_ANIMAL_BOSS_HYENA}) {
        ai().SetHLBehaviour(bot, type);
        EXPECT_LT(mtDistance(Behaviour<AIHLBehaviourAnimalArenaBoss>().GetArenaCentre(), VECTOR3(6.0f, 0.0f, -4.0f)),
                  1e-5f)
            << int(type);
        EXPECT_FALSE(Behaviour<AIHLBehaviourAnimalArenaBoss>().IsWeak());
        EXPECT_FALSE(Behaviour<AIHLBehaviourAnimalArenaBoss>().IsArenaRunRequested());
    }
}

TEST_F(ArenaMoodTest, TheBossIsWeakNowBetweenItsTwoHealthLimits)
{
    struct Case {
        float health;  // of 200
        float very_low;
        bool weak_now;
    };
    // The upper limit is 30 percent and is included: 60 of 200 is weak, 61 is not. The very low
    // limit is excluded: with 5 percent, 10 of 200 is no longer weak while 20 is, and with 0
    // percent a health of 0 is not weak.
    static const Case kCases[] = {
        {200.0f, 0.0f, false}, {61.0f, 0.0f, false}, {60.0f, 0.0f, true},  {1.0f, 0.0f, true},
        {0.0f, 0.0f, false},   {20.0f, 5.0f, true},  {10.0f, 5.0f, false},
    };
    Animal(AIHL_ANIMAL_BOSS, VECTOR3(0.0f, 0.0f, 12.0f));
    for (const Case& c : kCases) {
        character->health = c.health;
        Block(&AIMoodParams::animal_boss).very_low_health_percent = c.very_low;
        EXPECT_EQ(Behaviour<AIHLBehaviourAnimalBoss>().IsWeakNow(), c.weak_now) << c.health << " " << c.very_low;
    }
}

TEST_F(ArenaMoodTest, TheBossLatchesWeakUntilItAttacksAndRunsSlowerMeanwhile)
{
    Animal(AIHL_ANIMAL_BOSS, VECTOR3(0.0f, 0.0f, 12.0f));
    auto& boss = Behaviour<AIHLBehaviourAnimalBoss>();
    // 25 percent of 200, inside the weak range.
    character->health = 50.0f;
    Step();
    EXPECT_TRUE(boss.IsWeak());
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    // Compared with the healthy run's word further down, 0x1A841, bit 0x200 is set here and bit
    // 0x40 is not.
    EXPECT_EQ(RunWord(), 0x1AA01u);

    character->health = 200.0f;
    Step();
    EXPECT_TRUE(boss.IsWeak()) << "latched";
    Doing(AIBA_IN_CLOSE_COMBAT, AIBT_CLOSE_COMBAT_SPECIAL, AIBS_RUNNING);
    Step();
    EXPECT_FALSE(boss.IsWeak()) << "cleared by attacking";
    // Drops the attack so that the next step has to choose a run again, this time without the
    // latch.
    bot->SetAction(AIBA_NONE);
    Step();
    EXPECT_EQ(RunWord(), 0x1A841u);

    // A hit animation and a hit latch it too, when weak now; a hit also tells a waiting idle.
    EXPECT_FALSE(boss.OnHitAnimation());
    // Health is still 200 here, so the hit animation has nothing to latch; the same call at 50
    // does.
    EXPECT_FALSE(boss.IsWeak());
    character->health = 50.0f;
    EXPECT_FALSE(boss.OnHitAnimation());
    EXPECT_TRUE(boss.IsWeak());
    Doing(AIBA_IN_CLOSE_COMBAT, AIBT_CLOSE_COMBAT_SPECIAL, AIBS_RUNNING);
    // An attacking step clears the latch and does not set it again, although health is still at
    // 50.
    Step();
    ASSERT_FALSE(boss.IsWeak());
    ai().SetBehaviour(bot, AIBT_IDLE, 0x40);
    boss.OnActorHit();
    EXPECT_TRUE(boss.IsWeak());
    // The hit changes the running idle's flags from 0x40 to 0x1 at once, without waiting for a
    // step; the hit count does wait for one.
    EXPECT_EQ(IdleFlags(*bot), 0x1u);
    EXPECT_EQ(boss.GetHitsTaken(), 0) << "counted at the next step";
}

TEST_F(ArenaMoodTest, AfterItsAttacksTheBossRunsToTheArenaSideOrRepeats)
{
    player->Place(VECTOR3(0.0f, 0.0f, -12.0f));
    Block(&AIMoodParams::animal_boss).max_attacks_in_row = 2;
    Animal(AIHL_ANIMAL_BOSS, VECTOR3(0.0f));
    auto& boss = Behaviour<AIHLBehaviourAnimalBoss>();
    Doing(AIBA_IN_CLOSE_COMBAT, AIBT_CLOSE_COMBAT_SPECIAL, AIBS_DONE);
    Step();
    // One attack of the two allowed has been made, so the action is cleared for another and the
    // wait timer is set to 3 s.
    EXPECT_EQ(bot->GetAction(), AIBA_NONE) << "one more attack";
    EXPECT_EQ(boss.GetAttacksInRow(), 1);
    EXPECT_FLOAT_EQ(boss.GetWaitTimer(), 3.0f);

    Doing(AIBA_IN_CLOSE_COMBAT, AIBT_CLOSE_COMBAT_SPECIAL, AIBS_DONE);
    Step();
    EXPECT_EQ(bot->GetAction(), kRunAway);
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH);
    // From the player towards the arena's centre (the start), as far as the longest run.
    EXPECT_LT(mtDistance2D(PathEnd(), VECTOR3(0.0f, 0.0f, 3.0f)), 0.01f);
}

TEST_F(ArenaMoodTest, EnoughHitsOnItsRunTurnABossThatIsNotWeakAndAClosePlayerIsSwept)
{
    player->Place(VECTOR3(0.0f, 0.0f, -12.0f));
    Animal(AIHL_ANIMAL_BOSS, VECTOR3(0.0f));
    auto& boss = Behaviour<AIHLBehaviourAnimalBoss>();
    for (bool weak : {false, true}) {
        character->health = weak ? 50.0f : 200.0f;
        // The reset clears the action and requests a run to the arena's side; the next step
        // carries it out and leaves the hit count at 0, so the second round starts even though the
        // first ended at three hits.
        boss.SetParam(AIHLP_RESET);
        EXPECT_EQ(bot->GetAction(), AIBA_NONE);
        EXPECT_TRUE(boss.IsArenaRunRequested());
        Step();
        ASSERT_EQ(bot->GetAction(), kRunAway) << weak;
        EXPECT_EQ(boss.GetHitsTaken(), 0);

        Doing(kRunAway, AIBT_PATH, AIBS_RUNNING);
        for (int hit = 1; hit <= 3; ++hit) {
            boss.OnActorHit();
            // Hits are counted in the step, so each hit gets its own; the check below would lag
            // behind without it.
            Step();
            EXPECT_EQ(boss.GetHitsTaken(), hit);
            EXPECT_FALSE(boss.IsArenaRunRequested());
            // The third hit ends the run of a boss at full health. At 50 the same three hits are
            // counted but it keeps running.
            const bool turned = hit == 3 && !weak;
            EXPECT_EQ(bot->GetAction(), turned ? uint8_t(AIBA_NONE) : kRunAway) << weak << " " << hit;
        }
    }

    // The player comes within the sweep's range of the running boss.
    Doing(kRunAway, AIBT_PATH, AIBS_RUNNING);
    player->Place(VECTOR3(0.0f, 0.0f, -5.0f));
    Step();
    // A sweep that breaks off a run counts as close combat, unlike the one out of waiting, which
    // has an action of its own. It happens here while the boss is weak.
    EXPECT_EQ(bot->GetAction(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_STREQ(SweepCategory(*bot), "sweep_attack");
    EXPECT_FLOAT_EQ(boss.GetWaitTimer(), 2.0f);
}

TEST_F(ArenaMoodTest, AWaitingBossSweepsAClosePlayerAndShowsItsWeakSpotUntilHeComes)
{
    player->Place(VECTOR3(0.0f, 0.0f, -12.0f));
    Block(&AIMoodParams::animal_boss).weak_spot_timer = 4.0f;
    Animal(AIHL_ANIMAL_BOSS, VECTOR3(0.0f));
    auto& boss = Behaviour<AIHLBehaviourAnimalBoss>();
    // Weak, it shows its weak spot, and again only once the weak-spot timer has run out.
    character->health = 50.0f;
    bot->SetAction(kWait);
    Step();
    EXPECT_EQ(IdleFlags(*bot), 0x1u);
    EXPECT_TRUE(boss.IsWeakSpotIdle());
    EXPECT_FLOAT_EQ(boss.GetWeakSpotTimer(), 4.0f);
    // Starting to wait also clears the count of attacks in a row and the time spent attacking.
    EXPECT_EQ(boss.GetAttacksInRow(), 0);
    EXPECT_FLOAT_EQ(boss.GetAttackingTime(), 0.0f);
    // Takes the idle away so that the next step must pick one again. The weak-spot timer has
    // barely moved from 4 s, so the plain idle with 0x40 is chosen.
    bot->SetBehaviour(nullptr, 0);
    Step();
    EXPECT_EQ(IdleFlags(*bot), 0x40u);
    EXPECT_FALSE(boss.IsWeakSpotIdle());

    // The player coming within 10 ends the weak-spot display.
    bot->SetBehaviour(nullptr, 0);
    // Uses up the whole timer in one step, so the weak spot may be shown again.
    Step(4.0f);
    ASSERT_TRUE(boss.IsWeakSpotIdle());
    // 8 from the boss: inside the 10 that ends the display but still outside the sweep's range, so
    // the flags change and the waiting goes on.
    player->Place(VECTOR3(0.0f, 0.0f, -8.0f));
    Step();
    EXPECT_EQ(IdleFlags(*bot), 0x40u);
    EXPECT_FALSE(boss.IsWeakSpotIdle());
    EXPECT_EQ(bot->GetAction(), kWait) << "the idle goes on";

    // Within the sweep's range: a sweep, then waiting again when it ends.
    player->Place(VECTOR3(0.0f, 0.0f, -5.0f));
    Step();
    EXPECT_EQ(bot->GetAction(), tvk::animal_arena::kActionSweep);
    EXPECT_STREQ(SweepCategory(*bot), "sweep_attack");
    Doing(tvk::animal_arena::kActionSweep, AIBT_SPECIAL_ANIMATION, AIBS_DONE);
    Step();
    EXPECT_EQ(bot->GetAction(), kWait);

    // A player beyond "skip_idle_dist" ends the wait at once.
    Block(&AIMoodParams::animal_boss).skip_idle_dist = 10.0f;
    player->Place(VECTOR3(0.0f, 0.0f, -12.0f));
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_NONE);
}

TEST_F(ArenaMoodTest, ThePlayersThirdPersonCombatBreaksABossAttackOff)
{
    player->Place(VECTOR3(0.0f, 0.0f, -12.0f));
    RaiseSpecialEvent();
    // The one hint point in the arena, so the hyena's run has a known end.
    AddHint(40, VECTOR3(2.0f, 0.0f, 0.0f));
    struct Case {
        uint8_t type;
        uint8_t action;
        bool attack_after_tpc;
        uint8_t next;
    };
    static const Case kCases[] = {
        // The boss runs to the arena's side, or with "attack_after_tpc" attacks again.
        {AIHL_ANIMAL_BOSS, AIBA_RUN_TO_CLOSE_COMBAT, false, kRunAway},
        {AIHL_ANIMAL_BOSS, AIBA_IN_CLOSE_COMBAT, false, kRunAway},
        {AIHL_ANIMAL_BOSS, AIBA_RUN_TO_CLOSE_COMBAT, true, AIBA_RUN_TO_CLOSE_COMBAT},
        {AIHL_ANIMAL_BOSS, kWait, false, kWait},
        // The hyena always runs to the hint point nearest the arena's side.
        {AIHL_ANIMAL_BOSS_HYENA, AIBA_IN_CLOSE_COMBAT, true, kRunAway},
        // Waiting is not broken off (the fresh hyena's wait has run out).
        {AIHL_ANIMAL_BOSS_HYENA, kWait, false, AIBA_NONE},
    };
    Animal(AIHL_ANIMAL_BOSS, VECTOR3(0.0f));
    for (const Case& c : kCases) {
        Block(&AIMoodParams::animal_boss).attack_after_tpc = c.attack_after_tpc;
        // Each case gets a new mood, so timers and hit counts from the case before do not leak in.
        ai().SetHLBehaviour(bot, c.type);
        auto& mood = Behaviour<AIHLBehaviourAnimalArenaBoss>();
        // Leaves one hit waiting to be counted. Breaking an attack off throws it away, while a
        // boss that was waiting counts it as usual, hence 0 or 1 at the end.
        mood.OnActorHit();
        Doing(c.action, AIBT_CLOSE_COMBAT_SPECIAL, AIBS_RUNNING);
        Step();
        EXPECT_EQ(bot->GetAction(), c.next) << int(c.type) << " " << int(c.action);
        if (c.type == AIHL_ANIMAL_BOSS_HYENA && c.next == kRunAway) {
            EXPECT_LT(mtDistance2D(PathEnd(), VECTOR3(2.0f, 0.0f, 0.0f)), 0.01f);
        }
        EXPECT_EQ(mood.GetHitsTaken(), c.action == kWait ? 1 : 0) << int(c.type) << " " << int(c.action);
        if (c.action != kWait) {
            EXPECT_FLOAT_EQ(mood.GetWaitTimer(), 3.0f) << int(c.type) << " " << int(c.action);
        }
    }
}

TEST_F(ArenaMoodTest, WithoutHintPointsTheHyenaRunsStraightAtThePlayer)
{
    // A hint point of type AIHPT_NONE is not used for the zig-zag, so the hyena behaves as if
    // there were none.
    AddHint(40, VECTOR3(4.0f, 0.0f, 4.0f), AIHPT_NONE);
    Animal(AIHL_ANIMAL_BOSS_HYENA, VECTOR3(8.0f, 0.0f, 0.0f));
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_EQ(RunWord(), 0x1A841u);
    EXPECT_EQ(Behaviour<AIHLBehaviourAnimalBossHyena>().GetZigZagCount(), 0);
}

TEST_F(ArenaMoodTest, TheHyenaZigZagsBetweenHintPointsBeforeItsRun)
{
    // Gives (8, -4), (8, 4), (4, -4) and (4, 4) in x and z: a pair beside the bot and a pair
    // beside the middle of its way.
    for (int i = 0; i < 4; ++i) AddHint(40 + i, VECTOR3(i < 2 ? 8.0f : 4.0f, 0.0f, i % 2 ? 4.0f : -4.0f));
    Animal(AIHL_ANIMAL_BOSS_HYENA, VECTOR3(8.0f, 0.0f, 0.0f));
    auto& hyena = Behaviour<AIHLBehaviourAnimalBossHyena>();
    Step();
    ASSERT_EQ(bot->GetAction(), tvk::animal_arena::kActionZigZag);
    // Has to stop the test on failure, because the points 0 and 1 are read next.
    ASSERT_EQ(hyena.GetZigZagCount(), 2);
    // Beside the bot, then beside the middle of its way, to either side.
    EXPECT_FLOAT_EQ(hyena.GetZigZagPoint(0).x, 8.0f);
    // Both sides have a point and either may be picked, so the check takes the size of z and not
    // its sign.
    EXPECT_FLOAT_EQ(std::fabs(hyena.GetZigZagPoint(0).z), 4.0f);
    EXPECT_FLOAT_EQ(hyena.GetZigZagPoint(1).x, 4.0f);
    EXPECT_FLOAT_EQ(std::fabs(hyena.GetZigZagPoint(1).z), 4.0f);

    for (int point = 0; point < 2; ++point) {
        // Starts the path to the next point. The step after it, with the path still running, must
        // not move on; marking the path done lets the following step take the next point, or the
        // run once both are used.
        Step();
        EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH) << point;
        EXPECT_LT(mtDistance2D(PathEnd(), hyena.GetZigZagPoint(point)), 0.01f) << point;
        Doing(tvk::animal_arena::kActionZigZag, AIBT_PATH, AIBS_RUNNING);
        Step();
        EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH) << "walking on";
        Doing(tvk::animal_arena::kActionZigZag, AIBT_PATH, AIBS_DONE);
    }
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_EQ(RunWord(), 0x1A841u);
}

TEST_F(ArenaMoodTest, AfterAnAttackTheHyenaRunsToTheHintNearestTheArenaSideAndTurnsAfterHits)
{
    player->Place(VECTOR3(0.0f, 0.0f, -12.0f));
    // Equal limits leave no range to choose from: the arena side is at z = -12 + 9 = -3.
    Block(&AIMoodParams::animal_boss_hyena).min_run_distance = 9.0f;
    Block(&AIMoodParams::animal_boss_hyena).max_run_distance = 9.0f;
    AddHint(40, VECTOR3(0.0f, 0.0f, 8.0f));
    // 1 away from the wanted spot at z = -3, against 11 for the point at z = 8, so this one is
    // taken.
    AddHint(41, VECTOR3(1.0f, 0.0f, -3.0f));
    Animal(AIHL_ANIMAL_BOSS_HYENA, VECTOR3(0.0f));
    auto& hyena = Behaviour<AIHLBehaviourAnimalBossHyena>();
    character->health = 50.0f;
    Doing(AIBA_IN_CLOSE_COMBAT, AIBT_CLOSE_COMBAT_SPECIAL, AIBS_DONE);
    Step();
    EXPECT_EQ(bot->GetAction(), kRunAway);
    EXPECT_LT(mtDistance2D(PathEnd(), VECTOR3(1.0f, 0.0f, -3.0f)), 0.01f);
    EXPECT_FLOAT_EQ(hyena.GetWaitTimer(), 4.0f);
    // Health is 50, so the hyena is weak now, yet the attack has cleared the latch and the run
    // begins without it.
    EXPECT_FALSE(hyena.IsWeak()) << "cleared by attacking";

    // Three hits turn it once the wait is over, unless it is weak.
    Doing(kRunAway, AIBT_PATH, AIBS_RUNNING);
    for (int hit = 0; hit < 3; ++hit) {
        hyena.OnActorHit();
        Step();
    }
    EXPECT_EQ(hyena.GetHitsTaken(), 3);
    // Runs out the 4 s wait. Three hits and a finished wait would now turn it, so weakness is all
    // that keeps it running.
    Step(4.0f);
    EXPECT_EQ(bot->GetAction(), kRunAway) << "weak";
    character->health = 200.0f;
    // Raising the health is enough for the turn at the next step, with no attack in between.
    Step();
    EXPECT_EQ(bot->GetAction(), AIBA_NONE);
}

}  // namespace
}  // namespace tvk::test
