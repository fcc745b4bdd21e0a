// World: explosions.
//
// The candidates are the objects the world clipper holds, narrowed by its cells to those in the
// cells that meet the cube around the centre (half-size 1.414 times the radius). Every destroyable
// candidate other than the exploding
// object and the source is hit by its distance from the centre: static and keyframed meshes only
// hear "OnExplosionHit"; bullets are skipped; everything else takes damage and an impulse that fall
// off with distance through its volumetric hit. The distance of an object is the smallest of the
// distances from the centre to its centre and to the eight corners of its bounding box; an object
// whose box the sphere does not reach is not hit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/Intersect.h"
#include "foundation/SessionManager.h"
#include "objects/ActorSeam.h"
#include "objects/BaseObject.h"
#include "objects/ClipObject.h"
#include "objects/ControllableObject.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "objects/TransformObject.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

// The noise of an explosion: duration, volume, and the far range as a multiple of the radius.
constexpr float kNoiseDuration = 0.2f;
constexpr float kNoiseVolume = 100.0f;
constexpr float kNoiseFarRange = 3.0f;
// The explosion's strength value for actors and for other objects.
constexpr float kActorStrength = 1.0f;
constexpr float kObjectStrength = 0.5f;
// The query cube's half-size as a multiple of the radius.
constexpr float kQueryCubeScale = 1.414f;
// A collidable object without motion.
constexpr int32_t kMotionNone = 0;

bool IsActor(BaseObject* object)
{
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return object->GetType() == OT_ACTOR || (actors && actors->IsBaseActor(object));
}

// The smallest distance from the centre to the hit position and the box corners; false when the
// sphere does not reach the box.
bool ExplosionDistance(DestroyableObject& object, const VECTOR3& centre, float radius, const VECTOR3& hit, float& distance)
{
    const BOUNDING_VOLUME* box = object.GetBoundingVolume();
    if (!mtBoxSphereIntersect(box->min, box->max, centre, radius)) return false;
    distance = mtLength(hit - centre);
    for (int corner = 0; corner < 8; ++corner) {
        const VECTOR3 point((corner & 1) ? box->max.x : box->min.x, (corner & 2) ? box->max.y : box->min.y,
                            (corner & 4) ? box->max.z : box->min.z);
        distance = std::min(distance, mtLength(point - centre));
    }
    return true;
}

}  // namespace

void World::ExplosionEx(TransformObject* object, float force, float radius, float damage, uint32_t cell_mask, BaseObject* source,
                        float player_damage_limit)
{
    if (!object || !(radius > 0.0f)) return;
    const VECTOR3 centre = object->GetPosition();
    const bool multiplayer = SessionManager::IsMultiplayer();
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) {
        seam.RaiseNoise(kNoiseDuration, centre, kNoiseVolume, radius, kNoiseFarRange * radius, 0, nullptr);
    });

    // Hits may add and remove objects: the candidates are taken first and looked up again by id.
    const VECTOR3 reach(kQueryCubeScale * radius);
    const BOUNDING_VOLUME cube(centre - reach, centre + reach);
    WorldClipper::ClipList near;
    m_clipper.GetObjectsFromCells(cell_mask, &cube, near);
    std::vector<uint32_t> candidates;
    candidates.reserve(size_t(near.GetCount()));
    for (ClipObject* candidate : near)
        if (candidate != object && candidate != source) candidates.push_back(candidate->GetID());
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    BaseObject* local_player = actors ? static_cast<BaseObject*>(actors->GetLocalPlayer()) : nullptr;

    for (const uint32_t id : candidates) {
        auto* target = dynamic_cast<DestroyableObject*>(BaseObject::GetObjectFromID(id));
        if (!target || !target->IsInWorld() || target->GetType() == OT_BULLET) continue;
        const int32_t motion = int32_t(target->GetMotionType());
        if (target->GetType() == OT_MESH && (motion == kMotionNone || motion == PHY_MOTION_KEYFRAMED)) {
            if (!target->GetDestroyed() && mtLength(target->GetPosition() - centre) < radius)
                target->OnEvent("OnExplosionHit", object);
            continue;
        }
        const VECTOR3 hit = target->GetCenterPosition();
        float distance = 0.0f;
        if (!ExplosionDistance(*target, centre, radius, hit, distance)) continue;

        VECTOR3 direction = hit - centre;
        const float length = mtLength(direction);
        if (length > 0.0f) direction = direction * (1.0f / length);
        float amount = damage * DestroyableObject::HitScale(distance, radius);
        if (target == local_player && player_damage_limit > 0.0f) amount = std::min(amount, player_damage_limit);

        DamageInfo info;
        info.SetHitPartIndex(-1);
        info.SetDamage(amount);
        info.SetHitPosition(hit);
        info.SetDirection(direction);
        info.SetHitObject(target);
        info.SetSource(object);
        info.SetExplosionCenter(centre.x, centre.y, centre.z);
        if (multiplayer) {
            info.SetImpulse(0.0f);
            info.SetExplosionValueA(0.0f);
            info.SetExplosionValueB(0.0f);
        } else {
            info.SetImpulse(force * 0.5f * (radius - distance) / radius);
            info.SetExplosionValueA(force * (IsActor(target) ? kActorStrength : kObjectStrength));
            info.SetExplosionValueB(radius);
            info.SetExplosionValueC(distance);
        }
        target->VolumetricHit(info);
        if (BaseObject::GetObjectFromID(id) == target) object->OnEvent("OnExplosionHit", target);
    }
    tvk::GameFlowSeam::Get().Explosion(centre, force, radius, damage);
}
