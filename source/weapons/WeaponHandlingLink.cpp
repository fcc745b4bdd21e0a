// The handling modes' questions answered by the owner actor, its controller and its inventory.
#include "weapons/WeaponHandlingLink.h"

#include "actors/Actor.h"
#include "controllers/ControllerActor.h"
#include "world/World.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"

namespace tvk {

// Falls back to a function-local instance, built on first use, so callers get a usable link even
// when none is installed.
WeaponHandlingLink& WeaponHandlingLink::Get()
{
    static WeaponHandlingLink engines;
    return s_installed ? *s_installed : engines;
}

bool WeaponHandlingLink::IsOwnerFirstPerson(wsWeapon& weapon)
{
    Actor* actor = weapon.GetOwnerActor();
    return actor && actor->IsFirstPersonView();
}

bool WeaponHandlingLink::IsOwnerLastStand(wsWeapon& weapon)
{
    Actor* actor = weapon.GetOwnerActor();
    // The player test comes before the cast, so an actor not run by a player answers false
    // whatever its controller.
    if (!actor || !weapon.IsOwnerPlayer()) return false;
    // The cast gives null both for a missing controller and for one of another kind, and either
    // counts as no last stand.
    auto* controller = dynamic_cast<csControllerActor*>(actor->GetControllerActor());
    return controller && controller->IsLastStand();
}

bool WeaponHandlingLink::CanChangeItem(wsWeapon& weapon)
{
    wsInventory* inventory = weapon.GetItemInventory();
    return inventory && inventory->CanChangeItem();
}

int32_t WeaponHandlingLink::GetActiveItemIndex(wsWeapon& weapon)
{
    wsInventory* inventory = weapon.GetItemInventory();
    // -1 keeps "no inventory" apart from index 0, which is a real entry.
    return inventory ? inventory->GetActiveItemIndex() : -1;
}

int32_t WeaponHandlingLink::GetItemCount(wsWeapon& weapon)
{
    wsInventory* inventory = weapon.GetItemInventory();
    return inventory ? inventory->GetItemList().GetCount() : 0;
}

void WeaponHandlingLink::PlayOneFrameAnimation(wsWeapon& weapon, const char* name, float duration)
{
    weapon.PlayOneFrameAnimation(name, duration);
}

void WeaponHandlingLink::Hide(wsWeapon& weapon) { weapon.Hide(); }

void WeaponHandlingLink::PickUpItem(wsWeapon& weapon, wsItem& item) { item.DoPickUpItem(weapon.GetOwnerActor(), true); }

bool IsHandsClipPlaying(wsWeapon& weapon) { return WeaponModeAnimation::Get().IsSlavePlaying(weapon, false); }

// Starts from the same question as IsHandsClipPlaying, then takes out shots and idles. A weapon
// whose hands play an idle is therefore playing a clip but not busy.
bool IsHandsBusy(wsWeapon& weapon)
{
    WeaponModeAnimation& anim = WeaponModeAnimation::Get();
    return anim.IsSlavePlaying(weapon, false) && !anim.IsPlayingShot(weapon) && !anim.IsIdlePlaying(weapon);
}

float HandlingWorldTime()
{
    // The world is looked up on each call, so the pointer is never kept past its life.
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

}  // namespace tvk
