// SimpleList.h: the engine's one-pointer lists, `SimpleListDynamic` and `SimpleListStatic`.
//
// Each list object is ONE pointer to a heap block from `SimpleAllocate`, laid out as a small
// header (the count, and for the dynamic list the capacity) followed by the items; a null pointer
// is the empty list and every member treats it so. Every slot of a block holds a constructed
// element (value-initialised until written), so element types with owners (strings, counted
// references) are copied, moved and destroyed properly; only trivially copyable types are moved
// bytewise.
//
// `SimpleListDynamic<T, grow, 0>` grows by exactly `grow` slots whenever it is full (4 in every
// exported interface). `SimpleListStatic<T>` never keeps spare slots: its block always holds
// exactly `count` elements. Neither takes a lock.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/ArrayBlock.h"
#include "foundation/SimpleAllocate.h"
#include "base/Types.h"

namespace tvk::detail {

// The block of a one-pointer list: `Header`, padded to the items' alignment, then `slots` items.
template <class T, class Header>
struct ListBlock {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "SimpleAllocate aligns blocks to this");
    static constexpr size_t kItemsOffset = sizeof(Header) > alignof(T) ? sizeof(Header) : alignof(T);
    static_assert(kItemsOffset % alignof(T) == 0);

    static Header* HeaderOf(char* block) { return std::launder(reinterpret_cast<Header*>(block)); }
    static T* ItemsOf(char* block) { return block ? std::launder(reinterpret_cast<T*>(block + kItemsOffset)) : nullptr; }

    // A new block of `slots` constructed items: the first `keep` moved from `from`, the rest
    // value-initialised.
    static char* Allocate(const Header& header, int slots, T* from, int keep)
    {
        char* block = SimpleAllocate(int(kItemsOffset + size_t(slots) * sizeof(T)));
        new (block) Header(header);
        T* items = reinterpret_cast<T*>(block + kItemsOffset);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (keep > 0) std::memcpy(static_cast<void*>(items), from, size_t(keep) * sizeof(T));
        } else {
            std::uninitialized_move_n(from, keep, items);
        }
        std::uninitialized_value_construct_n(items + keep, slots - keep);
        return block;
    }

    static void Free(char* block, int slots)
    {
        if (!block) return;
        std::destroy_n(ItemsOf(block), slots);
        std::destroy_at(HeaderOf(block));
        SimpleDeallocate(block);
    }

    // Gives a slot that leaves the used range its value-initialised state again, so that an
    // owning element releases what it holds at once.
    static void Vacate(T& slot)
    {
        if constexpr (!std::is_trivially_destructible_v<T>) slot = T();
    }
};

}  // namespace tvk::detail

// The growable list with a growth step: block {int32 count; int32 capacity; T items[capacity]}.
// The third template argument is always 0 in the engine; it is kept so that the type reads as in
// every exported signature (`SimpleListDynamic<Actor*, 4, 0>`).
template <class T, int kGrow = 4, int kReserved = 0>
class SimpleListDynamic {
    static_assert(kGrow > 0, "the growth step is at least one element");

public:
    SimpleListDynamic() = default;
    SimpleListDynamic(const SimpleListDynamic& other) { CopyFrom(other); }
    SimpleListDynamic(SimpleListDynamic&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SimpleListDynamic& operator=(const SimpleListDynamic& other)
    {
        if (this != &other) {
            Free();
            CopyFrom(other);
        }
        return *this;
    }
    SimpleListDynamic& operator=(SimpleListDynamic&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ~SimpleListDynamic() { Free(); }

    int GetCount() const { return m_block ? Header()->count : 0; }
    int GetCapacity() const { return m_block ? Header()->capacity : 0; }
    bool IsEmpty() const { return GetCount() == 0; }
    T* GetData() { return Block::ItemsOf(m_block); }
    const T* GetData() const { return Block::ItemsOf(m_block); }
    // Slot i of the block (any slot below the capacity, not only the used ones).
    T& operator[](int i)
    {
        assert(i >= 0 && i < GetCapacity());
        return GetData()[i];
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < GetCapacity());
        return GetData()[i];
    }
    T* begin() { return GetData(); }
    T* end() { return GetData() + GetCount(); }
    const T* begin() const { return GetData(); }
    const T* end() const { return GetData() + GetCount(); }

    // Appends; a full (or null) block first grows by one step. Returns the new index.
    int Add(const T& value) { return Emplace(value); }
    int Add(T&& value) { return Emplace(std::move(value)); }

    // Inserts at index 0..count (anything else does nothing), moving the later elements up.
    void Insert(int index, const T& value)
    {
        const int count = GetCount();
        if (index < 0 || index > count) return;
        T copy(value);  // the value may be one of our own elements
        if (count == GetCapacity()) Reallocate(count + kGrow, count);
        T* items = GetData();
        std::move_backward(items + index, items + count, items + count + 1);
        items[index] = std::move(copy);
        Header()->count = count + 1;
    }

    // The address of slot i, for tables pre-sized to their index range. A slot at or beyond the
    // capacity first grows the block by one step (by as many steps as reach slot i, should a caller
    // ever index further); the count is not changed. Null for a negative index.
    T* At(int i)
    {
        if (i < 0) return nullptr;
        const int capacity = GetCapacity();
        if (i >= capacity) Reallocate(capacity + (i - capacity) / kGrow * kGrow + kGrow, capacity);
        return GetData() + i;
    }

    // Replaces the block by one of exactly n slots keeping min(n, count) elements; n <= 0 frees it.
    void Resize(int n)
    {
        if (n <= 0) {
            Free();
            return;
        }
        Reallocate(n, std::min(n, GetCount()));
    }

    // Sets the count (0 empties the list and keeps the block); a count beyond the capacity first
    // grows the block to exactly that many slots. Slots that leave the used range are reset.
    void SetCount(int n)
    {
        n = std::max(n, 0);
        if (n > GetCapacity()) Reallocate(n, GetCapacity());
        if (!m_block) return;
        T* items = GetData();
        for (int i = n; i < Header()->count; ++i) Block::Vacate(items[i]);
        Header()->count = n;
    }
    void Clear() { SetCount(0); }

    // Index of the first element equal to value, -1 when absent or empty.
    int Find(const T& value) const
    {
        const T* items = GetData();
        const int count = GetCount();
        for (int i = 0; i < count; ++i)
            if (items[i] == value) return i;
        return -1;
    }

    // Removes the first element equal to value, keeping the order; nothing when absent.
    void Remove(const T& value) { RemoveAt(Find(value)); }

    // Removes element i keeping the order; an index outside 0..count-1 is ignored.
    void RemoveAt(int i)
    {
        const int count = GetCount();
        if (i < 0 || i >= count) return;
        T* items = GetData();
        std::move(items + i + 1, items + count, items + i);
        Block::Vacate(items[count - 1]);
        Header()->count = count - 1;
    }

    // Removes element i by moving the last element into its slot.
    void RemoveAtUnordered(int i)
    {
        const int count = GetCount();
        if (i < 0 || i >= count) return;
        T* items = GetData();
        if (i != count - 1) items[i] = std::move(items[count - 1]);
        Block::Vacate(items[count - 1]);
        Header()->count = count - 1;
    }

    // Deletes every element (the list owns them) and frees the block.
    void DeleteAll()
    {
        static_assert(std::is_pointer_v<T>, "DeleteAll deletes owned pointers");
        for (T item : *this) delete item;
        Free();
    }

    // Frees the block: the list is null (empty) again.
    void Free()
    {
        Block::Free(m_block, GetCapacity());
        m_block = nullptr;
    }

private:
    struct BlockHeader {
        int32_t count;
        int32_t capacity;
    };
    using Block = tvk::detail::ListBlock<T, BlockHeader>;

    BlockHeader* Header() const { return Block::HeaderOf(m_block); }

    // Replaces the block by one of `capacity` slots whose first `keep` slots come from the old one.
    void Reallocate(int capacity, int keep)
    {
        char* block = Block::Allocate(BlockHeader{std::min(GetCount(), capacity), capacity}, capacity, GetData(), keep);
        Free();
        m_block = block;
    }

    // The common case, a free slot, is small enough to inline where lists are filled in hot loops;
    // growing stays out of line.
    template <class V>
    int Emplace(V&& value)
    {
        const int count = GetCount();
        if (count == GetCapacity()) [[unlikely]]
            return EmplaceGrowing(std::forward<V>(value));
        GetData()[count] = std::forward<V>(value);
        Header()->count = count + 1;
        return count;
    }

    template <class V>
    [[gnu::noinline]] int EmplaceGrowing(V&& value)
    {
        const int count = GetCount();
        T copy(std::forward<V>(value));  // the value may be one of our own elements
        Reallocate(count + kGrow, count);
        GetData()[count] = std::move(copy);
        Header()->count = count + 1;
        return count;
    }

    void CopyFrom(const SimpleListDynamic& other)
    {
        if (!other.m_block) return;
        const int capacity = other.GetCapacity();
        m_block = Block::Allocate(BlockHeader{other.GetCount(), capacity}, capacity, nullptr, 0);
        std::copy_n(other.GetData(), capacity, GetData());
    }

    char* m_block = nullptr;
};

// The exact-size list: block {int32 count; T items[count]}, no spare slots. Growing by one
// reallocates to exactly count + 1 elements.
template <class T>
class SimpleListStatic : public tvk::detail::ElementAccess<SimpleListStatic<T>, T> {
public:
    SimpleListStatic() = default;
    SimpleListStatic(const SimpleListStatic& other) { CopyFrom(other); }
    SimpleListStatic(SimpleListStatic&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SimpleListStatic& operator=(const SimpleListStatic& other)
    {
        if (this != &other) {
            Free();
            CopyFrom(other);
        }
        return *this;
    }
    SimpleListStatic& operator=(SimpleListStatic&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ~SimpleListStatic() { Free(); }

    int GetCount() const { return m_block ? Block::HeaderOf(m_block)->count : 0; }
    bool IsEmpty() const { return m_block == nullptr; }
    T* GetData() { return Block::ItemsOf(m_block); }
    const T* GetData() const { return Block::ItemsOf(m_block); }

    // Replaces the block by one of exactly n elements keeping the first min(n, count); n <= 0
    // frees it.
    void Resize(int n)
    {
        if (n <= 0) {
            Free();
            return;
        }
        char* block = Block::Allocate(BlockHeader{n}, n, GetData(), std::min(n, GetCount()));
        Free();
        m_block = block;
    }

    // Appends (the block grows to exactly count + 1); returns the new index.
    int Add(const T& value)
    {
        const int count = GetCount();
        Insert(count, value);
        return count;
    }

    // Inserts at index 0..count (anything else does nothing), moving the later elements up.
    void Insert(int index, const T& value)
    {
        const int count = GetCount();
        if (index < 0 || index > count) return;
        T copy(value);  // the value may be one of our own elements
        Resize(count + 1);
        T* items = GetData();
        std::move_backward(items + index, items + count, items + count + 1);
        items[index] = std::move(copy);
    }

    // Removes element i keeping the order (the block shrinks to exactly count - 1); an index
    // outside 0..count-1 is ignored.
    void RemoveAt(int i)
    {
        const int count = GetCount();
        if (i < 0 || i >= count) return;
        T* items = GetData();
        std::move(items + i + 1, items + count, items + i);
        Resize(count - 1);
    }

    void Free()
    {
        Block::Free(m_block, GetCount());
        m_block = nullptr;
    }

private:
    struct BlockHeader {
        int32_t count;
    };
    using Block = tvk::detail::ListBlock<T, BlockHeader>;

    void CopyFrom(const SimpleListStatic& other)
    {
        if (!other.m_block) return;
        const int count = other.GetCount();
        m_block = Block::Allocate(BlockHeader{count}, count, nullptr, 0);
        std::copy_n(other.GetData(), count, GetData());
    }

    char* m_block = nullptr;
};
