// What reaches a bot: alert changes and their events, hits and the attacker list, bullets near it
// and its own bullets' feedback, its animal's damage spheres, and its voice events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/Animal.h"
#include "ai/behaviour/AIActorHost.h"
#include "ai/behaviour/AIBotFixture.h"
#include "script/GameParams.h"

namespace tvk::test {
namespace {

using Events = std::vector<std::string>;

// Sends alerts, hits, bullets, blows and voice events to one bot and reads back what it keeps or
// passes on. Some go straight to the bot, others through the AI manager or the actor host, which
// must find the right bot. The bot ages its attackers and times its feedback, so tests move the
// clock by hand between calls. The members depend on their order: the world comes first, the bot
// is added to it, and the character is taken from the bot.
class AIBotHitsTest : public ::testing::Test {
protected:
    void SetUp() override { bot.Initialize(); }

    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
    BotCharacter& character = *static_cast<BotCharacter*>(bot.GetActor());
};

TEST_F(AIBotHitsTest, AlertChangesRaiseTheEventsOfTheLevelsTheyCross)
{
    struct Case {
        const char* name;
        float start;
        bool locked;
        bool higher;  // SetHigherAlert, else SetAlert
        float value;
        float alert;
        Events events;
    };
    // The two setters differ in two ways. SetAlert announces just the highest level crossed and
    // obeys the lock; SetHigherAlert announces both levels, the alert first, ignores the lock and
    // never lowers the value.
    const Case cases[] = {
        {"a jump over both levels announces only the alert", 0.0f, false, false, 100.0f, 100.0f, {"OnAlert"}},
        {"a raise over both levels announces both", 0.0f, false, true, 100.0f, 100.0f, {"OnAlert", "OnNervous"}},
        {"nervous from calm", 0.0f, false, false, 40.0f, 40.0f, {"OnNervous"}},
        {"alerted from nervous", 40.0f, false, false, 80.0f, 80.0f, {"OnAlert"}},
        {"falling is silent", 90.0f, false, false, 50.0f, 50.0f, {}},
        {"a raise never lowers", 90.0f, false, true, 50.0f, 90.0f, {}},
        {"a locked alert stays", 10.0f, true, false, 127.0f, 10.0f, {}},
        {"a raise passes the lock", 10.0f, true, true, 127.0f, 127.0f, {"OnAlert", "OnNervous"}},
        {"no level crossed upwards", 85.0f, false, false, 127.0f, 127.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: a locked bot would ignore the starting value, so the lock is lifted
        // first and set again afterwards. The events are cleared last, because reaching a start
        // such as 40 raises an event of its own.
        bot.UnlockAlert();
        bot.SetAlert(c.start);
        if (c.locked) bot.LockAlert();
        character.events.clear();
        if (c.higher)
            bot.SetHigherAlert(c.value);
        else
            bot.SetAlert(c.value);
        EXPECT_FLOAT_EQ(bot.GetAlert(), c.alert);
        EXPECT_EQ(character.events, c.events);
    }
}

TEST_F(AIBotHitsTest, AHitAlertsTheBotAndRemembersTheAttacker)
{
    // A hit without an attacker still sets the voice event 21, but it neither alerts the bot nor
    // adds an entry to the list.
    bot.ActorHit(nullptr, AIHZ_HEAD);
    EXPECT_EQ(bot.GetSoundEvent(), 21);
    EXPECT_FLOAT_EQ(bot.GetAlert(), 0.0f);
    EXPECT_EQ(bot.GetAttackerCount(), 0);

    BotCharacter* attacker = w.AddCharacter(5, INPUT_AI, VECTOR3(3.0f, 0.0f, 0.0f));
    bot.ActorHit(attacker, AIHZ_CHEST);
    EXPECT_FLOAT_EQ(bot.GetAlert(), AIBot::kAlertFull);
    // Going from calm to full alert announces the alert alone, as a plain SetAlert does. That also
    // fits the next test, where a lock keeps a hit from raising the alert.
    EXPECT_EQ(character.events, Events({"OnAlert"}));
    ASSERT_EQ(bot.GetAttackerCount(), 1);
    // Entries hold the time since the hit, so ageing by 2 seconds gives 2.0, and a new hit by the
    // same attacker sets its entry back to 0 instead of adding a second one.
    bot.UpdateHits(2.0f);
    EXPECT_FLOAT_EQ(bot.GetAttacker(0).time, 2.0f);
    // The same attacker again: its entry starts over.
    bot.ActorHit(attacker, AIHZ_CHEST);
    EXPECT_EQ(bot.GetAttackerCount(), 1);
    EXPECT_FLOAT_EQ(bot.GetAttacker(0).time, 0.0f);
}

TEST_F(AIBotHitsTest, ALockedBotStillListsItsAttacker)
{
    bot.LockAlert();
    bot.ActorHit(w.AddCharacter(5, INPUT_AI, VECTOR3(3.0f, 0.0f, 0.0f)), AIHZ_OTHER);
    EXPECT_FLOAT_EQ(bot.GetAlert(), 0.0f);
    EXPECT_TRUE(character.events.empty());
    EXPECT_EQ(bot.GetAttackerCount(), 1);
}

TEST_F(AIBotHitsTest, AFifthAttackerTakesTheMostRecentEntry)
{
    struct Case {
        const char* name;
        float age_between_hits;
        int replaced;
    };
    // Aged one after another the last is the most recent; hit together the first of equals goes.
    const Case cases[] = {{"different ages", 1.0f, 3}, {"equal ages", 0.0f, 0}};
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialising empties the attacker list, so each case fills its four entries from the
        // start.
        bot.Initialize();
        BaseActor* attackers[4];
        for (BaseActor*& a : attackers) {
            a = w.AddCharacter(id++, INPUT_AI, VECTOR3(3.0f, 0.0f, 0.0f));
            // Ageing comes before each hit, so with a step of 1.0 the four entries end at 3, 2, 1
            // and 0 seconds and the smallest, index 3, is replaced. With a step of 0.0 all are 0
            // and index 0 goes.
            bot.UpdateHits(c.age_between_hits);
            bot.ActorHit(a, AIHZ_CHEST);
        }
        BaseActor* fifth = w.AddCharacter(id++, INPUT_AI, VECTOR3(3.0f, 0.0f, 0.0f));
        bot.ActorHit(fifth, AIHZ_CHEST);
        ASSERT_EQ(bot.GetAttackerCount(), AIBot::kMaxAttackers);
        for (int i = 0; i < AIBot::kMaxAttackers; ++i)
            EXPECT_EQ(bot.GetAttacker(i).actor, i == c.replaced ? fifth : attackers[i]) << i;
    }
}

TEST_F(AIBotHitsTest, TheManagerHandsHitsToTheVictimsBot)
{
    BotCharacter* attacker = w.AddCharacter(5, INPUT_AI, VECTOR3(3.0f, 0.0f, 0.0f));
    const VECTOR3 push(0.0f, 0.0f, 1.0f);
    // Here the fixture's bot is the one attacking. The victim has no bot to inform, and the
    // attacker's own list must stay empty.
    w.rig.ai.PointHitActor(attacker, 10.0f, push, &character, 0);  // a character without a bot
    EXPECT_EQ(bot.GetAttackerCount(), 0);
    w.rig.ai.VolumetricHitActor(&character, 10.0f, push, attacker);
    EXPECT_EQ(bot.GetAttackerCount(), 1);

    // The characters' hits come in through the AI's host.
    bot.Initialize();
    AIActorHost host;
    host.PointHitActor(&character, 10.0f, push, attacker, 0);
    ASSERT_EQ(bot.GetAttackerCount(), 1);
    EXPECT_EQ(bot.GetAttacker(0).actor, attacker);
}

TEST_F(AIBotHitsTest, OnlyABulletStrikingNearTheBotIsRemembered)
{
    AIBot& hidden = w.AddBot(3, VECTOR3(0.0f, 0.0f, 1.0f));
    hidden.Initialize();
    // The hidden bot stands at z = 1, just 2 away from the second strike at z = 3, so its distance
    // would have let it remember that one. Being hidden is what keeps it from doing so.
    static_cast<BotCharacter*>(hidden.GetActor())->SetHidden(true);

    // A strike 6 away from the bot is too far and leaves the stored position at zero, while the
    // one 3 away is stored.
    w.rig.ai.Hit(VECTOR3(0.0f, 0.0f, 6.0f), nullptr);
    EXPECT_FLOAT_EQ(bot.GetLastNearHit().z, 0.0f);
    w.rig.ai.Hit(VECTOR3(0.0f, 0.0f, 3.0f), nullptr);
    EXPECT_FLOAT_EQ(bot.GetLastNearHit().z, 3.0f);
    EXPECT_FLOAT_EQ(hidden.GetLastNearHit().z, 0.0f);
}

TEST_F(AIBotHitsTest, TheWallHitAnswerFollowsTheOwnBulletsFeedback)
{
    BotCharacter* actor = w.AddCharacter(5, INPUT_AI, VECTOR3(20.0f, 0.0f, 0.0f));
    BotCharacter* animal = w.AddCharacter(6, INPUT_AI, VECTOR3(20.0f, 0.0f, 0.0f));
    animal->SetType(OT_ANIMAL);
    const VECTOR3 near(5.0f, 0.0f, 0.0f), far(7.0f, 0.0f, 0.0f);

    EXPECT_FALSE(bot.IsWallHit());
    // Feedback without an actor means that the bullet struck no one. The answer then holds for a
    // while: still true after 0.9 seconds, gone after 1.1.
    bot.BulletFeedback(nullptr, nullptr);
    EXPECT_TRUE(bot.IsWallHit());
    bot.AdvanceTime(0.9f);
    EXPECT_TRUE(bot.IsWallHit());
    bot.AdvanceTime(0.2f);
    EXPECT_FALSE(bot.IsWallHit());

    // The wall hit sets a fresh time and the actor hit then masks it. No time passes in the lines
    // below, so once the actor is forgotten the same wall hit shows again.
    bot.BulletFeedback(nullptr, nullptr);
    bot.BulletFeedback(actor, nullptr);
    EXPECT_FALSE(bot.IsWallHit());
    // Anything else keeps the time and forgets the actor only when struck near the bot.
    bot.BulletFeedback(animal, &far);
    EXPECT_FALSE(bot.IsWallHit());
    bot.BulletFeedback(animal, nullptr);
    EXPECT_FALSE(bot.IsWallHit());
    bot.BulletFeedback(animal, &near);
    EXPECT_TRUE(bot.IsWallHit());

    AIActorHost host;
    // A struck actor is remembered wherever the bullet landed, so even a position near the bot
    // turns the answer false.
    host.BulletFeedback(&bot, actor, near);
    EXPECT_FALSE(bot.IsWallHit());
}

// The player a damage sphere strikes: it keeps the damage of each blow.
class Victim : public BotCharacter {
public:
    // Stores just the amount, so a test can tell both how many blows arrived and how strong each
    // was.
    void CloseFightHit(DamageInfo& hit) override { blows.push_back(hit.GetDamage()); }
    std::vector<float> blows;
};

class AIBotDamageSpheresTest : public AIBotHitsTest {
protected:
    void SetUp() override
    {
        AIBotHitsTest::SetUp();
        // The expected damages are fixed numbers, so the shared game parameters are reset before
        // each of these tests.
        GameParams::ResetStatics();
        player.SetType(OT_ACTOR);
    }
    void Strike(uint32_t sphere, float damage) { Strike(bot, sphere, damage); }
    void Strike(AIBot& striker, uint32_t sphere, float damage)
    {
        auto hit = std::make_unique<DamageInfo>();
        hit->SetDamage(damage);
        hit->SetHitObject(&player);
        // The bot takes ownership of the hit and holds it as pending until DamagePlayer_Do deals
        // it or DamagePlayer_Clear drops it. That is why each strike allocates its own object.
        striker.DamageSphereHit(sphere, std::move(hit));
    }

    Victim player;
};

TEST_F(AIBotDamageSpheresTest, OnlyTheStrongestBlowOfAStepReachesThePlayer)
{
    struct Case {
        const char* name;
        float since_full_blow;  // < 0: none
        float first, second;
        float dealt;
        uint32_t sphere;
    };
    // Within the vulnerability time after a full blow, damage shrinks to a tenth: 5 and 8 become
    // 0.5 and 0.8, and the stronger one is dealt. The sphere remembered is that of the stronger
    // blow, whichever came first.
    const Case cases[] = {
        {"weaker first", -1.0f, 5.0f, 8.0f, 8.0f, 2},
        {"stronger first", -1.0f, 8.0f, 5.0f, 8.0f, 1},
        {"within the vulnerability time both are weakened", 0.5f, 5.0f, 8.0f, 0.8f, 2},
        {"after the vulnerability time both are whole", 2.5f, 5.0f, 8.0f, 8.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bot.AdvanceTime(3.0f);  // the blows of the case before are long past
        if (c.since_full_blow >= 0.0f) {
            // A blow of 10 is struck and dealt to start the vulnerability time. It lands in the
            // victim's list too, which is why the list is cleared before the two blows under test.
            Strike(9, 10.0f);
            bot.DamagePlayer_Do();
            bot.AdvanceTime(c.since_full_blow);
        }
        player.blows.clear();
        Strike(1, c.first);
        Strike(2, c.second);
        EXPECT_EQ(bot.GetLastHitDamageSphereCRC(), c.sphere);
        bot.DamagePlayer_Do();
        ASSERT_EQ(player.blows.size(), 1u);
        EXPECT_FLOAT_EQ(player.blows[0], c.dealt);
        EXPECT_EQ(bot.GetPendingPlayerDamage(), nullptr);
    }
}

TEST_F(AIBotDamageSpheresTest, TheBotsStepDealsTheBlowOfItsAnimal)
{
    Strike(1, 5.0f);
    // Advancing the bot's time deals the pending blow without a call to DamagePlayer_Do. The
    // second step finds nothing pending and adds no blow.
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(player.blows, std::vector<float>({5.0f}));
    EXPECT_EQ(bot.GetPendingPlayerDamage(), nullptr);
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(player.blows.size(), 1u) << "dealt once";
}

// An animal's damage sphere reaches its bot through the AI's host, and the bot's step deals it:
// without the host's answer no bite ever hurt the player.
TEST_F(AIBotDamageSpheresTest, TheHostHandsAnAnimalsBiteToItsBot)
{
    DamageInfo hit;
    hit.SetDamage(6.0f);
    hit.SetHitObject(&player);
    AIActorHost host;
    host.DamageSphereHit(&bot, 4, hit);
    host.DamageSphereHit(nullptr, 4, hit);  // an animal without a bot hurts nobody
    EXPECT_EQ(bot.GetLastHitDamageSphereCRC(), 4u);
    bot.AdvanceTime(0.1f);
    EXPECT_EQ(player.blows, std::vector<float>({6.0f}));
}

TEST_F(AIBotDamageSpheresTest, AClearedBlowNeverReachesThePlayer)
{
    Strike(1, 5.0f);
    // Clearing drops the pending blow, so the call that follows has nothing to deal.
    bot.DamagePlayer_Clear();
    bot.DamagePlayer_Do();
    EXPECT_TRUE(player.blows.empty());
}

TEST_F(AIBotDamageSpheresTest, TheAnimalKnowsItHitThePlayerOnceTheBlowIsDealt)
{
    ::Animal animal;
    animal.SetType(OT_ANIMAL);
    // This bot is built directly so that it can drive a real animal instead of the world's test
    // character. The animal is declared first and so outlives the bot that points to it.
    AIBot beast(&w.rig.ai, 7);
    beast.SetActorPtr(&animal);
    // With no blow pending the flag must stay off. A strike alone does not set it either; it comes
    // on when the blow is dealt.
    beast.DamagePlayer_Do();
    EXPECT_FALSE(animal.GetHasHitPlayer());

    Strike(beast, 3, 4.0f);
    EXPECT_FALSE(animal.GetHasHitPlayer());
    beast.DamagePlayer_Do();
    EXPECT_TRUE(animal.GetHasHitPlayer());
    EXPECT_EQ(player.blows, std::vector<float>({4.0f}));
}

TEST_F(AIBotHitsTest, AWaitingVoiceEventGivesWayOnlyToAPrioritisedGreaterOne)
{
    struct Case {
        int32_t waiting, offered, kept;
    };
    // A waiting event yields when the new one is both greater and high enough: 5 is greater than 3
    // but does not replace it, 8 does, and 7 cannot replace 8. With nothing waiting, any of the
    // offered events is taken.
    const Case cases[] = {{0, 3, 3}, {3, 5, 3}, {3, 8, 8}, {8, 7, 8}, {8, 9, 9}, {0, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waiting << " then " << c.offered);
        bot.ClearSoundEvent();
        if (c.waiting != 0) bot.SetSoundEvent(c.waiting);
        bot.SetSoundEvent(c.offered);
        EXPECT_EQ(bot.GetSoundEvent(), c.kept);
    }
    // A hit's event wins over the waiting one until both are cleared.
    bot.ActorHit(nullptr, AIHZ_OTHER);
    EXPECT_EQ(bot.GetSoundEvent(), 21);
    bot.ClearSoundEvent();
    EXPECT_EQ(bot.GetSoundEvent(), 0);
}

}  // namespace
}  // namespace tvk::test
