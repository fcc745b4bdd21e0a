// A game ended while the level's start checkpoint is still being written: the shutdown waits for
// the saved game's writer task before it takes the file layer down, and the file is whole after.
//
// The writer is held in the flush of its file until the test lets it go: once the shutdown has
// reached the stream-capture reader (a shutdown that does not wait), or a second after the shutdown
// began (one that waits never gets there while the write is held).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "GameDependent_Talvek.h"
#include "core/Checkpoint.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "files/SavedGame.h"
#include "support/FileFaults.h"
#include "support/LogCapture.h"
#include "support/YardGame.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStoredLine = "checkpoint.qes\" stored on the writer task (0)";
constexpr const char* kFilesGoLine = "shutdown: stream-capture reader";
constexpr double kHoldSeconds = 60.0;

bool StartCheckpointBeingWritten()
{
    GameStateManager* states = GameStateManager::GetInstance();
    auto* play = states ? dynamic_cast<gsGamePlay_SPBase*>(states->GetState("GameSPBase")) : nullptr;
    return play && play->IsWaitingForSaveComplete();
}

// The index of the first message holding `text`; the count of messages when none does.
size_t MessageIndex(const LogCapture& log, const std::string& text)
{
    const auto& messages = log.messages();
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].text.find(text) != std::string::npos) return i;
    return messages.size();
}

TEST(CheckpointAtShutdown, AGameEndedMidWriteWaitsForTheWriterBeforeTheFilesGo)
{
    LogCapture log;
    GameDependent_Talvek rules;
    YardGame game{rules};
    ASSERT_TRUE(game.Started());
    {
        FileStall stall("checkpoint.qes");
        ASSERT_TRUE(game.RunUntil(StartCheckpointBeingWritten)) << "the level writes its start checkpoint";
        ASSERT_TRUE(stall.WaitHolding(kHoldSeconds)) << "the writer task reaches the file's flush";
        std::thread letting_go([&] {
            while (!log.contains("shutdown: ")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!log.contains(kFilesGoLine) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stall.Release();
        });
        game.End();
        letting_go.join();
    }

    const size_t stored = MessageIndex(log, kStoredLine);
    const size_t files_go = MessageIndex(log, kFilesGoLine);
    ASSERT_LT(files_go, log.messages().size());
    ASSERT_LT(stored, log.messages().size()) << "the write ended";
    EXPECT_LT(stored, files_go) << "the write ends before the files go";
    EXPECT_LT(MessageIndex(log, "checkpoint: stored with result 0 before the game ends"), files_go)
        << "the write's action ends with its result";

    fs::path file;
    for (const auto& entry : fs::recursive_directory_iterator(game.user.path()))
        if (entry.path().filename() == "checkpoint.qes") file = entry.path();
    ASSERT_FALSE(file.empty());
    std::vector<char> bytes(fs::file_size(file));
    std::FILE* in = std::fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    std::fclose(in);
    SavedGame save;
    ASSERT_EQ(save.InitializeForReading(bytes.data(), uint32_t(bytes.size())), SavedGame::RESULT_OK) << "the file is whole";
    EXPECT_TRUE(save.OpenChunk(checkpoint::kMetadataChunk));
}

}  // namespace
}  // namespace tvk::test
