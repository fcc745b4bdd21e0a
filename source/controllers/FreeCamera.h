// FreeCamera.h: the fly camera controller (`csControllerFlyCamera`): flies the world's free camera
// with the keyboard and mouse while the local player's input is masked.
//
// `Activate` puts the world's fly camera where the player's view is (the camera current at that
// moment), makes it current and masks the player; `Deactivate` unmasks the player, puts a player
// controller's actor under the camera where the flight ended and makes the player's camera
// current again. While active, `AdvanceTime` moves the current camera along its own axes
// ("Forward", "Backward", "StrafeLeft", "StrafeRight"; five times as fast with
// "FlySpeedModifier"), turns it ("LookHorizontal", "LookVertical"; pitch within ±80 degrees) and
// changes the speed multiplier ("IncFlySpeed", "DecFlySpeed": 1 .. 100, 16 at first), whose value
// stays on screen for two seconds after the last change. Without a world, a local player or a fly
// camera nothing happens. Nothing in the game activates it by itself. Main thread.
#pragma once

#include "base/Types.h"
#include "input/BaseController.h"

class World;

class csControllerFlyCamera : public csBaseController {
public:
    static constexpr float kStartMultiplier = 16.0f;
    static constexpr float kMinMultiplier = 1.0f;
    static constexpr float kMaxMultiplier = 100.0f;
    static constexpr float kMultiplierDisplayTime = 2.0f;
    static constexpr float kBoost = 5.0f;
    // Radians per unit of a look action (the axes read up to 1000).
    static constexpr float kLookRate = 3.1415927f / 2500.0f;
    // 80 degrees: the pitch the camera stops at.
    static constexpr float kMaxPitch = 1.39626f;

    void Initialize(ControllableObject* object) override;
    void AdvanceTime(float dt) override;
    void Reset() override {}

    void Activate();
    void Deactivate();
    bool IsActive() const { return m_active; }
    float GetSpeedMultiplier() const { return m_speed_multiplier; }
    float GetMultiplierDisplayTime() const { return m_multiplier_display_time; }

private:
    void ChangeSpeed(float dt);
    void Fly(World& world, float dt);

    bool m_active = false;
    float m_speed_multiplier = kStartMultiplier;
    float m_multiplier_display_time = 0.0f;
    // The camera the player looked through when the flight began (its object id).
    uint32_t m_player_camera = tvk::kNone32;
};
