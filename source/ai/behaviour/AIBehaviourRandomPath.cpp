/*
 * Moves a bot about without a path, running one state step per AdvanceTime call. It goes from the
 * start, through a stand where one is needed, to the first movement request and then stays in
 * wandering; the two waiting states hold until the controller's transition is over. Start clears
 * the flags and the two player switches, so SetParam has to come after it. StepStart and
 * StepWander share m_steering for the result of the steering, and the controller carries out the
 * turns and moves.
 */
#include "ai/behaviour/AIBehaviourRandomPath.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIParameterSections.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

using namespace tvk::ai_stream;

namespace random_path {

constexpr int32_t kMovementStand = 0;
constexpr int32_t kMovementWalk = 1;
constexpr int32_t kMovementRun = 2;
constexpr int32_t kStageFallback = 0;
constexpr int32_t kAimNone = 0;
constexpr int32_t kNoDirection = 255;
constexpr uint8_t kNoActionPosition = 255;
constexpr int32_t kNoTransition = -1;
// Outside its zone, the step after every 2 s is skipped.
constexpr float kOutsideSkipTime = 2.0f;
constexpr float kStuckMoveSq = 0.01f;
constexpr float kStuckTime = 0.8f;

// The section's defaults serve a bot whose template has none.
const AIRandomPathParams kDefaultParams;

}  // namespace random_path

AIBehaviourRandomPath::AIBehaviourRandomPath(AI* owner) : AIBehaviour(owner, AIBT_RANDOM_PATH) {}

csControllerActor* AIBehaviourRandomPath::Controller() const
{
    return GetBot() ? GetBot()->GetController() : nullptr;
}

const AIRandomPathParams& AIBehaviourRandomPath::Params() const
{
    return m_params ? *m_params : random_path::kDefaultParams;
}

// A plain yes or no in the section wins over the look-at command; the command counts only where
// the section leaves it unknown.
bool AIBehaviourRandomPath::LooksAtPlayer() const
{
    const AI3Bool look = Params().use_look_at;
    return look == AI3BOOL_TRUE || (look == AI3BOOL_UNKNOWN && m_look_at_player);
}

// The zone is asked for on each call, so a bot that loses its zone is no longer held to one even
// with the flag set.
bool AIBehaviourRandomPath::StaysInZone() const
{
    return (m_flags & kFlagStayInZone) && GetBot() && GetBot()->GetZone();
}

int32_t AIBehaviourRandomPath::StageIndex() const { return StageIndexFromFlags(m_flags, random_path::kStageFallback); }

int32_t AIBehaviourRandomPath::MovementType() const
{
    return (m_flags & kFlagRun) ? random_path::kMovementRun : random_path::kMovementWalk;
}

sChangeStateStruct AIBehaviourRandomPath::Request(int32_t movement, int32_t direction, int32_t turn) const
{
    sChangeStateStruct request;
    request.movementType = movement;
    request.moveDirection = direction;
    request.turn = turn;
    request.stage = StageIndex();
    request.aimType = random_path::kAimNone;
    return request;
}

void AIBehaviourRandomPath::Start(AIBot* bot)
{
    SetStatus(AIBS_INACTIVE);
    if (!bot) {
        // The reset comes before the base Start gets null, while GetBot() still gives the bot
        // being let go.
        if (GetBot()) GetBot()->ResetControllerStates(m_params && LooksAtPlayer(), true);
        AIBehaviour::Start(nullptr);
        return;
    }
    AIBehaviour::Start(bot);
    if (auto* controller = dynamic_cast<csControllerActorAI*>(Controller())) controller->StopLookAtEx();
    // The pool hands the same object to one bot after another, so the last bot's values are wiped
    // here. m_heading is left out because StepStart reads it from the controller.
    m_state = STATE_START;
    m_feedback = AIFM_NONE;
    m_flags = 0;
    SetStatus(AIBS_RUNNING);
    m_last_position = bot->GetPosition();
    m_stuck_time = 0.0f;
    m_free_run_time = 0.0f;
    m_rescan_timer = 0.0f;
    m_turn_rate = 0.0f;
    m_outside_timer = 0.0f;
    m_side_preference = false;
    m_turning_to_goal = false;
    m_look_at_player = false;
    m_flee_player = false;
    m_params = FetchSection(&AIMoodParams::random_path);
}

// A plain value replaces the whole flag word, while a command only switches one thing on. 0x101
// asks for a run inside the zone; for a bot without a zone, 0x1 remains.
void AIBehaviourRandomPath::SetParam(uint32_t value)
{
    if (!IsBehaviourCommand(value)) {
        m_flags = value;
        if (!GetBot() || !GetBot()->GetZone()) m_flags &= ~kFlagStayInZone;
    } else if (value == AIBC_LOOK_AT_PLAYER) {
        m_look_at_player = true;
    } else if (value == AIBC_FLEE_PLAYER) {
        m_flee_player = true;
    }
}

void AIBehaviourRandomPath::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    if (!GetBot() || !Controller() || !GetBot()->GetActor()) return;
    switch (m_state) {
    case STATE_START: StepStart(dt); break;
    case STATE_STAND: StepStand(); break;
    case STATE_WAIT_STAND:
        if (!Controller()->IsPlayingTransition()) m_state = STATE_MOVE;
        break;
    case STATE_MOVE: StepMove(); break;
    case STATE_WAIT_MOVE: StepWaitMove(); break;
    case STATE_WANDER: StepWander(dt); break;
    default: break;
    }
}

// A standing character first turns toward where the steering wants to head: by a turning
// transition when the controller has one (it then starts the walk itself), else at once.
void AIBehaviourRandomPath::StepStart(float dt)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    m_heading = controller->GetYaw();
    controller->SetSpeedKoef(1.0f);
    // A character already on the move keeps its heading and skips the turn.
    if (!controller->IsMoving()) {
        m_steering = Steer(dt);
        if (m_steering.new_heading_set || m_steering.goal_heading != m_steering.new_heading) {
            const VECTOR3 goal = mtGetDirVectorFromYaw(m_steering.goal_heading);
            const VECTOR3 forward = bot->GetDirection();
            VECTOR3 sector_direction;
            int32_t side = 0;
            const uint32_t turn = bot->NeedTransitionAngles() ? DirectionSector6(forward, goal, sector_direction)
                                                              : DirectionSector8(forward, goal, sector_direction, side);
            AIBotFunctions::BotResetTransition(bot);
            const sChangeStateStruct request = Request(MovementType(), 0, int32_t(turn));
            if (controller->GetTransitionAnimationIndex(request) != random_path::kNoTransition) {
                controller->ChangeState(request, false, 0.0f);
                m_state = STATE_WAIT_MOVE;
                return;
            }
            // This turns by the sector's angle and not to the exact goal; the wandering steps
            // steer the rest of the way.
            controller->Turn(controller->GetYaw() + DirectionSectorAngle(turn));
        }
    }
    const sChangeStateStruct walk = Request(MovementType(), 0, 0);
    // With no transition from the present state into the walk or run, the character is first
    // brought to a stand.
    m_state = controller->GetTransitionAnimationIndex(walk) == random_path::kNoTransition ? STATE_STAND : STATE_MOVE;
    if (!LooksAtPlayer()) return;
    const World* world = World::GetWorld();
    auto* ai = dynamic_cast<csControllerActorAI*>(controller);
    if (ControllableObject* player = world ? world->GetLocalPlayer() : nullptr; player && ai) ai->LookAtEx(player);
}

void AIBehaviourRandomPath::StepStand()
{
    const sChangeStateStruct stand = Request(random_path::kMovementStand, random_path::kNoDirection, 0);
    const int32_t result = Controller()->ChangeState(stand, false, 0.0f);
    // Any result but a transition, a refusal included, goes straight on to the move.
    m_state = result == CSRV_TRANSITION ? STATE_WAIT_STAND : STATE_MOVE;
}

// Collision is switched on at once unless a transition plays; in that case StepWaitMove does it at
// the end. After each outcome the action position and the bot's transition are cleared, so that
// neither carries over into the wandering.
void AIBehaviourRandomPath::StepMove()
{
    csControllerActor* controller = Controller();
    const int32_t result = controller->ChangeState(Request(MovementType(), 0, 0), false, 0.0f);
    if (result == CSRV_CHANGED) {
        controller->EnableCollision(true);
        m_state = STATE_WANDER;
    } else if (result == CSRV_TRANSITION) {
        m_state = STATE_WAIT_MOVE;
    } else {
        // Refused: the character stands, and wanders from there.
        controller->EnableCollision(true);
        controller->Stop();
        controller->StopAim();
        controller->ChangeStage(StageIndex());
        controller->ChangeState(Request(random_path::kMovementStand, 0, 0), false, 0.0f);
        m_state = STATE_WANDER;
    }
    controller->SetSwitchStateActionPos(random_path::kNoActionPosition);
    AIBotFunctions::BotResetTransition(GetBot());
}

void AIBehaviourRandomPath::StepWaitMove()
{
    csControllerActor* controller = Controller();
    if (controller->IsPlayingTransition()) return;
    m_state = STATE_WANDER;
    controller->EnableCollision(true);
    // The transition may have turned the character, so its yaw is read again.
    m_heading = controller->GetYaw();
}

void AIBehaviourRandomPath::StepWander(float dt)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    m_steering = Steer(dt);
    if (m_steering.new_heading_set) {
        controller->Turn(m_steering.new_heading);
        // The tilt follows the angle still left to the goal. Wrapping takes the short way round: a
        // yaw of 350 degrees and a goal of 10 give 20, not 340.
        bot->UpdateTilt(-mtWrapAnglePI(controller->GetYaw() - m_steering.goal_heading), dt);
    }
    if (m_steering.outside) {
        m_outside_timer += dt;
        // The turn above has been made by now; the skip drops the speed, the movement request and
        // the stuck test for this one step.
        if (m_outside_timer > random_path::kOutsideSkipTime) {
            m_outside_timer = 0.0f;
            return;
        }
    } else {
        m_outside_timer = 0.0f;
    }
    controller->SetSpeedKoef(m_steering.speed);
    controller->ChangeState(Request(MovementType(), 0, 0), false, 0.0f);
    const VECTOR3 position = bot->GetActor()->GetPosition();
    // The limit is a squared distance, so it means 0.1 m from the last noted position, which stays
    // put until the bot gets that far. At 0.03 m a step the fourth step passes, so a slow walker
    // is not taken for stuck. A bot that stands still with steps of 0.25 s turns round on the
    // fourth, at 1.0 s.
    if (mtDistanceSq(position, m_last_position) < random_path::kStuckMoveSq) {
        m_stuck_time += dt;
        if (m_stuck_time <= random_path::kStuckTime) return;
        const float back = mtWrapAnglePI(m_steering.new_heading + tvk::kPi);
        controller->Turn(back);
        controller->SetSpeedKoef(1.0f);
        // Control then runs on to the lines below, which note the position and clear the timer, so
        // the bot gets a fresh 0.8 s to move off.
        m_heading = back;
    }
    m_last_position = position;
    m_stuck_time = 0.0f;
}

// The order of the fields is the record's format: LoadState reads them back in exactly this order,
// so a change here needs the same change there.
bool AIBehaviourRandomPath::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    if (!WriteInt32(stream, m_state) || !WriteInt32(stream, m_feedback) || !stream.WriteDWord(m_flags) ||
        !WriteVector(stream, m_last_position) || !stream.WriteFloat(m_stuck_time) ||
        !stream.WriteFloat(m_free_run_time))
        return false;
    stream.WriteFlag(m_side_preference);
    stream.WriteFlag(m_turning_to_goal);
    if (!stream.WriteFloat(m_rescan_timer) || !stream.WriteFloat(m_heading)) return false;
    stream.WriteFlag(m_look_at_player);
    stream.WriteFlag(m_flee_player);
    return stream.WriteFloat(m_turn_rate);
}

bool AIBehaviourRandomPath::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    if (!ReadInt32(stream, state)) return false;
    // The value is checked before it reaches m_state, because AdvanceTime does nothing for a state
    // it does not know and the bot would stay idle.
    if (state < STATE_START || state > STATE_WANDER) return false;
    m_state = state;
    bool side = false, turning = false, look = false, flee = false;
    if (!ReadInt32(stream, m_feedback) || !stream.ReadDWord(m_flags) || !ReadVector(stream, m_last_position) ||
        !stream.ReadFloat(m_stuck_time) || !stream.ReadFloat(m_free_run_time) || !stream.ReadFlag(side) ||
        !stream.ReadFlag(turning) || !stream.ReadFloat(m_rescan_timer) || !stream.ReadFloat(m_heading) ||
        !stream.ReadFlag(look) || !stream.ReadFlag(flee) || !stream.ReadFloat(m_turn_rate))
        return false;
    // The four switches are set only once the whole record has been read.
    m_side_preference = side;
    m_turning_to_goal = turning;
    m_look_at_player = look;
    m_flee_player = flee;
    return true;
}
