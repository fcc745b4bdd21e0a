#include "ai/behaviour/AIHLPackGeometry.h"

#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"

namespace tvk::pack_geometry {
namespace {

// A point nearer than this to the player has no direction from it.
constexpr float kPackNoDirectionSq = 0.01f * 0.01f;
// Ring spacing between the attack and the aggression range, and the spread within a ring.
constexpr float kPackRingStep = 0.333f;
constexpr float kPackRingSpread = 0.2f;
constexpr float kPackSlotJitter = 0.3f;
// The side point lies this far beyond the aggression range.
constexpr float kPackSideBeyond = 2.0f;
// The front point: at this share of the attack range ahead, and no nearer than the second.
constexpr float kPackFrontAhead = 0.9f;
constexpr float kPackFrontMinimum = 0.6f;
// The circle's way points: ahead and sideways, in aggression ranges.
struct PackCircleShape {
    float ahead;
    float sideways;
};
constexpr PackCircleShape kPackCircleShape[kCirclePoints] = {
    {0.25f, 0.45f}, {0.5f, 0.9f}, {0.95f, 0.75f}, {1.1f, 0.65f}, {1.05f, 0.35f}};
// Retries of the circle's way back are bounded by the chains of five points (32, five tests each).
constexpr int32_t kPackCircleTrials = 256;

bool PackLineFree(const AIPathGraph* graph, const VECTOR3& from, const VECTOR3& to)
{
    return !graph || !graph->FullLineTest2D(from, to);
}

// Dropped to the ground when there is ground; whether there was.
bool PackDropToGround(VECTOR3& point)
{
    float y = 0.0f;
    if (!AIBotFunctions::RaycastYTest(point, &y)) return false;
    point.y = y;
    return true;
}

// The longest chain of way points from `start` that ends at the last one, each reachable from the
// one before: when the last cannot be reached, the chain's last point goes and the points after
// it are tried again from the one before. Marks the kept ones; false when none is.
bool PackCircleChain(const VECTOR3 (&candidates)[kCirclePoints], const VECTOR3& start, const AIPathGraph* graph,
                     bool (&kept)[kCirclePoints])
{
    int32_t chain[kCirclePoints] = {};
    int32_t length = 0;
    int32_t next = 0;
    for (int32_t trial = 0; next < kCirclePoints && trial < kPackCircleTrials; ++trial) {
        const VECTOR3& from = length > 0 ? candidates[chain[length - 1]] : start;
        if (PackLineFree(graph, from, candidates[next])) {
            chain[length++] = next++;
        } else if (next < kCirclePoints - 1) {
            ++next;
        } else if (length > 0) {
            next = chain[--length] + 1;
        } else {
            break;
        }
    }
    const bool reached = length > 0 && chain[length - 1] == kCirclePoints - 1;
    for (bool& k : kept) k = false;
    if (!reached) return false;
    for (int32_t i = 0; i < length; ++i) kept[chain[i]] = true;
    return true;
}

}  // namespace

PackPlayerView ViewOfPlayer(const BaseActor& player)
{
    PackPlayerView view;
    view.position = player.GetPosition();
    view.direction = player.GetDirection();
    view.right = player.GetRightVector();
    view.fov_degrees = player.GetFieldOfView();
    view.cos_fov = player.GetCosFieldOfView();
    return view;
}

PackZone ZoneOf(const VECTOR3& point, const PackPlayerView& view, const AIAnimalPackParams& params)
{
    const float d2 = mtDistanceSq(point, view.position);
    if (d2 < params.attack_range * params.attack_range)
        return d2 < params.prohibited_range * params.prohibited_range ? PZ_PROHIBITED : PZ_ATTACK;
    const float aggression = params.aggression_range;
    if (d2 > 4.0f * aggression * aggression) return PZ_FAR;
    if (d2 > aggression * aggression) return PZ_NEAR;
    // A point on the player has no direction from it and is not in its view.
    if (!(d2 > kPackNoDirectionSq)) return PZ_UNSEEN;
    const VECTOR3 away = (point - view.position) * (1.0f / std::sqrt(d2));
    return mtDot(away, view.direction) > view.cos_fov ? PZ_IN_VIEW : PZ_UNSEEN;
}

bool InAggressionView(const VECTOR3& point, const PackPlayerView& view, const AIAnimalPackParams& params)
{
    return IsInFov(point, view.position, view.direction, params.aggression_fov);
}

bool CloseAttackPossible(const VECTOR3& point, const PackPlayerView& view, const AIAnimalPackParams& params,
                         bool attackAllowed, const AIPathGraph* graph)
{
    if (!attackAllowed) return false;
    const float d2 = mtDistanceSq(point, view.position);
    const float reach = params.proximity_attack_range;
    if (d2 > reach * reach) return false;
    if (d2 > 1.0f && !InAggressionView(point, view, params)) return false;
    return PackLineFree(graph, point, view.position);
}

VECTOR3 SurroundPoint(const PackPlayerView& view, const AIAnimalPackParams& params, int32_t members, int32_t place,
                      const VECTOR3& botPosition)
{
    if (members <= 0 || place < 0 || place >= members) return botPosition;
    int32_t slots = members, slot = place, ring = 1;
    if (members >= 4) {
        if (place < 3) {
            slots = 3;
        } else {
            slots = members - 3;
            slot = place - 3;
            ring = 2;
        }
    }
    const float fov = view.fov_degrees * (kPi / 180.0f);
    const float width = fov / float(slots);
    float angle = width * (float(slot) + 0.5f) - fov * 0.5f;
    angle += g_global_rnd.FloatRand(-kPackSlotJitter * width, kPackSlotJitter * width);
    const float band = params.aggression_range - params.attack_range;
    float radius = params.attack_range + band * kPackRingStep * float(ring);
    radius += g_global_rnd.FloatRand(0.0f, kPackRingSpread * band);
    VECTOR3 point =
        view.position + view.direction * (radius * std::cos(angle)) + view.right * (radius * std::sin(angle));
    PackDropToGround(point);
    return point;
}

bool SidePoint(const VECTOR3& botPosition, const VECTOR3& surround, const PackPlayerView& view,
               const AIAnimalPackParams& params, const AIPathGraph* graph, VECTOR3* out)
{
    const VECTOR3 middle = (botPosition + surround) * 0.5f;
    VECTOR3 away = middle - view.position;
    away.y = 0.0f;
    if (!(mtLengthSq(away) > kPackNoDirectionSq)) return false;
    away = away * ((params.aggression_range + kPackSideBeyond) / mtLength(away));
    VECTOR3 point = view.position + away;
    if (!PackDropToGround(point)) return false;
    if (!PackLineFree(graph, botPosition, point) || !PackLineFree(graph, surround, point)) return false;
    *out = point;
    return true;
}

bool FrontPoint(const VECTOR3& botPosition, const PackPlayerView& view, const AIAnimalPackParams& params,
                const AIPathGraph* graph, VECTOR3* out)
{
    VECTOR3 point = view.position + view.direction * (kPackFrontAhead * params.attack_range);
    if (!PackDropToGround(point)) return false;
    if (!PackLineFree(graph, botPosition, point) || !PackLineFree(graph, view.position, point)) return false;
    const float minimum = kPackFrontMinimum * params.attack_range;
    if (mtDistanceSq(point, view.position) < minimum * minimum) return false;
    *out = point;
    return true;
}

int32_t CirclePoints(const VECTOR3& botPosition, const PackPlayerView& view, const AIAnimalPackParams& params,
                     const AIPathGraph* graph, PackCircle* out)
{
    for (PackCirclePoint& point : *out) point = PackCirclePoint();
    if (!(mtDistanceSq(botPosition, view.position) >= kPackNoDirectionSq)) return -1;
    const float reach = params.aggression_range;
    VECTOR3 side = view.right;
    if (mtDot2D(botPosition - view.position, side) < 0.0f) side = side * -1.0f;
    bool kept[kCirclePoints] = {};
    VECTOR3 candidates[kCirclePoints];
    for (int32_t attempt = 0; attempt < 2; ++attempt, side = side * -1.0f) {
        for (int32_t i = 0; i < kCirclePoints; ++i)
            candidates[i] = view.position + view.direction * (reach * kPackCircleShape[i].ahead) +
                            side * (reach * kPackCircleShape[i].sideways);
        if (PackCircleChain(candidates, view.position, graph, kept)) break;
    }
    int32_t first = -1;
    for (int32_t i = 0; i < kCirclePoints; ++i) {
        if (!kept[i]) continue;
        (*out)[size_t(i)].valid = true;
        (*out)[size_t(i)].position = candidates[i];
        PackDropToGround((*out)[size_t(i)].position);
        if (first < 0) first = i;
    }
    return first;
}

}  // namespace tvk::pack_geometry
