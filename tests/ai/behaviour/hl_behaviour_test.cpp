// The mood layer's wiring: the manager's mood pool and its usage counts, the high-level pass's
// switch between moods (the common human moods that bind none, a mood that must wind down first,
// the state a new mood starts in), the bot's forwards to its mood and the mood's part of the bot's
// save record.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIControllerBotLink.h"
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIHLBehaviourScript.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/PointFixtures.h"

namespace tvk::test {
namespace {

// A mood that records what the bot and the pass ask of it; it fetches the idle block of the
// bot's state when it starts.
class ProbeMood : public AIHLBehaviour {
public:
    explicit ProbeMood(AI* owner, uint8_t type = AIHL_ANIMAL_PREDATOR_CALM) : AIHLBehaviour(owner, type) {}
    void Start(AIBot* bot) override
    {
        AIHLBehaviour::Start(bot);
        starts.push_back(bot);
        if (bot) block = FetchBlock(&AIMoodParams::idle);
    }
    void AdvanceTime(float) override { ++advances; }
    bool CanFinish() override { return can_finish; }
    void SetParam(uint8_t code) override { codes.push_back(code); }
    bool OnHitAnimation() override { return cuts_hits; }
    void OnActorHit() override { ++hits; }
    uint8_t GetHostilityToPlayer() override { return 96; }

    std::vector<AIBot*> starts;
    std::vector<uint8_t> codes;
    const AIIdleParams* block = nullptr;
    int advances = 0, hits = 0;
    bool can_finish = true, cuts_hits = false;
};

class HLBehaviourTest : public ::testing::Test {
protected:
    HLBehaviourTest() { AI::XMLPrametersReset(); }
    ~HLBehaviourTest() override
    {
        for (AIBot* bot : *ai().GetBots()) bot->SetHLBehaviour(nullptr);
        AI::XMLPrametersReset();
    }

    AI& ai() { return w.rig.ai; }
    // An animal in free AI: with no player the pass leaves its alert as set.
    AIBot& AddAnimal(float alert = 0.0f)
    {
        AIBot& bot = w.AddBot(next_id++, VECTOR3(0.0f));
        bot.GetActor()->SetType(OT_ANIMAL);
        bot.GetActor()->SetAIXMLTemplate(0);
        bot.SetAlert(alert);
        return bot;
    }
    void Pass() { ai().GetHighLevel().HighLevelAdvanceTime(0.1f); }

    BotWorld w;
    uint32_t next_id = 10;
    // Outlives the fixture's unbinding of every bot's mood.
    ProbeMood probe{&w.rig.ai};
};

TEST_F(HLBehaviourTest, ACommonMoodBindsNothingAndIsAskedForAgainEveryStep)
{
    AIBot& bot = AddAnimal();
    ASSERT_EQ(bot.GetHLBehaviourAlert0(), AIHL_COMMON_CALM);
    bot.SetHLState(AIBot::kHLScript);
    Pass();
    Pass();
    EXPECT_EQ(bot.GetHLBehaviour(), nullptr);
    EXPECT_EQ(ai().GetHLBehaviourPoolSize(), 0);
    // Without a mood the state stays where it was.
    EXPECT_EQ(bot.GetHLState(), AIBot::kHLScript);

    // The next step asks again and now finds a class; the state follows one step later.
    bot.SetHLBehaviourAlert0(AIHL_STAND);
    Pass();
    ASSERT_NE(bot.GetHLBehaviour(), nullptr);
    EXPECT_EQ(bot.GetHLBehaviourType(), AIHL_STAND);
    EXPECT_EQ(bot.GetHLState(), AIBot::kHLScript);
    Pass();
    EXPECT_EQ(bot.GetHLState(), AIBot::kHLCalm);
}

TEST_F(HLBehaviourTest, AMoodThatCannotFinishIsAskedToAndSwitchedTheStepAfter)
{
    AIBot& bot = AddAnimal();
    bot.SetHLBehaviour(&probe);
    bot.SetHLState(AIBot::kHLCalm);
    bot.SetScripted(AIBot::kScriptAI);
    probe.can_finish = false;
    Pass();
    EXPECT_EQ(probe.codes, std::vector<uint8_t>{AIHLP_PLEASE_FINISH});
    EXPECT_EQ(bot.GetHLBehaviour(), &probe);
    EXPECT_EQ(bot.GetHLState(), AIBot::kHLCalm);

    probe.can_finish = true;
    Pass();
    EXPECT_EQ(bot.GetHLBehaviourType(), AIHL_SCRIPT);
    EXPECT_EQ(bot.GetHLState(), AIBot::kHLScript);
    EXPECT_EQ(probe.GetBot(), nullptr);
    ASSERT_EQ(probe.starts.size(), 2u);
    EXPECT_EQ(probe.starts.back(), nullptr);
    EXPECT_EQ(probe.codes.size(), 1u);
}

TEST_F(HLBehaviourTest, ThePoolReusesTheFirstFreedMoodAndCountsTheBoundOnes)
{
    AIBot& a = AddAnimal();
    AIBot& b = AddAnimal();
    AIBot& c = AddAnimal();
    ai().SetHLBehaviour(&a, AIHL_SCRIPT);
    ai().SetHLBehaviour(&b, AIHL_SCRIPT);
    AIHLBehaviour* first = a.GetHLBehaviour();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(b.GetHLBehaviour(), first);
    EXPECT_EQ(ai().GetHLBehaviourPoolSize(), 2);
    EXPECT_EQ(ai().GetHLBehaviourUsage(AIHL_SCRIPT), 2);

    a.SetAction(AIBA_AT_POINT);
    b.SetAction(AIBA_MOVE_TO_POINT);
    c.SetAction(AIBA_AT_POINT);
    EXPECT_EQ(ai().GetHLBehaviourUsageAction(AIHL_SCRIPT, AIBA_AT_POINT), 1);
    // Every living, shown bot counts, with a mood or without.
    EXPECT_EQ(ai().GetHLActionUsage(AIBA_AT_POINT), 2);
    c.GetActor()->SetHidden(true);
    EXPECT_EQ(ai().GetHLActionUsage(AIBA_AT_POINT), 1);

    // A type no class serves unbinds the old mood, which goes back to the pool.
    ai().SetHLBehaviour(&a, 200);
    EXPECT_EQ(a.GetHLBehaviour(), nullptr);
    EXPECT_EQ(first->GetBot(), nullptr);
    EXPECT_EQ(ai().GetHLBehaviourUsage(AIHL_SCRIPT), 1);
    ai().SetHLBehaviour(&c, AIHL_SCRIPT);
    EXPECT_EQ(c.GetHLBehaviour(), first);
    EXPECT_EQ(ai().GetHLBehaviourPoolSize(), 2);
    EXPECT_EQ(ai().GetHLBehaviourUsage(AIHL_NONE), 0);

    // The bots let their moods go before the pool is emptied.
    for (AIBot* bot : {&b, &c}) bot->SetHLBehaviour(nullptr);
    ai().ClearAllHLBehaviours();
    EXPECT_EQ(ai().GetHLBehaviourPoolSize(), 0);
}

// A new bot is in state 0: its first mood, bound without a script phase, takes its blocks from
// the script section.
TEST_F(HLBehaviourTest, TheFirstMoodOfANewBotReadsTheScriptSection)
{
    AIXMLParameters& sets = AIXMLParameters::Global();
    const AIIdleParams* script = sets.GetSection(0, AIBot::kHLScript, &AIMoodParams::idle);
    const AIIdleParams* calm = sets.GetSection(0, AIBot::kHLCalm, &AIMoodParams::idle);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script, calm);
    AIBot& bot = AddAnimal();
    bot.SetHLBehaviour(&probe);
    EXPECT_EQ(probe.block, script);
    bot.SetHLBehaviour(nullptr);
    bot.SetHLState(AIBot::kHLCalm);
    bot.SetHLBehaviour(&probe);
    EXPECT_EQ(probe.block, calm);
}

TEST_F(HLBehaviourTest, TheBotForwardsItsStepHitsParamsAndHostilityToItsMood)
{
    AIBot& bot = AddAnimal();
    BotCharacter* attacker = w.AddCharacter(3, INPUT_AI, VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(bot.GetHostilityToPlayer(), 0);
    bot.SendHLBehaviourParam(AIHLP_RESET);  // nothing to forward to
    bot.SetHLBehaviour(&probe);
    bot.AdvanceTime(0.1f);
    bot.ActorHit(attacker, AIHZ_CHEST);
    bot.SendHLBehaviourParam(AIHLP_RESET);
    bot.UseWalk();
    bot.WasAttack();
    EXPECT_EQ(probe.advances, 1);
    EXPECT_EQ(probe.hits, 1);
    EXPECT_EQ(probe.codes, (std::vector<uint8_t>{AIHLP_RESET, AIHLP_MOVEMENT_CHANGED, AIHLP_WAS_ATTACKED}));
    EXPECT_EQ(bot.Settings_GetAttackMovementType(), AIBot::kAttackWalk);
    EXPECT_EQ(bot.GetHostilityToPlayer(), 96);

    // The controllers ask through the AI's link.
    tvk::AIControllerBotLink link;
    EXPECT_EQ(link.GetHostilityToPlayer(bot), 96);
    EXPECT_TRUE(link.IsBotEnabled(bot));
    bot.Disable(false);
    EXPECT_FALSE(link.IsBotEnabled(bot));
}

TEST_F(HLBehaviourTest, AScriptMoodsTimerSurvivesTheBotsRecordAndAShortRecordFails)
{
    AIBot& bot = AddAnimal();
    bot.Initialize();
    ai().SetHLBehaviour(&bot, AIHL_SCRIPT);
    auto* mood = static_cast<AIHLBehaviourScript*>(bot.GetHLBehaviour());
    ASSERT_TRUE(LoadPart(SavePart([](scStream& s) { return s.WriteFloat(0.35f); }),
                         [&](scStream& s) { return mood->LoadState(s); }));
    const SavedPart first = SaveBot(bot);

    AIBot& other = AddAnimal();
    other.Initialize();
    ASSERT_TRUE(LoadBot(other, first));
    ASSERT_EQ(other.GetHLBehaviourType(), AIHL_SCRIPT);
    EXPECT_NE(other.GetHLBehaviour(), mood);
    EXPECT_FLOAT_EQ(static_cast<AIHLBehaviourScript*>(other.GetHLBehaviour())->GetResendTimer(), 0.35f);
    EXPECT_EQ(SaveBot(other).data, first.data);

    // Every cut inside the mood's part fails (the earlier cuts are the record's own tests).
    for (size_t cut = first.data.size() - 4; cut < first.data.size(); ++cut) {
        const std::vector<uint8_t> bytes(first.data.begin(), first.data.begin() + ptrdiff_t(cut));
        AIBot& victim = AddAnimal();
        victim.Initialize();
        EXPECT_FALSE(LoadPart(first, bytes, [&](scStream& s) { return victim.LoadState(s); })) << cut;
    }
}

// Once its character has gone, a bot lets go of its point and its mood before it may respawn.
TEST_F(HLBehaviourTest, AGoneBotLetsGoOfItsPointAndItsMood)
{
    w.AddPlayer(1, VECTOR3(0.0f));
    AIBot& bot = AddAnimal();
    bot.Initialize();
    ASSERT_TRUE(LoadAIBlock(ai(), RunningBlock(ai(), false)));
    TestPoint point;
    point.SetUser(&bot);
    point.SetLock(bot.GetIndex());
    bot.SetBaseActionPoint(&point);
    ai().SetHLBehaviour(&bot, AIHL_SCRIPT);
    bot.SetReadyToRespawn(false);
    static_cast<BotCharacter*>(bot.GetActor())->SetDestroyed(true);
    ai().AdvanceTime(0.1f);
    EXPECT_TRUE(bot.IsReadyToRespawn());
    EXPECT_EQ(bot.GetHLBehaviour(), nullptr);
    EXPECT_EQ(ai().GetHLBehaviourUsage(AIHL_SCRIPT), 0);
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
    EXPECT_FALSE(point.IsLocked());
    EXPECT_EQ(point.GetBot(), nullptr);
}

}  // namespace
}  // namespace tvk::test
