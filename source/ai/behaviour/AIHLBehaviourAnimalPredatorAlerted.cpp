/*
 * Drives an alerted predator against its target through attack runs, close combat, waits, sieges
 * and walks to the player's front. AdvanceTime hands over to a new command first, roams without a
 * target, and otherwise follows one of two state machines, chosen by the block's run-and-attack
 * setting. In both, a handler often sets only the action, and the next step starts the matching
 * behaviour when it finds another one running. Waits and sieges share m_timer_a, so whoever enters
 * such a state sets it. Start has to bind a bot and fetch the block before the other handlers can
 * work.
 */
#include "ai/behaviour/AIHLBehaviourAnimalPredatorAlerted.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/navigation/PathFinder.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"
#include "foundation/scStream.h"

namespace {

// Waits after a failed attack: 1.5 to 2 s; in the run-and-attack mode 0.5 to 2 s.
constexpr float kPredatorWaitMin = 1.5f;
constexpr float kPredatorWaitMax = 2.0f;
constexpr float kPredatorShortWaitMin = 0.5f;
constexpr float kPredatorShortWaitMax = 2.0f;
// The run-and-attack mode waits in this stance.
constexpr uint32_t kPredatorShortWaitIdle = 0x40;
constexpr uint32_t kPredatorWaitIdle = 0x10;

}  // namespace

bool AIHLBehaviourAnimalPredatorAlerted::SaveState(scStream& stream)
{
    // The zero word fills a place in the record that LoadState reads and drops, so both sides must
    // keep it.
    return stream.WriteFloat(m_timer_a) && stream.WriteDWord(0);
}

bool AIHLBehaviourAnimalPredatorAlerted::LoadState(scStream& stream)
{
    float timer = 0.0f;
    uint32_t unused = 0;
    if (!stream.ReadFloat(timer) || !stream.ReadDWord(unused)) return false;
    m_timer_a = timer;
    return true;
}

void AIHLBehaviourAnimalPredatorAlerted::Start(AIBot* bot)
{
    // Has to come before the base class call, while GetBot still returns the bot being released.
    if (!bot && GetBot()) GetBot()->Tracking_Disable();
    AIHLBehaviour::Start(bot);
    if (!bot) return;
    bot->Tracking_Enable();
    SetBotAction(AIBA_NONE);
    m_timer_a = 0.0f;
    m_not_seen = 0.0f;
    m_block = FetchBlock(&AIMoodParams::animal_predator_alerted);
    // Copied when the bot is bound, so the mode holds until the next Start.
    m_run_and_attack = m_block->run_and_attack;
}

void AIHLBehaviourAnimalPredatorAlerted::SetParam(uint8_t code)
{
    if (!GetBot()) return;
    if (code == AIHLP_MOVEMENT_CHANGED) {
        SetBotAction(AIBA_NONE);
    } else if (code == AIHLP_WAS_ATTACKED) {
        // StartSiege is not used here because it zeroes the timer, which would let the siege try
        // an attack on its first step. The run-and-attack mode has no siege case, so there the bot
        // attacks or waits on its next step.
        m_timer_a = kAttackedSiegeTime;
        SetBotAction(AIBA_SIEGE);
    }
}

void AIHLBehaviourAnimalPredatorAlerted::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    if (!bot || ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    // Tested before the modes, so neither state machine runs without a target.
    if (!bot->GetTarget()) {
        ai_animal_mood::Roam(*GetOwner(), *bot);
        return;
    }
    if (m_run_and_attack) {
        StepRunAndAttack(dt);
        return;
    }
    switch (bot->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT: StepAttackRun(); break;
    case AIBA_FLEE: StepFlee(); break;
    case AIBA_TO_PLAYER_FRONT: StepToPlayerFront(); break;
    case AIBA_IN_CLOSE_COMBAT: StepCloseCombat(); break;
    case AIBA_WAIT: StepWait(dt); break;
    case AIBA_SIEGE: StepSiege(dt); break;
    default: Choose(); break;
    }
}


void AIHLBehaviourAnimalPredatorAlerted::Choose()
{
    // The bot runs only when a fighting place is free, close combat with the player is possible
    // and attacks are allowed; if one of these is lacking it besieges him.
    if (!RoomForCloseCombat() || !GetOwner()->GetPlayerTracking().PlayerIsCloseCombatPossible() ||
        !AttacksAllowed()) {
        StartSiege();
        return;
    }
    ai_animal_mood::SetTransitionIfNotSet(*GetBot());
    StartAttackRun(kAttackRunBase);
}

void AIHLBehaviourAnimalPredatorAlerted::StepAttackRun()
{
    const AIBehaviour* running = GetBot()->GetBehaviour();
    // A bot without a behaviour is treated like a failed run, so it cannot hang in this action.
    if (!running || running->GetStatus() == AIBS_FAILED) {
        StartWait();
    } else if (running->GetStatus() == AIBS_DONE) {
        if (RoomForCloseCombat() && AttacksAllowed()) {
            // Only the action changes; StepCloseCombat finds the path behaviour still set on the
            // next step and starts the fight.
            SetBotAction(AIBA_IN_CLOSE_COMBAT);
        } else {
            StartSiege();
        }
    }
}

// The flight lasts as long as its path and ends when the path reports its end.
void AIHLBehaviourAnimalPredatorAlerted::StepFlee()
{
    const AIBot* bot = GetBot();
    // A behaviour other than the path means that the flight was replaced, and that ends this state
    // too.
    if (bot->GetBehaviourType() == AIBT_PATH && bot->GetMostImportantFeedback() != AIFM_FINISHED) return;
    SetBotAction(AIBA_NONE);
}

void AIHLBehaviourAnimalPredatorAlerted::StepToPlayerFront()
{
    const AIBehaviour* running = GetBot()->GetBehaviour();
    if (!running || running->GetStatus() == AIBS_FAILED) {
        StartWait();
    } else if (running->GetStatus() == AIBS_DONE) {
        // The siege begins with its timer at zero, so a bot that has reached the front is tested
        // for an attack on the very next step.
        StartSiege();
    }
}

void AIHLBehaviourAnimalPredatorAlerted::StepCloseCombat()
{
    AIBot* bot = GetBot();
    if (bot->GetBehaviourType() != AIBT_CLOSE_COMBAT_ANIMAL) {
        // Room is asked again here, as another bot may have taken the place since the action was
        // set.
        if (RoomForCloseCombat() && AttacksAllowed()) {
            StartCloseCombat();
        } else {
            StartSiege();
        }
        return;
    }
    const int32_t feedback = bot->GetMostImportantFeedback();
    if (feedback == AIFM_BREAK_OFF || feedback == AIFM_FINISHED) {
        TryPlayerFrontOrAttack();
    } else if (feedback == AIFM_BLOCKED) {
        // The attack run goes first; the front point replaces it when one is found.
        StartAttackRun(kAttackRunBase);
        TryPlayerFrontOrAttack();
    } else if (!AttacksAllowed()) {
        // When attacks are no longer allowed the bot chooses anew, and Choose then begins a siege.
        SetBotAction(AIBA_NONE);
    }
}

void AIHLBehaviourAnimalPredatorAlerted::StepWait(float dt)
{
    AIBot* bot = GetBot();
    if (bot->GetBehaviourType() != AIBT_IDLE) GetOwner()->SetBehaviour(bot, AIBT_IDLE, kPredatorWaitIdle);
    m_timer_a -= dt;
    // Neither room nor permission is tested here; StepAttackRun does that on arrival.
    if (m_timer_a <= 0.0f) StartAttackRun(kAttackRunBase);
}

void AIHLBehaviourAnimalPredatorAlerted::StepSiege(float dt)
{
    AIBot* bot = GetBot();
    if (bot->GetBehaviourType() != AIBT_SIEGE_ANIMAL) {
        ai_animal_mood::SetTransition(*bot);
        GetOwner()->SetBehaviour(bot, AIBT_SIEGE_ANIMAL, kFightWord, bot->Settings_GetAttackMovementType());
    }
    if (bot->GetMostImportantFeedback() == AIFM_BLOCKED) {
        // If no front point is found the action stays a siege and the search is repeated on the
        // next step. The timer and the unseen time stand still meanwhile.
        TryPlayerFront();
        return;
    }
    m_timer_a -= dt;
    if (m_timer_a <= 0.0f) {
        BesiegerTimerEnded();
        return;
    }
    if (InFrontOfPlayer()) {
        // Unseen time must be unbroken: one step in the player's view starts it again from zero.
        m_not_seen = 0.0f;
        return;
    }
    m_not_seen += dt;
    if (m_not_seen > kNotSeenLimit) TryPlayerFrontOrAttack();
}

void AIHLBehaviourAnimalPredatorAlerted::BesiegerTimerEnded()
{
    AIPlayerTracking& tracking = GetOwner()->GetPlayerTracking();
    if (!tracking.PlayerIsCloseCombatPossible() || !AttacksAllowed()) {
        // Putting the timer back to zero keeps it from sinking further, and the next step ends it
        // again, so the attack test repeats on every step until it passes.
        m_timer_a = 0.0f;
    } else if (InFrontOfPlayer()) {
        m_timer_a = 0.0f;
        SetBotAction(AIBA_IN_CLOSE_COMBAT);
        tracking.PlayerSetCloseCombatTime(kCloseCombatPause);
    } else {
        // Out of the player's view the bot does not fight from where it stands but first seeks his
        // front, or runs at him if no way there is found.
        TryPlayerFrontOrAttack();
    }
}

void AIHLBehaviourAnimalPredatorAlerted::StepRunAndAttack(float dt)
{
    AIBot* bot = GetBot();
    switch (bot->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT: {
        const AIBehaviour* running = bot->GetBehaviour();
        // A missing behaviour counts as failed and leads to the short wait.
        const AIBehaviourStatus status = running ? running->GetStatus() : AIBS_FAILED;
        if (status == AIBS_DONE && RoomForCloseCombat() && AttacksAllowed()) {
            SetBotAction(AIBA_IN_CLOSE_COMBAT);
        } else if (status == AIBS_DONE || status == AIBS_FAILED) {
            // Covers a failed run as well as an arrival without room or permission.
            StartShortWait();
        }
        break;
    }
    case AIBA_IN_CLOSE_COMBAT:
        if (bot->GetBehaviourType() == AIBT_CLOSE_COMBAT_ANIMAL) {
            const int32_t feedback = bot->GetMostImportantFeedback();
            if (feedback == AIFM_BLOCKED || feedback == AIFM_BREAK_OFF) SetBotAction(AIBA_NONE);
        } else if (RoomForCloseCombat() && AttacksAllowed()) {
            StartCloseCombat();
        } else {
            // This mode never besieges; where the other one would, it waits 0.5 to 2 s and tries
            // again.
            StartShortWait();
        }
        break;
    case AIBA_WAIT:
        if (bot->GetBehaviourType() != AIBT_IDLE) GetOwner()->SetBehaviour(bot, AIBT_IDLE, kPredatorShortWaitIdle);
        m_timer_a -= dt;
        if (m_timer_a <= 0.0f) SetBotAction(AIBA_NONE);
        break;
    default:
        // Room is not asked before the run, only on arrival, so more bots may run in than can
        // fight at once.
        if (AttacksAllowed()) {
            ai_animal_mood::SetTransitionIfNotSet(*bot);
            StartAttackRun(kRunAndAttackBase);
        } else {
            StartShortWait();
        }
        break;
    }
}

// The behaviour is set first because the arrival range and the sight condition are parameters sent
// to it. The run counts as done within the block's switch distance.
void AIHLBehaviourAnimalPredatorAlerted::StartAttackRun(uint32_t base)
{
    AIBot* bot = GetBot();
    GetOwner()->SetBehaviour(bot, AIBT_PATH_DYNAMIC, ai_animal_mood::AttackMoveWord(*bot, base));
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_RANGE, m_block->close_fight_switch_distance);
    bot->SendBehaviourParam(AIBC_FINISH_IN_SIGHT_ONLY);
    bot->EnableTPCCurrentAttack();
    SetBotAction(AIBA_RUN_TO_CLOSE_COMBAT);
}

void AIHLBehaviourAnimalPredatorAlerted::StartWait()
{
    // The idle itself is started by the handler of the wait action on the next step.
    SetBotAction(AIBA_WAIT);
    m_timer_a = g_global_rnd.FloatRand(kPredatorWaitMin, kPredatorWaitMax);
}

void AIHLBehaviourAnimalPredatorAlerted::StartShortWait()
{
    SetBotAction(AIBA_WAIT);
    m_timer_a = g_global_rnd.FloatRand(kPredatorShortWaitMin, kPredatorShortWaitMax);
}

void AIHLBehaviourAnimalPredatorAlerted::StartSiege()
{
    SetBotAction(AIBA_SIEGE);
    // With zero the first siege step goes straight to BesiegerTimerEnded, unless the bot is
    // blocked.
    m_timer_a = 0.0f;
}

void AIHLBehaviourAnimalPredatorAlerted::StartCloseCombat()
{
    AIBot* bot = GetBot();
    ai_animal_mood::SetTransition(*bot);
    GetOwner()->SetBehaviour(bot, AIBT_CLOSE_COMBAT_ANIMAL, kFightWord, bot->Settings_GetAttackMovementType());
}

// Returns false without touching action or behaviour, so the caller can fall back on an attack run
// or keep the siege going.
bool AIHLBehaviourAnimalPredatorAlerted::TryPlayerFront()
{
    AIBot* bot = GetBot();
    const BaseActor* player = AI::GetWorldPlayer();
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    if (!player || !functions) return false;
    const AISiegeAnimalParams* siege = FetchBlock(&AIMoodParams::siege_animal);
    VECTOR3 point;
    // The cone opens along the player's view, with his field of view turned from degrees to
    // radians: 60 degrees give about 1.047. A siege range of 6 asks for a point between 3 and 6
    // plus kFrontBeyondRing.
    if (!functions->FindPointInCone(player->GetPosition(), player->GetDirection(),
                                    player->GetFieldOfView() * (tvk::kPi / 180.0f), siege->range * 0.5f,
                                    siege->range + kFrontBeyondRing, point))
        return false;
    AIPathResult* path = AIBotFunctions::BotFindPath(bot, point, false, false);
    if (!path) return false;
    SetBotAction(AIBA_TO_PLAYER_FRONT);
    // The path is handed over before the path behaviour starts, which walks it.
    bot->SetPath(path, false);
    ai_animal_mood::SetTransition(*bot);
    GetOwner()->SetBehaviour(bot, AIBT_PATH, kFrontWalkWord);
    return true;
}

void AIHLBehaviourAnimalPredatorAlerted::TryPlayerFrontOrAttack()
{
    if (!TryPlayerFront()) StartAttackRun(kAttackRunBase);
}

// The flight: only so many predators flee at once, each with the block's chance, to an escape point
// away from the player that a path reaches.
bool AIHLBehaviourAnimalPredatorAlerted::OnHitAnimation()
{
    AIBot* bot = GetBot();
    if (!bot) return false;
    const tvk::animal_runs::AnimalFleeTuning tuning{m_block->max_flee_count, m_block->hit_run_away,
                                                   m_block->hit_run_away_min_distance,
                                                   m_block->hit_run_away_max_distance, m_block->hit_run_away_anim_stage};
    // On false the action stays as it was and the current state goes on.
    if (!tvk::animal_runs::AnimalFleeWhenHit(bot, AIHL_ANIMAL_PREDATOR_ALERTED, AIBA_FLEE, tuning)) return false;
    SetBotAction(AIBA_FLEE);
    return true;
}

bool AIHLBehaviourAnimalPredatorAlerted::RoomForCloseCombat() const
{
    // The block's value is an upper limit, not a flag: 1 lets one animal fight at a time, 2 lets
    // two.
    return GetOwner()->GetBehaviourUsage(AIBT_CLOSE_COMBAT_ANIMAL) < m_block->allow_multiple_attackers;
}

bool AIHLBehaviourAnimalPredatorAlerted::AttacksAllowed() const
{
    return GetOwner()->GetPlayerTracking().IsAttackMoveAllowed();
}

// Seen from the player: at least a little away and inside his view. (The rail mode's own view
// direction is not taken: the player's rail mode does not tell its orientation.)
bool AIHLBehaviourAnimalPredatorAlerted::InFrontOfPlayer() const
{
    const BaseActor* player = AI::GetWorldPlayer();
    // Without a player the answer is false, so a siege counts the bot as unseen.
    return player && IsInActorFovBeyond(GetBot()->GetPosition(), *player, kFrontDistance);
}

