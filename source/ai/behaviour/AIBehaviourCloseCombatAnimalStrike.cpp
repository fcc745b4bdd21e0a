// AIBehaviourCloseCombatAnimal: the choice of attack, the strike range, the attacks, the squawk
// before a ranged leap, and the player's defense against the animal's hits.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"
#include "ai/behaviour/AIBehaviourCloseCombatShared.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"

using namespace tvk::close_combat;


// The distance d is squared, as the comparisons with Sq show. Below the standing distance the
// answer is fixed; beyond it the section's three weights are drawn against each other, after those
// that do not suit the distance are set to zero.
int32_t AIBehaviourCloseCombatAnimal::ChooseCloseFightAttack(const AICloseFightAnimalParams& s, float d)
{
    if (d < Sq(s.dist_close_fight_stand)) return ATTACK_STAND;
    float ranged = d <= Sq(s.dist_close_fight_ranged_min) ? 0.0f : s.use_ranged;
    const bool runs = !(d < Sq(s.dist_close_fight_use_run_min));
    float damage = runs ? s.use_damage_run : 0.0f;
    float run = runs ? s.use_attack_from_run : 0.0f;
    // When the distance rules out everything, the section's weights count again regardless of it.
    // Example: with a ranged minimum of 3 m and a run minimum of 4 m, a target at 2.5 m gives d =
    // 6.25, which is within 9 and below 16, so all three weights are zero and the plain ones are
    // restored.
    if (ranged == 0.0f && damage == 0.0f && run == 0.0f) {
        ranged = s.use_ranged;
        damage = s.use_damage_run;
        run = s.use_attack_from_run;
    }
    // The case numbers follow the order of the arguments, so the two have to be changed together.
    switch (RandomPick3(damage, run, ranged)) {
    case 0: return ATTACK_DAMAGE_RUN;
    case 1: return ATTACK_FROM_RUN;
    default: return ATTACK_RANGED;
    }
}

// Picks, from the place where the attack began and the bot's tracked positions, the one whose
// distance to the player comes closest to the wanted distance.
VECTOR3 AIBehaviourCloseCombatAnimal::GetDefenseRespawnPosition(const VECTOR3& player) const
{
    constexpr float kNearestRespawn = 3.0f;
    // The section can only raise the distance: a ranged minimum of 2 gives 3, one of 5 gives 5.
    const float wanted = m_section ? std::fmax(m_section->dist_close_fight_ranged_min, kNearestRespawn)
                                   : kNearestRespawn;
    // The attack start is also the answer when there is no bot or its tracking is off.
    VECTOR3 best = m_attack_start;
    float best_miss = std::fabs(mtDistance(best, player) - wanted);
    const AIBot* bot = GetBot();
    if (!bot || !bot->Tracking_IsEnabled()) return best;
    for (int i = 0; i < AIBot::Tracking_GetPositionsCount(); ++i) {
        const VECTOR3& tracked = bot->Tracking_GetPosition(i);
        const float miss = std::fabs(mtDistance(tracked, player) - wanted);
        // Strictly smaller, so the earlier candidate wins a tie. With 5 m wanted and the attack
        // start 7 m away (miss 2), a tracked position at 3 m changes nothing, while one at 4 m
        // (miss 1) replaces it.
        if (miss < best_miss) {
            best = tracked;
            best_miss = miss;
        }
    }
    return best;
}

// Turns the animal to its target, then leaves the range or starts the chosen attack. Controller,
// section, bot and target must all be there, as they are used without a test; d is the squared
// distance.
void AIBehaviourCloseCombatAnimal::StepStrikeRange(float dt, TransformObject* target, float d)
{
    csControllerActorAI* controller = Controller();
    const AICloseFightAnimalParams& s = *m_section;
    m_squawked = false;
    if (s.use_look_at != AI3BOOL_FALSE) controller->StopLookAtEx();
    // Within 0.8 m the target cannot be stepped round: players in the way are pushed aside.
    if (d < kPushPlayerDistanceSq && GetOwner()) GetOwner()->SolvePlayerCollision(GetBot());
    // A committed attack counts as aligned and no longer turns after the target.
    bool aligned = m_committed;
    if (!m_committed) {
        // A target that moves away from its closest point so far is followed with an extra turn.
        // The difference is one of squares: from 2 m back out to 3 m it is 9 - 4 = 5, times the
        // gain, and it is not scaled by dt.
        const float receding = d > m_closest ? (d - m_closest) * kRecedeTurnGain : 0.0f;
        const float wanted = YawTowards(GetBot()->GetPosition(), target->GetPosition());
        // Measured before the turn below, so a turn that brings the animal into line lets it
        // attack in the next step at the earliest.
        aligned = std::fabs(mtSubAngles(wanted, controller->GetYaw())) < kAlignedAngle;
        TurnTowards(target, dt * s.turn_speed + receding, false, dt);
    }
    m_closest = std::fmin(m_closest, d);
    if (controller->IsDoingCloseFight()) return;
    // Each choice has its own limit. A committed run attack is carried through at any distance,
    // and ATTACK_DAMAGE_RUN has no limit here.
    const bool leaving = (m_attack_choice == ATTACK_FROM_RUN && d > Sq(s.dist_close_fight_run_attack) && !m_committed) ||
                         (m_attack_choice == ATTACK_STAND && d > Sq(s.dist_close_fight_stand)) ||
                         (m_attack_choice == ATTACK_RANGED && d > Sq(s.dist_close_fight_ranged));
    if (leaving) {
        // Taken from the choice as it stands before ReApproach. A run attack that has lost its
        // range is not drawn again here.
        const bool choose_again = m_attack_choice == ATTACK_STAND || m_attack_choice == ATTACK_RANGED;
        ReApproach();
        if (choose_again) m_attack_choice = ChooseCloseFightAttack(s, d);
        return;
    }
    // With attacks switched off or the animal not yet in line the state stays as it is, and the
    // next step tries again.
    if (!AttacksAllowed(GetOwner()) || !aligned) return;
    switch (m_attack_choice) {
    case ATTACK_STAND:
        if (controller->CanStartCloseFight(m_stand_action, 0, true)) {
            StartAttack(m_stand_action);
            return;
        }
        break;
    case ATTACK_RANGED:
        // The roll is made only when a squawk is allowed and none is playing; use_squawk is a
        // share of kPercent. The leap itself then starts from StepSquawk.
        if (!controller->IsPlayingSquawk() && m_squawk_allowed && g_global_rnd.UnitRand() * kPercent < s.use_squawk) {
            controller->ChangeState(Request(0, 0), true, 0.0f);
            controller->PlaySquawk();
            m_state = STATE_SQUAWK;
            return;
        }
        if (controller->CanStartCloseFight(m_ranged_action, 0, true)) {
            StartAttack(m_ranged_action);
            return;
        }
        break;
    // ATTACK_FROM_RUN and ATTACK_DAMAGE_RUN both start the run action.
    default:
        if (controller->CanStartCloseFight(m_run_action, 0, true)) {
            StartAttack(m_run_action);
            return;
        }
        break;
    }
    // Reached when the controller refuses the chosen action.
    FallbackAttack();
}

// The state and the manager's count change even if the controller refuses the start. StepAttacking
// then finds no close fight running and ends the attack in the usual way, which keeps the count
// even.
bool AIBehaviourCloseCombatAnimal::StartAttack(int32_t action)
{
    SendEvent("OnCloseCombatStarted");
    const bool started = Controller()->StartCloseFight(action, 0, true);
    // GetDefenseRespawnPosition uses this place as its first candidate.
    m_attack_start = GetBot()->GetPosition();
    m_state = STATE_ATTACKING;
    if (GetOwner()) GetOwner()->Animal_StartAttack();
    return started;
}

// A refused attack becomes a standing one with aiming.
void AIBehaviourCloseCombatAnimal::FallbackAttack()
{
    csControllerActorAI* controller = Controller();
    controller->Stop();
    controller->ChangeStage(m_stage_index);
    controller->StartAim(kAimOn);
    StartAttack(m_stand_action);
}

void AIBehaviourCloseCombatAnimal::StepAttacking(float dt, TransformObject* target)
{
    csControllerActorAI* controller = Controller();
    const AICloseFightAnimalParams& s = *m_section;
    // The turn is limited by turn_speed and dt and is left out while the camera sync is enabled.
    if (s.turn_attack && !controller->IsCameraSyncEnabled() && controller->TestDoingCloseFight()) {
        const float yaw = controller->GetYaw();
        const float wanted = YawTowards(GetBot()->GetPosition(), target->GetPosition());
        controller->SetYaw(yaw + mtClampedAngleStep(yaw, wanted, s.turn_speed, dt), false);
    }
    OfferPlayerDefense(target);
    // OfferPlayerDefense may have moved the state to STATE_AFTER_DEFENSE; the attack must then not
    // be ended here as well.
    if (m_state != STATE_ATTACKING || controller->IsDoingCloseFight() || controller->IsPlayingSpecial()) return;
    // The roll decides only whether the player gets a pause; the break-off message is sent either
    // way.
    RunAwayMaybe();
    m_feedback = AIFM_BREAK_OFF;
    EndAttack();
}

// While the call plays the animal may turn. Afterwards the squared distance decides: beyond the
// run distance it breaks off, beyond the ranged distance it does so by chance, and nearer it
// leaps.
void AIBehaviourCloseCombatAnimal::StepSquawk(float dt, TransformObject* target, float d)
{
    csControllerActorAI* controller = Controller();
    const AICloseFightAnimalParams& s = *m_section;
    if (controller->IsPlayingSquawk()) {
        if (s.turn_squawk) {
            const float yaw = controller->GetYaw();
            const float wanted = YawTowards(GetBot()->GetPosition(), target->GetPosition());
            controller->Turn(yaw + mtClampedAngleStep(yaw, wanted, s.turn_speed, dt));
        }
        return;
    }
    if (d > Sq(s.dist_close_fight_run)) {
        m_feedback = AIFM_BREAK_OFF;
        SetPlayerCloseCombatTime(s.time_without_action_go_away);
        m_state = STATE_CHOOSE;
        return;
    }
    if (d > Sq(s.dist_close_fight_ranged)) {
        if (g_global_rnd.UnitRand() < kBreakOffAfterLongSquawk) {
            m_feedback = AIFM_BREAK_OFF;
            SetPlayerCloseCombatTime(s.time_without_action_go_away);
        }
        m_state = STATE_CHOOSE;
        return;
    }
    // The attack is counted also when the leap is refused: the attacking state ends every attack
    // by taking one off the manager's count, which would otherwise take another animal's.
    if (controller->CanStartCloseFight(m_ranged_action, 0, true)) {
        StartAttack(m_ranged_action);
        return;
    }
    SendEvent("OnCloseCombatStarted");
    m_attack_start = GetBot()->GetPosition();
    m_state = STATE_ATTACKING;
    if (GetOwner()) GetOwner()->Animal_StartAttack();
}

// After some hits of the animal the player may fall (and get up at a respawn point) or defend
// itself; the animal's attack then ends through the after-defense state.
void AIBehaviourCloseCombatAnimal::OfferPlayerDefense(TransformObject* target)
{
    AIBot* bot = GetBot();
    BaseActor* player = LocalPlayer();
    const uint32_t crc = bot->GetLastHitDamageSphereCRC();
    if (!player || target != player || crc == 0 || !GetOwner()) return;
    AIPlayerTracking& tracking = GetOwner()->GetPlayerTracking();
    if (!tracking.PlayerIsCloseCombatPossible() || PlayerPlaysDefense()) return;
    const AIHitReactionParams* reaction = nullptr;
    // The first entry for this attack wins; later ones with the same attack are ignored.
    for (const AIHitReactionParams& entry : m_section->on_hit)
        if (!reaction && entry.attack == crc) reaction = &entry;
    // A grenade in flight holds the defense back.
    if (!reaction || !tracking.IsDefenseModeAllowed() || GetOwner()->IsGrenade()) return;
    int32_t pick = RandomPick3(reaction->fall_action, reaction->defense_mode, reaction->no_action);
    // Caps the run of hits without a defense. With defense_mode at a quarter of kPercent the
    // quotient is 4, so the fourth such hit in a row is turned into a defense, even if a fall was
    // picked. A weight of zero never forces one and is not divided by.
    if (pick != kPickDefense && reaction->defense_mode > 0.0f) {
        ++m_defense_counter;
        if (float(m_defense_counter) >= kPercent / reaction->defense_mode) pick = kPickDefense;
    }
    if (pick == kPickDefense) m_defense_counter = 0;
    csControllerActorPlayer* controller = PlayerController(player);
    if (pick == kPickFall) {
        if (controller)
            controller->StartDefense(bot->GetActor(), GetDefenseRespawnPosition(player->GetPosition()),
                                     m_section->defense_respawn_animation_id, true);
    } else if (pick == kPickDefense) {
        if (controller)
            controller->StartDefense(bot->GetActor(), GetDefenseRespawnPosition(player->GetPosition()),
                                     m_section->defense_respawn_animation_id, false);
        // Only a defense changes the state; after a fall the animal stays in its attack until that
        // has played out.
        m_state = STATE_AFTER_DEFENSE;
        bot->DamagePlayer_Clear();
    }
}

// True when the animal breaks off: the player then gets a while without close combat.
bool AIBehaviourCloseCombatAnimal::RunAwayMaybe()
{
    const AICloseFightAnimalParams& s = *m_section;
    // The roll spans the sum of both weights: with 30 for standing and 70 for running away it lies
    // between 0 and 100, and up to 70 means breaking off.
    const float r = g_global_rnd.FloatRand(0.0f, s.end_action_stand_attack + s.end_action_run_away);
    if (!(s.end_action_run_away >= r)) return false;
    SetPlayerCloseCombatTime(s.time_without_action_go_away);
    return true;
}

void AIBehaviourCloseCombatAnimal::SetPlayerCloseCombatTime(float seconds) const
{
    if (GetOwner()) GetOwner()->GetPlayerTracking().PlayerSetCloseCombatTime(seconds);
}
