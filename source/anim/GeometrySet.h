// GeometrySet.h: the drawable data of one mesh file (`GeometrySet`): its render blocks (one per
// mesh, RenderBlock.h), the box of the whole set and a chain of up to three coarser
// level-of-detail sets chosen by distance.
//
// Ownership: every mesh file owns one set and the set owns its mesh file in return (deleting the
// set deletes the file); the set that is not flagged as a level of detail owns the distinct sets
// of its chain (entries 1..3; entry 0 is the set itself and a missing level repeats the entry
// before it). Sets are shared by reference count (`AddReference`, `Release` deletes at 0): mesh
// containers hold one each.
//
// Level of detail: `UpdateBoundingVolume` recomputes the block boxes of mesh blocks from their
// vertices, the set's box as their union, and the levels per unit of distance, 1 / (20 s) with s
// the square root of the box's half diagonal (at least 1); `GetLODFromDistance` answers entry
// min(trunc(d x factor), 3).
//
// The ".msh" reader (`LoadMesh`, GeometrySetLoad.cpp), the geometry queries (GeometryQueries.cpp)
// and the block editing and clones (RenderBlockEditing.cpp) are members too.
//
// Render buffers are made and released through the renderer (`g_renderer`, when there is one) on
// the main thread; flag 4 says they are loaded. A set under construction by an asynchronous load
// belongs to the loader's I/O task until its data moves into the live set on the main thread.
//
// Every set is listed in one static list (guarded by a lock, since loads create sets on the I/O
// task); the whole-list buffer operations skip loaders' temporary sets.
#pragma once

#include <cstdint>
#include <memory>

#include "anim/RenderBlock.h"
#include "files/Resource.h"
#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"

class MeshFile;
class MorphTargets;

class GeometrySet : public Resource {
public:
    static constexpr uint32_t kFlagIsLOD = 2;
    static constexpr uint32_t kFlagBuffersLoaded = 4;
    static constexpr int32_t kLevelCount = 4;
    static constexpr float kDefaultLODFactor = 0.05f;
    // Distance units per level for a set whose box half diagonal is at most 1.
    static constexpr float kUnitsPerLevel = 20.0f;
    // The start of every box that is grown point by point.
    static constexpr float kEmptyBoxExtent = 1e7f;

    GeometrySet();
    // A copy of the blocks (no bone maps, fur, morph targets or block boxes), with its own chain of
    // copied levels (`withLODs`, buffers loaded) or none (flag 2).
    GeometrySet(const GeometrySet& from, bool withLODs);
    ~GeometrySet() override;
    GeometrySet& operator=(const GeometrySet&) = delete;

    void AddReference() { ++m_references; }
    void Release();
    int32_t GetReferenceCount() const { return m_references; }
    // A number of its own, in the order sets are made: the renderer groups a set's blocks by it
    // (an address would group them too, but order frames differently from run to run).
    uint32_t GetSerial() const { return m_serial; }

    MeshFile* GetMeshFile() const { return m_mesh_file; }
    void SetMeshFile(MeshFile* mesh) { m_mesh_file = mesh; }
    const BOUNDING_VOLUME& GetBoundingVolume() const { return m_box; }
    void SetBoundingVolume(const BOUNDING_VOLUME& box) { m_box = box; }

    // ---- Blocks
    int32_t GetRenderBlockCount() const { return m_block_count; }
    int32_t GetRenderBlockCapacity() const { return m_block_capacity; }
    // Null for an index outside 0..count-1.
    RENDER_BLOCK* GetRenderBlock(int32_t i);
    const RENDER_BLOCK* GetRenderBlock(int32_t i) const;
    // Block count = n; a larger count reallocates the array to exactly n blocks, moving the old
    // ones (removed blocks past the count included) into it.
    void InitRenderBlockStruct(int32_t n);
    const SPtrReference<Material>& GetMaterial(int32_t i) const { return m_blocks[i].material; }
    Material* GetRenderMaterial(int32_t i) const { return m_blocks[i].material.get(); }
    // Block i's material, and the same block of every distinct level unless this set is flagged 2.
    void SetMaterial(int32_t i, const SPtrReference<Material>& material);
    void SetMorphTargets(int32_t i, MorphTargets* targets);
    // Null for i at or beyond the count.
    MorphTargets* GetMorphTargets(int32_t i) const;
    int32_t GetBoneCount(int32_t i) const { return m_blocks[i].boneCount; }
    const uint32_t* GetBoneMap(int32_t i) const { return m_blocks[i].boneMap; }

    // ---- Levels of detail
    GeometrySet* GetLOD(int32_t level) const { return level >= 0 && level < kLevelCount ? m_lods[level] : nullptr; }
    void SetLOD(int32_t level, GeometrySet* set)
    {
        if (level >= 0 && level < kLevelCount) m_lods[level] = set;
    }
    int32_t GetLODIndex() const { return m_lod_index; }
    void SetLODIndex(int32_t index) { m_lod_index = index; }
    float GetLODFactor() const { return m_lod_factor; }
    bool IsLOD() const { return (m_flags & kFlagIsLOD) != 0; }
    void SetIsLOD(bool on) { m_flags = on ? (m_flags | kFlagIsLOD) : (m_flags & ~kFlagIsLOD); }
    bool AreBuffersLoaded() const { return (m_flags & kFlagBuffersLoaded) != 0; }
    GeometrySet* GetLODFromDistance(float distance) const;
    int32_t GetMaxLODIndex() const;
    void UpdateBoundingVolume();

    // ---- Render buffers (main thread)
    void LoadRenderBlockBuffers();
    void UnloadRenderBlockBuffers();
    static void LoadAllRenderBlockBuffers();
    static void UnloadAllRenderBlockBuffers();
    static void DestroyAllTemporaryLists();
    static int32_t GetGeometrySetCount();

    // ---- Data
    // Re-targets the block's bone map (taken from `from`'s skeleton) to this set's mesh file
    // bones by name; once per block. A bone this skeleton lacks becomes kNoBone.
    void AdaptBoneMap(GeometrySet* from, RENDER_BLOCK* block);
    // Bakes M into block i's vertices (positions, normals, directions, tangents), then reloads its
    // buffers; the whole-set form also updates the box and transforms the distinct levels.
    void Transform(int32_t i, const MATRIX4& m);
    void Transform(const MATRIX4& m);
    void GetVertexPosition(int32_t block, int32_t vertex, VECTOR3& out) const;
    void GetTriangleNormal(int32_t block, int32_t triangle, VECTOR3& out) const;
    // New arrays (delete[] by the caller) of the block's positions and unpacked normals.
    void GetPositionNormalArray(int32_t block, VECTOR3** positions, VECTOR3** normals, int32_t* count) const;
    // Positions of all blocks in order, and their triangles with each block's indices raised by
    // the vertices before it (32-bit indices, so more than 65,536 vertices in all stay exact).
    void GetPositionTriangleArray(VECTOR3** positions, uint32_t** triangles, int32_t* vertexCount,
                                  int32_t* triangleCount) const;
    // Takes over `from`'s box, blocks and chain, leaving `from` an empty set.
    void moveGeometrySet(GeometrySet* from);
    // Empties the set: buffers off, blocks destroyed with their materials marked
    // destroy-on-release, owned levels deleted.
    void unloadImpl();
    virtual void ResourceLoaded(ResourceOwner*) {}

    // ---- The ".msh" reader (GeometrySetLoad.cpp)
    // Fills this set and its mesh file from the file; false when the file does not open or breaks
    // the format (what was read is then left for the caller to delete). `owner` keeps the
    // physics description.
    bool LoadMesh(const char* fileName, uint32_t loadGroup, MeshFile* owner);
    bool PS2MeshExists() const { return m_console_mesh; }

    // ---- Geometry queries (GeometryQueries.cpp): see there for the rules.
    bool RayIntersectPolyNearestSub(const VECTOR3& p, const VECTOR3& d, float& t, int32_t block, VECTOR3* hit,
                                    VECTOR3* normal, const MATRIX4* skin) const;
    bool RayIntersectNearestTriangle(const VECTOR3& p, const VECTOR3& d, float& t, int32_t* block, VECTOR3* hit,
                                     VECTOR3* normal) const;
    bool RayIntersectPolyNearestExSub(const VECTOR3& p, const VECTOR3& d, float& t, int32_t block, VECTOR3* hit,
                                      VECTOR3* normal) const;
    bool RayIntersectPolyNearestEx(const VECTOR3& p, const VECTOR3& d, float& t, int32_t* block, VECTOR3* hit,
                                   VECTOR3* normal) const;
    bool RayIntersectEdgeNearestSub(const VECTOR3& p, const VECTOR3& d, float& t, float radius, int32_t block,
                                    const MATRIX4* skin) const;
    bool RayIntersectNearestEdge(const VECTOR3& p, const VECTOR3& d, float& t, float radius, int32_t* block) const;
    bool RayIntersectShadowTriangle(const VECTOR3& p, const VECTOR3& d, float tMin, bool frontOnly,
                                    const MATRIX4* skin) const;
    bool SphereIntersect(const MATRIX4* matrices, const VECTOR3& centre, float radius, const MATRIX4* skin) const;
    bool PointNearestTriangle(const MATRIX4* matrices, const VECTOR3& point, float& dist, int32_t* block) const;
    bool BoxIntersectPolyWS(const MATRIX4* matrices, const VECTOR3& min, const VECTOR3& max, const MATRIX4* skin) const;
    bool BoxIntersectEdgeWS(const MATRIX4* matrices, const VECTOR3& min, const VECTOR3& max, const MATRIX4* skin) const;
    bool IsInsideConvexHull(const MATRIX4* matrices, const PLANE* planes, int32_t count) const;
    bool IsInsideConvexHullWhole(const MATRIX4* matrices, const PLANE* planes, int32_t count) const;
    // New array (delete[] by the caller).
    void ComputeConvexHull(const MATRIX4* matrices, PLANE*& planes, int32_t& count) const;
    void ComputeBoundingVolume(const MATRIX4* matrices, BOUNDING_VOLUME& box) const;
    void ComputePreciseBoundingVolume(const MATRIX4* matrices, BOUNDING_VOLUME& box) const;

    // ---- Block editing and clones (RenderBlockEditing.cpp)
    void InitRenderBlock(int32_t i, int32_t vertices, int32_t triangles, int32_t edges, int32_t type);
    int32_t AddRenderBlock(int32_t vertices, int32_t triangles, int32_t edges, int32_t type);
    void ExpandRenderBlock(int32_t i, int32_t dv, int32_t dt, int32_t de);
    void ShrinkRenderBlock(int32_t i, int32_t dv, int32_t dt, int32_t de);
    void DeleteVertexCluster(int32_t i, int32_t vFirst, int32_t vCount, int32_t tFirst, int32_t tCount,
                             int32_t eFirst, int32_t eCount);
    void RemoveRenderBlock(int32_t i);
    // The index of the new clone; -2 when every triangle is hidden, -1 when nothing is hidden and
    // `force` is false (no block added then).
    int32_t AddOptimizedRenderBlockClone(GeometrySet* source, int32_t i, uint32_t hideMask, uint32_t& hiddenPresent,
                                         bool force);
    // The 48-instance grass block 1 built from the single blade block 0; -1 (nothing added) unless
    // the set has exactly one block and the copies' vertices fit 16-bit indices.
    int32_t AddGrassRenderBlockClone();

    // Grass copies made by AddGrassRenderBlockClone.
    static constexpr int32_t kGrassCopies = 48;

private:
    friend class MeshFile;

    static uint32_t NextSerial();
    void DestroyBlocks(bool destroyMaterials);
    void DeleteOwnedLevels();
    void RenderBlockBuffers(bool load);
    bool ReadMeshChunk(class UChunkFile& file, int32_t index, bool skinned, uint32_t loadGroup);
    void ReadConsoleSideFile(const char* fileName);

    int32_t m_references = 1;
    uint32_t m_serial = NextSerial();
    MeshFile* m_mesh_file = nullptr;
    BOUNDING_VOLUME m_box;
    int32_t m_block_capacity = 0;
    int32_t m_block_count = 0;
    std::unique_ptr<RENDER_BLOCK[]> m_blocks;
    GeometrySet* m_lods[kLevelCount] = {};
    int32_t m_lod_index = 0;
    float m_lod_factor = kDefaultLODFactor;
    uint32_t m_flags = 0;
    bool m_console_mesh = false;
};
