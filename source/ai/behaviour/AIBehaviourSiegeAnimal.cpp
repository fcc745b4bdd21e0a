/*
 * Runs the siege as a state machine: a call to AdvanceTime takes one look at bot and target, does
 * the work of the current state and leaves the next state for the following call. A pause goes
 * from stopping through the start of anger and the anger itself to a wait for the turn, then back
 * to running; a half turn is a separate, shorter loop. Start has to come first, since it fetches
 * the parameters and takes the siege slot that sets the ring. The pauses and the running share
 * m_side, m_turn_back and m_hold_timer, so a change to one state's use of them reaches the others.
 */
#include "ai/behaviour/AIBehaviourSiegeAnimal.h"

#include <cmath>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIParameterSections.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

using namespace tvk::ai_stream;

namespace {

constexpr uint8_t kStartStage = 2;
// The pure side sectors: the turn of a stop and of the turn after the pause.
constexpr int32_t kTurnFirstSide = 2;
constexpr int32_t kTurnOtherSide = 6;
// Farther than 8 m from the target the pause shows anger.
constexpr float kAngerDistanceSq = 64.0f;
constexpr float kAngerTimeOffset = -0.5f;
constexpr int32_t kSiegeNoAim = 0;
constexpr int32_t kSiegeForward = 0;

// Brings a yaw into the range from 0 to two pi. std::fmod keeps the sign of its input, so minus
// half pi stays negative and needs the added full turn to become one and a half pi.
float WrapTurn(float yaw)
{
    yaw = std::fmod(yaw, tvk::kTwoPi);
    return yaw < 0.0f ? yaw + tvk::kTwoPi : yaw;
}

}  // namespace

AIBehaviourSiegeAnimal::AIBehaviourSiegeAnimal(AI* owner) : AIBehaviour(owner, AIBT_SIEGE_ANIMAL) {}

const AISiegeAnimalParams& AIBehaviourSiegeAnimal::Params() const
{
    static const AISiegeAnimalParams defaults;
    return m_params ? *m_params : defaults;
}

csControllerActorAI* AIBehaviourSiegeAnimal::ControllerAI() const
{
    return GetBot() ? GetBot()->GetControllerAI() : nullptr;
}

float AIBehaviourSiegeAnimal::GetRingRadius() const { return Params().range + m_level_offset; }

// A random length between the two limits: with 4 and 10 the run lasts 4 to 10 seconds.
float AIBehaviourSiegeAnimal::NewRunTime() const
{
    const AISiegeAnimalParams& params = Params();
    return params.running_time_min + g_global_rnd.FloatRand(params.running_time_max - params.running_time_min);
}

sChangeStateStruct AIBehaviourSiegeAnimal::Request(int32_t movement, int32_t direction, int32_t turn) const
{
    sChangeStateStruct request;
    request.movementType = movement;
    request.moveDirection = direction;
    request.turn = turn;
    request.stage = m_stage;
    request.aimType = kSiegeNoAim;
    return request;
}

// A refused request must not leave the bot facing the old way, because the callers move on to
// their next state whatever the answer. The bot is then stopped, put in the stage and set to the
// yaw at once, without a transition.
void AIBehaviourSiegeAnimal::ChangeOrTurn(csControllerActor& controller, const sChangeStateStruct& request,
                                          float yaw) const
{
    if (controller.ChangeState(request, false, 0.0f) != CSRV_REFUSED) return;
    controller.Stop();
    controller.ChangeStage(m_stage);
    controller.Turn(yaw);
}

void AIBehaviourSiegeAnimal::Start(AIBot* bot)
{
    // The old bot leaves the siege here, before the base class takes the null bot, because its
    // index is needed to give up the slot.
    if (AIBot* old = GetBot(); old && !bot) {
        if (GetOwner()) GetOwner()->Siege_Remove(old->GetIndex());
        old->ResetControllerStates(m_params && m_params->use_look_at, false);
    }
    SetStatus(AIBS_INACTIVE);
    AIBehaviour::Start(bot);
    if (!bot) return;
    m_params = FetchSection(&AIMoodParams::siege_animal);
    m_state = STATE_START;
    m_feedback = AIFM_NONE;
    SetStatus(AIBS_RUNNING);
    m_stage = kStartStage;
    // The parameters must already be fetched, as the offset is scaled by them: level 2 with a
    // range_offset of 1.5 gives 3, and a range of 10 then makes a ring of radius 13.
    const float level = GetOwner() ? GetOwner()->Siege_Add(bot->GetIndex()) : 0.0f;
    m_level_offset = level * Params().range_offset;
    m_blocked_here = false;
    m_siege_command = AIBC_MOVE_RUN;
    // With no movement type and a hold timer of zero, the first moving step picks its type
    // straight away.
    m_movement_type = kNoMovement;
    m_hold_timer = 0.0f;
    m_side = false;
    m_reserved = 0.0f;
    // Every besieger runs the way the first one runs.
    AIBot* first = GetOwner() ? GetOwner()->Siege_GetBotLevel0() : nullptr;
    if (first && first->GetBehaviourType() == AIBT_SIEGE_ANIMAL)
        m_side = static_cast<const AIBehaviourSiegeAnimal*>(first->GetBehaviour())->m_side;
}

void AIBehaviourSiegeAnimal::SetParam(uint32_t value)
{
    // A value that is no behaviour command carries stage flags; commands other than run and walk
    // are ignored.
    if (!IsBehaviourCommand(value)) {
        m_stage = uint8_t(StageFromFlags(value, 0));
    } else if (value == AIBC_MOVE_RUN || value == AIBC_MOVE_WALK) {
        m_siege_command = value;
    }
}

void AIBehaviourSiegeAnimal::SetParamFloat(uint32_t command, float value)
{
    // The value is a level, not a distance; the ring radius is worked out from the offset on every
    // step, so the bot drifts to its new ring without a restart.
    if (command == AIBC_SIEGE_LEVEL) m_level_offset = Params().range_offset * value;
}

AIFeedbackMessage AIBehaviourSiegeAnimal::GetFeedback()
{
    // Reading clears the message, so each one is handed out once.
    const auto feedback = AIFeedbackMessage(m_feedback);
    m_feedback = AIFM_NONE;
    return feedback;
}

void AIBehaviourSiegeAnimal::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    if (!bot) {
        SetStatus(AIBS_INACTIVE);
        return;
    }
    TransformObject* target = bot->GetTarget();
    if (!target) {
        SetStatus(AIBS_DONE);
        return;
    }
    csControllerActor* controller = bot->GetController();
    if (!controller) return;
    const Frame frame = LookAround(target->GetPosition());
    switch (m_state) {
    case STATE_START: StepStart(*controller, frame); break;
    case STATE_RUNNING: StepRunning(*controller, frame, dt); break;
    case STATE_FINISHING:
        // The message and the done status stand for one step before the next one drops the
        // behaviour from the bot.
        m_feedback = AIFM_FINISHED;
        m_state = STATE_UNBINDING;
        SetStatus(AIBS_DONE);
        break;
    case STATE_UNBINDING: bot->SetBehaviour(nullptr, 0); break;
    case STATE_STOPPING: StepStopping(*controller, frame); break;
    case STATE_START_ANGER: StepStartAnger(*controller, frame); break;
    case STATE_ANGER: StepAnger(*controller, frame, dt); break;
    case STATE_WAIT_TURN:
        if (!controller->IsPlayingTransition()) m_state = STATE_RUNNING;
        break;
    case STATE_START_HALF_TURN:
        // The sum may pass pi; StepHalfTurn wraps the difference, so the stored yaw needs no
        // wrapping.
        m_turn_back_yaw = controller->GetYaw() + tvk::kPi;
        m_state = STATE_HALF_TURN;
        break;
    case STATE_HALF_TURN: StepHalfTurn(*controller, dt); break;
    default: break;
    }
}

void AIBehaviourSiegeAnimal::StepStopping(csControllerActor& controller, const Frame& frame)
{
    // Height is dropped so that a target above or below does not affect the yaw used when the turn
    // is refused.
    VECTOR3 to_target = frame.target - frame.position;
    to_target.y = 0.0f;
    const sChangeStateStruct request =
        Request(kStand, csControllerActor::kNone, m_side ? kTurnOtherSide : kTurnFirstSide);
    ChangeOrTurn(controller, request, mtGetYawFromDirVector(to_target));
    m_state = STATE_START_ANGER;
}

void AIBehaviourSiegeAnimal::StepStartAnger(csControllerActor& controller, const Frame& frame)
{
    // The pause is timed only from the end of the stopping turn.
    if (controller.IsPlayingTransition()) return;
    const AISiegeAnimalParams& params = Params();
    if (frame.distance_sq > kAngerDistanceSq && params.use_angry_animations)
        if (csControllerActorAI* ai = ControllerAI()) ai->PlayIdle();
    // The half second taken off centres the random part: a time of 3 gives a pause of 2.5 to 3.5
    // seconds.
    m_hold_timer = g_global_rnd.FloatRand() + params.angry_animations_time + kAngerTimeOffset;
    m_state = STATE_ANGER;
}

void AIBehaviourSiegeAnimal::StepAnger(csControllerActor& controller, const Frame& frame, float dt)
{
    m_hold_timer -= dt;
    csControllerActorAI* ai = ControllerAI();
    // The timer runs on during an idle animation, but the animation is played out even when the
    // time is up. If time is left after it, another one starts.
    if (ai && ai->IsPlayingIdle()) return;
    if (m_hold_timer > 0.0f) {
        if (ai) ai->PlayIdle();
        return;
    }
    // A quarter turn to face along the ring again: after a turn back the bot faces the other way
    // round, and its side flips with it.
    const bool first_way = m_side == m_turn_back;
    // With m_side false the stop turned by sector 2. A plain pause then turns by sector 6, which
    // undoes it, and the bot runs on as before. With m_turn_back set it turns by sector 2 again,
    // which adds up to a half turn, and only then does m_side flip.
    const float yaw = WrapTurn(controller.GetYaw() + (first_way ? -tvk::kHalfPi : tvk::kHalfPi));
    ChangeOrTurn(controller, Request(frame.rule, kSiegeForward, first_way ? kTurnOtherSide : kTurnFirstSide), yaw);
    m_state = STATE_WAIT_TURN;
    if (m_turn_back) m_side = !m_side;
    m_turn_back = false;
}

// The half turn ends when the yaw has come round to the turn-back yaw: the remaining angle, taken
// the short way, is no longer ahead of the turn.
void AIBehaviourSiegeAnimal::StepHalfTurn(csControllerActor& controller, float dt)
{
    // Direction and turn are both 0, so the bot walks forward while the yaw set below bends its
    // path. The yaw only ever grows: from 3.0 the goal is about 6.14, and a step reaching 6.2
    // leaves minus 0.06 and ends the turn.
    controller.ChangeState(Request(kWalk, kSiegeForward, kSiegeForward), false, 0.0f);
    const float yaw = controller.GetYaw() + Params().turn_speed * dt;
    controller.Turn(yaw);
    if (mtWrapAnglePI(m_turn_back_yaw - yaw) > 0.0f) return;
    m_state = STATE_RUNNING;
    // The bot now runs the other way round, so the side must flip or the next running step would
    // steer it back.
    m_side = !m_side;
}

bool AIBehaviourSiegeAnimal::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    // LoadState reads the fields in exactly this order; a field added or moved here must change
    // there too.
    if (!WriteInt32(stream, m_state) || !WriteInt32(stream, m_feedback) || !stream.WriteDWord(m_siege_command) ||
        !stream.WriteByte(m_stage))
        return false;
    stream.WriteFlag(m_side);
    stream.WriteFlag(m_turn_back);
    if (!stream.WriteFloat(m_level_offset) || !stream.WriteFloat(m_run_timer) || !stream.WriteFloat(m_hold_timer) ||
        !stream.WriteFloat(m_reserved))
        return false;
    stream.WriteFlag(m_blocked_here);
    return WriteVector(stream, m_blocked_position) && WriteInt32(stream, m_movement_type) &&
           stream.WriteFloat(m_turn_back_yaw);
}

bool AIBehaviourSiegeAnimal::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    // The state is checked before it is stored, since AdvanceTime does nothing for a value outside
    // the enum and the bot would stay stuck in it.
    if (!ReadInt32(stream, state) || state < STATE_START || state > STATE_HALF_TURN) return false;
    m_state = state;
    bool side = false, turn_back = false, blocked = false;
    if (!ReadInt32(stream, m_feedback) || !stream.ReadDWord(m_siege_command) || !stream.ReadByte(m_stage) ||
        !stream.ReadFlag(side) || !stream.ReadFlag(turn_back) || !stream.ReadFloat(m_level_offset) ||
        !stream.ReadFloat(m_run_timer) || !stream.ReadFloat(m_hold_timer) || !stream.ReadFloat(m_reserved) ||
        !stream.ReadFlag(blocked) || !ReadVector(stream, m_blocked_position) ||
        !ReadInt32(stream, m_movement_type) || !stream.ReadFloat(m_turn_back_yaw))
        return false;
    m_side = side;
    m_turn_back = turn_back;
    m_blocked_here = blocked;
    return true;
}
