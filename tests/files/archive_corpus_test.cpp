// The seed corpus of the archive fuzz target is made by the shared fixture builder: the committed
// files are what the builder makes (TVK_WRITE_CORPUS=1 rewrites them), and exactly the well-formed
// ones mount and read back whole, so fuzzing starts past the mount's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileLibrary.h"
#include "files/FileLibraryFormat.h"
#include "files/pc/FileIO.h"
#include "platform/PathResolver.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

// Mounts the archive and reads every member to its end: true when all of it arrives.
bool MountsAndReadsWhole(tvk::test::FileRoots& roots, const std::vector<uint8_t>& bytes)
{
    roots.data().write("seed.tvk", bytes);
    tvk::platform::PathResolver::Invalidate();
    FileLibrary library(2);
    if (library.AddFileLibrary("seed.tvk", 0) != tvk::archive::kMountOk) return false;
    tvk::archive::Directory directory;
    void* handle = FileIO::OpenFile("seed.tvk", 0, 0);
    const int listed = tvk::archive::ReadDirectory(handle, directory);
    FileIO::CloseFile(handle);
    if (listed != tvk::archive::kMountOk) return false;
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const int16_t folder = directory.entries[i].directory;
        const std::string path =
            folder < 0 ? directory.names[i] : directory.directories[size_t(folder)] + "\\" + directory.names[i];
        const uint32_t key = library.FileOpen(path.c_str(), 0);
        if (key == 0xFFFFFFFFu) return false;
        const uint32_t size = library.FileSize(key);
        std::vector<uint8_t> buffer(4096);
        uint32_t total = 0;
        for (uint32_t n; (n = library.FileRead(key, buffer.data(), uint32_t(buffer.size()))) != 0 && n != 0xFFFFFFFFu;)
            total += n;
        library.FileClose(key);
        if (total != size) return false;
    }
    return true;
}

}  // namespace

TEST(ArchiveCorpus, SeedFilesAreTheBuildersInputsAndTheWellFormedOnesReadWhole)
{
    std::vector<std::string> names;
    for (const tvk::test::NamedInput& seed : tvk::test::ArchiveSeedInputs()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("archive", seed.name + ".tvk", seed.bytes), seed.bytes) << seed.name;
        names.push_back(seed.name + ".tvk");
    }
    tvk::test::FileRoots roots;
    const auto reads = [&roots](const std::vector<uint8_t>& bytes) { return MountsAndReadsWhole(roots, bytes); };
    EXPECT_EQ(tvk::test::SeedsAccepted("archive", names, reads), (std::set<std::string>{"valid.tvk", "empty.tvk"}));
}
