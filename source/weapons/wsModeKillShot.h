// wsModeKillShot.h: the closer zoom on a locked target while the player holds the breath
// (`wsModeKillShot`, WS_WM_KILL_SHOT).
//
// Over a lock with a target, pressing the breath button with more than half the breath left
// pushes the mode; releasing the button pops it, and so does the breath running out. After the
// breath ran out the button does nothing until it has been released once. Not with the
// console-style controls. Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeHudBase.h"

class wsModeKillShot : public wsModeHudBase {
public:
    // 60 degrees less 0.3 radians.
    static constexpr float kKillShotFov = 0.7471976f;
    // The breath a kill shot needs to start, and below which it ends.
    static constexpr float kStartBreath = 0.5f;
    static constexpr float kEndBreath = 0.01f;

    wsModeKillShot() : wsModeHudBase(WS_WM_KILL_SHOT) { m_fov = kKillShotFov; }

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    void OnWeaponActivate() override { m_holding = false; }
    void OnWeaponDeactivate() override;
    const char* GetModeName() override { return "wsModeKillShot"; }

    bool IsExhausted() const { return m_exhausted; }
    bool IsHolding() const { return m_holding; }

private:
    bool m_exhausted = false;
    bool m_holding = false;
};
