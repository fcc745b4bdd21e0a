// What every animal mood shares: a script command hands the bot to the script mood, each kind's
// hostility to the player, and each kind's record.
#include <gtest/gtest.h>

#include "ai/behaviour/AIHLBehaviourAnimalDeerCalm.h"
#include "ai/behaviour/AnimalMoodFixture.h"

namespace tvk::test {
namespace {

constexpr uint8_t kAnimalMoods[] = {
    AIHL_ANIMAL_DEER_CALM,        AIHL_ANIMAL_DEER_NERVOUS,     AIHL_ANIMAL_DEER_ALERTED,
    AIHL_ANIMAL_PREDATOR_CALM,    AIHL_ANIMAL_PREDATOR_NERVOUS, AIHL_ANIMAL_PREDATOR_ALERTED,
    AIHL_ANIMAL_RANGED_ALERTED,
};

TEST_F(AnimalMoodTest, AScriptCommandHandsTheAnimalToTheScriptMood)
{
    BotCharacter* player = w.AddPlayer(1, VECTOR3(0.0f, 0.0f, 20.0f));
    for (const uint8_t type : kAnimalMoods) {
        SCOPED_TRACE(int(type));
        AIBot& bot = AddAnimal(VECTOR3(0.0f), type, type, type);
        bot.SetCustomTarget(player);
        Bind(bot, type, AIBot::kHLCalm);
        ScriptedBehaviour& running = Run(bot, AIBT_PATH_DYNAMIC);
        bot.SetAction(AIBA_SIEGE);
        bot.IncActionTime(2.0f);
        bot.CommandTurn(player, 1.0f);
        Step(bot);
        EXPECT_EQ(running.GetBot(), nullptr);
        EXPECT_EQ(bot.GetBehaviour(), nullptr);
        EXPECT_EQ(bot.GetAction(), AIBA_NONE);
        EXPECT_EQ(bot.GetActionTime(), 0.0f);
        EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
        EXPECT_TRUE(bot.IsNewCommandSet()) << "the command waits for the script mood";
        Pass();
        EXPECT_EQ(bot.GetHLBehaviourType(), AIHL_SCRIPT);
    }
}

TEST_F(AnimalMoodTest, EachKindIsAsHostileToThePlayerAsItsNature)
{
    struct Case {
        uint8_t type;
        uint8_t hostility;
    };
    static const Case kCases[] = {
        {AIHL_ANIMAL_DEER_CALM, 0},       {AIHL_ANIMAL_DEER_NERVOUS, 0},        {AIHL_ANIMAL_DEER_ALERTED, 0},
        {AIHL_ANIMAL_PREDATOR_CALM, 32},  {AIHL_ANIMAL_PREDATOR_NERVOUS, 96},   {AIHL_ANIMAL_PREDATOR_ALERTED, 127},
        {AIHL_ANIMAL_RANGED_ALERTED, 127},
    };
    for (const Case& c : kCases) {
        AIBot& bot = AddAnimal(VECTOR3(0.0f), c.type, c.type, c.type);
        Bind(bot, c.type, AIBot::kHLAlerted);
        EXPECT_EQ(bot.GetHostilityToPlayer(), c.hostility) << int(c.type);
    }
}

TEST_F(AnimalMoodTest, EachKindsRecordComesBackWholeAndFailsCutShort)
{
    struct Case {
        uint8_t type;
        size_t bytes;
        uint32_t flags;
    };
    // Calm deer: finish flag, timer, in-zone flag; the other wind-down kinds: finish flag, timer;
    // the alerted predator: its timer and 4 zero bytes; the ranged animal: two timers.
    static const Case kCases[] = {
        {AIHL_ANIMAL_DEER_CALM, 4, 2},     {AIHL_ANIMAL_DEER_NERVOUS, 4, 1},     {AIHL_ANIMAL_DEER_ALERTED, 0, 0},
        {AIHL_ANIMAL_PREDATOR_CALM, 4, 1}, {AIHL_ANIMAL_PREDATOR_NERVOUS, 4, 1}, {AIHL_ANIMAL_PREDATOR_ALERTED, 8, 0},
        {AIHL_ANIMAL_RANGED_ALERTED, 8, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.type));
        AIBot& bot = AddAnimal(VECTOR3(0.0f), c.type, c.type, c.type);
        AIHLBehaviour& mood = Bind(bot, c.type, AIBot::kHLCalm);
        mood.SetParam(AIHLP_PLEASE_FINISH);
        Step(bot);
        ExpectMoodRecordRoundTrip(mood, c.bytes, c.flags);
    }
}

// The bot's record carries its mood's: a loaded bot gets a mood of the kind with the same state.
TEST_F(AnimalMoodTest, ABotsRecordBringsBackItsAnimalMood)
{
    AIBot& bot = AddAnimal(VECTOR3(0.0f), AIHL_ANIMAL_DEER_CALM, 0, 0);
    bot.Initialize();
    auto& mood = static_cast<AIHLBehaviourAnimalDeerCalm&>(Bind(bot, AIHL_ANIMAL_DEER_CALM, AIBot::kHLCalm));
    mood.SetParam(AIHLP_PLEASE_FINISH);
    const SavedPart saved = SaveBot(bot);
    bot.SetHLBehaviour(nullptr);

    AIBot& other = AddAnimal(VECTOR3(0.0f), AIHL_ANIMAL_DEER_CALM, 0, 0);
    other.Initialize();
    ASSERT_TRUE(LoadBot(other, saved));
    ASSERT_EQ(other.GetHLBehaviourType(), AIHL_ANIMAL_DEER_CALM);
    auto& loaded = static_cast<AIHLBehaviourAnimalDeerCalm&>(*other.GetHLBehaviour());
    EXPECT_TRUE(loaded.IsFinishRequested());
    EXPECT_EQ(SaveBot(other).data, saved.data);
}

}  // namespace
}  // namespace tvk::test
