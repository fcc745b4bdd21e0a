// World: the objects of a level file, loaded in two phases and saved; the level's script
// sources; the objects' part of the level's initialisation.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/BuildSwitches.h"
#include "foundation/Log.h"
#include "files/FileObject.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/ByteOrder.h"
#include "foundation/StringUtils.h"
#include "objects/BaseObject.h"
#include "script/luaScriptManager.h"
#include "world/World.h"

namespace {

constexpr const char kObjectChunk[] = "Object";
constexpr const char kVersionChunk[] = "Version";
constexpr const char kScriptSourcesChunk[] = "LuaScriptSources";
constexpr const char kSoundBankChunk[] = "SoundBank";
// The resource category of the level's own scripts.
constexpr Resource::Category kLevelCategory = 0;
// The chunk id the level's chunks are written with.
constexpr uint32_t kLevelChunkId = 0;
// Script sources: a name of at most 259 characters, a text of at most 65,535 (with terminators).
constexpr int32_t kScriptNameLimit = 260;
constexpr int32_t kScriptSourceLimit = 65536;

template <class T>
void Reserve(SimpleListDynamic<T, 4, 0>& list, int32_t capacity)
{
    if (list.GetCapacity() < capacity) list.Resize(capacity);
}

// The level file's folder with its trailing separator, relative: a drive prefix "X:" and the
// separator after it are dropped.
std::string LevelFolder(const char* path)
{
    std::string folder = GetSafeString(path);
    if (folder.size() >= 2 && folder[1] == ':') folder.erase(0, folder.size() > 2 && (folder[2] == '\\' || folder[2] == '/') ? 3 : 2);
    const size_t separator = folder.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
}

}  // namespace

namespace tvk {

uint32_t ReadLevelVersion(UChunkFile* file)
{
    uint32_t version = World::DEFAULT_MAP_VERSION;
    if (!file || !file->OpenChunk(kVersionChunk, UChunkFile::kAnyId, COT_NAME)) return version;
    if (!tvk::ReadChunkU32(*file, version)) version = World::DEFAULT_MAP_VERSION;
    file->CloseChunk();
    return version;
}

bool IsLevelScriptName(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

bool WriteLevelVersion(UChunkFile* file, uint32_t version)
{
    if (!file || !file->CreateChunk(kVersionChunk, kLevelChunkId)) return false;
    tvk::WriteChunkU32(*file, version);
    return file->CloseChunk();
}

}  // namespace tvk

int World::Load(UChunkFile* file, uint32_t version, WorldLoadOptions* options)
{
    if (!file) return 0;
    m_map_version = version;
    const bool merge = options && options->first_free_id > 0;
    if (!merge) m_map_path = file->GetFilename();

    SimpleListDynamic<BaseObject*, 4, 0> local_objects;
    SimpleListDynamic<int32_t, 4, 0> ids;
    SimpleListDynamic<BaseObject*, 4, 0>& loaded = options && options->loaded_objects ? *options->loaded_objects : local_objects;
    const int32_t first_new = loaded.GetCount();
    // The lists grow by a few entries at a time: room for every object of the file is made once.
    const int32_t chunks = std::max(file->GetChunkTypeCount(kObjectChunk, UChunkFile::kAnyId), 0);
    Reserve(loaded, first_new + std::max(chunks, LOAD_LIST_RESERVE));
    Reserve(ids, std::max(chunks, LOAD_LIST_RESERVE));
    Reserve(m_objects, m_objects.GetCount() + chunks);

    if (g_is_editor_version) BaseObject::SetLoadingState(true);

    // Phase 1: every object of the file reads its record.
    for (bool more = file->OpenChunk(kObjectChunk, UChunkFile::kAnyId, COT_NAME); more; more = file->OpenNextChunk()) {
        uint32_t type = 0;
        if (!tvk::ReadChunkU32(*file, type)) {
            _LOG(0, 0, 0, "Level '%s': an \"Object\" chunk without its type skipped", file->GetFilename());
            continue;
        }
        if (type == OT_GRASS_COLLECTION && g_is_creating_stream && g_saving_platform == PLATFORM_PS2) continue;
        BaseObject* object = BaseObject::CreateObjectFromType(type);
        if (!object) continue;
        if (object->LoadPhase1(file, version) != 0) {
            delete object;
            continue;
        }
        loaded.Add(object);
        ids.Add(int32_t(object->GetID()));
    }
    file->CloseChunk();

    BaseObject::SetHasValidID(true);

    if (merge) {
        uint32_t smallest = BaseObject::NO_ID;
        for (int32_t i = first_new; i < loaded.GetCount(); ++i)
            if (loaded[i]->GetID() < smallest) smallest = loaded[i]->GetID();
        if (smallest < BaseObject::MAX_VALID_ID) {
            options->first_free_id -= int32_t(smallest);
            for (int32_t i = loaded.GetCount() - 1; i >= first_new; --i) loaded[i]->Reindex(ids, options->first_free_id);
        }
    }

    // Phase 2: links resolved, objects in the world.
    for (int32_t i = first_new; i < loaded.GetCount(); ++i) {
        BaseObject* object = loaded[i];
        if (version <= LAST_VERSION_WITHOUT_WII_BIT) object->SetFlag(WII_EXPORT_FLAG);
        object->LoadPhase2();
        AddObjectToWorld(object, true);
    }

    LoadScriptSources(file, 0);
    if (file->OpenChunk(kSoundBankChunk, UChunkFile::kAnyId, COT_NAME)) file->CloseChunk();

    if (!g_is_editor_version) {
        for (int32_t i = first_new; i < loaded.GetCount();) {
            BaseObject* object = loaded[i];
            if (object->IsForPlatform()) {
                ++i;
                continue;
            }
            // The caller's list must not keep the deleted object.
            loaded.RemoveAt(i);
            DestroyObject(object);
        }
    }

    BaseObject::ResetIDGenerator();
    if (g_is_editor_version) BaseObject::SetLoadingState(false);
    m_data_crc = file->GetDataCRC();
    return 0;
}

int World::LoadScripts(UChunkFile* file, uint32_t, bool, WorldLoadOptions*)
{
    LoadScriptSources(file, 0);
    return 0;
}

void World::LoadScriptSources(UChunkFile* file, int32_t)
{
    if (!file || !file->OpenChunk(kScriptSourcesChunk, UChunkFile::kAnyId, COT_NAME)) return;
    const std::string folder = LevelFolder(file->GetFilename()) + "scripts/";
    bool folder_made = false;
    while (!file->IsArraysFinished()) {
        uint32_t id = 0;
        if (!tvk::ReadChunkU32(*file, id)) break;  // not a triple: the rest cannot be told apart
        const int32_t name_length = file->GetCurrentArrayLength();
        char* raw_name = nullptr;
        if (!file->GetNextString(raw_name)) break;
        std::unique_ptr<char[]> name(raw_name);
        const int32_t source_length = file->GetCurrentArrayLength();
        char* raw_source = nullptr;
        if (!file->GetNextString(raw_source)) break;
        std::unique_ptr<char[]> source(raw_source);

        if (name_length > kScriptNameLimit || source_length > kScriptSourceLimit || !tvk::IsLevelScriptName(name.get())) {
            _LOG(0, 0, 0, "Level '%s': script source of object %d refused (name not a plain file name, or too long)",
                 file->GetFilename(), int32_t(id));
            continue;
        }
        BaseObject* object = GetObjectByID(id);
        if (!object) continue;

        std::string path = folder + name.get() + ".lua";
        if (!folder_made) {
            FileObject::CreatePathRecursive(path.c_str(), true);
            folder_made = true;
        }
        NormalizePath(path.data());
        FileObject out(path.c_str(), FOM_WRITE);
        const uint32_t length = uint32_t(std::strlen(source.get()));
        const bool written = out.IsValid() && out.Write(source.get(), length) == int(length);
        // The file is in place only once it is closed: an object must not name a script that
        // never reached its file.
        if (!out.Close() || !written) {
            _LOG(0, 0, 0, "Level '%s': script source '%s' could not be written", file->GetFilename(), path.c_str());
            continue;
        }
        object->setAuthorityScriptFile(path.c_str());
    }
    file->CloseChunk();
}

int World::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    if (!file || !options) return 0;
    g_saving_platform = uint32_t(options->platform);
    LOG("### Saving engine world...");
    const int32_t count = options->objects ? options->objects->GetCount() : 0;
    LOG("# Saving objects (%d)...", count);
    for (int32_t i = 0; i < count; ++i) {
        BaseObject* object = (*options->objects)[i];
        if (!object) continue;
        const bool taken = g_saving_platform == PLATFORM_PC ||
                           (g_saving_platform == PLATFORM_XBOX360 && object->IsSet(XBOX360_PS3_EXPORT_FLAG));
        if (!taken || !object->IsInWorld() || !object->GetEditorObject()) continue;
        if (!file->CreateChunk(kObjectChunk, kLevelChunkId)) {
            g_saving_platform = PLATFORM_PC;
            return -1;
        }
        tvk::WriteChunkU32(*file, object->GetType());
        object->Save(file, version, options);
        file->CloseChunk();
    }
    LOG("# Saving sounds...");
    if (file->CreateChunk(kSoundBankChunk, kLevelChunkId)) file->CloseChunk();
    LOG("### Engine world saved");
    g_saving_platform = PLATFORM_PC;
    return 0;
}

int World::LoadScriptMapConfig(const char* map_path)
{
    if (!map_path) return 1;
    baseString folder;
    baseString name;
    baseString extension;
    SplitPath(baseString(map_path), folder, name, extension);
    baseString script = folder;
    script.append("scripts/");
    script.append(name);
    script.append(".lua");
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->loadConfigScript(script.c_str(), kLevelCategory);
    return 0;
}

int World::Initialize(UChunkFile*, uint32_t)
{
    if (!m_map_path.empty()) LoadScriptMapConfig(m_map_path.c_str());
    m_first_advance = true;
    m_clock.RestartTime();
    m_clock.SetTimePause(true);
    m_paused = true;
    m_saved_object_id = BaseObject::GetLastObjectID();

    for (int32_t i = 0; i < m_objects.GetCount(); ++i) {
        BaseObject* object = m_objects[i];
        object->Initialize();
        object->OnEvent("OnInitialized", object);
    }
    for (int32_t i = 0; i < m_objects.GetCount(); ++i) m_objects[i]->PostInitialize();

    m_initialized = true;
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->initialize();
    return 0;
}
