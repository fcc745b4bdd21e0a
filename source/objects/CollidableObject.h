// CollidableObject.h: a geometric object with a physical body: its physics system (PhySystem.h),
// the collision filter classes it belongs to and those it lets through, collision suspension, and
// two interaction values for the player's interaction with gameplay objects.
//
// The collision info word is (filter info flags << 16) | collision type; the physics world's pair
// and ray filters read it at every test (PhyFilter.h), so changing either half takes effect at
// once. Suspending and resuming collisions act only on an object that is in the world. An
// interaction time that is negative and not exactly -1 is a running countdown that setting the
// time does not interrupt.
//
// The object keeps no physical constraints: breaking or removing them answers false. Destroyable
// objects (DestroyableObject.h) derive from this class, controllable objects from those.
//
// Main thread.
#pragma once

#include "objects/GeometricObject.h"
#include "physics/PhySystem.h"

class CollidableObject : public GeometricObject {
public:
    enum MotionType : int32_t {};
    using Type = uint16_t;

    // The interaction time of an object that has none.
    static constexpr float NO_INTERACTION_TIME = -1.0f;

    CollidableObject();
    ~CollidableObject() override;

    // ---- BaseObject
    BaseObject* DynamicCast(uint32_t type) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using GeometricObject::SaveState;

    // ---- Collidable object
    virtual bool IsCollisionEnabled(const CollidableObject* other) const;
    virtual bool IsCollisionEnabled(uint32_t collision_info) const;

    MotionType GetMotionType() const { return m_motion_type; }
    void SetMotionType(MotionType type) { m_motion_type = type; }
    Type GetCollisionType() const { return m_collision_type; }
    void SetCollisionType(Type type) { m_collision_type = type; }
    uint16_t GetFilterInfoFlags() const { return m_filter_info_flags; }
    void SetFilterInfoFlagsSimple(const uint16_t& flags) { m_filter_info_flags = flags; }
    // Stores the flags and tells the physics system.
    void SetFilterInfoFlags(const uint16_t& flags);
    uint32_t GetCollisionInfo() const { return (uint32_t(m_filter_info_flags) << 16) | m_collision_type; }

    void SuspendCollision();
    void ResumeCollision();
    bool IsCollisionSuspended() const { return m_collision_suspended; }

    void SetInteractionTime(float time);
    float GetInteractionTime() const { return m_interaction_time; }
    void SetInteractionRange(float range) { m_interaction_range = range; }
    float GetInteractionRange() const { return m_interaction_range; }

    bool BreakConstraint(const char* first, const char* second);
    bool BreakConstraintToParent(const char* node);
    bool RemoveConstraints(const char* node);

    PhySystem* GetPhySystem() { return &m_phy_system; }
    const PhySystem* GetPhySystem() const { return &m_phy_system; }
    // Ray casts report the raw physics hit of this object (no refinement against its triangles).
    bool SimplifiedRaycast() const { return m_simplified_raycast; }

    // Declares the script class "CollidableObject" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    static void SetCollisionFilterProperty(void* object, const uint16_t* value);
    static uint16_t GetCollisionFilterProperty(void* object);

    MotionType m_motion_type{};
    Type m_collision_type = 0;
    uint16_t m_filter_info_flags = 0;
    float m_interaction_time = NO_INTERACTION_TIME;
    float m_interaction_range = 0.0f;
    bool m_collision_suspended = false;
    PhySystem m_phy_system;
    bool m_simplified_raycast = false;
};
