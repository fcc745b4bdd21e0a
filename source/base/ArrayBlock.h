// ArrayBlock.h: the pieces shared by the engine's array templates.
//
// `scArray`, `SimpleArray`, `Array` and `PtrList` keep every slot of their block constructed
// (value-initialised until written), so the only storage steps they need are: a fresh block that
// receives some elements, and resetting slots that leave the used range so that owning element
// types release what they hold at once. `ElementAccess` gives every array the same indexed and
// range-for access to its used elements, without adding a field. `OwnedArrayBlock` holds the
// fields {items; count; capacity} of the arrays that copy, move and grow their block alike.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace tvk::detail {

// A new block of `capacity` value-initialised slots (null for 0) receiving the first `keep`
// elements of `items` by move; `items` is deleted.
template <class T>
T* ReplaceArrayBlock(T* items, size_t capacity, size_t keep)
{
    T* block = capacity ? new T[capacity]() : nullptr;
    std::move(items, items + std::min(keep, capacity), block);
    delete[] items;
    return block;
}

// A new block of `capacity` value-initialised slots (null for 0) holding copies of the first
// `count` elements of `items`.
template <class T>
T* CopyArrayBlock(const T* items, size_t capacity, size_t count)
{
    T* block = capacity ? new T[capacity]() : nullptr;
    std::copy_n(items, std::min(count, capacity), block);
    return block;
}

// Resets slots that left the used range (nothing to do for types without an owner).
template <class T>
void VacateSlots(T* first, T* last)
{
    if constexpr (!std::is_trivially_destructible_v<T>) std::fill(first, last, T());
}

// Indexed access (checked by assertions) and iteration over elements 0..count-1 of an array that
// provides `GetData()` and `GetCount()`.
template <class Derived, class T>
class ElementAccess {
public:
    T& operator[](int32_t i)
    {
        assert(i >= 0 && i < Self().GetCount());
        return Self().GetData()[i];
    }
    const T& operator[](int32_t i) const
    {
        assert(i >= 0 && i < Self().GetCount());
        return Self().GetData()[i];
    }
    T* begin() { return Self().GetData(); }
    T* end() { return Self().GetData() + Self().GetCount(); }
    const T* begin() const { return Self().GetData(); }
    const T* end() const { return Self().GetData() + Self().GetCount(); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

// The fields {items; count; capacity} of an array that owns its block, with value semantics: a copy
// gets a fresh block of the source's capacity holding copies of the used elements, a move takes
// the block and leaves the source empty, and an assignment frees the old block (copy-and-swap).
// Arrays inherit it privately, so nothing outside them sees it.
template <class T, class Count>
class OwnedArrayBlock {
public:
    OwnedArrayBlock() = default;
    // A block of `capacity` value-initialised slots (none for 0), count 0.
    explicit OwnedArrayBlock(Count capacity)
        : m_items(capacity ? new T[capacity]() : nullptr), m_capacity(capacity)
    {
    }
    OwnedArrayBlock(const OwnedArrayBlock& other)
        : m_items(CopyArrayBlock(other.m_items, size_t(other.m_capacity), size_t(other.m_count))),
          m_count(other.m_count),
          m_capacity(other.m_capacity)
    {
    }
    OwnedArrayBlock(OwnedArrayBlock&& other) noexcept
        : m_items(std::exchange(other.m_items, nullptr)),
          m_count(std::exchange(other.m_count, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    OwnedArrayBlock& operator=(OwnedArrayBlock other) noexcept
    {
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~OwnedArrayBlock() { delete[] m_items; }

protected:
    // Stores `value` after the used elements, moving them first to a block of `grown_capacity`
    // slots when the block is full; returns the new index.
    Count Append(const T& value, Count grown_capacity)
    {
        if (m_count >= m_capacity) {
            T copy(value);  // the value may be one of our own elements
            m_items = ReplaceArrayBlock(m_items, size_t(grown_capacity), size_t(m_count));
            m_capacity = grown_capacity;
            m_items[m_count] = std::move(copy);
        } else {
            m_items[m_count] = value;
        }
        return m_count++;
    }

    T* m_items = nullptr;
    Count m_count = 0;
    Count m_capacity = 0;
};

}  // namespace tvk::detail
