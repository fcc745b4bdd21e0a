/*
 * Tests points against an oriented box and keeps an axis-aligned volume around it. The
 * half-extents are the shared state: the setters and LoadState change them and then call
 * UpdateBoundingVolume, which BaseTrigger also calls when a matrix changes. The object test
 * inherited from BaseTrigger passes an object's centre to the point test here, so it needs no
 * override of its own.
 */
#include "objects/BoxTrigger.h"

#include <cmath>

#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

void ReleaseBoxTriggerProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_box_trigger_registry{&ReleaseBoxTriggerProperty};

void ReleaseBoxTriggerProperty(OrrimBaseProperty* property) { s_box_trigger_registry.Remove(property); }

BoxTrigger& AsBoxTrigger(void* object) { return *static_cast<BoxTrigger*>(static_cast<BaseObject*>(object)); }

}  // namespace

BoxTrigger::BoxTrigger()
{
    // The BaseTrigger constructor has already run and set its own type and properties, so this
    // type replaces OT_BASE_TRIGGER and the three properties join the same table.
    SetType(OT_BOX_TRIGGER);
    OrrimPropertyTable& table = GetPropertyTable();
    s_box_trigger_registry.Declare<float>(table, "XBase", ORRIM_PROPERTY_FLOAT, &SetXBaseProperty, &GetXBaseProperty);
    s_box_trigger_registry.Declare<float>(table, "YBase", ORRIM_PROPERTY_FLOAT, &SetYBaseProperty, &GetYBaseProperty);
    s_box_trigger_registry.Declare<float>(table, "ZBase", ORRIM_PROPERTY_FLOAT, &SetZBaseProperty, &GetZBaseProperty);
}

BoxTrigger::~BoxTrigger() = default;

// The caller receives a new heap object; no pointer to it is kept here.
BaseObject* BoxTrigger::createNew() { return new BoxTrigger(); }

void BoxTrigger::SetXBaseProperty(void* object, const float* value) { AsBoxTrigger(object).SetHalfExtentX(*value); }
float BoxTrigger::GetXBaseProperty(void* object) { return AsBoxTrigger(object).m_half_extents.x; }
void BoxTrigger::SetYBaseProperty(void* object, const float* value) { AsBoxTrigger(object).SetHalfExtentY(*value); }
float BoxTrigger::GetYBaseProperty(void* object) { return AsBoxTrigger(object).m_half_extents.y; }
void BoxTrigger::SetZBaseProperty(void* object, const float* value) { AsBoxTrigger(object).SetHalfExtentZ(*value); }
float BoxTrigger::GetZBaseProperty(void* object) { return AsBoxTrigger(object).m_half_extents.z; }

void BoxTrigger::SetHalfExtentX(const float& value)
{
    m_half_extents.x = value;
    UpdateBoundingVolume();
}

void BoxTrigger::SetHalfExtentY(const float& value)
{
    m_half_extents.y = value;
    UpdateBoundingVolume();
}

void BoxTrigger::SetHalfExtentZ(const float& value)
{
    m_half_extents.z = value;
    UpdateBoundingVolume();
}

void BoxTrigger::SetHalfExtents(const VECTOR3& half_extents)
{
    m_half_extents = half_extents;
    UpdateBoundingVolume();
}

void BoxTrigger::ParamsChanged(void* trigger, const char*)
{
    if (trigger) static_cast<BoxTrigger*>(trigger)->UpdateBoundingVolume();
}

// With unscaled axes and half-extents (2, 1, 3), a local offset of (1.5, 1, -3) is inside, since
// 1.5 <= 2, 3 <= 3 and 1 <= 1; a y offset of 1.1 fails.
bool BoxTrigger::IsInActiveRange(const VECTOR3& point)
{
    if (!GetEnabled()) return false;
    const VECTOR3 d = point - GetPosition();
    const MATRIX4& m = GetCurrentMatrix();
    if (std::fabs(mtDot(d, m.GetXVector())) > m_half_extents.x) return false;
    if (std::fabs(mtDot(d, m.GetZVector())) > m_half_extents.z) return false;
    return std::fabs(mtDot(d, m.GetYVector())) <= m_half_extents.y;
}

// Sums how far each box axis reaches along each world axis; taking the absolute value per term
// keeps opposite signs from cancelling. Half-extents (2, 1, 1) turned 90 degrees about y give e =
// (1, 1, 2).
void BoxTrigger::UpdateBoundingVolume()
{
    const MATRIX4& m = GetCurrentMatrix();
    VECTOR3 e;
    for (int i = 0; i < 3; ++i)
        e[i] = std::fabs(m_half_extents.x * m.m[0][i]) + std::fabs(m_half_extents.y * m.m[1][i]) +
               std::fabs(m_half_extents.z * m.m[2][i]);
    const VECTOR3& p = GetPosition();
    *GetBoundingVolume() = BOUNDING_VOLUME(p - e, p + e);
}

bool BoxTrigger::SaveState(scStream& stream)
{
    return BaseTrigger::SaveState(stream) && stream.WriteFloat(m_half_extents.x) &&
           stream.WriteFloat(m_half_extents.y) && stream.WriteFloat(m_half_extents.z);
}

bool BoxTrigger::LoadState(scStream& stream)
{
    if (!BaseTrigger::LoadState(stream)) return false;
    VECTOR3 half_extents;
    // All three are read before any is stored, so a short stream leaves the old box whole.
    if (!stream.ReadFloat(half_extents.x) || !stream.ReadFloat(half_extents.y) || !stream.ReadFloat(half_extents.z))
        return false;
    // The setter recomputes the volume, now with the loaded size.
    SetHalfExtents(half_extents);
    return true;
}

// ---- Script class

namespace {
namespace bound {

// A VECTOR3 that views the trigger's own half-extents (it dies with the trigger).
void GetHalfExtents(BoxTrigger& self, luaParams& params)
{
    // A change made through this view runs no setter, so the volume waits for the next
    // UpdateBoundingVolume.
    params.Push(&self.GetHalfExtents(), false, self.GetScriptHandle());
}

// Copies the whole vector and recomputes the volume at once.
void SetHalfExtents(BoxTrigger& self, luaParams& params) { self.SetHalfExtents(*params.GetObject<VECTOR3>(1)); }

}  // namespace bound
}  // namespace

void BoxTrigger::DeclareScriptClass()
{
    // Offers the box as one vector, while the property table has its three components separately.
    ScriptBinding<BoxTrigger>::Register<BaseTrigger>("BoxTrigger")
        .DeclareProperty("HalfExtents", &bound::GetHalfExtents, &bound::SetHalfExtents);
}
