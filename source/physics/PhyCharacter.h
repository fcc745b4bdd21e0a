// PhyCharacter.h: the body an actor or animal moves through the world with: one upright capsule,
// a dynamic Bullet body that cannot rotate, moved by impulses so that walls, slopes and other
// bodies push back through the simulation.
//
// The actor sets its size from its template, adds the body when it enters the level and takes it
// out when it leaves; its controller moves it every frame (`Move`), places it (`SetPosition`) and
// suspends its collision while the actor is not walking. The body's centre is half a stand height
// above the feet position. States: no body -> (AddToWorld) in world -> (SuspendCollision) in world
// and suspended -> (AddToWorld) in world -> (RemoveFromWorld) out of the world with the body kept
// -> (AddToWorld) in world with a new body. While suspended `Move` still pushes the body, which the
// simulation does not advance.
//
// Resizing while suspended makes the new body and keeps it out of the simulation, so the flags
// and the simulation agree: the next AddToWorld puts it back once. A body made by AddToWorld is in
// the simulation and so is not suspended, whatever was suspended before.
//
// Main thread, between world steps.
#pragma once

#include <memory>

#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "physics/PhyObjectBase.h"

class btCapsuleShape;
class btRigidBody;

struct PhyCharacterMoveInput {
    float sideSpeed = 0.0f;
    float forwardSpeed = 0.0f;
    float yaw = 0.0f;  // radians about +y
    bool lift = false;
};

struct PhyCharacterMoveOutput {
    VECTOR3 position{0.0f, 0.0f, 0.0f};  // feet
    VECTOR3 velocity{0.0f, 0.0f, 0.0f};
    int32_t status = 0;
};

class PhyCharacter : public PhyObjectBase {
public:
    static constexpr float kMass = 100.0f;
    static constexpr float kDefaultRadius = 0.35f;
    static constexpr float kDefaultStandHeight = 1.5f;
    static constexpr float kDefaultCrouchHeight = 0.9f;
    static constexpr float kDefaultFourthSize = 0.75f;
    // Each Move pushes by this many times the mass per unit of speed.
    static constexpr float kImpulsePerMass = 3.0f;
    static constexpr float kLinearDamping = 0.8f;
    static constexpr float kAngularDamping = 0.05f;
    static constexpr float kDeactivationTime = 0.8f;
    static constexpr float kLinearSleepingThreshold = 1.6f;
    static constexpr float kAngularSleepingThreshold = 1.0f;
    static constexpr float kFriction = 0.6f;
    static constexpr float kRestitution = 0.4f;

    PhyCharacter();
    ~PhyCharacter() override;
    PhyCharacter(const PhyCharacter&) = delete;
    PhyCharacter& operator=(const PhyCharacter&) = delete;

    ePhyObjectType GetPhyType() const override { return PHY_OBJECT_CHARACTER; }

    void AddToWorld(const VECTOR3& feet);
    void SuspendCollision();
    void RemoveFromWorld();
    // Only in the world; the position is kept for the next body.
    void SetPosition(const VECTOR3& feet);
    // False, output untouched, when not in the world.
    bool Move(const PhyCharacterMoveInput& input, PhyCharacterMoveOutput& output);
    void SetDimensions(float radius, float stand_height, float crouch_height);
    // The stance tests asked before crouching and before standing up: whether an upright capsule of
    // the body's radius and the crouch (stand) height, standing on the feet, would overlap nothing
    // solid that the body meets, the body itself and what it carries aside. Resting on the floor is
    // not overlapping. Out of the physics world nothing is in the way: both answer yes.
    bool CrouchCapsuleFitsAtFeet() const;
    bool StandCapsuleFits() const;
    // The body takes the crouch height (never below its two caps) or the stand height again; the
    // feet stay where they are. A crouched body passes under what a standing one cannot.
    void SetCrouched(bool crouched);
    bool IsCrouched() const { return m_crouched; }
    // The height of the body now: the crouch or the stand height.
    float GetBodyHeight() const;

    bool IsInWorld() const { return m_in_world; }
    bool IsSuspended() const { return m_suspended; }
    const VECTOR3& GetPosition() const { return m_position; }
    float GetRadius() const { return m_radius; }
    float GetStandHeight() const { return m_stand_height; }
    float GetCrouchHeight() const { return m_crouch_height; }
    // The object whose own bodies this capsule carries (an actor's posed ragdoll bodies): the two
    // overlap by design and never meet, or the bodies would push the capsule away from them every
    // step. Null: none. The owner (PhyObjectBase) is the character whose capsule this is.
    void SetCarriedObject(const CollidableObject* object) { m_carried = object; }
    const CollidableObject* GetCarriedObject() const { return m_carried; }
    // A fourth size the actor keeps with the body; the body does not use it.
    float GetFourthSize() const { return m_fourth_size; }
    btRigidBody* GetBody() const { return m_body.get(); }
    btCapsuleShape* GetShape() const { return m_shape.get(); }

private:
    void CreateBody(const VECTOR3& feet);
    bool CapsuleFits(float height) const;
    // The body's centre for the feet position, and the feet of the body where it is.
    VECTOR3 Centre(const VECTOR3& feet) const { return feet + VECTOR3(0.0f, GetBodyHeight() * 0.5f, 0.0f); }
    VECTOR3 BodyFeet() const;
    // Makes the body anew at the feet with the current size, in the simulation unless suspended.
    void RebuildBody();

    float m_mass = kMass;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    PhyCharacter* m_character = this;
    // The body refers to the shape: it goes first.
    std::unique_ptr<btCapsuleShape> m_shape;
    std::unique_ptr<btRigidBody> m_body;
    float m_radius = kDefaultRadius;
    float m_stand_height = kDefaultStandHeight;
    float m_crouch_height = kDefaultCrouchHeight;
    float m_fourth_size = kDefaultFourthSize;
    bool m_in_world = false;
    bool m_suspended = false;
    bool m_crouched = false;
    const CollidableObject* m_carried = nullptr;
};
