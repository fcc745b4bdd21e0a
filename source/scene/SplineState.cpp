// SplineState.cpp: the spline's save state and its script class "Spline".
#include "foundation/scStream.h"
#include "scene/SceneScriptArgs.h"
#include "scene/Spline.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

namespace {

// Saves and restores a spline's progress along its path, and exposes SetMovedObject to scripts.
// SaveState and LoadState share one unmarked layout: the base state, the active flag, the moved
// object's id and, for an active spline only, five indices and thirteen floats. A change to one
// must be mirrored in the other, since values are matched by position alone.
constexpr const char* kSetMovedObjectError = "SetMovedObject: Wrong parameter, expected TranformObject!";
// Stands for "no moved object" in the saved id, so it can't be used as the id of a real one.
constexpr uint32_t kNoMovedObject = 0xFFFFFFFFu;

}  // namespace

struct SplineScript {
    // Only a transform object can be carried: anything else raises the error, as a wrong
    // argument type does.
    static void SetMovedObject(Spline& self, luaParams& params)
    {
        // The first test catches arguments that are no object at all, the second catches objects
        // of another class; both give the script the same message.
        if (!params.IsUserData(1)) params.Error(kSetMovedObjectError);
        auto* object = params.TestObject<TransformObject>(1);
        if (!object) params.Error(kSetMovedObjectError);
        self.SetMovedObject(object);
    }
};

void Spline::DeclareScriptClass()
{
    ScriptBinding<Spline>::Register<TransformObject>("Spline").DeclareMethod("SetMovedObject", &SplineScript::SetMovedObject);
}

bool Spline::SaveState(scStream& stream)
{
    TransformObject::SaveState(stream);
    stream.WriteFlag(m_active);
    const TransformObject* moved = GetMovedObject();
    if (!stream.WriteDWord(moved ? moved->GetID() : kNoMovedObject)) return false;
    // An inactive spline's record ends here, and LoadState stops at the same place.
    if (!m_active) return true;
    // The order of this list fixes the meaning of indices[0] to indices[4] in LoadState.
    for (int32_t value : {m_current_segment, m_next_speed_point, m_next_sync_point, m_next_trigger_point,
                          m_next_rotation_point})
        if (!stream.WriteDWord(uint32_t(value))) return false;
    for (float value : {m_current_position.x, m_current_position.y, m_current_position.z, m_current_parameter,
                        m_distance_travelled, m_speed, m_last_speed, m_last_speed_distance, m_sync_factor, m_rotation.x,
                        m_rotation.y, m_rotation.z, m_rotation.w})
        if (!stream.WriteFloat(value)) return false;
    return true;
}

bool Spline::LoadState(scStream& stream)
{
    TransformObject::LoadState(stream);
    // Taken before m_active is overwritten, so that a change from active to inactive can be
    // recognised below.
    const bool was_active = m_active;
    bool active = false;
    uint32_t moved_id = 0;
    if (!stream.ReadFlag(active) || !stream.ReadDWord(moved_id)) return false;
    // An id that doesn't resolve to a TransformObject passes null to SetMovedObject.
    if (moved_id != kNoMovedObject)
        SetMovedObject(dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(moved_id)));
    m_active = active;
    if (!active) {
        if (was_active) {
            if (World* world = BaseObject::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
            BaseObject::Deactivate();
        }
        return true;
    }
    // All eighteen values are read into locals before a member is assigned, so a stream that ends
    // early leaves the previous progress intact, though m_active has already changed.
    uint32_t indices[5] = {};
    for (uint32_t& value : indices)
        if (!stream.ReadDWord(value)) return false;
    float values[13] = {};
    for (float& value : values)
        if (!stream.ReadFloat(value)) return false;
    // Indices past their lists only mean that every point of the list has been passed.
    m_current_segment = int32_t(indices[0]);
    m_next_speed_point = int32_t(indices[1]);
    m_next_sync_point = int32_t(indices[2]);
    m_next_trigger_point = int32_t(indices[3]);
    m_next_rotation_point = int32_t(indices[4]);
    // A saved word of 0xFFFFFFFF turns into -1 in the cast and is raised to 0, the start of the
    // list.
    for (int32_t* index : {&m_next_speed_point, &m_next_sync_point, &m_next_trigger_point, &m_next_rotation_point})
        if (*index < 0) *index = 0;
    m_current_position = VECTOR3(values[0], values[1], values[2]);
    m_current_parameter = values[3];
    m_distance_travelled = values[4];
    m_speed = values[5];
    m_last_speed = values[6];
    m_last_speed_distance = values[7];
    m_sync_factor = values[8];
    m_rotation = QUAT(values[9], values[10], values[11], values[12]);
    return true;
}
