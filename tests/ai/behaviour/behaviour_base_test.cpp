// The behaviour base: binding order, what a bot without a behaviour answers, the template
// section with its default, the pool's answers for point types and class-less types, and the
// base save record. (A bot without behaviour saving its type alone is pinned by the bot's record
// tests.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIParameterFiles.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {
namespace {

// A behaviour that writes what happens to it into a shared log.
class LoggingBehaviour : public AIBehaviour {
public:
    // Each instance reports the idle type whatever its name, so two of them show that rebinding
    // does not depend on a change of type. The log is held by reference and has to outlive the
    // behaviour.
    LoggingBehaviour(AI* owner, const char* name, std::vector<std::string>& log)
        : AIBehaviour(owner, AIBT_IDLE), m_name(name), m_log(log)
    {
    }
    // Called with a bot to bind and with null to stop. The base runs in both cases; the section is
    // fetched after it and only when there is a bot, since the choice depends on the bot's
    // template and mood.
    void Start(AIBot* bot) override
    {
        m_log.push_back(m_name + (bot ? ".start" : ".stop"));
        AIBehaviour::Start(bot);
        if (bot) {
            SetStatus(AIBS_RUNNING);
            section = FetchSection(&AIMoodParams::idle);
        }
    }
    // The value is logged in decimal, so 0x41 appears as 65.
    void SetParam(uint32_t value) override { m_log.push_back(m_name + ".param " + std::to_string(value)); }
    // A fixed answer, so that a test can tell the behaviour's message from one pending in the bot.
    AIFeedbackMessage GetFeedback() override { return AIFM_POINT_DONE; }

    // Points into the parameter templates and is not owned. The tests compare the address to see
    // which template it came from.
    const AIIdleParams* section = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

struct BehaviourBaseTest : ::testing::Test {
    // The parameters are global, so they are reset before and after each test; otherwise a
    // template added by one test would still be there in the next.
    void SetUp() override { AIXMLParameters::ResetGlobal(); }
    void TearDown() override { AIXMLParameters::ResetGlobal(); }

    BotWorld rig;
    std::vector<std::string> log;
};

TEST_F(BehaviourBaseTest, BindingStopsTheOldBehaviourBeforeStartingTheNewOneEvenOfTheSameType)
{
    AIBot& bot = rig.AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
    LoggingBehaviour first(&rig.rig.ai, "first", log), second(&rig.rig.ai, "second", log);

    // Command 0 is not passed on: the log below has no parameter entry for the first behaviour.
    bot.SetBehaviour(&first, 0);
    bot.SetBehaviour(&second, 0x41);
    // The old behaviour is stopped before the new one starts, and the parameter arrives last, when
    // the new one already has its bot.
    EXPECT_EQ(log, (std::vector<std::string>{"first.start", "first.stop", "second.start", "second.param 65"}));
    EXPECT_EQ(first.GetBot(), nullptr);
    EXPECT_EQ(second.GetBot(), &bot);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_IDLE);

    bot.SetBehaviour(nullptr, 0);
    EXPECT_EQ(log.back(), "second.stop");
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_NONE);
}

TEST_F(BehaviourBaseTest, ABotWithoutBehaviourAnswersFeedback20AndNoShooting)
{
    AIBot& bot = rig.AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
    const VECTOR3 target(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(bot.GetFeedback(), AIFM_NO_BEHAVIOUR);
    EXPECT_FALSE(bot.CanShootFromPosition());
    EXPECT_FALSE(bot.CanShootFromPositionTo(target));
    EXPECT_FALSE(bot.IsShooting());

    // The bot's own pending message goes first, then the bound behaviour's.
    LoggingBehaviour behaviour(&rig.rig.ai, "b", log);
    bot.SetBehaviour(&behaviour, 0);
    // Reading takes the message away, so the second read gets through to the behaviour's own
    // answer.
    bot.SetFeedback(AIFM_STUCK);
    EXPECT_EQ(bot.GetFeedback(), AIFM_STUCK);
    EXPECT_EQ(bot.GetFeedback(), AIFM_POINT_DONE);
    // The base answers of a behaviour that overrides none of them.
    EXPECT_FALSE(bot.CanShootFromPosition());
    EXPECT_FALSE(bot.IsShooting());
    EXPECT_STREQ(behaviour.GetInfoText(), "");
    EXPECT_TRUE(behaviour.CanLeave());
    // The behaviour is a local that is destroyed before the fixture's bot, so the bot must let go
    // of it here.
    bot.SetBehaviour(nullptr, 0);
}

TEST_F(BehaviourBaseTest, PointTypesGiveTheirBehaviourTypeAndEveryOtherTypeNone)
{
    // Goes through the numbers 0 to 127, whether or not a type is defined for them, so that an
    // unexpected mapping shows up too.
    for (unsigned long type = 0; type < 128; ++type) {
        const AIBehaviourType expected =
            type == OT_AI_ACTION_POINT ? AIBT_ACTION_POINT : type == OT_AI_COVER_STATIC ? AIBT_COVER : AIBT_NONE;
        EXPECT_EQ(AI::GetBehaviourTypeForPointType(type), expected) << type;
    }
}

TEST_F(BehaviourBaseTest, ATemplateWithoutItsOwnSectionUsesTheDefaultTemplatesForTheSameMood)
{
    AIXMLParameters& parameters = AIXMLParameters::Global();
    // Covers two ways of lacking a section: the nervous mood is present but has no idle part, and
    // the script mood is not mentioned at all. Only calm brings its own.
    const auto file = AIParameterDocument(R"(
        <behaviour_calm module="CommonCalm"><idle wait_min_time="7"/></behaviour_calm>
        <behaviour_nervous module="CommonNervous"/>)");
    const int32_t index = parameters.AddTemplate(file.get(), "ai\\own.xml", 4);
    BotCharacter* character = rig.AddCharacter(1, INPUT_AI, VECTOR3(0.0f, 0.0f, 0.0f));
    // The template is chosen before the bot is made and before a behaviour is bound, as the
    // section is looked up at the start.
    character->SetAIXMLTemplate(index);
    AIBot& bot = rig.AddBot(character);
    LoggingBehaviour behaviour(&rig.rig.ai, "b", log);

    struct Case {
        uint8_t mood;
        const AIIdleParams* expected;
    };
    const Case cases[] = {
        {AIBot::kHLCalm, parameters.GetTemplate(index).moods[AIMOOD_CALM].idle.get()},
        {AIBot::kHLNervous, parameters.GetTemplate(0).moods[AIMOOD_NERVOUS].idle.get()},
        {AIBot::kHLScript, parameters.GetTemplate(0).moods[AIMOOD_SCRIPT].idle.get()},
    };
    for (const Case& c : cases) {
        // The mood is set before binding because the section is fetched in Start. Unbinding at the
        // end of each round makes the next one fetch it again.
        bot.SetHLState(c.mood);
        bot.SetBehaviour(&behaviour, 0);
        EXPECT_EQ(behaviour.section, c.expected) << int(c.mood);
        bot.SetBehaviour(nullptr, 0);
    }
    // Without this, a missing section in the file could pass the comparison above as null against
    // null.
    EXPECT_NE(cases[0].expected, nullptr);
    EXPECT_FLOAT_EQ(cases[0].expected->wait_min_time, 7.0f);
}

TEST_F(BehaviourBaseTest, ATypeWithoutClassLeavesTheBotUnboundAndTheOldBehaviourFree)
{
    AIBot& bot = rig.AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
    LoggingBehaviour behaviour(&rig.rig.ai, "b", log);
    bot.SetBehaviour(&behaviour, 0);

    // The old behaviour is stopped although nothing replaces it. No object is added to the pool,
    // and the two commands are dropped.
    rig.rig.ai.SetBehaviour(&bot, AIBT_CLOSE_COMBAT, 0x40, AIBC_MOVE_RUN);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(behaviour.GetBot(), nullptr);
    EXPECT_EQ(rig.rig.ai.GetBehaviourPoolSize(), 0);
    EXPECT_EQ(bot.GetFeedback(), AIFM_NO_BEHAVIOUR);
    EXPECT_EQ(log, (std::vector<std::string>{"b.start", "b.stop"})) << "no parameter reaches anything";
}

TEST_F(BehaviourBaseTest, TheBaseRecordIsStatusAndElapsedTimeAndRejectsAnUnknownStatus)
{
    AIBot& bot = rig.AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
    LoggingBehaviour behaviour(&rig.rig.ai, "b", log);
    bot.SetBehaviour(&behaviour, 0);
    // Called directly, so exactly 0.75 s are counted, with no world step adding to them.
    behaviour.AdvanceTime(0.75f);

    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return behaviour.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // One byte of status and a four-byte float. The records of the derived behaviours begin with
    // these 5 bytes.
    ASSERT_EQ(saved.data.size(), 5u);
    EXPECT_EQ(saved.data[0], AIBS_RUNNING);
    float elapsed = 0.0f;
    // The float starts at byte 1, which is not aligned, so it is copied out and not read through a
    // pointer.
    std::memcpy(&elapsed, &saved.data[1], sizeof elapsed);
    EXPECT_FLOAT_EQ(elapsed, 0.75f);

    // Never started, so the running status below can only come from the record.
    LoggingBehaviour other(&rig.rig.ai, "o", log);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return other.LoadState(s); }));
    EXPECT_EQ(other.GetStatus(), AIBS_RUNNING);
    EXPECT_EQ(SavePart([&](scStream& s) { return other.SaveState(s); }).data, saved.data);

    std::vector<uint8_t> bad = saved.data;
    // 4 is not an accepted status, and the load must fail although the length is right.
    bad[0] = 4;
    EXPECT_FALSE(LoadPart(saved, bad, [&](scStream& s) { return other.LoadState(s); }));
    // Three bytes hold the status and only half of the float.
    const std::vector<uint8_t> short_record(saved.data.begin(), saved.data.begin() + 3);
    EXPECT_FALSE(LoadPart(saved, short_record, [&](scStream& s) { return other.LoadState(s); }));
    bot.SetBehaviour(nullptr, 0);
}

}  // namespace
}  // namespace tvk::test
