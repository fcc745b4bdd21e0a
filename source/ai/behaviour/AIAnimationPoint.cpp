/*
 * Plays one animation on the bot that uses the point and marks the action finished when it ends.
 * The animation's id comes by one of two routes: the bot's controller loads it in
 * `InitializeFromAI`, or, with dynamic loading, `LoadAnimation` asks for a temporary load and the
 * id is looked up by file name later. On both routes -1 means that there is no id. `AdvanceTime`
 * then takes the action from not started through playing to finished.
 */
#include "ai/behaviour/AIAnimationPoint.h"

#include <new>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "anim/asActorAnimationMixer.h"
#include "files/ResourceManager.h"
#include "files/ResourceNames.h"
#include "foundation/StringUtils.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "world/InternalReset.h"

namespace {

// Plays once, as the point's own animation.
constexpr int32_t kPlayOnce = 1;

// No manager counts as not streamed, so `InitializeFromAI` then asks for the load itself.
bool ResourcesStreamed()
{
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources();
}

}  // namespace

AIAnimationPoint::AIAnimationPoint()
{
    SetType(OT_AI_ANIMATION_POINT);
    DeclareAnimationProperties();
}

AIAnimationPoint::~AIAnimationPoint() = default;

BaseObject* AIAnimationPoint::createNew() { return new (std::nothrow) AIAnimationPoint(); }

void AIAnimationPoint::setAnimation(const baseString& file)
{
    m_animation = file;
    // The file name is the key for loading, finding and destroying the animation, so it is kept in
    // one normalized form.
    NormalizePath(m_animation);
}

bool AIAnimationPoint::HasValidFile() const
{
    // "none.ani", in any letter case, stands for no animation, just as an empty name does.
    return !m_animation.empty() && !tvk::EqualsNoCase(m_animation.c_str(), "none.ani");
}

// ---- Loading

void AIAnimationPoint::InitializeFromAI(AIBot* bot)
{
    if (!ResourcesStreamed()) LoadAnimation();
    // An internal reset keeps the id the point already has. Otherwise it starts again from -1 and
    // stays there without a controller or a valid file.
    if (!g_world_internal_reset) {
        m_animation_id = -1;
        csControllerActor* controller = bot ? bot->GetController() : nullptr;
        if (HasValidFile() && !m_dynamic_load && controller)
            m_animation_id = controller->LoadSpecialAnim(m_animation.c_str());
    }
    m_temporary_loaded = false;
}

void AIAnimationPoint::LookUpDynamicId()
{
    // Looks only while the id is unknown; a miss leaves -1, so the next call tries again.
    if (m_dynamic_load && m_animation_id == -1 && HasValidFile())
        m_animation_id = csControllerActor::GetSpecialAnimIndexStatic(m_animation.c_str());
}

int32_t AIAnimationPoint::GetAnimationID()
{
    LookUpDynamicId();
    return m_animation_id;
}

void AIAnimationPoint::LoadAnimation()
{
    if (!m_dynamic_load) return;
    // Noted before the file test, so the request reaches the save state even when there is no file
    // to load.
    m_animation_requested = true;
    if (!HasValidFile()) return;
    csControllerActor::LoadTemporarySpecialAnimStatic(m_animation.c_str());
    m_temporary_loaded = true;
}

void AIAnimationPoint::DestroyAnimation()
{
    if (!m_dynamic_load) {
        csControllerActor::DestroyTemporarySpecialAnimStatic(m_animation.c_str());
        return;
    }
    m_animation_requested = false;
    if (!HasValidFile()) return;
    csControllerActor::DestroyTemporarySpecialAnimStatic(m_animation.c_str());
    // The index is not kept past the destruction; after another load it has to be found by name
    // again.
    m_animation_id = -1;
    m_temporary_loaded = false;
}

bool AIAnimationPoint::IsAnimationLoaded()
{
    // Without dynamic loading the id alone decides; with it, a successful lookup here also stores
    // the id for later use.
    if (m_animation_id != -1) return true;
    if (!m_dynamic_load || !HasValidFile()) return false;
    const int32_t id = csControllerActor::GetSpecialAnimIndexStatic(m_animation.c_str());
    if (id == -1) return false;
    m_animation_id = id;
    m_temporary_loaded = false;
    return true;
}

// ---- Use

asActorAnimationMixer* AIAnimationPoint::AnimalMixer() const
{
    BaseActor* actor = Character();
    return actor && actor->GetType() == OT_ANIMAL ? actor->GetAnimationMixer() : nullptr;
}

void AIAnimationPoint::ResetBot()
{
    // Undoes what `AdvanceTime` switched off. The mixer is reached through the point's character,
    // so this comes before the base class resets the bot.
    if (asActorAnimationMixer* mixer = AnimalMixer()) {
        mixer->IkTurnOn();
        mixer->IkTurnOnBodyrot();
    }
    AIPointBase::ResetBot();
}

bool AIAnimationPoint::FillStateStruct(sChangeStateStruct* state)
{
    if (!state) return false;
    state->movementType = m_movement_type;
    state->stage = m_stage;
    state->aimType = m_aim_type;
    // A looping point leaves the direction in the caller's struct as it was.
    if (!m_loop) state->moveDirection = MDT_FORWARD;
    return true;
}

void AIAnimationPoint::AdvanceTime(float dt)
{
    AIPointBase::AdvanceTime(dt);
    // A frozen bot holds the action state where it is, and its inverse kinematics are left alone.
    if (!m_user_bot || m_user_bot->IsFreezed()) return;
    if (m_controller && IsInPosition() && !m_controller->IsPlayingTransition()) {
        LookUpDynamicId();
        // Without an id the action finishes at once, so the bot does not wait for an animation
        // that cannot start. This includes a dynamic one that is not found yet.
        if (m_animation_id == -1) {
            m_action_state = kActionFinished;
        } else if (m_action_state == kActionNotStarted) {
            m_controller->PlaySpecialAnim(kPlayOnce, m_animation_id, GetAnimationPhysics());
            m_action_state = kActionPlaying;
        } else if (m_action_state == kActionPlaying && !m_controller->IsPlayingSpecial()) {
            // Each step makes one change of state at most, so the end is first looked for in the
            // step after the start.
            m_action_state = kActionFinished;
        }
    }
    if (asActorAnimationMixer* mixer = m_controller ? AnimalMixer() : nullptr) {
        // Repeated every step while the bot uses the point, whether or not it is in position yet;
        // `ResetBot` turns both back on.
        if (m_ik_off) mixer->IkTurnOff();
        if (m_ik_body_rotation_off) mixer->IkTurnOffBodyrot();
    }
}

// ---- Save state

bool AIAnimationPoint::SaveState(scStream& stream)
{
    if (!AIPointBase::SaveState(stream)) return false;
    // Follows the base class's data, and `LoadState` must read in the same order. The id is not
    // written.
    stream.WriteFlag(m_animation_requested);
    return true;
}

bool AIAnimationPoint::LoadState(scStream& stream)
{
    if (!AIPointBase::LoadState(stream)) return false;
    bool requested = false;
    if (!stream.ReadFlag(requested)) return false;
    m_animation_requested = requested;
    // Asks for the load again rather than restoring an id, which is then found by name.
    if (requested) LoadAnimation();
    return true;
}
