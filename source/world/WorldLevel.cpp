// World: the objects of a level file, loaded in two phases and saved; the level's script
// sources; the objects' part of the level's initialisation.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/BuildSwitches.h"
#include "foundation/Log.h"
#include "files/FileObject.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/ByteOrder.h"
#include "foundation/StringUtils.h"
#include "files/ResourceLoader.h"
#include "objects/BaseObject.h"
#include "objects/ClipObject.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/SceneFile.h"
#include "script/ScriptFileSource.h"
#include "script/luaScriptFile.h"
#include "script/luaScriptManager.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

constexpr const char kObjectChunk[] = "Object";
constexpr const char kVersionChunk[] = "Version";
constexpr const char kScriptSourcesChunk[] = "LuaScriptSources";
constexpr const char kSoundBankChunk[] = "SoundBank";
constexpr const char kSceneFileNameChunk[] = "SceneFileName";
constexpr const char kWorldClipperChunk[] = "WorldClipper";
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

// The per-level game parameters are the section of the level's base name: the text between the
// last separator ('\\', else '/') and ".qew".
void LoadLevelParams(const char* path)
{
    const std::string text = GetSafeString(path);
    const size_t extension = text.find(".qew");
    if (extension == std::string::npos) return;
    size_t separator = text.rfind('\\', extension);
    if (separator == std::string::npos) separator = text.rfind('/', extension);
    if (separator == std::string::npos) return;
    tvk::GameFlowSeam::Get().LoadLevelParams(text.substr(separator + 1, extension - separator - 1).c_str());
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
    if (!name) return false;
    size_t length = 0;
    for (; name[length]; ++length) {
        const char c = name[length];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain || length + 1 >= size_t(kScriptNameLimit)) return false;
    }
    return length > 0;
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
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnLevelLoadBegin(*this); });
    const bool merge = options && options->first_free_id > 0;
    // A merge (a prefab file) leaves the level's own name, version and data CRC alone.
    if (!merge) {
        m_map_version = version;
        m_map_path = file->GetFilename();
        PrefabTemplate::SetOldPrefabsCount(0);
    }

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
            if (options) ++options->refused_records;
            continue;
        }
        loaded.Add(object);
        ids.Add(int32_t(object->GetID()));
    }
    file->CloseChunk();

    BaseObject::SetHasValidID(true);
    tvk::GameFlowSeam::Get().SetObjectCountLoadCounter(BaseObject::EnumObjectCount());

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

    if (!merge) {
        Reserve(m_loaded_objects, m_loaded_objects.GetCount() + loaded.GetCount() - first_new);
        for (int32_t i = first_new; i < loaded.GetCount(); ++i) m_loaded_objects.Add(loaded[i]);
    }
    // The level's own game parameters, then its scene file: the scene's objects join the list of
    // this load (a prefab's scene merges into the prefab's objects only).
    if (!g_is_editor_version) {
        if (!merge) LoadLevelParams(file->GetFilename());
        MergeSceneFile(file, false, merge ? &loaded : &m_loaded_objects, merge);
    }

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
    if (!merge) {
        m_data_crc = file->GetDataCRC();
        PrefabPosition::LoadPrefabs(file, version, false);
    }
    if (!merge && !g_is_editor_version) tvk::GameFlowSeam::Get().OnLevelLoaded();
    return 0;
}

bool World::LoadSceneFile(UChunkFile* file, bool skip_prefabs)
{
    return MergeSceneFile(file, skip_prefabs, &m_loaded_objects, false);
}

bool World::MergeSceneFile(UChunkFile* file, bool skip_prefabs, SimpleListDynamic<BaseObject*, 4, 0>* objects, bool merge)
{
    if (!file || !file->OpenChunk(kSceneFileNameChunk, UChunkFile::kAnyId, COT_NAME)) return false;
    char* raw = nullptr;
    std::unique_ptr<char[]> name(file->GetNextString(raw) ? raw : nullptr);
    file->CloseChunk();
    const char* scene = name ? name.get() : "";
    if (!merge) {
        m_scene_file_name = scene;
    } else if (PrefabTemplate* prefab = PrefabTemplate::Find(file->GetFilename())) {
        prefab->SetSceneFileName(scene);
    }
    return scene[0] && SceneFile::Load(scene, objects, skip_prefabs);
}

int World::LoadScripts(UChunkFile* file, uint32_t, bool, WorldLoadOptions*)
{
    LoadScriptSources(file, 0);
    return 0;
}

void World::LoadScriptSources(UChunkFile* file, int32_t)
{
    if (!file || !file->OpenChunk(kScriptSourcesChunk, UChunkFile::kAnyId, COT_NAME)) return;
    // The sources are registered with the script files in memory under names of the level's
    // script folder; nothing is written beside the data.
    const std::string folder = LevelFolder(file->GetFilename()) + "scripts/";
    tvk::ScriptFileSource* scripts = tvk::GetScriptFileSource();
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
            _LOG(0, 0, 0, "Level '%s': script source of object %d refused (not a plain script name, or too long)",
                 file->GetFilename(), int32_t(id));
            continue;
        }
        BaseObject* object = GetObjectByID(id);
        if (!object) continue;

        std::string path = folder + name.get() + ".lua";
        NormalizePath(path.data());
        const uint32_t length = uint32_t(std::strlen(source.get()));
        if (!scripts || !scripts->add(path.c_str(), source.get(), length, kLevelCategory)) {
            _LOG(0, 0, 0, "Level '%s': script source '%s' could not be registered", file->GetFilename(), path.c_str());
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
    const auto write_scene_name = [&](const char* name) {
        if (!file->CreateChunk(kSceneFileNameChunk, kLevelChunkId)) return false;
        file->WriteString(name);
        return file->CloseChunk();
    };
    bool written = true;
    if (options->prefab_template) {
        // A prefab: its scene file name and its template (presets and custom parameters).
        const PrefabTemplate* prefab = PrefabTemplate::Find(file->GetFilename());
        written = write_scene_name(prefab ? GetSafeString(prefab->GetSceneFileName()) : "") &&
                  (!prefab || PrefabTemplate::SaveTemplate(file));
    } else {
        written = PrefabPosition::SavePrefabs(file, m_objects) &&
                  (m_scene_file_name.empty() || write_scene_name(m_scene_file_name.c_str())) &&
                  SaveWorldClipper(file, version);
    }
    g_saving_platform = PLATFORM_PC;
    if (!written) return -1;
    LOG("### Engine world saved");
    return 0;
}

bool World::SaveWorldClipper(UChunkFile* file, uint32_t version)
{
    // Written from a clipper built for the save; a level load does not read it back but builds the
    // clipper from its objects.
    LOG("# Saving world clipper...");
    const bool was_active = m_clipper.IsActive();
    RebuildClipper();
    const bool written = file->CreateChunk(kWorldClipperChunk, kLevelChunkId) && m_clipper.Save(file, version) == 0 &&
                         file->CloseChunk();
    m_clipper.SetActive(was_active);
    return written;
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

int World::Initialize(UChunkFile* file, uint32_t)
{
    using tvk::WorldSeam;
    tvk::GameFlowSeam& flow = tvk::GameFlowSeam::Get();
    const bool internal = g_world_internal_reset;
    // 1-2: the level's configuration script; the level's settings start again.
    if (!m_map_path.empty()) LoadScriptMapConfig(m_map_path.c_str());
    flow.SetLoadProgress(0.7f);
    m_first_advance = true;
    m_actor_count_limit = DEFAULT_ACTOR_COUNT_LIMIT;
    m_auto_aim_enabled = true;
    m_skipping_cutscene = false;
    m_bot_to_bot_damage_ratio = -1.0f;
    m_timer_end = -1.0f;
    m_timer_pulsing_time = -1.0f;
    m_timer_running = false;
    s_damage_initiated_by_player = false;

    // 3-5: the clock restarts paused; the object-id counter is kept for the reset.
    m_clock.RestartTime();
    m_clock.SetTimePause(true);
    m_paused = true;
    m_saved_object_id = BaseObject::GetLastObjectID();
    m_object_id_saved = true;
    m_auto_aim_time = 0.0f;
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnInitializeBegin(*this, internal); });
    // The placements take their presets (again after the queued loads, since values may name what
    // they loaded).
    if (internal) PrefabPosition::ApplyPresets();
    else PrefabPosition::UpdatePresets();

    // 6-7: every object initialises, then post-initialises.
    for (int32_t i = 0; i < m_objects.GetCount(); ++i) {
        BaseObject* object = m_objects[i];
        object->Initialize();
        object->OnEvent("OnInitialized", object);
    }
    flow.SetLoadProgress(0.75f);
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnObjectsInitialized(*this); });
    for (int32_t i = 0; i < m_objects.GetCount(); ++i) m_objects[i]->PostInitialize();
    flow.SetLoadProgress(0.8f);
    flow.SetLoadProgress(0.85f);

    // 8-13: the clock's scale back to 1; the rules and the level's subsystems; the queued loads.
    m_clock.SetTimeScale(1.0f);
    flow.OnWorldInit();
    if (!internal) WorldSeam::ForEach([&](WorldSeam& seam) { seam.CreateLevelDefaults(*this); });
    if (!internal) flow.SetLoadProgress(0.95f);
    if (!internal) {
        if (ResourceLoader* loader = ResourceLoader::getInstance()) {
            loader->proccessLoadGroupJobs(0);
            loader->setForceDestroyResources(false);
        }
        PrefabPosition::UpdatePresets();
    }
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnObjectsPostInitialized(*this, internal, file != nullptr); });
    // In the game, the placements nothing needs go.
    if (!g_is_editor_version && !internal) PrefabPosition::DeleteUnusedPrefabs();

    // 14: the clipper is activated and built from the objects.
    RebuildClipper();

    // 15-17: game mode for the files; the world is initialised; the scripts start the level.
    FileObject::SetGameMode(true);
    flow.RefreshConsoleCommands();
    m_initialized = true;
    flow.SetLoadProgress(1.0f);
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->initialize();
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.OnInitializeEnd(*this); });
    if (internal) {
        m_clock.SetTimePause(false);
        m_paused = false;
        g_world_internal_reset = false;
    }
    return 0;
}
