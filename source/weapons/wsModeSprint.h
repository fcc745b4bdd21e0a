// wsModeSprint.h: the weapon lowered while its owner sprints (`wsModeSprint`, WS_WM_SPRINT), and
// the running offsets (`wsModeRun`, WS_WM_RUN).
//
// The sprint mode pushes itself while a local player sprints with a weapon that is not resting,
// and pops itself when the sprint ends. Entering blends the weapon to its offsets and widens the
// view; leaving blends back and holds the first shot back for a moment, so a shot cannot follow
// the end of a sprint at once. While it runs the hands hold the "sprint" pose in first person.
//
// The run mode never runs: the first-person hands read its offsets as the weapon's running
// offsets. Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsModeSprint : public wsModeBase {
public:
    // 60 degrees plus 0.2 radians.
    static constexpr float kSprintFov = 1.2471976f;
    static constexpr float kOffsetSeconds = 0.2f;
    static constexpr float kFovSeconds = 0.25f;
    // After a sprint the first shot waits this long.
    static constexpr float kShotHoldBack = 0.2f;

    wsModeSprint() : wsModeBase(WS_WM_SPRINT) { m_fov = kSprintFov; }

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    const char* GetModeName() override { return "wsModeSprint"; }
    const char* GetTweakAnimName() override { return "sprint"; }
    bool IsTweakAnimOneFrame() override { return true; }
};

class wsModeRun : public wsModeBase {
public:
    wsModeRun() : wsModeBase(WS_WM_RUN) {}
    const char* GetModeName() override { return "wsModeRun"; }
    const char* GetTweakAnimName() override { return "default"; }
    bool IsTweakAnimOneFrame() override { return true; }
};
