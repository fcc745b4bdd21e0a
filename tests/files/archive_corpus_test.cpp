// The seed corpus of the archive fuzz target is made by the shared fixture builder; this test
// keeps the committed files equal to what the builder makes (TVK_WRITE_CORPUS=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/ArchiveBuilder.h"
#include "support/TestSupport.h"

TEST(ArchiveCorpus, SeedFilesAreTheBuildersInputs)
{
    std::filesystem::path folder = tvk::test::SourceDir() / "fuzz/corpus/archive";
    bool write = std::getenv("TVK_WRITE_CORPUS") != nullptr;
    for (const tvk::test::NamedInput& seed : tvk::test::ArchiveSeedInputs()) {
        std::filesystem::path file = folder / (seed.name + ".tvk");
        if (write) {
            std::filesystem::create_directories(folder);
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(seed.bytes.data()),
                                                        std::streamsize(seed.bytes.size()));
        }
        EXPECT_EQ(tvk::test::ReadWholeFile(file), seed.bytes) << seed.name;
    }
}
