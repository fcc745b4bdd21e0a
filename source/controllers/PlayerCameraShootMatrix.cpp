// The screen aim's way from the reticle to the world: the shoot matrix, the movable reticule, the
// camera lerp to the aim and the auto-shot bonus.
#include <cmath>

#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraLerp.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

// The auto-shot bonus measures animals from their "pin_center" bone, else from a point this far
// above their position; the search starts from a distance no animal is beyond.
constexpr float kBonusAimRaise = 0.5f;
constexpr float kBonusSearchDistance = 999999.0f;
// The projection's w is kept at least this far from 0.
constexpr float kMinProjectedW = 0.001f;

}  // namespace

VECTOR3 csPlayerCameraScreenAim::ScreenPoint(Camera& camera, float x, float y)
{
    VECTOR3 corner, right, down;
    camera.GetScreenVectors(corner, right, down);
    // Maps -1..1 to shares of the rectangle's sides: (-1, 1) is the corner itself, (0, 0) the
    // middle, and x = 0.5 lies three quarters along `right`. The y share is reversed because
    // screen y runs upwards while `down` runs the other way.
    return corner + right * ((x + 1.0f) * 0.5f) + down * ((1.0f - y) * 0.5f);
}

void csPlayerCameraScreenAim::CalcMovableReticuleMatrix(const MATRIX4& matrix, float k, MATRIX4& out) const
{
    VECTOR3 translation;
    QUAT rotation;
    mtAffinePartsFromMatrix(matrix, translation, rotation);
    // Turned about the view's own axes first (yaw, then pitch), then as the view is.
    QUAT turned(VECTOR3(0.0f, 1.0f, 0.0f), m_final_screen_pos.x * k);
    turned *= QUAT(VECTOR3(1.0f, 0.0f, 0.0f), m_final_screen_pos.y * k);
    turned *= rotation;
    mtMatrixFromAffineParts(out, translation, turned);
}

void csPlayerCameraScreenAim::UpdateShootMatrix()
{
    // Cleared before the camera test, so without a camera the matrix counts as invalid, while the
    // shoot position and direction keep their last values.
    m_reticule_matrix_valid = false;
    Camera* camera = m_player && m_player->HasControlledObject() ? m_player->GetControlledCamera() : nullptr;
    if (!camera) return;
    const VECTOR3 eye = camera->GetPosition();
    switch (m_source) {
    case SOURCE_CAMERA:
        m_shoot_position = eye;
        m_shoot_direction = camera->GetDirection();
        break;
    case SOURCE_SCREEN_POINT: {
        const float x = tvk::IsPlayerViewMirrored() ? -m_final_screen_pos.x : m_final_screen_pos.x;
        const VECTOR3 point = ScreenPoint(*camera, x, m_final_screen_pos.y);
        // The shot starts on the near rectangle here, not at the eye as with the other two
        // sources.
        m_shoot_position = point;
        m_shoot_direction = Normalize(point - eye);
        break;
    }
    case SOURCE_MOVABLE_RETICULE: {
        const float fov = tvk::PlayerViewFov();
        const float k = fov * 0.5f / tvk::kReferenceFov;
        // Preset to the view's own value, so that without a weapon the ratio below is 1.
        float model_fov = fov;
        m_player->GetWeaponModelFov(model_fov);
        // The weapon model's matrix uses the model's field of view: with k = 0.3, a view of 40 and
        // a model of 60, the factor is 0.45. The shot's direction comes from the second matrix,
        // built with the plain k, so the model's field of view does not bend the shot.
        CalcMovableReticuleMatrix(camera->GetCurrentMatrix(), k * model_fov / fov, m_reticule_matrix);
        MATRIX4 aim;
        CalcMovableReticuleMatrix(camera->GetCurrentMatrix(), k, aim);
        m_shoot_direction = aim.GetZVector();
        m_shoot_position = eye;
        m_reticule_matrix_valid = true;
        break;
    }
    }
}

// Finds the direction under the final position, turns it on by the movable reticule's rotation,
// then takes the present aim offset back out before handing it to the lerp. Without a camera, a
// lerp or a usable direction nothing changes.
void csPlayerCameraScreenAim::StartCameraLerpToAim(float time, float fov)
{
    Camera* camera = m_player && m_player->HasControlledObject() ? m_player->GetControlledCamera() : nullptr;
    csPlayerCameraLerp* lerp = m_player ? m_player->GetCameraLerp() : nullptr;
    if (!camera || !lerp) return;
    const VECTOR3 point = ScreenPoint(*camera, m_final_screen_pos.x, m_final_screen_pos.y);
    const VECTOR3 d = Normalize(point - camera->GetPosition());
    QUAT facing;
    if (!csPlayerCameraLerp::RotationFacing(d, facing)) return;
    MATRIX4 view, reticule;
    mtQuatToMatrix(facing, view);
    CalcMovableReticuleMatrix(view, fov * 0.5f / tvk::kReferenceFov, reticule);
    QUAT to_reticule;
    mtMakeVector2VectorQuat(d, reticule.GetZVector(), to_reticule);
    const VECTOR3 d2 = to_reticule * d;
    // `Recentre` holds the offset at this base, times the field-of-view scale, while the lerp runs
    // without a lock; that is why the lerp is started with its fade off.
    m_base_aim_rot_offset = m_aim_rot_offset;
    MATRIX4 back;
    // Negative, to undo the offset in proportion to `fov`: at half the reference an offset of 0.1
    // becomes -0.05.
    back.SetRotation(m_aim_rot_offset * (-fov / tvk::kReferenceFov));
    VECTOR3 d3;
    mtTransform3(back, d2, d3);
    lerp->Start(d3, time, false);
}

// Relies on `Update` having checked the player; without a world, a camera or the shooting state
// the reticle stays where the input put it.
void csPlayerCameraScreenAim::UpdateAutoShotBonus()
{
    World* world = World::GetWorld();
    Camera* camera = m_player->GetControlledCamera();
    if (!world || !camera || !m_player->IsRailModeShooting()) return;
    const VECTOR3 eye = camera->GetPosition();
    const uint32_t pin_center = CalcStringCRC32("pin_center");
    float best = kBonusSearchDistance;
    bool found = false;
    VECTOR3 target;
    for (BaseObject* object : world->GetObjectList()) {
        if (!object || object->GetType() != OT_ANIMAL) continue;
        auto* animal = dynamic_cast<DestroyableObject*>(object);
        // Destroyed and hidden animals must not draw the reticle.
        if (!animal || animal->GetDestroyed() || animal->IsHidden()) continue;
        VECTOR3 point = animal->GetPosition() + VECTOR3(0.0f, kBonusAimRaise, 0.0f);
        const auto* actor = dynamic_cast<const BaseActor*>(animal);
        const asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
        asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
        VECTOR3 pin;
        if (animable && animable->GetAffineParts(pin_center, &pin, nullptr)) point = pin;
        const float distance = mtLength(point - eye);
        // On equal distances the animal that comes first in the list is kept.
        if (distance >= best) continue;
        best = distance;
        target = point;
        found = true;
    }
    if (!found) return;
    VECTOR3 projected;
    float w = 0.0f;
    mtTransform4(camera->GetViewProjMatrix(), target, projected, w);
    // Keeps the sign while avoiding a division by almost 0.
    if (std::fabs(w) < kMinProjectedW) w = std::copysign(kMinProjectedW, w);
    // Dividing by the absolute w keeps the side of a point with negative w: x = 2 and w = -4 give
    // 0.5, not -0.5.
    m_screen_pos = VECTOR2(projected.x / std::fabs(w), -projected.y / std::fabs(w));
}
