// Fuzz target: arbitrary bytes as the checkpoint file on the load road: the file and its metadata,
// the description rule, then the startup state or the world's state over a small level.
#include <memory>

#include "core/Checkpoint.h"
#include "core/LoadMapState.h"
#include "files/SavedGame.h"
#include "support/CheckpointFixture.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEmpty = 0;
    tvk::checkpoint::PendingLoad record;
    const uint8_t* bytes = size ? data : &kEmpty;
    if (tvk::checkpoint::OpenForLoading("checkpoint.qes", bytes, uint32_t(size), record) != tvk::checkpoint::kLoaded)
        return 0;
    tvk::test::ObjectStatics statics;
    tvk::test::RegisterPaddedObjectClass();
    World world(true);
    tvk::test::BuildCheckpointLevel(world, 4);
    gsLoadMap loader;
    if (record.startup) loader.LoadStartupState(record.save.get());
    else loader.LoadGameState(record.save.get());
    world.AdvanceTime();
    return 0;
}
