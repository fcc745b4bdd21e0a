// DestroyableObject.h: the receiver of every hit in the game, and whether a thing is destroyed.
//
// Three kinds of hit arrive here: point hits (a bullet or a ray striking one point of a surface),
// volumetric hits (explosions) and close-fight hits. A hit becomes script events ("OnHit",
// "OnVolumetricHit", "OnCloseFightHit", the handler "OnHitEx"), a damage report ("OnDamage"), a
// physical push on the object's bodies, hit particles, a hit sound and a decal (HitSeam.h), and
// on a network server a relay to the clients (HitRelay.h). The object keeps no health: scripts and
// derived classes (meshes, actors, animals, targets) do the bookkeeping and destroy the object
// through `DoDestruct` ("OnDestroy"). A destroyed object reports no damage and sends no hit events,
// but its hits still push, make effects and are relayed where the rules allow.
//
// Hit effects are bounded across all objects: no particles or decals beyond 100 units from the
// camera or outside its view, at most one material hit sound per 0.1 s of world time, at most one
// set of effects per 0.2 s for fast AI weapons hitting meshes, and no push or effects for hits of
// 0.0001 damage or less.
//
// A network client handles a hit only when the object handles its hits itself
// (`IsClientHitEnabled`) or when it arrives through one of the `...FromServer` entry points, which
// the networking subsystem calls for hits relayed by the session's server; on any other machine
// those entry points ignore the hit.
//
// A script handler of "OnDamage" may name another object as the damage's receiver ("Receiver");
// the damage then passes on to that object, at most kMaxReceiverDepth times in a row, so that two
// scripts naming each other cannot recurse without end.
//
// Main thread.
#pragma once

#include "objects/CollidableObject.h"
#include "objects/DamageInfo.h"

class ControllableObject;

class DestroyableObject : public CollidableObject {
public:
    // Hit effect limits.
    static constexpr float kHitSoundInterval = 0.1f;
    static constexpr float kFastWeaponEffectInterval = 0.2f;
    static constexpr float kFastRateOfFire = 5.0f;
    static constexpr float kNoEffectDamage = 0.0001f;
    static constexpr float kEffectRange = 100.0f;
    static constexpr float kEffectCloseRange = 1.9f;
    // The hit sound's distances and set-up values.
    static constexpr float kHitSoundNear = 10.0f;
    static constexpr float kHitSoundFar = 50.0f;
    static constexpr float kHitSoundInit = 100.0f;
    static constexpr float kHitSoundStart = 0.0f;
    // Four days: decals stay until the level is reset.
    static constexpr float kDecalLifetime = 345600.0f;
    static constexpr int kMaxReceiverDepth = 8;

    DestroyableObject();
    ~DestroyableObject() override;

    // ---- BaseObject
    void Initialize() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using CollidableObject::SaveState;

    // ---- Destroyable object
    virtual void DoDestruct(DamageInfo& hit);
    virtual void DoDamage(DamageInfo& hit);
    // `stop`, when given, is the bullet's stop factor: 1.0 stops it, less lets it fly on.
    virtual void PointHit(DamageInfo& hit, float* stop);
    virtual void VolumetricHit(DamageInfo& hit);
    virtual void CloseFightHit(DamageInfo& hit);
    virtual void ApplyVolumetricPhysicsImpulse(DamageInfo& hit);
    virtual void ApplyPointPhysicsImpulse(DamageInfo& hit);
    virtual bool HasInnerDamageZones();
    // Whether a network client handles hits on this object by itself.
    virtual bool IsClientHitEnabled();

    // Hits relayed by the session's server: only a network client takes them.
    void PointHitFromServer(DamageInfo& hit, float* stop);
    void VolumetricHitFromServer(DamageInfo& hit);
    void CloseFightHitFromServer(DamageInfo& hit);

    // A damage report of `amount` from the source (presence mask 0x410).
    void Damage(BaseObject* source, float amount);
    // Destruction by the source (presence mask 0x400).
    void Destruct(BaseObject* source);
    void SetDestroyed(bool destroyed) { m_destroyed = destroyed; }
    bool GetDestroyed() const { return m_destroyed; }

    // 1 inside half the radius, falling to 0 at the radius.
    static float HitScale(float distance, float radius);
    void CreateDecal(DamageInfo& hit, float* unused);

    static float GetLastHitTime() { return s_last_hit_time; }
    static float GetLastBulletEffectTime() { return s_last_bullet_effect_time; }
    static void ResetStaticEffectCounters();

    // Declares the script class "DestroyableObject" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    void RemoveDecals();
    // Whether an effect at the point can be seen from the current camera.
    bool HitEffectVisible(const VECTOR3& point);
    void EmitParticles(DamageInfo& hit);
    // The actor behind the hit: the source when it is an actor, a bullet's shooter.
    ControllableObject* GetActorSender(DamageInfo& hit);

    // Whether a hit may be taken here: not on a network client, unless the object takes its own
    // hits there or the hit was relayed by the session's server.
    bool PassesClientGate();

private:
    // The push of both hits at this level, used directly by close-fight hits.
    void PushBodies(DamageInfo& hit);
    void CallOnHitEx(DamageInfo& hit);
    // Whether this object is an actor driven by a local player.
    bool IsLocalPlayerActor();

    bool m_destroyed = false;

    static float s_last_hit_time;
    static float s_last_bullet_effect_time;
    // Relayed hits being handled, and damage passed on to named receivers.
    static int s_relayed_hits;
    static int s_receiver_depth;
};
