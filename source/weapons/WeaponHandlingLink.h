// WeaponHandlingLink.h: what the handling modes (sprint, rest, pick-up, weapon change) ask of the
// weapon's owner and its inventory beyond the weapon itself.
//
// The answers installed by default are the engine's own: the owner actor's view, its controller's
// last stand, the inventory the weapon belongs to, the weapon's own one-frame clip and put-away,
// and the item's own pick-up. An owner without an inventory has nothing to change to. Tests
// install their own answers; `Install(nullptr)` goes back to the engine's. Main thread.
#pragma once

#include "base/Types.h"

class wsItem;
class wsWeapon;

namespace tvk {

class WeaponHandlingLink {
public:
    virtual ~WeaponHandlingLink() = default;

    // Whether the owner looks through its own eyes (the lowered poses are first-person only).
    virtual bool IsOwnerFirstPerson(wsWeapon& weapon);
    // Whether the owner is a player whose controller is in its last stand.
    virtual bool IsOwnerLastStand(wsWeapon& weapon);
    // The owner's inventory: whether it lets the held item change now, the index of its active
    // entry (-1 without one) and the length of its item list (0 without an inventory).
    virtual bool CanChangeItem(wsWeapon& weapon);
    virtual int32_t GetActiveItemIndex(wsWeapon& weapon);
    virtual int32_t GetItemCount(wsWeapon& weapon);
    // Holds the pose of a clip (`wsWeapon::PlayOneFrameAnimation`) and puts the weapon away
    // (`wsWeapon::Hide`).
    virtual void PlayOneFrameAnimation(wsWeapon& weapon, const char* name, float duration);
    virtual void Hide(wsWeapon& weapon);
    // The weapon's owner takes the item lying in the world (`wsItem::DoPickUpItem`).
    virtual void PickUpItem(wsWeapon& weapon, wsItem& item);

    static void Install(WeaponHandlingLink* link) { s_installed = link; }
    static WeaponHandlingLink& Get();

private:
    inline static WeaponHandlingLink* s_installed = nullptr;
};

// Whether a hands clip plays at all, respectively one other than a shot or an idle (the handling
// modes wait for the put-away and do not cut into a reload or a strike).
bool IsHandsClipPlaying(wsWeapon& weapon);
bool IsHandsBusy(wsWeapon& weapon);
// The world's time; 0 without a world.
float HandlingWorldTime();

}  // namespace tvk
