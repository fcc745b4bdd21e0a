// The siege behaviour's start and its running round the ring.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourSiegeAnimal.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIParameterSections.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "world/World.h"

namespace {

constexpr float kSiegeRayMiss = 1000.0f;
// A siege direction within about 60 degrees of the bot, seen from the target, makes a zone.
constexpr float kZoneCosine = 0.49f;
// Within 0.7 to 1.2 ring radii the bot walks, elsewhere it runs back to the ring.
constexpr float kWalkBandInnerSq = 0.49f;
constexpr float kWalkBandOuterSq = 1.44f;
constexpr float kMaxYawStep = 0.05f;
// Facing farther than this from its heading, a standing bot turns in place first.
constexpr float kTurnInPlace = 0.5f;
constexpr float kViewLookAhead = 2.0f;
constexpr int32_t kSideDraws = 1024;
constexpr int32_t kHalfSideDraws = 512;
constexpr uint8_t kSiegeNoActionPos = 255;

}  // namespace

AIBehaviourSiegeAnimal::Frame AIBehaviourSiegeAnimal::LookAround(const VECTOR3& target) const
{
    Frame frame;
    frame.position = GetBot()->GetPosition();
    frame.target = target;
    frame.distance_sq = mtDistanceSq(frame.position, target);
    frame.radius = GetRingRadius();
    VECTOR3 first, second;
    if (GetOwner()) {
        GetOwner()->Siege_GetVectors(&first, &second, m_side);
        const VECTOR3 u = Normalize(frame.position - target);
        const float a = mtDot(u, first), b = mtDot(u, second);
        if (a > kZoneCosine || b > kZoneCosine) frame.zone = a > b ? kZoneRun : kZoneHurry;
    }
    const float r2 = frame.radius * frame.radius;
    const bool off_ring = frame.distance_sq > kWalkBandOuterSq * r2 || frame.distance_sq < kWalkBandInnerSq * r2;
    frame.rule = off_ring ? kRun : kWalk;
    return frame;
}

float AIBehaviourSiegeAnimal::RayLength(const VECTOR3& from, const VECTOR3& direction) const
{
    const AIPathGraph* graph = GetOwner() ? GetOwner()->GetPathGraph() : nullptr;
    float length = kSiegeRayMiss;
    if (!graph || !graph->FullRayCast2D(from, direction, &length)) return kSiegeRayMiss;
    return length;
}

// The bot runs round with the side that has room: a wall close on the right picks one way, close
// on the left the other, and open ground either way is a coin toss.
void AIBehaviourSiegeAnimal::StepStart(csControllerActor& controller, const Frame& frame)
{
    AIBot* bot = GetBot();
    bot->SetCollision(true, true);
    const AISiegeAnimalParams& params = Params();
    const float yaw = controller.GetYaw();
    if (params.collision_distance > RayLength(frame.position, mtGetDirVectorFromYaw(yaw + tvk::kHalfPi))) {
        m_side = true;
    } else if (params.collision_distance > RayLength(frame.position, mtGetDirVectorFromYaw(yaw - tvk::kHalfPi))) {
        m_side = false;
    } else {
        m_side = g_global_rnd.IntRand(0, kSideDraws) < kHalfSideDraws;
    }
    if (params.use_look_at)
        if (csControllerActorAI* ai = ControllerAI())
            if (TransformObject* target = bot->GetTarget()) ai->LookAtEx(target);
    m_state = STATE_RUNNING;
    m_run_timer = NewRunTime();
}

void AIBehaviourSiegeAnimal::StepRunning(csControllerActor& controller, const Frame& frame, float dt)
{
    controller.SetSpeedKoef(1.0f);
    if (!controller.IsPlayingTransition() && !TurnTowards(controller, frame, dt)) KeepMoving(controller, frame, dt);
    if (AboutToLeaveView(frame.position)) {
        m_state = STATE_START_HALF_TURN;
        return;
    }
    m_run_timer -= dt;
    if (frame.zone == kZoneHurry) m_run_timer -= 2.0f * dt;
    if (m_run_timer <= 0.0f) {
        m_run_timer = NewRunTime();
        if (Params().use_angry_animations) {
            m_state = STATE_STOPPING;
            m_turn_back = false;
        }
    }
    if (controller.IsPlayingTransition()) {
        m_blocked_here = false;
        return;
    }
    CheckObstacle(frame);
}

// Along the ring, pulled back onto it by the distance off it; the turn is limited per step, and a
// standing bot facing well away turns in place with a transition first.
bool AIBehaviourSiegeAnimal::TurnTowards(csControllerActor& controller, const Frame& frame, float dt)
{
    VECTOR3 w = frame.target - frame.position;
    w.y = 0.0f;
    const float dist = mtLength(w);
    mtNormalize2D(w);
    VECTOR3 along(-w.z, 0.0f, w.x);
    if (m_side) along = along * -1.0f;
    VECTOR3 heading = along + w * (dist - frame.radius);
    mtNormalize2D(heading);

    const float yaw = controller.GetYaw();
    const float wanted = mtGetYawFromDirVector(heading);
    const float diff = mtSubAngles(wanted, yaw);
    const float step = std::fmin(Params().turn_speed * dt, kMaxYawStep);
    controller.Turn(std::fabs(diff) <= step ? wanted : yaw + (diff > 0.0f ? step : -step));
    controller.EnableCollision(true);
    controller.SetSwitchStateActionPos(kSiegeNoActionPos);
    if (std::fabs(diff) <= kTurnInPlace || controller.IsMoving()) return false;

    AIBot* bot = GetBot();
    VECTOR3 facing = bot->GetDirection();
    mtNormalize2D(facing);
    VECTOR3 sector_direction;
    int32_t side = 0;
    const int32_t turn = int32_t(bot->NeedTransitionAngles() ? DirectionSector6(facing, heading, sector_direction)
                                                             : DirectionSector8(facing, heading, sector_direction, side));
    AIBotFunctions::BotResetTransition(bot);
    m_hold_timer = 0.0f;
    return controller.ChangeState(Request(frame.rule, 0, turn), false, 0.0f) != CSRV_REFUSED;
}

// A new movement type is kept for one to two seconds before the next change.
void AIBehaviourSiegeAnimal::KeepMoving(csControllerActor& controller, const Frame& frame, float dt)
{
    m_hold_timer -= dt;
    const int32_t wanted = frame.zone == kZoneRun ? kRun : frame.rule;
    if (wanted != m_movement_type && m_hold_timer <= 0.0f) {
        m_movement_type = wanted;
        m_hold_timer = 1.0f + g_global_rnd.FloatRand();
    }
    controller.ChangeState(Request(m_movement_type, 0, 0), false, 0.0f);
}

bool AIBehaviourSiegeAnimal::AboutToLeaveView(const VECTOR3& position) const
{
    const World* world = World::GetWorld();
    const auto* player = dynamic_cast<const BaseActor*>(world ? world->GetLocalPlayer() : nullptr);
    if (!player) return false;
    const VECTOR3 ahead = position + GetBot()->GetDirection() * kViewLookAhead;
    return IsInActorFov(position, *player) && !IsInActorFov(ahead, *player);
}

void AIBehaviourSiegeAnimal::CheckObstacle(const Frame& frame)
{
    VECTOR3 facing = GetBot()->GetDirection();
    mtNormalize2D(facing);
    if (Params().collision_distance > RayLength(frame.position, facing)) {
        m_run_timer = NewRunTime();
        m_state = STATE_STOPPING;
        m_turn_back = true;
        if (m_blocked_here) m_feedback = AIFM_BLOCKED;
        m_blocked_position = frame.position;
        m_blocked_here = true;
        return;
    }
    if (m_blocked_here && mtDistanceSq(frame.position, m_blocked_position) > frame.radius * frame.radius)
        m_blocked_here = false;
}
