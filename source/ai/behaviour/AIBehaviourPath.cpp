/*
 * Walks a bot along the path it holds, handling one state in each AdvanceTime() call. Start()
 * takes the path and SetParam() then sets the flags that steer stage, gait and speed. StepStart()
 * prepares the speeds and the first target, then goes straight to walking or through the
 * transition states, which play a starting animation and correct its turn to the exact yaw. The
 * end runs through stopping, waiting for the stop and finished, where the bot is told to drop the
 * behaviour. The bot holds the path, so m_path must be read again whenever the bot gets a new one.
 */
#include "ai/behaviour/AIBehaviourPath.h"

#include <algorithm>
#include <memory>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;

namespace {

constexpr uint32_t kBit31 = 0x80000000u;
// The bits command 0x80000020 replaces: run, the five stage bits and slow.
constexpr uint32_t kDefaultMovementBits = 0x1671;
constexpr float kSlowFactor = 0.4f;
constexpr float kStartTurnRate = 0.01f;
// Compared with a squared distance, so this means 0.5 units.
constexpr float kAtTargetSq = 0.25f;
constexpr int kTransitionTries = 4;
constexpr int kSelectionsAfterTransition = 8;
// The wander table: odd entries in 0..0.3, even ones 0.3 higher than 0.7.
constexpr float kWanderSpread = 0.3f;
constexpr float kWanderHigh = 0.7f;
constexpr float kWanderPhases = 15.0f;
constexpr uint8_t kNoStateField = 255;
constexpr int32_t kAimOn = 1;


// Height is dropped, so the result is horizontal. Points less than 0.001 apart give the fallback,
// which avoids dividing by a length near zero.
VECTOR3 FlatDirection(const VECTOR3& from, const VECTOR3& to, const VECTOR3& fallback)
{
    VECTOR3 d = to - from;
    d.y = 0.0f;
    const float length = mtLength(d);
    constexpr float kShortest = 0.001f;
    return length < kShortest ? fallback : d * (1.0f / length);
}

}  // namespace

// Gives each behaviour its own random wander pattern. Entry 16 repeats entry 0, so the table
// closes on itself without a jump, and the starting phase lies between 0 and 0.3 * 15 = 4.5.
AIBehaviourPath::AIBehaviourPath(AI* owner) : AIBehaviour(owner, AIBT_PATH)
{
    for (int i = 0; i < 16; ++i) {
        const float r = g_global_rnd.UnitRand() * kWanderSpread;
        m_wander_table[i] = (i & 1) ? r : r + kWanderHigh;
    }
    m_wander_table[16] = m_wander_table[0];
    m_wander_phase = g_global_rnd.UnitRand() * kWanderSpread * kWanderPhases;
}

csControllerActor* AIBehaviourPath::Controller() const { return GetBot() ? GetBot()->GetController() : nullptr; }

csControllerActorAI* AIBehaviourPath::ControllerAI() const
{
    return GetBot() ? GetBot()->GetControllerAI() : nullptr;
}

// The steps ask for Node(NodeCount() - 1), which on an empty path would be node -1, so they depend
// on this test.
bool AIBehaviourPath::HasUsablePath() const { return m_path && m_path->nodes.GetCount() > 0; }

// A null bot unbinds: the controller states are reset before the base class lets go of the old
// bot, and the path pointer is dropped because the path is not owned here. With a bot the flags
// return to 0, so SetParam() has to come after this call.
void AIBehaviourPath::Start(AIBot* bot)
{
    SetStatus(AIBS_INACTIVE);
    if (!bot) {
        if (GetBot()) GetBot()->ResetControllerStates(false, true);
        AIBehaviour::Start(nullptr);
        m_path = nullptr;
        return;
    }
    AIBehaviour::Start(bot);
    if (csControllerActorAI* controller = ControllerAI()) controller->StopLookAtEx();
    m_path = bot->GetPath();
    // A path without nodes has no end to walk to: it counts as none.
    m_state = HasUsablePath() ? STATE_START : STATE_STOPPING;
    m_mode = 0;
    m_feedback = AIFM_NONE;
    m_flags = 0;
    SetStatus(AIBS_RUNNING);
    m_arrival_distance = kStartArrivalDistance;
    m_stuck_position = bot->GetPosition();
    m_stuck_timer = 0.0f;
    m_yaw_step = 0.0f;
    m_avoid_offset = 0.0f;
    m_turning_in_transition = false;
    m_replans = 0;
    m_speed_factor = 1.0f;
    m_params = FetchSection(&AIMoodParams::path);
}

int32_t AIBehaviourPath::StageIndex() const
{
    return StageIndexFromFlags(m_flags, AlertBand(GetBot() ? GetBot()->GetAlert() : 0.0f));
}

int32_t AIBehaviourPath::MovementType() const
{
    // Phases win over run. Slow is not looked at here: it counts as walking and takes effect in
    // BaseSpeed().
    if (m_flags & kFlagPhases) return kMovementPhases;
    return (m_flags & kFlagRun) ? kMovementRun : kMovementWalk;
}

void AIBehaviourPath::SetParam(uint32_t value)
{
    AIBot* bot = GetBot();
    if (!(value & kBit31)) {
        // Phases exclude run and slow. If the controller has no phases for the stage, the flag is
        // dropped and run takes its place, unless the caller also gave run or slow as the gait to
        // fall back on.
        if (value & kFlagPhases) {
            const csControllerActor* controller = Controller();
            if (controller && controller->MovementPhasesAvailable(StageIndex())) {
                value &= ~(kFlagRun | kFlagSlow);
            } else {
                value &= ~kFlagPhases;
                if (!(value & (kFlagRun | kFlagSlow))) value |= kFlagRun;
            }
        }
        m_flags = value;
        // Shooting needs a target and the animation point flag needs a looping point, so the flags
        // are dropped here when those are absent. Both are checked when the word arrives, not
        // again as the target or point changes.
        if (!bot || !bot->GetTarget()) m_flags &= ~kFlagShoot;
        AIAnimationPoint* point = bot ? bot->GetAnimationPoint() : nullptr;
        if (!point || !point->GetLoop()) m_flags &= ~kFlagAnimationPoint;
        return;
    }
    if (value == AIBC_NEW_PATH && bot) {
        // The bot freed the path this behaviour held: only the bot's new one is read, and a
        // behaviour that started without a path stops as it would have.
        m_flags |= kFlagKeepSideOffsets;
        m_path = m_path ? bot->GetPath() : nullptr;
        m_state = HasUsablePath() ? STATE_START : STATE_STOPPING;
    }
}

void AIBehaviourPath::SetParamFloat(uint32_t command, float value)
{
    if (command == AIBC_ARRIVAL_DISTANCE) m_arrival_distance = value;
}

void AIBehaviourPath::SetParamInt(uint32_t command, uint32_t value)
{
    // Bits outside the mask survive. With flags 0x2001 and value 0x1000, the mask 0x1671 clears
    // bit 0, leaving 0x2000, and the result is 0x3000.
    if (command == AIBC_DEFAULT_MOVEMENT_AND_STAGE) m_flags = value | (m_flags & ~kDefaultMovementBits);
}

// Reading takes the message: a second call answers AIFM_NONE until a step sets a new one.
AIFeedbackMessage AIBehaviourPath::GetFeedback()
{
    const auto feedback = AIFeedbackMessage(m_feedback);
    m_feedback = AIFM_NONE;
    return feedback;
}

float AIBehaviourPath::BaseSpeed() const
{
    const csControllerActor* controller = Controller();
    float speed = controller ? controller->GetMaxVelocity(StageIndex()) : 0.0f;
    if (m_params) {
        // The minimum is applied last, so it wins if the two limits cross. Slow comes after both
        // and may go below the minimum: a limited speed of 2.0 becomes 0.8.
        if (speed > m_params->move_speed_max) speed = m_params->move_speed_max;
        if (speed < m_params->move_speed_min) speed = m_params->move_speed_min;
    }
    if (m_flags & kFlagSlow) speed *= kSlowFactor;
    return speed;
}

// Searches again from the bot's position to the last node of the present path. True means the new
// path is in place with a target chosen; on false the old path and target stay as they were.
bool AIBehaviourPath::Replan(bool fromCheck)
{
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    AIBot* bot = GetBot();
    if (!functions || !bot || !HasUsablePath()) return false;
    const VECTOR3 goal = Node(NodeCount() - 1);
    functions->UpdatePathgraphWeights(-1);
    auto result = std::make_unique<AIPathResult>();
    constexpr float kSearchRadius = 0.25f, kSnap = 0.75f;
    // FindPath() answers 0 on success. A result without nodes is turned down as well, since the
    // walk needs an end node; the unique_ptr then frees it.
    if (functions->FindPath(bot->GetPosition(), goal, kSearchRadius, *result, kSnap, 1) != 0 ||
        result->nodes.GetCount() == 0)
        return false;
    // Ownership passes to the bot, and m_path is read back because the old pointer must not be
    // used after this. Node and look-ahead are indices into the old path, so they are reset before
    // SelectTarget() runs.
    bot->SetPath(result.release(), false);
    m_path = bot->GetPath();
    m_node = 0;
    m_look_ahead = kSearch;
    const Selection selection = SelectTarget();
    m_target = m_selected = selection.point;
    m_target_is_last = selection.last;
    m_reselect_timer = kSelectInterval;
    m_stuck_timer = 0.0f;
    if (fromCheck) m_ray_timer = kRayInterval;
    return true;
}

void AIBehaviourPath::ResetTransition() const
{
    if (GetBot()) GetBot()->SetTransition(-1, -1);
}

void AIBehaviourPath::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    if (!bot || !controller) return;
    // Without a path there is nothing to walk, but the stop still runs: the behaviour finishes.
    const bool stopping = m_state >= STATE_STOPPING && m_state <= STATE_FINISHED;
    // The range test above needs the stopping, wait-stop and finished states to stay next to each
    // other in the enum.
    if (!HasUsablePath() && !stopping) return;
    m_request = sChangeStateStruct();
    if (HasUsablePath()) {
        AIPathFunctions* functions = AIPathFunctions::GetInstance();
        // A failed replan is ignored and the bot walks on along the old path. In the final
        // approach no replan is made.
        if (functions && functions->IsDynamicChange() && !(m_mode & kModeFinalApproach)) Replan(false);
    }
    // The setting has three values: unknown leaves the look-at alone, false ends it in every step,
    // and otherwise the bot looks at its target if it has one.
    if (m_params && m_params->use_look_at != AI3BOOL_UNKNOWN) {
        if (csControllerActorAI* ai = ControllerAI()) {
            if (m_params->use_look_at == AI3BOOL_FALSE) {
                ai->StopLookAtEx();
            } else if (TransformObject* target = bot->GetTarget()) {
                ai->LookAtEx(target);
            }
        }
    }
    switch (m_state) {
    case STATE_START: StepStart(); break;
    case STATE_MOVING: StepMoving(dt); break;
    case STATE_STOPPING:
        controller->Stop();
        m_state = STATE_WAIT_STOP;
        break;
    case STATE_WAIT_STOP:
        if (controller->IsPlayingTransition()) break;
        // A status other than running was set elsewhere and is kept, so the stop does not turn it
        // into a success.
        if (GetStatus() == AIBS_RUNNING) SetStatus(AIBS_DONE);
        m_feedback = AIFM_FINISHED;
        m_state = STATE_FINISHED;
        break;
    case STATE_FINISHED:
        controller->Stop();
        m_feedback = AIFM_FINISHED;
        // Keep this the last action of the state: it takes the behaviour off the bot, which the
        // lines before it still use.
        bot->SetBehaviour(nullptr, 0);
        break;
    case STATE_FIRST_TARGET: StepFirstTarget(); break;
    case STATE_MATCH_STAGE: StepMatchStage(); break;
    case STATE_START_TRANSITION: StepStartTransition(); break;
    case STATE_PLAY_TRANSITION: StepPlayTransition(dt); break;
    case STATE_SPECIAL_NODE: StepSpecialNode(); break;
    default: break;
    }
}

void AIBehaviourPath::StepStart()
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    const VECTOR3 position = bot->GetPosition();
    // Both sides are squared to save a root: an arrival distance of 1.5 is compared as 2.25.
    // Testing the end node first avoids choosing a target for a walk that is already over.
    if (mtDistanceSq(Node(NodeCount() - 1), position) <= m_arrival_distance * m_arrival_distance) {
        m_state = STATE_STOPPING;
        return;
    }
    m_mode = 0;
    m_node = 0;
    m_look_ahead = kSearch;
    const Selection selection = SelectTarget();
    m_target = m_previous_selection = m_selected = selection.point;
    m_target_is_last = selection.last;
    m_reselect_timer = kSelectInterval;
    m_ray_timer = kRayInterval;
    // After AIBC_NEW_PATH the flag keeps the sideways offsets, so the bot does not jump back to
    // the centre line when its path is replaced on the way.
    if (!(m_flags & kFlagKeepSideOffsets)) {
        m_side_axis = VECTOR3(0.0f, 0.0f, 0.0f);
        m_left_room = m_right_room = m_wander_value = 0.0f;
    }
    m_base_speed = BaseSpeed();
    m_speed = m_base_speed;
    m_turn_speed = m_params ? m_params->turn_speed : 0.0f;
    m_turn_rate = kStartTurnRate;
    const BaseActor* actor = bot->GetActor();
    controller->SetSpeedKoef((m_flags & kFlagPhases) || !actor ? 1.0f : actor->GetSpeedCoefficient());
    // A second end test, which matters when the arrival distance is below 0.5 units. After it, a
    // bot that needs no transition or already moves starts walking at once; the others go through
    // the transition states.
    if (m_target_is_last && mtDistanceSq(m_target, position) < kAtTargetSq) {
        m_state = STATE_STOPPING;
    } else if (!bot->NeedTransition() || controller->IsMoving()) {
        ResetTransition();
        controller->EnableCollision(true);
        m_state = STATE_MOVING;
    } else {
        controller->EnableCollision(true);
        m_transition_tries = 0;
        m_state = STATE_FIRST_TARGET;
    }
}

void AIBehaviourPath::StepFirstTarget()
{
    AIBot* bot = GetBot();
    const Selection selection = SelectTarget();
    m_target = m_selected = selection.point;
    m_target_is_last = selection.last;
    // Stays here for up to four calls while the target is not the last one. The fifth call raises
    // the counter to 5, fails the test and goes on, so a long path cannot hold the bot here.
    if (!selection.last && ++m_transition_tries <= kTransitionTries) return;
    AIAnimationPoint* point = bot->GetAnimationPoint();
    if ((m_flags & kFlagAnimationPoint) && point && point->GetAnimationID() != -1) {
        ResetTransition();
        Controller()->EnableCollision(true);
        m_state = STATE_MOVING;
        return;
    }
    m_state = bot->GetTransitionMethod() == 2 ? STATE_MATCH_STAGE : STATE_START_TRANSITION;
}

void AIBehaviourPath::StepMatchStage()
{
    csControllerActor* controller = Controller();
    if (controller->IsPlayingTransition()) return;
    // Starts from the actual state and changes just the stage, so that the transition that follows
    // begins in the stage it will walk in. The next state waits for any animation this starts.
    sChangeStateStruct request;
    controller->GetActualState(request);
    request.stage = StageIndex();
    controller->ChangeState(request, false, 0.0f);
    m_state = STATE_START_TRANSITION;
}

void AIBehaviourPath::StepStartTransition()
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    if (controller->IsPlayingTransition()) return;
    const Selection selection = SelectTarget();
    m_target = m_selected = selection.point;
    m_target_is_last = selection.last;
    sChangeStateStruct request;
    request.aimType = 0;
    request.stage = StageIndex();
    request.movementType = MovementType();
    const VECTOR3 facing = bot->GetDirection();
    const VECTOR3 dir = FlatDirection(bot->GetPosition(), m_target, facing);
    m_turning_in_transition = false;
    VECTOR3 sector_direction = dir;
    int32_t side = 0;
    // A strafing bot keeps its facing, so the sector goes into the move direction and no turn is
    // tracked. Otherwise the sector picks the turn, from six or eight; NeedTransitionAngles() is
    // asked before ResetTransition() overwrites the bot's transition.
    if (m_flags & kFlagStrafe) {
        request.moveDirection = int32_t(DirectionSector8(facing, dir, sector_direction, side));
        request.turn = 0;
    } else {
        request.turn = int32_t(bot->NeedTransitionAngles() ? DirectionSector6(facing, dir, sector_direction)
                                                           : DirectionSector8(facing, dir, sector_direction, side));
        ResetTransition();
        request.moveDirection = 0;
        AIAnimationPoint* point = bot->GetAnimationPoint();
        // Here an animation ID of -1 lets the point dictate stage, movement and aim. A point with
        // a real ID skips the transition in StepFirstTarget().
        if ((m_flags & kFlagAnimationPoint) && point && point->GetAnimationID() == -1) {
            request.stage = point->GetStage();
            request.movementType = point->getMovementType();
            request.aimType = point->getAimType();
        }
        int32_t index = controller->GetTransitionAnimationIndex(request);
        // A moving controller may have no matching transition, so it is stopped and asked once
        // more.
        if (index == -1 && controller->IsMoving()) {
            controller->Stop();
            index = controller->GetTransitionAnimationIndex(request);
        }
        const BaseActor* actor = bot->GetActor();
        const asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
        const asAnimationDescriptor* descriptor = mixer ? mixer->GetAnimationDescriptor().get() : nullptr;
        const asAnimationDescription* description =
            index != -1 && descriptor ? descriptor->GetAnimationDescription(index) : nullptr;
        if (description) {
            // The correction is confined to the part of the clip that rotates. A negative end
            // means half the clip: for 1.2 seconds the window ends at 0.6, and with a start at 0.2
            // that leaves 0.4 seconds for turning.
            m_turn_window_start = std::max(description->rot_start_time, 0.0f);
            m_turn_window_end = description->rot_end_time;
            if (m_turn_window_end < 0.0f)
                m_turn_window_end = description->clip ? description->clip->GetAnimationLength() * 0.5f : 0.0f;
            m_turn_time_left = m_turn_window_end - m_turn_window_start;
            // The difference between these two yaws is what the sector's animation leaves over;
            // StepPlayTransition() works it off.
            m_wanted_yaw = mtGetYawFromDirVector(dir);
            m_transition_yaw = mtGetYawFromDirVector(sector_direction);
            m_first_wanted_yaw = m_wanted_yaw;
            m_turning_in_transition = true;
        }
    }
    const int32_t result = controller->ChangeState(request, false, m_base_speed);
    // Answer 0 gives up the transition: the bot is put into a plain stand in the right stage and
    // walks from there. Answer 1 goes straight to walking, and any other answer waits for the
    // animation.
    if (result == 0) {
        controller->EnableCollision(true);
        controller->Stop();
        controller->StopAim();
        controller->ChangeStage(StageIndex());
        sChangeStateStruct stand;
        stand.movementType = 0;
        stand.turn = 0;
        controller->ChangeState(stand, false, 0.0f);
        m_turning_in_transition = false;
        m_state = STATE_MOVING;
    } else if (result == 1) {
        controller->EnableCollision(true);
        m_turning_in_transition = false;
        m_state = STATE_MOVING;
    } else {
        m_state = STATE_PLAY_TRANSITION;
    }
    controller->SetSwitchStateActionPos(kNoStateField);
    ResetTransition();
}

void AIBehaviourPath::StepPlayTransition(float dt)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    if (controller->IsPlayingTransition()) {
        if (!m_turning_in_transition) return;
        const BaseActor* actor = bot->GetActor();
        asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
        const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
        // Without an actor or a playing animation the time is -1, below the window start that
        // StepStartTransition() holds at 0 or more, so the step returns before it reads the actor.
        const float time = playing ? playing->GetTimePos() : -1.0f;
        if (time < m_turn_window_start || time > m_turn_window_end) return;
        // What is left of the angle is spread over what is left of the time, so the rate stays
        // even. With 0.3 radians and 0.4 seconds left, a step of 0.1 adds 0.075; the next has
        // 0.225 over 0.3 seconds and adds 0.075 again.
        const float step = mtScaledAngleStep(m_transition_yaw, m_wanted_yaw, m_turn_time_left, dt);
        m_transition_yaw = mtWrapAnglePI(m_transition_yaw + step);
        m_turn_time_left -= dt;
        controller->Turn(actor->GetYaw() + step);
        return;
    }
    m_state = STATE_MOVING;
    controller->EnableCollision(true);
    m_node = 0;
    m_look_ahead = kSearch;
    Selection selection = SelectTarget();
    // The animation may have carried the bot along, so the choice starts over from node 0. Up to
    // eight selections run in this one call, ending early at the last target.
    for (int i = 1; i < kSelectionsAfterTransition && !selection.last; ++i) selection = SelectTarget();
    m_target = m_selected = selection.point;
    m_target_is_last = selection.last;
}

void AIBehaviourPath::StepSpecialNode()
{
    if (Controller()->IsPlayingSpecial()) return;
    // The crossing ends on the node beyond the obstacle. The characters' clips play where they
    // stand and carry nobody across: left where the clip began, the bot would walk into the
    // obstacle and stick there.
    GetBot()->ForceToPoint(Node(m_node + 1));
    // Advanced after the placement, because m_node + 1 above means the far side of the obstacle.
    // The look-ahead then has to be searched again from the new node.
    ++m_node;
    m_state = STATE_MOVING;
    m_look_ahead = kSearch;
    m_mode = 0;
}

bool AIBehaviourPath::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    // LoadState() reads the same fields in the same order, so both must change together. The comma
    // expression keeps the chain going, because the answer of WriteFlag() is not used.
    return WriteInt32(stream, m_state) && WriteInt32(stream, m_feedback) && WriteInt32(stream, m_node) &&
           WriteInt32(stream, m_look_ahead) && stream.WriteByte(m_mode) && stream.WriteFloat(m_last_distance) &&
           stream.WriteFloat(m_arrival_distance) && WriteVector(stream, m_segment_start) &&
           WriteVector(stream, m_segment_end) && WriteVector(stream, m_segment_direction) &&
           stream.WriteFloat(m_segment_length) && WriteVector(stream, m_side_axis) &&
           stream.WriteFloat(m_left_room) && stream.WriteFloat(m_right_room) && stream.WriteFloat(m_wander_value) &&
           stream.WriteByte(m_transition_tries) && stream.WriteDWord(m_flags) &&
           WriteVector(stream, m_stuck_position) && stream.WriteFloat(m_stuck_timer) &&
           (stream.WriteFlag(m_turning_in_transition), true) && stream.WriteFloat(m_turn_window_start) &&
           stream.WriteFloat(m_turn_window_end) && stream.WriteFloat(m_turn_time_left) &&
           stream.WriteFloat(m_wanted_yaw) && stream.WriteFloat(m_transition_yaw) &&
           stream.WriteFloat(m_first_wanted_yaw) && stream.WriteFloat(m_turn_speed) &&
           stream.WriteFloat(m_turn_rate) && stream.WriteFloat(m_yaw_step) && stream.WriteFloat(m_avoid_offset) &&
           stream.WriteFloat(m_speed) && stream.WriteFloat(m_base_speed) && stream.WriteFloat(m_speed_factor);
}

// The state, node index and look-ahead index into the path `Start` took: values it cannot hold fail.
bool AIBehaviourPath::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0, node = 0, look_ahead = 0;
    if (!ReadInt32(stream, state) || !ReadInt32(stream, m_feedback) || !ReadInt32(stream, node) ||
        !ReadInt32(stream, look_ahead))
        return false;
    // The count comes from the path Start() took, so the bot must be bound before loading.
    const int32_t count = m_path ? m_path->nodes.GetCount() : 0;
    const bool known_state = state == STATE_START || (state >= STATE_MOVING && state <= STATE_SPECIAL_NODE);
    // Without a path the indices are never read (the behaviour only stops).
    const bool indices_fit =
        count == 0 || (node >= -1 && node < count && look_ahead >= kSpecialFound && look_ahead < count);
    // The values wait in locals until both tests pass, so bad indices do not reach the members.
    // With five nodes, a node of -1 to 4 is accepted and 5 fails the load.
    if (!known_state || !indices_fit) return false;
    m_state = state;
    m_node = node;
    m_look_ahead = look_ahead;
    bool turning = false;
    if (!stream.ReadByte(m_mode) || !stream.ReadFloat(m_last_distance) || !stream.ReadFloat(m_arrival_distance) ||
        !ReadVector(stream, m_segment_start) || !ReadVector(stream, m_segment_end) ||
        !ReadVector(stream, m_segment_direction) || !stream.ReadFloat(m_segment_length) ||
        !ReadVector(stream, m_side_axis) || !stream.ReadFloat(m_left_room) || !stream.ReadFloat(m_right_room) ||
        !stream.ReadFloat(m_wander_value) || !stream.ReadByte(m_transition_tries) || !stream.ReadDWord(m_flags) ||
        !ReadVector(stream, m_stuck_position) || !stream.ReadFloat(m_stuck_timer) || !stream.ReadFlag(turning) ||
        !stream.ReadFloat(m_turn_window_start) || !stream.ReadFloat(m_turn_window_end) ||
        !stream.ReadFloat(m_turn_time_left) || !stream.ReadFloat(m_wanted_yaw) ||
        !stream.ReadFloat(m_transition_yaw) || !stream.ReadFloat(m_first_wanted_yaw) ||
        !stream.ReadFloat(m_turn_speed) || !stream.ReadFloat(m_turn_rate) || !stream.ReadFloat(m_yaw_step) ||
        !stream.ReadFloat(m_avoid_offset) || !stream.ReadFloat(m_speed) || !stream.ReadFloat(m_base_speed) ||
        !stream.ReadFloat(m_speed_factor))
        return false;
    m_turning_in_transition = turning;
    constexpr float kReselectAfterLoad = 0.35f;
    // The target is not in the stream, so the timer gets a short fixed value after a load instead
    // of a saved one.
    m_reselect_timer = kReselectAfterLoad;
    m_replans = 0;
    return true;
}
