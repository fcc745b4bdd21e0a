// BirdSpawner: the save block (the transform object's block, the spawning values, then each living
// bird's own block) and the restore, which makes the birds afresh.
#include "foundation/scStream.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdSpawner.h"
#include "weapons/SaveStreamReads.h"
#include "world/World.h"

bool BirdSpawner::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    if (!stream.WriteFloat(m_pending) || !stream.WriteFloat(m_spawn_delay) || !stream.WriteFloat(m_spawn_timer))
        return false;
    stream.WriteFlag(m_spawning_enabled);
    int32_t living = 0;
    for (Bird* bird : m_live) living += bird->GetDestroyed() ? 0 : 1;
    if (!stream.WriteDWord(uint32_t(living))) return false;
    for (Bird* bird : m_live)
        if (!bird->GetDestroyed() && !bird->SaveState(stream)) return false;
    return true;
}

bool BirdSpawner::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    if (!stream.ReadFloat(m_pending) || !stream.ReadFloat(m_spawn_delay) || !stream.ReadFloat(m_spawn_timer) ||
        !stream.ReadFlag(m_spawning_enabled))
        return false;
    int32_t count = 0;
    if (!tvk::savestream::ReadInt(stream, count)) return false;
    // A count the stream cannot hold fails before any bird is made for it.
    if (count > 0 && uint32_t(count) > tvk::savestream::BytesLeft(stream) / Bird::kMinSavedBytes) return false;
    for (int32_t i = 0; i < count; ++i) {
        Bird* bird = CreateBird();
        if (!bird) return false;
        GetWorld()->RegisterObjectToAdvanceTime(bird);
        bird->SetSpawnData(m_definition.spawn);
        if (!bird->LoadState(stream)) {
            // A bird whose block is cut short never flies: it waits in the pool.
            PutAway(bird);
            return false;
        }
        ListAlwaysVisible(bird);
        m_live.Add(bird);
    }
    return true;
}
