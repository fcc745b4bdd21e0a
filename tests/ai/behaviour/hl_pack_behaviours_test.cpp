// The pack and ambush moods on bots with AI controllers, the world's local player at the origin
// looking along +z: a pack of three surrounds the player and attacks one at a time, an attack run
// that cannot reach the player gives up, the answers to an attack and to a near hit, the lone
// attack of a small pack, the flight limit, pack membership, the pack's record, and the ambush's
// stance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIHLBehaviourAnimalAmbush.h"
#include "ai/behaviour/AIHLBehaviourAnimalPack.h"
#include "ai/behaviour/PackGroundFixture.h"
#include "ai/behaviour/StandBehaviourFixture.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {
namespace {

using Pack = AIHLBehaviourAnimalPack;

class PackMoodTest : public ::testing::Test {
protected:
    PackMoodTest()
    {
        player->SetType(OT_ACTOR);
        player->SetHidden(false);
        Block().first_attackers_count = 1;
        Block().attackers_count = 1;
    }
    ~PackMoodTest() override
    {
        for (AIBot* bot : *f.ai.GetBots()) bot->SetHLBehaviour(nullptr);
    }

    // The default set's pack block of the alerted mood, which the bots below read.
    static AIAnimalPackParams& Block()
    {
        return *AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_ALERTED].animal_pack;
    }
    AIBot& AddBot(uint32_t id, const VECTOR3& at, uint8_t type = AIHL_ANIMAL_PACK)
    {
        AIBot& bot = f.AddBot(id, at);
        bot.SetCustomTarget(player);
        bot.SetHLState(AIBot::kHLAlerted);
        f.ai.SetHLBehaviour(&bot, type);
        bots.push_back(&bot);
        return bot;
    }
    static Pack& Mood(const AIBot& bot) { return *static_cast<Pack*>(bot.GetHLBehaviour()); }
    static void Place(AIBot& bot, const VECTOR3& at) { StandBehaviourFixture::Controller(bot).SetPosition(at, false); }
    // One AI step of every bot, in the bots' order; the bots stay where they are.
    void StepAll()
    {
        for (AIBot* bot : bots) f.Step(*bot);
        f.ai.GetPackRegistry().AdvanceTime();
    }
    int CountInAttack() const
    {
        return int(std::count_if(bots.begin(), bots.end(), [](const AIBot* bot) {
            return bot->GetAction() == AIBA_RUN_TO_CLOSE_COMBAT || bot->GetAction() == AIBA_IN_CLOSE_COMBAT;
        }));
    }
    static int Count(const AIBot& bot, const char* event)
    {
        const auto& events = StandBehaviourFixture::Character(bot).events;
        return int(std::count(events.begin(), events.end(), event));
    }

    StandBehaviourFixture f;
    TestActor* player = f.controllers.scene.AddPlayer(1);
    std::vector<AIBot*> bots;
};

TEST_F(PackMoodTest, APackOfThreeSurroundsThePlayerAndAttacksOneAtATime)
{
    AIBot& a = AddBot(10, VECTOR3(-2.0f, 0.0f, 7.0f));
    AIBot& b = AddBot(11, VECTOR3(0.0f, 0.0f, 7.5f));
    AIBot& c = AddBot(12, VECTOR3(2.0f, 0.0f, 7.0f));
    EXPECT_EQ(f.ai.GetPackRegistry().GetMemberCount(Pack::kPackId), 3);
    EXPECT_EQ(a.GetHostilityToPlayer(), 127);

    StepAll();
    for (AIBot* bot : bots) {
        EXPECT_EQ(bot->GetAction(), Pack::kActionSurroundRun);
        EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH_DYNAMIC);
    }
    // The first to look for an opening attacks; the others may not while it does.
    StepAll();
    EXPECT_EQ(a.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    EXPECT_TRUE(Mood(a).IsFirstAttack());
    EXPECT_EQ(b.GetAction(), Pack::kActionSurroundRun);
    EXPECT_EQ(c.GetAction(), Pack::kActionSurroundRun);
    EXPECT_TRUE(Mood(b).IsAttackPending());

    // The other two reach their places round the player and stay there.
    Place(b, VECTOR3(-1.2f, 0.0f, 3.3f));
    Place(c, VECTOR3(1.2f, 0.0f, 3.3f));
    b.SetBehaviour(nullptr, 0);
    c.SetBehaviour(nullptr, 0);
    // The attacker arrives and fights.
    Place(a, VECTOR3(0.0f, 0.0f, 2.0f));
    for (int i = 0; i < 30 && a.GetAction() != AIBA_IN_CLOSE_COMBAT; ++i) {
        StepAll();
        EXPECT_LE(CountInAttack(), 1) << i;
    }
    ASSERT_EQ(a.GetAction(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_EQ(a.GetBehaviourType(), AIBT_CLOSE_COMBAT_ANIMAL);
    EXPECT_FALSE(Mood(a).IsFirstAttack());
    EXPECT_EQ(b.GetAction(), Pack::kActionStay);
    EXPECT_EQ(c.GetAction(), Pack::kActionStay);
    for (int i = 0; i < 120; ++i) {
        StepAll();
        ASSERT_EQ(CountInAttack(), 1) << "the others wait while one fights, step " << i;
    }

    // The fight ends: the attacker runs round the player, and one of the others attacks next.
    a.SetBehaviour(nullptr, 0);
    Place(a, VECTOR3(-6.0f, 0.0f, -6.0f));
    StepAll();
    EXPECT_EQ(a.GetAction(), Pack::kActionCircleRun);
    EXPECT_TRUE(Mood(a).HasAttacked());
    int next = -1;
    for (int i = 0; i < 150 && next < 0; ++i) {
        StepAll();
        ASSERT_LE(CountInAttack(), 1) << i;
        if (b.GetAction() == AIBA_RUN_TO_CLOSE_COMBAT) next = 1;
        if (c.GetAction() == AIBA_RUN_TO_CLOSE_COMBAT) next = 2;
    }
    EXPECT_NE(next, -1) << "an attack timer of 2 to 3 s ran out";
}

TEST_F(PackMoodTest, InAttackRangeABotAttacksWhereThePlayerSeesItElseHeadsForItsFront)
{
    PackGround ground(f.controllers.physics, 20.0f);
    AIBot& seen = AddBot(10, VECTOR3(0.5f, 0.0f, 2.0f));
    AIBot& aside = AddBot(11, VECTOR3(2.5f, 0.0f, 0.5f));
    f.Step(seen);
    EXPECT_EQ(seen.GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    f.Step(aside);
    EXPECT_EQ(aside.GetAction(), Pack::kActionFrontPointWanted);
    f.Step(aside);
    EXPECT_EQ(aside.GetAction(), Pack::kActionToFrontPoint);
    EXPECT_EQ(aside.GetBehaviourType(), AIBT_PATH);
}

TEST_F(PackMoodTest, AnAttackRunThatCannotReachThePlayerGivesUpAndWaits)
{
    // The player stands beyond the path graph, looking at the bot.
    player->SetPosition(VECTOR3(30.0f, 0.0f, 0.0f));
    player->SetDirection(VECTOR3(-1.0f, 0.0f, 0.0f));
    AIBot& bot = AddBot(10, VECTOR3(6.0f, 0.0f, 0.0f));
    for (int i = 0; i < 10 && bot.GetAction() != Pack::kActionStay; ++i) StepAll();
    ASSERT_EQ(bot.GetAction(), Pack::kActionStay);
    EXPECT_EQ(Count(bot, Pack::kCannotReachEvent), 1);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PACK_STAY);
    EXPECT_FLOAT_EQ(Mood(bot).GetWatchTimer(), 5.0f);
    EXPECT_FLOAT_EQ(Mood(bot).GetAttackTimer(), 6.0f);
}

TEST_F(PackMoodTest, AnAttackedBotRunsRoundThePlayerOrCirclesWhenItStandsOnIt)
{
    AIBot& beside = AddBot(10, VECTOR3(3.0f, 0.0f, 0.5f));
    AIBot& on = AddBot(11, VECTOR3(0.0f, 0.0f, 0.0f));
    beside.WasAttack();
    EXPECT_EQ(beside.GetAction(), Pack::kActionCircleRun);
    EXPECT_EQ(beside.GetBehaviourType(), AIBT_PATH_DYNAMIC);
    EXPECT_EQ(Mood(beside).GetLastPhase(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_EQ(Mood(beside).GetCircleIndex(), 0);
    EXPECT_GT(Mood(beside).GetCircle()[4].position.z, 3.0f) << "ahead of the player";

    on.WasAttack();
    EXPECT_EQ(on.GetAction(), Pack::kActionCircling);
    EXPECT_EQ(on.GetBehaviourType(), AIBT_CIRCLING_ANIMAL);
    EXPECT_FLOAT_EQ(Mood(on).GetAttackTimer(), 4.0f);
    for (const auto& point : Mood(on).GetCircle()) EXPECT_FALSE(point.valid);
}

TEST_F(PackMoodTest, ANearHitWhileStayingBringsTheNextLookAndAttackCloser)
{
    AIBot& bot = AddBot(10, VECTOR3(0.0f, 0.0f, 3.5f));
    bot.SendHLBehaviourParam(AIHLP_NEAR_HIT_STAYING);
    EXPECT_FLOAT_EQ(Mood(bot).GetAttackTimer(), 0.0f) << "not staying yet";
    StepAll();
    ASSERT_EQ(bot.GetAction(), Pack::kActionStay);
    StepAll();
    ASSERT_GE(Mood(bot).GetWatchTimer(), 0.9f);
    ASSERT_GE(Mood(bot).GetAttackTimer(), 1.9f);
    bot.SendHLBehaviourParam(AIHLP_NEAR_HIT_STAYING);
    EXPECT_FLOAT_EQ(Mood(bot).GetWatchTimer(), 0.7f);
    EXPECT_FLOAT_EQ(Mood(bot).GetAttackTimer(), 0.7f);
}

// Nobody may attack from the stay: a pair attacks alone once the pack went without an attack for
// the small group's time; a pack of three never does.
TEST_F(PackMoodTest, OnlyASmallPackMakesALoneAttack)
{
    Block().attackers_count = 0;
    AIBot& a = AddBot(10, VECTOR3(-1.2f, 0.0f, 3.3f));
    AIBot& b = AddBot(11, VECTOR3(1.2f, 0.0f, 3.3f));
    const auto stepsUntilAttack = [&](int limit) {
        for (int i = 0; i < limit; ++i) {
            StepAll();
            if (CountInAttack() > 0) return i;
        }
        return -1;
    };
    const int steps = stepsUntilAttack(150);
    EXPECT_GE(steps, int(3.0f / StandBehaviourFixture::kStep) - 1);
    EXPECT_LE(steps, int(3.2f / StandBehaviourFixture::kStep));
    EXPECT_EQ(CountInAttack(), 1);

    for (AIBot* bot : {&a, &b}) f.ai.SetHLBehaviour(bot, AIHL_NONE);
    bots.clear();
    AddBot(12, VECTOR3(-1.2f, 0.0f, 3.3f));
    AddBot(13, VECTOR3(0.0f, 0.0f, 3.5f));
    AddBot(14, VECTOR3(1.2f, 0.0f, 3.3f));
    EXPECT_EQ(stepsUntilAttack(300), -1);
}

TEST_F(PackMoodTest, NoMoreMembersFleeAHitThanTheLimitAllows)
{
    PackGround ground(f.controllers.physics, 20.0f);
    Block().hit_run_away = 100.0f;
    Block().hit_run_away_min_distance = 1.0f;
    Block().hit_run_away_max_distance = 6.0f;
    player->SetTeamID(TEAM_PLAYER_FORCE);
    AIBot& a = AddBot(10, VECTOR3(1.5f, 0.0f, 0.5f));
    AIBot& b = AddBot(11, VECTOR3(-1.5f, 0.0f, 0.5f));
    for (AIBot* bot : bots) bot->GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
    // By default no pack member flees.
    EXPECT_FALSE(Mood(a).OnHitAnimation());

    Block().max_flee_count = 1;
    ASSERT_TRUE(Mood(a).OnHitAnimation());
    EXPECT_EQ(a.GetAction(), Pack::kActionFlee);
    EXPECT_EQ(a.GetBehaviourType(), AIBT_PATH);
    EXPECT_FALSE(Mood(b).OnHitAnimation()) << "one flees already";
    EXPECT_NE(b.GetAction(), Pack::kActionFlee);

    Block().max_flee_count = 2;
    EXPECT_TRUE(Mood(b).OnHitAnimation());
    Block().hit_run_away = 0.0f;
    b.SetAction(AIBA_NONE);
    EXPECT_FALSE(Mood(b).OnHitAnimation()) << "never drawn";
}

TEST_F(PackMoodTest, MembershipLastsWhileBoundAndACommandHandsTheBotToTheScript)
{
    AIBot& a = AddBot(10, VECTOR3(3.0f, 0.0f, 3.0f));
    AIBot& b = AddBot(11, VECTOR3(-3.0f, 0.0f, 3.0f));
    const AIPackRegistry& registry = f.ai.GetPackRegistry();
    EXPECT_EQ(registry.FindMember(Pack::kPackId, b.GetIndex()), 1);
    f.ai.SetHLBehaviour(&a, AIHL_NONE);
    EXPECT_EQ(registry.GetMemberCount(Pack::kPackId), 1);
    EXPECT_EQ(registry.FindMember(Pack::kPackId, b.GetIndex()), 0);

    StepAll();
    ASSERT_NE(b.GetBehaviour(), nullptr);
    b.CommandTurn(player, 0.0f);
    f.Step(b);
    EXPECT_EQ(b.GetBehaviour(), nullptr);
    EXPECT_EQ(b.GetAction(), AIBA_NONE);
    EXPECT_EQ(b.GetScripted(), AIBot::kScriptAI);
}

// The record: three timers, the last phase, the snapshot, four flags, the circle index and the
// five circle points.
TEST_F(PackMoodTest, ThePacksRecordRoundTripsAndRefusesShortOrOutOfRangeRecords)
{
    constexpr size_t kSize = 3 * 4 + 1 + 24 + 4 + 5 * 12;
    constexpr size_t kPhaseAt = 12;
    constexpr size_t kIndexAt = 37;
    AIBot& a = AddBot(10, VECTOR3(3.0f, 0.0f, 0.5f));
    AIBot& b = AddBot(11, VECTOR3(-3.0f, 0.0f, 0.5f));
    StepAll();
    a.WasAttack();
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return Mood(a).SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(saved.data.size(), kSize);
    EXPECT_EQ(saved.flag_count, 9u);

    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return Mood(b).LoadState(s); }));
    EXPECT_EQ(Mood(b).GetLastPhase(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_TRUE(Mood(b).GetCircle()[4].valid);
    const SavedPart again = SavePart([&](scStream& s) { return Mood(b).SaveState(s); });
    EXPECT_EQ(again.data, saved.data);
    EXPECT_EQ(again.flags, saved.flags);

    const std::vector<uint8_t> truncated(saved.data.begin(), saved.data.end() - 1);
    EXPECT_FALSE(LoadPart(saved, truncated, [&](scStream& s) { return Mood(b).LoadState(s); }));
    for (const int32_t index : {-1, 5, 1000}) {
        std::vector<uint8_t> data = saved.data;
        std::memcpy(&data[kIndexAt], &index, sizeof index);
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return Mood(b).LoadState(s); })) << index;
    }
    for (const uint8_t phase : {uint8_t(7), uint8_t(13), uint8_t(255)}) {
        std::vector<uint8_t> data = saved.data;
        data[kPhaseAt] = phase;
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return Mood(b).LoadState(s); })) << int(phase);
    }
    // Numbers only: a timer, the snapshot or a circle point that is not one.
    for (const size_t at : {size_t(0), size_t(13), kIndexAt + 4 + 4 * 12}) {
        std::vector<uint8_t> data = saved.data;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(&data[at], &nan, sizeof nan);
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return Mood(b).LoadState(s); })) << at;
    }
    // A refused record leaves the mood as it was.
    EXPECT_EQ(SavePart([&](scStream& s) { return Mood(b).SaveState(s); }).data, saved.data);
}

// Through the bot's record: the loaded bot gets a pack mood of its own, which joins the pack.
TEST_F(PackMoodTest, ABotsRecordBringsItsPackMoodBackIntoThePack)
{
    AIBot& a = AddBot(10, VECTOR3(3.0f, 0.0f, 0.5f));
    a.WasAttack();
    a.SetBehaviour(nullptr, 0);
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return a.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);

    AIBot& b = f.AddBot(11, VECTOR3(-3.0f, 0.0f, 0.5f));
    bots.push_back(&b);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return b.LoadState(s); }));
    ASSERT_EQ(b.GetHLBehaviourType(), AIHL_ANIMAL_PACK);
    EXPECT_NE(b.GetHLBehaviour(), a.GetHLBehaviour());
    EXPECT_EQ(f.ai.GetPackRegistry().FindMember(Pack::kPackId, b.GetIndex()), 1);
    EXPECT_EQ(Mood(b).GetLastPhase(), AIBA_IN_CLOSE_COMBAT);
    // The mood's start does not undo the loaded action.
    EXPECT_EQ(b.GetAction(), Pack::kActionCircleRun);
    EXPECT_EQ(SavePart([&](scStream& s) { return b.SaveState(s); }).data, saved.data);
}

TEST_F(PackMoodTest, AnAmbusherKeepsItsSpecialCloseCombatStanceAndIsNoThreat)
{
    AIBot& bot = AddBot(10, VECTOR3(0.0f, 0.0f, 5.0f), AIHL_ANIMAL_AMBUSH);
    ASSERT_EQ(bot.GetHLBehaviourType(), AIHL_ANIMAL_AMBUSH);
    EXPECT_NE(static_cast<AIHLBehaviourAnimalAmbush*>(bot.GetHLBehaviour())->GetParams(), nullptr);
    EXPECT_EQ(bot.GetHostilityToPlayer(), 0);
    bot.SetAction(5);
    f.Step(bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_CLOSE_COMBAT_SPECIAL);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    const AIBehaviour* stance = bot.GetBehaviour();
    bot.SetAction(5);
    f.Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), stance) << "kept, not bound again";
    EXPECT_EQ(bot.GetAction(), 5);

    bot.CommandTurn(player, 0.0f);
    f.Step(bot);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
}

}  // namespace
}  // namespace tvk::test
