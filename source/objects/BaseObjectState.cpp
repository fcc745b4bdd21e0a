// BaseObject: its block of the save-state stream.
//
// After the root's object index: the flag word (4 bytes), then a flag "created at run time" and,
// only for such objects, a flag "in the world". Loading puts the flag word back but keeps the
// object's world bookkeeping (in-world and per-frame bits) in step with the world: a run-time
// object saved in the world joins it, and the per-frame registration follows the loaded bit
// through the world's own register and unregister operations.
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "world/World.h"

bool BaseObject::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    if (!stream.WriteDWord(m_flags)) return false;
    const bool runtime = IsSet(FLAG_RUNTIME);
    stream.WriteFlag(runtime);
    if (runtime) stream.WriteFlag(IsSet(FLAG_IN_WORLD));
    return true;
}

bool BaseObject::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    const bool was_in_world = IsSet(FLAG_IN_WORLD);
    const bool was_registered = IsSet(FLAG_ADVANCE_TIME);

    uint32_t flags = 0;
    if (!stream.ReadDWord(flags)) return false;
    const bool loaded_registered = (flags & FLAG_ADVANCE_TIME) != 0;
    // The world's lists are the truth about membership: the bits describing them stay as they are
    // until the world itself changes the membership below.
    WriteFlags((flags & ~(FLAG_IN_WORLD | FLAG_ADVANCE_TIME)) | (was_in_world ? FLAG_IN_WORLD : 0) |
               (was_registered ? FLAG_ADVANCE_TIME : 0));

    bool runtime = false;
    if (!stream.ReadFlag(runtime)) return false;
    if (runtime) {
        SetFlag(FLAG_RUNTIME);
        bool in_world = false;
        if (!stream.ReadFlag(in_world)) return false;
        if (in_world && !was_in_world && s_world) s_world->AddObjectToWorld(this, false);
    }

    if (s_world && was_registered && !loaded_registered) s_world->UnregisterObjectFromAdvanceTime(this);
    if (s_world && !was_registered && loaded_registered) s_world->RegisterObjectToAdvanceTime(this);
    return true;
}
