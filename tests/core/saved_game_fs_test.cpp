/*
 * Tests the list of saved games that the PC build makes from the files of a profile folder. Put
 * writes files with chosen contents and dates, Refresh reads the folder again, and the tests look
 * at which entries appear and in what order. Damaged files are signed again where needed, so that
 * the metadata checks are what refuses them. Tests of titles, file names, sorting and date texts
 * skip the disk and add entries directly through TestList. The list needs Initialize before its
 * device can be used, and the fixture does this.
 */
#include "core/pc/SavedGameFSPC.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/DataStreamer.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "files/pc/FileIO.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/PersistenceFixtures.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using tvk::test::SavedGameFile;

// A list whose entries the tests can set directly.
class TestList : public SavedGameFSPC {
public:
    // Appends without sorting, so an entry's index is the order in which it was added. The
    // returned reference is to the entry inside the list, which lets a test fill in further fields
    // such as the wide title.
    SavedGameEntry& Add(int32_t id, uint32_t type, SavedGameTime time = {})
    {
        SavedGameEntry entry;
        entry.save_id = id;
        entry.type = type;
        entry.time = time;
        entry.title = "title " + std::to_string(id);
        entry.text = "text " + std::to_string(id);
        m_entries.push_back(std::move(entry));
        return m_entries.back();
    }
};

class SavedGameListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_list.Initialize();
        // The game's path uses backslashes; Put writes to the same folder with forward slashes
        // under the user root.
        Device().SetDirectory("Profiles\\Profile00");
    }
    // Valid while a device is selected: after Initialize and until Clear, which leaves the
    // selected device null.
    InsertableDevicePC& Device() { return *static_cast<InsertableDevicePC*>(m_list.GetSelectedDevice()); }
    // With modified left at 0 the file keeps the time of writing. Otherwise both its access and
    // modification times are set, in whole seconds, which fixes its place in the newest-first
    // order.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes, time_t modified = 0)
    {
        fs::path path = m_roots.user().write("Profiles/Profile00/" + name, bytes);
        if (modified) {
            struct timeval times[2] = {{modified, 0}, {modified, 0}};
            ASSERT_EQ(::utimes(path.c_str(), times), 0);
        }
    }
    std::vector<std::string> Titles()
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_list.GetEntryCount(); ++i) out.push_back(m_list.GetTitle(i));
        return out;
    }

    // Declared before the list, so the folders exist when the list is built and are removed after
    // it is destroyed.
    tvk::test::FileRoots m_roots;
    TestList m_list;
};

TEST_F(SavedGameListTest, ListsTheCheckpointsOfTheDeviceFolderNewestFirst)
{
    EXPECT_STREQ(Device().GetPathPrefix(), "Save");
    Put("checkpoint.qes", SavedGameFile("[3] - Checkpoint", "map1_part2", 3, 2), 1700000000);
    // The upper-case extension is accepted too, while the .qws file below is left out although its
    // contents are just as valid. This file is dated 3600 seconds after the first, so it becomes
    // entry 0.
    Put("checkpoint_b.QES", SavedGameFile("[7] - Checkpoint", "map2_part1", 7, 1), 1700003600);
    Put("other.qws", SavedGameFile("[9] - Other", "x", 9, 2));
    m_list.Refresh();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"[7] - Checkpoint", "[3] - Checkpoint"}));
    const SavedGameEntry* entry = m_list.GetEntry(1);
    EXPECT_EQ(entry->file_path, "Profiles\\Profile00\\checkpoint.qes");
    EXPECT_EQ(entry->save_id, 3);
    EXPECT_EQ(entry->type, 2u);
    EXPECT_EQ(entry->flags, 7);
    EXPECT_EQ(entry->session[3], 4);
    EXPECT_STREQ(m_list.GetSavedGameMap(1), "map1_part2");
    // The entry's time is the file's modification time in local time, so the expected values are
    // worked out with localtime_r instead of being written down for one time zone. tm_year counts
    // from 1900.
    time_t when = 1700000000;
    struct tm local;
    localtime_r(&when, &local);
    EXPECT_EQ(entry->time.year, local.tm_year + 1900);
    EXPECT_EQ(entry->time.hour, local.tm_hour);
    EXPECT_EQ(entry->time.second, local.tm_sec);

    // Index -1 asks for an identifier for a new save: one more than the largest in use, here 7 + 1
    // = 8.
    EXPECT_EQ(m_list.GetSaveIDForSlot(-1), 8);
    char title[64];
    m_list.GenerateNewTitle(title, sizeof title, -1, SavedGameFS::KIND_ORDINARY, "Checkpoint", nullptr);
    EXPECT_STREQ(title, "[8] - Checkpoint");
    // Entry 0 was written with type 1, the quick save. No entry has the automatic type, so the
    // autosave lookup gives -1.
    EXPECT_EQ(m_list.GetQuickSaveSlot(), 0);
    EXPECT_EQ(m_list.FindAutosaveSlot("unused"), -1);

    EXPECT_TRUE(m_list.DeleteGame(1));
    EXPECT_FALSE(fs::exists(m_roots.user().path() / "Profiles/Profile00/checkpoint.qes"));
    // With two entries the valid indexes are 0 and 1, so 2 is refused. The deletion before it
    // didn't shorten the list.
    EXPECT_FALSE(m_list.DeleteGame(2));
    EXPECT_EQ(m_list.GetEntryCount(), 2) << "the list follows the disk only when refreshed";
    m_list.Refresh();
    EXPECT_EQ(m_list.GetEntryCount(), 1);
}

TEST_F(SavedGameListTest, MetadataSizeLimitIsInclusive)
{
    // M = 31 + title + text: 512 is listed, 513 is not.
    Put("a.qes", SavedGameFile(std::string(400, 'a'), std::string(81, 'x'), 1, 2));
    // 31 + 401 + 81 = 513, one byte over; the title of the file above is one character shorter and
    // reaches exactly 512.
    Put("b.qes", SavedGameFile(std::string(401, 'b'), std::string(81, 'x'), 2, 2));
    // The capture has to exist before Refresh, which is what writes the message.
    tvk::test::LogCapture log;
    m_list.Refresh();
    ASSERT_EQ(m_list.GetEntryCount(), 1);
    EXPECT_EQ(m_list.GetEntry(0)->save_id, 1);
    EXPECT_TRUE(log.contains("Metadata are suspected to be corrupt (too large)"));
}

// Re-signs a file after an edit, so that only the metadata checks can refuse it.
std::vector<uint8_t> Resigned(std::vector<uint8_t> file)
{
    // The last four bytes are the signature, the inverted CRC of everything before them. The file
    // must have at least four bytes, since the subtraction is unsigned.
    size_t body = file.size() - 4;
    tvk::StoreLE32(file.data() + body, ~CRC32Update(0xFFFFFFFFu, file.data(), int32_t(body)));
    return file;
}

TEST_F(SavedGameListTest, FilesThatFailAnyCheckAreNotListed)
{
    std::vector<uint8_t> good = SavedGameFile("ok", "m", 1, 2);
    ASSERT_GT(good.size(), 64u);
    std::vector<uint8_t> unsigned_ = good;
    // Damages the signature itself, so this file is stored without being signed again.
    unsigned_.at(good.size() - 1) ^= 1;
    std::vector<uint8_t> badCrc = good;
    badCrc[36] ^= 1;  // the save identifier, under the metadata CRC
    std::vector<uint8_t> badEnd = good;
    // The block starts at 32 and takes 31 + 2 + 1 = 34 bytes, of which the last four are the end
    // marker. That puts the marker's first byte at 62.
    badEnd[28 + 31 + 2 + 1] ^= 1;  // the end marker
    std::vector<uint8_t> lengths = good;
    tvk::StoreLE32(lengths.data() + 49, 3);  // the title's length word no longer fits the block
    // The metadata CRC is computed again after the length was changed, over the 34 bytes from
    // offset 32. With both the CRC and the signature correct, the bad length is left as the reason
    // to refuse the file.
    tvk::StoreLE32(lengths.data() + 28, ~CRC32Update(0xFFFFFFFFu, lengths.data() + 32, 31 + 2 + 1));
    // A file whose first chunk is not "MetaData".
    SavedGame other;
    ASSERT_EQ(other.InitializeForWriting(), 0);
    ASSERT_TRUE(other.SaveChunk("World", "abcd", 4));
    ASSERT_TRUE(other.CreateChunk("MetaData"));
    ASSERT_TRUE(other.WriteMetadata("late", "m", 0, 2, GameSessionID{}, 5));
    ASSERT_TRUE(other.CloseChunk());
    ASSERT_EQ(other.Finalize(), 0);
    uint32_t length = 0;
    // The pointer is into the image of other, which must stay alive until the bytes are copied
    // into first.qes below.
    const uint8_t* image = other.GetRWF()->getBuffer(length);

    Put("good.qes", good);
    Put("unsigned.qes", unsigned_);
    Put("crc.qes", Resigned(badCrc));
    Put("end.qes", Resigned(badEnd));
    Put("lengths.qes", Resigned(lengths));
    Put("first.qes", std::vector<uint8_t>(image, image + length));
    Put("empty.qes", {});
    Put("tiny.qes", {1, 2, 3, 4, 5});
    tvk::test::LogCapture log;
    m_list.Refresh();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"ok"}));
    EXPECT_TRUE(log.contains("(bad crc)"));
    EXPECT_TRUE(log.contains("(bad end marker)"));

    // Every truncation and every flipped byte of a good file is either listed whole or left out.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        Put("good.qes", std::vector<uint8_t>(good.begin(), good.begin() + cut));
        m_list.Refresh();
        EXPECT_EQ(m_list.GetEntryCount(), 0) << cut;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x80;
        // Signing again hides the flip from the signature check. For a flip in the last four bytes
        // it restores the original file, which is one reason why the general limit is one entry
        // and not none.
        Put("good.qes", Resigned(flipped));
        m_list.Refresh();
        ASSERT_LE(m_list.GetEntryCount(), 1) << at;
        // Bytes under the metadata CRC (from the start marker to the end marker) never pass.
        if (at >= 24 && at < 28 + 31 + 2 + 1 + 4) {
            // The range is 24 to 65: the block's size word at 24, its CRC at 28, and the 34 bytes
            // of the block from 32. A flip in either word is caught as well, since the two no
            // longer agree with the block.
            EXPECT_EQ(m_list.GetEntryCount(), 0) << at;
        }
    }
}

TEST_F(SavedGameListTest, NegativeIdentifiersAreNotListedAndTheNextNeverOverflows)
{
    // One more than INT32_MAX would overflow, so this save forces the search for a free
    // identifier.
    Put("top.qes", SavedGameFile("top", "m", INT32_MAX, 2), 1700000200);
    Put("negative.qes", SavedGameFile("negative", "m", -5, 2), 1700000100);
    Put("three.qes", SavedGameFile("three", "m", 3, 2), 1700000000);
    tvk::test::LogCapture log;
    m_list.Refresh();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"top", "three"}));
    EXPECT_TRUE(log.contains("Metadata are suspected to be corrupt"));

    // Past the largest identifier, the next is the smallest that no save uses.
    char text[64];
    for (int32_t used : {0, 1, 2}) {
        if (used > 0) Put("used" + std::to_string(used) + ".qes", SavedGameFile("used", "m", used, 2), 1600000000);
        m_list.Refresh();
        // The identifiers 3 and INT32_MAX are taken throughout. With nothing added the smallest
        // free one is 1, with 1 added it is 2, and with 1 and 2 added 3 is skipped and the answer
        // is 4.
        int32_t next = used == 2 ? 4 : used + 1;
        EXPECT_EQ(m_list.GetSaveIDForSlot(-1), next) << used;
        m_list.GenerateNewTitle(text, sizeof text, -1, SavedGameFS::KIND_ORDINARY, "Checkpoint", nullptr);
        EXPECT_EQ(text, "[" + std::to_string(next) + "] - Checkpoint");
        m_list.GenerateNewFilename(text, sizeof text, SavedGameFS::KIND_ORDINARY, nullptr, nullptr, -1);
        EXPECT_EQ(text, "Save\\save_" + std::to_string(next) + ".qws");
    }
}

TEST_F(SavedGameListTest, FarTimesListTheFilesOwnDate)
{
    // Noon UTC, so that the date is the same in every time zone but the farthest; the dates of
    // 2262 and later once stopped at the nanosecond count's end, 4/11/2262.
    const time_t times[] = {
        1700049600,   // 2023-11-15
        9223416000,   // 2262-04-12, just past that end
        13569508800,  // 2400-01-01
        14201092800,  // 2420-01-06
    };
    for (time_t when : times) {
        // The same file written again with another date.
        Put("far.qes", SavedGameFile("far", "m", 1, 2), when);
        m_list.Refresh();
        ASSERT_EQ(m_list.GetEntryCount(), 1) << when;
        struct tm local;
        ASSERT_NE(localtime_r(&when, &local), nullptr);
        const SavedGameTime* time = m_list.GetTime(0);
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->year, local.tm_year + 1900) << when;
        EXPECT_EQ(time->month, local.tm_mon + 1) << when;
        EXPECT_EQ(time->day, local.tm_mday) << when;
        EXPECT_EQ(time->hour, local.tm_hour) << when;
        char date[32], expected[32];
        m_list.GetDateString(0, date, sizeof date);
        // Month and day are written without leading zeros, as in 4/12/2262.
        std::snprintf(expected, sizeof expected, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
        EXPECT_STREQ(date, expected) << when;
    }
}

// Counts the bytes the file layer reads (and the opens and sizes it records) while it lives.
class ReadCounter : public DataStreamer {
public:
    // Becomes the streamer that the file layer reports to. The two flags are set first, so the
    // object is ready before it can be called.
    ReadCounter()
    {
        m_active = true;
        m_capturing = true;
        FileIO::SetDataStreamer(this);
    }
    // Unregisters the object so that the file layer doesn't keep a pointer to a dead one. It sets
    // the streamer to null rather than to the one before, so two counters must not overlap; the
    // first one in the test below lives in its own block for that reason.
    ~ReadCounter() override { FileIO::SetDataStreamer(nullptr); }
    void WriteData(const void*, uint32_t size) override { bytes += size; }
    // This and the next function hand their argument back unchanged, so counting doesn't alter
    // what the file layer records.
    uint32_t OpenFile(uint32_t handle) override { return handle; }
    uint32_t GetFileSize(uint32_t size) override { return size; }
    size_t bytes = 0;
};

TEST_F(SavedGameListTest, RefreshingReadsOnlySavesThatChanged)
{
    // A file changed within a moment of its listing may change again unseen by its time stamps:
    // the saves are older than that here.
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    // The padding makes a whole read of one of these saves far larger than the allowance of 1000
    // bytes in the last check, so that a needless read can't go unnoticed.
    const std::vector<uint8_t> padding(300000, 7);
    Put("a.qes", SavedGameFile("a", "m", 1, 2, padding), 1700000000);
    Put("b.qes", SavedGameFile("b", "m", 2, 2, padding), 1700000100);
    std::vector<uint8_t> unsigned_ = SavedGameFile("c", "m", 3, 2);
    // The signature is broken, so this save is refused. The refusal has to be remembered as well,
    // or the second refresh would read the file again.
    unsigned_.back() ^= 1;
    Put("c.qes", unsigned_);
    settle();
    m_list.Refresh();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"b", "a"}));
    {
        ReadCounter reads;
        m_list.Refresh();
        EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(reads.bytes, 0u) << "nothing read of saves listed or refused before";
    }
    // A save written again is read again, whole once: its signature is checked.
    std::vector<uint8_t> replaced = SavedGameFile("a2", "m", 4, 2, padding);
    // The new a.qes is refused for its signature, while c.qes below is now good. The two swap
    // places in the list, and b.qes stays listed without a new read.
    replaced.back() ^= 1;
    Put("a.qes", replaced, 1700000200);
    Put("c.qes", SavedGameFile("c", "m", 3, 2), 1700000300);
    ReadCounter reads;
    m_list.Refresh();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "b"}));
    // The bound covers one whole read of a.qes and a little for the small c.qes. Reading a.qes
    // twice, or b.qes again, would add over 300000 bytes and break it.
    EXPECT_LT(reads.bytes, replaced.size() + 1000);
}

TEST_F(SavedGameListTest, TimeAndDateTexts)
{
    struct Case {
        SavedGameTime time;
        const char* clock;
        const char* date;
    };
    // The hours cover the edges of a 12-hour clock: 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
    // Minutes and seconds have two digits, while hour, day and month aren't padded.
    const Case cases[] = {
        {{2009, 3, 7, 0, 5, 9}, "12:05:09 AM", "3/7/2009"},
        {{2010, 12, 31, 12, 0, 0}, "12:00:00 PM", "12/31/2010"},
        {{2011, 1, 1, 13, 30, 0}, "1:30:00 PM", "1/1/2011"},
        {{2011, 1, 1, 11, 59, 59}, "11:59:59 AM", "1/1/2011"},
    };
    for (const Case& c : cases) {
        // Empties the list so that the entry added next is again number 0.
        m_list.ClearSavedGames();
        m_list.Add(1, 2, c.time);
        char clock[32], date[32];
        m_list.GetTimeString(0, clock, sizeof clock);
        m_list.GetDateString(0, date, sizeof date);
        EXPECT_STREQ(clock, c.clock);
        EXPECT_STREQ(date, c.date);
    }
    char out[8] = "x";
    m_list.GetTimeString(5, out, sizeof out);
    // An index without an entry clears the buffer, so a caller doesn't go on to show old text.
    EXPECT_STREQ(out, "");
}

TEST_F(SavedGameListTest, SortingPutsTheLatestFirstAndKeepsTies)
{
    m_list.Add(1, 2, {2020, 5, 1, 10, 0, 0});
    m_list.Add(2, 2, {2020, 5, 1, 18, 0, 0});
    m_list.Add(3, 2, {2019, 12, 31, 23, 0, 0});
    m_list.Add(4, 2, {2020, 5, 1, 10, 0, 0});
    m_list.SortSavedGames();
    std::vector<int32_t> ids;
    for (int i = 0; i < m_list.GetEntryCount(); ++i) ids.push_back(m_list.GetSaveIDForSlot(i));
    // Save 2 is the latest by its hour. Saves 1 and 4 have the same time and stay in the order
    // they were added, and 3, from the year before, comes last.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1, 4, 3}));
}

TEST_F(SavedGameListTest, SlotsTitlesAndFileNamesByKind)
{
    char text[64];
    EXPECT_EQ(m_list.GetSaveIDForSlot(-1), 1);
    // No quick save exists yet, so the title takes the new identifier 1 instead of that of an
    // entry to replace.
    m_list.GenerateNewTitle(text, sizeof text, -1, SavedGameFS::KIND_QUICK, "Map", nullptr);
    EXPECT_STREQ(text, "[1] - QUICKSAVE - Map");
    m_list.Add(4, SavedGameFS::KIND_AUTOMATIC);
    m_list.Add(5, SavedGameFS::KIND_QUICK);
    m_list.Add(6, SavedGameFS::KIND_AUTOMATIC);
    m_list.Add(2, SavedGameFS::KIND_ORDINARY);
    // The lookup gives the first automatic save, entry 0 with identifier 4, whereas the title
    // generated below takes the identifier of the last one, 6.
    EXPECT_EQ(m_list.FindAutosaveSlot(nullptr), 0);
    EXPECT_EQ(m_list.GetQuickSaveSlot(), 1);
    m_list.GenerateNewTitle(text, sizeof text, -1, SavedGameFS::KIND_AUTOMATIC, "Map", nullptr);
    EXPECT_STREQ(text, "[6] - AUTOSAVE - Map") << "the last automatic save of the list";
    m_list.GenerateNewTitle(text, sizeof text, -1, SavedGameFS::KIND_QUICK, "Map", nullptr);
    EXPECT_STREQ(text, "[5] - QUICKSAVE - Map");
    m_list.GenerateNewTitle(text, sizeof text, 3, SavedGameFS::KIND_ORDINARY, "Map", nullptr);
    // With an index given, the title takes that entry's identifier: entry 3 was added with 2.
    EXPECT_STREQ(text, "[2] - Map");

    struct Case {
        uint32_t kind;
        int index;
        const char* name;
    };
    // Kind 0 names the file after the identifier of the entry, 4. Kind 2 with index -1 takes a new
    // one, 6 + 1 = 7. Kind 1 has a fixed name whatever the entry, and the unknown kind 9 leaves
    // the buffer as it was.
    for (Case c : {Case{0, 0, "Save\\4.qws"}, Case{2, -1, "Save\\save_7.qws"}, Case{1, 1, "Save\\quick_save.qws"},
                   Case{9, 0, "untouched"}}) {
        std::strcpy(text, "untouched");
        m_list.GenerateNewFilename(text, sizeof text, c.kind, nullptr, nullptr, c.index);
        EXPECT_STREQ(text, c.name) << c.kind;
    }
    char title[32], map[32];
    // The buffer for the map comes before the one for the title in this call.
    m_list.CopyTitle(0, map, sizeof map, title, sizeof title);
    EXPECT_STREQ(title, "title 4");
    EXPECT_STREQ(map, "text 4");
    // Indexes outside the list, above or below, give empty texts and the type 0xFFFFFFFF.
    m_list.CopyTitle(9, map, sizeof map, title, sizeof title);
    EXPECT_STREQ(title, "");
    EXPECT_EQ(m_list.GetSavedGameType(9), 0xFFFFFFFFu);
    EXPECT_STREQ(m_list.GetSavedGameMap(-2), "");
}

TEST_F(SavedGameListTest, WideTitlesActionsAndDevices)
{
    SavedGameEntry& entry = m_list.Add(1, 2);
    EXPECT_EQ(m_list.GetUnicodeTitle(0), nullptr);
    const char16_t wide[] = u"[1] - Name";
    // std::size counts the terminator of the literal, so the copied title is terminated as well.
    // It is copied unit by unit because wchar16 need not be the same type as char16_t.
    entry.wide_title = std::make_unique<wchar16[]>(std::size(wide));
    for (size_t i = 0; i < std::size(wide); ++i) entry.wide_title[i] = wide[i];
    const wchar16* shown = m_list.GetUnicodeTitle(0);
    ASSERT_NE(shown, nullptr);
    // The "[1] - " in front is skipped, so the text shown starts at the name.
    EXPECT_EQ(shown[0], u'N');

    m_list.BeginAction(0, 2);
    EXPECT_TRUE(m_list.IsInAction());
    EXPECT_EQ(m_list.GetActionValue(), 2);
    m_list.EndAction(0);
    EXPECT_FALSE(m_list.IsInAction());
    EXPECT_EQ(m_list.GetCurrentAction(), SavedGameFS::NO_ACTION);

    int called = 0;
    m_list.SetDeviceChangedCallback([](void* data) { ++*static_cast<int*>(data); }, &called);
    m_list.NotifyDeviceChanged();
    EXPECT_EQ(called, 1);

    m_list.Initialize();
    EXPECT_EQ(m_list.GetSelectedDevice(), &Device()) << "the default device is made only once";
    EXPECT_EQ(SavedGameFS::GetInstance(), &m_list);
    m_list.Clear();
    EXPECT_EQ(m_list.GetSelectedDevice(), nullptr);
    EXPECT_EQ(m_list.GetEntryCount(), 0);
    // No device is selected any more, and Refresh must cope with that.
    m_list.Refresh();
    EXPECT_EQ(m_list.GetFreeBlocksCount(), INT32_MAX);
}

}  // namespace
