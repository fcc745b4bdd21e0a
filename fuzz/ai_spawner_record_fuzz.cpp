// Fuzz target: arbitrary bytes as a spawner's level record; a spawner that loads is then started
// (its links resolve in an empty world) and stepped as the AI would.
#include "ai/behaviour/SpawnerFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    World world(true);
    AISpawner spawner;
    if (tvk::test::LoadPlacedRecordFile(spawner, data, size) != 0) return 0;
    spawner.InitializeFromAI(nullptr);
    for (int i = 0; i < 3; ++i) spawner.AdvanceTimeFromAI(0.1f);
    spawner.GetLeftCount();
    spawner.GetAliveBotsCountPlatform();
    return 0;
}
