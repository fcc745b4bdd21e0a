// The AI's shared special animations: what Init loads through which controller, the close-fight
// steps that exist, the templates' names resolved once, and the category table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/behaviour/AIParameterSections.h"
#include "ai/behaviour/AISpecialAnimationManager.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "support/AnimFixture.h"

namespace tvk::test {
namespace {

// A controller whose special animations are the files it is given: each loads as its index in
// the list plus the special base, any other name fails; every request is recorded.
class SpecialFilesController : public csControllerActor {
public:
    explicit SpecialFilesController(std::vector<std::string> files) : m_files(std::move(files)) {}
    float GetMovementSpeed(int32_t, int32_t, int32_t) const override { return 0.0f; }
    int32_t LoadSpecialAnim(const char* name) override
    {
        // Recorded before the search, so a name that fails to load still counts as a request; the
        // tests rely on this to see retries.
        requests.emplace_back(name);
        // The first match wins and the comparison is exact, case included. With SharedFiles,
        // Step(5) sits at index 5 and loads as 0x10005.
        for (size_t i = 0; i < m_files.size(); ++i)
            if (m_files[i] == name) return 0x10000 + int32_t(i);
        return -1;
    }
    std::vector<std::string> requests;

private:
    std::vector<std::string> m_files;
};

// Step(2) gives "Animations\close_fight\CW_CF_step2.ANI".
std::string Step(int i) { return "Animations\\close_fight\\CW_CF_step" + std::to_string(i) + ".ANI"; }

std::vector<std::string> SharedFiles()
{
    // The order fixes the ids the tests expect: turns 0x10000 and 0x10001, side steps 0x10002 and
    // 0x10003, then steps 2, 5 and 9 as 0x10004 to 0x10006. Reordering or inserting a file shifts
    // them.
    return {AISpecialAnimationManager::kTurnLeft45File, AISpecialAnimationManager::kTurnRight45File,
            AISpecialAnimationManager::kSidestepLeftFile, AISpecialAnimationManager::kSidestepRightFile, Step(2),
            Step(5), Step(9)};
}

TEST(AISpecialAnimations, InitLoadsTurnsThenSideStepsThenTheStepsThatExist)
{
    SpecialFilesController controller(SharedFiles());
    AISpecialAnimationManager manager;
    // The second member is the bot's template. With null there, Init asks for nothing beyond the
    // shared clips.
    const AISpecialAnimationManager::BotSource bot{&controller, nullptr};
    manager.Init(&bot, 1);

    std::vector<std::string> expected = {AISpecialAnimationManager::kTurnLeft45File,
                                         AISpecialAnimationManager::kTurnRight45File,
                                         AISpecialAnimationManager::kSidestepLeftFile,
                                         AISpecialAnimationManager::kSidestepRightFile};
    // All nine step names are asked for although only three load, which makes 4 + 9 = 13 requests,
    // compared in order.
    for (int i = 1; i <= 9; ++i) expected.push_back(Step(i));
    EXPECT_EQ(controller.requests, expected);

    EXPECT_EQ(manager.GetTurn(AITA_LEFT45), 0x10000);
    EXPECT_EQ(manager.GetTurn(AITA_RIGHT45), 0x10001);
    // Init fills just the two 45 degree turns; the other directions must read as -1 and not as
    // some leftover id.
    for (AITurnAnimation none : {AITA_FORWARD, AITA_RIGHT90, AITA_RIGHT135, AITA_BACKWARD, AITA_LEFT135, AITA_LEFT90})
        EXPECT_EQ(manager.GetTurn(none), -1) << none;
    EXPECT_EQ(manager.GetSpecial(AISA_SIDESTEP_LEFT), 0x10002);
    EXPECT_EQ(manager.GetSpecial(AISA_SIDESTEP_RIGHT), 0x10003);
    EXPECT_EQ(manager.GetCloseFightStepCount(), 3) << "six of the nine steps are missing";

    // Every loaded step comes up, nothing else does.
    std::map<int32_t, int> drawn;
    // If the three steps were equally likely, the chance that one of them never came up in 300
    // draws would be about 3 * (2/3)^300, below 1e-50, so a failure here means a real fault and
    // not bad luck.
    for (int i = 0; i < 300; ++i) ++drawn[manager.GetSpecial(AISA_CLOSE_FIGHT_STEP)];
    // The size must be checked before the loop below, because drawn[index] inserts a zero entry
    // for a key that was never drawn. Three keys, all of them expected ones, also rule out a drawn
    // -1.
    EXPECT_EQ(drawn.size(), 3u);
    for (int32_t index : {0x10004, 0x10005, 0x10006}) EXPECT_GT(drawn[index], 0) << index;
}

TEST(AISpecialAnimations, CloseFightStepIsNoneWithoutStepsAndTheOneWithOne)
{
    AISpecialAnimationManager fresh;
    EXPECT_EQ(fresh.GetSpecial(AISA_CLOSE_FIGHT_STEP), -1);
    EXPECT_EQ(fresh.GetTurn(AITA_LEFT45), -1) << "slots are none before Init";

    // One turn is the only file that loads, so the side steps and all nine steps fail within an
    // otherwise working Init.
    SpecialFilesController bare({AISpecialAnimationManager::kTurnLeft45File});
    AISpecialAnimationManager none;
    const AISpecialAnimationManager::BotSource bare_bot{&bare, nullptr};
    none.Init(&bare_bot, 1);
    EXPECT_EQ(none.GetCloseFightStepCount(), 0);
    EXPECT_EQ(none.GetSpecial(AISA_CLOSE_FIGHT_STEP), -1);
    EXPECT_EQ(none.GetSpecial(AISA_SIDESTEP_LEFT), -1) << "a file that does not load leaves -1";

    // Step 7 is the only file in this list, so its id is 0x10000: ids follow the place in the
    // controller's list, not the step's number.
    SpecialFilesController single({Step(7)});
    AISpecialAnimationManager one;
    const AISpecialAnimationManager::BotSource single_bot{&single, nullptr};
    one.Init(&single_bot, 1);
    // Repeated draws, so that a pick which sometimes runs past a list of one entry, or sometimes
    // gives -1, would be noticed.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(one.GetSpecial(AISA_CLOSE_FIGHT_STEP), 0x10000);
}

TEST(AISpecialAnimations, InitWithoutABotChangesNothing)
{
    SpecialFilesController controller(SharedFiles());
    AISpecialAnimationManager manager;
    const AISpecialAnimationManager::BotSource bot{&controller, nullptr};
    manager.Init(&bot, 1);
    // The count after the good Init, taken so that any further request by the two empty calls
    // shows up.
    const size_t requests = controller.requests.size();

    manager.Init(nullptr, 0);
    // An entry is present but its controller is null, so there is nothing to load through. Init
    // must then keep the slots and steps already loaded instead of resetting them to -1.
    const AISpecialAnimationManager::BotSource no_controller{nullptr, nullptr};
    manager.Init(&no_controller, 1);
    EXPECT_EQ(controller.requests.size(), requests);
    EXPECT_EQ(manager.GetTurn(AITA_LEFT45), 0x10000);
    EXPECT_EQ(manager.GetCloseFightStepCount(), 3);
}

TEST(AISpecialAnimations, ATemplateSharedByBotsResolvesEachNameOnceWithTheFirstBotsController)
{
    AIXMLTemplateParams shared;
    shared.moods[AIMOOD_CALM].idle = std::make_unique<AIIdleParams>();
    shared.moods[AIMOOD_CALM].idle->anim_turn_left90 = "anims\\wolf_turn_l.ani";
    shared.moods[AIMOOD_CALM].idle->anim_turn_right90 = "anims\\wolf_turn_r.ani";
    shared.moods[AIMOOD_ALERTED].close_fight_animal = std::make_unique<AICloseFightAnimalParams>();
    shared.moods[AIMOOD_ALERTED].close_fight_animal->defense_respawn_animation = "anims\\wolf_respawn.ani";
    shared.moods[AIMOOD_ALERTED].attack_open_space_animal = std::make_unique<AIAttackOpenSpaceAnimalParams>();
    // This name is left out of the files below, so its id stays -1 after the first bot and it is
    // the one name still open for the second.
    shared.moods[AIMOOD_ALERTED].attack_open_space_animal->attack_animation = "anims\\wolf_missing.ani";
    AIXMLTemplateParams other;
    other.moods[AIMOOD_NERVOUS].idle = std::make_unique<AIIdleParams>();
    other.moods[AIMOOD_NERVOUS].idle->anim_turn_left90 = "anims\\wolf_turn_l.ani";

    const std::vector<std::string> files = {"anims\\wolf_turn_l.ani", "anims\\wolf_turn_r.ani", "anims\\wolf_respawn.ani"};
    SpecialFilesController first(files), second(files), third(files);
    // The first two bots point at the same template object, so ids written for the first are
    // already there when Init reaches the second. The controllers are separate, which shows who
    // was asked for what.
    const AISpecialAnimationManager::BotSource bots[] = {{&first, &shared}, {&second, &shared}, {&third, &other}};
    AISpecialAnimationManager manager;
    manager.Init(bots, 3);

    EXPECT_EQ(shared.moods[AIMOOD_CALM].idle->anim_turn_left90_id, 0x10000);
    EXPECT_EQ(shared.moods[AIMOOD_CALM].idle->anim_turn_right90_id, 0x10001);
    EXPECT_EQ(shared.moods[AIMOOD_ALERTED].close_fight_animal->defense_respawn_animation_id, 0x10002);
    EXPECT_EQ(shared.moods[AIMOOD_ALERTED].attack_open_space_animal->attack_animation_id, -1);
    // Equal to the shared template's id only because all three controllers hold the same list;
    // this one came from the third bot's controller.
    EXPECT_EQ(other.moods[AIMOOD_NERVOUS].idle->anim_turn_left90_id, 0x10000);

    // The first bot loads the shared clips and its template's names; the second bot only retries
    // the name that did not load; the third resolves its own template.
    EXPECT_EQ(first.requests.size(), 13u + 4u);
    // An id of -1 means unresolved, so three of the four names are skipped here. None of the 13
    // shared clips is asked for again either.
    EXPECT_EQ(second.requests, std::vector<std::string>{"anims\\wolf_missing.ani"});
    // The first controller has loaded this same name, yet it is asked for again: resolving is
    // remembered per template field, not per file name.
    EXPECT_EQ(third.requests, std::vector<std::string>{"anims\\wolf_turn_l.ani"});
}

// A controller that loads special animations as an actor's controller does, through a mixer.
class MixerController : public csControllerActor {
public:
    float GetMovementSpeed(int32_t, int32_t, int32_t) const override { return 0.0f; }
    int32_t LoadSpecialAnim(const char* name) override { return mixer.LoadSpecialAnimation(name); }
    asActorAnimationMixer mixer;
};

TEST(AISpecialAnimations, TheDemoDataHoldsTheSharedClipsAndThreeOfTheNineSteps)
{
    AnimFixture fixture;
    fixture.DemoMesh("animations/stage2", "Models/test/biped.msh");
    fixture.DemoMesh("animations/close_fight", "Models/test/biped.msh");
    MixerController controller;
    AISpecialAnimationManager manager;
    const AISpecialAnimationManager::BotSource bot{&controller, nullptr};
    manager.Init(&bot, 1);
    EXPECT_TRUE(fixture.settle());
    // The mixer gives the ids here, so only the lower bound is checked; a clip that failed to load
    // would give -1 and fall below it.
    for (AITurnAnimation turn : {AITA_LEFT45, AITA_RIGHT45}) EXPECT_GE(manager.GetTurn(turn), 0x10000) << turn;
    for (AISpecialAnimation step : {AISA_SIDESTEP_LEFT, AISA_SIDESTEP_RIGHT})
        EXPECT_GE(manager.GetSpecial(step), 0x10000) << step;
    EXPECT_EQ(manager.GetCloseFightStepCount(), 3);
    // Catches both turns ending up with the same clip, which the bound above would let through.
    EXPECT_NE(manager.GetTurn(AITA_LEFT45), manager.GetTurn(AITA_RIGHT45));
}

TEST(AISpecialAnimations, CategoryTableIsFixedAndExact)
{
    struct Case {
        const char* name;
        int32_t index;
    };
    // "Turn_180" against "turn_180" shows that case matters; an unknown, empty or null name gives
    // -1.
    for (const Case& c : {Case{"aggression_f", 0}, Case{"aggression_r135", 5}, Case{"turn_180", 8},
                          Case{"sweep_attack", 15}, Case{"squawk", -1}, Case{"Turn_180", -1}, Case{"", -1},
                          Case{nullptr, -1}})
        EXPECT_EQ(AISpecialAnimationManager::GetIndexByName(c.name), c.index) << (c.name ? c.name : "null");
    // The round trip also proves the 16 names distinct: if two entries shared a name, the lookup
    // could return only one of their indices and the other would fail.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(AISpecialAnimationManager::GetIndexByName(AISpecialAnimationManager::GetNameByIndex(i)), int32_t(i));
    // 16 is the first index past the table. 0xFFFFFFFF is -1 as unsigned, so a failed
    // GetIndexByName passed back in gives an empty name.
    EXPECT_STREQ(AISpecialAnimationManager::GetNameByIndex(16), "");
    EXPECT_STREQ(AISpecialAnimationManager::GetNameByIndex(0xFFFFFFFFu), "");
}

}  // namespace
}  // namespace tvk::test
