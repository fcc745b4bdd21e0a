// wsModeChangeWeapon.h: the weapon put away and another taken out (`wsModeChangeWeapon`,
// WS_WM_CHANGE).
//
// A next, previous or slot request that the inventory can carry out resets the weapon (a running
// aim leaves at once) and pushes the mode; entering puts the weapon away, and once the put-away
// clip is over the weapon's `ChangeWeapon` switches the inventory: to the slot when one was asked
// for, else to a weapon with ammunition when the weapon ran dry (`SwitchToUsableWeapon`), else to
// the next or previous item. A request for the slot already held, for a slot past the item list,
// while the inventory refuses or while the owner is in its last stand changes nothing. A request
// while a reload's or strike's clip plays cuts that action short and is used up; the next one
// changes. An owner that is not a local player changes as the mode enters, once per request.
// Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsModeChangeWeapon : public wsModeBase {
public:
    // The requests that ask for a change.
    static constexpr uint32_t kChangeRequests = WS_RQ_CHANGE_NEXT | WS_RQ_CHANGE_PREV | WS_RQ_PRIMARY_WEAPON |
                                                WS_RQ_SECONDARY_WEAPON | WS_RQ_TERTIARY_WEAPON | WS_RQ_KNIFE;
    static constexpr float kFovSeconds = 0.2f;
    // The weapon's 2-D sound slot of a put-away.
    static constexpr int kPutAwaySound = 3;
    // The level statistic the change reports the magazine's state in.
    static constexpr int32_t kMagazineStat = 8;

    wsModeChangeWeapon() : wsModeBase(WS_WM_CHANGE) {}

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    void OnWeaponDeactivate() override;
    const char* GetModeName() override { return "wsModeChangeWeapon"; }

    void SetWeaponSlot(int32_t slot) { m_slot = slot; }
    // The change goes to a weapon with ammunition (the weapon ran dry).
    void SwitchToUsableWeapon() { m_usable = true; }
    bool IsForward() const { return m_forward; }
    int32_t GetWeaponSlot() const { return m_slot; }
    bool IsUsable() const { return m_usable; }

private:
    // The weapon's change with this mode's choice; the choice is used up.
    void ChangeNow();
    // The slot a slot request asks for (0 primary .. 3 knife); -1 for none.
    static int32_t RequestedSlot(uint32_t requests);

    bool m_forward = false;
    int32_t m_slot = -1;
    bool m_usable = false;
};
