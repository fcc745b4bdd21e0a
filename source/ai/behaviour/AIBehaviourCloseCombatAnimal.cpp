/*
 * Runs an animal's close fight as a state machine. Start binds a bot, resets what the last fight
 * left behind and fetches the section of tuning values; parameters have to be set after it,
 * because it resets them too. AdvanceTime first checks target, controller, section and permission
 * to attack, then gives one squared distance to StepState, which runs the current state. The usual
 * path is choose, turn if needed, approach, strike range, attack, pause and strike range again.
 * Results leave through the status and through m_feedback, which GetFeedback empties.
 */
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourCloseCombatShared.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AITrace.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/ControllerActorAI.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"

using namespace tvk::close_combat;

AIBehaviourCloseCombatAnimal::AIBehaviourCloseCombatAnimal(AI* owner) : AIBehaviour(owner, AIBT_CLOSE_COMBAT_ANIMAL)
{
}

csControllerActorAI* AIBehaviourCloseCombatAnimal::Controller() const { return AIControllerOf(GetBot()); }

void AIBehaviourCloseCombatAnimal::Start(AIBot* bot)
{
    if (!bot) {
        // The old bot is cleaned up before the base class is given null, because its controller
        // and the running attack are reached through the binding. The speed factor goes back to 1
        // so that the slowed or scaled charge does not outlive this behaviour.
        if (AIBot* old = GetBot()) {
            old->ResetControllerStates(!m_section || m_section->use_look_at != AI3BOOL_FALSE, false);
            // Unbound in the middle of an attack: the attack ends with the binding.
            if ((m_state == STATE_AFTER_DEFENSE || m_state == STATE_ATTACKING) && GetOwner())
                GetOwner()->Animal_EndAttack();
            if (csControllerActor* controller = old->GetController()) controller->SetSpeedKoef(1.0f);
        }
        SetStatus(AIBS_INACTIVE);
        AIBehaviour::Start(nullptr);
        return;
    }
    AIBehaviour::Start(bot);
    m_wait = 0.0f;
    m_state = STATE_CHOOSE;
    m_feedback = AIFM_NONE;
    m_reserved_flag = false;
    m_turning = false;
    SetStatus(AIBS_RUNNING);
    m_stage_index = 0;
    m_look_at_unknown = false;
    m_movement_command = AIBC_MOVE_RUN;
    m_attack_choice = ATTACK_DAMAGE_RUN;
    m_saved_transition_angles = kNoSavedAngles;
    m_running = false;
    // The first stall check compares against the place where the fight began, after a full half
    // second.
    m_stall_timer = kStallCheck;
    m_stall_position = bot->GetPosition();
    m_squawk_allowed = true;
    m_turn_first = false;
    for (int32_t& value : m_reserved) value = 0;
    // A pooled behaviour must not hand a charge of its last bot to the next one: a standing
    // attack chosen at once would count the stale charge as lined up and strike unturned.
    ResetApproach();
    // The section can be null; the fight is still bound then, and the first AdvanceTime that has a
    // target reports AIBS_FAILED.
    m_section = FetchSection(&AIMoodParams::close_fight_animal);
    m_stand_action = csControllerActorAI::CFA_ATTACK_STAND;
    m_run_action = csControllerActorAI::CFA_ATTACK_RUN;
    m_ranged_action = csControllerActorAI::CFA_ATTACK_RANGED;
    csControllerActorAI* controller = Controller();
    if (controller && m_section && !m_section->use_camera_sync) controller->DisableCameraSync();
    if (GetOwner()) GetOwner()->GetAnimalSoundScheduler().PlayActorSound(bot->GetActor(), kSoundKeyAttack);
}

void AIBehaviourCloseCombatAnimal::SetParam(uint32_t value)
{
    // Anything that is not a behaviour command is read as stage flags. The lowest stage wins when
    // several are set, and a value without a stage flag puts the index back to 0.
    if (!IsBehaviourCommand(value)) {
        m_stage_index = (value & ai_flags::kStage1)   ? 1
                        : (value & ai_flags::kStage2) ? 2
                        : (value & ai_flags::kStage3) ? 3
                        : (value & ai_flags::kStage4) ? 4
                                                      : 0;
        return;
    }
    switch (value) {
    case AIBC_LOOK_AT_PLAYER: m_look_at_unknown = true; break;
    case AIBC_MOVE_RUN:
    case AIBC_MOVE_WALK: m_movement_command = value; break;
    case AIBC_NO_SQUAWK: m_squawk_allowed = false; break;
    case AIBC_TURN_FIRST: m_turn_first = true; break;
    default: break;
    }
}

int AIBehaviourCloseCombatAnimal::Query(uint8_t question)
{
    // The run-up and the squawk count as attacking by state alone. In the other states the answer
    // comes from the controller, so a strike still playing there gives 1 whatever the state is.
    if (!GetBot() || question != kQueryAttacking) return 0;
    if (m_state == STATE_APPROACH || m_state == STATE_SQUAWK) return 1;
    csControllerActorAI* controller = Controller();
    if (!controller) return 0;
    for (int32_t action = csControllerActorAI::CFA_ATTACK_RUN; action <= csControllerActorAI::CFA_ATTACK_RANGED;
         ++action)
        if (controller->IsDoingCloseFight(action)) return 1;
    return 0;
}

AIFeedbackMessage AIBehaviourCloseCombatAnimal::GetFeedback()
{
    // Reading takes the message away, so one report is delivered once unless a state sets it
    // again.
    const int32_t feedback = m_feedback;
    m_feedback = AIFM_NONE;
    return AIFeedbackMessage(feedback);
}

void AIBehaviourCloseCombatAnimal::AdvanceTime(float dt)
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
    csControllerActorAI* controller = Controller();
    // Nothing to fight with: no AI controller, or no section (a mood past the five).
    if (!controller || !m_section) {
        SetStatus(AIBS_FAILED);
        return;
    }
    if (!AttacksAllowed(GetOwner())) {
        SetStatus(AIBS_DONE);
        controller->Stop();
        return;
    }
    if (!bot->Tracking_IsEnabled()) bot->Tracking_Enable();
    // Only the approach and the strike range are cut short by a lost target. An attack, turn or
    // pause already under way runs on until it leads back to one of these two.
    if ((m_state == STATE_APPROACH || m_state == STATE_STRIKE_RANGE) && IsTargetGone(target)) m_state = STATE_FINISH;
    // Squared distance, measured once: states that follow each other in the same step decide on
    // the same value.
    const float d = mtDistanceSq(bot->GetPosition(), target->GetPosition());
    // The longest chain is a finished turn, choose, a newly requested first turn and choose again,
    // which is four passes. The bot is tested before each pass because a state may unbind the
    // behaviour.
    for (int pass = 0; pass < kMaxStatesPerStep && GetBot(); ++pass)
        if (!StepState(dt, target, d)) break;
}

bool AIBehaviourCloseCombatAnimal::StepState(float dt, TransformObject* target, float d)
{
    switch (m_state) {
    case STATE_CHOOSE:
        // No new attack is picked while the player's defense is playing; the state simply waits.
        if (PlayerPlaysDefense()) return false;
        if (m_turn_first) {
            m_state = STATE_TURN_FIRST;
            return true;
        }
        StepChoose(d);
        return false;
    case STATE_APPROACH: return StepApproach(dt, target, d);
    case STATE_STRIKE_RANGE: StepStrikeRange(dt, target, d); return false;
    case STATE_FINISH:
        // The unbinding is left to the next step that runs, so the status and the message can be
        // read while the bot is still bound.
        m_feedback = AIFM_FINISHED;
        m_state = STATE_UNBIND;
        SetStatus(AIBS_DONE);
        return false;
    case STATE_UNBIND: GetBot()->SetBehaviour(nullptr, 0); return false;
    case STATE_TURN_TO_TARGET: StepTurnToTarget(target); return false;
    case STATE_MOVING_TURN:
    case STATE_STANDING_TURN: StepTurnPlaying(dt, target); return false;
    case STATE_AFTER_DEFENSE: StepAfterDefense(); return false;
    case STATE_ATTACKING: StepAttacking(dt, target); return false;
    case STATE_BLOCKED: StepBlocked(target); return false;
    case STATE_PAUSE: StepPause(dt); return false;
    case STATE_SQUAWK: StepSquawk(dt, target, d); return false;
    case STATE_STALLED: StepStalled(dt, target); return false;
    case STATE_TURN_FIRST: return StepTurnFirst(target);
    case STATE_TURN_PLAYING:
        if (Controller()->IsPlayingSpecial()) return false;
        m_state = STATE_CHOOSE;
        return true;
    default: return false;
    }
}

void AIBehaviourCloseCombatAnimal::StepChoose(float d)
{
    AIBot* bot = GetBot();
    csControllerActorAI* controller = Controller();
    m_turn_factor = 1.0f;
    bot->SetCollision(true, true);
    if (const BaseActor* actor = bot->GetActor()) controller->SetSpeedKoef(actor->GetSpeedCoefficient());
    m_attack_choice = ChooseCloseFightAttack(*m_section, d);
    // Kept before BotResetTransition can clear them: ReApproach restores these angles to make the
    // animal turn again before a later run-up.
    m_saved_transition_angles = uint8_t(bot->GetTransitionAngles());
    m_squawked = false;
    // A standing attack skips the approach and its turning; the strike range takes over from here.
    if (m_attack_choice == ATTACK_STAND) {
        m_state = STATE_STRIKE_RANGE;
        m_closest = kNoClosest;
    } else if (bot->NeedTransition()) {
        m_state = STATE_TURN_TO_TARGET;
    } else {
        AIBotFunctions::BotResetTransition(bot);
        m_state = STATE_APPROACH;
        ResetApproach();
    }
}

bool AIBehaviourCloseCombatAnimal::StepTurnFirst(TransformObject* target)
{
    // Cleared first, because STATE_CHOOSE would otherwise come straight back here when no turn
    // animation starts.
    m_turn_first = false;
    AIBot* bot = GetBot();
    VECTOR3 to = target->GetPosition() - bot->GetPosition();
    mtNormalize2D(to);
    VECTOR3 forward = bot->GetDirection();
    mtNormalize2D(forward);
    VECTOR3 direction;
    int32_t side = 0;
    const uint32_t sector = DirectionSector4(forward, to, direction, side);
    // Sectors 2, 4 and 6 stand for right, behind and left. Any other sector, or an animation that
    // cannot play, goes on to the choice without turning.
    const char* category = sector == 2 ? "turn_r90" : sector == 4 ? "turn_180" : sector == 6 ? "turn_l90" : nullptr;
    const bool playing =
        category && Controller()->PlaySpecialByCategory(kTurnSpecialType, category, true, nullptr);
    m_state = playing ? STATE_TURN_PLAYING : STATE_CHOOSE;
    return true;
}

// Waits in place and looks every half second whether the target has left the spot stored when the
// stall was found. That spot stays fixed, so small moves add up: 0.3 m away gives 0.09 and reports
// blocked, 0.6 m gives 0.36, above 0.25, and the approach resumes.
void AIBehaviourCloseCombatAnimal::StepStalled(float dt, TransformObject* target)
{
    csControllerActorAI* controller = Controller();
    if (controller->IsMoving()) controller->Stop();
    PlayIdleUnlessPlaying();
    m_stall_timer -= dt;
    if (m_stall_timer > 0.0f) return;
    m_stall_timer = kStallCheck;
    if (mtDistanceSq(target->GetPosition(), m_stall_target) > kStallTargetMovedSq)
        m_state = STATE_APPROACH;
    else
        m_feedback = AIFM_BLOCKED;
}

void AIBehaviourCloseCombatAnimal::StepBlocked(TransformObject* target)
{
    // The state stays STATE_BLOCKED after a failure, so each further step tests the line again,
    // and a clear line sets the status back to running.
    if (IsLineBlocked(target)) {
        m_feedback = AIFM_BLOCKED;
        SetStatus(AIBS_FAILED);
        Controller()->Stop();
        return;
    }
    // The old charge is dropped because its straight direction may no longer lead to the target.
    m_state = STATE_APPROACH;
    m_committed = false;
    SetStatus(AIBS_RUNNING);
}

void AIBehaviourCloseCombatAnimal::StepPause(float dt)
{
    // Set on every step of the pause, so the message is there again after each read until the
    // pause is over.
    m_feedback = AIFM_FINISHED;
    m_wait -= dt;
    if (m_wait <= 0.0f) {
        m_wait = 0.0f;
        // The attack after a pause is always a standing one; distance and weights are not
        // consulted here.
        m_attack_choice = ATTACK_STAND;
        m_state = STATE_STRIKE_RANGE;
        ResetApproach();
        return;
    }
    PlayIdleUnlessPlaying();
}

void AIBehaviourCloseCombatAnimal::StepAfterDefense()
{
    // Both animations must be over: the animal's own special and the player's defense. Ending
    // earlier would start the pause while one of them still plays.
    if (Controller()->IsPlayingSpecial() || PlayerPlaysDefense()) return;
    if (RunAwayMaybe()) m_feedback = AIFM_BREAK_OFF;
    EndAttack();
}

void AIBehaviourCloseCombatAnimal::ResetApproach()
{
    // kNoClosest lies above any squared distance below 1000 m, so the first comparison after a
    // reset reads as closing in, not as falling behind.
    m_closest = kNoClosest;
    m_committed = false;
}

void AIBehaviourCloseCombatAnimal::ReApproach()
{
    AIBot* bot = GetBot();
    // Angles of 0 mean that no turn was needed, and 255 that none were saved; both go straight to
    // the approach. Otherwise the transition is set up again, since the earlier turn used it up.
    if (m_saved_transition_angles != 0 && m_saved_transition_angles != kNoSavedAngles) {
        bot->SetTransitionAngles(int8_t(m_saved_transition_angles));
        bot->SetTransitionMethod(kTransitionMethodTurn);
        m_state = STATE_TURN_TO_TARGET;
    } else {
        m_state = STATE_APPROACH;
    }
    ResetApproach();
}

void AIBehaviourCloseCombatAnimal::EndAttack()
{
    // The section must be valid here; AdvanceTime has checked it before any state runs.
    m_wait = g_global_rnd.FloatRand(m_section->time_without_action_stay_close_min,
                                    m_section->time_without_action_stay_close_max);
    m_state = STATE_PAUSE;
    SendEvent("OnCloseCombatFinished");
    // Takes back the Animal_StartAttack of this attack, so each started attack must come through
    // here once or be ended by Start(nullptr).
    if (GetOwner()) GetOwner()->Animal_EndAttack();
}

void AIBehaviourCloseCombatAnimal::SendEvent(const char* event) const
{
    ai_trace::Event(*GetBot(), event);
    if (BaseActor* actor = GetBot()->GetActor()) actor->OnEvent(event, actor);
}

bool AIBehaviourCloseCombatAnimal::IsLineBlocked(TransformObject* target) const
{
    const AIPathGraph* graph = GetOwner() ? GetOwner()->GetPathGraph() : nullptr;
    // Without an owner or a path graph the line counts as free, so the animal charges rather than
    // waits.
    return graph && graph->FullLineTest2D(GetBot()->GetPosition(), target->GetPosition());
}

bool AIBehaviourCloseCombatAnimal::PlayerPlaysDefense() const
{
    csControllerActorPlayer* controller = PlayerController(LocalPlayer());
    return controller && controller->IsPlayingDefense();
}

void AIBehaviourCloseCombatAnimal::PlayIdleUnlessPlaying() const
{
    csControllerActorAI* controller = Controller();
    // Callers run this every step; asking first keeps the idle animation from being started over
    // each time.
    if (!controller->IsPlayingIdle()) controller->PlayIdle();
}

int32_t AIBehaviourCloseCombatAnimal::ApproachMovement() const
{
    constexpr int32_t kWalk = 1;
    constexpr int32_t kRun = 2;
    return m_movement_command == AIBC_MOVE_WALK ? kWalk : kRun;
}

sChangeStateStruct AIBehaviourCloseCombatAnimal::Request(int32_t movementType, int32_t turn) const
{
    sChangeStateStruct request;
    request.movementType = movementType;
    request.moveDirection = 0;
    request.turn = turn;
    request.stage = m_stage_index;
    request.aimType = 0;
    return request;
}
