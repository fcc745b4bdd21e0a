#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PathResolver.h"
#include "support/FileRoots.h"

using tvk::platform::PathResolver;
using tvk::platform::PathRoot;
using tvk::platform::PathStatus;

namespace {

constexpr int kResolverThreads = 4;
constexpr int kFilesPerResolverThread = 40;

}  // namespace

// Threads make and remove files in one cached folder behind the resolver's back (plain streams,
// no DirectoryChanged) and look each up right after: every thread sees its own change, whichever
// thread took the watch's news or read the listing again. With folders watched a removed file is
// missing at once; checked by time stamp, a name made and then looked up is found.
TEST(PathResolverThreads, FilesMadeBehindItsBackAreFoundByTheThreadThatMadeThem)
{
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "folders watched" : "folders checked by time stamp");
        tvk::test::FileRoots roots;
        tvk::test::FolderWatching mode(watched);
        roots.data().write("shared/base.txt", "b");
        std::string path;
        ASSERT_EQ(PathResolver::ResolveIn(PathRoot::Data, "shared\\base.txt", path), PathStatus::Found);
        std::atomic<int> not_found{0}, still_found{0}, wrong_missing{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kResolverThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kFilesPerResolverThread; ++i) {
                    const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i) + ".txt";
                    const std::filesystem::path file = roots.data().path() / "shared" / name;
                    std::ofstream(file) << "x";
                    std::string found;
                    if (PathResolver::ResolveIn(PathRoot::Data, "SHARED\\" + name, found) != PathStatus::Found)
                        ++not_found;
                    if (PathResolver::ResolveForRead("shared\\never.txt", found) != PathStatus::Missing)
                        ++wrong_missing;
                    std::filesystem::remove(file);
                    if (watched && PathResolver::ResolveIn(PathRoot::Data, "shared\\" + name, found) != PathStatus::Missing)
                        ++still_found;
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(not_found.load(), 0);
        EXPECT_EQ(still_found.load(), 0);
        EXPECT_EQ(wrong_missing.load(), 0);
        EXPECT_EQ(PathResolver::ResolveIn(PathRoot::Data, "shared\\BASE.txt", path), PathStatus::Found);
    }
}
