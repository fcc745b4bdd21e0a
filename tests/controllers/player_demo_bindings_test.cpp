// The demo data's actor keys as the build makes them: each control layout's "actor" set binds every
// action the player controller and its screen aim read, the same keys in every layout; the look
// axes are the mouse's, each switch acts once a press and each held action while held, no two
// buttons share a key, and none is a developer tool's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerActions.h"
#include "input/KeyBindings.h"
#include "platform/InputInterface.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

const char* const kLayoutFiles[] = {"config/key_binding.txt", "config/key_binding2.txt", "config/key_binding3.txt"};

enum class Kind { Axis, Held, Switch };
struct Read {
    const char* action;
    Kind kind;
};
// What the player controller and the screen aim read from the actor set.
const Read kRead[] = {
    {"Forward", Kind::Held},          {"Backward", Kind::Held},       {"StrafeLeft", Kind::Held},
    {"StrafeRight", Kind::Held},      {"StrafeRightLeft", Kind::Axis}, {"LookHorizontal", Kind::Axis},
    {"LookVertical", Kind::Axis},     {"SALookHorizontal", Kind::Axis}, {"SALookVertical", Kind::Axis},
    {"Jump", Kind::Switch},           {"Crouch", Kind::Switch},       {"Crouch2", Kind::Switch},
    {"CrouchOnly", Kind::Switch},     {"StandOnly", Kind::Switch},    {"Sprint", Kind::Held},
    {"LeanLeft", Kind::Held},         {"LeanRight", Kind::Held},      {"Interact", Kind::Switch},
    {"ActionKey", Kind::Held},        {"ActivateBonus", Kind::Switch}, {"ActivateBonus2", Kind::Switch},
    {"NightVision", Kind::Switch},    {"FlashLight", Kind::Switch},   {"Autoframe", Kind::Switch},
    {"HoldBreath", Kind::Held},       {"Turn180", Kind::Switch},      {"HunterSense", Kind::Switch},
};

bool IsMouseAxis(int32_t key)
{
    return key == InputInterface::GetKeyIndex("MouseHorizontal") || key == InputInterface::GetKeyIndex("MouseVertical");
}

class DemoActorBindings : public ::testing::Test {
protected:
    DemoActorBindings()
    {
        csKeyBindings::DestroyAll();
        const std::filesystem::path demo = BinaryDir() / "demo_data";
        for (const char* file : kLayoutFiles) Copy(demo, file);
        Copy(demo, "config/key_binding_debug.txt");
    }
    ~DemoActorBindings() override { csKeyBindings::DestroyAll(); }
    void Copy(const std::filesystem::path& demo, const char* file)
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(demo / file);
        roots.data().write(file, std::string(bytes.begin(), bytes.end()));
    }

    FileRoots roots;
};

TEST_F(DemoActorBindings, EachLayoutBindsEveryActionThePlayerReadsToAKeyOfItsKind)
{
    const csKeyBindings* tools = csKeyBindings::Create("config/key_binding_debug.txt", "debug");
    ASSERT_NE(tools, nullptr);
    std::set<int32_t> tool_keys;
    for (int32_t i = 0; i < tools->GetBindingCount(); ++i) tool_keys.insert(tools->GetBinding(i)->key);

    std::map<std::string, int32_t> first_layout;
    for (const char* file : kLayoutFiles) {
        SCOPED_TRACE(file);
        const csKeyBindings* set = csKeyBindings::Create(file, "actor");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetBindingCount(), int32_t(std::size(kRead))) << "nothing the player does not read";
        std::map<int32_t, std::string> buttons;
        for (const Read& read : kRead) {
            SCOPED_TRACE(read.action);
            const KeyBinding* binding = set->GetBinding(set->GetActionIndex(read.action));
            ASSERT_NE(binding, nullptr);
            switch (read.kind) {
                case Kind::Axis:
                    EXPECT_TRUE(IsMouseAxis(binding->key));
                    EXPECT_EQ(binding->type, AxisRel);
                    break;
                case Kind::Held:
                case Kind::Switch:
                    EXPECT_FALSE(IsMouseAxis(binding->key));
                    EXPECT_EQ(binding->type, read.kind == Kind::Held ? KeyPress : KeyButton);
                    EXPECT_TRUE(buttons.emplace(binding->key, read.action).second)
                        << "shares its key with " << buttons[binding->key];
                    EXPECT_EQ(tool_keys.count(binding->key), 0u) << "a developer tool's key";
                    break;
            }
            const auto [kept, first] = first_layout.emplace(read.action, binding->key);
            if (!first) {
                EXPECT_EQ(binding->key, kept->second) << "the layouts differ in their weapon keys only";
            }
        }
    }
}

// The player asks for its actions by id: each id stands for an action of the layouts above (the
// second look axis pair aside, which the demo leaves unbound), and a player whose input answers by
// name is asked that name with the key type of the query.
TEST_F(DemoActorBindings, EveryActionIdNamesAnActionThePlayerReads)
{
    class NamedInput : public csControllerActorPlayer {
    public:
        float GetActionState(const char* action, eKeyType type) override
        {
            asked.emplace_back(action, type);
            return 0.5f;
        }
        std::vector<std::pair<std::string, eKeyType>> asked;
    };
    std::set<std::string> read;
    for (const Read& r : kRead) read.insert(r.action);
    NamedInput player;
    for (int32_t i = 0; i < kPlayerActionCount; ++i) {
        const auto action = PlayerAction(i);
        const std::string name = PlayerActionName(action);
        if (name != "MoveForwardBackward") {
            EXPECT_EQ(read.count(name), 1u) << name;
        }
        for (const eKeyType type : {KeyPress, KeyButton, KeyTypeFromBinding}) {
            player.asked.clear();
            EXPECT_EQ(player.GetPlayerActionState(action, type), 0.5f) << name;
            ASSERT_EQ(player.asked.size(), 1u) << name;
            EXPECT_EQ(player.asked[0].first, name);
            EXPECT_EQ(player.asked[0].second, type) << name;
        }
    }
}

}  // namespace
}  // namespace tvk::test
