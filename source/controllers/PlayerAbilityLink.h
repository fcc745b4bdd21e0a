// PlayerAbilityLink.h: what the player's abilities ask of the folders above the controllers (the
// inventory, its weapons and their modes) and of the HUD's use prompt.
//
// The game core installs the link; with none installed the player has no weapon input mask, no
// flashlight, no first-person hands to play special animations on, no defence move and no use
// progress to show, and the abilities take their paths for those cases. `Install(nullptr)` removes
// the link; the installer keeps it alive. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class Actor;
class BaseActor;
class asAnimationMixer;

namespace tvk {

class PlayerAbilityLink {
public:
    virtual ~PlayerAbilityLink() = default;

    // The weapons' input mask (the MI_* bits that block weapon input), saved with the player.
    virtual uint32_t GetWeaponMaskInput() { return 0; }
    // The inventory carries a flashlight; switching turns it on when off and off when on.
    virtual bool HasFlashlight(Actor& /*actor*/) { return false; }
    virtual void SwitchFlashlight(Actor& /*actor*/) {}
    // The mixer of the first-person hands; null when the inventory keeps none.
    virtual asAnimationMixer* GetHandsMixer(Actor& /*actor*/) { return nullptr; }
    // The active weapon's defence mode answers an attack (nothing without that mode).
    virtual void StartDefense(Actor& /*actor*/, BaseActor* /*attacker*/, const VECTOR3& /*point*/, int32_t /*value*/,
                              bool /*flag*/)
    {
    }
    // The inventory switches to the weapon of the slot (a knocked-down player draws slot 2).
    virtual void SwitchWeapon(Actor& /*actor*/, int32_t /*slot*/) {}
    // The held weapon's sway, kick and sounds end (a knocked-down local player).
    virtual void ResetWeaponEffects(Actor& /*actor*/) {}
    // The HUD's use prompt shows the hold progress (0..1), or hides it.
    virtual void SetUseProgress(Actor& /*actor*/, bool /*visible*/, float /*fraction*/) {}

    static void Install(PlayerAbilityLink* link) { s_installed = link; }
    static PlayerAbilityLink& Get()
    {
        static PlayerAbilityLink neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static PlayerAbilityLink* s_installed = nullptr;
};

}  // namespace tvk
