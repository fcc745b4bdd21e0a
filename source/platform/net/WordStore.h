// WordStore.h: the bit buffer's storage, a growable array of 32-bit words that starts zeroed.
//
// Most network records and messages are small, so the first kInlineWords words live inside the
// object: making, copying and receiving a small buffer allocates nothing. Larger ones move to the
// heap; growing keeps the words and zeroes the new ones, or leaves them unset (`grow`).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace tvk::net {

class WordStore {
public:
    static constexpr size_t kInlineWords = 32;

    explicit WordStore(size_t count) { resize(count); }
    // `count` words holding the `size` bytes at `bytes` (at most count * 4), the rest zero: each
    // word is written once.
    WordStore(const void* bytes, size_t size, size_t count)
    {
        if (count > kInlineWords) {
            m_heap.reset(Allocate(nullptr, count));
            m_data = m_heap.get();
        }
        m_size = count;
        auto* to = reinterpret_cast<unsigned char*>(m_data);
        if (size) std::memcpy(to, bytes, size);
        std::memset(to + size, 0, count * sizeof(uint32_t) - size);
    }
    WordStore(const WordStore& other) { *this = other; }
    WordStore& operator=(const WordStore& other)
    {
        if (this == &other) return *this;
        m_heap.reset();
        m_size = 0;
        m_data = m_inline;
        resize(other.m_size);
        std::copy(other.m_data, other.m_data + other.m_size, m_data);
        return *this;
    }
    WordStore(WordStore&& other) noexcept { *this = std::move(other); }
    WordStore& operator=(WordStore&& other) noexcept
    {
        if (this == &other) return *this;
        m_heap = std::move(other.m_heap);
        m_size = other.m_size;
        if (other.m_data == other.m_inline) {
            std::copy(other.m_inline, other.m_inline + m_size, m_inline);
            m_data = m_inline;
        } else {
            m_data = m_heap.get();
        }
        other.m_size = 0;
        other.m_data = other.m_inline;
        return *this;
    }

    size_t size() const { return m_size; }
    uint32_t* data() { return m_data; }
    const uint32_t* data() const { return m_data; }
    uint32_t& operator[](size_t i) { return m_data[i]; }

    // Grows (never shrinks) to `count` words, the new ones zero.
    void resize(size_t count)
    {
        const size_t old_size = m_size;
        grow(count);
        if (count > old_size) std::fill(m_data + old_size, m_data + count, 0u);
    }
    // The same, leaving the new words unset: for a writer that stores each word before it reads
    // it back, which spares a pass over memory that is about to be written.
    void grow(size_t count)
    {
        if (count <= m_size) return;
        if (count > kInlineWords && m_data == m_inline) {
            m_heap.reset(Allocate(nullptr, count));
            std::copy(m_inline, m_inline + m_size, m_heap.get());
            m_data = m_heap.get();
        } else if (count > kInlineWords) {
            // Reallocated, so that a block the allocator can extend in place (or remap) is not
            // copied.
            uint32_t* grown = Allocate(m_heap.get(), count);
            static_cast<void>(m_heap.release());
            m_heap.reset(grown);
            m_data = grown;
        }
        m_size = count;
    }

private:
    // `count` words, the first of them those of `words` (a block of this allocator, or null, and
    // kept when this fails).
    static uint32_t* Allocate(uint32_t* words, size_t count)
    {
        auto* grown = static_cast<uint32_t*>(std::realloc(words, count * sizeof(uint32_t)));
        if (!grown) throw std::bad_alloc();
        return grown;
    }

    struct FreeWords {
        void operator()(uint32_t* words) const { std::free(words); }
    };
    using HeapWords = std::unique_ptr<uint32_t[], FreeWords>;

    uint32_t m_inline[kInlineWords];
    HeapWords m_heap;
    uint32_t* m_data = m_inline;
    size_t m_size = 0;
};

}  // namespace tvk::net
