// The seed corpus of the capture fuzz target is made by the shared fixture builder; this test
// keeps the committed files equal to what the builder makes (TVK_WRITE_CORPUS=1 rewrites them).
#include <gtest/gtest.h>

#include "support/CaptureBuilder.h"
#include "support/TestSupport.h"

TEST(CaptureCorpus, SeedFilesAreTheBuildersInputs)
{
    for (const tvk::test::NamedInput& seed : tvk::test::CaptureSeedInputs())
        EXPECT_EQ(tvk::test::SyncSeedFile("capture", seed.name + ".qds", seed.bytes), seed.bytes) << seed.name;
}
