// Physics descriptions are added on the resource loader's thread while the main thread looks them
// up and unloads them: the description table stays consistent and every description is released
// once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "files/UChunkFile.h"
#include "physics/PhyWorld.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

TEST(PhyDescriptions, LoadingOnAnotherThreadWhileTheMainThreadReadsAndUnloads)
{
    PhysicsScope physics;
    PhyWorld& world = physics.world();
    const std::vector<uint8_t> bytes = PhysicsFile({BoxBody("a", 1.0f, VECTOR3(1.0f)), BoxBody("b", 0.0f, VECTOR3(2.0f))});
    constexpr int kMeshes = 40;
    std::atomic<int> loaded{0};
    std::thread loader([&] {
        for (int i = 0; i < kMeshes; ++i) {
            UChunkFile file("mesh.msh", bytes.data(), uint32_t(bytes.size()));
            if (world.LoadOwnPhySystem(&file, nullptr, PhysicsScope::Mesh(i)) != nullptr) loaded.fetch_add(1);
        }
    });
    int seen = 0;
    while (seen < kMeshes) {
        for (int i = 0; i < kMeshes; ++i) {
            PhySystemData* data = world.GetPhySystemData(PhysicsScope::Mesh(i));
            if (!data) continue;
            EXPECT_EQ(data->records.size(), 2u);
            EXPECT_TRUE(world.UnloadPhySystem(PhysicsScope::Mesh(i)));
            ++seen;
        }
    }
    loader.join();
    EXPECT_EQ(loaded.load(), kMeshes);
    for (int i = 0; i < kMeshes; ++i) EXPECT_EQ(world.GetPhySystemData(PhysicsScope::Mesh(i)), nullptr);
}

}  // namespace
}  // namespace tvk::test
