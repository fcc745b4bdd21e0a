// ArrayBlock.h: the pieces shared by the engine's array templates.
//
// `scArray`, `SimpleArray`, `Array` and `PtrList` keep every slot of their block constructed
// (value-initialised until written), so the only storage steps they need are: a fresh block that
// receives some elements, and resetting slots that leave the used range so that owning element
// types release what they hold at once. `ElementAccess` gives every array the same indexed and
// range-for access to its used elements, without adding a field.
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

}  // namespace tvk::detail
