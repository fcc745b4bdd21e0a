// CaseFoldedIndex.h: finds a name among a list's names without regard to case, without scanning.
//
// The index keeps only a hash of each case-folded name with its position; the names stay with
// the list that owns them, and every hit is confirmed against them with `strcasecmp`, so the
// answer is the scan's answer: the first position whose name equals the asked one without regard
// to case, or -1. The owner adds each name as it appends it and clears (or rebuilds) the index
// whenever names are removed, replaced or reordered.
#pragma once

#include <strings.h>

#include <algorithm>
#include <vector>

#include "base/Types.h"

namespace tvk {

class CaseFoldedIndex {
public:
    // The name appended at the next position (0, 1, ... in the order added).
    void Add(const char* name);
    void Clear() { m_slots.clear(); }
    int32_t GetCount() const { return int32_t(m_slots.size()); }

    // The first position whose name, `name_at(position)`, equals `name` without regard to case;
    // -1 when none or `name` is null.
    template <typename NameAt>
    int32_t Find(const char* name, NameAt&& name_at) const
    {
        if (!name) return -1;
        const uint32_t hash = Hash(name);
        // Slots are ordered by hash, then position: the first confirmed one is the first match.
        auto slot = std::lower_bound(m_slots.begin(), m_slots.end(), Slot{hash, -1});
        for (; slot != m_slots.end() && slot->hash == hash; ++slot) {
            const char* candidate = name_at(slot->position);
            if (candidate && strcasecmp(candidate, name) == 0) return slot->position;
        }
        return -1;
    }

    // Folds each byte as `strcasecmp` does, so names it calls equal hash alike.
    static uint32_t Hash(const char* name);

private:
    struct Slot {
        uint32_t hash;
        int32_t position;
        bool operator<(const Slot& other) const
        {
            return hash != other.hash ? hash < other.hash : position < other.position;
        }
    };
    std::vector<Slot> m_slots;
};

}  // namespace tvk
