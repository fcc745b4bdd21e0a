/*
 * Checks how names written with either slash and in any letter case are matched to real files
 * under two temporary roots, data and user, and how cached folder listings keep up when the disk
 * changes without the resolver being told. The early tests build a small tree, ask for names and
 * compare the status and, where it matters, the path. The later ones follow a fixed order: write
 * files, age the folders, look names up so that listings are cached, change the disk directly,
 * then look up again. Some run twice, with folder watching and with time stamps, because time
 * stamps can tell less.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PathResolver.h"
#include "support/FileRoots.h"

using tvk::platform::PathResolver;
using tvk::platform::PathRoot;
using tvk::platform::PathStatus;

namespace {

// Cuts the root off so that a test can compare the spelling found on disk. generic_string gives
// forward slashes whatever the name asked for used.
std::string Relative(const tvk::test::TempDir& root, const std::string& path)
{
    return std::filesystem::relative(path, root.path()).generic_string();
}

}  // namespace

TEST(PathResolver, BackslashNamesOfAnyCaseFindTheFileOnDisk)
{
    tvk::test::FileRoots roots;
    roots.data().write("maps/test/a.def", "x");
    std::string path;
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "Maps\\Test\\A.DEF", path), PathStatus::Found);
    EXPECT_EQ(Relative(roots.data(), path), "maps/test/a.def");
    // An empty part and a "." are passed over, so this name walks maps, TEST, a.def.
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps/TEST//./a.def", path), PathStatus::Found);
    // No folder "other" exists, yet the name is found: ".." takes back the part before it in the
    // name and needs no such folder on disk.
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps\\other\\..\\test\\A.def", path), PathStatus::Found);
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps\\test\\b.def", path), PathStatus::Missing);
    // A file standing where a folder is needed makes the name missing, the same answer as for a
    // name that is not there.
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps\\test\\a.def\\x", path), PathStatus::Missing);
}

TEST(PathResolver, AnEntryOfTheExactCaseWinsOverOtherCaseVariants)
{
    tvk::test::FileRoots roots;
    // The two names differ only in case, so the test needs a file system that tells them apart;
    // elsewhere the second write would land in the first file.
    roots.data().write("Data/File.txt", "upper");
    roots.data().write("Data/file.txt", "lower");
    std::string path;
    // Here "data" matches only by ignoring case, while the last part has an exact match that must
    // win over File.txt.
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "data\\file.txt", path), PathStatus::Found);
    EXPECT_EQ(Relative(roots.data(), path), "Data/file.txt");
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "DATA\\File.txt", path), PathStatus::Found);
    EXPECT_EQ(Relative(roots.data(), path), "Data/File.txt");
}

TEST(PathResolver, NamesThatLeaveTheirRootAreRefused)
{
    tvk::test::FileRoots roots;
    roots.data().write("a/b.txt", "x");
    // A name is refused when it starts at a root or a drive, or when its ".." parts climb above
    // the start at any point. For a\..\..\b.txt the depth goes 1, 0, -1, so it is refused; for
    // a\..\a\b.txt it goes 1, 0, 1, 2, so it is found.
    struct Case {
        const char* name;
        PathStatus expected;
    } cases[] = {
        {"/etc/passwd", PathStatus::Refused},
        {"\\a\\b.txt", PathStatus::Refused},
        {"C:\\a\\b.txt", PathStatus::Refused},
        {"..\\a\\b.txt", PathStatus::Refused},
        {"a\\..\\..\\b.txt", PathStatus::Refused},
        {"a\\..\\a\\b.txt", PathStatus::Found},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(PathResolver::ResolveForRead(c.name, path), c.expected) << c.name;
        // The Found row is not tried for writing: the user root has no folder "a", so a write
        // there would get another answer for a reason that has nothing to do with refusal.
        if (c.expected == PathStatus::Refused) {
            EXPECT_EQ(PathResolver::ResolveForWrite(c.name, path), c.expected) << c.name;
        }
    }
}

TEST(PathResolver, DrivePrefixesAreStrippedOnlyForTheGivenLetters)
{
    // The letter is matched in either case, so "v:" counts as V, and a single leading slash goes
    // too. A name comes back whole when its letter is not listed, as with C:, or when nothing
    // would be left of it, as with "S:\" and a lone backslash.
    struct Case {
        const char* name;
        const char* rest;
    } cases[] = {
        {"S:\\data\\x.txt", "data\\x.txt"},
        {"v:/data/x.txt", "data/x.txt"},
        {"\\data\\x.txt", "data\\x.txt"},
        {"/x", "x"},
        {"C:\\x.txt", "C:\\x.txt"},
        {"S:\\", "S:\\"},
        {"\\", "\\"},
    };
    for (const Case& c : cases) EXPECT_STREQ(PathResolver::StripDrivePrefix(c.name, "HJSTUV"), c.rest) << c.name;
    // H is in the longer list used above but not in this one, so the prefix stays.
    EXPECT_STREQ(PathResolver::StripDrivePrefix("H:\\x.txt", "ST"), "H:\\x.txt");
}

TEST(PathResolver, ReadsPreferTheUserRootAndWritesGoThere)
{
    tvk::test::FileRoots roots;
    roots.data().write("config/settings.def", "data");
    std::string path;
    ASSERT_EQ(PathResolver::ResolveForRead("Config\\settings.def", path), PathStatus::Found);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the path begins with the data root.
    EXPECT_EQ(path.rfind(roots.data().path().string(), 0), 0u);

    // The user root has no folder "config" yet, so a write there needs its folders first.
    EXPECT_EQ(PathResolver::ResolveForWrite("Config\\settings.def", path), PathStatus::Missing);
    ASSERT_TRUE(PathResolver::CreateDirectories("Config"));
    ASSERT_EQ(PathResolver::ResolveForWrite("config\\Settings.def", path), PathStatus::Found);
    // The folder made as "Config" is found through "config", while the file, which is not there
    // yet, keeps the caller's spelling. For a write, Found therefore means that the path can be
    // used, not that a file exists.
    EXPECT_EQ(Relative(roots.user(), path), "Config/Settings.def");

    // From here both roots hold the file, and the user root's copy must hide the one in the data
    // root.
    roots.user().write("Config/settings.def", "user");
    ASSERT_EQ(PathResolver::ResolveForRead("config\\SETTINGS.def", path), PathStatus::Found);
    EXPECT_EQ(path.rfind(roots.user().path().string(), 0), 0u);
}

TEST(PathResolver, FilesAddedAfterAListingWasCachedAreFound)
{
    tvk::test::FileRoots roots;
    roots.data().write("dir/one.txt", "1");
    // A folder last changed long ago: its cached listing is trusted until the folder changes.
    std::filesystem::last_write_time(roots.data().path() / "dir",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::string path;
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "dir\\one.txt", path), PathStatus::Found);
    // This miss shows that the cached listing lacks two.txt, so finding it later proves that the
    // change was noticed.
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "dir\\two.txt", path), PathStatus::Missing);
    roots.data().write("dir/two.txt", "2");  // behind the resolver's back
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "DIR\\TWO.txt", path), PathStatus::Found);
}

TEST(PathResolver, ListingsMergeBothRootsWithoutRepeats)
{
    tvk::test::FileRoots roots;
    // B.qws here and b.QWS in the user root are one name once case is ignored, so only one of them
    // may be listed.
    roots.data().write("saves/a.qws", "1");
    roots.data().write("saves/B.qws", "2");
    roots.user().write("saves/b.QWS", "3");
    roots.user().write("saves/c.qws", "4");
    std::vector<tvk::platform::DirectoryEntry> entries;
    ASSERT_TRUE(PathResolver::ListDirectory("Saves", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The user root's entries come first and keep their spelling; the data root then adds only
    // what is new, which is a.qws.
    EXPECT_EQ(names, (std::vector<std::string>{"b.QWS", "c.qws", "a.qws"}));
    EXPECT_FALSE(PathResolver::ListDirectory("nothing", entries));
}

namespace {

namespace fs = std::filesystem;

// Written with a plain stream, as another program would: the resolver is not told.
void WriteBehindItsBack(const fs::path& file)
{
    // The stream closes when the function returns, so the file is complete on disk before the
    // caller's next lookup.
    std::ofstream out(file, std::ios::binary);
    out << "late";
}

// Dates every folder from `root` down an hour back: a folder's time stamp then proves on its own
// whether the folder changed since it was listed.
void AgeFolders(const fs::path& root)
{
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory()) fs::last_write_time(entry.path(), old);
    // The iterator visits what lies below the root but not the root itself, so that is dated
    // separately.
    fs::last_write_time(root, old);
}

// A name to ask for after the change and the answer it must get. Rows with watched_only set are
// skipped when folders are checked by time stamp.
struct ExpectedLookup {
    const char* name;
    PathStatus status;
    bool watched_only;  // beyond what a folder's time stamp tells
};

// One scenario. The change is a plain function pointer, so its lambda can capture nothing and is
// given the root instead. The names in "after" are also asked for before the change, which gives
// each of them a chance to be answered from an outdated listing.
struct BehindTheBack {
    const char* what;
    std::vector<std::string> before;  // files there before the listings are cached
    void (*change)(const fs::path& root);
    std::vector<ExpectedLookup> after;
};

// The rows marked true are of two kinds: a name that is gone from where it was, and a file added
// to a folder whose time stamp was put back. All other rows must hold in both modes.
const BehindTheBack kBehindTheBack[] = {
    {"a file in a cached folder", {"dir/one.txt"}, [](const fs::path& r) { WriteBehindItsBack(r / "dir/two.txt"); },
     {{"DIR\\TWO.txt", PathStatus::Found, false}, {"dir\\one.txt", PathStatus::Found, false}}},
    {"a file in a nested folder", {"a/b/c/one.txt"},
     [](const fs::path& r) { WriteBehindItsBack(r / "a/b/c/two.txt"); },
     {{"a\\B\\c\\two.txt", PathStatus::Found, false}, {"a\\b\\c\\three.txt", PathStatus::Missing, false}}},
    {"a new folder, then a file in it", {"a/one.txt"},
     [](const fs::path& r) {
         // The earlier lookup already failed at "new", so the listing of "a" has to be renewed
         // before the file inside can be reached.
         fs::create_directory(r / "a/new");
         WriteBehindItsBack(r / "a/new/x.txt");
     },
     {{"a\\new\\x.txt", PathStatus::Found, false}, {"a\\New", PathStatus::Found, false}}},
    {"a removed file", {"dir/one.txt", "dir/two.txt"}, [](const fs::path& r) { fs::remove(r / "dir/one.txt"); },
     {{"dir\\one.txt", PathStatus::Missing, true}, {"dir\\two.txt", PathStatus::Found, false}}},
    {"a renamed folder", {"old/x.txt"}, [](const fs::path& r) { fs::rename(r / "old", r / "new"); },
     {{"new\\x.txt", PathStatus::Found, false}, {"old\\x.txt", PathStatus::Missing, true}}},
    {"a folder moved away and another made in its place", {"a/b/x.txt"},
     [](const fs::path& r) {
         // The path a/b now leads to a different folder. A listing remembered for that path would
         // still hold x.txt and lack y.txt, and the moved folder must be found under its new name
         // as well.
         fs::rename(r / "a", r / "c");
         fs::create_directories(r / "a/b");
         WriteBehindItsBack(r / "a/b/y.txt");
     },
     {{"a\\b\\y.txt", PathStatus::Found, false},
      {"c\\b\\x.txt", PathStatus::Found, false},
      {"a\\b\\x.txt", PathStatus::Missing, true}}},
    {"a folder whose time stamp was set back after a file was added", {"dir/one.txt"},
     [](const fs::path& r) {
         // With the old stamp restored the folder looks unchanged by time, so only a watch can
         // reveal the new file.
         auto stamp = fs::last_write_time(r / "dir");
         WriteBehindItsBack(r / "dir/two.txt");
         fs::last_write_time(r / "dir", stamp);
     },
     {{"dir\\two.txt", PathStatus::Found, true}}},
    // A replacing write (a temporary file renamed over the old one) changes no listing, but the
    // changes around it still show.
    {"a file replaced through a temporary file, and a new file beside it", {"dir/one.txt"},
     [](const fs::path& r) {
         // The temporary name exists only until the rename. Asked for afterwards it must be
         // missing, while two.txt, added last, must be found.
         WriteBehindItsBack(r / "dir/.tvk-tmp-one.txt-a1b2c3");
         fs::rename(r / "dir/.tvk-tmp-one.txt-a1b2c3", r / "dir/one.txt");
         WriteBehindItsBack(r / "dir/two.txt");
     },
     {{"dir\\one.txt", PathStatus::Found, false},
      {"dir\\two.txt", PathStatus::Found, false},
      {"dir\\.tvk-tmp-one.txt-a1b2c3", PathStatus::Missing, false}}},
    {"a file renamed over another", {"dir/one.txt", "dir/two.txt"},
     [](const fs::path& r) { fs::rename(r / "dir/two.txt", r / "dir/one.txt"); },
     {{"dir\\one.txt", PathStatus::Found, false}, {"dir\\two.txt", PathStatus::Missing, true}}},
    {"a temporary file made and removed, and a file removed", {"dir/one.txt", "dir/two.txt"},
     [](const fs::path& r) {
         // The first two steps cancel each other out, but the removal that follows them must still
         // be noticed.
         WriteBehindItsBack(r / "dir/.tvk-tmp-x-a1b2c3");
         fs::remove(r / "dir/.tvk-tmp-x-a1b2c3");
         fs::remove(r / "dir/one.txt");
     },
     {{"dir\\one.txt", PathStatus::Missing, true}, {"dir\\two.txt", PathStatus::Found, false}}},
    {"a file removed and written again, and a folder made", {"dir/one.txt"},
     [](const fs::path& r) {
         // The same name is removed and then made again, so the later step has to decide: one.txt
         // must be found.
         fs::remove(r / "dir/one.txt");
         WriteBehindItsBack(r / "dir/one.txt");
         fs::create_directory(r / "dir/sub");
     },
     {{"dir\\one.txt", PathStatus::Found, false}, {"dir\\sub", PathStatus::Found, false}}},
};

}  // namespace

TEST(PathResolver, ChangesMadeBehindItsBackAfterTheListingsWereCachedAreSeen)
{
    for (bool watched : {true, false}) {
        for (const BehindTheBack& c : kBehindTheBack) {
            SCOPED_TRACE(std::string(c.what) + (watched ? ", folders watched" : ", folders checked by time stamp"));
            tvk::test::FileRoots roots;
            tvk::test::FolderWatching mode(watched);
            for (const std::string& file : c.before) roots.data().write(file, "x");
            // Ageing follows the writes, which would set the folders' times to now, and precedes
            // the first lookup, so that the listings are cached under the old time.
            AgeFolders(roots.data().path());
            std::string path;
            // Every listing on the way is cached, the misses' too.
            for (const std::string& file : c.before)
                ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, file, path), PathStatus::Found) << file;
            // The answers are ignored, since many of these names do not exist yet.
            for (const ExpectedLookup& e : c.after) PathResolver::ResolveIn(PathRoot::Data, e.name, path);
            c.change(roots.data().path());
            for (const ExpectedLookup& e : c.after) {
                if (e.watched_only && !watched) continue;
                EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, e.name, path), e.status) << e.name;
            }
        }
    }
}

TEST(PathResolver, ALooseFileMadeLaterInTheUserRootShadowsTheDataRoot)
{
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "folders watched" : "folders checked by time stamp");
        tvk::test::FileRoots roots;
        tvk::test::FolderWatching mode(watched);
        roots.data().write("config/settings.def", "data");
        // The folder is there from the start but empty, so the first read remembers a miss in the
        // user root that the later file has to overturn.
        fs::create_directory(roots.user().path() / "config");
        AgeFolders(roots.user().path());
        AgeFolders(roots.data().path());
        std::string path;
        ASSERT_EQ(PathResolver::ResolveForRead("config\\settings.def", path), PathStatus::Found);
        EXPECT_EQ(path.rfind(roots.data().path().string(), 0), 0u);
        WriteBehindItsBack(roots.user().path() / "config/Settings.DEF");
        ASSERT_EQ(PathResolver::ResolveForRead("config\\settings.def", path), PathStatus::Found);
        // The spelling Settings.DEF exists only in the user root, so it shows which of the two
        // files was chosen.
        EXPECT_EQ(Relative(roots.user(), path), "config/Settings.DEF");
    }
}

// More changes than the kernel queues: the ones lost may be anywhere, so every listing is read
// again.
TEST(PathResolver, ChangesLostToAFullQueueStillShowLateFiles)
{
    tvk::test::FileRoots roots;
    // This value stays when the file below cannot be opened, because a failed stream leaves the
    // variable alone.
    int queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued > 100000) GTEST_SKIP() << "the queue holds " << queued << " events: too many to fill here";
    roots.data().write("quiet/one.txt", "1");
    roots.data().write("busy/first.txt", "1");
    AgeFolders(roots.data().path());
    std::string path;
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "quiet\\one.txt", path), PathStatus::Found);
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "busy\\first.txt", path), PathStatus::Found);
    // The loop makes one file more than the queue holds, with no lookup in between: for a limit of
    // 16384 the names run from 0 to 16384, which is 16385 files with at least one event each.
    for (int i = 0; i <= queued; ++i) WriteBehindItsBack(roots.data().path() / "busy" / std::to_string(i));
    WriteBehindItsBack(roots.data().path() / "quiet/two.txt");  // its event finds the queue full
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "quiet\\two.txt", path), PathStatus::Found);
    // The last file of the busy folder is checked too, as it was made when the queue had already
    // been filled.
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "busy\\" + std::to_string(queued), path), PathStatus::Found);
}
