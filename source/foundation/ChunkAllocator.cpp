#include "foundation/ChunkAllocator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Blocks start with their two-pointer header; this keeps the elements behind it 16-byte aligned.
constexpr size_t kBlockAlignment = 16;

// A free-pointer array outside the first block is reallocated only when the owned total passes a
// power of two, so that a pool growing chunk by chunk copies it O(log n) times.
size_t FreeArraySlots(int32_t total)
{
    return total > 0 ? std::bit_ceil(size_t(total)) : 0;
}

size_t RoundUp(size_t bytes, size_t step)
{
    return (bytes + step - 1) / step * step;
}

}  // namespace

ChunkAllocator::ChunkAllocator(int32_t element_size, int32_t elements_per_chunk)
    : m_element_size(std::max(element_size, 1)), m_elements_per_chunk(std::max(elements_per_chunk, 1))
{
}

ChunkAllocator::ChunkAllocator(ChunkAllocator&& other) noexcept
    : m_element_size(other.m_element_size),
      m_elements_per_chunk(other.m_elements_per_chunk),
      m_total(std::exchange(other.m_total, 0)),
      m_used(std::exchange(other.m_used, 0)),
      m_free(std::exchange(other.m_free, nullptr)),
      m_blocks(std::exchange(other.m_blocks, nullptr))
{
}

ChunkAllocator& ChunkAllocator::operator=(ChunkAllocator&& other) noexcept
{
    if (this != &other) {
        FreeAll();
        m_element_size = other.m_element_size;
        m_elements_per_chunk = other.m_elements_per_chunk;
        m_total = std::exchange(other.m_total, 0);
        m_used = std::exchange(other.m_used, 0);
        m_free = std::exchange(other.m_free, nullptr);
        m_blocks = std::exchange(other.m_blocks, nullptr);
    }
    return *this;
}

ChunkAllocator::~ChunkAllocator()
{
    FreeAll();
}

void ChunkAllocator::AddBlock(int32_t elements)
{
    static_assert(sizeof(Block) % kBlockAlignment == 0);
    // The first block carries the free-pointer array between its header and its elements, so a
    // pool that never outgrows its first block (most maps) costs one allocation.
    const bool first = m_blocks == nullptr;
    const size_t array_bytes = first ? RoundUp(size_t(elements) * sizeof(void*), kBlockAlignment) : 0;
    void* memory = ::operator new(sizeof(Block) + array_bytes + size_t(elements) * size_t(m_element_size),
                                  std::align_val_t(kBlockAlignment));
    auto* block = new (memory) Block{static_cast<char*>(memory) + sizeof(Block) + array_bytes, m_blocks};

    const int32_t total = m_total + elements;
    if (first) {
        m_free = EmbeddedArray(block);
    } else if (size_t(total) > FreeArrayCapacity()) {
        void** array = new void*[FreeArraySlots(total)];
        std::memcpy(array, m_free, size_t(m_total) * sizeof(void*));
        if (!IsEmbedded(m_free)) delete[] m_free;
        m_free = array;
    }
    m_blocks = block;
    auto* element = static_cast<char*>(block->first);
    for (int32_t i = 0; i < elements; ++i, element += m_element_size) m_free[m_total + i] = element;
    m_total = total;
}

void ChunkAllocator::AddChunks(int32_t n)
{
    if (n < 0) return;
    if (n == 0) {
        FreeAll();
        return;
    }
    AddBlock(n * m_elements_per_chunk);
}

void ChunkAllocator::FreeAll()
{
    if (!IsEmbedded(m_free)) delete[] m_free;
    while (m_blocks) {
        Block* previous = m_blocks->previous;
        ::operator delete(m_blocks, std::align_val_t(kBlockAlignment));
        m_blocks = previous;
    }
    m_free = nullptr;
    m_total = 0;
    m_used = 0;
}

ChunkAllocator::Block* ChunkAllocator::OldestBlock() const
{
    Block* block = m_blocks;
    while (block && block->previous) block = block->previous;
    return block;
}

void** ChunkAllocator::EmbeddedArray(Block* block)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(block) + sizeof(Block));
}

bool ChunkAllocator::IsEmbedded(void** array) const
{
    Block* oldest = OldestBlock();
    return oldest && array == EmbeddedArray(oldest);
}

size_t ChunkAllocator::FreeArrayCapacity() const
{
    // Separate arrays are allocated for the power of two at or above the total; the embedded one
    // fills the room between the first block's header and its elements.
    Block* oldest = OldestBlock();
    if (oldest && m_free == EmbeddedArray(oldest))
        return size_t(static_cast<char*>(oldest->first) - reinterpret_cast<char*>(m_free)) / sizeof(void*);
    return FreeArraySlots(m_total);
}
