// wsModeRest.h: the weapon lowered after a second without activity (`wsModeRest`, WS_WM_REST).
//
// The rest mode is not pushed: it flips itself between inactive (ready) and active (rested) from
// the request stream, and its state is read as a flag. A frame with a reload, fire, change, aim
// or grenade request, a running mode or an active rail counts as activity; more than a second of
// world time without any lowers the weapon to the mode's offsets, and the next activity raises it
// at once. A rested weapon is not pushed into the sprint. Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsModeRest : public wsModeBase {
public:
    // The requests that count as activity.
    static constexpr uint32_t kActivityRequests = WS_RQ_RELOAD | WS_RQ_FIRE | WS_RQ_CHANGE_NEXT | WS_RQ_CHANGE_PREV |
                                                  WS_RQ_AIM | WS_RQ_GRENADE | WS_RQ_FIRE2 | WS_RQ_PRIMARY_WEAPON;
    // Seconds without activity before the weapon rests.
    static constexpr float kRestAfter = 1.0f;
    static constexpr float kEnterSeconds = 0.3f;
    static constexpr float kFovSeconds = 0.25f;

    wsModeRest();

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    const char* GetModeName() override { return "wsModeRest"; }

    float GetLastActivity() const { return m_last_activity; }
    int32_t GetSprintStep() const { return m_sprint_step; }

private:
    bool IsRailActive() const;

    float m_last_activity = 0.0f;
    // 1: widen the view, 3: hold the lowered pose, 2: narrow it back, 0: nothing to do.
    int32_t m_sprint_step = 0;
};
