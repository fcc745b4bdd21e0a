// asAnimationInstance: firing the clip's events, and the aim of an animal's bullet.
#include <cmath>

#include "anim/AnimEventSeam.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// A sound event plays at this share of its far distance at full volume.
constexpr float kSoundNearShare = 0.2f;
constexpr float kGravity = 9.81f;
// The square of kGravity as a float, hence slightly above 96.2361. This value and the two halves
// below must change together with kGravity.
constexpr double kGravitySquared = 96.23610823287981;
constexpr double kHalfGravitySquared = 48.11805411643991;
constexpr float kHalfGravity = 4.905f;
constexpr float kMuzzleLift = 0.75f;
constexpr float kTargetLift = 1.0f;
constexpr float kMuzzleAdvance = 0.25f;

// Kinds that fire whatever the distance to player 0.
bool EventPassesAlways(uint32_t type)
{
    // Kinds left out, such as sounds, particles and camera shakes, need player 0 within
    // max_distance. AET_LOOK_AT_END is listed but AET_LOOK_AT_START is not, so a look that has
    // begun can end after the player has moved away.
    switch (type) {
    case AET_STEP:
    case AET_DAMAGE_SPHERE:
    case AET_LOOK_AT_END:
    case AET_IK_TURN_OFF:
    case AET_IK_TURN_ON:
    case AET_BULLET:
    case AET_SHOW_INNER_DAMAGE_ZONE:
    case AET_HIDE_INNER_DAMAGE_ZONE:
    case AET_ANIMAL_ACTION_POINT_EVENT:
    case AET_SET_TIME_SPEED:
    case AET_MOTION_BLUR:
    case AET_SCRIPT_EVENT:
        return true;
    default:
        return false;
    }
}

bool CutsceneSkipping() { return g_world && g_world->IsSkipingCutscene(); }

// False for a null owner, so FireEvent may dereference the owner after this test.
bool OwnerIsOfType(const GeometricObject* owner, uint32_t type) { return owner && owner->GetType() == type; }

// The absolute position of the owner's node; false without an animable object or that node.
bool OwnerNodePosition(GeometricObject* owner, uint32_t node, VECTOR3& position)
{
    asAbstractAnimableObject* animable = owner ? owner->GetAnimableObject() : nullptr;
    return animable && animable->GetAffineParts(node, &position, nullptr);
}

}  // namespace

namespace tvk {

// Builds the bullet's start matrix from side, up, direction and position. A ballistic shot is
// aimed so that gravity brings it down to the aim point; otherwise the direction is a straight
// line.
void ComputeAnimalBulletMatrix(const VECTOR3& muzzle, const VECTOR3& target, float range, bool ballistic, float speed,
                               MATRIX4& out)
{
    const VECTOR3 toTarget = target - muzzle;
    VECTOR3 aim;
    // A target beyond range is replaced by the point at range on the same line: at 80 away with
    // range 50, the aim is 50 away. Only a target within range gets the 1 unit lift.
    if (mtLengthSq(toTarget) > range * range) aim = muzzle + Normalize(toTarget) * range;
    else aim = target + VECTOR3(0.0f, kTargetLift, 0.0f);
    VECTOR3 v = aim - muzzle;
    if (ballistic && speed > 0.0f) {
        v.y -= kMuzzleLift;
        const double length = mtLength(v);
        // With flight time t and x = t * t, a launch at the given speed must satisfy g²/4 * x² - b
        // * x + length² = 0, where b = speed² - g * v.y. The code compares q and p to see whether
        // this has a real solution.
        const double b = double(speed) * speed - double(kGravity) * v.y;
        const double q = b * b;
        const double p = kGravitySquared * length * length;
        // The smaller root gives the shorter, flatter flight. When the target is out of reach the
        // root term is dropped, leaving the time b / (g²/2). For v = (20, 0, 0) and speed 20, b is
        // 400 and x about 1.07, so t is about 1.03.
        const double x = q > p ? (b - std::sqrt(q - p)) / kHalfGravitySquared : b / kHalfGravitySquared;
        // A flight time of 0 (a target at the muzzle) or none at all leaves the straight aim.
        const float t = x > 0.0 ? float(std::sqrt(x)) : 0.0f;
        if (t > 0.0f) {
            // Launch velocity is distance over time plus the half g * t that gravity takes back.
            // In the example above that is about (19.35, 5.07, 0), whose length is the speed of
            // 20.
            v = v / t;
            v.y += kHalfGravity * t;
            v = v / speed;
        }
    }
    const VECTOR3 direction = Normalize(v);
    // Horizontal and at right angles to the direction, so the bullet has no roll: direction (0, 0,
    // 1) gives side (1, 0, 0) and up (0, 1, 0).
    const VECTOR3 side = Normalize(VECTOR3(direction.z, 0.0f, -direction.x));
    const VECTOR3 up = CrossProduct(direction, side);
    out = MATRIX4(side, up, direction, muzzle + direction * kMuzzleAdvance);
}

}  // namespace tvk

// Fires each due event once per pass through the clip. The argument is ignored: due events are
// judged by m_time, so several passed in one large step fire together, in list order.
void asAnimationInstance::ProcessEvents(float)
{
    if (!(m_speed > 0.0f)) return;
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    ControllableObject* player = actors ? actors->GetLocalPlayer() : nullptr;
    // Without a player nothing is marked, so due events stay pending until there is one.
    if (!player) return;
    const asAnimation::EventList& events = m_clip->GetEvents();
    for (int32_t i = 0; i < events.GetCount(); ++i) {
        const AnimationEventData& event = *events[i];
        if (IsEventProcessed(i) || !(event.time <= m_time)) continue;
        const VECTOR3 from = m_owner ? m_owner->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
        const float distanceSquared = mtDistanceSq(player->GetPosition(), from);
        // Marked whether or not it passes: a skipped event waits for the next pass through the clip.
        MarkProcessed(i);
        // Compares squares to avoid a root, and strictly: with max_distance 20 the squared
        // distance must be below 400.
        if (!EventPassesAlways(event.type) && !(event.max_distance * event.max_distance > distanceSquared)) continue;
        FireEvent(event, distanceSquared);
    }
}

// Carries out one event, mostly by handing it to the seam. While a cutscene is skipped, sounds,
// particles, shakes, steps, damage spheres and bullets are dropped, but the remaining kinds still
// take effect.
void asAnimationInstance::FireEvent(const AnimationEventData& event, float distanceSquared)
{
    tvk::AnimEventSeam& higher = tvk::AnimEventSeam::Get();
    GeometricObject* owner = m_owner;
    switch (event.type) {
    case AET_SOUND: {
        SoundController* sounds = SoundController::GetInstance();
        Sound* sound = const_cast<SoundList&>(event.sounds).GetRandom();
        if (CutsceneSkipping() || !sounds || !sound) return;
        uint32_t id = SoundController::NO_SOUND;
        if (event.sound_is_2d) {
            id = sounds->Play2DSound(sound, event.sound_volume, 0.0f);
        } else {
            // Starts at the owner's position, which is used when the owner has no animable object
            // to supply the node.
            VECTOR3 position = owner ? owner->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
            OwnerNodePosition(owner, event.bind_pin, position);
            // With max_distance 20 the near distance is 4.
            id = sounds->Play3DSound(sound, position, kSoundNearShare * event.max_distance, event.max_distance,
                                     event.sound_volume, 0.0f);
        }
        if (event.sound_add_to_owner && owner) owner->SetEventSoundID(id);
        return;
    }
    case AET_PARTICLE:
        if (!CutsceneSkipping() && event.name && event.bind_pin != AnimationEventData::kNoPin && owner)
            higher.StartParticle(*owner, event.name, event.bind_pin);
        return;
    case AET_CAMERA_SHAKE:
        if (CutsceneSkipping() || !(event.shake_attack > 0.0f) || !(event.shake_sustain > 0.0f) ||
            !(event.shake_decay > 0.0f) || !(event.shake_amplitude > 0.0f) || !(event.shake_frequency > 0.0f))
            return;
        // The amplitude falls off linearly with distance: 2 at distance 5 of 20 gives 2 * (1 -
        // 0.25) = 1.5. ProcessEvents has already dropped shakes at or beyond max_distance, so a
        // positive max_distance keeps the factor above 0.
        higher.ShakeCamera(event.shake_frequency,
                           event.shake_amplitude * (1.0f - std::sqrt(distanceSquared) / event.max_distance),
                           event.shake_attack, event.shake_sustain, event.shake_decay);
        return;
    case AET_STEP:
        if (!CutsceneSkipping() && owner) higher.Step(*owner, event);
        return;
    case AET_DAMAGE_SPHERE:
        if (!CutsceneSkipping() && (OwnerIsOfType(owner, OT_ANIMAL) || OwnerIsOfType(owner, OT_BIRD)))
            higher.AddDamageSphere(*owner, event);
        return;
    case AET_LOOK_AT_START:
        if (OwnerIsOfType(owner, OT_ANIMAL)) higher.LookAtStart(*owner);
        return;
    case AET_LOOK_AT_END:
        if (OwnerIsOfType(owner, OT_ANIMAL)) higher.LookAtEnd(*owner);
        return;
    case AET_IK_TURN_OFF:
        if (OwnerIsOfType(owner, OT_ANIMAL)) higher.IkTurnOff(*owner);
        return;
    case AET_IK_TURN_ON:
        if (OwnerIsOfType(owner, OT_ANIMAL)) higher.IkTurnOn(*owner);
        return;
    case AET_BULLET: {
        VECTOR3 muzzle;
        // The node lookup comes last and fills muzzle, so FireBullet is reached only with a
        // position that was found.
        if (!CutsceneSkipping() && event.bullet_template && OwnerIsOfType(owner, OT_ANIMAL) &&
            OwnerNodePosition(owner, event.bind_pin, muzzle))
            higher.FireBullet(*owner, event, muzzle);
        return;
    }
    case AET_SHOW_INNER_DAMAGE_ZONE:
        if (event.zone_or_sphere_type != -1 && OwnerIsOfType(owner, OT_ANIMAL))
            higher.ShowInnerDamageZone(*owner, event.zone_or_sphere_type);
        return;
    case AET_HIDE_INNER_DAMAGE_ZONE:
        if (event.zone_or_sphere_type != -1 && OwnerIsOfType(owner, OT_ANIMAL))
            higher.HideInnerDamageZone(*owner, event.zone_or_sphere_type);
        return;
    case AET_ANIMAL_ACTION_POINT_EVENT:
        if (OwnerIsOfType(owner, OT_ANIMAL)) higher.ActionPointEvent(*owner, event.name);
        return;
    case AET_SET_TIME_SPEED:
        // Needs no owner, since the time scale is not tied to one object.
        higher.SetTimeScale(event.time_speed, event.time_speed_change_duration);
        return;
    case AET_CAMERA_SYNC_ON:
    case AET_CAMERA_SYNC_OFF:
        if (OwnerIsOfType(owner, OT_ANIMAL))
            higher.SwitchCameraSync(*owner, event.type == AET_CAMERA_SYNC_ON, event.camera_sync_speed);
        return;
    case AET_MOTION_BLUR:
        // The seam takes a start and an end, not a duration: offset 0.2 and duration 0.5 give 0.2
        // and 0.7.
        higher.AddMotionBlur(event.BlurTimeOffset(), event.BlurTimeOffset() + event.BlurDuration(),
                             event.BlurStartIntensity(), event.BlurEndIntensity());
        return;
    case AET_SCRIPT_EVENT:
        if (owner) owner->OnEvent(event.name, owner);
        return;
    // AET_SCRIPT and AET_NONE records end here without an action, though ProcessEvents has marked
    // them.
    default:
        return;
    }
}
