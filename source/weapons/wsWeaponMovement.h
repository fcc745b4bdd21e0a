// wsWeaponMovement.h: the motion of a local player's first-person weapon and camera beyond what
// the weapon animation plays: breathing, running, sprinting, jumping and crouching offsets taken
// from the "movement_*" clips, a lag of the weapon behind fast camera turns (or a lean toward the
// aim point on the screen), the blend between the standing and running offsets, and the timed
// blend of the weapon root when a mode changes the weapon's offsets.
//
// The inventory owns one per actor: it writes the camera matrix every frame, calls `AdvanceTime`,
// places the weapon with `GetPositionOffset`/`GetRotationOffset` and runs `ApplyOffsetBlend` on
// the weapon root. What an update reads of the owner, the clips and the screen comes through a
// `wsWeaponMovementSource`: `Init` installs the one that reads the weapon's owner; tests give
// their own.
//
// Angles are Euler angles in radians as `MATRIX4::GetRotation` gives them. Main thread.
#pragma once

#include <memory>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class wsModeBase;
class wsWeapon;

// What one movement update asks of the world around the weapon.
class wsWeaponMovementSource {
public:
    virtual ~wsWeaponMovementSource() = default;
    // Whether the weapon's owner is a local player (nothing moves otherwise).
    virtual bool IsLocalPlayer() = 0;
    // Length of the owner controller's input velocity.
    virtual float GetInputSpeed() = 0;
    virtual bool IsPlayingJump() = 0;
    // 0 on the ground, 1 or 2 in the air.
    virtual int32_t GetCharacterState() = 0;
    virtual bool IsSprinting() = 0;
    virtual bool IsAiming() = 0;
    // The weapon plays a slave animation and does not idle (the look lag rests then).
    virtual bool IsBusyAnimating() = 0;
    // The aim follows a point on the screen (light gun, shooting gallery, second axis) instead of
    // the camera's turns; `GetScreenAim` gives that point (x right, y up, -1..1).
    virtual bool UsesScreenAim() = 0;
    virtual void GetScreenAim(float& x, float& y) = 0;
    // Length of the owner controller's velocity.
    virtual float GetOwnerSpeed() = 0;
    // The renderer's output size in pixels.
    virtual void GetOutputSize(float& width, float& height) = 0;
    // The weapon mixer's root matrix; false without a mixer.
    virtual bool GetWeaponRoot(MATRIX4& root) = 0;
    // The length of the clip of that category in the weapon mixer's descriptor; false when none.
    virtual bool GetClipLength(const char* clip, float& length) = 0;
    // A node's position and Euler rotation in that clip at `time`; false without the clip or node.
    virtual bool SampleClip(const char* clip, uint32_t node, float time, VECTOR3& position, VECTOR3& rotation) = 0;
};

// The source that reads `weapon`'s owner, clips and screen (wsWeaponMovementOwner.cpp).
std::unique_ptr<wsWeaponMovementSource> MakeWeaponMovementSource(wsWeapon* weapon);

class wsWeaponMovement {
public:
    // Movement states.
    enum State : int32_t {
        kBreath = 0,
        kRun = 1,
        kSprint = 2,
        kJumpUp = 3,
        kJumpDown = 4,
        kJumpFly = 5,
        kStandToCrouch = 6,
        kCrouchToStand = 7,
        kStateCount = 8
    };
    // The four aim poses, in the corners of the look-lag square: right (1, 1), down (1, -1),
    // up (-1, -1), left (-1, 1).
    enum AimPose : int32_t { kPoseRight = 0, kPoseDown = 1, kPoseUp = 2, kPoseLeft = 3, kPoseCount = 4 };
    // Seconds a state change blends the deltas over (landing switches at once).
    static constexpr float kTransitionTime = 0.2f;
    // The clip each state plays.
    static const char* StateClip(int32_t state);

    wsWeaponMovement();
    ~wsWeaponMovement();
    wsWeaponMovement(const wsWeaponMovement&) = delete;
    wsWeaponMovement& operator=(const wsWeaponMovement&) = delete;

    // Everything back to rest for `weapon`, which installs the source reading its owner.
    void Init(wsWeapon* weapon);
    // Replaces the source (tests); null leaves the movement without one (nothing moves).
    void SetSource(std::unique_ptr<wsWeaponMovementSource> source) { m_source = std::move(source); }
    wsWeaponMovementSource* GetSource() const { return m_source.get(); }

    // The per-frame entry: jump and landing states, then `UpdateOffsets`.
    void AdvanceTime(float dt);
    // The deltas of the movement clips and the aim pose; whether the view changed.
    bool UpdateOffsets(float dt, float distance, int32_t state, bool sprinting);
    // The aim pose at (x, y) and the run blend into the base offsets; the centre's weight.
    float BlendAimPose(float x, float y, bool screenAim);
    // A mode changed the weapon's offsets (null: back to the base offsets).
    void SetOffsetMode(float blendTime, wsModeBase* mode);
    // Moves `root` from the pose the blend started at towards itself.
    void ApplyOffsetBlend(MATRIX4& root, float dt);
    void GetPositionOffset(VECTOR3& out) const;
    void GetRotationOffset(VECTOR3& out) const;

    // ---- What the inventory writes
    void SetCameraMatrix(const MATRIX4& camera) { m_camera = camera; }
    const MATRIX4& GetCameraMatrix() const { return m_camera; }
    // One of the four aim poses (measured from the "move_*" clips).
    void SetAimPose(int32_t pose, const VECTOR3& position, const VECTOR3& rotation);
    // The four aim poses from the `pin` node of the "move_left", "move_right", "move_up" and
    // "move_down" clips at their start: with the pin's default place known, a pose's position is
    // the step from the clip's pin to that place, else the clip's pin itself; a clip the weapon
    // lacks leaves its pose at rest (no offset).
    void MeasureAimPoses(uint32_t pin, const VECTOR3* pinDefault);
    const VECTOR3& GetAimPosePosition(int32_t pose) const { return m_pose_pos[pose]; }
    const VECTOR3& GetAimPoseRotation(int32_t pose) const { return m_pose_rot[pose]; }

    // ---- Views
    int32_t GetState() const { return m_state; }
    float GetAnimationTime() const { return m_anim_time; }
    const VECTOR3& GetPinPositionDelta() const { return m_pin_pos_delta; }
    const VECTOR3& GetPinRotationDelta() const { return m_pin_rot_delta; }
    const VECTOR3& GetCameraPositionDelta() const { return m_cam_pos_delta; }
    const VECTOR3& GetCameraRotationDelta() const { return m_cam_rot_delta; }
    const VECTOR3& GetBasePositionOffset() const { return m_base_pos; }
    const VECTOR3& GetBaseRotationOffset() const { return m_base_rot; }
    float GetRunFactor() const { return m_run_factor; }
    float GetAirTime() const { return m_air_time; }
    float GetBlendRemaining() const { return m_blend_remaining; }
    bool IsViewChanged() const { return m_view_changed; }
    wsModeBase* GetOffsetMode() const { return m_offset_mode; }
    wsWeapon* GetWeapon() const { return m_weapon; }

    // Shared by every instance: the look lag and the centred timer.
    static float GetLookLagX() { return s_lag_x; }
    static float GetLookLagY() { return s_lag_y; }
    static void ResetStatics();

private:
    void ReadClipDeltas();
    void ScaleDeltasWhileAiming();
    void AdvanceAnimationTime(float dt, float distance);
    void BlendTransition(float dt);
    // Step of the look lag or the screen lean; the view-changed flag.
    void UpdateAimPose(float dt, const VECTOR3& cameraRotation);
    void KeepCentredTimer(float centre, float threshold, float dt);
    const VECTOR3& ModePositionOffset() const;
    const VECTOR3& ModeRotationOffset() const;

    VECTOR3 m_last_cam_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_last_cam_rot{0.0f, 0.0f, 0.0f};
    VECTOR3 m_target_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_target_rot{0.0f, 0.0f, 0.0f};
    float m_blend_remaining = 0.0f;
    float m_blend_duration = 0.0f;
    MATRIX4 m_start_pose;
    MATRIX4 m_camera;
    VECTOR3 m_pin_pos_delta{0.0f, 0.0f, 0.0f};
    VECTOR3 m_pin_rot_delta{0.0f, 0.0f, 0.0f};
    VECTOR3 m_cam_pos_delta{0.0f, 0.0f, 0.0f};
    VECTOR3 m_cam_rot_delta{0.0f, 0.0f, 0.0f};
    int32_t m_state = kBreath;
    float m_anim_time = 0.0f;
    float m_run_factor = 0.0f;
    float m_run_velocity = 0.0f;
    wsWeapon* m_weapon = nullptr;
    VECTOR3 m_base_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_base_rot{0.0f, 0.0f, 0.0f};
    wsModeBase* m_offset_mode = nullptr;
    bool m_view_changed = false;
    float m_air_time = 0.0f;
    float m_transition = 0.0f;
    int32_t m_previous_state = kBreath;
    VECTOR3 m_saved[4];
    // What the last update saw: the character state and the frame step (the run blend's).
    int32_t m_last_character_state = 0;
    float m_step = 0.0f;
    VECTOR3 m_pose_pos[kPoseCount];
    VECTOR3 m_pose_rot[kPoseCount];
    std::unique_ptr<wsWeaponMovementSource> m_source;

    static VECTOR3 s_run_pos;
    static VECTOR3 s_run_rot;
    static float s_lag_x;
    static float s_lag_y;
    static float s_lag_vx;
    static float s_lag_vy;
    static float s_centred_timer;
};
