// WeaponTweak.h: the weapon tweak controller (`csControllerWeaponTweak`): while active, the
// player's input is masked, the weapon debug drawing is on and the weapons see the tweak flag
// (`s_weapon_tweak`; `s_tweak_mode_ix` names the weapon mode being edited, -1 for none).
//
// The edit step (moving the weapon's view offsets and rotations, its model field of view, the
// mode and item-offset choice, and their debug texts) needs the weapon's tweak surface, which
// comes with the weapons; until then the local player holds no weapon and the step does nothing,
// as it does for a player without one. It acts only while a caller activates it. Main thread.
#pragma once

#include "base/Types.h"
#include "input/BaseController.h"

class csControllerWeaponTweak : public csBaseController {
public:
    // The debug drawing type of the weapons' tweak view.
    static constexpr uint32_t kWeaponDebugType = 155;

    void Initialize(ControllableObject* object) override;
    void Reset() override {}

    void Activate();
    void Deactivate();
    bool IsActive() const { return m_active; }
    int32_t GetSelectedItemOffset() const { return m_item_offset; }
    int32_t GetSelectedMode() const { return m_mode; }

    // Read by the weapons: on while a tweak controller is active, and the edited mode (-1: none).
    inline static bool s_weapon_tweak = false;
    inline static int32_t s_tweak_mode_ix = -1;
    static void ResetStatics()
    {
        s_weapon_tweak = false;
        s_tweak_mode_ix = -1;
    }

private:
    bool m_active = false;
    int32_t m_item_offset = 0;
    int32_t m_mode = 0;
};
