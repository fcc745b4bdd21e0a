// wsModeGrenade.h: the throw of the inventory's selected grenade (mode type WS_WM_GRENADE).
//
// A request throws when the weapon stands, aims, is lowered at an obstacle or reloads, and the
// owner carries a grenade of the selected kind; the request is used up either way. A player's
// throw runs as the mode: the weapon is lowered for a frame, then the "grenade" clip plays and the
// grenade leaves on the side of the session that owns the world (a network client reports the
// throw and, after the weapon's bind time, where the grenade sits in the hand). Anyone else's
// grenade leaves at once, with no mode. Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsModeGrenade : public wsModeBase {
public:
    // The state between the lowered frame and the throw: the stack change waits through it.
    static constexpr ModeState WS_MS_PREPARING = ModeState(4);

    wsModeGrenade() : wsModeBase(WS_WM_GRENADE) {}

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    const char* GetModeName() override { return "wsModeGrenade"; }
    const char* GetTweakAnimName() override { return "grenade"; }

    // Throws the selected grenade (nothing without one).
    void ShootGrenade();

    float GetBindCountdown() const { return m_bind_countdown; }

private:
    // The throw's clip has started: the grenade leaves where the session says so.
    void Throw();
    void ReportBindPosition(float dt);

    float m_bind_countdown = 0.0f;
};
