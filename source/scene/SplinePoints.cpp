// SplinePoints.cpp: the spline points' property tables, records and the trigger point's firing.
#include "scene/SplinePoints.h"

#include <new>

#include "files/ChunkFileValues.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"

namespace {

// Gives the spline's point types their editable properties, their saved records and, for trigger
// points, their firing. Each constructor sets the object type and declares properties through that
// type's registry; the stored lambdas later turn an untyped object pointer back into the point and
// call its accessors. Records are layered: the TransformObject part goes first, then the point's
// own fields, and loading must follow the same order as saving.
void ReleaseSpeedPointProperty(OrrimBaseProperty* property);
void ReleaseSyncPointProperty(OrrimBaseProperty* property);
void ReleaseTriggerPointProperty(OrrimBaseProperty* property);
void ReleaseRotationPointProperty(OrrimBaseProperty* property);
// Each registry is built from the address of its release function, while that function's body
// calls the registry, so the declarations have to come first and the bodies after.
tvk::OrrimPropertyRegistry s_speed_point_registry{&ReleaseSpeedPointProperty};
tvk::OrrimPropertyRegistry s_sync_point_registry{&ReleaseSyncPointProperty};
tvk::OrrimPropertyRegistry s_trigger_point_registry{&ReleaseTriggerPointProperty};
tvk::OrrimPropertyRegistry s_rotation_point_registry{&ReleaseRotationPointProperty};
void ReleaseSpeedPointProperty(OrrimBaseProperty* property) { s_speed_point_registry.Remove(property); }
void ReleaseSyncPointProperty(OrrimBaseProperty* property) { s_sync_point_registry.Remove(property); }
void ReleaseTriggerPointProperty(OrrimBaseProperty* property) { s_trigger_point_registry.Remove(property); }
void ReleaseRotationPointProperty(OrrimBaseProperty* property) { s_rotation_point_registry.Remove(property); }

// The cast is unchecked: object must be the address of a T, which is why the lambdas of one type
// must not be declared on another type's table.
template <class T>
T& PointOf(void* object)
{
    return *static_cast<T*>(object);
}

// A handle is one array of three floats.
bool ReadHandle(UChunkFile* file, VECTOR3& v)
{
    uint8_t bytes[12];
    // A failed read returns before v is assigned, so the handle keeps its earlier value.
    if (!file->GetNextArray(bytes, sizeof bytes)) return false;
    v = VECTOR3(tvk::LoadLEFloat(bytes), tvk::LoadLEFloat(bytes + 4), tvk::LoadLEFloat(bytes + 8));
    return true;
}

// Uses the layout ReadHandle expects: x at byte 0, y at 4 and z at 8, little-endian, 12 bytes in
// total.
void WriteHandle(UChunkFile* file, const VECTOR3& v)
{
    uint8_t bytes[12];
    tvk::StoreLEFloat(bytes, v.x);
    tvk::StoreLEFloat(bytes + 4, v.y);
    tvk::StoreLEFloat(bytes + 8, v.z);
    file->WriteArray(bytes, sizeof bytes);
}

}  // namespace

// ---- Child points

int spChildPoint::LoadPhase1(UChunkFile* file, uint32_t version)
{
    // The base record precedes this one in the file. Its nonzero result is passed on unchanged,
    // while a failure in the fields below gives -1.
    if (const int result = TransformObject::LoadPhase1(file, version); result != 0) return result;
    uint32_t index = 0;
    // The reads stop at the first failure, so a short record can leave the parameter already
    // replaced while m_segment_index still has its old value.
    if (!tvk::ReadChunkFloat(*file, m_segment_parameter) || !tvk::ReadChunkU32(*file, index) ||
        !tvk::ReadChunkFloat(*file, m_path_distance))
        return -1;
    // The index travels as an unsigned word and the cast restores its sign: -1 is saved as
    // 0xFFFFFFFF and comes back as -1.
    m_segment_index = int32_t(index);
    return 0;
}

int spChildPoint::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    // The base Save runs even when file is null; only this class's own fields are skipped then,
    // and the result is still 0.
    TransformObject::Save(file, version, options);
    if (!file) return 0;
    tvk::WriteChunkFloat(*file, m_segment_parameter);
    tvk::WriteChunkU32(*file, uint32_t(m_segment_index));
    tvk::WriteChunkFloat(*file, m_path_distance);
    return 0;
}

// ---- Control points

spControlPoint::spControlPoint() { SetType(OT_SPLINE_CONTROL_POINT); }

// Allocation failure gives null rather than an exception, so the caller has to check the result.
// The other createNew functions do the same.
BaseObject* spControlPoint::createNew() { return new (std::nothrow) spControlPoint(); }

int spControlPoint::LoadPhase1(UChunkFile* file, uint32_t version)
{
    if (const int result = TransformObject::LoadPhase1(file, version); result != 0) return result;
    // The in-handle comes first, as in Save. If it can't be read, the out-handle is not attempted
    // and the load fails.
    return ReadHandle(file, m_in_handle) && ReadHandle(file, m_out_handle) ? 0 : -1;
}

int spControlPoint::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    TransformObject::Save(file, version, options);
    if (!file) return 0;
    WriteHandle(file, m_in_handle);
    WriteHandle(file, m_out_handle);
    return 0;
}

// ---- Speed, sync, trigger and rotation points

spSpeedPoint::spSpeedPoint()
{
    SetType(OT_SPLINE_SPEED_POINT);
    s_speed_point_registry.Declare<float>(
        GetPropertyTable(), "Speed", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { PointOf<spSpeedPoint>(o).setSpeed(*v); },
        [](void* o) { return PointOf<spSpeedPoint>(o).getSpeed(); });
}

BaseObject* spSpeedPoint::createNew() { return new (std::nothrow) spSpeedPoint(); }

spSyncPoint::spSyncPoint()
{
    SetType(OT_SPLINE_SYNC_POINT);
    // This is the number Spline::GetSyncPoint compares when it looks a point up.
    s_sync_point_registry.Declare<uint32_t>(
        GetPropertyTable(), "Sync ID", ORRIM_PROPERTY_U32,
        [](void* o, const uint32_t* v) { PointOf<spSyncPoint>(o).setSync_id(*v); },
        [](void* o) { return PointOf<spSyncPoint>(o).getSync_id(); });
}

BaseObject* spSyncPoint::createNew() { return new (std::nothrow) spSyncPoint(); }

spTriggerPoint::spTriggerPoint()
{
    SetType(OT_SPLINE_TRIGGER_POINT);
    OrrimPropertyTable& table = GetPropertyTable();
    s_trigger_point_registry.Declare<bool>(
        table, "Enabled", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { PointOf<spTriggerPoint>(o).setEnabled(*v); },
        [](void* o) { return PointOf<spTriggerPoint>(o).getEnabled(); });
    s_trigger_point_registry.Declare<bool>(
        table, "TriggerOnce", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { PointOf<spTriggerPoint>(o).setTrigger_once(*v); },
        [](void* o) { return PointOf<spTriggerPoint>(o).getTrigger_once(); });
    s_trigger_point_registry.Declare<bool>(
        table, "AutoActivate", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { PointOf<spTriggerPoint>(o).setAuto_activate(*v); },
        [](void* o) { return PointOf<spTriggerPoint>(o).getAuto_activate(); });
}

BaseObject* spTriggerPoint::createNew() { return new (std::nothrow) spTriggerPoint(); }

// With TriggerOnce on and AutoActivate off, the first call runs the base activation and clears
// m_enabled, and a second call returns at the first test without reaching the links or the base.
void spTriggerPoint::Activate()
{
    if (!m_enabled) return;
    BaseObject::Activate();
    if (m_auto_activate) ActivateLinked();
    // Only the enabled flag is cleared. m_trigger_once stays set, so setEnabled(true) arms the
    // point for one more firing.
    if (m_trigger_once) m_enabled = false;
}

spRotationPoint::spRotationPoint()
{
    SetType(OT_SPLINE_ROTATION_POINT);
    OrrimPropertyTable& table = GetPropertyTable();
    s_rotation_point_registry.Declare<bool>(
        table, "Smooth", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { PointOf<spRotationPoint>(o).setSmooth(*v); },
        [](void* o) { return PointOf<spRotationPoint>(o).GetSmooth(); });
    s_rotation_point_registry.Declare<float>(
        table, "Rot X", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { PointOf<spRotationPoint>(o).setPoint_rotX(*v); },
        [](void* o) { return PointOf<spRotationPoint>(o).getPoint_rotX(); });
    // The three angles are components of one m_rotation vector in degrees. Lambdas written inside
    // the constructor may reach private members, so this pair works on the field directly.
    s_rotation_point_registry.Declare<float>(
        table, "Rot Y", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { PointOf<spRotationPoint>(o).m_rotation.y = *v; },
        [](void* o) { return PointOf<spRotationPoint>(o).m_rotation.y; });
    s_rotation_point_registry.Declare<float>(
        table, "Rot Z", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { PointOf<spRotationPoint>(o).setPoint_rotZ(*v); },
        [](void* o) { return PointOf<spRotationPoint>(o).m_rotation.z; });
}

BaseObject* spRotationPoint::createNew() { return new (std::nothrow) spRotationPoint(); }
