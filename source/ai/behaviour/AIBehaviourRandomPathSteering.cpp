// The random path's steering: the fan of 24 rays round the character's yaw, the speed it allows,
// the side it turns to round an obstacle or toward where it wants to head, the smoothed heading,
// and the rescan of a bot boxed in.
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourRandomPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIParameterSections.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/Zone.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace random_path_steering {

constexpr float kRayStep = tvk::kPi / 12.0f;  // 15 degrees between neighbouring rays
constexpr int kRaysThatClose = 13;
constexpr int kFrontRays = 3;
constexpr float kReachFactor = 1.5f;
constexpr float kFarNear = 5.0f;
constexpr float kNearMargin = 0.1f;
constexpr float kOutsideReach = 3.0f;
constexpr float kNoRayHit = 1000.0f;
constexpr float kSpeedRate = 0.5f;
constexpr float kShortFront = 2.0f;
constexpr float kShortFrontFloor = 0.4f;
constexpr float kFrontFloor = 0.7f;
constexpr float kFreeRunBeforeGoal = 1.5f;
constexpr float kGoalTolerance = 0.3f;
constexpr float kTurnRateDamping = 0.9f;
constexpr float kTurnRateChange = 0.3f;
constexpr float kOutsideTurnRate = 14.0f;
constexpr float kRescanMargin = 0.01f;
constexpr float kBoxedIn = 0.5f;
constexpr float kRescanWait = 1.0f;
// Below this squared length a vector from one point to another has no direction.
constexpr float kNoDirectionSq = 0.001f;

const AIPathGraph* Graph()
{
    const AIPathFunctions* functions = AIPathFunctions::GetInstance();
    return functions ? functions->GetPathGraph() : nullptr;
}

float Longest(float a, float b, float c) { return std::max(a, std::max(b, c)); }

// The yaw of the flat vector; false (the heading untouched) when it is too short to have one.
bool YawOf(VECTOR3 v, float& yaw)
{
    v.y = 0.0f;
    if (!(v.x * v.x + v.z * v.z >= kNoDirectionSq)) return false;
    yaw = mtGetYawFromDirVector(v);
    return true;
}

}  // namespace random_path_steering

namespace rps = random_path_steering;

float AIBehaviourRandomPath::CastRay(const Fan& fan, int ray, float reach, bool bots) const
{
    const AIBot* bot = GetBot();
    const VECTOR3 origin = bot->GetPosition();
    const VECTOR3 direction = mtGetDirVectorFromYaw(fan.yaw[ray]);
    float length = rps::kNoRayHit;
    const AIPathFunctions* functions = AIPathFunctions::GetInstance();
    if (bots && functions) {
        functions->FullRaycast2DBots(origin, direction, bot->GetIndex(), length, true);
    } else if (const AIPathGraph* graph = rps::Graph()) {
        graph->FullRayCast2D(origin, direction, &length);
    }
    // A ray that leaves the zone nowhere ahead (a bot outside, looking away) has no length in it.
    if (StaysInZone()) {
        float border = 0.0f;
        const bool crosses = bot->GetZone()->TestOuterIntersection2D(&origin, &direction, &border);
        length = crosses ? std::min(length, border) : 0.0f;
    }
    return std::min(length, reach);
}

// Rays alternate between the two sides; a short ray near the front closes its side until both are
// closed with nothing free found, and the scan ends at the first free way from the third ray on.
int AIBehaviourRandomPath::ScanFan(Fan& fan, float collision, float reach, float near) const
{
    // No bot moves between the rays of one fan.
    const AIPathFunctions::BotPositionsHold still(AIPathFunctions::GetInstance());
    bool open[2] = {true, true};
    int best = 0;
    float best_length = -1.0f;
    for (int ray = 0; ray < kRays; ++ray) {
        if (!open[0] && !open[1] && best_length < collision) open[0] = open[1] = true;
        const int side = ray & 1;
        if (open[side]) {
            const float length = CastRay(fan, ray, reach, ray < rps::kFrontRays && !m_turning_to_goal);
            fan.length[ray] = length;
            if (ray < rps::kRaysThatClose && length < near) open[side] = false;
            if (length > best_length) {
                best = ray;
                best_length = length;
            }
        }
        if (ray >= 2 && best_length > collision) break;
    }
    return best;
}

bool AIBehaviourRandomPath::GoalHeading(bool outside, float yaw, float& heading) const
{
    const AIBot* bot = GetBot();
    const VECTOR3 position = bot->GetPosition();
    heading = yaw;
    if (outside) {
        rps::YawOf(bot->GetZone()->GetPosition() - position, heading);
        return true;
    }
    if (!m_flee_player) return false;
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) return false;
    const float avoid = Params().avoid_player_distance;
    if (!(mtDistanceSq(player->GetPosition(), position) < avoid * avoid)) return false;
    rps::YawOf(position - player->GetPosition(), heading);
    return true;
}

// After a while of free running the bot turns toward its goal heading by one of the two rays beside
// the front, round the side it prefers; an obstacle in the way ends the turn and changes sides.
int AIBehaviourRandomPath::ChooseSide(const Fan& fan, int best, float collision, bool hasGoal, float goal,
                                      float yaw, float dt)
{
    const float* length = fan.length;
    const bool blocked = length[best] <= collision || best > 2 || length[0] <= collision ||
                         (length[1] <= collision && length[2] <= collision);
    if (blocked) {
        m_free_run_time = 0.0f;
        if (m_turning_to_goal) m_side_preference = !m_side_preference;
        m_turning_to_goal = false;
        return best;
    }
    m_free_run_time += dt;
    const float delta = mtWrapAnglePI(goal - yaw);
    if (!(m_free_run_time > rps::kFreeRunBeforeGoal && hasGoal && std::fabs(delta) > rps::kGoalTolerance)) {
        m_turning_to_goal = false;
        return best;
    }
    const bool free1 = length[1] >= collision, free2 = length[2] >= collision;
    int chosen = 0;
    if (free1 && !free2) {
        chosen = 1;
        if (delta > 0.0f) m_side_preference = true;
    } else if (!free1) {
        chosen = 2;
        if (delta < 0.0f) m_side_preference = true;
    } else if (!m_side_preference) {
        chosen = delta >= 0.0f ? 2 : 1;
    } else {
        chosen = delta <= 0.0f ? 2 : 1;
    }
    const float step = Params().turn_speed * dt;
    if (delta + step > tvk::kPi || delta - step < -tvk::kPi) m_side_preference = false;
    m_turning_to_goal = true;
    return chosen;
}

// The heading steps toward the chosen ray at a rate that changes little from step to step (fast
// outside the zone), and the new heading is the mean of the last one and that step.
float AIBehaviourRandomPath::TurnTo(const Fan& fan, int chosen, bool outside, float yaw, float dt, bool& set)
{
    if (chosen == 0) {
        m_turn_rate *= rps::kTurnRateDamping;
        set = false;
        return yaw;
    }
    const float target = fan.yaw[chosen];
    float rate = 0.0f;
    if (!outside) {
        rate = target < yaw ? -Params().turn_speed : Params().turn_speed;
        rate = std::clamp(rate, m_turn_rate - rps::kTurnRateChange, m_turn_rate + rps::kTurnRateChange);
    } else {
        rate = target < yaw ? -rps::kOutsideTurnRate : rps::kOutsideTurnRate;
    }
    m_turn_rate = rate;
    float step = yaw + rate * dt;
    if ((step - target) * (yaw - target) < 0.0f) step = target;
    if (std::fabs(step - m_heading) >= tvk::kPi) step += step > m_heading ? -2.0f * tvk::kPi : 2.0f * tvk::kPi;
    const float heading = mtWrapAnglePI(0.5f * (m_heading + step));
    m_heading = mtWrapAnglePI(step);
    set = true;
    return heading;
}

void AIBehaviourRandomPath::RescanBoxedIn(Fan& fan, float reach, float dt, float& heading, bool& set)
{
    m_rescan_timer = std::max(m_rescan_timer - dt, 0.0f);
    const auto boxed = [&] {
        return rps::Longest(fan.length[0], fan.length[1], fan.length[2]) < rps::kBoxedIn;
    };
    if (m_rescan_timer > rps::kRescanMargin || !boxed()) return;
    const AIPathGraph* graph = rps::Graph();
    const VECTOR3 origin = GetBot()->GetPosition();
    for (int ray = 0; ray < kRays; ++ray) {
        float length = rps::kNoRayHit;
        if (graph) graph->FullRayCast2D(origin, mtGetDirVectorFromYaw(fan.yaw[ray]), &length);
        fan.length[ray] = std::min(length, reach);
    }
    if (!boxed()) return;
    const int longest = int(std::max_element(fan.length, fan.length + kRays) - fan.length);
    heading = mtWrapAnglePI(fan.yaw[longest]);
    set = true;
    m_rescan_timer = rps::kRescanWait;
}

bool AIBehaviourRandomPath::GoalRay(Fan& fan, float collision, float reach, float goal, float& yaw) const
{
    int nearest = -1;
    float nearest_angle = 0.0f;
    const AIPathFunctions::BotPositionsHold still(AIPathFunctions::GetInstance());
    for (int ray = 0; ray < kRays; ++ray) {
        if (fan.length[ray] < 0.0f)
            fan.length[ray] = CastRay(fan, ray, reach, ray < rps::kFrontRays && !m_turning_to_goal);
        if (!(fan.length[ray] >= collision)) continue;
        const float angle = std::fabs(mtWrapAnglePI(fan.yaw[ray] - goal));
        if (nearest < 0 || angle < nearest_angle) {
            nearest = ray;
            nearest_angle = angle;
        }
    }
    if (nearest < 0) return false;
    yaw = mtWrapAnglePI(fan.yaw[nearest]);
    return true;
}

AIBehaviourRandomPath::Steering AIBehaviourRandomPath::Steer(float dt)
{
    const BaseActor* actor = GetBot()->GetActor();
    const float yaw = actor->GetYaw();
    float collision = Params().collision_distance;
    float reach = rps::kReachFactor * collision;
    const float near = reach > rps::kFarNear ? rps::kFarNear : reach - rps::kNearMargin;
    Steering out;
    if (StaysInZone() && !GetBot()->GetZone()->PointInZone(actor->GetPosition() + actor->GetDirection())) {
        out.outside = true;
        collision = reach = rps::kOutsideReach;
    }

    Fan fan;
    for (int ray = 0; ray < kRays; ++ray) {
        // Ray 2k is k steps to the positive side, ray 2k + 1 is k + 1 steps to the other.
        const int steps = (ray & 1) ? -(ray / 2 + 1) : ray / 2;
        fan.yaw[ray] = yaw + float(steps) * rps::kRayStep;
        fan.length[ray] = -1.0f;
    }
    int best = ScanFan(fan, collision, reach, near);

    const float front = rps::Longest(fan.length[0], fan.length[1], fan.length[2]);
    const float floor = front < rps::kShortFront ? rps::kShortFrontFloor : rps::kFrontFloor;
    const float change = rps::kSpeedRate * dt;
    out.speed = Controller()->GetSpeedKoef();
    if (front >= collision) {
        out.speed = std::min(out.speed + change, 1.0f);
    } else if (out.speed - change >= floor) {
        out.speed -= change;
    }

    // A free front with a short ray beside it: lean away from that side.
    if (best == 0 && fan.length[0] > collision) {
        if (fan.length[1] < near) best = 2;
        if (fan.length[2] < near) best = 1;
    }

    float goal = yaw;
    const bool has_goal = GoalHeading(out.outside, yaw, goal);
    const int chosen = ChooseSide(fan, best, collision, has_goal, goal, yaw, dt);
    out.new_heading = TurnTo(fan, chosen, out.outside, yaw, dt, out.new_heading_set);
    RescanBoxedIn(fan, reach, dt, out.new_heading, out.new_heading_set);

    if (!has_goal || !GoalRay(fan, collision, reach, goal, out.goal_heading))
        out.goal_heading = has_goal || chosen == 0 ? out.new_heading : mtWrapAnglePI(fan.yaw[chosen]);
    if (out.new_heading_set) out.turn_side = mtWrapAnglePI(out.new_heading - yaw) >= 0.0f ? 1 : -1;
    return out;
}
