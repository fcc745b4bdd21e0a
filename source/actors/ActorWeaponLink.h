// ActorWeaponLink.h: what the actors ask of the weapons and bullets above them (the weapons folder
// installs the answers when it exists).
//
// With nothing installed a bullet has no owner, no weapon, type 0, is not ballistic and carries no
// bot damage (-1); a weapon is of the unknown item type, unnamed, not aimed, without a special
// attachment, never marked as having hit, and has no hit offsets (null). `Install(nullptr)` removes
// the link; the installer keeps it alive. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "script/luaParams.h"

class BaseObject;
class MeshFile;
class RenderableObject;
class XMLElement;
class scStream;
class wsInventory;
class wsItem;
struct HudWeaponStatus;

namespace tvk {

class ActorWeaponLink {
public:
    virtual ~ActorWeaponLink() = default;

    // ---- A bullet (an object of type OT_BULLET)
    // The object that fired it; null when none.
    virtual BaseObject* GetBulletOwner(BaseObject* /*bullet*/) { return nullptr; }
    // The weapon that fired it, as an object (a weapon item has type OT_WEAPON); null when none.
    virtual BaseObject* GetBulletWeapon(BaseObject* /*bullet*/) { return nullptr; }
    virtual int32_t GetBulletType(BaseObject* /*bullet*/) { return 0; }
    virtual bool IsBallistic(BaseObject* /*bullet*/) { return false; }
    // The damage the bullet does to bots; negative when it has none of its own.
    virtual float GetBotDamage(BaseObject* /*bullet*/) { return -1.0f; }
    // Its bullet category's name (what actors' hits multiply by); null when none.
    virtual const char* GetBulletCategoryName(BaseObject* /*bullet*/) { return nullptr; }

    // ---- A weapon item (an object of type OT_WEAPON)
    virtual uint32_t GetItemType(BaseObject* /*weapon*/) { return 18; }
    virtual const char* GetTextName(BaseObject* /*weapon*/) { return nullptr; }
    virtual bool IsAiming(BaseObject* /*weapon*/) { return false; }
    virtual bool HasSpecialAttachment(BaseObject* /*weapon*/, int32_t /*attachment*/) { return false; }
    // Whether the weapon's current shot has already counted as a hit; `SetShootHit` marks it.
    virtual bool GetShootHit(BaseObject* /*weapon*/) { return false; }
    virtual void SetShootHit(BaseObject* /*weapon*/) {}
    // The offsets the hit kick drives on the weapon's view model; null when it has none.
    virtual VECTOR3* GetHitOffset(BaseObject* /*weapon*/) { return nullptr; }
    virtual VECTOR3* GetHitRotOffset(BaseObject* /*weapon*/) { return nullptr; }

    // ---- The weapon input's mask (the actors' input-mask bits that it honours)
    virtual void SetWeaponMaskInput(uint32_t /*bits*/) {}
    virtual void ClearWeaponMaskInput(uint32_t /*bits*/) {}
    // The sound a weapon plays when fired with an empty magazine ("weapons.def").
    virtual void SetEmptyWeaponFireSoundPath(const char* /*path*/) {}

    // ---- An actor's inventory: made, started, advanced and destroyed with the actor (null and
    // nothing with nothing installed). The actor owns what `CreateInventory` answers and hands
    // it back to `DestroyInventory`.
    virtual wsInventory* CreateInventory(BaseObject* /*actor*/) { return nullptr; }
    virtual void DestroyInventory(wsInventory* /*inventory*/) {}
    virtual void InitializeInventory(wsInventory* /*inventory*/) {}
    virtual void AdvanceInventory(wsInventory* /*inventory*/, float /*seconds*/) {}
    virtual void AfterAdvanceInventory(wsInventory* /*inventory*/) {}
    // The inventory's first-person objects (a local player's weapon before its camera).
    virtual void GetInventoryRenderables(wsInventory* /*inventory*/, SimpleListDynamic<RenderableObject*, 4, 0>* /*out*/) {}
    // The actor's own weapon (its "Weapon" property's file) with that much ammunition.
    virtual void AddActorWeapon(wsInventory* /*inventory*/, const char* /*file*/, int32_t /*ammo*/) {}
    // The "inventory" element of the actor's template.
    virtual void ParseInventoryElement(wsInventory* /*inventory*/, XMLElement* /*element*/) {}
    // The inventory's script object as the result of a script call (nil without one).
    virtual void PushInventory(BaseObject* /*actor*/, luaParams& params) { params.PushNil(); }

    // ---- An actor's active weapon (the actor's weapon services forward here; with nothing
    // installed an actor has no inventory: nothing happens and no mode starts)
    // The accuracy (a fraction) and effective distance of the weapon template of the actor's weapon
    // list entry; false when there is none.
    virtual bool GetWeaponTemplateAccuracy(int32_t /*index*/, float& /*accuracy*/, float& /*distance*/) { return false; }
    virtual void HideWeapon(BaseObject* /*actor*/) {}
    // The inventory's weapon-hidden flag (kept in its save state).
    virtual bool IsWeaponHidden(BaseObject* /*actor*/) { return false; }
    virtual void ShowWeapon(BaseObject* /*actor*/) {}
    virtual bool StartWeaponMode(BaseObject* /*actor*/, int32_t /*mode*/) { return false; }
    virtual void StopWeaponMode(BaseObject* /*actor*/) {}
    // One shot of the active weapon: its spread (-1 for none), its second barrel, and whether it
    // fires from an empty magazine.
    virtual void Shoot(BaseObject* /*actor*/, float /*spread*/, bool /*barrel1*/, bool /*ignore_empty*/) {}
    virtual void LoadCutsceneWeapon(BaseObject* /*actor*/, const char* /*name*/) {}
    virtual void ChangeCutsceneWeapon(BaseObject* /*actor*/, const char* /*name*/) {}
    // The active weapon's animated camera (the special camera starts and stops it).
    virtual void StartAnimatedCamera(BaseObject* /*actor*/) {}
    virtual void StopAnimatedCamera(BaseObject* /*actor*/) {}
    // The animation the inventory's hands mixer plays; null when none.
    virtual const char* GetHandsAnimation(BaseObject* /*actor*/) { return nullptr; }
    // The active item's object (bound to the right hand); null without one.
    virtual BaseObject* GetActiveItemObject(BaseObject* /*actor*/) { return nullptr; }
    // The mesh of the active item's model, which the actor's body holds in its right hand; null
    // without an active item or without a mesh.
    virtual MeshFile* GetActiveItemMesh(BaseObject* /*actor*/) { return nullptr; }
    // The active item when it is a weapon, as an object; null otherwise.
    virtual BaseObject* GetActiveWeapon(BaseObject* /*actor*/) { return nullptr; }
    // The inventory lets its active weapon go back to rest (a dead actor's, each frame).
    virtual void ResetActiveWeapon(BaseObject* /*actor*/) {}
    // The weapons' screen effects back to the level's own (the view's field of view, depth of
    // field and light adaptation), after a player's respawn.
    virtual void ResetWeaponEffects() {}
    // Whether the active item is a weapon; the inventory switches to its current weapon again.
    virtual bool IsActiveItemWeapon(BaseObject* /*actor*/) { return false; }
    virtual void SwitchToCurrentWeapon(BaseObject* /*actor*/) {}
    // Dropping: a bound item's drop callback; a copy of the active item left in the world at the
    // transform (only items that allow dropping); the inventory's item at the index dropped as a
    // first-person item. The current weapon's index is -1 without an inventory.
    virtual void DropBindedItem(wsItem* /*item*/, BaseObject* /*actor*/) {}
    virtual void DropActiveItemCopy(BaseObject* /*actor*/, const VECTOR3& /*position*/, const QUAT& /*rotation*/) {}
    virtual int32_t GetCurrentWeaponIndex(BaseObject* /*actor*/) { return -1; }
    virtual void DropFirstPersonItem(BaseObject* /*actor*/, int32_t /*index*/, const VECTOR3& /*position*/,
                                     const QUAT& /*rotation*/)
    {
    }
    // The hands mixer follows the actor's carrier in the same frame (riding on another object).
    virtual void FollowCarrier(BaseObject* /*actor*/) {}
    // The active weapon's shot as the trophy estimate sees it: the effective range of its first
    // bullet template (false without one), the trophy integrity of its bullet (1 without a
    // weapon), and whether that bullet passes inner zones by (its flag 0x100).
    virtual bool GetFirstBulletRange(BaseObject* /*actor*/, float& /*range*/) { return false; }
    virtual float GetBulletTrophyIntegrity(BaseObject* /*actor*/) { return 1.0f; }
    virtual bool BulletIgnoresInnerZones(BaseObject* /*actor*/) { return false; }
    // The inventory's block of the actor's save state; nothing is written or read without one.
    virtual bool SaveInventoryState(BaseObject* /*actor*/, scStream& /*stream*/) { return true; }
    virtual bool LoadInventoryState(BaseObject* /*actor*/, scStream& /*stream*/) { return true; }

    // ---- What the HUD's status bar shows of the actor's inventory; false (nothing filled) without
    // an inventory.
    virtual bool GetHudWeaponStatus(BaseObject* /*actor*/, HudWeaponStatus& /*out*/) { return false; }

    static void Install(ActorWeaponLink* link) { s_installed = link; }
    static ActorWeaponLink& Get()
    {
        static ActorWeaponLink neutral;
        return s_installed ? *s_installed : neutral;
    }
    static ActorWeaponLink* Installed() { return s_installed; }

private:
    inline static ActorWeaponLink* s_installed = nullptr;
};

}  // namespace tvk
