#include "weapons/wsWeaponTemplate.h"

#include <new>

#include "weapons/wsWeapon.h"

wsItem* wsWeaponTemplate::CreateItem(BaseObject* owner, bool network)
{
    // The replica of kind 4 a networked weapon gets on the server comes with the network objects.
    return wsItemTemplate::CreateItem(owner, network);
}

wsItem* wsWeaponTemplate::CreateItemInternal() { return new (std::nothrow) wsWeapon(); }

wsItemTemplate* wsWeaponTemplate::CreateInstance() { return new (std::nothrow) wsWeaponTemplate(); }
