/*
 * Names, writes and opens checkpoint files. The map and the level part travel as one description
 * string in the metadata: Description builds it, and ParseDescription takes it apart and refuses
 * maps outside the expected places. OpenForLoading fills a PendingLoad from the file's bytes,
 * while the two body writers put the startup or the game state into chunks through a temporary
 * stream. LoadGameTask runs its owner's load on a task and publishes the result for others to
 * read.
 */
#include "core/Checkpoint.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/ByteOrder.h"
#include "base/Log.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/Profile.h"
#include "files/SaveStreamTables.h"
#include "files/SavedGame.h"
#include "foundation/scStream.h"
#include "actors/Actor.h"
#include "objects/ControllableObject.h"
#include "scene/Mesh.h"
#include "script/GameParams.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"
#include "world/WorldResourceLoader.h"

namespace tvk::checkpoint {

namespace {

constexpr const char* kNoProfileDirectory = "save";
constexpr size_t kMetadataTextCapacity = 1024;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A path that stays under the data root: no leading separator, no drive, no "..".
bool IsRelativeInside(const std::string& path)
{
    if (path.empty() || IsSeparator(path[0])) return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    // Two dots are refused wherever they stand, so even "maps\a..b" fails.
    return path.find("..") == std::string::npos;
}

bool IsUnderMaps(const std::string& path)
{
    // Needs at least one character after the separator: "maps\" has five and is refused, "maps\a"
    // passes. The case of "maps" does not matter.
    return path.size() > 5 && strncasecmp(path.c_str(), "maps", 4) == 0 && IsSeparator(path[4]);
}

bool IsListedMap(const std::string& path)
{
    const WorldResourceLoader* loader = WorldResourceLoader::GetInstance();
    // Without a loader no map is listed, so only names under the maps folder are accepted.
    if (!loader) return false;
    if (loader->GetMapTitleFromFileName(path.c_str())) return true;
    // The title may be listed without the extension, so "level.xml" is tried again as "level".
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && loader->GetMapTitleFromFileName(path.substr(0, dot).c_str());
}

}  // namespace

// Works without a game core or rules too: the directory falls back to the fixed one and the suffix
// to an empty string.
std::string FilePath()
{
    GameDependentIface* rules = GameCore::gdiface;
    const char* suffix = rules ? rules->GetCheckpointFileNameSufix(-1) : "";
    ProfileManager* profiles = g_game_core ? g_game_core->GetProfileManager() : nullptr;
    const char* directory = profiles ? profiles->GetProfileDirectory() : kNoProfileDirectory;
    return CheckpointFileName(directory ? directory : kNoProfileDirectory, suffix);
}

// The part should be 0 to 9, because ParseDescription reads a single digit: "_part12" would not be
// recognised. Text too long for the buffer is cut.
std::string Description(const char* map, int part)
{
    char text[kMaxDescription + 16];
    std::snprintf(text, sizeof text, "%s%s%d", map ? map : "", kPartSuffix, part);
    return text;
}

// Splits "maps\a_part2" into "maps\a" and 2. The outputs are written only after every check has
// passed.
bool ParseDescription(const char* text, std::string& map, int& part)
{
    if (!text) return false;
    const size_t length = std::strlen(text);
    // Shorter than "_partN" or longer than the record's map file holds: nothing to load.
    if (length <= kPartSuffixLength || length > kMaxDescription) return false;
    const char digit = text[length - 1];
    if (!std::isdigit(static_cast<unsigned char>(digit))) return false;
    if (std::strncmp(text + length - kPartSuffixLength, kPartSuffix, kPartSuffixLength - 1) != 0) return false;
    std::string name(text, length - kPartSuffixLength);
    if (!IsRelativeInside(name) || !(IsUnderMaps(name) || IsListedMap(name))) return false;
    map = std::move(name);
    part = digit - '0';
    return true;
}

GameSessionID SessionID()
{
    GameSessionID id;
    // Stored byte by byte in little-endian order, so the identifier is the same on any host.
    StoreLE32(id.bytes, kSessionWord0);
    StoreLE32(id.bytes + 4, kSessionWord1);
    return id;
}

// Bytes that cannot be opened as a save give kStorageError; missing metadata or a description that
// is refused gives kRetry. The output is filled only on the way to kLoaded, and it then owns the
// save.
int OpenForLoading(const char* path, const void* bytes, uint32_t size, PendingLoad& out)
{
    auto save = std::make_unique<SavedGame>();
    save->SetFileName(path);
    save->SetTitle(kTitle);
    if (save->InitializeForReading(bytes, size) != SavedGame::RESULT_OK) return kStorageError;
    char text[kMetadataTextCapacity];
    uint8_t flags = 0;
    if (!save->OpenChunk(kMetadataChunk) || !save->ReadMetadata(text, int(sizeof text), &flags, nullptr, nullptr, nullptr))
        return kRetry;
    save->CloseChunk();
    if (!ParseDescription(text, out.map_file, out.level_part)) return kRetry;
    out.weapon_screen = (flags & kFlagWeaponScreen) != 0;
    out.startup = (flags & kFlagStartup) != 0;
    out.save = std::move(save);
    return kLoaded;
}

bool WriteStartupBody(SavedGame& save, bool save_inventory)
{
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kStateBufferSize);
    scStream stream;
    stream.Initialize(buffer.get(), int(kStateBufferSize), 0);
    const uint8_t inventory = save_inventory ? 1 : 0;
    // This byte tells a reader whether an InventoryGlobalState chunk follows, so it is written in
    // both cases.
    if (!save.SaveChunk("Inventory", &inventory, 1)) return false;
    if (save_inventory) {
        if (!wsInventory::GetTransferState().Save(&stream)) return false;
        if (!save.SaveChunk("InventoryGlobalState", stream.GetData(), int(stream.GetDataSize()))) return false;
    }
    return SaveStreamTables(save, stream);
}

bool WriteGameBody(SavedGame& save, World& world, GameParams* params)
{
    // The stream is written from its start and only its written bytes are kept: clearing its
    // 256 KB first would be most of the cost of a small level's image.
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kStateBufferSize);
    scStream stream;
    stream.Initialize(buffer.get(), int(kStateBufferSize), 0);
    if (!world.SaveState(save, stream)) return false;
    // The world used the stream for its own chunks; rewinding keeps that data out of the "Game"
    // chunk, which holds the CRC first and then the parameters, if there are any.
    stream.Reset(0);
    if (!stream.WriteDWord(world.GetDataCRC())) return false;
    if (params && !params->SaveState(stream)) return false;
    return save.SaveChunk("Game", stream.GetData(), int(stream.GetDataSize()));
}

void LogPlayerPlace(const World& world, const char* when)
{
    const ControllableObject* player = world.GetPlayerActor(0);
    // Without a player nothing is logged, not even the moving bodies below.
    if (!player) return;
    const VECTOR3& at = player->GetPosition();
    LOG("checkpoint: %s, the player stands at %.3f %.3f %.3f", when, double(at.x), double(at.y), double(at.z));
    const auto* actor = dynamic_cast<const Actor*>(player);
    const wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
    // The reserve is counted by bullet name, so a weapon without one shows 0.
    if (wsWeapon* weapon = inventory ? inventory->GetActiveWeapon() : nullptr) {
        const char* bullet = weapon->GetBulletName();
        LOG("checkpoint: %s, the player's \"%s\" holds %d rounds and %d in reserve", when,
            weapon->GetItemName() ? weapon->GetItemName() : "", int(weapon->GetRemainingBullets(0)),
            bullet ? int(inventory->GetBulletCount(bullet)) : 0);
    }
    // The bodies physics moves about: a restored level puts them back where they lay.
    for (BaseObject* object : world.GetObjectList()) {
        const auto* mesh = object && object->GetType() == OT_MESH ? dynamic_cast<const Mesh*>(object) : nullptr;
        if (!mesh || mesh->GetMotion() != Mesh::M_DYNAMIC) continue;
        const VECTOR3& lies = mesh->GetPosition();
        LOG("checkpoint: %s, \"%s\" lies at %.3f %.3f %.3f", when, mesh->GetName() ? mesh->GetName() : "",
            double(lies.x), double(lies.y), double(lies.z));
    }
}

}  // namespace tvk::checkpoint

// Waits here because the task body uses this class's members, which are gone by the time the base
// destructor runs.
LoadGameTask::~LoadGameTask() { WaitForThreadRelease(); }

uint32_t LoadGameTask::TaskBody()
{
    // The release order lets a thread that reads the result with acquire also see what the load
    // wrote before it. Without an owner the result is kRetry; the returned 0 says nothing about
    // success.
    m_result.store(m_owner ? m_owner->LoadCheckpointTask() : tvk::checkpoint::kRetry, std::memory_order_release);
    return 0;
}
