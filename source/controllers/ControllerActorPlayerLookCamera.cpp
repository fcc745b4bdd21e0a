// csControllerActorPlayer: the first-person camera: the eye height, the camera's composition from
// the view angles and their offsets, the killer camera after death, the scripted look-at, and the
// position and angle setters that keep the camera in step.
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraSway.h"
#include "foundation/math/Angles.h"
#include "objects/GeometricObject.h"
#include "particles/EffectManager.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

constexpr float kCameraPi = 3.14159265f;
constexpr float kCameraTwoPi = 6.2831855f;
constexpr float kEyeHeightRate = 3.0f;
constexpr float kScriptedHeightMinTime = 0.1f;
constexpr float kKillerCameraTime = 6.0f;
constexpr float kKillerTurnRate = 4.0f;
constexpr float kLookAtRate = 4.0f;
constexpr float kLookAtDone = 0.1f;
// The debug view from behind: raised 1, back 3, looking down 36 degrees.
constexpr float kThirdPersonPitch = 0.62831855f;
// The lean moves the eye 0.43 aside and 0.15 down at full lean and rolls the view by 0.15; a
// balance tilt moves it further (0.75 and 0.3) and rolls by 0.25 x the tilt's angle.
constexpr float kLeanEyeAside = 0.43f, kLeanEyeDown = 0.15f, kLeanRoll = 0.15f;
constexpr float kTiltEyeAside = 0.75f, kTiltEyeDown = 0.3f, kTiltRoll = 0.25f;
constexpr float kMinKickFov = 0.001f;

}  // namespace

float csControllerActorPlayer::WorldTime()
{
    World* world = World::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// ---- Eye height

void csControllerActorPlayer::SetStandCameraHeight(float height)
{
    m_stand_camera_height = height;
    m_actual_camera_height = height;
    m_anim_camera_height_target = height;
}

void csControllerActorPlayer::AnimCameraHeight(float factor, float time)
{
    m_anim_camera_height_target = m_stand_camera_height * factor;
    m_anim_camera_height_time = time;
}

void csControllerActorPlayer::UpdateCameraHeight(float dt)
{
    float rate = kEyeHeightRate;
    if (m_anim_camera_height_time > kScriptedHeightMinTime) {
        rate = std::fabs(m_anim_camera_height_target - m_actual_camera_height) / m_anim_camera_height_time;
        m_anim_camera_height_time -= dt;
    }
    float target = IsCrouched() ? m_crouch_camera_height : m_anim_camera_height_target;
    if (m_actor && m_actor->IsDead()) target = m_death_camera_height_multiplier * m_stand_camera_height;
    if (!m_translation_enabled) target = m_actual_camera_height = m_anim_camera_height_target = m_stand_camera_height;
    const float step = rate * dt;
    if (m_actual_camera_height < target) m_actual_camera_height = std::fmin(m_actual_camera_height + step, target);
    else if (m_actual_camera_height > target) m_actual_camera_height = std::fmax(m_actual_camera_height - step, target);
}

// ---- The camera

void csControllerActorPlayer::UpdateCamera()
{
    if (!m_actor || m_bullet_camera_active || !IsWorldPlayer()) return;
    Camera* camera = GetControlledCamera();
    if (!camera) return;
    VECTOR3 eye = GetEyePosition();
    VECTOR3 rotation = m_camera_rotation;

    if (IsThirdPersonCombatActive()) {
        m_gp_manager->UpdateCamera(*camera);
        return;
    }
    if (IsRailActive()) {
        m_head_rotation = rotation;
        rotation += m_camera_screen_aim->GetCameraAimRotOffset() + m_camera_sway->GetOffset() * 0.01f;
        camera->SetRotation(rotation);
        m_gp_manager->UpdateCamera(*camera);
        m_head_rotation = camera->GetRotation();
        return;
    }
    if (m_third_person_view) {
        eye += VECTOR3(0.0f, 1.0f, -3.0f);
        rotation = VECTOR3(kThirdPersonPitch, 0.0f, 0.0f);
        m_head_rotation = rotation;
    } else {
        const float tilt = m_balance_tilt != 0.0f ? m_balance_tilt : m_lean_current;
        if (tilt != 0.0f) {
            const float a = tilt * kCameraPi / 2.0f, yaw = rotation.y;
            const VECTOR3 d(-std::sin(a) * std::cos(yaw), std::fabs(std::cos(a)) - 1.0f, std::sin(yaw) * std::sin(a));
            if (m_balance_tilt == 0.0f) {
                eye += VECTOR3(kLeanEyeAside * d.x, kLeanEyeDown * d.y, kLeanEyeAside * d.z);
                rotation.z += kLeanRoll * tilt;
            } else {
                eye += VECTOR3(kTiltEyeAside * d.x, kTiltEyeDown * d.y, kTiltEyeAside * d.z);
                rotation.z += kTiltRoll * a * tilt;
                rotation.x += m_balance_sway->GetOffset().x;
                rotation.y += m_balance_sway->GetOffset().y;
            }
        }
        m_head_rotation = rotation;
        ControllerWeapon* weapon = GetActiveWeapon();
        const float kickFov = weapon ? weapon->GetKickFovOffset() : 0.0f;
        if (kickFov > kMinKickFov)
            if (EffectManager* effects = EffectManager::GetExisting()) effects->AddFOVAdditiveOneFrame(1, kickFov);
        rotation += m_camera_rot_shoot_offset + m_camera_rot_hit_offset + m_camera_screen_aim->GetCameraAimRotOffset() +
                    m_camera_sway->GetOffset();
    }

    if (m_killer_position_active) eye = m_killer_camera_pos + VECTOR3(0.0f, m_actual_camera_height, 0.0f);

    World* world = World::GetWorld();
    BaseObject* killer = m_killer_position_active && world ? world->GetObjectByID(m_killer_id) : nullptr;
    if (m_killer_position_active && !killer) m_killer_position_active = false;
    if (killer && WorldTime() - m_killer_time < kKillerCameraTime) {
        auto* shape = dynamic_cast<GeometricObject*>(killer);
        const VECTOR3 centre = shape ? shape->GetCenterPosition() : eye;
        const VECTOR3 toKiller = centre - eye;
        if (mtLength(toKiller) > 0.0f) {
            m_camera_rotation.x = mtWrapAngle2PI(mtGetPitchFromDirVector(Normalize(toKiller)));
            const float step = kKillerTurnRate * (world ? world->GetTimeDelta() : 0.0f);
            const float yaw = GetInterpolatedAngle(mtWrapAngle2PI(m_camera_rotation.y),
                                                   mtWrapAngle2PI(mtGetYawFromDirVector(toKiller)), step);
            m_camera_rotation.y = mtWrapAnglePI(yaw);
        }
        m_camera_rotation.z = 0.0f;
        PlaceCamera(*camera, eye, m_camera_rotation);
        return;
    }
    PlaceCamera(*camera, eye, rotation);
}

namespace {

template <typename T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void csControllerActorPlayer::PlaceCamera(Camera& camera, const VECTOR3& eye, const VECTOR3& rotation)
{
    // The placement's matrix depends on the eye and the angles alone, so writing it again onto a
    // camera that holds it (bit for bit, with the same angles) changes nothing. A camera in the
    // world is always written: its writes also refile it in the cells.
    PlacedCamera& placed = m_placed_camera;
    if (placed.camera == &camera && !camera.IsInWorld() && SameBits(placed.eye, eye) &&
        SameBits(placed.rotation, rotation) && SameBits(camera.GetRotation(), rotation) &&
        SameBits(camera.GetCurrentMatrix(), placed.matrix))
        return;
    camera.SetPosition(eye);
    camera.SetRotation(rotation);
    placed.camera = &camera;
    placed.eye = eye;
    placed.rotation = rotation;
    placed.matrix = camera.GetCurrentMatrix();
}

void csControllerActorPlayer::SetKillerID(uint32_t id)
{
    m_killer_id = id;
    m_killer_position_active = true;
    m_killer_time = WorldTime();
    m_killer_camera_pos = m_position;
}

// ---- Setters that keep the camera in step

void csControllerActorPlayer::SetPosition(const VECTOR3& position, bool advanceMixer)
{
    csControllerActor::SetPosition(position, advanceMixer);
    UpdateCamera();
    UpdateAimTo();
}

void csControllerActorPlayer::SetYaw(float yaw, bool advanceMixer)
{
    if (m_killer_position_active) yaw = m_camera_rotation.y;
    csControllerActor::SetYaw(yaw, advanceMixer);
    if (std::isfinite(yaw)) m_camera_rotation.y = yaw;
    UpdateCamera();
    // The frame aims again after the view's turn and the camera, with nothing between that reads
    // the aim or changes what it asks. Not aiming, that aim does what this one would (stops the
    // body's aim, or leaves it), whatever the points: this one can go. Aiming, the two points may
    // differ (the eye height moves between), and only the first may pass the aim's limits.
    if (!m_view_turning || IsAiming()) UpdateAimTo();
}

void csControllerActorPlayer::SetPitch(float pitch, bool)
{
    if (!m_killer_position_active && std::isfinite(pitch)) m_camera_rotation.x = pitch;
    UpdateCamera();
    UpdateAimTo();
}

void csControllerActorPlayer::SetPositionAndYaw(const VECTOR3& position, float yaw, bool advanceMixer,
                                                bool updateCamera)
{
    VECTOR3 at = position;
    if (m_killer_position_active) {
        at = m_killer_camera_pos + VECTOR3(0.0f, m_actual_camera_height, 0.0f);
        yaw = m_camera_rotation.y;
    }
    csControllerActor::SetPositionAndYaw(at, yaw, advanceMixer, updateCamera);
    if (std::isfinite(yaw)) m_camera_rotation.y = yaw;
    if (!updateCamera) return;
    UpdateCamera();
    UpdateAimTo();
}

void csControllerActorPlayer::SetPositionAndRotationFromCamera(const VECTOR3& position, const VECTOR3& rotation)
{
    m_camera_rotation = rotation;
    SetPositionAndYaw(position - VECTOR3(0.0f, m_stand_camera_height, 0.0f), rotation.y, true, true);
}

// ---- Scripted look-at

void csControllerActorPlayer::LookAt(TransformObject* object)
{
    m_look_at_target = object;
    m_look_at_target_id = object ? object->GetID() : kNoObject;
    m_look_at_active = object != nullptr;
}

void csControllerActorPlayer::UpdateLookAt(float dt)
{
    if (!m_look_at_active) return;
    // The target is found again by its id: one destroyed since ends the look-at.
    World* world = World::GetWorld();
    auto* target = world ? dynamic_cast<TransformObject*>(world->GetObjectByID(m_look_at_target_id)) : nullptr;
    if (!target || target != m_look_at_target) {
        m_look_at_active = false;
        m_look_at_target = nullptr;
        return;
    }
    const VECTOR3& at = target->GetPosition();
    const float yaw = m_camera_rotation.y;
    float yawTarget = std::atan2(at.x - m_position.x, at.z - m_position.z);
    if (yawTarget - yaw > kCameraPi) yawTarget -= kCameraTwoPi;
    else if (yawTarget - yaw < -kCameraPi) yawTarget += kCameraTwoPi;
    SetYaw(yaw + kLookAtRate * dt * (yawTarget - yaw), false);

    float pitch = m_camera_rotation.x;
    float pitchTarget = mtWrapAngle2PI(mtGetPitchFromDirVector(Normalize(at - GetEyePosition())));
    if (pitchTarget > kCameraPi && pitch < kCameraPi) pitch += kCameraTwoPi;
    else if (pitch > kCameraPi && pitchTarget < kCameraPi) pitchTarget += kCameraTwoPi;
    m_camera_rotation.x = pitch + kLookAtRate * dt * (pitchTarget - pitch);
    ApplyCameraRotation(0.0f, 0.0f);
    if (std::fabs(yawTarget - yaw) < kLookAtDone && std::fabs(pitchTarget - pitch) < kLookAtDone)
        m_look_at_active = false;
}
