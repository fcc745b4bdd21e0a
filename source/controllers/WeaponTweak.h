// WeaponTweak.h: the weapon tweak controller (`csControllerWeaponTweak`): while active, the
// player's input is masked, the weapon debug drawing is on and the weapons see the tweak flag
// (`s_weapon_tweak`; `s_tweak_mode_ix` names the weapon mode being edited, -1 for none).
//
// Each step edits the local player's current weapon through its tweak surface
// (WeaponTweakSurface.h): with the modifiers it picks the vector (the weapon's view offset, a
// mode's or an attached item's, or the rotation), moves it with the keys, zooms the model field of
// view (1 to 179 degrees) and prints the values as debug texts to copy into the weapon's data.
// Without a world, a local player or a weapon, and while the GUI locks the controls, a step does
// nothing. It acts only while a caller activates it. Main thread.
#pragma once

#include "base/Types.h"
#include "controllers/WeaponTweakSurface.h"
#include "foundation/math/Vector.h"
#include "input/BaseController.h"

class csControllerWeaponTweak : public csBaseController {
public:
    // The debug drawing type of the weapons' tweak view.
    static constexpr uint32_t kWeaponDebugType = 155;
    // The model field of view's limits in degrees.
    static constexpr float kMinFovDegrees = 1.0f;
    static constexpr float kMaxFovDegrees = 179.0f;

    void Initialize(ControllableObject* object) override;
    void Reset() override {}
    void AdvanceTime(float dt) override;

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
    // What this step edits, from the modifiers and the weapon's state.
    struct Edit {
        bool aiming = false;
        bool mode_edit = false;
        bool rotation_edit = false;
        bool has_mode = false;  // the selected mode exists
        WeaponTweakSurface::Vector which = WeaponTweakSurface::Vector::Position;
        int32_t index = 0;
    };
    // Also settles the selected mode: the aim mode while aiming, else wrapped into the list.
    Edit ChooseEdit(WeaponTweakSurface& weapon);
    // The weapon the step edits; null without a world, a local player or a weapon.
    static WeaponTweakSurface* CurrentWeapon();
    bool Pressed(const char* action) { return GetActionState(action, KeyTypeFromBinding) != 0.0f; }
    // The movement of this step from the keys: dt x 0.1 along each held direction.
    VECTOR3 KeyMove(float dt);
    // Zooms the model field of view with the keys; the new value in degrees.
    float Zoom(WeaponTweakSurface& weapon, float dt);

    bool m_active = false;
    int32_t m_item_offset = 0;
    int32_t m_mode = 0;
};
