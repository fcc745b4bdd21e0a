/*
 * Runs a close fight as a state machine: watch the target, perhaps call, strike, and watch again.
 * AdvanceTime measures the squared distance to the target once and hands it to the step methods,
 * which move m_state on; waits and idle pauses share the one m_timer. Results leave through the
 * status and through a feedback message that is cleared when read. Start has to come first, as it
 * binds the bot and fetches the template section. The section is not in the saved record, which
 * holds only the base part, state, timer, keep-moving flag and feedback.
 */
#include "ai/behaviour/AIBehaviourCloseCombatSpecial.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourCloseCombatShared.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/behaviour/AITrace.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;
using namespace tvk::close_combat;

AIBehaviourCloseCombatSpecial::AIBehaviourCloseCombatSpecial(AI* owner) : AIBehaviour(owner, AIBT_CLOSE_COMBAT_SPECIAL)
{
}

csControllerActorAI* AIBehaviourCloseCombatSpecial::Controller() const { return AIControllerOf(GetBot()); }

void AIBehaviourCloseCombatSpecial::Start(AIBot* bot)
{
    // A null bot ends the binding. The controller states are reset first, while GetBot still
    // returns the old bot.
    if (!bot) {
        if (GetBot()) GetBot()->ResetControllerStates(false, false);
        AIBehaviour::Start(nullptr);
        return;
    }
    AIBehaviour::Start(bot);
    m_state = STATE_START;
    SetStatus(AIBS_RUNNING);
    // Cleared on each start, so AIBC_KEEP_MOVING has to be sent after Start to have an effect.
    m_keep_moving = false;
    m_feedback = AIFM_NONE;
    m_timer = 0.0f;
    // Without a section the next AdvanceTime reports AIBS_FAILED.
    m_section = FetchSection(&AIMoodParams::close_fight_special);
}

void AIBehaviourCloseCombatSpecial::SetParam(uint32_t value)
{
    if (value == AIBC_KEEP_MOVING) m_keep_moving = true;
}

// Each message is handed out once: reading it resets it to AIFM_NONE, and a newer message
// overwrites one not yet read.
AIFeedbackMessage AIBehaviourCloseCombatSpecial::GetFeedback()
{
    const int32_t feedback = m_feedback;
    m_feedback = AIFM_NONE;
    return AIFeedbackMessage(feedback);
}

void AIBehaviourCloseCombatSpecial::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    if (!bot) return;
    csControllerActorAI* controller = Controller();
    if (!controller || !m_section) {
        SetStatus(AIBS_FAILED);
        return;
    }
    TransformObject* target = bot->GetTarget();
    // Losing the target overrides every state, a running strike included. The steps that use the
    // target without a test can therefore not be reached without one, and the distance of 0 is not
    // taken for a target in reach.
    if (!target) m_state = STATE_NO_TARGET;
    const float d = target ? mtDistanceSq(bot->GetPosition(), target->GetPosition()) : 0.0f;
    switch (m_state) {
    case STATE_START:
        SetStatus(AIBS_RUNNING);
        m_state = STATE_WATCH;
        m_timer = 0.0f;
        if (!m_keep_moving) controller->Stop();
        break;
    case STATE_WATCH: StepWatch(dt, target, d); break;
    case STATE_SQUAWK:
        // Strike checks the distance again, since the target may have moved during the call.
        if (!controller->IsPlayingSpecial()) Strike(target, d);
        break;
    case STATE_WAIT_STRIKE:
        m_timer -= dt;
        if (m_timer <= 0.0f) Strike(target, d);
        break;
    case STATE_STRIKING:
        if (controller->IsPlayingSpecial()) {
            StepStrikingTurn(dt, target, true);
            break;
        }
        // The strike's animation has played: the actor hears of it, the owner of the behaviour
        // gets the break-off message, and the animal watches again.
        ai_trace::Event(*bot, "OnCloseCombatFinished");
        if (BaseActor* actor = bot->GetActor()) actor->OnEvent("OnCloseCombatFinished", actor);
        m_state = STATE_WATCH;
        m_feedback = AIFM_BREAK_OFF;
        break;
    case STATE_NO_TARGET:
        SetStatus(AIBS_DONE);
        m_timer -= dt;
        // A target that is back is taken up when the timer runs out, not at once, and goes through
        // STATE_START.
        if (m_timer <= 0.0f) {
            m_timer = kNoTargetRetry;
            if (target) m_state = STATE_START;
        }
        if (controller->IsMoving()) controller->Stop();
        break;
    case STATE_STEP_CLOSER: StepCloser(dt, target, d); break;
    default: break;
    }
}

// The order sets the priority: strike when in reach, else step closer, else stand with idle
// animations. Nothing is decided while a transition plays.
void AIBehaviourCloseCombatSpecial::StepWatch(float dt, TransformObject* target, float d)
{
    csControllerActorAI* controller = Controller();
    if (controller->IsPlayingTransition()) return;
    if (d <= Sq(m_section->attack_distance)) {
        controller->Stop();
        if (GetOwner()) GetOwner()->GetAnimalSoundScheduler().PlayActorSound(GetBot()->GetActor(), kSoundKeyAttack);
        SetStatus(AIBS_RUNNING);
        // If the section wants no call or the animation cannot be played, a pause of kSquawkWait
        // takes its place; both ways lead to Strike.
        if (m_section->use_squawk && controller->PlaySpecialByCategory(kSpecialOnce, "squawk", true, nullptr)) {
            m_state = STATE_SQUAWK;
        } else {
            m_state = STATE_WAIT_STRIKE;
            m_timer = kSquawkWait;
        }
        return;
    }
    if (CanStepCloser(target, d)) {
        m_state = STATE_STEP_CLOSER;
        return;
    }
    // Standing and waiting counts as done, although the behaviour goes on watching; a target in
    // reach sets it to running again.
    SetStatus(AIBS_DONE);
    if (controller->IsMoving()) controller->Stop();
    if (controller->IsPlayingIdle()) return;
    // Counts down only between idle animations, so the drawn stand time is the pause after one has
    // ended.
    m_timer -= dt;
    if (m_timer > 0.0f) return;
    m_timer = g_global_rnd.FloatRand(m_section->stand_time_min, m_section->stand_time_max);
    controller->PlayIdle();
}

void AIBehaviourCloseCombatSpecial::StepStrikingTurn(float dt, TransformObject* target, bool advanceMixer)
{
    // A turn speed of 0.01 or less means that the animal does not turn. StepCloser uses this turn
    // too.
    if (!(m_section->turn_speed > kMinTurnSpeed)) return;
    csControllerActorAI* controller = Controller();
    const float yaw = controller->GetYaw();
    const float wanted = YawTowards(GetBot()->GetPosition(), target->GetPosition());
    controller->SetYaw(yaw + mtClampedAngleStep(yaw, wanted, m_section->turn_speed, dt), advanceMixer);
}

void AIBehaviourCloseCombatSpecial::StepCloser(float dt, TransformObject* target, float d)
{
    csControllerActorAI* controller = Controller();
    StepStrikingTurn(dt, target, false);
    if (controller->IsPlayingTransition()) return;
    // The share applies to the squared distance: for an attack distance of 2 m the limit is 0.95 *
    // 4 = 3.8, about 1.95 m. The walk thus ends inside the 4 that StepWatch tests, and the next
    // step can strike.
    if (d > kCloserShare * Sq(m_section->attack_distance) && CanStepCloser(target, d)) {
        sChangeStateStruct request;
        request.movementType = m_section->moving_anim_type;
        request.moveDirection = 0;
        request.turn = 0;
        request.stage = m_section->moving_anim_stage;
        request.aimType = 0;
        controller->ChangeState(request, false, 0.0f);
        return;
    }
    // In reach or no longer able to approach; StepWatch sorts out which.
    m_state = STATE_WATCH;
}

bool AIBehaviourCloseCombatSpecial::CanStepCloser(TransformObject* target, float d) const
{
    if (!m_section->moving_allowed || d > Sq(m_section->moving_range)) return false;
    const AIPathGraph* graph = GetOwner() ? GetOwner()->GetPathGraph() : nullptr;
    // A hit on the line means that the way is blocked. Without an owner or a path graph the way
    // counts as free.
    return !graph || !graph->FullLineTest2D(GetBot()->GetPosition(), target->GetPosition());
}

void AIBehaviourCloseCombatSpecial::Strike(TransformObject* target, float d)
{
    if (!target) return;
    csControllerActorAI* controller = Controller();
    if (d <= Sq(m_section->attack_distance)) {
        AIBot* bot = GetBot();
        // Both directions are flattened and normalised, so a difference in height does not affect
        // the sector.
        VECTOR3 towards = target->GetPosition() - bot->GetPosition();
        mtNormalize2D(towards);
        VECTOR3 forward = bot->GetDirection();
        mtNormalize2D(forward);
        VECTOR3 direction;
        int32_t side = 0;
        const uint32_t sector = DirectionSector4(forward, towards, direction, side);
        // Sector 2 is the right side, 4 behind, 6 the left; any other value falls to the front
        // attack.
        const char* category = sector == 2   ? "attack_r90"
                               : sector == 4 ? "attack_b"
                               : sector == 6 ? "attack_l90"
                                             : "attack_f";
        controller->Stop();
        if (PlayAttack(category)) return;
        // No attack behind: a side attack, either side alike.
        if (sector == 4 && PlayAttack(g_global_rnd.UnitRand() < 0.5f ? "attack_l90" : "attack_r90")) return;
    } else if (CanStepCloser(target, d)) {
        m_state = STATE_STEP_CLOSER;
        return;
    }
    // Also reached when no attack animation could be played; StepWatch then begins anew.
    m_state = STATE_WATCH;
}

// State and status change only on success, which lets Strike try another category after a refusal.
bool AIBehaviourCloseCombatSpecial::PlayAttack(const char* category)
{
    if (!Controller()->PlaySpecialByCategory(kSpecialOnce, category, true, nullptr)) return false;
    m_state = STATE_STRIKING;
    SetStatus(AIBS_RUNNING);
    return true;
}

bool AIBehaviourCloseCombatSpecial::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    if (!WriteInt32(stream, m_state) || !stream.WriteFloat(m_timer)) return false;
    stream.WriteFlag(m_keep_moving);
    return WriteInt32(stream, m_feedback);
}

bool AIBehaviourCloseCombatSpecial::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0, feedback = 0;
    float timer = 0.0f;
    bool keep_moving = false;
    if (!ReadInt32(stream, state) || !stream.ReadFloat(timer) || !stream.ReadFlag(keep_moving) ||
        !ReadInt32(stream, feedback))
        return false;
    // The members are set only after this check, so a refused record leaves them unchanged. The
    // feedback value is taken as read.
    if (state < STATE_START || state >= STATE_COUNT) return false;
    m_state = state;
    m_timer = timer;
    m_keep_moving = keep_moving;
    m_feedback = feedback;
    return true;
}
