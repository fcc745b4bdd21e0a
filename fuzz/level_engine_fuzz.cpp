// Fuzz target: arbitrary bytes loaded as a level file with every engine object class registered
// (the level fuzz registers only a test class), so that the records of the real classes the game
// makes are read from damaged levels; the world is then initialised, advanced and torn down. No
// renderer, resource loader or game core exists: what the objects ask of them is skipped.
#include "files/UChunkFile.h"
#include "objects/ObjectFactory.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    tvk::test::FuzzRunFolder("level_engine");
    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    UChunkFile file("maps/fuzz/fuzz.qew", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    World world(true);
    world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
    world.Initialize(nullptr, world.GetMapVersion());
    world.Pause(false);
    world.AdvanceTime();
    world.AdvanceTime();
    return 0;
}
