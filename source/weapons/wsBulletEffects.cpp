// What a bullet shows and sounds besides its flight: the trace, the whiz past the camera, its
// particle emitters, the fire spots an incendiary bullet leaves, and the burning and blinding of
// actors its explosion reaches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "foundation/RndGen.h"
#include "foundation/math/Intersect.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "sound/SoundController.h"
#include "weapons/BulletRays.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBullet.h"
#include "world/World.h"

namespace {

constexpr uint32_t kTraceRay = tvk::bullet_rays::kBullet;
constexpr uint32_t kFireRay = tvk::bullet_rays::kAnything;
constexpr uint32_t kFlashRay = tvk::bullet_rays::kFlash;
// How far past the trace's own position the probes look for an obstacle, so the trace is stopped
// before it reaches a wall.
constexpr float kTraceProbe = 3.0f;
constexpr float kTraceStartMin = 2.0f;
constexpr float kTraceStartMax = 3.0f;
constexpr float kMountedTraceProbe = 6.0f;
constexpr float kTraceKeepAlive = 3.0f;
constexpr float kEffectLift = 0.5f;
constexpr float kFlashLift = 0.75f;
constexpr float kFlashOccludedView = 0.15f;
// Floor of the facing factor in Blind(): a viewer with his back to the flash still counts as 0.6,
// which squares to 0.36.
constexpr float kFlashMinView = 0.6f;
constexpr float kFlashOcclusion = 0.75f;
// Serves both as the offset that lifts probe starts off the ground and as the upward direction of
// the fire emitters.
const VECTOR3 kLiftUp(0.0f, 1.0f, 0.0f);

// What a simplified probe ray struck: anything at all, the object (null for a shape that is no
// object) and where.
struct Probe {
    bool hit = false;
    CollidableObject* object = nullptr;
    VECTOR3 point{0.0f, 0.0f, 0.0f};
    // Whether something other than `target` is in the way.
    bool Blocks(const BaseObject* target) const { return hit && object != target; }
};

// Without a physics world the result is a miss, so callers go on as if the way were clear. A hit
// can still carry a null object, which is why callers test `hit` and `object` separately.
Probe CastProbe(const VECTOR3& from, const VECTOR3& to, uint32_t filter, const CollidableObject* ignored)
{
    Probe probe;
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return probe;
    const PhyRaycastInput ray(from, to, filter, true, ignored);
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    probe.hit = out.hit;
    probe.object = out.hit ? out.collidable : nullptr;
    if (out.hit) probe.point = out.GetHitPosition(ray);
    return probe;
}

}  // namespace

// ---- Emitters the bullet holds -------------------------------------------------------------------

wsBullet::HeldEmitter wsBullet::MakeEmitter(const char* path, BaseObject* owner)
{
    // The result stays empty when the path is null or empty or when no Emitter comes of it. The
    // script handle is stored beside the pointer because the emitter can be deleted elsewhere, and
    // the pointer alone would not show that.
    HeldEmitter held;
    if (!path || !*path) return held;
    held.emitter = dynamic_cast<Emitter*>(World::CreateParticleEngine(path, MATRIX4::IdentityMatrix));
    if (!held.emitter) return held;
    held.handle = held.emitter->GetScriptHandle();
    if (owner) held.emitter->SetOwner(owner);
    return held;
}

Emitter* wsBullet::HeldEmitter::Get() const
{
    // The handle is checked before the pointer is given out, so a deleted emitter reads as null.
    // Go through Get() on every use and don't keep its result across frames.
    return emitter && tvk::ScriptHandleRegistry::IsAlive(handle) ? emitter : nullptr;
}

void wsBullet::HeldEmitter::Destroy()
{
    Emitter* live = Get();
    // A world that is being deleted deletes the emitters it still holds itself.
    if (live && World::IsDestructing() && live->IsInWorld()) live = nullptr;
    // The emitter has to leave the world before it is deleted, or the world would keep a pointer
    // to freed memory.
    if (live) {
        live->Deactivate();
        if (World* world = World::GetWorld()) world->RemoveObjectFromWorld(live, true);
        live->Destructor();
        delete live;
    }
    // Cleared in every case, also when the world keeps the emitter, so a second Destroy() does
    // nothing.
    emitter = nullptr;
}

void wsBullet::KillEmitters()
{
    for (BulletEmitter& entry : m_emitters)
        if (Emitter* emitter = entry.held.Get()) emitter->Kill();
}

// `pin` is the animation node the emitter follows, with 0 meaning the bullet itself; `type` is
// what EmitParticles() and StopParticles() select by. A failed creation adds no entry and returns
// false.
bool wsBullet::AddEmitter(const char* path, uint32_t pin, BulletParticleType type)
{
    HeldEmitter held = MakeEmitter(path, this);
    if (!held.emitter) return false;
    m_emitters.push_back({held, pin, type});
    return true;
}

void wsBullet::EmitParticles(uint32_t type)
{
    for (BulletEmitter& entry : m_emitters) {
        Emitter* emitter = entry.held.Get();
        if (!emitter || entry.type != type) continue;
        // Placed before it is activated, so that it does not start at its old position. This
        // matrix also remains in force if the pin lookup in PlaceEmitter() fails afterwards.
        emitter->SetMatrix(GetCurrentMatrix());
        emitter->UpdatePos();
        emitter->Activate();
    }
    // Moves all live emitters, not just those of `type`, from the bullet's matrix to their proper
    // places.
    UpdateEmitters(false, false);
}

void wsBullet::StopParticles(uint32_t type, bool kill)
{
    for (BulletEmitter& entry : m_emitters) {
        Emitter* emitter = entry.held.Get();
        if (!emitter || entry.type != type) continue;
        if (kill) emitter->Kill();
        else emitter->Deactivate();
    }
}

// Picks the place in a fixed order. Without an animated object both `pin` and `at_hit` are ignored
// and the bullet's matrix is used. Otherwise a nonzero pin wins over `at_hit`, and only emitters
// without a pin go to the hit point, above a jumping bullet, or to the bullet.
void wsBullet::PlaceEmitter(Emitter& emitter, uint32_t pin, bool at_hit)
{
    asAbstractAnimableObject* animable = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (!animable) {
        emitter.SetMatrix(GetCurrentMatrix());
        return;
    }
    if (pin != 0) {
        VECTOR3 position;
        QUAT rotation;
        // When the node can't be found the emitter stays where it was rather than jumping to the
        // bullet.
        if (animable->GetAffineParts(pin, &position, &rotation)) {
            MATRIX4 placed;
            mtMatrixFromAffineParts(placed, position, rotation);
            emitter.SetMatrix(placed);
        }
        return;
    }
    // m_hit_direction is the reversed surface normal set in CastSegments(), so the emitter is
    // oriented into the surface that was struck.
    if (at_hit) emitter.SetMatrix(Emitter::StartMatrix(m_last_hit_position, m_hit_direction));
    else if (GetJumping()) emitter.SetMatrix(Emitter::StartMatrix(GetPosition() + kLiftUp * kEffectLift, m_hit_direction));
    else emitter.SetMatrix(GetCurrentMatrix());
}

// `only_running` leaves inactive emitters where they are; `at_hit` is handed to PlaceEmitter() and
// matters only for emitters without a pin.
void wsBullet::UpdateEmitters(bool only_running, bool at_hit)
{
    for (BulletEmitter& entry : m_emitters) {
        Emitter* emitter = entry.held.Get();
        if (!emitter || (only_running && !emitter->IsActive())) continue;
        PlaceEmitter(*emitter, entry.pin, at_hit);
        emitter->UpdatePos();
    }
}

void wsBullet::AfterAdvanceTime() { UpdateEmitters(false, false); }

// ---- The trace ----------------------------------------------------------------------------------

void wsBullet::DecideTrace()
{
    Emitter* trace = m_trace_emitter.Get();
    // A trace needs a speed of its own to fly with, and the local player's own bullets get none
    // from here.
    if (!trace || m_trace_speed <= 0.0f || IsOwnerLocalPlayer()) return;
    // Only a draw of 0 goes on, so just some of the bullets show a trace.
    if (g_global_rnd.IntRand(0, 2) != 0) return;
    // The trace flies apart from the bullet and may still be under way when the bullet hits.
    // AdvanceTime() stops a dead bullet once this time has run out, so it is raised to at least 3
    // seconds.
    m_after_hit_life_time = std::max(m_after_hit_life_time, kTraceKeepAlive);
    const BaseObject* owner = GetOwner();
    if (owner && owner->GetType() == OT_MOUNTED_WEAPON) {
        const VECTOR3& position = GetPosition();
        // Something within 6 units of the gun means no trace at all: the flag is not set yet, so
        // the later trace calls do nothing.
        if (CastProbe(position, position + GetDirection() * kMountedTraceProbe, kTraceRay, nullptr).hit) return;
        MATRIX4 placed = GetCurrentMatrix();
        placed.SetTranslation(position + GetDirection() * g_global_rnd.FloatRand(kTraceStartMin, kTraceStartMax));
        trace->SetMatrix(placed);
        m_trace_start_pending = true;
        m_flags |= BULLET_FLAG_TRACE;
        trace->Activate();
        return;
    }
    // For other owners the trace is only marked here. StartTrace() places and activates it once
    // UpdateEmitMatrix() has set the final direction of the shot.
    trace->SetMatrix(GetCurrentMatrix());
    m_flags |= BULLET_FLAG_TRACE;
}

void wsBullet::StartTrace()
{
    Emitter* trace = m_trace_emitter.Get();
    if (!trace || !(m_flags & BULLET_FLAG_TRACE)) return;
    const MATRIX4& matrix = GetCurrentMatrix();
    if (IsOwnerPlayer()) {
        MATRIX4 placed = matrix;
        // A player's trace starts one unit ahead and 0.1 below the bullet's origin, with no random
        // distance and no probe.
        placed.SetTranslation(matrix.GetTranslation() + matrix.GetZVector() - matrix.GetYVector() * 0.1f);
        trace->SetMatrix(placed);
        m_trace_start_pending = true;
        trace->Activate();
        return;
    }
    const float distance = g_global_rnd.FloatRand(kTraceStartMin, kTraceStartMax);
    const VECTOR3 start = matrix.GetTranslation() + matrix.GetZVector() * distance;
    // The ray runs from the bullet's origin to 3 units past the start point: with a drawn distance
    // of 2.5 it covers 5.5 units. A hit in that stretch leaves no room for a trace, so it is
    // dropped. The shooter is ignored.
    if (CastProbe(matrix.GetTranslation(), start + matrix.GetZVector() * kTraceProbe, kTraceRay, ActorOwner()).hit) {
        StopTraceEmitter();
        return;
    }
    MATRIX4 placed = matrix;
    placed.SetTranslation(start);
    trace->SetMatrix(placed);
    m_trace_start_pending = true;
    trace->Activate();
}

void wsBullet::UpdateTraceEmitter(float step)
{
    // The first update after the start only sets off the trail particles and leaves the trace in
    // place, so that it is not moved before it has been at its start point for one update.
    if (m_trace_start_pending) {
        m_trace_start_pending = false;
        EmitParticles(BULLET_PARTICLE_TRAIL);
        return;
    }
    Emitter* trace = m_trace_emitter.Get();
    if (!trace || !(m_flags & BULLET_FLAG_TRACE)) return;
    const VECTOR3 direction = trace->GetDirection();
    // The trace keeps its own direction and speed, so it neither bends with a ballistic bullet nor
    // slows with it.
    const VECTOR3 moved = trace->GetPosition() + direction * (m_trace_speed * step);
    // While the bullet lives its own hit rays decide the flight; after its death the trace must
    // look for obstacles itself. With a trace speed of 300 and a step of 0.02 it moves 6 units and
    // the probe reaches 9.
    if (!m_alive && CastProbe(trace->GetPosition(), moved + direction * kTraceProbe, kTraceRay, ActorOwner()).hit)
        StopTraceEmitter();
    // StopTraceEmitter() clears the flag just above, so a trace that was killed is not moved
    // again.
    if (!(m_flags & BULLET_FLAG_TRACE)) return;
    trace->SetPosition(moved);
    trace->UpdatePos();
}

// The flag is cleared even when the emitter is already gone, which turns later StartTrace() and
// UpdateTraceEmitter() calls into no-ops.
void wsBullet::StopTraceEmitter()
{
    m_flags &= ~BULLET_FLAG_TRACE;
    if (Emitter* trace = m_trace_emitter.Get()) trace->Kill();
}

// ---- The whiz -----------------------------------------------------------------------------------

void wsBullet::AdvanceWhizTime(float step)
{
    // Counts down the pause that UpdateWhizSound() sets; no new whiz starts while it is above
    // zero.
    if (s_whiz_sound_time > 0.0f) s_whiz_sound_time -= step;
}

// Has two phases: while a whiz is playing it only moves the sound along, otherwise it looks for a
// pass close to the camera. The segment is what the bullet flew this frame; null ends, as passed
// for a dead bullet, allow only the first phase.
void wsBullet::UpdateWhizSound(float step, const VECTOR3* segment_start, const VECTOR3* segment_end)
{
    const Actor* actor = ActorOwner();
    if (!actor || actor->IsPlayer() || actor->GetInputType() != INPUT_AI) return;
    if (!m_template || m_template->GetSounds(BULLET_SOUND_WHIZ).GetCount() == 0) return;
    SoundController* sounds = SoundController::GetInstance();
    if (m_whiz_handle != tvk::kNone32) {
        m_whiz_time += step;
        if (m_whiz_time < kWhizTrackTime) {
            // The sound moves kWhizDistance units per second, not at the bullet's speed, so that
            // it can be heard passing.
            m_whiz_position = m_whiz_position + GetDirection() * (kWhizDistance * step);
            if (sounds) sounds->UpdateSoundPosition(m_whiz_handle, m_whiz_position);
        } else {
            // Gives up the handle without stopping the sound. AdvanceTime() waits for this before
            // it stops a dead bullet.
            m_whiz_handle = tvk::kNone32;
        }
        return;
    }
    if (!segment_start || !segment_end || s_whiz_sound_time > 0.0f) return;
    World* world = World::GetWorld();
    ClipObject* camera = world ? world->GetCurrentCamera() : nullptr;
    if (!camera) return;
    VECTOR3 closest;
    // Measures against the whole segment, since a fast bullet can pass the camera between two
    // frames without ever being near it at a frame's end.
    const float distance_sq = mtClosestPointOnLine(*segment_start, *segment_end, camera->GetPosition(), closest);
    if (distance_sq >= kWhizDistance * kWhizDistance) return;
    Sound* sound = m_template->GetSounds(BULLET_SOUND_WHIZ).GetRandom();
    const uint32_t handle = sounds && sound ? sounds->Play3DSound(sound, closest, kSoundNear, kSoundFar,
                                                                   tvk::bullet_names::kFullVolume, 0.0f)
                                            : tvk::kNone32;
    m_whiz_handle = handle;
    m_whiz_position = closest;
    m_whiz_time = 0.0f;
    // The pause is set even if no sound could be started, so a failed attempt is not repeated on
    // the next frame.
    s_whiz_sound_time = g_global_rnd.FloatRand(kWhizPauseMin, kWhizPauseMax);
}

// ---- Fire spots ---------------------------------------------------------------------------------

void wsBullet::UpdateEffects(float step)
{
    // Zero means no fire is spreading. CastSegments() sets the timer to 1 second when an
    // incendiary bullet ends, and each call tries one spot: with steps of 0.25 the timer reads
    // 0.75, 0.5 and 0.25, giving three tries, and the fourth call ends it.
    if (m_effect_timer == 0.0f) return;
    m_effect_timer = std::max(0.0f, m_effect_timer - step);
    const char* particle = m_template ? m_template->GetEffectFireParticleName() : nullptr;
    if (m_effect_timer == 0.0f || !GetEffectFire() || !particle) return;
    const VECTOR3 origin = GetPosition() + kLiftUp * kEffectLift;
    VECTOR3 direction = g_global_rnd.Vector3Rand(VECTOR3(-1.0f), VECTOR3(1.0f));
    constexpr float kZero = 0.001f;
    // A vector this close to zero can't be normalised, so a fixed diagonal takes its place.
    if (std::fabs(direction.x) < kZero && std::fabs(direction.y) < kZero && std::fabs(direction.z) < kZero)
        direction = VECTOR3(1.0f);
    direction.MakeNormalized();
    const Probe probe = CastProbe(origin, origin + direction * kFireSpotReach, kFireRay, this);
    auto* target = dynamic_cast<DestroyableObject*>(probe.object);
    // Spots are left only on destroyable objects; actors are left out here because Burn() sets
    // them alight.
    if (!target || target->GetType() == OT_ACTOR) return;
    if (Emitter* spot = Emitter::StartEmitter(&probe.point, &kLiftUp, particle)) spot->Activate();
    // Reaching the limit ends the spreading early by clearing the timer.
    if (++m_fire_spot_count >= kMaxFireSpots) m_effect_timer = 0.0f;
}

// ---- Burning and blinding -----------------------------------------------------------------------

bool wsBullet::OnEvent(const char* event, scClass* sender)
{
    // The sender is the actor the explosion reached. Fire is shown on everyone but the locally
    // controlled player, the flash only on him. The event goes on to the base class whether or not
    // it was handled here.
    if (event && strcasecmp(event, tvk::bullet_names::kExplosionHitEvent) == 0) {
        if (auto* actor = dynamic_cast<Actor*>(sender)) {
            if (GetEffectFire() && !actor->IsLocalPlayerInput()) Burn(*actor);
            if (GetEffectFlash() && actor->IsLocalPlayerInput()) Blind(*actor);
        }
    }
    return DestroyableObject::OnEvent(event, sender);
}

// Sets the actor alight if the middle of his body is within kBurnRadius and in reach of a ray from
// the bullet.
void wsBullet::Burn(Actor& actor)
{
    const VECTOR3 target = actor.GetPosition() + kLiftUp * (0.5f * actor.GetHeight());
    if (mtDistanceSq(target, GetPosition()) >= kBurnRadius * kBurnRadius) return;
    VECTOR3 start = GetPosition();
    // A ray that strikes the actor himself counts as clear. If the first is blocked, a second
    // starts half a unit higher, so that a low edge beside a bullet on the ground does not shield
    // him.
    if (CastProbe(start, target, kFireRay, this).Blocks(&actor)) {
        start = start + kLiftUp * kEffectLift;
        if (CastProbe(start, target, kFireRay, this).Blocks(&actor)) return;
    }
    const VECTOR3 position = actor.GetPosition();
    Emitter* fire = Emitter::StartEmitter(&position, &kLiftUp, tvk::bullet_names::kBurnParticle);
    if (!fire) return;
    if (fire->GetID() == NO_ID) fire->GenerateID();
    ActorController* controller = actor.GetControllerActor();
    auto* weapon = controller && actor.IsLocalPlayer() ? dynamic_cast<TransformObject*>(controller->GetWeapon()) : nullptr;
    // The fire is bound so that it moves with its carrier: the weapon for the local player, the
    // front of the body for others.
    if (weapon) weapon->BindObject(fire, tvk::bullet_names::kWeaponShotPin);
    else actor.BindObject(fire, tvk::bullet_names::kActorFrontPin);
    fire->Activate();
}

// Computes the strength of the flash from the distance to the camera, the angle of view and what
// stands between. Nothing happens without a camera or at kFlashRadius and beyond.
void wsBullet::Blind(Actor& actor)
{
    const Camera* camera = actor.GetCamera();
    if (!camera) return;
    const VECTOR3 eye = camera->GetPosition();
    if (mtDistanceSq(eye, GetPosition()) >= kFlashRadius * kFlashRadius) return;
    VECTOR3 start = GetPosition();
    float occlusion = 1.0f;
    bool blocked = CastProbe(start, eye, kFlashRay, this).Blocks(&actor);
    if (blocked) {
        start = start + kLiftUp * kFlashLift;
        blocked = CastProbe(start, eye, kFireRay, this).Blocks(&actor);
        // Applies whenever the direct ray was blocked, even if the raised one is clear. Distance
        // and direction below are then taken from the raised point too.
        occlusion = kFlashOcclusion;
    }
    const VECTOR3 towards = Normalize(start - eye);
    const float distance = mtDistance(start, eye);
    // The dot product is 1 when looking straight at the flash. If both rays are blocked the angle
    // no longer matters and 0.15 is used.
    const float view = blocked ? kFlashOccludedView : std::max(mtDot(towards, camera->GetDirection()), kFlashMinView);
    // At half the radius with a clear view, looking straight at it gives 1 * 0.5 = 0.5 and looking
    // away gives 0.36 * 0.5 = 0.18. With both rays blocked, 0.0225 * 0.5 * 0.75 leaves about
    // 0.008.
    actor.StartFlashEffect(view * view * (1.0f - distance / kFlashRadius) * occlusion);
}
