#include "foundation/ChunkAllocator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Blocks start with their two-pointer header; this keeps the elements behind it 16-byte aligned.
constexpr size_t kBlockAlignment = 16;

// The free-pointer array is reallocated only when the owned total passes a power of two, so that
// a pool growing chunk by chunk copies it O(log n) times; its size follows from the total alone.
size_t FreeArraySlots(int32_t total)
{
    return total > 0 ? std::bit_ceil(size_t(total)) : 0;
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
    void* memory = ::operator new(sizeof(Block) + size_t(elements) * size_t(m_element_size),
                                  std::align_val_t(kBlockAlignment));
    auto* block = new (memory) Block{static_cast<char*>(memory) + sizeof(Block), m_blocks};
    m_blocks = block;

    const int32_t total = m_total + elements;
    if (FreeArraySlots(total) != FreeArraySlots(m_total)) {
        void** array = new void*[FreeArraySlots(total)];
        if (m_total) std::memcpy(array, m_free, size_t(m_total) * sizeof(void*));
        delete[] m_free;
        m_free = array;
    }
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
    while (m_blocks) {
        Block* previous = m_blocks->previous;
        ::operator delete(m_blocks, std::align_val_t(kBlockAlignment));
        m_blocks = previous;
    }
    delete[] m_free;
    m_free = nullptr;
    m_total = 0;
    m_used = 0;
}
