// The world-load fuzz target's seeds: each loads its level, scene and prefab through the target's
// own road and builds what it describes, and the corpus holds the builder's seeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/PrefabPosition.h"
#include "support/FileRoots.h"
#include "support/WorldLoadFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

struct Built {
    int placements = 0;
    std::vector<int> children;  // of every placement, in the world's order
    bool rock = false;
    std::string path;
};

Built Load(const NamedFile& seed)
{
    Built built;
    LoadWorldInput(seed.bytes.data(), seed.bytes.size(), [&](World& world) {
        for (BaseObject* object : world.GetObjectList()) {
            if (auto* placement = dynamic_cast<PrefabPosition*>(object)) {
                ++built.placements;
                built.children.push_back(placement->GetChildObjectsCount());
            }
            const char* name = object->GetName();
            built.rock = built.rock || (name && std::string(name) == "rock");
        }
        built.path = world.getMapPath();
    });
    return built;
}

TEST(WorldLoadFuzzSeeds, EverySeedBuildsWhatItDescribes)
{
    FileRoots roots;
    const std::vector<NamedFile> seeds = WorldLoadFuzzSeeds();
    // The yard's scene places the crate four times (three where a level may have them already) and
    // a mesh. It is the crate's own scene too: the crate's lamps are meshes it does not list, and
    // its rock joins the crate's base, so every crate holds two objects. A prefab whose ids do not
    // fit leaves every placement empty. The demo yard's own placement, whose prefab file the fuzz
    // target does not have, is removed with the placements nothing needs.
    struct Case {
        const char* seed;
        std::vector<int> children;
    };
    const Case cases[] = {
        {"yard.in", {2, 2, 2, 2}},        {"demo_yard.in", {2, 2, 2, 2}},  {"test_objects.in", {0, 2, 2, 2, 2}},
        {"test_empty.in", {2, 2, 2, 2}},  {"stale_meshes.in", {2, 2, 2, 2}}, {"top_ids.in", {0, 0, 0, 0}},
    };
    ASSERT_EQ(seeds.size(), std::size(cases));
    for (size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(seeds[i].name);
        ASSERT_EQ(seeds[i].name, cases[i].seed);
        const Built built = Load(seeds[i]);
        EXPECT_EQ(built.children, cases[i].children);
        EXPECT_TRUE(built.rock);
        EXPECT_EQ(built.path, "maps/fuzz/fuzz.qew");
    }
}

TEST(WorldLoadFuzzSeeds, TheCorpusHoldsTheBuildersSeeds)
{
    FileRoots roots;
    // The seeds made from the demo data are written with the others on request, but not held to
    // it: the demo level grows with every subsystem, and a seed of an earlier yard serves as well.
    std::vector<NamedFile> fixtures;
    std::vector<NamedFile> demo_data;
    for (NamedFile& seed : WorldLoadFuzzSeeds())
        (seed.name.rfind("demo_", 0) == 0 || seed.name.rfind("test_", 0) == 0 ? demo_data : fixtures).push_back(seed);
    EXPECT_EQ(SyncFuzzSeeds("world_load", fixtures), std::vector<std::string>{});
    SyncFuzzSeeds("world_load", demo_data);
}

}  // namespace
}  // namespace tvk::test
