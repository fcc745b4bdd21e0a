// Fuzz target: arbitrary bytes as a checkpoint restored over a small level (objects, a padded
// object, a running timer), then advanced and torn down.
#include "support/CheckpointFixture.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    tvk::test::RegisterPaddedObjectClass();
    World world(true);
    tvk::test::BuildCheckpointLevel(world, 4);
    tvk::test::LoadCheckpoint(world, std::vector<uint8_t>(data, data + size));
    world.AdvanceTime();
    return 0;
}
