// BulletCategories.h: how each kind of bullet hurts and moves what it hits, read from a
// definition file and shared.
//
// `BulletCategories::Get` answers the table of a (file, list section) pair, read on first use and
// kept in a process-wide cache that owns it until `FreeCache` (when the world or the game core
// goes).
// No lock: one thread at a time uses the cache (the main thread, the map-loading task while it
// builds a level, the world's destruction task, which the next load waits for).
//
// File layout (see ListedDefinitionTable.h): one command per category in the list section, named
// as the bullet the weapons give (its CRC-32 is the key), whose first parameter names the
// category's section with "Propability", "Health", "PhyImpulse", "Damage_multiplier",
// "No_hit_anim_time" and "Dismemberment_propability" (floats).
//
// The queries take a category name (null counts as the key 0) and a table that may be null; a
// missing table or name answers the neutral values below.
#pragma once

#include <string>

#include "base/Types.h"
#include "foundation/CRC32.h"
#include "foundation/SimpleList.h"

struct BulletCategoryParams {
    uint32_t key = 0;
    float heavy_hit_probability = 0.0f;
    float heavy_hit_health = 0.0f;
    float phy_impulse = 150.0f;
    float damage_multiplier = 1.0f;
    // Seconds without a hit animation after a hit.
    float no_hit_anim_time = 0.0f;
    float dismemberment_probability = 0.0f;
};

class BulletCategories {
public:
    // What a category missing from the table answers.
    static constexpr float kDefaultPhyImpulse = 150.0f;
    static constexpr float kDefaultDamageMultiplier = 1.0f;
    static constexpr float kDefaultDismembermentProbability = 0.2f;
    static constexpr float kDefaultHeavyHitProbability = 0.2f;

    // Null when the file cannot be read, its list section is missing or empty, or a name is too
    // long; nothing is cached then.
    static BulletCategories* Get(const char* defFile, const char* section);
    static void FreeCache();
    static int32_t GetCacheCount() { return s_cache.GetCount(); }

    const char* GetFileName() const { return m_file.c_str(); }
    const char* GetSectionName() const { return m_section.c_str(); }
    int32_t GetCount() const { return m_categories.GetCount(); }
    const BulletCategoryParams& GetCategory(int32_t index) const { return m_categories[index]; }
    // The first category with the key, or null. (Inline, with the queries below: hits ask for
    // every bullet.)
    const BulletCategoryParams* Find(uint32_t key) const
    {
        for (const BulletCategoryParams& category : m_categories)
            if (category.key == key) return &category;
        return nullptr;
    }

    static const BulletCategoryParams* Find(const BulletCategories* table, const char* name)
    {
        return table ? table->Find(name ? CalcStringCRC32(name) : 0u) : nullptr;
    }
    static float GetDamageMultiplier(const BulletCategories* table, const char* name)
    {
        const BulletCategoryParams* category = Find(table, name);
        return category ? category->damage_multiplier : kDefaultDamageMultiplier;
    }
    static float GetPhyImpulse(const BulletCategories* table, const char* name)
    {
        const BulletCategoryParams* category = Find(table, name);
        return category ? category->phy_impulse : kDefaultPhyImpulse;
    }
    static float GetNoHitAnimTime(const BulletCategories* table, const char* name)
    {
        const BulletCategoryParams* category = Find(table, name);
        return category ? category->no_hit_anim_time : 0.0f;
    }
    // A draw r in [0, 1) of the global generator: true when r <= the dismemberment probability.
    static bool CheckDismemberment(const BulletCategories* table, const char* name);
    // True when the category's heavy-hit health is above `value`; otherwise a draw as above
    // against the heavy-hit probability.
    static bool CheckHeavyHit(const BulletCategories* table, const char* name, float value);

private:
    BulletCategories(std::string file, std::string section);

    std::string m_file;
    std::string m_section;
    SimpleListDynamic<BulletCategoryParams, 8, 0> m_categories;

    static SimpleListDynamic<BulletCategories*, 4, 0> s_cache;
};
