// BlockPool.h: a pool of fixed-size objects allocated N at a time (`BlockPool<T, N>`).
//
// The resource loader takes its jobs (N = 50) and load groups (N = 3) from block pools, so that
// queuing work allocates nothing in the steady state; the resource streams use the same pool.
//
// A block is a header and N objects of T. The objects are constructed when their block is
// allocated and destroyed when it is freed, not per allocation: an object handed out again still
// holds the values of its previous use until its user sets them. Each block keeps a stack of its
// free objects and the number handed out; the pool keeps a chain of the blocks that have free
// objects (allocation takes from the first of them), every block in an array sorted by address
// (so that a released object's block is found by binary search, the last block found being tried
// first), and at most one completely free block as a spare: a second block that becomes free is
// returned to the heap at once.
//
// `Release` of an object the pool does not own, or of one that is not handed out, changes nothing
// and answers false. Not thread-safe: owners that share a pool between threads lock around it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

template <class T, int32_t N>
class BlockPool {
    static_assert(N > 0 && N <= 0xFFFF, "a block holds 1 to 65535 objects");

public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    // Frees every block; objects still handed out go with them.
    ~BlockPool() { FreeAll(); }

    T* Allocate()
    {
        Block* block = m_free_chain;
        if (!block) {
            block = new Block();
            InsertSorted(block);
            LinkFront(block);
        } else if (block->used == 0) {
            --m_empty_blocks;  // the spare is in use again
        }
        const uint16_t index = block->free_stack[N - 1 - block->used];
        block->in_use[index] = true;
        ++block->used;
        if (block->used == N) Unlink(block);
        return &block->objects[index];
    }

    bool Release(T* object)
    {
        Block* block = FindBlock(object);
        if (!block) return false;
        const auto index = static_cast<uint16_t>(object - block->objects);
        if (!block->in_use[index]) return false;
        block->in_use[index] = false;
        const bool was_full = block->used == N;
        --block->used;
        block->free_stack[N - 1 - block->used] = index;
        if (was_full) LinkFront(block);
        if (block->used == 0) {
            if (m_empty_blocks == 0) {
                m_empty_blocks = 1;
            } else {
                Unlink(block);
                EraseSorted(block);
                delete block;
            }
        }
        return true;
    }

    // Frees every block (also objects still handed out): the pool is as constructed.
    void FreeAll()
    {
        for (int32_t i = 0; i < m_block_count; ++i) delete m_blocks[i];
        m_blocks.reset();
        m_block_count = m_block_capacity = 0;
        m_free_chain = nullptr;
        m_last_found = 0;
        m_empty_blocks = 0;
    }

    int32_t GetBlockCount() const { return m_block_count; }
    int32_t GetEmptyBlockCount() const { return m_empty_blocks; }
    int32_t GetUsedCount() const
    {
        int32_t used = 0;
        for (int32_t i = 0; i < m_block_count; ++i) used += m_blocks[i]->used;
        return used;
    }
    static constexpr int32_t GetObjectsPerBlock() { return N; }

private:
    static constexpr int32_t kFirstArrayCapacity = 8;

    struct Block {
        Block()
        {
            // Popped from the top (index N - 1 - used): objects are handed out in address order.
            for (int32_t i = 0; i < N; ++i) free_stack[i] = static_cast<uint16_t>(N - 1 - i);
        }
        Block* next_free = nullptr;
        Block* prev_free = nullptr;
        bool linked = false;
        int32_t used = 0;
        uint16_t free_stack[N];
        bool in_use[N] = {};
        T objects[N];
    };

    bool Owns(const Block* block, const T* object) const
    {
        return std::less_equal<const T*>()(block->objects, object) &&
               std::less<const T*>()(object, block->objects + N) &&
               (reinterpret_cast<uintptr_t>(object) - reinterpret_cast<uintptr_t>(block->objects)) % sizeof(T) == 0;
    }

    Block* FindBlock(const T* object)
    {
        if (m_last_found < m_block_count && Owns(m_blocks[m_last_found], object)) return m_blocks[m_last_found];
        // The last block whose address is not above the object's.
        int32_t low = 0, high = m_block_count;
        const auto address = reinterpret_cast<uintptr_t>(object);
        while (low < high) {
            const int32_t mid = (low + high) / 2;
            if (reinterpret_cast<uintptr_t>(m_blocks[mid]) <= address) low = mid + 1;
            else high = mid;
        }
        if (low == 0 || !Owns(m_blocks[low - 1], object)) return nullptr;
        m_last_found = low - 1;
        return m_blocks[low - 1];
    }

    void InsertSorted(Block* block)
    {
        if (m_block_count == m_block_capacity) {
            const int32_t capacity = m_block_capacity ? 2 * m_block_capacity : kFirstArrayCapacity;
            auto grown = std::make_unique<Block*[]>(capacity);
            std::copy_n(m_blocks.get(), m_block_count, grown.get());
            m_blocks = std::move(grown);
            m_block_capacity = capacity;
        }
        Block** end = m_blocks.get() + m_block_count;
        Block** at = std::upper_bound(m_blocks.get(), end, block, std::less<Block*>());
        std::move_backward(at, end, end + 1);
        *at = block;
        ++m_block_count;
        m_last_found = 0;
    }

    void EraseSorted(Block* block)
    {
        Block** end = m_blocks.get() + m_block_count;
        Block** at = std::lower_bound(m_blocks.get(), end, block, std::less<Block*>());
        std::move(at + 1, end, at);
        --m_block_count;
        m_last_found = 0;
    }

    void LinkFront(Block* block)
    {
        block->prev_free = nullptr;
        block->next_free = m_free_chain;
        if (m_free_chain) m_free_chain->prev_free = block;
        m_free_chain = block;
        block->linked = true;
    }

    void Unlink(Block* block)
    {
        if (!block->linked) return;
        if (block->prev_free) block->prev_free->next_free = block->next_free;
        else m_free_chain = block->next_free;
        if (block->next_free) block->next_free->prev_free = block->prev_free;
        block->next_free = block->prev_free = nullptr;
        block->linked = false;
    }

    Block* m_free_chain = nullptr;
    std::unique_ptr<Block*[]> m_blocks;  // sorted by address; the blocks are owned
    int32_t m_block_count = 0;
    int32_t m_block_capacity = 0;
    int32_t m_last_found = 0;
    int32_t m_empty_blocks = 0;
};
