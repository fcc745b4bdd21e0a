// scArray.h: `scArray<T>`, the growable array of the save-state stream's tables.
//
// Layout {T* items; uint32 count; uint32 capacity}. Every slot up to the capacity holds a
// constructed, zero-initialised element. The array grows by `GROW_SIZE` (64) slots when an add
// finds it full. Reading past the count is safe: `Get` answers a zero element of the type
// instead (a null pointer, an all-zero record), fresh on every such call.
#pragma once

#include <algorithm>
#include <utility>

#include "base/ArrayBlock.h"
#include "base/Types.h"

template <class T>
class scArray : private tvk::detail::OwnedArrayBlock<T, uint32_t> {
    using Block = tvk::detail::OwnedArrayBlock<T, uint32_t>;
    using Block::m_capacity;
    using Block::m_count;
    using Block::m_items;

public:
    static constexpr uint32_t GROW_SIZE = 64;
    static constexpr uint32_t kNotFound = tvk::kNone32;

    // A block of n zeroed slots (none for 0), count 0.
    explicit scArray(int n = 0) : Block(n > 0 ? uint32_t(n) : 0) {}

    // Replaces the block by one of exactly n zeroed elements; count = capacity = n.
    void SetCount(uint32_t n)
    {
        delete[] m_items;
        m_items = n ? new T[n]() : nullptr;
        m_count = n;
        m_capacity = n;
    }

    // Adds GROW_SIZE slots, keeping the elements.
    void Grow()
    {
        m_items = tvk::detail::ReplaceArrayBlock(m_items, m_capacity + GROW_SIZE, m_count);
        m_capacity += GROW_SIZE;
    }

    // Stores the value at the end and returns its index.
    uint32_t Add(const T& value) { return Block::Append(value, m_capacity + GROW_SIZE); }

    // Element i, or for i >= count a zero element of the type. The zero element is reset on every
    // such call, so a caller that wrote through it cannot change what the next one reads.
    T& Get(uint32_t i)
    {
        if (i < m_count) return m_items[i];
        thread_local T zero;
        zero = T();
        return zero;
    }
    const T& Get(uint32_t i) const
    {
        static const T zero{};
        return i < m_count ? m_items[i] : zero;
    }

    // False for i >= count.
    bool Replace(uint32_t i, const T& value)
    {
        if (i >= m_count) return false;
        m_items[i] = value;
        return true;
    }

    // First index holding an equal value, or 0xFFFFFFFF.
    uint32_t GetIndex(const T& value) const
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_items[i] == value) return i;
        return kNotFound;
    }

    uint32_t GetCount() const { return m_count; }
    uint32_t GetMaxCount() const { return m_capacity; }
    T* GetDataPtr() { return m_items; }
    const T* GetDataPtr() const { return m_items; }
};
