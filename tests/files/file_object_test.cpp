/*
 * Checks FileObject, which opens a name as a loose file in the user or data root or as an archive
 * member, together with FileFindObject, which lists both kinds. Tests place files through `roots`,
 * mount archives through static FileObject calls, and mostly read back through Contents. The
 * mounts, game mode, loading lock, disk list and saving platform are shared static or global
 * state, so their effect reaches every FileObject opened while they are set. Several tests
 * therefore switch such a setting back and then check that the normal answer returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/DataStreamer.h"
#include "files/FileFindObject.h"
#include "files/FileLibrary.h"
#include "files/FileObject.h"
#include "foundation/MTL.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"

using tvk::test::ArchiveMember;
using tvk::test::BuildArchive;
using tvk::test::PatternBytes;

namespace {

std::vector<uint8_t> ObjectBytes(const std::string& text) { return {text.begin(), text.end()}; }

class FileObjectTest : public ::testing::Test {
protected:
    void Mount(const std::string& name, const std::vector<ArchiveMember>& members)
    {
        // The archive goes into the data root, where the static AddFileLibrary finds it by its
        // bare name. A failed ASSERT ends this helper but not the test.
        roots.data().write(name, BuildArchive(members));
        ASSERT_EQ(FileObject::AddFileLibrary(name.c_str(), 0), 1);
    }

    // The whole file read through FileObject, or "<closed>".
    static std::string Contents(const char* name, FOOpenMethod mode = FOM_READ)
    {
        FileObject file(name, mode);
        if (!file.IsValid()) return "<closed>";
        std::string out(file.GetFileSize(), '\0');
        // A file opened for unique reading is read through its raw handle with FileIO, not through
        // FileObject::Read. For an archive member the handle is a place inside the archive, so the
        // size from GetFileSize limits the read.
        if (mode == FOM_READ_UNIQUE) {
            uint32_t read = 0;
            FileIO::ReadFile(file.GetFileHandle(), out.data(), uint32_t(out.size()), &read);
            out.resize(read);
        } else {
            // Read returns a signed count. Without the max, a negative result would turn into a
            // huge size for resize. A short read shortens the text, and the caller's comparison
            // then fails.
            out.resize(size_t(std::max(0, file.Read(out.data(), uint32_t(out.size())))));
        }
        return out;
    }

    tvk::test::FileRoots roots;
};

}  // namespace

TEST_F(FileObjectTest, LooseFilesShadowMembersUnlessTheMemberIsArchiveFirst)
{
    // The fourth field of y.def marks it archive-first. The loose files have the same names as the
    // members, so the text that comes back tells which source won.
    Mount("01.tvk", {{"data\\x.def", ObjectBytes("member x")}, {"data\\y.def", ObjectBytes("member y"), false, true}});
    roots.data().write("data/x.def", "loose x");
    roots.data().write("data/y.def", "loose y");
    EXPECT_EQ(Contents("data\\x.def"), "loose x");
    EXPECT_EQ(Contents("data\\y.def"), "member y");
    EXPECT_EQ(Contents("DATA/Y.DEF", FOM_READ_UNIQUE), "member y");
    EXPECT_EQ(Contents("data\\x.def", FOM_READ_UNIQUE), "loose x");
}

TEST_F(FileObjectTest, ThePlatformFolderVariantWins)
{
    // The variant is looked for in a pc folder put before the file name: textures\a.dds becomes
    // textures\pc\a.dds, and c.dds, which has no folder, becomes pc\c.dds.
    Mount("01.tvk", {{"textures\\pc\\a.dds", ObjectBytes("pc member")}, {"textures\\a.dds", ObjectBytes("plain member")}});
    EXPECT_EQ(Contents("textures\\a.dds"), "pc member");

    roots.data().write("loose/pc/b.dds", "loose pc b");
    EXPECT_EQ(Contents("loose\\b.dds"), "loose pc b");
    roots.data().write("c.dds", "plain c");
    roots.data().write("pc/c.dds", "pc c");
    EXPECT_EQ(Contents("c.dds"), "pc c");

    // The archives decide the name: a member of the plain name beats a loose platform variant.
    Mount("02.tvk", {{"sounds\\d.wav", ObjectBytes("member d")}});
    roots.data().write("sounds/pc/d.wav", "loose pc d");
    EXPECT_EQ(Contents("sounds\\d.wav"), "member d");
}

TEST_F(FileObjectTest, AnActiveStreamLimitsReadsToLooseFiles)
{
    // A minimal streamer whose state flags are on. Its overrides hand their argument back
    // unchanged, so opens, sizes and reads behave as they would without it, and what the test sees
    // comes from the streamer being active.
    struct ActiveStreamer : DataStreamer {
        ActiveStreamer()
        {
            m_active = true;
            m_capturing = true;
        }
        void WriteData(const void*, uint32_t) override {}
        uint32_t OpenFile(uint32_t h) override { return h; }
        uint32_t ReadData(void*, uint32_t n) override { return n; }
        uint32_t GetFileSize(uint32_t s) override { return s; }
    } streamer;
    Mount("01.tvk", {{"a.txt", ObjectBytes("member")}, {"b.txt", ObjectBytes("member b"), false, true}});
    roots.data().write("b.txt", "loose b");
    // FileIO now holds a pointer to a local object, so it must be reset before the test returns.
    // The checks in between are EXPECT, not ASSERT, and cannot leave the function early.
    FileIO::SetDataStreamer(&streamer);
    EXPECT_EQ(Contents("a.txt"), "<closed>");
    // Not even an archive-first member is used while the stream is active; the loose file answers
    // instead.
    EXPECT_EQ(Contents("b.txt"), "loose b");
    FileIO::SetDataStreamer(nullptr);
    EXPECT_EQ(Contents("a.txt"), "member");
}

TEST_F(FileObjectTest, GameModeRefusesReadsButNotUniqueReads)
{
    roots.data().write("f.txt", "text");
    FileObject::SetGameMode(true);
    {
        // The capture lives for this block alone, so the next block starts with an empty log and
        // can demand silence.
        tvk::test::LogCapture log;
        EXPECT_EQ(Contents("f.txt"), "<closed>");
        EXPECT_TRUE(log.contains("File opening is forbidden in game mode : file = f.txt"));
        EXPECT_EQ(Contents("f.txt", FOM_READ_UNIQUE), "text");
    }
    {
        tvk::test::LogCapture log;
        // Turning the message off does not lift the ban: the open below still fails, only without
        // a word in the log.
        EXPECT_TRUE(FileObject::SetLogForbiddenOpen(false));
        EXPECT_EQ(Contents("f.txt"), "<closed>");
        EXPECT_TRUE(log.messages().empty());
    }

    // From here on the ban spares one thread. This thread may read again, while the one started
    // below is refused with a message of its own, expected even though the switch above is still
    // off.
    FileObject::SetAllowedThreadID(MTL::GetCurrentThreadId());
    EXPECT_EQ(Contents("f.txt"), "text");
    std::string other;
    tvk::test::LogCapture log;
    // The join comes before `other` is looked at, so the plain string needs no lock.
    std::thread([&] { other = Contents("f.txt"); }).join();
    EXPECT_EQ(other, "<closed>");
    EXPECT_TRUE(log.contains("is allowed load from file = f.txt!"));
}

TEST_F(FileObjectTest, SeeksClampForMembersButNotForLooseFiles)
{
    Mount("01.tvk", {{"m.bin", PatternBytes(20000, 1, true), true}});
    roots.data().write("l.bin", std::string(100, 'x'));
    FileObject member("m.bin", FOM_READ);
    FileObject loose("l.bin", FOM_READ);
    // The end of a packed member is its unpacked size, 20000, not the number of bytes it takes in
    // the archive.
    EXPECT_EQ(member.Seek(0, FOPM_END), 20000u);
    EXPECT_EQ(member.Seek(-10, FOPM_BEGIN), 0u);
    // A loose file accepts a position before its start and returns it wrapped to 4294967286. The
    // next seek counts from the end, so it does not depend on this one.
    EXPECT_EQ(loose.Seek(-10, FOPM_BEGIN), uint32_t(-10));
    EXPECT_EQ(loose.Seek(-10, FOPM_END), 90u);
    EXPECT_EQ(loose.Seek(5, FOPM_CURRENT), 95u);
    // An unknown method gives 0xFFFFFFFF for a loose file, unlike the library's own seek, which
    // returns the unchanged position.
    EXPECT_EQ(loose.Seek(0, FOPositionMethod(7)), 0xFFFFFFFFu);
}

TEST_F(FileObjectTest, ReadsClampToTheLooseFilesEnd)
{
    roots.data().write("l.bin", std::string(100, 'x'));
    FileObject file("l.bin", FOM_READ);
    char buffer[100];
    EXPECT_EQ(file.Seek(90, FOPM_BEGIN), 90u);
    // Of the 100 bytes asked for, 10 are left after position 90. The next call returns 0, and the
    // position stays at the end.
    EXPECT_EQ(file.Read(buffer, 100), 10);
    EXPECT_EQ(file.Read(buffer, 100), 0);
    EXPECT_EQ(file.GetFilePosition(), 100u);
    // With the position before the start, a read delivers nothing and does not move it: -10 + 20
    // gives 10 for the seek that follows.
    file.Seek(-10, FOPM_BEGIN);
    EXPECT_EQ(file.Read(buffer, 100), 0);
    file.Seek(20, FOPM_CURRENT);  // back inside the file: reads continue from 10
    EXPECT_EQ(file.Read(buffer, 5), 5);
    EXPECT_EQ(file.GetFilePosition(), 15u);
}

TEST_F(FileObjectTest, ArchiveReadsAdvanceThePosition)
{
    Mount("01.tvk", {{"m.bin", PatternBytes(300, 1, true), true}});
    FileObject file("m.bin", FOM_READ);
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, 100), 100);
    EXPECT_EQ(file.GetFilePosition(), 100u);
    EXPECT_EQ(file.Seek(0, FOPM_CURRENT), 100u);
}

TEST_F(FileObjectTest, ClosedFilesDoNothing)
{
    // The file exists in neither root, so the object is made but closed. Its calls return 0 or
    // false instead of failing hard; ReadLine returns -1, because 0 could be a real line length.
    FileObject missing("missing.txt", FOM_READ);
    char buffer[4];
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.Read(buffer, 4), 0);
    EXPECT_EQ(missing.Write("ab", 2), 0);
    EXPECT_EQ(missing.GetFileSize(), 0u);
    EXPECT_EQ(missing.Seek(1, FOPM_BEGIN), 0u);
    EXPECT_FALSE(missing.WriteEndOfFile());
    EXPECT_EQ(missing.ReadLine(buffer, sizeof buffer, RL_KEEP, 0), -1);
    EXPECT_FALSE(FileObject(nullptr, FOM_READ).IsValid());
    // 300 characters are more than a name can hold, so the open is refused even for writing, where
    // the file need not exist.
    EXPECT_FALSE(FileObject(std::string(300, 'a').c_str(), FOM_WRITE).IsValid());
}

TEST_F(FileObjectTest, WrittenFilesAreReadBackFromTheUserRoot)
{
    // Makes the folders down to Profile00. The last part of the path is the file's own name, and
    // the open below creates that as a file.
    FileObject::CreatePathRecursive("Profiles\\Profile00\\settings.dat", true);
    {
        FileObject out("Profiles\\Profile00\\settings.dat", FOM_WRITE);
        ASSERT_TRUE(out.IsValid());
        EXPECT_EQ(out.Write("volume=", 7), 7);
        // Adds the 6 characters "75;end" to the 7 already written, which makes the 13 checked
        // next.
        out.PrintFmt("%d;%s", 75, "end");
        EXPECT_EQ(out.GetFileSize(), 13u);
        EXPECT_FALSE(out.Read(nullptr, 1));
    }
    EXPECT_TRUE(std::filesystem::exists(roots.user().path() / "Profiles/Profile00/settings.dat"));
    // The block above has closed the file, so what was written can be read by a second object,
    // here under a name spelled in a different case.
    EXPECT_EQ(Contents("profiles/profile00/Settings.dat"), "volume=75;end");
    {
        FileObject rw("profiles\\profile00\\settings.dat", FOM_READ_WRITE);
        ASSERT_TRUE(rw.IsValid());
        // Position 7 is just after "volume=". The two new characters replace "75" and leave the
        // position at 9, where WriteEndOfFile cuts off ";end" and shrinks the file from 13 bytes
        // to 9.
        rw.Seek(7, FOPM_BEGIN);
        EXPECT_EQ(rw.Write("10", 2), 2);
        EXPECT_TRUE(rw.WriteEndOfFile());
        EXPECT_EQ(rw.GetFileSize(), 9u);
        rw.Seek(0, FOPM_BEGIN);
        char text[16] = {};
        EXPECT_EQ(rw.Read(text, 15), 9);
        EXPECT_STREQ(text, "volume=10");
    }
    // Archive members are never writable.
    Mount("01.tvk", {{"m.txt", ObjectBytes("m")}});
    FileObject member("m.txt", FOM_READ);
    EXPECT_EQ(member.Write("x", 1), 0);
    EXPECT_FALSE(member.WriteEndOfFile());
}

TEST_F(FileObjectTest, OpeningADataFileForReadingAndWritingStartsTheUserCopyFromIt)
{
    roots.data().write("Config/game.cfg", "difficulty=2");
    // The folder has to be in the user root already, since opening does not create it. The last
    // part of this test shows the open failing without it.
    std::filesystem::create_directories(roots.user().path() / "config");
    {
        FileObject rw("config\\GAME.cfg", FOM_READ_WRITE);
        ASSERT_TRUE(rw.IsValid());
        EXPECT_EQ(rw.GetFileSize(), 12u);
        char text[16] = {};
        EXPECT_EQ(rw.Read(text, 15), 12);
        EXPECT_STREQ(text, "difficulty=2");
        // "difficulty=" has 11 characters, so this write replaces the digit alone. The end of the
        // block closes the file before the checks read it again.
        rw.Seek(11, FOPM_BEGIN);
        EXPECT_EQ(rw.Write("3", 1), 1);
    }
    EXPECT_EQ(Contents("config/game.cfg"), "difficulty=3") << "every later read sees the changed copy";
    EXPECT_EQ(tvk::test::ReadWholeFile(roots.data().path() / "Config/game.cfg"), ObjectBytes("difficulty=2"))
        << "the data root is never written";
    // Counts what lies in the folder after the copy: the finished game.cfg should be the single
    // entry, with nothing left over from making it.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(roots.user().path() / "config"))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";

    // Without the user root's folder the copy cannot be made, and the open fails.
    roots.data().write("other/x.cfg", "x");
    EXPECT_FALSE(FileObject("other/x.cfg", FOM_READ_WRITE).IsValid());
    EXPECT_EQ(Contents("other/x.cfg"), "x");
}

TEST_F(FileObjectTest, ReadLineTrimsAsAsked)
{
    roots.data().write("line.txt", "  abc \r\nnext\n");
    struct Case {
        RLTruncateFlags flags;
        const char* first;
    } cases[] = {{RL_TRIM_BOTH, "abc"}, {RL_TRIM_END, "  abc"}, {RL_KEEP, "  abc \r\n"}};
    // The first line has 8 characters with its ending, 5 with the end trimmed and 3 with both
    // sides trimmed. "next" counts 5 only when its newline is kept. The third call finds no line
    // and returns -1. A maximum of -1 sets no limit beyond the buffer size.
    for (const Case& c : cases) {
        FileObject file("line.txt", FOM_READ);
        char buffer[64];
        EXPECT_EQ(file.ReadLine(buffer, sizeof buffer, c.flags, -1), int(std::strlen(c.first)));
        EXPECT_STREQ(buffer, c.first);
        EXPECT_EQ(file.ReadLine(buffer, sizeof buffer, c.flags, -1), c.flags == RL_KEEP ? 5 : 4);
        EXPECT_EQ(file.ReadLine(buffer, sizeof buffer, c.flags, -1), -1);
    }
    roots.data().write("empty.txt", "");
    FileObject empty("empty.txt", FOM_READ);
    char buffer[8];
    EXPECT_EQ(empty.ReadLine(buffer, sizeof buffer, RL_KEEP, 0), -1);
}

TEST_F(FileObjectTest, ReadLineNeverWritesPastTheBufferAndKeepsTheRestForTheNextCall)
{
    std::string longLine(40000, 'a');
    longLine += "b\nshort\n";
    roots.data().write("long.txt", longLine);
    FileObject file("long.txt", FOM_READ);
    // ReadLine is told 16 bytes, and the 8 after them act as a guard: a changed '#' at index 16
    // would show a write past the end.
    std::vector<char> buffer(16 + 8, '#');
    // One of the 16 bytes goes to the terminating zero, so 15 characters arrive.
    EXPECT_EQ(file.ReadLine(buffer.data(), 16, RL_KEEP, -1), 15);
    EXPECT_EQ(std::string(buffer.data()), std::string(15, 'a'));
    EXPECT_EQ(buffer[16], '#');
    EXPECT_EQ(file.ReadLine(buffer.data(), 16, RL_KEEP, 4), 4);  // max is tighter than the buffer
    // The two calls above took 15 and 4 characters. The next one should bring the other 39982 of
    // the 40001 and also consume the newline, so the call after it starts at "short".
    size_t total = 19;
    std::vector<char> big(50000);
    int n = file.ReadLine(big.data(), int(big.size()), RL_TRIM_END, 0);
    EXPECT_EQ(size_t(n) + total, 40001u);
    EXPECT_EQ(big[n - 1], 'b');
    EXPECT_EQ(file.ReadLine(buffer.data(), 16, RL_TRIM_END, 0), 5);
    EXPECT_STREQ(buffer.data(), "short");
}

TEST_F(FileObjectTest, FileSoundExistsSwapsWavAndMp3InPlace)
{
    roots.data().write("sfx/a.mp3", "mp3");
    roots.data().write("sfx/b.wav", "wav");
    // A writable array, because the function puts the name it found into it. The new extension has
    // as many characters as the old one, so the text keeps its length.
    char a[] = "sfx\\a.WAV";
    EXPECT_TRUE(FileObject::FileSoundExists(a));
    EXPECT_STREQ(a, "sfx\\a.mp3");
    char b[] = "sfx\\b.mp3";
    EXPECT_TRUE(FileObject::FileSoundExists(b));
    EXPECT_STREQ(b, "sfx\\b.wav");
    char c[] = "sfx\\c.wav";
    EXPECT_FALSE(FileObject::FileSoundExists(c));
    // Too short to have an extension to swap, so the text must come back unchanged.
    char tiny[] = "ab";
    EXPECT_FALSE(FileObject::FileSoundExists(tiny));
    EXPECT_STREQ(tiny, "ab");
}

TEST_F(FileObjectTest, FileExistsAsksLooseFilesThenTheArchivesWithBothNames)
{
    // The archive holds only the pc variant, so asking for a\member.txt succeeds through the
    // second name.
    Mount("01.tvk", {{"a\\pc\\member.txt", ObjectBytes("m")}});
    roots.data().write("b/loose.txt", "l");
    EXPECT_TRUE(FileObject::FileExists("a\\member.txt", tvk::kNone32, tvk::kNone32));
    EXPECT_TRUE(FileObject::FileExists("B\\LOOSE.TXT", tvk::kNone32, tvk::kNone32));
    EXPECT_FALSE(FileObject::FileExists("a\\none.txt", tvk::kNone32, tvk::kNone32));
    EXPECT_FALSE(FileObject::FileExists(nullptr, tvk::kNone32, tvk::kNone32));
}

TEST_F(FileObjectTest, TheLoadingLockIsReleasedByAnotherThreadThanItsTaker)
{
    // The loader's I/O thread takes the lock for a load group; the main thread releases it.
    std::thread([] { FileObject::Lock(true); }).join();
    FileObject::Lock(false);
    bool taken = false;
    std::thread([&] {
        FileObject::Lock(true);
        taken = true;
        FileObject::Lock(false);
    }).join();
    EXPECT_TRUE(taken);
    // If extra unlocks were counted, as a semaphore does, the next two Lock(true) calls would both
    // get through and `second` would be set too early.
    FileObject::Lock(false);  // an unlock without a lock changes nothing: the next lock still excludes
    FileObject::Lock(true);
    // Atomic because this thread reads it while the other is still running; `taken` above is read
    // after a join and needs no such care.
    std::atomic<bool> second{false};
    std::thread other([&] {
        FileObject::Lock(true);
        second = true;
        FileObject::Lock(false);
    });
    // Gives the other thread time to reach the lock. If it starts late, the check below still
    // passes, so a slow machine cannot make the test fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(second.load());
    FileObject::Lock(false);
    other.join();
    EXPECT_TRUE(second.load());
}

TEST_F(FileObjectTest, SearchesListArchiveEntriesFirstWithoutRepeats)
{
    Mount("01.tvk", {{"maps\\b.qew", ObjectBytes("1")}, {"maps\\a.qew", ObjectBytes("2")}, {"maps\\sub\\x.qew", ObjectBytes("3")}});
    roots.data().write("maps/c.qew", "4");
    roots.data().write("maps/B.QEW", "5");
    roots.user().write("maps/d.qew", "6");
    roots.data().write("maps/notes.txt", "7");
    roots.data().write("maps/town/y.qew", "8");
    std::vector<std::string> names;
    FileFindObject files("maps", "*.qew", FFOST_FILES, true);
    EXPECT_EQ(files.GetName(), nullptr);
    while (const FFOInfo* info = files.FindNext()) names.push_back(info->name);
    // The archive's names come first and in order, then the user root's d.qew, then the data
    // root's c.qew. B.QEW repeats b.qew in another case and is left out, and notes.txt does not
    // fit the pattern.
    EXPECT_EQ(names, (std::vector<std::string>{"a.qew", "b.qew", "d.qew", "c.qew"}));
    // GetName has a name only between a successful FindNext and the end of the search; before and
    // after that it is null.
    EXPECT_EQ(files.GetName(), nullptr);
    EXPECT_EQ(files.FindNext(), nullptr);

    names.clear();
    FileFindObject dirs("maps", "*", FFOST_DIRECTORIES, true);
    while (const FFOInfo* info = dirs.FindNext()) names.push_back(info->name);
    EXPECT_EQ(names, (std::vector<std::string>{"sub", "town"}));

    // With false the archives are left out, so a.qew, which exists in the archive alone, cannot be
    // the first result.
    FileFindObject diskOnly("maps", "*.QEW", FFOST_FILES, false);
    const FFOInfo* first = diskOnly.FindNext();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(diskOnly.GetName(), first->name);
    EXPECT_NE(diskOnly.GetFileTime(), 0u);
}

TEST_F(FileObjectTest, TheDiskListAnswersExistenceTestsWhileInUse)
{
    // The lines mix leading blanks, both kinds of line ending, a repeat and an empty line. None of
    // the listed files exists on disk, so a positive answer below can come only from the list.
    roots.data().write("disk.lst", "  maps\\a.qew\r\nsounds\\b.wav\nmaps\\a.qew\n\nx\\pc\\tex.dds\n");
    roots.data().write("on/disk.txt", "d");
    FileObject::loadDiskFileList();
    EXPECT_EQ(FileObject::s_files_table.GetCount(), 3u) << "a repeated line is one entry, empty lines none";

    // Loading the list does not put it to use; this call does. While it is on, the name is looked
    // up in the table and the file on/disk.txt goes unseen.
    FileObject::setUseFilesTable(true);
    EXPECT_TRUE(FileObject::FileExists("maps\\a.qew", tvk::kNone32, tvk::kNone32));
    EXPECT_TRUE(FileObject::FileExists("x\\tex.dds", tvk::kNone32, tvk::kNone32)) << "the platform variant counts";
    EXPECT_FALSE(FileObject::FileExists("on\\disk.txt", tvk::kNone32, tvk::kNone32)) << "the disk is not asked";
    // The list has sounds\b.wav, so the swapped extension is looked up in the list too.
    char sound[] = "sounds\\b.mp3";
    EXPECT_TRUE(FileObject::FileSoundExists(sound));

    FileObject::setUseFilesTable(false);
    EXPECT_TRUE(FileObject::FileExists("on\\disk.txt", tvk::kNone32, tvk::kNone32));
    EXPECT_FALSE(FileObject::FileExists("maps\\a.qew", tvk::kNone32, tvk::kNone32));
}

TEST_F(FileObjectTest, ADiskListLineLongerThanANameIsIgnoredWhole)
{
    // 259 characters fit a name; one more does not, and neither does any part of a longer line.
    const std::string fits = "a\\" + std::string(257, 'f');
    // 2 + 258 = 260 characters, one more than fits. `longer` has 259 + 8 = 267, so a reader that
    // cut lines at the limit would enter the 259 x's and then tail.txt as names of their own.
    const std::string over = "b\\" + std::string(258, 'o');
    const std::string tail = "tail.txt";
    const std::string longer = std::string(259, 'x') + tail;
    // The line of 70000 characters stands before last.txt, which must still be found: skipping has
    // to stop at the newline and not swallow the line after it.
    roots.data().write("disk.lst", fits + "\n" + over + "\r\n" + longer + "\n" + std::string(70000, 'y') + "\nlast.txt\n");
    FileObject::loadDiskFileList();
    FileObject::setUseFilesTable(true);
    EXPECT_TRUE(FileObject::FileExists(fits.c_str(), tvk::kNone32, tvk::kNone32));
    EXPECT_TRUE(FileObject::FileExists("last.txt", tvk::kNone32, tvk::kNone32));
    EXPECT_FALSE(FileObject::FileExists(tail.c_str(), tvk::kNone32, tvk::kNone32)) << "no entry of a line's tail";
    EXPECT_FALSE(FileObject::FileExists(std::string(259, 'x').c_str(), tvk::kNone32, tvk::kNone32));
    EXPECT_EQ(FileObject::s_files_table.GetCount(), 2u);
    // The setting is static and would outlast this test, so it is turned off again.
    FileObject::setUseFilesTable(false);
}

TEST_F(FileObjectTest, WhileAStreamIsCreatedTheSavingPlatformChoosesTheFolder)
{
    roots.data().write("textures/wii/a.dds", "wii");
    roots.data().write("textures/pc/a.dds", "pc");
    // While a stream is created, platform 4 selects the wii folder. 0 and the unknown 9 both end
    // up with pc.
    struct Case {
        uint32_t platform;
        const char* expected;
    } cases[] = {{0, "pc"}, {4, "wii"}, {9, "pc"}};
    g_is_creating_stream = true;
    for (const Case& c : cases) {
        g_saving_platform = c.platform;
        EXPECT_EQ(Contents("textures\\a.dds"), c.expected) << c.platform;
    }
    g_is_creating_stream = false;
    // With g_is_creating_stream off, the saving platform has no say: even 4 reads the pc file.
    // Both globals are back at their resting values when the test ends.
    g_saving_platform = 4;
    EXPECT_EQ(Contents("textures\\a.dds"), "pc");
    g_saving_platform = 0;
}

TEST_F(FileObjectTest, AShortLooseReadReportsAndAdvancesByTheBytesDelivered)
{
    auto path = roots.data().write("shrinking.bin", std::string(100, 's'));
    FileObject file("shrinking.bin", FOM_READ);
    // The size is asked for before the file shrinks, so the object has seen 100 bytes. Cutting the
    // request to that size would still allow all 100, and only the count that the system really
    // delivers, 40, may be returned and added to the position.
    ASSERT_EQ(file.GetFileSize(), 100u);
    std::filesystem::resize_file(path, 40);  // the file shrinks behind the open handle
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, 100), 40);
    EXPECT_EQ(file.GetFilePosition(), 40u);
}
