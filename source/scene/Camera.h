// Camera.h: the level object the world is seen through (`Camera`, object type 2, script class
// "Camera").
//
// It holds the field of view (horizontal; in wide-screen mode that of a 4:3 picture, so the
// vertical view stays), the near and far distances and a far clipping distance for visibility
// (UserZFar, 0: none, which leaves 5 clip planes in use), and keeps the view, projection and
// view-projection matrices, the near-plane rectangle and the six frustum planes (normals in: near,
// left, right, bottom, top, far) in a cache rebuilt on the first query after a change. It can
// orbit a target point, and shake: a shake runs on the world's advance list and adds its offsets
// to whatever rotation the camera has when it advances; a pulse is one push that rises and falls.
//
// One camera at a time is the world's current camera: activating a camera makes it so. The world
// owns its fly and overview cameras; a level's cameras are level objects. A save state keeps the
// matrix of a placed camera that was moved.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "objects/ClipObject.h"

class Camera : public ClipObject {
public:
    static constexpr float DEFAULT_FOV = 1.0471976f;  // pi / 3
    static constexpr float DEFAULT_Z_NEAR = 0.1f;
    static constexpr float DEFAULT_Z_FAR = 2000.0f;
    static constexpr int32_t PLANE_COUNT = 6;
    // Wide screen keeps the vertical view of a 4:3 picture on a 16:9 one.
    static constexpr float WIDE_ASPECT = 1.7777778f;
    static constexpr float NARROW_ASPECT = 1.3333334f;

    Camera();
    ~Camera() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    // ---- BaseObject / ClipObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::LoadState;
    using ClipObject::SaveState;
    const char* getObjTypeName() override { return "Camera"; }
    // Answers OT_CAMERA for every camera class (a rail camera is one too).
    BaseObject* DynamicCast(uint32_t type) override;
    // Makes this the world's current camera; linked objects are not activated, no event raised.
    void Activate() override;
    // Runs the shake.
    void AdvanceTime(float step) override;
    bool NeedDirectionalLinks() const override { return true; }
    void Initialize() override;
    void Reset() override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetClipPlanes(PLANE* planes) override;
    int32_t GetClipPlaneCount() override;

    // ---- Orientation (written in place: no placement change around them)
    // The rotation part from Euler angles (x pitch, y yaw, z roll), the position kept.
    void SetRotation(const VECTOR3& angles);
    void SetRotation(const QUAT& rotation);
    const VECTOR3& GetRotation() const { return m_rotation; }
    // Copy the vector into a row of the matrix; the cache is left as it was.
    void SetDirection(const VECTOR3& direction);
    void SetUpVector(const VECTOR3& up);
    void SetRightVector(const VECTOR3& right);

    // ---- Projection values
    float GetFov() const { return m_fov; }
    void SetFov(float fov);
    float GetOrginalFov() const { return m_original_fov; }
    // Sets both fields of view.
    void SetOrginalFov(float fov);
    float GetZNear() const { return m_z_near; }
    void SetZNear(float distance);
    float GetZFar() const { return m_z_far; }
    void SetZFar(float distance);
    float GetUserZFar() const { return m_user_z_far; }
    void SetUserZFar(float distance);

    // ---- Orbit
    bool IsCameraOrbit() const { return m_orbit; }
    void SetCameraOrbit(bool on);
    const VECTOR3& GetOrbitRotation() const { return m_orbit_rotation; }
    // Also turns orbit mode on.
    void SetOrbitRotation(const VECTOR3& rotation);
    const VECTOR3& GetOrbitTranslation() const { return m_orbit_translation; }
    // The orbit that holds the present position around the target; orbit mode on.
    void SetOrbitTranslation(const VECTOR3& target);

    // ---- Cached data
    const MATRIX4& GetViewMatrix();
    const MATRIX4& GetProjMatrix();
    const MATRIX4& GetViewProjMatrix();
    void GetScreenVectors(VECTOR3& corner, VECTOR3& horizontal, VECTOR3& vertical);
    void UpdateCachedData();
    void MarkChanged() { m_stale = true; }
    bool IsCacheStale() const { return m_stale; }

    // ---- Shaking
    void StartShaking(float duration, float frequency, float amplitude);
    void StartShakingEx(float frequency, float amplitude, float fade_in, float hold, float fade_out);
    void Pulse(float fade_in, float fade_out, float amplitude);
    void StopShaking();
    bool IsShaking() const { return m_shaking; }

private:
    // The shake's factors and timing, for tests of the envelope.
    friend struct CameraShakeProbe;

    float m_fov = DEFAULT_FOV;
    float m_original_fov = DEFAULT_FOV;
    float m_z_near = DEFAULT_Z_NEAR;
    float m_z_far = DEFAULT_Z_FAR;
    float m_user_z_far = 0.0f;
    VECTOR3 m_rotation{0.0f, 0.0f, 0.0f};
    bool m_orbit = false;
    VECTOR3 m_orbit_rotation{0.0f, 0.0f, 0.0f};
    VECTOR3 m_orbit_translation{0.0f, 0.0f, 0.0f};
    VECTOR3 m_orbit_offset{0.0f, 0.0f, 0.0f};
    bool m_shaking = false;
    bool m_oscillates = false;
    float m_shake_elapsed = 0.0f;
    float m_shake_duration = 0.0f;
    float m_shake_frequency = 0.0f;
    float m_shake_amplitude = 0.0f;
    float m_shake_fade_in = 0.0f;
    float m_shake_hold = 0.0f;
    float m_shake_fade_out = 0.0f;
    float m_shake_factors[2] = {0.0f, 0.0f};
    bool m_stale = true;
    MATRIX4 m_view = MATRIX4::IdentityMatrix;
    MATRIX4 m_projection = MATRIX4::IdentityMatrix;
    MATRIX4 m_view_projection = MATRIX4::IdentityMatrix;
    VECTOR3 m_corner{0.0f, 0.0f, 0.0f};
    VECTOR3 m_horizontal{0.0f, 0.0f, 0.0f};
    VECTOR3 m_vertical{0.0f, 0.0f, 0.0f};
    PLANE m_planes[PLANE_COUNT] = {};
    int32_t m_plane_count = 5;
};
