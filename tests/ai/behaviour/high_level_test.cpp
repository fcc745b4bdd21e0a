// The high-level pass: animals' perception of the player (sight bands, the countdown, decay, the
// alert lock, friends), humans held at full alert a few per step, the mood band of free-AI bots,
// the feedback gathering, the wait frames and the pass's save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIXMLParameters.h"

namespace tvk::test {
namespace {

// Builds a small bot world, runs the high-level pass on it and reads back alerts, moods, feedback,
// wait frames and the saved record. AddAnimal and SeePlayer prepare what a bot is and what it
// perceives; the update call then turns that into alert changes, while HighLevelAdvanceTime turns
// alerts into mood states. Bots are fetched by index in the order they were added, and the same
// index sets an animal's decay pace, so the order of the Add calls matters to the expected
// numbers. The AI parameters outlive a test, so the fixture resets them before and after.
class HighLevelTest : public ::testing::Test {
protected:
    HighLevelTest() { AI::XMLPrametersReset(); }
    ~HighLevelTest() override { AI::XMLPrametersReset(); }

    AIHighLevel& pass() { return w.rig.ai.GetHighLevel(); }
    BotCharacter* AddPlayer(const VECTOR3& at)
    {
        BotCharacter* player = w.AddPlayer(1, at);
        player->SetTeamID(TEAM_PLAYER_FORCE);
        return player;
    }
    AIBot& AddAnimal(float alert, const VECTOR3& at = VECTOR3(0.0f))
    {
        AIBot& bot = w.AddBot(next_id++, at);
        bot.GetActor()->SetType(OT_ANIMAL);
        bot.GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
        // Parameter set 0 supplies the sight ranges and decay times that the expected values below
        // are worked out from.
        bot.GetActor()->SetAIXMLTemplate(0);
        bot.SetAlert(alert);
        return bot;
    }
    // The bot's one target is the player, seen in its view.
    static void SeePlayer(AIBot& bot, BotCharacter* player)
    {
        const float distance = mtLength(player->GetPosition() - bot.GetPosition());
        const SAIBotTargetItem item{player, distance, distance};
        bot.MergeTargetArray(&item, 1);
        bot.EvalTargetArray();
        bot.SetBestTargetAsCurrent();
        // The result call names no target, so an entry has to be picked for the ray first; without
        // this order the "in view" mark would have no entry to land on.
        bot.GetNextRaycastTarget();
        bot.SetRaycastTargetResult(SAIBotTargetEntry::kPresenceInView);
    }

    BotWorld w;
    // Starts above the player's id 1; the tests that add humans directly use ids from 20 up, so
    // the ids do not clash.
    uint32_t next_id = 10;
};

TEST_F(HighLevelTest, SightRaisesAnAnimalByBandAndTheInstantRangeAlertsIt)
{
    struct Case {
        float distance;
        float alert;
        bool countdown;
    };
    // Ranges of set 0: instant 6, alerted 20, nervous 40.
    static const Case kCases[] = {
        {5.0f, 127.0f, false},
        {10.0f, 60.0f, true},
        {30.0f, 60.0f, false},
        {45.0f, 0.0f, false},
    };
    BotCharacter* player = AddPlayer(VECTOR3(0.0f));
    for (const Case& c : kCases) {
        AIBot& bot = AddAnimal(0.0f, VECTOR3(c.distance, 0.0f, 0.0f));
        SeePlayer(bot, player);
    }
    // A short step keeps the decay small beside the raise: index 0 loses 0.01 * 39 / 1 = 0.39 and
    // ends at 126.61, index 2 loses 0.39 / 1.1 and ends near 59.65.
    const float dt = 0.01f;
    pass().HighLevelUpdateTargetsAndAlerts(dt);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const AIBot& bot = *w.rig.ai.GetBot(int32_t(i));
        // Without a countdown the step's decay follows at once (set 0: the bot of index i takes
        // 1 + 0.05 i seconds through a band).
        const float decay = kCases[i].countdown ? 0.0f : dt * 39.0f / (1.0f + 0.05f * float(i));
        // The floor of 0 matters for the animal at 45, which sees nothing: its alert starts at 0
        // and must not decay below it.
        EXPECT_NEAR(bot.GetAlert(), std::max(kCases[i].alert - decay, 0.0f), 1e-4f) << kCases[i].distance;
        EXPECT_EQ(bot.Alert_IsTimer(), kCases[i].countdown) << kCases[i].distance;
    }
}

TEST_F(HighLevelTest, TheCountdownAtTheEdgeOfTheAlertedRangeRunsInRealTime)
{
    BotCharacter* player = AddPlayer(VECTOR3(0.0f));
    // Just inside the alerted range of 20, where the countdown is at its full 3 s; a nearer player
    // at 5 would alert the animal at once.
    AIBot& bot = AddAnimal(0.0f, VECTOR3(19.9f, 0.0f, 0.0f));
    SeePlayer(bot, player);
    // 3 s at 0.7 s a step: 2.3, 1.6, 0.9, 0.2 left, then the step outlasts it.
    for (int step = 0; step < 4; ++step) {
        pass().HighLevelUpdateTargetsAndAlerts(0.7f);
        EXPECT_EQ(bot.GetAlert(), 60.0f) << step;
    }
    EXPECT_NEAR(bot.Alert_GetTimer(), 0.2f, 1e-4f);
    pass().HighLevelUpdateTargetsAndAlerts(0.7f);
    EXPECT_EQ(bot.GetAlert(), 127.0f);
    EXPECT_FALSE(bot.Alert_IsTimer());
    // One event for each band entered, in order: the four steps spent at 60 do not repeat
    // OnNervous.
    const std::vector<std::string> expected{"OnNervous", "OnAlert"};
    EXPECT_EQ(static_cast<BotCharacter*>(bot.GetActor())->events, expected);
}

TEST_F(HighLevelTest, AnAlertDecaysThroughItsBandAtTheBotsOwnPace)
{
    // Far outside the nervous range of 40, so nothing raises the alerts. A player must still
    // exist, because without one the animals' alerts would stay as set and no decay would show.
    AddPlayer(VECTOR3(500.0f, 0.0f, 0.0f));
    for (int i = 0; i < 8; ++i) AddAnimal(60.0f);
    AIBot& alerted = *w.rig.ai.GetBot(0);
    alerted.SetAlert(100.0f);
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    // Set 0: nervous and alert decay from 1 s (index 0) to 1.5 s; index 7 takes 1.35 s.
    EXPECT_NEAR(w.rig.ai.GetBot(7)->GetAlert(), 60.0f - 0.1f * 39.0f / 1.35f, 1e-4f);
    EXPECT_NEAR(w.rig.ai.GetBot(1)->GetAlert(), 60.0f - 0.1f * 39.0f / 1.05f, 1e-4f);
    // Index 0 takes 1 s through a band, so 0.1 s costs 0.1 * 39 / 1 = 3.9, the same pace in the
    // alerted band as in the nervous one.
    EXPECT_NEAR(alerted.GetAlert(), 100.0f - 3.9f, 1e-4f);
    AIBot& scripted = *w.rig.ai.GetBot(3);
    scripted.SetScripted(AIBot::kScriptAI);
    // Changes the shared set 0, but this decay time is read for a bot under script; the alert is
    // read again just before the second pass, since the first one has already lowered it.
    AI::GetXMLParameters()->GetTemplate(0).main.nervous_decay_script = 0.01f;
    const float before = scripted.GetAlert();
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    EXPECT_EQ(scripted.GetAlert(), before) << "a decay time of 0.01 s or less holds the alert";
}

// The lock acts differently on either side of the nervous limit of 40. At 30 the bot is passed
// over although the player is in view 30 away; at 50 the same sight raises it to 60, and
// afterwards the lock stops the decay.
TEST_F(HighLevelTest, ALockedAlertBelowNervousIsSkippedAndAboveItOnlyRises)
{
    BotCharacter* player = AddPlayer(VECTOR3(0.0f));
    AIBot& calm = AddAnimal(30.0f, VECTOR3(30.0f, 0.0f, 0.0f));
    AIBot& nervous = AddAnimal(50.0f, VECTOR3(0.0f, 0.0f, 30.0f));
    AIBot& friendly = AddAnimal(70.0f, VECTOR3(0.0f, 0.0f, -30.0f));
    friendly.GetActor()->SetTeamID(TEAM_PLAYER_FORCE);
    for (AIBot* bot : {&calm, &nervous}) {
        SeePlayer(*bot, player);
        bot->LockAlert();
    }
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    EXPECT_EQ(calm.GetAlert(), 30.0f);
    EXPECT_EQ(nervous.GetAlert(), 60.0f) << "the raise goes through the lock";
    EXPECT_EQ(friendly.GetAlert(), 0.0f) << "an animal of the player's side is calm at once";
    // Moving the player out of range leaves decay as the one thing that could change the alert.
    player->Place(VECTOR3(500.0f, 0.0f, 0.0f));
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    EXPECT_EQ(nervous.GetAlert(), 60.0f) << "the decay does not pass the lock";
}

TEST_F(HighLevelTest, FourBotsEndAPassWithAHumanAndTheNextStepGoesOn)
{
    // These bots keep the type AddBot gives them instead of OT_ANIMAL, so they count as humans and
    // go to 127 although there is no player.
    for (uint32_t id = 0; id < 5; ++id) w.AddBot(20 + id, VECTOR3(float(id), 0.0f, 0.0f));
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(w.rig.ai.GetBot(i)->GetAlert(), 127.0f) << i;
    EXPECT_EQ(w.rig.ai.GetBot(4)->GetAlert(), 0.0f);
    EXPECT_EQ(pass().GetBotCursor(), 4);
    // Cleared so that the second pass must raise it again. That pass starts at the cursor and
    // handles bots 4, 0, 1 and 2, wrapping at the end of the list, which leaves the cursor at (4 +
    // 4) % 5 = 3.
    w.rig.ai.GetBot(0)->SetAlert(0.0f);
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    EXPECT_EQ(w.rig.ai.GetBot(4)->GetAlert(), 127.0f);
    EXPECT_EQ(w.rig.ai.GetBot(0)->GetAlert(), 127.0f);
    EXPECT_EQ(pass().GetBotCursor(), 3);
}

TEST_F(HighLevelTest, AnimalsAloneNeverEndAPassEarly)
{
    AddPlayer(VECTOR3(500.0f, 0.0f, 0.0f));
    for (int i = 0; i < 6; ++i) AddAnimal(60.0f);
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    for (int32_t i = 0; i < 6; ++i) EXPECT_LT(w.rig.ai.GetBot(i)->GetAlert(), 60.0f) << i;
    // All six were handled, two more than a pass with humans takes, and the cursor came round to
    // where it began.
    EXPECT_EQ(pass().GetBotCursor(), 0);
}

TEST_F(HighLevelTest, AFreeAIBotsMoodFollowsItsAlertBand)
{
    struct Case {
        float alert;
        uint8_t state;
    };
    // The values sit on both sides of the limits 40 and 80, and a limit itself belongs to the
    // higher band.
    static const Case kCases[] = {{39.9f, AIBot::kHLCalm}, {40.0f, AIBot::kHLNervous},
                                  {79.9f, AIBot::kHLNervous}, {80.0f, AIBot::kHLAlerted}};
    // No player: the animals perceive nothing, so their alerts stay as set.
    for (const Case& c : kCases) {
        AIBot& bot = AddAnimal(c.alert);
        // Kind 0 (no mood) everywhere, so the state shows which band was chosen.
        bot.SetHLBehaviourAlert0(0);
        bot.SetHLBehaviourAlert1(0);
        bot.SetHLBehaviourAlert2(0);
        // Starts from a state that none of the cases expects, so a pass that left the state alone
        // would fail.
        bot.SetHLState(AIBot::kHLScript);
    }
    pass().HighLevelAdvanceTime(0.1f);
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(w.rig.ai.GetBot(int32_t(i))->GetHLState(), kCases[i].state) << kCases[i].alert;
}

TEST_F(HighLevelTest, FeedbackIsGatheredAsTheMostImportantMessage)
{
    AIBot& bot = AddAnimal(0.0f);
    bot.SetFeedback(25);
    pass().HighLevelGatherInfo();
    EXPECT_EQ(bot.GetMostImportantFeedback(), 25);
    // Nothing new was set since the first gathering, so 25 must not be reported a second time.
    pass().HighLevelGatherInfo();
    EXPECT_EQ(bot.GetMostImportantFeedback(), 20) << "a bot without a behaviour reports 20";
}

TEST_F(HighLevelTest, WaitFramesRiseToTwentyAndSettleBackToFive)
{
    // Five more raises than the limit of 20 allows; the steps that follow must then stop at 5 and
    // not run on to 0.
    for (int i = 0; i < 25; ++i) pass().IncWaitFrames();
    EXPECT_EQ(pass().GetWaitFrames(), 20);
    for (int i = 0; i < 30; ++i) pass().HighLevelAdvanceTime(0.1f);
    EXPECT_EQ(pass().GetWaitFrames(), 5);
}

TEST_F(HighLevelTest, TheRecordRoundTripsFailsShortAndACursorPastTheListStartsAtTheFirstBot)
{
    pass().IncWaitFrames();
    // The instance and the rig's pass are the same object, so the two raises add up to the 2 that
    // the copy loads.
    AIHighLevel::GetInstance()->IncWaitFrames();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& s) { return pass().SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    AIHighLevel copy;
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return copy.LoadState(s); }));
    EXPECT_EQ(copy.GetWaitFrames(), 2);

    // A hand-made record of 1 + 4 + 4 = 9 bytes whose cursor, 99, lies far past the end of the bot
    // list.
    const SavedPart far = SavePart([](scStream& s) {
        return s.WriteByte(0) && s.WriteDWord(99) && s.WriteFloat(0.0f);
    });
    ASSERT_EQ(far.data.size(), 9u);
    // Cuts of 0 to 8 bytes end the record before or inside one of its three fields, and loading
    // must fail for each of them.
    for (size_t cut = 0; cut < 9; ++cut) {
        const std::vector<uint8_t> shortened(far.data.begin(), far.data.begin() + std::ptrdiff_t(cut));
        AIHighLevel partial;
        EXPECT_FALSE(LoadPart(far, shortened, [&](scStream& s) { return partial.LoadState(s); })) << cut;
    }
    // Loading accepts the cursor as it is; the next pass is what brings it back, so the one bot,
    // at index 0, is still handled.
    ASSERT_TRUE(LoadPart(far, [&](scStream& s) { return pass().LoadState(s); }));
    w.AddBot(30, VECTOR3(0.0f));
    pass().HighLevelUpdateTargetsAndAlerts(0.1f);
    EXPECT_EQ(w.rig.ai.GetBot(0)->GetAlert(), 127.0f);
}

}  // namespace
}  // namespace tvk::test
