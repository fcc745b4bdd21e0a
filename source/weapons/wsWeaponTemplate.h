// wsWeaponTemplate.h: the template of a "weapon" file (the item registry's creator for that root).
//
// It makes `wsWeapon`s; on a multiplayer server a networked creation also asks for the weapon's
// replica, which the network layer provides when it exists. It adds nothing else to the item
// template. Main thread.
#pragma once

#include "weapons/wsItemTemplate.h"

class wsWeaponTemplate : public wsItemTemplate {
public:
    wsItem* CreateItem(BaseObject* owner, bool network) override;
    wsItem* CreateItemInternal() override;

    // The registry's creator for the root "weapon".
    static wsItemTemplate* CreateInstance();
};
