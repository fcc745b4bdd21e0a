// Fuzz target: a level, a prefab file and a scene file together (support/WorldLoadFixture.h), loaded
// through the world's load road: the level from memory, its scene merged into its objects (twice),
// its placed prefabs built from the prefab file and its scene, then initialised, advanced and torn
// down.
#include "support/TestSupport.h"
#include "support/WorldLoadFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The prefab and the scene are files below the run's own user root.
    tvk::test::FuzzRunFolder("world_load");
    tvk::test::LoadWorldInput(data, size);
    return 0;
}
