// World: construction, the object registry, the players, the per-frame pass, the clock, the HUD
// bookkeeping and the level-flow requests.
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/ResourceLoader.h"
#include "foundation/BuildSwitches.h"
#include "foundation/DebugLines.h"
#include "base/Log.h"
#include "foundation/Profiler.h"
#include "objects/BaseObject.h"
#include "objects/ClipObject.h"
#include "objects/ControllableObject.h"
#include "objects/GeometricObject.h"
#include "physics/PhyWorld.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "world/WorldSeam.h"

World* g_world = nullptr;
bool World::m_is_destructing = false;
bool World::s_level_end_locked = false;
int32_t World::s_last_ro_count = 0;
bool World::s_damage_initiated_by_player = false;

namespace {

// The crosshair moves towards its maximum by this many units a second.
constexpr float kCrosshairSpeed = 5.0f;
// The frame's colour without a camera: opaque black.
constexpr uint32_t kClearColor = 0xFF000000u;
// The AI's step while a cut-scene is skipped, whatever the clock's.
constexpr float kCutsceneSkipAIStep = 0.1f;
// Where the world's own camera starts.
const VECTOR3 kFlyCameraPosition(0.0f, 2.0f, -2.0f);
// The overview camera turns this many radians a second and bobs this high, four times a second.
constexpr float kOverviewTurn = -0.25f;
constexpr float kOverviewBob = 8.0f;
constexpr float kOverviewBobRate = 4.0f;
constexpr float kFullTurn = 6.2831855f;

ClipObject* AsLight(BaseObject* object) { return static_cast<ClipObject*>(object->DynamicCast(OT_BASE_LIGHT)); }

ControllableObject* AsControllable(BaseObject* object) { return dynamic_cast<ControllableObject*>(object); }

// Adds a controllable object to a list and its base object to the list of keys beside it.
void AddControllable(SimpleListDynamic<ControllableObject*, 4, 0>& list, SimpleListDynamic<const BaseObject*, 4, 0>& keys,
                     ControllableObject* object)
{
    list.Add(object);
    keys.Add(object);
}

// Removes the object's entries (every one with `all`, else the first) from a list and its keys. An
// object being deleted has been destroyed down to its BaseObject part and converts no more, so it
// is found by its key.
void RemoveControllable(SimpleListDynamic<ControllableObject*, 4, 0>& list, SimpleListDynamic<const BaseObject*, 4, 0>& keys,
                        const BaseObject* object, bool all)
{
    for (int32_t i = keys.Find(object); i >= 0; i = all ? keys.Find(object) : -1) {
        keys.RemoveAt(i);
        list.RemoveAt(i);
    }
}

// The local-player slot of an input type; -1 for the types that have none.
int32_t LocalPlayerSlot(const ControllableObject& player)
{
    return player.IsLocalPlayerInput() ? player.GetInputType() - ControllableObject::kFirstLocalPlayer : -1;
}

// A new camera from the scene at the position; null without the scene.
ClipObject* MakeCamera(World& world, const VECTOR3& position)
{
    ClipObject* camera = nullptr;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) {
        if (!camera) camera = seam.CreateCamera(world);
    });
    if (camera) camera->SetPosition(position);
    return camera;
}

}  // namespace

void World::ResetStatics()
{
    m_is_destructing = false;
    s_level_end_locked = false;
    s_damage_initiated_by_player = false;
    s_last_ro_count = 0;
}

World::World(bool full) : m_full(full)
{
    m_clipper.SetWorldObjects(&m_objects);
    m_clipper.SetWorldLights(&m_lights);
    if (m_full) {
        BaseObject::InstallScriptOwnerHooks();
        BaseObject::ResetIDGenerator();
        BaseObject::SetWorld(this);
        tvk::WorldCells::SetCurrentWorld(&m_clipper);
    }
    tvk::GameFlowSeam::Get().OnWorldCreated();
    m_map_version = DEFAULT_MAP_VERSION;
    if (m_full) {
        g_world = this;
        PublishScriptGlobal(true);
    }
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnWorldCreated(*this, m_full); });
    m_fly_camera = MakeCamera(*this, kFlyCameraPosition);
    if (m_full) m_current_camera = m_fly_camera;
}

World* World::GetWorld() { return g_world; }

// ---- Objects ------------------------------------------------------------------------------------

void World::PlaceInCells(BaseObject* object, bool place)
{
    // Only clip objects have cells.
    auto* clip = static_cast<ClipObject*>(object->DynamicCast(OT_CLIP_OBJECT));
    if (!clip) return;
    const uint32_t mesh_flags = clip->GetType() == OT_MESH ? clip->GetMeshFlags() : 0;
    if (place) {
        if (mesh_flags & ClipObject::MESH_FLAG_CELL) m_clipper.AddCell(clip, true);
        if (mesh_flags & ClipObject::MESH_FLAG_PORTAL) m_clipper.AddPortal(clip, true);
        m_clipper.AssignObjectToCells(clip, true, false);
        return;
    }
    if (mesh_flags & ClipObject::MESH_FLAG_CELL) m_clipper.RemoveCell(clip, true);
    if (mesh_flags & ClipObject::MESH_FLAG_PORTAL) m_clipper.RemovePortal(clip, true);
    m_clipper.RemoveObjectFromCells(clip, true, false);
}

void World::RebuildClipper()
{
    m_clipper.SetActive(true);
    m_clipper.DynamicInitialization(m_objects);
}

void World::AddObjectToWorld(BaseObject* object, bool defer_placement)
{
    if (!object || object->IsInWorld()) return;  // never twice in the list
    object->AddToWorld();
    m_objects.Add(object);
    if (object->GetType() == OT_MESH)
        if (BaseObject* mesh = object->DynamicCast(OT_CLIP_OBJECT)) m_brushes.Add(static_cast<ClipObject*>(mesh));
    // The map loader defers placement: Initialize files every object at once.
    if (!defer_placement) PlaceInCells(object, true);
    if (object->GetType() == OT_MESH && !defer_placement)
        if (BaseObject* geometric = object->DynamicCast(OT_GEOMETRIC_OBJECT))
            static_cast<GeometricObject*>(geometric)->AssignLights(false);
    if (ClipObject* light = AsLight(object)) {
        m_lights.Add(light);
        m_clipper.WorldLightsChanged();
        if (!defer_placement) light->AssignLightToObjects(true);
    }
    if (object->GetType() == OT_ACTOR)
        if (ControllableObject* actor = AsControllable(object); actor && actor->GetInputType() != INPUT_AI)
            AddControllable(m_item_pickers, m_item_picker_keys, actor);
    const uint32_t id = object->GetID();
    for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i) {
        BaseObject* partner = GetObjectByID(uint32_t(object->GetLinkedObjectID(i)));
        if (partner && partner != object) partner->LinkObject(id, int8_t(-object->GetLinkDirection(i)));
    }
}

void World::RemoveObjectFromWorld(BaseObject* object, bool leave_advance_list)
{
    if (!object) return;
    if (object->IsInWorld()) {
        // Out of its cells while the clipper still sees it in the world.
        PlaceInCells(object, false);
        object->RemoveFromWorld();
        m_objects.Remove(object);
        if (object->GetType() == OT_MESH)
            if (BaseObject* mesh = object->DynamicCast(OT_CLIP_OBJECT)) m_brushes.Remove(static_cast<ClipObject*>(mesh));
        if (ClipObject* light = AsLight(object)) {
            m_lights.Remove(light);
            m_clipper.WorldLightsChanged();
            light->RemoveLightFromObjects();
        }
        RemoveControllable(m_item_pickers, m_item_picker_keys, object, true);
        // Objects made at run time are never among the level's loaded objects.
        if (!object->IsRuntime()) m_loaded_objects.Remove(object);
        const uint32_t id = object->GetID();
        // A partner's UnlinkObject may change this object's links too: look at each step again.
        for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i) {
            BaseObject* partner = GetObjectByID(uint32_t(object->GetLinkedObjectID(i)));
            if (partner && partner != object) partner->UnlinkObject(id);
        }
    }
    if (leave_advance_list) UnregisterObjectFromAdvanceTime(object);
}

void World::RegisterObjectToAdvanceTime(BaseObject* object)
{
    if (!object) return;
    if (m_in_object_pass) m_pending_removals.RemoveAt(m_pending_removals.Find(object));
    if (object->IsSet(BaseObject::FLAG_ADVANCE_TIME)) return;
    object->SetFlag(BaseObject::FLAG_ADVANCE_TIME);
    AddToAdvanceList(object);
}

void World::UnregisterObjectFromAdvanceTime(BaseObject* object)
{
    if (!object || !object->IsSet(BaseObject::FLAG_ADVANCE_TIME)) return;
    if (m_in_object_pass) {
        m_pending_removals.Add(object);
        return;
    }
    object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    RemoveFromAdvanceList(m_advance_list.Find(object));
}

void World::GrowAdvanceRun(int32_t last, int32_t by)
{
    tvk::AdvanceBatch* batch = last >= 0 ? m_advance_entries[last].batch : nullptr;
    if (!batch) return;
    for (int32_t i = last; i >= 0 && m_advance_entries[i].batch == batch; --i) m_advance_entries[i].run += by;
}

void World::AddToAdvanceList(BaseObject* object)
{
    m_advance_list.Add(object);
    tvk::AdvanceBatch::Entry entry;
    entry.batch = object->GetAdvanceBatch();
    if (entry.batch) {
        entry.key = entry.batch->Join(*object);
        entry.run = 1;
    }
    const int32_t before = m_advance_entries.GetCount() - 1;
    m_advance_entries.Add(entry);
    if (entry.batch && before >= 0 && m_advance_entries[before].batch == entry.batch) GrowAdvanceRun(before, 1);
}

void World::RemoveFromAdvanceList(int32_t index)
{
    if (index < 0 || index >= m_advance_list.GetCount()) return;
    const tvk::AdvanceBatch::Entry entry = m_advance_entries[index];
    // The run it lies in is one shorter; runs of one batch on both sides of it become one.
    if (entry.batch && index > 0 && m_advance_entries[index - 1].batch == entry.batch) GrowAdvanceRun(index - 1, -1);
    m_advance_list.RemoveAt(index);
    m_advance_entries.RemoveAt(index);
    if (index > 0 && index < m_advance_entries.GetCount()) {
        tvk::AdvanceBatch* left = m_advance_entries[index - 1].batch;
        if (left && left != entry.batch && m_advance_entries[index].batch == left)
            GrowAdvanceRun(index - 1, m_advance_entries[index].run);
    }
    if (entry.batch) entry.batch->Leave(entry.key);
}

void World::FreeAdvanceList()
{
    for (const tvk::AdvanceBatch::Entry& entry : m_advance_entries)
        if (entry.batch) entry.batch->Leave(entry.key);
    m_advance_list.Free();
    m_advance_entries.Free();
}

bool World::IsObjectInAdvanceTime(BaseObject* object) const
{
    return object && object->IsSet(BaseObject::FLAG_ADVANCE_TIME);
}

void World::AddToResetBin(BaseObject* object)
{
    if (object && m_reset_bin.Find(object) < 0) m_reset_bin.Add(object);
}

void World::AddToPrecachedList(BaseObject* object)
{
    if (object) m_precached.Add(object);
}

void World::ReserveObjects(int32_t additional)
{
    const int32_t needed = m_objects.GetCount() + (additional > 0 ? additional : 0);
    if (needed > m_objects.GetCapacity()) m_objects.Resize(std::max(needed, 2 * m_objects.GetCapacity()));
}

BaseObject* World::GetObjectByID(uint32_t id) const { return BaseObject::GetObjectFromID(id); }

BaseObject* World::ObjectByName(int32_t index, const char* name) const { return BaseObject::GetByName(index, name); }

int32_t World::CountByName(const char* name) const { return name ? BaseObject::CountByName(name) : 0; }

void World::ForgetObject(BaseObject* object)
{
    if (!object) return;
    RemoveObjectFromWorld(object, false);
    // Only a registered object is in the advance list (or waits for its deferred removal).
    const int32_t index = object->IsSet(BaseObject::FLAG_ADVANCE_TIME) ? m_advance_list.Find(object) : -1;
    if (index >= 0) {
        RemoveFromAdvanceList(index);
        if (index <= m_pass_index) --m_pass_index;
    }
    object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    m_precached.Remove(object);
    RemoveControllable(m_players, m_player_keys, object, true);
    LeaveLocalPlayerSlot(object);
    // A camera that goes hands the view back to the world's own.
    if (object == m_camera_before_overview) m_camera_before_overview = nullptr;
    if (object == m_overview_camera) m_overview_camera = nullptr;
    if (object == m_current_camera) m_current_camera = object == m_fly_camera ? nullptr : m_fly_camera;
    if (object == m_fly_camera) m_fly_camera = nullptr;
    // Entries of the lists that are being walked become empty slots instead of moving the walk.
    for (BaseObject*& entry : m_pending_removals)
        if (entry == object) entry = nullptr;
    for (BaseObject*& entry : m_reset_bin)
        if (entry == object) entry = nullptr;
}

void World::DestroyObject(BaseObject* object)
{
    RemoveObjectFromWorld(object, true);
    object->Destructor();
    delete object;
}

// ---- Players ------------------------------------------------------------------------------------

void World::AddPlayer(ControllableObject* player)
{
    if (!player) return;
    AddControllable(m_players, m_player_keys, player);
    const int32_t slot = LocalPlayerSlot(*player);
    if (slot < 0) return;
    if (!m_local_players[slot]) ++m_local_player_count;
    m_local_players[slot] = player;
    m_local_player_keys[slot] = player;
}

void World::RemovePlayer(ControllableObject* player)
{
    if (!player) return;
    RemoveControllable(m_players, m_player_keys, player, false);
    LeaveLocalPlayerSlot(player);
}

void World::RemoveLocalPlayer(ControllableObject* player)
{
    if (player) LeaveLocalPlayerSlot(player);
}

void World::LeaveLocalPlayerSlot(const BaseObject* player)
{
    // The slot is found by the player, not by its input type: a player whose kind changed since it
    // was added still leaves, and one that took its slot over keeps it.
    for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
        if (!player || m_local_player_keys[slot] != player) continue;
        m_local_players[slot] = nullptr;
        m_local_player_keys[slot] = nullptr;
        --m_local_player_count;
    }
}

void World::ClearLocalPlayers()
{
    for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
        m_local_players[slot] = nullptr;
        m_local_player_keys[slot] = nullptr;
    }
    m_local_player_count = 0;
}

// ---- Per frame ----------------------------------------------------------------------------------

void World::Pause(bool pause)
{
    if (m_clock.GetTimePause() != pause) {
        m_clock.SetTimePause(pause);
        tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.PauseLevel(pause); });
        // Two advances at once, so that the paused interval never reaches the next step.
        if (!pause) {
            m_clock.AdvanceTime();
            m_clock.AdvanceTime();
        }
    }
    m_paused = pause;
}

void World::SetTimeScale(float scale)
{
    // The sounds follow the scale the clock took (it refuses to run backwards).
    m_clock.SetTimeScale(scale);
    const float applied = m_clock.GetTimeScale();
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.SetSoundTimeScale(applied); });
}

void World::AdvanceTime()
{
    if (m_paused) return;
    using tvk::WorldSeam;
    namespace sections = tvk::profiler_sections;
    struct Advancing {
        bool& flag;
        explicit Advancing(bool& f) : flag(f) { flag = true; }
        ~Advancing() { flag = false; }
    } advancing(m_advancing);
    if (m_frames++ == 0 && m_full) LOG("world: first frame of \"%s\"", m_map_path.c_str());
    // 1-2: the clock, the actors' per-frame flags, the script timers.
    const float step = StartFrame();

    // 3: the object pass; objects registered during it are advanced in it.
    {
        tvk::ProfilerScope section(sections::kObjectAdvance);
        ObjectPass(step, false, false);
    }
    // 4-7: effects, physics, AI, dynamic emitters.
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceEffects(step); });
    {
        // Objects move their keyframed bodies before the step and read their dynamic ones after it.
        tvk::ProfilerScope section(sections::kPhysics);
        if (PhyWorld* physics = PhyWorld::GetExisting()) physics->Step(step);
    }
    {
        tvk::ProfilerScope section(sections::kAI);
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceAI(step); });
    }
    {
        tvk::ProfilerScope section(sections::kDynamicEmitters);
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceDynamicEmitters(step); });
    }
    // 8-9: the after-pass, then the removals requested during the pass.
    ObjectPass(step, true, false);
    m_in_object_pass = false;
    ApplyPendingRemovals();

    // 10-11: particles and decals; the reset bin.
    {
        tvk::ProfilerScope section(sections::kParticleAdvance);
        WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceParticlesAndDecals(step); });
    }
    EmptyResetBin();

    // 12-14: dialogue; the overview camera and the crosshair; the noise system and the resource
    // loader.
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceDialogue(step); });
    ProcessOverviewCamera();
    ComputeCrosshairSizing(step);
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceNoise(step); });
    if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->advanceTime(step);

    // 15: the level scripts' main functions, on the first advance after Initialize only.
    if (m_first_advance) {
        CallLevelScriptsMain();
        m_first_advance = false;
    }

    // 16-18: the level timer, a pending checkpoint request, the global controller.
    CheckTimer();
    CheckSaveRequest();
    WorldSeam::ForEach([&](WorldSeam& seam) { seam.AdvanceGlobalController(step); });
}

float World::StartFrame()
{
    m_clock.AdvanceTime();
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.BeginFrame(); });
    const float step = m_clock.GetTimeDelta();
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->advanceTime(step);
    // The object pass starts with no removals pending.
    m_pending_removals.Clear();
    m_in_object_pass = true;
    return step;
}

void World::ObjectPass(float step, bool after, bool skip_ambient)
{
    for (m_pass_index = 0; m_pass_index < m_advance_list.GetCount(); ++m_pass_index) {
        // A run of a batch's entries whose steps are quiet is done by the batch in one call; the
        // first step with more to do is the object's own. Nothing runs inside the batch's call
        // that could change the list.
        if (tvk::AdvanceBatch* batch = m_advance_entries[m_pass_index].batch) {
            const tvk::AdvanceBatch::Entry* run = &m_advance_entries[m_pass_index];
            const int32_t done = after ? batch->AfterAdvanceQuiet(run, run->run) : batch->AdvanceQuiet(run, run->run);
            if (done > 0) {
                m_pass_index += done - 1;
                continue;
            }
        }
        BaseObject* object = m_advance_list[m_pass_index];
        if (skip_ambient && (object->GetType() == OT_PARTICLE_EMITTER || object->GetType() == OT_AMBIENT_SOUND)) continue;
        if (after) object->AfterAdvanceTime();
        else object->AdvanceTime(step);
    }
    m_pass_index = -1;
}

void World::AdvanceTimeCutsceneSkip()
{
    const float step = StartFrame();
    // Removals requested during the passes wait for their end, as in the normal frame, so that an
    // object leaving never makes the pass skip the object after it.
    ObjectPass(step, false, true);
    if (PhyWorld* physics = PhyWorld::GetExisting()) physics->Step(step);
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.AdvanceAI(kCutsceneSkipAIStep); });
    ObjectPass(step, true, true);
    m_in_object_pass = false;
    ApplyPendingRemovals();
    EmptyResetBin();
    CheckTimer();
    m_first_advance = false;
    CheckSaveRequest();
}

void World::CheckTimer()
{
    if (!m_timer_running || !TimerFinished()) return;
    OnEvent("OnTimerFinished", this);
    TimerStop();
}

void World::CheckSaveRequest()
{
    if (!m_save_request) return;
    bool alive = false;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { alive = alive || seam.IsLocalPlayerAlive(); });
    if (alive) tvk::GameFlowSeam::Get().WantSaveCheckpoint();
    m_save_request = false;
}

void World::postLoadUpdate()
{
    m_in_object_pass = true;
    for (m_pass_index = 0; m_pass_index < m_advance_list.GetCount(); ++m_pass_index)
        m_advance_list[m_pass_index]->postLoadUpdate();
    m_pass_index = -1;
    m_in_object_pass = false;
    ApplyPendingRemovals();
}

void World::Render()
{
    // 1: nothing to draw from.
    if (!m_current_camera) {
        tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.ClearFrame(kClearColor); });
        return;
    }
    // 2-3: the camera, the frame's directional light and fog, the volumes' blend.
    m_render_list.Clear();
    m_shadow_list.Clear();
    m_environment_list.Clear();
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.PrepareRender(*this, m_current_camera); });
    // 3-4: the shadow direction and the camera walk.
    ClipToCamera(m_current_camera, m_render_list, m_shadow_list);
    // 5: environment-mapped brushes (the sky) are drawn by the environment pass, not clipped.
    for (ClipObject* brush : m_brushes)
        if (brush && brush->GetType() == OT_MESH && (brush->GetMeshFlags() & ClipObject::MESH_FLAG_ENVIRONMENT))
            brush->GetRenderableObjects(&m_environment_list, false);
    // 6: the scene frame. Without a scene that draws, the frame is cleared, so that no earlier
    // frame (the loading page) stays on screen while the level runs.
    bool drawn = false;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { drawn = seam.RenderScene(*this, m_current_camera) || drawn; });
    if (!drawn) tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.ClearFrame(kClearColor); });
    // 7.
    s_last_ro_count = m_render_list.GetCount();
    tvk::WorldSeam::ForEach([this](tvk::WorldSeam& seam) { seam.AfterRenderScene(*this); });
}

// ---- Cameras ------------------------------------------------------------------------------------

void World::ActivateOverviewCamera(bool on, const VECTOR3* centre)
{
    if (on && centre) {
        ClipObject* camera = MakeCamera(*this, *centre);
        if (!camera) return;
        delete m_overview_camera;
        m_overview_camera = camera;
        if (m_current_camera != camera) m_camera_before_overview = m_current_camera;
        m_current_camera = camera;
        m_overview_centre = *centre;
        return;
    }
    if (!m_overview_camera) return;
    ClipObject* overview = m_overview_camera;
    m_overview_camera = nullptr;
    if (m_current_camera == overview) m_current_camera = m_camera_before_overview ? m_camera_before_overview : m_fly_camera;
    delete overview;
}

void World::ProcessOverviewCamera()
{
    if (!m_overview_camera) return;
    float yaw = m_overview_camera->GetYaw() + kOverviewTurn * GetTimeDelta();
    while (yaw < -kFullTurn) yaw += kFullTurn;
    m_overview_camera->SetYaw(yaw);
    m_overview_camera->SetPosition(
        m_overview_centre + VECTOR3(0.0f, kOverviewBob * std::sin(kOverviewBobRate * GetTimeValue()), 0.0f));
}

int World::LoadLighting(const char* level_path)
{
    if (level_path) tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.LoadLighting(*this, level_path); });
    return 0;
}

void World::ClipToCamera(ClipObject* camera, WorldClipper::RenderList& render, WorldClipper::RenderList& shadows)
{
    if (!camera) return;
    for (BaseObject* object : m_objects) {
        if (object->GetType() != OT_DIRECTIONAL_LIGHT) continue;
        auto* light = static_cast<ClipObject*>(object->DynamicCast(OT_CLIP_OBJECT));
        if (light && light->IsLightDynamic() && light->IsLightActive() && light->GetLightIntensity() > 0.0f)
            m_clipper.SetShadowDirection(light->GetDirection());
    }
    tvk::ProfilerScope section(tvk::profiler_sections::kClipper);
    m_clipper.ClipObjectsToCamera(camera, render, shadows);
}

void World::ApplyPendingRemovals()
{
    for (BaseObject* object : m_pending_removals) {
        if (!object || !object->IsSet(BaseObject::FLAG_ADVANCE_TIME)) continue;
        object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
        RemoveFromAdvanceList(m_advance_list.Find(object));
    }
    m_pending_removals.Clear();
}

void World::EmptyResetBin()
{
    // An object's Destructor hook may put further objects in the bin: the count is read each step.
    for (int32_t i = 0; i < m_reset_bin.GetCount(); ++i) {
        BaseObject* object = m_reset_bin[i];
        m_reset_bin[i] = nullptr;
        if (object) DestroyObject(object);
    }
    m_reset_bin.Clear();
}

void World::CallLevelScriptsMain()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    if (!scripts) return;
    const int32_t count = m_objects.GetCount();
    for (int32_t i = 0; i < count && i < m_objects.GetCount(); ++i) {
        luaScript* script = scripts->getScript(m_objects[i]);
        if (!script) continue;
        script->callMain();
        // The main function may have destroyed the script (or its object): look again.
        if (i < m_objects.GetCount() && (script = scripts->getScript(m_objects[i]))) script->callClientMain();
    }
    // The objects placed by the load enter the clipper's cells again now that their scripts placed
    // them.
    m_clipper.DynamicInitialization(m_objects);
}

// ---- HUD ----------------------------------------------------------------------------------------

void World::SetCrossHairMaxSize(float size)
{
    m_crosshair_max_size += (size - m_recent_max_sizes[m_recent_index]) * 0.25f;
    m_recent_max_sizes[m_recent_index] = size;
    m_recent_index = (m_recent_index + 1) % 4;
}

void World::ComputeCrosshairSizing(float step)
{
    const float move = step * kCrosshairSpeed;
    if (m_crosshair_size < m_crosshair_max_size) {
        m_crosshair_size += move;
        if (m_crosshair_size > m_crosshair_max_size) m_crosshair_size = m_crosshair_max_size;
    } else if (m_crosshair_size > m_crosshair_max_size) {
        m_crosshair_size -= move;
        if (m_crosshair_size < m_crosshair_max_size) m_crosshair_size = m_crosshair_max_size;
    }
}

void World::SetAutoAimEnabled(bool enabled)
{
    m_auto_aim_time = GetTimeValue();
    m_crosshair_status = 0;
    m_auto_aim_enabled = enabled;
}

void World::TimerStart(float seconds)
{
    m_timer_end = GetTimeValue() + seconds;
    m_timer_running = true;
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.ShowHudTimer(true); });
}

void World::TimerStop()
{
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.ShowHudTimer(false); });
    m_timer_running = false;
}

// ---- Level settings -----------------------------------------------------------------------------

void World::SetActorCountLimit(int32_t limit)
{
    if (limit > 1) m_actor_count_limit = limit;
}

float World::GetBotToBotDamageRatio() const
{
    return m_bot_to_bot_damage_ratio < 0.0f ? tvk::GameFlowSeam::Get().GetBotToBotDamageRatio() : m_bot_to_bot_damage_ratio;
}

void World::DebugLine(const VECTOR3& start, const VECTOR3& end, uint32_t start_color, uint32_t end_color,
                      float lifetime, uint32_t type)
{
    DBGLine(start, end, start_color, end_color, lifetime, type);
}

void World::DebugCross(const VECTOR3& centre, float size, uint32_t centre_color, uint32_t end_color, float lifetime,
                       uint32_t type)
{
    DBGCross(centre, size, centre_color, end_color, lifetime, type);
}

void World::DebugQCross(const VECTOR3& centre, float size, uint32_t centre_color, uint32_t end_color, float lifetime,
                        uint32_t type)
{
    DBGQCross(centre, size, centre_color, end_color, lifetime, type);
}

void World::DestroyResources()
{
    if (!m_full || m_textures_destroyed) return;
    m_textures_destroyed = true;
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.DestroyLevelTextures(); });
}

// ---- Level flow ---------------------------------------------------------------------------------

void World::SaveCheckpoint(bool)
{
    if (!g_is_editor_version) m_save_request = true;
}

void World::SaveHuntCheckpoint()
{
    if (!g_is_editor_version) tvk::GameFlowSeam::Get().SaveMapProgressToDisk();
}

void World::LevelEnd()
{
    tvk::GameFlowSeam& flow = tvk::GameFlowSeam::Get();
    if (!flow.HasRules()) return;
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.EndLocalPlayerControl(false); });
    if (const char* next = flow.GetNextMapFile()) {
        flow.SetGamePlayParameter("StartupCheckpoint", "");
        flow.SetGamePlayParameter("SaveInventory", flow.GetNextLevel() > 1 ? "true" : "false");
        flow.SetGamePlayParameter("HideSaving", "");
        flow.SetGamePlayParameter("SaveMap", next);
        flow.WantSaveCheckpoint();
    }
    flow.SetGamePlayParameter("LevelEnd", "1");
}

void World::LevelPartEnd(int32_t part)
{
    tvk::GameFlowSeam& flow = tvk::GameFlowSeam::Get();
    if (!flow.HasRules()) return;
    tvk::WorldSeam::ForEach([](tvk::WorldSeam& seam) { seam.EndLocalPlayerControl(true); });
    char text[16];
    std::snprintf(text, sizeof text, "%d", part);
    flow.SetGamePlayParameter("LevelEnd", text);
}

void World::ShootingGalleryEnd()
{
    tvk::GameFlowSeam::Get().SetGamePlayParameter("ShootingGallery", "");
    LevelEnd();
}

void World::ShowMessageBox(uint32_t text_id)
{
    Pause(true);
    tvk::GameFlowSeam::Get().ShowErrorMessage(
        text_id,
        [](void*) {
            if (g_world) g_world->Pause(false);
        },
        nullptr);
}

void World::ShowGuiPage(bool pause, const char* page, const char* text)
{
    if (!page) return;
    if (g_world) g_world->Pause(pause);
    tvk::GameFlowSeam::Get().ShowGuiPage(page, text);
}
