// The placed objects' save state as a whole scene: it round-trips, and the fuzz target's seeds
// are the fixture builder's states.
#include <gtest/gtest.h>

#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/PlacedStateFixture.h"

namespace tvk::test {
namespace {

TEST(PlacedState, APlayedSceneRoundTripsIntoAFreshScene)
{
    ObjectStatics statics;
    std::vector<uint8_t> saved;
    MATRIX4 bound_at;
    MATRIX4 runtime_at;
    {
        PlacedScene scene;
        scene.Play();
        saved = scene.Save();
        bound_at = scene.bound.GetCurrentMatrix();
        runtime_at = scene.runtime.GetCurrentMatrix();
    }
    ASSERT_FALSE(saved.empty());
    PlacedScene fresh;
    ASSERT_TRUE(fresh.Load(saved.data(), saved.size()));
    ExpectNear(fresh.bound.GetCurrentMatrix(), bound_at, 0.0f);
    ExpectNear(fresh.runtime.GetCurrentMatrix(), runtime_at, 0.0f);
    ASSERT_EQ(fresh.owner.animable.binds.size(), 1u);
    EXPECT_EQ(fresh.owner.animable.binds[0].object_id, 2u);
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 3);
    EXPECT_EQ(fresh.first.all_replaced_by, fresh.geometry.Find("skin"));
    EXPECT_EQ(fresh.first.replaced.at(fresh.geometry.Find("base")), fresh.geometry.Find("skin"));
    // The bound object still returns to its level placement.
    fresh.bound.ResetMatrix();
    ExpectExact(fresh.bound.GetPosition(), VECTOR3(5, 0, 5));
}

TEST(PlacedState, TheFuzzCorpusHoldsTheBuildersStates)
{
    ObjectStatics statics;
    for (const NamedInput& seed : PlacedStateSeeds()) {
        ASSERT_FALSE(seed.bytes.empty()) << seed.name;
        EXPECT_EQ(SyncSeedFile("placed_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        PlacedScene scene;
        EXPECT_TRUE(scene.Load(seed.bytes.data(), seed.bytes.size())) << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
