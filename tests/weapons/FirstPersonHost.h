// FirstPersonHost: the inventory as a held weapon sees it: it holds the weapon and has the
// first-person mixer the test made.
#pragma once

#include "weapons/WeaponPlayerHost.h"

class asAnimationMixer;
class ControllableObject;
class wsItem;

namespace tvk::test {

class FirstPersonHost : public WeaponPlayerHost {
public:
    FirstPersonHost() { Install(this); }
    ~FirstPersonHost() override { Install(nullptr); }
    FirstPersonHost(const FirstPersonHost&) = delete;
    FirstPersonHost& operator=(const FirstPersonHost&) = delete;
    bool HasInventory(ControllableObject*) override { return true; }
    wsItem* GetActiveItem(ControllableObject*) override { return weapon; }
    asAnimationMixer* GetWeaponMixer(ControllableObject*) override { return mixer; }

    wsItem* weapon = nullptr;
    asAnimationMixer* mixer = nullptr;
};

}  // namespace tvk::test
