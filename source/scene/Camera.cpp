/*
 * Derives what drawing and clipping need from the camera's matrix, lens values and optional orbit:
 * view, projection, near rectangle and clip planes. The lens and orbit setters store a value and
 * set m_stale; the getters of derived data call UpdateCachedData when it is set, so several
 * changes cost one rebuild. With the orbit on, that rebuild also moves and turns the camera. A
 * shake registers the camera with the world for time steps, and AdvanceTime turns it through
 * SetRotation until the duration has passed.
 */
#include "scene/Camera.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "foundation/RndGen.h"
#include "foundation/math/Compare.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Projection.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "render/Renderer.h"
#include "world/World.h"

namespace {

void ReleaseCameraProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_camera_registry{&ReleaseCameraProperty};
void ReleaseCameraProperty(OrrimBaseProperty* property) { s_camera_registry.Remove(property); }

Camera& AsCamera(void* object) { return *static_cast<Camera*>(object); }

// Where a new camera stands.
const VECTOR3 kStartPosition(0.0f, 0.0f, -5.0f);
// The viewport the camera assumes without a renderer (the renderer's own first one).
constexpr uint32_t kDefaultViewportWidth = 640;
constexpr uint32_t kDefaultViewportHeight = 480;
// A shake fades out over its last half second when it lasts longer than a second.
constexpr float kShakeFadeOut = 0.5f;
// The pitch oscillates 2.5 times as fast as the frequency, the yaw pi times.
constexpr double kPitchRate = 2.5;
constexpr float kYawRate = 3.1415927f;

// A factor in [-1, 1) from one draw: the draw's low 23 bits as the mantissa of a float in [1, 2).
float ShakeFactor()
{
    // The fixed bits are the sign and exponent of 1.0f. Low bits of 0 give 1 and so -1; 0x400000
    // gives 1.5 and so 0; 0x7FFFFF gives just under 2 and so just under 1.
    const uint32_t bits = 0x3F800000u | (g_global_rnd.Rand() & 0x007FFFFFu);
    float unit;
    std::memcpy(&unit, &bits, sizeof unit);
    return 2.0f * (unit - 1.0f) - 1.0f;
}

PLANE PlaneThrough(const VECTOR3& normal, const VECTOR3& point)
{
    // For a unit normal, n.p + d is then the signed distance of p, positive on the normal's side:
    // normal (0, 0, 1) through (0, 0, 5) gives d = -5, and a point at z = 7 gives 2.
    PLANE plane;
    plane.n = normal;
    plane.d = -mtDot(normal, point);
    return plane;
}

// The pitch and yaw that look along d.
VECTOR3 LookAngles(const VECTOR3& d, float roll)
{
    // d need not have unit length. Looking up gives a negative pitch: (0, 1, 0) yields pitch -pi/2
    // and yaw 0, while (1, 0, 0) yields pitch 0 and yaw pi/2.
    return VECTOR3(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), roll);
}

}  // namespace

Camera::Camera()
{
    SetType(OT_CAMERA);
    SetPosition(kStartPosition);
    s_camera_registry.Declare<float>(
        GetPropertyTable(), "Fov", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCamera(o).SetFov(*v); },
        [](void* o) { return AsCamera(o).GetFov(); });
}

Camera::~Camera()
{
    // The world must not be left with a pointer to a camera that is destroyed in mid-shake.
    if (World* world = World::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
}

BaseObject* Camera::createNew() { return new (std::nothrow) Camera(); }

BaseObject* Camera::DynamicCast(uint32_t type) { return type == OT_CAMERA ? this : ClipObject::DynamicCast(type); }

// ---- Life -----------------------------------------------------------------------------------------

void Camera::Activate()
{
    World* world = World::GetWorld();
    if (!world) return;
    world->SetCurrentCamera(this);
    LOG("camera: \"%s\" is current", GetName() ? GetName() : "");
}

void Camera::Initialize()
{
    ClipObject::Initialize();
    StopShaking();
}

void Camera::Reset()
{
    ClipObject::Reset();
    StopShaking();
}

void Camera::SetCurrentMatrix(const MATRIX4& matrix)
{
    ClipObject::SetCurrentMatrix(matrix);
    // The angles are read back from the new matrix because the orbit's roll and the shake both
    // start from m_rotation.
    GetCurrentMatrix().GetRotation(m_rotation);
    m_stale = true;
}

// ---- Orientation ----------------------------------------------------------------------------------

void Camera::SetRotation(const VECTOR3& angles)
{
    MATRIX4 m = GetCurrentMatrix();
    const VECTOR3 position = m.GetTranslation();
    m.SetRotation(angles);
    m.SetTranslation(position);
    WriteCurrentMatrixInPlace(m);
    m_rotation = angles;
    m_stale = true;
}

void Camera::SetRotation(const QUAT& rotation)
{
    const VECTOR3 position = GetPosition();
    MATRIX4 m;
    mtQuatToMatrix(rotation, m);
    m.SetTranslation(position);
    WriteCurrentMatrixInPlace(m);
    m.GetRotation(m_rotation);
    m_stale = true;
}

void Camera::SetDirection(const VECTOR3& direction)
{
    MATRIX4 m = GetCurrentMatrix();
    m.m[2][0] = direction.x, m.m[2][1] = direction.y, m.m[2][2] = direction.z;
    WriteCurrentMatrixInPlace(m);
}

void Camera::SetUpVector(const VECTOR3& up)
{
    MATRIX4 m = GetCurrentMatrix();
    m.m[1][0] = up.x, m.m[1][1] = up.y, m.m[1][2] = up.z;
    WriteCurrentMatrixInPlace(m);
}

void Camera::SetRightVector(const VECTOR3& right)
{
    MATRIX4 m = GetCurrentMatrix();
    m.m[0][0] = right.x, m.m[0][1] = right.y, m.m[0][2] = right.z;
    WriteCurrentMatrixInPlace(m);
}

// ---- Projection values and orbit ------------------------------------------------------------------

void Camera::SetFov(float fov)
{
    m_fov = fov;
    m_stale = true;
}

void Camera::SetOrginalFov(float fov)
{
    m_fov = m_original_fov = fov;
    m_stale = true;
}

void Camera::SetZNear(float distance)
{
    m_z_near = distance;
    m_stale = true;
}

void Camera::SetZFar(float distance)
{
    m_z_far = distance;
    m_stale = true;
}

void Camera::SetUserZFar(float distance)
{
    // A non-zero distance brings in the sixth clip plane at that depth; zero leaves it out of the
    // count. The projection keeps using m_z_far.
    m_user_z_far = distance;
    m_stale = true;
}

void Camera::SetCameraOrbit(bool on)
{
    m_orbit = on;
    m_stale = true;
}

void Camera::SetOrbitRotation(const VECTOR3& rotation)
{
    m_orbit_rotation = rotation;
    m_orbit = true;
    m_stale = true;
}

void Camera::SetOrbitTranslation(const VECTOR3& target)
{
    // The arm is measured from where the camera stands now, so turning the orbit on does not move
    // it. From (0, 0, -5) around the origin, d is (0, 0, -5), the yaw is pi and the offset (0, 0,
    // 5); the turned offset lands on (0, 0, -5) again.
    const VECTOR3 d = GetPosition() - target;
    m_orbit_rotation = LookAngles(d, 0.0f);
    m_orbit_offset = VECTOR3(0.0f, 0.0f, mtLength(d));
    m_orbit = true;
    m_orbit_translation = target;
    m_stale = true;
}

// ---- The cache ------------------------------------------------------------------------------------

void Camera::UpdateCachedData()
{
    // 1: the orbit puts the camera at the arm's end, looking at the target.
    if (m_orbit) {
        MATRIX4 arm;
        arm.SetRotation(m_orbit_rotation);
        arm.SetTranslation(m_orbit_translation);
        VECTOR3 position;
        mtTransform(arm, m_orbit_offset, position);
        // Pitch and yaw come from the arm and only the roll survives, so while the orbit is on a
        // rebuild overrides a rotation or position set elsewhere.
        SetRotation(LookAngles(m_orbit_translation - position, m_rotation.z));
        SetPosition(position);
    }
    // 2: the view, mirrored when the renderer mirrors the camera.
    mtInverseRT(GetCurrentMatrix(), m_view);
    // Negating the first column flips x in view space, and m_view_projection inherits it. The near
    // rectangle and the planes are built from the camera's own axes and stay unmirrored.
    if (g_renderer && g_renderer->IsCameraMirror())
        for (int row = 0; row < 4; ++row) m_view.m[row][0] = -m_view.m[row][0];
    // 3-4: the projection of the viewport's aspect.
    const uint32_t width = g_renderer ? g_renderer->GetViewportWidth() : kDefaultViewportWidth;
    const uint32_t height = g_renderer ? g_renderer->GetViewportHeight() : kDefaultViewportHeight;
    // Height over width: the default 640 by 480 gives 0.75. A zero width gives 1 instead of a
    // division by zero.
    const float aspect = width ? float(height) / float(width) : 1.0f;
    float fov = m_fov;
    // The visible width grows with the tangent of the half angle, so the tangent is scaled, not
    // the angle. Only the local copy changes; m_fov keeps the value that was set.
    if (g_renderer && g_renderer->IsWideScreen())
        fov = 2.0f * std::atan(std::tan(m_fov * 0.5f) * WIDE_ASPECT / NARROW_ASPECT);
    mtProjection(m_projection, fov, aspect, m_z_near, m_z_far);
    mtMultiply(m_view, m_projection, m_view_projection);
    // 5: the near rectangle.
    const float hw = m_z_near / m_projection.m[0][0];
    // The projection's diagonal holds the cotangents of the half angles, so dividing by it gives
    // the near rectangle's half sizes, already fitted to the aspect and wide screen: 1.0 (90
    // degrees) with a near distance of 0.1 gives 0.1.
    const float hh = m_z_near / m_projection.m[1][1];
    const VECTOR3 d = GetDirection(), u = GetUpVector(), r = GetRightVector(), p = GetPosition();
    const VECTOR3 near_centre = p + d * m_z_near;
    m_corner = near_centre - r * hw - u * hh;
    m_horizontal = r * (2.0f * hw);
    m_vertical = u * (2.0f * hh);
    // 6-7: the planes.
    const float far_distance = m_user_z_far != 0.0f ? m_user_z_far : m_z_far;
    // The order is near, left, right, bottom, top, far, with the normals pointing into the visible
    // space. The side planes pass through the camera's position: with hw and m_z_near both 1, the
    // left normal is (d + r) / sqrt(2), turned 45 degrees inward.
    m_planes[0] = PlaneThrough(d, near_centre);
    m_planes[1] = PlaneThrough(Normalize(d * hw + r * m_z_near), near_centre - r * hw);
    m_planes[2] = PlaneThrough(Normalize(d * hw - r * m_z_near), near_centre + r * hw);
    m_planes[3] = PlaneThrough(Normalize(d * hh + u * m_z_near), near_centre - u * hh);
    m_planes[4] = PlaneThrough(Normalize(d * hh - u * m_z_near), near_centre + u * hh);
    m_planes[5] = PlaneThrough(d * -1.0f, p + d * far_distance);
    m_plane_count = m_user_z_far != 0.0f ? 6 : 5;
    // Cleared last, because SetRotation in the orbit step sets it again.
    m_stale = false;
}

const MATRIX4& Camera::GetViewMatrix()
{
    if (m_stale) UpdateCachedData();
    return m_view;
}

const MATRIX4& Camera::GetProjMatrix()
{
    if (m_stale) UpdateCachedData();
    return m_projection;
}

const MATRIX4& Camera::GetViewProjMatrix()
{
    if (m_stale) UpdateCachedData();
    return m_view_projection;
}

void Camera::GetScreenVectors(VECTOR3& corner, VECTOR3& horizontal, VECTOR3& vertical)
{
    if (m_stale) UpdateCachedData();
    corner = m_corner;
    horizontal = m_horizontal;
    vertical = m_vertical;
}

void Camera::GetClipPlanes(PLANE* planes)
{
    if (m_stale) UpdateCachedData();
    // Copies PLANE_COUNT entries whatever GetClipPlaneCount says, so the caller's array has to
    // hold that many.
    for (int32_t i = 0; i < PLANE_COUNT; ++i) planes[i] = m_planes[i];
}

int32_t Camera::GetClipPlaneCount()
{
    if (m_stale) UpdateCachedData();
    return m_plane_count;
}

// ---- Shaking --------------------------------------------------------------------------------------

void Camera::StartShakingEx(float frequency, float amplitude, float fade_in, float hold, float fade_out)
{
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
    m_shake_elapsed = 0.0f;
    m_shake_duration = fade_in + hold + fade_out;
    m_shake_frequency = frequency;
    m_shake_amplitude = amplitude;
    m_shake_fade_in = fade_in;
    m_shake_hold = hold;
    m_shake_fade_out = fade_out;
    m_shaking = true;
    m_oscillates = true;
    // Drawn once per shake: the first factor scales the pitch and the second the yaw, giving each
    // shake its own direction and strength.
    m_shake_factors[0] = ShakeFactor();
    m_shake_factors[1] = ShakeFactor();
}

void Camera::StartShaking(float duration, float frequency, float amplitude)
{
    // A duration of 3 becomes 2.5 at full strength and 0.5 of fading; a duration of 1 or less
    // stays at full strength to the end.
    if (duration > 1.0f) StartShakingEx(frequency, amplitude, 0.0f, duration - kShakeFadeOut, kShakeFadeOut);
    else StartShakingEx(frequency, amplitude, 0.0f, duration, 0.0f);
}

void Camera::Pulse(float fade_in, float fade_out, float amplitude)
{
    StartShakingEx(1.0f / (fade_in + fade_out), amplitude, fade_in, 0.0f, fade_out);
    // Has to follow StartShakingEx, which sets it to true. AdvanceTime then ignores the frequency,
    // and only the fades shape the offset.
    m_oscillates = false;
}

void Camera::StopShaking()
{
    if (World* world = World::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    m_shaking = false;
}

void Camera::AdvanceTime(float step)
{
    if (!m_shaking) return;
    m_shake_elapsed += step;
    if (m_shake_elapsed >= m_shake_duration) {
        StopShaking();
        return;
    }
    float amplitude = m_shake_amplitude;
    // The tests against zero keep an absent fade from dividing by zero. With amplitude 0.2, fade
    // in 0.5, hold 1 and fade out 0.5, the strength is 0.1 at 0.25, 0.2 at 1.0 and 0.2 * (1 - 0.25
    // / 0.5) = 0.1 at 1.75.
    if (m_shake_fade_in != 0.0f && m_shake_elapsed < m_shake_fade_in)
        amplitude = m_shake_amplitude * m_shake_elapsed / m_shake_fade_in;
    if (m_shake_fade_out != 0.0f && m_shake_elapsed > m_shake_fade_in + m_shake_hold)
        amplitude *= 1.0f - (m_shake_elapsed - m_shake_fade_in - m_shake_hold) / m_shake_fade_out;
    VECTOR3 angles = m_rotation;
    if (m_oscillates) {
        const float g = m_shake_frequency * m_shake_elapsed;
        angles.x += std::sin(float(kPitchRate * g)) * amplitude * m_shake_factors[0];
        angles.y += std::sin(kYawRate * g) * amplitude * m_shake_factors[1];
    } else {
        angles.x += amplitude * m_shake_factors[0];
        angles.y += amplitude * m_shake_factors[1];
    }
    SetRotation(angles);
}

// ---- Save state -----------------------------------------------------------------------------------

bool Camera::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    // A runtime camera, or one with an identity matrix, writes just the flag; LoadState then
    // expects no matrix and keeps the one it has.
    const bool moved = !IsRuntime() && !mtIsIdentityMatrix(GetCurrentMatrix());
    stream.WriteFlag(moved);
    return !moved || GetCurrentMatrix().SaveState(stream);
}

bool Camera::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    bool moved = false;
    if (!stream.ReadFlag(moved)) return false;
    if (!moved) return true;
    MATRIX4 matrix;
    if (!matrix.LoadState(stream)) return false;
    // Goes through SetCurrentMatrix so that m_rotation and the cache follow the loaded matrix.
    SetCurrentMatrix(matrix);
    return true;
}
