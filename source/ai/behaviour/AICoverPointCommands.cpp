// The placed cover in use: entering straight into an attack position, the fire commands and
// fidgets while the bot is in place, going back behind cover, and the aim following the target.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIShotAccuracy.h"
#include "ai/navigation/AIActionPointStages.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "base/Log.h"
#include "controllers/ControllerWeapon.h"
#include "files/ResourceNames.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// Distance a move into an attack position starts from, set in PrepareEnterStage together with a
// stall time of zero.
constexpr float kCoverFarAway = 1000.0f;
// Seconds a shot command waits before the next look at it.
constexpr float kShotWaitMin = 0.1f;
constexpr float kShotWaitMax = 0.2f;
// Seconds between switches of attack or action position.
constexpr float kSwitchMin = 1.0f;
constexpr float kSwitchMax = 3.0f;
// Seconds an entering shot has to reach its position.
constexpr float kEnterShootMin = 4.0f;
constexpr float kEnterShootMax = 6.0f;
// Scales the random part of the idle pause, with kIdleMin as its fixed part: a draw of 0.5 gives
// 0.1 + 0.3 * 0.5 = 0.25 s.
constexpr float kIdleRange = 0.3f;
constexpr float kIdleMin = 0.1f;
// The aim follows the target once the playing animation is plain or has this little left.
constexpr float kAimLeadTime = 0.3f;
constexpr int32_t kCoverSubAnimLayer = 1;
// Animation type at which a started sub-animation counts as over and the aim may follow at once.
constexpr int32_t kMixerPlain = 0;
constexpr const char* kRocketLauncher = "weapon_rpg";

// The log's line for a reload in cover (TVK_LOG), with the rounds the magazine holds after it:
// scripted runs of the demo levels and their tests read the soldiers' fights from it.
void TraceCoverReload(const AICoverStatic& cover, const BaseActor* character, ControllerWeapon* weapon)
{
    const World* world = World::GetWorld();
    const char* name = cover.GetName();
    const char* who = character ? character->GetName() : nullptr;
    // World, character and weapon may each be null: the line then shows time 0, an empty name or
    // -1 rounds, so no null reaches a %s.
    LOG("AI cover '%s': '%s' reloads at %.3f s, %d rounds in the magazine", name ? name : "", who ? who : "",
        world ? world->GetTimeValue() : 0.0f, weapon ? int(weapon->GetRemainingBullets(0)) : -1);
}

// Ties a command bit to the animation category that carries it out; ProcessSubAnimations walks the
// table and stops at the first pending bit.
struct SubAnimation {
    eAICoverCommand command;
    const char* category;
};
// In order of precedence.
constexpr SubAnimation kSubAnimations[] = {
    {AICC_LOOK_SHORT, "peep_short"},
    {AICC_LOOK_LONG, "peep_long"},
    {AICC_IDLE_SHORT, "idle_short"},
    {AICC_IDLE, "idle"},
};

// Without a target the accuracy is worked out for the bot's own position.
float ShotAccuracy(AIBot& bot, TransformObject* target, csControllerActor& controller)
{
    return BotShotAccuracy(bot, target ? target->GetPosition() : bot.GetPosition(), controller);
}

}  // namespace

void AICoverStatic::ResetIdleTime() { m_idle_timer = kIdleMin + kIdleRange * g_global_rnd.UnitRand(); }

// The flag must not outlive its user, or the next bot's first plain animation would be taken for
// the end of a sub-animation.
void AICoverStatic::ResetBot()
{
    AICoverBase::ResetBot();
    m_sub_animation = false;
}

void AICoverStatic::Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction)
{
    AICoverBase::Enter(bot, from, direction);
    m_shot_change_timer = g_global_rnd.FloatRand(kSwitchMin, kSwitchMax);
    m_idle_action_timer = g_global_rnd.FloatRand(kSwitchMin, kSwitchMax);
    ResetIdleTime();
    m_time_without_shooting = 0.0f;
}

// A reload or a peep has to end before the point counts as finished; a running shot or idle does
// not hold it back.
bool AICoverStatic::IsFinished()
{
    return m_running_command != AICC_RELOAD && m_running_command != AICC_LOOK_SHORT &&
           m_running_command != AICC_LOOK_LONG;
}

// ---- Entering straight into an attack position

void AICoverStatic::PrepareEnterPosition()
{
    AICoverBase::PrepareEnterPosition();
    if (HasTransitionAnimationPoint() || m_stage < kFirstPackStage || m_actions == 0) return;
    // A roll above the probability keeps the base's position: with 30, a roll of 45 returns here
    // and a roll of 12 goes on.
    if (float(g_global_rnd.IntRand(0, 100)) > m_enter_shoot_probability) return;
    int32_t offered[kLastAttackPos - kFirstAttackPos + 1];
    int32_t count = 0;
    for (int32_t pos = kFirstAttackPos; pos <= kLastAttackPos; ++pos)
        if (HasAttackPos(m_attacks, pos)) offered[count++] = pos;
    if (count == 0) return;
    // The index has to stay below count, since the slots from there on are not filled.
    const int32_t pos = offered[g_global_rnd.IntRand(0, count)];
    const AIAttackPosInfo* info = AIActionPointStages::GetAttackPosInfo(m_stage, pos);
    if (!info) return;
    // Action and position are set together and only after the lookup succeeded, so each early
    // return leaves the base's entry untouched.
    m_enter_action = pos;
    m_enter_position = PlacementPosition(*info);
}

void AICoverStatic::PrepareEnterStage()
{
    if (!IsEnteringShoot() || HasTransitionAnimationPoint() || !m_controller) {
        AICoverBase::PrepareEnterStage();
        return;
    }
    m_last_distance = kCoverFarAway;
    m_stall_time = 0.0f;
    m_animated_move_in = false;
    // First settles the actor in its present movement, stage and aim without an action position,
    // so that the transition is looked up from a plain state. If that is refused with the weapon
    // up, it is asked again without aim.
    sChangeStateStruct current{m_controller->GetMovementType(), kNoActionPos, kNoActionPos, m_controller->GetStage(),
                               m_controller->IsAiming() ? AT_AIM : AT_NOAIM, kNoActionPos, kNoActionPos};
    if (m_controller->ChangeState(current, false, 0.0f) == CSRV_REFUSED) {
        current.aimType = AT_NOAIM;
        m_controller->ChangeState(current, false, 0.0f);
    }
    const bool attack = m_stage >= kFirstPackStage;
    // Attack positions belong to the pack stages and bring their own stage; below those the bot
    // aims from the cover's stage.
    const int32_t attack_stage = attack ? AIActionPointStages::GetAttackPosStage(m_enter_action) : m_stage;
    const int32_t direction = GetEnteringDirection();
    const sChangeStateStruct target{0, direction, kNoActionPos, attack ? attack_stage : m_stage, AT_AIM,
                                    kNoActionPos, kNoActionPos};
    sChangeStateStruct actual;
    m_controller->GetActualState(actual);
    // Without a transition from the actual state to the aiming one, the bot enters by the base's
    // way.
    if (m_controller->GetTransitionAnimationIndexEx(actual, target) == -1) {
        AICoverBase::PrepareEnterStage();
        return;
    }
    m_controller->ChangeState(target, false, 0.0f);
    if (attack) {
        // The request above names no action position, so the chosen one is written into the
        // animation state directly.
        m_controller->SetAnimState(AAS_ACTION_POS, uint8_t(m_enter_action));
        if (const AIAttackPosInfo* info = AIActionPointStages::GetAttackPosInfo(m_stage, m_enter_action))
            m_enter_position = PlacementPosition(*info);
    }
    m_move_direction = direction;
    m_animated_move_in = true;
    // AdvanceAiming also works in this stage, so the bot can take aim while it is still coming in.
    m_use_stage = kUseMovingIn;
    m_command_timer = g_global_rnd.FloatRand(kEnterShootMin, kEnterShootMax);
}

// ---- Commands

void AICoverStatic::AcceptFire(eAICoverCommand command)
{
    AcceptCommand(command);
    m_sub_animation = false;
}

// Fires at most one shot for a running fire command, once the aim has arrived or when there is no
// target. True means a shot command was running, and ProcessCommands then does nothing more in
// that step.
bool AICoverStatic::ProcessRunningShot()
{
    if (m_running_command != AICC_SHOOT && m_running_command != AICC_SHOOT_BLIND) return false;
    if (!m_aim_target || m_controller->IsAimedTo()) {
        if (m_controller->CanShoot()) {
            // A blind shot passes -1 in place of a computed accuracy.
            const float accuracy =
                m_running_command == AICC_SHOOT ? ShotAccuracy(*m_user_bot, m_aim_target, *m_controller) : -1.0f;
            if (m_controller->Shoot(accuracy, false, nullptr, -1, nullptr, nullptr)) ++m_shots_fired;
        }
        // The command ends here even if the weapon could not shoot, so a bot out of rounds does
        // not hang on it.
        m_running_command = 0;
    }
    m_command_timer = g_global_rnd.FloatRand(kShotWaitMin, kShotWaitMax);
    ResetIdleTime();
    return true;
}

void AICoverStatic::ProcessPendingShot()
{
    const bool aiming = m_controller->IsAiming();
    // An aimed shot goes before a blind one; the blind branch is reached only when no aimed shot
    // is pending or aimed shots are disabled.
    if ((m_pending_commands & AICC_SHOOT) && m_shoot_enabled) {
        if (!aiming) {
            if (m_stage >= kFirstPackStage) {
                const int32_t pos = GetRandomAttackPos(nullptr, false, false, true);
                if (pos != kNoActionPos) {
                    AcceptFire(AICC_SHOOT);
                    const sChangeStateStruct request{kNoActionPos, kNoActionPos, kNoActionPos, m_stage, AT_AIM,
                                                     kNoActionPos, pos};
                    // The stage follows the attack position only after the change was taken; on a
                    // refusal the old stage stays in place.
                    if (m_controller->ChangeState(request, false, 0.0f) != CSRV_REFUSED)
                        m_controller->SetAnimState(AAS_STAGE, uint8_t(AIActionPointStages::GetAttackPosStage(pos)));
                }
            } else {
                const sChangeStateStruct request{kNoActionPos, kNoActionPos, kNoActionPos, m_stage, AT_AIM,
                                                 kNoActionPos, kNoActionPos};
                if (m_controller->ChangeState(request, false, 0.0f) != CSRV_REFUSED) AcceptFire(AICC_SHOOT);
            }
            m_shot_change_timer = g_global_rnd.FloatRand(kSwitchMin, kSwitchMax);
        } else {
            AcceptFire(AICC_SHOOT);
            if (m_shot_change_timer < 0.0f) {
                const uint8_t previous = m_controller->GetAnimState()[AAS_STAGE];
                // The change to another attack position is asked for from the cover's own stage,
                // not from that of the present attack position. The earlier stage is put back when
                // no position is found, the same one is drawn or the request is refused.
                m_controller->SetAnimState(AAS_STAGE, uint8_t(m_stage));
                const int32_t pos = GetRandomAttackPos(nullptr, false, false, true);
                const sChangeStateStruct request{kNoActionPos, kNoActionPos, kNoActionPos, m_stage, AT_AIM,
                                                 kNoActionPos, pos};
                if (pos != kNoActionPos && pos != m_controller->GetAnimState()[AAS_ACTION_POS] &&
                    m_controller->ChangeState(request, false, 0.0f) != CSRV_REFUSED)
                    m_controller->SetAnimState(AAS_STAGE, uint8_t(AIActionPointStages::GetAttackPosStage(pos)));
                else
                    m_controller->SetAnimState(AAS_STAGE, previous);
                m_shot_change_timer = g_global_rnd.FloatRand(kSwitchMin, kSwitchMax);
            }
        }
        // Cleared even when no position was found or the change was refused: such a shot is
        // dropped instead of being tried again in each step.
        m_pending_commands &= ~AICC_SHOOT;
        m_time_without_shooting = 0.0f;
    } else if ((m_pending_commands & AICC_SHOOT_BLIND) && m_blind_shoot_enabled) {
        AcceptFire(AICC_SHOOT_BLIND);
        // A bot that already aims keeps its aim for the blind shot.
        if (!aiming) m_controller->StartAim(AT_BLINDAIM);
    }
}

void AICoverStatic::ProcessIdleAction(float dt)
{
    m_idle_action_timer -= dt;
    if (m_idle_action_timer >= 0.0f) return;
    sChangeStateStruct stage{kNoActionPos, kNoActionPos, kNoActionPos, m_stage, kNoActionPos, kNoActionPos,
                             kNoActionPos};
    const int32_t action = GetRandomActionPos(&stage, nullptr, false, false);
    if (action != kNoActionPos) {
        const sChangeStateStruct request{0, kNoActionPos, kNoActionPos, m_stage, AT_NOAIM, kNoActionPos, action};
        sChangeStateStruct actual;
        m_controller->GetActualState(actual);
        // The fidget is started only if a transition leads to it from the actual state; otherwise
        // the bot stays as it is.
        if (m_controller->GetTransitionAnimationIndexEx(actual, request) != -1)
            m_controller->ChangeState(request, false, 0.0f);
    }
    // Redrawn even when nothing was started, so a cover without a fitting action does not search
    // again in each step.
    m_idle_action_timer = g_global_rnd.FloatRand(kSwitchMin, kSwitchMax);
}

void AICoverStatic::ProcessSubAnimations(float dt)
{
    m_idle_timer -= dt;
    if (m_idle_timer < 0.0f) {
        // The long idle needs both kLongIdleAfter without shooting and a draw of 1; otherwise the
        // short one is sent.
        const bool long_idle = m_time_without_shooting >= kLongIdleAfter && g_global_rnd.IntRand(0, 2) == 1;
        SendCommand(long_idle ? AICC_IDLE : AICC_IDLE_SHORT);
        ResetIdleTime();
    }
    if (m_pending_commands & AICC_RELOAD) {
        AcceptCommand(AICC_RELOAD);
        // If the controller does not take the reload, the weapon is reloaded directly. The flag is
        // set either way, so the command ends at the next plain animation.
        if (!m_controller->Reload(false))
            if (ControllerWeapon* weapon = m_controller->GetActiveWeapon()) weapon->Reload(false);
        TraceCoverReload(*this, Character(), m_controller->GetActiveWeapon());
        m_sub_animation = true;
        return;
    }
    for (const SubAnimation& sub : kSubAnimations) {
        if (!(m_pending_commands & sub.command)) continue;
        if (m_controller->CanPlaySubAnim(sub.category)) {
            AcceptCommand(sub.command);
            m_controller->PlaySubAnim(kCoverSubAnimLayer, sub.category);
            m_sub_animation = true;
        }
        // The first pending entry decides alone: if it cannot play now it stays pending, and those
        // after it wait. A blocked peep_short thus holds back idle.
        return;
    }
}

// Takes a reload that is still pending where the cover has no actions or lies below the pack
// stages. ProcessSubAnimations goes first, but only for a bot that is not aiming.
bool AICoverStatic::ProcessInstantReload()
{
    if (!(m_actions == 0 || m_stage < kFirstPackStage) || m_running_command != 0 ||
        !(m_pending_commands & AICC_RELOAD))
        return false;
    AcceptCommand(AICC_RELOAD);
    ControllerWeapon* weapon = m_controller->GetActiveWeapon();
    const char* name = weapon ? weapon->GetTextName() : nullptr;
    if (name && tvk::EqualsNoCase(name, kRocketLauncher)) {
        if (m_controller->Reload(false)) {
            m_sub_animation = true;
        } else {
            weapon->Reload(false);
            // Resetting the command directly, without CommandFinished, leaves the bot's pose and
            // aim alone.
            m_running_command = 0;
        }
    } else {
        if (weapon) weapon->FillMagazine();
        m_running_command = 0;
    }
    TraceCoverReload(*this, Character(), weapon);
    return true;
}

bool AICoverStatic::ProcessCommands(float dt)
{
    const bool base = AICoverBase::ProcessCommands(dt);
    if (!m_user_bot || (m_controller && m_controller->IsPlayingHit())) return base;
    if (base) return true;
    if (!m_controller) return true;
    const bool transition = m_controller->IsPlayingTransition();
    // A running shot is looked at only outside transitions, and during one no new command is
    // begun, so changes of pose play out.
    if (!transition && ProcessRunningShot()) return true;
    if (transition) return true;

    BaseActor* actor = Character();
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    // Has to come before the pending commands, so that a finished sub-animation frees the bot for
    // a new command in the same step.
    if (m_sub_animation && mixer && mixer->GetPlayingAnimationType() == kMixerPlain) CommandFinished();
    m_shot_change_timer -= dt;
    // Shots come before the fidgets: one taken here makes the checks below skip them. A running
    // reload is not broken off.
    if (m_running_command != AICC_RELOAD) ProcessPendingShot();
    if (!m_controller->IsAiming() && m_running_command == 0 && !(m_pending_commands & AICC_RELOAD))
        ProcessIdleAction(dt);
    if (!m_controller->IsAiming()) m_time_without_shooting += dt;
    if (!m_controller->IsAiming() && m_running_command == 0) ProcessSubAnimations(dt);
    ProcessInstantReload();
    return true;
}

void AICoverStatic::CommandFinished()
{
    AICoverBase::CommandFinished();
    // Only a bot aiming from a pack stage with actions has to be brought back behind cover.
    if (m_controller && m_controller->IsAiming() && m_actions != 0 && m_stage >= kFirstPackStage) {
        bool placed = false;
        sChangeStateStruct stage{kNoActionPos, kNoActionPos, kNoActionPos, m_stage, AT_NOAIM, kNoActionPos,
                                 kNoActionPos};
        const int32_t action = GetRandomActionPos(&stage, nullptr, false, false);
        const sChangeStateStruct request{0, kNoActionPos, kNoActionPos, m_stage, AT_NOAIM, kNoActionPos, action};
        if (action != kNoActionPos) {
            const uint8_t previous = m_controller->GetAnimState()[AAS_STAGE];
            m_controller->SetAnimState(AAS_STAGE, uint8_t(m_stage));
            placed = m_controller->ChangeState(request, false, 0.0f) != CSRV_REFUSED;
            if (!placed) m_controller->SetAnimState(AAS_STAGE, previous);
        }
        if (!placed) {
            // With no action or a refused change, the actor is stopped, set onto the point with
            // its heading and given the state with the second argument true instead of false.
            m_controller->Stop();
            m_controller->SetPositionAndYaw(GetPosition(), HorizontalYaw(GetDirection()), true, true);
            m_controller->ChangeState(request, true, 0.0f);
        }
    }
    m_sub_animation = false;
}

// ---- The aim follows the target

void AICoverStatic::AdvanceTime(float dt)
{
    AICoverBase::AdvanceTime(dt);
    AdvanceAiming();
}

void AICoverStatic::AdvanceAiming()
{
    if (!m_user_bot || m_user_bot->IsFreezed() || !m_controller) return;
    // The aim is led only while the bot moves in or is in place.
    if (m_use_stage != kUseMovingIn && m_use_stage != kUseInPosition) return;
    if (!m_controller->IsAiming() || m_controller->IsPlayingHit()) return;
    if (!m_aim_target || m_controller->IsReloading()) {
        m_controller->AimTo(nullptr, nullptr);
        return;
    }
    BaseActor* actor = Character();
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    if (!playing) return;
    const float speed = playing->GetSpeed();
    // Time left is scaled by speed: 0.5 s of animation at speed 2 leaves 0.25 s, below 0.3, so the
    // aim follows. A speed of zero never counts as ending, which also avoids the division.
    const bool ending = speed > 0.0f && (playing->GetLength() - playing->GetTimePos()) / speed < kAimLeadTime;
    if (mixer->GetPlayingAnimationType() != kMixerPlain && !ending) return;
    if (m_aim_target->GetType() == OT_ACTOR) {
        if (auto* target = dynamic_cast<BaseActor*>(m_aim_target)) {
            const VECTOR3 point = target->GetLockAimPos();
            m_controller->AimTo(&point, m_aim_target);
            return;
        }
    }
    const VECTOR3 point = m_aim_target->GetPosition();
    // A target that is no actor is aimed at by its position alone, without passing the object.
    m_controller->AimTo(&point, nullptr);
}
