// Particle.h: a particle definition (`Particle`), its ".ptd" file and the registry of definitions.
//
// A definition describes one kind of particle: 35 value-holder slots (which per-particle values it
// has and how they change over life; an empty slot is a disabled parameter), an emitter list
// (which definitions its particles give birth to), 13 enumerated settings, a mesh name and a name.
// Definitions are loaded by name on demand, shared by everything that plays them and kept in one
// registry for the rest of the run; a definition's id is its index there (when one goes, the last
// moves into its place).
//
// The flag word says which fields a live particle record carries; the record size follows from
// it. Flags propagate from emitted definitions to their emitters until nothing changes, so
// definitions that emit each other still settle.
//
// Files: one chunk "Particle" of arrays in a fixed order with no version: a file may end after any
// field (later holders empty, later settings at their defaults, no mesh). Every array is checked
// against the size it must have: a malformed file fails its load (a holder or emitter that cannot
// be read is dropped) and never reads out of bounds. Settings that an older file lacks or that lie
// outside their lists take their constructor defaults.
//
// Threads: definitions load by name on the map-loading task and on the loader's I/O task (property
// sets loaded during play) while the main thread advances and draws the registry's definitions
// without its lock. A definition is therefore built whole off the registry: one whose file does
// not read is destroyed before anything else sees it, and a load off the main thread leaves the
// definitions it built waiting, with their own flags, until the main thread publishes them (the
// update, the drawing's sizing walk and `EndLoad` begin by publishing; a load on the main thread
// publishes at its end). Until then a load by name finds them, so they are built once. The
// registry lock (recursive) is held for a whole load by name, for publication and for the whole
// `EndLoad` walk. Editing, drawing and the update belong to the main thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "particles/EmitZone.h"
#include "particles/VisHelper.h"
#include "particles/ZoneHash.h"

class BaseObject;
class BaseEmiter;
class DamageInfo;
class DestroyableObject;
class Emitter;
class Holder;
class MeshFile;
class TimeObject;
struct ParticleRenderUnit;
class ObjectParameter;
class UChunkFile;
struct ObjectArrayParameter;

class Particle {
public:
    static constexpr int kHolderCount = 35;
    static constexpr int kSettingCount = 13;
    // Names (and mesh names) longer than this are refused.
    static constexpr int kMaxNameLength = 259;

    // Holder slots.
    enum Slot : int {
        LIFETIME = 0, POSITION, SPEED, DAMPENING, GRAVITY, BLEND_MODE, SIZE_X, SIZE_Y, ROTATION, OPACITY,
        COLOR_SLOT, UVS, LIGHT_INTENSITY, LIGHT_OUTER_RANGE, LIGHT_INNER_RANGE, LIGHT_COLOR, EFFECTOR_EFFECT,
        EFFECTOR_RANGE, EFFECTOR_STATIC_FORCE, EFFECTOR_DYNAMIC_FORCE, REFRACTION_UVS, REFRACTION_INTENSITY,
        MASTER_ZOOM, DAMAGE, CLOSE_TRANSPARENCY, ROTATION_VELOCITY, WIND_EFFECT, CENTER_OFFSET, INCLINATION,
        CHILD_ZOOM, HIT_DAMPENING, DAMAGE_THRESHOLD, PICTURE_FRAMES, LIGHT_RESPONSE, EMISSIVE_LIGHT,
    };
    // Settings, in field order.
    enum Setting : int {
        COORDINATE_SYSTEM = 0, ORIENTATION, EFFECTOR_COORDINATE_SYSTEM, LOCAL_AXES, ENABLE_MASTER_ZOOM,
        INHERIT_SPEED, SIZE_OR_SIDE_RATIO, LIT_BY_LIGHTS, FRAME_PERSISTENT, BOUNCING, TEAM, CUTOFF_FALLING,
        IMPACT_TYPE,
    };
    // Flag word bits: each adds a field to the live particle record.
    enum Flag : int32_t {
        F_LIFE = 0x1, F_SEED = 0x2, F_ORIGIN = 0x10, F_DIRECTION = 0x20, F_POSITION = 0x40, F_VELOCITY = 0x80,
        F_LIGHT = 0x200, F_SIDE = 0x400, F_ZOOM = 0x800, F_ANGLE = 0x1000, F_ORIENTATION = 0x2000, F_MESH = 0x4000,
    };

    // Hooks through which the world gives particles lights, meshes, collisions and damage.
    // Lights and meshes are named by 32-bit handles that the hooks hand out (0: none), so that a
    // record keeps the size its flag word gives.
    using LightAdd = uint32_t (*)(const VECTOR3& position, float range);
    using LightChange = void (*)(uint32_t light, const VECTOR3& position, float a, float b, float c, uint32_t color);
    using LightRemove = void (*)(uint32_t light);
    using MeshAdd = uint32_t (*)(const VECTOR3& position, const QUAT& orientation, const char* mesh, const char* second);
    using MeshMove = void (*)(uint32_t mesh, const VECTOR3& position, const QUAT& orientation);
    using MeshRemove = void (*)(uint32_t mesh);
    using Collision = bool (*)(BaseObject* ignore, const VECTOR3& from, const VECTOR3& to, VECTOR3& point, float& fraction,
                               VECTOR3& normal, DestroyableObject*& hit, int& material, int& part);
    using EngineDamage = void (*)(Emitter* emitter, const VECTOR3& position, float radius, float damage, int team);
    using HitDamage = bool (*)(DestroyableObject* object, DamageInfo* info, float& bounce);
    // The owner of an emitter object (the object a zone's particles ignore and blame); set by the
    // emitter objects when they exist.
    using EmitterOwner = BaseObject* (*)(Emitter* emitter);
    static EmitterOwner emitter_owner;
    // Emitter objects that play definitions: each hears when the definition it plays is destroyed.
    static void RegisterEmitter(Emitter* emitter);
    static void UnRegisterEmitter(Emitter* emitter);

    static LightAdd render_light_add;
    static LightChange render_light_change;
    static LightRemove render_light_remove;
    static MeshAdd render_mesh_add;
    static MeshMove render_mesh_move;
    static MeshRemove render_mesh_remove;
    static Collision physics_collision;
    static EngineDamage engine_damage;
    static HitDamage hit_damage;
    static void SetRenderLightMethods(LightAdd add, LightChange change, LightRemove remove);
    static void GetRenderLightMethods(LightAdd& add, LightChange& change, LightRemove& remove);
    static void SetRenderMeshMethods(MeshAdd add, MeshMove move, MeshRemove remove);
    static void GetRenderMeshMethods(MeshAdd& add, MeshMove& move, MeshRemove& remove);
    static void SetCollisionMethod(Collision collision) { physics_collision = collision; }
    static void GetCollisionMethod(Collision& collision) { collision = physics_collision; }
    static void SetDamageMethod(EngineDamage engine, HitDamage hit);
    static void GetDamageMethod(EngineDamage& engine, HitDamage& hit);

    // The loading group of the last load (textures of loaded definitions queue there).
    static uint32_t s_actualLoadingGroupId;

    // A new empty definition, registered under "anonymous particle ID <id>".
    Particle();
    ~Particle();
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    // `LoadUnsafe` with the loading group its textures queue in (stored in
    // `s_actualLoadingGroupId` under the registry lock, as loads run on several threads); null
    // while `Armageddon` runs.
    static Particle* Load(const char* name, uint32_t loadingGroup);
    // The definition of that name (a final ".ptd" dropped), loaded when it is not loaded yet;
    // null when no such file exists, it cannot be read or the name is too long. A definition
    // loaded here gets its flags at once (`computeFlags` is kept for its callers: the flags are
    // computed either way); on the main thread (or before one is known) it joins the registry
    // before the call returns, elsewhere at the main thread's next publication.
    static Particle* LoadUnsafe(const char* name, bool computeFlags);
    // Registers the definitions loaded since the last publication (their flags are settled) and
    // grows the largest record size. Only the main thread publishes (any thread until one is
    // known), and never inside a load, while a load on another thread holds the registry or while
    // the update holds pooled records; elsewhere this does nothing.
    static void PublishLoaded();
    // Definitions loaded and waiting for publication.
    static int GetUnpublishedCnt();
    // Reads the file into this definition: 0, or -1 when it cannot be opened, has no "Particle"
    // chunk or is malformed.
    int ParticleLoad(const char* fileName);
    // The same from a chunk file already in memory (the path names the definition's file).
    int ParticleLoadFromChunk(UChunkFile& file, const char* path);
    // Writes the definition (under `name` when given, else only when modified): 0 when written or
    // when there was nothing to write, -1 when the file cannot be written, -2 when the chunk
    // cannot be created.
    int ParticleSave(const char* name);
    // Destroys a definition; nothing for null.
    static void UnLoad(Particle* particle);
    // The render thread's end of loading: `EndLoad` of every holder of every definition.
    static void EndLoad();

    // Flags of every definition (after loads and edits). `destroyParticles` also destroys the
    // live particles, whose layout may change.
    static void ComputeFlags(bool destroyParticles);
    void ComputeNonrecursiveFlags();
    bool ComputeRecursiveFlags();
    void ComputeDataSize();

    // The largest record size of all definitions (after `ComputeFlags`).
    static int32_t GetMaxDataSize() { return s_maxDataSize; }
    static Particle* GetParticleFromID(int id);
    static int GetAllParticleCnt();
    static std::recursive_mutex& RegistryLock();
    // Destroys every definition and every zone and clears the class-wide state (the light hooks
    // too); while it runs, `IsArmageddonInProgress` answers true (emitter objects load nothing).
    static void Armageddon();
    static bool IsArmageddonInProgress() { return s_armageddonInProgress; }
    // Destroys the live particles and loads the definition again from its file: 0, or 1 when the
    // load failed (the definition is then empty).
    int ParticleReLoad();

    // Checksum of a name: its bytes as signed values summed, capital letters counted as small.
    static int32_t NameChecksum(const char* name);
    void RecomputeHashsum();

    const char* GetName() const { return m_name.c_str(); }
    int32_t GetNameChecksum() const { return m_nameChecksum; }
    int32_t GetFlags() const { return m_flags; }
    int32_t GetDataSize() const { return m_dataSize; }
    int GetParticleID() const { return m_id; }
    int GetEmitterCount() const { return int(m_emitters.size()); }
    BaseEmiter* GetEmitter(int k) const;
    Holder* GetHolder(int slot) const;
    // Installs a holder in a slot (owned; null empties it). False outside the slots.
    bool SetHolder(int slot, Holder* holder);
    // Appends an emitter (owned) and returns its slot.
    int AddEmitter(BaseEmiter* emitter);
    int32_t GetSetting(int setting) const;
    void SetSetting(int setting, int32_t value);
    const char* GetMeshName() const { return m_meshName.c_str(); }
    void SetMeshName(const char* name) { m_meshName = name ? name : ""; }
    // The mesh file loaded for the mesh name (at once in the editor, else queued); null when the
    // name is empty or names no file. The definition is one of its users until it lets it go.
    MeshFile* GetMesh() const { return m_mesh; }
    void SetName(const char* name);
    bool GetModificationStatus() const { return m_modified; }
    void SetModificationStatus(bool modified) { m_modified = modified; }
    bool IsDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool UseRealTime() const { return m_useRealTime; }
    // Sets the flag here and on every definition emitted from here (cycles are visited once).
    void SetUseRealTime(bool on);
    bool SumSpeed() const { return m_settings[INHERIT_SPEED] != 0; }
    // The setting's constructor value, and the number of its values.
    static int32_t SettingDefault(int setting);
    static int32_t SettingValueCount(int setting);

    // ---- Editing by parameter (ParticleParameters.cpp). Indices: 0-34 choose the holder of each
    // slot ("disabled" empties it), 35-47 the settings, 48 the mesh name, 49 the name, then two per
    // emitter (its type, its emitted definition). Changes that may alter the record layout
    // recompute every definition's flags and destroy live particles. The descriptors are shared and
    // renamed by some calls: editing belongs to one thread and never overlaps the update or drawing.
    // Unknown setting texts are refused (the old value stays).
    int EnumParameterCount() const { return 50 + 2 * GetEmitterCount(); }
    int EnumArrayParameterCount() const { return EnumParameterCount(); }
    ObjectParameter* EnumParameter(int index) const;
    bool GetParameter(int index, char* text) const;
    bool SetParameterUnsafe(int index, const char* text);
    bool SetParameter(int index, const char* text);
    bool InsertEmitParam(int* newIndex);
    bool DeleteEmitParam(int index);
    std::vector<Holder*> CollectHolders() const;
    const ObjectArrayParameter* EnumArrayParameter(int index) const;
    // The index of the parameter with that descriptor name, or of the array parameter with that
    // name; -1 for none.
    int FindParameter(const char* name) const;
    int FindArrayParameter(const char* name) const;
    bool GetArrayParameter(int index, char** grid);
    bool SetArrayParameter(int index, const char** grid);
    bool GetArrayElement(int index, int row, int column, char* text);
    bool SetArrayElement(int index, int row, int column, const char* text, int* newRow);
    int GetRowCnt(int index);
    bool InsertRow(int index, int row);
    bool DeleteRow(int index, int row);
    int GetLockStatus(int index);
    void SetLockStatus(int index, int status);
    const int* GetInterdependencies(int index, int& count);

    // ---- Zones and live records (ParticleZones.cpp, ParticleRecords.cpp). Zone ids start at 1 and
    // are never reused; element indices change when a zone goes.
    static int RegisterZone(Emitter* owner);
    static void UnRegisterZone(int id);
    static void UnRegisterDestroyZone(int id);
    static void PauseZone(int id) { SetZoneState(id, EmitZone::PAUSED); }
    static void HideZone(int id) { SetZoneState(id, EmitZone::HIDDEN); }
    static void ShowZone(int id) { SetZoneState(id, EmitZone::SHOWN); }
    static void SetZoneAxes(int id, const MATRIX4& m, float cutoff);
    static void SetZoneAxes(int id, const VECTOR3& position, const VECTOR3* axes, float cutoff);
    static void SetZoneColor(int id, const COLOR& colour);
    static void SetZoneZBias(int id, bool zBias, float fovBias);
    static void GetZoneBBox(int id, VECTOR3* box);
    static int GetZoneState(int id);
    static int GetZoneIndexCnt() { return global_zones.Count(); }
    // The zones that hold live particles (an idle emitter's zone holds none).
    static int GetLiveZoneCount();
    static int FindZone(int id) { return global_zones.Find(id); }
    // The zone at an element index (the renderer walks them from 0); null outside the table.
    static EmitZone* GetIndexZone(int index);
    static void IncZoneLife(int index);
    static void DecZoneLife(int index);
    static void RemoveGlobalZone(int index);
    void RemoveZone(int i);
    // Adds a copy of a record to this definition's buffer for the zone (made unregistered when
    // the id is unknown), for the next update to advance.
    void InsertParticle(const char* record, int id);
    // True when this definition's buffer for the zone holds all the records it may (further
    // inserts are dropped).
    bool IsZoneFull(int id) const;
    void EmitParticle(char* dst, VECTOR3 position, VECTOR3 origin, VECTOR3 direction, float speedScale, VECTOR3 side,
                      float zoom, int id);
    void SetParticleNewPos(char* record, VECTOR3 position, float step, int id);
    void SetParticlePos(char* record, VECTOR3 position, int id);
    void SetParticleDir(char* record, VECTOR3 direction, int id);
    void SetParticleDirB(char* record, VECTOR3 side, int id);
    void SetParticleSpeed(char* record, const VECTOR3& velocity, int id);
    // Releases what one record owns (its mesh and light); the storage stays with the caller.
    void DestroyParticle(char* record);
    // Destroys every live record of this definition and leaves every zone chain.
    void DestroyParticles();
    static Particle* CreateParticle() { return new Particle; }
    // Ids of the definitions reached through the emitters (with this one's when recursive).
    std::vector<int> GetReferencedIDs(bool recursive) const;
    // Saves every modified definition; minus the number of failures.
    static int SaveAll();
    // The record storage of this definition for one zone (null when it has none).
    ParticleEmitZone* ZoneStorage(int id);
    int ZoneStorageCount() const { return m_zones.Count(); }

    // Byte offsets of a record's fields (-1 when the flag word leaves them out).
    struct RecordLayout {
        int32_t seed = -1, life = -1, origin = -1, direction = -1, side = -1, zoom = -1, mesh = -1, position = -1,
                velocity = -1, orientation = -1, angle = -1, light = -1, counters = -1;
    };
    const RecordLayout& Layout() const { return m_layout; }

    // A definition's columns and settings resolved for a batch of its particles (FrameColumns.h).
    struct FrameColumns;

    // ---- The update (ParticleUpdate.cpp).
    // Advances every zone's box and effectors, then every definition's records, except the
    // children born in this frame: those were advanced by the rest of the step they were born in
    // (whether an emitter object's root, an effect or a definition advanced earlier bore them).
    static void AdvanceTimeForAll(float step);
    void AdvanceTime(float step);
    // Advances the record at `read` and writes it, when the particle lives on, at `write` (which
    // may be `read`); false when it died (its light and mesh are released, nothing is written).
    // `box` (minimum, maximum) grows by the particle when given; `scale` multiplies continuous and
    // hit emission.
    bool AdvanceTimeForParticle(float step, const char* read, char* write, int zoneId, VECTOR3* box, float scale);
    // The same with the definition's columns already resolved.
    bool AdvanceTimeForParticle(const FrameColumns& columns, float step, const char* read, char* write, int zoneId, VECTOR3* box,
                                float scale);
    // True when advancing a record can neither emit nor call a world hook, so nothing can grow
    // the zone's buffer meanwhile.
    bool AdvancesInPlace() const;
    // Destroys the live particles of every definition.
    static void Reset();
    // Definitions that use real time take their step from this clock (delta / scale) when set.
    static void SetRealTimeClock(const TimeObject* clock) { s_realTimeClock = clock; }
    // Temporary records for newborn children, used in stack order.
    static char* AlocTmpPool();
    static void ReleaseTmpPool();
    static void DestroyTmpPool();

    // ---- Render preparation (ParticleRender.cpp).
    // Units this definition writes this frame (particles of unregistered and shown zones).
    int GetParticleCnt() const;
    static int GetAllParticleRenderSize();
    // Writes every visible particle's units; the number written.
    static int ComputeAllFaces(ParticleRenderUnit* units, const VECTOR3& camera);
    int ComputeFaces(ParticleRenderUnit* units, const VECTOR3& camera);
    // `storageZone` and `storageIndex` are the zone (and its global index) of the storage that
    // holds the record; `sizeBound` grows to the particle's largest side. Inlined into
    // ComputeFaces, so only ParticleRender.cpp calls it.
    void PrepareParticle(const FrameColumns& columns, ParticleRenderUnit*& unit, const char*& record, float& sizeBound, const VECTOR3& camera,
                         int zoneId, EmitZone* storageZone, int storageIndex);
    float GetSizeBound() const { return m_sizeBound; }

    // The emitters' debug records for an emitter object's matrix (nothing for a translation
    // 1e8 or more from the origin).
    void Visualize(int mode, const MATRIX4& m, VisList& list) const;

    static bool UseDbg() { return s_useDbg; }
    static void SetDbg(bool on) { s_useDbg = on; }

private:
    // A definition outside the registry, for a load by name.
    struct Unregistered {};
    explicit Particle(Unregistered);
    // The loaded or waiting definition of that name (without ".ptd"); null for none.
    static Particle* FindLoaded(const std::string& key);
    // Builds the definition of that name off the registry; null when its file does not read.
    static Particle* BuildUnpublished(const char* name, const std::string& key);
    static bool MayPublish();
    // Flags and record sizes of these definitions alone (emitted ones outside the list are settled).
    static void SettleFlags(const std::vector<Particle*>& definitions);
    // `InsertParticle` of a child born in this frame and already advanced to its end (`newborn`),
    // or of a record for the next update.
    void InsertRecord(const char* record, int id, bool newborn);
    // Every record stored now has had this frame's step: the next update advances them all.
    static void SettleNewborns();
    // Clears emitter links to a definition that goes.
    void DestroyNotification(Particle* gone);
    // Marks this definition modified when it emits `child`, which got a new name.
    void ModifyFilenameNotification(Particle* child);
    void Clear();
    // Loads the mesh of the mesh name, letting the previous one go; ReleaseMesh only lets it go.
    void LoadMesh();
    void ReleaseMesh();
    void NormaliseSettings();
    static void SetZoneState(int id, int32_t state);
    // The zone of a record's conversions: this definition's storage for the id, else the table's.
    EmitZone* ZoneForConversion(int id);
    // The holder behind an array-parameter index (null for none) and an edit's aftermath.
    Holder* ArrayHolder(int index) const;
    void Edited();
    // Every holder of the definition, emitters after slot 4 (the order of load phases).
    template <typename Visit>
    void ForEachHolderInLoadOrder(Visit visit);

    int32_t m_flags = 0;
    int32_t m_dataSize = 0;
    std::vector<std::unique_ptr<BaseEmiter>> m_emitters;
    std::unique_ptr<Holder> m_holders[kHolderCount];
    int32_t m_settings[kSettingCount] = {};
    std::string m_meshName;
    MeshFile* m_mesh = nullptr;
    std::string m_name;
    int32_t m_nameChecksum = 0;
    float m_sizeBound = 0.0f;
    int m_id = -1;
    bool m_modified = false;
    bool m_disabled = false;
    bool m_useRealTime = false;
    // `EndLoad` has run for this definition once (its first run is logged).
    bool m_loadEnded = false;
    // Its file did not read: it was never handed out, so only its fellow builds may link to it.
    bool m_buildFailed = false;

    RecordLayout m_layout;
    tvk::particles::ZoneHash<ParticleEmitZone, 51> m_zones;

    static std::vector<Particle*> all_particles;
    // Definitions built by loads by name and not yet in the registry, in load order.
    static std::vector<Particle*> s_unpublished;
    // Nesting of loads by name (emitted definitions load inside their emitter's load).
    static int s_loadDepth;
    static std::vector<Emitter*> s_emitters;
    static tvk::particles::ZoneHash<EmitZone, 17> global_zones;
    static int32_t new_zone_id;
    static const TimeObject* s_realTimeClock;
    static std::vector<std::vector<char>> s_tmpPool;
    static int s_poolInUse;
    static bool s_useDbg;
    static int32_t s_maxDataSize;
    static bool s_armageddonInProgress;
};

// A new, empty holder of the family of a slot for a stored type code; null for an unknown code.
Holder* CreateSlotHolder(int slot, int code);
