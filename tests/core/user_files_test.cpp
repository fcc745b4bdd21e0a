/*
 * Runs the user-file functions against a scratch user root and checks each outcome twice where it
 * can: by the function's answer and by what is on disk. Names go in with backslashes and mixed
 * letter case, while the checks build the real path under the root. The tests cover whole reads
 * and writes, writes that fail at a chosen step, removal, and the numbered names under which a
 * file is kept aside. The last test builds up one folder step by step, so its blocks depend on the
 * copies left by those before them.
 */
#include "core/pc/UserFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::FileFaults;
using tvk::test::FileStep;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each one starts with its own roots and no
// files from another.
class UserFilesTest : public ::testing::Test {
protected:
    fs::path Path(const char* name) const { return m_roots.user().path() / name; }
    // Counts files and folders directly inside the folder, without descending, so a leftover
    // temporary file would raise the number.
    size_t EntriesIn(const fs::path& folder) const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
        return count;
    }
    tvk::test::FileRoots m_roots;
};

TEST_F(UserFilesTest, ReplacingWriteAndWholeReadRoundTrip)
{
    ASSERT_TRUE(tvk::MakeUserDirectory("Dir\\Sub"));
    // The folder was made as "Dir\Sub"; writing in lower case and reading in upper case must both
    // reach it.
    ASSERT_TRUE(tvk::WriteUserFile("dir\\sub\\a.dat", "hello", 5));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tvk::ReadUserFile("DIR\\SUB\\A.DAT", bytes, 100));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    // The last argument caps the size: "hello" has 5 bytes, so a limit of 4 refuses the read
    // instead of cutting it short.
    EXPECT_FALSE(tvk::ReadUserFile("dir\\sub\\a.dat", bytes, 4)) << "larger than the limit";
    EXPECT_FALSE(tvk::ReadUserFile("dir\\sub\\missing.dat", bytes, 100));
}

TEST_F(UserFilesTest, AFailureAtEveryStepIsReportedAndKeepsTheOldFile)
{
    ASSERT_TRUE(tvk::WriteUserFile("keep.dat", "old", 3));
    for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Flush, FileStep::Rename}) {
        // The fault lasts for one pass of the loop, so each step fails alone and the file is still
        // the first "old" one every time.
        FileFaults faults(step);
        EXPECT_FALSE(tvk::WriteUserFile("keep.dat", "new contents", 12)) << FileStepName(step);
        // Shows that the fault was really hit; otherwise the write could have failed for another
        // reason.
        EXPECT_GE(faults.failures(), 1) << FileStepName(step);
        EXPECT_EQ(tvk::test::ReadWholeFile(Path("keep.dat")), (std::vector<uint8_t>{'o', 'l', 'd'}))
            << FileStepName(step);
        EXPECT_EQ(EntriesIn(m_roots.user().path()), 1u) << "no temporary file stays after " << FileStepName(step);
    }
}

TEST_F(UserFilesTest, DeletingRemovingAndKeepingAside)
{
    ASSERT_TRUE(tvk::MakeUserDirectory("p"));
    ASSERT_TRUE(tvk::WriteUserFile("p\\x.dat", "1", 1));
    EXPECT_FALSE(tvk::RemoveUserDirectory("p")) << "not empty";
    ASSERT_TRUE(tvk::SetUserFileAside("p\\x.dat", tvk::kDamagedSuffix));
    EXPECT_FALSE(fs::exists(Path("p/x.dat")));
    EXPECT_TRUE(fs::exists(Path("p/x.dat.damaged")));
    EXPECT_TRUE(tvk::DeleteUserFile("p\\x.dat.damaged"));
    EXPECT_FALSE(tvk::DeleteUserFile("p\\x.dat.damaged"));
    EXPECT_TRUE(tvk::RemoveUserDirectory("p"));
    EXPECT_FALSE(tvk::UserDirectoryExists("p"));
    EXPECT_FALSE(tvk::DeleteUserFile("..\\outside.dat"));
}

TEST_F(UserFilesTest, KeepingAsideNeverReplacesAnEarlierCopyOrAFolder)
{
    const auto Text = [](const fs::path& path) {
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    ASSERT_TRUE(tvk::MakeUserDirectory("p"));
    ASSERT_TRUE(tvk::WriteUserFile("p\\x.dat", "first", 5));
    ASSERT_TRUE(tvk::SetUserFileAside("p\\x.dat", tvk::kDamagedSuffix));
    ASSERT_TRUE(tvk::WriteUserFile("p\\x.dat", "second", 6));
    ASSERT_TRUE(tvk::SetUserFileAside("p\\x.dat", tvk::kDamagedSuffix));
    // The first copy gets the bare suffix and later ones add a number, starting at 1.
    EXPECT_EQ(Text(Path("p/x.dat.damaged")), "first") << "an earlier copy was replaced";
    EXPECT_EQ(Text(Path("p/x.dat.damaged.1")), "second");

    // A folder (empty or not) where the next copy would go stays as it is, under any case.
    ASSERT_TRUE(tvk::MakeUserDirectory("p\\X.DAT.DAMAGED.2\\inner"));
    ASSERT_TRUE(tvk::MakeUserDirectory("p\\x.dat.damaged.3"));
    ASSERT_TRUE(tvk::WriteUserFile("p\\x.dat", "third", 5));
    ASSERT_TRUE(tvk::SetUserFileAside("p\\x.dat", tvk::kDamagedSuffix));
    EXPECT_TRUE(fs::is_directory(Path("p/X.DAT.DAMAGED.2/inner")));
    EXPECT_TRUE(fs::is_directory(Path("p/x.dat.damaged.3")));
    // The bare name and .1 are files, .2 is a folder in upper case and .3 an empty folder, so the
    // first free name is .4.
    EXPECT_EQ(Text(Path("p/x.dat.damaged.4")), "third");
    EXPECT_FALSE(fs::exists(Path("p/x.dat")));

    // A folder kept aside skips the taken names too.
    ASSERT_TRUE(tvk::MakeUserDirectory("p\\folder\\inner"));
    ASSERT_TRUE(tvk::MakeUserDirectory("p\\folder.damaged"));
    ASSERT_TRUE(tvk::SetUserFileAside("p\\folder", tvk::kDamagedSuffix));
    EXPECT_TRUE(fs::is_directory(Path("p/folder.damaged.1/inner")));

    // Every name taken: the answer is false and the file stays.
    for (int copy = 5; copy < tvk::kAsideCopies; ++copy)
        ASSERT_TRUE(tvk::WriteUserFile(tvk::AsideName("p\\x.dat", tvk::kDamagedSuffix, copy).c_str(), "old", 3));
    // All names are now in use: the bare one, .1 and .4 from the moves above, .2 and .3 as
    // folders, and the rest from the loop.
    ASSERT_TRUE(tvk::WriteUserFile("p\\x.dat", "last", 4));
    EXPECT_FALSE(tvk::SetUserFileAside("p\\x.dat", tvk::kDamagedSuffix));
    EXPECT_EQ(Text(Path("p/x.dat")), "last");
    EXPECT_EQ(Text(Path("p/x.dat.damaged.99")), "old");

    // Deleting the copies takes every file copy and leaves the folders.
    EXPECT_FALSE(tvk::DeleteUserFilesAside("p\\x.dat", tvk::kDamagedSuffix)) << "folders are not files";
    EXPECT_FALSE(fs::exists(Path("p/x.dat.damaged")));
    EXPECT_FALSE(fs::exists(Path("p/x.dat.damaged.99")));
    EXPECT_TRUE(fs::exists(Path("p/x.dat")));
}

}  // namespace
