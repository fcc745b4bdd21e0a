// Actor definitions against plain code doing the same work.
//   actor_tables/lookups1M   a million look-ups in the demo zone and category tables (half zone
//                            damage by key, half damage multipliers by bullet name, a few of each
//                            missing) against the same values in plain struct arrays scanned the
//                            same way (the peer). The aim: within 1.2 times the peer's time (a
//                            ratio of 0.83 or more).
//   actor_templates/200      200 actors (soldiers and players of every control kind, in single
//                            player and multiplayer) reading their templates through the cache
//                            and the parse driver, against a plain recursive walk of the same
//                            parsed trees with the same section rules, handed the roots directly
//                            (the peer). The aim: within 1.5 times (a ratio of 0.67 or more).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchScope.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "support/ActorFiles.h"
#include "support/TestSupport.h"

namespace {

constexpr int kLookups = 1000000;
constexpr int kActors = 200;

// The demo actor files, written once for every run to read.
struct ActorDataRoot {
    ActorDataRoot() { tvk::test::WriteDemoActorFiles(dir); }
    tvk::test::TempDir dir;
};

const tvk::test::TempDir& ActorData()
{
    static const ActorDataRoot root;
    return root.dir;
}

// ---- Zone and category look-ups

const char* const kBulletNames[] = {"Rifle", "Pistol", "Knife", "Shotgun"};
const char* const kZoneNames[] = {"Head", "Torso", "LeftLeg", "Heart", "Tail", "RightArm", "Neck", "Groin"};

struct PlainZone {
    uint32_t key;
    float low;
    float high;
    float threshold;
};
struct PlainCategory {
    uint32_t key;
    float multiplier;
};

// The demo tables, read under the demo files' root into caches emptied before and after.
struct DemoTables {
    DemoTables()
        : roots(ActorData().path().string(), ""),
          zones(DamageZones::Get(tvk::test::kDemoDamageZonesFile, "Human_Zones")),
          bullets(BulletCategories::Get(tvk::test::kDemoBulletCategoriesFile, "Bullets"))
    {
    }
    bool Loaded(benchmark::State& state) const
    {
        if (!zones || !bullets) state.SkipWithError("the demo tables did not load");
        return zones && bullets;
    }

    tvk::bench::RootsScope roots;
    tvk::test::ActorCachesScope caches;
    const DamageZones* zones;
    const BulletCategories* bullets;
};

std::vector<uint32_t> ZoneKeys()
{
    std::vector<uint32_t> keys;
    for (const char* name : kZoneNames) keys.push_back(CalcStringCRC32(name));
    return keys;
}

void OursTableLookups(benchmark::State& state)
{
    const DemoTables demo;
    if (!demo.Loaded(state)) return;
    const DamageZones* zones = demo.zones;
    const BulletCategories* bullets = demo.bullets;
    const std::vector<uint32_t> keys = ZoneKeys();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kLookups / 2; ++i) {
            sum += zones->GetDamage(keys[size_t(i) % keys.size()], float(i % 100), 40.0f);
            sum += BulletCategories::GetDamageMultiplier(bullets, kBulletNames[i % 4]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

void PeerTableLookups(benchmark::State& state)
{
    // The same values, copied once into plain arrays.
    std::vector<PlainZone> zones;
    std::vector<PlainCategory> categories;
    {
        const DemoTables demo;
        if (!demo.Loaded(state)) return;
        for (int32_t i = 0; i < demo.zones->GetCount(); ++i) {
            const DamageZonesParams& zone = demo.zones->GetZone(i);
            zones.push_back({zone.key, zone.low_multiplier, zone.high_multiplier, zone.threshold});
        }
        for (int32_t i = 0; i < demo.bullets->GetCount(); ++i)
            categories.push_back({demo.bullets->GetCategory(i).key, demo.bullets->GetCategory(i).damage_multiplier});
    }
    const std::vector<uint32_t> keys = ZoneKeys();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kLookups / 2; ++i) {
            const uint32_t key = keys[size_t(i) % keys.size()];
            const float health = float(i % 100);
            float damage = 40.0f;
            for (const PlainZone& zone : zones) {
                if (zone.key != key) continue;
                damage *= zone.threshold > health ? zone.low : zone.high;
                break;
            }
            sum += damage;
            const uint32_t bullet = CalcStringCRC32(kBulletNames[i % 4]);
            float multiplier = 1.0f;
            for (const PlainCategory& category : categories) {
                if (category.key != bullet) continue;
                multiplier = category.multiplier;
                break;
            }
            sum += multiplier;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

// ---- Templates of 200 actors

struct ActorSetup {
    const char* path;
    int32_t kind;
    bool multiplayer;
};

std::vector<ActorSetup> Actors()
{
    std::vector<ActorSetup> actors;
    for (int i = 0; i < kActors; ++i)
        actors.push_back({i % 4 == 0 ? tvk::test::kDemoPlayerTemplate : tvk::test::kDemoSoldierTemplate, int32_t(i % 7), i % 10 == 0});
    return actors;
}

// What a class does with an element in both cases: looks at its name and one attribute.
struct ElementTally {
    void Take(XMLElement& element)
    {
        ++elements;
        if (const XMLAttribute* health = element.GetAttribute("base_health")) characters += std::strlen(health->GetValue());
    }
    int64_t elements = 0;
    int64_t characters = 0;
};

class TallyReader final : public tvk::TemplateElementReader {
public:
    TallyReader(int32_t kind, ElementTally& tally) : m_kind(kind), m_tally(tally) {}
    int32_t TemplateControlKind() const override { return m_kind; }
    void ReadMixerElement(XMLElement& element) override { m_tally.Take(element); }
    void ReadControllerElement(XMLElement& element) override { m_tally.Take(element); }
    void ReadClassElement(XMLElement& element) override { m_tally.Take(element); }

private:
    int32_t m_kind;
    ElementTally& m_tally;
};

// The demo templates, cached under the demo files' root in a cache emptied before and after.
struct DemoTemplates {
    DemoTemplates()
        : roots(ActorData().path().string(), ""),
          soldier(baTemplateManager::getXMLClass(tvk::test::kDemoSoldierTemplate)),
          player(baTemplateManager::getXMLClass(tvk::test::kDemoPlayerTemplate))
    {
    }
    bool Loaded(benchmark::State& state) const
    {
        if (!soldier || !player) state.SkipWithError("the demo templates did not load");
        return soldier && player;
    }

    tvk::bench::RootsScope roots;
    tvk::test::ActorCachesScope caches;
    XMLClass* soldier;
    XMLClass* player;
};

// The plain walk: the same section names and masks, written out directly.
void PlainWalk(XMLElement& element, uint32_t mask, uint32_t conditions, ElementTally& tally)
{
    if ((conditions & mask) != conditions) return;
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        uint32_t bit = 0;
        if (std::strcmp(name, "player") == 0) bit = 2;
        else if (std::strcmp(name, "ai") == 0) bit = 1;
        else if (std::strcmp(name, "singleplayer") == 0) bit = 8;
        else if (std::strcmp(name, "multiplayer") == 0) bit = 4;
        else if (std::strcmp(name, "localplayer") == 0) bit = 16;
        else if (std::strcmp(name, "remoteplayer") == 0) bit = 32;
        if (bit) PlainWalk(*child, mask & ~bit, conditions, tally);
        else tally.Take(*child);
    }
}

// Reads the 200 actors' templates in every iteration, each in its session, with `read` (actor,
// templates, tally).
template <class ReadActor>
void RunActors(benchmark::State& state, ReadActor read)
{
    const DemoTemplates demo;
    if (!demo.Loaded(state)) return;
    const std::vector<ActorSetup> actors = Actors();
    ElementTally tally;
    for (auto _ : state) {
        for (const ActorSetup& actor : actors) {
            SessionManager::SetSessionType(actor.multiplayer ? SessionManager::SESSION_SERVER : SessionManager::SESSION_NONE);
            read(actor, demo, tally);
        }
    }
    SessionManager::ResetSessionType();
    benchmark::DoNotOptimize(tally.characters);
    state.SetItemsProcessed(int64_t(state.iterations()) * kActors);
}

void OursTemplates(benchmark::State& state)
{
    RunActors(state, [](const ActorSetup& actor, const DemoTemplates&, ElementTally& tally) {
        TallyReader reader(actor.kind, tally);
        tvk::ParseTemplateFile(actor.path, reader);
    });
}

// Handed the parsed roots: no cache, no path.
void PeerTemplates(benchmark::State& state)
{
    RunActors(state, [](const ActorSetup& actor, const DemoTemplates& demo, ElementTally& tally) {
        XMLClass* root = actor.path == tvk::test::kDemoPlayerTemplate ? demo.player : demo.soldier;
        PlainWalk(*root, tvk::kTemplateMaskAll, tvk::TemplateConditionBits(actor.kind, SessionManager::IsMultiplayer()), tally);
    });
}

}  // namespace

BENCHMARK(OursTableLookups)->Name("ours:actor_tables/lookups1M")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerTableLookups)->Name("peer:actor_tables/lookups1M")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("actor_tables/lookups1M", 0.833);  // within 1.2x of the plain arrays
BENCHMARK(OursTemplates)->Name("ours:actor_templates/200")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerTemplates)->Name("peer:actor_templates/200")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("actor_templates/200", 0.667);  // within 1.5x of the plain walk
