// World.h: the loaded level: its objects, their per-frame pass, and the level file's objects.
//
// The world owns the level objects in its object list (in the order they were added) and
// deletes them when it goes. Objects enter with `AddObjectToWorld` and leave with
// `RemoveObjectFromWorld`; both keep links two-sided (an object entering makes each registered
// partner link back to it, one leaving makes them let go of it). Objects that take part in the
// per-frame pass are registered in the advance list (flag bit 10, 0x400). During the pass,
// additions are appended and advanced in the same pass (the pass re-reads the count every step),
// removals are deferred to the end of the pass, and objects are deleted only through the reset
// bin, which is emptied at the end of every advance.
//
// Level files (".qew" chunk files): `Load` creates the objects of every "Object" chunk through
// the object factory and reads their records (phase 1), re-numbers them when merging, then
// resolves their links and adds them to the world (phase 2); a record that does not read whole
// is dropped with a log line, a type without a class is skipped. `Save` writes one "Object" chunk
// per object to save. The "Version" chunk belongs to the program that loads or saves the level
// (ReadLevelVersion, WriteLevelVersion).
//
// One full world at a time is current (`g_world`, also `BaseObject::GetWorld`). A world belongs
// to one thread at a time: the map-loading task while it builds it, then the main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "foundation/TimeObject.h"
#include "foundation/Types.h"
#include "foundation/baseString.h"
#include "foundation/scClass.h"

class BaseObject;
class UChunkFile;

// What a load is given: a positive first free id makes it a merge (a prefab file into the
// current world), whose created objects are re-numbered from that id. The fields that only the
// decals' loader reads join with it.
struct WorldLoadOptions {
    int32_t first_free_id = 0;                                       // in: first id; out: the offset
    SimpleListDynamic<BaseObject*, 4, 0>* loaded_objects = nullptr;  // receives every created object
};

// What a save is given: the objects to save, the prefab-template mode and the platform saved for.
// The field passed on to the objects' savers joins with its users.
struct WorldSaveOptions {
    SimpleListDynamic<BaseObject*, 4, 0>* objects = nullptr;
    bool prefab_template = false;
    int32_t platform = 0;
};

class World : public scClass {
public:
    // The version a level without a "Version" chunk has.
    static constexpr uint32_t DEFAULT_MAP_VERSION = 42;
    // Levels at or below this version are counted as Wii levels too (export bit 3).
    static constexpr uint32_t LAST_VERSION_WITHOUT_WII_BIT = 32;
    static constexpr uint32_t WII_EXPORT_FLAG = 0x08000000;
    static constexpr uint32_t XBOX360_PS3_EXPORT_FLAG = 0x04000000;
    static constexpr int32_t LOAD_LIST_RESERVE = 5120;

    // A full world becomes the current world and the object registry's world; a light one
    // (full = false) never does.
    explicit World(bool full);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* NewWorld(bool full) { return new World(full); }
    static void DeleteWorld(World* world) { delete world; }
    static World* GetWorld();

    // ---- Objects
    void AddObjectToWorld(BaseObject* object, bool defer_placement);
    void RemoveObjectFromWorld(BaseObject* object, bool leave_advance_list);
    void RegisterObjectToAdvanceTime(BaseObject* object);
    void UnregisterObjectFromAdvanceTime(BaseObject* object);
    bool IsObjectInAdvanceTime(BaseObject* object) const;
    void AddToResetBin(BaseObject* object);

    BaseObject* GetObjectByID(uint32_t id) const;
    BaseObject* ObjectByName(int32_t index, const char* name) const;
    int32_t CountByName(const char* name) const;

    const SimpleListDynamic<BaseObject*, 4, 0>& GetObjectList() const { return m_objects; }
    const SimpleListDynamic<BaseObject*, 4, 0>& GetAdvanceList() const { return m_advance_list; }
    const SimpleListDynamic<BaseObject*, 4, 0>& GetResetBin() const { return m_reset_bin; }

    // ---- Per frame
    // The clock advances; script timers; every registered object's AdvanceTime, then their
    // AfterAdvanceTime; deferred removals; the reset bin; on the first advance after Initialize,
    // the level scripts' main functions.
    void AdvanceTime();
    // After loading: every registered object's postLoadUpdate, removals deferred to the end.
    void postLoadUpdate();

    // ---- Clock
    // Pausing stops the advance altogether; resuming advances the clock twice at once, so that the
    // paused interval never reaches a step.
    void Pause(bool pause);
    bool IsPaused() const { return m_paused; }
    void SetTimeScale(float scale) { m_clock.SetTimeScale(scale); }
    float GetTimeDelta() const { return m_clock.GetTimeDelta(); }
    float GetTimeValue() const { return m_clock.GetTimeValue(); }
    float GetTimeScale() const { return m_clock.GetTimeScale(); }
    float GetTimeSpeed() const { return m_clock.GetTimeSpeed(); }
    void SetTimeSpeed(float divisor) { m_clock.SetTimeSpeed(divisor); }
    void TimeObject_RestartTime() { m_clock.RestartTime(); }
    TimeObject& GetClock() { return m_clock; }

    // ---- Level files
    int Load(UChunkFile* file, uint32_t version, WorldLoadOptions* options);
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options);
    int LoadScripts(UChunkFile* file, uint32_t version, bool, WorldLoadOptions* options);
    void LoadScriptSources(UChunkFile* file, int32_t);
    // The objects' part of the level's initialisation: the level's configuration script, every
    // object's Initialize and "OnInitialized" event, then every object's PostInitialize, and the
    // script manager's level start.
    int Initialize(UChunkFile* file, uint32_t version);
    // Runs the level's configuration script, "scripts/<level name>.lua" beside the level file, in
    // the shared script globals; 1 for a null path, else 0.
    int LoadScriptMapConfig(const char* map_path);

    uint32_t GetMapVersion() const { return m_map_version; }
    const char* getMapPath() const { return m_map_path.c_str(); }
    uint32_t GetDataCRC() const { return m_data_crc; }
    bool GetInitialized() const { return m_initialized; }

    // Takes an object that is being deleted out of every list of the world (BaseObject's
    // destructor calls it), so that no list keeps a pointer to it; a pass over the list goes on
    // with the object after it.
    void ForgetObject(BaseObject* object);

private:
    void ApplyPendingRemovals();
    void EmptyResetBin();
    void CallLevelScriptsMain();
    // Removes the object, gives it its Destructor hook and deletes it.
    void DestroyObject(BaseObject* object);

    SimpleListDynamic<BaseObject*, 4, 0> m_objects;
    SimpleListDynamic<BaseObject*, 4, 0> m_reset_bin;
    SimpleListDynamic<BaseObject*, 4, 0> m_advance_list;
    SimpleListDynamic<BaseObject*, 4, 0> m_pending_removals;
    bool m_in_object_pass = false;
    // The index of the object the pass is at, so that an object deleted during the pass keeps
    // the pass on the object after it.
    int32_t m_pass_index = -1;
    TimeObject m_clock;
    bool m_paused = false;
    bool m_full;
    uint32_t m_map_version = DEFAULT_MAP_VERSION;
    uint32_t m_saved_object_id = 0;
    bool m_initialized = false;
    bool m_first_advance = false;
    uint32_t m_data_crc = 0;
    baseString m_map_path;
};

extern World* g_world;

namespace tvk {

// The level's "Version" chunk (one u32); DEFAULT_MAP_VERSION when the file has none or it is
// malformed.
uint32_t ReadLevelVersion(UChunkFile* file);
// Writes the "Version" chunk; false when the chunk cannot be written.
bool WriteLevelVersion(UChunkFile* file, uint32_t version);
// Whether a script name of a level's "LuaScriptSources" names a file of the level's script
// folder: a plain file name, without folders, drive or "." / "..".
bool IsLevelScriptName(const char* name);

}  // namespace tvk
