// A checkpoint of the demo woods written against a plain serialisation of the same state.
//   checkpoint/woods   the woods played in this process (the title's rules, the demo data of the
//                      build, a user root of its own) until its world has stepped a second. Ours:
//                      a single-player checkpoint's whole write: the saved game's image with its
//                      "MetaData" chunk, the world's checkpoint chunks and "Game"
//                      (`checkpoint::WriteGameBody`), the signature, and the saved game's writer
//                      task storing the file (a temporary file, its flush, the rename), waited for.
//                      The peer: the same objects' and subsystems' save states written one after
//                      another into one stream buffer, and that buffer stored the same safe way
//                      with plain system calls. The aim: within 1.5 times the peer's time (0.67).
// Each side plays its own woods and ends it; after its iterations each shows that it wrote what
// it should (ours a file that reads back whole, the peer a file of the buffer's size).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "GameDependent_Talvek.h"
#include "core/Checkpoint.h"
#include "core/GameCore.h"
#include "core/WorldTasks.h"
#include "files/SavedGame.h"
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "objects/GeometricObject.h"
#include "script/GameParams.h"
#include "script/GlobalState.h"
#include "script/luaScriptManager.h"
#include "support/YardGame.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace checkpoint_bench {

constexpr const char* kWoods = "maps\\demo\\woods.qew";
constexpr uint32_t kPlayedFrames = 30;
// Room for the whole state at once (each of the checkpoint's chunks has 256 KB of its own).
constexpr uint32_t kStateBuffer = 8u << 20;
constexpr const char* kOursFile = "bench_checkpoint.qes";
constexpr const char* kPeerFile = "bench_checkpoint.bin";

// The woods, played in this process.
struct PlayedWoods {
    GameDependent_Talvek rules;
    tvk::test::YardGame game{rules, tvk::test::YardGame::Window::kSmallUnderSanitizers, kWoods};

    // The world once played; null (the case skipped with the reason) when it could not be.
    World* Played(benchmark::State& state)
    {
        const bool played = game.Started() && game.RunUntil([] {
            return !tvk::WorldTaskRunning() && g_world && g_world->GetFrameCount() >= kPlayedFrames;
        });
        if (!played) state.SkipWithError("the woods could not be played (is the demo data built?)");
        return played ? g_world : nullptr;
    }
};

bool WriteCheckpoint(World& world)
{
    SavedGame save;
    save.SetFileName(kOursFile);
    save.SetTitle(tvk::checkpoint::kTitle);
    if (save.InitializeForWriting() != SavedGame::RESULT_OK || !save.CreateChunk(tvk::checkpoint::kMetadataChunk) ||
        !save.WriteMetadata(tvk::checkpoint::kTitle, "maps\\demo\\woods.qew_part0", 0, SavedGame::SAVE_ORDINARY,
                            tvk::checkpoint::SessionID(), 1) ||
        !save.CloseChunk() || !tvk::checkpoint::WriteGameBody(save, world, g_game_core ? g_game_core->GetGameParams() : nullptr) ||
        save.Finalize() != SavedGame::RESULT_OK || save.Write() != SavedGame::RESULT_OK)
        return false;
    save.FinishStoring();
    int result = SavedGame::RESULT_FAILED;
    return save.SaveCompleted(&result) && result == SavedGame::RESULT_OK;
}

void OursCheckpoint(benchmark::State& state)
{
    PlayedWoods woods;
    World* world = woods.Played(state);
    if (!world) return;
    for (auto _ : state)
        if (!WriteCheckpoint(*world)) state.SkipWithError("the checkpoint was not written");
    std::vector<char> bytes;
    if (std::FILE* in = std::fopen((woods.game.user.path() / kOursFile).c_str(), "rb")) {
        bytes.resize(std::filesystem::file_size(woods.game.user.path() / kOursFile));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    SavedGame back;
    if (back.InitializeForReading(bytes.data(), uint32_t(bytes.size())) != SavedGame::RESULT_OK || !back.OpenChunk("AI"))
        state.SkipWithError("the checkpoint does not read back whole");
    state.counters["bytes"] = double(bytes.size());
}

// The same state one save after another into one stream: the saved objects (as the world picks
// them), the world's own block and every subsystem's, then the map's identity and the game
// parameters.
bool PlainState(World& world, scStream& stream)
{
    stream.Reset(0);
    using tvk::WorldStateChunk;
    const auto subsystem = [&](WorldStateChunk chunk) {
        bool ok = true;
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { ok = ok && seam.SaveChunkState(chunk, stream); });
        return ok;
    };
    bool ok = subsystem(WorldStateChunk::StaticObjects);
    for (BaseObject* object : world.GetObjectList())
        ok = ok && (!object->ShouldSave() || object->SaveState(stream));
    for (BaseObject* object : world.GetAdvanceList())
        ok = ok && (object->IsInWorld() || !object->ShouldSave() || object->SaveState(stream));
    GlobalState* global = GlobalState::getInstance();
    luaScriptManager* scripts = luaScriptManager::getInstance();
    GameParams* params = g_game_core ? g_game_core->GetGameParams() : nullptr;
    return ok && world.SaveState(stream) && (!global || global->SaveState(stream)) &&
           subsystem(WorldStateChunk::DialogSystem) && subsystem(WorldStateChunk::GameObjectives) &&
           tvk::GameFlowSeam::Get().SaveRulesState(stream) && subsystem(WorldStateChunk::PlayerData) &&
           subsystem(WorldStateChunk::AI) && (!scripts || scripts->SaveState(stream)) &&
           GeometricObject::SaveMaterialReplacementList(stream) && subsystem(WorldStateChunk::TalkAnimDestroy) &&
           stream.WriteDWord(world.GetDataCRC()) && (!params || params->SaveState(stream));
}

// A temporary file beside the target, written, flushed and renamed over it.
bool StoreFile(const std::filesystem::path& target, const uint8_t* data, size_t size)
{
    const std::string temporary = target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, data, size) == ssize_t(size) && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && written && ::rename(temporary.c_str(), target.c_str()) == 0;
}

void PeerCheckpoint(benchmark::State& state)
{
    PlayedWoods woods;
    World* world = woods.Played(state);
    if (!world) return;
    const std::filesystem::path target = woods.game.user.path() / kPeerFile;
    auto buffer = std::make_unique<uint8_t[]>(kStateBuffer);
    scStream stream;
    stream.Initialize(buffer.get(), int(kStateBuffer), 0);
    for (auto _ : state)
        if (!PlainState(*world, stream) || !StoreFile(target, stream.GetData(), stream.GetDataSize()))
            state.SkipWithError("the plain state was not written");
    if (std::filesystem::file_size(target) != stream.GetDataSize()) state.SkipWithError("the file is not the buffer");
    state.counters["bytes"] = double(stream.GetDataSize());
}

BENCHMARK(OursCheckpoint)->Name("ours:checkpoint/woods")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerCheckpoint)->Name("peer:checkpoint/woods")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("checkpoint/woods", 0.67);  // within 1.5x of the plain buffer and file write

}  // namespace checkpoint_bench
