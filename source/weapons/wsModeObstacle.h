// wsModeObstacle.h: the weapon held down while something blocks it (`wsModeObstacle`,
// WS_WM_OBSTACLE).
//
// Started and stopped by type from outside (a script's `StartWeaponMode`/`StopWeaponMode`). While
// it governs the weapon the weapon does not fire and cannot aim; grenades and weapon changes stay
// possible. It never passes through entering or leaving, so the weapon never waits for it: a push
// over it or its pop takes effect in the same frame. Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsModeObstacle : public wsModeBase {
public:
    wsModeObstacle() : wsModeBase(WS_WM_OBSTACLE) {}

    bool Enter() override;
    bool Leave() override;
    const char* GetModeName() override { return "wsModeObstacle"; }
    const char* GetTweakAnimName() override { return "default_obstacle"; }
    bool IsTweakAnimOneFrame() override { return true; }
};
