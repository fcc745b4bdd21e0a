// Runs the built tvk-pack tool and reads its archives back through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/FileLibraryFormat.h"
#include "files/FileObject.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"
#include "support/ToolRunner.h"

namespace fs = std::filesystem;
using tvk::test::PatternBytes;
using tvk::test::ReadWholeFile;

namespace {

// Runs tvk-pack with the arguments; its exit status, and its standard output in `output`.
int RunPack(const std::vector<std::string>& args, std::string* output = nullptr)
{
    return tvk::test::RunBuiltTool("tvk-pack", args, output);
}

// Maps the path of each regular file, relative to root and written with '/', to its bytes. Folders
// get no entry of their own, so empty ones make no difference when two trees are compared.
std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& root)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = ReadWholeFile(entry.path());
    return files;
}

std::vector<uint8_t> ReadThroughEngine(const std::string& name)
{
    FileObject file(name.c_str(), FOM_READ);
    // The marker keeps a failed open apart from an empty file: one/empty.bin must read back as no
    // bytes at all.
    if (!file.IsValid()) return {'<', 'c', 'l', 'o', 's', 'e', 'd', '>'};
    std::vector<uint8_t> bytes(file.GetFileSize());
    int n = file.Read(bytes.data(), uint32_t(bytes.size()));
    // A negative count becomes an empty result and a short read cuts the buffer, so either shows
    // up as a mismatch where more bytes were expected.
    bytes.resize(size_t(std::max(n, 0)));
    return bytes;
}

}  // namespace

TEST(TvkPack, ArchivesAndLooseFilesReadBackByteExact)
{
    ASSERT_TRUE(fs::exists(tvk::test::BinaryDir() / "tvk-pack")) << "build the tool first";
    tvk::test::FileRoots roots;
    tvk::test::TempDir sources;
    std::map<std::string, std::vector<uint8_t>> expected;  // member path -> bytes the engine must read
    auto source = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
        sources.write(path, bytes);
        // Drops the source folder: "one/shared/x.txt" becomes the member "shared/x.txt". The same
        // member from a later source overwrites the expectation, so "two" replaces "one".
        std::string member = path.substr(path.find('/') + 1);
        expected[member] = bytes;
    };
    source("one/maps/test/level.qew", PatternBytes(50000, 1, true));
    source("one/textures/wall.dds", PatternBytes(40000, 2, false));
    source("one/scripts/a.lua", PatternBytes(3000, 3, true));
    source("one/shared/x.txt", {'o', 'n', 'e'});
    source("one/empty.bin", {});
    source("two/shared/x.txt", {'t', 'w', 'o'});
    source("two/sounds/s.wav", PatternBytes(70000, 4, false));
    source("two/configs/c.def", PatternBytes(500, 5, true));

    ASSERT_EQ(RunPack({"pack", (sources.path() / "one").string(), (roots.data().path() / "01.tvk").string(), "--store",
                       "*.dds"}),
              0);
    ASSERT_EQ(RunPack({"pack", (sources.path() / "two").string(), (roots.data().path() / "02.tvk").string(),
                       "--archive-first", "configs\\*"}),
              0);
    // Loose files: one of their own, one shadowing a member, one shadowed by an archive-first member.
    roots.data().write("loose/only.txt", "loose only");
    roots.data().write("scripts/a.lua", "loose lua");
    // The expectation for this path stays as it was: the packed 500 bytes must still come back,
    // whereas scripts/a.lua now expects the loose text.
    roots.data().write("configs/c.def", "loose def");
    expected["loose/only.txt"] = {'l', 'o', 'o', 's', 'e', ' ', 'o', 'n', 'l', 'y'};
    expected["scripts/a.lua"] = {'l', 'o', 'o', 's', 'e', ' ', 'l', 'u', 'a'};

    // The order matters: both archives hold shared/x.txt, and the test expects the copy from
    // 02.tvk, which is added second.
    ASSERT_EQ(FileObject::AddFileLibrary("01.tvk", 0), 1);
    ASSERT_EQ(FileObject::AddFileLibrary("02.tvk", 0), 1);
    for (const auto& [path, bytes] : expected) {
        std::string backslashed = path;
        // The map keys use '/', while the engine is asked with backslashes as the separator.
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        EXPECT_EQ(ReadThroughEngine(backslashed), bytes) << path;
    }
}

TEST(TvkPack, ListAndExtractRoundTripAFolder)
{
    tvk::test::TempDir work;
    work.write("src/Maps/Test/A.DEF", PatternBytes(20000, 6, true));
    work.write("src/noise.bin", PatternBytes(33000, 7, false));
    work.write("src/deep/er/still/file.txt", "x");
    work.write("src/empty.txt", "");
    fs::path archive = work.path() / "out.tvk";
    ASSERT_EQ(RunPack({"pack", (work.path() / "src").string(), archive.string(), "--store", "*.bin", "--archive-first",
                       "maps\\*"}),
              0);

    std::string listing;
    ASSERT_EQ(RunPack({"list", archive.string()}, &listing), 0);
    EXPECT_NE(listing.find("PA "), std::string::npos) << listing;
    // Listed names keep the case of the source files and use backslashes.
    for (const char* member : {"Maps\\Test\\A.DEF", "noise.bin", "deep\\er\\still\\file.txt", "empty.txt"})
        EXPECT_NE(listing.find(member), std::string::npos) << member;

    ASSERT_EQ(RunPack({"extract", archive.string(), (work.path() / "copy").string()}), 0);
    // Comparing whole maps catches missing, extra, renamed and changed files in one step, among
    // them the stored .bin file, the deeply nested one and the empty one.
    EXPECT_EQ(Tree(work.path() / "copy"), Tree(work.path() / "src"));

    // Input that is no archive and an unknown command must both end in a nonzero status.
    EXPECT_NE(RunPack({"list", (work.path() / "src/noise.bin").string()}), 0);
    EXPECT_NE(RunPack({"bogus"}), 0);
}

TEST(TvkPack, ExtractNeverWritesOutsideItsFolder)
{
    tvk::test::TempDir work;
    tvk::test::ArchiveImage image(tvk::test::BuildArchive({{"ab\\evil.txt", {'x'}}, {"good.txt", {'g'}}}));
    // Rename the directory "ab" to ".." in the (masked) directory-name block.
    uint32_t names = image.DirectoryOffset() + 24;
    // Two characters replace two characters, so the sizes and offsets in the archive still hold.
    // Each '.' is combined with kMask because the block is stored masked. The member's path now
    // reads "..\evil.txt".
    image.bytes()[names] = image.bytes()[names + 1] = uint8_t('.' ^ tvk::archive::kMask);
    work.write("bad.tvk", image.bytes());
    // Status 1 reports the refused member, yet the other member is still extracted. Seen from
    // work/out, "..\evil.txt" would lead to work/evil.txt, the place checked last.
    EXPECT_EQ(RunPack({"extract", (work.path() / "bad.tvk").string(), (work.path() / "out").string()}), 1);
    EXPECT_TRUE(fs::exists(work.path() / "out/good.txt"));
    EXPECT_FALSE(fs::exists(work.path() / "evil.txt"));
}
