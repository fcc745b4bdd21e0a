// The seed corpora of the wave and stream fuzz targets are made by the shared fixture builders;
// this test keeps the committed files equal to what the builders make (TVK_WRITE_CORPUS=1
// rewrites them).
#include <gtest/gtest.h>

#include "support/SoundFixtures.h"

TEST(SoundCorpus, SeedFilesAreTheBuildersInputs)
{
    for (const tvk::test::NamedInput& seed : tvk::test::WaveSeedInputs())
        EXPECT_EQ(tvk::test::SyncSeedFile("wave", seed.name + ".xbw", seed.bytes), seed.bytes) << seed.name;
    for (const tvk::test::NamedInput& seed : tvk::test::StreamSeedInputs())
        EXPECT_EQ(tvk::test::SyncSeedFile("stream", seed.name + ".tvk", seed.bytes), seed.bytes) << seed.name;
}
