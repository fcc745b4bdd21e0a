/*
 * Finds decals by id through parallel arrays of values, keys and bucket numbers, with buckets that
 * hold positions in those arrays. Find and Remove go through IndexOf, which compares only the keys
 * of one bucket. Insert appends without looking for a duplicate, so callers check the id first.
 * The registry does not delete the decals it points to.
 */
#include "materials/surface/DecalRegistry.h"

#include <algorithm>

namespace tvk::decals {

DecalState& State()
{
    static DecalState state;
    return state;
}

int32_t DecalRegistry::IndexOf(int32_t id) const
{
    const int32_t bucket = DecalHasher::Transform(id, DecalInterface::kBuckets);
    if (bucket < 0 || size_t(bucket) >= m_buckets.size()) return -1;
    for (int32_t index : m_buckets[size_t(bucket)])
        if (m_keys[size_t(index)] == id) return index;
    return -1;
}

DecalStruct* DecalRegistry::Find(int32_t id) const
{
    const int32_t index = IndexOf(id);
    return index < 0 ? nullptr : m_values[size_t(index)];
}

void DecalRegistry::Insert(int32_t id, DecalStruct* decal)
{
    // Negative ids (only from a corrupt file, which the loader refuses) would give a negative bucket.
    const int32_t bucket = DecalHasher::Transform(id, DecalInterface::kBuckets);
    if (bucket < 0) return;
    if (m_buckets.size() <= size_t(bucket)) m_buckets.resize(size_t(bucket) + 1);
    m_buckets[size_t(bucket)].push_back(int32_t(m_values.size()));
    m_values.push_back(decal);
    m_keys.push_back(id);
    m_bucket_of.push_back(bucket);
}

void DecalRegistry::Remove(int32_t id)
{
    const int32_t index = IndexOf(id);
    if (index < 0) return;
    std::vector<int32_t>& own = m_buckets[size_t(m_bucket_of[size_t(index)])];
    own.erase(std::find(own.begin(), own.end(), index));
    const int32_t last = int32_t(m_values.size()) - 1;
    // With ids 4, 9, 6 at positions 0, 1, 2, removing 4 changes the bucket entry of 6 from 2 to 0,
    // then moves its array entries there.
    if (index != last) {
        std::vector<int32_t>& moved = m_buckets[size_t(m_bucket_of[size_t(last)])];
        *std::find(moved.begin(), moved.end(), last) = index;
        m_values[size_t(index)] = m_values[size_t(last)];
        m_keys[size_t(index)] = m_keys[size_t(last)];
        m_bucket_of[size_t(index)] = m_bucket_of[size_t(last)];
    }
    m_values.pop_back();
    m_keys.pop_back();
    m_bucket_of.pop_back();
}

// Swapping with empty vectors also releases their memory, which clear() need not do.
void DecalRegistry::Clear()
{
    std::vector<DecalStruct*>().swap(m_values);
    std::vector<int32_t>().swap(m_keys);
    std::vector<int32_t>().swap(m_bucket_of);
    std::vector<std::vector<int32_t>>().swap(m_buckets);
}

}  // namespace tvk::decals
