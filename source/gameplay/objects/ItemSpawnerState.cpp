// The spawner's save block, after the transform object's: spawning enabled (flag), Respawn time and
// the respawn timer (floats), whether an item lay at the spawner (flag; it is spawned again unless
// the item restores itself) and picked up (flag). The item saves itself.
#include "gameplay/objects/ItemSpawner.h"

#include "foundation/scStream.h"
#include "weapons/wsItem.h"

bool ItemSpawner::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    // Flags go to the stream's growing flag area; only the floats can run out of room.
    stream.WriteFlag(IsSpawningEnabled());
    if (!stream.WriteFloat(m_respawn_time) || !stream.WriteFloat(m_respawn_timer)) return false;
    // A restore still owed (loaded, not yet stepped) is saved as the item it stands for.
    stream.WriteFlag(GetSpawnedItem() != nullptr || IsRestorePending());
    stream.WriteFlag(IsPickuped());
    return true;
}

bool ItemSpawner::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    // Read whole before any of it is taken, so a short block changes nothing of the spawner's.
    bool spawning = false, had_item = false, pickuped = false;
    float respawn_time = 0.0f, respawn_timer = 0.0f;
    if (!stream.ReadFlag(spawning) || !stream.ReadFloat(respawn_time) || !stream.ReadFloat(respawn_timer) ||
        !stream.ReadFlag(had_item) || !stream.ReadFlag(pickuped))
        return false;
    SetFlagBit(FLAG_SPAWNING, spawning);
    m_respawn_time = respawn_time;
    m_respawn_timer = respawn_timer;
    // An item whose state was read first has named this spawner already: it is not spawned again.
    SetFlagBit(FLAG_RESTORE_PENDING, had_item && !GetSpawnedItem());
    SetFlagBit(FLAG_PICKUPED, pickuped);
    SetPosition(GetPosition());
    return true;
}
