/*
 * Builds shared tables of bullet hit values and rolls the chances that depend on them. Get passes
 * the listed-table helper the cache, a maker for an empty table and a reader that turns one list
 * entry into one category. The two checks find a category by name and compare a draw of the global
 * generator with its probability, using fixed defaults when there is no category.
 */
#include "actors/BulletCategories.h"

#include <cstring>
#include <utility>

#include "actors/ListedDefinitionTable.h"
#include "files/DefFileObject.h"
#include "foundation/RndGen.h"

SimpleListDynamic<BulletCategories*, 4, 0> BulletCategories::s_cache;

BulletCategories::BulletCategories(std::string file, std::string section)
    : m_file(std::move(file)), m_section(std::move(section))
{
}

BulletCategories* BulletCategories::Get(const char* defFile, const char* section)
{
    const auto make = [](const std::string& path, const std::string& section_name) { return new BulletCategories(path, section_name); };
    return tvk::GetListedTable(s_cache, defFile, section, make, [](BulletCategories& table, uint32_t key, const char*, DefFileObject* values) {
        BulletCategoryParams category;
        category.key = key;
        // An entry without a values section is still added with the struct's defaults, so its
        // probabilities are 0 and not the 0.2 used for a category missing from the table.
        while (values && values->OpenNextCommand()) {
            const char* command = values->GetCommandName();
            if (std::strcmp(command, "Propability") == 0) {
                tvk::ReadFloatCommand(*values, category.heavy_hit_probability);
            } else if (std::strcmp(command, "Health") == 0) {
                tvk::ReadFloatCommand(*values, category.heavy_hit_health);
            } else if (std::strcmp(command, "PhyImpulse") == 0) {
                tvk::ReadFloatCommand(*values, category.phy_impulse);
            } else if (std::strcmp(command, "Damage_multiplier") == 0) {
                tvk::ReadFloatCommand(*values, category.damage_multiplier);
            } else if (std::strcmp(command, "No_hit_anim_time") == 0) {
                tvk::ReadFloatCommand(*values, category.no_hit_anim_time);
            } else if (std::strcmp(command, "Dismemberment_propability") == 0) {
                tvk::ReadFloatCommand(*values, category.dismemberment_probability);
            }
        }
        table.m_categories.Add(category);
    });
}

void BulletCategories::FreeCache() { tvk::FreeListedTables(s_cache); }

bool BulletCategories::CheckDismemberment(const BulletCategories* table, const char* name)
{
    const BulletCategoryParams* category = Find(table, name);
    const float probability = category ? category->dismemberment_probability : kDefaultDismembermentProbability;
    // With the default of 0.2, a draw of 0.15 succeeds and one of 0.35 fails.
    return g_global_rnd.UnitRand() <= probability;
}

bool BulletCategories::CheckHeavyHit(const BulletCategories* table, const char* name, float value)
{
    const BulletCategoryParams* category = Find(table, name);
    // A health of 50 against a value of 30 is heavy at once and uses no draw; at a value of 50 the
    // strict test fails and the draw decides.
    if (category && category->heavy_hit_health > value) return true;
    const float probability = category ? category->heavy_hit_probability : kDefaultHeavyHitProbability;
    return g_global_rnd.UnitRand() <= probability;
}
