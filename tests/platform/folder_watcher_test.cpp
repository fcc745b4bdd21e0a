/*
 * Runs a folder watcher against real file operations in a temporary directory. The events are
 * drained after each operation, so an expected list holds just what that operation caused. A
 * helper turns events into short strings and checks on the way that they carry the right watch
 * number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FolderWatcher.h"
#include "support/TestSupport.h"

using tvk::platform::FolderWatcher;

namespace {

// The events drained as "name:flags" (g: entry gone, G: folder gone), in order.
std::vector<std::string> DrainedEvents(FolderWatcher& watcher, int watch)
{
    std::vector<FolderWatcher::Event> events;
    watcher.Drain(events);
    std::vector<std::string> out;
    for (const FolderWatcher::Event& e : events) {
        EXPECT_EQ(e.watch, watch) << e.name;
        out.push_back(e.name + ":" + (e.entry_gone ? "g" : "") + (e.folder_gone ? "G" : ""));
    }
    return out;
}

}  // namespace

TEST(FolderWatcher, TellsEntriesMadeMovedAndRemovedThenTheFolderGoing)
{
    tvk::test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "watched";
    std::filesystem::create_directory(folder);
    FolderWatcher watcher;
    const int watch = watcher.Add(folder.string());
    ASSERT_GE(watch, 0);
    EXPECT_TRUE(DrainedEvents(watcher, watch).empty());

    // Creating the file and writing its content come out as one event.
    dir.write("watched/a.txt", "x");
    EXPECT_EQ(DrainedEvents(watcher, watch), (std::vector<std::string>{"a.txt:"}));
    std::filesystem::rename(folder / "a.txt", folder / "b.txt");
    // A move sets entry_gone for both names, so the flag does not prove that a name is absent:
    // b.txt exists at this point.
    EXPECT_EQ(DrainedEvents(watcher, watch), (std::vector<std::string>{"a.txt:g", "b.txt:g"}));
    std::filesystem::remove(folder / "b.txt");
    EXPECT_EQ(DrainedEvents(watcher, watch), (std::vector<std::string>{"b.txt:g"}));
    std::filesystem::remove(folder);
    // Removed: the folder itself goes, and then its watch ends.
    EXPECT_EQ(DrainedEvents(watcher, watch), (std::vector<std::string>{":G", ":G"}));
}

TEST(FolderWatcher, WhatIsNoFolderGetsNoWatch)
{
    tvk::test::TempDir dir;
    dir.write("file.txt", "x");
    FolderWatcher watcher;
    EXPECT_EQ(watcher.Add((dir.path() / "missing").string()), -1);
    EXPECT_EQ(watcher.Add((dir.path() / "file.txt").string()), -1);
    EXPECT_GE(watcher.Add(dir.path().string()), 0);
}
