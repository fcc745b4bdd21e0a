// PlayerCameraScreenAim.h: the player's reticle on the screen and the ray every shot leaves along
// (`csPlayerCameraScreenAim`).
//
// Screen coordinates run from -1 to 1, x to the right and y upwards. In mouse style the reticle
// stays centred and the mouse turns the view; in pointer style (a shooting gallery, or the
// "-wiicontrols" switch) the look input moves the reticle and the view turns when the reticle
// passes the dead zone near the screen's edge. The final position adds the aim sway and an eased
// screen lerp to the reticle; the HUD draws the crosshair there. `UpdateShootMatrix` turns it into
// the shoot position and direction by one of three sources: the camera itself, the world point
// under the final position, or the camera turned by the final position (the movable reticule,
// which also gives the weapon model's matrix).
//
// Each frame the player's view update calls `Update` and then `UpdateShootMatrix`. The screen
// lerp's weight is taken at min(t, 1), so a lerp asked for longer than a second holds at its start
// instead of throwing the reticle off the screen. Recentring (the camera lock or lerp is turning
// the view, the pointer has been off the screen for two seconds, or the second axis is in use)
// brings the reticle back to the centre; the view is handed the cursor-out rotation only when
// recentring because the pointer went out, never while the lock or the lerp turns the view.
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class Camera;

namespace tvk {
class PlayerCameraHost;
}

class csPlayerCameraScreenAim {
public:
    enum ShootMatrixSource : int32_t {
        SOURCE_CAMERA = 0,
        SOURCE_SCREEN_POINT = 1,
        SOURCE_MOVABLE_RETICULE = 2,
    };
    // The largest turn of the dead-zone camera rotation, per axis (8.6 degrees).
    static constexpr float kMaxDeadZoneTurn = 0.150098f;
    // Seconds the pointer may be off the screen before the reticle recentres.
    static constexpr float kCursorOutTime = 2.0f;
    // A mouse axis reads its value x 1000; this brings a full axis to 0.4.
    static constexpr float kSecondAxisDivisor = 2500.0f;
    // Edge-turn speeds of pointer style, per axis.
    static constexpr float kEdgeTurnX = 2.4f;
    static constexpr float kEdgeTurnY = 1.2f;
    // Pointer style moves the reticle by this share of the look input when not aiming.
    static constexpr float kPointerLookShare = 0.4f;
    // Recentring eases the cursor-out pitch by this factor a step.
    static constexpr float kRecentreEase = 0.9f;
    // Smoothing of the dead-zone rotation offset: the new value's share.
    static constexpr float kOffsetSmoothing = 0.05f;

    // Off at start; "-wiicontrols" turns both on at `Initialize`. Tests reset them.
    static bool s_cam_abs_x_rot_enabled;
    static bool s_death_zone_cam_rot_enabled;
    static void ResetStatics();

    csPlayerCameraScreenAim() = default;

    // `Reset`, then links the player.
    void Initialize(tvk::PlayerCameraHost* player);
    // Every value back to its start (the reticle centred, the shoot direction +z, the cursor-out
    // timer full); the player stays linked.
    void Reset();
    // One frame: the reticle, the sway's weights, recentring and the pointer's edge turn. The look
    // amounts of the frame come in and may go out scaled or cleared.
    void Update(float dt, float& look_x, float& look_y);
    // The second axis from "SALookHorizontal" and "SALookVertical"; (0, 0) while the GUI holds the
    // controls or without a player.
    void UpdateSecondAxis();
    // The shoot position and direction (and the reticule matrix) from the present source.
    void UpdateShootMatrix();
    // Blends the final position back from where it is now over `time` seconds.
    void StartScreenLerp(float time);
    // Starts a camera lerp that brings the view to the aim under the final position.
    void StartCameraLerpToAim(float time, float fov);
    void EnableAutoShotBonus(bool enable) { m_auto_shot_bonus = enable; }
    // The cursor-out rotation (third-person combat leaves it when it ends).
    void SetCursorOutScreenPos(const VECTOR3& rotation) { m_cursor_out_rotation = rotation; }

    // `matrix` turned about its own axes by the final position x k (yaw from x, pitch from y).
    void CalcMovableReticuleMatrix(const MATRIX4& matrix, float k, MATRIX4& out) const;

    const MATRIX4& GetReticuleMatrix() const { return m_reticule_matrix; }
    bool IsValidReticuleMatrix() const { return m_reticule_matrix_valid; }
    const VECTOR2& GetScreenPos() const { return m_screen_pos; }
    void SetScreenPos(const VECTOR2& position) { m_screen_pos = position; }
    const VECTOR2& GetFinalScreenPos() const { return m_final_screen_pos; }
    ShootMatrixSource GetShootMatrixSource() const { return m_source; }
    const VECTOR3& GetCameraAimRotOffset() const { return m_aim_rot_offset; }
    void SetCameraAimRotOffset(const VECTOR3& offset) { m_aim_rot_offset = offset; }
    bool IsCameraAbsXRot() const { return m_cam_abs_x_rot; }
    const VECTOR3& GetShootPosition() const { return m_shoot_position; }
    const VECTOR3& GetShootDirection() const { return m_shoot_direction; }
    const VECTOR2& GetSecondAxis() const { return m_second_axis; }
    float GetCursorOutTimer() const { return m_cursor_out_timer; }
    const VECTOR3& GetCursorOutRotation() const { return m_cursor_out_rotation; }
    bool IsRecentred() const { return m_recentred; }
    const VECTOR2& GetLastUpdateAxis() const { return m_last_update_axis; }
    float GetScreenLerpTime() const { return m_screen_lerp_time; }

private:
    // The world point under a screen position on the camera's near rectangle.
    static VECTOR3 ScreenPoint(Camera& camera, float x, float y);
    // The frame's recentring; the look amounts are cleared.
    void Recentre(bool lock_active, bool lerp_active, bool cursor_out, float& look_x, float& look_y);
    // The pointer's turn at the screen's edge and the dead-zone rotation offset.
    void TurnAtEdge(bool aiming, bool rail, float real_dt, float& look_x, float& look_y);
    // The breathing sway's amplitudes, and the sway's weight flags.
    void DriveSway(bool sway1, bool sway2);
    // Moves the reticle onto the nearest animal in a rail mode's shooting state.
    void UpdateAutoShotBonus();

    tvk::PlayerCameraHost* m_player = nullptr;
    float m_screen_lerp_time = 0.0f;
    MATRIX4 m_reticule_matrix = MATRIX4::IdentityMatrix;
    VECTOR2 m_screen_pos{0.0f, 0.0f};
    VECTOR2 m_final_screen_pos{0.0f, 0.0f};
    VECTOR2 m_screen_lerp_start{0.0f, 0.0f};
    bool m_reticule_matrix_valid = false;
    ShootMatrixSource m_source = SOURCE_CAMERA;
    VECTOR3 m_aim_rot_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_smoothed_aim_rot_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_base_aim_rot_offset{0.0f, 0.0f, 0.0f};
    bool m_cam_abs_x_rot = false;
    VECTOR3 m_shoot_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_shoot_direction{0.0f, 0.0f, 1.0f};
    VECTOR2 m_second_axis{0.0f, 0.0f};
    bool m_auto_shot_bonus = false;
    float m_cursor_out_timer = kCursorOutTime;
    VECTOR3 m_cursor_out_rotation{0.0f, 0.0f, 0.0f};
    bool m_recentred = false;
    VECTOR2 m_last_update_axis{0.0f, 0.0f};
};
