// Array.h: `Array<T, initial, grow>`, the growable array of the GUI, AI and XML layers.
//
// Layout {int32 count; int32 capacity; T* items}. A new array already holds `initial`
// default-constructed slots (none for 0); an append to a full array reserves `grow` slots more,
// and reserving rounds up to a multiple of `grow`. Every slot of the block holds a constructed
// element, so copies are element-wise and owning types are safe. The block never shrinks except
// through an explicit `Reserve`.
#pragma once

#include <algorithm>
#include <utility>

#include "base/ArrayBlock.h"
#include "base/Types.h"

template <class T, int kInitial, int kGrow>
class Array : public tvk::detail::ElementAccess<Array<T, kInitial, kGrow>, T> {
    static_assert(kInitial >= 0 && kGrow > 0);

public:
    Array() : m_capacity(kInitial), m_items(kInitial > 0 ? new T[kInitial]() : nullptr) {}
    // Same count and capacity, a fresh block, the used elements copied.
    Array(const Array& other)
        : m_count(other.m_count),
          m_capacity(std::max(other.m_capacity, 0)),
          m_items(tvk::detail::CopyArrayBlock(other.m_items, size_t(m_capacity), size_t(other.m_count)))
    {
    }
    Array(Array&& other) noexcept
        : m_count(std::exchange(other.m_count, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)),
          m_items(std::exchange(other.m_items, nullptr))
    {
    }
    // Keeps the block when it can take the source's elements, else takes one of the source's
    // capacity.
    Array& operator=(const Array& other)
    {
        if (this == &other) return *this;
        if (m_capacity < other.m_count) {
            delete[] m_items;
            m_capacity = other.m_capacity;
            m_items = new T[m_capacity]();
        }
        std::copy_n(other.m_items, other.m_count, m_items);
        if (m_count > other.m_count) tvk::detail::VacateSlots(m_items + other.m_count, m_items + m_count);
        m_count = other.m_count;
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            delete[] m_items;
            m_count = std::exchange(other.m_count, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
            m_items = std::exchange(other.m_items, nullptr);
        }
        return *this;
    }
    ~Array() { delete[] m_items; }

    // Nothing when the count already reaches n; otherwise a block of n rounded up to a multiple
    // of the growth step replaces the old one, keeping the elements.
    void Reserve(int32_t n)
    {
        if (m_count >= n) return;
        const int32_t capacity = (n + kGrow - 1) / kGrow * kGrow;
        m_items = tvk::detail::ReplaceArrayBlock(m_items, size_t(capacity), size_t(m_count));
        m_capacity = capacity;
    }

    // Appends, reserving `grow` more slots when full; returns the new index.
    int32_t Add(const T& value)
    {
        if (m_count == m_capacity) {
            T copy(value);  // the value may be one of our own elements
            Reserve(m_capacity + kGrow);
            m_items[m_count] = std::move(copy);
        } else {
            m_items[m_count] = value;
        }
        return m_count++;
    }

    // Removes element i, moving the following ones down; an index outside 0..count-1 is ignored.
    void RemoveAt(int32_t i)
    {
        if (i < 0 || i >= m_count) return;
        std::move(m_items + i + 1, m_items + m_count, m_items + i);
        --m_count;
        tvk::detail::VacateSlots(m_items + m_count, m_items + m_count + 1);
    }

    // Empties the array, keeping the block.
    void Clear()
    {
        tvk::detail::VacateSlots(m_items, m_items + m_count);
        m_count = 0;
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    T* GetData() { return m_items; }
    const T* GetData() const { return m_items; }

protected:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    T* m_items = nullptr;
};
