// PlayerCameraFixture: a player as the camera companions see it: a camera of its own, view angles
// that the companions set and turn, named action values, and switches for the weapon, the modes
// and the settings. It owns the four companions, linked to it, and counts the view's updates.
#pragma once

#include <map>
#include <string>

#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraLerp.h"
#include "controllers/PlayerCameraLock.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraSway.h"
#include "scene/Camera.h"
#include "support/LevelFixture.h"

namespace tvk::test {

// Stands in for the player in the camera companions' tests. Tests write the public fields and the
// overrides answer straight from them. Turns from the companions gather in `rotation` and reach
// `camera` only when UpdateCamera copies them, so the two can differ between updates.
class CameraPlayer : public PlayerCameraHost {
public:
    CameraPlayer()
    {
        // The screen aim's statics outlive a player, so they are reset here and again in the
        // destructor to keep one test's state out of the next.
        csPlayerCameraScreenAim::ResetStatics();
        aim.Initialize(this);
        lerp.Initialize(this);
        lock.Initialize(this);
        // Placed once: UpdateCamera sets only the rotation, so changing `eye` later does not move
        // the camera here.
        camera.SetPosition(eye);
    }
    ~CameraPlayer() override { csPlayerCameraScreenAim::ResetStatics(); }

    csPlayerCameraScreenAim* GetCameraScreenAim() override { return &aim; }
    csPlayerCameraLerp* GetCameraLerp() override { return &lerp; }
    csPlayerCameraLock* GetCameraLock() override { return &lock; }
    csPlayerCameraSway* GetCameraSway() override { return &sway; }

    bool HasControlledObject() override { return controlled; }
    Camera* GetControlledCamera() override { return &camera; }
    VECTOR3 GetEyePosition() override { return eye; }
    VECTOR3 GetCameraRotation() override { return rotation; }
    void SetCameraRotation(const VECTOR3& angles) override { rotation = angles; }
    // Adds to the angles without clamping or wrapping: from (0.1, 0.2, 0), yaw 0.5 and pitch -0.3
    // give (-0.2, 0.7, 0).
    void ApplyCameraRotation(float yaw, float pitch) override
    {
        rotation.y += yaw;
        rotation.x += pitch;
        ++applied;
    }
    void UpdateCamera() override
    {
        camera.SetRotation(rotation);
        ++updated;
    }

    float GetActionValue(const char* action) override
    {
        // An action the test never set reads 0, and looking it up with find adds no entry to the
        // map.
        const auto found = actions.find(action);
        return found == actions.end() ? 0.0f : found->second;
    }
    bool GetUseSecondAxis() override { return second_axis; }
    bool IsControllerPosValid() override { return pointer_on_screen; }
    bool IsWeaponAiming() override { return aiming; }
    bool IsScopeAiming() override { return scope; }
    bool IsShootingGallery() override { return gallery; }
    bool GetWeaponModelFov(float& fov) override
    {
        // Zero or less means the weapon has no model field of view; `fov` is then left untouched.
        if (model_fov <= 0.0f) return false;
        fov = model_fov;
        return true;
    }
    bool IsRailModeActive() override { return rail; }
    void SetCrosshairPosition(const VECTOR2& offset) override { crosshair = offset; }
    ActorProperties* GetLocalPlayerProperties() override { return properties; }
    bool IsInvertLook() override { return invert_look; }
    bool IsBreatheCameraSway() override { return breathing; }

    // Declared first, so it is destroyed after the camera and the companions.
    ObjectStatics statics;
    Camera camera;
    csPlayerCameraScreenAim aim;
    csPlayerCameraLerp lerp;
    csPlayerCameraLock lock;
    csPlayerCameraSway sway;

    bool controlled = true;
    VECTOR3 eye{0.0f, 1.5f, 0.0f};
    VECTOR3 rotation{0.0f, 0.0f, 0.0f};
    std::map<std::string, float> actions;
    bool second_axis = false;
    bool pointer_on_screen = true;
    bool aiming = false;
    bool scope = false;
    bool gallery = false;
    float model_fov = 0.0f;
    bool rail = false;
    bool invert_look = false;
    bool breathing = false;
    ActorProperties* properties = nullptr;
    // Starts away from zero, so that a write of (0, 0) can be told from no write.
    VECTOR2 crosshair{9.0f, 9.0f};
    // Counts relative turns only; SetCameraRotation leaves it alone.
    int applied = 0;
    int updated = 0;
};

}  // namespace tvk::test
