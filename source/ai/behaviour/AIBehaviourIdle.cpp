/*
 * Runs a small state machine that brings a character to a stand and keeps it idling there. Start
 * clears the flag word and fetches the tuning section, so the parameter word has to be set after
 * Start to have any effect. Each AdvanceTime then runs one step of the present state: the first
 * stops the character, directly or through a transition, and the idle state alternates between
 * animations and random pauses. A turn request from the bot leads out of the idle state and back
 * to it. The stage is worked out from the flag word whenever it is needed, so a new word takes
 * effect at the next stop or idle animation.
 */
#include "ai/behaviour/AIBehaviourIdle.h"

#include <cmath>

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

using namespace tvk::ai_stream;

namespace {

// Set 0 always has the section; a mood past the table has none and gets the built-in values.
const AIIdleParams& SectionOrDefault(const AIIdleParams* section)
{
    // One shared, unchanging set of values, so the returned reference stays good for any caller.
    static const AIIdleParams kDefaults;
    return section ? *section : kDefaults;
}

}  // namespace

csControllerActorAI* AIBehaviourIdle::Controller() const
{
    return GetBot() ? GetBot()->GetControllerAI() : nullptr;
}

int32_t AIBehaviourIdle::FlagStage(const csControllerActorAI& controller) const
{
    return StageFromFlags(m_flags, controller.GetStage());
}

void AIBehaviourIdle::Start(AIBot* bot)
{
    if (!bot) {
        // The controller is reset before the base class is given the null bot, while GetBot() can
        // still name the bot being left.
        if (GetBot()) GetBot()->ResetControllerStates(false, false);
        SetStatus(AIBS_INACTIVE);
        AIBehaviour::Start(nullptr);
        return;
    }
    AIBehaviour::Start(bot);
    m_state = STATE_START;
    m_feedback = AIFM_NONE;
    SetStatus(AIBS_RUNNING);
    m_flags = 0;
    m_section = FetchSection(&AIMoodParams::idle);
}

void AIBehaviourIdle::SetParam(uint32_t value)
{
    // Command words are dropped here, so they cannot overwrite the stage bits.
    if (!IsBehaviourCommand(value)) m_flags = value;
}

void AIBehaviourIdle::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    csControllerActorAI* controller = Controller();
    // Without a bot or an AI controller the step does nothing and the state is kept.
    if (!controller) return;
    switch (m_state) {
    case STATE_START: StepStart(*controller); break;
    case STATE_WAIT_TRANSITION:
        // The idle animation waits for the transition to end. After StopInStage, which starts no
        // transition of its own, this normally passes at the next step.
        if (controller->IsPlayingTransition()) return;
        m_state = STATE_IDLE;
        controller->PlayIdle();
        break;
    case STATE_IDLE: StepIdle(*controller, dt); break;
    case STATE_TURN_TO_TARGET: StepTurnToTarget(*controller); break;
    default: break;
    }
}

void AIBehaviourIdle::StopInStage(csControllerActorAI& controller)
{
    controller.StopAim();
    controller.Stop();
    controller.ChangeStage(FlagStage(controller));
    m_state = STATE_WAIT_TRANSITION;
}

void AIBehaviourIdle::StepStart(csControllerActorAI& controller)
{
    // Drawn before the branches below, so every way into the idle state has a fresh wait.
    m_wait = g_global_rnd.FloatRand(kFirstWaitMax);
    // A character already standing is not stopped again; if its stage differs from the flags',
    // StepIdle changes it when the first wait is over.
    if (controller.GetMovementType() == kStand) {
        m_state = STATE_IDLE;
        return;
    }
    AIBot* bot = GetBot();
    if (!bot->NeedTransition()) {
        StopInStage(controller);
        return;
    }
    // Without a target the sector stays 0, the transition straight ahead.
    uint32_t sector = 0;
    if (const TransformObject* target = bot->GetTarget()) {
        // Only the x-z direction matters for the sector, so a target higher or lower than the bot
        // does not change it.
        VECTOR3 dir = target->GetPosition() - bot->GetPosition();
        mtNormalize2D(dir);
        VECTOR3 sector_direction;
        int32_t side = 0;
        sector = bot->GetTransitionAngles() == kFourSectorTransitions
                     ? DirectionSector4(bot->GetDirection(), dir, sector_direction, side)
                     : DirectionSector8(bot->GetDirection(), dir, sector_direction, side);
    }
    sChangeStateStruct request;
    request.movementType = kStand;
    request.turn = int32_t(sector);
    request.stage = FlagStage(controller);
    request.aimType = kNoAim;
    // A refused request falls back to the direct stop, so the character still comes to a stand.
    // Any result not listed leaves STATE_START in place, and the request is made again at the next
    // step.
    switch (controller.ChangeState(request, false, 0.0f)) {
    case CSRV_REFUSED: StopInStage(controller); break;
    case CSRV_CHANGED: m_state = STATE_IDLE; break;
    case CSRV_TRANSITION: m_state = STATE_WAIT_TRANSITION; break;
    default: break;
    }
}

void AIBehaviourIdle::StepIdle(csControllerActorAI& controller, float dt)
{
    if (controller.IsPlayingSpecial()) return;
    AIBot* bot = GetBot();
    if (bot->NeedTurnToTarget()) {
        // The request is used up as soon as it is taken; left set, it would send the bot back to
        // the turn state after every turn.
        bot->SetNeedTurnToTarget(false);
        m_state = STATE_TURN_TO_TARGET;
        return;
    }
    // The pause is not counted down while an idle or hit animation plays, so m_wait measures the
    // time between animations, not from start to start.
    if (controller.IsPlayingIdle() || controller.IsPlayingHit()) {
        SetStatus(AIBS_RUNNING);
        return;
    }
    SetStatus(AIBS_DONE);
    m_wait -= dt;
    if (m_wait > 0.0f) return;
    const AIIdleParams& section = SectionOrDefault(m_section);
    m_wait = g_global_rnd.FloatRand(section.wait_min_time, section.wait_max_time);
    const int32_t stage = FlagStage(controller);
    if (controller.GetStage() == stage) {
        controller.PlayIdle();
        return;
    }
    sChangeStateStruct request;
    request.movementType = kStand;
    request.stage = stage;
    request.aimType = kNoAim;
    // Only a real transition has to be waited for, and its end plays the idle animation. With any
    // other result the animation starts here, so a refused stage change does not leave the
    // character without one.
    if (controller.ChangeState(request, false, 0.0f) == CSRV_TRANSITION)
        m_state = STATE_WAIT_TRANSITION;
    else
        controller.PlayIdle();
}

void AIBehaviourIdle::StepTurnToTarget(csControllerActorAI& controller)
{
    if (controller.IsPlayingSpecial()) return;
    AIBot* bot = GetBot();
    const TransformObject* target = bot->GetTarget();
    if (!target) {
        m_state = STATE_IDLE;
        return;
    }
    VECTOR3 dir = target->GetPosition() - bot->GetPosition();
    mtNormalize2D(dir);
    // The sign picks the side and the size decides whether to turn. At 2.6 radians (about 149
    // degrees) the right turn plays; a 90-degree turn leaves about 59 degrees, which is under the
    // limit, so the next test returns to idle.
    const float difference = mtSubAngles(mtGetYawFromDirVector(dir), controller.GetYaw());
    if (std::fabs(difference) < kFacingLimit) {
        m_state = STATE_IDLE;
        return;
    }
    const AIIdleParams& section = SectionOrDefault(m_section);
    // An index of -1 means the template has no such turn; the bot then goes back to idle without
    // facing the target instead of trying for ever.
    const int32_t index = difference < 0.0f ? section.anim_turn_left90_id : section.anim_turn_right90_id;
    // The turn plays on in this state; when it ends the test is made again.
    if (index == -1 || !controller.PlaySpecialAnim(kPlayOnce, index, true)) m_state = STATE_IDLE;
}

// The order of the fields must match LoadState. The section pointer is not written, as it comes
// from Start.
bool AIBehaviourIdle::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    return WriteInt32(stream, m_state) && WriteInt32(stream, m_feedback) && stream.WriteDWord(m_flags) &&
           stream.WriteFloat(m_wait);
}

bool AIBehaviourIdle::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    // The state is checked before it is stored, because AdvanceTime does nothing for an unknown
    // one and the bot would be stuck.
    if (!ReadInt32(stream, state) || state < STATE_START || state > STATE_TURN_TO_TARGET) return false;
    m_state = state;
    return ReadInt32(stream, m_feedback) && stream.ReadDWord(m_flags) && stream.ReadFloat(m_wait);
}
