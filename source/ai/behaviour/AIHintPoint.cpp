/*
 * Keeps the last sight test of a placed point together with the age of that test, and offers the
 * point's type and use-direction flag as named properties. The constructor declares both on the
 * table from GetPropertyTable, through one registry shared by all points, whose accessors turn a
 * bare pointer back into the point. Initialize joins the world's time list and Reset leaves it, so
 * the two calls belong in pairs.
 */
#include "ai/behaviour/AIHintPoint.h"

#include <new>

#include "objects/OrrimProperty.h"
#include "world/World.h"

namespace {

void ReleaseHintProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_hint_registry{&ReleaseHintProperty};

void ReleaseHintProperty(OrrimBaseProperty* property) { s_hint_registry.Remove(property); }

// Accessors must be handed the address of the BaseObject part. Casting the void pointer straight
// to AIHintPoint would skip any offset between the two.
AIHintPoint& AsHint(void* object) { return *static_cast<AIHintPoint*>(static_cast<BaseObject*>(object)); }

void WriteHintType(void* object, const int32_t* value) { AsHint(object).setType(*value); }
int32_t ReadHintType(void* object) { return AsHint(object).getType(); }
void WriteHintUseDirection(void* object, const bool* value) { AsHint(object).setUseDirection(*value); }
bool ReadHintUseDirection(void* object) { return AsHint(object).getUseDirection(); }

}  // namespace

AIHintPoint::AIHintPoint()
{
    SetType(OT_AI_HINT_POINT);
    DeclareHintProperties();
}

AIHintPoint::~AIHintPoint() = default;

BaseObject* AIHintPoint::createNew() { return new (std::nothrow) AIHintPoint(); }

void AIHintPoint::DeclareHintProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    s_hint_registry.Declare<int32_t>(table, "Type", ORRIM_PROPERTY_INT, &WriteHintType, &ReadHintType);
    s_hint_registry.Declare<bool>(table, "Use direction", ORRIM_PROPERTY_BOOL, &WriteHintUseDirection,
                                  &ReadHintUseDirection);
}

void AIHintPoint::Initialize()
{
    TransformObject::Initialize();
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
    m_raycast_result = kResultUntested;
    // Starting at the limit makes an untested point look fully aged, and AdvanceTime then leaves
    // the age alone.
    m_result_age = kMaxResultAge;
}

void AIHintPoint::Reset()
{
    TransformObject::Reset();
    if (World* world = World::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
}

void AIHintPoint::AdvanceTime(float dt)
{
    if (m_result_age < kMaxResultAge) m_result_age += dt;
}

void AIHintPoint::SetRaycastResult(uint8_t result)
{
    m_raycast_result = result;
    m_result_age = 0.0f;
}

float AIHintPoint::GetRaycastResult(uint8_t* result) const
{
    if (result) *result = m_raycast_result;
    return m_result_age;
}
