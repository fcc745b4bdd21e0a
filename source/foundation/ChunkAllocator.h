// ChunkAllocator.h: `ChunkAllocator`, the pool of fixed-size elements behind each `Map` (and the
// nodes of the hash tables).
//
// Elements are carved from blocks of (elements per chunk) elements; a block is allocated only when
// every owned element is handed out, and when the last handed-out element comes back the pool
// frees all its blocks at once. The free elements are the entries of the free-pointer array at and
// after the handed-out count, so allocating and freeing are a load and a store.
//
// Layout, in order: element size in bytes; elements per chunk; total elements owned; elements
// handed out; the free-pointer array (one entry per owned element); the chain of blocks, newest
// first. A block is {pointer to its first element; the block allocated before it; the elements}.
// The first block also holds the free-pointer array, between its header and its elements, until
// the pool outgrows it; a pool that stays within one block is then a single allocation.
// Elements are aligned to the largest power of two dividing the element size, up to 16 bytes.
#pragma once

#include "base/Types.h"

class ChunkAllocator {
public:
    ChunkAllocator(int32_t element_size, int32_t elements_per_chunk);
    ChunkAllocator(ChunkAllocator&& other) noexcept;
    ChunkAllocator& operator=(ChunkAllocator&& other) noexcept;
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;
    ~ChunkAllocator();

    // An element; a new block of (elements per chunk) elements first when all are handed out.
    void* Allocate()
    {
        if (m_used == m_total) AddBlock(m_elements_per_chunk);
        return m_free[m_used++];
    }
    // Returns an element; when it was the last one handed out, every block is freed.
    void Free(void* element)
    {
        if (!element || m_used <= 0) return;  // nothing was handed out: not ours
        m_free[--m_used] = element;
        if (m_used == 0) FreeAll();
    }
    // n > 0: one block of n chunks' worth of elements more; n = 0: frees everything.
    void AddChunks(int32_t n);
    // Frees every block and the free-pointer array; the pool owns nothing afterwards.
    void FreeAll();

    int32_t GetElementSize() const { return m_element_size; }
    int32_t GetElementsPerChunk() const { return m_elements_per_chunk; }
    int32_t GetTotalCount() const { return m_total; }
    int32_t GetUsedCount() const { return m_used; }

private:
    struct Block {
        void* first;
        Block* previous;
    };

    void AddBlock(int32_t elements);
    Block* OldestBlock() const;
    // The free-pointer array that the first block carries in front of its elements.
    static void** EmbeddedArray(Block* block);
    bool IsEmbedded(void** array) const;
    // Entries the current free-pointer array has room for.
    size_t FreeArrayCapacity() const;

    int32_t m_element_size;
    int32_t m_elements_per_chunk;
    int32_t m_total = 0;
    int32_t m_used = 0;
    void** m_free = nullptr;
    Block* m_blocks = nullptr;
};
