// World: destruction of the current world, the destructor's teardown order, and the in-place
// reset that puts a level back to its loaded state.
#include <unordered_set>
#include <utility>

#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "foundation/DebugLines.h"
#include "base/Log.h"
#include "objects/BaseObject.h"
#include "objects/GeometricObject.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/TransformObject.h"
#include "script/GlobalState.h"
#include "script/luaScriptManager.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

void World::DestroyWorld()
{
    tvk::GameFlowSeam::Get().RulesEvent("OnWorldDestructionBegin");
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.MuteAllSounds(true); });
    if (g_world_internal_reset && g_world) {
        g_world->Reset();
    } else if (g_world) {
        delete g_world;
        g_world = nullptr;
    }
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.MuteAllSounds(false); });
}

World::~World()
{
    if (m_full) LOG("world: \"%s\" destroyed after %u frames", m_map_path.c_str(), m_frames);
    // 1: the resource loader finishes every job at once and destroys what it is given from now on.
    m_is_destructing = true;
    g_world_internal_reset = false;
    ResourceLoader* loader = ResourceLoader::getInstance();
    if (loader) {
        loader->setForceDestroyResources(true);
        loader->waitForCompleteAllJobs();
    }
    // 2-4: a full world resets its level first; the script global goes.
    if (m_full) Reset();
    tvk::GameFlowSeam::Get().ResetLoadCounters();
    if (m_full) PublishScriptGlobal(false);
    // 5: the lighting container goes before the objects it handed lighting to.
    m_static_lighting.reset();

    // 6: the world owns its objects. They are taken out of every list first, so that deleting them
    // does not walk the lists once per object; objects binned after they left the world go too.
    std::unordered_set<BaseObject*> owned;
    SimpleListDynamic<BaseObject*, 4, 0> doomed;
    // Room for every object at once: growing a few entries at a time would copy the list once per
    // few objects.
    const int32_t count = m_objects.GetCount() + m_reset_bin.GetCount() + m_precached.GetCount();
    owned.reserve(size_t(count));
    doomed.Resize(count);
    const auto take = [&](BaseObject* object) {
        if (object && owned.insert(object).second) doomed.Add(object);
    };
    for (BaseObject* object : m_objects) take(object);
    for (BaseObject* object : m_reset_bin) take(object);
    for (BaseObject* object : m_precached) take(object);
    for (BaseObject* object : m_advance_list) object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    // The clipper lets go of every object first (cells, trees, its lists), so that none of them
    // has to leave it one by one.
    m_clipper.Clear();
    m_objects.Free();
    m_loaded_objects.Free();
    m_reset_bin.Free();
    m_precached.Free();
    FreeAdvanceList();
    m_pending_removals.Free();
    m_lights.Free();
    m_clipper.WorldLightsChanged();
    m_item_pickers.Free();
    m_item_picker_keys.Free();
    m_players.Free();
    m_player_keys.Free();
    ClearLocalPlayers();
    for (BaseObject* object : doomed) {
        object->ClearFlag(BaseObject::FLAG_IN_WORLD | BaseObject::FLAG_ADVANCE_TIME);
        object->Destructor();
        delete object;
    }
    // 7: the world's own cameras.
    m_current_camera = nullptr;
    delete std::exchange(m_overview_camera, nullptr);
    delete std::exchange(m_fly_camera, nullptr);
    m_render_list.Free();
    m_shadow_list.Free();
    m_environment_list.Free();

    // 8: level-scoped resources and statics.
    if (m_full) {
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.ReleaseLevelDefinitions(*this); });
        PrefabTemplate::DestroyAll();
        PrefabPosition::DestroyAll();
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.ReleaseLevelResources(*this); });
        tvk::GameFlowSeam::Get().ReleaseLevelMaterials();
        DestroyResources();
    }
    if (BaseObject::GetWorld() == this) BaseObject::SetWorld(nullptr);
    if (tvk::WorldCells::OfCurrentWorld() == &m_clipper) tvk::WorldCells::SetCurrentWorld(nullptr);
    if (g_world == this) g_world = nullptr;

    // 10-12: the checkpoint strings; the id registry; the file system leaves game mode.
    m_checkpoint_strings.reset();
    if (m_full) {
        BaseObject::ResetIDList();
        BaseObject::DestroyAllLists();
    }
    FileObject::SetGameMode(false);

    // 13: a full garbage collection of the scripts, the map path, the rules' OnWorldDestroy.
    m_is_destructing = false;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnWorldDestroyed(m_full); });
    if (m_full) {
        if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->forceGarbageColection();
    }
    m_map_path = baseString();
    tvk::GameFlowSeam::Get().OnWorldDestroy();
}

void World::DrainResetBin()
{
    // Deletions may put further objects into the bin; entries of deleted objects become empty
    // slots, so the bin is emptied in place until it stays empty.
    while (m_reset_bin.GetCount() > 0) EmptyResetBin();
}

void World::Reset()
{
    const bool internal = m_editor_internal_reset || g_world_internal_reset;
    // 1-2: the level's own settings; the scripts start again.
    m_actor_count_limit = DEFAULT_ACTOR_COUNT_LIMIT;
    DBGLineClear();
    m_initialized = false;
    m_crosshair_size = 1.0f;
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->reset();
    // 3: the overview camera goes.
    ActivateOverviewCamera(false, nullptr);

    // 4-6: dialogue, talk, emitters, decals, render blocks, bullets and templates, the stored map
    // inventory and the AI reset in their subsystems.
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnResetBegin(*this, internal); });

    // 7: every object's Reset hook (a run-time object bins itself; placements go back to the
    // level's).
    for (int32_t i = 0; i < m_objects.GetCount(); ++i) m_objects[i]->Reset();

    // 8: precached objects are reset and deleted.
    while (m_precached.GetCount() > 0) {
        BaseObject* object = m_precached[m_precached.GetCount() - 1];
        m_precached.RemoveAt(m_precached.GetCount() - 1);
        object->Reset();
        // Reset may have binned it: the bin must not delete it a second time.
        m_reset_bin.Remove(object);
        DestroyObject(object);
    }

    // 9: the reset bin, until it stays empty.
    DrainResetBin();

    // 10: the object-id counter returns to its value at Initialize; placement backups, script-made
    // links and temporary sounds go; the global script state hears of the reset.
    if (m_object_id_saved) {
        BaseObject::SetLastObjectID(m_saved_object_id);
        m_object_id_saved = false;
    }
    TransformObject::ResetMatrixBackup();
    BaseObject::ResetLinks();
    if (GlobalState* global = GlobalState::getInstance()) global->OnWorldReset();
    m_checkpoint_strings.reset();

    // 11: the clock restarts; material replacements are forgotten.
    m_clock.RestartTime();
    GeometricObject::DestroyMaterialReplacementList();

    // 11-13: sound volumes, filters, animation and noise statics, the global controller, effects;
    // the players announce themselves again when the level starts (the slots empty then).
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnResetEnd(*this, internal); });
    m_players.Clear();
    m_player_keys.Clear();
    tvk::GameFlowSeam::Get().RefreshConsoleCommands();
}
