// The file layer keeps its shared state (open handles, the read cache, the archive tree and its
// handle cache, the listing cache) consistent when several threads read at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "files/FileObject.h"
#include "foundation/MTL.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"

using tvk::test::PatternBytes;

TEST(FileLayerThreads, ConcurrentReadersOfLooseFilesAndMembersGetTheirOwnBytes)
{
    tvk::test::FileRoots roots;
    constexpr int kFiles = 8;
    std::vector<std::vector<uint8_t>> contents;
    std::vector<tvk::test::ArchiveMember> members;
    for (int i = 0; i < kFiles; ++i) {
        contents.push_back(PatternBytes(40000 + 1000 * size_t(i), uint32_t(i), i % 2 == 0));
        members.push_back({"m\\" + std::to_string(i) + ".bin", contents.back(), i % 2 == 0});
        roots.data().write("loose/" + std::to_string(i) + ".bin", contents.back());
    }
    roots.data().write("01.tvk", tvk::test::BuildArchive(members));
    ASSERT_EQ(FileObject::AddFileLibrary("01.tvk", 0), 1);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> buffer;
            for (int round = 0; round < 20; ++round) {
                int i = (t + round) % kFiles;
                for (std::string name : {"m\\" + std::to_string(i) + ".bin", "LOOSE/" + std::to_string(i) + ".bin"}) {
                    FileObject file(name.c_str(), FOM_READ);
                    buffer.assign(file.GetFileSize(), 0);
                    uint32_t at = 0;
                    for (int n; at < buffer.size() && (n = file.Read(buffer.data() + at, 7000)) > 0;) at += uint32_t(n);
                    if (buffer != contents[size_t(i)]) ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// The loader's I/O thread sets the game mode's allowed thread while every other thread's opens
// read it: an open on another thread is refused, the allowed thread's open goes through, and
// nothing is torn in between.
TEST(FileLayerThreads, TheAllowedThreadChangesWhileOtherThreadsOpenFiles)
{
    tvk::test::FileRoots roots;
    roots.data().write("a.txt", std::string("a"));
    FileObject::SetLogForbiddenOpen(false);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) FileObject("a.txt", FOM_READ);
    });
    int opened_here = 0;
    for (int round = 0; round < 2000; ++round) {
        FileObject::SetGameMode(true);
        FileObject::SetAllowedThreadID(MTL::GetCurrentThreadId());
        opened_here += FileObject("a.txt", FOM_READ).IsValid() ? 1 : 0;
        FileObject::SetAllowedThreadID(0);
        FileObject::SetGameMode(false);
    }
    stop = true;
    other.join();
    EXPECT_EQ(opened_here, 2000);
    FileObject::SetLogForbiddenOpen(true);
}
