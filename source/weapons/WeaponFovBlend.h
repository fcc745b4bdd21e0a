// WeaponFovBlend.h: the view field of view a weapon eases towards (aiming zooms in, sprinting
// widens the view, a weapon change returns to the default).
//
// The ease is smooth at both ends (3t^2 - 2t^3). A blend towards the value already targeted is
// not restarted, so a mode may ask for its field of view every frame. A duration of 0.01 s or
// less (0 included) jumps to the target on the next step. Main thread.
#pragma once

struct WeaponFovBlend {
    // Durations at or below this jump.
    static constexpr float kJumpDuration = 0.01f;
    // Targets closer than this to the current one do not restart the blend.
    static constexpr float kSameTarget = 0.001f;

    float start = 0.0f;
    float target = 0.0f;
    float time_left = 0.0f;
    float duration = 0.0f;

    // Starts a blend from `current` unless `to` is already the target; true when one started.
    bool Change(float current, float to, float seconds);
    // One frame: the field of view after `dt` seconds of the running blend; `current` while none
    // runs.
    float Step(float current, float dt);
    bool IsRunning() const { return time_left > 0.0f; }
    // Ends any blend, the view at `fov`.
    void Set(float fov);
};
