// The fuzz seed corpora of the graphics formats are what the fixture builders make; the DDS seeds
// also read as the reader says.
#include <gtest/gtest.h>

#include "platform/gfx/DdsFile.h"
#include "support/GfxSeeds.h"

TEST(GfxCorpus, DdsSeedsAreTheBuildersImagesAndReadAsExpected)
{
    for (const tvk::test::NamedInput& seed : tvk::test::DdsSeeds()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("dds", seed.name, seed.bytes), seed.bytes) << seed.name;
        tvk::gfx::DdsImage image;
        const bool broken = seed.name == "dxt5_cut.dds" || seed.name == "too_many_levels.dds" ||
                            seed.name == "partial_cube.dds";
        EXPECT_EQ(tvk::gfx::ReadDds(seed.bytes.data(), seed.bytes.size(), image), !broken) << seed.name;
    }
}

TEST(GfxCorpus, ShaderFileSeedsAreTheBuildersFiles)
{
    for (const tvk::test::NamedInput& seed : tvk::test::ShaderFileSeeds())
        EXPECT_EQ(tvk::test::SyncSeedFile("shader_file", seed.name, seed.bytes), seed.bytes) << seed.name;
}
