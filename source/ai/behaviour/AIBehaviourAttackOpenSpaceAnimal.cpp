/*
 * Runs an animal's ranged attack as a state machine in which one step runs per tick, so a state
 * change takes effect on the next tick. Start picks the first state and fills the shot chain.
 * StepAimAndAttack turns the animal, runs the aim timer and starts the attack animation, and
 * StepShotPlaying waits for that animation and hands back to it. The chain count is shared with
 * WeaponShoot, which lowers it from outside these steps. SaveState and LoadState must keep the
 * same field order.
 */
#include "ai/behaviour/AIBehaviourAttackOpenSpaceAnimal.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIDirectionTurn.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;

namespace {

// A squared distance: nearer than 1 unit, the animal may shoot without waiting for a ready aim.
constexpr float kCloseSq = 1.0f;
constexpr float kTurnSpeed = 1.0f;
// Facing the target less squarely than this spoils the aim.
constexpr float kFacingCos = 0.9f;
constexpr float kSpoiledAimTime = 0.5f;
constexpr float kReadyTime = 0.5f, kReadySpread = 0.7f;
constexpr float kNotReadyTime = 0.8f, kNotReadySpread = 0.9f;
// Presence: below "seen" a free animal does not attack; above it, and lately moved, it shoots.
constexpr uint8_t kPresenceSeen = SAIBotTargetEntry::kPresenceSeen;
constexpr float kPresenceTooOld = 3.0f;
constexpr float kPresenceFresh = 0.3f;
constexpr float kActorHitDelay = 5.0f;

VECTOR3 AttackFlatUnit(const VECTOR3& v)
{
    VECTOR3 d = v;
    mtNormalize2D(d);
    return d;
}

// The yaw the bot's direction turns to towards `target` in one step at the standard speed.
float AttackYawTowards(const VECTOR3& facing, const VECTOR3& target, float dt)
{
    VECTOR3 turned = facing;
    mtRotateDirectionTowards(facing, target, mtDot(facing, target), dt, turned, kTurnSpeed);
    return mtGetYawFromDirVector(turned);
}

}  // namespace

// Null without a bot. AdvanceTime checks the result before it runs a step, so the steps use it
// unchecked.
csControllerActor* AIBehaviourAttackOpenSpaceAnimal::Controller() const
{
    return GetBot() ? GetBot()->GetController() : nullptr;
}

csControllerActorAI* AIBehaviourAttackOpenSpaceAnimal::ControllerAI() const
{
    return GetBot() ? GetBot()->GetControllerAI() : nullptr;
}

void AIBehaviourAttackOpenSpaceAnimal::Start(AIBot* bot)
{
    // Starting with a null bot releases the current one and leaves the status inactive. The
    // controller reset has to come before the base Start, while GetBot() still returns the bot
    // being let go.
    SetStatus(AIBS_INACTIVE);
    if (!bot) {
        if (GetBot()) GetBot()->ResetControllerStates(false, false);
        AIBehaviour::Start(nullptr);
        m_section = nullptr;
        return;
    }
    AIBehaviour::Start(bot);
    m_state = bot->GetTarget() ? STATE_START : STATE_NO_TARGET;
    m_reserved1 = m_reserved2 = 0;
    // The animal starts with a ready aim that lasts one second; after that the timer in
    // StepAimAndAttack flips it to not ready.
    m_aim_timer = 1.0f;
    m_reserved3 = 1.0f;
    m_aim_ready = true;
    m_feedback = AIFM_NONE;
    m_turning = false;
    SetStatus(AIBS_RUNNING);
    m_max_distance = kStartMaxDistance;
    m_section = FetchSection(&AIMoodParams::attack_open_space_animal);
    m_shot_wait = 0.0f;
    m_shots_left = bot->GetShootChainCount();
}

void AIBehaviourAttackOpenSpaceAnimal::SetParam(uint32_t value)
{
    if (value == AIBC_ACTOR_HIT && GetBot()) GetBot()->IncActionTime(kActorHitDelay);
}

void AIBehaviourAttackOpenSpaceAnimal::SetParamFloat(uint32_t command, float value)
{
    if (command == AIBC_MAX_DISTANCE) m_max_distance = value;
}

AIFeedbackMessage AIBehaviourAttackOpenSpaceAnimal::GetFeedback()
{
    // Reading the feedback clears it, so a message is handed out once.
    const auto feedback = AIFeedbackMessage(m_feedback);
    m_feedback = AIFM_NONE;
    return feedback;
}

void AIBehaviourAttackOpenSpaceAnimal::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    if (!bot || !Controller()) return;
    const bool hard = bot->GetScripted() == AIBot::kHardScript;
    const TransformObject* target = bot->GetTarget();
    const bool close = target && mtDistanceSq(bot->GetPosition(), target->GetPosition()) < kCloseSq;
    // The wait runs down in every state, so the time an attack animation takes counts towards it.
    m_shot_wait -= dt;
    switch (m_state) {
    case STATE_START: StepStart(); break;
    case STATE_AIM_AND_ATTACK: StepAimAndAttack(dt, hard, close); break;
    case STATE_TURN_TO_TARGET: StepTurnToTarget(); break;
    case STATE_TURNING: StepTurning(dt); break;
    case STATE_NO_TARGET: StepNoTarget(); break;
    case STATE_SHOT_PLAYING: StepShotPlaying(); break;
    default: break;
    }
}

void AIBehaviourAttackOpenSpaceAnimal::StepStart()
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    SetStatus(AIBS_RUNNING);
    bot->SetCollision(true, true);
    // The missing target is left for StepAimAndAttack, which reports the loss and moves on to
    // STATE_NO_TARGET.
    if (!bot->GetTarget()) {
        m_state = STATE_AIM_AND_ATTACK;
    } else if (bot->NeedTransition()) {
        m_state = STATE_TURN_TO_TARGET;
    } else {
        AIBotFunctions::BotResetTransition(bot);
        controller->Stop();
        sChangeStateStruct stand;
        stand.movementType = 0;
        stand.stage = kStandStage;
        stand.aimType = 0;
        controller->ChangeState(stand, false, 0.0f);
        m_state = STATE_AIM_AND_ATTACK;
    }
}

void AIBehaviourAttackOpenSpaceAnimal::StepAimAndAttack(float dt, bool hard, bool close)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    csControllerActorAI* ai = ControllerAI();
    // A special animation holds up the whole step: no turning, no aim timer and no target check
    // until it ends.
    if (controller->IsPlayingSpecial()) return;
    if (controller->IsMoving()) controller->Stop();
    TransformObject* target = bot->GetTarget();
    if (!target) {
        if (ai) ai->StopLookAtEx();
        controller->Stop();
        // The state changes together with the feedback, so the loss is not reported again on the
        // next tick.
        m_feedback = AIFM_TARGET_LOST;
        m_state = STATE_NO_TARGET;
        return;
    }
    if (ai) ai->LookAtEx(target);
    const uint8_t presence = bot->GetEnemyPresence();
    const float presence_time = bot->GetEnemyPresenceTime();
    // This return freezes the aim timer and the chain, while the shot wait keeps running in
    // AdvanceTime. A presence of exactly kPresenceSeen passes here but fails the stricter test
    // before the shot, so the animal then turns and aims without firing.
    if (!hard && (presence < kPresenceSeen || presence_time > kPresenceTooOld)) {
        controller->Stop();
        return;
    }
    const VECTOR3 aim = GetTargetAimPosition(target);
    // While a transition plays, the yaw comes from the turn schedule, if one is set, and aiming
    // waits. Once it is over, m_turning is cleared so that the old schedule cannot act on a later
    // clip.
    if (controller->IsPlayingTransition()) {
        ScheduledTurn(dt, mtGetYawFromDirVector(bot->GetDirection()));
        return;
    }
    m_turning = false;
    const VECTOR3 position = bot->GetPosition();
    const VECTOR3 facing = bot->GetDirection();
    controller->Turn(AttackYawTowards(facing, AttackFlatUnit(aim - position), dt));
    const VECTOR3 to_target = AttackFlatUnit(target->GetPosition() - position);
    controller->Turn(AttackYawTowards(facing, to_target, dt));
    // `facing` was read before this tick's turns, so the test judges where the animal pointed
    // until now. A cosine of 0.9 is about 26 degrees. The timer is set back on each tick spent
    // outside that angle, so the aim becomes ready about 0.5 s after the animal faces the target
    // again. Clearing `close` blocks the point-blank shot as well.
    if (mtDot(facing, to_target) < kFacingCos) {
        m_aim_ready = false;
        m_aim_timer = kSpoiledAimTime;
        close = false;
    }
    m_aim_timer -= dt;
    // The aim alternates between ready and not ready, with a random length for each phase. With r
    // = 0.5 a ready phase lasts 0.5 + 0.7 * 0.5 = 0.85 s and the pause after it 0.8 + 0.9 * 0.5 =
    // 1.25 s.
    if (m_aim_timer <= 0.0f) {
        m_aim_ready = !m_aim_ready;
        const float r = g_global_rnd.UnitRand();
        m_aim_timer = m_aim_ready ? kReadyTime + kReadySpread * r : kNotReadyTime + kNotReadySpread * r;
    }
    // Out of range the flag is cleared on each tick but the timer runs on, so an animal that comes
    // back into range waits for the next flip to ready.
    if (mtDistanceSq(target->GetPosition(), position) > m_max_distance * m_max_distance) m_aim_ready = false;
    // Having no owner counts as a ban. Both flags are cleared because either one alone would let
    // the shot through.
    if (!GetOwner() || !GetOwner()->GetPlayerTracking().IsAttackAllowed()) {
        m_aim_ready = false;
        close = false;
    }
    // A new chain is filled on one tick and can be used from the next.
    if (m_shots_left <= 0) {
        if (m_shot_wait <= 0.0f) m_shots_left = bot->GetShootChainCount();
        return;
    }
    // The wait is set afresh on each tick that gets here with shots left, so it really starts with
    // the last shot's animation. With a wait of 2 s and a clip of 1.5 s that spends the chain,
    // about 0.5 s remain when aiming resumes.
    m_shot_wait = bot->GetShootWaitTime();
    if (!m_aim_ready && !close) return;
    if (!hard && !(presence > kPresenceSeen && presence_time < kPresenceFresh)) return;
    controller->PlaySpecialAnim(kPlayOnce, m_section ? m_section->attack_animation_id : -1, true);
    // Playing may end in a script that lets the bot go.
    if (GetBot() != bot) return;
    // The aim is used up by the shot, so the next one needs a new ready phase unless the target is
    // close.
    m_aim_ready = false;
    m_state = STATE_SHOT_PLAYING;
}

void AIBehaviourAttackOpenSpaceAnimal::StepNoTarget()
{
    // STATE_START sets the status back to running, which undoes the done status set below.
    if (GetBot()->GetTarget()) {
        m_state = STATE_START;
        return;
    }
    if (csControllerActorAI* ai = ControllerAI())
        if (!ai->IsPlayingIdle()) ai->PlayIdle();
    SetStatus(AIBS_DONE);
}

void AIBehaviourAttackOpenSpaceAnimal::StepShotPlaying()
{
    AIBot* bot = GetBot();
    if (Controller()->IsPlayingSpecial()) return;
    // Set before the events go out: nothing here writes the state after them, so a state set by a
    // handler stays.
    m_state = STATE_AIM_AND_ATTACK;
    BaseActor* actor = bot->GetActor();
    if (actor) actor->OnEvent(kShotEvent, actor);
    if (AISpawner* spawner = bot->GetSpawner()) spawner->OnEvent(kShotEvent, actor);
}

bool AIBehaviourAttackOpenSpaceAnimal::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    if (!WriteInt32(stream, m_state) || !WriteInt32(stream, m_reserved1) || !WriteInt32(stream, m_reserved2) ||
        !stream.WriteFloat(m_aim_timer) || !stream.WriteByte(m_aim_ready ? 1 : 0) ||
        !stream.WriteFloat(m_reserved3) || !WriteInt32(stream, m_feedback))
        return false;
    stream.WriteFlag(m_turning);
    return stream.WriteFloat(m_turn_start) && stream.WriteFloat(m_turn_end) && stream.WriteFloat(m_turn_time_left) &&
           stream.WriteFloat(m_turn_target_yaw) && stream.WriteFloat(m_turn_current_yaw) &&
           stream.WriteFloat(m_tracked_target_yaw) && stream.WriteFloat(m_shot_wait) &&
           WriteInt32(stream, m_shots_left) && stream.WriteByte(m_spare) && stream.WriteFloat(m_max_distance);
}

bool AIBehaviourAttackOpenSpaceAnimal::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    // State, aim flag and turning flag are read into locals and stored after the checks. The other
    // fields are read in place, so a failed load can leave them partly overwritten.
    int32_t state = 0;
    uint8_t aim_ready = 0;
    bool turning = false;
    if (!ReadInt32(stream, state) || !ReadInt32(stream, m_reserved1) || !ReadInt32(stream, m_reserved2) ||
        !stream.ReadFloat(m_aim_timer) || !stream.ReadByte(aim_ready) || !stream.ReadFloat(m_reserved3) ||
        !ReadInt32(stream, m_feedback) || !stream.ReadFlag(turning) || !stream.ReadFloat(m_turn_start) ||
        !stream.ReadFloat(m_turn_end) || !stream.ReadFloat(m_turn_time_left) || !stream.ReadFloat(m_turn_target_yaw) ||
        !stream.ReadFloat(m_turn_current_yaw) || !stream.ReadFloat(m_tracked_target_yaw) ||
        !stream.ReadFloat(m_shot_wait) || !ReadInt32(stream, m_shots_left) || !stream.ReadByte(m_spare) ||
        !stream.ReadFloat(m_max_distance))
        return false;
    // No step handles state 2 and no step writes it.
    const bool known_state = state >= STATE_START && state <= STATE_SHOT_PLAYING && state != STATE_UNUSED;
    if (!known_state || aim_ready > 1) return false;
    m_state = state;
    m_aim_ready = aim_ready != 0;
    m_turning = turning;
    return true;
}
