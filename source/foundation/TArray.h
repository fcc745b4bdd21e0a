// TArray.h: `TArray<T, ArrayAllocator>`, the doubling array, with its two storage policies.
//
// An insert that does not fit grows the capacity to twice the old one (4 when it was 0), or to
// exactly what is needed when that is more. Elements are constructed only up to the count, moved
// when the block is replaced and destroyed by `Clear` and the destructor; trivially copyable types
// are moved bytewise.
//
// `ArrayAllocator` (the default policy) keeps the elements in a heap block:
// {T* data; int32 element size; int32 count; int32 capacity}.
//
// `LocalArrayAllocator` serves arrays that collect into a buffer on the caller's stack (4096
// elements in every use), so that collecting never touches the heap:
// {T* data; caller buffer; buffer size in elements; element size; count; capacity}. The array never
// writes past that buffer: an insert that would not fit moves the elements to a heap block, which
// the array frees again on `ResetLocal`, `Clear` or destruction.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/ArrayBlock.h"
#include "base/Types.h"

// The heap storage policy.
class ArrayAllocator {
protected:
    explicit ArrayAllocator(int32_t element_size) : m_element_size(element_size) {}
    ~ArrayAllocator() = default;

    // Raw storage for `capacity` elements of the given alignment.
    void* NewStorage(int32_t capacity, size_t alignment) const
    {
        return ::operator new(size_t(capacity) * size_t(m_element_size), std::align_val_t(alignment));
    }
    void DeleteStorage(void* data, size_t alignment) const
    {
        if (data) ::operator delete(data, std::align_val_t(alignment));
    }
    // A heap block is never extended where it lies.
    bool ExtendInPlace(int32_t /*needed*/, int32_t& /*capacity*/) { return false; }

    void* m_data = nullptr;
    int32_t m_element_size;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// The caller-stack storage policy.
class LocalArrayAllocator {
public:
    static constexpr int32_t kStandardBufferElements = 4096;

protected:
    LocalArrayAllocator(int32_t element_size, void* buffer, int32_t buffer_elements)
        : m_buffer(buffer), m_buffer_size(buffer ? std::max(buffer_elements, 0) : 0), m_element_size(element_size)
    {
    }
    ~LocalArrayAllocator() = default;

    // Heap storage, used only once the caller's buffer is too small.
    void* NewStorage(int32_t capacity, size_t alignment) const
    {
        return ::operator new(size_t(capacity) * size_t(m_element_size), std::align_val_t(alignment));
    }
    void DeleteStorage(void* data, size_t alignment) const
    {
        if (data && data != m_buffer) ::operator delete(data, std::align_val_t(alignment));
    }
    // While the elements live in the caller's buffer (or nowhere yet) and `needed` elements fit
    // into it, the capacity grows inside the buffer (clipped to its size).
    bool ExtendInPlace(int32_t needed, int32_t& capacity)
    {
        if ((m_data && m_data != m_buffer) || needed > m_buffer_size) return false;
        capacity = std::min(capacity, m_buffer_size);
        m_data = m_buffer;
        return true;
    }

    void* m_data = nullptr;
    void* m_buffer;
    int32_t m_buffer_size;
    int32_t m_element_size;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

template <class T, class Storage = ArrayAllocator>
class TArray : public Storage, public tvk::detail::ElementAccess<TArray<T, Storage>, T> {
    static_assert(std::is_same_v<Storage, ArrayAllocator> || std::is_same_v<Storage, LocalArrayAllocator>);
    static constexpr bool kBitwise = std::is_trivially_copyable_v<T>;

public:
    TArray() requires std::is_same_v<Storage, ArrayAllocator> : Storage(int32_t(sizeof(T))) {}
    // An array collecting into the caller's buffer of `buffer_elements` elements.
    TArray(T* buffer, int32_t buffer_elements) requires std::is_same_v<Storage, LocalArrayAllocator>
        : Storage(int32_t(sizeof(T)), buffer, buffer_elements)
    {
    }
    TArray(const TArray& other) requires std::is_same_v<Storage, ArrayAllocator> : Storage(int32_t(sizeof(T)))
    {
        if (other.m_count == 0) return;
        this->m_data = this->NewStorage(other.m_count, alignof(T));
        std::uninitialized_copy_n(other.GetData(), other.m_count, GetData());
        this->m_count = this->m_capacity = other.m_count;
    }
    TArray(TArray&& other) noexcept requires std::is_same_v<Storage, ArrayAllocator> : Storage(int32_t(sizeof(T)))
    {
        Steal(other);
    }
    TArray& operator=(const TArray& other) requires std::is_same_v<Storage, ArrayAllocator>
    {
        if (this != &other) *this = TArray(other);
        return *this;
    }
    TArray& operator=(TArray&& other) noexcept requires std::is_same_v<Storage, ArrayAllocator>
    {
        if (this != &other) {
            Clear();
            Steal(other);
        }
        return *this;
    }
    ~TArray() { Clear(); }

    // Replaces the storage by room for n elements, count 0; false (and no block) for n <= 0.
    bool Allocate(int32_t n)
    {
        Clear();
        if (n <= 0) return false;
        if (!this->ExtendInPlace(n, n)) this->m_data = this->NewStorage(n, alignof(T));
        this->m_capacity = n;
        return true;
    }

    // Inserts n copies of value at index 0..count (anything else does nothing).
    void Insert(int32_t index, int32_t n, const T& value)
    {
        const int32_t count = this->m_count;
        if (index < 0 || index > count || n <= 0) return;
        if (int64_t(count) + n > kMaxCount) return;
        const int32_t needed = count + n;
        if (needed > this->m_capacity) {
            int64_t capacity = this->m_capacity ? 2 * int64_t(this->m_capacity) : kFirstCapacity;
            int32_t grown = int32_t(std::clamp<int64_t>(capacity, needed, kMaxCount));
            if (!this->ExtendInPlace(needed, grown)) {
                Relocate(index, n, value, grown);
                return;
            }
            this->m_capacity = grown;
        }
        InsertInPlace(index, n, value);
    }

    void Add(const T& value) { Insert(this->m_count, 1, value); }

    // Removes the first element equal to value, moving the later ones down; nothing when absent.
    void Remove(const T& value)
    {
        const T* data = GetData();
        for (int32_t i = 0; i < this->m_count; ++i) {
            if (data[i] == value) {
                RemoveAt(i);
                return;
            }
        }
    }

    // Removes element i, moving the later ones down; an index outside 0..count-1 is ignored.
    void RemoveAt(int32_t i)
    {
        if (i < 0 || i >= this->m_count) return;
        T* data = GetData();
        std::move(data + i + 1, data + this->m_count, data + i);
        std::destroy_at(data + --this->m_count);
    }

    // Destroys every element and frees the storage: count and capacity 0.
    void Clear()
    {
        std::destroy_n(GetData(), this->m_count);
        this->DeleteStorage(this->m_data, alignof(T));
        this->m_data = nullptr;
        this->m_count = 0;
        this->m_capacity = 0;
    }

    // Empties an array over a caller's buffer, ready to collect again; the buffer is not freed.
    void ResetLocal() requires std::is_same_v<Storage, LocalArrayAllocator> { Clear(); }

    int32_t GetCount() const { return this->m_count; }
    int32_t GetCapacity() const { return this->m_capacity; }
    int32_t GetElementSize() const { return this->m_element_size; }
    T* GetData() { return static_cast<T*>(this->m_data); }
    const T* GetData() const { return static_cast<const T*>(this->m_data); }

private:
    static constexpr int32_t kFirstCapacity = 4;
    static constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

    void Steal(TArray& other)
    {
        this->m_data = std::exchange(other.m_data, nullptr);
        this->m_count = std::exchange(other.m_count, 0);
        this->m_capacity = std::exchange(other.m_capacity, 0);
    }

    // Moves the elements into new storage of `capacity` with n copies of value at index.
    void Relocate(int32_t index, int32_t n, const T& value, int32_t capacity)
    {
        const int32_t count = this->m_count;
        T* old = GetData();
        T* data = static_cast<T*>(this->NewStorage(capacity, alignof(T)));
        // value may be one of the old elements: it stays valid until the old storage goes.
        std::uninitialized_fill_n(data + index, n, value);
        if constexpr (kBitwise) {
            if (index) std::memcpy(static_cast<void*>(data), old, size_t(index) * sizeof(T));
            if (count - index)
                std::memcpy(static_cast<void*>(data + index + n), old + index, size_t(count - index) * sizeof(T));
        } else {
            std::uninitialized_move_n(old, index, data);
            std::uninitialized_move_n(old + index, count - index, data + index + n);
            std::destroy_n(old, count);
        }
        this->DeleteStorage(old, alignof(T));
        this->m_data = data;
        this->m_count = count + n;
        this->m_capacity = capacity;
    }

    // Moves the elements from index up by n within the storage and writes n copies of value.
    void InsertInPlace(int32_t index, int32_t n, const T& value)
    {
        const T copy(value);  // value may be one of the elements about to move
        T* data = GetData();
        const int32_t count = this->m_count;
        if constexpr (kBitwise) {
            if (count - index)
                std::memmove(static_cast<void*>(data + index + n), data + index, size_t(count - index) * sizeof(T));
            std::fill_n(data + index, n, copy);
        } else {
            // Elements landing at or beyond the old count go to unconstructed slots.
            const int32_t raw_from = std::max(index, count - n);
            std::uninitialized_move(data + raw_from, data + count, data + raw_from + n);
            std::move_backward(data + index, data + raw_from, data + raw_from + n);
            const int32_t assigned_end = std::min(index + n, count);
            std::fill(data + index, data + assigned_end, copy);
            std::uninitialized_fill(data + assigned_end, data + index + n, copy);
        }
        this->m_count = count + n;
    }
};
