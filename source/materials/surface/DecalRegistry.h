// DecalRegistry.h: the decal system's own state: the registry of live decals keyed by id (17
// buckets by id % 17; iteration follows the value array, and a removal moves the last entry into
// the freed place), the pending list, the next free id and the hand-over list of loaded decals.
// Internal to materials/surface/.
#pragma once

#include <mutex>
#include <vector>

#include "materials/DecalInterface.h"

namespace tvk::decals {

class DecalRegistry {
public:
    DecalStruct* Find(int32_t id) const;
    void Insert(int32_t id, DecalStruct* decal);
    void Remove(int32_t id);
    void Clear();
    int32_t Count() const { return int32_t(m_values.size()); }
    DecalStruct* At(int32_t i) const { return m_values[size_t(i)]; }

private:
    int32_t IndexOf(int32_t id) const;

    std::vector<DecalStruct*> m_values;
    std::vector<int32_t> m_keys;
    std::vector<int32_t> m_bucket_of;
    std::vector<std::vector<int32_t>> m_buckets;
};

struct DecalState {
    DecalRegistry registry;
    std::vector<DecalStruct*> pending;
    int32_t next_id = 0;
    std::mutex loaded_lock;  // guards the hand-over list of loaded decals (DecalSaveLoad.cpp)
};

DecalState& State();

}  // namespace tvk::decals
