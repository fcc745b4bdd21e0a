// The demo data's weapon keys as the build makes them: each control layout's "weapon" set binds
// what the demo weapons use (the keys the player's profile offers by default, but for the change
// key Q, whose tap and hold the wheel cannot give, and close combat on F beside it), none of them
// taken by a key of the same layout's actor set or by a developer tool, and the rifle's and
// pistol's definitions give their input controllers those sets, so the mouse and the keys of each
// layout fill the weapon's request word.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/SettingsData.h"
#include "files/XMLClass.h"
#include "files/XMLElement.h"
#include "input/KeyBindings.h"
#include "platform/InputInterface.h"
#include "support/TestSupport.h"
#include "weapons/WeaponInputRig.h"
#include "weapons/WeaponRequests.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kDemoData = BinaryDir() / "demo_data";
// The single-player layouts, in schema order.
const char* const kLayoutFiles[] = {"config/key_binding.txt", "config/key_binding2.txt", "config/key_binding3.txt"};
constexpr int32_t kHoldToAimLayout = 1;

std::string DemoText(const std::string& relative)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(kDemoData / relative);
    return std::string(bytes.begin(), bytes.end());
}

int32_t KeyCode(const char* name)
{
    const auto names = InputInterface::GetKeyNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].name && std::strcmp(names[i].name, name) == 0) return int32_t(i);
    return -1;
}

struct Bound {
    const char* action;
    const char* key;
    eKeyType type;
    int32_t profile_slot;  // the profile's key choice for the action; -1 when it has none
};

// Every layout binds these; the aim differs (below).
const Bound kCommon[] = {
    {"Fire", "Mouse1", KeyPress, 9},
    {"Reload", "R", KeyButton, 10},
    {"ChangeNext", "Q", KeyPress, -1},
    {"ChangeNext2", "MouseWheelUp", KeyPress, -1},
    {"ChangePrev", "MouseWheelDown", KeyPress, 12},
    {"PrimaryWeapon", "1", KeyButton, -1},
    {"SecondaryWeapon", "2", KeyButton, -1},
    {"Grenade", "G", KeyButton, 13},
    {"CloseFight", "F", KeyButton, -1},
};
const Bound kToggleAim = {"Aim", "Mouse2", KeyButton, 14};
const Bound kHoldAim = {"AimHold", "Mouse2", KeyPress, -1};

std::vector<Bound> LayoutBindings(int32_t layout)
{
    std::vector<Bound> all(std::begin(kCommon), std::end(kCommon));
    all.push_back(layout == kHoldToAimLayout ? kHoldAim : kToggleAim);
    return all;
}

// The demo data's key-binding files in the rig's data root, their sets created as at start-up.
class DemoWeaponBindings : public ::testing::Test {
protected:
    DemoWeaponBindings() : rig(1000, DemoText(kLayoutFiles[0]))
    {
        for (const char* file : kLayoutFiles) {
            rig.rig.roots.data().write(file, DemoText(file));
            csKeyBindings::Create(file, "weapon");
            csKeyBindings::Create(file, "actor");
        }
        rig.rig.roots.data().write("config/key_binding_debug.txt", DemoText("config/key_binding_debug.txt"));
        for (const char* section : {"debug", "worldtweak", "flycamera", "weapontweak"})
            csKeyBindings::Create("config/key_binding_debug.txt", section);
    }

    // A weapon held by the player whose controller reads the "controller" element of the demo
    // weapon's definition.
    std::unique_ptr<LauncherWeapon> DemoWeapon(const std::string& definition)
    {
        auto weapon = std::make_unique<LauncherWeapon>();
        weapon->Initialize();
        weapon->SetOwner(&rig.player);
        XMLClass xml;
        EXPECT_EQ(xml.Read(DemoText(definition), 0), 0u) << definition;
        int controllers = 0;
        for (XMLElement* child = xml.GetFirstElement(); child; child = child->GetNextElement()) {
            if (!child->GetName() || std::strcmp(child->GetName(), "controller") != 0) continue;
            WeaponInputRig::Controller(*weapon).ParseXMLElement(child);
            ++controllers;
        }
        EXPECT_EQ(controllers, 1) << definition;
        return weapon;
    }

    WeaponInputRig rig;
};

TEST_F(DemoWeaponBindings, EachLayoutBindsTheWeaponActionsToTheirKeys)
{
    const SettingsData defaults;
    for (int32_t layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(kLayoutFiles[layout]);
        const csKeyBindings* set = csKeyBindings::Get(kLayoutFiles[layout], "weapon");
        ASSERT_NE(set, nullptr);
        const std::vector<Bound> expected = LayoutBindings(layout);
        EXPECT_EQ(set->GetBindingCount(), int32_t(expected.size()));
        for (const Bound& bound : expected) {
            SCOPED_TRACE(bound.action);
            const KeyBinding* binding = set->GetBinding(set->GetActionIndex(bound.action));
            ASSERT_NE(binding, nullptr);
            EXPECT_EQ(binding->key, KeyCode(bound.key));
            EXPECT_EQ(binding->type, bound.type);
            if (bound.profile_slot >= 0) {
                EXPECT_EQ(binding->key, defaults.GetKeyBinding(bound.profile_slot));
            }
        }
    }
}

TEST_F(DemoWeaponBindings, NoWeaponKeyIsAnActorKeyOrADeveloperToolsKey)
{
    // The objectives' key of the profile (slot 17) and the tools' keys are taken in every layout,
    // the actor set's keys (moving, looking round, the player's own actions) in their own.
    const SettingsData defaults;
    std::set<int32_t> tools{defaults.GetKeyBinding(17)};
    for (const char* section : {"debug", "weapontweak"}) {
        const csKeyBindings* set = csKeyBindings::Get("config/key_binding_debug.txt", section);
        ASSERT_NE(set, nullptr) << section;
        for (int32_t i = 0; i < set->GetBindingCount(); ++i) tools.insert(set->GetBinding(i)->key);
    }
    for (const char* file : kLayoutFiles) {
        const csKeyBindings* set = csKeyBindings::Get(file, "weapon");
        const csKeyBindings* actor = csKeyBindings::Get(file, "actor");
        ASSERT_NE(set, nullptr) << file;
        ASSERT_NE(actor, nullptr) << file;
        std::set<int32_t> taken = tools;
        for (int32_t i = 0; i < actor->GetBindingCount(); ++i) taken.insert(actor->GetBinding(i)->key);
        ASSERT_GT(taken.size(), tools.size() + 20) << file << ": the actor set's keys";
        std::set<int32_t> own;
        for (int32_t i = 0; i < set->GetBindingCount(); ++i) {
            const KeyBinding* binding = set->GetBinding(i);
            EXPECT_EQ(taken.count(binding->key), 0u) << file << ": " << binding->action;
            EXPECT_TRUE(own.insert(binding->key).second) << file << ": " << binding->action << " shares its key";
        }
    }
}

TEST_F(DemoWeaponBindings, TheDemoWeaponsReadTheMouseAndKeysOfEachLayout)
{
    for (const char* definition : {"Models/weapons/rifle_bolt/rifle_bolt.xml", "Models/weapons/pistol/pistol.xml"}) {
        SCOPED_TRACE(definition);
        auto weapon = DemoWeapon(definition);
        ASSERT_EQ(WeaponInputRig::Controller(*weapon).GetSchemasCount(), 3);
        for (int32_t layout = 0; layout < 3; ++layout) {
            SCOPED_TRACE(layout);
            wsWeaponInputController::SetActiveSchemaForAllWeapons(layout);
            const bool hold_to_aim = layout == kHoldToAimLayout;
            auto frame = [&] { return rig.Frame(weapon.get()); };

            rig.rig.Button(SDL_BUTTON_LEFT, true);
            EXPECT_EQ(frame(), WS_RQ_FIRE);
            EXPECT_EQ(frame(), WS_RQ_FIRE);  // the trigger is held
            rig.rig.Button(SDL_BUTTON_LEFT, false);
            EXPECT_EQ(frame(), 0u);

            rig.rig.Button(SDL_BUTTON_RIGHT, true);
            EXPECT_EQ(frame(), hold_to_aim ? WS_RQ_AIM_HOLD : WS_RQ_AIM);
            EXPECT_EQ(frame(), hold_to_aim ? WS_RQ_AIM_HOLD : 0u);
            rig.rig.Button(SDL_BUTTON_RIGHT, false);
            EXPECT_EQ(frame(), 0u);

            const struct {
                SDL_Scancode key;
                uint32_t request;
            } keys[] = {{SDL_SCANCODE_R, WS_RQ_RELOAD},
                        {SDL_SCANCODE_1, WS_RQ_PRIMARY_WEAPON},
                        {SDL_SCANCODE_2, WS_RQ_SECONDARY_WEAPON},
                        {SDL_SCANCODE_G, WS_RQ_GRENADE},
                        {SDL_SCANCODE_F, WS_RQ_CLOSE_COMBAT}};
            for (const auto& key : keys) {
                rig.rig.Key(key.key, true);
                EXPECT_EQ(frame(), key.request) << SDL_GetScancodeName(key.key);
                rig.rig.Key(key.key, false);
                EXPECT_EQ(frame(), 0u) << SDL_GetScancodeName(key.key);
            }

            // A tap of Q changes to the next weapon when it is let go, and so does a wheel notch.
            rig.rig.Key(SDL_SCANCODE_Q, true);
            EXPECT_EQ(frame(), 0u);
            rig.rig.Key(SDL_SCANCODE_Q, false);
            EXPECT_EQ(frame(), WS_RQ_CHANGE_NEXT);
            EXPECT_EQ(frame(), 0u);
            for (const auto& [notches, request] : {std::pair{1, WS_RQ_CHANGE_NEXT}, std::pair{-1, WS_RQ_CHANGE_PREV}}) {
                rig.rig.Wheel(notches);
                EXPECT_EQ(frame(), 0u) << notches;
                EXPECT_EQ(frame(), request) << notches;
                EXPECT_EQ(frame(), 0u) << notches;
            }
        }
    }
}

}  // namespace
}  // namespace tvk::test
