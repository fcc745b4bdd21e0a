// RenderableObject.h: one drawn instance of a shared geometry set (`RenderableObject`).
//
// The geometry set is shared by every instance; what differs per instance lives here: the root
// transform, the mesh matrices (one per render block's mesh part, then the extra slots of inserted
// blocks) and bone matrices, the block list, the material and morph-target state of each block,
// the level of detail chosen by distance, colour and field of view, the assigned lights and the
// averaged lighting. Scene objects (meshes, actors, weapons) own one or more instances, usually
// through a RenderableObjectContainer, and the renderer reads them when it builds its lists.
//
// The block list starts direct: no remap structure, the geometry set's own blocks (level 0) as
// they are, every per-block index an identity. The first edit (replacing, hiding, adding a block
// or a material) creates the remap structure, one record per drawn block; `ResetRenderBlocks` and
// `RemoveAllCopyRB` drop it again. So the common unedited instance keeps no per-block records.
// Morph key points keep the block they found their morph targets in: every change of the block
// list (and of the geometry set) counts a change of morph bindings (anim/MorphBindings.h).
//
// Per-block getters and setters take positions as they come (callers keep them below
// `GetRenderBlockCount`); positions that come from scripts are checked where they enter
// (RenderableGeometry.h). The matrix setters ignore an index outside their array.
//
// Lights: the light lists hold lights that are attached to this instance; each light holds the
// instance in its own list, so both sides are kept in step (the scene's lights answer through
// RenderableLinks.h). `AssignLights` re-gathers the closest lights at most every 0.1 s.
//
// Main thread. Material references are counted atomically (materials are shared with the
// resource loader's thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "files/SPtrReference.h"
#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "materials/DecalInterface.h"
#include "materials/Material.h"

class BaseLight;
class Camera;
class GeometricObject;
class GeometrySet;
class MeshFile;
struct RENDER_BLOCK;
struct STATIC_LIGHTING_INFO;
struct TEXTURE_STRUCT;
struct VERTEX_LIGHTING_DATA;

// The morph state of one block: up to four targets (key -1: empty), packed at the front.
struct MORPH_TARGETS_STRUCT {
    static constexpr int32_t kSlots = 4;
    int32_t keys[kSlots] = {-1, -1, -1, -1};
    float weights[kSlots] = {0.0f, 0.0f, 0.0f, 0.0f};

    void Reset() { *this = MORPH_TARGETS_STRUCT(); }
    bool IsEmpty() const { return keys[0] == -1; }
};
static_assert(sizeof(MORPH_TARGETS_STRUCT) == 32);

// One light's share in an object's averaged lighting: the direction towards the light, its weight
// and its colour.
struct AVERAGE_LIGHT {
    VECTOR3 direction{0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    COLOR color;
};

// The averaged lighting of an object: the three strongest lights and the ambient colour
// (A8R8G8B8).
struct AVERAGE_LIGHT_BLOCK {
    static constexpr int32_t kLights = 3;
    AVERAGE_LIGHT lights[kLights];
    uint32_t ambient_color = 0;
};

// Data of the object's users: three words of theirs and an index (-1 when unset).
struct MetaInfo {
    int32_t words[3] = {0, 0, 0};
    int32_t index = -1;
};
static_assert(sizeof(MetaInfo) == 16);

// One drawn block of an edited block list.
struct REMAPPED_BLOCK {
    GeometrySet* geometry = nullptr;   // where the block comes from (not owned)
    int32_t block_index = -1;          // the block in that set
    int32_t matrix_index = -1;         // into the object's mesh matrices
    int32_t original_index = -1;       // the block in the object's own set; -1 replaced or added
    int32_t meta_index = -1;           // the users'
    std::unique_ptr<int32_t[]> meta_data;  // the users' (owned)
    SPtrReference<Material> material;
    // For an original block a view into the object's morph-target array; owned for another.
    MORPH_TARGETS_STRUCT* morph_targets = nullptr;

    bool OwnsMorphTargets() const { return original_index == -1; }
};

// The edited block list.
struct MESH_REMAP_STRUCT {
    int32_t free_head = -1;              // first free extra matrix slot, -1 when none
    std::vector<int32_t> slot_links;     // per extra slot: the next free slot, -1 in use or last
    std::vector<REMAPPED_BLOCK> blocks;  // in drawing order
};

class RenderableObject {
public:
    using LightList = SimpleListDynamic<BaseLight*, 4, 0>;

    // ---- Flag word
    static constexpr uint32_t LIGHTING_FLAGS = 0x7;
    // Kept out of the shadow caster lists.
    static constexpr uint32_t LIGHTING_FLAG_NO_SHADOW = 0x1;
    // Left out of the PC's saved static lighting.
    static constexpr uint32_t LIGHTING_FLAG_NO_STATIC_LIGHTING = 0x4;
    static constexpr uint32_t WII_LIGHTING_FLAGS = 0x18 | 0x3000000;
    static constexpr uint32_t WII_LIGHTING_TYPE_BITS = 0xE0;
    static constexpr uint32_t PS2_LIGHTING_FLAGS = 0xFF00;
    // Keeps its stored light set (re-evaluates it instead of gathering lights).
    static constexpr uint32_t PS2_LIGHTING_STORED_LIGHTS = 0x400;
    static constexpr uint32_t FLAG_LIGHT_DIRTY = 0x10000;
    static constexpr uint32_t FLAG_Z_BIAS = 0x20000;
    static constexpr uint32_t FLAG_NO_MIRROR = 0x40000;
    // The Wii lighting type that keeps its stored light set.
    static constexpr int32_t WII_TYPE_STORED_LIGHTS = 1;
    static constexpr int32_t WII_TYPE_LIGHTMAPPED = 2;

    // Lights are gathered again at most this often (hundredths of a second).
    static constexpr uint8_t LIGHT_UPDATE_HOLD_OFF = 10;
    static constexpr uint8_t DEFAULT_AVERAGE_LIGHT_MULTIPLY = 127;
    // Radians to whole degrees and back, as stored.
    static constexpr float FOV_TO_DEGREES = 57.29577791868205f;
    static constexpr float FOV_TO_RADIANS = 0.017453293005625408f;
    // 2 / pi: a 90-degree view chooses the level of detail by the plain distance.
    static constexpr float LOD_FOV_SCALE = 0.6366197546520227f;
    // The box of an object without mesh matrices: inside out.
    static constexpr float EMPTY_BOX_EXTENT = 1e7f;

    RenderableObject();
    ~RenderableObject();
    RenderableObject(const RenderableObject&) = delete;
    RenderableObject& operator=(const RenderableObject&) = delete;

    // ---- Owner and geometry
    GeometricObject* GetOwner() const { return m_owner; }
    void SetOwner(GeometricObject* owner) { m_owner = owner; }
    GeometrySet* GetGeometrySet() const { return m_geometry; }
    // Resets the block list and the morph state for the set; the caller adds the set's reference.
    void SetGeometrySet(GeometrySet* set);
    MeshFile* GetMeshFile() const;
    // New arrays of exactly these counts (a zero count leaves that array as it was); then the
    // block list is reset.
    void InitializeMatrixArrays(int32_t mesh_count, int32_t bone_count);
    GeometrySet* GetDynamicGeometry() const { return m_dynamic_geometry; }
    void SetDynamicGeometry(GeometrySet* set) { m_dynamic_geometry = set; }
    MetaInfo& GetMeta() { return m_meta; }

    // ---- Block addressing (position i in the drawn list)
    int32_t GetRenderBlockCount(int32_t lod = 0) const;
    // Null when the set has no such block or level.
    RENDER_BLOCK* GetRenderBlock(int32_t i, int32_t lod = 0) const;
    GeometrySet* GetGeometrySet(int32_t i) const;
    int32_t GetRemappedBlockIndex(int32_t i) const;
    void SetRemappedBlockIndex(int32_t i, int32_t block);
    int32_t GetMatrixIndex(int32_t i) const;
    int32_t GetOriginalIndex(int32_t i) const;
    int32_t GetMetaIndex(int32_t i) const;
    void SetMetaIndex(int32_t i, int32_t index);
    int32_t* GetMetaData(int32_t i) const;
    // Takes ownership of the array (freed at once when the list is direct).
    void SetMetaData(int32_t i, std::unique_ptr<int32_t[]> data);
    Material* GetRenderMaterial(int32_t i) const;
    bool IsRemapped() const { return m_remap != nullptr; }

    // ---- Matrices
    // The mesh matrix of position i (through its matrix index).
    const MATRIX4& GetMeshMatrix(int32_t i) const { return m_mesh_matrices[size_t(GetMatrixIndex(i))]; }
    const MATRIX4& GetNoRemapMeshMatrix(int32_t i) const { return m_mesh_matrices[size_t(i)]; }
    const MATRIX4& GetBoneMatrix(int32_t i) const { return m_bone_matrices[size_t(i)]; }
    void SetMeshMatrix(int32_t i, const MATRIX4& m);
    void SetBoneMatrix(int32_t i, const MATRIX4& m);
    int32_t GetMeshCount() const { return int32_t(m_mesh_matrices.size()); }
    int32_t GetBoneCount() const { return int32_t(m_bone_matrices.size()); }
    // The arrays (null when empty), for the animation and the renderer.
    MATRIX4* GetMeshMatrices() { return m_mesh_matrices.empty() ? nullptr : m_mesh_matrices.data(); }
    const MATRIX4* GetMeshMatrices() const { return m_mesh_matrices.empty() ? nullptr : m_mesh_matrices.data(); }
    MATRIX4* GetBoneMatrices() { return m_bone_matrices.empty() ? nullptr : m_bone_matrices.data(); }
    const MATRIX4* GetBoneMatrices() const { return m_bone_matrices.empty() ? nullptr : m_bone_matrices.data(); }
    void GetRootMatrix(MATRIX4& out) const;
    const VECTOR3& GetRootPosition() const { return m_root_position; }
    const QUAT& GetRootRotation() const { return m_root_rotation; }
    void SetRootMatrix(const MATRIX4& m, bool update_bounds);

    // ---- The block list
    void InitMeshRemapStruct();
    // The one primitive of every edit: i = -1 appends, source = -1 removes position i.
    void ReplaceRenderBlock(int32_t i, int32_t source, GeometrySet* set, int32_t matrix_index, int32_t meta_index);
    // Appends block `source` of `set`; with matrix index -1 in a new (or freed) extra matrix slot.
    // Answers the matrix index.
    int32_t InsertNewRenderBlock(int32_t source, GeometrySet* set, int32_t matrix_index);
    void RemoveRenderBlock(int32_t source, GeometrySet* set);
    void HideRenderBlock(int32_t block);
    void UnhideRenderBlock(int32_t block);
    void ResetRenderBlocks();
    // Adds every block of `set` sharing the mesh matrix of the same index, then gives the first
    // positions the suffixed copies of their materials ("<name>_<suffix>.<ext>").
    void CopyAllRBWithMaterial(GeometrySet* set, const char* suffix);
    void RemoveAllCopyRB();

    // ---- Materials
    // A new reference to the material of position i; empty while it loads or unloads unless
    // `allow_loading`.
    SPtrReference<Material> GetMaterial(int32_t i, bool allow_loading) const;
    // The first material whose file name is `name` (any case); empty when none.
    SPtrReference<Material> GetMaterialByName(const char* name) const;
    void SetMaterial(int32_t i, const SPtrReference<Material>& material);
    void ResetAllMaterials();
    void ReplaceMaterial(const Material* replaced, const SPtrReference<Material>& replacement);
    // Every original block whose mesh object's name has the CRC-32 `key`.
    void ReplaceMaterial(uint32_t key, const SPtrReference<Material>& replacement);
    void ReplaceAllMaterials(const SPtrReference<Material>& material);
    // Every material whose file name contains `pattern` and that has a transparency module gets
    // its "AlphaBlendValue".
    void UpdateAllCopyRBMaterialTransparency(const char* pattern, const char* value);

    // ---- Morph targets (keys are indices into the block's morph-target set)
    void InitializeMorph();
    // False when the block has nowhere to keep the state or four other targets are set.
    bool SetMorphTarget(int32_t i, int32_t key, float weight);
    bool InsertMorphTarget(int32_t i, int32_t key, float weight) { return SetMorphTarget(i, key, weight); }
    void RemoveMorphTarget(int32_t i, int32_t key);
    // -1: every block.
    void ResetMorphTargets(int32_t i);
    void ResetAllMorphTargets() { ResetMorphTargets(-1); }
    bool HasActiveMorphTargets(GeometrySet* set, int32_t i) const;
    MORPH_TARGETS_STRUCT* GetMorphTargetsStruct(int32_t i) const;
    int32_t GetRenderBlockIndexByMorphTargets(const char* name) const;
    int32_t GetRenderBlockIndexByMorphTargets(uint32_t key) const;

    // ---- Level of detail
    float GetDistance(const VECTOR3& point) const { return mtLength(point - m_root_position); }
    GeometrySet* GetGeometryLOD(const VECTOR3& point) const;
    // The distance is scaled by the camera's field of view (2/pi per radian).
    GeometrySet* GetGeometryLOD(Camera* camera, float& distance) const;

    // ---- Bounds
    // The owner's volume; without an owner the own volume in the editor, null in the game.
    BOUNDING_VOLUME* GetBoundingVolume() const;
    void UpdateBoundingVolume();
    void UpdatePreciseBoundingVolume();

    // ---- Lights
    // Turns the light ids stored in the light fields into lights (attaching to each).
    void Initialize();
    void AssignLights();
    void RemoveLights();
    // The ambient and directional lights (an AmbientLight and a DirectionalLight; kept as their
    // base, which is all this layer knows of them).
    BaseLight* GetAmbientLight() const { return m_ambient_light; }
    void SetAmbientLight(BaseLight* light) { m_ambient_light = light; }
    BaseLight* GetDirectionalLight() const { return m_directional_light; }
    void SetDirectionalLight(BaseLight* light) { m_directional_light = light; }
    LightList& GetStaticLightList() { return m_static_lights; }
    LightList& GetDynamicLightList() { return m_dynamic_lights; }
    AVERAGE_LIGHT_BLOCK* GetAverageLights() const { return m_average_lights.get(); }
    static void EnableImmediateLightUpdate(bool on) { s_immediate_light_update = on; }
    static bool IsImmediateLightUpdate() { return s_immediate_light_update; }
    uint8_t GetLightUpdateCountdown() const { return m_light_countdown; }
    void SetLightUpdateCountdown(uint8_t hundredths) { m_light_countdown = hundredths; }

    // ---- Decals (the decal system keeps the records; see DecalInterface.h)
    DecalInfoStruct& GetDecalInfo() { return m_decals; }
    const DecalInfoStruct& GetDecalInfo() const { return m_decals; }
    GeometrySet* GetDecalGeometrySet() const { return m_decals.geometry; }
    // Deletes every decal with a piece or an instance on this object.
    void RemoveDecals();
    // Deletes the decals with a piece cut from the block at position i.
    void RemoveDecals(int32_t i);

    // ---- Queries
    bool IsSkinned() const;
    bool IsSpeedTree() const;
    // The plane of triangle 0 of block i through its vertex 0, in world space.
    PLANE GetPlane(int32_t i) const;
    // The owner's static lighting (a mesh's; null for any other owner).
    const STATIC_LIGHTING_INFO* GetStaticLightingInfo(int32_t platform) const;
    const VERTEX_LIGHTING_DATA* GetVertexLightingData() const;

    // ---- Appearance
    COLOR GetColor() const;
    void SetColor(const COLOR& color);
    uint32_t GetPackedColor() const { return m_color; }
    COLOR GetAverageAmbientColor() const;
    void SetAverageAmbientColor(const COLOR& color);
    void SetAmbientMap(TEXTURE_STRUCT* map) { m_ambient_map = map; }
    TEXTURE_STRUCT* GetAmbientMap() const { return m_ambient_map; }
    void SetFOV(float radians) { m_fov = uint8_t(radians * FOV_TO_DEGREES); }
    float GetFOV() const { return float(m_fov) * FOV_TO_RADIANS; }
    void SetAverageLightMultiply(uint8_t value) { m_average_light_multiply = value; }
    uint8_t GetAverageLightMultiply() const { return m_average_light_multiply; }

    // ---- Flags
    uint32_t GetFlags() const { return m_flags; }
    void SetLightingFlags(uint32_t flags) { m_flags = (m_flags & ~LIGHTING_FLAGS) | (flags & LIGHTING_FLAGS); }
    void SetLightingFlag(uint32_t flag) { m_flags |= flag & LIGHTING_FLAGS; }
    void ClearLightingFlag(uint32_t flag) { m_flags &= ~(flag & LIGHTING_FLAGS); }
    uint32_t GetLightingFlags() const { return m_flags & LIGHTING_FLAGS; }
    void SetWiiLightingFlags(uint32_t flags)
    {
        m_flags = (m_flags & ~WII_LIGHTING_FLAGS) | (flags & WII_LIGHTING_FLAGS);
    }
    void SetWiiLightingFlag(uint32_t bits) { m_flags |= bits; }
    uint32_t GetWiiLightingFlags() const { return m_flags & WII_LIGHTING_FLAGS; }
    void SetWiiLightingType(int32_t type);
    int32_t GetWiiLightingType() const;
    void SetPS2LightingFlags(uint32_t byte) { m_flags = (m_flags & ~PS2_LIGHTING_FLAGS) | ((byte << 8) & PS2_LIGHTING_FLAGS); }
    void SetPS2LightingFlag(uint32_t flag) { m_flags |= flag & PS2_LIGHTING_FLAGS; }
    void ClearPS2LightingFlag(uint32_t flag) { m_flags &= ~(flag & PS2_LIGHTING_FLAGS); }
    uint32_t GetPS2LightingFlags() const { return m_flags & PS2_LIGHTING_FLAGS; }
    void SetLightDirtyFlag() { m_flags |= FLAG_LIGHT_DIRTY; }
    void ClearLightDirtyFlag() { m_flags &= ~FLAG_LIGHT_DIRTY; }
    bool GetLightDirtyFlag() const { return (m_flags & FLAG_LIGHT_DIRTY) != 0; }
    void SetZBiasFlag() { m_flags |= FLAG_Z_BIAS; }
    void ClearZBiasFlag() { m_flags &= ~FLAG_Z_BIAS; }
    bool GetZBiasFlag() const { return (m_flags & FLAG_Z_BIAS) != 0; }
    void SetNoMirrorFlag() { m_flags |= FLAG_NO_MIRROR; }
    void ClearNoMirrorFlag() { m_flags &= ~FLAG_NO_MIRROR; }
    bool GetNoMirrorFlag() const { return (m_flags & FLAG_NO_MIRROR) != 0; }
    // Whether the object keeps its stored light set (PS2 flag 0x400 or Wii type 1).
    bool KeepsStoredLights() const;

    // ---- Intersection tests (RenderableObjectIntersect.cpp); t runs 0..1 along `dir`
    // The nearest hit of the segment on a triangle of a static block: t (1 when none), the
    // unnormalised normal, the point and the triangle (-1 when none) are written whatever the
    // answer; `unused` is not read.
    static bool CrossHit(GeometrySet* set, int32_t block, const VECTOR3& dir, const VECTOR3& origin, float* t,
                         VECTOR3* normal, VECTOR3* point, int32_t* triangle, float unused = 0.0f);
    bool RayIntersect(const VECTOR3& origin, const VECTOR3& dir, uint32_t flags, int32_t* position, float* t,
                      VECTOR3* normal, VECTOR3* point, float unused = 0.0f) const;
    bool RayIntersect(const VECTOR3& origin, const VECTOR3& dir, int32_t* position, float* t, VECTOR3* normal,
                      VECTOR3* point, float unused = 0.0f) const
    {
        return RayIntersect(origin, dir, 0, position, t, normal, point, unused);
    }
    // The segment lengthened by 0.15 units at both ends; t is expressed on the given segment.
    bool RayIntersectOff(const VECTOR3& origin, const VECTOR3& dir, uint32_t flags, int32_t* position, float* t,
                         VECTOR3* normal, VECTOR3* point, float unused = 0.0f) const;
    bool RayIntersectOff(const VECTOR3& origin, const VECTOR3& dir, int32_t* position, float* t, VECTOR3* normal,
                         VECTOR3* point, float unused = 0.0f) const
    {
        return RayIntersectOff(origin, dir, 0, position, t, normal, point, unused);
    }
    // Whether the segment hits drawn block `i` (a position of the block list) nearer than `t` (t
    // updated): a rigid block through its mesh matrix, a skinned one as the bone matrices pose it.
    // Other block types, and skinned blocks whose bones this object lacks, are never hit.
    bool RayIntersectDrawnBlock(int32_t i, const VECTOR3& origin, const VECTOR3& dir, float& t) const;
    // True when a triangle nearer than `t` was found (t updated); lod -1 chooses by distance.
    bool RayIntersectNearestTriangle(const VECTOR3& origin, const VECTOR3& dir, float& t, int32_t* block,
                                     VECTOR3* point, VECTOR3* normal, int32_t lod = -1) const;
    bool RayIntersectNearestEdge(const VECTOR3& origin, const VECTOR3& dir, float& t, float tolerance,
                                 VECTOR3* point, VECTOR3* normal, int32_t lod = -1) const;
    // True at the first block hit; level `lod` when `use_given_lod`, else level 1.
    bool RayIntersectShadowTriangle(const VECTOR3& origin, const VECTOR3& dir, float value, bool use_given_lod,
                                    int32_t lod) const;
    bool BoxIntersectTriangle(const VECTOR3& min, const VECTOR3& max) const;
    bool BoxIntersectEdge(const VECTOR3& min, const VECTOR3& max) const;
    bool SphereIntersect(const VECTOR3& centre, float radius) const;

private:
    // Frees a record's meta data and lets go of its morph state (deleting an owned one).
    void ReleaseRecordState(REMAPPED_BLOCK& record);
    void ReleaseAllRecordState();
    // The position shown with its own set's block b, or -1.
    int32_t FindOwnBlock(int32_t b) const;
    MORPH_TARGETS_STRUCT* MorphStateFor(int32_t i, bool create);
    void StoreBoundingVolume(const BOUNDING_VOLUME& box);
    void DetachFromLights();
    // Keeps the decal records right when block-list position i is replaced or removed.
    void UpdateDecalsForBlock(int32_t i, bool removed);

    GeometricObject* m_owner = nullptr;
    GeometrySet* m_geometry = nullptr;
    uint32_t m_flags = 0;
    std::vector<MATRIX4> m_mesh_matrices;
    std::vector<MATRIX4> m_bone_matrices;
    VECTOR3 m_root_position{0.0f, 0.0f, 0.0f};
    QUAT m_root_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<MORPH_TARGETS_STRUCT[]> m_morph_targets;
    int32_t m_morph_count = 0;
    std::unique_ptr<MESH_REMAP_STRUCT> m_remap;
    LightList m_static_lights;
    LightList m_dynamic_lights;
    BaseLight* m_ambient_light = nullptr;
    BaseLight* m_directional_light = nullptr;
    std::unique_ptr<AVERAGE_LIGHT_BLOCK> m_average_lights;
    uint8_t m_average_light_multiply = DEFAULT_AVERAGE_LIGHT_MULTIPLY;
    uint8_t m_fov = 0;
    uint8_t m_light_countdown = 0;
    uint32_t m_color = 0xFFFFFFFFu;
    TEXTURE_STRUCT* m_ambient_map = nullptr;
    GeometrySet* m_dynamic_geometry = nullptr;
    MetaInfo m_meta;
    DecalInfoStruct m_decals;
    BOUNDING_VOLUME m_bounding_volume;

    static bool s_immediate_light_update;
};
