// WeaponInputSeam.h: what the weapon input controller asks of its holder's inventory and player
// controller.
//
// The inventory answers which of its entries is active and whether a slot holds a weapon (the
// weapon-change keys' hold rule and the quick switch); the game core installs those answers
// (core/InventoryLinks.h). The player controller answers whether one of its gameplay modes runs
// (third-person combat drives the weapon itself); that answer is "none" until it gives one.
//
// With nothing installed no actor has an inventory (no active entry, no weapon in any slot) and no
// gameplay mode runs. `Install(nullptr)` removes the answers; the installer keeps them alive.
// Main thread.
#pragma once

#include "base/Types.h"

class Actor;

namespace tvk {

class WeaponInputSeam {
public:
    static constexpr int32_t kNoActiveItem = -1;
    // The gameplay mode type of third-person combat.
    static constexpr uint32_t kThirdPersonCombat = 4;

    virtual ~WeaponInputSeam() = default;

    // The index of the inventory's active entry; kNoActiveItem when there is none.
    virtual int32_t GetActiveItemIndex(Actor& /*actor*/) { return kNoActiveItem; }
    // Whether the inventory's slot holds a weapon.
    virtual bool HasWeaponInSlot(Actor& /*actor*/, int32_t /*slot*/) { return false; }
    // Whether the actor's player controller runs the gameplay mode of that type.
    virtual bool IsGameplayModeActive(Actor& /*actor*/, uint32_t /*type*/) { return false; }

    static void Install(WeaponInputSeam* seam) { s_installed = seam; }
    static WeaponInputSeam& Get()
    {
        static WeaponInputSeam neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static WeaponInputSeam* s_installed = nullptr;
};

}  // namespace tvk
