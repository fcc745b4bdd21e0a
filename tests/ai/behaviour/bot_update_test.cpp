// The bot's step: dead and hidden characters, timers and caches, the attackers, the after-load
// event, the motion prediction, the trail of positions and the tilt; and the manager's bots.
#include <gtest/gtest.h>

#include "ai/behaviour/AIActorHost.h"
#include "ai/behaviour/AIBotFixture.h"

namespace tvk::test {
namespace {

class AIBotUpdateTest : public ::testing::Test {
protected:
    BotCharacter& Character(AIBot& b) { return *static_cast<BotCharacter*>(b.GetActor()); }

    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
};

// The answer check and the tracking are switched on so that the step would have something to age.
// All the values stay at their starts because the update leaves before it touches them.
TEST_F(AIBotUpdateTest, AHiddenBotsUpdateChangesNothingNotEvenItsTimers)
{
    bot.SetCCCheck(1);
    bot.Tracking_Enable();
    Character(bot).SetHidden(true);
    bot.AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(bot.GetActionTime(), 0.0f);
    EXPECT_FLOAT_EQ(bot.GetCCCheckTime(), 0.0f);
    EXPECT_FLOAT_EQ(bot.GetTimeOnCurrentTarget(), 999.0f);
    EXPECT_EQ(bot.Tracking_GetIndex(), 0);
}

// Two bots hold the same target, so its count is 2. The death takes away one, and the second
// update must not take another, because that one belongs to the living bot. The dead bot's list of
// bad covers is emptied as well.
TEST_F(AIBotUpdateTest, ADeadBotReleasesItsCurrentTargetExactlyOnce)
{
    AIBot& target = w.AddBot(3, VECTOR3(0.0f, 0.0f, 4.0f));
    AIBot& other = w.AddBot(4, VECTOR3(0.0f, 0.0f, 5.0f));
    const SAIBotTargetItem item{target.GetActor(), 4.0f, 4.0f};
    for (AIBot* b : {&bot, &other}) {
        // Merging only offers the target. Choosing it as the current one is what the target's
        // count is checked for below.
        b->MergeTargetArray(&item, 1);
        ASSERT_EQ(b->SetBestTargetAsCurrent(), 1);
    }
    ASSERT_EQ(target.GetTargetForCount(), 2);
    bot.CoverAddBad(4);
    Character(bot).SetDestroyed(true);
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), -1);
    EXPECT_EQ(target.GetTargetForCount(), 1);
    EXPECT_FALSE(bot.CoverIsBad(4));
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(target.GetTargetForCount(), 1);
}

// Forty steps of 0.25 s give exactly 10.0, since 0.25 has no rounding error in binary. At exactly
// 10 the answer is still kept, and 0.01 s more drops it, so the limit is a strict "older than".
TEST_F(AIBotUpdateTest, TheCloseCombatAnswerIsDroppedOnceItIsOlderThanTenSeconds)
{
    bot.SetCCCheck(2);
    bot.AdvanceTime(0.25f);
    for (int i = 0; i < 39; ++i) bot.AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(bot.GetCCCheckTime(), 10.0f);
    EXPECT_EQ(bot.GetCCCheck(), 2);
    bot.AdvanceTime(0.01f);
    EXPECT_EQ(bot.GetCCCheck(), -1);
}

TEST_F(AIBotUpdateTest, TimersAgeAndTheMemoriesStopAtLongAgo)
{
    bot.AdvanceTime(0.25f);
    bot.AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(bot.GetActionTime(), 0.5f);
    // The time on the target runs on from 999 to 999.5, while the player's last seen time already
    // stands at its upper limit of 1000 and does not move.
    EXPECT_FLOAT_EQ(bot.GetTimeOnCurrentTarget(), 999.5f);
    EXPECT_FLOAT_EQ(bot.GetPlayerLastSeenTime(), 1000.0f);
}

TEST_F(AIBotUpdateTest, TheCharacterHearsOfTheLoadThreeUpdatesLater)
{
    const SavedPart part = SaveBot(bot);
    ASSERT_TRUE(LoadBot(bot, part));
    bot.AdvanceTime(0.1f);
    bot.AdvanceTime(0.1f);
    EXPECT_TRUE(Character(bot).events.empty());
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(Character(bot).events, std::vector<std::string>{"OnAfterLoad"});
    // A fourth update must not send the event again, so the countdown has to stop once it has
    // fired.
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(Character(bot).events.size(), 1u);
}

TEST_F(AIBotUpdateTest, AttackersAreForgottenAfterAMinuteOrWhenGone)
{
    BotCharacter* recent = w.AddCharacter(11, INPUT_AI, VECTOR3(0.0f));
    w.AddCharacter(10, INPUT_AI, VECTOR3(0.0f));
    BotCharacter* gone = w.AddCharacter(12, INPUT_AI, VECTOR3(0.0f));
    BotRecord record;
    // Traced with steps of 0.2 s: the first update ages 11 to 1.2 and 10 to 60.1, and drops 12.
    // The age is tested before the step is added, so 10 is still listed at 60.1 and goes in the
    // second update, when 11 reaches 1.4.
    record.attackers = {{1.0f, 11}, {59.9f, 10}, {0.5f, 12}};
    ASSERT_TRUE(LoadBot(bot, record.Write(bot)));
    gone->SetHidden(true);
    // The hidden one goes at once; the other passes a minute and goes at the next update. The
    // last entry fills each hole and is examined in its place.
    bot.UpdateHits(0.2f);
    ASSERT_EQ(bot.GetAttackerCount(), 2);
    bot.UpdateHits(0.2f);
    ASSERT_EQ(bot.GetAttackerCount(), 1);
    EXPECT_EQ(bot.GetAttacker(0).actor, recent);
    EXPECT_FLOAT_EQ(bot.GetAttacker(0).time, 1.4f);
}

// The first update only notes the starting place. The move of 1 m in 0.1 s then gives 10 m/s. The
// call without a time looks half a second ahead, 1 + 10 * 0.5 = 6, and the one with 0.2 s gives 1
// + 2 = 3.
TEST_F(AIBotUpdateTest, PredictionExtrapolatesTheLastMeasuredVelocity)
{
    bot.Prediction_Update(0.1f);
    Character(bot).Place(VECTOR3(1.0f, 0.0f, 0.0f));
    bot.Prediction_Update(0.1f);
    VECTOR3 ahead;
    bot.Prediction_GetPosition(&ahead);
    EXPECT_FLOAT_EQ(ahead.x, 6.0f);
    bot.Prediction_GetPosition(0.2f, &ahead);
    EXPECT_FLOAT_EQ(ahead.x, 3.0f);
}

TEST_F(AIBotUpdateTest, TheTrailSkipsSamplesWhileTheCharacterStandsStill)
{
    bot.Tracking_Enable();
    bot.Tracking_Update(0.25f);
    EXPECT_EQ(bot.Tracking_GetIndex(), 0);
    // This move is about 0.14 m, too short to count as having left the last place.
    Character(bot).Place(VECTOR3(0.1f, 0.0f, 0.1f));
    bot.Tracking_Update(0.25f);
    EXPECT_EQ(bot.Tracking_GetIndex(), 0);
    Character(bot).Place(VECTOR3(1.0f, 0.0f, 0.0f));
    // A skipped sample restarts the sampling timer too. The character has now moved far enough,
    // but only 0.1 s has passed, so the place is recorded with the next 0.1 s.
    bot.Tracking_Update(0.1f);
    EXPECT_EQ(bot.Tracking_GetIndex(), 0);
    bot.Tracking_Update(0.1f);
    EXPECT_EQ(bot.Tracking_GetIndex(), 1);
    EXPECT_FLOAT_EQ(bot.Tracking_GetPosition(0).x, 1.0f);
    // Eight moves later the index has wrapped.
    for (int i = 2; i <= 8; ++i) {
        Character(bot).Place(VECTOR3(float(i), 0.0f, 0.0f));
        bot.Tracking_Update(0.2f);
    }
    EXPECT_EQ(bot.Tracking_GetIndex(), 0);
}

TEST_F(AIBotUpdateTest, TheTiltRisesInHalfASecondAndDecaysInHalfASecond)
{
    // The default set: 0.1 degrees for the full lean, half a second up and down.
    for (int i = 0; i < 5; ++i) {
        // A target of 1 radian is far above 0.1 degrees, so it asks for the full lean. Each step
        // of 0.1 s adds 0.1 / 0.5 = 0.2. The advance after it does not decay, because the lean was
        // updated in the same frame.
        bot.UpdateTilt(1.0f, 0.1f);
        bot.AdvanceTimeTilt(0.1f);
    }
    EXPECT_NEAR(bot.GetTilt(), 1.0f, 1e-5f);
    // A sixth step would give 1.2, but the tilt is held at 1.
    bot.UpdateTilt(1.0f, 0.1f);
    bot.AdvanceTimeTilt(0.1f);
    EXPECT_FLOAT_EQ(bot.GetTilt(), 1.0f);
    // Without new updates each step now takes 0.2 away: four steps leave 0.2. Of the two further
    // steps below, the first reaches 0 and the second must not go under it.
    for (int i = 0; i < 4; ++i) bot.AdvanceTimeTilt(0.1f);
    EXPECT_NEAR(bot.GetTilt(), 0.2f, 1e-5f);
    bot.AdvanceTimeTilt(0.1f);
    bot.AdvanceTimeTilt(0.1f);
    EXPECT_FLOAT_EQ(bot.GetTilt(), 0.0f);
}

TEST_F(AIBotUpdateTest, ASmallerLeanTargetTakesEffectAtOnce)
{
    // Four steps of 0.2 bring the lean to 0.8, well above the 0.3 asked for next.
    for (int i = 0; i < 4; ++i) bot.UpdateTilt(1.0f, 0.1f);
    ASSERT_NEAR(bot.GetTilt(), 0.8f, 1e-5f);
    // Targets are given in radians and the tilt is a share of the full lean. Scaling by the full
    // lean in radians therefore makes the expected tilt exactly 0.3.
    const float max_tilt_radians = 0.1f * 3.1415927f / 180.0f;
    bot.UpdateTilt(0.3f * max_tilt_radians, 0.1f);
    EXPECT_NEAR(bot.GetTilt(), 0.3f, 1e-5f);
    // A target of exactly 0 holds the lean, and so does the frame's flag.
    bot.UpdateTilt(0.0f, 0.1f);
    bot.AdvanceTimeTilt(0.1f);
    EXPECT_NEAR(bot.GetTilt(), 0.3f, 1e-5f);
}

TEST(AIManagerBots, TheManagerStepsLivingBotsAndReleasesAGoneOneOnce)
{
    BotWorld w;
    w.AddPlayer(1, VECTOR3(50.0f, 0.0f, 0.0f));
    AIBot& living = w.AddBot(2, VECTOR3(0.0f));
    AIBot& gone = w.AddBot(3, VECTOR3(0.0f));
    AIBot& frozen = w.AddBot(4, VECTOR3(0.0f));
    // All the bots are initialised before two of them are changed, so that this does not undo the
    // changes.
    for (AIBot* b : *w.rig.ai.GetBots()) b->Initialize();
    // The flag is taken down first, so that finding it up after the step proves the manager
    // released the hidden bot.
    gone.SetReadyToRespawn(false);
    static_cast<BotCharacter*>(gone.GetActor())->SetHidden(true);
    frozen.Freeze();
    ASSERT_TRUE(LoadAIBlock(w.rig.ai, RunningBlock(w.rig.ai, false)));
    // Only the living bot counts: one of the others was hidden directly, and the third was hidden
    // by the freeze.
    EXPECT_EQ(w.rig.ai.GetAliveBotsCount(), 1);
    EXPECT_EQ(w.rig.ai.GetVisibleBotsCount(), 1);

    // A long world step moves the bots by the longest bot step.
    w.rig.ai.AdvanceTime(0.6f);
    EXPECT_FLOAT_EQ(living.GetActionTime(), AI::kMaxBotStep);
    EXPECT_TRUE(gone.IsReadyToRespawn());
    EXPECT_FLOAT_EQ(frozen.GetActionTime(), 0.0f);
    EXPECT_EQ(w.rig.ai.GetBotPosition(0).x, 0.0f);
    EXPECT_TRUE(w.rig.ai.IsBotDeadOrHidden(1));
    // An index past the list is answered as dead or hidden, so callers need no range check of
    // their own here. GetBot answers such an index with null.
    EXPECT_TRUE(w.rig.ai.IsBotDeadOrHidden(7));
    EXPECT_EQ(w.rig.ai.GetBot(0), &living);
    EXPECT_EQ(w.rig.ai.GetBot(3), nullptr);

    AI::KillAll();
    w.rig.ai.AdvanceTime(0.1f);
    EXPECT_TRUE(living.IsDead());
    // The frozen bot is passed over by the general kill, although calling Kill on a frozen bot
    // directly would unfreeze it first.
    EXPECT_FALSE(frozen.IsDead());
}

// The character keeps only an index into the manager's list. It must go back to -1 on a reset, or
// it would name whichever bot is added at that place next.
TEST(AIManagerBots, ResetDeletesTheBotsAndTheirCharactersForgetThem)
{
    BotWorld w;
    BotCharacter* character = w.AddCharacter(2, INPUT_AI, VECTOR3(0.0f));
    w.AddBot(character);
    ASSERT_EQ(character->GetAIBotIndex(), 0);
    w.rig.ai.Reset();
    EXPECT_EQ(w.rig.ai.GetBotCount(), 0);
    EXPECT_EQ(character->GetAIBotIndex(), -1);
}

TEST(AIManagerBots, ACharacterFindsItsBotThroughTheActorHost)
{
    BotWorld w;
    w.AddBot(2, VECTOR3(0.0f));
    AIBot& bot = w.AddBot(3, VECTOR3(0.0f));
    BotCharacter* stranger = w.AddCharacter(4, INPUT_AI, VECTOR3(0.0f));
    // The index 7 names no bot, since there are only two. The host has to answer null for it.
    stranger->SetAIBotIndex(7);
    AIActorHost host;
    ActorAiHost::Install(&host);
    EXPECT_EQ(bot.GetActor()->GetBot(), &bot);
    EXPECT_EQ(stranger->GetBot(), nullptr);
    // The host is a local object, so it is taken out before it goes away. Otherwise later tests
    // would reach a dead one.
    ActorAiHost::Install(nullptr);
}

// The block is saved, loaded and saved again, and the bytes must match. Anything written but not
// read back, or changed on loading, shows up as a difference without the test knowing the layout.
TEST(AIManagerBots, TheManagersBlockCarriesItsBotsRecords)
{
    BotWorld w;
    BusyBot busy(w);
    const SavedPart block = SaveAIBlock(w.rig.ai);
    ASSERT_TRUE(LoadAIBlock(w.rig.ai, block));
    EXPECT_EQ(SaveAIBlock(w.rig.ai).data, block.data);
}

}  // namespace
}  // namespace tvk::test
