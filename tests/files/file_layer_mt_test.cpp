// The file layer keeps its shared state (open handles, the read cache, the archive tree and its
// handle cache, the listing cache) consistent when several threads read at once, and writers in
// one folder keep out of each other's way.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/FileObject.h"
#include "files/pc/FileIO.h"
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

// Every replacing write removes the temporary files that dead writes left in its folder: the
// temporary files of the writes still running beside it stay, so every write lands whole.
TEST(FileLayerThreads, WritersInOneFolderNeverRemoveEachOthersTemporaryFiles)
{
    tvk::test::FileRoots roots;
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    ASSERT_TRUE(FileIO::CreateDirectories("shared"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<uint8_t> bytes = PatternBytes(3000 + size_t(round), uint32_t(t * kRounds + round), false);
                std::string name = "shared\\" + std::to_string(t) + ".dat";
                void* handle = FileIO::OpenFile(name.c_str(), 1, 1);
                uint32_t written = 0;
                bool ok = handle != INVALID_FILE_HANDLE &&
                          FileIO::WriteFile(handle, bytes.data(), uint32_t(bytes.size()), &written);
                ok = FileIO::CloseFile(handle) && ok;
                if (!ok || tvk::test::ReadWholeFile(roots.user().path() / "shared" / (std::to_string(t) + ".dat")) != bytes)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(roots.user().path() / "shared")) ++entries;
    EXPECT_EQ(entries, size_t(kThreads)) << "no temporary file is left";
}
