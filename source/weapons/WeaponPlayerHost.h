// WeaponPlayerHost.h: what a held weapon asks of the player side above it: its owner's player
// controller (gameplay modes, light gun, masked input), its HUD (the progress bar) and its
// inventory (the active item, the weapon switch, the grenade kind, the renderable objects). The
// game core installs the inventory's answers (core/InventoryLinks.h); the player controller's and
// the HUD's questions keep the answers of "none" below until those answer them there too.
//
// With nothing installed no owner has a player controller, a HUD or an inventory: no gameplay
// mode is active, nothing is shown, a held weapon is its owner's only (and active) one, and a
// weapon change switches nothing. `Install(nullptr)` removes the host. Main thread.
#pragma once

#include "base/Types.h"

class ControllableObject;
class asAnimationMixer;
class wsItem;

namespace tvk {

class WeaponPlayerHost {
public:
    // The player controller's gameplay modes the weapon looks at.
    static constexpr int32_t kGameplayThirdPersonCombat = 4;
    static constexpr int32_t kGameplayRail = 5;
    static constexpr int32_t kGameplayRailSeveralPlayers = 6;

    virtual ~WeaponPlayerHost() = default;

    // ---- The owner's player controller
    // Whether the owner's controller has that gameplay mode and it is active.
    virtual bool IsGameplayModeActive(ControllableObject* /*owner*/, int32_t /*mode*/) { return false; }
    // Whether the owner's controller is a light gun, respectively has its input masked.
    virtual bool IsLightGun(ControllableObject* /*owner*/) { return false; }
    virtual bool IsInputMasked(ControllableObject* /*owner*/) { return false; }
    // Whether the owner's instant-reload bonus is on (a reload completes without its clip).
    virtual bool IsBonusInstantReload(ControllableObject* /*owner*/) { return false; }

    // ---- The owner's HUD: the progress bar (ratio 0..1), or hidden.
    virtual void SetProgress(ControllableObject* /*owner*/, bool /*show*/, float /*ratio*/) {}

    // ---- The owner's inventory
    virtual bool HasInventory(ControllableObject* /*owner*/) { return false; }
    virtual wsItem* GetActiveItem(ControllableObject* /*owner*/) { return nullptr; }
    virtual void SwitchGrenade(ControllableObject* /*owner*/, bool /*next*/) {}
    // Takes bullets of that kind out of the inventory (a shell loaded by hand).
    virtual void RemoveBullets(ControllableObject* /*owner*/, const char* /*bullet*/, int32_t /*count*/) {}
    // Whether the inventory has a weapon entry of that index.
    virtual bool HasWeaponEntry(ControllableObject* /*owner*/, int32_t /*index*/) { return false; }
    virtual void SwitchWeapon(ControllableObject* /*owner*/, int32_t /*index*/) {}
    virtual void SwitchToUsableWeapon(ControllableObject* /*owner*/) {}
    virtual void SwitchToItem(ControllableObject* /*owner*/, bool /*forward*/) {}
    // The first-person objects' field of view and depth bias.
    virtual void SetRenderableObjectsFov(ControllableObject* /*owner*/, float /*fov*/) {}
    virtual void EnableZBias(ControllableObject* /*owner*/, bool /*on*/) {}
    // Whether the inventory runs a shooting gallery.
    virtual bool IsShootingGallery(ControllableObject* /*owner*/) { return false; }
    // The inventory's first-person weapon mixer (hands and weapon; a local player's only) and its
    // optional hands-only mixer; null when there is none.
    virtual asAnimationMixer* GetWeaponMixer(ControllableObject* /*owner*/) { return nullptr; }
    virtual asAnimationMixer* GetHandsMixer(ControllableObject* /*owner*/) { return nullptr; }
    // Whether the inventory keeps the weapon's idles short.
    virtual bool IsShortIdle(ControllableObject* /*owner*/) { return false; }

    static void Install(WeaponPlayerHost* host) { s_installed = host; }
    static WeaponPlayerHost& Get()
    {
        static WeaponPlayerHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static WeaponPlayerHost* s_installed = nullptr;
};

}  // namespace tvk
