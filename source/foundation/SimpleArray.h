// SimpleArray.h: `SimpleArray<T>`, a growable array with a growth step of 8 that also shrinks.
//
// Layout {int32 count; int32 capacity; T* items}, that of `Array<T, 0, 8>`, whose growth it
// shares: capacities are multiples of 8, a push onto a full array adds 8 slots, and `Reserve`
// tests the count and rounds up to a multiple of 8. Unlike `Array`, a removal that would leave at
// least 16 slots unused gives 8 of them back.
#pragma once

#include <algorithm>
#include <utility>

#include "base/Array.h"
#include "base/ArrayBlock.h"
#include "base/Types.h"

template <class T>
class SimpleArray : public Array<T, 0, 8> {
    using Base = Array<T, 0, 8>;

public:
    static constexpr int32_t kGrowStep = 8;

    void PushBack(const T& value) { Base::Add(value); }

    // Removes element i keeping the order; an index outside 0..count-1 is ignored. When at least
    // 16 slots would stay unused the block is replaced by one 8 slots smaller.
    void RemoveAt(int32_t i)
    {
        if (i < 0 || i >= this->m_count) return;
        T* items = this->m_items;
        std::move(items + i + 1, items + this->m_count, items + i);
        tvk::detail::VacateSlots(items + this->m_count - 1, items + this->m_count);
        if (this->m_count <= this->m_capacity - 2 * kGrowStep) {
            this->m_capacity -= kGrowStep;
            this->m_items = tvk::detail::ReplaceArrayBlock(items, size_t(this->m_capacity), size_t(this->m_count - 1));
        }
        --this->m_count;
    }
};
