// Mesh.h: placed scenery drawn from a mesh file (`Mesh`, object type 1, script class "Mesh"): a
// static prop, a destroyable one, a body moved by the physics world, or a prop playing one clip.
//
// A mesh owns one animable chain built from its mesh file: a keyframed pose owner under a
// physical layer (anim/asPhysicalAnimableObject.h). The chain owns the renderable objects the
// renderer draws, and fills the mesh's physics system with the bodies of the file. The motion
// type decides how those bodies move: fixed, keyframed by the clip, or simulated (then the mesh
// follows its bodies).
//
// Loading: assigning a mesh file starts its load (at once for cell, portal and hidden-geometry
// meshes, else on the loader's I/O task). The file's notifications only mark the mesh and
// register it for the world's next advance; the chain is rebuilt in `postLoadUpdate`, at the
// start of the mesh's own advance. Every rebuild ends by applying the motion type again, and the
// rendering properties set before a load (or across an unload) travel in a pending record.
//
// Per-frame work: only dynamic and keyframed meshes advance; a mesh stays in the world's advance
// list only while one of its bodies is awake (keyframed meshes always), so fixed and sleeping
// meshes cost nothing per frame.
//
// Level records and saves are outside input: every read is checked against what remains and
// strings are bounded at 260 characters; a record or save that does not read whole fails its load.
// A mesh-file name that does not fit 260 characters is refused and the current file stays; a name
// that gives no file is kept (and answered) without a file, so that saving loses nothing. The
// mesh withdraws its listener from every mesh file it leaves and from its file when it goes.
//
// Main thread (the map-loading task while a level loads).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "files/ResourceOwner.h"
#include "files/Slot.h"
#include "foundation/SimpleList.h"
#include "anim/MeshFile.h"
#include "objects/DestroyableObject.h"
#include "objects/StaticLightingRecords.h"

class asAbstractAnimableObject;
class asPhysicalAnimableObject;
class BillboardGrassGenerator;
class GrassCollection;
class GrassGenerator;

class Mesh : public DestroyableObject {
public:
    // Motion types (property "Motion Type", script property "Motion").
    static constexpr uint32_t M_FIXED = 0;
    static constexpr uint32_t M_STATIC = 1;
    static constexpr uint32_t M_DYNAMIC = 2;
    static constexpr uint32_t M_KEYFRAMED = 3;

    // The flag word ("0 Flags").
    static constexpr uint32_t FLAG_HIDDEN = 0x1;
    static constexpr uint32_t FLAG_ALWAYS_VISIBLE = 0x2;
    static constexpr uint32_t FLAG_CELL = 0x4;
    static constexpr uint32_t FLAG_PORTAL = 0x8;
    static constexpr uint32_t FLAG_NOT_DRAWN_SYNC = 0x10;
    static constexpr uint32_t FLAG_INTERACTIVE = 0x40;
    static constexpr uint32_t FLAG_NO_ADVANCE_REGISTRATION = 0x400;
    static constexpr uint32_t FLAG_AIM_TO = 0x1000;
    static constexpr uint32_t FLAG_FORCE_SIMPLIFIED_RAYCAST = 0x2000;
    static constexpr uint32_t FLAG_FRIENDLY = 0x4000;
    // Any of these: not drawn, and the per-frame work stops.
    static constexpr uint32_t INVISIBILITY_MASK = 0x23D;
    // Any of these: the mesh file is loaded at once.
    static constexpr uint32_t SYNC_LOAD_MASK = 0x4 | 0x8 | 0x10;
    // The renderable object's flag mirroring FLAG_NO_ADVANCE_REGISTRATION.
    static constexpr uint32_t RO_FLAG_NO_ADVANCE = 0x40000;

    static constexpr int kGrassSlots = 8;
    // The platforms static lighting is kept for (SLC_PLATFORM).
    static constexpr int kLightingPlatforms = 2;
    // Strings of level records and saves, and mesh-file names, with their terminator.
    static constexpr int kNameBuffer = 260;
    // Levels from this version carry the grass block: names only (39), presence bytes (40), masks (41).
    static constexpr uint32_t kGrassNamesVersion = 39;
    static constexpr uint32_t kGrassPresenceVersion = 40;
    static constexpr uint32_t kGrassMasksVersion = 41;

    // Rendering properties kept while no renderable object exists.
    struct TROParams {
        uint32_t lighting_flags = 0;
        uint32_t ps2_lighting_flags = 0;  // shifted left by 8, as in the renderable's flag word
        uint32_t wii_lighting_flags = 0;
        uint32_t wii_lighting_type = 0;
        float average_multiply = 0.0f;
    };

    Mesh();
    ~Mesh() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    // ---- BaseObject chain
    const char* getObjTypeName() override { return "Mesh"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int LoadPhase2() override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;
    void postLoadUpdate() override;
    void RemoveFromWorld() override;
    void AddToWorld() override;
    asAbstractAnimableObject* GetAnimableObject() override { return m_animable.get(); }
    // The mesh takes the chain over (deleting the one it had).
    void SetAnimableObject(asAbstractAnimableObject* object);
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool force) override;
    bool IsAlwaysVisible() override { return (m_flags & FLAG_ALWAYS_VISIBLE) != 0; }
    uint32_t GetMeshFlags() override { return m_flags; }
    float GetSquareClipDistance() override { return m_square_clip_distance; }
    void Show() override;
    void Hide() override;
    bool IsHidden() override { return (m_flags & FLAG_HIDDEN) != 0; }
    // What the world clipper reads of the drawn geometry (the chain's renderable object): cells
    // and portals are built from it, objects are placed in cells by it (MeshClipGeometry.cpp).
    bool HasDrawnGeometry() override;
    int32_t GetDrawnMeshCount() override;
    BOUNDING_VOLUME GetDrawnBoundingVolume() override;
    BOUNDING_VOLUME GetDrawnLocalBoundingVolume() override;
    MATRIX4 GetDrawnMeshMatrix() override;
    void ComputeConvexHull(std::vector<PLANE>& planes) override;
    bool IsInsideConvexHull(const PLANE* planes, int32_t count, bool whole) override;
    // Hits pass the destroyable object's client gate: a network client takes a hit on a mesh
    // itself only while the mesh is fixed.
    bool IsClientHitEnabled() override { return GetMotion() == M_FIXED; }
    // The checkpoint block: flags, motion type, the dynamic block (static and dynamic meshes), the
    // playing clip. False on a full or short stream (what was applied stays).
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using DestroyableObject::SaveState;
    bool SaveDynamicState(scStream& stream);
    bool LoadDynamicState(scStream& stream);

    // The chain's renderable object while the mesh file is loaded and a chain exists.
    RenderableObject* GetRenderableObject() override;
    const char* GetMeshFileName() override { return GetMesh_File()[0] ? GetMesh_File() : nullptr; }
    void SetMeshFileName(const char* file) override { SetMesh_File(file); }
    void UpdateGeometryBoundingVolume() override;
    void ReplaceMaterialAtKey(RenderableObject* renderable, uint32_t key, Material* material) override;
    // The grass classes build the slot when they land.
    // The postponed update of a slot whose collection was linked to a prefab without a mesh.
    void UpdateGrass(int slot) override;

    // ---- Flags and visibility
    void SetFlags(const uint32_t& flags);
    uint32_t GetMeshFlagWord() const { return m_flags; }
    bool IsVisible() const { return (m_flags & INVISIBILITY_MASK) == 0; }
    void SetInteractive(bool on);
    void setClipDistance(const float& distance) { m_square_clip_distance = distance * distance; }
    float getClipDistance() const;
    void setLodBias(const float&) {}
    float getLodBias() const { return 0.0f; }
    void SetHunterSenseType(const uint32_t& type) { m_hunter_sense_type = type; }
    uint32_t GetHunterSenseType() const { return m_hunter_sense_type; }
    void setHSGlowType(const uint32_t& type) { m_hs_glow_type = type; }
    uint32_t getHSGlowType() const { return m_hs_glow_type; }
    void setLoadRes(const bool& on) { m_load_resources = on; }
    bool getLoadRes() const { return m_load_resources; }

    // ---- Mesh file, resources, chain and per-frame update
    void SetMesh_File(const char* name);
    const char* GetMesh_File() const;
    void SetMeshFile(MeshFile* file);
    MeshFile* GetMeshFile() const { return m_mesh_file; }
    bool loadResources(const uint32_t& group) override;
    bool unloadResources() override;
    bool forceUnloadResources() override;
    bool isLoading() const;
    void createAnimableObject();
    void destroyAnimableObject();
    asPhysicalAnimableObject* CreateAnimableObjectFromMeshFile(MeshFile* file);
    void Update(float dt);
    void SetMatrix(const MATRIX4& matrix);
    // Called with this mesh each time a load of its mesh file has been applied.
    void AddLoadedListener(SlotBase<Mesh*>* listener) { m_loaded_listeners.Add(listener); }
    void RemoveLoadedListener(SlotBase<Mesh*>* listener);

    // ---- Motion, physics and hits
    void SetMotion(const uint32_t& type);
    uint32_t GetMotion() const { return uint32_t(GetMotionType()); }
    void checkRegUnregAdvanceTime();
    void ApplyPointImpulse(const VECTOR3& impulse, const VECTOR3& point);
    void ApplyLinearImpulse(const VECTOR3& impulse);
    // The physics world's activation listener (PhyWorld::SetActivationListener): `object` is the
    // owner of a body that woke; a mesh takes part in the frame again.
    static void EntityActivate(void* object, bool active);
    static void SetKeepPhysics(bool on) { s_keep_physics = on; }
    static bool GetKeepPhysics() { return s_keep_physics; }
    // Meshes whose bodies the physics world moves (counted as each takes its bodies' motion).
    static void ResetHavokActiveMeshesCount() { s_simulated_meshes_count = 0; }
    static int GetHavokActiveMeshesCount() { return s_simulated_meshes_count; }

    // ---- Animation
    void setAnimation_File(const std::string& name);
    const std::string& getAnimation_File() const { return m_animation_file; }
    void setAnimationFilePath(const std::string& name) { setAnimation_File(name); }
    // The clip's length, or -1 (nothing changed) without resources, chain or clip, or for a
    // negative speed or start; a start past the end starts at the end.
    float PlayAnimation(const char* name, float speed, float start, bool looping) override;
    // Blends the playing clip's speed to `speed` over `time` seconds (at once for 0 or less).
    void SetAnimationSpeed(float speed, float time);
    // -1 without a chain; -1.0 for an index the chain has no clip at.
    int GetAnimationsCount();
    float GetAnimationLength(int index);
    float GetAnimationTimePos(int index);
    void setLooping(const bool& on) { m_looping = on; }
    bool getLooping() const { return m_looping; }
    void setTimeScale(const float& scale) { m_time_scale = scale; }
    float getTimeScale() const { return m_time_scale; }
    void setPhase(const float& phase) { m_phase = phase; }
    float getPhase() const { return m_phase; }

    // ---- Rendering parameters
    void setLightingFlags(const uint32_t& flags);
    uint32_t getLightingFlags();
    void setLightingFlagsPS2(const uint32_t& flags);
    uint32_t getLightingFlagsPS2();
    void setLightingFlagsWII(const uint32_t& flags);
    uint32_t getLightingFlagsWII();
    void SetWiiLightingType(const uint32_t& type);
    uint32_t GetWiiLightingType();
    void setWiiPS2AverageMultiply(const float& value);
    float getWiiPS2AverageMultiply();
    // Stores the name and, unless the target is the PS2, gives the renderable object the texture
    // (loaded at once; with a pending record it starts loading and is applied when the record is
    // restored). The missing-texture path stands for no ambient map.
    void setAmbientMap(const std::string& name);
    static constexpr const char* kMissingTexture = "Materials\\common\\missing_texture.dds";
    const std::string& getAmbientMap() const { return m_ambient_map; }
    void setAmbientOcclusionRange(const float& range) { m_ambient_occlusion_range = range; }
    float getAmbientOcclusionRange() const { return m_ambient_occlusion_range; }
    void setLightmapDensityModifier(const float& value) { m_lightmap_density = value; }
    float getLightmapDensityModifier() const { return m_lightmap_density; }
    TROParams* createROParams();
    void destroyROParams() { m_pending_params.reset(); }
    void storeROParameters();
    void restoreROParameters();
    const TROParams* GetPendingParams() const { return m_pending_params.get(); }

    // ---- Static lighting: what the level's lighting container hands over, kept per platform
    // for the renderable object, which reads it through its owner. It may arrive before the mesh
    // file loads; `CheckLightingData` drops what no longer fits the drawn geometry.
    void SetStaticLightingInfo(int32_t platform, std::unique_ptr<STATIC_LIGHTING_INFO[]> info,
                               int32_t block_count) override;
    const STATIC_LIGHTING_INFO* GetStaticLightingInfo(int32_t platform) override;
    int32_t GetStaticLightingRBCount(int32_t platform) override;
    void SetVertexLightingData(std::unique_ptr<VERTEX_LIGHTING_DATA> data) override;
    const VERTEX_LIGHTING_DATA* GetVertexLightingData() override { return m_vertex_lighting.get(); }
    void DeleteVertexLightingData() { m_vertex_lighting.reset(); }
    void CheckLightingData() override;

    // ---- Grass slots
    const char* GetGrassName(int slot) const;
    const char* GetGrassMaskFile(int slot) const;
    void SetGrassName(int slot, const char* name);
    void SetGrassMaskFile(int slot, const char* name);
    // The slot's collection (borrowed) and mask-driven generator (owned: a new one replaces and
    // deletes the previous one); null outside 0..7.
    GrassCollection* GetGrassCollection(int slot) const;
    void SetGrassCollection(int slot, GrassCollection* collection);
    GrassGenerator* GetGrassGenerator(int slot) const;
    void SetGrassGenerator(int slot, GrassGenerator* generator);
    // The billboard generator (owned), which exists while one of its rows holds a collection.
    BillboardGrassGenerator* GetBillboardGrassGenerator() const { return m_billboard_grass; }
    // Deletes the eight generators and the billboard generator.
    void ReleaseGrass();
    // Binds slot i to the collection named `grass` (a copy of both names is kept): in the editor
    // a new mask-driven generator, in the game the loaded one bound to the blade model, and the
    // slot's billboard row. A name that names no collection empties the slot.
    void UpdateGrass(int i, const char* grass, const char* mask);
    // UpdateGrass for every slot with its stored names, then the post-load refresh is done.
    void updateGrass();
    // Row `row` of the billboard generator takes the mask and collection (null clears it); the
    // generator exists while a row holds a collection; the editor regenerates the row.
    void SetBillboardGrassGenerator(int row, const char* mask, GrassCollection* collection);

protected:
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    void meshUpdated(Mesh* mesh);
    void resLoadUpdated();
    void resUnloadUpdated();

private:
    // After an impulse woke the bodies.
    void Pushed();
    // Logs where a ragdoll (a simulated mesh of several bodies) starts falling and where it settles.
    void TraceRagdollHeight();
    // A restored ragdoll lies again as the level placed it, its box centred on the saved centre.
    void PutRestoredRagdollBack();
    void DeclareProperties();
    void RegisterForAdvance();
    void UnregisterFromAdvance();
    void StartClip();
    // Withdraws the listener from the current mesh file (if any).
    void LeaveMeshFile();
    // The grass block of a level record; false when it does not read whole.
    bool LoadGrassBlock(UChunkFile* file, uint32_t version);
    // The chain's renderable object whatever the file's state (the parameters are read from it
    // as the file unloads).
    RenderableObject* ChainRenderable() const;

    bool m_post_load_refresh = false;
    Slot<Mesh, Mesh*> m_mesh_updated_slot;
    Slot<Mesh, ResourceOwner::UpdateType, ResourceOwner*> m_resource_slot;
    SimpleListDynamic<SlotBase<Mesh*>*, 4, 0> m_loaded_listeners;
    std::unique_ptr<asAbstractAnimableObject> m_animable;
    MeshFile* m_mesh_file = nullptr;
    // The name last assigned when it gave no file.
    std::string m_unresolved_file;
    std::unique_ptr<TROParams> m_pending_params;
    std::array<std::unique_ptr<STATIC_LIGHTING_INFO[]>, kLightingPlatforms> m_static_lighting;
    std::array<int32_t, kLightingPlatforms> m_static_lighting_blocks{};
    std::unique_ptr<VERTEX_LIGHTING_DATA> m_vertex_lighting;
    std::string m_animation_file;
    float m_time_scale = 1.0f;
    float m_phase = 0.0f;
    float m_square_clip_distance = 0.0f;
    uint32_t m_flags = 0;
    uint32_t m_hunter_sense_type = 0;
    uint32_t m_hs_glow_type = 0;
    float m_blend_elapsed = 999.0f;
    float m_blend_duration = 1.0f;
    float m_blend_target = 1.0f;
    float m_blend_start = 1.0f;
    std::string m_ambient_map;
    float m_ambient_occlusion_range = 2.0f;
    float m_lightmap_density = 1.0f;
    std::array<std::string, kGrassSlots> m_grass_names;
    std::array<std::string, kGrassSlots> m_grass_masks;
    std::array<GrassCollection*, kGrassSlots> m_grass_collections{};
    std::array<GrassGenerator*, kGrassSlots> m_grass_generators{};
    BillboardGrassGenerator* m_billboard_grass = nullptr;
    bool m_pending_load = false;
    bool m_pending_unload = false;
    bool m_load_resources = true;
    bool m_looping = true;
    // The ragdoll trace: the last height, and the updates it has kept it (-1 before the first,
    // -2 once settled).
    float m_ragdoll_height = 0.0f;
    int32_t m_ragdoll_still = -1;

    static inline bool s_keep_physics = false;
    // Counted by meshes stepped on the main thread and by those a checkpoint's load steps on the
    // loading task.
    static inline std::atomic<int> s_simulated_meshes_count{0};
};
