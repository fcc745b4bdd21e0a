// Scripts' changes of AI parameters by dotted name: the result codes, which record a name reaches
// (main values, child sections, the mood module's keys under their script names), the strict value
// conversions, and names of any length.
#include <gtest/gtest.h>

#include <string>

#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/AIParameterFiles.h"

namespace tvk::test {
namespace {

// These tests start from one set parsed from a small inline document and change it through Set,
// then compare the returned code or the field behind the name. The fixture is built afresh for
// each test, but within a test the changes add up, because the calls work on the same set.
// Expected values are therefore the document's, a default where the document gives none, or what
// an earlier call in the same test wrote.
class AIParametersScriptTest : public ::testing::Test {
protected:
    AIParametersScriptTest()
    {
        // Calm gets path, idle and an empty close_fight_special, while nervous and alerted get no
        // child sections. The cases below rely on these gaps, so adding a section here can turn an
        // expected AIXP_NO_SECTION into AIXP_DONE.
        const auto file = AIParameterDocument(R"(
            <behaviour_calm module="AnimalDeerCalm">
                <path turn_speed="1"/>
                <idle anim_turn_left90="turn"/>
                <close_fight_special/>
            </behaviour_calm>
            <behaviour_nervous module="CommonNervous"/>
            <behaviour_alerted module="AnimalRangedAlerted"/>
            <behaviour_script module="AnimalBoss"/>)");
        // AddTemplate gives an index, and GetTemplate turns an index outside the list into set 0.
        // If loading failed here, the tests would be altering the defaults, which the set 0 check
        // in AChangeReachesTheFieldItNames would show.
        set = &parameters.GetTemplate(parameters.AddTemplate(file.get(), "ai\\t.xml", 4));
    }

    // The name is a std::string so that tests can build long ones. A null name cannot pass through
    // it, so the null test calls SetXMLParameter directly.
    AIXMLParamResult Set(const std::string& name, const char* value)
    {
        return AIXMLParameters::SetXMLParameter(set, name.c_str(), value);
    }

    AIXMLParameters parameters;
    // Points into parameters, which owns the set, so it is valid only while the fixture lives.
    AIXMLTemplateParams* set = nullptr;
};

TEST_F(AIParametersScriptTest, ResultCodesOfNamesAndValues)
{
    // Mood, section and key names are matched with case. A section missing from the file's set
    // gives AIXP_NO_SECTION even though set 0 has it: changes do not fall back as reads do. A key
    // directly under a mood needs a module with a record, so idle_min_time works for calm's
    // AnimalDeerCalm and not for nervous's CommonNervous.
    struct Case {
        const char* name;
        const char* value;
        AIXMLParamResult code;
    } const cases[] = {
        {"behaviour_calm", "1", AIXP_NO_DOT},
        {"path.turn_speed", "3", AIXP_UNKNOWN_MOOD},
        {"Behaviour_Calm.path.turn_speed", "3", AIXP_UNKNOWN_MOOD},
        {"behaviour_calm.path.turn_speed", "3", AIXP_DONE},
        {"behaviour_nervous.path.turn_speed", "3", AIXP_NO_SECTION},
        {"behaviour_calm.path.TURN_SPEED", "3", AIXP_UNKNOWN_KEY},
        {"behaviour_calm.path.turn_speed", "fast", AIXP_NOT_FLOAT},
        {"behaviour_calm.path.turn_speed", "1e999", AIXP_NOT_FLOAT},
        {"behaviour_calm.idle_min_time", "7", AIXP_DONE},
        {"behaviour_nervous.idle_min_time", "7", AIXP_UNKNOWN_KEY},
        {"behaviour_alerted.close_fight_range", "1", AIXP_UNKNOWN_KEY},
        {"behaviour_alerted.close_combat_range", "1", AIXP_DONE},
        {"behaviour_alerted.close_combat_switch_distance", "2", AIXP_DONE},
        {"behaviour_alerted.shooting_range", "4;8", AIXP_DONE},
        {"behaviour_script.very_low_health_percent", "1", AIXP_UNKNOWN_KEY},
        {"behaviour_script.attack_range", "1", AIXP_UNKNOWN_KEY},
        {"behaviour_calm.idle.anim_turn_left90", "other", AIXP_NOT_FROM_SCRIPT},
        {"behaviour_calm.idle.anim_turn_left90_id", "1", AIXP_UNKNOWN_KEY},
        {"main.variable_speed", "TRUE", AIXP_DONE},
        {"main.variable_speed", "yes", AIXP_NOT_BOOL},
        {"main.visual_cone", "120", AIXP_DONE},
        {"main.visual_cone", "wide", AIXP_NOT_FLOAT},
        {"main.no_such_key", "1", AIXP_UNKNOWN_KEY},
        {"main.default_stagex", "1", AIXP_UNKNOWN_KEY},
        {"main.", "1", AIXP_UNKNOWN_KEY},
        {"main.default_stage", "anything", AIXP_DONE},
        {"behaviour_calm.path.use_look_at", "Unknown", AIXP_DONE},
        {"behaviour_calm.path.use_look_at", "maybe", AIXP_NOT_BOOL3},
        {"behaviour_calm.path.deflections_allowed", "maybe", AIXP_NOT_BOOL},
        {"behaviour_calm.close_fight_special.moving_anim_stage", "0x7", AIXP_DONE},
        {"behaviour_calm.close_fight_special.moving_anim_stage", "STAGE2", AIXP_NOT_INT},
        {"behaviour_calm.close_fight_special.moving_anim_stage", "99999999999", AIXP_NOT_INT},
        {"behaviour_calm.siege_animal.range", "1", AIXP_NO_SECTION},
        {"behaviour_calm.on_hit.no_action", "1", AIXP_UNKNOWN_KEY},
    };
    // The cases run in order on one set, so later ones see earlier changes. Only codes are
    // compared here, which keeps the order harmless.
    for (const Case& c : cases) EXPECT_EQ(Set(c.name, c.value), c.code) << c.name << " = " << c.value;
}

TEST_F(AIParametersScriptTest, ANullArgumentChangesNothing)
{
    EXPECT_EQ(AIXMLParameters::SetXMLParameter(nullptr, "main.visual_cone", "1"), AIXP_NULL_ARGUMENT);
    EXPECT_EQ(AIXMLParameters::SetXMLParameter(set, nullptr, "1"), AIXP_NULL_ARGUMENT);
    EXPECT_EQ(AIXMLParameters::SetXMLParameter(set, "main.visual_cone", nullptr), AIXP_NULL_ARGUMENT);
    // Stage names have a fall-back even for null, so this key shows that a null value is refused
    // before any conversion.
    EXPECT_EQ(AIXMLParameters::SetXMLParameter(set, "main.default_stage", nullptr), AIXP_NULL_ARGUMENT);
    EXPECT_FLOAT_EQ(set->main.visual_cone, 90.0f);
}

TEST_F(AIParametersScriptTest, AChangeReachesTheFieldItNames)
{
    AIMoodParams& calm = set->moods[AIMOOD_CALM];
    EXPECT_EQ(Set("behaviour_calm.path.turn_speed", "3"), AIXP_DONE);
    EXPECT_FLOAT_EQ(calm.path->turn_speed, 3.0f);
    EXPECT_EQ(Set("behaviour_calm.idle_min_time", "7"), AIXP_DONE);
    EXPECT_FLOAT_EQ(calm.animal_deer_calm->idle_min_time, 7.0f);
    EXPECT_EQ(Set("behaviour_alerted.close_combat_range", "1.5"), AIXP_DONE);
    // The script name close_combat_range writes the field close_fight_range, and the field's own
    // name is unknown to scripts.
    EXPECT_FLOAT_EQ(set->moods[AIMOOD_ALERTED].animal_ranged_alerted->close_fight_range, 1.5f);
    EXPECT_EQ(Set("behaviour_alerted.shooting_range", "4;8"), AIXP_DONE);
    // Reading stops at the semicolon. A ranged file value "4;8" would blend to 6 at this set's
    // difficulty of 4.
    EXPECT_FLOAT_EQ(set->moods[AIMOOD_ALERTED].animal_ranged_alerted->shooting_range, 4.0f) << "one number";
    EXPECT_EQ(Set("main.variable_speed", "FALSE"), AIXP_DONE);
    EXPECT_FALSE(set->main.variable_speed);
    EXPECT_EQ(Set("behaviour_calm.path.use_look_at", "true"), AIXP_DONE);
    EXPECT_EQ(calm.path->use_look_at, AI3BOOL_TRUE);
    EXPECT_EQ(Set("behaviour_calm.path.use_look_at", "UNKNOWN"), AIXP_DONE);
    // The value was true just before, so this shows that unknown can be set again and is not
    // merely the untouched default.
    EXPECT_EQ(calm.path->use_look_at, AI3BOOL_UNKNOWN);
    EXPECT_EQ(Set("behaviour_calm.close_fight_special.moving_anim_type", "0x7"), AIXP_DONE);
    EXPECT_EQ(calm.close_fight_special->moving_anim_type, 7) << "a script sets the number";
    EXPECT_EQ(Set("main.default_stage", "stage5"), AIXP_DONE);
    // Stage names count from one and the stored number from zero, so stage5 is 4.
    EXPECT_EQ(set->main.default_stage, 4);
    EXPECT_EQ(Set("main.default_stage", "whatever"), AIXP_DONE);
    // An unrecognised stage name still answers AIXP_DONE and stores the fall-back 2 over the 4, so
    // the code does not prove that the name was known.
    EXPECT_EQ(set->main.default_stage, 2);
    EXPECT_EQ(Set("main.default_movement", "walk"), AIXP_DONE);
    EXPECT_EQ(set->main.default_movement, 1);
    EXPECT_FLOAT_EQ(parameters.GetTemplate(0).moods[AIMOOD_CALM].path->turn_speed, 6.28f) << "set 0 untouched";
}

TEST_F(AIParametersScriptTest, AFailedChangeLeavesTheValue)
{
    AIMoodParams& calm = set->moods[AIMOOD_CALM];
    EXPECT_EQ(Set("behaviour_calm.path.turn_speed", "1e999"), AIXP_NOT_FLOAT);
    EXPECT_EQ(Set("behaviour_calm.path.turn_speed", "x"), AIXP_NOT_FLOAT);
    // 1 is the document's value, not the default 6.28, so a refused change neither writes nor
    // resets the field.
    EXPECT_FLOAT_EQ(calm.path->turn_speed, 1.0f);
    EXPECT_EQ(Set("behaviour_calm.close_fight_special.moving_anim_stage", "-99999999999"), AIXP_NOT_INT);
    // The document leaves this key out, so the default 2 must survive a number below the 32-bit
    // range.
    EXPECT_EQ(calm.close_fight_special->moving_anim_stage, 2);
    EXPECT_EQ(Set("main.variable_speed", "1"), AIXP_NOT_BOOL);
    EXPECT_TRUE(set->main.variable_speed);
    EXPECT_EQ(Set("behaviour_calm.path.use_look_at", "1"), AIXP_NOT_BOOL3);
    EXPECT_EQ(calm.path->use_look_at, AI3BOOL_UNKNOWN);
    EXPECT_EQ(Set("behaviour_calm.idle.anim_turn_left90", "other"), AIXP_NOT_FROM_SCRIPT);
    EXPECT_EQ(calm.idle->anim_turn_left90, "turn");
}

// Names longer than any fixed buffer are looked up whole: they match nothing and harm nothing.
TEST_F(AIParametersScriptTest, LongNamesAreUnknownNotTruncated)
{
    const std::string long_mood = "behaviour_calm" + std::string(600, 'x');
    EXPECT_EQ(Set(long_mood + ".path.turn_speed", "3"), AIXP_UNKNOWN_MOOD);
    // Cut at the length of the real key, this name would match idle_min_time and the change would
    // go through.
    const std::string long_key = "behaviour_calm.idle_min_time" + std::string(600, 'x');
    EXPECT_EQ(Set(long_key, "3"), AIXP_UNKNOWN_KEY);
    // A run of dots after a valid mood is answered as an unknown key, not as a missing section.
    EXPECT_EQ(Set("behaviour_calm." + std::string(2000, '.'), "3"), AIXP_UNKNOWN_KEY);
    EXPECT_EQ(Set("main." + std::string(1000, 'y'), "3"), AIXP_UNKNOWN_KEY);
    EXPECT_FLOAT_EQ(set->moods[AIMOOD_CALM].animal_deer_calm->idle_min_time, 3.0f);
}

}  // namespace
}  // namespace tvk::test
