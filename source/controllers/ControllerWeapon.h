// ControllerWeapon.h: the weapon as the actor controller fires, reloads and refills it, and where
// the controller finds an actor's weapon and close-combat mesh (the weapons folder above
// implements the weapon and installs the inventory link when it exists).
//
// With no link installed an actor holds no weapon and no close-combat mesh, so shooting, reloading
// and aiming at a point fail as they do for an unarmed actor. `Install(nullptr)` removes the link;
// the installer keeps it alive. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class Actor;
class BaseObject;
class CollidableObject;
class MeshFile;
class WeaponTweakSurface;

class ControllerWeapon {
public:
    virtual ~ControllerWeapon() = default;

    // Fires one shot: `accuracy` (the spread is 1 - accuracy; -1 from players and scripts), the
    // second barrel, the ignore-empty flag, an optional target and its part, optional origin and
    // direction. 1 when a bullet left the weapon.
    virtual int32_t Shoot(float accuracy, bool barrel1, bool ignoreEmpty, CollidableObject* target, int32_t part,
                          VECTOR3* origin, VECTOR3* direction) = 0;
    virtual bool Reload(bool flag) = 0;
    virtual void FillMagazine() = 0;
    virtual int32_t GetRemainingBullets(int32_t barrel) = 0;
    // The item's type (6 counts every shot as a second-barrel shot in the statistics).
    virtual uint32_t GetItemType() = 0;
    // The weapon's text name, also the descriptor category of its special reload; may be null.
    virtual const char* GetTextName() = 0;
    virtual bool GetSpecialAttachment(int32_t attachment) = 0;
    // The weapon as an object (of type OT_WEAPON).
    virtual BaseObject* GetObject() = 0;
    // What the weapon tweak controller edits; null for a weapon that offers nothing to tweak.
    virtual WeaponTweakSurface* GetTweakSurface() { return nullptr; }

    // ---- What the player controller asks of its weapon (a weapon without modes answers no)
    // The aim mode runs, a reload mode runs, the lock-aim mode runs.
    virtual bool IsAiming() { return false; }
    // The active mode aims through a scope (it shows a scope picture).
    virtual bool IsScopeAiming() { return false; }
    // The field of view (radians) the weapon's own model is drawn with; 0 for none.
    virtual float GetModelFov() { return 0.0f; }
    virtual bool IsReloading() { return false; }
    virtual bool IsLockAiming() { return false; }
    // Whether the active mode, or the mode pushed over it, is of that mode type.
    virtual bool IsInModeType(int32_t /*mode*/) { return false; }
    // Plays the first-person hit animation of that name, or the low one.
    virtual void PlayHitAnimation(const char* /*name*/, bool /*low*/) {}
    // How far off the aim line (a share of the distance, times the field of view) aim assistance
    // may reach for this weapon.
    virtual float GetAutoAimDistance() { return 0.05f; }
    // The effective shooting range beyond which a locked enemy is warned of (0: none), and the
    // seconds since the last shot (negative before the first).
    virtual float GetESRDistance() { return 0.0f; }
    virtual float GetLastShotTimer() { return -1.0f; }
    // What the weapon's kick adds to the field of view this frame (radians).
    virtual float GetKickFovOffset() { return 0.0f; }
    // The balance walk puts the weapon away (reset, then hidden) and draws it again at the end.
    virtual void ResetHeldWeapon() {}
    virtual void HideHeldWeapon() {}
    virtual void ShowHeldWeapon() {}
    // The bullet camera's shot sound, and the weapon's own field of view once the camera ends.
    virtual void PlayBulletTimeShot() {}
    virtual void ApplyViewFovThisFrame() {}
    // The weapon's grip type (third-person combat picks its description by it); -1 for none.
    virtual int32_t GetGripTypeId() { return -1; }
    // Steers the lock mode to the next target left (x < 0) or right (x > 0).
    virtual void ChangeLockedTarget(float /*x*/, float /*y*/) {}
};

namespace tvk {

class ControllerInventoryLink {
public:
    virtual ~ControllerInventoryLink() = default;

    // The inventory's current item when it is a weapon; null when none.
    virtual ControllerWeapon* GetWeapon(Actor& /*actor*/) { return nullptr; }
    // The mesh of the inventory's close-combat item; null when none.
    virtual MeshFile* GetCloseCombatMesh(Actor& /*actor*/) { return nullptr; }
    // The pick type of an item object (3: the crosshair passes it over); -1 for none.
    virtual int32_t GetItemPickType(BaseObject& /*item*/) { return -1; }
    // An event of the actor's stance for the inventory ("OnCrouch", "OnStand").
    virtual void SendEvent(Actor& /*actor*/, const char* /*event*/) {}
    // The inventory's shooting gallery ends (the player's animal lock found no bot left).
    virtual void StopShootingGallery(Actor& /*actor*/) {}

    static void Install(ControllerInventoryLink* link) { s_installed = link; }
    static ControllerInventoryLink& Get()
    {
        static ControllerInventoryLink neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ControllerInventoryLink* s_installed = nullptr;
};

}  // namespace tvk
