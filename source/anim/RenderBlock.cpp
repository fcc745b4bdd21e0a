/*
 * Grows, frees, empties and moves the storage of a render block. The sign of a capacity decides
 * ownership throughout: zero or more means the array is deleted when replaced or destroyed,
 * negative means it is only let go. The count setters grow through Regrow, Destroy frees what is
 * owned and then calls Clear, and TakeFrom copies the raw pointers and clears the source so that
 * one block is left holding them.
 */
#include "anim/RenderBlock.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Reallocates `data` to exactly `n` entries holding the first `keep` old ones (the rest zeroed
// when asked); the old storage is freed only when it was owned (capacity not negative).
template <class T>
T* Regrow(T* data, int32_t capacity, int32_t keep, int32_t n, bool clear)
{
    // `keep` must not exceed `n`, which the setters ensure with std::min. Growing from 80 used
    // entries to 120 copies 80 and, with `clear`, zeroes 40.
    T* grown = new T[size_t(n)];
    if (data && keep > 0) std::memcpy(grown, data, size_t(keep) * sizeof(T));
    if (clear) std::memset(static_cast<void*>(grown + keep), 0, size_t(n - keep) * sizeof(T));
    if (capacity >= 0) delete[] data;
    return grown;
}



}  // namespace

void RENDER_BLOCK::SetVertexCount(int32_t n, bool clear)
{
    triangleTree.Reset();
    if (n < 0) n = 0;
    // A shared array has capacity -1, so even n = 0 passes this test and the block gets storage of
    // its own. With capacity 100 and count 80, n = 90 reallocates nothing, and entries 80 to 89
    // keep what they held.
    if (n > vertexCapacity) {
        vertices = Regrow(vertices, vertexCapacity, std::min(vertexCount, n), n, clear);
        vertexCapacity = n;
    }
    vertexCount = n;
}

void RENDER_BLOCK::SetTriangleCount(int32_t n, bool clear)
{
    triangleTree.Reset();
    if (n < 0) n = 0;
    if (n > triangleCapacity) {
        const int32_t keep = std::min(triangleCount, n);
        // Both arrays are judged by the old triangleCapacity, so it may change only after both
        // have been regrown.
        if (triangleGroupIds) triangleGroupIds = Regrow(triangleGroupIds, triangleCapacity, keep, n, clear);
        triangles = Regrow(triangles, triangleCapacity, keep, n, clear);
        triangleCapacity = n;
    }
    triangleCount = n;
}

void RENDER_BLOCK::SetEdgeCount(int32_t n, bool clear)
{
    if (n < 0) n = 0;
    if (n > edgeCapacity) {
        edges = Regrow(edges, edgeCapacity, std::min(edgeCount, n), n, clear);
        edgeCapacity = n;
    }
    edgeCount = n;
}

void RENDER_BLOCK::SetBoneMap(const uint32_t* map, int32_t count)
{
    // The old map goes before the new one is copied, so `map` must not point into storage this
    // block owns.
    if (boneMapCapacity >= 0) delete[] boneMap;
    boneMap = nullptr;
    // Clamped, because a capacity of -1 would mark the map as shared.
    boneCount = boneMapCapacity = std::max(count, 0);
    if (boneCount > 0) {
        boneMap = new uint32_t[size_t(boneCount)];  // filled at once below
        std::memcpy(boneMap, map, size_t(boneCount) * sizeof(uint32_t));
    }
}

void RENDER_BLOCK::SetExternalBoneMap(uint32_t* map, int32_t count)
{
    if (boneMapCapacity >= 0) delete[] boneMap;
    boneMap = map;
    boneCount = std::max(count, 0);
    boneMapCapacity = kShared;
}

void RENDER_BLOCK::AllocTriangleGroupIds()
{
    // The ids are freed under triangleCapacity, so a block with shared triangles gets none.
    if (triangleGroupIds || triangleCapacity < 0) return;
    // Sized by capacity rather than count, so raising the count within the capacity needs no new
    // array.
    triangleGroupIds = new int32_t[size_t(std::max(triangleCapacity, 1))]();
}

void RENDER_BLOCK::FreeDecalCaches()
{
    for (uint8_t*& cache : decalCaches) {
        delete[] cache;
        cache = nullptr;
    }
}

void RENDER_BLOCK::Destroy(bool destroyMaterials)
{
    // The mark needs the material, so it comes before the reference is dropped.
    if (destroyMaterials && !material.isNull()) material->setDestroyOnRelease(true);
    material.reset();
    if (vertexCapacity >= 0) {
        delete[] vertices;
        delete[] furVectors;
    }
    if (triangleCapacity >= 0) {
        delete[] triangles;
        delete[] triangleGroupIds;
    }
    if (edgeCapacity >= 0) delete[] edges;
    if (boneMapCapacity >= 0) delete[] boneMap;
    FreeDecalCaches();
    delete[] consoleIndices;
    delete[] consoleStripData;
    delete[] stripBatches;
    // Nothing owned is left: the block becomes a new one.
    vertices = nullptr;
    furVectors = nullptr;
    triangles = nullptr;
    triangleGroupIds = nullptr;
    edges = nullptr;
    boneMap = nullptr;
    consoleIndices = nullptr;
    consoleStripData = nullptr;
    stripBatches = nullptr;
    Clear();
}

void RENDER_BLOCK::Clear()
{
    material.reset();
    vertexCapacity = vertexCount = 0;
    vertices = nullptr;
    furVectors = nullptr;
    furCount = 0;
    triangleCapacity = triangleCount = 0;
    triangles = nullptr;
    triangleGroupIds = nullptr;
    triangleTree.Reset();
    edgeCapacity = edgeCount = 0;
    edges = nullptr;
    boneMapCapacity = boneCount = 0;
    boneMap = nullptr;
    boneMapAdapted = false;
    morphTargetsBorrowed = false;
    morphTargets = nullptr;
    MorphBindings::CountChange();
    cloneSource = nullptr;
    cloneGroupMask = 0;
    vertexBuffer = triangleBuffer = edgeBuffer = furBuffer = tvk::RenderBufferRef();
    box = BOUNDING_VOLUME();
    // Only forgotten here: Destroy has freed the caches by now, and TakeFrom has handed them to
    // another block.
    for (uint8_t*& cache : decalCaches) cache = nullptr;
    type = RBT_RIGID;
    for (uint8_t& flag : decalFlags) flag = 0;
    consoleIndexCount = 0;
    consoleIndices = nullptr;
    consoleStripData = nullptr;
    consoleStripBytes = 0;
    stripBatchCount = lastStripBatchLength = 0;
    stripBatches = nullptr;
}

// Overwrites the pointers without freeing, so this block must own nothing: the move constructor
// starts from an empty one and the move assignment calls Destroy first. A new field needs a line
// here and in Clear.
void RENDER_BLOCK::TakeFrom(RENDER_BLOCK& other) noexcept
{
    vertexCapacity = other.vertexCapacity;
    vertexCount = other.vertexCount;
    vertices = other.vertices;
    furVectors = other.furVectors;
    furCount = other.furCount;
    triangleCapacity = other.triangleCapacity;
    triangleCount = other.triangleCount;
    triangles = other.triangles;
    triangleGroupIds = other.triangleGroupIds;
    triangleTree = std::move(other.triangleTree);
    edgeCapacity = other.edgeCapacity;
    edgeCount = other.edgeCount;
    edges = other.edges;
    boneMapCapacity = other.boneMapCapacity;
    boneCount = other.boneCount;
    boneMap = other.boneMap;
    boneMapAdapted = other.boneMapAdapted;
    morphTargetsBorrowed = other.morphTargetsBorrowed;
    morphTargets = other.morphTargets;
    MorphBindings::CountChange();
    cloneSource = other.cloneSource;
    cloneGroupMask = other.cloneGroupMask;
    vertexBuffer = other.vertexBuffer;
    triangleBuffer = other.triangleBuffer;
    edgeBuffer = other.edgeBuffer;
    furBuffer = other.furBuffer;
    material = std::move(other.material);
    box = other.box;
    for (int i = 0; i < kDecalCaches; ++i) decalCaches[i] = other.decalCaches[i];
    type = other.type;
    for (int i = 0; i < 3; ++i) decalFlags[i] = other.decalFlags[i];
    consoleIndexCount = other.consoleIndexCount;
    consoleIndices = other.consoleIndices;
    consoleStripData = other.consoleStripData;
    consoleStripBytes = other.consoleStripBytes;
    stripBatchCount = other.stripBatchCount;
    lastStripBatchLength = other.lastStripBatchLength;
    stripBatches = other.stripBatches;
    // Must come last: until then both blocks hold the same pointers, and both destructors would
    // delete them.
    other.Clear();
}
