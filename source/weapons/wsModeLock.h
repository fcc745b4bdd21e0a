// wsModeLock.h: the weapon locked on a target under the reticle (`wsModeLock`, WS_WM_LOCK).
//
// While aiming, a local player's weapon locks on the actor, animal or bird the screen aim's ray
// meets first (an actor or animal only while it is alive, shown and of a sensible size on screen).
// Each frame the lock checks the target still shows: a ray from the camera to the target's aim
// point, or to one of the points around it the probe table names, must meet it; a target missed
// by 24 probes in a row, or that grows or shrinks past the size bounds, is dropped and the lock
// pops back to the aim. The stick or the lock keys step to the best bot in a direction. The
// target's inner damage zones light up the more the reticle sits on it. Main thread.
#pragma once

#include <array>

#include "weapons/WeaponLockLink.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsModeHudBase.h"

class DestroyableObject;

class wsModeLock : public wsModeHudBase {
public:
    // 60 degrees less 0.3 radians.
    static constexpr float kLockFov = 0.7471976f;
    static constexpr float kDefaultSway = 0.25f;
    // The share of the lock's field of view a target's angular radius may take.
    static constexpr float kMinSizeShare = 0.05f;
    static constexpr float kMaxSizeShare = 1.2f;
    // Nearer than this a target passes the size test.
    static constexpr float kNearDistance = 0.1f;
    static constexpr float kRayLength = 95.0f;
    static constexpr int32_t kProbeCount = 24;
    static constexpr uint32_t kNoTarget = tvk::WeaponLockLink::kNoTarget;

    wsModeLock();

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    void OnWeaponDeactivate() override;
    void ParseXMLElement(XMLElement* element) override;
    void FindTarget(uint32_t direction) override;
    const char* GetModeName() override { return "wsModeLock"; }

    uint32_t GetLockedEnemyID() const { return m_locked; }
    // The locked object while it exists; null otherwise.
    DestroyableObject* getLockedEnemy() const;
    // Where to aim at the locked target; only meaningful while one is locked.
    VECTOR3 GetLockAimPos() const;
    // The on-screen size test of a target seen from `viewer`.
    bool CheckEnemySize(const tvk::WeaponLockLink::Target& target, const VECTOR3& viewer) const;
    void UpdateLockedEnemy();
    void UpdateInnerZonesIntensity();
    void SetInnerZonesIntensity(float intensity);
    float GetInnerZonesIntensity() const { return m_intensity; }
    bool IsTargetValid() const { return m_target_valid; }
    int32_t GetProbeIndex() const { return m_probe; }
    bool GetShowInnerZones() const { return m_show_inner_zones; }

    // The offsets, in the camera's frame, the visibility rays aim at around the target in turn.
    static const std::array<VECTOR3, kProbeCount>& ProbeOffsets();

private:
    static bool HasZones(uint32_t type);
    // Locks the target the aim's ray met and pushes the lock.
    void LockOn(uint32_t id);
    // Hides the zones of the target (when the mode shows them), the player forgets it, the
    // script hears of it.
    void ReleaseTarget(bool hideZones);

    bool m_target_valid = false;
    uint32_t m_locked = kNoTarget;
    int32_t m_probe = 0;
    float m_intensity = 0.0f;
    bool m_show_inner_zones = true;
};
