/*
 * Turns flag words into stages, angles into limited steps and directions into sectors, and tests
 * points and segments against view cones and avoid zones. The functions keep no state between
 * calls; the random ones draw from the shared generator. Most directions are compared through
 * cosines and the sign of a cross product, which needs unit vectors but no inverse trigonometry.
 * mtNormalize2D supplies such vectors, with a fixed fallback for very short ones, and the
 * field-of-view tests are built on it.
 */
#include "ai/behaviour/AIBehaviourMoves.h"

#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/ZoneRayTests.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/SineTables.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

namespace {

// The position in this table is the stage index, and both directions of the mapping read it, so a
// new order changes both.
constexpr uint32_t kStageBits[] = {ai_flags::kStage0, ai_flags::kStage1, ai_flags::kStage2, ai_flags::kStage3,
                                   ai_flags::kStage4};
constexpr uint32_t kStageCount = 5;
// The bits `StageFromFlags` looks at, in the order that gives 0..9.
constexpr uint32_t kStageOrBits[] = {0x10, 0x20, 0x40, 0x1, 0x2, 0x4, 0x8, 0x80, 0x100, 0x200};

constexpr float kAlertBandNervous = 39.0f;
constexpr float kAlertBandAlerted = 79.0f;

constexpr float kNoTotalTime = 0.0001f;
constexpr float kShortest2DSq = 0.001f;
// Larger than kShortest2DSq, so a vector that RandomDirection2D accepts never meets the fallback
// of mtNormalize2D.
constexpr float kShortestRandomSq = 0.01f;

// Cosine limits of the sectors: 22.5 and 67.5 degrees, and the 45-degree diagonal scale.
constexpr float kCos22 = 0.9239f;
constexpr float kCos67 = 0.3827f;
constexpr float kCos45 = 0.7071f;

// The field of view loses this many degrees before it is halved.
constexpr float kFovMarginDegrees = 5.0f;
constexpr int32_t kCosSteps = 1024;

// One turn is added or taken at most, which is enough for the difference of two angles that are
// each within [-pi, pi]. From 3.0 to -3.0 the difference is -6.0 and becomes about 0.283, the
// short way round.
float WrapOnce(float d)
{
    if (d > tvk::kPi) return d - tvk::kTwoPi;
    if (d < -tvk::kPi) return d + tvk::kTwoPi;
    return d;
}

// The y of target x forward: below 0 on the sectors' first side.
float SideOf(const VECTOR3& forward, const VECTOR3& target) { return target.z * forward.x - target.x * forward.z; }

// The part of target at right angles to forward, of unit length.
VECTOR3 Perpendicular(const VECTOR3& forward, const VECTOR3& target, float c)
{
    // Taking away the part along forward leaves nothing when the target lies on the forward axis,
    // so the eight- and four-sector functions deal with ahead and behind before they call this.
    return Normalize(target - forward * c);
}

// The cosine of the angle as the engine's table holds it: the angle truncated to a table step.
float TableCos(float radians)
{
    const int32_t step = int32_t(radians * (float(kCosSteps) / tvk::kTwoPi));
    // The mask wraps whole turns and also brings negative steps into the table.
    const int32_t index = step & (kCosSteps - 1);
    if (g_cos_table_1024) return g_cos_table_1024[index];
    // Computed from the truncated index, not from the angle itself, so the answer follows the same
    // steps when there is no table.
    return std::cos(float(index) * (tvk::kTwoPi / float(kCosSteps)));
}

bool InCone(const VECTOR3& point, const SAIAvoidZone& zone)
{
    // A larger cosine is a smaller angle, so the point is inside while its cosine is above the
    // limit.
    return mtDot(Normalize(point - zone.centre), zone.direction) > zone.cos_limit;
}

}  // namespace

uint32_t StageFlagFromIndex(uint32_t i) { return i < kStageCount ? kStageBits[i] : ai_flags::kStage2; }

// The test for 1 keeps i - 1 from wrapping round at 0.
uint32_t StageFlagFromIndex1(uint32_t i) { return i >= 1 && i <= kStageCount ? kStageBits[i - 1] : ai_flags::kStage2; }

uint32_t MovementFlagFromIndex(uint32_t movement) { return movement == 1 ? ai_flags::kSlow : ai_flags::kRun; }

// Not interchangeable with StageIndexFromFlags: 0x200 gives 9 here and 3 there, and 0x400 is not
// looked at here. The order decides between several bits: 0x41 gives 2, because 0x40 stands before
// 0x1.
int32_t StageFromFlags(uint32_t flags, int32_t fallback)
{
    for (int32_t i = 0; i < int32_t(std::size(kStageOrBits)); ++i)
        if (flags & kStageOrBits[i]) return i;
    return fallback;
}

int32_t StageIndexFromFlags(uint32_t flags, int32_t fallback)
{
    for (uint32_t i = 0; i < kStageCount; ++i)
        if (flags & kStageBits[i]) return int32_t(i);
    return fallback;
}

int32_t AlertBand(float alert)
{
    if (alert < kAlertBandNervous) return 0;
    if (alert < kAlertBandAlerted) return 1;
    return 2;
}

float DirectionSectorAngle(uint32_t sector)
{
    // Sectors 5 to 7 are held as negative angles, so the offset is already the short way round:
    // sector 6 is -90 degrees, not 270.
    static constexpr float kAngles[] = {0.0f,         tvk::kPi / 4,  tvk::kHalfPi,  3 * tvk::kPi / 4,
                                        tvk::kPi,     -3 * tvk::kPi / 4, -tvk::kHalfPi, -tvk::kPi / 4};
    return sector < std::size(kAngles) ? kAngles[sector] : 0.0f;
}

// Negation modulo 8: 1 becomes 7 and 3 becomes 5, while 0 and 4 stay, as they lie on the axis. The
// unsigned subtraction wraps by definition.
uint32_t MirrorDirectionSector(uint32_t sector) { return (0u - sector) & 7u; }

// With total as the time left, the turn ends on time at an even speed: 1.0 radian over 0.5 s with
// dt 0.1 gives 0.2, and then 0.8 over 0.4 s gives 0.2 again.
float mtScaledAngleStep(float from, float to, float total, float dt)
{
    const float d = WrapOnce(to - from);
    if (total <= kNoTotalTime || total <= dt) return d;
    return d * dt / total;
}

float mtClampedAngleStep(float from, float to, float speed, float dt)
{
    const float limit = speed * dt;
    // std::clamp needs its lower bound no greater than its upper one, so speed x dt must not be
    // negative.
    return std::clamp(WrapOnce(to - from), -limit, limit);
}

float mtApproach(float current, float target, float speed, float dt)
{
    const float step = speed * dt;
    // The min and max stop an overshoot: from 0.9 to 1.0 with a step of 0.2 the result is 1.0, not
    // 1.1.
    if (current < target) return std::min(current + step, target);
    return std::max(current - step, target);
}

float mtDistanceSq2D(const VECTOR3& a, const VECTOR3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float mtDistance2D(const VECTOR3& a, const VECTOR3& b) { return std::sqrt(mtDistanceSq2D(a, b)); }

float mtDot2D(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.z * b.z; }

// Measures to the endless line, not to the stretch between a and b. In x-z, with a (0, 0), b (4,
// 0) and p (6, 3), cross is 12 and the result 144 / 16 = 9, although p lies beyond b.
float mtPointLineDistanceSq2D(const VECTOR3& a, const VECTOR3& b, const VECTOR3& p)
{
    const float lx = b.x - a.x, lz = b.z - a.z;
    const float length_sq = lx * lx + lz * lz;
    if (!(length_sq > 0.0f)) return mtDistanceSq2D(a, p);
    const float cross = lx * (p.z - a.z) - lz * (p.x - a.x);
    return cross * cross / length_sq;
}

void mtNormalize2D(VECTOR3& v)
{
    v.y = 0.0f;
    const float length_sq = v.x * v.x + v.z * v.z;
    // Written as a negated comparison so that a NaN length also takes the fallback. The limit is a
    // length of about 0.032.
    if (!(length_sq >= kShortest2DSq)) {
        v = VECTOR3(1.0f, 0.0f, 0.0f);
        return;
    }
    const float inverse = 1.0f / std::sqrt(length_sq);
    v.x *= inverse;
    v.z *= inverse;
}

void RandomDirection2D(VECTOR3& v)
{
    do {
        v.x = g_global_rnd.FloatRand(-1.0f, 1.0f);
        // Points within 0.1 of the centre are drawn again, as their direction would be poorly
        // defined.
        v.z = g_global_rnd.FloatRand(-1.0f, 1.0f);
    } while (v.x * v.x + v.z * v.z < kShortestRandomSq);
    mtNormalize2D(v);
}

int32_t RandomPick3(float a, float b, float c)
{
    // The weights need not add up to 1: with 1, 2 and 1, a draw below 1 gives 0, one from 1 up to
    // 3 gives 1, and the rest gives 2.
    const float r = g_global_rnd.FloatRand(a + b + c);
    if (r < a) return 0;
    if (r - a < b) return 1;
    return 2;
}

bool IsBaseActorType(const TransformObject* object)
{
    return object && (object->GetType() == OT_ACTOR || object->GetType() == OT_ANIMAL);
}

VECTOR3 GetTargetAimPosition(TransformObject* object)
{
    // The origin stands for "no object" and cannot be told from a real point, so callers that care
    // test for null first, as CanShootFromPosition does.
    if (!object) return VECTOR3(0.0f, 0.0f, 0.0f);
    if (object->GetType() == OT_ACTOR)
        if (auto* actor = dynamic_cast<BaseActor*>(object)) return actor->GetLockAimPos();
    return object->GetPosition();
}

// The cosine picks the sector's distance from forward and the sign of the cross product picks the
// side. With forward (0, 0, 1) and target (1, 0, 0), c is 0 and the cross product -1, giving
// sector 2 and side 0. The direction returned is the sector's own axis, not the target's.
uint32_t DirectionSector8(const VECTOR3& forward, const VECTOR3& target, VECTOR3& direction, int32_t& side)
{
    const float c = mtDot(forward, target);
    const bool first = SideOf(forward, target) < 0.0f;
    side = first ? 0 : 1;
    if (c > kCos22) {
        direction = forward;
        return 0;
    }
    if (c <= -kCos22) {
        direction = forward * -1.0f;
        return 4;
    }
    const VECTOR3 p = Perpendicular(forward, target, c);
    if (c > kCos67) {
        direction = (p + forward) * kCos45;
        return first ? 1 : 7;
    }
    if (c > -kCos67) {
        direction = p;
        return first ? 2 : 6;
    }
    direction = (p - forward) * kCos45;
    return first ? 3 : 5;
}

uint32_t DirectionSector4(const VECTOR3& forward, const VECTOR3& target, VECTOR3& direction, int32_t& side)
{
    const float c = mtDot(forward, target);
    // A target exactly on the axis counts as the first side here, while DirectionSector8 puts it
    // on the other.
    const bool first = SideOf(forward, target) <= 0.0f;
    side = first ? 0 : 1;
    if (c > kCos45) {
        direction = forward;
        return 0;
    }
    if (c <= -kCos45) {
        direction = forward * -1.0f;
        return 4;
    }
    direction = Perpendicular(forward, target, c);
    return first ? 2 : 6;
}

// Returns 0, 2, 3, 5 or 6. There is no sector straight behind: anything past 135 degrees goes to
// the backward diagonal on its side.
uint32_t DirectionSector6(const VECTOR3& forward, const VECTOR3& target, VECTOR3& direction)
{
    const float c = mtDot(forward, target);
    if (c > kCos45) {
        direction = forward;
        return 0;
    }
    const VECTOR3 p = Perpendicular(forward, target, c);
    const bool second = SideOf(forward, target) > 0.0f;
    if (c > -kCos45) {
        direction = p;
        return second ? 6 : 2;
    }
    direction = (p - forward) * kCos45;
    return second ? 5 : 3;
}

bool IsInFov(const VECTOR3& point, const VECTOR3& origin, const VECTOR3& direction, float fov)
{
    VECTOR3 to_point = point - origin;
    mtNormalize2D(to_point);
    // A field of view of 90 degrees gives a half angle of 42.5, which TableCos truncates to step
    // 120, about 42.2 degrees.
    const float half = (fov - kFovMarginDegrees) * 0.5f * (tvk::kPi / 180.0f);
    // The dot product leaves y out, so a direction tilted up or down has a shorter x-z part and
    // narrows the view.
    return mtDot2D(direction, to_point) >= TableCos(half);
}

bool IsInActorFov(const VECTOR3& point, const BaseActor& actor)
{
    return IsInFov(point, actor.GetPosition(), actor.GetDirection(), actor.GetFieldOfView());
}

bool IsInFovBeyond(const VECTOR3& point, const VECTOR3& origin, const VECTOR3& direction, float fov, float distance)
{
    // Compared as squares to spare the root; a point exactly at the distance goes on to the view
    // test.
    if (mtDistanceSq2D(point, origin) < distance * distance) return false;
    return IsInFov(point, origin, direction, fov);
}

bool IsInActorFovBeyond(const VECTOR3& point, const BaseActor& actor, float distance)
{
    return IsInFovBeyond(point, actor.GetPosition(), actor.GetDirection(), actor.GetFieldOfView(), distance);
}

bool IsPointInAvoidZone(const VECTOR3& point, const SAIAvoidZone& zone) { return zone.Contains(point); }

bool IsPointInAvoidZones(const VECTOR3& point, const TArray<SAIAvoidZone>& zones)
{
    for (int32_t i = 0; i < zones.GetCount(); ++i)
        if (zones[i].Contains(point)) return true;
    return false;
}

bool IsSegmentInAvoidZone(const VECTOR3& from, const VECTOR3& to, const SAIAvoidZone& zone, float& t)
{
    // A zone that is off returns before t is written, so the caller's value stays.
    if (zone.type == SAIAvoidZone::TYPE_OFF) return false;
    // With a unit direction, t1 and t are distances from the start and can be compared with the
    // segment's length.
    const VECTOR3 d = Normalize(to - from);
    float t1 = 0.0f;
    if (!mtRayCircleIntersect2D(from, d, zone.centre, zone.radius, t1, t)) return false;
    const float length_sq = mtDistanceSq(from, to);
    // A crossing is off when it lies behind the start or past the end. On a segment of length 5,
    // crossings at -2 and 3 still count, because the exit is on it.
    const bool entry_off = t1 < 0.0f || length_sq < t1 * t1;
    const bool exit_off = t < 0.0f || length_sq < t * t;
    if (entry_off && exit_off) return false;
    if (zone.type == SAIAvoidZone::TYPE_SPHERE) return true;
    // Other zones cover only a cone of the circle, so a crossing point must also lie in that cone;
    // either one is enough.
    return InCone(from + d * t1, zone) || InCone(from + d * t, zone);
}

bool IsSegmentInAvoidZones(const VECTOR3& from, const VECTOR3& to, const TArray<SAIAvoidZone>& zones)
{
    float t = 0.0f;
    // Stops at the first zone hit, and the exit distance is dropped, so a caller that needs it has
    // to test the zones one by one.
    for (int32_t i = 0; i < zones.GetCount(); ++i)
        if (IsSegmentInAvoidZone(from, to, zones[i], t)) return true;
    return false;
}
