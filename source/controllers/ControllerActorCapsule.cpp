// Placement and the physics capsule of csControllerActor: position and yaw, the capsule in and
// out of the physics world, and the velocities and impulses the next move adds.
#include <cmath>

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "foundation/math/Angles.h"
#include "physics/PhyCharacter.h"

void csControllerActor::SetYaw(float yaw, bool advanceMixer)
{
    // A heading of millions of radians (a script's, say) would never be stepped into range a turn at
    // a time: the wrap reduces it first.
    if (std::isfinite(yaw)) m_yaw = mtWrapAnglePI(yaw);
    UpdateActor();
    asActorAnimationMixer* mixer = Mixer();
    if (!mixer || !m_actor) return;
    mixer->SetRootMatrix(m_actor->GetCurrentMatrix());
    if (advanceMixer) mixer->AdvanceTime(0.0f);
}

void csControllerActor::SetPosition(const VECTOR3& position, bool advanceMixer)
{
    m_position = position;
    if (m_actor) m_actor->GetPhyCharacter().SetPosition(position);
    SetYaw(m_yaw, advanceMixer);
}

void csControllerActor::SetPositionAndYaw(const VECTOR3& position, float yaw, bool advanceMixer, bool)
{
    m_position = position;
    if (m_actor) m_actor->GetPhyCharacter().SetPosition(position);
    SetYaw(yaw, advanceMixer);
    m_step_timer = 0.0f;
}

void csControllerActor::AddBoundingCapsuleToPhysics()
{
    SetPosition(m_position, true);
    if (m_actor) m_actor->GetPhyCharacter().AddToWorld(m_position);
    m_fall_reference = m_position.y;
    m_character_state = 2;
    m_ragdoll_still = -1;
}

void csControllerActor::RemoveBoundingCapsuleFromPhysics()
{
    if (m_actor) m_actor->GetPhyCharacter().SuspendCollision();
    m_character_state = -1;
}

void csControllerActor::EnableCollision(bool on)
{
    m_collision_enabled = on;
    if (on) {
        if (m_actor) m_actor->GetPhyCharacter().AddToWorld(m_actor->GetPosition());
        m_character_state = 2;
    } else {
        if (m_actor) m_actor->GetPhyCharacter().SuspendCollision();
        m_character_state = -1;
    }
}

void csControllerActor::AddPhysicalCharacterImpulse(const VECTOR3& impulse)
{
    if (int32_t(m_impulses.size()) < kMaxImpulses) m_impulses.push_back(impulse);
}

void csControllerActor::ForceXZVelocity(bool on, float x, float z)
{
    m_force_xz_velocity = on;
    m_forced_xz_velocity[0] = x;
    m_forced_xz_velocity[1] = z;
}

void csControllerActor::AddXZVelocity(float x, float z)
{
    m_added_xz_velocity[0] = x;
    m_added_xz_velocity[1] = z;
}
