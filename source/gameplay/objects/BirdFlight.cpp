// Bird: the per-frame flight state machine, the clips it plays and the bird's heading.
//
// A bird without player skips the attack start, the dives and the following of the player, and
// picks its zone positions about the point itself; without current camera its camera distance
// keeps its value; without current point it takes off at the default turn rate and flies the
// first flight clip. With no clip playing, a take-off or an attack counts as finished.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdHost.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "world/World.h"

namespace {

// The bird takes its next target once it is nearer than this share of the leg.
constexpr float kArrivalShare = 0.3f;
// Past this share of the leg, moving away from the target frees the turn.
constexpr float kFreeTurnShare = 0.5f;
// Speeds within this band of the wanted speed are left alone.
constexpr float kSpeedBand = 0.1f;
constexpr float kAttackSpeedShare = 0.3f;
constexpr float kAttackAcceleration = 4.0f;
// A diving bird aims at this share of the player's height; the player is in an attack zone when
// this far above his feet is.
constexpr float kAimHeightShare = 0.75f;
constexpr float kZoneTestRaise = 2.0f;
// The take-off and the attack end at these shares of their clips.
constexpr float kTakeOffEnd = 0.95f;
constexpr float kAttackEnd = 0.99f;
constexpr float kDefaultTurnSpeed = 0.3f;
// Legs of each bird differ in speed within this range of the point's.
constexpr float kSpeedSpreadLow = 0.85f;
constexpr float kSpeedSpreadHigh = 1.15f;
// The node the take-off clip carries the bird to.
constexpr const char* kTakeOffNode = "pine_pos";

ControllableObject* WorldPlayer(const World* world) { return world ? world->GetLocalPlayer() : nullptr; }

float PlayerHeight(ControllableObject* player)
{
    auto* actor = dynamic_cast<Actor*>(player);
    return actor ? actor->GetHeight() : 0.0f;
}

VECTOR3 AimAt(ControllableObject* player)
{
    return player->GetPosition() + VECTOR3(0.0f, kAimHeightShare * PlayerHeight(player), 0.0f);
}

// The direction to the target, or `fallback` when the target is where the bird is.
VECTOR3 DirectionTo(const VECTOR3& from, const VECTOR3& to, const VECTOR3& fallback)
{
    const VECTOR3 d = to - from;
    return mtLengthSq(d) > 0.0f ? Normalize(d) : fallback;
}

// The heading of a unit direction at a position (none for a zero direction): the model's forward
// axis (0, 0, 1) turned about the vertical onto the direction's level part, then pitched onto it.
// The turned frame is built directly (right stays level, up completes it): as two quaternion turns
// it cost two arc cosines and sines per bird and frame, and a level direction straight back
// (0, 0, -1) gave the first turn no axis, so such a bird faced forward. The flight's directions
// are unit already, so none is normalised again here.
MATRIX4 HeadingMatrix(const VECTOR3& position, const VECTOR3& forward)
{
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
    if (mtLengthSq(forward) > 0.0f) {
        const float level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        const VECTOR3 right = level > 0.0f ? VECTOR3(forward.z / level, 0.0f, -forward.x / level) : VECTOR3(1.0f, 0.0f, 0.0f);
        const VECTOR3 up = CrossProduct(forward, right);
        const VECTOR3* rows[3] = {&right, &up, &forward};
        for (int r = 0; r < 3; ++r) {
            matrix.m[r][0] = rows[r]->x;
            matrix.m[r][1] = rows[r]->y;
            matrix.m[r][2] = rows[r]->z;
        }
    }
    matrix.SetTranslation(position);
    return matrix;
}

}  // namespace

// ---- Clips ------------------------------------------------------------------------------------

bool Bird::PlayCategory(const char* base, int32_t number)
{
    const SPtrReference<asAnimationDescriptor>& descriptor = m_mixer->GetAnimationDescriptor();
    if (descriptor.isNull()) return false;
    char name[64];
    if (number == 1) std::snprintf(name, sizeof(name), "%s", base);
    else std::snprintf(name, sizeof(name), "%s%d", base, int(number));
    const int32_t category = descriptor->GetCategoryIndex(name);
    if (category < 0) return false;
    const int32_t index = descriptor->GetRandomAnimationIndex(1, &category);
    return index >= 0 && m_mixer->PlayAnimationF(asAnimationMixer::AM_MASTER, index);
}

void Bird::PlayFlightAnimation()
{
    int32_t number = m_current_point ? m_current_point->getAnimationNumber() : 1;
    // A number outside the three flight clips flies the first.
    if (number < 1 || number > 3) number = 1;
    char name[16];
    std::snprintf(name, sizeof(name), "animation%d", int(number));
    PlayCategory(name);
}

bool Bird::PlayingReached(float share)
{
    asAnimationInstance* playing = m_mixer->GetPlayingAnimation();
    return !playing || playing->GetTimePos() >= share * playing->GetLength();
}

void Bird::ClearPlayingLoop()
{
    if (asAnimationInstance* playing = m_mixer->GetPlayingAnimation()) playing->SetLoopingStatus(false);
}

void Bird::PlaceAlong(const VECTOR3& position, const VECTOR3& direction)
{
    SetCurrentMatrix(HeadingMatrix(position, direction));
}

VECTOR3 Bird::LimitedTurn(const VECTOR3& wanted, float rate, float dt, bool free)
{
    const VECTOR3 from = Normalize(m_flight_direction);
    const VECTOR3& to = wanted;
    const VECTOR3 normal = CrossProduct(from, to);
    // The cosine of the angle between the two directions; its sine, the normal's length, is only
    // taken for a turn that stops short.
    const float cosine = std::clamp(mtDot(from, to), -1.0f, 1.0f);
    const float sine_sq = mtLengthSq(normal);
    if (sine_sq == 0.0f) return cosine < 1.0f && free ? to : from;
    const float limit = dt * rate;
    float c = 0.0f;
    float s = 0.0f;
    if (free || limit >= tvk::kPi) {
        // The whole turn: it ends on the wanted direction itself.
        return to;
    } else if (limit >= 0.0f) {
        // A turn within the limit also ends on the wanted direction (the angle is measured by
        // its cosine, no arc cosine); a longer one turns by the limit, whose cosine and sine the
        // birds' frames share while it stays the same.
        if (m_turn_limit.limit != limit) m_turn_limit = {limit, std::cos(limit), std::sin(limit)};
        if (cosine >= m_turn_limit.cosine) return to;
        c = m_turn_limit.cosine;
        s = m_turn_limit.sine;
    } else {
        // A negative rate (or no number): the angle clamped as the rule reads.
        float angle = std::acos(cosine);
        if (angle > limit) angle = limit;
        if (angle < -limit) angle = -limit;
        c = std::cos(angle);
        s = std::sin(angle);
    }
    // The turn about the axis normal / sine: the axis is perpendicular to the direction, so the
    // direction turns within the plane of `from` and `to`, towards `to`'s part perpendicular to
    // `from` (to - from cos, of length sine). No rotation matrix is made for one vector.
    const VECTOR3 turned = from * c + (to - from * cosine) * (s / std::sqrt(sine_sq));
    return mtLengthSq(turned) > 0.0f ? Normalize(turned) : from;
}

// ---- Start of play ----------------------------------------------------------------------------

void Bird::SetSpawnData(const BirdSpawnData& data)
{
    SetMesh(data.mesh.empty() ? nullptr : data.mesh.c_str());
    m_mixer->SetAnimationDescriptorPath(data.animation_descriptor.empty() ? nullptr : data.animation_descriptor.c_str());
    if (m_spawner && m_spawner->GetStartInIdle()) m_state = STATE_IDLE;
    bool started = false;
    if (m_state == STATE_FLIGHT) started = PlayCategory("Animation1");
    else if (m_state == STATE_IDLE) started = PlayCategory("Idle", m_spawner ? m_spawner->GetIdleAnimNumber() : 1);
    else started = PlayCategory("FlyUp", m_spawner ? m_spawner->GetFlyUpAnimNumber() : 1);
    if (asAnimationInstance* playing = started ? m_mixer->GetPlayingAnimation() : nullptr)
        playing->SetTimePos(g_global_rnd.FloatRand(0.0f, 0.9f) * playing->GetLength());
    m_calm_sound_min = data.calm_sound_min;
    m_calm_sound_max = data.calm_sound_max;
    m_health = data.health;
    m_attacks = data.attacks;
    m_calm_sound_timer = m_calm_sound_min + g_global_rnd.UnitRand() * (m_calm_sound_max - m_calm_sound_min);
    m_mixer->SetRootMatrix(GetCurrentMatrix());
    m_mixer->AdvanceTime(0.0f);
}

void Bird::InitBirdPoints()
{
    if (!m_spawner) return;
    const SimpleListDynamic<BirdPoint*, 4, 0>& starts = m_spawner->GetStartBirdPoints();
    if (starts.GetCount() == 0) return;
    m_current_point = starts[g_global_rnd.IntRand(0, starts.GetCount())];
    m_target_position = m_current_point->GetRandomPosition();
    m_target_speed = m_current_speed =
        g_global_rnd.FloatRand(kSpeedSpreadLow, kSpeedSpreadHigh) * m_current_point->getTargetSpeed();
    m_target_turn_speed = m_current_turn_speed = m_current_point->getTurnSpeed();
    const VECTOR3 position = GetPosition();
    m_flight_direction = DirectionTo(position, m_target_position, m_flight_direction);
    m_leg_length = m_last_distance = mtLength(m_target_position - position);
    m_travelled = 0.0f;
    m_free_turn = false;
    if (m_state == STATE_IDLE) {
        const VECTOR3 right = m_spawner->GetCurrentMatrix().GetXVector();
        if (mtLengthSq(right) > 0.0f) m_flight_direction = Normalize(right);
    }
    if (m_state == STATE_FLIGHT) {
        PlayFlightAnimation();
    } else {
        PlaceAlong(position, Normalize(VECTOR3(m_flight_direction.x, 0.0f, m_flight_direction.z)));
    }
}

void Bird::Scare()
{
    if (m_state != STATE_IDLE) return;
    if (!PlayCategory("FlyUp", m_spawner ? m_spawner->GetFlyUpAnimNumber() : 1)) return;
    ClearPlayingLoop();
    m_state = STATE_TAKE_OFF;
}

void Bird::LeavePlay(bool killed)
{
    if (m_spawner) m_spawner->RemoveBird(this, killed);
}

// ---- The frame --------------------------------------------------------------------------------

void Bird::AdvanceTime(float dt)
{
    if (GetDestroyed()) {
        AdvanceDead(dt);
        return;
    }
    World* world = GetWorld();
    if (ClipObject* camera = world ? world->GetCurrentCamera() : nullptr)
        m_camera_distance = mtLength(camera->GetPosition() - GetPosition());
    m_calm_sound_timer -= dt;
    if (m_time_since_attack < kAttackClockLimit) m_time_since_attack += dt;

    if (m_state == STATE_TAKE_OFF) AdvanceTakeOff(dt);
    if (m_state == STATE_ATTACK) AdvanceAttackEnd();
    StartAttackIfDue();
    if (!m_current_point || (m_state != STATE_FLIGHT && m_state != STATE_ATTACK)) {
        if (m_state == STATE_FLIGHT) LeavePlay(false);
        Update(dt);
        return;
    }

    ApproachWantedSpeed(dt);
    const float step = m_current_speed * dt * tvk::BirdHost::Get().GetBirdsSpeedModifier();
    if (mtLength(m_target_position - GetPosition()) < kArrivalShare * m_leg_length && !ChooseNextTarget()) return;
    Steer(dt, step);
    PlayCalmSoundIfDue();
    CheckDamageSpheres(dt);
    Update(dt);
}

void Bird::AdvanceDead(float dt)
{
    if (m_fall_delay > 0.0f) {
        m_fall_delay -= dt;
        if (m_fall_delay <= 0.0f) {
            SwitchToDynamic();
            SetCollisionType(Type(kCollisionBody));
        }
    }
    m_death_fade_timeout -= dt;
    if (m_death_fade_timeout <= 0.0f) LeavePlay(true);
    Update(dt);
}

void Bird::AdvanceTakeOff(float dt)
{
    const bool rotate = m_spawner && m_spawner->GetRotateInFlyUp();
    VECTOR3 direction = m_flight_direction;
    if (rotate) {
        const float rate = m_current_point ? m_current_point->getTurnSpeed() : kDefaultTurnSpeed;
        const VECTOR3 wanted = DirectionTo(GetPosition(), m_target_position, Normalize(m_flight_direction));
        direction = LimitedTurn(wanted, rate, dt, false);
        m_flight_direction = direction;
        PlaceAlong(GetPosition(), direction);
    }
    if (!PlayingReached(kTakeOffEnd)) return;
    m_state = STATE_FLIGHT;
    PlayFlightAnimation();
    asAbstractAnimableObject* body = GetAnimableObject();
    VECTOR3 position;
    QUAT rotation;
    if (!body || !body->GetAffineParts(CalcStringCRC32(kTakeOffNode), &position, &rotation)) return;
    MATRIX4 matrix;
    if (rotate) matrix = HeadingMatrix(position, direction);
    else mtMatrixFromAffineParts(matrix, position, rotation);
    SetCurrentMatrix(matrix);
}

void Bird::AdvanceAttackEnd()
{
    if (!PlayingReached(kAttackEnd)) return;
    m_state = STATE_FLIGHT;
    PlayFlightAnimation();
}

void Bird::StartAttackIfDue()
{
    if (!m_attacks || !m_current_point || m_state != STATE_FLIGHT || !m_spawner) return;
    ControllableObject* player = WorldPlayer(GetWorld());
    if (!player || !(mtLength(player->GetPosition() - GetPosition()) < m_spawner->GetAttackDistance())) return;
    if (!(m_time_since_attack > kAttackPause)) return;
    m_time_since_attack = 0.0f;
    // Without an attack clip the attack ends as it starts.
    if (!PlayCategory("attack")) return;
    m_state = STATE_ATTACK;
    ClearPlayingLoop();
}

void Bird::ApproachWantedSpeed(float dt)
{
    m_current_turn_speed = m_target_turn_speed;
    const bool attack = m_state == STATE_ATTACK;
    const float wanted = m_target_speed * (attack ? kAttackSpeedShare : 1.0f);
    const float k = attack ? kAttackAcceleration : 1.0f;
    if (m_current_speed < wanted - kSpeedBand) m_current_speed += (wanted - m_current_speed) * dt * k;
    if (m_current_speed > wanted + kSpeedBand) m_current_speed -= (m_current_speed - wanted) * dt * k;
}

bool Bird::ChooseNextTarget()
{
    if (m_current_point->getAttackZone()) {
        ChooseTargetInZone();
        return true;
    }
    const SimpleListDynamic<BirdPoint*, 4, 0>& next = m_current_point->GetNextPoints();
    if (next.GetCount() == 0) {
        LeavePlay(false);
        return false;
    }
    m_free_turn = false;
    m_current_point = next[g_global_rnd.IntRand(0, next.GetCount())];
    m_target_position = m_current_point->GetRandomPosition();
    m_target_turn_speed = m_current_point->getTurnSpeed();
    m_target_speed = g_global_rnd.FloatRand(kSpeedSpreadLow, kSpeedSpreadHigh) * m_current_point->getTargetSpeed();
    m_leg_length = m_last_distance = mtLength(m_target_position - GetPosition());
    m_travelled = 0.0f;
    if (m_state == STATE_FLIGHT) PlayFlightAnimation();
    return true;
}

void Bird::ChooseTargetInZone()
{
    m_free_turn = false;
    ControllableObject* player = WorldPlayer(GetWorld());
    const VECTOR3 raised = player ? player->GetPosition() + VECTOR3(0.0f, kZoneTestRaise, 0.0f) : VECTOR3();
    if (!m_diving && player && m_current_point->IsPointIn(raised)) {
        m_target_position = AimAt(player);
        m_leg_length = m_spawner ? m_spawner->GetAttackDistance() : mtLength(m_target_position - GetPosition());
        m_diving = true;
    } else {
        const VECTOR3 centre = player ? player->GetPosition() : m_current_point->GetPosition();
        m_target_position = m_current_point->GetRandomPositionInZone(centre, m_current_point->getTargetSpeed());
        m_leg_length = mtLength(m_target_position - GetPosition());
        m_diving = false;
    }
    m_target_speed = g_global_rnd.FloatRand(kSpeedSpreadLow, kSpeedSpreadHigh) * m_current_point->getTargetSpeed();
    m_travelled = 0.0f;
    m_last_distance = m_leg_length;
    if (m_state == STATE_FLIGHT) PlayFlightAnimation();
}

void Bird::Steer(float dt, float step)
{
    const VECTOR3 position = GetPosition();
    ControllableObject* player = WorldPlayer(GetWorld());
    if (m_current_point->getTurnToPlayer() && m_diving && player) m_target_position = AimAt(player);
    // One length gives both the distance and the wanted direction.
    const VECTOR3 ahead = m_target_position - position;
    const float distance = mtLength(ahead);
    const VECTOR3 wanted = distance > 0.0f ? ahead * (1.0f / distance) : Normalize(m_flight_direction);
    const VECTOR3 direction = LimitedTurn(wanted, m_current_turn_speed, dt, m_free_turn);
    const VECTOR3 moved = position + direction * step;
    m_travelled += step;
    if (m_travelled > kFreeTurnShare * m_leg_length && distance > m_last_distance) m_free_turn = true;
    m_last_distance = distance;
    PlaceAlong(moved, direction);
    m_flight_direction = direction;
}

void Bird::PlayCalmSoundIfDue()
{
    if (m_calm_sound_timer >= 0.0f) return;
    m_calm_sound_timer = g_global_rnd.FloatRand(m_calm_sound_min, m_calm_sound_max);
    if (m_spawner) m_spawner->PlaySoundCalm(GetPosition());
}
