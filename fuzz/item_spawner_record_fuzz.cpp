// Fuzz target: arbitrary bytes as an item spawner's level record; a spawner that loads is then
// initialised (its template looked up in an empty data root) and stepped.
#include "gameplay/objects/ItemSpawnerFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    World world(true);
    ItemSpawner spawner;
    if (tvk::test::LoadPlacedRecordFile(spawner, data, size) != 0) return 0;
    spawner.Initialize();
    for (int i = 0; i < 3; ++i) spawner.AdvanceTime(0.5f);
    spawner.isLockedOrFake();
    wsItemTemplate::DestroyAll();
    return 0;
}
