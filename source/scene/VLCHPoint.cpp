// VLCHPoint.cpp: the radii's rule, the property table and the list of live points.
#include "scene/VLCHPoint.h"

#include <new>

#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

void ReleaseVlchPointProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_vlch_point_registry{&ReleaseVlchPointProperty};
void ReleaseVlchPointProperty(OrrimBaseProperty* property) { s_vlch_point_registry.Remove(property); }

VLCHPoint& VlchPointOf(void* object) { return *static_cast<VLCHPoint*>(object); }

// Keeps the two radii apart by this much when one setter crosses the other value.
constexpr float kRadiusGap = 0.1f;

}  // namespace

VLCHPoint::VLCHPoint()
{
    SetType(OT_VLCH_POINT);
    OrrimPropertyTable& table = GetPropertyTable();
    s_vlch_point_registry.Declare<float>(
        table, "SafeRadius", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { VlchPointOf(o).SetSafeRadius(*v); },
        [](void* o) { return VlchPointOf(o).GetSafeRadius(); });
    s_vlch_point_registry.Declare<float>(
        table, "MaxPlayerDistance", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { VlchPointOf(o).SetMaxPlayerDistance(*v); },
        [](void* o) { return VlchPointOf(o).GetMaxPlayerDistance(); });
    s_all_points.Add(this);
}

VLCHPoint::~VLCHPoint() { s_all_points.Remove(this); }

BaseObject* VLCHPoint::createNew() { return new (std::nothrow) VLCHPoint(); }

void VLCHPoint::SetSafeRadius(float radius)
{
    m_safe_radius = radius;
    if (radius > m_max_player_distance) m_max_player_distance = radius + kRadiusGap;
}

void VLCHPoint::SetMaxPlayerDistance(float distance)
{
    m_max_player_distance = distance;
    if (m_safe_radius > distance) m_safe_radius = distance - kRadiusGap;
}

void VLCHPoint::DeclareScriptClass() { ScriptBinding<VLCHPoint>::Register<TransformObject>("VLCHPoint"); }
