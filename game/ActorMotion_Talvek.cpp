/*
 * Carries actor motion through a checkpoint in three steps: gather and write, read into plain
 * records, then apply by id. The records hold ids rather than pointers, so reading needs no world,
 * and actors are looked up only when the motion is applied.
 */
#include "ActorMotion_Talvek.h"

#include <vector>

#include "actors/BaseActor.h"
#include "controllers/ControllerActor.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// Saving and applying share this filter, so both accept the same objects. Null, another type or
// another kind of controller gives null.
csControllerActor* MotionController(BaseObject* object)
{
    if (!object || (object->GetType() != OT_ACTOR && object->GetType() != OT_ANIMAL)) return nullptr;
    auto* actor = dynamic_cast<BaseActor*>(object);
    return actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr;
}

}  // namespace

bool SaveTalvekActorMotion(scStream& stream)
{
    // The count precedes the records in the stream, so the controllers are collected before
    // anything is written.
    std::vector<std::pair<uint32_t, csControllerActor*>> moving;
    if (g_world)
        for (BaseObject* object : g_world->GetObjectList())
            if (csControllerActor* controller = MotionController(object))
                moving.emplace_back(object->GetID(), controller);
    if (!stream.WriteDWord(uint32_t(moving.size()))) return false;
    for (const auto& [id, controller] : moving)
        if (!stream.WriteDWord(id) || !controller->SaveMotion(stream)) return false;
    return true;
}

bool ReadTalvekActorMotion(scStream& stream, std::vector<TalvekActorMotion>& out)
{
    uint32_t count = 0;
    if (!stream.ReadDWord(count)) return false;
    // Filled aside and moved out at the end, so a failure halfway leaves `out` untouched.
    std::vector<TalvekActorMotion> records;
    for (uint32_t i = 0; i < count; ++i) {
        TalvekActorMotion record;
        if (!stream.ReadDWord(record.id) || !csControllerActor::ReadMotion(stream, record.motion)) return false;
        records.push_back(record);
    }
    out = std::move(records);
    return true;
}

void ApplyTalvekActorMotion(const std::vector<TalvekActorMotion>& records)
{
    for (const TalvekActorMotion& record : records)
        if (csControllerActor* controller = MotionController(BaseObject::GetObjectFromID(record.id)))
            controller->RestoreMotion(record.motion);
}
