/*
 * Keeps an object's collision filter word, suspended flag and interaction values, and passes the
 * physical side on to its own m_phy_system. Suspending and resuming call the physics system first
 * and then record the state in the flag. Saving writes the flag, the filter flags and the
 * collision type after the base class's data; loading reads them in that order and only then
 * applies them to the physics system.
 */
#include "objects/CollidableObject.h"

#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"

namespace {

// Declared ahead because the registry's initializer needs this function's address, while its body
// uses the registry.
void ReleaseCollidableObjectProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_collidable_registry{&ReleaseCollidableObjectProperty};

void ReleaseCollidableObjectProperty(OrrimBaseProperty* property) { s_collidable_registry.Remove(property); }

// This engine runs on the PC; the simplified ray casts belong to the Wii.
constexpr uint32_t kGamePlatform = PLATFORM_PC;

// The pointer must have been made from a BaseObject pointer: the cast goes back through that type,
// so an offset between the two classes is accounted for.
CollidableObject& AsCollidableObject(void* object) { return *static_cast<CollidableObject*>(static_cast<BaseObject*>(object)); }

}  // namespace

CollidableObject::CollidableObject() : m_simplified_raycast(kGamePlatform == PLATFORM_WII)
{
    m_phy_system.SetOwner(this);
    s_collidable_registry.Declare<uint16_t>(GetPropertyTable(), "Collision Filter", ORRIM_PROPERTY_U16,
                                 &SetCollisionFilterProperty, &GetCollisionFilterProperty);
}

CollidableObject::~CollidableObject() = default;

BaseObject* CollidableObject::DynamicCast(uint32_t type)
{
    return type == OT_COLLIDABLE_OBJECT ? this : GeometricObject::DynamicCast(type);
}

// Only stores the word, as SetFilterInfoFlagsSimple does; SetFilterInfoFlags also notifies the
// physics system.
void CollidableObject::SetCollisionFilterProperty(void* object, const uint16_t* value)
{
    AsCollidableObject(object).m_filter_info_flags = *value;
}

uint16_t CollidableObject::GetCollisionFilterProperty(void* object) { return AsCollidableObject(object).m_filter_info_flags; }

bool CollidableObject::IsCollisionEnabled(const CollidableObject*) const { return true; }
bool CollidableObject::IsCollisionEnabled(uint32_t) const { return true; }

void CollidableObject::SetFilterInfoFlags(const uint16_t& flags)
{
    m_filter_info_flags = flags;
    m_phy_system.UpdateCollisionFilter();
}

void CollidableObject::SuspendCollision()
{
    if (!IsInWorld()) return;
    m_phy_system.SuspendCollision();
    m_collision_suspended = true;
}

void CollidableObject::ResumeCollision()
{
    if (!IsInWorld()) return;
    m_phy_system.ResumeCollision();
    m_collision_suspended = false;
}

void CollidableObject::SetInteractionTime(float time)
{
    // The comparison with -1 is exact. At -0.5 a call is ignored; at -1, 0 or 2 the new time is
    // stored.
    if (m_interaction_time < 0.0f && m_interaction_time != NO_INTERACTION_TIME) return;
    m_interaction_time = time;
}

bool CollidableObject::BreakConstraint(const char*, const char*) { return false; }
bool CollidableObject::BreakConstraintToParent(const char*) { return false; }
bool CollidableObject::RemoveConstraints(const char*) { return false; }

// ---- Save state

bool CollidableObject::SaveState(scStream& stream)
{
    if (!GeometricObject::SaveState(stream)) return false;
    stream.WriteFlag(m_collision_suspended);
    return stream.WriteWord(m_filter_info_flags) && stream.WriteWord(m_collision_type);
}

bool CollidableObject::LoadState(scStream& stream)
{
    if (!GeometricObject::LoadState(stream)) return false;
    bool suspended = false;
    uint16_t flags = 0;
    uint16_t type = 0;
    if (!stream.ReadFlag(suspended)) return false;
    // Set directly because SuspendCollision and ResumeCollision return early for an object outside
    // the world, and the loaded state would be lost.
    m_collision_suspended = suspended;
    if (!stream.ReadWord(flags)) return false;
    // Each word goes through a local, so a failed read leaves its own field as it was; fields read
    // earlier keep their loaded values.
    m_filter_info_flags = flags;
    if (!stream.ReadWord(type)) return false;
    m_collision_type = type;
    if (suspended) SuspendCollision();
    else ResumeCollision();
    // Comes after both halves of the collision info word have been loaded.
    m_phy_system.UpdateCollisionFilter();
    return true;
}
