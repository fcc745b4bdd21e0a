/*
 * Carries an actor controller through set-up and resets, and answers look-ups in the actor's
 * animation descriptor. Initialize binds the object, takes position and heading from it and ends
 * in OnAnimDescChanged, which fetches the shared csActorAnimStates for the mixer's descriptor and
 * has ResetState restore the starting state. The controller holds one reference to those states
 * and gives it back on a descriptor change and on destruction. The look-up helpers accept a
 * missing actor, mixer or world and answer null, -1, false or 0.
 */
#include "controllers/ControllerActor.h"

#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "physics/PhyRaycastBatch.h"
#include "world/World.h"

csControllerActor::csControllerActor() : m_phantom_batch(std::make_unique<PhyRaycastBatch>())
{
    m_phantom_batch->SetFrequency(kPhantomRayRate);
}

csControllerActor::~csControllerActor()
{
    if (m_actor) m_actor->GetPhyCharacter().AddToWorld(m_position);
    if (m_anim_states) m_anim_states->RemoveReference();
}

void csControllerActor::ResetStatics()
{
    s_flag_for_mixer = false;
    s_last_change_state_retval = CSRV_REFUSED;
}

// The cast selects the other overload; passing the BaseActor on as it is would call this one again
// without end.
void csControllerActor::Initialize(BaseActor& actor) { Initialize(static_cast<ControllableObject*>(&actor)); }

void csControllerActor::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    m_actor = dynamic_cast<BaseActor*>(object);
    m_human_actor = dynamic_cast<Actor*>(object);
    // For an object that is not a BaseActor only the base class is set up. m_human_actor may be
    // null even when m_actor is not, so test it separately.
    if (!m_actor) return;
    TakeSizeReport();
    m_position = m_actor->GetPosition();
    m_yaw = GetYawFromDirection(m_actor->GetDirection());
    m_head_position = m_position + VECTOR3(0.0f, m_size.y, 0.0f);
    m_head_direction = m_actor->GetDirection();
    m_lock_aim_position = m_position + VECTOR3(0.0f, m_size.y * 0.5f, 0.0f);
    SetPositionAndYaw(m_position, m_yaw, true, true);
    m_speed_koef = 1.0f;
    m_close_combat_short = false;
    m_pin_pos_collision = true;
    m_collision_enabled = true;
    m_aim_target_object = nullptr;
    m_fall_reference = m_actor->GetPosition().y;
    m_ai_strafe_offset = 0.0f;
    m_stopped_pin_pos_animation = nullptr;
    // Comes last because the reset inside it reads the actor and the position set above.
    OnAnimDescChanged();
}

void csControllerActor::ParseXMLElement(XMLElement* element)
{
    csBaseController::ParseXMLElement(element);
    if (!element) return;
    // <phantom_ray start="bone" end="bone"/>: a segment between two bones cast every frame.
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        if (!child->GetName() || std::strcmp(child->GetName(), "phantom_ray") != 0) continue;
        const XMLAttribute* start = child->GetAttribute("start");
        const XMLAttribute* end = child->GetAttribute("end");
        if (!start || !end || !start->GetValue() || !end->GetValue() || !*start->GetValue() || !*end->GetValue())
            continue;
        m_phantom_rays.push_back(PhantomRay{CalcStringCRC32(start->GetValue()), CalcStringCRC32(end->GetValue())});
    }
    // The rays add up over repeated calls, so the batch gets the total and not the number found in
    // this element.
    m_phantom_batch->SetCount(int(m_phantom_rays.size()));
}

void csControllerActor::OnAnimDescChanged()
{
    if (m_anim_states) m_anim_states->RemoveReference();
    m_anim_states = nullptr;
    asActorAnimationMixer* mixer = Mixer();
    // With no mixer or descriptor the controller stays without states and is not reset, so
    // m_anim_states must be tested before use.
    if (!mixer || !mixer->GetAnimationDescriptor()) return;
    m_anim_states = csActorAnimStates::Create(mixer->GetAnimationDescriptor(), m_actor->GetTemplateNameCRC());
    if (!m_restore_pending) {
        ResetState(false);
        return;
    }
    // Set up again after a restore, before the first frame: the saved run drew no number here,
    // so the shared generator's sequence goes on as it would have.
    const RndGenScopedKeep keep;
    ResetState(false);
    // Applied after the reset, which would otherwise overwrite the restored state with the
    // starting one.
    ApplyRestoredState(m_restored_block);
}

void csControllerActor::ResetState(bool replay)
{
    if (asActorAnimationMixer* mixer = Mixer()) {
        mixer->SwitchToKeyframed();
        mixer->StopAim();
        mixer->StopLookAt();
    }
    m_aim_target_object = nullptr;
    // One byte per slot, in the order of eActorAnimState: standing, no direction, the spawn stage,
    // not aiming, injury 0 ("noinjury"), no weapon type and no action position.
    const uint8_t state[AAS_COUNT] = {MT_STAND, kNone, uint8_t(m_spawn_stage), AT_NOAIM, 0, kNone, kNone};
    std::memcpy(m_anim_state, state, sizeof(m_anim_state));
    m_switch_state_action_pos = kNone;
    if (replay) {
        // The extra parameters are meant for this one switch, so they are cleared straight after
        // it.
        SetSwitchStateExParams(sSwitchStateExParams{1.0f, 0.0f, 1.0f, 1});
        SwitchToState(m_anim_state, 1.0f);
        ClearSwitchStateExParams();
    } else {
        Stop();
    }
    EnableCollision(true);
    m_fall_reference = m_actor ? m_actor->GetPosition().y : m_position.y;
    m_step_event_pending = false;
    m_step_event = nullptr;
    m_speed_koef = 1.0f;
    // A respawn, or a reset once the restored state has played, is one the saved run made too.
    if (replay || !m_restore_pending) m_restored_motion.reset();
}

asActorAnimationMixer* csControllerActor::Mixer() const { return m_actor ? m_actor->GetAnimationMixer() : nullptr; }

const asAnimationDescriptor* csControllerActor::Descriptor() const
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer ? mixer->GetAnimationDescriptor().get() : nullptr;
}

int32_t csControllerActor::CategoryIndex(const char* name) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    return descriptor ? descriptor->GetCategoryIndex(name) : -1;
}

// Takes the index resolved in advance only while the states belong to the descriptor the mixer
// uses now. Between a descriptor change and OnAnimDescChanged they do not, and the old index could
// mean another category, so the name is looked up instead. Both arguments must therefore mean the
// same category.
int32_t csControllerActor::CategoryIndex(csActorAnimStates::NamedCategory named, const char* name) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    if (m_anim_states && descriptor && m_anim_states->GetDescriptor().get() == descriptor)
        return m_anim_states->GetNamedCategory(named);
    return descriptor ? descriptor->GetCategoryIndex(name) : -1;
}

void csControllerActor::TakeSizeReport()
{
    // The physics character reports no size of its own: the size stays as set (SetActualSize).
}

float csControllerActor::GetYawFromDirection(const VECTOR3& direction) const
{
    return mtGetYawFromDirVector(direction);
}

bool csControllerActor::IsWorldPlayer() const
{
    World* world = BaseObject::GetWorld();
    return world && m_actor && world->GetLocalPlayer() == m_actor;
}

float csControllerActor::WorldTimeStep()
{
    // With no world the step is 0, so nothing scaled by it advances.
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeDelta() : 0.0f;
}
