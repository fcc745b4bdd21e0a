// ShotTrigger.h: a placed object (object type OT_SHOT_TRIGGER) that fires "OnShot" when gunfire
// happens near it.
//
// It is not a presence trigger: nothing enters it. Two static entry points walk every live shot
// trigger: the player controller calls `CheckWeaponShootAll` after each shot the player fires (a
// silent weapon, one whose shot noise lasts 0 s or less, alerts none), and bullets call
// `CheckBulletImpactAll` for each hit they register. Per trigger:
//   - a shot counts while UseShoot is on and the shooter stands within ShootRadius;
//   - a hit counts unless both UsePlayerDist and UseBulletImpact are off; UsePlayerDist asks for a
//     local player within PlayerMinDist (none: the hit does not count), UseBulletImpact for the
//     hit within BulletImpactRadius (the script's and the property table's "Range").
// Distances are single precision, and one equal to the radius counts. "OnShot" goes through the
// trigger's own `OnEvent`: a disabled trigger swallows every event; with TriggerOnce the first
// "OnShot" (or activation) latches until Initialize or Reset; AutoActivate activates the linked
// objects. A handler may create or destroy shot triggers during a walk: the walk visits the
// triggers that lived when it began and are still alive. Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
#include "objects/ClipObject.h"

class ControllableObject;
class DamageInfo;

class ShotTrigger : public ClipObject {
public:
    static constexpr float kDefaultBulletImpactRadius = 8.0f;
    static constexpr float kDefaultPlayerMinDist = 10.0f;
    static constexpr float kDefaultShootRadius = 15.0f;

    ShotTrigger();
    ~ShotTrigger() override;

    static BaseObject* createNew();

    // ---- The entry points of shots and bullets
    static void CheckWeaponShootAll(ControllableObject* shooter);
    static void CheckBulletImpactAll(DamageInfo& info);
    void CheckWeaponShoot(VECTOR3 shooter_position);
    void CheckBulletImpact(DamageInfo& info);

    // ---- BaseObject and its chain
    bool OnEvent(const char* event, scClass* sender) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::SaveState;
    const char* getObjTypeName() override { return "ShotTrigger"; }
    void Enable(bool enable) override;
    void Activate() override;
    void Deactivate() override;
    void Initialize() override;
    void Reset() override;
    BaseObject* DynamicCast(uint32_t type) override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    BOUNDING_VOLUME* GetBoundingVolume() override { return &m_volume; }
    virtual void UpdateBoundingVolume();

    // Nothing is ever inside a shot trigger.
    bool IsAccepted() const { return !m_trigger_once; }
    bool IsInActiveRange(const VECTOR3&) { return false; }
    bool IsInActiveRange(ControllableObject*) { return false; }
    bool IsObjectInActiveRange(TransformObject*) { return false; }

    bool GetEnabled() const { return m_enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(const bool& enabled) { Enable(enabled); }
    bool GetTriggerOnce() const { return m_trigger_once; }
    void SetTriggerOnce(const bool& once) { m_trigger_once = once; }
    bool GetAutoActivate() const { return m_auto_activate; }
    void SetAutoActivate(const bool& on) { m_auto_activate = on; }
    bool GetUseShoot() const { return m_use_shoot; }
    void SetUseShoot(const bool& on) { m_use_shoot = on; }
    bool GetUseBulletImpact() const { return m_use_bullet_impact; }
    void SetUseBulletImpact(const bool& on) { m_use_bullet_impact = on; }
    bool GetUsePlayerDist() const { return m_use_player_dist; }
    void SetUsePlayerDist(const bool& on) { m_use_player_dist = on; }
    float GetRange() const { return m_bullet_impact_radius; }
    void SetRange(const float& radius);
    float GetPlayerMinDist() const { return m_player_min_dist; }
    void SetPlayerMinDist(const float& distance) { m_player_min_dist = distance; }
    float GetShootRadius() const { return m_shoot_radius; }
    void SetShootRadius(const float& radius) { m_shoot_radius = radius; }
    bool GetFiredLatch() const { return m_fired; }

    // Every live shot trigger in construction order.
    static const SimpleListDynamic<ShotTrigger*, 4, 0>& GetAllTriggers() { return s_triggers; }

    // Declares the script class "ShotTrigger" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    friend struct ShotTriggerScript;
    // Runs the check on every trigger alive at the start that is still alive when its turn comes.
    template <typename Check>
    static void ForEachLiveTrigger(Check check);

    inline static SimpleListDynamic<ShotTrigger*, 4, 0> s_triggers;
    inline static uint64_t s_next_serial = 0;

    // Tells this trigger from a later one that a walk might find at the same address.
    uint64_t m_serial = 0;
    bool m_fired = false;
    bool m_enabled = true;
    bool m_trigger_once = false;
    bool m_auto_activate = false;
    bool m_use_shoot = false;
    bool m_use_bullet_impact = true;
    bool m_use_player_dist = true;
    float m_bullet_impact_radius = kDefaultBulletImpactRadius;
    float m_player_min_dist = kDefaultPlayerMinDist;
    float m_shoot_radius = kDefaultShootRadius;
    BOUNDING_VOLUME m_volume;
};
