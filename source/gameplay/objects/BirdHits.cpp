// Bird: the damage spheres of its attack clip, the hits it takes and its death.
#include "actors/Actor.h"
#include "actors/AnimalSphereMath.h"
#include "actors/BaseActor.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/DebugLines.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdSpawner.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsBullet.h"
#include "world/World.h"

namespace {

// A sphere carrying 12 damage, for example, pushes with an impulse of 120.
constexpr float kSphereImpulsePerDamage = 10.0f;
constexpr float kCrossSize = 0.1f;
constexpr uint32_t kCrossColour = 0xFFFF0000u;
// A bullet of this type is an explosive one: its hits are never clean.
constexpr uint32_t kExplosiveBullet = 1;

}  // namespace

// Without a mixer the helper gets a null mesh container, and without a spawner an empty type list.
// The callback picks damage_min, so the damage amount is read from the type and no range is drawn
// here.
void Bird::AddDamageSphere(const AnimationEventData& event)
{
    tvk::OpenDamageSpheres(m_damage_spheres, m_mixer ? m_mixer->GetMeshContainer() : nullptr, event,
                           m_spawner ? m_spawner->GetDamageSphereTypes() : DamageSphereTypeList(),
                           [](const DamageSphereType& type) { return type.damage_min; });
}

void Bird::CheckDamageSpheres(float dt)
{
    // Ageing comes before the early return, so open spheres grow older even while there is no body
    // or no local player to test against.
    tvk::AgeDamageSpheres(m_damage_spheres, dt);
    asAbstractAnimableObject* body = GetAnimableObject();
    World* world = GetWorld();
    auto* player = dynamic_cast<Actor*>(world ? world->GetLocalPlayer() : nullptr);
    if (!body || !player) return;
    tvk::ActorCapsule capsule;
    capsule.bottom = player->GetPosition();
    capsule.top = capsule.bottom + VECTOR3(0.0f, player->GetHeight(), 0.0f);
    capsule.width = player->GetWidth();
    // The index moves on only when a sphere stays in the list. After RemoveAt(i) another sphere
    // may occupy slot i, and stepping past it would leave it untested in this call.
    for (int32_t i = 0; i < m_damage_spheres.GetCount();) {
        const DamageSphere sphere = m_damage_spheres[i];
        VECTOR3 centre;
        if (!body->GetNodePosition(sphere.bone, &centre)) {
            ++i;
            continue;
        }
        DBGCross(centre, kCrossSize, kCrossColour, 0.0f, 0);
        if (!tvk::SphereTouchesCapsule(centre, sphere.radius, capsule)) {
            ++i;
            continue;
        }
        DamageInfo hit;
        hit.SetHitPartIndex(0);
        hit.SetHitPosition(player->GetPosition());
        // Normal and direction both run from the sphere centre to the player's position, which is
        // the bottom of the capsule, and they are passed on without being normalised.
        hit.SetHitNormal(player->GetPosition() - centre);
        hit.SetDirection(player->GetPosition() - centre);
        hit.SetDamage(sphere.damage);
        hit.SetImpulse(kSphereImpulsePerDamage * sphere.damage);
        hit.SetHitObject(player);
        hit.SetSource(this);
        // The sphere is spent before the player is told, so it lands one hit at most, and whatever
        // CloseFightHit sets off no longer finds it in the list.
        m_damage_spheres.RemoveAt(i);
        player->CloseFightHit(hit);
    }
}

void Bird::PointHit(DamageInfo& hit, float* stop)
{
    if (!PassesClientGate() || GetDestroyed()) return;
    DestroyableObject::PointHit(hit, stop);
}

void Bird::VolumetricHit(DamageInfo& hit)
{
    if (!PassesClientGate() || GetDestroyed()) return;
    // Damage goes first: a killing hit can reach DoDestruct and make the body dynamic before the
    // impulse is applied.
    DoDamage(hit);
    ApplyVolumetricPhysicsImpulse(hit);
}

// Hit counting and health are separate steps. Hits are counted before the DAMAGE check, so a hit
// that carries no damage still counts but leaves m_health alone.
void Bird::DoDamage(DamageInfo& hit)
{
    if (GetDestroyed()) return;
    BaseObject* source = hit.GetSource();
    if (auto* bullet = source && source->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(source) : nullptr) {
        const int32_t shot = int32_t(bullet->GetShotID());
        // Consecutive hits with the same shot id count once: ids 7, 7, 8 add two to m_hits.
        // Whether the shot is clean is decided by the first of those hits.
        if (shot != m_last_shot_id) {
            ++m_hits;
            if (bullet->GetBulletType() != kExplosiveBullet && hit.GetExplosionValueB() == 0.0f) ++m_clean_hits;
        }
        m_last_shot_id = shot;
    } else if (auto* actor = source && source->GetType() == OT_ACTOR ? dynamic_cast<BaseActor*>(source) : nullptr;
               actor && actor->IsPlayer()) {
        // A player's hit without a bullet raises the total but not the clean count.
        ++m_hits;
    }
    if (!hit.Has(DamageInfo::DAMAGE)) return;
    m_health -= hit.GetDamage();
    if (m_health <= 0.0f) DoDestruct(hit);
}

void Bird::DoDestruct(DamageInfo& hit)
{
    // A second call on a destroyed bird must stop here, or the spawner would count the same kill
    // twice.
    if (GetDestroyed()) return;
    if (m_spawner) {
        m_spawner->OnBirdKill(this);
        m_spawner->PlaySoundDead(GetPosition());
    }
    asAnimationInstance* dying = PlayCategory("DeadAnimation") ? m_mixer->GetPlayingAnimation() : nullptr;
    if (dying) {
        // The fall waits for the length of the dying clip. With no clip the body turns dynamic at
        // once, and the negative delay below marks that no fall is pending.
        m_fall_delay = dying->GetLength();
    } else {
        SwitchToDynamic();
        SetCollisionType(Type(kCollisionRagdoll));
        m_fall_delay = -1.0f;
    }
    DestroyableObject::DoDestruct(hit);
}
