/*
 * Builds Bullet rigid bodies from physics descriptions, takes them in and out of the simulation,
 * and passes transforms, velocities and impulses on to them. The Bullet side holds the
 * descriptions and the bodies, and one running index across all descriptions names a body
 * everywhere: in ray hits, in the record lookup and in the object maps. Two flags hold the
 * simulation state: in the world, and suspended, which is set only while in the world. Contacts
 * are kept apart from the bodies, by id, with a handle that tells whether the other object still
 * lives.
 */
#include "physics/PhySystem.h"

#include <btBulletDynamicsCommon.h>

#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/math/Compare.h"
#include "foundation/math/Scalar.h"
#include "objects/CollidableObject.h"
#include "physics/BulletConvert.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhySystemData.h"

namespace {

using tvk::AddToSimulation;
using tvk::RefreshSimulationBounds;
using tvk::RemoveFromSimulation;
using tvk::ToBullet;
using tvk::ToVector;

// Bullet gives a body its broadphase handle when it enters a world and clears it when it leaves.
bool InSimulation(const btRigidBody* body) { return body->getBroadphaseHandle() != nullptr; }

bool Finite(const QUAT& q) { return mtIsValid(q.x) && mtIsValid(q.y) && mtIsValid(q.z) && mtIsValid(q.w); }

}  // namespace

// ---- Bullet side --------------------------------------------------------------------------------

BulletPhySystem::BulletPhySystem(PhySystem* owner) : m_owner(owner) {}

BulletPhySystem::~BulletPhySystem() { Clear(); }

btRigidBody* BulletPhySystem::GetBody(int i) const
{
    return i >= 0 && i < GetBodyCount() ? m_bodies[size_t(i)].get() : nullptr;
}

// Appends one body per record. Indices run on across calls: after a description with two records,
// the next one starts at body 2.
void BulletPhySystem::AddData(PhySystemData* data)
{
    if (!data) return;
    std::shared_ptr<PhySystemData> shared = data->weak_from_this().lock();
    // A description no world keeps is held without a share: its maker keeps it alive.
    if (!shared) shared = std::shared_ptr<PhySystemData>(std::shared_ptr<PhySystemData>(), data);
    // Held as long as the bodies, which use the records' compound shapes by plain pointer;
    // FindRecord reads the records later too.
    m_descriptions.push_back(std::move(shared));
    for (PhyRigidBodyRecord& record : data->records) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // Without mass the inertia stays zero, and Bullet treats the body as static.
        if (record.mass > 0.0f) record.compound->calculateLocalInertia(record.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(record.mass, nullptr, record.compound.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        // At zero, the solver leaves out contact points whose surfaces are still apart.
        body->setContactProcessingThreshold(0.0f);
        body->setDamping(kDamping, kDamping);
        body->setDeactivationTime(kDeactivationTime);
        body->setSleepingThresholds(kLinearSleepingThreshold, kAngularSleepingThreshold);
        body->setFriction(kFriction);
        body->setRestitution(kRestitution);
        // Contact and ray filtering get from the Bullet body back to the physics object through
        // this pointer.
        body->setUserPointer(m_owner);
        // A ray that strikes the body reports this index (BulletPhyWorld::RayCast).
        body->setUserIndex(int(m_bodies.size()));
        m_bodies.push_back(std::move(body));
    }
}

// Leaves PhySystem's flags alone, so a system in the world has to call RemoveFromWorld first.
void BulletPhySystem::Clear()
{
    // The bodies go before the shapes they use.
    for (std::unique_ptr<btRigidBody>& body : m_bodies) RemoveFromSimulation(body.get());
    m_bodies.clear();
    m_descriptions.clear();
}

// Matches bodies to objects by the CRC-32 of the record name, taking the first object with that
// key. A body without a match leaves both maps as they were, so the caller fills them with -1
// beforehand. body_to_object needs an entry for each body.
void BulletPhySystem::MapBodiesToObjects(const uint32_t* object_keys, int32_t object_count, int32_t* object_to_body,
                                         int32_t* body_to_object)
{
    for (std::unique_ptr<btRigidBody>& body : m_bodies) body->setUserPointer(m_owner);
    if (!object_keys || !object_to_body || !body_to_object) return;
    int g = 0;
    for (const std::shared_ptr<PhySystemData>& data : m_descriptions) {
        for (const PhyRigidBodyRecord& record : data->records) {
            const uint32_t crc = CalcStringCRC32(record.name);
            for (int32_t k = 0; k < object_count; ++k) {
                if (object_keys[k] != crc) continue;
                // When two bodies share a name the later one wins the object: if bodies 0 and 2
                // both match object 5, object 5 ends with body 2, while both bodies still point to
                // object 5.
                if (object_to_body[k] != -1) {
                    const CollidableObject* owner = m_owner->GetOwner();
                    _LOG(0, 0, 0, "HavokPhySystem:CalculateMapsToMeshContainer some error, object ID: %d",
                         owner ? int32_t(owner->GetID()) : -1);
                }
                object_to_body[k] = g;
                body_to_object[g] = k;
                break;
            }
            // Counted for unmatched records too, to stay in step with the body indices AddData
            // gave out.
            ++g;
        }
    }
}

// Turns a running body index into a record by taking off each description's count: with 2 and 3
// records, index 3 becomes record 1 of the second. This holds because AddData makes bodies in the
// same order.
const PhyRigidBodyRecord* BulletPhySystem::FindRecord(int g) const
{
    if (g < 0) return nullptr;
    for (const std::shared_ptr<PhySystemData>& data : m_descriptions) {
        const int count = int(data->records.size());
        if (g < count) return &data->records[size_t(g)];
        g -= count;
    }
    return nullptr;
}

// ---- Physics system -----------------------------------------------------------------------------

PhySystem::PhySystem() : m_bullet(this) {}

PhySystem::~PhySystem()
{
    // Goes first, while the bodies still exist to be taken out of the simulation.
    RemoveFromWorld();
    m_contacts.clear();
    m_bullet.Clear();
}

// Visits all bodies, or only body i. With `all` the answer is true even when there are no bodies;
// otherwise false means that i names none. Callers decide which indices mean all: some take any
// negative, some only -1, and some address a single body only.
template <class Visit>
bool PhySystem::ForBodies(int i, bool all, Visit&& visit) const
{
    if (all) {
        for (int b = 0; b < m_bullet.GetBodyCount(); ++b) visit(*m_bullet.GetBody(b), b);
        return true;
    }
    btRigidBody* body = m_bullet.GetBody(i);
    if (!body) return false;
    visit(*body, i);
    return true;
}

bool PhySystem::SetPhySystemFromDescriptions(PhySystemData* const* descriptions, int32_t count)
{
    // Both flags are saved up front because RemoveFromWorld clears them. The new bodies start at
    // the identity transform with their records' masses, so earlier poses and motion types have to
    // be set again.
    const bool was_in_world = m_in_world;
    const bool was_suspended = m_suspended;
    if (m_in_world) RemoveFromWorld();
    m_bullet.Clear();
    for (int32_t i = 0; descriptions && i < count; ++i) m_bullet.AddData(descriptions[i]);
    if (was_in_world) {
        AddToWorld();
        // AddToWorld ends any suspension, so it is put back afterwards.
        if (was_suspended) SuspendCollision();
    }
    return true;
}

bool PhySystem::AddToWorld()
{
    if (m_in_world) return false;
    // Bodies enter at rest, whatever speed they had when they left; ResumeCollision does not reset
    // it.
    ForBodies(-1, true, [](btRigidBody& body, int) {
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        AddToSimulation(&body);
    });
    m_in_world = true;
    m_suspended = false;
    return true;
}

bool PhySystem::RemoveFromWorld()
{
    if (!m_in_world) return false;
    // Puts the bodies back so that the removal below finds them in the simulation. It must run
    // while m_in_world is still set, or ResumeCollision would refuse.
    if (m_suspended) ResumeCollision();
    m_in_world = false;
    ForBodies(-1, true, [](btRigidBody& body, int) { RemoveFromSimulation(&body); });
    return true;
}

// The system still counts as in the world while its bodies are out of the simulation.
bool PhySystem::SuspendCollision()
{
    if (!m_in_world || m_suspended) return false;
    ForBodies(-1, true, [](btRigidBody& body, int) { RemoveFromSimulation(&body); });
    m_suspended = true;
    return true;
}

bool PhySystem::ResumeCollision()
{
    if (!m_in_world || !m_suspended) return false;
    m_suspended = false;
    ForBodies(-1, true, [](btRigidBody& body, int) { AddToSimulation(&body); });
    return true;
}

// Stops the motion only; the bodies stay where they are.
bool PhySystem::Reset()
{
    return ForBodies(-1, true, [](btRigidBody& body, int) {
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    });
}

// Moves a single body; -1 does not mean all here. The rotation need not have unit length: (0, 0,
// 0, 2) is stored as (0, 0, 0, 1).
bool PhySystem::SetTransform(int i, const VECTOR3& position, const QUAT& rotation, float, bool also_interpolation)
{
    if (mtCheckNAN(position) || !Finite(rotation)) return false;
    btQuaternion q(rotation.x, rotation.y, rotation.z, rotation.w);
    // A zero rotation has no direction to normalise: it stands for none.
    if (q.length2() <= SIMD_EPSILON) q = btQuaternion::getIdentity();
    else q.normalize();
    const btTransform transform(q, ToBullet(position));
    return ForBodies(i, false, [&](btRigidBody& body, int) {
        body.setCenterOfMassTransform(transform);
        // For a kinematic body Bullet keeps the old pose as the interpolation transform and
        // derives the body's velocity from the difference. Overwriting it makes the move a jump
        // without speed.
        if (also_interpolation) body.setInterpolationWorldTransform(transform);
        RefreshSimulationBounds(&body);
    });
}

// Reads the interpolation transform, whereas GetCenterOfMass reads the world transform. The two
// differ after a keyframed body was moved without also_interpolation. On false the outputs are
// untouched.
bool PhySystem::GetTransform(int i, VECTOR3& position, QUAT& rotation) const
{
    return ForBodies(i, false, [&](btRigidBody& body, int) {
        const btTransform& transform = body.getInterpolationWorldTransform();
        position = ToVector(transform.getOrigin());
        btQuaternion q;
        transform.getBasis().getRotation(q);
        rotation = QUAT(q.x(), q.y(), q.z(), q.w());
    });
}

bool PhySystem::SetMotionType(int i, PhyMotionType type)
{
    if (type != PHY_MOTION_FIXED && type != PHY_MOTION_DYNAMIC && type != PHY_MOTION_KEYFRAMED) return false;
    return ForBodies(i, i == -1, [&](btRigidBody& body, int g) {
        // Bullet files a body as static, kinematic or dynamic when it enters the simulation.
        const bool simulated = InSimulation(&body);
        // Asks the body, not m_in_world: a suspended system is in the world, yet its bodies must
        // not be put back here.
        if (simulated) RemoveFromSimulation(&body);
        switch (type) {
            case PHY_MOTION_FIXED:
                body.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
                body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
                break;
            case PHY_MOTION_DYNAMIC: {
                body.setCollisionFlags(0);
                // The mass comes from the record because the fixed and keyframed cases set the
                // body's own to zero. A record with zero mass leaves the body static.
                const PhyRigidBodyRecord* record = m_bullet.FindRecord(g);
                const float mass = record ? record->mass : 0.0f;
                btVector3 inertia(0.0f, 0.0f, 0.0f);
                if (mass > 0.0f) record->compound->calculateLocalInertia(mass, inertia);
                body.setMassProps(mass, inertia);
                // Recomputes the world-space inertia from the new local one and the current
                // rotation.
                body.updateInertiaTensor();
                body.activate();
                break;
            }
            case PHY_MOTION_KEYFRAMED:
                body.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
                break;
        }
        if (simulated) AddToSimulation(&body);
    });
}

// Wakes the whole system whatever the index; Bullet ignores the call for static and kinematic
// bodies.
bool PhySystem::Activate(int)
{
    return ForBodies(-1, true, [](btRigidBody& body, int) { body.activate(); });
}

bool PhySystem::IsActive(int i) const
{
    // A body that is about to fall asleep still counts as awake. A negative index asks whether any
    // body is.
    const auto awake = [](const btRigidBody& body) {
        const int state = body.getActivationState();
        return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
    };
    if (i < 0) {
        for (int b = 0; b < m_bullet.GetBodyCount(); ++b)
            if (awake(*m_bullet.GetBody(b))) return true;
        return false;
    }
    const btRigidBody* body = m_bullet.GetBody(i);
    return body && awake(*body);
}

VECTOR3 PhySystem::GetCenterOfMass(int i) const
{
    const btRigidBody* body = m_bullet.GetBody(i);
    return body ? ToVector(body->getWorldTransform().getOrigin()) : VECTOR3(0.0f);
}

bool PhySystem::ApplyPointImpulse(int i, const VECTOR3& impulse, const VECTOR3& point)
{
    if (mtCheckNAN(impulse) || mtCheckNAN(point)) return false;
    return ForBodies(i, i < 0, [&](btRigidBody& body, int) {
        // A sleeping body is not moved by the simulation, so it is woken before the impulse.
        body.activate();
        // Bullet wants the point relative to the centre of mass: for a body at (10, 0, 0), the
        // world point (10, 1, 0) becomes (0, 1, 0). With a negative index each body gets the full
        // impulse, not a share.
        body.applyImpulse(ToBullet(impulse), ToBullet(point) - body.getWorldTransform().getOrigin());
    });
}

bool PhySystem::SetLinearVelocity(int i, const VECTOR3& velocity)
{
    if (mtCheckNAN(velocity)) return false;
    // Only -1 means all bodies; another negative index finds none and gives false.
    return ForBodies(i, i == -1, [&](btRigidBody& body, int) {
        body.activate();
        body.setLinearVelocity(ToBullet(velocity));
    });
}

bool PhySystem::ApplyLinearImpulse(int i, const VECTOR3& impulse)
{
    if (mtCheckNAN(impulse)) return false;
    return ForBodies(i, i < 0, [&](btRigidBody& body, int) {
        body.activate();
        body.applyCentralImpulse(ToBullet(impulse));
    });
}

bool PhySystem::IsFixed(int i) const
{
    // A system without bodies counts as fixed. A negative index asks body 0, and one past the end
    // gives false.
    if (m_bullet.GetBodyCount() == 0) return true;
    const btRigidBody* body = m_bullet.GetBody(i < 0 ? 0 : i);
    return body && (body->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT);
}

bool PhySystem::IsFixedOrKeyframed(int i) const
{
    if (m_bullet.GetBodyCount() == 0) return true;
    const btRigidBody* body = m_bullet.GetBody(i < 0 ? 0 : i);
    return body && (body->getCollisionFlags() &
                    (btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
}

// ---- Contacts -----------------------------------------------------------------------------------

CollidableObject* PhyContactPointData::GetLiveObject() const
{
    // The stored pointer can outlive its object, so the handle is checked before the pointer is
    // given out.
    return object && tvk::ScriptHandleRegistry::IsAlive(object_guard) ? object : nullptr;
}

bool PhySystem::AddContact(int id, const PhyContactPointData& contact)
{
    auto stored = m_contacts.emplace(id, contact);
    // Taken from the object itself, replacing whatever guard the caller's contact carried; the
    // object must therefore be alive during this call.
    stored->second.object_guard = contact.object ? contact.object->GetScriptHandle() : tvk::ScriptHandle{};
    // Set before the event, so its handler already finds this contact stored and named as the
    // last.
    m_last_contact_id = id;
    if (CollidableObject* owner = GetOwner()) owner->OnEvent("OnPhyContact", owner);
    return true;
}

bool PhySystem::RemoveContact(int id)
{
    if (m_last_contact_id == id) m_last_contact_id = -1;
    auto it = m_contacts.lower_bound(id);
    // Several contacts can share an id. Erasing by iterator removes just the first of them, where
    // erasing by id would remove all.
    if (it != m_contacts.end() && it->first == id) m_contacts.erase(it);
    return true;
}

// Gives the first contact stored under the id; the pointer is valid until that contact is removed.
PhyContactPointData* PhySystem::GetContactTemporaryPointer(int id)
{
    auto it = m_contacts.lower_bound(id);
    return it != m_contacts.end() && it->first == id ? &it->second : nullptr;
}
