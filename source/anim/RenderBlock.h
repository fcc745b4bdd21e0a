// RenderBlock.h: one drawable mesh of a geometry set (`RENDER_BLOCK`): its vertices, triangles
// with their group ids, edges, bone map, morph targets, material, box and the renderer's buffer
// references.
//
// The four growable arrays (vertices, triangles, edges, bone map) are each a capacity, a count and
// the storage. A capacity of -1 marks storage that belongs to another block (a clone's vertices
// and edges, a decal's bone map): it is never freed nor grown in place. Setting a count above the
// capacity reallocates to exactly that count, keeping the old entries (and freeing the old storage
// only when it was owned); setting a lower count keeps the storage. The per-triangle group ids
// grow with the triangles when the block has them; the fur vectors (8 bytes per vertex) go with
// the vertices but never grow.
//
// The triangle tree of the nearest-triangle ray query (TriangleTree.h) is owned with the arrays and
// made by the first query that needs it: setting a count drops it, and code that writes positions
// or triangles in place resets it.
//
// A block owns its storage and moves (never copies): a moved-from block is empty. The morph
// targets are never owned (the shared morph-target list owns them); the material is a counted
// reference. The renderer reads and fills the buffer references through the render-geometry seam.
#pragma once

#include <cstdint>

#include "anim/MeshTypes.h"
#include "anim/MorphBindings.h"
#include "anim/TriangleTree.h"
#include "files/SPtrReference.h"
#include "foundation/math/BoundingVolume.h"
#include "materials/Material.h"
#include "render/RenderSeams.h"

class MorphTargets;

// Block types.
enum RenderBlockType : int32_t {
    RBT_RIGID = 0,
    RBT_SKINNED = 2,
    RBT_WII_BRANCHES = 3,
    RBT_WII_CARDS = 4,
    RBT_CARD_LEAVES = 5,
    RBT_MESH_LEAVES = 6,
};

struct RENDER_BLOCK {
    static constexpr int32_t kShared = -1;
    static constexpr uint32_t kNoBone = 0xFFFFFFFF;
    static constexpr int32_t kDecalCaches = 4;

    RENDER_BLOCK() = default;
    ~RENDER_BLOCK() { Destroy(false); }
    RENDER_BLOCK(const RENDER_BLOCK&) = delete;
    RENDER_BLOCK& operator=(const RENDER_BLOCK&) = delete;
    RENDER_BLOCK(RENDER_BLOCK&& other) noexcept { TakeFrom(other); }
    RENDER_BLOCK& operator=(RENDER_BLOCK&& other) noexcept
    {
        if (this != &other) {
            Destroy(false);
            TakeFrom(other);
        }
        return *this;
    }

    // ---- Array growth (newly allocated entries are zeroed unless the caller fills them all:
    // `clear` false)
    void SetVertexCount(int32_t n, bool clear = true);
    void SetTriangleCount(int32_t n, bool clear = true);
    void SetEdgeCount(int32_t n, bool clear = true);
    // An owned copy of `count` entries (capacity = count).
    void SetBoneMap(const uint32_t* map, int32_t count);
    // Borrows a bone map owned elsewhere (decals): the own one is freed first.
    void SetExternalBoneMap(uint32_t* map, int32_t count);
    // The group-id array of the triangle capacity, zeroed, when the block has none and owns its
    // triangles.
    void AllocTriangleGroupIds();
    // Morph targets that come from outside the block's mesh file (a skin, a clone).
    void SetMorphTargets(MorphTargets* targets)
    {
        morphTargets = targets;
        morphTargetsBorrowed = true;
        MorphBindings::CountChange();
    }

    // Frees the owned storage and empties the block (buffer references included); with
    // `destroyMaterials` the material is marked destroy-on-release before it is let go.
    void Destroy(bool destroyMaterials);
    // Every field as a new block has it (storage is dropped without being freed: the caller knows
    // it is not owned).
    void Clear();
    void FreeDecalCaches();

    // Vertices and fur vectors (fur: 8 bytes per vertex, owned with the vertices).
    int32_t vertexCapacity = 0;
    int32_t vertexCount = 0;
    VERTEX* vertices = nullptr;
    uint8_t* furVectors = nullptr;
    int32_t furCount = 0;  // the vertices the fur vectors were made for
    // Triangles and their group ids (the low five bits select one of 32 groups).
    int32_t triangleCapacity = 0;
    int32_t triangleCount = 0;
    TRIANGLE* triangles = nullptr;
    int32_t* triangleGroupIds = nullptr;
    tvk::TriangleTreeSlot triangleTree;
    // Edges.
    int32_t edgeCapacity = 0;
    int32_t edgeCount = 0;
    EDGE* edges = nullptr;
    // Palette entry -> bone number of the mesh file (kNoBone when adapted to a skeleton without it).
    int32_t boneMapCapacity = 0;
    int32_t boneCount = 0;
    uint32_t* boneMap = nullptr;
    bool boneMapAdapted = false;
    bool morphTargetsBorrowed = false;
    MorphTargets* morphTargets = nullptr;
    // Clones: the source block (null for blocks that are no clones) and the groups present in it.
    RENDER_BLOCK* cloneSource = nullptr;
    int32_t cloneGroupMask = 0;
    // The renderer's buffers of the block's streams.
    tvk::RenderBufferRef vertexBuffer;
    tvk::RenderBufferRef triangleBuffer;
    tvk::RenderBufferRef edgeBuffer;
    tvk::RenderBufferRef furBuffer;
    SPtrReference<Material> material;
    BOUNDING_VOLUME box;
    uint8_t* decalCaches[kDecalCaches] = {};
    int32_t type = RBT_RIGID;
    uint8_t decalFlags[3] = {};
    // Editor: the console strip data of the ".p2m" side file.
    uint16_t consoleIndexCount = 0;
    uint16_t* consoleIndices = nullptr;
    uint8_t* consoleStripData = nullptr;
    int32_t consoleStripBytes = 0;
    // Console capture: strip batches.
    int32_t stripBatchCount = 0;
    int32_t lastStripBatchLength = 0;
    int32_t* stripBatches = nullptr;

private:
    void TakeFrom(RENDER_BLOCK& other) noexcept;
};
