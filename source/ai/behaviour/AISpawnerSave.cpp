// The spawner's save record, after the scriptable object's: "Active" (flag); check timer, spawn
// timer (floats); total, alive, total PS2, alive PS2, total WII, alive WII, spawned count (int32);
// first wave, destroyed, "Spawn alerted", frozen (flags); team (int32); the spawn zone (an object
// reference). A reference that names anything but a zone reads as none.
#include "ai/behaviour/AISpawner.h"

#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/ObjectReference.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"

using namespace tvk::ai_stream;

bool AISpawner::SaveState(scStream& stream)
{
    if (!AIScriptable::SaveState(stream)) return false;
    stream.WriteFlag(m_active);
    if (!stream.WriteFloat(m_check_timer) || !stream.WriteFloat(m_spawn_timer)) return false;
    for (int32_t count : {m_total_count, m_alive_count, m_total_count_ps2, m_alive_count_ps2, m_total_count_wii,
                          m_alive_count_wii, m_spawned})
        if (!WriteInt32(stream, count)) return false;
    for (bool flag : {m_first_wave, m_destroyed, m_spawn_alerted, m_frozen}) stream.WriteFlag(flag);
    if (!WriteInt32(stream, m_team)) return false;
    return tvk::SaveObjectReference(stream, m_spawn_zone);
}

bool AISpawner::LoadState(scStream& stream)
{
    if (!AIScriptable::LoadState(stream)) return false;
    // Read whole before any of it is taken, so a short record changes nothing of the spawner's.
    bool active = false;
    float check = 0.0f, spawn = 0.0f;
    int32_t counts[7] = {};
    bool flags[4] = {};
    int32_t team = 0;
    BaseObject* zone = nullptr;
    if (!stream.ReadFlag(active) || !stream.ReadFloat(check) || !stream.ReadFloat(spawn)) return false;
    for (int32_t& count : counts)
        if (!ReadInt32(stream, count)) return false;
    for (bool& flag : flags)
        if (!stream.ReadFlag(flag)) return false;
    if (!ReadInt32(stream, team) || !tvk::LoadObjectReference(stream, &zone)) return false;

    m_active = active;
    m_check_timer = check;
    m_spawn_timer = spawn;
    m_total_count = counts[0];
    m_alive_count = counts[1];
    m_total_count_ps2 = counts[2];
    m_alive_count_ps2 = counts[3];
    m_total_count_wii = counts[4];
    m_alive_count_wii = counts[5];
    m_spawned = counts[6];
    m_first_wave = flags[0];
    m_destroyed = flags[1];
    m_spawn_alerted = flags[2];
    m_frozen = flags[3];
    m_team = team;
    // An id of another kind of object would be handed to spawned bots as their zone.
    m_spawn_zone = zone && zone->GetType() == OT_AI_ZONE ? static_cast<AIZone*>(zone) : nullptr;
    return true;
}
