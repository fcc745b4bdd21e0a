// PtrList.h: `PtrList<T>`, the small list of the renderer lists, decal, font and particle records.
//
// Layout {T* items; int32 count; int32 capacity}. A new list has room for 8 entries. Copying
// gives the copy a fresh block of the source's capacity. An add to a full list doubles the block
// (8 slots when there is none), so an add never writes past the block.
#pragma once

#include <utility>

#include "base/ArrayBlock.h"
#include "base/Types.h"

template <class T>
class PtrList : public tvk::detail::ElementAccess<PtrList<T>, T>,
                private tvk::detail::OwnedArrayBlock<T, int32_t> {
    using Block = tvk::detail::OwnedArrayBlock<T, int32_t>;
    using Block::m_capacity;
    using Block::m_count;
    using Block::m_items;

public:
    static constexpr int32_t kInitialCapacity = 8;

    PtrList() : Block(kInitialCapacity) {}

    // Appends; returns the new index.
    int32_t Add(const T& value) { return Block::Append(value, m_capacity ? 2 * m_capacity : kInitialCapacity); }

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
};
