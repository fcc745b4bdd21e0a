/*
 * Stores an object pointer as a presence flag and an id, and on load looks the id up in the
 * current world.
 */
#include "ai/navigation/ObjectReference.h"

#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "world/World.h"

namespace tvk {

bool SaveObjectReference(scStream& stream, BaseObject* object)
{
    stream.WriteFlag(object != nullptr);
    return !object || stream.WriteDWord(object->GetID());
}

bool LoadObjectReference(scStream& stream, BaseObject** object)
{
    if (!object) return false;
    *object = nullptr;
    bool present = false;
    if (!stream.ReadFlag(present)) return false;
    if (!present) return true;
    uint32_t id = 0;
    if (!stream.ReadDWord(id)) return false;
    // Without a world the id cannot be looked up: the result is null and still true.
    const World* world = World::GetWorld();
    *object = world ? world->GetObjectByID(id) : nullptr;
    return true;
}

}  // namespace tvk
