// The bots' voices: the event table, loading the voice table and its rules, picking and filtering
// sounds, the voice timer with its priorities, chains and their answers (without a sound system;
// the voices that really play are in bot_voices_playing_mt_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "actors/ActorGameHost.h"
#include "ai/behaviour/VoicesFixture.h"

namespace tvk::test {
namespace {

TEST_F(VoicesTest, EventsTranslateToTheirSoundTypesAndOnlyThoseAboveSixArePrioritised)
{
    // The position in the table is the event and the value is its sound type. Events 6, 14, 22, 26
    // and 28 have none of their own and give 0, the same as events outside the range.
    const int32_t expected[] = {0,  3,  4,  5,  10, 12, 0,  6,  11, 7,  22, 8,  9,  21, 0,
                                15, 16, 17, 18, 19, 20, 24, 0,  14, 25, 28, 0,  26, 0};
    for (int32_t event = 0; event < int32_t(std::size(expected)); ++event)
        EXPECT_EQ(AIBotVoices::TranslateSoundEvent(event), expected[event]) << event;
    EXPECT_EQ(AIBotVoices::TranslateSoundEvent(-1), 0);
    EXPECT_EQ(AIBotVoices::TranslateSoundEvent(1000), 0);
    // The limit lies between 6 and 7. The tests below use events 1 and 3 as normal ones and 8 and
    // 9 as prioritised ones.
    EXPECT_FALSE(AI::IsSoundEventPriorited(6));
    EXPECT_TRUE(AI::IsSoundEventPriorited(7));
}

TEST_F(VoicesTest, LoadingReadsClassAndTeamTextsAndAChainLinksItsAnswer)
{
    voices().Load3DSound(AIST_ATTACK, "Sniper", "EnemyForce", "a.xbw");
    voices().Load3DSound(AIST_MOVE, nullptr, nullptr, "b.xbw");
    // Neither text is known, so the class becomes 4 and the team 7, just as for the null texts in
    // the line before.
    voices().Load3DSound(AIST_MOVE, "Major", "Blue", "c.xbw");
    // A chain makes two records: the first voice with type 26 and its answer with the next type,
    // 27. The first is linked to the answer's index, 4. The other records have -1.
    voices().Load3DSoundChain(AIST_CHAIN_COVER_ME, "Civilian", "NeutralEnemy", "d.xbw", "e.xbw");
    ASSERT_EQ(voices().GetSoundCount(), 5);
    struct Want {
        int32_t type, soldier_class, team, chain;
    } const want[] = {{1, 1, 1, -1}, {2, 4, 7, -1}, {2, 4, 7, -1}, {26, 3, 5, 4}, {27, 3, 5, -1}};
    for (int32_t i = 0; i < 5; ++i) {
        const AIVoiceSound& record = *voices().GetSound(i);
        EXPECT_EQ(record.type, want[i].type) << i;
        EXPECT_EQ(record.soldier_class, want[i].soldier_class) << i;
        EXPECT_EQ(record.team, want[i].team) << i;
        EXPECT_EQ(record.chain_answer, want[i].chain) << i;
        EXPECT_EQ(record.sound, nullptr) << "no sound system";
    }
    EXPECT_EQ(voices().GetSound(5), nullptr);
    EXPECT_EQ(voices().GetSound(-1), nullptr);

    voices().SetMinTimeBetweenSounds(1, nullptr, nullptr, 10.0f);
    voices().SetMinTimeBetweenSounds(1, "Sniper", nullptr, 3.0f);
    // Unknown texts mean any class and any team, so this is the same kind as the first rule. It
    // replaces the 10 s by 4 s instead of adding a third rule.
    voices().SetMinTimeBetweenSounds(1, "Nobody", "Nowhere", 4.0f);
    ASSERT_EQ(voices().GetMinTimeCount(), 2) << "an unknown class and team are 'any': the first rule again";
    EXPECT_EQ(voices().GetMinTime(0).seconds, 4.0f);
    EXPECT_EQ(voices().GetMinTime(1).soldier_class, 1);
    EXPECT_EQ(voices().GetMinTime(1).team, AIBotVoices::kAnyTeam);
}

// The ban is on picking the same record twice running. Record 0 is found, then refused, and after
// record 1 has been picked in between it is found again.
TEST_F(VoicesTest, ASingleMatchPlaysOnceUntilAnotherSoundIsPickedInBetween)
{
    voices().Load3DSound(AIST_ATTACK, nullptr, nullptr, "a.xbw");
    voices().Load3DSound(AIST_MOVE, "Sniper", "EnemyForce", "b.xbw");
    EXPECT_EQ(voices().FindSound(AIST_ATTACK, 2, kVoicesEnemy), 0) << "any class and team match";
    EXPECT_EQ(voices().FindSound(AIST_ATTACK, 2, kVoicesEnemy), -1);
    // Another class and side make no difference: what is compared is the last record picked, not
    // who asks for it.
    EXPECT_EQ(voices().FindSound(AIST_ATTACK, 0, kVoicesPlayerSide), -1);
    EXPECT_EQ(voices().FindSound(AIST_MOVE, 1, kVoicesEnemy), 1);
    EXPECT_EQ(voices().FindSound(AIST_ATTACK, 2, kVoicesEnemy), 0);
    EXPECT_EQ(voices().GetLastPickedSound(), 0);
}

// The picks are random, so the rule is checked over many draws. A draw that hits the last record
// moves on to the next match. If record 0 came last, record 1 follows it. If record 1 came last,
// there is nothing after it and the answer is -1.
TEST_F(VoicesTest, TwoMatchesAreNeverPickedTwiceInARow)
{
    voices().Load3DSound(AIST_PATROL, nullptr, nullptr, "a.xbw");
    voices().Load3DSound(AIST_PATROL, nullptr, nullptr, "b.xbw");
    int32_t last = voices().FindSound(AIST_PATROL, 0, kVoicesEnemy);
    ASSERT_GE(last, 0);
    for (int i = 0; i < 30; ++i) {
        const int32_t next = voices().FindSound(AIST_PATROL, 0, kVoicesEnemy);
        // The draw of the last record passes to the next match; after the last one there is none.
        if (next == -1) {
            EXPECT_EQ(last, 1);
            continue;
        }
        EXPECT_NE(next, last);
        last = next;
    }
}

// The table is filled step by step, so each lookup shows one fallback. With no records at all the
// answer is -1. A move call takes the random record 0, and a leg hit takes the plain hit, record
// 1, once it exists.
TEST_F(VoicesTest, WithoutAMatchHitsFallBackToThePlainHitAndTheRestToRandomCalls)
{
    EXPECT_EQ(voices().FindSound(AIST_HIT_CHEST, 0, kVoicesEnemy), -1);
    voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, "random.xbw");
    EXPECT_EQ(voices().FindSound(AIST_MOVE, 0, kVoicesEnemy), 0);
    EXPECT_EQ(voices().FindSound(AIST_HIT_CHEST, 0, kVoicesEnemy), -1) << "a hit falls back to the hit call only";
    voices().Load3DSound(AIST_HIT, nullptr, nullptr, "hit.xbw");
    EXPECT_EQ(voices().FindSound(AIST_HIT_L_LEG, 0, kVoicesEnemy), 1);
    EXPECT_EQ(voices().FindSound(AIST_GRENADE, 0, kVoicesEnemy), 0);
}

// Two chest calls are loaded so that the ban on repeats does not empty the choice. Record 2 is the
// plain hit.
TEST_F(VoicesTest, AHitZoneCallIsNowAndThenThePlainHitCall)
{
    voices().Load3DSound(AIST_HIT_CHEST, nullptr, nullptr, "chest_a.xbw");
    voices().Load3DSound(AIST_HIT_CHEST, nullptr, nullptr, "chest_b.xbw");
    voices().Load3DSound(AIST_HIT, nullptr, nullptr, "hit.xbw");
    int plain = 0;
    // One in twenty of 2000 draws is about 100. The bounds of 40 and 170 are wide enough that
    // chance does not fail the test, and still tell the rate from none or from one in ten.
    for (int i = 0; i < 2000; ++i) plain += voices().FindSound(AIST_HIT_CHEST, 0, kVoicesEnemy) == 2;
    EXPECT_GT(plain, 40);
    EXPECT_LT(plain, 170) << "about one in twenty";
}

TEST_F(VoicesTest, AMinimumTimeRuleKeepsItsKindQuietSinceItLastStarted)
{
    voices().Load3DSound(AIST_ATTACK, nullptr, nullptr, "any.xbw");
    voices().Load3DSound(AIST_MOVE, nullptr, nullptr, "move.xbw");
    // The table has two sounds, so -1 and 2 lie just outside it and are refused instead of being
    // read.
    EXPECT_FALSE(voices().TestSound(-1));
    EXPECT_FALSE(voices().TestSound(2));
    w.world.SetTimeValue(100.0f);
    // Both sounds are noted as started at 100 s. The rules set later are measured from this
    // moment, so a rule also works on starts from before it was set.
    voices().AddSoundToFilterHistory(0);
    voices().AddSoundToFilterHistory(1);
    EXPECT_TRUE(voices().TestSound(0)) << "without a rule nothing is filtered";

    voices().SetMinTimeBetweenSounds(AIST_ATTACK, "Sniper", nullptr, 10.0f);
    // The rule has to match the class and team the sound was loaded with, not those of a bot that
    // might say it.
    EXPECT_TRUE(voices().TestSound(0)) << "a sniper's rule is not the rule of a sound for any class";
    voices().SetMinTimeBetweenSounds(AIST_ATTACK, nullptr, nullptr, 10.0f);
    // 9.5 s after the start the rule of 10 s still holds the attack call back. The move call
    // started at the same time but has no rule. At 110.5 the 10 s are over.
    w.world.SetTimeValue(109.5f);
    EXPECT_FALSE(voices().TestSound(0));
    EXPECT_TRUE(voices().TestSound(1));
    w.world.SetTimeValue(110.5f);
    EXPECT_TRUE(voices().TestSound(0));

    // The filter remembers the last eight starts only.
    w.world.SetTimeValue(200.0f);
    voices().AddSoundToFilterHistory(0);
    EXPECT_FALSE(voices().TestSound(0));
    // Eight starts of the other sound push the attack call's entry out, so it passes although no
    // time has gone by since it started.
    for (int i = 0; i < AIBotVoices::kFilterEntries; ++i) voices().AddSoundToFilterHistory(1);
    EXPECT_TRUE(voices().TestSound(0));
}

// The rule fits the sound exactly, so only the filter's contents decide. If an empty entry were
// taken for a real start, this sound would be held back before it was ever played.
TEST_F(VoicesTest, AFreshFilterHoldsNoStartOfAnyKind)
{
    voices().Load3DSound(AIST_RANDOM, "Default", "PlayerForce", "a.xbw");
    voices().SetMinTimeBetweenSounds(AIST_RANDOM, "Default", "PlayerForce", 10.0f);
    EXPECT_TRUE(voices().TestSound(0)) << "an empty entry is no start of random calls of default soldiers";
}

// Twenty voices go into sixteen places, so 4 to 19 remain. Looking back over one finds only 19,
// and over three finds 17 to 19. A request for 100 is cut to the sixteen kept, so 4 is found and 3
// is not.
TEST_F(VoicesTest, TheHistoryLooksBackOverTheMostRecentVoices)
{
    for (int32_t index = 0; index < 20; ++index) voices().AddSoundToHistory(index);
    EXPECT_TRUE(voices().IsSoundInHistory(19, 1));
    EXPECT_FALSE(voices().IsSoundInHistory(18, 1));
    EXPECT_TRUE(voices().IsSoundInHistory(17, 3));
    EXPECT_FALSE(voices().IsSoundInHistory(16, 3));
    EXPECT_TRUE(voices().IsSoundInHistory(4, 100)) << "sixteen at most";
    EXPECT_FALSE(voices().IsSoundInHistory(3, 100));
    // If -1 were entered it would become the newest voice, and 19 would no longer be found when
    // looking back over one.
    voices().AddSoundToHistory(-1);
    EXPECT_TRUE(voices().IsSoundInHistory(19, 1)) << "no sound enters nothing";
}

TEST_F(VoicesTest, NobodyTalksInTheFirstFiveSecondsAndThenEveryTwoToFour)
{
    // A bot without an event or a behaviour makes random calls.
    for (int i = 0; i < 6; ++i) voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, "random.xbw");
    Soldier(2, VECTOR3(3.0f, 0.0f, 0.0f));
    // The timer counts down from 5 and reaches 0 here, but nothing is said in the step that brings
    // it there. The next step finds it at 0, speaks and sets a new interval.
    Advance(5.0f);
    for (int32_t i = 0; i < 6; ++i) EXPECT_FALSE(Said(i)) << "the first 5 s";
    EXPECT_EQ(voices().GetVoiceTimer(), 0.0f);
    voices().AdvanceTime(0.25f);
    // The timer was set in this very step and has not run yet, so it still equals the drawn
    // interval.
    EXPECT_EQ(voices().GetVoiceTimer(), voices().GetLastVoiceInterval());
    EXPECT_GE(voices().GetVoiceTimer(), 2.0f);
    EXPECT_LT(voices().GetVoiceTimer(), 4.0f);
    EXPECT_TRUE(Said(voices().GetLastPickedSound())) << "a random call of the one bot";
}

// The last interval tells which kind of voice was spoken: 2 to 4 s after a normal one, exactly 1 s
// after a priority one. Records 0 to 3 are random calls and 4 to 7 are the calls for event 8.
TEST_F(VoicesTest, APriorityEventSpeaksASecondAfterTheLastVoiceAndTheNextMayFollowASecondLater)
{
    for (int i = 0; i < 4; ++i) voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, "random.xbw");
    for (int i = 0; i < 4; ++i) voices().Load3DSound(AIST_PLAYER_DEAD, nullptr, nullptr, "dead.xbw");
    AIBot& bot = Soldier(2, VECTOR3(3.0f, 0.0f, 0.0f));
    Advance(5.25f);
    ASSERT_GE(voices().GetLastVoiceInterval(), 2.0f) << "a normal voice";
    bot.SetSoundEvent(8);
    voices().AdvanceTime(0.5f);
    EXPECT_EQ(bot.GetSoundEvent(), 0) << "events live until the next evaluation";
    // Each evaluation clears the event, so it has to be set again before every step. Otherwise the
    // bot would have nothing urgent to say when the second is over.
    bot.SetSoundEvent(8);
    voices().AdvanceTime(0.5f);
    EXPECT_GT(voices().GetLastVoiceInterval(), 1.0f) << "not within the first second";
    bot.SetSoundEvent(8);
    // The two steps of 0.5 s only bring the time since the last voice to 1 s. This step is the
    // first past it, and the priority call cuts the normal interval short.
    voices().AdvanceTime(0.25f);
    EXPECT_EQ(voices().GetLastVoiceInterval(), 1.0f);
    EXPECT_EQ(voices().GetVoiceTimer(), 1.0f);
    EXPECT_GE(voices().GetLastPickedSound(), 4) << "the player-dead call";
    const int32_t said = voices().GetLastPickedSound();
    bot.SetSoundEvent(8);
    voices().AdvanceTime(0.5f);
    bot.SetSoundEvent(8);
    // Two steps of 0.5 s use up the 1 s interval, and the timer reaches 0 without a new voice. As
    // at the start, the voice comes in the step after that.
    voices().AdvanceTime(0.5f);
    EXPECT_EQ(voices().GetLastPickedSound(), said) << "one second after it at the earliest";
    EXPECT_EQ(voices().GetVoiceTimer(), 0.0f);
    bot.SetSoundEvent(8);
    voices().AdvanceTime(0.25f);
    EXPECT_NE(voices().GetLastPickedSound(), said);
    // This voice came because the timer had run out, not as an interruption. It therefore sets a
    // normal interval, although the event is a priority one.
    EXPECT_GE(voices().GetLastVoiceInterval(), 2.0f) << "the next after the timer's 2 to 4 s again";
}

// Event 1 is a normal one and 9 a prioritised one. The loud bot is chosen from 30 m away, so
// distance does not matter for priority. The dead bot has the same event and is closer, yet it is
// never chosen.
TEST_F(VoicesTest, APrioritisedBotIsChosenOverNormalOnesAndOnlyLivingEnabledBotsSpeak)
{
    AIBot& calm = Soldier(2, VECTOR3(1.0f, 0.0f, 0.0f));
    AIBot& loud = Soldier(3, VECTOR3(30.0f, 0.0f, 0.0f));
    AIBot& dead = Soldier(4, VECTOR3(2.0f, 0.0f, 0.0f));
    static_cast<BotCharacter*>(dead.GetActor())->SetDestroyed(true);
    EXPECT_EQ(voices().NeedPriorityVoice(), -1);
    calm.SetSoundEvent(1);
    loud.SetSoundEvent(9);
    dead.SetSoundEvent(9);
    // The choice is random among candidates, so a single draw could be right by luck. Twenty show
    // that the priority bot is the only one.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(voices().FindRndBotIndex(), loud.GetIndex());
    EXPECT_EQ(voices().NeedPriorityVoice(), loud.GetIndex());
    loud.Disable(false);
    EXPECT_EQ(voices().NeedPriorityVoice(), -1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(voices().FindRndBotIndex(), calm.GetIndex()) << "the bot near the player";
    calm.Disable(false);
    // With both living bots disabled nobody is left, and the answer is -1. PlayVoice has to take
    // that index and refuse it.
    EXPECT_EQ(voices().FindRndBotIndex(), -1);
    EXPECT_FALSE(voices().PlayVoice(-1));
}

TEST_F(VoicesTest, ANormalEventIsSaidByOneOfTheThreeBotsNearestThePlayer)
{
    // Sorted by distance the bots are 1, 3, 2, 0 and 4. Bot 0 at 4.5 m is close enough but only
    // the fourth, and bot 4 at 8 m is too far.
    const float places[] = {4.5f, 1.0f, 3.0f, 2.0f, 8.0f};
    for (uint32_t i = 0; i < 5; ++i) Soldier(2 + i, VECTOR3(places[i], 0.0f, 0.0f)).SetSoundEvent(1);
    bool chosen[5] = {};
    // With 200 draws among three bots, it is practically impossible that one of them is never
    // chosen by chance.
    for (int i = 0; i < 200; ++i) {
        const int32_t index = voices().FindRndBotIndex();
        ASSERT_GE(index, 0);
        chosen[index] = true;
    }
    EXPECT_FALSE(chosen[0]) << "within 5 m but not among the nearest three";
    EXPECT_TRUE(chosen[1] && chosen[2] && chosen[3]);
    EXPECT_FALSE(chosen[4]);
}

TEST_F(VoicesTest, WhatABotSaysFollowsItsEventOrElseWhatItDoes)
{
    AIBot& bot = Soldier(2, VECTOR3(1.0f, 0.0f, 0.0f));
    Soldier(9, VECTOR3(6.0f, 0.0f, 0.0f));  // a comrade to hear the attack and move calls
    // Event 24 translates to the grenade call. An event goes before the behaviour, so it must be
    // cleared before the behaviours below can show.
    bot.SetSoundEvent(24);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_GRENADE);
    bot.ClearSoundEvent();
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_RANDOM) << "no behaviour";
    w.rig.ai.SetBehaviour(&bot, AIBT_PATH);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_PATROL);
    // The same behaviour gives a patrol call while the bot is calm and a move call once it is
    // alert.
    bot.SetAlert(30.0f);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_MOVE);
    // Attacking from open space or a cover: mostly the specific call, else the plain attack call.
    const struct {
        AIBehaviourType behaviour;
        int32_t specific;
    } attacks[] = {{AIBT_OPEN_SPACE_ATTACK, AIST_ATTACK_DIRECT}, {AIBT_COVER, AIST_ATTACK_COVER}};
    for (const auto& attack : attacks) {
        w.rig.ai.SetBehaviour(&bot, attack.behaviour);
        ASSERT_EQ(bot.GetBehaviourType(), attack.behaviour);
        int specific = 0;
        for (int i = 0; i < 400; ++i) {
            const int32_t type = voices().GetSoundTypeFromBot(&bot);
            ASSERT_TRUE(type == attack.specific || type == AIST_ATTACK) << type;
            specific += type == attack.specific;
        }
        // Seven in ten of 400 draws is 280, and the bounds leave 40 on each side for chance.
        EXPECT_GT(specific, 240);
        EXPECT_LT(specific, 320) << "seven in ten";
    }
    bot.SetBehaviour(nullptr, 0);
    // This bot is added directly instead of through Soldier, which leaves it without a target. An
    // attack behaviour alone is not enough for an attack call.
    AIBot& alone = w.AddBot(3, VECTOR3(2.0f, 0.0f, 0.0f));
    alone.Initialize();
    w.rig.ai.SetBehaviour(&alone, AIBT_COVER);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&alone), AIST_RANDOM) << "no attack call without a target";
    alone.SetBehaviour(nullptr, 0);
    EXPECT_EQ(voices().GetSoundTypeFromBot(nullptr), AIST_RANDOM);
}

TEST_F(VoicesTest, AttackAndMoveCallsNeedAComradeWithinTenMetres)
{
    AIBot& bot = Soldier(2, VECTOR3(1.0f, 0.0f, 0.0f));
    AIBot& comrade = Soldier(9, VECTOR3(12.0f, 0.0f, 0.0f));
    AIBot& foe = Soldier(10, VECTOR3(2.0f, 0.0f, 0.0f), kVoicesPlayerSide);
    // The foe stands only 1 m away. If the two sides were not hostile it would count as a comrade,
    // and the check below would mean nothing.
    ASSERT_TRUE(AreTeamsHostile(bot.GetActor()->GetTeamID(), foe.GetActor()->GetTeamID()));
    w.rig.ai.SetBehaviour(&bot, AIBT_PATH);
    bot.SetAlert(30.0f);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_RANDOM) << "the comrade is 11 m off, the foe is no comrade";
    bot.SetSoundEvent(24);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_GRENADE) << "other calls need nobody";
    bot.ClearSoundEvent();
    // The comrade is now 7 m from the bot instead of 11, and that alone turns the random call into
    // the move call.
    static_cast<BotCharacter*>(comrade.GetActor())->Place(VECTOR3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_MOVE);
    static_cast<BotCharacter*>(comrade.GetActor())->Place(VECTOR3(12.0f, 0.0f, 0.0f));
    w.rig.ai.SetBehaviour(&bot, AIBT_COVER);
    bot.SetAlert(0.0f);
    EXPECT_EQ(voices().GetSoundTypeFromBot(&bot), AIST_PATROL) << "a calm bot alone calls its patrol";
    bot.SetBehaviour(nullptr, 0);
}

// The call reports success although nothing is picked. The bot's turn is used up and the timer is
// set again, so the voices do not try anew at every step.
TEST_F(VoicesTest, ABotWithoutATargetSaysNothingButCountsAsHavingSpoken)
{
    voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, "random.xbw");
    AIBot& bot = w.AddBot(2, VECTOR3(1.0f, 0.0f, 0.0f));
    bot.Initialize();
    EXPECT_TRUE(voices().PlayVoice(bot.GetIndex()));
    EXPECT_FALSE(Said(0));
    Advance(5.25f);
    EXPECT_GE(voices().GetLastVoiceInterval(), 2.0f) << "the timer is armed again";
    EXPECT_FALSE(voices().PlayVoice(7)) << "no such bot";
}

TEST_F(VoicesTest, ASoundAmongTheLastThreeVoicesIsNotSaidAgain)
{
    for (int i = 0; i < 3; ++i) voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, "random.xbw");
    AIBot& bot = Soldier(2, VECTOR3(1.0f, 0.0f, 0.0f));
    int said = 0;
    // PlayVoice's answer is added up as 0 or 1. Three successes use each of the three records
    // once. After that every record is among the last three, and a refused call enters nothing, so
    // no record ever gets old enough again.
    for (int i = 0; i < 12; ++i) said += voices().PlayVoice(bot.GetIndex());
    // Each success fills the last three; then only a record older than three voices may come.
    EXPECT_EQ(said, 3);
}

// Each of the first three bots near the speaker fails one condition only, so each condition is
// tested by itself. The later bot at 15 m meets them all, while the one at 25 m is beyond the
// reach.
TEST_F(VoicesTest, AChainWaitsForAPendingRequestAndAFriendlyPartnerOfTheSameClass)
{
    voices().Load3DSoundChain(AIST_CHAIN_COVER_ME, nullptr, nullptr, "cover.xbw", "covering.xbw");
    AIBot& speaker = Soldier(2, VECTOR3(0.0f, 0.0f, 0.0f));
    Soldier(3, VECTOR3(1.0f, 0.0f, 0.0f), kVoicesPlayerSide);                // hostile
    Soldier(4, VECTOR3(2.0f, 0.0f, 0.0f), kVoicesEnemy, 1);                  // another class
    Soldier(5, VECTOR3(25.0f, 0.0f, 0.0f));                            // too far
    EXPECT_FALSE(voices().PlayVoiceChain()) << "no request";
    voices().SetSoundChainEvent(speaker.GetIndex(), 27);
    EXPECT_FALSE(voices().PlayVoiceChain()) << "no partner";
    Soldier(6, VECTOR3(0.0f, 0.0f, 15.0f));
    EXPECT_TRUE(voices().PlayVoiceChain());
    voices().AdvanceTime(0.25f);
    EXPECT_EQ(voices().GetChainBot(), -1) << "a request lasts one step";
    EXPECT_EQ(voices().GetChainEvent(), 0);
    // Event 1 translates to the direct attack call. Its record is found but is not linked to an
    // answer, so it is refused as a chain although it could be said as a plain voice.
    voices().SetSoundChainEvent(speaker.GetIndex(), 1);
    voices().Load3DSound(AIST_ATTACK_DIRECT, nullptr, nullptr, "direct.xbw");
    EXPECT_FALSE(voices().PlayVoiceChain()) << "a sound without an answer is no chain";
}

// The actors' game host with a dialogue running or not.
class DialogueHost : public ActorGameHost {
public:
    // The host installs itself for as long as the object lives and takes itself out at the end, so
    // a test only needs a local one.
    DialogueHost() { ActorGameHost::Install(this); }
    ~DialogueHost() override { ActorGameHost::Install(nullptr); }
    bool IsDialogActive() override { return active; }
    bool active = false;
};

TEST_F(VoicesTest, TheManagersStepRunsTheVoicesByTheClampedStepExceptDuringADialogue)
{
    DialogueHost dialogue;
    AIBot& bot = Soldier(2, VECTOR3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(LoadAIBlock(w.rig.ai, RunningBlock(w.rig.ai, false)));
    voices().SetSoundChainEvent(bot.GetIndex(), 27);
    // The 0.6 s are cut to 0.25 s: the voice timer falls from 5 to 4.75, and the yell timer rises
    // from 0 to 0.25.
    w.rig.ai.AdvanceTime(0.6f);
    EXPECT_FLOAT_EQ(voices().GetVoiceTimer(), 4.75f);
    EXPECT_FLOAT_EQ(voices().GetYellTimer(), 0.25f);
    EXPECT_EQ(voices().GetChainBot(), -1) << "the request ends with the step";
    dialogue.active = true;
    // Evaluating the voices clears the events. The event surviving the step therefore shows that
    // the whole evaluation was left out, not just the timers.
    bot.SetSoundEvent(3);
    w.rig.ai.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(voices().GetVoiceTimer(), 4.75f);
    EXPECT_FLOAT_EQ(voices().GetYellTimer(), 0.25f);
    EXPECT_EQ(bot.GetSoundEvent(), 3) << "nothing is evaluated";
    // Initialising the manager starts the voices over, including the quiet first 5 s.
    w.rig.ai.Initialize();
    EXPECT_EQ(voices().GetVoiceTimer(), 5.0f);
}

TEST_F(VoicesTest, AnimalsOfTheSoldiersSideNeitherTalkNorCryOut)
{
    // The table matches any class of the soldiers' side: only the class of character keeps the
    // wolves quiet.
    voices().Load3DSound(AIST_DEAD, nullptr, "EnemyForce", "dead.xbw");
    voices().Load3DSound(AIST_HIT, nullptr, "EnemyForce", "hit.xbw");
    voices().Load3DSound(AIST_PATROL, nullptr, "EnemyForce", "patrol.xbw");
    // The wolf is made as a soldier, so its side and class match the table. Only its type is
    // changed afterwards.
    AIBot& wolf = Soldier(2, VECTOR3(2.0f, 0.0f, 0.0f));
    wolf.GetActor()->SetType(OT_ANIMAL);
    // Six seconds are longer than the quiet opening of 5 s, so a soldier in its place would have
    // had a turn by now.
    Advance(6.0f);
    EXPECT_EQ(voices().FindRndBotIndex(), -1) << "no speaker among animals";
    EXPECT_FALSE(voices().PlayVoice(wolf.GetIndex()));
    // For an animal the death voice reports success without looking for a sound. The return value
    // therefore does not tell whether anything was heard.
    EXPECT_TRUE(voices().PlayDeadVoice(wolf.GetIndex()));
    voices().PlayYell(wolf.GetIndex(), 21);
    EXPECT_EQ(voices().GetLastPickedSound(), -1) << "no voice was even looked up";

    // A soldier at the same table does find the cry, which shows that the silence before came from
    // the wolf and not from the records.
    AIBot& soldier = Soldier(3, VECTOR3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(voices().FindRndBotIndex(), soldier.GetIndex());
    EXPECT_TRUE(voices().PlayDeadVoice(soldier.GetIndex()));
    EXPECT_EQ(voices().GetLastPickedSound(), 0) << "the soldier's death cry";
}

}  // namespace
}  // namespace tvk::test
