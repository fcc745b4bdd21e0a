// wsModeAim.h: the ordinary aim mode (`wsModeAim`, mode type WS_WM_AIM).
//
// The aim button (a press toggles, a hold holds) pushes the mode; entering plays "aim", blends the
// weapon to the mode's offsets and field of view and sets the aim sway; the mode is active once
// the offset blend has ended. The same button leaves it: "default" plays and the view blends back
// to the next mode's. A shot playing when the mode changes carries on in the new pose without
// repeating its sounds. When the next mode is a reload and the rules let the scope stay, the
// picture and the aim view stay on screen through the reload. A weapon without an "aim" clip never
// aims. Main thread.
#pragma once

#include "weapons/wsModeHudBase.h"

namespace tvk {
class PlayerCameraHost;
}

class wsModeAim : public wsModeHudBase {
public:
    static constexpr float kDefaultAimFov = 0.6f;
    static constexpr float kDefaultSway = 0.2f;

    wsModeAim();

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    void OnWeaponDeactivate() override;
    const char* GetModeName() override { return "wsModeAim"; }

    // Leaves at once without a blend (a weapon change or a cut-scene takes over).
    bool LeaveFast();
    // Aiming is refused until the hold bit has been seen clear once.
    void SetWaitButtonRelease(bool on) { m_wait_release = on; }
    bool IsWaitingButtonRelease() const { return m_wait_release; }
    bool IsHoldLatched() const { return m_hold_latch; }
    int32_t GetTransitionStep() const { return m_step; }

private:
    // The time of the shot clip to carry into the new pose; negative when none carries over.
    float ShotCarryOver();
    // The blend time of the clip the mixer now plays (0.5 s without one).
    float PlayingBlendTime();
    // Whether a mode is one of the lock modes that stack on the aim.
    static bool IsLockMode(const wsModeBase* mode);
    void EnterStep(float carried);
    void LeaveStep(float carried);
    // Leaves towards the next mode: the modes above taken off first in a lock.
    bool LeaveFromRequest();
    tvk::PlayerCameraHost* OwnerCamera() const;
    // Light-gun play: the console-style switch or a light-gun controller.
    bool IsPointerPlay() const;
    void ResetSway();

    int32_t m_step = 0;
    bool m_hold_latch = false;
    bool m_wait_release = false;
};
