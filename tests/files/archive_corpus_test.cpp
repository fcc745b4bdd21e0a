// The seed corpus of the archive fuzz target is made by the shared fixture builder; this test
// keeps the committed files equal to what the builder makes (TVK_WRITE_CORPUS=1 rewrites them).
#include <gtest/gtest.h>

#include "support/ArchiveBuilder.h"
#include "support/TestSupport.h"

TEST(ArchiveCorpus, SeedFilesAreTheBuildersInputs)
{
    for (const tvk::test::NamedInput& seed : tvk::test::ArchiveSeedInputs())
        EXPECT_EQ(tvk::test::SyncSeedFile("archive", seed.name + ".tvk", seed.bytes), seed.bytes) << seed.name;
}
