// csControllerActorPlayer: the bullet camera's start and end, and the last bullet the weapon
// reported. The flight itself is in ControllerActorPlayerBulletCameraFlight.cpp.
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "base/Log.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerBulletLink.h"
#include "objects/ObjectTypes.h"
#include "objects/PrefabPosition.h"
#include "particles/Emitter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/RenderParam.h"
#include "world/World.h"

namespace {

// Turns a bullet's flight into a slow-motion shot when its path ends on a marked mesh, and puts
// the game back afterwards. StartBulletCamera finds the bullet by its stored id, casts a ray along
// its heading and fills the members that UpdateBulletCamera reads on later frames: hit point,
// distance, slow factor, emitter and animation. DisableBulletCamera gives back the time scale,
// input, HUD and depth of field. The m_bullet_camera_active flag ties them together: a start is
// refused while it is set, an end does nothing while it is clear, and RealAfterAdvanceTime
// advances the flight only while it is set.
constexpr const char* kBulletCameraPrefabPrefix = "btt_";
constexpr const char* kBulletCameraDefaultCategory = "bulletcamera";
// The emitter's own first-person field of view sits just past the camera's.
constexpr float kBulletCameraEmitterFovBias = 0.01f;
constexpr float kBulletCameraBallisticReach = 1.1f;

// A mesh of a prefab whose name marks it for the bullet camera, not destroyed.
bool IsBulletCameraTarget(BaseObject& object)
{
    auto* mesh = dynamic_cast<Mesh*>(&object);
    if (!mesh || mesh->GetDestroyed()) return false;
    PrefabPosition* prefab = mesh->GetOwnerPrefab();
    const char* name = prefab ? static_cast<BaseObject*>(prefab)->GetName() : nullptr;
    // The comparison is case-sensitive and covers the prefix alone: "btt_crate" passes, "btt" and
    // "BTT_crate" do not. A mesh without a prefab, or a prefab without a name, is no target.
    return name && std::strncmp(name, kBulletCameraPrefabPrefix, std::strlen(kBulletCameraPrefabPrefix)) == 0;
}

}  // namespace

bool csControllerActorPlayer::BulletCameraSlowFactor(float distance, float speed, float& factor)
{
    // Written as a negated comparison so that a NaN speed is refused along with zero and negative
    // ones.
    if (!(speed > 0.0f) || !std::isfinite(distance)) return false;
    factor = distance / speed / 3.0f;
    // A zero distance gives a zero factor and fails here. The factor has been written by then, so
    // callers must go by the result.
    return std::isfinite(factor) && factor > 0.0f;
}

// Resolves the id on each call instead of keeping a pointer, so callers have to expect null.
BaseObject* csControllerActorPlayer::GetLastBullet() const
{
    World* world = World::GetWorld();
    return world && m_last_bullet_id != kNoObject ? world->GetObjectByID(m_last_bullet_id) : nullptr;
}

void csControllerActorPlayer::SetLastBullet(BaseObject* bullet)
{
    // While the camera follows a bullet that can still be found, a newer one does not replace it.
    // Null gets through and clears the id.
    if (bullet && m_bullet_camera_active && GetLastBullet()) return;
    // A bullet from the pool has no id until something needs one: the camera keeps it by id.
    if (bullet && bullet->GetID() == BaseObject::NO_ID) bullet->GenerateID();
    m_last_bullet_id = bullet ? bullet->GetID() : kNoObject;
}

// Leaves object and point untouched when it returns false, so they hold a hit only after true.
bool csControllerActorPlayer::CastBulletCameraPath(const VECTOR3& from, const VECTOR3& to, CollidableObject*& object,
                                                   VECTOR3& point)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    World* world = World::GetWorld();
    if (!physics || !world) return false;
    auto* player = dynamic_cast<CollidableObject*>(world->GetLocalPlayer());
    PhyRaycastInput ray(from, to, kBulletCameraRayFilter, false, player);
    PhyRaycastOutput hit;
    physics->WorldRayCast(ray, hit);
    if (!hit.hit || !hit.collidable) return false;
    object = hit.collidable;
    point = hit.GetHitPosition(ray);
    return true;
}

bool csControllerActorPlayer::StartBulletCamera()
{
    // Starting again during a flight would save the slowed time scale as the one to restore.
    if (!m_bullet_camera_enabled || m_bullet_camera_active) return false;
    World* world = World::GetWorld();
    BaseObject* bulletObject = GetLastBullet();
    tvk::PlayerBulletInfo info;
    const bool isBullet = bulletObject && tvk::PlayerBulletLink::Get().Describe(*bulletObject, info);
    if (isBullet && !info.camera_allowed) return false;
    m_bullet_camera_hit_object_id = kNoObject;
    if (!world) return false;
    // Must be read before the scale is changed below; missed() and DisableBulletCamera both
    // restore this value.
    m_saved_time_scale = world->GetTimeScale();
    auto* bullet = isBullet ? dynamic_cast<TransformObject*>(bulletObject) : nullptr;
    if (!bullet) return false;

    // The way out for each failure after the time scale has been changed: it restores the scale
    // and forgets the bullet, so the same bullet is not tried again.
    const auto missed = [&] {
        m_last_bullet_id = kNoObject;
        world->SetTimeScale(m_saved_time_scale);
        return false;
    };
    world->SetTimeScale(kBulletCameraStartScale);
    const VECTOR3 from = bullet->GetPosition();
    const VECTOR3 direction = Normalize(bullet->GetCurrentMatrix().GetZVector());
    float reach = info.effective_range;
    // A ballistic bullet is checked a tenth beyond its ballistic distance, but not past its
    // effective range. With a range of 300, a ballistic distance of 200 gives about 220, and one
    // of 400 gives 300.
    if (info.ballistic) reach = std::fmin(reach, kBulletCameraBallisticReach * info.ballistic_distance);
    CollidableObject* hitObject = nullptr;
    VECTOR3 hitPoint(0.0f, 0.0f, 0.0f);
    // The order matters: the cast runs only with a positive reach, and hitObject is dereferenced
    // only after the cast has filled it.
    if (!(reach > 0.0f) || !CastBulletCameraPath(from, from + direction * reach, hitObject, hitPoint) || !hitObject ||
        !IsBulletCameraTarget(*hitObject))
        return missed();
    const float distance = mtLength(hitPoint - from);
    if (distance < kBulletCameraMinDistance) return missed();
    // A bullet with no speed never reaches the hit: the slow motion would never end.
    float slowFactor = 1.0f;
    if (!BulletCameraSlowFactor(distance, info.speed, slowFactor)) return missed();

    m_bullet_camera_hit_point = hitPoint;
    m_bullet_camera_state_timer = m_bullet_camera_total_timer = 0.0f;
    m_bullet_camera_active = true;
    // The flight code spends one update in this state and one in BCS_FIRST_FRAME, recording the
    // start pose, before BCS_FLIGHT begins.
    m_bullet_camera_state = BCS_STARTED;
    m_bullet_camera_hit_object_id = hitObject->GetID();
    // The flight falls back on this position when the bullet is gone, so it needs a value before
    // the first update.
    m_bullet_camera_last_bullet_pos = from;
    tvk::PlayerBulletLink::Get().StartBulletCamera(*bullet, kBulletCameraFov);
    if (ControllerWeapon* weapon = GetActiveWeapon()) weapon->PlayBulletTimeShot();
    SetMaskInput(true);

    auto* emitter = dynamic_cast<Emitter*>(world->GetObjectByID(m_bullet_camera_emitter_id));
    // An emitter from an earlier start is reused while its id still resolves; a new one is created
    // only when there is none and a particle name is set.
    if (!emitter && !m_bullet_camera_particles.empty()) {
        emitter = dynamic_cast<Emitter*>(World::CreateParticleEngine(m_bullet_camera_particles.c_str(),
                                                                    bullet->GetCurrentMatrix()));
        if (emitter) emitter->SetOwner(m_actor);
        m_bullet_camera_emitter_id = emitter ? emitter->GetID() : kNoObject;
    }
    if (emitter) {
        emitter->SetMatrix(bullet->GetCurrentMatrix());
        emitter->UpdatePos();
        emitter->SetFirstPerson(true);
        emitter->SetFovBias(kBulletCameraFov + kBulletCameraEmitterFovBias);
        emitter->Activate();
    }

    if (ActorHud* hud = m_human_actor ? m_human_actor->GetHUD() : nullptr) hud->HideHud(true);
    // Dropped first, so that a shot without a matching clip does not fly along the previous shot's
    // animation. With none, the pin stays at zero and the flight puts the camera at the bullet
    // itself.
    m_bullet_camera_anim.reset();
    if (asActorAnimationMixer* mixer = Mixer()) {
        const asAnimationDescriptor* descriptor = mixer->GetAnimationDescriptor().get();
        const char* category = info.camera_category ? info.camera_category : kBulletCameraDefaultCategory;
        // Each lookup passes -1 or null on to the next, so a missing descriptor, category or entry
        // ends with no animation instead of a failed start.
        const int32_t index = descriptor ? descriptor->GetCategoryIndex(category) : -1;
        const int32_t entry = index >= 0 ? descriptor->GetRandomAnimationIndex(1, &index) : -1;
        const asAnimationDescription* description = entry >= 0 ? descriptor->GetAnimationDescription(entry) : nullptr;
        if (description && description->clip.get())
            m_bullet_camera_anim = std::make_unique<asAnimationInstance>(description->clip, false);
    }

    BaseActor* locked = GetLockedActor();
    m_bullet_camera_target_zones_visible = locked && locked->HasInnerDamageZonesVisible();
    // The flight divides the travelled distance by this to get its progress.
    m_bullet_camera_distance = distance;
    if (Camera* camera = GetControlledCamera()) m_bullet_camera_offset = from - camera->GetPosition();
    m_bullet_camera_slow_factor = slowFactor;
    RenderParam::DeactivateDOF();
    // Replaces the provisional start scale, and comes before the trace so that the log shows the
    // scale the flight begins with.
    world->SetTimeScale(m_bullet_camera_slow_factor);
    TraceBulletCameraStart(*hitObject);
    return true;
}

// Also called by the flight when the camera is switched off, runs over its maximum time or
// finishes the impact. Repeated calls return at once, so the saved time scale is applied once per
// start.
void csControllerActorPlayer::DisableBulletCamera()
{
    if (!m_bullet_camera_active) return;
    m_bullet_camera_active = false;
    SetMaskInput(false);
    World* world = World::GetWorld();
    if (world) world->SetTimeScale(m_saved_time_scale);
    if (ActorHud* hud = m_human_actor ? m_human_actor->GetHUD() : nullptr) hud->ShowHud(false);
    RenderParam::ActivateDOF();
    if (ControllerWeapon* weapon = m_human_actor ? GetActiveWeapon() : nullptr) weapon->ApplyViewFovThisFrame();
    // The emitter is only deactivated and its id kept, which lets the next start reuse it.
    if (auto* emitter = world ? dynamic_cast<Emitter*>(world->GetObjectByID(m_bullet_camera_emitter_id)) : nullptr)
        emitter->Deactivate();
    TraceBulletCameraEnd();
}

void csControllerActorPlayer::TraceBulletCameraStart(CollidableObject& object)
{
    if (!m_actor) return;
    auto* mesh = dynamic_cast<Mesh*>(&object);
    PrefabPosition* prefab = mesh ? mesh->GetOwnerPrefab() : nullptr;
    const char* prefabName = prefab ? static_cast<const BaseObject*>(prefab)->GetName() : nullptr;
    const World* world = World::GetWorld();
    // Missing names are logged as empty strings, since a null pointer for %s is undefined
    // behaviour.
    LOG("player '%s': bullet camera on '%s' of '%s', hit %.4f %.4f %.4f, distance %.4f, slow factor %.6f, "
        "time scale %.6f",
        m_actor->GetName(), object.GetName() ? object.GetName() : "", prefabName ? prefabName : "",
        m_bullet_camera_hit_point.x, m_bullet_camera_hit_point.y, m_bullet_camera_hit_point.z, m_bullet_camera_distance,
        m_bullet_camera_slow_factor, world ? world->GetTimeScale() : 0.0f);
}

void csControllerActorPlayer::TraceBulletCameraState()
{
    if (!m_actor) return;
    const World* world = World::GetWorld();
    LOG("player '%s': bullet camera state %d after %.4f real s, time scale %.6f", m_actor->GetName(),
        int(m_bullet_camera_state), m_bullet_camera_total_timer, world ? world->GetTimeScale() : 0.0f);
}

// Runs after the time scale is restored, so it logs the restored one; the total timer keeps its
// value until the next start.
void csControllerActorPlayer::TraceBulletCameraEnd()
{
    if (!m_actor) return;
    const World* world = World::GetWorld();
    LOG("player '%s': bullet camera off after %.4f real s, time scale %.6f", m_actor->GetName(),
        m_bullet_camera_total_timer, world ? world->GetTimeScale() : 0.0f);
}

void csControllerActorPlayer::RealAfterAdvanceTime()
{
    if (m_bullet_camera_active) UpdateBulletCamera();
}
