// World.h: the loaded level: its objects, their per-frame pass, its clock, the level file, its
// checkpoint state, its reset and teardown, and its script global "world".
//
// The world owns the level objects in its object list (in the order they were added) and
// deletes them when it goes. Objects enter with `AddObjectToWorld` and leave with
// `RemoveObjectFromWorld`; both keep links two-sided (an object entering makes each registered
// partner link back to it, one leaving makes them let go of it) and file clip objects in the
// cells of the world's clipper (WorldClipper.h: placed at once, or by the clipper's rebuild after a
// load when placement is deferred; a cell or portal mesh also makes or drops its cell or portal). Objects that take part in the per-frame pass are registered in the
// advance list (flag bit 10, 0x400). During the pass, additions are appended and advanced in the
// same pass (the pass re-reads the count every step), removals are deferred to the end of the
// pass, and objects are deleted only through the reset bin, which is emptied at the end of every
// advance. An object of an advance batch (objects/AdvanceBatch.h) keeps its place in the list;
// the pass lets its batch do each run of the batch's consecutive entries whose steps are quiet.
//
// The frame (`AdvanceTime`), in order: the clock; script timers; every registered object's
// AdvanceTime; effects; physics; AI; dynamic emitters; every registered object's
// AfterAdvanceTime; the deferred removals; particles and decals; the reset bin; dialogue; the
// crosshair; the noise system and the resource loader; on the first advance after `Initialize`
// the level scripts' main functions; the level timer; a pending checkpoint request; the global
// controller. Steps of subsystems that live elsewhere go through WorldSeam.h.
//
// Level files (".qew" chunk files): `Load` creates the objects of every "Object" chunk through
// the object factory and reads their records (phase 1), re-numbers them when merging, then
// resolves their links and adds them to the world (phase 2); a record that does not read whole
// (or whose id lies beyond the valid range) is dropped with a log line, a type without a class is
// skipped. A merge whose ids cannot all move into the valid range is refused whole. The
// objects of one load stay in one list while it runs; the caller's list and the level's loaded
// objects receive those that survive the scene's merge and the platform filter. `Save` writes one "Object" chunk
// per object to save. The "Version" chunk belongs to the program that loads or saves the level
// (ReadLevelVersion, WriteLevelVersion). A level's script sources ("LuaScriptSources") are
// registered in memory with the script files under names of the level's script folder; nothing is
// written to disk.
//
// Checkpoints (`SaveState` / `LoadState` on a saved game) write the level's state as named
// chunks: the objects' records, the world's own state, the global script state, the scripts, the
// material replacements and the blocks of the level's subsystems, with the save stream's tables
// last (see WorldState.cpp). The chunks are outside input: every count, index and id is checked,
// and a bad chunk fails the restore.
//
// Prefabs and scene: a full load also merges the level's scene file (SceneFile.h) into the objects
// it loaded and then builds the level's placed prefabs (PrefabPosition::LoadPrefabs); a merge (a
// prefab file loading) merges the prefab's own scene file into the prefab's objects only.
// `Initialize` applies the placements' presets and, in the game build, removes the placements
// nothing needs; `Save` writes the level's prefab list, or in prefab mode the prefab's scene file
// name and template chunk.
//
// One full world at a time is current (`g_world`, also `BaseObject::GetWorld`) and is the script
// global "world". A world belongs to one thread at a time: the map-loading task while it builds
// it, then the main thread, then the destruction task.
#pragma once

#include <memory>

#include "foundation/SimpleList.h"
#include "foundation/TimeObject.h"
#include "base/Types.h"
#include "foundation/baseString.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "objects/AdvanceBatch.h"
#include "script/ScriptHandle.h"
#include "world/WorldClipper.h"

class BaseObject;
class ClipObject;
class ControllableObject;
class SavedGame;
class StaticLightingContainer;
class TransformObject;
class UChunkFile;
class luaParams;
class scStream;

// What a load is given: a positive first free id makes it a merge (a prefab file into the
// current world), whose created objects are re-numbered from that id. The fields that only the
// decals' loader reads join with it.
struct WorldLoadOptions {
    int32_t first_free_id = 0;                                       // in: first id; out: the offset
    SimpleListDynamic<BaseObject*, 4, 0>* loaded_objects = nullptr;  // receives every created object
    int32_t refused_records = 0;                                     // out: records that did not read whole
};

// What a save is given: the objects to save, the prefab-template mode and the platform saved for.
// The field passed on to the objects' savers joins with its users.
struct WorldSaveOptions {
    SimpleListDynamic<BaseObject*, 4, 0>* objects = nullptr;
    bool prefab_template = false;
    int32_t platform = 0;
};

class World : public scClass, public tvk::ScriptTracked {
public:
    // The version a level without a "Version" chunk has.
    static constexpr uint32_t DEFAULT_MAP_VERSION = 42;
    // Levels at or below this version are counted as Wii levels too (export bit 3).
    static constexpr uint32_t LAST_VERSION_WITHOUT_WII_BIT = 32;
    static constexpr uint32_t WII_EXPORT_FLAG = 0x08000000;
    static constexpr uint32_t XBOX360_PS3_EXPORT_FLAG = 0x04000000;
    static constexpr int32_t LOAD_LIST_RESERVE = 5120;
    static constexpr int32_t DEFAULT_ACTOR_COUNT_LIMIT = 65536;
    static constexpr int32_t MAX_PLAYERS = 4;
    // The longest record of the "Objects" chunk (its length field is 16 bits).
    static constexpr uint32_t MAX_OBJECT_RECORD = 0xFFFF;
    // The script global of the current full world.
    static constexpr const char* SCRIPT_GLOBAL = "world";

    // The script class "World" with its global "world".
    static void DeclareScriptClass();

    // A full world becomes the current world, the object registry's world and the script global
    // "world"; a light one (full = false) never does.
    explicit World(bool full);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* NewWorld(bool full) { return new World(full); }
    static void DeleteWorld(World* world) { delete world; }
    static World* GetWorld();
    // Deletes the current world (or, with g_world_internal_reset set, resets it in place), telling
    // the rules first and muting the sounds meanwhile.
    static void DestroyWorld();

    bool IsFull() const { return m_full; }

    // ---- Objects
    void AddObjectToWorld(BaseObject* object, bool defer_placement);
    void RemoveObjectFromWorld(BaseObject* object, bool leave_advance_list);
    void RegisterObjectToAdvanceTime(BaseObject* object);
    void UnregisterObjectFromAdvanceTime(BaseObject* object);
    bool IsObjectInAdvanceTime(BaseObject* object) const;
    // Appends the object unless it is in the bin already.
    void AddToResetBin(BaseObject* object);
    // The world resets and deletes precached objects when it resets.
    void AddToPrecachedList(BaseObject* object);
    // Makes room for that many more objects in the object list at once (growing it at least
    // twofold), so that adding many objects one by one does not copy the list again and again.
    void ReserveObjects(int32_t additional);

    BaseObject* GetObjectByID(uint32_t id) const;
    BaseObject* ObjectByName(int32_t index, const char* name) const;
    int32_t CountByName(const char* name) const;

    const SimpleListDynamic<BaseObject*, 4, 0>& GetObjectList() const { return m_objects; }
    // Every light in the world (objects of class number 102), in the order they were added.
    const SimpleListDynamic<ClipObject*, 4, 0>& GetLightList() const { return m_lights; }
    // Every mesh (objects of type 1) in the world, in the order they were added.
    const SimpleListDynamic<ClipObject*, 4, 0>& GetBrushList() const { return m_brushes; }
    const SimpleListDynamic<BaseObject*, 4, 0>& GetAdvanceList() const { return m_advance_list; }
    const SimpleListDynamic<BaseObject*, 4, 0>& GetResetBin() const { return m_reset_bin; }
    const SimpleListDynamic<BaseObject*, 4, 0>& GetPrecachedList() const { return m_precached; }
    // Every actor in the world that is not driven by the AI, in the order they were added (the
    // items look for their pickers in it).
    const SimpleListDynamic<ControllableObject*, 4, 0>& GetItemPickerList() const { return m_item_pickers; }

    // ---- Players
    // The player list holds every player announced by its actor; local-player slot i holds the
    // player of input type 3 + i. Players of other input types (remote ones, or any beyond the
    // four local kinds) are listed without a slot. A player leaves its slot when it is removed, is
    // deleted or Initialize starts the level; a reset only empties the list.
    void AddPlayer(ControllableObject* player);
    void RemovePlayer(ControllableObject* player);
    // Takes the player out of its local-player slot and leaves the list as it is.
    void RemoveLocalPlayer(ControllableObject* player);
    // The player of the local-player slot; null when the slot is empty or beyond the last one.
    ControllableObject* GetPlayerActor(uint8_t slot) const { return slot < MAX_PLAYERS ? m_local_players[slot] : nullptr; }
    ControllableObject* GetLocalPlayer() const { return m_local_players[0]; }
    // The local-player slots that hold a player.
    int32_t GetPlayerActorCount() const { return m_local_player_count; }
    const SimpleListDynamic<ControllableObject*, 4, 0>& GetPlayerList() const { return m_players; }
    // Where a local player stood when the world last reset its objects (the origin before that).
    const VECTOR3& GetPlayerStartPosition() const { return m_player_start_position; }
    void SetPlayerStartPosition(const VECTOR3& position) { m_player_start_position = position; }

    // ---- Per frame
    void AdvanceTime();
    // After loading: every registered object's postLoadUpdate, removals deferred to the end.
    void postLoadUpdate();
    // The advances that ran (a paused world's calls do not count).
    uint32_t GetFrameCount() const { return m_frames; }
    // Without a current camera the frame is only cleared. With one: the scene takes the camera, the
    // frame's directional light and fog and the volumes' blend (WorldSeam::PrepareRender); the
    // clipper's camera walk fills the render and shadow lists.
    void Render();
    // The lists the last Render filled.
    WorldClipper::RenderList& GetRenderList() { return m_render_list; }
    WorldClipper::RenderList& GetShadowList() { return m_shadow_list; }
    WorldClipper::RenderList& GetEnvironmentList() { return m_environment_list; }
    // The visibility part of the frame from the camera: the last dynamic, active, lit directional
    // light gives the clipper its shadow direction, then the clipper's camera walk fills the render
    // and shadow lists.
    void ClipToCamera(ClipObject* camera, WorldClipper::RenderList& render, WorldClipper::RenderList& shadows);
    // The visibility structure: cells, portals and the walks.
    WorldClipper& GetWorldClipper() { return m_clipper; }
    // The fast frame that the cut-scene skip repeats, with the clock on a fixed step, until the
    // cut-scene has ended: the clock, script timers, every registered object but emitters and
    // ambient sounds, physics, the AI on a fixed tenth of a second, the after-pass, the reset bin,
    // the level timer and a checkpoint request. It runs while paused and leaves out effects,
    // particles, dialogue, the noise system, the resource loader and the level scripts' main
    // functions (their first-advance turn is over).
    void AdvanceTimeCutsceneSkip();

    // ---- Cameras (the scene's Camera class, seen as clip objects here)
    // The world's own camera, made with the world at (0, 2, -2); null while the scene is not
    // installed.
    ClipObject* GetFlyCamera() const { return m_fly_camera; }
    // The camera the world is drawn from: the fly camera after construction (full worlds) and
    // after Initialize; a camera that goes hands over to the fly camera.
    ClipObject* GetCurrentCamera() const { return m_current_camera; }
    void SetCurrentCamera(ClipObject* camera) { m_current_camera = camera; }
    // With `on` and a centre, a new camera circles the centre and is current; otherwise it goes
    // and the camera current before it is current again.
    void ActivateOverviewCamera(bool on, const VECTOR3* centre);
    // Turns the overview camera a quarter radian a second and bobs it 8 units up and down.
    void ProcessOverviewCamera();
    ClipObject* GetOverviewCamera() const { return m_overview_camera; }

    // ---- Static lighting
    // The level's lighting container (made with the world by the lighting's seam; null without).
    StaticLightingContainer* GetStaticLightingContainer() const { return m_static_lighting.get(); }
    void SetStaticLightingContainer(std::shared_ptr<StaticLightingContainer> container)
    {
        m_static_lighting = std::move(container);
    }
    // The lighting files of the level's folder (World::Initialize's step, through the seam); 0.
    int LoadLighting(const char* level_path);

    // ---- Clock
    // Pausing stops the advance altogether and pauses the level's sounds, talk and GUI animations;
    // resuming advances the clock twice at once, so that the paused interval never reaches a step.
    void Pause(bool pause);
    bool IsPaused() const { return m_paused; }
    // Between the level's initialisation and its first advance (cut-scene weapons join only then).
    bool IsBeforeFirstAdvance() const { return m_first_advance; }
    // True while AdvanceTime runs (scripts of the frame among it): the world must outlive it.
    bool IsAdvancing() const { return m_advancing; }
    // Rescales the current step to the new scale; the sound controller follows.
    void SetTimeScale(float scale);
    float GetTimeDelta() const { return m_clock.GetTimeDelta(); }
    float GetTimeValue() const { return m_clock.GetTimeValue(); }
    float GetTimeScale() const { return m_clock.GetTimeScale(); }
    float GetTimeSpeed() const { return m_clock.GetTimeSpeed(); }
    bool GetTimePause() const { return m_clock.GetTimePause(); }
    uint32_t GetTimeTicks() const { return m_clock.GetTimeTicks(); }
    void SetTimeDelta(float step) { m_clock.SetTimeDelta(step); }
    void SetTimeValue(float total) { m_clock.SetTimeValue(total); }
    void SetTimeSpeed(float divisor) { m_clock.SetTimeSpeed(divisor); }
    void SetTimePause(bool pause) { m_clock.SetTimePause(pause); }
    void TimeObject_AdvanceTime() { m_clock.AdvanceTime(); }
    void TimeObject_RestartTime() { m_clock.RestartTime(); }
    TimeObject& GetClock() { return m_clock; }

    // ---- HUD: crosshair, auto-aim and the level timer
    // A running mean of the last four maximum sizes.
    void SetCrossHairMaxSize(float size);
    float GetCrossHairMaxSize() const { return m_crosshair_max_size; }
    float GetCrossHairSize() const { return m_crosshair_size; }
    void SetCrossHairSize(float size) { m_crosshair_size = size; }
    int32_t GetCrossHairStatus() const { return m_crosshair_status; }
    void SetCrossHairStatus(int32_t status) { m_crosshair_status = status; }
    // Moves the size towards the maximum by 5 units a second, never past it.
    void ComputeCrosshairSizing(float step);
    void SetAutoAimEnabled(bool enabled);
    bool GetAutoAimEnabled() const { return m_auto_aim_enabled; }
    float GetAutoAimTime() const { return m_auto_aim_time; }
    void TimerStart(float seconds);
    void TimerStop();
    float GetTimerTime() const { return m_timer_end - GetTimeValue(); }
    bool TimerFinished() const { return m_timer_end > 0.0f && m_timer_end - GetTimeValue() <= 0.0f; }
    bool IsTimerRunning() const { return m_timer_running; }
    float GetTimerPulsingTime() const { return m_timer_pulsing_time; }
    void SetTimerPulsingTime(float seconds) { m_timer_pulsing_time = seconds; }

    // ---- Level settings
    int32_t GetActorCountLimit() const { return m_actor_count_limit; }
    // Values of 1 or less are ignored.
    void SetActorCountLimit(int32_t limit);
    const VECTOR3& GetLastActorPosition() const { return m_last_actor_position; }
    void SetLastActorPosition(const VECTOR3& position) { m_last_actor_position = position; }
    int32_t GetMapName() const { return m_map_name; }
    void SetMapName(int32_t name) { m_map_name = name; }
    void SetSkipingCutscene(bool skipping) { m_skipping_cutscene = skipping; }
    bool IsSkipingCutscene() const { return m_skipping_cutscene; }
    void EnableEditorInternalReset(bool on) { m_editor_internal_reset = on; }
    bool IsEditorInternalReset() const { return m_editor_internal_reset; }
    // Drops the level's textures once (full worlds).
    void DestroyResources();
    // The game parameters' ratio while the level sets none (a negative value).
    float GetBotToBotDamageRatio() const;
    void SetBotToBotDamageRatio(float ratio) { m_bot_to_bot_damage_ratio = ratio; }

    // ---- Debug drawing: forwarded unchanged to the debug-line pool (DebugLines.h).
    void DebugLine(const VECTOR3& start, const VECTOR3& end, uint32_t start_color, uint32_t end_color, float lifetime,
                   uint32_t type);
    // Six lines from the centre along the axes.
    void DebugCross(const VECTOR3& centre, float size, uint32_t centre_color, uint32_t end_color, float lifetime,
                    uint32_t type);
    // Eight lines from the centre to the corners of the cube of half-size `size`.
    void DebugQCross(const VECTOR3& centre, float size, uint32_t centre_color, uint32_t end_color, float lifetime,
                     uint32_t type);

    // ---- Level flow (scripts and the rules)
    // Asks for a checkpoint at the next advance (not in the editor).
    void SaveCheckpoint(bool = false);
    bool IsSaveRequest() const { return m_save_request; }
    void SaveHuntCheckpoint();
    void LevelEnd();
    void LevelPartEnd(int32_t part);
    void ShootingGalleryEnd();
    // Pauses the world while the message box shows; closing it resumes the current world.
    void ShowMessageBox(uint32_t text_id);
    void ShowGuiPage(bool pause, const char* page, const char* text);

    static void LockLevelEnd() { s_level_end_locked = true; }
    static void UnlockLevelEnd() { s_level_end_locked = false; }
    static bool IsLevelEndLocked() { return s_level_end_locked; }
    static bool IsDamageInitiatedByPlayer() { return s_damage_initiated_by_player; }
    // Particle emitters, made by the installed particle system (null without one or when the
    // emitter cannot be made), and its debug display.
    static BaseObject* CreateParticle(const char* name, bool active);
    static BaseObject* CreateParticleEngine(const char* name, const MATRIX4& matrix);
    static BaseObject* StartEmitter(const VECTOR3& position, const VECTOR3& direction, const char* name);
    static void ParticleDbg(bool on);
    static void SetDamageInitiatedByPlayer(bool on) { s_damage_initiated_by_player = on; }
    // True while a world's destructor runs.
    static bool IsDestructing() { return m_is_destructing; }
    // The renderable objects of the last frame's render lists; the frame loop clears the count.
    static int32_t s_last_ro_count;
    static void ResetLastRenderableObjectsCount() { s_last_ro_count = 0; }
    static int32_t GetLastRenderableObjectsCount() { return s_last_ro_count; }

    // ---- Explosions (WorldExplosion.cpp)
    // Damages every destroyable object around the exploding object's position: damage and an
    // impulse that fall off with distance; keyframed and static meshes only hear "OnExplosionHit".
    // The exploding object and the source actor are never hit.
    void ExplosionEx(TransformObject* object, float force, float radius, float damage, uint32_t cell_mask,
                     BaseObject* source, float player_damage_limit);
    void Explosion(TransformObject* object, float force, float radius, float damage, BaseObject* source,
                   float player_damage_limit)
    {
        ExplosionEx(object, force, radius, damage, 0, source, player_damage_limit);
    }
    void Explode(TransformObject* object, float radius, float force) { ExplosionEx(object, force, radius, 0.0f, 0, nullptr, -1.0f); }
    void Damage(TransformObject* object, float radius, float damage) { ExplosionEx(object, 0.0f, radius, damage, 0, nullptr, -1.0f); }
    void ExplodeWithDamage(TransformObject* object, float radius, float force, float damage)
    {
        ExplosionEx(object, force, radius, damage, 0, nullptr, -1.0f);
    }

    // ---- Level files
    int Load(UChunkFile* file, uint32_t version, WorldLoadOptions* options);
    // 0, or -1 as soon as an object's record or any chunk is not written (a chunk that does not
    // reach the file counts too).
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options);
    int LoadScripts(UChunkFile* file, uint32_t version, bool, WorldLoadOptions* options);
    void LoadScriptSources(UChunkFile* file, int32_t);
    // Prepares the loaded level for play (the map loader's last step; also, without a file, an
    // internal reset's restart): the level's configuration script, every object's Initialize and
    // "OnInitialized" event, then every object's PostInitialize, the clipper's rebuild, and the
    // script manager's level start. The clock is left paused for the game state to start it.
    int Initialize(UChunkFile* file, uint32_t version);
    // Runs the level's configuration script, "scripts/<level name>.lua" beside the level file, in
    // the shared script globals; 1 for a null path, else 0.
    int LoadScriptMapConfig(const char* map_path);
    // Merges the scene file that the level's "SceneFileName" chunk names into the level's loaded
    // objects and records its name; false when the level names none or the scene does not load.
    bool LoadSceneFile(UChunkFile* file, bool skip_prefabs);
    const char* GetSceneFileName() const { return m_scene_file_name.c_str(); }
    // The scene file name a level save writes (tools).
    void SetSceneFileName(const char* name) { m_scene_file_name = name; }
    // The objects the level file created, and those its scene file added (run-time and prefab
    // objects are not among them).
    const SimpleListDynamic<BaseObject*, 4, 0>& GetLoadedObjects() const { return m_loaded_objects; }

    uint32_t GetMapVersion() const { return m_map_version; }
    const char* getMapPath() const { return m_map_path.c_str(); }
    uint32_t GetDataCRC() const { return m_data_crc; }
    bool GetInitialized() const { return m_initialized; }

    // ---- Checkpoints
    // Writes the level's chunks into a saved game open for writing; true when every chunk was
    // written. Stops at the first failure.
    bool SaveState(SavedGame& save, scStream& stream);
    // Restores the level's chunks over the loaded level; true when every chunk was read whole and
    // passed its checks. A failure leaves the level partly restored: the caller loads the level
    // again.
    bool LoadState(SavedGame& save, scStream& stream);
    bool SaveObjects(SavedGame& save, scStream& stream);
    bool LoadObjects(SavedGame& save, scStream& stream);
    // The "World" chunk's contents.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    // ---- Reset
    // Puts the level back to its loaded state without loading it again (see WorldReset.cpp).
    void Reset();

    // Takes an object that is being deleted out of every list of the world (BaseObject's
    // destructor calls it), so that no list keeps a pointer to it; a pass over the list goes on
    // with the object after it.
    void ForgetObject(BaseObject* object);

    // Script members.
    void luaGetGameParams(luaParams& params);
    void luaGetCurrentCamera(luaParams& params);
    void luaGetInitialized(luaParams& params);
    void luaGetTime(luaParams& params);
    void luaGetTimeScale(luaParams& params);
    void luaSetTimeScale(luaParams& params);

    // Every class-wide static back to its first value. For tests, with no world alive.
    static void ResetStatics();

private:
    // The advance list and its batch entries change together (the entry's batch is told, each
    // run of one batch's entries keeps its length).
    void AddToAdvanceList(BaseObject* object);
    void RemoveFromAdvanceList(int32_t index);
    // Adds `by` to the run length of the entry `last` and of each entry before it in its run.
    void GrowAdvanceRun(int32_t last, int32_t by);
    // Empties both, telling every batch that its entries go.
    void FreeAdvanceList();
    void ApplyPendingRemovals();
    // A frame's start: the clock, the actors' per-frame flags and the script timers; the object
    // pass begins (removals deferred). Answers the step.
    float StartFrame();
    // One pass over the advance list (AdvanceTime with the step, or AfterAdvanceTime with a
    // negative step); objects registered during it take part in it, removals wait for its end.
    // `skip_ambient` leaves emitters and ambient sounds out.
    void ObjectPass(float step, bool after, bool skip_ambient);
    void EmptyResetBin();
    // Drains the bin until it stays empty (deletions may bin further objects).
    void DrainResetBin();
    void CallLevelScriptsMain();
    // Files the object in the clipper's cells (clip objects only; a cell or portal mesh also makes
    // its cell or portal), or takes it out.
    void PlaceInCells(BaseObject* object, bool place);
    // The clipper is activated and rebuilt from the object list.
    void RebuildClipper();
    // The "WorldClipper" chunk of a level save; false when it is not written.
    bool SaveWorldClipper(UChunkFile* file, uint32_t version);
    // Removes the object, gives it its Destructor hook and deletes it.
    void DestroyObject(BaseObject* object);
    void CheckTimer();
    void CheckSaveRequest();
    void PublishScriptGlobal(bool publish);
    // Empties whichever local-player slot holds the player.
    void LeaveLocalPlayerSlot(const BaseObject* player);
    // Every local-player slot empty.
    void ClearLocalPlayers();
    bool LoadChunkInto(SavedGame& save, const char* chunk, scStream& stream);
    // A merge's objects, read under the ids of their file, move to ids from the first free id on
    // (which becomes the offset applied); false, with every object counted as refused, when their
    // ids cannot all move into the valid range.
    bool RenumberMergedObjects(UChunkFile* file, const SimpleListDynamic<BaseObject*, 4, 0>& loaded,
                               const SimpleListDynamic<int32_t, 4, 0>& ids, WorldLoadOptions& options);
    // The "LuaScriptSources" chunk; for a merged file, the entries name its objects by their ids in
    // the file (`merged_ids`), which the merge moved by `offset`.
    void LoadScriptSourcesOf(UChunkFile* file, const SimpleListDynamic<int32_t, 4, 0>* merged_ids, int32_t offset);
    // Reads the "SceneFileName" chunk and merges that scene into the list; `merge` records the name
    // in the prefab template being loaded instead of the world.
    bool MergeSceneFile(UChunkFile* file, bool skip_prefabs, SimpleListDynamic<BaseObject*, 4, 0>* objects, bool merge);

    SimpleListDynamic<BaseObject*, 4, 0> m_objects;
    SimpleListDynamic<BaseObject*, 4, 0> m_reset_bin;
    SimpleListDynamic<BaseObject*, 4, 0> m_advance_list;
    // Beside each object of the advance list, its batch entry (no batch for most).
    SimpleListDynamic<tvk::AdvanceBatch::Entry, 4, 0> m_advance_entries;
    SimpleListDynamic<BaseObject*, 4, 0> m_precached;
    SimpleListDynamic<BaseObject*, 4, 0> m_pending_removals;
    SimpleListDynamic<BaseObject*, 4, 0> m_loaded_objects;
    // Beside each list of controllable objects, the same objects as base objects (taken while they
    // were whole): a deleted object is found by that, since it can no longer be converted.
    SimpleListDynamic<ControllableObject*, 4, 0> m_item_pickers;
    SimpleListDynamic<const BaseObject*, 4, 0> m_item_picker_keys;
    SimpleListDynamic<ControllableObject*, 4, 0> m_players;
    SimpleListDynamic<const BaseObject*, 4, 0> m_player_keys;
    ControllableObject* m_local_players[MAX_PLAYERS] = {};
    const BaseObject* m_local_player_keys[MAX_PLAYERS] = {};
    int32_t m_local_player_count = 0;
    VECTOR3 m_player_start_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_last_actor_position{0.0f, 0.0f, 0.0f};
    bool m_in_object_pass = false;
    bool m_advancing = false;
    // The index of the object the pass is at, so that an object deleted during the pass keeps
    // the pass on the object after it.
    int32_t m_pass_index = -1;
    TimeObject m_clock;
    bool m_full;
    uint32_t m_map_version = DEFAULT_MAP_VERSION;
    bool m_editor_internal_reset = false;
    uint32_t m_saved_object_id = 0;
    bool m_object_id_saved = false;
    bool m_initialized = false;
    bool m_first_advance = false;
    bool m_textures_destroyed = false;
    bool m_auto_aim_enabled = true;
    int32_t m_crosshair_status = 0;
    float m_crosshair_size = 1.0f;
    float m_crosshair_max_size = 1.0f;
    float m_recent_max_sizes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_recent_index = 0;
    float m_auto_aim_time = 0.0f;
    int32_t m_map_name = 0;
    // The string block of the last restored checkpoint: the save stream's string table points
    // into it.
    std::unique_ptr<char[]> m_checkpoint_strings;
    uint32_t m_data_crc = 0;
    bool m_skipping_cutscene = false;
    int32_t m_actor_count_limit = DEFAULT_ACTOR_COUNT_LIMIT;
    float m_bot_to_bot_damage_ratio = -1.0f;
    float m_timer_end = -1.0f;
    float m_timer_pulsing_time = -1.0f;
    bool m_timer_running = false;
    bool m_save_request = false;
    bool m_paused = false;
    uint32_t m_frames = 0;
    baseString m_map_path;
    baseString m_scene_file_name;
    SimpleListDynamic<ClipObject*, 4, 0> m_lights;
    SimpleListDynamic<ClipObject*, 4, 0> m_brushes;
    WorldClipper::RenderList m_render_list;
    WorldClipper::RenderList m_shadow_list;
    WorldClipper::RenderList m_environment_list;
    // The world owns its fly and overview cameras (not level objects).
    ClipObject* m_fly_camera = nullptr;
    ClipObject* m_current_camera = nullptr;
    ClipObject* m_overview_camera = nullptr;
    ClipObject* m_camera_before_overview = nullptr;
    VECTOR3 m_overview_centre{0.0f, 0.0f, 0.0f};
    std::shared_ptr<StaticLightingContainer> m_static_lighting;
    // Declared last: it goes first, after the destructor has taken the objects out of it.
    WorldClipper m_clipper;

    static bool m_is_destructing;
    static bool s_level_end_locked;
    static bool s_damage_initiated_by_player;
};

extern World* g_world;

namespace tvk {

// The level's "Version" chunk (one u32); DEFAULT_MAP_VERSION when the file has none or it is
// malformed.
uint32_t ReadLevelVersion(UChunkFile* file);
// Writes the "Version" chunk; false when the chunk cannot be written.
bool WriteLevelVersion(UChunkFile* file, uint32_t version);
// Whether a script name of a level's "LuaScriptSources" names a file of the level's script
// folder: a plain name of letters, digits, '_' and '-' (no folders, drive or dots), of bounded
// length; the level's folder and ".lua" are added to it.
bool IsLevelScriptName(const char* name);

}  // namespace tvk
