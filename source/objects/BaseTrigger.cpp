/*
 * Filters the events that objects cause on entering, staying in or leaving a region, and hands the
 * accepted ones to ClipObject, switching linked objects on the way. EnterNotify and LeaveNotify
 * keep the inside count that the exclusive test in OnEvent reads. OnEvent, Activate and Deactivate
 * share two latches that limit a once-only trigger; Initialize and Reset clear them together with
 * the count. SetRange and the matrix setters end in the virtual UpdateBoundingVolume, so a derived
 * shape supplies its own volume.
 */
#include "objects/BaseTrigger.h"

#include <cstring>

#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "objects/OrrimProperty.h"

namespace {

// Declared ahead of its body because the registry takes this callback and the callback in turn
// uses the registry.
void ReleaseBaseTriggerProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_base_trigger_registry{&ReleaseBaseTriggerProperty};

void ReleaseBaseTriggerProperty(OrrimBaseProperty* property) { s_base_trigger_registry.Remove(property); }

// The pointer must have been made from a BaseObject*, so the cast goes back through that type
// before it steps down to BaseTrigger.
BaseTrigger& AsBaseTrigger(void* object) { return *static_cast<BaseTrigger*>(static_cast<BaseObject*>(object)); }

}  // namespace

BaseTrigger::BaseTrigger()
{
    SetType(OT_BASE_TRIGGER);
    // Same value as the default of m_range, so volume and range agree from the start; the pivot
    // follows at the first UpdateBoundingVolume.
    m_volume.SetSphereRadius(kDefaultRange);
    OrrimPropertyTable& table = GetPropertyTable();
    s_base_trigger_registry.Declare<bool>(table, "Enabled", ORRIM_PROPERTY_BOOL, &SetEnabledProperty, &GetEnabledProperty);
    s_base_trigger_registry.Declare<bool>(table, "TriggerOnce", ORRIM_PROPERTY_BOOL, &SetTriggerOnceProperty,
                             &GetTriggerOnceProperty);
    s_base_trigger_registry.Declare<uint32_t>(table, "ClassMask", ORRIM_PROPERTY_U32, &SetClassMaskProperty, &GetClassMaskProperty);
    s_base_trigger_registry.Declare<bool>(table, "AutoActivate", ORRIM_PROPERTY_BOOL, &SetAutoActivateProperty,
                             &GetAutoActivateProperty);
    s_base_trigger_registry.Declare<bool>(table, "AutoDeactivate", ORRIM_PROPERTY_BOOL, &SetAutoDeactivateProperty,
                             &GetAutoDeactivateProperty);
    s_base_trigger_registry.Declare<bool>(table, "Exclusive", ORRIM_PROPERTY_BOOL, &SetExclusiveProperty, &GetExclusiveProperty);
    s_base_trigger_registry.Declare<float>(table, "Range", ORRIM_PROPERTY_FLOAT, &SetRangeProperty, &GetRangeProperty);
}

BaseTrigger::~BaseTrigger() = default;

BaseObject* BaseTrigger::DynamicCast(uint32_t type)
{
    return type == OT_BASE_TRIGGER ? this : ClipObject::DynamicCast(type);
}

// ---- Properties

void BaseTrigger::SetEnabledProperty(void* object, const bool* value) { AsBaseTrigger(object).Enable(*value); }
bool BaseTrigger::GetEnabledProperty(void* object) { return AsBaseTrigger(object).m_enabled; }
void BaseTrigger::SetTriggerOnceProperty(void* object, const bool* value) { AsBaseTrigger(object).m_trigger_once = *value; }
bool BaseTrigger::GetTriggerOnceProperty(void* object) { return AsBaseTrigger(object).m_trigger_once; }
void BaseTrigger::SetClassMaskProperty(void* object, const uint32_t* value) { AsBaseTrigger(object).m_class_mask = *value; }
uint32_t BaseTrigger::GetClassMaskProperty(void* object) { return AsBaseTrigger(object).m_class_mask; }
void BaseTrigger::SetAutoActivateProperty(void* object, const bool* value) { AsBaseTrigger(object).m_auto_activate = *value; }
bool BaseTrigger::GetAutoActivateProperty(void* object) { return AsBaseTrigger(object).m_auto_activate; }
void BaseTrigger::SetAutoDeactivateProperty(void* object, const bool* value)
{
    AsBaseTrigger(object).m_auto_deactivate = *value;
}
bool BaseTrigger::GetAutoDeactivateProperty(void* object) { return AsBaseTrigger(object).m_auto_deactivate; }
void BaseTrigger::SetExclusiveProperty(void* object, const bool* value) { AsBaseTrigger(object).m_exclusive = *value; }
bool BaseTrigger::GetExclusiveProperty(void* object) { return AsBaseTrigger(object).m_exclusive; }
// Goes through SetRange, so the volume follows at once, unlike the script property of the same
// name.
void BaseTrigger::SetRangeProperty(void* object, const float* value) { AsBaseTrigger(object).SetRange(*value); }
float BaseTrigger::GetRangeProperty(void* object) { return AsBaseTrigger(object).m_range; }

void BaseTrigger::SetRange(const float& range)
{
    m_range = range;
    UpdateBoundingVolume();
}

// Expects a pointer made from a BaseTrigger*, not from a BaseObject* as the property accessors do.
// The new range must already be stored, since only the volume is recomputed here.
void BaseTrigger::ChangeRangeFunc(void* trigger, const char*)
{
    if (trigger) static_cast<BaseTrigger*>(trigger)->UpdateBoundingVolume();
}

// ---- Switches and events

void BaseTrigger::Enable(bool enable)
{
    m_enabled = enable;
    ClipObject::Enable(enable);
}

// A disabled or spent trigger answers true, an exclusive one with any count but 1 answers false.
// The exclusive test comes before the latches, so an "OnEnter" refused with two objects inside
// does not use up a once-only trigger. Other events, such as "OnInArea", touch neither latch and
// go on to ClipObject.
bool BaseTrigger::OnEvent(const char* event, scClass* sender)
{
    if (!m_enabled) return true;
    if (m_exclusive && m_inside_count != 1) return false;
    if (std::strcmp(event, "OnEnter") == 0) {
        if (m_trigger_once) {
            if (m_entered) return true;
            // Set before ActivateLinked, so a second "OnEnter" raised while the linked objects are
            // being activated stops at the test above.
            m_entered = true;
        }
        if (m_auto_activate) ActivateLinked();
    } else if (std::strcmp(event, "OnLeave") == 0) {
        if (m_trigger_once) {
            if (m_left) return true;
            m_left = true;
        }
        if (m_auto_deactivate) DeactivateLinked();
    }
    return ClipObject::OnEvent(event, sender);
}

// Shares m_entered with "OnEnter": after one direct activation of a once-only trigger, a later
// "OnEnter" returns before ActivateLinked and ClipObject are reached.
void BaseTrigger::Activate()
{
    if (m_trigger_once) {
        if (m_entered) return;
        ClipObject::Activate();
        m_entered = true;
        return;
    }
    ClipObject::Activate();
}

// Sets m_left, which IsAccepted reads, so deactivating a once-only trigger spends it even if
// nothing has ever entered.
void BaseTrigger::Deactivate()
{
    if (m_trigger_once) {
        if (m_left) return;
        ClipObject::Deactivate();
        m_left = true;
        return;
    }
    ClipObject::Deactivate();
}

// Counts calls and ignores which object made them, so enter and leave calls must be paired for the
// exclusive test to hold.
void BaseTrigger::EnterNotify(ControllableObject*) { ++m_inside_count; }

// The count never falls below zero: an object may leave after a reset has cleared it.
void BaseTrigger::LeaveNotify(ControllableObject*)
{
    if (m_inside_count > 0) --m_inside_count;
}

// ---- Shape

bool BaseTrigger::IsInActiveRange(const VECTOR3&) { return false; }

bool BaseTrigger::IsInActiveRange(ControllableObject* object)
{
    return object && IsInActiveRange(object->GetCenterPosition());
}

// A controllable object is tested by its centre, anything else by its position, so the cast has to
// be tried first.
bool BaseTrigger::IsObjectInActiveRange(TransformObject* object)
{
    if (!object) return false;
    if (auto* controllable = dynamic_cast<ControllableObject*>(object)) return IsInActiveRange(controllable);
    return IsInActiveRange(object->GetPosition());
}

void BaseTrigger::UpdateBoundingVolume()
{
    m_volume.SetSphereRadius(m_range);
    m_volume.SetPivot(GetPosition());
}

// The base call comes first because UpdateBoundingVolume reads the placement back; the other way
// round the volume would stay at the old place.
void BaseTrigger::SetBaseMatrix(const MATRIX4& matrix)
{
    ClipObject::SetBaseMatrix(matrix);
    UpdateBoundingVolume();
}

void BaseTrigger::SetCurrentMatrix(const MATRIX4& matrix)
{
    ClipObject::SetCurrentMatrix(matrix);
    UpdateBoundingVolume();
}

// ---- Lifecycle

void BaseTrigger::Initialize()
{
    m_inside_count = 0;
    m_entered = false;
    m_left = false;
    UpdateBoundingVolume();
    ClipObject::Initialize();
}

// Leaves the volume as it is, unlike Initialize. Neither changes the switches here, so a once-only
// trigger stays once-only but can fire again.
void BaseTrigger::Reset()
{
    m_inside_count = 0;
    m_entered = false;
    m_left = false;
    ClipObject::Reset();
}

// ---- Save state

bool BaseTrigger::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    // LoadState reads the flags in this same order, then count, mask and range; a change here
    // needs the same change there.
    for (bool flag : {m_entered, m_left, m_enabled, m_trigger_once, m_auto_activate, m_auto_deactivate, m_exclusive})
        stream.WriteFlag(flag);
    return stream.WritePackedWord(m_inside_count) && stream.WriteDWord(m_class_mask) && stream.WriteFloat(m_range);
}

bool BaseTrigger::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    for (bool* flag : {&m_entered, &m_left, &m_enabled, &m_trigger_once, &m_auto_activate, &m_auto_deactivate,
                       &m_exclusive}) {
        // Read into a local, so a failed read leaves this member alone; the members read before it
        // keep their loaded values.
        bool value = false;
        if (!stream.ReadFlag(value)) return false;
        *flag = value;
    }
    uint16_t count = 0;
    if (!stream.ReadPackedWord(count)) return false;
    m_inside_count = count;
    uint32_t mask = 0;
    if (!stream.ReadDWord(mask)) return false;
    m_class_mask = mask;
    float range = 0.0f;
    if (!stream.ReadFloat(range)) return false;
    m_range = range;
    return true;
}
