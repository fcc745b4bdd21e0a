// AI parameter sets built from files: set 0's defaults, ranges by difficulty, which sections a
// file makes and where, the value types of the keys, hit reactions, repeated elements, and the
// fall-back to set 0 for missing sections and indices.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "ai/behaviour/AIParameterKeys.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/AIParameterFiles.h"
#include "foundation/CRC32.h"

namespace tvk::test {
namespace {

// The name lookups come first, then the sets built from inline XML. Those tests turn text into a
// document, give it to AddTemplate with a difficulty, and use the returned index with GetTemplate
// or GetSection to inspect the records. Set 0 exists from construction and holds the defaults, so
// many expected numbers are simply what a key keeps when the file leaves it out or gives an
// unreadable value. A mood holds its sections through pointers that stay null when the file names
// none, and GetSection is the reader that fills such gaps from set 0.
TEST(AIParameterNamesTest, StagesMovementsAndModulesByName)
{
    // Names count stages from one and numbers from zero, so stage9 is 8. STAGE0 and null are not
    // stages and give the fall-back 2, the same number as stage3 would by this count.
    EXPECT_EQ(StageFromName("stage9"), 8);
    EXPECT_EQ(StageFromName("STAGE1"), 0);
    EXPECT_EQ(StageFromName("STAGE0"), 2);
    EXPECT_EQ(StageFromName(nullptr), 2);
    EXPECT_EQ(MovementFromName("run"), 2);
    EXPECT_EQ(MovementFromName("Walk"), 1);
    // The numbered movements start at 3, since movement_0 reads as 3 further down, which makes
    // movement_9 12.
    EXPECT_EQ(MovementFromName("movement_9"), 12);
    // An unknown movement gives 2, the number of run, so a caller cannot tell the two apart.
    EXPECT_EQ(MovementFromName("crawl"), 2);
    struct Case {
        const char* name;
        uint32_t number;
    } const modules[] = {
        {"Script", 127},           {"HardScript", 128},       {"CommonCalm", 1},          {"CommonNervous", 2},
        {"CommonAlerted", 3},      {"Stand", 4},              {"AnimalDeerCalm", 5},      {"AnimalDeerNervous", 6},
        {"AnimalDeerAlerted", 7},  {"AnimalPack", 8},         {"AnimalPredatorCalm", 9},  {"AnimalPredatorNervous", 10},
        {"AnimalPredatorAlerted", 11}, {"AnimalRangedAlerted", 12}, {"AnimalATA", 13}, {"AnimalBoss", 14},
        {"AnimalAmbush", 15},      {"AnimalBossHyena", 16},   {"AnimalBossSimple", 17},
    };
    // Each pair is checked in both directions, so a module added to only one of the two lookups
    // fails here once it has a row.
    for (const Case& c : modules) {
        EXPECT_EQ(HLModuleFromName(c.name), c.number) << c.name;
        EXPECT_STREQ(HLModuleName(int32_t(c.number)), c.name);
    }
    EXPECT_EQ(HLModuleFromName("animalpack"), 8u) << "names compare without case";
    EXPECT_EQ(HLModuleFromName("None"), 0u);
    EXPECT_EQ(HLModuleFromName(nullptr), 0u);
    EXPECT_STREQ(HLModuleName(0), "None");
    // The numbers run from 1 to 17 and go on at 127 for the script modules. 18 is the first in the
    // gap and must not reach past the names.
    EXPECT_STREQ(HLModuleName(18), "None");
}

TEST(AIXMLParametersTest, SetZeroHasEverySectionInEveryMoodWithTheDefaults)
{
    AIXMLParameters parameters;
    ASSERT_EQ(parameters.GetCount(), 1);
    AIXMLTemplateParams& set = parameters.GetTemplate(0);
    EXPECT_EQ(set.name, "");
    EXPECT_EQ(set.difficulty, 4);
    for (AIMoodParams& mood : set.moods) {
        EXPECT_EQ(mood.module_type, 0);
        // find gives the mood's record for one section, so walking AISections covers every section
        // in that table. A null in set 0 would leave GetSection nothing to fall back to.
        for (const AISectionDef& section : AISections()) EXPECT_NE(section.find(mood), nullptr) << section.name;
    }
    const AIMoodParams& calm = set.moods[AIMOOD_CALM];
    EXPECT_FLOAT_EQ(calm.path->turn_speed, 6.28f);
    EXPECT_EQ(calm.path->use_look_at, AI3BOOL_UNKNOWN);
    EXPECT_EQ(calm.idle->anim_turn_left90, "");
    EXPECT_EQ(calm.idle->anim_turn_left90_id, -1);
    // Index 2 is the last of the three reactions, which shows that the defaults fill the whole
    // array and not just its start.
    EXPECT_EQ(calm.close_fight_animal->on_hit[2].attack, 0u);
    EXPECT_FLOAT_EQ(calm.close_fight_animal->on_hit[2].defense_mode, 34.0f);
    EXPECT_EQ(calm.animal_predator_alerted->allow_multiple_attackers, 999);
    EXPECT_EQ(calm.close_fight_special->moving_anim_stage, 2);
    EXPECT_EQ(calm.animal_ambush->unused, 0u);
    EXPECT_FLOAT_EQ(set.main.visual_cone, 90.0f);
    EXPECT_EQ(set.main.default_stage, 2);
    EXPECT_EQ(set.main.default_movement, 2);
    EXPECT_TRUE(set.main.variable_speed);
    EXPECT_FLOAT_EQ(set.main.play_sound_distance, -1.0f);
}

TEST(AIXMLParametersTest, RangesAreReadAtTheCharactersDifficulty)
{
    // A range a;b at difficulty d reads as a + (b - a) * d / 8. So "4;8" at 4 is 4 + 4 * 4 / 8 =
    // 6, and the falling "8;4" at 2 is 8 - 4 * 2 / 8 = 7.
    struct Case {
        // Text after a single number is ignored, and a space may follow the semicolon but not
        // precede it. Once there is a semicolon, both halves must read: "4;x" keeps the default 20
        // and does not settle for 4.
        const char* text;
        int32_t difficulty;
        float expected;  // noise_range_nervous, 20 by default
    } const cases[] = {
        {"4;8", 0, 4.0f},   {"4;8", 4, 6.0f},     {"4;8", 8, 8.0f},   {"5", 0, 5.0f},      {"5", 8, 5.0f},
        {"8;4", 2, 7.0f},   {"4; 8", 4, 6.0f},    {"5abc", 4, 5.0f},  {"abc", 4, 20.0f},   {"4;", 4, 20.0f},
        {"4 ;8", 4, 20.0f}, {"4;x", 4, 20.0f},    {"", 4, 20.0f},     {"1e999", 4, 20.0f}, {"4;1e999", 4, 20.0f},
    };
    AIXMLParameters parameters;
    for (const Case& c : cases) {
        const auto file = AIParameterDocument(std::string("<main noise_range_nervous=\"") + c.text + "\"/>");
        const int32_t index = parameters.AddTemplate(file.get(), "ai\\ranges.xml", c.difficulty);
        // All the cases share one name and one list, and each call still appends a set: sets are
        // not merged by name.
        ASSERT_EQ(index, parameters.GetCount() - 1);
        const AIXMLTemplateParams& set = parameters.GetTemplate(index);
        EXPECT_FLOAT_EQ(set.main.noise_range_nervous, c.expected) << c.text << " at " << c.difficulty;
        EXPECT_EQ(set.difficulty, c.difficulty);
        EXPECT_EQ(set.name, "ai\\ranges.xml");
    }
}

TEST(AIXMLParametersTest, AFileSetHoldsOnlyTheSectionsItNames)
{
    AIXMLParameters parameters;
    const auto file = AIParameterDocument(R"(
        <behaviour_calm module="AnimalDeerCalm" random_path_min_time="7" idle_max_time="2;6">
            <idle wait_min_time="4" anim_turn_left90="turn_l"/>
            <random_path turn_speed="3"/>
            <unknown_section turn_speed="1"/>
        </behaviour_calm>
        <behaviour_nervous module="animaldeernervous"/>
        <behaviour_alerted module="NoSuchModule"><path turn_speed="1"/></behaviour_alerted>
        <Behaviour_Calm module="AnimalPack"/>
        <behaviour_script><path turn_speed="9"/></behaviour_script>
        <behaviour_hard_script module="AnimalPack"/>)");
    // At difficulty 4 a range reads as its middle, so idle_max_time="2;6" becomes 4.
    const int32_t index = parameters.AddTemplate(file.get(), "ai\\deer.xml", 4);
    const AIXMLTemplateParams& set = parameters.GetTemplate(index);

    const AIMoodParams& calm = set.moods[AIMOOD_CALM];
    EXPECT_EQ(calm.module_type, AIHL_ANIMAL_DEER_CALM);
    ASSERT_NE(calm.animal_deer_calm, nullptr);
    EXPECT_FLOAT_EQ(calm.animal_deer_calm->random_path_min_time, 7.0f);
    // The element gives only the minimum, so the maximum keeps its default 9. Module keys are read
    // from the mood element's own attributes, not from a child.
    EXPECT_FLOAT_EQ(calm.animal_deer_calm->random_path_max_time, 9.0f);
    EXPECT_FLOAT_EQ(calm.animal_deer_calm->idle_max_time, 4.0f);
    ASSERT_NE(calm.idle, nullptr);
    EXPECT_FLOAT_EQ(calm.idle->wait_min_time, 4.0f);
    EXPECT_FLOAT_EQ(calm.idle->wait_max_time, 2.0f);
    EXPECT_EQ(calm.idle->anim_turn_left90, "turn_l");
    EXPECT_EQ(calm.idle->anim_turn_left90_id, -1);
    ASSERT_NE(calm.random_path, nullptr);
    EXPECT_EQ(calm.path, nullptr);
    // Had Behaviour_Calm been taken for the calm mood, its AnimalPack module would have filled
    // this slot.
    EXPECT_EQ(calm.animal_pack, nullptr) << "element names compare exactly";
    EXPECT_EQ(calm.animal_predator_calm, nullptr);

    // The file writes this module in lower case: module names ignore case, unlike the element
    // names around them.
    EXPECT_EQ(set.moods[AIMOOD_NERVOUS].module_type, AIHL_ANIMAL_DEER_NERVOUS);
    EXPECT_EQ(set.moods[AIMOOD_ALERTED].module_type, 0) << "an unknown module ends the mood's reading";
    EXPECT_EQ(set.moods[AIMOOD_ALERTED].path, nullptr);
    // The script element has no module attribute, yet its mood gets its module and its child
    // sections are read.
    EXPECT_EQ(set.moods[AIMOOD_SCRIPT].module_type, AIHL_SCRIPT);
    ASSERT_NE(set.moods[AIMOOD_SCRIPT].path, nullptr);
    EXPECT_FLOAT_EQ(set.moods[AIMOOD_SCRIPT].path->turn_speed, 9.0f);
    EXPECT_EQ(set.moods[AIMOOD_HARD_SCRIPT].module_type, AIHL_HARD_SCRIPT) << "the script moods run fixed modules";
    EXPECT_EQ(set.moods[AIMOOD_HARD_SCRIPT].animal_pack, nullptr);

    // Readers fall back to set 0's section of the same mood.
    EXPECT_EQ(parameters.GetSection(index, AIMOOD_CALM, &AIMoodParams::idle), calm.idle.get());
    // Calm has no path of its own, so the pointer must be set 0's very record and not a copy with
    // equal values.
    EXPECT_EQ(parameters.GetSection(index, AIMOOD_CALM, &AIMoodParams::path),
              parameters.GetTemplate(0).moods[AIMOOD_CALM].path.get());
    // AIMOOD_COUNT is one past the last mood. A bad mood gives null, whereas a bad set index falls
    // back to set 0, so callers must keep the mood in range themselves.
    EXPECT_EQ(parameters.GetSection(index, AIMOOD_COUNT, &AIMoodParams::path), nullptr);
}

TEST(AIXMLParametersTest, EachModuleFillsItsOwnSlotFromTheMoodElement)
{
    struct Case {
        const char* module;
        // Modules with null here are valid and set module_type, but have no record and so no keys
        // on the mood element.
        const char* section;  // the slot filled, null for none
    } const cases[] = {
        {"AnimalDeerCalm", "AnimalDeerCalm"},
        {"AnimalPredatorCalm", "AnimalPredatorCalm"},
        {"AnimalPredatorNervous", "AnimalPredatorNervous"},
        {"AnimalPredatorAlerted", "AnimalPredatorAlerted"},
        {"AnimalRangedAlerted", "AnimalRangedAlerted"},
        {"AnimalPack", "AnimalPack"},
        {"AnimalATA", "AnimalATA"},
        {"AnimalAmbush", "AnimalAmbush"},
        {"AnimalBoss", "AnimalBoss"},
        {"AnimalBossHyena", "AnimalBossHyena"},
        {"AnimalBossSimple", "AnimalBossSimple"},
        {"AnimalDeerNervous", nullptr},
        {"CommonCalm", nullptr},
        {"Stand", nullptr},
    };
    AIXMLParameters parameters;
    for (const Case& c : cases) {
        // Every module is put in the nervous mood, including those named for calm or alerted: the
        // slot depends on the module and not on the mood it stands in.
        const auto file = AIParameterDocument(std::string("<behaviour_nervous module=\"") + c.module + "\"/>");
        AIMoodParams& mood = parameters.GetTemplate(parameters.AddTemplate(file.get(), "m", 4)).moods[AIMOOD_NERVOUS];
        EXPECT_EQ(mood.module_type, HLModuleFromName(c.module));
        // Checking the whole table, and not just the expected slot, also catches a module that
        // fills a second one.
        for (const AISectionDef& section : AISections()) {
            const bool expected = c.section && std::strcmp(section.name, c.section) == 0;
            EXPECT_EQ(section.find(mood) != nullptr, expected) << c.module << ": " << section.name;
        }
    }
}

TEST(AIXMLParametersTest, KeysReadByTheirTypes)
{
    AIXMLParameters parameters;
    const auto file = AIParameterDocument(R"(
        <main default_stage="stage9" default_movement="walk" variable_speed="yes"/>
        <behaviour_alerted module="AnimalPredatorAlerted" hit_run_away_anim_stage="0x10"
            allow_multiple_attackers="0x10" max_flee_count="99999999999" run_and_attack="TRUE">
            <path use_look_at="true" deflections_allowed="False"/>
            <random_path use_look_at="no"/>
            <close_fight_special moving_anim_stage="STAGE0" moving_anim_type="movement_0" moving_range="3;9"/>
            <circling_animal anim_stage="Stage5" anim_turn="circle_turn" flock="false"/>
        </behaviour_alerted>
        <behaviour_calm module="AnimalBoss" max_attacking_time="2;6" hits_for_attack="-2147483649"
            max_attacks_in_row="-2147483648"/>)");
    // Difficulty 8 picks the upper end of a range, which makes it easy to tell ranged keys from
    // plain ones: a plain float keeps the first number.
    const AIXMLTemplateParams& set = parameters.GetTemplate(parameters.AddTemplate(file.get(), "t", 8));
    EXPECT_EQ(set.main.default_stage, 8);
    EXPECT_EQ(set.main.default_movement, 1);
    EXPECT_FALSE(set.main.variable_speed) << "only \"true\" is true";

    const AIMoodParams& alerted = set.moods[AIMOOD_ALERTED];
    EXPECT_EQ(alerted.animal_predator_alerted->hit_run_away_anim_stage, 16) << "read as %i";
    // %d stops at the x of "0x10" and yields 0, which counts as a successful read and replaces the
    // default 999.
    EXPECT_EQ(alerted.animal_predator_alerted->allow_multiple_attackers, 0) << "read as %d";
    EXPECT_EQ(alerted.animal_predator_alerted->max_flee_count, 1) << "a number past 32 bits keeps the default";
    EXPECT_TRUE(alerted.animal_predator_alerted->run_and_attack);
    EXPECT_EQ(alerted.path->use_look_at, AI3BOOL_TRUE);
    EXPECT_FALSE(alerted.path->deflections_allowed);
    // In a file, any text other than the known words may end up as a value: "no" reads as false
    // here, while a script's unknown word is refused.
    EXPECT_EQ(alerted.random_path->use_look_at, AI3BOOL_FALSE);
    EXPECT_EQ(alerted.close_fight_special->moving_anim_stage, 2);
    // movement_0 is the first numbered movement, 3. In a file this key takes a movement name,
    // while scripts must give the number.
    EXPECT_EQ(alerted.close_fight_special->moving_anim_type, 3);
    EXPECT_FLOAT_EQ(alerted.close_fight_special->moving_range, 3.0f) << "a plain float takes no range";
    EXPECT_EQ(alerted.circling_animal->anim_stage, 4);
    EXPECT_EQ(alerted.circling_animal->anim_turn, "circle_turn");
    EXPECT_FALSE(alerted.circling_animal->flock);

    const AIAnimalBossParams& boss = *set.moods[AIMOOD_CALM].animal_boss;
    // "2;6" would be 6 at difficulty 8 if this key took ranges. It is a plain float, so reading
    // ends at the semicolon.
    EXPECT_FLOAT_EQ(boss.max_attacking_time, 2.0f);
    // -2147483649 is one below the smallest 32-bit integer, so the default 3 stays. The next key
    // holds exactly the smallest and is accepted.
    EXPECT_EQ(boss.hits_for_attack, 3);
    EXPECT_EQ(boss.max_attacks_in_row, INT32_MIN);
}

TEST(AIXMLParametersTest, TheFirstThreeHitReactionsAreReadInFileOrder)
{
    AIXMLParameters parameters;
    const auto file = AIParameterDocument(R"(
        <behaviour_alerted module="AnimalPack">
            <close_fight_animal turn_speed="1;3" defense_respawn_animation="respawn">
                <on_hit attack="bite" no_action="10;20" fall_action="5"/>
                <on_hit defense_mode="1"/>
                <other attack="claw"/>
                <on_hit attack="claw"/>
                <on_hit attack="tail" no_action="99"/>
            </close_fight_animal>
        </behaviour_alerted>)");
    // The reference points into the set that parameters owns, so parameters has to outlive the
    // checks.
    const AICloseFightAnimalParams& fight =
        *parameters.GetTemplate(parameters.AddTemplate(file.get(), "t", 4)).moods[AIMOOD_ALERTED].close_fight_animal;
    EXPECT_FLOAT_EQ(fight.turn_speed, 2.0f);
    EXPECT_EQ(fight.defense_respawn_animation, "respawn");
    EXPECT_EQ(fight.defense_respawn_animation_id, -1);
    EXPECT_EQ(fight.on_hit[0].attack, CalcStringCRC32("bite"));
    // "10;20" at difficulty 4 is 10 + 10 * 4 / 8 = 15, so reactions take ranges as their section
    // does.
    EXPECT_FLOAT_EQ(fight.on_hit[0].no_action, 15.0f);
    EXPECT_FLOAT_EQ(fight.on_hit[0].fall_action, 5.0f);
    EXPECT_FLOAT_EQ(fight.on_hit[0].defense_mode, 34.0f);
    // A reaction without an attack name stores 0 but still takes its place, so the third on_hit
    // lands in slot 2 and not here.
    EXPECT_EQ(fight.on_hit[1].attack, 0u);
    EXPECT_FLOAT_EQ(fight.on_hit[1].defense_mode, 1.0f);
    // The element named other lies between the reactions and uses up no slot, although it has an
    // attack attribute too.
    EXPECT_EQ(fight.on_hit[2].attack, CalcStringCRC32("claw"));
    EXPECT_FLOAT_EQ(fight.on_hit[2].no_action, 33.0f) << "the fourth reaction is ignored";
}

// The later element's values and sections replace the earlier's; the records they replace are
// freed (the sanitizer builds see a leak otherwise).
TEST(AIXMLParametersTest, AnElementGivenTwiceReplacesWhatTheFirstGave)
{
    AIXMLParameters parameters;
    const auto file = AIParameterDocument(R"(
        <main visual_cone="50" tilt_time_dec="2"/>
        <behaviour_calm module="AnimalPack" attack_range="7">
            <path turn_speed="1"/>
            <idle wait_min_time="5" anim_turn_left90="first"/>
            <path turn_speed="2"/>
        </behaviour_calm>
        <main visual_cone="60"/>
        <behaviour_calm module="AnimalPack" aggression_range="9">
            <idle anim_turn_right90="second"/>
        </behaviour_calm>)");
    const AIXMLTemplateParams& set = parameters.GetTemplate(parameters.AddTemplate(file.get(), "t", 4));
    EXPECT_FLOAT_EQ(set.main.visual_cone, 60.0f);
    EXPECT_FLOAT_EQ(set.main.tilt_time_dec, 2.0f) << "a main element only changes what it gives";
    const AIMoodParams& calm = set.moods[AIMOOD_CALM];
    // The second calm element starts a new AnimalPack record, so the 7 from the first is lost and
    // the default 3 is back.
    EXPECT_FLOAT_EQ(calm.animal_pack->attack_range, 3.0f) << "a fresh module record";
    EXPECT_FLOAT_EQ(calm.animal_pack->aggression_range, 9.0f);
    // Two rules meet here. The second path inside the first calm element wins over the first one,
    // and the later calm element, which names no path, leaves that section in place.
    EXPECT_FLOAT_EQ(calm.path->turn_speed, 2.0f);
    // A repeated section is replaced whole, not merged: the new idle gives only the right turn, so
    // the left turn and wait_min_time go back to their defaults.
    EXPECT_EQ(calm.idle->anim_turn_left90, "");
    EXPECT_EQ(calm.idle->anim_turn_right90, "second");
    EXPECT_FLOAT_EQ(calm.idle->wait_min_time, 1.0f);
}

TEST(AIXMLParametersTest, IndicesOutsideTheListReadSetZero)
{
    AIXMLParameters parameters;
    const auto file =
        AIParameterDocument(R"(<behaviour_calm module="CommonCalm"><path turn_speed="3"/></behaviour_calm>)");
    const int32_t index = parameters.AddTemplate(file.get(), "t", 4);
    ASSERT_EQ(index, 1);
    const AIXMLTemplateParams* zero = &parameters.GetTemplate(0);
    // The list holds indices 0 and 1, so 2 is the first past its end. Negative values matter
    // because AddTemplate answers -1 when it makes no set.
    for (int32_t outside : {-1, -100, 2, 1000}) {
        // Addresses are compared, so a copy of the defaults would not pass.
        EXPECT_EQ(&parameters.GetTemplate(outside), zero) << outside;
        EXPECT_EQ(parameters.GetSection(outside, AIMOOD_CALM, &AIMoodParams::path),
                  zero->moods[AIMOOD_CALM].path.get());
    }
    EXPECT_FLOAT_EQ(parameters.GetSection(index, AIMOOD_CALM, &AIMoodParams::path)->turn_speed, 3.0f);
}

TEST(AIXMLParametersTest, ANullFileMakesNoSet)
{
    AIXMLParameters parameters;
    // The -1 can be handed straight to GetTemplate or GetSection, which then read set 0.
    EXPECT_EQ(parameters.AddTemplate(nullptr, "ai\\missing.xml", 4), -1);
    EXPECT_EQ(parameters.GetCount(), 1);
    const auto empty = AIParameterDocument("<!-- nothing -->");
    EXPECT_EQ(parameters.AddTemplate(empty.get(), nullptr, 4), 1) << "an empty file is a set of defaults";
    EXPECT_EQ(parameters.GetTemplate(1).name, "");
    // The set's sections are null, not filled with defaults. Code that follows the pointer
    // directly must check it, while GetSection gives set 0's record.
    EXPECT_EQ(parameters.GetTemplate(1).moods[AIMOOD_CALM].path, nullptr);
}

// Behaviours may read the ambush record's bytes: they are zero however the record was allocated.
TEST(AIXMLParametersTest, TheAmbushRecordReadsAsZero)
{
    // Placement new needs storage aligned for the type, which a plain byte array does not promise.
    alignas(AIAnimalAmbushParams) unsigned char storage[sizeof(AIAnimalAmbushParams)];
    // The filler makes a missing initialiser visible. new without parentheses leaves such a member
    // as it finds it, so a zero afterwards must come from the type itself.
    std::memset(storage, 0xAB, sizeof(storage));
    auto* record = new (storage) AIAnimalAmbushParams;
    EXPECT_EQ(record->unused, 0u);
    // The storage is a local array, so the destructor is called by hand and nothing is deleted.
    record->~AIAnimalAmbushParams();

    AIXMLParameters parameters;
    const auto file = AIParameterDocument(R"(<behaviour_alerted module="AnimalAmbush" unused="5"/>)");
    const AIMoodParams& mood = parameters.GetTemplate(parameters.AddTemplate(file.get(), "t", 4)).moods[AIMOOD_ALERTED];
    ASSERT_NE(mood.animal_ambush, nullptr);
    EXPECT_EQ(mood.animal_ambush->unused, 0u) << "the record has no keys";
}

TEST(AIXMLParametersTest, TheGlobalInstanceStartsAgainAfterAReset)
{
    // The instance is shared by the whole test program, so sets left by an earlier test would
    // spoil the counts.
    AIXMLParameters::ResetGlobal();
    AIXMLParameters& first = AIXMLParameters::Global();
    EXPECT_EQ(first.GetCount(), 1);
    const auto file = AIParameterDocument("<main/>");
    EXPECT_EQ(first.AddTemplate(file.get(), "t", 4), 1);
    EXPECT_EQ(&AIXMLParameters::Global(), &first);
    // The reference first is not used after this. The count of 1 below shows that the added set is
    // gone and set 0 is there again.
    AIXMLParameters::ResetGlobal();
    EXPECT_EQ(AIXMLParameters::Global().GetCount(), 1);
    // Leaves no state of this test behind for those that run after it.
    AIXMLParameters::ResetGlobal();
}

}  // namespace
}  // namespace tvk::test
