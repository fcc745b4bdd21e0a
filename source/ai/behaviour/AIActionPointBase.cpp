/*
 * Plays one special animation for a bot standing on a point and follows it through m_action_state
 * from not started to playing to finished. The animation is known by m_animation_index, which
 * initialising, entering, spawning or the loaded test may fill in; while it is -1, AdvanceTime
 * takes the path without animation, which finishes at once and may hold the character in place.
 * Saving keeps only the wish for the animation on top of the base record, so a loaded use begins
 * again through Enter.
 */
#include "ai/behaviour/AIActionPointBase.h"

#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "anim/asActorAnimationMixer.h"
#include "files/ResourceNames.h"
#include "foundation/RndGen.h"
#include "foundation/StringUtils.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace {

constexpr int32_t kSpecialLooping = 0;
constexpr int32_t kSpecialOnce = 1;
// The mixer's playing mode of a looping animation.
constexpr int32_t kMixerModeLooping = 0;
// Below this squared distance (1 dm) a held character counts as on the point.
constexpr float kHoldToleranceSq = 0.01f;
// The pull towards the point, metres per second.
constexpr float kPullSpeed = 1.0f;
constexpr int32_t kFidgetLayer = 1;
constexpr const char* kIdleFidget = "idle";
constexpr int32_t kStandStill = 0;
constexpr int32_t kNoStanceTurn = 0;
constexpr int32_t kGeneralStageAim = 1;

}  // namespace

AIActionPointBase::AIActionPointBase() { DeclareActionBaseProperties(); }

AIActionPointBase::~AIActionPointBase() = default;

void AIActionPointBase::setAnimation(const baseString& file)
{
    m_animation = file;
    NormalizePath(m_animation);
}

bool AIActionPointBase::NamesAnimationFile() const
{
    return !m_animation.empty() && !tvk::EqualsNoCase(m_animation.c_str(), "none.ani");
}

void AIActionPointBase::Reset()
{
    AIPointBase::Reset();
    m_action_state = kActionNotStarted;
}

// A draw of 0.5 gives 0.1 + 0.9 * 0.5 = 0.55 s.
void AIActionPointBase::ResetIdleTime() { m_idle_timer = kIdleTimeMin + kIdleTimeRange * g_global_rnd.UnitRand(); }

// ---- Loading

void AIActionPointBase::InitializeFromAI(AIBot* bot)
{
    m_action_state = kActionNotStarted;
    // An internal reset restarts the action but keeps the known index. Otherwise the index is
    // found again, and a point that loads on demand stays at -1 until Enter, Spawn or
    // IsAnimationLoaded looks it up.
    if (g_world_internal_reset) return;
    m_animation_index = -1;
    csControllerActor* controller = bot ? bot->GetController() : nullptr;
    if (NamesAnimationFile() && !IsDynamicLoad() && controller)
        m_animation_index = controller->LoadSpecialAnim(m_animation.c_str());
}

void AIActionPointBase::LookUpDynamicIndex(AIBot* bot)
{
    csControllerActor* controller = bot ? bot->GetController() : nullptr;
    if (controller && IsDynamicLoad() && m_animation_index == -1 && NamesAnimationFile())
        m_animation_index = controller->GetSpecialAnimIndex(m_animation.c_str());
}

void AIActionPointBase::Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction)
{
    LookUpDynamicIndex(bot);
    AIPointBase::Enter(bot, from, direction);
}

void AIActionPointBase::Spawn(AIBot* bot)
{
    LookUpDynamicIndex(bot);
    // The lookup has to come first: only a known animation counts as spawned, and that makes
    // AdvanceAnimation start the first play with a blend of 0.
    m_spawned = m_animation_index != -1;
    AIPointBase::Spawn(bot);
}

void AIActionPointBase::LoadAnimation()
{
    if (!IsDynamicLoad()) return;
    m_animation_requested = true;
    if (NamesAnimationFile()) csControllerActor::LoadTemporarySpecialAnimStatic(m_animation.c_str());
}

void AIActionPointBase::DestroyAnimation()
{
    if (!IsDynamicLoad()) {
        if (!m_animation.empty()) csControllerActor::DestroyTemporarySpecialAnimStatic(m_animation.c_str());
        return;
    }
    m_animation_requested = false;
    if (!NamesAnimationFile()) return;
    csControllerActor::DestroyTemporarySpecialAnimStatic(m_animation.c_str());
    // The index belonged to the animation just destroyed; -1 sends AdvanceTime down the path
    // without animation and lets a later lookup run again.
    m_animation_index = -1;
}

bool AIActionPointBase::IsAnimationLoaded()
{
    if (m_animation_index != -1) return true;
    if (!IsDynamicLoad() || !NamesAnimationFile()) return false;
    const int32_t index = csControllerActor::GetSpecialAnimIndexStatic(m_animation.c_str());
    if (index == -1) return false;
    // Storing the result here lets AdvanceTime play an animation that became available only after
    // Enter or Spawn had looked for it.
    m_animation_index = index;
    return true;
}

// ---- Use

void AIActionPointBase::AdvanceTime(float dt)
{
    AIPointBase::AdvanceTime(dt);
    if (!m_user_bot || m_user_bot->IsFreezed() || m_use_stage != kUseInPosition) return;
    if (!m_controller || m_controller->IsPlayingTransition()) return;
    if (m_animation_index != -1)
        AdvanceAnimation();
    else
        AdvanceWithoutAnimation(dt);
    if (m_turn_to_player) TurnToPlayer(dt);
}

void AIActionPointBase::AdvanceAnimation()
{
    if (m_action_state == kActionNotStarted) {
        // Path points get no stance change. Elsewhere a leave method of AITM_NONE puts the
        // character in kLeaveStage; with another method the point's own stage is set here only if
        // no enter is used.
        if (!IsPathPoint()) {
            if (m_leave_method == AITM_NONE) {
                const sChangeStateStruct request{kStandStill, kNoActionPos, kNoStanceTurn, kLeaveStage, 0, kNoActionPos,
                                                 kNoActionPos};
                m_controller->ChangeState(request, true, 0.0f);
            } else if (!m_use_enter) {
                const int32_t action = GetRandomActionPos(nullptr, nullptr, true, true);
                const sChangeStateStruct request{kStandStill, kNoActionPos, kNoStanceTurn, m_stage,
                                                 m_stage < kFirstPackStage ? kGeneralStageAim : 0, kNoActionPos,
                                                 action};
                m_controller->ChangeState(request, true, 0.0f);
            }
        }
        // A looping play ignores the offset and starts at 0. For a single play with offset 1.5
        // after a spawn, the blend is 0 and the start 1.5; once m_spawned is cleared below, a
        // later play blends over 0.1.
        m_controller->PlaySpecialAnimEx(m_loop ? kSpecialLooping : kSpecialOnce, m_animation_index, m_use_physics,
                                        m_animation_speed, m_spawned ? 0.0f : kPlayBlend,
                                        m_loop ? 0.0f : m_animation_offset);
        m_spawned = false;
        m_action_state = kActionPlaying;
    } else if (m_action_state == kActionPlaying && !m_loop && !m_controller->IsPlayingSpecial()) {
        m_action_state = kActionFinished;
        m_controller->SetPosition(m_controller->GetPosition(), true);
    }
}

void AIActionPointBase::AdvanceWithoutAnimation(float dt)
{
    // Set on every pass, so the state is already finished while a looping point goes on holding
    // the character.
    m_action_state = kActionFinished;
    if (!m_loop) return;
    BaseActor* actor = Character();
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    if (!mixer || mixer->GetPlayingAnimationType() != kMixerModeLooping) return;
    if (m_force_position) {
        const VECTOR3 target = WithPhysicsHeight(GetPosition());
        const VECTOR3 current = m_controller->GetPosition();
        const VECTOR3 way = target - current;
        const float distance_sq = way.x * way.x + way.y * way.y + way.z * way.z;
        const float step = kPullSpeed * dt;
        // With dt 0.02 the step is 0.02 m, so a character 0.5 m away moves 0.02 / 0.5 = 0.04 of
        // the way. The pull ends within 0.1 m, or within one step when that is longer, so it does
        // not overshoot.
        if (distance_sq > kHoldToleranceSq && distance_sq > step * step) {
            const float distance = std::sqrt(distance_sq);
            VECTOR3 next = distance < step ? target : current + way * (step / distance);
            m_controller->SetPosition(WithPhysicsHeight(next), true);
        }
    }
    m_idle_timer -= dt;
    if (m_idle_timer < 0.0f) {
        // The timer restarts even if the fidget cannot play, so the next try waits a new interval
        // instead of coming on each update.
        ResetIdleTime();
        if (m_controller->CanPlaySubAnim(kIdleFidget)) m_controller->PlaySubAnim(kFidgetLayer, kIdleFidget);
    }
}

void AIActionPointBase::TurnToPlayer(float dt)
{
    World* world = World::GetWorld();
    ControllableObject* player = world ? world->GetPlayerActor(0) : nullptr;
    if (!player) return;
    const VECTOR3 to_player = player->GetPosition() - m_user_bot->GetPosition();
    const float length_sq = to_player.x * to_player.x + to_player.z * to_player.z;
    // The player straight above or on the bot gives no heading: the facing stays.
    if (!(length_sq > 1e-8f)) return;
    const float inverse = 1.0f / std::sqrt(length_sq);
    const VECTOR3 heading(to_player.x * inverse, 0.0f, to_player.z * inverse);
    // At dt 0.02 the facing changes by at most 0.02 radians.
    const float yaw = m_controller->GetYaw();
    m_controller->Turn(yaw + mtClampedAngleStep(yaw, mtGetYawFromDirVectorXZNormalized(heading),
                                              kTurnToPlayerSpeed, dt));
}

// ---- Save state

bool AIActionPointBase::SaveState(scStream& stream)
{
    if (!AIPointBase::SaveState(stream)) return false;
    stream.WriteFlag(m_animation_requested);
    return true;
}

bool AIActionPointBase::LoadState(scStream& stream)
{
    if (!AIPointBase::LoadState(stream)) return false;
    bool requested = false;
    if (!stream.ReadFlag(requested)) return false;
    m_animation_requested = requested;
    // Loading is asked for before Enter, so that the lookup there can find the index. Both calls
    // are virtual: an AIActionPoint loads its tree animations and rewinds its tree here.
    if (requested) LoadAnimation();
    // The use starts again from its first stage.
    if (m_user_bot) Enter(m_user_bot, nullptr, MDT_FORWARD);
    return true;
}
