// The predators' and the ranged animals' moods on animals of a bot world: the calm and nervous
// predators' idles and wanders, the alerted predator's attack runs, close combat and siege under
// the level's close-combat limit, its run-and-attack mode, its roaming without a target and its
// flight when hit; the ranged animal's choice of a hint point and its round of waiting, looking and
// attacking.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBehaviourPathDynamic.h"
#include "ai/behaviour/AIBehaviourRandomPath.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorAlerted.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorCalm.h"
#include "ai/behaviour/AIHLBehaviourAnimalRangedAlerted.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AnimalMoodFixture.h"
#include "ai/navigation/PathFinder.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

TEST_F(AnimalMoodTest, CalmAndNervousPredatorsIdleAndWanderWithTheirOwnWords)
{
    struct Case {
        uint8_t type;
        uint8_t state;
        std::unique_ptr<AIAnimalCalmParams> AIMoodParams::*block;
        uint32_t idle;
        uint32_t wander;
    };
    static const Case kCases[] = {
        {AIHL_ANIMAL_PREDATOR_CALM, AIBot::kHLCalm, &AIMoodParams::animal_predator_calm, 0x10, 0x110},
        {AIHL_ANIMAL_PREDATOR_NERVOUS, AIBot::kHLNervous, &AIMoodParams::animal_predator_nervous, 0x20, 0x120},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.type));
        AIAnimalCalmParams& block = *(Mood(c.state).*c.block);
        block.idle_min_time = block.idle_max_time = 2.0f;
        block.random_path_min_time = block.random_path_max_time = 3.0f;
        AIBot& bot = AddAnimal(VECTOR3(0.0f), c.type, c.type, c.type);
        auto& mood = static_cast<AIHLBehaviourAnimalWander&>(Bind(bot, c.type, c.state));
        EXPECT_EQ(mood.GetBlock(), &block);
        Step(bot);
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
        EXPECT_EQ(static_cast<AIBehaviourIdle*>(bot.GetBehaviour())->GetFlags(), c.idle);
        EXPECT_EQ(bot.GetAction(), AIBA_IDLE);
        EXPECT_GE(mood.GetTimer(), 0.5f) << "the first idle is short";
        EXPECT_LT(mood.GetTimer(), 1.0f);

        Run(bot, AIBT_IDLE, AIBS_DONE);
        bot.IncActionTime(1.0f);
        bot.SetTransition(-1, -1);
        Step(bot);
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_RANDOM_PATH);
        EXPECT_EQ(static_cast<AIBehaviourRandomPath*>(bot.GetBehaviour())->GetFlags(), c.wander & ~kStayInZone);
        EXPECT_EQ(bot.GetAction(), AIBA_WANDER);
        EXPECT_FLOAT_EQ(mood.GetTimer(), 3.0f);
        EXPECT_EQ(bot.GetTransitionAngles(), -1) << "a predator's wander sets no transition";

        for (int wander = 0; wander < 6; ++wander) {
            Run(bot, AIBT_RANDOM_PATH);
            bot.IncActionTime(3.5f);
            Step(bot);
            ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
            EXPECT_EQ(static_cast<AIBehaviourIdle*>(bot.GetBehaviour())->GetFlags(), c.idle) << "always the same idle";
            EXPECT_FLOAT_EQ(mood.GetTimer(), 2.0f);
        }
    }
}

// An alerted predator and its target, the player, who stands at the origin facing +z.
class AlertedPredatorTest : public AnimalMoodTest {
protected:
    AlertedPredatorTest()
    {
        player->SetTeamID(TEAM_PLAYER_FORCE);
        block().allow_multiple_attackers = 1;
    }
    static AIAnimalPredatorAlertedParams& block() { return *Mood(AIBot::kHLAlerted).animal_predator_alerted; }
    AIBot& Predator(const VECTOR3& at)
    {
        AIBot& bot = AddAnimal(at, AIHL_ANIMAL_PREDATOR_CALM, AIHL_ANIMAL_PREDATOR_NERVOUS, AIHL_ANIMAL_PREDATOR_ALERTED);
        bot.SetCustomTarget(player);
        return bot;
    }
    AIHLBehaviourAnimalPredatorAlerted& Alerted(AIBot& bot)
    {
        return static_cast<AIHLBehaviourAnimalPredatorAlerted&>(Bind(bot, AIHL_ANIMAL_PREDATOR_ALERTED, AIBot::kHLAlerted));
    }
    // Another animal of the level fighting at close range.
    AIBot& CloseFighter()
    {
        AIBot& other = AddAnimal(VECTOR3(6.0f, 0.0f, 6.0f), 0, 0, 0);
        ai().SetBehaviour(&other, AIBT_CLOSE_COMBAT_ANIMAL);
        return other;
    }
    static const AIBehaviourPathDynamic& Dynamic(const AIBot& bot)
    {
        return *static_cast<const AIBehaviourPathDynamic*>(bot.GetBehaviour());
    }

    BotCharacter* player = w.AddPlayer(1, VECTOR3(0.0f));
};

TEST_F(AlertedPredatorTest, WithRoomForAnotherCloseFighterItRunsInAndFightsElseItBesieges)
{
    AIBot& bot = Predator(VECTOR3(0.0f, 0.0f, -8.0f));
    auto& mood = Alerted(bot);
    EXPECT_TRUE(bot.Tracking_IsEnabled());
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH_DYNAMIC);
    EXPECT_EQ(Dynamic(bot).GetPathFlags() & 0xFFFFu, 0x6841u);
    EXPECT_FLOAT_EQ(Dynamic(bot).GetArrivalDistanceSq(), 100.0f);
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_TRUE(bot.IsEnabledTPCCurrentAttack());

    // At the end of the run: close combat while the level has room, a siege when it has none.
    AIBot& fighter = CloseFighter();
    Run(bot, AIBT_PATH_DYNAMIC, AIBS_DONE);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE);
    EXPECT_EQ(mood.GetTimerA(), 0.0f);
    // While the player has a close-combat pause the besieger stays; then, unseen behind him, it
    // goes round to his front and besieges again when it gets there.
    AIPlayerTracking& tracking = ai().GetPlayerTracking();
    tracking.PlayerSetCloseCombatTime(5.0f);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_SIEGE_ANIMAL);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE);
    tracking.PlayerSetCloseCombatTime(0.0f);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_TO_PLAYER_FRONT);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(static_cast<AIBehaviourPath*>(bot.GetBehaviour())->GetFlags() & 0xFFFFu, 0x41u);
    ASSERT_NE(bot.GetPath(), nullptr);
    const VECTOR3 front = bot.GetPath()->nodes[bot.GetPath()->nodes.GetCount() - 1].position;
    EXPECT_GT(front.z, 3.0f) << "in front of the player";
    Run(bot, AIBT_PATH, AIBS_DONE);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE);

    ai().SetBehaviour(&fighter, AIBT_NONE);
    bot.SetAction(AIBA_RUN_TO_CLOSE_COMBAT);
    Run(bot, AIBT_PATH_DYNAMIC, AIBS_DONE);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_IN_CLOSE_COMBAT);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_CLOSE_COMBAT_ANIMAL);
    EXPECT_EQ(ai().GetBehaviourUsage(AIBT_CLOSE_COMBAT_ANIMAL), 1);

    // A second predator meanwhile finds no room and besieges from the start.
    AIBot& second = Predator(VECTOR3(4.0f, 0.0f, -8.0f));
    Alerted(second);
    Step(second);
    EXPECT_EQ(second.GetAction(), AIBA_SIEGE);
    bot.SetHLBehaviour(nullptr);
    EXPECT_FALSE(bot.Tracking_IsEnabled()) << "the tracking stops with the mood";
}

TEST_F(AlertedPredatorTest, AnAttackRunEndsByTheStatusOfItsBehaviour)
{
    struct Case {
        bool bound;
        AIBehaviourStatus status;
        uint8_t action;
    };
    static const Case kCases[] = {
        {false, AIBS_RUNNING, AIBA_WAIT},
        {true, AIBS_FAILED, AIBA_WAIT},
        {true, AIBS_RUNNING, AIBA_RUN_TO_CLOSE_COMBAT},
        {true, AIBS_DONE, AIBA_IN_CLOSE_COMBAT},
    };
    AIBot& bot = Predator(VECTOR3(0.0f, 0.0f, -8.0f));
    auto& mood = Alerted(bot);
    for (const Case& c : kCases) {
        bot.SetBehaviour(nullptr, 0);
        if (c.bound) Run(bot, AIBT_PATH_DYNAMIC, c.status);
        bot.SetAction(AIBA_RUN_TO_CLOSE_COMBAT);
        Step(bot);
        EXPECT_EQ(bot.GetAction(), c.action) << c.bound << " " << int(c.status);
        if (c.action == AIBA_WAIT) {
            EXPECT_GE(mood.GetTimerA(), 1.5f);
            EXPECT_LT(mood.GetTimerA(), 2.0f);
        }
    }
    // A wait idles until its time is out, then runs in again.
    bot.SetBehaviour(nullptr, 0);
    bot.SetAction(AIBA_WAIT);
    mood.SetParam(AIHLP_WAS_ATTACKED);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE) << "attacked, it besieges first";
    EXPECT_FLOAT_EQ(mood.GetTimerA(), AIHLBehaviourAnimalPredatorAlerted::kAttackedSiegeTime);
    mood.SetParam(AIHLP_MOVEMENT_CHANGED);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

TEST_F(AlertedPredatorTest, WithoutATargetItRoamsAndInRunAndAttackModeItNeverBesieges)
{
    block().run_and_attack = true;
    CloseFighter();
    AIBot& bot = Predator(VECTOR3(0.0f, 0.0f, -8.0f));
    auto& mood = Alerted(bot);
    ASSERT_TRUE(mood.IsRunAndAttack());
    bot.UseWalk();
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH_DYNAMIC);
    EXPECT_EQ(Dynamic(bot).GetPathFlags() & 0xFFFFu, 0x5840u) << "the run-and-attack word, walking";
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    for (int i = 0; i < 4; ++i) {
        Run(bot, AIBT_PATH_DYNAMIC, AIBS_DONE);
        Step(bot);
        EXPECT_EQ(bot.GetAction(), AIBA_WAIT) << "no room: a short wait";
        EXPECT_GE(mood.GetTimerA(), 0.5f);
        EXPECT_LT(mood.GetTimerA(), 2.0f);
        Step(bot, 2.0f);
        EXPECT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
        EXPECT_EQ(static_cast<AIBehaviourIdle*>(bot.GetBehaviour())->GetFlags(), 0x40u);
        EXPECT_EQ(bot.GetAction(), AIBA_NONE);
        Step(bot);
        EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    }

    // Its target gone, it roams at once, and keeps roaming.
    bot.SetCustomTarget(nullptr);
    bot.UseRun();
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_RANDOM_PATH);
    EXPECT_EQ(static_cast<AIBehaviourRandomPath*>(bot.GetBehaviour())->GetFlags(), 0x141u & ~kStayInZone);
    EXPECT_EQ(bot.GetAction(), AIBA_WANDER);
    AIBehaviour* roam = bot.GetBehaviour();
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), roam);
}

// In close combat, a fighter that breaks off or is blocked goes round to the player's front, or
// runs in again when no point there can be reached; while it fights, a ban on attacks ends it.
TEST_F(AlertedPredatorTest, AFighterThatBreaksOffGoesToThePlayersFrontOrRunsInAgain)
{
    struct Case {
        int32_t feedback;
        bool front_reachable;
        bool attacks;
        uint8_t action;
    };
    static const Case kCases[] = {
        {AIFM_BREAK_OFF, true, true, AIBA_TO_PLAYER_FRONT},
        {AIFM_FINISHED, false, true, AIBA_RUN_TO_CLOSE_COMBAT},
        {AIFM_BLOCKED, true, true, AIBA_TO_PLAYER_FRONT},
        {AIFM_BLOCKED, false, true, AIBA_RUN_TO_CLOSE_COMBAT},
        {AIFM_NONE, true, true, AIBA_IN_CLOSE_COMBAT},
        {AIFM_NONE, true, false, AIBA_NONE},
    };
    AIBot& bot = Predator(VECTOR3(0.0f, 0.0f, -8.0f));
    Alerted(bot);
    AIPlayerTracking& tracking = ai().GetPlayerTracking();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.feedback << " " << c.front_reachable << " " << c.attacks);
        // Far beyond the lattice the player's view holds no point of it.
        player->Place(c.front_reachable ? VECTOR3(0.0f) : VECTOR3(0.0f, 0.0f, 100.0f));
        c.attacks ? tracking.AllowAttackMove() : tracking.DenyAttackMove();
        Run(bot, AIBT_CLOSE_COMBAT_ANIMAL);
        bot.SetAction(AIBA_IN_CLOSE_COMBAT);
        bot.SetMostImportantFeedback(c.feedback);
        Step(bot);
        EXPECT_EQ(bot.GetAction(), c.action);
        if (c.action == AIBA_RUN_TO_CLOSE_COMBAT) {
            EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH_DYNAMIC);
        } else if (c.action == AIBA_TO_PLAYER_FRONT) {
            EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
        }
        bot.ResetMostImportantFeedback();
    }
    tracking.AllowAttackMove();
}

// Whether a flight is tried shows in the draws it makes: its chance is drawn only when fewer
// predators flee than the block allows, and the escape point (a draw of its own) is searched only
// when the chance came up. (The lattice has no ground for the escape point's ray, so no flight
// starts here.)
TEST_F(AlertedPredatorTest, OnlySoManyFleeAtOnceEachWithTheBlocksChance)
{
    block().hit_run_away = 100.0f;
    AIBot& first = Predator(VECTOR3(0.0f, 0.0f, -6.0f));
    AIBot& second = Predator(VECTOR3(6.0f, 0.0f, -6.0f));
    Alerted(first);
    auto& two = Alerted(second);
    auto draws_after = [&](uint32_t seed, auto&& call) {
        g_global_rnd.Seed(seed);
        call();
        const uint32_t next = g_global_rnd.Rand();
        RndGenMersenne reference(seed);
        int draws = 0;
        while (reference.Rand() != next && draws < 8) ++draws;
        return draws;
    };

    first.SetAction(AIBA_FLEE);
    EXPECT_EQ(draws_after(7, [&] { EXPECT_FALSE(two.OnHitAnimation()); }), 0) << "one flees already";
    EXPECT_EQ(second.GetAction(), AIBA_NONE);
    block().max_flee_count = 2;
    EXPECT_GE(draws_after(7, [&] { EXPECT_FALSE(two.OnHitAnimation()); }), 2) << "chance, then the escape point";
    block().hit_run_away = 0.0f;
    EXPECT_EQ(draws_after(7, [&] { EXPECT_FALSE(two.OnHitAnimation()); }), 1) << "the chance alone";

    // A flight lasts while its path runs and has not reported its end.
    ScriptedBehaviour& path = Run(first, AIBT_PATH);
    Step(first);
    EXPECT_EQ(first.GetAction(), AIBA_FLEE);
    first.SetMostImportantFeedback(AIFM_FINISHED);
    Step(first);
    EXPECT_EQ(first.GetAction(), AIBA_NONE);
    EXPECT_EQ(first.GetBehaviour(), &path) << "what comes next is chosen in the next step";
}

// ---- The ranged animal

class RangedAnimalTest : public AlertedPredatorTest {
protected:
    AIHintPoint* Hint(uint32_t id, const VECTOR3& at, int32_t type = AIHPT_RANGED)
    {
        auto* hint = new AIHintPoint();
        hint->SetID(id);
        hint->setType(type);
        w.world.AddObjectToWorld(hint, true);
        hint->SetPosition(at);
        return hint;
    }
    AIBot& Ranged(const VECTOR3& at)
    {
        AIBot& bot = AddAnimal(at, 0, 0, AIHL_ANIMAL_RANGED_ALERTED);
        bot.SetCustomTarget(player);
        return bot;
    }
    AIHLBehaviourAnimalRangedAlerted& Mood12(AIBot& bot)
    {
        return static_cast<AIHLBehaviourAnimalRangedAlerted&>(Bind(bot, AIHL_ANIMAL_RANGED_ALERTED, AIBot::kHLAlerted));
    }
    std::vector<int> HintList(AIBot& bot)
    {
        return std::vector<int>(bot.GetHintPoints()->begin(), bot.GetHintPoints()->end());
    }
};

TEST_F(RangedAnimalTest, ItTakesAFreshHintPointOfItsKindThatNobodyWalksTo)
{
    player->Place(VECTOR3(0.0f, 0.0f, 30.0f));
    AIHintPoint* near_bot = Hint(100, VECTOR3(2.0f, 0.0f, 0.0f));
    AIHintPoint* other_kind = Hint(101, VECTOR3(8.0f, 0.0f, 0.0f), AIHPT_NONE);
    AIHintPoint* stale = Hint(102, VECTOR3(-8.0f, 0.0f, 0.0f));
    AIHintPoint* fresh = Hint(103, VECTOR3(0.0f, 0.0f, 10.0f));
    AIHintPoint* seeing = Hint(104, VECTOR3(10.0f, 0.0f, 10.0f));
    ai().GetEntities().Initialize();
    for (AIHintPoint* hint : {near_bot, fresh}) hint->SetRaycastResult(0);
    seeing->SetRaycastResult(AIHintPoint::kResultSeen);

    AIBot& bot = Ranged(VECTOR3(0.0f));
    auto& mood = Mood12(bot);
    EXPECT_EQ(HintList(bot), (std::vector<int>{0, 2, 3, 4})) << "the points of kind 1, by their index";
    EXPECT_EQ(ai().GetEntities().HintPoints_Get(1), other_kind);
    EXPECT_EQ(ai().GetEntities().HintPoints_Get(2), stale) << "never tested: too old to choose";
    EXPECT_EQ(mood.ChooseHintPoint(), seeing) << "a point that sees the target wins";
    seeing->SetRaycastResult(0);
    int first_kept = 0;
    for (int pick = 0; pick < 400; ++pick) {
        const AIHintPoint* chosen = mood.ChooseHintPoint();
        ASSERT_TRUE(chosen == fresh || chosen == seeing);
        if (chosen == fresh) ++first_kept;
    }
    EXPECT_GT(first_kept, 330) << "a later candidate replaces the first one time in ten";
    EXPECT_LT(first_kept, 390);

    // Walking there, the bot keeps another ranged animal from the same point.
    mood.SetParam(AIHLP_RESET);
    EXPECT_EQ(bot.GetAction(), AIBA_CHOOSE_HINT_POINT);
    for (AIHintPoint* hint : {fresh, seeing}) hint->SetRaycastResult(0);
    seeing->SetPosition(VECTOR3(-16.0f, 0.0f, 0.0f));
    seeing->SetRaycastResult(AIHintPoint::kResultSeen);
    bot.SetCustomTarget(w.AddCharacter(5, INPUT_AI, VECTOR3(20.0f, 0.0f, 20.0f)));
    Step(bot);
    ASSERT_EQ(bot.GetAction(), AIBA_HINT_POINT_VIEW);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(static_cast<AIBehaviourPath*>(bot.GetBehaviour())->GetFlags() & 0xFFu, 0x1u);
    AIBot& other = Ranged(VECTOR3(-12.0f, 0.0f, 0.0f));
    auto& other_mood = Mood12(other);
    other.SetCustomTarget(bot.GetTarget());
    for (AIHintPoint* hint : {fresh, seeing}) hint->SetRaycastResult(hint == seeing ? AIHintPoint::kResultSeen : 0);
    near_bot->AdvanceTime(1.0f);
    EXPECT_EQ(other_mood.ChooseHintPoint(), fresh) << "the seeing point is where the first one goes";
    AIBot& standing = Ranged(VECTOR3(1.0f, 0.0f, 11.0f));
    EXPECT_EQ(other_mood.ChooseHintPoint(), nullptr) << "another bot stands within 3 m of the fresh point";
    standing.GetActor()->SetHidden(true);

    // Leaving the mood empties the list.
    bot.SetHLBehaviour(nullptr);
    EXPECT_TRUE(HintList(bot).empty());
}

TEST_F(RangedAnimalTest, AfterAnAttackRunItFightsOrBesiegesAndABlockedSiegeWandersAWhile)
{
    AIBot& bot = Ranged(VECTOR3(0.0f, 0.0f, -8.0f));
    auto& mood = Mood12(bot);
    // The run's end: a fight when nobody fights at close range, a siege when somebody does; a
    // failed run attacks from the spot.
    Run(bot, AIBT_PATH_DYNAMIC, AIBS_DONE);
    bot.SetAction(AIBA_RUN_TO_CLOSE_COMBAT);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_IN_CLOSE_COMBAT);
    AIBot& fighter = CloseFighter();
    Run(bot, AIBT_PATH_DYNAMIC, AIBS_DONE);
    bot.SetAction(AIBA_RUN_TO_CLOSE_COMBAT);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE);
    EXPECT_EQ(mood.GetTimerA(), 0.0f);
    ai().SetBehaviour(&fighter, AIBT_NONE);
    Run(bot, AIBT_PATH_DYNAMIC, AIBS_FAILED);
    bot.SetAction(AIBA_RUN_TO_CLOSE_COMBAT);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_ATTACK_OPEN_SPACE);
    EXPECT_GE(mood.GetTimerA(), 0.5f);
    EXPECT_LT(mood.GetTimerA(), 1.0f);

    // Close combat: broken off, the bot besieges for the player's close-combat pause.
    ai().GetPlayerTracking().PlayerSetCloseCombatTime(3.0f);
    Run(bot, AIBT_CLOSE_COMBAT_ANIMAL);
    bot.SetAction(AIBA_IN_CLOSE_COMBAT);
    bot.SetMostImportantFeedback(AIFM_BREAK_OFF);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE);
    EXPECT_FLOAT_EQ(mood.GetTimerA(), 3.0f);
    bot.ResetMostImportantFeedback();

    // The siege: blocked, it wanders round about for 15 s, then besieges again; its timer ends it.
    Step(bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_SIEGE_ANIMAL);
    bot.SetMostImportantFeedback(AIFM_BLOCKED);
    Step(bot);
    EXPECT_FLOAT_EQ(mood.GetTimerB(), AIHLBehaviourAnimalRangedAlerted::kSiegeWanderTime);
    bot.ResetMostImportantFeedback();
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_RANDOM_PATH);
    EXPECT_EQ(static_cast<AIBehaviourRandomPath*>(bot.GetBehaviour())->GetFlags(), 0x41u);
    Step(bot, 2.0f);
    EXPECT_EQ(bot.GetAction(), AIBA_SIEGE);
    Step(bot, 1.0f);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE) << "the pause is over";
    EXPECT_GT(mood.GetTimerB(), 0.0f);
}

TEST_F(RangedAnimalTest, WithoutHintPointsItWaitsLooksAndAttacksWhenTheTargetComesNear)
{
    ai().GetEntities().Initialize();
    AIBot& bot = Ranged(VECTOR3(0.0f));
    BotCharacter* target = w.AddCharacter(5, INPUT_AI, VECTOR3(40.0f, 0.0f, 0.0f));
    bot.SetCustomTarget(target);
    auto& mood = Mood12(bot);
    EXPECT_EQ(mood.RangeClass(), 1);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_WAIT);
    Step(bot, 1.0f);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(bot.GetAction(), AIBA_CHOOSE_HINT_POINT);
    Step(bot, 0.6f);
    EXPECT_EQ(bot.GetAction(), AIBA_SEEK_HINT_POINT) << "no point, and no path to the target";
    Step(bot, 0.6f);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_ATTACK_OPEN_SPACE_ANIMAL) << "it looks from where it stands";
    EXPECT_EQ(bot.GetAction(), AIBA_SEEK_HINT_POINT);

    // The target comes within reach and range: the look ends and the attack starts.
    target->Place(VECTOR3(6.0f, 0.0f, 0.0f));
    Step(bot, 0.6f);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    EXPECT_EQ(mood.RangeClass(), 3);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH_DYNAMIC);
    EXPECT_EQ(Dynamic(bot).GetPathFlags() & 0xFFFFu, 0x841u);
    EXPECT_FLOAT_EQ(Dynamic(bot).GetArrivalDistanceSq(), 81.0f);

    // Far beyond its active range it rests.
    bot.SetAction(AIBA_NONE);
    target->Place(VECTOR3(0.0f, 0.0f, 100.0f));
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_IDLE);
}

}  // namespace
}  // namespace tvk::test
