// The bullet's frame: timers, motion, the hit segments and the explosion.
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "anim/asAnimationMixer.h"
#include "base/Log.h"
#include "foundation/SessionManager.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/ShotTrigger.h"
#include "weapons/BulletRays.h"
#include "weapons/BulletReceiver.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBullet.h"
#include "world/World.h"

namespace {

namespace rays = tvk::bullet_rays;
// Explode-on-impact waits until the bullet has left its shooter.
constexpr float kProximityArmDistance = 2.0f;
// Once the remaining straight distance is no more than this, a player's ballistic bullet begins to
// fall.
constexpr float kBallisticStraightEpsilon = 0.001f;
// An accelerating bullet feels full gravity only from this speed upwards.
constexpr float kRocketGravitySpeed = 100.0f;

}  // namespace

void wsBullet::SetHitRayFilter(PhyRaycastInput& ray, uint32_t filter, bool simplified) const
{
    const Actor* actor = ActorOwner();
    const BaseObject* owner = GetOwner();
    // Keeps the bullet from striking its own shooter, whose body it may start in. An animal that
    // owns the bullet is left out in the same way when there is no actor.
    const CollidableObject* excluded = actor;
    if (!actor && owner && owner->GetType() == OT_ANIMAL) excluded = dynamic_cast<const CollidableObject*>(owner);
    ray.SetFilter(filter, simplified, excluded);
}

// The order matters: a dead bullet only finishes its effects, a bound or stuck one does not fly,
// and a flying one is moved before its path over the step is tested for hits. Several branches end
// the frame early, so code added at the end does not run for every bullet.
void wsBullet::AdvanceTime(float step)
{
    if (m_bind_time > 0.0f) {
        m_bind_time -= step;
        if (m_bind_time <= 0.0f) Unbind();
    }
    if (!m_alive) {
        UpdateEffects(step);
        UpdateTraceEmitter(step);
        UpdateWhizSound(step, nullptr, nullptr);
        if (m_after_hit_life_time > 0.0f) m_after_hit_life_time -= step;
        // A dead bullet is kept until its whiz has been let go and the after-hit time is over,
        // since both are updated from here.
        if (m_whiz_handle == tvk::kNone32 && m_after_hit_life_time <= 0.0f) StopBullet();
        return;
    }
    if (m_show_delay > 0.0f) {
        m_show_delay -= step;
        if (m_show_delay <= 0.0f) {
            m_show_delay = 0.0f;
            Show();
        }
    }
    // A lifetime that starts at 0 sets no limit. One that runs out in flight sets off the
    // explosion, if there is one, without any hit.
    if (m_life_time > 0.0f) {
        m_life_time -= step;
        if (m_life_time <= 0.0f) {
            m_life_time = 0.0f;
            if (m_explosion_radius != 0.0f) Explosion(m_explosion_impulse, m_explosion_radius, m_explosion_damage);
            EndFlight();
            return;
        }
    }
    if (m_bind_node != 0 && ActorOwner()) {
        FollowBindNode(step);
        return;
    }
    if (m_flags & BULLET_FLAG_STUCK) return;

    const VECTOR3 step_start = GetPosition();
    if (m_acceleration_time > 0.0f) {
        // With a speed of 50, an acceleration of 100 and a step of 0.02 the new speed is 52. The
        // velocity is rebuilt along the direction the bullet faces.
        m_speed += m_acceleration * step;
        m_velocity = GetDirection() * m_speed;
        m_acceleration_time -= step;
    }
    if (IsBallistic() && !GetJumping()) FlyBallistic(step, step_start);
    // Computed after FlyBallistic(), which changes the velocity, so that the tested path agrees
    // with the matrix set there.
    const VECTOR3 step_end = step_start + m_velocity * step;
    if (!GetJumping()) SetPosition(step_end);
    if (GetRotate()) Rotate(step);

    if (m_mixer && m_mixer->GetAnimableObject()) {
        // In normal flight the bullet leads and its model follows. In a jump the animation leads,
        // and its root is copied back to the bullet, on the authority only.
        if (!GetJumping()) {
            m_mixer->SetRootMatrix(GetCurrentMatrix());
            m_mixer->AdvanceTime(step);
            CalculateBoudingVolume(step_end);
        } else if (SessionManager::IsAuthority()) {
            m_mixer->AdvanceTime(step);
            MATRIX4 root;
            m_mixer->GetRootMatrix(root);
            SetCurrentMatrix(root);
            CalculateBoudingVolume(GetPosition());
        }
    }

    if ((m_flags & BULLET_FLAG_EXPLODE_ON_IMPACT) && m_travelled_dist > kProximityArmDistance) {
        if (ExplodeOnImpact(step_start, step_end)) return;
    }
    if (GetJumping()) return;

    VECTOR3 segment_start = step_start;
    // True means the bullet flies on, so only then is the distance counted. The speed may already
    // be lower if it passed through something in this step.
    if (CastSegments(segment_start, step_end)) {
        m_travelled_dist += m_speed * step;
        if (m_travelled_dist >= kRangeEnd * m_effective_range) {
            m_last_hit_position = GetPosition();
            // Out of range the bullet ends without an explosion; the next frame takes the branch
            // for dead bullets.
            m_alive = false;
        }
    }
    UpdateTraceEmitter(step);
    // `segment_start` may have been moved behind an object the bullet went through, so only the
    // last stretch is tested for the whiz.
    UpdateWhizSound(step, &segment_start, &step_end);
}

// Turns the velocity by gravity and points the bullet along it.
void wsBullet::FlyBallistic(float step, const VECTOR3& step_start)
{
    if (m_ballistic_dist_fp > kBallisticStraightEpsilon && IsOwnerPlayer()) {
        // A player's bullet first flies straight for a set distance: 10 units left at speed 200
        // and a step of 0.02 leave 6. Gravity starts when this is used up.
        m_ballistic_dist_fp = std::max(0.0f, m_ballistic_dist_fp - mtLength(m_velocity) * step);
    } else {
        float fall = kGravity * step;
        // At speed 50 an accelerating bullet falls half as fast as others, and from 100 on it
        // falls like them.
        if (m_acceleration > 0.0f) fall *= std::min(m_speed / kRocketGravitySpeed, 1.0f);
        m_velocity.y -= fall;
    }
    const VECTOR3 forward = Normalize(m_velocity);
    // Keeping the old side axis stops the bullet from rolling as its path bends.
    const VECTOR3 side = Normalize(GetCurrentMatrix().GetXVector());
    const VECTOR3 up = Normalize(CrossProduct(forward, side));
    SetCurrentMatrix(MATRIX4(side, up, forward, step_start + m_velocity * step));
}

// Spins the bullet about its forward axis; heading and position stay as they are. A quarter turn
// brings x to the old y and y to the old -x.
void wsBullet::Rotate(float step)
{
    const MATRIX4& current = GetCurrentMatrix();
    const float angle = m_rotation_speed * step;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const VECTOR3& x = current.GetXVector();
    const VECTOR3& y = current.GetYVector();
    SetCurrentMatrix(MATRIX4(x * c + y * s, y * c - x * s, current.GetZVector(), current.GetTranslation()));
}

// Returns true once the bullet has exploded and its flight is over, and the caller must then leave
// the frame.
bool wsBullet::ExplodeOnImpact(const VECTOR3& step_start, const VECTOR3& step_end)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    World* world = World::GetWorld();
    if (!physics || !world) return false;
    uint32_t filter = (GetJumping() ? rays::kJumpingBullet : rays::kBullet) | rays::kProximity;
    if (IsOwnerPlayer()) filter |= rays::kPlayerProximity;
    // A ray whose two ends are the same point finds nothing; the test looks along this frame's
    // way instead, so that an enemy the bullet is about to reach sets it off.
    PhyRaycastInput ray;
    ray.SetRay(step_start, step_end);
    SetHitRayFilter(ray, filter, true);
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    auto* target = out.hit ? dynamic_cast<BaseActor*>(out.collidable) : nullptr;
    auto* player = dynamic_cast<BaseActor*>(world->GetLocalPlayer());
    if (!target || (target->GetType() != OT_ACTOR && target->GetType() != OT_ANIMAL)) return false;
    // Enmity is judged against the local player, not the shooter, so without a local player
    // nothing sets the bullet off.
    if (!player || !target->IsEnemyToActor(*player) || target->IsDead()) return false;
    if (m_explosion_radius != 0.0f) Explosion(m_explosion_impulse, m_explosion_radius, m_explosion_damage);
    EndFlight();
    return true;
}

// Follows the step from hit to hit and returns false once the bullet has ended. `segment_start` is
// moved forward past each object it goes through.
bool wsBullet::CastSegments(VECTOR3& segment_start, const VECTOR3& step_end)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return true;
    const uint32_t filter = rays::kBullet | (IsOwnerPlayer() ? rays::kPlayerBullet : 0u);
    PhyRaycastInput ray;
    SetHitRayFilter(ray, filter, false);
    for (int32_t segment = 0; segment < kMaxSegments; ++segment) {
        ray.SetRay(segment_start, step_end);
        PhyRaycastOutput out;
        physics->WorldRayCast(ray, out);
        auto* object = out.hit ? dynamic_cast<DestroyableObject*>(out.collidable) : nullptr;
        // A struck shape that is no DestroyableObject counts as no hit here, and the bullet flies
        // on.
        if (!object) return true;

        const VECTOR3 hit_point = out.GetHitPosition(ray);
        m_last_hit_position = hit_point;
        m_hit_direction = out.normal * -1.0f;
        if (m_first_hit_id == NO_ID) {
            // Kept by id: the report reaches the weapon a frame or more later.
            if (object->GetID() == NO_ID) object->GenerateID();
            m_first_hit_id = object->GetID();
            m_first_hit_position = hit_point;
            // Read before PointHit() below, so it tells whether the object was destroyed before
            // this bullet did its damage.
            m_first_hit_dead = object->GetDestroyed();
            if (const Actor* shooter = IsOwnerLocalPlayer() ? ActorOwner() : nullptr)
                LOG("bullet of '%s': hit '%s' at %.4f %.4f %.4f", shooter->GetName(),
                    object->GetName() ? object->GetName() : "", hit_point.x, hit_point.y, hit_point.z);
        }

        float falloff = 1.0f;
        if (!IsBallistic()) {
            const float distance = mtDistance(m_emit_position, hit_point);
            if (distance > m_effective_range) {
                // Full damage up to the effective range, then a linear drop to 0 over kFalloffSpan
                // times that range; halfway through that span the factor is 0.5. Ballistic bullets
                // keep 1 at any distance.
                const float beyond = (distance - m_effective_range) / (kFalloffSpan * m_effective_range);
                falloff = std::clamp(1.0f - beyond, 0.0f, 1.0f);
            }
        }
        // Nothing is left to deal, so the object gets no PointHit() and there is no explosion; the
        // bullet ends at the limit of its range.
        if (falloff == 0.0f) {
            m_last_hit_position = m_emit_position + Normalize(m_velocity) * (kRangeEnd * m_effective_range);
            SetPosition(m_last_hit_position);
            UpdateEmitters(false, true);
            m_alive = false;
            if (GetEffectFire()) m_effect_timer = 1.0f;
            return false;
        }

        DamageInfo hit;
        hit.SetHitId2(out.renderableIndex);
        hit.SetHitId1(out.blockIndex);
        hit.SetHitPartIndex(out.bodyIndex);
        hit.SetDamage(m_damage * falloff);
        const VECTOR3 momentum = m_velocity * m_mass;
        hit.SetImpulse(mtLength(momentum) * falloff);
        hit.SetHitPosition(hit_point);
        hit.SetHitNormal(out.normal);
        hit.SetSourcePosition(m_emit_position);
        hit.SetDirection(Normalize(momentum));
        hit.SetHitObject(object);
        hit.SetHitKind(m_effect_category);
        hit.SetHitBucketValue(m_hit_bucket_value);
        hit.SetShotFromAutoAim(m_shot_from_auto_aim);
        hit.SetSource(this);
        if (wsBulletReceiver* weapon = FiringWeapon()) {
            // A negative value means the weapon sets no decay, and the hit keeps its default.
            const float decay = weapon->GetBotAccuracyDecay();
            if (decay >= 0.0f) hit.SetAccuracyDecay(decay);
        }
        ShotTrigger::CheckBulletImpactAll(hit);
        // PointHit() may lower this to let the bullet through; left at 1 it stops here.
        float stop = 1.0f;
        object->PointHit(hit, &stop);

        if (stop < 1.0f) {
            // A stop of 0.25 takes the speed from 400 to 300 and the range from 80 to 60. If the
            // speed falls to kMinPassThroughSpeed or below, the bullet ends here after all.
            m_speed *= 1.0f - stop;
            if (m_speed > kMinPassThroughSpeed) {
                m_effective_range *= 1.0f - stop;
                // Starts a little beyond the hit point so that the next ray does not strike the
                // same surface again.
                segment_start = hit_point + Normalize(m_velocity) * kPassThroughOffset;
                continue;
            }
        }
        if (Actor* actor = ActorOwner()) actor->BulletFeedback(object, hit_point);
        // AdvanceTime() has already moved the bullet to the end of the step, so it is brought back
        // here before the effects and the explosion read its position.
        SetPosition(hit_point);
        UpdateEmitters(false, true);
        if (m_explosion_radius != 0.0f) Explosion(m_explosion_impulse, m_explosion_radius, m_explosion_damage);
        m_alive = false;
        if (GetEffectFire()) m_effect_timer = 1.0f;
        return false;
    }
    // Also reached when every pass of the loop went through something; the bullet then flies on
    // from the end of the step.
    return true;
}

void wsBullet::Explosion(float impulse, float radius, float damage)
{
    World* world = World::GetWorld();
    Actor* actor = ActorOwner();
    // The shooter is passed along only when the blast is not meant to hurt him; otherwise null is
    // passed.
    if (world) world->Explosion(this, impulse, radius, damage, m_hurts_owner ? nullptr : actor, m_max_damage_to_player);
    if (m_template) m_template->Play3DSound(BULLET_SOUND_EXPLOSION, GetPosition());
    EmitParticles(BULLET_PARTICLE_EXPLOSION);
    if (!actor) return;
    // The noise is reported at the shooter's position rather than at the blast, and a bullet
    // without an actor as owner makes none.
    if (m_template) tvk::ActorAiHost::Get().Noise(actor->GetPosition(), actor->GetTeamID(), &m_template->GetExplosionNoise(), nullptr);
    if (world && world->GetLocalPlayer() == actor) actor->OnEvent(tvk::bullet_names::kBulletExplosionEvent, actor);
}
