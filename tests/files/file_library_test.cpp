/*
 * Checks FileLibrary, which mounts archives and reads their members, against archives built in
 * memory and written into the data root. A typical test builds an image, sometimes damages it
 * through ArchiveImage, mounts it with AddFileLibrary and reads back through a key from FileOpen.
 * A mount answers 1 on success, 6 when the archive is absent or its directory does not hold
 * together, and 7 for a wrong directory version. Mounts add up in one library until
 * InitFileLibraries drops them, so a test that mounts the same archives again calls it first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/FileLibrary.h"
#include "files/FileLibraryFormat.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"

using tvk::test::ArchiveImage;
using tvk::test::ArchiveMember;
using tvk::test::BuildArchive;
using tvk::test::PatternBytes;

namespace {

// FileOpen, FileRead, FileSeek and FileSize report failure with this value. It is unsigned and
// greater than zero, so a read loop has to test for it apart from the end of the member, which is
// 0.
constexpr uint32_t kFailed = 0xFFFFFFFFu;

// The text is copied without a terminating zero: "stored" gives 6 bytes, and the size edits
// further down count on that.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// gtest builds a new fixture object for each test, so the mounts in `library` do not carry over
// from one test to the next.
class FileLibraryTest : public ::testing::Test {
protected:
    // Writes an archive into the data root.
    void Write(const std::string& name, const std::vector<uint8_t>& image) { roots.data().write(name, image); }
    void Write(const std::string& name, const std::vector<ArchiveMember>& members)
    {
        std::vector<uint8_t> image = BuildArchive(members);
        // ASSERT leaves just this helper, not the test that called it. The archive is then not
        // written, and the mount that follows in the test reports the problem again.
        ASSERT_FALSE(image.empty());
        Write(name, image);
    }

    // The whole member read in one call, or "<fail>".
    std::string ReadMember(const char* path)
    {
        uint32_t key = library.FileOpen(path, 0);
        // A failed open gives no key, so there is nothing to close on this path. The separate text
        // lets a test tell an absent member from one that is found but cannot be read.
        if (key == kFailed) return "<missing>";
        std::string out(library.FileSize(key), '\0');
        uint32_t n = library.FileRead(key, out.data(), uint32_t(out.size()));
        library.FileClose(key);
        // A short count and kFailed both differ from the member's size, so one comparison covers
        // both.
        return n == out.size() ? out : "<fail>";
    }

    // Each edit of the valid image makes an archive that mounts nothing (result 6) and none of
    // whose `members` appear, while an archive mounted before stays readable.
    struct Edit {
        const char* what;
        // A std::function rather than a plain function pointer, because some edits capture offsets
        // that the test has worked out from the valid image.
        std::function<void(ArchiveImage&)> edit;
    };
    void ExpectEachEditRefused(const std::vector<uint8_t>& valid, const std::vector<Edit>& edits,
                               const std::vector<const char*>& members)
    {
        // Mounted first, so that every refused archive meets a library already in use; a refusal
        // that cleared or disturbed it would show in the keep.txt check.
        Write("good.tvk", {{"keep.txt", Bytes("kept")}});
        ASSERT_EQ(library.AddFileLibrary("good.tvk", 0), 1);
        for (const Edit& e : edits) {
            // A fresh copy for each edit keeps the edits from adding up, so a refusal belongs to
            // the one change named by `what`.
            ArchiveImage image(valid);
            e.edit(image);
            Write("bad.tvk", image.bytes());
            EXPECT_EQ(library.AddFileLibrary("bad.tvk", 0), 6) << e.what;
            // The listed members have sound names even in the edited image. Finding one would mean
            // that the mount had entered part of the directory before it gave up.
            for (const char* member : members) EXPECT_FALSE(library.FileExists(member, nullptr)) << e.what;
            EXPECT_EQ(ReadMember("keep.txt"), "kept") << e.what;
        }
    }

    // Declared before `library`, so it is constructed first and destroyed last: the library goes
    // away while the roots still exist.
    tvk::test::FileRoots roots;
    FileLibrary library{16};
};

}  // namespace

TEST_F(FileLibraryTest, LaterArchivesReplaceMembersUnlessMountedToKeepTheFirst)
{
    Write("01.tvk", {{"a\\b.txt", Bytes("first")}});
    // The third field asks for packed storage. The replacement thus differs in the way it is
    // stored as well as in its text, and a lookup that mixed the two entries could not return
    // "second".
    Write("02.tvk", {{"a\\b.txt", Bytes("second"), true}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    ASSERT_EQ(library.AddFileLibrary("02.tvk", 0), 1);
    EXPECT_EQ(ReadMember("a\\b.txt"), "second");

    // Drops both mounts, so the same two files can be mounted again with the other flag. With 0
    // the later archive wins, with 1 the earlier one does.
    library.InitFileLibraries();
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 1), 1);
    ASSERT_EQ(library.AddFileLibrary("02.tvk", 1), 1);
    EXPECT_EQ(ReadMember("a\\b.txt"), "first");
}

TEST_F(FileLibraryTest, PathsAreNormalisedBeforeTheLookup)
{
    // Both members are called b.txt apart from case, one in a folder and one in the root, so a
    // lookup that lost the folder would return the wrong text instead of failing.
    Write("01.tvk", {{"a\\b.txt", Bytes("in a")}, {"B.TXT", Bytes("in root")}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    // In a\x\..\b.txt the ".." takes x away again and leaves a\b.txt, although the archive has no
    // folder x. The path c\b.txt must not fall back to the root's b.txt, and a path that names
    // just a folder is not a file.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/a/b.txt", "in a"},          {"a/./b.txt", "in a"},        {"a\\x\\..\\b.txt", "in a"},
        {"A\\B.TXT", "in a"},          {".\\a\\b.txt", "in a"},      {"b.txt", "in root"},
        {"\\b.txt", "in root"},        {"a\\", "<missing>"},         {"a", "<missing>"},
        {"", "<missing>"},             {"c\\b.txt", "<missing>"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadMember(c.path), c.expected) << c.path;
    EXPECT_FALSE(library.FileExists(nullptr, nullptr));
    EXPECT_TRUE(library.DirectoryExists("A"));
    // The directory test ignores case but wants the bare name: a trailing separator makes it fail.
    EXPECT_FALSE(library.DirectoryExists("a\\"));
}

TEST_F(FileLibraryTest, PathsLongerThanAPathBufferAreNotFound)
{
    std::string longDir(240, 'd');
    // The first path has 240 + 1 + 9 = 250 characters, the second 240 + 1 + 20 = 261. Both members
    // are in the archive, so the second lookup can fail only because of its length.
    Write("01.tvk", {{longDir + "\\short.txt", Bytes("x")}, {longDir + "\\" + std::string(20, 'n'), Bytes("y")}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    EXPECT_TRUE(library.FileExists((longDir + "\\short.txt").c_str(), nullptr));
    EXPECT_FALSE(library.FileExists((longDir + "\\" + std::string(20, 'n')).c_str(), nullptr));
}

TEST_F(FileLibraryTest, PackedMemberReadsWholeInPiecesAndAfterSeekingBack)
{
    // Packed data is cut into blocks of 16384 bytes, so 20000 bytes make one full block and a
    // second of 3616.
    std::vector<uint8_t> data = PatternBytes(20000, 11, true);
    Write("01.tvk", {{"big.def", data, true}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    uint32_t key = library.FileOpen("big.def", 0);
    ASSERT_NE(key, kFailed);
    EXPECT_EQ(library.FileSize(key), 20000u);

    std::vector<uint8_t> whole(20000);
    EXPECT_EQ(library.FileRead(key, whole.data(), 20000), 20000u);
    EXPECT_EQ(whole, data);
    // Reading at the end is no error: it gives 0, not kFailed, and the loop below relies on that
    // to stop.
    EXPECT_EQ(library.FileRead(key, whole.data(), 10), 0u);

    library.FileSeek(key, 0, 0);
    std::vector<uint8_t> pieces;
    // 100 does not divide a block: 163 reads reach 16300, and the next takes 84 bytes from the
    // first block and 16 from the second.
    uint8_t piece[100];
    for (uint32_t n; (n = library.FileRead(key, piece, 100)) > 0;) pieces.insert(pieces.end(), piece, piece + n);
    EXPECT_EQ(pieces, data);

    library.FileSeek(key, 0, 0);
    // Reading exactly one block leaves the position at the start of the second. The seek to 100
    // then goes back into a block already passed, which must be unpacked or found again.
    std::vector<uint8_t> first(16384);
    ASSERT_EQ(library.FileRead(key, first.data(), 16384), 16384u);
    EXPECT_EQ(library.FileSeek(key, 100, 0), 100u);
    std::vector<uint8_t> again(500);
    ASSERT_EQ(library.FileRead(key, again.data(), 500), 500u);
    EXPECT_EQ(again, std::vector<uint8_t>(data.begin() + 100, data.begin() + 600));
    library.FileClose(key);
}

TEST_F(FileLibraryTest, EveryReadPatternDeliversTheMemberBytes)
{
    // A member of text blocks, a noise block (stored raw) and a short raw last block.
    std::vector<uint8_t> data = PatternBytes(40000, 12, true);
    // With the noise the member has 60000 bytes, three full blocks and 10848 more. The third block
    // starts at 32768 and mixes 7232 bytes of text with 9152 of noise.
    std::vector<uint8_t> noise = PatternBytes(20000, 13, false);
    data.insert(data.end(), noise.begin(), noise.end());
    Write("01.tvk", {{"packed.bin", data, true}, {"plain.bin", data, false}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    for (const char* path : {"packed.bin", "plain.bin"}) {
        for (int bufferSize : {0, 4096}) {
            // The steps cover single bytes, a size that does not line up with blocks, exactly one
            // block, one byte more than a block, and a request that spans several blocks.
            for (uint32_t step : {1u, 999u, 16384u, 16385u, 50000u}) {
                uint32_t key = library.FileOpen(path, bufferSize);
                // The extra `step` bytes leave room for the last call, which starts at the
                // member's end and still asks for a full step.
                std::vector<uint8_t> got(data.size() + step);
                uint32_t at = 0;
                // kFailed is greater than 0, so without the second test a failed read would be
                // added to `at` and the loop would go on.
                for (uint32_t n; (n = library.FileRead(key, got.data() + at, step)) > 0 && n != kFailed;) at += n;
                got.resize(at);
                EXPECT_EQ(got, data) << path << " buffer " << bufferSize << " step " << step;
                library.FileClose(key);
            }
        }
    }
}

TEST_F(FileLibraryTest, SeeksClampToTheMember)
{
    Write("01.tvk", {{"m.bin", PatternBytes(3000, 1, true), true}, {"u.bin", PatternBytes(1000, 1, true)}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    uint32_t packed = library.FileOpen("m.bin", 0);
    uint32_t plain = library.FileOpen("u.bin", 0);
    // The last argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
    // Here 3000 + 10 is cut to 3000, and the next call cuts -5 to 0.
    EXPECT_EQ(library.FileSeek(packed, 10, 2), 3000u);
    EXPECT_EQ(library.FileSeek(packed, -5, 0), 0u);
    EXPECT_EQ(library.FileSeek(packed, 100, 1), 100u);
    // An unknown origin leaves the position where it was and returns it, here the 100 set by the
    // call before.
    EXPECT_EQ(library.FileSeek(packed, 7, 9), 100u);
    EXPECT_EQ(library.FileSeek(plain, 0, 2), 1000u);
    EXPECT_EQ(library.FileSeek(12345, 0, 0), kFailed);
    EXPECT_EQ(library.FileRead(12345, nullptr, 1), kFailed);
    EXPECT_EQ(library.FileSize(12345), kFailed);
}

TEST_F(FileLibraryTest, AWrongDirectoryVersionIsRefusedWithSevenButTheNameIsKept)
{
    ArchiveImage image(BuildArchive({{"x.txt", Bytes("x")}}));
    image.SetHeader(ArchiveImage::kVersion, 0x2001);
    Write("01.tvk", image.bytes());
    EXPECT_EQ(library.AddFileLibrary("01.tvk", 0), 7);
    // The name of an archive refused for its version stays registered and is found in any case,
    // although its members are not. A file that does not exist leaves no name behind.
    EXPECT_TRUE(library.FileLibraryOpened("01.TVK"));
    EXPECT_FALSE(library.FileExists("x.txt", nullptr));
    EXPECT_EQ(library.AddFileLibrary("missing.tvk", 0), 6);
    EXPECT_FALSE(library.FileLibraryOpened("missing.tvk"));
}

TEST_F(FileLibraryTest, DirectoriesThatDoNotFitTheFileMountNothing)
{
    std::vector<ArchiveMember> members = {{"a\\one.txt", Bytes("one")}, {"b\\two.txt", Bytes("two"), true},
                                          {"three.txt", Bytes("three")}};
    // The archive has two directories and three members, so a count of 3 or 4 and an index of 2
    // are each one too many. 0xFFFE is -2 as a signed 16-bit number. Values near 0xFFFFFFFF catch
    // sums that wrap: 0xFFFFFFF0 + 32 is 16 in 32 bits and would look like a place inside the
    // file. The cut takes 16 bytes out but keeps the last 4, so the trailer is still there while
    // the directory before it is too short.
    ExpectEachEditRefused(BuildArchive(members), {
        {"directory count beyond its names", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kDirCount, 3); }},
        {"member count beyond its names", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kFileCount, 4); }},
        {"huge member count", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kFileCount, 0x0FFFFFFF); }},
        {"name block past the end", [](ArchiveImage& a) { a.SetHeader(ArchiveImage::kFileNamesSize, 0x7FFFFFF0); }},
        {"directory index too big", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kDirIndex, 2); }},
        {"negative directory index", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kDirIndex, 0xFFFE); }},
        {"member offset past directory", [](ArchiveImage& a) { a.SetEntry(2, ArchiveImage::kOffset, a.DirectoryOffset()); }},
        {"member size past directory", [](ArchiveImage& a) { a.SetEntry(2, ArchiveImage::kStoredSize, 0xFFFFFFF0); }},
        {"directory offset past the end", [](ArchiveImage& a) { a.SetDirectoryOffset(0xFFFFFFF0); }},
        {"directory cut", [](ArchiveImage& a) { a.bytes().erase(a.bytes().end() - 20, a.bytes().end() - 4); }},
        {"shorter than a trailer", [](ArchiveImage& a) { a.bytes().resize(3); }},
    }, {"a\\one.txt", "three.txt"});
}

TEST_F(FileLibraryTest, AMemberWhoseSizeItsDataCannotGiveIsRefusedAtMount)
{
    // Member 0 is packed over two blocks; member 1 is stored.
    std::vector<uint8_t> data = PatternBytes(20000, 21, true);
    std::vector<uint8_t> valid = BuildArchive({{"p.bin", data, true}, {"s.bin", Bytes("stored")}});
    ArchiveImage probe(valid);
    const uint32_t member = probe.Entry(0, ArchiveImage::kOffset);
    // A packed member begins with its block table, 8 bytes for each block: a 32-bit offset counted
    // from the member's start, and at byte 6 a 16-bit packed size. Adding `member` turns the
    // offset into a place in the file.
    const uint32_t block0 = member + tvk::LoadLE32(valid.data() + member);
    const uint16_t packed0 = tvk::LoadLE16(valid.data() + member + 6);
    // Without this check a flaw in the built archive itself would make every edit below seem to be
    // refused. The mount is dropped again so that p.bin and s.bin cannot be found through it.
    Write("valid.tvk", valid);
    EXPECT_EQ(library.AddFileLibrary("valid.tvk", 0), 1) << "the archive as written mounts";
    library.InitFileLibraries();
    // "stored" has 6 bytes, so 7 is one too many. A size of 40000 needs three blocks where the
    // table describes two, and a stored size of 8 leaves room for just one table entry of the two.
    // A packed size of 16 is too little code for 16384 bytes.
    ExpectEachEditRefused(valid, {
        {"stored member claiming 4 GB", [](ArchiveImage& a) { a.SetEntry(1, ArchiveImage::kUnpackedSize, 0xFFFFFFF0); }},
        {"stored member claiming one byte more", [](ArchiveImage& a) { a.SetEntry(1, ArchiveImage::kUnpackedSize, 7); }},
        {"packed member claiming 4 GB", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kUnpackedSize, 0xFFFFFFF0); }},
        {"packed member claiming a third block", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kUnpackedSize, 40000); }},
        {"block table beyond the member", [](ArchiveImage& a) { a.SetEntry(0, ArchiveImage::kStoredSize, 8); }},
        {"block beyond the member", [&](ArchiveImage& a) { a.Poke32(member, 0x7FFFFFF0); }},
        {"raw block running past the member", [&](ArchiveImage& a) {
             // A packed size of 0 marks a raw block, which takes as many bytes in the file as it
             // delivers, 16384 for this one.
             a.Poke16(member + 6, 0);
             // The raw block now starts 100 bytes before the member's end and so cannot fit.
             a.Poke32(member, probe.Entry(0, ArchiveImage::kStoredSize) - 100);
         }},
        {"packed size above a block", [&](ArchiveImage& a) { a.Poke16(member + 6, 16385); }},
        {"code too short for its block", [&](ArchiveImage& a) { a.Poke16(member + 6, 16); }},
        {"two blocks sharing their code", [&](ArchiveImage& a) {
             // The second table entry, 8 bytes on, receives the size and offset of the first. Both
             // lie inside the member, so checking each block on its own would not notice the
             // overlap.
             a.Poke16(member + 8 + 6, packed0);
             a.Poke32(member + 8, block0 - member);
         }},
    }, {"p.bin", "s.bin"});
}

TEST_F(FileLibraryTest, BadBlocksFailTheReadWithoutMovingThePosition)
{
    std::vector<uint8_t> data = PatternBytes(20000, 21, true);
    std::vector<uint8_t> valid = BuildArchive({{"p.bin", data, true}});
    ArchiveImage probe(valid);
    uint32_t member = probe.Entry(0, ArchiveImage::kOffset);
    uint32_t block0 = member + tvk::LoadLE32(valid.data() + member);
    uint16_t packed0 = tvk::LoadLE16(valid.data() + member + 6);
    // Both edits leave offsets and sizes believable, so the archive mounts and the damage shows
    // only when the block is unpacked.
    struct Case {
        const char* what;
        std::function<void(ArchiveImage&)> edit;
    } cases[] = {
        {"code that unpacks short", [&](ArchiveImage& a) { a.Poke16(member + 6, uint16_t(packed0 - 2)); }},
        {"code bytes zeroed", [&](ArchiveImage& a) { std::fill(a.bytes().begin() + block0, a.bytes().begin() + block0 + 40, 0); }},
    };
    for (const Case& c : cases) {
        ArchiveImage image(valid);
        c.edit(image);
        library.InitFileLibraries();
        roots.data().write("01.tvk", image.bytes());
        ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1) << c.what;
        uint32_t key = library.FileOpen("p.bin", 0);
        std::vector<uint8_t> out(20000, 0);
        uint32_t first = library.FileRead(key, out.data(), 16384);
        // If the first read failed, the position is still 0 and this one meets the same block
        // again. If it succeeded, 3616 bytes remain and the larger request is cut to them.
        uint32_t rest = library.FileRead(key, out.data(), 20000);
        EXPECT_TRUE(first == kFailed || rest == kFailed) << c.what;
        // Moving by 0 from the current position asks where the key stands without changing it.
        // Only the two block starts are accepted, so a failed read may not leave it part of the
        // way through a block.
        uint32_t position = library.FileSeek(key, 0, 1);
        EXPECT_TRUE(position == 0 || position == 16384) << c.what;
        library.FileClose(key);
    }
}

TEST_F(FileLibraryTest, ReadsSurviveMoreArchivesThanOpenHandles)
{
    // Built with 2 instead of the fixture's 16, so the five archives mounted below outnumber its
    // handles.
    FileLibrary small(2);
    for (int i = 0; i < 5; ++i) {
        std::string name = "0" + std::to_string(i) + ".tvk";
        Write(name, {{"f" + std::to_string(i) + ".txt", Bytes("archive " + std::to_string(i)), i % 2 == 0}});
        ASSERT_EQ(small.AddFileLibrary(name.c_str(), 0), 1);
    }
    for (int round = 0; round < 3; ++round) {
        // The order jumps between archives and ends where the next round begins, so an archive is
        // met both right after its last use and after several others. Even numbers are packed and
        // odd ones stored.
        for (int i : {0, 3, 1, 4, 2, 0}) {
            std::string path = "f" + std::to_string(i) + ".txt";
            uint32_t key = small.FileOpen(path.c_str(), 0);
            char buffer[32] = {};
            ASSERT_EQ(small.FileRead(key, buffer, sizeof buffer), 9u);
            EXPECT_EQ(std::string(buffer), "archive " + std::to_string(i));
            small.FileClose(key);
        }
    }
}

TEST_F(FileLibraryTest, HandlesOfUnmountedArchivesFail)
{
    Write("01.tvk", {{"x.txt", Bytes("x")}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    uint32_t key = library.FileOpen("x.txt", 0);
    // The key was good until here. Dropping the archives must make it fail rather than read from a
    // file that is no longer mounted.
    library.InitFileLibraries();
    char c;
    EXPECT_EQ(library.FileRead(key, &c, 1), kFailed);
    EXPECT_FALSE(library.FileLibraryOpened("01.tvk"));
}

TEST_F(FileLibraryTest, OpenHandlesKeepReadingAfterAnotherMount)
{
    Write("01.tvk", {{"z\\late.txt", Bytes("zzz")}, {"a.txt", Bytes("first a")}});
    // This archive replaces a.txt and adds b\c.txt, which sorts before z\late.txt. A key tied to a
    // place in a sorted member list would point elsewhere after the mount.
    Write("02.tvk", {{"a.txt", Bytes("second")}, {"b\\c.txt", Bytes("c")}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    uint32_t key = library.FileOpen("z\\late.txt", 0);
    ASSERT_EQ(library.AddFileLibrary("02.tvk", 0), 1);
    char buffer[8] = {};
    EXPECT_EQ(library.FileRead(key, buffer, 8), 3u);
    EXPECT_STREQ(buffer, "zzz");
}

TEST_F(FileLibraryTest, AUniqueHandleStartsAtTheMembersStoredBytes)
{
    // The 5000 bytes in front put the stream away from the start of the archive, so a handle left
    // at offset 0 would read noise.
    Write("01.tvk", {{"pad.bin", PatternBytes(5000, 1, false)}, {"music\\13.str", Bytes("stream bytes")}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    uint32_t stored = 0;
    void* handle = library.FileOpenWithUniqueHandle("Music/13.STR", &stored);
    ASSERT_NE(handle, INVALID_FILE_HANDLE);
    EXPECT_EQ(stored, 12u);
    char buffer[12];
    uint32_t read = 0;
    FileIO::ReadFile(handle, buffer, 12, &read);
    EXPECT_EQ(std::string(buffer, read), "stream bytes");
    // The handle belongs to the caller and is closed through FileIO; the library has no key for
    // it.
    FileIO::CloseFile(handle);
    EXPECT_EQ(library.FileOpenWithUniqueHandle("music\\none", &stored), INVALID_FILE_HANDLE);
}

TEST_F(FileLibraryTest, SearchesListImmediateSubdirectoriesAndMatchingMembers)
{
    // mapsx shares its first letters with maps, and deep lies one level further down; neither may
    // appear in the listing of maps.
    Write("01.tvk", {{"maps\\town\\a.qew", Bytes("1")},
                     {"maps\\town\\b.def", Bytes("2")},
                     {"maps\\forest\\c.qew", Bytes("3")},
                     {"maps\\forest\\deep\\d.qew", Bytes("4")},
                     {"mapsx\\e.qew", Bytes("5")}});
    ASSERT_EQ(library.AddFileLibrary("01.tvk", 0), 1);
    std::vector<std::string> found;
    // The pointer carries the state of the search from call to call and starts out null. After the
    // last result it stays set, so another call answers false instead of starting again.
    std::unique_ptr<FindDirectoryStruct> dirs;
    while (library.FindNext_Directory("Maps", "*", dirs)) found.push_back(dirs->name);
    EXPECT_EQ(found, (std::vector<std::string>{"forest", "town"}));
    EXPECT_FALSE(library.FindNext_Directory("Maps", "*", dirs));

    found.clear();
    std::unique_ptr<FindFileStruct> files;
    while (library.FindNext_File("maps/TOWN", "*.QEW", files)) found.push_back(files->name);
    EXPECT_EQ(found, (std::vector<std::string>{"a.qew"}));

    std::unique_ptr<FindFileStruct> none;
    EXPECT_FALSE(library.FindNext_File("maps\\nowhere", "*", none));
    // A search without results still fills in its state, so the repeated call also ends at once.
    ASSERT_TRUE(none);
    EXPECT_FALSE(library.FindNext_File("maps\\nowhere", "*", none));
}

TEST(FileLibraryWildcards, StarMatchesAnyRunAndOtherCharactersMatchThemselvesInAnyCase)
{
    // A question mark is an ordinary character here, so a?c matches just itself. The pattern with
    // four stars against a long run of a's has no match, and a matcher that retried every star in
    // turn would take very many steps to find that out.
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.qes", "checkpoint.QES", true}, {"a*b", "ab", true},      {"a*b", "axxb", true},
        {"a*b", "axxbc", false},           {"", "", true},           {"", "a", false},
        {"*", "", true},                   {"**", "x\\y", true},     {"a?c", "abc", false},
        {"a?c", "a?c", true},              {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*x*", "abxcd", true},            {"abc", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileLibrary::WildcardMatchedName(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}
