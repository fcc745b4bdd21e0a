// The AI entities' action-point searches: the best free point of a usage to attack from, and the
// best reachable one to escape to.
#include <algorithm>
#include <cstdio>

#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/Zone.h"
#include "world/WorldSeam.h"

namespace {

// How much the target's nearness outweighs the attacker's own way to the point.
constexpr float kAttackTargetWeight = 10.0f;
// Escape scores: the distance (squared) up to which nearness counts, and the weight of the
// direction; a search for the nearest escape counts nearness over a wider range and the direction
// less.
constexpr float kEscapeNearReach = 900.0f;
constexpr float kEscapeDirectionWeight = 10000.0f;
constexpr float kNearestEscapeReach = 9000.0f;
constexpr float kNearestEscapeDirectionWeight = 100.0f;
// The sorted candidates are tried in this many interleaved runs: 0, 5, 10, ..., then 1, 6, 11, ...
constexpr size_t kEscapeRuns = 5;
// The path search of an escape: its radius round the goal, the clearance, the mode.
constexpr float kEscapePathRadius = 0.5f;
constexpr float kEscapeSafeRadius = 0.75f;
constexpr uint8_t kEscapePathMode = 1;

void PrintUnreachableEscape(const AIActionPoint& point, const VECTOR3& from)
{
    const VECTOR3 to = point.GetPosition();
    char line[256];
    std::snprintf(line, sizeof line, "%sError: cannot find path to escape action point (ID=%u)!", "#800",
                  point.GetID());
    tvk::GameFlowSeam::Get().ConsolePrint(line);
    std::snprintf(line, sizeof line, "         [%.2f,%.2f,%.2f] -> [%.2f,%.2f,%.2f]", double(from.x), double(from.y),
                  double(from.z), double(to.x), double(to.y), double(to.z));
    tvk::GameFlowSeam::Get().ConsolePrint(line);
}

bool EscapeReachable(AIPathFunctions& paths, const VECTOR3& from, const AIActionPoint& point)
{
    paths.ClearPathgraphWeights();
    AIPathResult result;
    const int status =
        paths.FindPath(from, point.GetPosition(), kEscapePathRadius, result, kEscapeSafeRadius, kEscapePathMode);
    return status == AIPFR_OK && result.result == AIPFR_OK;
}

}  // namespace

void AIEntitiesFunctions::ActionPointCandidates(const AIZone* zone, int32_t usage,
                                                std::vector<AIActionPoint*>* out) const
{
    for (AIActionPoint* point : m_action_points) {
        if (!point->getEnabled() || point->GetUsage() != usage || !point->IsFree() || point->GetLockCount() != 0)
            continue;
        if (zone && !zone->PointInZone(point->GetPosition())) continue;
        out->push_back(point);
    }
}

AIActionPoint* AIEntitiesFunctions::GetBestAttackingActionPoint(const VECTOR3& from, const VECTOR3& target,
                                                                const AIZone* zone, int32_t usage)
{
    std::vector<AIActionPoint*> candidates;
    ActionPointCandidates(zone, usage, &candidates);
    AIActionPoint* best = nullptr;
    float lowest = 0.0f;
    for (AIActionPoint* point : candidates) {
        const VECTOR3 at = point->GetPosition();
        const float score = kAttackTargetWeight * mtDistanceSq(at, target) + mtDistanceSq(at, from);
        if (!best || score < lowest) {
            best = point;
            lowest = score;
        }
    }
    return best;
}

AIActionPoint* AIEntitiesFunctions::GetBestEscapeActionPoint(const VECTOR3& from, const VECTOR3& threat,
                                                             const AIZone* zone, int32_t usage, bool nearest,
                                                             const VECTOR3& facing)
{
    std::vector<AIActionPoint*> candidates;
    ActionPointCandidates(zone, usage, &candidates);
    if (candidates.size() <= 1) return candidates.empty() ? nullptr : candidates[0];

    const float reach = nearest ? kNearestEscapeReach : kEscapeNearReach;
    const float weight = nearest ? kNearestEscapeDirectionWeight : kEscapeDirectionWeight;
    // A threat standing on the bot gives no direction: the bot escapes the way it faces.
    VECTOR3 to_threat = Normalize(threat - from);
    if (!(mtLengthSq(to_threat) > 0.0f)) to_threat = Normalize(facing) * -1.0f;
    struct Scored {
        AIActionPoint* point;
        float score;
    };
    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    for (AIActionPoint* point : candidates) {
        const VECTOR3 at = point->GetPosition();
        const float near = std::min(mtDistanceSq(at, from), reach);
        const float away = 0.5f - 0.5f * mtDot(Normalize(at - from), to_threat);
        scored.push_back({point, away * weight + (reach - near)});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });

    AIPathFunctions* paths = AIPathFunctions::GetInstance();
    if (!paths) return nullptr;
    for (size_t run = 0; run < kEscapeRuns; ++run) {
        for (size_t i = run; i < scored.size(); i += kEscapeRuns) {
            if (EscapeReachable(*paths, from, *scored[i].point)) return scored[i].point;
            PrintUnreachableEscape(*scored[i].point, from);
        }
    }
    return nullptr;
}
