/*
 * Walks a bot to a goal by planning a path, handing it to the bot and stepping an inner path
 * behaviour along it. A planning step searches for the path and, the first time, starts the inner
 * behaviour; a following step runs the inner one first and then checks whether the goal has
 * drifted or the bot has arrived. The progress bits remember between steps whether a plan stands
 * and whether the inner behaviour has been started. Parameters are kept here for that start, and
 * Start clears them, so they have to be set after it.
 */
#include "ai/behaviour/AIBehaviourPathDynamic.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/Zone.h"
#include "controllers/ControllerActor.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;

namespace {

constexpr float kDynamicSearchRadius = 0.25f;
constexpr uint8_t kDynamicFindFlags = 1;

}  // namespace

AIBehaviourPathDynamic::AIBehaviourPathDynamic(AI* owner)
    : AIBehaviour(owner, AIBT_PATH_DYNAMIC), m_inner(std::make_unique<AIBehaviourPath>(owner))
{
}

AIBehaviourPathDynamic::~AIBehaviourPathDynamic() = default;

void AIBehaviourPathDynamic::Start(AIBot* bot)
{
    // The inner behaviour is unbound too, or it would stay tied to a bot this one has left.
    if (!bot) {
        m_inner->Start(nullptr);
        AIBehaviour::Start(nullptr);
        SetStatus(AIBS_INACTIVE);
        return;
    }
    AIBehaviour::Start(bot);
    m_arrival_distance_sq = kStartArrivalDistanceSq;
    // Clearing the bits also drops target following and the clear-line demand, and makes the next
    // plan start the inner behaviour afresh.
    m_progress = 0;
    m_state = STATE_PLAN;
    m_path_flags = 0;
    m_float_command = 0;
    m_float_value = 0.0f;
    // Until a goal command comes, the goal is the spot where the bot stands now.
    m_goal = bot->GetPosition();
    SetStatus(AIBS_RUNNING);
}

void AIBehaviourPathDynamic::SetParam(uint32_t value)
{
    if (IsBehaviourCommand(value)) {
        if (value == AIBC_FINISH_IN_SIGHT_ONLY) m_progress |= kProgressNeedClearLine;
        return;
    }
    // The bit is added but not taken away here: a later flag word without it leaves the bot
    // following its target until the next Start.
    if (value & kFlagFollowTarget) m_progress |= kProgressFollowTarget;
    if (m_progress & kProgressInnerStarted) m_inner->SetParam(value);
    m_path_flags = value;
}

void AIBehaviourPathDynamic::SetParamFloat(uint32_t command, float value)
{
    switch (command) {
    // Kept squared to compare with squared distances, so a range of 3 is stored as 9. It is not
    // passed on: the inner behaviour keeps its own arrival distance.
    case AIBC_ARRIVAL_RANGE: m_arrival_distance_sq = value * value; return;
    case AIBC_POINT_X: m_goal.x = value; return;
    case AIBC_POINT_Y: m_goal.y = value; return;
    case AIBC_POINT_Z: m_goal.z = value; return;
    default: break;
    }
    if (m_progress & kProgressInnerStarted) m_inner->SetParamFloat(command, value);
    // Only a plain value waits for the inner behaviour's start; a command that comes before it is lost.
    if (!IsBehaviourCommand(command)) {
        m_float_command = command;
        m_float_value = value;
    }
}

VECTOR3 AIBehaviourPathDynamic::CurrentGoal() const
{
    // A follower without a target falls back to the goal set by commands.
    const TransformObject* target = (m_progress & kProgressFollowTarget) ? GetBot()->GetTarget() : nullptr;
    return target ? target->GetPosition() : m_goal;
}

bool AIBehaviourPathDynamic::Plan(const VECTOR3& goal)
{
    AIBot* bot = GetBot();
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    if (!functions) return false;
    functions->ClearPathgraphWeights();
    auto result = std::make_unique<AIPathResult>();
    const VECTOR3 from = bot->GetPosition();
    const float snap = bot->GetSafeRadius();
    int code = 0;
    // Avoid zones take precedence over the bot's own zone: with the flag set, the search is not
    // given that zone.
    if (m_path_flags & AIBehaviourPath::kFlagAvoidZones) {
        code = functions->FindPathAvoidZones(from, goal, kDynamicSearchRadius, *result, snap, kDynamicFindFlags,
                                             GetOwner() ? &GetOwner()->AvoidZones() : nullptr);
    } else if (const AIZone* zone = bot->GetZone()) {
        code = functions->FindPathInZone(from, goal, kDynamicSearchRadius, zone, *result, snap, kDynamicFindFlags);
    } else {
        code = functions->FindPath(from, goal, kDynamicSearchRadius, *result, snap, kDynamicFindFlags);
    }
    // A path without nodes leads nowhere: it fails like a search that found none.
    if (code != 0 || result->nodes.GetCount() == 0) return false;
    // Ownership leaves the unique_ptr only after a successful search; on the failure return above,
    // the new result is freed and the bot's path is untouched.
    bot->SetPath(result.release(), true);
    m_inner->SetParam(AIBC_NEW_PATH);
    m_progress |= kProgressPlanned;
    m_planned_goal = goal;
    return true;
}

// Runs once after Start, with a path already on the bot. The kept flag word and float go in
// between the inner Start and its first step, so that this step already works with them.
void AIBehaviourPathDynamic::StartInner(float dt)
{
    m_inner->Start(GetBot());
    m_inner->SetParam(m_path_flags);
    m_inner->SetParamFloat(m_float_command, m_float_value);
    m_inner->AdvanceTime(dt);
    m_progress |= kProgressInnerStarted;
}

bool AIBehaviourPathDynamic::LineToGoalBlocked(const VECTOR3& from, const VECTOR3& goal) const
{
    const AIPathFunctions* functions = AIPathFunctions::GetInstance();
    const AIPathGraph* graph = functions ? functions->GetPathGraph() : nullptr;
    // Without a path graph the line counts as clear, so the clear-line demand cannot hold up the
    // arrival.
    return graph && graph->FullLineTest2D(from, goal);
}

void AIBehaviourPathDynamic::Follow(float dt, const VECTOR3& goal)
{
    m_inner->AdvanceTime(dt);
    AIBot* bot = GetBot();
    if (!bot) return;  // the inner behaviour finished and unbound this one
    csControllerActor* controller = bot->GetController();
    if (!controller || controller->IsPlayingSpecial()) return;
    // While the inner behaviour is still getting the bot under way, neither a drifted goal nor an
    // arrival is acted on.
    switch (m_inner->GetState()) {
    case AIBehaviourPath::STATE_START:
    case AIBehaviourPath::STATE_FIRST_TARGET:
    case AIBehaviourPath::STATE_MATCH_STAGE:
    case AIBehaviourPath::STATE_START_TRANSITION:
    case AIBehaviourPath::STATE_PLAY_TRANSITION: return;
    default: break;
    }
    // Measured from the planned goal, not from the last step's, so slow drift adds up: 1.5 m gives
    // 2.25 and keeps the plan, 2.1 m gives 4.41 and plans again in the next step.
    if (mtDistanceSq(goal, m_planned_goal) > kReplanDistanceSq) {
        m_progress &= uint8_t(~kProgressPlanned);
        m_state = STATE_PLAN;
        return;
    }
    // A transition holds back the arrival but not the new plan above.
    if (controller->IsPlayingTransition()) return;
    const VECTOR3 position = bot->GetPosition();
    if (mtDistanceSq(position, goal) >= m_arrival_distance_sq) return;
    if ((m_progress & kProgressNeedClearLine) && LineToGoalBlocked(position, goal)) return;
    m_state = STATE_ARRIVED;
    SetStatus(AIBS_DONE);
}

// The elapsed time stays as `Start` left it: the inner behaviour keeps the time of the walk.
void AIBehaviourPathDynamic::AdvanceTime(float dt)
{
    if (!GetBot()) return;
    const VECTOR3 goal = CurrentGoal();
    switch (m_state) {
    case STATE_PLAN:
        if (!(m_progress & kProgressPlanned) && !Plan(goal)) {
            // The failed status is set by the next step, through STATE_FAILED.
            m_state = STATE_FAILED;
            return;
        }
        // After a new plan the running inner behaviour is not restarted; it was told of the path
        // in Plan and moves on with the next following step.
        if (!(m_progress & kProgressInnerStarted)) StartInner(dt);
        m_state = STATE_FOLLOW;
        break;
    case STATE_FOLLOW: Follow(dt, goal); break;
    case STATE_ARRIVED: SetStatus(AIBS_DONE); break;
    case STATE_FAILED: SetStatus(AIBS_FAILED); break;
    default: break;
    }
}

bool AIBehaviourPathDynamic::SaveState(scStream& stream)
{
    return WriteInt32(stream, m_state) && stream.WriteByte(m_progress) && stream.WriteFloat(m_arrival_distance_sq) &&
           WriteVector(stream, m_planned_goal) && WriteVector(stream, m_goal) && stream.WriteDWord(m_path_flags) &&
           stream.WriteDWord(m_float_command) && stream.WriteFloat(m_float_value) && m_inner->SaveState(stream);
}

// The inner behaviour is bound as the progress says before its record is read: a started one takes
// its path and parameters from its `Start`, as any behaviour the bot binds before loading it.
bool AIBehaviourPathDynamic::LoadState(scStream& stream)
{
    // State and progress are read into locals, so a bad state leaves the members unchanged; a
    // failure further down leaves them partly loaded.
    int32_t state = 0;
    uint8_t progress = 0;
    if (!ReadInt32(stream, state) || !ReadUInt8(stream, progress)) return false;
    if (state < STATE_PLAN || state > STATE_FAILED) return false;
    m_state = state;
    m_progress = progress;
    if (!stream.ReadFloat(m_arrival_distance_sq) || !ReadVector(stream, m_planned_goal) ||
        !ReadVector(stream, m_goal) || !stream.ReadDWord(m_path_flags) || !stream.ReadDWord(m_float_command) ||
        !stream.ReadFloat(m_float_value))
        return false;
    const bool started = (m_progress & kProgressInnerStarted) && GetBot();
    // An inner behaviour already bound to this bot is not started again.
    if (started && m_inner->GetBot() != GetBot()) {
        m_inner->Start(GetBot());
    } else if (!started && m_inner->GetBot()) {
        m_inner->Start(nullptr);
    }
    return m_inner->LoadState(stream);
}
