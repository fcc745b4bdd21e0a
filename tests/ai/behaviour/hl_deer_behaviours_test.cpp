// The prey's moods on animals of a bot world: the calm deer's idles and wanders by their drawn
// times, its finish request (an idle dropped at once, a wander stopped first), the nervous deer's
// stand, the alerted deer's run that keeps it alerted outside its zone; the wind-down before the
// high-level pass may switch a calm or nervous animal; the records.
#include <gtest/gtest.h>

#include <map>

#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIBehaviourRandomPath.h"
#include "ai/behaviour/AIHLBehaviourAnimalDeerAlerted.h"
#include "ai/behaviour/AIHLBehaviourAnimalDeerCalm.h"
#include "ai/behaviour/AIHLBehaviourAnimalDeerNervous.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorCalm.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorNervous.h"
#include "ai/behaviour/AnimalMoodFixture.h"
#include "ai/navigation/Zone.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

class DeerMoodTest : public AnimalMoodTest {
protected:
    AIBot& Deer(const VECTOR3& at = VECTOR3(0.0f))
    {
        // The three kinds fill the bot's mood slots in order of rising alert: calm, nervous,
        // alerted.
        return AddAnimal(at, AIHL_ANIMAL_DEER_CALM, AIHL_ANIMAL_DEER_NERVOUS, AIHL_ANIMAL_DEER_ALERTED);
    }
    // The calm deer's times, fixed: idles of 2 s, wanders of 3 s.
    static void FixCalmTimes()
    {
        // Equal minimum and maximum leave the draw one possible result, so timers can be compared
        // exactly. The calm section's block is changed in place, so this has to run before a mood
        // draws from it.
        AIAnimalCalmParams& block = *Mood(AIBot::kHLCalm).animal_deer_calm;
        block.idle_min_time = block.idle_max_time = 2.0f;
        block.random_path_min_time = block.random_path_max_time = 3.0f;
    }
    // A box of 8 m round the origin.
    static void MakeZone(AIZone& zone)
    {
        // Each axis reaches from -4 to 4, so a deer placed at x = 10 is outside and one at x = 1
        // inside. A bot given this zone keeps a pointer to it, so the tests take it away before
        // the zone leaves scope.
        zone.setHalfExtentsX(4.0f);
        zone.setHalfExtentsY(4.0f);
        zone.setHalfExtentsZ(4.0f);
        zone.SetPosition(VECTOR3(0.0f));
        zone.Initialize();
    }
    // The cast is unchecked: assert that the bound behaviour is AIBT_IDLE before calling this.
    static uint32_t IdleFlags(const AIBot& bot) { return static_cast<AIBehaviourIdle*>(bot.GetBehaviour())->GetFlags(); }
};

TEST_F(DeerMoodTest, ACalmDeerIdlesAndWandersInTurnByItsDrawnTimes)
{
    FixCalmTimes();
    AIBot& bot = Deer();
    auto& mood = static_cast<AIHLBehaviourAnimalDeerCalm&>(Bind(bot, AIHL_ANIMAL_DEER_CALM, AIBot::kHLCalm));
    // The mood reads the very block that was fixed above, which is why its timers come out as 2
    // and 3 s.
    EXPECT_EQ(mood.GetBlock(), Mood(AIBot::kHLCalm).animal_deer_calm.get());
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(IdleFlags(bot), 0x10u);
    EXPECT_EQ(bot.GetAction(), AIBA_IDLE);
    EXPECT_FLOAT_EQ(mood.GetTimer(), 2.0f);

    // The idle is ended by hand; the wander waits for the idle's time and its end.
    ScriptedBehaviour& idle = Run(bot, AIBT_IDLE, AIBS_DONE);
    // The limit is strict: 2.0 s on a 2 s timer is not yet past it, even though the idle is done.
    // The next 5 s make 7, but then the idle is running again. Both conditions have to hold before
    // the wander starts.
    bot.IncActionTime(2.0f);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), &idle) << "not past its time";
    idle.SetStatus(AIBS_RUNNING);
    bot.IncActionTime(5.0f);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), &idle) << "an idle that has not ended goes on past its time";
    idle.SetStatus(AIBS_DONE);
    // Cleared so that the 1 expected below can only have been written by the start of the wander.
    bot.SetTransition(-1, -1);
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_RANDOM_PATH);
    EXPECT_EQ(static_cast<AIBehaviourRandomPath*>(bot.GetBehaviour())->GetFlags(), 0x110u & ~kStayInZone);
    EXPECT_EQ(bot.GetAction(), AIBA_WANDER);
    EXPECT_EQ(bot.GetActionTime(), 0.0f);
    EXPECT_FLOAT_EQ(mood.GetTimer(), 3.0f);
    EXPECT_EQ(bot.GetTransitionAngles(), 1) << "an animal's transition";

    // The wander ends by its time alone.
    Run(bot, AIBT_RANDOM_PATH);
    // The same strict limit: at 3.0 s the wander goes on, at 3.1 s an idle replaces it, with no
    // need for the wander to report its end.
    bot.IncActionTime(3.0f);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_RANDOM_PATH);
    bot.IncActionTime(0.1f);
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(bot.GetAction(), AIBA_IDLE);
    EXPECT_FLOAT_EQ(mood.GetTimer(), 2.0f);

    // Any other behaviour is dropped.
    Run(bot, AIBT_PATH);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

TEST_F(DeerMoodTest, TheIdleAfterAWanderIsEachOfItsThreeKindsOneTimeInThree)
{
    FixCalmTimes();
    AIBot& bot = Deer();
    Bind(bot, AIHL_ANIMAL_DEER_CALM, AIBot::kHLCalm);
    // A fixed seed makes the counts repeat from run to run.
    g_global_rnd.Seed(62);
    std::map<uint32_t, int> kinds;
    constexpr int kWanders = 600;
    for (int i = 0; i < kWanders; ++i) {
        // Every turn binds a new wander and puts it at 3.5 s, past its fixed 3 s, so each step
        // draws exactly one idle.
        Run(bot, AIBT_RANDOM_PATH);
        bot.IncActionTime(3.5f);
        Step(bot);
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
        ++kinds[IdleFlags(bot)];
    }
    // Checked before the counts are read, since indexing the map with a missing key would add it
    // with a zero. It also rules out a fourth kind.
    ASSERT_EQ(kinds.size(), 3u);
    for (const uint32_t flags : {0x10u, 0x1u, 0x2u}) {
        // With 600 wanders each kind is expected 200 times, and 141 to 259 pass. The standard
        // deviation is about 11.5, so the margin of 60 is over five of them.
        EXPECT_GT(kinds[flags], kWanders / 3 - 60) << flags;
        EXPECT_LT(kinds[flags], kWanders / 3 + 60) << flags;
    }
}

TEST_F(DeerMoodTest, ACalmDeerAskedToFinishWhileWanderingStopsItFirst)
{
    AIBot& bot = Deer();
    AIHLBehaviour& mood = Bind(bot, AIHL_ANIMAL_DEER_CALM, AIBot::kHLCalm);
    ScriptedBehaviour& wander = Run(bot, AIBT_RANDOM_PATH);
    wander.can_leave = false;
    mood.SetParam(AIHLP_PLEASE_FINISH);
    // Even with 100 s on the clock the request decides: the wander stays bound and is told to
    // stop, and no idle takes its place.
    bot.IncActionTime(100.0f);
    for (int frame = 0; frame < 3; ++frame) {
        Step(bot);
        EXPECT_EQ(bot.GetBehaviour(), &wander);
        EXPECT_FALSE(mood.CanFinish());
    }
    // One stop word goes out per step while the wander cannot be left. The step that finally drops
    // it sends none, so the count is still three at the end.
    EXPECT_EQ(wander.words, std::vector<uint32_t>(3, AIBC_COME_TO_STOP));
    wander.can_leave = true;
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    EXPECT_TRUE(mood.CanFinish());
    // Nothing more starts while the switch is awaited.
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(wander.words.size(), 3u);
}

// A calm or nervous animal in its idle keeps its mood for one step when its band changes: it
// drops the idle, answers that it may finish, and is switched by the pass after.
TEST_F(DeerMoodTest, AnIdlingAnimalWindsDownForOneStepBeforeItIsSwitched)
{
    struct Case {
        uint8_t type;
        float alert;
        uint8_t next;
    };
    static const Case kCases[] = {
        {AIHL_ANIMAL_DEER_CALM, 50.0f, AIHL_ANIMAL_DEER_NERVOUS},
        {AIHL_ANIMAL_DEER_NERVOUS, 90.0f, AIHL_ANIMAL_DEER_ALERTED},
        {AIHL_ANIMAL_PREDATOR_CALM, 50.0f, AIHL_ANIMAL_PREDATOR_NERVOUS},
        {AIHL_ANIMAL_PREDATOR_NERVOUS, 90.0f, AIHL_ANIMAL_PREDATOR_ALERTED},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.type));
        AIBot& bot = AddAnimal(VECTOR3(0.0f), c.type, c.type, c.type);
        // The 80 only tells the two sorts of row apart. A row with alert 50 puts its type in slot
        // 0 and starts at alert 0; a row with alert 90 puts it in slot 1 and starts at 50. Either
        // way the later rise crosses one band, into the slot holding c.next.
        bot.SetHLBehaviourAlert0(c.alert < 80.0f ? c.type : 0);
        bot.SetHLBehaviourAlert1(c.alert < 80.0f ? c.next : c.type);
        bot.SetHLBehaviourAlert2(c.next);
        bot.SetAlert(c.alert < 80.0f ? 0.0f : 50.0f);
        // Two passes are needed: the first binds the mood, the second brings the bot's state in
        // line with it.
        Pass();
        Pass();
        ASSERT_EQ(bot.GetHLBehaviourType(), c.type);
        AIHLBehaviour* mood = bot.GetHLBehaviour();
        Step(bot);
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);

        bot.SetAlert(c.alert);
        // This pass finds a mood that cannot finish and only asks it to. The idle is dropped by
        // the bot's own step, so the order pass, step, pass matters.
        Pass();
        EXPECT_EQ(bot.GetHLBehaviour(), mood) << "kept for a step";
        EXPECT_FALSE(mood->CanFinish());
        Step(bot);
        EXPECT_EQ(bot.GetBehaviour(), nullptr);
        EXPECT_EQ(bot.GetAction(), AIBA_NONE);
        EXPECT_TRUE(mood->CanFinish());
        Pass();
        EXPECT_EQ(bot.GetHLBehaviourType(), c.next);
        // The old mood is unbound but stays in the manager's pool, so the pointer may still be
        // read.
        EXPECT_EQ(mood->GetBot(), nullptr);
    }
}

TEST_F(DeerMoodTest, ANervousDeerStandsInItsIdleUntilSwitched)
{
    AIBot& bot = Deer();
    auto& mood = static_cast<AIHLBehaviourAnimalDeerNervous&>(Bind(bot, AIHL_ANIMAL_DEER_NERVOUS, AIBot::kHLNervous));
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(IdleFlags(bot), AIHLBehaviourAnimalDeerNervous::kIdleWord);
    EXPECT_EQ(bot.GetAction(), AIBA_IDLE);
    // The times are not fixed in this test, so only the range of the draw can be checked.
    EXPECT_GE(mood.GetTimer(), 1.0f);
    EXPECT_LT(mood.GetTimer(), 2.0f);
    AIBehaviour* idle = bot.GetBehaviour();
    // 60 s is far beyond the timer, yet the same idle object stays bound: running out of time does
    // not end a nervous deer's idle.
    bot.IncActionTime(60.0f);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), idle);
    EXPECT_EQ(bot.GetAction(), AIBA_IDLE);

    // Another behaviour is dropped, and the idle comes back the step after.
    Run(bot, AIBT_RANDOM_PATH);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    Step(bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
}

TEST_F(DeerMoodTest, AnAlertedDeerRunsAboutAndOutsideItsZoneStaysAlerted)
{
    AIBot& bot = Deer(VECTOR3(10.0f, 0.0f, 0.0f));
    // Set before the mood is bound, to show that binding it clears the action.
    bot.SetAction(AIBA_AT_POINT);
    AIHLBehaviour& mood = Bind(bot, AIHL_ANIMAL_DEER_ALERTED, AIBot::kHLAlerted);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE) << "the run starts anew";
    bot.SetAlert(85.0f);
    bot.SetTransition(-1, -1);
    Step(bot);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_RANDOM_PATH);
    auto* run = static_cast<AIBehaviourRandomPath*>(bot.GetBehaviour());
    EXPECT_EQ(run->GetFlags(), 0x141u & ~kStayInZone);
    EXPECT_TRUE(run->IsFleeingPlayer());
    EXPECT_EQ(bot.GetAction(), AIBA_WANDER);
    EXPECT_EQ(bot.GetTransitionAngles(), 1);
    EXPECT_FLOAT_EQ(bot.GetAlert(), 85.0f) << "no zone: the alert is left alone";
    // A run already under way in the wander action is left alone, hence the same object.
    Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), run);

    // A random path in another action is started again.
    bot.SetAction(AIBA_IDLE);
    Step(bot);
    EXPECT_EQ(bot.GetAction(), AIBA_WANDER);

    AIZone zone;
    MakeZone(zone);
    // At x = 10 the deer is beyond the box's 4 m half extent, so its step now writes the
    // outside-zone alert over the 85.
    bot.SetZone(&zone);
    Step(bot);
    EXPECT_FLOAT_EQ(bot.GetAlert(), AIHLBehaviourAnimalDeerAlerted::kOutsideZoneAlert);
    // Moved to x = 1 the deer is inside, and the step must leave this new alert as it is.
    bot.SetAlert(82.0f);
    static_cast<BotCharacter*>(bot.GetActor())->Place(VECTOR3(1.0f, 0.0f, 0.0f));
    Step(bot);
    EXPECT_FLOAT_EQ(bot.GetAlert(), 82.0f) << "inside its zone";
    EXPECT_EQ(mood.GetHostilityToPlayer(), 0);
    // The bot belongs to the fixture and outlives this local zone, so it must not keep the
    // pointer.
    bot.SetZone(nullptr);
}

TEST_F(DeerMoodTest, ACalmDeerRemembersWhetherItStartedInsideItsZone)
{
    AIZone zone;
    MakeZone(zone);
    AIBot& outside = Deer(VECTOR3(10.0f, 0.0f, 0.0f));
    AIBot& inside = Deer(VECTOR3(1.0f, 0.0f, 0.0f));
    AIBot& free = Deer(VECTOR3(10.0f, 0.0f, 0.0f));
    // The zones are set before the moods are bound because the answer is taken at the start. The
    // deer at x = 10 counts as outside, the one at x = 1 as inside, and the one without a zone as
    // inside wherever it stands.
    outside.SetZone(&zone);
    inside.SetZone(&zone);
    EXPECT_FALSE(static_cast<AIHLBehaviourAnimalDeerCalm&>(Bind(outside, AIHL_ANIMAL_DEER_CALM, 2)).IsInZone());
    EXPECT_TRUE(static_cast<AIHLBehaviourAnimalDeerCalm&>(Bind(inside, AIHL_ANIMAL_DEER_CALM, 2)).IsInZone());
    EXPECT_TRUE(static_cast<AIHLBehaviourAnimalDeerCalm&>(Bind(free, AIHL_ANIMAL_DEER_CALM, 2)).IsInZone());
    for (AIBot* bot : {&outside, &inside}) bot->SetZone(nullptr);
}

}  // namespace
}  // namespace tvk::test
