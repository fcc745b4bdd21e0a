// PlayerCameraLock.h: keeps the player's view pointed at an object (`csPlayerCameraLock`).
//
// The view looks from the player's eye at the object's lock-aim point (actors and animals, which
// their controllers keep) or at its position. A lock set with a time first turns the view there
// through the camera lerp, whose target then follows the object; afterwards the pitch and yaw are
// set from the direction every step. A point closer than 0.1 to the eye gives no direction.
//
// The object is kept by id and looked up on every use, so a target that leaves (is deleted) ends
// the lock instead of leaving a pointer to nothing. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class BaseObject;

namespace tvk {
class PlayerCameraHost;
}

class csPlayerCameraLock {
public:
    // Below this squared distance from the eye the aim point gives no direction.
    static constexpr float kMinAimDistanceSq = 0.01f;
    static constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

    csPlayerCameraLock() = default;

    // Links the player; no target.
    void Initialize(tvk::PlayerCameraHost* player);
    // Locks on the object (null unlocks); with a time other than 0 and a direction to the object
    // the camera lerp turns the view there over that time (fading the screen aim's offset out).
    // Nothing changes without a player.
    void SetTarget(BaseObject* object, float time);
    // The unit direction from the eye to the target's aim point; false without a player or a
    // target, or when the point is at the eye.
    bool GetAimDirection(VECTOR3& out);
    void AdvanceTime(float dt);

    // The locked object while it exists; null when unlocked or when it is gone.
    BaseObject* GetTarget() const;
    // A player is linked and the target exists.
    bool IsActive() const { return m_player && GetTarget(); }

private:
    tvk::PlayerCameraHost* m_player = nullptr;
    uint32_t m_target_id = kNoTarget;
};
