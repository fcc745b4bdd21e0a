#include <gtest/gtest.h>

#include <filesystem>

#include "platform/PathResolver.h"
#include "support/FileRoots.h"

using tvk::platform::PathResolver;
using tvk::platform::PathRoot;
using tvk::platform::PathStatus;

namespace {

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
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps/TEST//./a.def", path), PathStatus::Found);
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps\\other\\..\\test\\A.def", path), PathStatus::Found);
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps\\test\\b.def", path), PathStatus::Missing);
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "maps\\test\\a.def\\x", path), PathStatus::Missing);
}

TEST(PathResolver, AnEntryOfTheExactCaseWinsOverOtherCaseVariants)
{
    tvk::test::FileRoots roots;
    roots.data().write("Data/File.txt", "upper");
    roots.data().write("Data/file.txt", "lower");
    std::string path;
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "data\\file.txt", path), PathStatus::Found);
    EXPECT_EQ(Relative(roots.data(), path), "Data/file.txt");
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "DATA\\File.txt", path), PathStatus::Found);
    EXPECT_EQ(Relative(roots.data(), path), "Data/File.txt");
}

TEST(PathResolver, NamesThatLeaveTheirRootAreRefused)
{
    tvk::test::FileRoots roots;
    roots.data().write("a/b.txt", "x");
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
        if (c.expected == PathStatus::Refused) {
            EXPECT_EQ(PathResolver::ResolveForWrite(c.name, path), c.expected) << c.name;
        }
    }
}

TEST(PathResolver, DrivePrefixesAreStrippedOnlyForTheGivenLetters)
{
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
    EXPECT_STREQ(PathResolver::StripDrivePrefix("H:\\x.txt", "ST"), "H:\\x.txt");
}

TEST(PathResolver, ReadsPreferTheUserRootAndWritesGoThere)
{
    tvk::test::FileRoots roots;
    roots.data().write("config/settings.def", "data");
    std::string path;
    ASSERT_EQ(PathResolver::ResolveForRead("Config\\settings.def", path), PathStatus::Found);
    EXPECT_EQ(path.rfind(roots.data().path().string(), 0), 0u);

    // The user root has no folder "config" yet, so a write there needs its folders first.
    EXPECT_EQ(PathResolver::ResolveForWrite("Config\\settings.def", path), PathStatus::Missing);
    ASSERT_TRUE(PathResolver::CreateDirectories("Config"));
    ASSERT_EQ(PathResolver::ResolveForWrite("config\\Settings.def", path), PathStatus::Found);
    EXPECT_EQ(Relative(roots.user(), path), "Config/Settings.def");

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
    ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "dir\\two.txt", path), PathStatus::Missing);
    roots.data().write("dir/two.txt", "2");  // behind the resolver's back
    EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "DIR\\TWO.txt", path), PathStatus::Found);
}

TEST(PathResolver, ListingsMergeBothRootsWithoutRepeats)
{
    tvk::test::FileRoots roots;
    roots.data().write("saves/a.qws", "1");
    roots.data().write("saves/B.qws", "2");
    roots.user().write("saves/b.QWS", "3");
    roots.user().write("saves/c.qws", "4");
    std::vector<tvk::platform::DirectoryEntry> entries;
    ASSERT_TRUE(PathResolver::ListDirectory("Saves", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b.QWS", "c.qws", "a.qws"}));
    EXPECT_FALSE(PathResolver::ListDirectory("nothing", entries));
}
