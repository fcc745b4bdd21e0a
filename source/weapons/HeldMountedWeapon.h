// HeldMountedWeapon.h: a mounted gun as the inventory that takes it over sees it. The gameplay
// objects above implement it (the mounted weapon owns its `wsWeapon`); the inventory holds one
// while its owner mans the gun and asks it to take or release the first-person view.
//
// Main thread.
#pragma once

#include "base/Types.h"

class Actor;
class wsWeapon;

namespace tvk {

class HeldMountedWeapon {
public:
    virtual ~HeldMountedWeapon() = default;

    // The gun's own weapon; null when it has none.
    virtual wsWeapon* GetMountedWeapon() = 0;
    // The owner's first-person view moves onto the gun, or leaves it.
    virtual void UseFPWeapon(Actor* owner) = 0;
    virtual void ReleaseFPWeapon() = 0;
    // Damage reaching the inventory's owner while the gun is held.
    virtual void DoDestruct(float damage) = 0;
    // The gun's level object id (the controller holds it as its interactive object).
    virtual uint32_t GetMountedObjectID() const = 0;
};

}  // namespace tvk
