// wsWeaponInputController.h: the weapon's input controller (`wsWeaponInputController`): the bound
// actions of the player who holds the weapon become the weapon's request word.
//
// Once per frame, for the active weapon of a player, `AdvanceTime` clears the request word and
// fills it again from the actions of the weapon's binding sets ("Fire" -> WS_RQ_FIRE and so on;
// weapon/WeaponRequests.h). The word stays 0 in a frame where the controller reads nothing: while
// third-person combat drives the weapon, for a remote actor on a network client, in the one frame
// after `SetFrameMaskInput(true)`, while the weapon mask holds MI_WEAPON and while the GUI holds the
// controls. The weapon mask (`s_weapon_mask_input`, the input-mask bits of csBaseController) blocks
// parts of the input for every weapon at once: MI_WEAPON_SHOOT blocks every fire bit, whichever
// action asks for it; MI_WEAPON_AIM the aim bits; MI_WEAPON_RELOAD the reload bit; MI_WEAPON_CHANGE
// the change and slot keys.
//
// The change keys ("ChangeNext", "ChangePrev" and their twins, read as held) follow a tap-and-hold
// rule: a release within 300 ms asks for the next or previous weapon; a hold of 300 ms or more asks
// for the weapon of slot 0 every frame while held and nothing on release (with no weapon in slot 0
// the tap timer starts again). The press time is the platform tick kept in the owner actor, so a
// press survives a weapon change; elapsed time is the unsigned difference of two ticks, exact at
// any uptime and across the tick's wrap.
//
// Every live controller is listed, so that a change of control schema reaches every weapon at once
// (the game core calls the propagation; wsWeaponInputSchemas.cpp). Main thread.
#pragma once

#include <vector>

#include "actors/Actor.h"
#include "base/Types.h"
#include "weapons/wsItemInputController.h"

class wsWeapon;

class wsWeaponInputController : public wsItemInputController {
public:
    // A change key released within this time is a tap; held this long it asks for slot 0.
    static constexpr uint32_t kChangeTapMs = 300;
    // The profile's key slots of the weapon actions (the controls page's choices).
    static constexpr int32_t kKeySlotCloseFight = 8;
    static constexpr int32_t kKeySlotFire = 9;
    static constexpr int32_t kKeySlotReload = 10;
    static constexpr int32_t kKeySlotChangeNext = 11;
    static constexpr int32_t kKeySlotChangePrev = 12;
    static constexpr int32_t kKeySlotGrenade = 13;
    static constexpr int32_t kKeySlotAim = 14;

    wsWeaponInputController();
    ~wsWeaponInputController() override;
    wsWeaponInputController(const wsWeaponInputController&) = delete;
    wsWeaponInputController& operator=(const wsWeaponInputController&) = delete;

    void AdvanceTime(float step) override;
    // The base's load, then the first player's schemas when this set made them reachable, then the
    // profile's keys.
    void LoadBindings(const char* file, const char* section) override;
    void OverwriteBindingsWithProfile() override;

    bool IsChangeNextHeld() const { return m_change_next_held; }
    bool IsChangePrevHeld() const { return m_change_prev_held; }

    // ---- Every weapon at once (wsWeaponInputSchemas.cpp)
    // Each controller takes the single-player schema; the GUI's controller takes the first
    // player's; an aiming player weapon is reset.
    static void SetActiveSchemaForAllWeapons(int32_t schema);
    // Each controller takes the multiplayer schema; an aiming player weapon is reset.
    static void SetActiveSchemaMPForAllWeapons(int32_t schema);
    // Each controller reads its player's schemas again; the GUI's controller takes the first
    // player's; an aiming player weapon is reset.
    static void UpdateActiveSchemaForAllWeapons();
    // The world's first local player's active weapon leaves its aim (a changed scheme never
    // leaves the player stuck in the scope); a mounted weapon is left alone.
    static void ResetPlayerAim();

    static void SetWeaponMaskInput(uint32_t mask) { s_weapon_mask_input |= mask; }
    static void ClearWeaponMaskInput(uint32_t mask) { s_weapon_mask_input &= ~mask; }
    static uint32_t GetWeaponMaskInput() { return s_weapon_mask_input; }
    // The live controllers (a copy, taken under the list's lock), in creation order.
    static std::vector<wsWeaponInputController*> GetList() { return LiveControllers(); }
    // The storage's size (tests: freed once the last controller goes).
    static size_t GetListCapacity() { return s_wic_list.capacity(); }
    // Frees the list's storage and empties it (the controllers stay alive).
    static void DestroyWICList();
    // Clears the weapon mask (tests, a new game).
    static void ResetStatics() { s_weapon_mask_input = 0; }

private:
    static std::vector<wsWeaponInputController*> LiveControllers();
    // The weapon this controller fills; null before Initialize or for another object.
    wsWeapon* GetWeapon() const;
    // Whether the action's state is not 0.
    bool IsSet(const char* action, eKeyType type = KeyTypeFromBinding);
    // The parts of a frame's request word, in their order.
    uint32_t ReadFireAimReload(const wsWeapon& weapon, uint32_t mask);
    uint32_t ReadChangeKeys(wsWeapon& weapon, bool lastStand);
    Actor::WeaponChangePress& Press(wsWeapon& weapon);
    uint32_t ReadSlotKeys(wsWeapon& weapon, bool lastStand);
    uint32_t ReadOtherActions(wsWeapon& weapon, uint32_t mask, bool lastStand);

    bool m_change_next_held = false;
    bool m_change_prev_held = false;
    // The press of a weapon without an owner actor (the actor keeps its own otherwise).
    Actor::WeaponChangePress m_own_press;

    static std::vector<wsWeaponInputController*> s_wic_list;
    static uint32_t s_weapon_mask_input;
};
