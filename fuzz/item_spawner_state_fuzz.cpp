// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of an item spawner with
// the box template in a world; a spawner that loads is then stepped (restoring or respawning its
// item), its item taken, stepped again and saved again.
#include "gameplay/objects/ItemSpawnerFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ItemSpawnerFixture fixture;
    tvk::test::EventItemSpawner* spawner = fixture.Add(1.0f);
    if (!tvk::test::LoadItemSpawner(*spawner, part)) return 0;
    tvk::test::ItemSpawnerFixture::Step(*spawner, 3);
    tvk::test::ItemSpawnerFixture::TakeItem(*spawner);
    tvk::test::ItemSpawnerFixture::Step(*spawner, 5);
    spawner->Respawn(false);
    tvk::test::SaveItemSpawner(*spawner);
    return 0;
}
