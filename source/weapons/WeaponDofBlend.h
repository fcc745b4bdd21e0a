// WeaponDofBlend.h: the depth of field a weapon blends the scene towards (aiming narrows it, a
// reload blurs the far field, putting the weapon away hands the level's own values back).
//
// Start and end move along power curves, so a far plane moves fast and a near one slowly. A
// negative start means "off": switching off first pushes the end out to 500 and the start to 400
// (the blur fades into the distance) and then both become -1; switching on jumps to (400, 500)
// and blends in from there. Each `Step` moves one frame's worth and no more, so a paused world
// (a step of 0) holds the values instead of spinning. A current value at or below 0 while the
// target is on never goes through the powers (a negative base would make them non-numbers): it
// jumps as a switch-on does. Main thread.
#pragma once

struct WeaponDofBlend {
    // The values of a level without depth of field of its own.
    static constexpr float kDefaultStart = 30.0f;
    static constexpr float kDefaultEnd = 200.0f;
    static constexpr float kDefaultIntensity = 1.0f;
    // Where switching off sends the end, then the start, before both turn off.
    static constexpr float kOffEnd = 500.0f;
    static constexpr float kOffStart = 400.0f;

    float start = kDefaultStart;
    float end = kDefaultEnd;
    float target_start = kDefaultStart;
    float target_end = kDefaultEnd;
    float intensity = kDefaultIntensity;
    float target_intensity = kDefaultIntensity;
    float intensity_speed = 1.0f;

    // One frame of `dt` seconds.
    void Step(float dt);
    // What the renderer is given: (0, 0, 0) while off.
    void Output(float& outStart, float& outEnd, float& outIntensity) const;
    bool IsOff() const { return start < 0.0f; }
};
