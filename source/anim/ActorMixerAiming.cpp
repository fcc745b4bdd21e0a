// ActorMixerAiming.cpp: the actor mixer's aim and look tracks: start and stop, following, the
// turning limits and the hand-over to the procedural chains.
#include <cmath>

#include "anim/AnimActorSeam.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asProceduralAnimableObject.h"
#include "foundation/CRC32.h"

namespace {

// The aim keeps within 25 degrees of the controller's forward direction, the look within 45.
constexpr float kAimCosLimit = 0.9063078f;
// The same limit as the cosine above, in radians: cos(0.4363323) is 0.9063078. The cosine decides
// whether a direction is allowed and the angle rebuilds one that is not, so change them as a pair.
constexpr float kAimLimit = 0.4363323f;
constexpr float kLookCosLimit = 0.707f;
constexpr float kLookLimit = 0.7853982f;
// A share of the remaining gap closed per update, not per second: a gap of 1 shrinks to 0.1 and
// then to 0.01.
constexpr float kAimFollow = 0.9f;
constexpr float kLookFollowRate = 5.0f;
// Closer than this a followed point snaps onto its target.
constexpr float kSnapDistance = 0.01f;
// Speeds are weight per second. An aim fades in within 1 / 8 = 0.125 seconds, a look within 0.25,
// and both fade out from full weight within 0.25.
constexpr float kAimStartSpeed = 8.0f;
constexpr float kLookStartSpeed = 4.0f;
constexpr float kStopSpeed = -4.0f;
// These numbers must match AddBones, which gives chain 0 the aiming bones and chain 1 the look-at
// bones.
constexpr int32_t kAimChain = 0;
constexpr int32_t kLookChain = 1;
// Directions this close agree.
constexpr float kAimedDot = 0.99f;
// About 18 degrees, looser than the 8 degrees or so of kAimedDot.
constexpr float kOnTargetDot = 0.95f;

// Yaw 0 faces +z and a growing yaw turns towards +x. Side is Forward turned on by a quarter, so a
// positive dot product with it means that a larger yaw brings the direction nearer.
VECTOR3 Forward(float yaw) { return VECTOR3(std::sin(yaw), 0.0f, std::cos(yaw)); }
VECTOR3 Side(float yaw) { return VECTOR3(std::cos(yaw), 0.0f, -std::sin(yaw)); }

// The horizontal unit direction from `from` to `to`; zero when the point is straight above or below.
VECTOR3 FlatDirection(const VECTOR3& from, const VECTOR3& to)
{
    return Normalize(VECTOR3(to.x - from.x, 0.0f, to.z - from.z));
}

}  // namespace

bool asActorAnimationMixer::IsPlayerOwner()
{
    GeometricObject* owner = GetOwner();
    return owner && tvk::AnimActorSeam::Get().IsPlayer(*owner);
}

// Height plays no part, as both directions are flat. A point 30 degrees off has a cosine of 0.866:
// too far for the aim (0.906), fine for the look (0.707). The length test rejects the zero vector
// of a point straight above or below, which has no heading.
bool asActorAnimationMixer::CheckLimits(const VECTOR3& point, float cosLimit)
{
    GeometricObject* owner = GetOwner();
    if (!owner) return false;
    VECTOR3 position;
    float yaw = 0.0f;
    tvk::AnimActorSeam::GetAimFrame(*owner, position, yaw);
    const VECTOR3 N = FlatDirection(position, point);
    return mtLength(N) > kSnapDistance && mtDot(N, Forward(yaw)) >= cosLimit;
}

bool asActorAnimationMixer::CheckAimLimits(const VECTOR3& point) { return CheckLimits(point, kAimCosLimit); }

bool asActorAnimationMixer::CheckLookAtLimits(const VECTOR3& point) { return CheckLimits(point, kLookCosLimit); }

bool asActorAnimationMixer::Start(Track& track, const VECTOR3& point, float speed)
{
    track.speed = speed;
    if (!track.target) track.target = std::make_unique<VECTOR3>();
    *track.target = point;
    // The followed and limited points are created at the target only when the track holds none. A
    // start during a running aim, or during its fade-out, goes on from the current points and
    // weight and so does not jump.
    if (!track.point) track.point = std::make_unique<VECTOR3>(point);
    if (!track.limited) track.limited = std::make_unique<VECTOR3>(point);
    return true;
}

// A point outside the limits is refused before Start runs, so an aim already under way keeps its
// old target.
bool asActorAnimationMixer::AimTo(const VECTOR3& point)
{
    return CheckAimLimits(point) && Start(m_aim, point, kAimStartSpeed);
}

bool asActorAnimationMixer::StopAim()
{
    m_aim.speed = kStopSpeed;
    // Only the target goes now. The followed and limited points stay until UpdateTrack has brought
    // the weight to 0, so the pose has a direction to fade out from.
    m_aim.target.reset();
    return true;
}

bool asActorAnimationMixer::LookAt(const VECTOR3& point)
{
    return CheckLookAtLimits(point) && Start(m_look, point, kLookStartSpeed);
}

bool asActorAnimationMixer::StopLookAt()
{
    m_look.speed = kStopSpeed;
    m_look.target.reset();
    return true;
}

bool asActorAnimationMixer::IsAimed()
{
    GeometricObject* owner = GetOwner();
    // The exact comparison with 1 works because UpdateTrack clamps a finished fade-in to exactly
    // 1.
    if (!owner || !m_aim.limited || !m_aim.target || m_aim.weight < 1.0f) return false;
    VECTOR3 position;
    float yaw = 0.0f;
    tvk::AnimActorSeam::GetAimFrame(*owner, position, yaw);
    return mtDot(Normalize(*m_aim.limited - position), Normalize(*m_aim.target - position)) > kAimedDot;
}

bool asActorAnimationMixer::GetAimVectors(VECTOR3& start, VECTOR3& point)
{
    if (!m_aim.limited || !m_aim_base) {
        start = point = VECTOR3(0.0f, 0.0f, 0.0f);
        return false;
    }
    start = *m_aim_base;
    point = *m_aim.limited;
    // Once the limited direction is within about 18 degrees of the wanted one, the target itself
    // is returned, so the small lag of the follow does not spoil the line.
    if (m_aim.target &&
        mtDot(Normalize(*m_aim.limited - *m_aim_base), Normalize(*m_aim.target - *m_aim_base)) > kOnTargetDot)
        point = *m_aim.target;
    return true;
}

bool asActorAnimationMixer::GetAimDesiredTarget(VECTOR3& out)
{
    if (!m_aim.target) {
        out = VECTOR3(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = *m_aim.target;
    return true;
}

bool asActorAnimationMixer::GetActualLookAtTarget(VECTOR3& out)
{
    // On failure the output is left as it was, unlike GetAimDesiredTarget, which zeroes it.
    if (!m_look.limited) return false;
    out = *m_look.limited;
    return true;
}

void asActorAnimationMixer::UpdateAiming(float dt)
{
    UpdateTrack(m_aim, dt, kAimFollow, kAimCosLimit, kAimLimit, kAimChain);
}

void asActorAnimationMixer::UpdateLookAt(float dt)
{
    // The cap at 1 keeps a long step from overshooting: 0.02 seconds close a tenth of the gap,
    // while 0.5 would give a factor of 2.5.
    UpdateTrack(m_look, dt, std::fmin(kLookFollowRate * dt, 1.0f), kLookCosLimit, kLookLimit, kLookChain);
}

void asActorAnimationMixer::UpdateTrack(Track& track, float dt, float follow, float cosLimit, float limitAngle,
                                        int32_t chain)
{
    // The weight moves first, because the end of a fade-out drops the points that the steps below
    // would otherwise follow, limit and pass on.
    track.weight += track.speed * dt;
    if (track.speed > 0.0f && track.weight >= 1.0f) {
        track.weight = 1.0f;
        track.speed = 0.0f;
    } else if (track.speed < 0.0f && track.weight <= 0.0f) {
        track.weight = 0.0f;
        track.speed = 0.0f;
        // With the points gone, the next Start begins at its own target instead of sweeping over
        // from the old one.
        track.point.reset();
        track.limited.reset();
    }
    const bool player = IsPlayerOwner();
    if (track.point && track.target) {
        const VECTOR3 D = *track.target - *track.point;
        // The player's point takes over its target without lag, and the limit below is skipped for
        // the player as well.
        if (player || mtLength(D) < kSnapDistance)
            *track.point = *track.target;
        else
            *track.point = *track.point + D * follow;
    }
    GeometricObject* owner = GetOwner();
    // This needs no target, so during a fade-out the limited point still adapts as the owner moves
    // and turns.
    if (track.point && track.limited && owner) {
        VECTOR3 P;
        float yaw = 0.0f;
        tvk::AnimActorSeam::GetAimFrame(*owner, P, yaw);
        const VECTOR3 N = FlatDirection(P, *track.point);
        const float d = mtDot(N, Forward(yaw));
        if (player || (mtLength(N) >= kSnapDistance && d >= cosLimit)) {
            *track.limited = *track.point;
        } else {
            // Beside the limit the direction turns to it; behind, the allowed turn shrinks to none.
            float a = 0.0f;
            if (mtLength(N) >= kSnapDistance) {
                const float side = mtDot(N, Side(yaw)) < 0.0f ? -1.0f : 1.0f;
                // The allowed turn is full up to the mirrored limit and then falls linearly to 0
                // straight behind. For the aim, d = -0.9063 still gives 0.436 radians, d = -0.95
                // gives about 0.233 and d = -1 gives 0. Since the side flips sign right behind the
                // owner, a full turn there would throw the aim from one limit to the other.
                a = d >= -cosLimit ? limitAngle : limitAngle / (1.0f - cosLimit) * (1.0f + d);
                a *= side;
            }
            const VECTOR3 H(track.point->x - P.x, 0.0f, track.point->z - P.z);
            // Horizontal distance and height difference are kept, so the limit changes nothing but
            // the heading.
            const float h = mtLength(H);
            *track.limited = P + VECTOR3(std::sin(yaw + a) * h, track.point->y - P.y, std::cos(yaw + a) * h);
        }
    }
    if (asProceduralAnimableObject* procedural = ProceduralMember()) {
        // The track goes on owning the point. The chain is given null before the first start and
        // again once a fade-out has ended.
        procedural->SetChainTarget(chain, track.limited.get());
        procedural->SetChainWeight(chain, track.weight);
    }
}

// The player's base is the owner's position raised by the standing camera height; for others it is
// the pin_shot part of the current pose. If neither is available the base is dropped, and
// GetAimVectors then reports failure.
void asActorAnimationMixer::UpdateAimBase()
{
    GeometricObject* owner = GetOwner();
    if (owner && IsPlayerOwner()) {
        VECTOR3 position;
        float yaw = 0.0f;
        tvk::AnimActorSeam::GetAimFrame(*owner, position, yaw);
        if (!m_aim_base) m_aim_base = std::make_unique<VECTOR3>();
        *m_aim_base = position + VECTOR3(0.0f, tvk::AnimActorSeam::Get().GetStandCameraHeight(*owner), 0.0f);
        return;
    }
    asAbstractAnimableObject* chain = GetAnimableObject();
    VECTOR3 shot;
    static const uint32_t kPinShot = CalcStringCRC32("pin_shot");
    if (chain && chain->GetAffineParts(kPinShot, &shot, nullptr)) {
        if (!m_aim_base) m_aim_base = std::make_unique<VECTOR3>();
        *m_aim_base = shot;
        return;
    }
    m_aim_base.reset();
}
