// RenderLists.h: the renderer's render lists: one `GEOMETRY_RECORD` per drawable render block of
// a visible object, classified by the block's material into the lists of a pass, sorted for that
// pass and terminated by a null pointer, so that a render loop walks them without a count.
//
// A `tvk::RenderList` is a value list of records and a pointer list built from it: one pointer
// per record in pass order, then a null counted in the pointer list's count. The pointer list is
// rebuilt only when the value list is not empty, so a pass tests the value list's count first.
// Emptying a list keeps its block: capacities only grow from frame to frame.
//
// `tvk::SceneLists` holds every list set of the renderer (normal scene, mirror, shadow casters,
// environment), the mirror-plane table, the render-loop state and the material table; the
// `Renderer` owns one (its scene members are implemented in this folder, which sits above the
// materials, meshes and scene objects the lists read).
//
// Records point into objects, geometry sets and materials the world owns: they are valid until
// the next preparation or the end of the frame. Render thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "render/scene/MaterialTable.h"
#include "render/scene/ScenePassTrace.h"
#include "scene/OcclusionRecords.h"

class BaseLight;
namespace tvk {
class SceneCasterLists;
}
class GeometrySet;
class Material;
class RenderableObject;
struct RENDER_BLOCK;

// Draw types: each selects the vertex declaration of the same index and a draw routine.
enum GeometryDrawType : int32_t {
    DT_RIGID = 0,
    DT_RIGID_MORPH = 1,
    DT_SKINNED = 2,  // also grass clusters
    DT_SKINNED_MORPH = 3,
    DT_RIGID_VERTEX_TRANSFORM = 4,
    DT_CARD_LEAVES = 5,
    DT_MESH_LEAVES = 6,
    DT_BILLBOARD_GRASS = 7,
    DT_FUR = 8,  // fur shells: the block's type + 8
    DT_FUR_MORPH = 9,
    DT_FUR_SKINNED = 10,
    DT_FUR_SKINNED_MORPH = 11,
};

// One drawable block of one object in one pass (plain; copied by value into the lists).
struct GEOMETRY_RECORD {
    // Squared distance from the camera to the object's reference point.
    float distance = 0.0f;
    RenderableObject* object = nullptr;
    RENDER_BLOCK* block = nullptr;
    GeometrySet* set = nullptr;
    int32_t blockIndex = 0;
    // Secondary sort key: the set's serial number x 1024 + the block index (records of one set
    // adjacent, by block); -1 for grass; in the mirror lists the index of the reflection plane.
    int32_t key = 0;
    // The block's material or the default material; not referenced by the record.
    Material* material = nullptr;
    int32_t drawType = DT_RIGID;
    uint8_t furShell = 0;
    // Rigid blocks: the mesh matrix (const MATRIX4*); skinned blocks: the block's bone map
    // (const uint32_t*); grass records: the cluster.
    const void* transform = nullptr;
};

namespace tvk {

using RecordPointerList = SimpleListDynamic<GEOMETRY_RECORD*, 4, 0>;

struct RenderList {
    SimpleListDynamic<GEOMETRY_RECORD, 4, 0> values;
    RecordPointerList pointers;

    int Count() const { return values.GetCount(); }
    void Clear()
    {
        values.Clear();
        pointers.Clear();
    }
    void Free()
    {
        values.Free();
        pointers.Free();
    }
};

// The sort orders of the lists ("near" is a smaller squared distance).
enum class RecordOrder {
    ShaderPriority,  // lower shader priority first; equal: near to far
    Blended,         // fur shells last; distances within 1.0: ascending key; else far to near
    BackToFront,     // far to near
    FurLightMap,     // same object: material order; else near to far
    Material,        // ascending material address (records of one material adjacent)
    MaterialThenKey, // material order; same material: ascending key
    Layer,           // ascending transparency layer; same layer: far to near
    LayerOnly,       // ascending transparency layer
};

// Shader types of the PC materials.
enum SceneShaderType : uint8_t {
    ST_PHONG = 0,
    ST_TREES = 1,
    ST_GRASS = 2,
    ST_LAYER = 3,
    ST_REFRACTION = 4,
    ST_MIRROR = 5,
    ST_XRAY = 6,
};

// Shader priorities of the opaque orders, by shader type (Phong, Trees, Grass, Layer).
inline constexpr std::array<int32_t, 4> kShaderPriority = {3, 1, 2, 4};

// Builds the pointer list of a non-empty value list in `order` (the shader-priority order reads
// `priority`), terminated by a null. An empty value list keeps its pointer list empty.
void BuildPointerList(RenderList& list, RecordOrder order, const std::array<int32_t, 4>& priority);

// The distinct planes the mirror records reflect in, and the ones in use this view.
class MirrorPlaneTable {
public:
    static constexpr int32_t kCapacity = 64;

    void Clear() { m_count = m_inUse = 0; }
    // A record's plane seen from the front: merged with an equal plane (its distance the smaller
    // one) or appended. When the table is full, a plane nearer than the farthest one takes its
    // place, so the nearest planes are kept (farther ones could never be selected).
    void Add(const PLANE& plane, float distance);
    // Keeps the min(count, limit) nearest planes at the front, nearest first (ties: the earlier).
    void Select(int32_t limit);
    // The index of an equal plane among those in use, or -1.
    int32_t Find(const PLANE& plane) const;
    int32_t GetCount() const { return m_count; }
    int32_t GetInUse() const { return m_inUse; }
    const PLANE& GetPlane(int32_t i) const { return m_planes[size_t(i)]; }
    float GetDistance(int32_t i) const { return m_distances[size_t(i)]; }

private:
    int32_t FindAmong(const PLANE& plane, int32_t count) const;

    std::array<PLANE, kCapacity> m_planes{};
    std::array<float, kCapacity> m_distances{};
    int32_t m_count = 0;
    int32_t m_inUse = 0;
};

// The normal-scene list set.
struct NormalListSet {
    static constexpr int32_t kLayers = 5;
    static constexpr int32_t kLightMapLists = 8;

    SimpleListDynamic<RenderableObject*, 4, 0> furLightMapObjects;
    SimpleListDynamic<BaseLight*, 4, 0> frameLights;
    RenderList opaque;
    RenderList transparent;
    // One per transparency layer, filled by the dynamic-light passes.
    std::array<RenderList, kLayers> passScratch;
    RenderList particleSorted;
    RenderList glow;
    bool glowOutline = false, glowPlain = false;
    RenderList secondGlow;
    bool secondGlowOutline = false, secondGlowPlain = false;
    RenderList furLightMap;
    std::array<RenderList, kLightMapLists> lightMapScratch;
    RenderList zBiasOpaque;
    RenderList zBiasTransparent;
    RenderList mirror, mirrorParticles;
    RenderList refraction, refractionParticles;
    RenderList xray, xrayParticles;
    // Every record of the four lists sorted with particles, back to front, then a null.
    RecordPointerList particleInterleave;
    SimpleListDynamic<float, 4, 0> particleInterleaveDistances;
};

struct MirrorListSet {
    RenderList opaque, transparent, furLightMap;
};

// A mirror surface's object with its visibility record (the frame's mirror-object list): the
// mirror pass queries it, the next frames' mirror views read the query.
struct MirrorRecord : OcclusionRecords {
    const RenderableObject* object = nullptr;
};

// The render-loop state (reset by RenderLoopBegin).
struct RenderLoopState {
    GEOMETRY_RECORD* const* cursor = nullptr;
    GEOMETRY_RECORD* const* end = nullptr;
    GEOMETRY_RECORD* record = nullptr;
    Material* material = nullptr;
    int32_t transparencyMode = -1;
    int32_t alphaReference = -1;
    const void* uvModule = kUnsetModule();
    int8_t uvDecal = -1;  // whether the UV rows sent are a decal block's (-1: none sent yet)
    const void* vertexModule = kUnsetModule();
    int32_t drawType = -1;
    float transparencyLayer = 0.0f;
    uint8_t doubleSided = 0;
    uint8_t clamp = 0;
    uint8_t stencilMask = 0;

    // The module cache's start value: matches no module and no "none".
    static const void* kUnsetModule() { return reinterpret_cast<const void*>(~uintptr_t(0)); }
};

// Everything the scene side keeps in the renderer.
struct SceneLists {
    NormalListSet normal;
    MirrorListSet mirror;
    RenderList shadowCasters;
    RenderList environment;
    MirrorPlaneTable mirrorPlanes;
    // How many mirror planes a view uses (set with the targets; the table's capacity at most).
    int32_t mirrorPlaneLimit = MirrorPlaneTable::kCapacity;
    std::array<int32_t, 4> shaderPriority = kShaderPriority;
    RenderLoopState loop;
    MaterialTable materials;
    // The passes the current frame ran (emptied by each scene frame).
    std::vector<ScenePass> passTrace;
    // The next slot of the occlusion-query ring.
    uint32_t queryRing = 0;
    // Every object that carried a mirror surface so far, and the reflection of the mirror view
    // being drawn.
    std::vector<MirrorRecord> mirrorObjects;
    MATRIX4 mirrorReflection = MATRIX4::IdentityMatrix;
    // What the shadow and light-map passes read of these lists (installed while it lives).
    std::unique_ptr<SceneCasterLists> casters;
};

}  // namespace tvk
