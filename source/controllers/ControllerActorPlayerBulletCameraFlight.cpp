// csControllerActorPlayer: the bullet camera's flight, advanced after the world's object pass in
// real seconds: beside the bullet along the camera animation's "pin_cam" (flight), closing in on
// where it flies (approach), then sliding toward the hit as the world's clock comes back to speed
// (impact).
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerBulletLink.h"
#include "foundation/CRC32.h"
#include "foundation/math/Angles.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "particles/EffectManager.h"
#include "particles/Emitter.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderParam.h"
#include "world/World.h"

namespace {

// Progress (travelled share of the way to the hit) at which the flight turns into the approach,
// and the approach into the impact; a bullet that is gone counts as far past both.
constexpr float kBulletFlightEnd = 0.9f;
constexpr float kBulletApproachEnd = 0.99f;
constexpr float kBulletGoneProgress = 5.0f;
constexpr float kBulletApproachTime = 1.0f;
constexpr float kBulletImpactTime = 3.0f;
constexpr float kBulletApproachWeight = 0.4f;

float BulletCameraClamp01(float t) { return std::fmin(std::fmax(t, 0.0f), 1.0f); }

// The matrix that turns (0, 0, 1) onto the direction and keeps the up axis up.
MATRIX4 BulletCameraUpright(const VECTOR3& forward)
{
    MATRIX4 matrix;
    matrix.SetRotation(VECTOR3(mtGetPitchFromDirVector(forward), mtGetYawFromDirVector(forward), 0.0f));
    return matrix;
}

}  // namespace

float csControllerActorPlayer::BulletCameraRealTime(float frame_time, float time_scale)
{
    // A stopped world clock would make every frame an infinite stretch of real time.
    if (!(time_scale > 0.0f)) time_scale = 1.0f;
    return frame_time / time_scale;
}

float csControllerActorPlayer::BulletCameraTimeScale(int32_t state, float t, float slow_factor)
{
    float from = slow_factor, to = slow_factor;
    if (state == BCS_APPROACH) {
        from = 0.5f * slow_factor;
        to = 1.5f * slow_factor;
    } else if (state == BCS_IMPACT) {
        from = 0.2f;
        to = 1.0f;
    }
    t = BulletCameraClamp01(t);
    return (1.0f - t) * from + t * to;
}

void csControllerActorPlayer::UpdateBulletCamera()
{
    if (!m_actor) return;
    if (!m_bullet_camera_enabled) {
        DisableBulletCamera();
        return;
    }
    World* world = World::GetWorld();
    if (!world) return;
    const float real = BulletCameraRealTime(world->GetTimeDelta(), world->GetTimeScale());
    m_bullet_camera_state_timer += real;
    m_bullet_camera_total_timer += real;
    if (m_bullet_camera_total_timer > kBulletCameraMaxTime) {
        DisableBulletCamera();
        return;
    }

    BaseObject* bulletObject = GetLastBullet();
    tvk::PlayerBulletInfo info;
    auto* bullet = bulletObject && tvk::PlayerBulletLink::Get().Describe(*bulletObject, info) && info.alive
                       ? dynamic_cast<TransformObject*>(bulletObject)
                       : nullptr;
    // A bullet that ended is no longer the last bullet.
    if (!bullet) m_last_bullet_id = kNoObject;
    VECTOR3 p = m_bullet_camera_last_bullet_pos;
    MATRIX4 rotation = MATRIX4::IdentityMatrix;
    float progress = kBulletGoneProgress;
    if (bullet) {
        p = bullet->GetPosition();
        rotation = BulletCameraUpright(Normalize(bullet->GetCurrentMatrix().GetZVector()));
        progress = m_bullet_camera_distance > 0.0f ? info.travelled / m_bullet_camera_distance : kBulletGoneProgress;
    }
    if (m_bullet_camera_state == BCS_STARTED || m_bullet_camera_state == BCS_FIRST_FRAME) {
        m_bullet_camera_start_pos = p;
        mtMatrixToQuat(rotation, m_bullet_camera_start_rot);
        if (m_bullet_camera_state == BCS_FIRST_FRAME) {
            m_bullet_camera_state_timer = 0.0f;
            m_bullet_camera_state = BCS_FLIGHT;
        } else {
            m_bullet_camera_state = BCS_FIRST_FRAME;
        }
        TraceBulletCameraState();
        return;
    }

    float t = 0.0f;
    if (m_bullet_camera_state == BCS_FLIGHT) t = progress / kBulletFlightEnd;
    else if (m_bullet_camera_state == BCS_APPROACH) t = m_bullet_camera_state_timer / kBulletApproachTime;
    else t = m_bullet_camera_state_timer / kBulletImpactTime;
    t = BulletCameraClamp01(t);
    world->SetTimeScale(BulletCameraTimeScale(m_bullet_camera_state, t, m_bullet_camera_slow_factor));

    // The camera animation's pin, turned with the bullet and set beside it.
    const auto pinBeside = [&](float at) {
        VECTOR3 pin(0.0f, 0.0f, 0.0f);
        if (m_bullet_camera_anim) {
            m_bullet_camera_anim->SetTimePos(at * m_bullet_camera_anim->GetLength());
            QUAT unused;
            if (!m_bullet_camera_anim->GetPositionAndRotation(CalcStringCRC32("pin_cam"), pin, unused))
                pin = VECTOR3(0.0f, 0.0f, 0.0f);
        }
        VECTOR3 turned;
        mtTransform3(rotation, pin, turned);
        return turned + p;
    };
    auto* emitter = dynamic_cast<Emitter*>(world->GetObjectByID(m_bullet_camera_emitter_id));
    const auto emitterFollows = [&] {
        if (emitter && bullet) {
            emitter->SetMatrix(bullet->GetCurrentMatrix());
            emitter->UpdatePos();
        }
    };

    const int32_t state = m_bullet_camera_state;
    VECTOR3 cameraPos = p;
    if (state == BCS_FLIGHT) {
        cameraPos = pinBeside(t);
        if (bullet) m_bullet_camera_last_bullet_pos = p;
        emitterFollows();
        if (progress > kBulletFlightEnd) {
            m_bullet_camera_approach_pos = cameraPos;
            m_bullet_camera_state = BCS_APPROACH;
        }
    } else if (state == BCS_APPROACH) {
        cameraPos = pinBeside(1.0f) * (1.0f - kBulletApproachWeight) + m_bullet_camera_approach_pos * kBulletApproachWeight;
        emitterFollows();
        if (t >= 1.0f || progress > kBulletApproachEnd) {
            m_bullet_camera_state = BCS_IMPACT;
            if (emitter) emitter->Deactivate();
        }
    } else {
        const float l = 0.5f * t;
        cameraPos = m_bullet_camera_last_bullet_pos * (1.0f - l) + m_bullet_camera_hit_point * l;
        if (t >= 1.0f) {
            DisableBulletCamera();
            return;
        }
    }
    if (m_bullet_camera_state != state) {
        m_bullet_camera_state_timer = 0.0f;
        TraceBulletCameraState();
    }

    if (Camera* camera = GetControlledCamera()) {
        camera->SetPosition(cameraPos);
        const VECTOR3 toBullet = p - cameraPos;
        const float d = mtLength(toBullet);
        RenderParam::DeactivateDOF();
        if (g_renderer) g_renderer->SetDOFParam(2.0f * d, 5.0f * d, 1.0f);
        if (d > 0.0f) {
            const VECTOR3 look = toBullet * (1.0f / d);
            camera->SetRotation(VECTOR3(mtWrapAngle2PI(mtGetPitchFromDirVector(look)), mtGetYawFromDirVector(look), 0.0f));
        }
    }
    if (EffectManager* effects = EffectManager::GetExisting()) effects->AddFOVOneFrame(0, kBulletCameraFov);
}
