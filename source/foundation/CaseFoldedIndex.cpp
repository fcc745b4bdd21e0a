/*
 * Hashes case-folded names and keeps the hashes sorted with their positions, so lookups can search
 * by halves.
 */
#include "foundation/CaseFoldedIndex.h"

#include <cctype>

namespace tvk {

uint32_t CaseFoldedIndex::Hash(const char* name)
{
    // FNV-1a over the folded bytes.
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        hash = (hash ^ uint32_t(std::tolower(*c))) * 16777619u;
    return hash;
}

void CaseFoldedIndex::Add(const char* name)
{
    // A null name still takes a slot, keeping later positions right.
    const Slot slot{name ? Hash(name) : 0u, GetCount()};
    m_slots.insert(std::upper_bound(m_slots.begin(), m_slots.end(), slot), slot);
}

}  // namespace tvk
