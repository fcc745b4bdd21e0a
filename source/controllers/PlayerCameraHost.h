// PlayerCameraHost.h: what the player camera's four companions (screen aim, camera lerp, camera
// lock, aim sway) ask of the player controller that owns them.
//
// The player controller implements it and makes the companions with itself; tests give the
// companions a small host of their own. The view angles are (pitch, yaw, roll) in radians, as the
// player keeps them. Members every owner must answer are pure; the others answer as a player with
// no weapon, no gameplay mode, no HUD and the game core's default settings would. Main thread.
#pragma once

#include "controllers/PlayerActions.h"
#include "foundation/math/Vector.h"

class ActorProperties;
class Camera;
class csPlayerCameraLerp;
class csPlayerCameraLock;
class csPlayerCameraScreenAim;
class csPlayerCameraSway;

namespace tvk {

class PlayerCameraHost {
public:
    virtual ~PlayerCameraHost() = default;

    // ---- The companions the player owns (null for one it has not made)
    virtual csPlayerCameraScreenAim* GetCameraScreenAim() = 0;
    virtual csPlayerCameraLerp* GetCameraLerp() = 0;
    virtual csPlayerCameraLock* GetCameraLock() = 0;
    virtual csPlayerCameraSway* GetCameraSway() = 0;

    // ---- The view
    // Whether the controller drives an object; every companion stands still without one.
    virtual bool HasControlledObject() = 0;
    // The controlled object's camera; null when it has none.
    virtual Camera* GetControlledCamera() = 0;
    // The eye: the controller's position raised by its current camera height.
    virtual VECTOR3 GetEyePosition() = 0;
    virtual VECTOR3 GetCameraRotation() = 0;
    virtual void SetCameraRotation(const VECTOR3& rotation) = 0;
    // Adds the deltas to the yaw and the pitch and applies the view limits; (0, 0) only applies them.
    virtual void ApplyCameraRotation(float yaw_delta, float pitch_delta) = 0;
    // Composes the camera from the view angles and places it.
    virtual void UpdateCamera() = 0;

    // ---- Input
    // The state of a named action with its binding's key type (an axis: its value x 1000).
    virtual float GetActionValue(const char* action) = 0;
    // The same for one of the player's actions by id (see PlayerActions.h).
    virtual float GetPlayerActionValue(PlayerAction action) { return GetActionValue(PlayerActionName(action)); }
    virtual bool GetUseSecondAxis() { return false; }
    // Whether the pointer is on the screen (a mouse always is).
    virtual bool IsControllerPosValid() { return true; }

    // ---- The held weapon
    virtual bool IsWeaponAiming() { return false; }
    // Aiming through a scope (the aim mode shows a scope picture).
    virtual bool IsScopeAiming() { return false; }
    // The weapon's inventory runs a shooting gallery (pointer-style aiming).
    virtual bool IsShootingGallery() { return false; }
    // The weapon's model field of view; false without a weapon.
    virtual bool GetWeaponModelFov(float& /*fov*/) { return false; }

    // ---- Gameplay modes
    // The rail mode or the rail mode for several players is active.
    virtual bool IsRailModeActive() { return false; }
    // A rail mode runs in its shooting state (the auto-shot bonus works then).
    virtual bool IsRailModeShooting() { return false; }

    // ---- The local player
    // Its HUD's crosshair, as an offset from the screen centre.
    virtual void SetCrosshairPosition(const VECTOR2& /*offset*/) {}
    // Its properties (breath holding and the breathing sway); null when it has none.
    virtual ActorProperties* GetLocalPlayerProperties() { return nullptr; }

    // ---- Settings of the game core
    virtual bool IsInvertLook() { return false; }
    virtual float GetSensitivityX() { return 1.0f; }
    // The screen's dead zone of pointer-style aiming, per axis.
    virtual VECTOR2 GetGunScreenDeadZoneSize() { return VECTOR2(0.9f, 0.9f); }
    // The title sways the aim with the player's breathing.
    virtual bool IsBreatheCameraSway() { return false; }
};

}  // namespace tvk
