// Animal: the hit statistics scripts gather, health, kill scores and the per-template health
// modifiers applied at respawn.
#include "actors/Animal.h"

#include <algorithm>

#include "foundation/CRC32.h"

// ---- Hit statistics -----------------------------------------------------------------------------

void Animal::StartGatherHits()
{
    // A fresh gathering drops the earlier records. Deleting a null pointer does nothing, so a
    // first start takes the same path. The count returns to 0 because the new array holds no hit
    // yet.
    delete[] m_hit_records;
    m_hit_records = new HitData[kMaxHitRecords];
    m_hit_record_count = 0;
}

namespace {

template <class Match>
int32_t CountRecords(const HitData* records, int32_t count, Match match)
{
    // No array means no hit can be counted, whatever the count says.
    if (!records) return 0;
    // Just the first `count` entries are looked at; the rest of the array is unfilled room.
    return int32_t(std::count_if(records, records + count, match));
}

}  // namespace

int32_t Animal::GetWeaponHitsCount(const char* weapon) const
{
    if (!weapon) return 0;
    // Records hold the weapon as a CRC, so the name is hashed once here and each record costs one
    // integer comparison.
    const uint32_t crc = CalcStringCRC32(weapon);
    return CountRecords(m_hit_records, m_hit_record_count, [crc](const HitData& hit) { return hit.weapon == crc; });
}

int32_t Animal::GetHitsToZoneCount(const char* zone) const
{
    if (!zone) return 0;
    const uint32_t crc = CalcStringCRC32(zone);
    return CountRecords(m_hit_records, m_hit_record_count, [crc](const HitData& hit) { return hit.zone == crc; });
}

int32_t Animal::GetScopedHitsCount() const
{
    return CountRecords(m_hit_records, m_hit_record_count, [](const HitData& hit) { return hit.scoped; });
}

namespace {

bool NearerHit(const HitData& a, const HitData& b) { return a.distance < b.distance; }

}  // namespace

float Animal::GetMinHitDist() const
{
    // -1 stands for "no hit". The check must come first: on an empty range min_element returns the
    // end, which may not be dereferenced.
    if (!m_hit_records || m_hit_record_count == 0) return -1.0f;
    const HitData* begin = m_hit_records;
    return std::min_element(begin, begin + m_hit_record_count, NearerHit)->distance;
}

float Animal::GetMaxHitDist() const
{
    if (!m_hit_records || m_hit_record_count == 0) return -1.0f;
    const HitData* begin = m_hit_records;
    // NearerHit orders by "less than" for both searches, so max_element finds the farthest hit
    // with it.
    return std::max_element(begin, begin + m_hit_record_count, NearerHit)->distance;
}

// ---- Health and scores --------------------------------------------------------------------------

void Animal::SetBaseHealth(float health)
{
    // Current health is refilled along with the base, so damage taken before the call is gone.
    m_base_health = health;
    m_health = health;
}

void Animal::SetSGHealthMinMax(float minimum, float maximum)
{
    m_sg_health_min = minimum;
    m_sg_health_max = maximum;
}

float Animal::GetScore(AnimalScoreType type) const
{
    // The enum type can carry any number, so the index is checked before the array is read; a type
    // out of range scores 0.
    return type >= 0 && type < ANIMAL_SCORE_COUNT ? m_scores[type] : 0.0f;
}

void Animal::SetScore(AnimalScoreType type, float score)
{
    if (type >= 0 && type < ANIMAL_SCORE_COUNT) m_scores[type] = score;
}

// ---- Health modifiers ---------------------------------------------------------------------------

void Animal::SetHealthModifiers(uint32_t template_crc, float multiplier, float addend)
{
    // One entry per template: a repeated CRC overwrites its entry. Setting (2, 0) and then (1.5,
    // 10) for one template leaves 1.5 and 10, with nothing accumulated.
    for (AnimalHealthModif& entry : s_health_modifiers)
        if (entry.template_crc == template_crc) {
            entry.multiplier = multiplier;
            entry.addend = addend;
            return;
        }
    s_health_modifiers.Add(AnimalHealthModif{template_crc, multiplier, addend});
}

// The list is shared by the whole class, so this clears the modifiers of every template at once.
void Animal::ResetHealtsModifs() { s_health_modifiers.Free(); }
