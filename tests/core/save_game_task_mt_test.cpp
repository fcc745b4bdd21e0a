// Storing a saved game on its own task, and the answer that reaches the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::FileFaults;
using tvk::test::FileStep;

bool Prepare(SavedGame& save, const char* name)
{
    save.SetFileName(name);
    const uint8_t data[3] = {1, 2, 3};
    return save.InitializeForWriting() == 0 && save.SaveChunk("Data", data, 3) && save.Finalize() == 0;
}

int WaitForResult(SavedGame& save)
{
    int result = 99;
    for (int i = 0; i < 5000 && !save.SaveCompleted(&result); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
}

TEST(SaveGameTask, WritesTheImageAndReportsTheResult)
{
    tvk::test::FileRoots roots;
    SavedGame save;
    ASSERT_TRUE(Prepare(save, "slot.qes"));
    ASSERT_EQ(save.Write(), 0);
    EXPECT_EQ(WaitForResult(save), 0);
    uint32_t length = 0;
    const uint8_t* image = save.GetRWF()->getBuffer(length);
    EXPECT_EQ(tvk::test::ReadWholeFile(roots.user().path() / "slot.qes"), std::vector<uint8_t>(image, image + length));
    int result = 5;
    EXPECT_TRUE(save.SaveCompleted(&result)) << "nothing left to wait for";
    EXPECT_EQ(result, -1) << "and nothing stored by it";
}

TEST(SaveGameTask, NothingToWriteIsNoSuccess)
{
    SavedGame save;
    EXPECT_EQ(save.Write(), -1);
    int result = 0;
    EXPECT_TRUE(save.SaveCompleted(&result));
    EXPECT_EQ(result, -1);
}

TEST(SaveGameTask, AFailedWriteReachesTheCallerAndKeepsTheOldFile)
{
    tvk::test::FileRoots roots;
    roots.user().write("slot.qes", "old");
    for (FileStep step : {FileStep::Open, FileStep::Write, FileStep::Flush, FileStep::Rename}) {
        SavedGame save;
        ASSERT_TRUE(Prepare(save, "slot.qes"));
        FileFaults faults(step);
        ASSERT_EQ(save.Write(), 0);
        EXPECT_EQ(WaitForResult(save), -1) << tvk::test::FileStepName(step);
        EXPECT_EQ(tvk::test::ReadWholeFile(roots.user().path() / "slot.qes"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    // A directory in the file's place cannot be replaced.
    std::filesystem::create_directories(roots.user().path() / "taken.qes" / "inside");
    SavedGame save;
    ASSERT_TRUE(Prepare(save, "taken.qes"));
    ASSERT_EQ(save.Write(), 0);
    EXPECT_EQ(WaitForResult(save), -1);
}

TEST(SaveGameTask, TheImageIsNotChangedWhileItIsStoredAndANewImageWaitsForTheStore)
{
    tvk::test::FileRoots roots;
    SavedGame save;
    save.SetFileName("big.qes");
    // A large image, so that storing it takes a while.
    const std::vector<uint8_t> data(300000, 0x5A);
    ASSERT_EQ(save.InitializeForWriting(), 0);
    ASSERT_TRUE(save.SaveChunk("Data", data.data(), int(data.size())));
    ASSERT_EQ(save.Finalize(), 0);
    uint32_t length = 0;
    const uint8_t* image = save.GetRWF()->getBuffer(length);
    const std::vector<uint8_t> stored(image, image + length);

    ASSERT_EQ(save.Write(), 0);
    // Writing on while the task stores the image is refused; once the store has ended it can no
    // longer reach the file.
    const uint8_t more[4] = {9, 9, 9, 9};
    if (save.CreateChunk("More")) {
        save.WriteArray(more, 4);
        save.CloseChunk();
        save.Finalize();
    }
    // A new image waits for the store, whose result is still reported once.
    ASSERT_EQ(save.InitializeForWriting(), 0);
    int result = 5;
    EXPECT_TRUE(save.SaveCompleted(&result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(save.SaveCompleted(&result));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(tvk::test::ReadWholeFile(roots.user().path() / "big.qes"), stored);
}

// The writer thread outlives each write: saves in turn are each stored and answered through it,
// a failing store between them included. (An image holds the one global buffer, so saves of the
// process are written one after another.)
TEST(SaveGameTask, SavesInTurnAreEachStoredAndAnswered)
{
    tvk::test::FileRoots roots;
    std::filesystem::create_directories(roots.user().path() / "taken.qes" / "inside");
    const char* names[] = {"a.qes", "taken.qes", "b.qes", "a.qes"};
    for (int round = 0; round < 2; ++round) {
        for (const char* name : names) {
            const bool taken = std::string(name) == "taken.qes";
            SavedGame save;
            ASSERT_TRUE(Prepare(save, name));
            ASSERT_EQ(save.Write(), 0) << name;
            if (round == 1) save.FinishStoring();
            EXPECT_EQ(WaitForResult(save), taken ? -1 : 0) << name << " round " << round;
            if (taken) continue;
            uint32_t length = 0;
            const uint8_t* image = save.GetRWF()->getBuffer(length);
            EXPECT_EQ(tvk::test::ReadWholeFile(roots.user().path() / name), std::vector<uint8_t>(image, image + length));
        }
    }
}

TEST(SaveGameTask, DeletingASaveWaitsForItsTask)
{
    tvk::test::FileRoots roots;
    {
        SavedGame save;
        ASSERT_TRUE(Prepare(save, "quick.qes"));
        ASSERT_EQ(save.Write(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(roots.user().path() / "quick.qes"));
}

}  // namespace
