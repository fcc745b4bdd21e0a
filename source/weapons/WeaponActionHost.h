// WeaponActionHost.h: what the close-combat, grenade and defence modes ask of the world around
// the weapon: the owner's body and view, the physics ray of a strike, the attacker a defence holds,
// the bots the AI runs, the game rules' statistics and the network's commands.
//
// The AI sits above the weapons and installs its answers when it lands; until then there are no
// bots to freeze, the AI never stops and grenades go unannounced. Single play sends no network
// commands. Objects the modes keep across frames (the attacker, the frozen bots) are kept by
// object id and looked up through `FindObject`, so one that vanished is simply not found.
//
// With nothing installed the weapon's own answers run (WeaponActionOwn.cpp): the owner's actor
// controller, camera, the physics world and the game rules' actor host. Tests install their own;
// `Install(nullptr)` goes back. Main thread.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Vector.h"

class BaseObject;
class ControllableObject;
class DamageInfo;
class wsBullet;
class wsBulletAmmoInfo;
class wsWeapon;

namespace tvk {

class WeaponActionHost {
public:
    // What a strike's ray met.
    struct RayHit {
        bool hit = false;
        BaseObject* object = nullptr;  // null when the ray met something that is no object
        int32_t id1 = -1;              // the block index
        int32_t id2 = -1;              // the renderable index
        int32_t part = -1;             // the body (part) index
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        VECTOR3 normal{0.0f, 1.0f, 0.0f};
    };

    // What the hold of a defence took from the attacker, given back at its release.
    struct AttackerHold {
        float yaw = 0.0f;
        bool ik = false;
        bool ik_bodyrot = false;
    };

    virtual ~WeaponActionHost();

    // ---- Objects by id; null when none lives by that id.
    virtual BaseObject* FindObject(uint32_t id);
    virtual bool IsDestroyed(BaseObject* object);

    // ---- The owner's body (its actor controller)
    virtual bool DoCloseCombatShort(ControllableObject* owner);
    virtual bool ThrowGrenade(ControllableObject* owner);
    // The owner's camera; false without one.
    virtual bool GetCamera(ControllableObject* owner, VECTOR3& position, VECTOR3& direction);
    // The owner's centre and facing.
    virtual void GetCenterAndDirection(ControllableObject* owner, VECTOR3& centre, VECTOR3& direction);
    // The facing of any object (zero for one without a transform).
    virtual VECTOR3 GetDirection(BaseObject* object);
    virtual VECTOR3 GetPosition(BaseObject* object);
    // The world ray from `from` to `to` that never hits the owner.
    virtual void CastRay(ControllableObject* owner, const VECTOR3& from, const VECTOR3& to, RayHit& out);
    virtual void CloseFightHit(BaseObject* target, DamageInfo& info);

    // ---- The owner as a player (its player controller)
    virtual float GetViewPitch(ControllableObject* owner);
    virtual void SetViewPitch(ControllableObject* owner, float pitch);
    virtual void StartHitMove(ControllableObject* owner, const VECTOR3& from, uint32_t flags);
    virtual void SetMaskInput(ControllableObject* owner, bool masked);
    virtual void SetImpulsesEnabled(ControllableObject* owner, bool on);
    virtual bool IsFirstPersonView(ControllableObject* owner);
    virtual bool IsDamageImmune(ControllableObject* owner);
    // The owner takes the damage; answers its health afterwards.
    virtual float DamageOwner(ControllableObject* owner, float damage);

    // ---- The attacker of a defence
    // The attacker's template name (the animation category of its defence clips).
    virtual std::string GetTemplateName(BaseObject* attacker);
    // Whether the attacker is an animal of that animal type.
    virtual bool IsAnimalOfType(BaseObject* attacker, int32_t type);
    virtual void Hide(BaseObject* object);
    // Placed and stopped, its capsule and collision out of the physics world, its IK off.
    virtual void HoldAttacker(BaseObject* attacker, const VECTOR3& placement, AttackerHold& saved);
    // Put back at the placement with its saved yaw; the special animation (-1 none) plays; the
    // capsule, collision and IK that were on come back.
    virtual void ReleaseAttacker(BaseObject* attacker, const VECTOR3& placement, const AttackerHold& saved,
                                 int32_t special);

    // ---- The paired defence clips on the weapon's mixer and the attacker's
    // Whether the weapon's mixer has a clip in the categories `category` and `attacker`.
    virtual bool HasPairedClip(wsWeapon& weapon, const char* category, const char* attacker);
    // The weapon and the attacker play the pair (`blend` for both); false when there is none.
    virtual bool PlayPairedClip(wsWeapon& weapon, BaseObject* attacker, const char* category, const char* name,
                                float blend);
    // The attacker's mixer takes the weapon mixer's root (it moves with the hands).
    virtual void FollowHands(wsWeapon& weapon, BaseObject* attacker);
    // The first-person objects' field of view and depth bias; the inventory's step of 0.
    virtual void SetRenderableObjectsFov(wsWeapon& weapon, float fov);
    virtual void EnableZBias(wsWeapon& weapon, bool on);
    virtual void RefreshHands(wsWeapon& weapon);
    // The inventory builds the hands animation for the item.
    virtual void ConstructAnimation(wsWeapon& weapon, wsWeapon& item);
    // The blend time of the weapon mixer's clips.
    virtual void SetMasterBlendTime(wsWeapon& weapon, float seconds);

    // ---- The AI above (none until it installs its answers)
    virtual void StopAI() {}
    virtual void StartAI() {}
    // The ids of the bots that are alive, shown and not the attacker.
    virtual void CollectFreezableBots(uint32_t /*attacker*/, std::vector<uint32_t>& /*bots*/) {}
    // False when no bot lives by that id.
    virtual bool FreezeBot(uint32_t /*bot*/, bool /*frozen*/) { return false; }
    virtual void AddGrenade(wsBullet* /*grenade*/, float /*lifeTime*/) {}

    // ---- The game rules (the game-dependent interface)
    virtual void AddStat(const char* name, int32_t amount);
    virtual void ShowDeathScreen();

    // ---- The network (single play sends nothing)
    virtual void SendCloseCombat(ControllableObject* /*owner*/) {}
    virtual void SendThrowGrenade(ControllableObject* /*owner*/) {}
    virtual void SendGrenadeThrown(ControllableObject* /*owner*/) {}
    virtual void SendGrenadeState(wsBulletAmmoInfo* /*grenade*/, const VECTOR3& /*position*/) {}
    // The world position of the weapon's grenade pin in the hands; false without it.
    virtual bool GetGrenadePinPosition(wsWeapon& weapon, VECTOR3& position);

    static void Install(WeaponActionHost* host) { s_installed = host; }
    static WeaponActionHost& Get();

private:
    inline static WeaponActionHost* s_installed = nullptr;
};

}  // namespace tvk
