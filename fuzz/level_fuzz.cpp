// Fuzz target: arbitrary bytes loaded as a level file into a fresh world, once as a level and
// once merged as a prefab file, then initialised, advanced and torn down.
#include "files/UChunkFile.h"
#include "objects/BaseObject.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

void LoadInto(World& world, UChunkFile& file, WorldLoadOptions* options)
{
    world.Load(&file, tvk::ReadLevelVersion(&file), options);
    world.Initialize(nullptr, world.GetMapVersion());
    world.Pause(false);
    world.AdvanceTime();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    // Script sources of the input are written below the user root: a folder of the run's own.
    tvk::test::FuzzRunFolder("level");
    tvk::test::ObjectStatics statics;
    UChunkFile file("maps/fuzz/fuzz.qew", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    {
        World world(true);
        LoadInto(world, file, nullptr);
    }
    {
        World world(true);
        SimpleListDynamic<BaseObject*, 4, 0> created;
        WorldLoadOptions options;
        options.first_free_id = 1000;
        options.loaded_objects = &created;
        BaseObject::SetHasValidID(false);
        LoadInto(world, file, &options);
    }
    return 0;
}
