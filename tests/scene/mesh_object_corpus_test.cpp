// The mesh fuzz targets' seeds: the record seeds read as the builder means them (the cut one
// refused), the state seeds load, and the corpora hold the builders' seeds.
#include <gtest/gtest.h>

#include "scene/Mesh.h"
#include "support/LevelFixture.h"
#include "support/MeshObjectFixture.h"

namespace tvk::test {
namespace {

TEST(MeshObjectFuzzSeeds, RecordSeedsReadAsBuiltAndTheCorpusHoldsThem)
{
    ObjectStatics statics;
    for (const NamedInput& seed : MeshRecordFuzzSeeds()) {
        Mesh mesh;
        const int result = LoadMeshRecordFile(mesh, seed.bytes.data(), seed.bytes.size());
        EXPECT_EQ(result, seed.name == "cut.qew" ? -1 : 0) << seed.name;
        if (seed.name == "v41.qew") { EXPECT_STREQ(mesh.GetGrassMaskFile(0), "masks\\meadow.tga"); }
        if (seed.name == "v38.qew") { EXPECT_STREQ(mesh.GetGrassName(0), ""); }
        EXPECT_EQ(SyncSeedFile("mesh_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    }
}

TEST(MeshObjectFuzzSeeds, StateSeedsLoadAndTheCorpusHoldsThem)
{
    for (const NamedInput& seed : MeshStateFuzzSeeds()) {
        ObjectStatics statics;
        Mesh mesh;
        EXPECT_TRUE(LoadMeshStateInput(mesh, seed.bytes.data(), seed.bytes.size())) << seed.name;
        if (seed.name == "clip.bin" || seed.name == "wide_index.bin") {
            EXPECT_FLOAT_EQ(mesh.getPhase(), 0.5f) << seed.name;
            EXPECT_FLOAT_EQ(mesh.getTimeScale(), 1.5f) << seed.name;
        }
        if (seed.name == "wide_index.bin") { EXPECT_EQ(mesh.getAnimation_File(), kMeshStateStrings[1]); }
        EXPECT_EQ(SyncSeedFile("mesh_state", seed.name, seed.bytes), seed.bytes) << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
