// World: the objects of a level file, loaded in two phases and saved; the level's script
// sources; the objects' part of the level's initialisation.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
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

void AppendAll(SimpleListDynamic<BaseObject*, 4, 0>& to, const SimpleListDynamic<BaseObject*, 4, 0>& from)
{
    Reserve(to, to.GetCount() + from.GetCount());
    for (BaseObject* object : from) to.Add(object);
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
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnLevelPathKnown(*this, m_map_path.c_str()); });
    }

    // The objects of this load, and their ids in the file. This one list holds them while the load
    // runs: the scene's merge and the platform filter take what they delete out of it, and the
    // caller's list and the level's loaded objects receive what stays once the load is over, so no
    // list ever keeps a deleted object.
    SimpleListDynamic<BaseObject*, 4, 0> loaded;
    SimpleListDynamic<int32_t, 4, 0> ids;
    // The lists grow by a few entries at a time: room for every object of the file is made once.
    const int32_t chunks = std::max(file->GetChunkTypeCount(kObjectChunk, UChunkFile::kAnyId), 0);
    Reserve(loaded, std::max(chunks, LOAD_LIST_RESERVE));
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
        // The record that follows must name the type the object was made for.
        if (object->GetType() == 0) object->SetType(type);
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

    if (merge && !RenumberMergedObjects(file, loaded, ids, *options)) {
        for (BaseObject* object : loaded) delete object;
        loaded.Clear();
        ids.Clear();
    }

    // Phase 2: links resolved, objects in the world.
    for (BaseObject* object : loaded) {
        if (version <= LAST_VERSION_WITHOUT_WII_BIT) object->SetFlag(WII_EXPORT_FLAG);
        object->LoadPhase2();
        AddObjectToWorld(object, true);
    }

    LoadScriptSourcesOf(file, merge ? &ids : nullptr, merge ? options->first_free_id : 0);
    if (file->OpenChunk(kSoundBankChunk, UChunkFile::kAnyId, COT_NAME)) file->CloseChunk();
    if (!merge) tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.LoadMapSettings(*this, file, version); });

    // The level's own game parameters, then its scene file: the scene's objects join the list of
    // this load (a prefab's scene merges into the prefab's objects only).
    if (!g_is_editor_version) {
        if (!merge) LoadLevelParams(file->GetFilename());
        MergeSceneFile(file, false, &loaded, merge);
        for (int32_t i = 0; i < loaded.GetCount();) {
            BaseObject* object = loaded[i];
            if (object->IsForPlatform()) {
                ++i;
                continue;
            }
            loaded.RemoveAt(i);
            DestroyObject(object);
        }
    }
    if (options && options->loaded_objects) AppendAll(*options->loaded_objects, loaded);
    if (!merge) AppendAll(m_loaded_objects, loaded);

    BaseObject::ResetIDGenerator();
    if (g_is_editor_version) BaseObject::SetLoadingState(false);
    if (!merge) {
        m_data_crc = file->GetDataCRC();
        PrefabPosition::LoadPrefabs(file, version, false);
        if (!g_is_editor_version)
            tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.LoadDecals(*this, file, version, options); });
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.LoadPathGraphs(*this, file, version); });
    }
    if (!merge && !g_is_editor_version) tvk::GameFlowSeam::Get().OnLevelLoaded();
    return 0;
}

bool World::RenumberMergedObjects(UChunkFile* file, const SimpleListDynamic<BaseObject*, 4, 0>& loaded,
                                  const SimpleListDynamic<int32_t, 4, 0>& ids, WorldLoadOptions& options)
{
    // Every id read lies in the valid range (a record with another id is refused; an object left
    // without one keeps none): the file's ids keep their distances and start at the first free id,
    // unless the largest would then pass the range.
    uint32_t smallest = BaseObject::NO_ID;
    uint32_t largest = 0;
    for (const BaseObject* object : loaded) {
        if (object->GetID() == BaseObject::NO_ID) continue;
        smallest = std::min(smallest, object->GetID());
        largest = std::max(largest, object->GetID());
    }
    if (smallest == BaseObject::NO_ID) return true;
    if (uint64_t(uint32_t(options.first_free_id)) + (largest - smallest) > BaseObject::MAX_VALID_ID) {
        _LOG(0, 0, 0, "'%s': the ids of its objects (%u to %u) do not fit behind the ids in use: its objects are left out",
             file->GetFilename(), smallest, largest);
        options.refused_records += loaded.GetCount();
        return false;
    }
    options.first_free_id -= int32_t(smallest);
    for (int32_t i = loaded.GetCount() - 1; i >= 0; --i) loaded[i]->Reindex(ids, options.first_free_id);
    return true;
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

void World::LoadScriptSources(UChunkFile* file, int32_t) { LoadScriptSourcesOf(file, nullptr, 0); }

void World::LoadScriptSourcesOf(UChunkFile* file, const SimpleListDynamic<int32_t, 4, 0>* merged_ids, int32_t offset)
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
        // A merged file names its own objects by the ids they had in the file: only those count,
        // under the ids the merge gave them.
        if (merged_ids && merged_ids->Find(int32_t(id)) < 0) continue;
        BaseObject* object = GetObjectByID(merged_ids ? id + uint32_t(offset) : id);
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
    // Every chunk's result counts: a record not written whole, or a chunk that does not reach the
    // file, fails the save, so a level missing an object never passes for saved.
    const auto save_objects = [&] {
        const int32_t count = options->objects ? options->objects->GetCount() : 0;
        LOG("# Saving objects (%d)...", count);
        for (int32_t i = 0; i < count; ++i) {
            BaseObject* object = (*options->objects)[i];
            if (!object) continue;
            const bool taken = g_saving_platform == PLATFORM_PC ||
                               (g_saving_platform == PLATFORM_XBOX360 && object->IsSet(XBOX360_PS3_EXPORT_FLAG));
            if (!taken || !object->IsInWorld() || !object->GetEditorObject()) continue;
            if (!file->CreateChunk(kObjectChunk, kLevelChunkId)) return false;
            tvk::WriteChunkU32(*file, object->GetType());
            const bool record = object->Save(file, version, options) == 0;
            if (!file->CloseChunk() || !record) {
                LOG("# Object %u could not be saved", object->GetID());
                return false;
            }
        }
        return true;
    };
    const auto write_scene_name = [&](const char* name) {
        if (!file->CreateChunk(kSceneFileNameChunk, kLevelChunkId)) return false;
        file->WriteString(name);
        return file->CloseChunk();
    };
    const auto save_level = [&] {
        LOG("# Saving sounds...");
        if (!file->CreateChunk(kSoundBankChunk, kLevelChunkId) || !file->CloseChunk()) return false;
        const auto each_seam = [&](auto&& save) {
            bool saved = true;
            tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { saved = saved && save(seam); });
            return saved;
        };
        if (!options->prefab_template &&
            !each_seam([&](tvk::WorldSeam& seam) { return seam.SaveMapSettings(*this, file, version); }))
            return false;
        if (options->prefab_template) {
            // A prefab: its scene file name and its template (presets and custom parameters).
            const PrefabTemplate* prefab = PrefabTemplate::Find(file->GetFilename());
            return write_scene_name(prefab ? GetSafeString(prefab->GetSceneFileName()) : "") &&
                   (!prefab || PrefabTemplate::SaveTemplate(file));
        }
        const auto save_grass = [&] {
            LOG("# Saving grass data...");
            bool saved = true;
            tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { saved = seam.SaveGrassData(*this, file, version) && saved; });
            return saved;
        };
        if (!PrefabPosition::SavePrefabs(file, m_objects)) return false;
        bool decals = true;
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { decals = decals && seam.SaveDecals(*this, file, version, options); });
        const bool graphs = decals && each_seam([&](tvk::WorldSeam& seam) { return seam.SavePathGraphs(*this, file, version); });
        return graphs && (m_scene_file_name.empty() || write_scene_name(m_scene_file_name.c_str())) && save_grass() &&
               SaveWorldClipper(file, version);
    };
    const bool written = save_objects() && save_level();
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
    m_current_camera = m_fly_camera;
    m_auto_aim_time = 0.0f;
    ClearLocalPlayers();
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
    // The level's static lighting, in the game with a level file: its chunks, then its files.
    if (!g_is_editor_version && file && !internal) {
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.LoadStaticLighting(*this, file, m_map_version); });
        LoadLighting(m_map_path.c_str());
    }
    if (file && !internal) WorldSeam::ForEach([&](WorldSeam& seam) { seam.LoadGrassData(*this, file, m_map_version); });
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
