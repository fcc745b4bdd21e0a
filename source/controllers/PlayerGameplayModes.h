// PlayerGameplayModes.h: the gameplay modes a player controller owns (third-person combat, the rail
// modes), as the controller drives them each frame.
//
// The gameplay-mode folder above implements it and hands the controller one when it makes it;
// until then a player has none: no mode is active and the controller takes its no-mode paths.
// The controller owns what it is given. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class BaseActor;
class Camera;
class PrefabPosition;
class TransformObject;
class gpTPCData;

namespace tvk {

// Third-person combat as the player controller starts and steers it for scripts.
class PlayerThirdPersonCombat {
public:
    virtual ~PlayerThirdPersonCombat() = default;

    // Readies the combat description for the player and this mode; when the first mode of its tree
    // has a camera, that camera starts at `camera_matrix` (where the player looks from).
    virtual void PrepareData(gpTPCData& data, BaseActor& player, const MATRIX4& camera_matrix) = 0;
    virtual void SetNoTarget(bool no_target) = 0;
    virtual void StartScriptMode(gpTPCData& data, const std::vector<BaseActor*>& animals, bool followed_by_rail,
                                 bool with_target) = 0;
    virtual void SetEndEventName(const char* name) = 0;
    virtual void SetFollowObjectPin(PrefabPosition* prefab, uint32_t pin_crc) = 0;
    virtual void SetFollowBlendObjectPin(PrefabPosition* prefab, uint32_t pin_crc) = 0;
    virtual void SetFollow(bool follow) = 0;
    virtual void SetActivationIsAtKey(bool at_key) = 0;
};

// A rail mode (one player, or several local players) as the player controller prepares it.
class PlayerRailMode {
public:
    virtual ~PlayerRailMode() = default;

    // The place the mode blends to within `blend_time` (`kind` 1: a start).
    virtual void SetTargetRotPos(const VECTOR3& position, const QUAT& rotation, float blend_time, int32_t kind) = 0;
    virtual void SetRailCamera(TransformObject* camera) = 0;
    virtual void SetFollowObject(PrefabPosition* prefab, uint32_t pin_crc) = 0;
    virtual void SetShootingGalleryMode(bool on) = 0;
    virtual void SetActualPosAsNextStartPos() = 0;
    // The rail mode for several players takes each local player actor.
    virtual void AddPlayer(BaseActor& /*player*/) {}
    virtual void Initialize(BaseActor& player) = 0;
    virtual void Activate(bool activate) = 0;
    virtual void Deactivate() = 0;
    virtual bool IsActive() = 0;
};

class PlayerGameplayModes {
public:
    virtual ~PlayerGameplayModes() = default;

    // The actor's animation descriptor changed: the modes rebuild what they keep of it.
    virtual void Initialize(BaseActor& actor) = 0;
    virtual void Reset() = 0;
    virtual void AdvanceTime(float dt) = 0;
    // Whether any mode runs now.
    virtual bool IsActive() = 0;
    // Third-person combat drives the actor itself while it is active.
    virtual bool IsThirdPersonCombatActive() = 0;
    // The rail mode or the rail mode for several players.
    virtual bool IsRailActive() = 0;
    // The active rail mode is in its shooting state.
    virtual bool IsRailShooting() { return false; }
    // An active third-person combat or rail mode places the player's camera itself.
    virtual void UpdateCamera(Camera& /*camera*/) {}
    // The modes the scripts start through the controller; null when the player has none of them.
    virtual PlayerThirdPersonCombat* GetThirdPersonCombat() { return nullptr; }
    virtual PlayerRailMode* GetRailMode(bool /*several_players*/) { return nullptr; }
};

}  // namespace tvk
