// InventoryLinks.h: the game core's links to the actors' inventories.
//
// - The weapon asks its owner's inventory for the active item and runs the weapon change's switch
//   through it (weapons/WeaponPlayerHost.h); the weapon input controller asks which entry is active
//   and whether slot 0 holds a weapon (weapons/WeaponInputSeam.h); actor weapon loading fills an
//   actor's inventory (weapons/ActorInventorySeam.h); the actor controller fires the inventory's
//   active weapon (controllers/ControllerWeapon.h). Each answers from `Actor::GetInventory`.
// - The actors' own questions (making, starting, advancing and destroying an actor's inventory,
//   its own weapon, hiding and showing it) go through the bullet links' `ActorWeaponLink`, which
//   forwards them here.
//
// The game core installs the links when it is constructed and removes them when it goes.
#pragma once

#include "base/Types.h"

class BaseObject;
class wsInventory;

namespace tvk {

void InstallInventoryLinks();
void RemoveInventoryLinks();

// The inventory of an object that is an actor; null for anything else.
wsInventory* InventoryOf(BaseObject* object);

}  // namespace tvk
