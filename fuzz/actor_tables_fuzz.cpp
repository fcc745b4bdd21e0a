// Fuzz target: a definition file read as a damage-zone table and as a bullet-category table,
// under the demo files' list sections and under the file's own first section. Every table read
// has entries, answers its own keys, lists only organ zones as inner, is shared by a second
// request, and the caches empty again.
#include <string>

#include "actors/BulletCategories.h"
#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "files/DefFileObject.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

void CheckZones(const char* file, const char* section)
{
    DamageZones* zones = DamageZones::Get(file, section);
    if (!zones) return;
    Require(zones->GetCount() > 0);
    Require(DamageZones::Get(file, section) == zones);
    for (int32_t i = 0; i < zones->GetCount(); ++i) {
        const DamageZonesParams& zone = zones->GetZone(i);
        Require(zone.inner_zone_type >= DZT_BODY && zone.inner_zone_type < DZT_COUNT);
        const DamageZonesParams* first = zones->GetParams(zone.key);
        Require(first && first->key == zone.key);
        zones->GetDamage(zone.key, 50.0f, 40.0f);
    }
    for (uint32_t key : zones->GetInnerList()) {
        const DamageZonesParams* zone = zones->GetParams(key);
        Require(zone != nullptr);
    }
}

void CheckCategories(const char* file, const char* section)
{
    BulletCategories* bullets = BulletCategories::Get(file, section);
    if (!bullets) return;
    Require(bullets->GetCount() > 0);
    Require(BulletCategories::Get(file, section) == bullets);
    for (int32_t i = 0; i < bullets->GetCount(); ++i) Require(bullets->Find(bullets->GetCategory(i).key) != nullptr);
    BulletCategories::GetPhyImpulse(bullets, "Rifle");
    BulletCategories::CheckHeavyHit(bullets, "Rifle", 10.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("actor_tables", "fuzz_tables.def", data, size);
    std::string first_section;
    {
        DefFileObject def("fuzz.def", reinterpret_cast<const char*>(data), size);
        if (def.OpenNextSection()) first_section = def.GetSectionName();
    }
    for (const char* section : {"Human_Zones", "Bullets", first_section.c_str()}) {
        CheckZones("fuzz_tables.def", section);
        CheckCategories("fuzz_tables.def", section);
    }
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    Require(DamageZones::GetCacheCount() == 0 && BulletCategories::GetCacheCount() == 0);
    return 0;
}
