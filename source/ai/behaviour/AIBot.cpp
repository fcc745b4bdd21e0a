/*
 * Ties one character to its controller, its running behaviour and the orders scripts give it. The
 * script mode in m_scripted decides which orders are accepted: the Command calls for moving and
 * turning are refused in hard script, while the H calls work only there. Orders that go through
 * m_command share one slot, so a later one replaces an earlier one; HStop, HAimTo and HReload act
 * on the controller directly. A special action saves the bot's points at its start and turns them
 * back into a command at its end.
 */
#include "ai/behaviour/AIBot.h"

#include "actors/ActorController.h"
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/Zone.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorAI.h"
#include "controllers/ControllerAnimal.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "objects/ControllableObject.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace {

// `Kill` deals this much damage at a time, at most `kKillBlows` times, until the character dies.
constexpr float kKillDamage = 100000.0f;
constexpr int kKillBlows = 100;
// The stage a stopped bot stands in: 0 when it is disabled, 2 when a hard script takes it over.
constexpr int32_t kStageDisabled = 0;
constexpr int32_t kStageHardScript = 2;
constexpr int32_t kAimHardScript = 1;
// An action time the running behaviour's next time check always takes as expired.
constexpr float kActionTimeExpired = 9999.0f;
// The spread of `GetRndPosition` on each axis.
constexpr float kRndPositionSpread = 0.1f;

}  // namespace

AIBot::AIBot(AI* manager, int32_t index) : m_manager(manager), m_index(index)
{
    const World* world = World::GetWorld();
    // Without a world or a local player the last seen position keeps its initial value.
    if (const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr)
        m_player_last_seen_pos = player->GetPosition();
}

AIBot::~AIBot() = default;

void AIBot::SetActorPtr(BaseActor* actor)
{
    m_actor = actor;
    if (actor) actor->SetAIBotIndex(m_index);
}

// Keeps the results of three dynamic casts so that they are not repeated on every controller
// access. Both the address and the dynamic type are compared, because a new controller of another
// class can be allocated at the address of a deleted one. With no controller the casts give null,
// so callers have to test what they get.
const AIBot::ControllerCasts& AIBot::Casts() const
{
    ActorController* controller = m_actor ? m_actor->GetControllerActor() : nullptr;
    const std::type_info* type = controller ? &typeid(*controller) : nullptr;
    ControllerCasts& casts = m_controller_casts;
    if (controller != casts.of || type != casts.type)
        casts = ControllerCasts{controller, type, dynamic_cast<csControllerActor*>(controller),
                                dynamic_cast<csControllerActorAI*>(controller),
                                dynamic_cast<csControllerAnimal*>(controller)};
    return casts;
}

csControllerActor* AIBot::GetController() const { return Casts().actor; }

csControllerActorAI* AIBot::GetControllerAI() const { return Casts().ai; }

csControllerAnimal* AIBot::GetAnimalController() const
{
    return m_actor && m_actor->GetType() == OT_ANIMAL ? Casts().animal : nullptr;
}

bool AIBot::IsDead() const { return m_actor && m_actor->IsDead(); }

bool AIBot::IsHidden() const { return m_actor && m_actor->IsHidden(); }

void AIBot::Initialize()
{
    // The other flag bits are kept here, whereas Respawn sets the whole word.
    m_flags |= kFlagEnabled;
    ForgetBehaviour();
    m_path.reset();
    m_scripted = kFreeAI;
    m_current_target = -1;
    m_primary_target = nullptr;
    m_tpc_mode = kTPCAsManager;
    m_animation_point = nullptr;
    m_zone = nullptr;
    m_base_action_point = nullptr;
    m_command.type = SAIBotCommand::TYPE_NONE;
    m_shoot_count = kDefaultShootCount;
    m_frozen = 0;
    m_sound_event = 0;
    m_hit_sound_event = 0;
    m_need_turn_to_target = false;
    StoredState_Reset();
    m_transition_angles = 0;
    m_transition_method = 0;
    m_target_count = 0;
    m_attacker_count = 0;
    m_targeted_by = 0;
    m_use_player_collisions = true;
    m_action = kActionInitialPoint;
    m_action_time = 0.0f;
    m_alert = 0.0f;
    m_time_on_current_target = kNoTargetTime;
    m_last_used_cover = -1;
}

void AIBot::Respawn()
{
    m_ready_to_respawn = false;
    // The behaviour is the pool's again already (the death released it); it is only forgotten.
    ForgetBehaviour();
    m_path.reset();
    m_cc_check = -1;
    m_current_target = -1;
    m_last_used_cover = -1;
    m_action = kActionInitialPoint;
    m_action_time = 0.0f;
    m_target_count = 0;
    m_attacker_count = 0;
    m_targeted_by = 0;
    m_custom_target = nullptr;
    m_animation_point = nullptr;
    m_base_action_point = nullptr;
    m_zone = nullptr;
    m_transition_angles = 0;
    m_command.type = SAIBotCommand::TYPE_NONE;
    m_sound_event = 0;
    m_hit_sound_event = 0;
    m_hl_state = kHLScript;
    m_tilt = 0.0f;
    m_tracking_enabled = false;
    // A respawned bot comes back under script control, while Initialize leaves it in free AI.
    m_scripted = kScriptAI;
    // Assigned rather than or-ed, so a new-command flag left from before the death goes too, in
    // step with the command cleared above.
    m_flags = kFlagEnabled;
    const VECTOR3 position = GetPosition();
    m_previous_position = position;
    m_predicted_position = position;
    m_player_close_sound_played = false;
    m_pending_player_damage.reset();
    StoredState_Reset();
    if (m_actor) m_actor->Respawn(nullptr, nullptr);
}

void AIBot::ActorDead()
{
    m_path.reset();
    UnbindBehaviour();
}

void AIBot::StopController(int32_t stage)
{
    csControllerActor* controller = GetController();
    if (!controller) return;
    controller->Stop();
    controller->StopAim();
    controller->ChangeStage(stage);
}

void AIBot::Enable(bool stop)
{
    m_flags |= kFlagEnabled;
    if (stop) {
        StopController(kStageDisabled);
        UnbindBehaviour();
        m_action = kActionNone;
    }
    m_last_damage_sphere = 0;
}

// Without `stop` the behaviour and the action are left as they are, so a later Enable without
// `stop` can carry on with them. With it, the controller is halted and the bot has no behaviour
// afterwards.
void AIBot::Disable(bool stop)
{
    m_flags &= uint8_t(~kFlagEnabled);
    if (stop) {
        StopController(kStageDisabled);
        UnbindBehaviour();
        m_action = kActionNone;
    }
    m_last_damage_sphere = 0;
}

void AIBot::SwitchToHardScript(bool stop)
{
    UnbindBehaviour();
    m_scripted = kHardScript;
    m_action = kActionHardScript;
    m_last_damage_sphere = 0;
    if (stop) StopController(kStageHardScript);
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(this);
}

// Leaves m_scripted alone: the change is only posted as a command, and its param carries the mode
// being left. Until that command is taken up, the hard-script tests in the other methods still see
// the old mode.
void AIBot::SwitchToFreeAI()
{
    if (m_scripted == kFreeAI) return;
    m_command = SAIBotCommand();
    m_command.type = SAIBotCommand::TYPE_FREE_AI;
    m_command.param = m_scripted;
    m_flags |= kFlagNewCommand | kFlagNextCommandFree;
    m_last_damage_sphere = 0;
}

void AIBot::HideCharacter(bool clean, bool drop)
{
    if (!m_actor || m_actor->IsHidden()) return;
    // A clean hide shows the body first so that what it carries is put away as for a living one;
    // marked destroyed meanwhile, it raises no events of its own.
    if (clean) {
        m_actor->Show(true);
        m_actor->SetDestroyed(true);
    }
    if (drop) {
        m_actor->HideAndDrop();
    } else {
        m_actor->Hide();
    }
    if (clean) m_actor->SetDestroyed(false);
    // The point lets its user go only when that is this bot: another bot may be working there.
    if (m_base_action_point && m_base_action_point->GetBot() == this) m_base_action_point->ResetBot();
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(this);
}

void AIBot::Hide(bool clean) { HideCharacter(clean, false); }

void AIBot::HideAndDrop(bool clean) { HideCharacter(clean, true); }

void AIBot::Kill()
{
    if (!m_actor) return;
    // Freeze hides the character, so a frozen bot would be turned away as hidden; it is let
    // through and unfrozen before the blows. One that is dead, or hidden in another way, is left
    // alone.
    if (IsDeadOrHidden() && !IsFreezed()) return;
    Unfreeze();
    // The limit on blows ends the loop for a character that damage does not kill.
    for (int blow = 0; blow < kKillBlows && !m_actor->IsDead(); ++blow) m_actor->Damage(nullptr, kKillDamage);
}

void AIBot::Freeze()
{
    if (IsFreezed() || !m_actor) return;
    // Starts from a fresh record because Unfreeze takes an animation of -1 as nothing to restore;
    // an index from an earlier freeze would replay an old special.
    m_freeze = SAIBotFreezeRecord();
    csControllerActor* controller = GetController();
    asActorAnimationMixer* mixer = m_actor->GetAnimationMixer();
    if (controller && mixer && controller->IsPlayingSpecial()) {
        m_freeze.animation = mixer->GetPlayingAnimationIndex();
        if (asAnimationInstance* playing = mixer->GetPlayingAnimation()) {
            // Read before the rewind on the next line, which would otherwise leave 0 as the time
            // to restore.
            m_freeze.time = playing->GetTimePos();
            playing->SetTimePos(0.0f);
        }
        m_freeze.position = m_actor->GetPosition();
    }
    m_actor->Hide();
    m_frozen = 1;
}

void AIBot::Unfreeze()
{
    if (!IsFreezed()) return;
    if (m_actor) m_actor->Unfreeze();
    m_frozen = 0;
    // Without a recorded special animation, showing the character again is all there is to do.
    if (m_freeze.animation == -1 || !m_actor) return;
    if (csControllerActor* controller = GetController()) controller->SetPosition(m_freeze.position, false);
    if (asActorAnimationMixer* mixer = m_actor->GetAnimationMixer()) {
        mixer->PlayAnimationF(1, m_freeze.animation);
        // The playing instance is asked for after the play call, so the saved time goes to the
        // animation just started and it resumes where the freeze caught it.
        if (asAnimationInstance* playing = mixer->GetPlayingAnimation()) playing->SetTimePos(m_freeze.time);
    }
}

// The bot's own message goes first and is cleared by the read. The behaviour is asked only when
// there is none, so its message stays with it until a later call.
int32_t AIBot::GetFeedback()
{
    if (m_feedback != 0) {
        const int32_t feedback = m_feedback;
        m_feedback = 0;
        return feedback;
    }
    return BehaviourFeedback();
}

void AIBot::SetMostImportantFeedback(int32_t feedback)
{
    // Only a greater value replaces the kept one: after AIFM_ENEMY_CLOSE (16), AIFM_ENEMY_FAR (11)
    // is ignored and AIFM_TARGET_LOST (18) takes over.
    if (feedback > m_most_important_feedback) m_most_important_feedback = feedback;
}

// The bot owns `path` from here on and lets the previous one go, so the caller must not delete it;
// null just drops the path. The notice is sent after the swap, so a behaviour that looks at the
// path on receiving it finds the new one.
void AIBot::SetPath(AIPathResult* path, bool notify)
{
    m_path.reset(path);
    if (notify) SendBehaviourParam(AIBC_NEW_PATH);
}

void AIBot::SwitchZone(AIZone* zone)
{
    if (zone == m_zone) return;
    m_zone = zone;
    // Taking a random amount off the action time puts its expiry off by as much, so bots given a
    // new zone together do not all act on it in the same step.
    m_action_time -= g_global_rnd.UnitRand();
}

void AIBot::SwitchZoneNow(AIZone* zone)
{
    if (zone == m_zone) return;
    m_zone = zone;
    m_action_time = kActionTimeExpired;
}

bool AIBot::NeedRunToZone() const { return m_zone && m_actor && !m_zone->PointInZone(m_actor->GetPosition()); }

bool AIBot::CoverIsBad(int32_t cover) const
{
    for (int id : m_bad_covers)
        if (id == cover) return true;
    return false;
}

void AIBot::SetTransition(int8_t angles, int32_t method)
{
    m_transition_angles = angles;
    m_transition_method = method;
}

// Both 0 and -1 mean no transition, in either value, so angles of 90 with method 0 still give
// false.
bool AIBot::NeedTransition() const
{
    return m_transition_angles != 0 && m_transition_angles != -1 && m_transition_method != 0 &&
           m_transition_method != -1;
}

void AIBot::CommandMove(TransformObject* target, bool stay)
{
    if (m_scripted == kHardScript || !target) return;
    // Replaces the whole record, so the value or object of an earlier command does not linger in
    // this one.
    m_command = SAIBotCommand();
    m_command.type = SAIBotCommand::TYPE_MOVE;
    m_command.param = stay ? 1 : 0;
    m_command.target = target;
    m_flags |= kFlagNewCommand;
    // Drops the mark SwitchToFreeAI may have set, since its command has just been replaced.
    ClearNextCommandFree();
    // The saved points are forgotten as well; otherwise the end of a special action would send the
    // bot back to them and override this order.
    StoredState_Reset();
}

void AIBot::CommandTurn(TransformObject* target, float value)
{
    if (m_scripted == kHardScript || !target) return;
    m_command = SAIBotCommand();
    m_command.type = SAIBotCommand::TYPE_TURN;
    m_command.param = 1;
    m_command.target = target;
    m_command.value = value;
    m_flags |= kFlagNewCommand;
    ClearNextCommandFree();
    StoredState_Reset();
}

namespace {

// Only fills the record. Orders given this way do not raise kFlagNewCommand as CommandMove does,
// and they leave the saved points alone.
void SetHardScriptCommand(SAIBotCommand& command, uint32_t type, TransformObject* target)
{
    command = SAIBotCommand();
    command.type = type;
    command.param = 2;
    command.target = target;
}

}  // namespace

void AIBot::HWalkTo(TransformObject* target)
{
    if (m_scripted == kHardScript) SetHardScriptCommand(m_command, SAIBotCommand::TYPE_WALK_TO, target);
}

void AIBot::HRunTo(TransformObject* target)
{
    if (m_scripted == kHardScript) SetHardScriptCommand(m_command, SAIBotCommand::TYPE_RUN_TO, target);
}

void AIBot::HFireTo(TransformObject* target)
{
    if (m_scripted == kHardScript) SetHardScriptCommand(m_command, SAIBotCommand::TYPE_FIRE_TO, target);
}

// The arguments are the script's; the open-space attack it orders picks its own target.
void AIBot::CommandDebug(int32_t, TransformObject*)
{
    if (m_scripted == kHardScript) SetHardScriptCommand(m_command, SAIBotCommand::TYPE_DEBUG, nullptr);
}

void AIBot::HStop()
{
    if (m_scripted != kHardScript) return;
    UnbindBehaviour();
    if (csControllerActor* controller = GetController()) controller->Stop();
}

void AIBot::HAimTo(TransformObject* target)
{
    if (m_scripted != kHardScript) return;
    csControllerActor* controller = GetController();
    if (!controller) return;
    // Movement ends and the stage is set before aiming starts. All of it reaches the controller
    // within this call, and m_command is not touched.
    controller->Stop();
    controller->ChangeStage(kStageHardScript);
    controller->StartAim(kAimHardScript);
    if (target) {
        const VECTOR3 point = target->GetPosition();
        controller->AimTo(&point, target);
    } else {
        controller->AimTo(nullptr, nullptr);
    }
}

void AIBot::HReload()
{
    if (m_scripted != kHardScript) return;
    csControllerActor* controller = GetController();
    if (!controller) return;
    controller->Stop();
    controller->ChangeStage(kStageHardScript);
    controller->StopAim();
    controller->Reload(false);
}

void AIBot::ClearCommand()
{
    // Only the type and the flag are cleared. The param, target and value keep their old contents,
    // so they mean nothing while the type is TYPE_NONE.
    m_command.type = SAIBotCommand::TYPE_NONE;
    ClearNewCommandFlag();
}

void AIBot::StoredState_Save()
{
    m_stored.stored = true;
    m_stored.point = m_base_action_point;
    m_stored.animation_point = PointTransform(m_animation_point);
}

// Turns the saved points into a command, once: the snapshot counts as spent afterwards. In hard
// script it is neither used nor spent, so it remains for a later call.
void AIBot::StoredState_LoadAndDoCommand()
{
    if (!m_stored.stored || m_scripted == kHardScript) return;
    m_command = SAIBotCommand();
    m_command.type = SAIBotCommand::TYPE_STORED_STATE;
    m_command.param = 1;
    m_command.target = PointTransform(m_stored.point);
    m_command.object = m_stored.animation_point;
    m_flags |= kFlagNewCommand;
    m_stored.stored = false;
}

void AIBot::SpecialAction_Start()
{
    // A bot in free AI or hard script saves nothing here.
    if (m_scripted == kScriptAI) StoredState_Save();
}

void AIBot::SpecialAction_End()
{
    // Has to be read first, because the load clears it.
    const bool was_stored = m_stored.stored;
    StoredState_LoadAndDoCommand();
    if (!was_stored) return;
    // The bot takes up the command at once rather than one world step later.
    constexpr int kCatchUpSteps = 5;
    constexpr float kCatchUpStep = 0.01f;
    // Advances the bot by 5 steps of 0.01 s, 0.05 s in all, within this call.
    for (int i = 0; i < kCatchUpSteps; ++i) AdvanceTime(kCatchUpStep);
}

// A mode of 0 refuses outright. kTPCAsManager follows the manager, and a missing manager counts as
// a no; other modes skip that question. When limited to attacks, the bot must also be in free AI
// and either running to close combat or in it with the behaviour answering 1.
bool AIBot::GetCanActivateTPC() const
{
    if (m_tpc_mode == 0) return false;
    if (m_tpc_mode == kTPCAsManager && !(m_manager && m_manager->IsTPCEnabled())) return false;
    if (IsDeadOrHidden()) return false;
    if (!m_tpc_only_in_attack) return true;
    if (!IsFreeAI()) return false;
    if (m_action == AIBA_RUN_TO_CLOSE_COMBAT) return true;
    return m_action == AIBA_IN_CLOSE_COMBAT && QueryBehaviour(1) == 1;
}

float AIBot::GetPlayerLastSeenPos(VECTOR3* out) const
{
    if (out) *out = m_player_last_seen_pos;
    return m_player_last_seen_time;
}

void AIBot::SetCCCheck(int32_t check)
{
    m_cc_check = check;
    // The time restarts even when the same check is set again.
    m_cc_check_time = 0.0f;
}

// Hands the peer over once: the read clears it, so a second call gives null until another is set.
AIBot* AIBot::GetCloseCombatPeer()
{
    AIBot* peer = m_close_combat_peer;
    m_close_combat_peer = nullptr;
    return peer;
}

VECTOR3 AIBot::GetPosition() const { return m_actor ? m_actor->GetPosition() : VECTOR3(0.0f); }

// Without an actor the fallback is a unit vector, not zero, so a yaw can still be worked out from
// it.
VECTOR3 AIBot::GetDirection() const { return m_actor ? m_actor->GetDirection() : VECTOR3(0.0f, 0.0f, 1.0f); }

float AIBot::GetSafeRadius() const
{
    // A bot without an actor uses the radius of template 0.
    const int32_t set = m_actor ? m_actor->GetAIXMLTemplate() : 0;
    return AI::GetXMLParameters()->GetTemplate(set).main.ai_safe_path_radius;
}

VECTOR3 AIBot::GetRndPosition(float height) const
{
    VECTOR3 position = GetPosition();
    position.x += g_global_rnd.FloatRand(-kRndPositionSpread, kRndPositionSpread);
    position.y += g_global_rnd.FloatRand(-kRndPositionSpread, kRndPositionSpread);
    position.z += g_global_rnd.FloatRand(-kRndPositionSpread, kRndPositionSpread);
    // The height is added on top of the random offset: with a height of 1.5, y ends between 1.4
    // and 1.6 above the bot.
    position.y += height;
    return position;
}

bool AIBot::GetCurrentAimVector(VECTOR3* out) const
{
    csControllerActor* controller = GetController();
    VECTOR3 target;
    if (!controller || !controller->GetActualAimTarget(target)) return false;
    // Not normalised: its length is the distance from the bot's position to the aim target. When
    // the method returns false, `out` is left untouched.
    if (out) *out = target - GetPosition();
    return true;
}

void AIBot::SetCollision(bool on, bool)
{
    if (m_actor) m_actor->SetCollision(on);
}

bool AIBot::IsCollisionEnabled() const { return m_actor && m_actor->IsCollisionEnabled(); }

void AIBot::ForceToPoint(const VECTOR3& position)
{
    if (csControllerActor* controller = GetController()) controller->SetPosition(position, false);
}

void AIBot::ForceToPoint(const VECTOR3& position, const VECTOR3& direction)
{
    csControllerActor* controller = GetController();
    if (!controller) return;
    controller->SetPosition(position, false);
    controller->Turn(mtGetYawFromDirVector(direction));
}

// Moves half of the remaining way on each call: from 8 away the distance goes to 4, 2, 1 and so
// on. No time step is involved, so the speed depends on how often it is called, and a caller needs
// its own test for being close enough.
void AIBot::SlideToPoint(const VECTOR3& position)
{
    csControllerActor* controller = GetController();
    if (!controller) return;
    const VECTOR3 here = GetPosition();
    controller->SetPosition(VECTOR3((here.x + position.x) * 0.5f, (here.y + position.y) * 0.5f,
                                    (here.z + position.z) * 0.5f),
                            true);
}

// Takes back the camera sync, speed factor and added or forced velocity that a behaviour may have
// left on the controller. The special animation and turn behaviours call it with both arguments
// false when they are started with a null bot, so looking and hit reactions carry on. A controller
// that is not a csControllerActorAI is left as it is.
void AIBot::ResetControllerStates(bool stopLookAt, bool resetHit)
{
    csControllerActorAI* controller = GetControllerAI();
    if (!controller) return;
    constexpr float kCameraSyncSpeed = 1.0f;
    controller->SwitchCameraSync(false, kCameraSyncSpeed);
    controller->SetSpeedKoef(1.0f);
    controller->AddXZVelocity(0.0f, 0.0f);
    controller->ForceXZVelocity(false, 0.0f, 0.0f);
    if (stopLookAt) controller->StopLookAtEx();
    if (resetHit && controller->IsPlayingHit()) {
        sChangeStateStruct state;
        // The controller's own actual state is read and set again, so the caller need not name a
        // state to go to after the hit.
        controller->GetActualState(state);
        controller->ChangeState(state, false, 0.0f);
    }
}

int32_t AIBot::InverseStrafeType(int32_t strafe)
{
    // Strafe directions mirror about the forward axis: 1 and 7, 2 and 6, 3 and 5.
    constexpr int32_t kMirrorSum = 8;
    // Applying it twice gives the first value back: 3 becomes 5, then 3. Values outside 1 to 7
    // pass through, since 8 - 0 would turn 0 into 8, and 4 is its own mirror.
    return strafe >= 1 && strafe <= 7 && strafe != 4 ? kMirrorSum - strafe : strafe;
}
