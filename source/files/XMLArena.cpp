/*
 * Hands out document storage from a chain of malloc blocks. When the current block cannot hold a
 * request, a new block is chained on and the shared cursor and limit move into it, so later fast
 * allocations continue there. Resetting frees the chain from newest to oldest.
 */
#include "files/XMLArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace tvk {

namespace {
constexpr size_t kBlockHeaderSize = (sizeof(void*) * 2 + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

void* XMLArena::AllocateSlow(size_t size, size_t alignment)
{
    // The block's data starts max_align_t-aligned, so any alignment up to that fits with at most
    // alignment - 1 bytes of padding.
    size_t needed = size + alignment - 1;
    // An oversized request sets the block's size: 10000 bytes aligned to 8 as the first request
    // need 10007, not 4096.
    size_t block_size = std::max(m_next_block_size, needed);
    void* memory = std::malloc(kBlockHeaderSize + block_size);
    if (!memory) throw std::bad_alloc();
    Block* block = static_cast<Block*>(memory);
    block->previous = m_blocks;
    block->size = block_size;
    m_blocks = block;
    m_capacity += block_size;
    m_next_block_size = std::min(m_next_block_size * 2, kLargestBlockSize);

    char* data = static_cast<char*>(memory) + kBlockHeaderSize;
    m_cursor = data;
    m_limit = data + block_size;
    uintptr_t at = (reinterpret_cast<uintptr_t>(m_cursor) + (alignment - 1)) & ~uintptr_t(alignment - 1);
    m_cursor = reinterpret_cast<char*>(at) + size;
    return reinterpret_cast<void*>(at);
}

void XMLArena::Reset()
{
    // Runs before the blocks are freed, since a destructor may still look at nodes stored in them.
    for (const Adopted& adopted : m_adopted) adopted.destroy(adopted.object);
    m_adopted.clear();
    while (m_blocks) {
        Block* previous = m_blocks->previous;
        std::free(m_blocks);
        m_blocks = previous;
    }
    m_cursor = m_limit = nullptr;
    m_next_block_size = kFirstBlockSize;
    m_capacity = 0;
}

}  // namespace tvk
