// PlayerCameraLerp.h: turns the player's view smoothly to a direction over a given time
// (`csPlayerCameraLerp`).
//
// `Start` takes the view's present rotation and the rotation facing the direction; each step the
// view angles become the spherical blend between them at w = 1 - d^3 (4 - 3 d), d the share of
// time left, so the turn eases in and out and lands on the target when the time runs out. With the
// fade flag the screen aim's rotation offset fades out along with it. The target may move while
// the turn runs (`SetTargetDirection`, the camera lock's use). Main thread.
#pragma once

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

namespace tvk {
class PlayerCameraHost;
}

class csPlayerCameraLerp {
public:
    csPlayerCameraLerp() = default;

    // Links the player; no turn runs.
    void Initialize(tvk::PlayerCameraHost* player);
    // Ends the turn (the player stays linked).
    void Reset();
    // A turn to the direction over `time` seconds; a time of 0 does nothing more than end the
    // turn that ran.
    void Start(const VECTOR3& direction, float time, bool fade_offset);
    // The rotation whose forward axis is the direction (its right axis horizontal); a direction of
    // no length or not a number leaves the target as it was.
    void SetTargetDirection(const VECTOR3& direction);
    void AdvanceTime(float dt);
    // A player is linked and time is left.
    bool IsActive() const { return m_player && m_time_left > 0.0f; }

    float GetTimeLeft() const { return m_time_left; }
    float GetDuration() const { return m_duration; }
    const QUAT& GetStartRotation() const { return m_start; }
    const QUAT& GetTargetRotation() const { return m_target; }

    // The quaternion of view angles (pitch, yaw, roll), and the angles of a rotation.
    static QUAT RotationOfAngles(const VECTOR3& angles);
    static VECTOR3 AnglesOfRotation(const QUAT& rotation);
    // The rotation facing the direction with a horizontal right axis; false for a direction of no
    // length or not a number.
    static bool RotationFacing(const VECTOR3& direction, QUAT& out);

private:
    tvk::PlayerCameraHost* m_player = nullptr;
    float m_time_left = 0.0f;
    float m_duration = 0.0f;
    VECTOR3 m_saved_offset{0.0f, 0.0f, 0.0f};
    bool m_fade_offset = false;
    QUAT m_start{0.0f, 0.0f, 0.0f, 1.0f};
    QUAT m_target{0.0f, 0.0f, 0.0f, 1.0f};
};
