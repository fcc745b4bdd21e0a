// PtrList.h: `PtrList<T>`, the small list of the renderer lists, decal, font and particle records.
//
// Layout {T* items; int32 count; int32 capacity}. A new list has room for 8 entries. Copying
// gives the copy a fresh block of the source's capacity. An add to a full list doubles the block
// (8 slots when there is none), so an add never writes past the block.
#pragma once

#include <utility>

#include "foundation/ArrayBlock.h"
#include "foundation/Types.h"

template <class T>
class PtrList : public tvk::detail::ElementAccess<PtrList<T>, T> {
public:
    static constexpr int32_t kInitialCapacity = 8;

    PtrList() : m_items(new T[kInitialCapacity]()), m_capacity(kInitialCapacity) {}
    PtrList(const PtrList& other)
        : m_items(tvk::detail::CopyArrayBlock(other.m_items, size_t(other.m_capacity), size_t(other.m_count))),
          m_count(other.m_count),
          m_capacity(other.m_capacity)
    {
    }
    PtrList(PtrList&& other) noexcept
        : m_items(std::exchange(other.m_items, nullptr)),
          m_count(std::exchange(other.m_count, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    // The old block is freed and a fresh one of the source's capacity receives its entries.
    PtrList& operator=(PtrList other) noexcept
    {
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~PtrList() { delete[] m_items; }

    // Appends; returns the new index.
    int32_t Add(const T& value)
    {
        if (m_count == m_capacity) {
            T copy(value);  // the value may be one of our own entries
            m_capacity = m_capacity ? 2 * m_capacity : kInitialCapacity;
            m_items = tvk::detail::ReplaceArrayBlock(m_items, size_t(m_capacity), size_t(m_count));
            m_items[m_count] = std::move(copy);
        } else {
            m_items[m_count] = value;
        }
        return m_count++;
    }

    // Frees the block: count and capacity 0.
    void Free()
    {
        delete[] std::exchange(m_items, nullptr);
        m_count = 0;
        m_capacity = 0;
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    T* GetData() { return m_items; }
    const T* GetData() const { return m_items; }

private:
    T* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
