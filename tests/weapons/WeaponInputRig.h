// WeaponInputRig: a weapon held by a local player whose keys are real input events: every action
// of the weapon input controller is bound to its own key in the "weapon" section of
// "config/key_binding.txt", the platform tick is manual (each frame steps it), and the holder's
// inventory and player controller are stood in for through the weapon input seam.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "controllers/ControllerActor.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "platform/Clock.h"
#include "support/InputRig.h"
#include "weapons/WeaponInputSeam.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponInputController.h"

namespace tvk::test {

struct WeaponKey {
    const char* action;
    const char* key;
    SDL_Scancode code;
    const char* type;
};

// One key per action; the change keys and "AimHold" are held keys, the rest react on the press.
inline constexpr WeaponKey kWeaponKeys[] = {
    {"Fire", "A", SDL_SCANCODE_A, "KeyButton"},
    {"Fire2", "B", SDL_SCANCODE_B, "KeyButton"},
    {"Aim", "C", SDL_SCANCODE_C, "KeyButton"},
    {"AimHold", "D", SDL_SCANCODE_D, "KeyPress"},
    {"AimHold2", "E", SDL_SCANCODE_E, "KeyPress"},
    {"Reload", "F", SDL_SCANCODE_F, "KeyButton"},
    {"Reload2", "G", SDL_SCANCODE_G, "KeyButton"},
    {"ReloadInteract", "H", SDL_SCANCODE_H, "KeyButton"},
    {"ChangeNext", "I", SDL_SCANCODE_I, "KeyPress"},
    {"ChangeNext2", "J", SDL_SCANCODE_J, "KeyPress"},
    {"ChangePrev", "K", SDL_SCANCODE_K, "KeyPress"},
    {"ChangePrev2", "L", SDL_SCANCODE_L, "KeyPress"},
    {"PrimaryWeapon", "M", SDL_SCANCODE_M, "KeyButton"},
    {"SecondaryWeapon", "N", SDL_SCANCODE_N, "KeyButton"},
    {"Knife", "O", SDL_SCANCODE_O, "KeyButton"},
    {"TertiaryWeapon", "P", SDL_SCANCODE_P, "KeyButton"},
    {"QuickSwitchPS", "Q", SDL_SCANCODE_Q, "KeyButton"},
    {"Grenade+Fire2", "R", SDL_SCANCODE_R, "KeyButton"},
    {"Aim+Fire2", "S", SDL_SCANCODE_S, "KeyButton"},
    {"FireGLaunch", "T", SDL_SCANCODE_T, "KeyButton"},
    {"GrenadeAimDual", "U", SDL_SCANCODE_U, "KeyButton"},
    {"AimDualShoot", "V", SDL_SCANCODE_V, "KeyButton"},
    {"AimDualShoot2", "W", SDL_SCANCODE_W, "KeyButton"},
    {"SwitchAuto", "X", SDL_SCANCODE_X, "KeyButton"},
    {"SwitchAuto2", "Y", SDL_SCANCODE_Y, "KeyButton"},
    {"CloseFight", "Z", SDL_SCANCODE_Z, "KeyButton"},
    {"CloseFight2", "F1", SDL_SCANCODE_F1, "KeyButton"},
    {"HandGrip", "F2", SDL_SCANCODE_F2, "KeyButton"},
    {"Grenade", "F3", SDL_SCANCODE_F3, "KeyButton"},
    {"GrenadePrev", "F4", SDL_SCANCODE_F4, "KeyButton"},
    {"GrenadeNext", "F5", SDL_SCANCODE_F5, "KeyButton"},
    {"Adrenalin", "F6", SDL_SCANCODE_F6, "KeyButton"},
    {"AimBreath", "F7", SDL_SCANCODE_F7, "KeyButton"},
    {"LockUp", "F8", SDL_SCANCODE_F8, "KeyButton"},
    {"LockDown", "F9", SDL_SCANCODE_F9, "KeyButton"},
    {"LockLeft", "F10", SDL_SCANCODE_F10, "KeyButton"},
    {"LockRight", "F11", SDL_SCANCODE_F11, "KeyButton"},
};

inline std::string WeaponBindingsText()
{
    std::string text = std::string(kGuiBindings) + "#weapon\n{\n";
    for (const WeaponKey& key : kWeaponKeys) text += std::string("    ") + key.action + " = " + key.key + ", " + key.type + "\n";
    return text + "}\n";
}

inline SDL_Scancode KeyOf(const std::string& action)
{
    for (const WeaponKey& key : kWeaponKeys)
        if (action == key.action) return key.code;
    return SDL_SCANCODE_UNKNOWN;
}

// The game core's side: the input interface, the first player's schemas and the profile's keys.
class WeaponInputHost : public GuiHost {
public:
    explicit WeaponInputHost(InputInterface* in) : input(in) { Install(this); }
    ~WeaponInputHost() override { Install(nullptr); }
    WeaponInputHost(const WeaponInputHost&) = delete;
    WeaponInputHost& operator=(const WeaponInputHost&) = delete;

    InputInterface* GetInputInterface() override { return input; }
    int32_t GetControlSchema(int32_t slot) override { return slot == 0 ? schema : 0; }
    int32_t GetControlSchemaMP(int32_t slot) override { return slot == 0 ? schema_mp : 0; }
    bool HasPlayerData() override { return player_data; }
    int32_t GetPlayerKeyBinding(int32_t player, int32_t slot) override
    {
        profile_asks.push_back({player, slot});
        return 1;
    }

    InputInterface* input;
    int32_t schema = 0;
    int32_t schema_mp = 0;
    bool player_data = false;
    struct Ask {
        int32_t player;
        int32_t slot;
    };
    std::vector<Ask> profile_asks;
};

// The holder's inventory and player controller.
class FakeHolder : public WeaponInputSeam {
public:
    FakeHolder() { Install(this); }
    ~FakeHolder() override { Install(nullptr); }
    FakeHolder(const FakeHolder&) = delete;
    FakeHolder& operator=(const FakeHolder&) = delete;

    int32_t GetActiveItemIndex(Actor&) override { return active_index; }
    bool HasWeaponInSlot(Actor&, int32_t slot) override { return slot == 0 && weapon_in_slot0; }
    bool IsGameplayModeActive(Actor&, uint32_t type) override { return type == kThirdPersonCombat && third_person_combat; }

    int32_t active_index = kNoActiveItem;
    bool weapon_in_slot0 = false;
    bool third_person_combat = false;
};

// The game rules' statistics.
class StatCounter : public ActorGameHost {
public:
    StatCounter() { Install(this); }
    ~StatCounter() override { Install(nullptr); }
    StatCounter(const StatCounter&) = delete;
    StatCounter& operator=(const StatCounter&) = delete;
    bool AddStat(const char* name, int32_t value) override
    {
        stats.push_back(std::string(name) + " " + std::to_string(value));
        return true;
    }
    std::vector<std::string> stats;
};

// A player controller that can be in last stand.
class LastStandController : public csControllerActor {
public:
    float GetMovementSpeed(int32_t, int32_t, int32_t) const override { return 0.0f; }
    bool IsLastStand() override { return last_stand; }
    bool last_stand = false;
};

// A weapon that may carry a grenade launcher (special attachment 2).
class LauncherWeapon : public wsWeapon {
public:
    bool GetSpecialAttachment(int32_t attachment) override { return launcher && attachment == 2; }
    bool launcher = false;
};

class WeaponInputRig {
public:
    static constexpr uint32_t kFrameMs = 33;

    explicit WeaponInputRig(uint32_t startTick = 1000) : rig(WeaponBindingsText()), host(rig.input.get())
    {
        csKeyBindings::Create("config\\key_binding.txt", "weapon");
        platform::SetManualTick(startTick);
        player.SetInputType(INPUT_LOCAL_PLAYER);
        player.SetController(&player_controller);
        weapon = MakeWeapon();
    }
    ~WeaponInputRig()
    {
        weapon.reset();
        player.SetController(nullptr);
        wsWeaponInputController::ResetStatics();
        platform::ResetClock();
    }
    WeaponInputRig(const WeaponInputRig&) = delete;
    WeaponInputRig& operator=(const WeaponInputRig&) = delete;

    // A weapon held by the player, its controller bound to the "weapon" set.
    std::unique_ptr<LauncherWeapon> MakeWeapon()
    {
        auto made = std::make_unique<LauncherWeapon>();
        made->Initialize();
        made->SetOwner(&player);
        Controller(*made).LoadBindings("config\\key_binding.txt", "weapon");
        return made;
    }
    static wsWeaponInputController& Controller(wsWeapon& held)
    {
        return *dynamic_cast<wsWeaponInputController*>(held.GetInputController());
    }
    wsWeaponInputController& Controller() { return Controller(*weapon); }

    void Press(const std::string& action) { rig.Key(KeyOf(action), true); }
    void Release(const std::string& action) { rig.Key(KeyOf(action), false); }
    // One frame: the tick steps, the input poll, the controller fills the weapon's request word.
    uint32_t Frame(wsWeapon* held = nullptr)
    {
        wsWeapon& target = held ? *held : *weapon;
        platform::AdvanceManualTick(kFrameMs);
        rig.Poll();
        Controller(target).AdvanceTime(kFrameMs / 1000.0f);
        return target.GetRequests();
    }

    InputRig rig;
    WeaponInputHost host;
    FakeHolder holder;
    LastStandController player_controller;
    Actor player;
    std::unique_ptr<LauncherWeapon> weapon;
};

}  // namespace tvk::test
