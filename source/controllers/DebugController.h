// DebugController.h: the game core's debug controller (`csDebugController`): owns the developer
// tools' controllers (the fly camera and the weapon and world tweaks) and their key bindings.
//
// The game core makes it in its post-initialisation (or resets the one it has) and keeps it until
// shutdown; its own step does nothing, and nothing in the game activates or advances its tools
// by itself: they act only when a caller does. Main thread.
#pragma once

#include <memory>

#include "base/Types.h"
#include "input/BaseController.h"

class csControllerFlyCamera;
class csControllerWeaponTweak;
class csControllerWorldTweak;

class csDebugController : public csBaseController {
public:
    csDebugController();
    ~csDebugController() override;

    // The "debug" set, then the fly camera, weapon tweak and world tweak, each made and
    // initialised (without an object) in this order.
    void Initialize(ControllableObject* object) override;
    // Resets the three tools and the stopwatch.
    void Reset() override;
    void AdvanceTime(float) override {}

    csControllerFlyCamera* GetFlyCameraController() const { return m_fly_camera.get(); }
    csControllerWeaponTweak* GetWeaponTweakController() const { return m_weapon_tweak.get(); }
    csControllerWorldTweak* GetWorldTweakController() const { return m_world_tweak.get(); }
    bool IsHudHidden() const { return m_hud_hidden; }
    float GetStopwatchLastTime() const { return m_stopwatch_last_time; }
    float GetStopwatchMilliseconds() const { return m_stopwatch_ms; }

private:
    std::unique_ptr<csControllerWeaponTweak> m_weapon_tweak;
    std::unique_ptr<csControllerWorldTweak> m_world_tweak;
    std::unique_ptr<csControllerFlyCamera> m_fly_camera;
    bool m_hud_hidden = false;
    float m_stopwatch_last_time = 0.0f;
    float m_stopwatch_ms = 0.0f;
};
