// WordStore.h: the bit buffer's storage, a growable array of 32-bit words that starts zeroed.
//
// Most network records and messages are small, so the first kInlineWords words live inside the
// object: making, copying and receiving a small buffer allocates nothing. Larger ones move to the
// heap; growing keeps the words and zeroes the new ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace tvk::net {

class WordStore {
public:
    static constexpr size_t kInlineWords = 32;

    explicit WordStore(size_t count) { resize(count); }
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
        if (count <= m_size) return;
        if (count <= kInlineWords && m_data == m_inline) {
            std::fill(m_inline + m_size, m_inline + count, 0u);
        } else {
            // A zeroed block: large ones come as fresh pages that are zero already, so growing
            // writes only the words it keeps.
            HeapWords grown(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
            if (!grown) throw std::bad_alloc();
            std::copy(m_data, m_data + m_size, grown.get());
            m_heap = std::move(grown);
            m_data = m_heap.get();
        }
        m_size = count;
    }

private:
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
