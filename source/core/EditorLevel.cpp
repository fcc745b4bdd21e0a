#include "core/EditorLevel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>
#include <vector>

#include "actors/Actor.h"
#include "ai/navigation/AIActionPointStages.h"
#include "core/DecalLinks.h"
#include "core/pc/GameCorePC.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/MTL.h"
#include "materials/DecalInterface.h"
#include "platform/Roots.h"
#include "render/Renderer.h"
#include "world/World.h"

namespace tvk {
namespace {

constexpr int kArchiveCount = 12;

// Chunks the tool writes itself ("Version") and through the world's level save; every other chunk
// of the file is carried over.
const char* const kWorldChunks[] = {"Version",      "Object",       "SoundBank",            "SceneFileName",
                                    "PrefabNameList", "Decals",     "GrassDataAll",         "GrassDataWii",
                                    "BillboardGrassDataNG", "BillboardGrassDataWii", "WorldClipper",
                                    "MapSettingsAI", "AIPathGraph", "AIPathGraphPS2"};

bool IsWorldChunk(const char* name)
{
    for (const char* world : kWorldChunks)
        if (strcasecmp(world, name) == 0) return true;
    return false;
}

// The arrays of the source's open chunk, in order; false when one cannot be read.
bool ReadChunkArrays(UChunkFile& source, DecalChunkArrays& arrays)
{
    arrays.assign(size_t(std::max(source.GetArraysCountInChunk(), 0)), {});
    for (size_t i = 0; i < arrays.size(); ++i) {
        const int length = source.GetArrayLength(int(i));
        if (length < 0) return false;
        arrays[i].resize(size_t(length));
        if (length > 0 && !source.GetArray(int(i), arrays[i].data(), length)) return false;
    }
    return true;
}

// Every chunk of the source that the world's save does not write, as it stands.
bool CarryChunks(UChunkFile& source, UChunkFile& output)
{
    DecalChunkArrays arrays;
    for (bool more = source.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL); more; more = source.OpenNextChunk()) {
        if (IsWorldChunk(source.GetChunkName())) continue;
        if (!ReadChunkArrays(source, arrays) || !output.CreateChunk(source.GetChunkName(), source.GetChunkID()))
            return false;
        for (const std::vector<uint8_t>& array : arrays) output.WriteArray(array.data(), int(array.size()));
        if (!output.CloseChunk()) return false;
    }
    source.CloseChunk();
    return true;
}

// The level's decals, which the editor's load did not read, go back into the file as they were
// read for as long as it lives.
class KeptLevelDecals {
public:
    explicit KeptLevelDecals(UChunkFile& source)
    {
        if (!source.OpenChunk(DecalInterface::kChunkName, UChunkFile::kAnyId, COT_NAME)) return;
        m_readable = ReadChunkArrays(source, m_arrays);
        source.CloseChunk();
        if (m_readable) KeepLevelDecals(&m_arrays);
    }
    ~KeptLevelDecals() { KeepLevelDecals(nullptr); }
    KeptLevelDecals(const KeptLevelDecals&) = delete;
    KeptLevelDecals& operator=(const KeptLevelDecals&) = delete;

    // False when the level has a "Decals" chunk that cannot be read whole.
    bool Readable() const { return m_readable; }

private:
    DecalChunkArrays m_arrays;
    bool m_readable = true;
};

}  // namespace

std::string ToolDataRoot()
{
    const char* data_root = std::getenv("TVK_DATA_ROOT");
    return data_root && *data_root ? data_root : ".";
}

EditorEngine::EditorEngine(const std::string& root)
{
    // The level is written where it was read: the data root is the user root too.
    platform::SetDataRoot(root);
    platform::SetUserRoot(root);
    for (int i = 1; i <= kArchiveCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.tvk", i);
        FileObject::AddFileLibrary(name, 0);
    }
    MTL::SetMainThread();
    // A level without actors needs no weapon list: a missing one is no error.
    Actor::LoadWeaponsDef(Actor::kWeaponsDefinition);
    // Nor does a level without AI points need their stages; with them, an AI point's
    // "Animations Pack" is read and written back by the stages' names, which without the list
    // would come back empty.
    AIActionPointStages::LoadDef(AIActionPointStages::kDefinitionFile);
    g_is_editor_version = true;
    m_core = GameCorePC::NewGameCorePC();
    // Nothing drains the renderer's command queue here: its loads would fill the queue and wait
    // for room for ever. As the render thread, the tool takes each command at once.
    if (g_renderer) g_renderer->SetRenderThread();
}

EditorEngine::~EditorEngine()
{
    if (g_world) World::DestroyWorld();
    delete m_core;
    Actor::DestroyNames();
    AIActionPointStages::Destroy();
}

bool LoadEditorLevel(const char* level, std::string& error)
{
    UChunkFile file(level, CFM_READ);
    if (!file.IsValid()) {
        error = "the level cannot be opened";
        return false;
    }
    const uint32_t version = ReadLevelVersion(&file);
    const int32_t records = std::max(file.GetChunkTypeCount("Object", UChunkFile::kAnyId), 0);
    FileObject::SetGameMode(false);
    g_world = World::NewWorld(true);
    SimpleListDynamic<BaseObject*, 4, 0> loaded;
    WorldLoadOptions options;
    options.loaded_objects = &loaded;
    g_world->Load(&file, version, &options);
    g_world->Initialize(&file, version);
    if (ResourceLoader* loader = ResourceLoader::getInstance()) {
        loader->completeDestroyJobs();
        loader->proccessLoadGroupJobs(0);
        loader->completeLoadJobs();
    }
    g_world->postLoadUpdate();
    // The editor keeps the level's scene file name, which its load does not apply.
    if (file.OpenChunk("SceneFileName", UChunkFile::kAnyId, COT_NAME)) {
        char* raw = nullptr;
        std::unique_ptr<char[]> name(file.GetNextString(raw) ? raw : nullptr);
        file.CloseChunk();
        g_world->SetSceneFileName(name ? name.get() : "");
    }
    if (options.refused_records != 0 || loaded.GetCount() != records) {
        error = "the level does not load whole: " + std::to_string(loaded.GetCount()) + " of its " +
                std::to_string(records) + " objects were read";
        return false;
    }
    // The objects of the file are what the save writes back.
    for (BaseObject* object : loaded) object->SetEditorObject(object);
    return true;
}

bool SaveEditorLevel(const char* level, std::string& error)
{
    // The world's initialisation put the file system in its game mode, which opens no new files.
    FileObject::SetGameMode(false);
    UChunkFile source(level, CFM_READ);
    if (!source.IsValid()) {
        error = "the level cannot be opened again to be written";
        return false;
    }
    const uint32_t version = ReadLevelVersion(&source);
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    for (BaseObject* object : g_world->GetObjectList())
        if (object && object->GetEditorObject()) objects.Add(object);
    WorldSaveOptions options;
    options.objects = &objects;
    const KeptLevelDecals decals(source);
    if (!decals.Readable()) {
        error = "the level's decals cannot be read; the file is left as it was";
        return false;
    }
    UChunkFile output(level, CFM_WRITE);
    bool written = output.IsValid() && WriteLevelVersion(&output, version) &&
                   g_world->Save(&output, version, &options) == 0 && CarryChunks(source, output);
    if (written) {
        written = output.CloseChunkFile();
    } else if (output.IsValid()) {
        output.HardCloseFile();
    }
    if (!written) error = "the level could not be written; the file is left as it was";
    return written;
}

}  // namespace tvk
