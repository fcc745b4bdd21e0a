// The trace of csControllerActor in the log (TVK_LOG): scripts' requests with the state bytes they
// leave, footsteps, and the fall into a ragdoll until it rests. Scripted runs of the demo levels
// and their tests read what the controller did from these lines.
#include <cmath>

#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "base/Log.h"
#include "controllers/ControllerActor.h"
#include "world/World.h"

namespace {

// A ragdoll rests once its bodies sleep, or once its top has kept within 5 mm per update for half
// a second at 30 updates a second (a ragdoll may stir too long to fall asleep).
constexpr float kStillStep = 0.005f;
constexpr int32_t kStillUpdates = 15;
constexpr int32_t kNotFalling = -1;
constexpr int32_t kRestLogged = -2;

float WorldTime()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

const char* StepKindName(int32_t kind)
{
    switch (kind) {
    case csControllerActor::kStepCrouch: return "crouch";
    case csControllerActor::kStepWalk: return "walk";
    case csControllerActor::kStepRun: return "run";
    case csControllerActor::kStepSprint: return "sprint";
    default: return "none";
    }
}

asPhysicalAnimableObject* PhysicalOf(asActorAnimationMixer* mixer)
{
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    return chain ? dynamic_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical")) : nullptr;
}

}  // namespace

void csControllerActor::TraceRequest(const char* request, const char* argument, int32_t answer) const
{
    if (!m_actor) return;
    const uint8_t* s = m_anim_state;
    LOG("controller '%s': %s(%s) answered %d at %.3f s: state %u %u %u %u %u %u %u, position %.3f %.3f %.3f, yaw %.4f",
        m_actor->GetName(), request, argument ? argument : "", answer, WorldTime(), s[0], s[1], s[2], s[3], s[4], s[5],
        s[6], m_position.x, m_position.y, m_position.z, m_yaw);
}

void csControllerActor::TraceStep(int32_t kind) const
{
    if (!m_actor) return;
    LOG("controller '%s': footstep (%s) at %.3f s, position %.3f %.3f %.3f, yaw %.4f", m_actor->GetName(),
        StepKindName(kind), WorldTime(), m_position.x, m_position.y, m_position.z, m_yaw);
}

void csControllerActor::TraceRagdollStart()
{
    if (!m_actor) return;
    const asPhysicalAnimableObject* physical = PhysicalOf(Mixer());
    LOG("controller '%s': falls as a ragdoll at %.3f s: character state %d, Physical %s", m_actor->GetName(),
        WorldTime(), m_character_state, physical && physical->IsAllDynamic() ? "on" : "off");
    m_ragdoll_still = 0;
    m_ragdoll_top = 0.0f;
}

void csControllerActor::TraceRagdollRest()
{
    asActorAnimationMixer* mixer = Mixer();
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    if (m_ragdoll_still < 0 || !m_actor || !chain) return;
    VECTOR3 min, max;
    chain->GetMinMax(min, max);
    const bool asleep = !m_actor->GetPhySystem()->IsActive(-1);
    m_ragdoll_still = std::fabs(max.y - m_ragdoll_top) < kStillStep ? m_ragdoll_still + 1 : 0;
    m_ragdoll_top = max.y;
    if (!asleep && m_ragdoll_still < kStillUpdates) return;
    const asPhysicalAnimableObject* physical = PhysicalOf(mixer);
    LOG("controller '%s': ragdoll at rest at %.3f s: character state %d, Physical %s, bodies %s, top %.3f",
        m_actor->GetName(), WorldTime(), m_character_state, physical && physical->IsAllDynamic() ? "on" : "off",
        asleep ? "asleep" : "still", max.y);
    m_ragdoll_still = kRestLogged;
}
