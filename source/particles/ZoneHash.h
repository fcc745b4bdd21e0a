// ZoneHash.h: a growable array of elements keyed by int, found through buckets of index lists
// (`tvk::particles::ZoneHash`).
//
// Element indices are dense (0 to count - 1) so callers can walk them; removing an element moves
// the last one into the hole, so indices change while keys stay. The bucket of a key is
// key mod `Buckets`; bucket lists are made as buckets are first used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tvk::particles {

template <typename T, int Buckets>
class ZoneHash {
public:
    int Count() const { return int(m_elements.size()); }
    T& operator[](int index) { return m_elements[size_t(index)]; }
    const T& operator[](int index) const { return m_elements[size_t(index)]; }
    int32_t KeyAt(int index) const { return m_keys[size_t(index)]; }

    // The element index of `key`, or -1.
    int Find(int32_t key) const
    {
        const size_t bucket = BucketOf(key);
        if (bucket >= m_lists.size()) return -1;
        for (int32_t index : m_lists[bucket])
            if (m_keys[size_t(index)] == key) return index;
        return -1;
    }

    int Insert(T element, int32_t key)
    {
        const int index = Count();
        const size_t bucket = BucketOf(key);
        m_elements.push_back(std::move(element));
        m_keys.push_back(key);
        m_buckets.push_back(int32_t(bucket));
        if (bucket >= m_lists.size()) m_lists.resize(bucket + 1);
        m_lists[bucket].push_back(index);
        return index;
    }

    void RemoveAt(int index)
    {
        if (index < 0 || index >= Count()) return;
        RemoveFromList(size_t(m_buckets[size_t(index)]), index);
        const int last = Count() - 1;
        if (index != last) {
            m_elements[size_t(index)] = std::move(m_elements[size_t(last)]);
            m_keys[size_t(index)] = m_keys[size_t(last)];
            m_buckets[size_t(index)] = m_buckets[size_t(last)];
            for (int32_t& entry : m_lists[size_t(m_buckets[size_t(index)])])
                if (entry == last) entry = index;
        }
        m_elements.pop_back();
        m_keys.pop_back();
        m_buckets.pop_back();
    }

    void Clear()
    {
        m_elements.clear();
        m_keys.clear();
        m_buckets.clear();
        m_lists.clear();
    }

    static size_t BucketOf(int32_t key) { return size_t(((key % Buckets) + Buckets) % Buckets); }

private:
    void RemoveFromList(size_t bucket, int index)
    {
        std::vector<int32_t>& list = m_lists[bucket];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] != index) continue;
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }

    std::vector<T> m_elements;
    std::vector<int32_t> m_keys;
    std::vector<int32_t> m_buckets;
    std::vector<std::vector<int32_t>> m_lists;
};

}  // namespace tvk::particles
