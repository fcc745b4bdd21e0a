/*
 * Exercises the FileIO functions end to end on real files, with FileRoots supplying a data root
 * for shipped files and a user root that receives writes. The tests compare what FileIO reports
 * with what the disk holds, so helpers here read, overwrite and list files without going through
 * FileIO. A replacing write goes to a temporary file that takes the old file's place at close, and
 * several tests check both sides of that close. The last two tests attach a RecordingStreamer,
 * which must be detached again before it goes out of scope because FileIO is given a pointer to a
 * local object.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/DataStreamer.h"
#include "base/ByteOrder.h"
#include "platform/PathResolver.h"
#include "support/ArchiveBuilder.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"

using tvk::test::FileRoots;
using tvk::test::ReadWholeFile;

namespace {

// Size of one read-cache block, 32 KiB. Offsets in the tests are built from it so that a read
// straddles two blocks or stays inside one on purpose.
constexpr uint32_t kBlock = 32768;

// Returns just the bytes delivered: the string starts at the requested size and is cut to the
// reported count, so a short read gives a short string. ReadFile's own result is dropped, since a
// cached read that hits the end of the file reports false even though it delivered data.
std::string ReadAll(void* handle, uint32_t count)
{
    std::string out(count, '\0');
    uint32_t read = 0;
    FileIO::ReadFile(handle, out.data(), count, &read);
    out.resize(read);
    return out;
}

// Overwrites bytes of a file on disk without going through FileIO, to tell cached reads from disk
// reads.
void OverwriteOnDisk(const std::filesystem::path& file, uint32_t at, const std::string& bytes)
{
    // Opened without O_TRUNC, and pwrite places the bytes at an absolute offset, so the rest of
    // the file and its length stay as they were when the range lies inside it.
    int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
    ::close(fd);
}

// A stream-capture object for tests: records what the file functions report while capturing, and
// plays back scripted answers otherwise.
class RecordingStreamer : public DataStreamer {
public:
    // Sets both inherited flags: active, and capturing rather than playing back. Value() picks its
    // direction from the second one.
    void Capture()
    {
        m_active = true;
        m_capturing = true;
    }
    void PlayBack()
    {
        m_active = true;
        m_capturing = false;
    }

    void WriteData(const void* data, uint32_t size) override
    {
        // Appends raw bytes with no length or tag, so a recording can be read back only by making
        // the same calls with the same sizes in the same order.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        recorded.insert(recorded.end(), bytes, bytes + size);
    }
    uint32_t OpenFile(uint32_t handle) override { return Value(handle); }
    uint32_t GetFileSize(uint32_t size) override { return Value(size); }
    // Delivers what is left of the script; the rest of the buffer is zero-filled.
    uint32_t ReadData(void* buffer, uint32_t size) override
    {
        // Clamped to what is left of the script, so played never passes the end of playback. With
        // 12 scripted bytes all used, a request for 4 copies none, zero-fills the buffer and
        // returns 0.
        uint32_t available = uint32_t(std::min<size_t>(size, playback.size() - played));
        std::memcpy(buffer, playback.data() + played, available);
        std::memset(static_cast<uint8_t*>(buffer) + available, 0, size - available);
        played += available;
        return available;
    }

    std::vector<uint8_t> recorded;
    std::vector<uint8_t> playback;
    size_t played = 0;

private:
    // Capturing: records the value as 4 bytes; playing back: the next 4 recorded bytes.
    uint32_t Value(uint32_t value)
    {
        // The value is passed back unchanged while capturing, so recording does not alter what the
        // caller sees.
        if (m_capturing) {
            uint8_t raw[4];
            tvk::StoreLE32(raw, value);
            WriteData(raw, 4);
            return value;
        }
        // An exhausted script yields 0 here, because ReadData zero-fills whatever it cannot
        // deliver.
        uint8_t raw[4];
        ReadData(raw, 4);
        return tvk::LoadLE32(raw);
    }
};

}  // namespace

TEST(FileIO, DrivePrefixesAndALeadingSeparatorAreDropped)
{
    FileRoots roots;
    roots.data().write("data/x.txt", "x");
    // Each spelling must reach data/x.txt: either drive prefix, either kind of separator, one
    // leading separator or none, and any letter case.
    for (const char* name : {"S:\\data\\x.txt", "t:/DATA/X.TXT", "\\data\\x.txt", "/data/x.txt", "data\\x.txt"}) {
        void* handle = FileIO::OpenFile(name, 0, 0);
        EXPECT_NE(handle, INVALID_FILE_HANDLE) << name;
        FileIO::CloseFile(handle);
    }
    // Refused in turn: a drive that is not dropped, a second leading separator, a path climbing
    // out of the root, an empty name, and a folder instead of a file.
    for (const char* name : {"C:\\data\\x.txt", "//data/x.txt", "..\\data\\x.txt", "", "data"})
        EXPECT_EQ(FileIO::OpenFile(name, 0, 0), INVALID_FILE_HANDLE) << name;
    // The uncached functions know only S: and T:.
    EXPECT_EQ(FileIO::OpenFileNoCache("H:\\data\\x.txt", 0, 0), INVALID_FILE_HANDLE);
    void* handle = FileIO::OpenFileNoCache("T:\\data\\x.txt", 0, 0);
    EXPECT_NE(handle, INVALID_FILE_HANDLE);
    FileIO::CloseFileNoCache(handle);
}

// The second argument chooses how to open (0 existing, 1 create always, 2 open always) and the
// third the access (0 read, 1 write, 2 both). A 3 in either place must fail even though the file
// exists.
TEST(FileIO, UnknownModesFail)
{
    FileRoots roots;
    roots.data().write("x.txt", "x");
    EXPECT_EQ(FileIO::OpenFile("x.txt", 3, 0), INVALID_FILE_HANDLE);
    EXPECT_EQ(FileIO::OpenFile("x.txt", 0, 3), INVALID_FILE_HANDLE);
}

TEST(FileIO, ReadsThroughTheCacheAcrossABlockBoundary)
{
    FileRoots roots;
    std::vector<uint8_t> bytes = tvk::test::PatternBytes(3 * kBlock, 1, false);
    auto file = roots.data().write("big.bin", bytes);
    void* handle = FileIO::OpenFile("big.bin", 0, 0);
    // Starts at 32760, so the 10-byte read takes the last 8 bytes of block 0 and the first 2 of
    // block 1.
    ASSERT_EQ(FileIO::FileSeek(handle, kBlock - 8, 0), kBlock - 8);
    std::string got = ReadAll(handle, 10);
    EXPECT_EQ(got, std::string(bytes.begin() + kBlock - 8, bytes.begin() + kBlock + 2));
    // A move of 0 from the current position is how the position is queried; it must be 32770, the
    // place the caller has read up to and not the end of the block that was loaded.
    EXPECT_EQ(FileIO::FileSeek(handle, 0, 1), kBlock + 2);

    // Block 1 is now cached: a change on disk is not seen by a seek and read inside it.
    OverwriteOnDisk(file, kBlock + 100, "CHANGED");
    ASSERT_EQ(FileIO::FileSeek(handle, kBlock + 100, 0), kBlock + 100);
    EXPECT_EQ(ReadAll(handle, 7), std::string(bytes.begin() + kBlock + 100, bytes.begin() + kBlock + 107));
    FileIO::CloseFile(handle);

    // A fresh open reads the disk again.
    handle = FileIO::OpenFile("big.bin", 0, 0);
    // The second open must not inherit the first handle's cached block, so the bytes changed on
    // disk show up now.
    FileIO::FileSeek(handle, kBlock + 100, 0);
    EXPECT_EQ(ReadAll(handle, 7), "CHANGED");
    FileIO::CloseFile(handle);
}

TEST(FileIO, LargeCachedReadsDeliverEveryByteInOrder)
{
    FileRoots roots;
    std::vector<uint8_t> bytes = tvk::test::PatternBytes(5 * kBlock + 123, 2, false);
    roots.data().write("big.bin", bytes);
    void* handle = FileIO::OpenFile("big.bin", 0, 0);
    std::vector<uint8_t> got(bytes.size());
    // Consecutive pairs give the reads: 5 bytes, 39995 bytes crossing into block 1, a single byte,
    // then 123962 bytes that start inside block 1, span blocks 2 to 4 and end with the 123 bytes
    // of block 5. The last read stops exactly at the end of the file, so it still has to report
    // true.
    uint32_t offsets[] = {0, 5, 40000, 40001, uint32_t(bytes.size())};
    for (size_t i = 0; i + 1 < std::size(offsets); ++i) {
        uint32_t read = 0;
        ASSERT_TRUE(FileIO::ReadFile(handle, got.data() + offsets[i], offsets[i + 1] - offsets[i], &read));
        ASSERT_EQ(read, offsets[i + 1] - offsets[i]);
    }
    EXPECT_EQ(got, bytes);
    FileIO::CloseFile(handle);
}

TEST(FileIO, ReadingPastTheEndDeliversWhatIsThereAndReportsFalse)
{
    FileRoots roots;
    roots.data().write("small.bin", std::string(50, 'a'));
    void* handle = FileIO::OpenFile("small.bin", 0, 0);
    char buffer[100];
    uint32_t read = 0;
    // A cached read returns true only when the full count arrives, so callers must look at the
    // count to tell a short read from an empty one.
    EXPECT_FALSE(FileIO::ReadFile(handle, buffer, 100, &read));
    EXPECT_EQ(read, 50u);
    EXPECT_EQ(FileIO::GetFileSize(handle), 50u);
    FileIO::CloseFile(handle);

    // An uncached handle reads like the OS: short at the end, but successful.
    handle = FileIO::OpenFileNoCache("small.bin", 0, 0);
    EXPECT_TRUE(FileIO::ReadFileNoCache(handle, buffer, 100, &read));
    EXPECT_EQ(read, 50u);
    FileIO::CloseFileNoCache(handle);
}

TEST(FileIO, SeeksByOriginAndRefusesMovesBeforeTheStart)
{
    FileRoots roots;
    roots.data().write("f.bin", std::string(100, 'a'));
    void* cached = FileIO::OpenFile("f.bin", 0, 0);
    void* uncached = FileIO::OpenFileNoCache("f.bin", 0, 0);
    for (void* handle : {cached, uncached}) {
        // Lets the same expectations run on both kinds of handle; the last argument is the origin:
        // 0 start, 1 current position, 2 end.
        auto seek = [&](int32_t d, uint32_t m) {
            return handle == cached ? FileIO::FileSeek(handle, d, m) : FileIO::FileSeekNoCache(handle, d, m);
        };
        // The steps build on each other: 10, then 10 + 5 = 15, then 100 - 1 = 99. Moving back 200
        // from 99 would land at -101, so it fails with 0xFFFFFFFF, and the next query shows the
        // position still at 99. Origin 3 is unknown and fails too.
        EXPECT_EQ(seek(10, 0), 10u);
        EXPECT_EQ(seek(5, 1), 15u);
        EXPECT_EQ(seek(-1, 2), 99u);
        EXPECT_EQ(seek(-200, 1), 0xFFFFFFFFu);
        EXPECT_EQ(seek(0, 1), 99u);
        EXPECT_EQ(seek(0, 3), 0xFFFFFFFFu);
    }
    FileIO::CloseFile(cached);
    FileIO::CloseFileNoCache(uncached);
}

TEST(FileIO, WritesLandInTheUserRootAndReadBackFromThere)
{
    FileRoots roots;
    roots.data().write("profiles/settings.dat", "shipped");
    ASSERT_TRUE(FileIO::CreateDirectories("Profiles\\Profile00"));
    void* handle = FileIO::OpenFile("Profiles\\Profile00\\settings.dat", 1, 1);
    ASSERT_NE(handle, INVALID_FILE_HANDLE);
    uint32_t written = 0;
    EXPECT_TRUE(FileIO::WriteFile(handle, "hello world", 11, &written));
    EXPECT_EQ(written, 11u);
    // The end of the file is set at the current position, so seeking to 5 first cuts the 11
    // written bytes down to "hello".
    EXPECT_EQ(FileIO::FileSeek(handle, 5, 0), 5u);
    EXPECT_TRUE(FileIO::WriteEndOfFile(handle));
    ASSERT_TRUE(FileIO::CloseFile(handle));
    EXPECT_EQ(ReadWholeFile(roots.user().path() / "Profiles/Profile00/settings.dat"),
              (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));

    // Opened in a different letter case from the one it was created with, and still found in the
    // user root.
    handle = FileIO::OpenFile("profiles\\profile00\\SETTINGS.DAT", 0, 0);
    EXPECT_EQ(ReadAll(handle, 100), "hello");
    FileIO::CloseFile(handle);
    // The data root's file of the same name in another folder is untouched.
    EXPECT_EQ(ReadWholeFile(roots.data().path() / "profiles/settings.dat").size(), 7u);
}

TEST(FileIO, ReplacingAFileKeepsTheOldOneUntilTheNewOneIsClosed)
{
    FileRoots roots;
    roots.user().write("game.dat", "old contents");
    void* handle = FileIO::OpenFile("game.dat", 1, 1);
    uint32_t written = 0;
    FileIO::WriteFile(handle, "new", 3, &written);
    // Still the 12 bytes of "old contents" while the handle is open, as the new bytes are in a
    // temporary file until the close.
    EXPECT_EQ(ReadWholeFile(roots.user().path() / "game.dat").size(), 12u);
    std::vector<tvk::platform::DirectoryEntry> entries;
    ASSERT_TRUE(tvk::platform::PathResolver::ListDirectory("", entries));
    EXPECT_EQ(entries.size(), 1u) << "the temporary file is never listed";
    ASSERT_TRUE(FileIO::CloseFile(handle));
    EXPECT_EQ(ReadWholeFile(roots.user().path() / "game.dat"), (std::vector<uint8_t>{'n', 'e', 'w'}));
    // Counts raw directory entries, which unlike ListDirectory would include a leftover temporary
    // file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(roots.user().path()), {}), 1);
}

TEST(FileIO, AFailedWriteKeepsTheOldFile)
{
    FileRoots roots;
    roots.user().write("settings.dat", "old contents");
    void* handle = FileIO::OpenFile("settings.dat", 1, 1);
    ASSERT_NE(handle, INVALID_FILE_HANDLE);
    // Make the disk refuse the write (a file-size limit stands in for a full disk).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. Ignoring it makes
    // the write fail with an error instead.
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. It applies to the
    // whole process, hence the result is kept in a variable and the limit and signal handler are
    // restored before any expectation runs.
    limited.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    uint32_t written = 0;
    bool ok = FileIO::WriteFile(handle, "new contents", 12, &written);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_LT(written, 12u);
    // The handle remembers the failed write, so the close drops the temporary file instead of
    // putting partial contents in the old file's place.
    EXPECT_FALSE(FileIO::CloseFile(handle)) << "closing after a failed write reports the failure";
    EXPECT_EQ(ReadWholeFile(roots.user().path() / "settings.dat"),
              (std::vector<uint8_t>{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(roots.user().path()), {}), 1);
}

// The names in a folder on disk, hidden temporary files included.
std::vector<std::string> NamesOnDisk(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

size_t TemporariesOnDisk(const std::filesystem::path& folder)
{
    // Goes by the prefix alone, so a look-alike with that prefix counts as well; expected totals
    // have to include it.
    size_t count = 0;
    for (const std::string& name : NamesOnDisk(folder))
        count += name.starts_with(tvk::platform::kTemporaryFilePrefix) ? 1 : 0;
    return count;
}

TEST(FileIO, TemporariesOfKilledWritesGoWhenTheirFolderIsNextWritten)
{
    FileRoots roots;
    const std::filesystem::path folder = roots.user().path() / "saves";
    roots.user().write("saves/old.dat", "old");
    // Files that only look like ours stay: a name without our random ending, and other names.
    const std::string lookalike = std::string(tvk::platform::kTemporaryFilePrefix) + "registry.ini";
    // The two look-alikes test different rules: this one has the prefix but not the random ending,
    // the next one has the text at the end of its name instead of the start.
    roots.user().write("saves/" + lookalike, "x");
    roots.user().write("saves/notes.tvk-tmp-", "x");
    ASSERT_TRUE(tvk::test::KillMidWrite("saves\\old.dat", 40000));
    ASSERT_EQ(TemporariesOnDisk(folder), 2u) << "the killed write's and the look-alike";
    EXPECT_EQ(ReadWholeFile(folder / "old.dat").size(), 3u) << "a killed write keeps the old file";

    // The folder's next write takes the killed write's file away; a write still open keeps its own.
    void* open = FileIO::OpenFile("saves\\open.dat", 1, 1);
    // The count stays at 2 although the files changed: opening removed the killed write's
    // temporary and added its own.
    ASSERT_NE(open, INVALID_FILE_HANDLE);
    EXPECT_EQ(TemporariesOnDisk(folder), 2u) << "the open write's and the look-alike";
    EXPECT_FALSE(FileIO::RemoveStaleTemporaries("saves")) << "the open write's file stays";
    EXPECT_EQ(TemporariesOnDisk(folder), 2u);
    uint32_t written = 0;
    ASSERT_TRUE(FileIO::WriteFile(open, "abc", 3, &written));
    ASSERT_TRUE(FileIO::CloseFile(open));
    EXPECT_EQ(NamesOnDisk(folder), (std::vector<std::string>{lookalike, "notes.tvk-tmp-", "old.dat", "open.dat"}));
    // True although the look-alike is still there, since it does not count as a stale temporary.
    // The earlier false came from the open write's file.
    EXPECT_TRUE(FileIO::RemoveStaleTemporaries("saves"));
    EXPECT_TRUE(FileIO::RemoveStaleTemporaries("missing")) << "a missing folder holds none";
}

// Creating always with reading access only: an empty new file, spared by the folder's cleaning
// while it is open, and put in the old file's place at its close. Run in a
// child process with a deadline, since the open itself once waited for ever on its own lock.
TEST(FileIO, CreatingAlwaysForReadingOnlyOpensAnEmptyFileInTheOldOnesPlace)
{
    FileRoots roots;
    const std::filesystem::path folder = roots.user().path() / "cache";
    roots.user().write("cache/old.dat", "old contents");
    // Exit codes by which the child tells the parent which step failed; the numbers are repeated
    // in the message of the status check below.
    enum Step { kDone, kOpen, kEmpty, kSpared, kClose };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        // The child leaves through _exit at every step, so neither the destructor of roots nor
        // exit handlers run twice. If the open hangs, the alarm's signal ends the child and the
        // parent sees that it did not exit normally.
        void* handle = FileIO::OpenFile("cache\\old.dat", 1, 0);
        if (handle == INVALID_FILE_HANDLE) ::_exit(kOpen);
        if (!ReadAll(handle, 10).empty()) ::_exit(kEmpty);
        // Both halves matter: cleaning must report that something stayed, and exactly the one
        // temporary of the open handle must still be on disk.
        if (FileIO::RemoveStaleTemporaries("cache") || TemporariesOnDisk(folder) != 1) ::_exit(kSpared);
        ::_exit(FileIO::CloseFile(handle) ? kDone : kClose);
    }
    int status = 0;
    // waitpid can be interrupted by a signal before the child ends; only that case is retried.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), kDone) << "the step that failed (1 open, 2 empty, 3 spared, 4 close)";
    EXPECT_EQ(NamesOnDisk(folder), std::vector<std::string>{"old.dat"});
    EXPECT_TRUE(ReadWholeFile(folder / "old.dat").empty());
}

TEST(FileIO, OpenAlwaysKeepsTheContentsAndReadsAndWrites)
{
    FileRoots roots;
    // The file does not exist yet, so open always creates it; the second open below finds it and
    // must keep its six bytes.
    void* handle = FileIO::OpenFile("rw.bin", 2, 2);
    uint32_t n = 0;
    FileIO::WriteFile(handle, "abcdef", 6, &n);
    FileIO::CloseFile(handle);
    handle = FileIO::OpenFile("rw.bin", 2, 2);
    // Writing one byte at offset 2 replaces the "c" in place, without shifting or cutting what
    // follows.
    FileIO::FileSeek(handle, 2, 0);
    FileIO::WriteFile(handle, "X", 1, &n);
    FileIO::FileSeek(handle, 0, 0);
    EXPECT_EQ(ReadAll(handle, 10), "abXdef");
    FileIO::CloseFile(handle);
    // Opening an existing file for writing never reaches into the data root.
    roots.data().write("shipped.bin", "x");
    EXPECT_EQ(FileIO::OpenFile("shipped.bin", 0, 1), INVALID_FILE_HANDLE);
}

TEST(FileIO, CapturingRecordsOpensSizesAndReadsInCallOrder)
{
    FileRoots roots;
    roots.data().write("a.txt", "abcdef");
    RecordingStreamer streamer;
    streamer.Capture();
    // Attached before the first open so that the open itself is recorded, and detached after the
    // close, before streamer is destroyed.
    FileIO::SetDataStreamer(&streamer);
    void* handle = FileIO::OpenFile("a.txt", 0, 0);
    uint32_t size = FileIO::GetFileSize(handle);
    std::string bytes = ReadAll(handle, 4);
    void* missing = FileIO::OpenFile("missing.txt", 0, 0);
    FileIO::CloseFile(handle);
    FileIO::SetDataStreamer(nullptr);

    EXPECT_EQ(size, 6u);
    EXPECT_EQ(bytes, "abcd");
    EXPECT_EQ(missing, INVALID_FILE_HANDLE);
    tvk::ByteWriter expected;
    // Expected layout: the handle's value, the size, the 4 bytes read without a count, then
    // 0xFFFFFFFF for the failed open. Closing adds nothing. The handle is already closed here and
    // is used only as a number.
    expected.u32(FileIO::HandleToValue(handle));
    expected.u32(6);
    expected.bytes("abcd", 4);
    expected.u32(0xFFFFFFFFu);
    EXPECT_EQ(streamer.recorded, expected.buffer());
}

TEST(FileIO, PlayingBackAnswersFromTheStreamerWithoutTouchingTheDisk)
{
    FileRoots roots;  // empty: nothing on disk
    RecordingStreamer streamer;
    tvk::ByteWriter script;
    // The script must follow the order of the calls below, as nothing in it says which call a
    // value belongs to.
    script.u32(7);      // the handle of the open
    script.u32(1234);   // the size
    script.bytes("wxyz", 4);
    streamer.playback = script.buffer();
    streamer.PlayBack();
    FileIO::SetDataStreamer(&streamer);

    void* handle = FileIO::OpenFile("not\\on\\disk.bin", 0, 0);
    EXPECT_EQ(FileIO::HandleToValue(handle), 7u);
    EXPECT_EQ(FileIO::GetFileSize(handle), 1234u);
    // Seeking takes nothing from the script; if it did, the read that follows would not get
    // "wxyz".
    EXPECT_EQ(FileIO::FileSeek(handle, 99, 0), 99u);
    char buffer[4];
    uint32_t read = 0;
    EXPECT_TRUE(FileIO::ReadFile(handle, buffer, 4, &read));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
    // The capture has nothing more: the read reports what was really delivered.
    EXPECT_FALSE(FileIO::ReadFile(handle, buffer, 4, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(FileIO::CloseFile(handle));
    // All 12 scripted bytes were used: 4 for the handle, 4 for the size and 4 of data.
    EXPECT_EQ(streamer.played, script.size());
    FileIO::SetDataStreamer(nullptr);
}
