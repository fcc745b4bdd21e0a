// PhySystem.h: the physics instance of one collidable object: its rigid bodies in the physics
// world, built from the physics descriptions of the mesh files of its mesh container.
//
// Every collidable object holds one (CollidableObject::GetPhySystem), owned by the object. Its
// states: empty (no bodies) -> built (SetPhySystemFromDescriptions: bodies exist, outside the
// world) -> in the world (AddToWorld) <-> suspended (SuspendCollision / ResumeCollision: still
// counted in the world, its bodies out of the simulation) -> out of the world (RemoveFromWorld).
// Rebuilding keeps the in-world and suspended states. Bodies are added with zero velocity and
// start at the identity transform; the owner places them.
//
// Physics sits below the meshes: the meshes build a system from a mesh container
// (anim/MeshPhysics.h), handing down the descriptions of the container's mesh files and the
// name keys of its objects, and keep the pairing of bodies and objects in the container.
//
// Bodies are numbered across the system: the descriptions in the order they were added, and
// within each its records in order; each body carries its number as its Bullet user index, so
// that a ray names the body it struck (PhyRaycast.h). Per-body operations take such an index; -1 means every body
// where an operation says so (some take any negative index). An index beyond the bodies, which
// hit descriptions and scripts can carry, is refused: the operation does nothing and answers
// false (or its neutral value). Switching the motion type of a body that is in the simulation
// takes it out and puts it back, so that Bullet files it again as static, kinematic or dynamic.
//
// The operations the facade declares but does not support (constraints, properties, velocities,
// names and counts) answer false, null, 0 or -1 and change nothing. Contacts are never recorded
// by the simulation; `AddContact` is for callers that report them.
//
// Main thread, between world steps. A system shares the descriptions it is built from with the
// physics world (their shapes are its bodies' shapes); a description that no world keeps, made
// by a caller itself, must outlive the system's bodies.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "physics/PhyObjectBase.h"
#include "script/ScriptHandle.h"

class CollidableObject;
class PhySystem;
class btRigidBody;
struct PhyRigidBodyRecord;
struct PhySystemData;

enum PhyMotionType : int32_t {
    PHY_MOTION_FIXED = 1,
    PHY_MOTION_DYNAMIC = 2,
    PHY_MOTION_KEYFRAMED = 3,
};

// One contact as callers report it: a number, five floats and the other object, in the order in
// which scripts receive them. A stored contact also keeps the other object's liveness handle
// (taken by `AddContact`), so that a contact whose object was deleted never hands it out.
struct PhyContactPointData {
    int32_t value = 0;
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    CollidableObject* object = nullptr;
    tvk::ScriptHandle object_guard;
    // The other object while it lives; null once it was deleted.
    CollidableObject* GetLiveObject() const;
};

// The Bullet side of a physics system: its bodies and the descriptions they came from.
class BulletPhySystem {
public:
    // Bodies go to sleep early and are lightly damped.
    static constexpr float kDamping = 0.05f;
    static constexpr float kDeactivationTime = 0.8f;
    static constexpr float kLinearSleepingThreshold = 1.6f;
    static constexpr float kAngularSleepingThreshold = 1.0f;
    static constexpr float kFriction = 0.4f;
    static constexpr float kRestitution = 0.4f;

    explicit BulletPhySystem(PhySystem* owner);
    ~BulletPhySystem();
    BulletPhySystem(const BulletPhySystem&) = delete;
    BulletPhySystem& operator=(const BulletPhySystem&) = delete;

    // Appends one body per record of the description (outside the world), sharing the description
    // when the physics world keeps it.
    void AddData(PhySystemData* data);
    // Deletes every body (taking it out of the world first), then lets the descriptions go.
    void Clear();
    // Pairs the bodies with objects by name: every body's user pointer becomes the owning system,
    // and each record's body goes to the first object whose name key (CRC-32 of its name) equals
    // that of the record's name. `object_to_body` (one entry per object) and `body_to_object` (one
    // per body) come in holding -1; an object that two bodies name keeps the later one, and the
    // engine log says so.
    void MapBodiesToObjects(const uint32_t* object_keys, int32_t object_count, int32_t* object_to_body,
                            int32_t* body_to_object);
    // The record of body g; null when there is none.
    const PhyRigidBodyRecord* FindRecord(int g) const;

    int GetBodyCount() const { return int(m_bodies.size()); }
    // Body i; null for an index beyond the bodies.
    btRigidBody* GetBody(int i) const;
    const std::vector<std::shared_ptr<PhySystemData>>& GetDescriptions() const { return m_descriptions; }

private:
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    std::vector<std::shared_ptr<PhySystemData>> m_descriptions;
    PhySystem* m_owner;
};

class PhySystem : public PhyObjectBase {
public:
    PhySystem();
    ~PhySystem() override;
    PhySystem(const PhySystem&) = delete;
    PhySystem& operator=(const PhySystem&) = delete;

    ePhyObjectType GetPhyType() const override { return PHY_OBJECT_SYSTEM; }

    // Rebuilds the bodies from the descriptions, in order (null entries add nothing), keeping the
    // in-world and suspended states.
    bool SetPhySystemFromDescriptions(PhySystemData* const* descriptions, int32_t count);
    bool AddToWorld();
    bool RemoveFromWorld();
    bool SuspendCollision();
    bool ResumeCollision();
    bool IsInWorld() const { return m_in_world; }
    bool IsCollisionSuspended() const { return m_suspended; }
    // Every body at rest.
    bool Reset();

    // Body i's transform (rotation normalised); with `also_interpolation` the interpolation
    // transform too. A position or rotation that is not finite is refused.
    bool SetTransform(int i, const VECTOR3& position, const QUAT& rotation, float unused, bool also_interpolation);
    // From body i's interpolation transform (what the last step left).
    bool GetTransform(int i, VECTOR3& position, QUAT& rotation) const;
    // Body i, or every body for -1.
    bool SetMotionType(int i, PhyMotionType type);
    // Body i's linear velocity, or every body's for -1 (a thrown grenade's); wakes them. A
    // velocity that is not finite is refused.
    bool SetLinearVelocity(int i, const VECTOR3& velocity);
    // Wakes every body.
    bool Activate(int unused);
    // Body i awake; for a negative i, any body awake.
    bool IsActive(int i) const;
    // The origin of body i's world transform; (0, 0, 0) for an index beyond the bodies.
    VECTOR3 GetCenterOfMass(int i) const;
    // Body i, or every body for a negative i: woken, then pushed at the world point (central push
    // for the linear form). Non-finite values are refused.
    bool ApplyPointImpulse(int i, const VECTOR3& impulse, const VECTOR3& point);
    bool ApplyLinearImpulse(int i, const VECTOR3& impulse);
    // True without bodies; else whether body max(i, 0) is static (or keyframed).
    bool IsFixed(int i) const;
    bool IsFixedOrKeyframed(int i) const;

    // ---- Contacts reported by callers
    // Stores a copy under id (after earlier ones of the same id) and raises "OnPhyContact" on the
    // owner.
    bool AddContact(int id, const PhyContactPointData& contact);
    bool RemoveContact(int id);
    PhyContactPointData* GetContactTemporaryPointer(int id);
    PhyContactPointData* GetLastContactTemporaryPointer() { return GetContactTemporaryPointer(m_last_contact_id); }

    // ---- Declared but not supported
    bool AddConstraint(int) { return false; }
    bool AddConstraint(int, int) { return false; }
    bool BreakConstraint(int) { return false; }
    bool BreakConstraint(int, int) { return false; }
    bool BreakConstraint(const char*, const char*) { return false; }
    bool IsConstraintBroken(int) { return false; }
    bool IsConstraintBroken(int, int) { return false; }
    bool RemoveConstraint(int) { return false; }
    bool RemoveConstraint(int, int) { return false; }
    bool AddProperty(int, int, int) { return false; }
    bool RemoveProperty(int, int) { return false; }
    bool ScaleLinearVelocity(float) { return false; }
    bool GetLinearVelocity(int, VECTOR3&) { return false; }
    bool GetAngularVelocity(int, VECTOR3&) { return false; }
    bool SetAngularVelocity(int, const VECTOR3&) { return false; }
    const char* GetRigidBodyName(int) { return nullptr; }
    float GetRigidBodyMass(int) { return 0.0f; }
    int GetRigidIndexByName(char*) { return -1; }
    int GetRigidBodiesCount() { return 0; }
    int GetConstraintsCount() { return 0; }
    void Deactivate(int) {}
    void StartListeningCollisions() {}
    void StopListeningCollisions() {}
    void Unload() {}
    // Called when the owner's filter flags change; filtering reads them at every test.
    void UpdateCollisionFilter() {}

    BulletPhySystem& GetBulletSystem() { return m_bullet; }
    const BulletPhySystem& GetBulletSystem() const { return m_bullet; }

private:
    // The bodies an index names: body i, or all of them for an `all` index.
    template <class Visit>
    bool ForBodies(int i, bool all, Visit&& visit) const;

    BulletPhySystem m_bullet;
    bool m_in_world = false;
    bool m_suspended = false;
    std::multimap<int, PhyContactPointData> m_contacts;
    int m_last_contact_id = -1;
};
