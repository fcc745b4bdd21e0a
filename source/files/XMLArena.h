// XMLArena: the bump allocator behind a parsed XML document.
//
// Reading a document creates many small nodes and strings that all live exactly as long as the
// document. The arena hands them out from large blocks, so a parse makes a few allocations in
// place of one per node and string, and the document releases everything at once. Nothing is
// freed individually; objects placed here must either have trivial destructors or be destroyed
// explicitly by their owner before `Reset`.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "base/Types.h"

namespace tvk {

class XMLArena {
public:
    XMLArena() = default;
    ~XMLArena() { Reset(); }
    XMLArena(const XMLArena&) = delete;
    XMLArena& operator=(const XMLArena&) = delete;

    // Uninitialised storage for `size` bytes aligned to `alignment` (a power of two, at most
    // alignof(std::max_align_t)).
    void* Allocate(size_t size, size_t alignment)
    {
        uintptr_t at = (reinterpret_cast<uintptr_t>(m_cursor) + (alignment - 1)) & ~uintptr_t(alignment - 1);
        uintptr_t limit = reinterpret_cast<uintptr_t>(m_limit);
        if (m_cursor && at <= limit && size <= limit - at) {
            m_cursor = reinterpret_cast<char*>(at + size);
            return reinterpret_cast<void*>(at);
        }
        return AllocateSlow(size, alignment);
    }

    // A zero-terminated copy of `length` bytes.
    char* CopyString(const char* text, size_t length)
    {
        char* copy = static_cast<char*>(Allocate(length + 1, 1));
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        return copy;
    }

    // Takes ownership of a heap object: `destroy` (object) runs on `Reset`.
    void Adopt(void* object, void (*destroy)(void*)) { m_adopted.push_back({object, destroy}); }

    // Destroys the adopted objects and releases every block; the arena can be used again.
    void Reset();

    // Bytes held in blocks (for tests and statistics).
    size_t Capacity() const { return m_capacity; }

private:
    struct Block {
        Block* previous;
        size_t size;  // usable bytes after the header
    };
    // The first block is small so that tiny documents stay cheap; each further block doubles,
    // up to the largest step, so a big document needs only a few dozen blocks.
    static constexpr size_t kFirstBlockSize = 4096;
    static constexpr size_t kLargestBlockSize = size_t(1) << 20;

    struct Adopted {
        void* object;
        void (*destroy)(void*);
    };

    void* AllocateSlow(size_t size, size_t alignment);

    std::vector<Adopted> m_adopted;
    Block* m_blocks = nullptr;
    char* m_cursor = nullptr;
    char* m_limit = nullptr;
    size_t m_next_block_size = kFirstBlockSize;
    size_t m_capacity = 0;
};

}  // namespace tvk
