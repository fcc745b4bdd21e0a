// Checkpoint.h: the checkpoint file of the single-player state and its load task.
//
// A checkpoint is one chunked saved game ("checkpoint<suffix>.qes" in the profile's folder, or
// "save\checkpoint<suffix>.qes" without a profile manager). Its "MetaData" chunk carries the title
// "[<id>] - Checkpoint", the description "<map file>_part<digit>" and two flags (bit 0: the weapon
// selection comes first, bit 1: a startup checkpoint); the body is the world's state and "Game"
// (an ordinary checkpoint), the carried inventory with the save stream's tables (a startup
// checkpoint), or nothing (a startup checkpoint that opens the weapon selection).
//
// The description is the only thing of the file that picks what is loaded next, and the file is
// the user's: it names a map only when it ends in "_part" and one digit, holds 6 to 265
// characters, is no absolute path, has no ".." and names a map of the map list or one under
// "maps". Anything else refuses the load.
//
// The load task only reads: it opens the file and its metadata and publishes the pending load
// record (release); the main thread takes it (acquire) once the task has finished and does all
// the bookkeeping (the saved-game action, the level part, the state change).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/Types.h"
#include "foundation/GameSessionID.h"
#include "foundation/Task.h"

class GameParams;
class gsGamePlay_SPBase;
class SavedGame;
class SavedGameFS;
class World;

namespace tvk::checkpoint {

inline constexpr const char* kTitle = "Checkpoint";
inline constexpr const char* kMetadataChunk = "MetaData";
inline constexpr uint8_t kFlagWeaponScreen = 1;
inline constexpr uint8_t kFlagStartup = 2;
inline constexpr uint32_t kSessionWord0 = 0xFFEEFFEEu;
inline constexpr uint32_t kSessionWord1 = 0x0E0E0E0Eu;
// The map file of a pending load: up to 259 characters.
inline constexpr size_t kMaxMapFile = 259;
inline constexpr const char* kPartSuffix = "_part";
inline constexpr size_t kPartSuffixLength = 6;  // "_part" and the digit
inline constexpr size_t kMaxDescription = kMaxMapFile + kPartSuffixLength;
// The save stream of one checkpoint body.
inline constexpr uint32_t kStateBufferSize = 0x40000;
inline constexpr int32_t kLoadTaskStack = 0x80000;

// Task results.
inline constexpr int kLoaded = 0;
inline constexpr int kRetry = 1;
inline constexpr int kStorageError = -1;

// The file of the checkpoint (profile folder, or "save" without a profile manager).
std::string FilePath();
// "<map>_part<part>".
std::string Description(const char* map, int part);
// The map and level part a description names, under the rule above; false refuses it.
bool ParseDescription(const char* text, std::string& map, int& part);
// The session identifier every checkpoint records.
GameSessionID SessionID();

// What the load task found: the map, the open saved game and the flags.
struct PendingLoad {
    std::string map_file;
    std::unique_ptr<SavedGame> save;
    SavedGameFS* fs = nullptr;
    bool weapon_screen = false;
    bool startup = false;
    int level_part = 0;
};

// Opens the checkpoint file's bytes (null: the file itself) and reads its metadata into `out`:
// kLoaded; kStorageError when the file cannot be read whole (missing, damaged, cut short); kRetry
// when its metadata or description is refused. Nothing is kept open on failure.
int OpenForLoading(const char* path, const void* bytes, uint32_t size, PendingLoad& out);

// The bodies. A startup checkpoint: "Inventory", "InventoryGlobalState" (with the inventory),
// "Strings", "Flags". An ordinary one: the world's chunks, then "Game" (the world's data CRC and
// the game parameters' state). False at the first failed chunk.
bool WriteStartupBody(SavedGame& save, bool save_inventory);
bool WriteGameBody(SavedGame& save, World& world, GameParams* params);

// Logs where the world's first local player stands, his active weapon's rounds, and where the
// dynamic meshes lie (`when` says which moment), so that a run's log shows a checkpoint bringing
// the level back as it was.
void LogPlayerPlace(const World& world, const char* when);

}  // namespace tvk::checkpoint

// Reads the checkpoint for its state on its own thread (the state's LoadCheckpointTask).
class LoadGameTask : public Task {
public:
    explicit LoadGameTask(gsGamePlay_SPBase* owner) : m_owner(owner) {}
    // Waits for the body: it calls into the owner.
    ~LoadGameTask() override;
    uint32_t TaskBody() override;
    int GetResult() const { return m_result.load(std::memory_order_acquire); }

private:
    gsGamePlay_SPBase* m_owner;
    std::atomic<int> m_result{0};
};
