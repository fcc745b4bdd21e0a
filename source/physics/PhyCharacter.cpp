/*
 * Drives the capsule through two flags: m_in_world tells whether there is a body to place and
 * push, m_suspended whether it is held out of the simulation. Entering the world, resizing and
 * crouching all lead to CreateBody, which replaces shape and body together. Move leaves m_position
 * alone, so code that rebuilds a live body first reads the feet back through BodyFeet. SetPosition
 * and Move do nothing until AddToWorld has run.
 */
#include "physics/PhyCharacter.h"

#include <btBulletDynamicsCommon.h>

#include "foundation/math/Compare.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Scalar.h"
#include "physics/BulletConvert.h"
#include "physics/BulletPhyWorld.h"

namespace {

using tvk::AddToSimulation;
using tvk::RefreshSimulationBounds;
using tvk::RemoveFromSimulation;
using tvk::ToBullet;
using tvk::ToVector;

}  // namespace

PhyCharacter::PhyCharacter() = default;

PhyCharacter::~PhyCharacter()
{
    if (m_body) RemoveFromSimulation(m_body.get());
}

void PhyCharacter::CreateBody(const VECTOR3& feet)
{
    if (m_body) RemoveFromSimulation(m_body.get());
    // The old body goes before its shape is replaced, since it still points to that shape.
    m_body.reset();
    // Bullet wants the distance between the cap centres, not the full height: the default stand
    // height gives 1.5 - 2 * 0.35 = 0.8.
    m_shape = std::make_unique<btCapsuleShape>(m_radius, GetBodyHeight() - 2.0f * m_radius);
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    m_shape->calculateLocalInertia(m_mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(m_mass, nullptr, m_shape.get(), inertia);
    m_body = std::make_unique<btRigidBody>(info);
    // The pair filter and ray casts find the physics object through this pointer.
    m_body->setUserPointer(m_character);
    m_body->setAngularFactor(btVector3(0.0f, 0.0f, 0.0f));
    m_body->setContactProcessingThreshold(0.0f);
    m_body->setDamping(kLinearDamping, kAngularDamping);
    m_body->setDeactivationTime(kDeactivationTime);
    m_body->setSleepingThresholds(kLinearSleepingThreshold, kAngularSleepingThreshold);
    m_body->setFriction(kFriction);
    m_body->setRestitution(kRestitution);
    m_body->setCenterOfMassTransform(btTransform(btQuaternion::getIdentity(), ToBullet(Centre(feet))));
    m_position = feet;
}

void PhyCharacter::AddToWorld(const VECTOR3& feet)
{
    if (mtCheckNAN(feet)) return;
    if (!m_in_world) {
        CreateBody(feet);
        AddToSimulation(m_body.get());
        m_in_world = true;
        // The new body is in the simulation: a suspension from before (of the old body, or set
        // without one) is over, so the next SuspendCollision takes this body out.
        m_suspended = false;
    } else if (m_suspended) {
        // Placed before it rejoins, so the broadphase takes it in at the new feet.
        SetPosition(feet);
        AddToSimulation(m_body.get());
        m_suspended = false;
    }
}

void PhyCharacter::SuspendCollision()
{
    if (m_suspended) return;
    if (m_body) RemoveFromSimulation(m_body.get());
    m_suspended = true;
}

void PhyCharacter::RemoveFromWorld()
{
    if (!m_in_world) return;
    RemoveFromSimulation(m_body.get());
    m_in_world = false;
}

void PhyCharacter::SetPosition(const VECTOR3& feet)
{
    if (!m_in_world || !m_body || mtCheckNAN(feet)) return;
    btTransform transform = m_body->getWorldTransform();
    transform.setOrigin(ToBullet(Centre(feet)));
    m_body->setCenterOfMassTransform(transform);
    RefreshSimulationBounds(m_body.get());
    m_position = feet;
}

bool PhyCharacter::Move(const PhyCharacterMoveInput& input, PhyCharacterMoveOutput& output)
{
    if (!m_in_world || !m_body) return false;
    // Invalid input only skips the push; the body's state is still reported below.
    if (mtIsValid(input.sideSpeed) && mtIsValid(input.forwardSpeed) && mtIsValid(input.yaw)) {
        const QUAT q(VECTOR3(0.0f, 1.0f, 0.0f), input.yaw);
        const VECTOR3 forward = q * VECTOR3(0.0f, 0.0f, 1.0f);
        const VECTOR3 side = q * VECTOR3(1.0f, 0.0f, 0.0f);
        const VECTOR3 direction = side * input.sideSpeed - forward * input.forwardSpeed;
        m_body->activate();
        // Scaling by mass makes the speed change independent of it: forwardSpeed 1 at yaw 0 gives
        // an impulse of 300 at mass 100, which adds 3 units per second towards -z.
        m_body->applyCentralImpulse(ToBullet(direction * (kImpulsePerMass * m_mass)));
        if (input.lift) m_body->applyCentralImpulse(btVector3(0.0f, kImpulsePerMass * m_mass, 0.0f));
    }
    output.status = 0;
    output.velocity = ToVector(m_body->getLinearVelocity());
    output.position = ToVector(m_body->getInterpolationWorldTransform().getOrigin()) -
                      VECTOR3(0.0f, GetBodyHeight() * 0.5f, 0.0f);
    return true;
}

void PhyCharacter::SetDimensions(float radius, float stand_height, float crouch_height)
{
    // A capsule needs a positive radius and room for both caps; anything else keeps the size.
    if (!mtIsValid(radius) || !mtIsValid(stand_height) || !mtIsValid(crouch_height) || radius <= 0.0f ||
        stand_height < 2.0f * radius)
        return;
    // Read before the sizes change, because BodyFeet subtracts half of the current height.
    const VECTOR3 feet = BodyFeet();
    m_radius = radius;
    m_stand_height = stand_height;
    m_crouch_height = crouch_height;
    m_position = feet;
    RebuildBody();
}

float PhyCharacter::GetBodyHeight() const
{
    if (!m_crouched) return m_stand_height;
    // A crouch height below both caps is raised to a sphere: 0.6 with radius 0.35 becomes 0.7.
    return m_crouch_height > 2.0f * m_radius ? m_crouch_height : 2.0f * m_radius;
}

VECTOR3 PhyCharacter::BodyFeet() const
{
    if (!m_in_world || !m_body) return m_position;
    return ToVector(m_body->getInterpolationWorldTransform().getOrigin()) - VECTOR3(0.0f, GetBodyHeight() * 0.5f, 0.0f);
}

void PhyCharacter::RebuildBody()
{
    // Out of the world the new size simply waits for the next AddToWorld. In it, the new body
    // starts at rest.
    if (!m_in_world) return;
    RemoveFromSimulation(m_body.get());
    CreateBody(m_position);
    if (!m_suspended) AddToSimulation(m_body.get());
}

void PhyCharacter::SetCrouched(bool crouched)
{
    if (crouched == m_crouched) return;
    // Must precede the flag: a standing centre at 0.75 gives feet at 0, but with the crouch height
    // of 0.9 it would give 0.3.
    m_position = BodyFeet();
    m_crouched = crouched;
    RebuildBody();
}
