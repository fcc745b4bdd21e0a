// The animation debug controller of animals: rows of modifier, digit and direction keys that start,
// change and stop movement and stages, and the state texts that only the first animal of a frame writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/Animal.h"
#include "controllers/AnimalControllerFixture.h"
#include "controllers/ControllerAnimalDebug.h"
#include "core/ControllerLinks.h"
#include "foundation/DebugTexts.h"
#include "input/KeyBindings.h"
#include "support/DebugTextLines.h"

namespace tvk::test {
namespace {

// Reads the actions a test holds and records every state request.
class KeyedAnimalDebug : public csControllerAnimalDebug {
public:
    // The key type is ignored: a name in held reads 1.0 for a key bound as a press and for one
    // bound as a button, and stays down until the test changes the set.
    float GetActionState(const char* action, eKeyType) override { return held.count(action) ? 1.0f : 0.0f; }
    // Records first and forwards afterwards, so a request that the base class refuses is in the
    // list as well. Only four fields are kept; the speed and the transition flag are not compared
    // by the tests.
    int32_t ChangeState(const sChangeStateStruct& request, bool noTransition, float speed) override
    {
        requests.push_back({request.movementType, request.moveDirection, request.turn, request.stage});
        return csControllerAnimalDebug::ChangeState(request, noTransition, speed);
    }
    std::set<std::string> held;
    std::vector<std::vector<int32_t>> requests;  // type, direction, turn, stage
};

class AnimalDebugControllerTest : public ::testing::Test {
protected:
    // The debug texts outlive a single test, and the tests below index and count lines from the
    // start, so each one has to begin with none.
    AnimalDebugControllerTest() { DebugTexts::Destroy(); }
    // Key bindings, the write flag and the texts are static and would carry over into the next
    // test. This body runs before the fixture member is destroyed.
    ~AnimalDebugControllerTest() override
    {
        csKeyBindings::DestroyAll();
        csControllerAnimalDebug::ResetWriteStatsFlag();
        DebugTexts::Destroy();
    }
    // The cast is unchecked, so the actor must come from AddAnimal<KeyedAnimalDebug>; another
    // controller type would be undefined behaviour.
    KeyedAnimalDebug& Debug(BaseActor& actor) { return *static_cast<KeyedAnimalDebug*>(actor.GetControllerActor()); }
    AnimalControllerFixture fixture;
};

TEST_F(AnimalDebugControllerTest, HeldKeysRequestTheirStates)
{
    // Expected in every field a request leaves open: a stage request carries it in type, direction
    // and turn, a walk request in stage, and stand in all but the type.
    constexpr int32_t K = 255;
    struct Case {
        const char* name;
        bool walking;
        std::set<std::string> held;
        std::vector<std::vector<int32_t>> requests;
    };
    // The stage rows fit digit keys counted 1 to 9 and then 0, with 0, 10 or 20 added by the
    // modifier: StageMod with 0 gives 9, ActionMod1 with 4 gives 10 + 3 = 13, ActionMod2 with 6
    // gives 20 + 5 = 25. An empty list means that nothing was requested at all, since a refused
    // request would still be recorded.
    const Case cases[] = {
        {"walk and a right turn with a transition clip", false, {"Walk", "Right90"}, {{1, 0, 2, K}}},
        {"run and a right turn without one: nothing", false, {"Run", "Right90"}, {}},
        {"walk forward in any case", false, {"Walk", "Forward"}, {{1, 0, 0, K}}},
        {"a direction alone", false, {"Right90"}, {}},
        {"walk without a direction while standing", false, {"Walk"}, {}},
        {"stage 13 by the first action modifier", false, {"ActionMod1", "4"}, {{K, K, K, 13}}},
        {"stage 9", false, {"StageMod", "0"}, {{K, K, K, 9}}},
        {"the last stage of the second action modifier", false, {"ActionMod2", "6"}, {{K, K, K, 25}}},
        {"stand", true, {"Stand"}, {{0, K, K, K}}},
        {"walking, run is asked for straight on", true, {"Run"}, {{2, 0, 0, K}}},
        {"walking, movement type 6", true, {"MoveMod", "3"}, {{6, 0, 0, K}}},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // Every row gets an animal of its own, so a state reached in one row cannot change what
        // the next may request.
        Actor* deer = fixture.AddAnimal<KeyedAnimalDebug>(id++);
        KeyedAnimalDebug& debug = Debug(*deer);
        if (c.walking) {
            ASSERT_TRUE(debug.Move(MT_WALK, MDT_FORWARD, 0)) << c.name;
        }
        // Drops whatever the Move above recorded, which leaves only the requests made by the held
        // keys in the one frame that follows.
        debug.requests.clear();
        debug.held = c.held;
        debug.AdvanceTime(1.0f / 30.0f);
        EXPECT_EQ(debug.requests, c.requests) << c.name;
    }
}

TEST_F(AnimalDebugControllerTest, OnlyTheFirstAnimalOfAFrameWritesItsStates)
{
    Actor* first = fixture.AddAnimal<KeyedAnimalDebug>(1);
    Actor* second = fixture.AddAnimal<KeyedAnimalDebug>(2);
    csControllerAnimalDebug::ResetWriteStatsFlag();
    Debug(*first).AdvanceTime(1.0f / 30.0f);
    const std::vector<std::string> lines = DebugTextLines();
    // Stops here when too few lines were written, because the checks below index the first four
    // directly; the fifth stands for at least one reachable state.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Actual state - upright,stand");
    EXPECT_EQ(lines[1], "Delete/PgDn - Turning, End - Respawn");
    EXPECT_EQ(lines[2], std::string(64, '-'));
    EXPECT_EQ(lines[3], "Can switch to:");
    // No key is bound in the test: the walk start reads "???".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-> walk Right90 : ??? - transition"), lines.end());
    // The flag is still set from the first animal, so the second adds no line within the same
    // frame.
    Debug(*second).AdvanceTime(1.0f / 30.0f);
    EXPECT_EQ(DebugTextLines().size(), lines.size());
    csControllerAnimalDebug::ResetWriteStatsFlag();
    // With the flag cleared the second animal writes its own block. Earlier lines are kept, and
    // both animals stand in the same state, so the count doubles.
    Debug(*second).AdvanceTime(1.0f / 30.0f);
    EXPECT_EQ(DebugTextLines().size(), 2 * lines.size());
}

TEST_F(AnimalDebugControllerTest, PossibleStatesNameTheirKeys)
{
    // Run is left out of the bindings on purpose: the last case below relies on it having no key.
    fixture.anim.WriteText("config/key_binding_debug_anim_work.txt",
                           "#animdebug\n{\n    Walk = W, KeyButton\n    MoveMod = M, KeyPress\n    3 = 3, KeyButton\n"
                           "    Right90 = Numpad6, KeyPress\n}\n");
    Actor* deer = fixture.AddAnimal<KeyedAnimalDebug>(1);
    const KeyedAnimalDebug& debug = Debug(*deer);
    struct Case {
        const char* modifier;
        const char* key;
        const char* direction;
        bool transition;
        const char* line;
    };
    const Case cases[] = {
        {"Walk", nullptr, "Right90", true, "-> walk Right90 : 'W' + 'Numpad6' - transition"},
        {"MoveMod", "3", "Right90", false, "-> walk Right90 : 'M' + '3' + 'Numpad6'"},
        {"Walk", nullptr, nullptr, false, "-> walk Right90 : 'W'"},
        {"Run", nullptr, "Right90", false, "-> walk Right90 : ???"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debug.PossibleStateLine("walk", "Right90", c.modifier, c.key, c.direction, c.transition), c.line);
}

TEST_F(AnimalDebugControllerTest, TheFactoryMakesAnimalControllersAndTheWorldsFrameLetsTheFirstAnimalWriteAgain)
{
    InstallControllerLinks();
    ::Animal animal;
    // Create hands over a raw pointer that the test must delete. The controllers are declared
    // after the animal and are therefore destroyed before it.
    std::unique_ptr<ActorController> ai(ActorController::Create(animal, INPUT_AI));
    EXPECT_NE(dynamic_cast<csControllerAnimal*>(ai.get()), nullptr);
    EXPECT_EQ(dynamic_cast<csControllerAnimalDebug*>(ai.get()), nullptr);
    std::unique_ptr<ActorController> keyboard(ActorController::Create(animal, 0));
    EXPECT_NE(dynamic_cast<csControllerAnimalDebug*>(keyboard.get()), nullptr);
    std::unique_ptr<ActorController> player(ActorController::Create(animal, ControllableObject::kFirstLocalPlayer));
    EXPECT_EQ(player, nullptr) << "no animal is a player";

    // Set by hand to stand for a frame in which an animal has written. The test puts no animal
    // into the world, so none can set it again before the check.
    csControllerAnimalDebug::s_stats_written = true;
    fixture.scene.world.AdvanceTime();
    EXPECT_FALSE(csControllerAnimalDebug::s_stats_written);
    RemoveControllerLinks();
}

}  // namespace
}  // namespace tvk::test
