// The damage-zone tables: the demo body's zones, the zone rule, organ kinds from section names,
// defaults and missing values, the shared cache and the bounds on names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "foundation/CRC32.h"
#include "platform/PathResolver.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"

namespace tvk::test {
namespace {

// Reads damage-zone tables from definition files written under the fixture's data root. A list
// section names the zones in order, and each entry points to a section holding that zone's values.
// Get turns one file and list section into a cached table, which is then searched by the CRC32 of
// the entry name. The tests follow that path from text to zone values, to the damage a hit does
// and to the list of inner zones, and then cover what is refused and what the cache keeps. Table
// pointers are good only until FreeCache.
class DamageZonesTest : public ::testing::Test {
protected:
    void Write(const std::string& relative, const std::string& text) const
    {
        roots.data().write(relative, text);
        // Needed after each write, so that a path looked up earlier, even one that was missing
        // then, is resolved afresh.
        platform::PathResolver::Invalidate();
    }

    FileRoots roots;
    ActorCachesScope caches;
};

TEST_F(DamageZonesTest, TheDemoBodyHasItsZonesInFileOrderAndTheHeartIsAHiddenOrgan)
{
    WriteDemoActorFiles(roots.data());
    const DamageZones* zones = DamageZones::Get(kDemoDamageZonesFile, "Human_Zones");
    ASSERT_NE(zones, nullptr);
    const std::vector<std::string> names = {"Head",     "Neck",    "Torso",    "Groin", "LeftArm",
                                            "RightArm", "LeftLeg", "RightLeg", "Heart"};
    ASSERT_EQ(zones->GetCount(), int32_t(names.size()));
    // A zone keeps the hash of its entry name as its key, and its index is its place in the list
    // section.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(zones->GetZone(int32_t(i)).key, CalcStringCRC32(names[i].c_str())) << names[i];

    const DamageZonesParams* head = zones->GetParams(CalcStringCRC32("Head"));
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->low_multiplier, 4.0f);
    EXPECT_FLOAT_EQ(head->high_multiplier, 3.0f);
    EXPECT_FLOAT_EQ(head->threshold, 50.0f);
    EXPECT_TRUE(head->enabled);
    EXPECT_FALSE(head->inner);
    EXPECT_FALSE(zones->GetParams(CalcStringCRC32("LeftLeg"))->enabled);

    const DamageZonesParams* heart = zones->GetParams(CalcStringCRC32("Heart"));
    ASSERT_NE(heart, nullptr);
    EXPECT_TRUE(heart->inner);
    EXPECT_TRUE(heart->visible_only);
    EXPECT_EQ(heart->inner_zone_type, DZT_HEART);
    ASSERT_EQ(zones->GetInnerList().GetCount(), 1);
    // The inner list holds keys, not zones, so a reader goes back through GetParams for the
    // values.
    EXPECT_EQ(zones->GetInnerList()[0], CalcStringCRC32("Heart"));
}

TEST_F(DamageZonesTest, AHitTakesTheLowFactorBelowTheThresholdAndTheHighOneFromIt)
{
    Write("zones.def", "#List\n{\nChest = Chest_Zone;\n}\n#Chest_Zone\n{\nTreshold = 50;\nLowMultiplier = 2;\nHighMultiplier = 0.5;\n}\n");
    const DamageZones* zones = DamageZones::Get("zones.def", "List");
    ASSERT_NE(zones, nullptr);
    const uint32_t chest = CalcStringCRC32("Chest");
    // With 40 damage against a threshold of 50, health 30 takes the low factor, 40 * 2 = 80, and
    // health 80 the high one, 40 * 0.5 = 20. Health of exactly 50 already counts as high. A key
    // that is not in the table leaves the 40 unchanged.
    struct Case {
        uint32_t key;
        float health;
        float damage;
    } const cases[] = {
        {chest, 30.0f, 80.0f},
        {chest, 80.0f, 20.0f},
        {chest, 50.0f, 20.0f},
        {CalcStringCRC32("Elsewhere"), 30.0f, 40.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(zones->GetDamage(c.key, c.health, 40.0f), c.damage) << "health " << c.health;
    // GetDamage copes with an unknown key by itself, but GetParams answers null for it, so code
    // that reads the values directly must check first.
    EXPECT_EQ(zones->GetParams(CalcStringCRC32("Elsewhere")), nullptr);
}

TEST_F(DamageZonesTest, AZonesOrganKindIsTheFirstListedNameInItsLowerCasedSection)
{
    // The order of the organ names matters: "eyebrain" contains both eye and brain and must give
    // brain, so brain is tried before eye. "LUNGS" matches because the section name is lower-cased
    // first, and "Zone_Arm", which holds no organ name, falls back to body.
    struct Case {
        const char* section;
        int32_t type;
    } const cases[] = {
        {"Zone_Neck_Left", DZT_NECK_LEFT}, {"zone_neck_right", DZT_NECK_RIGHT}, {"eyebrain", DZT_BRAIN},
        {"Zone_Arm", DZT_BODY},           {"LUNGS", DZT_LUNGS},                 {"genitals_zone", DZT_GENITALS},
    };
    std::string text = "#List\n{\n";
    // Each entry is named differently from its section: the key below is the hash of "Z_eyebrain",
    // while the section read is "eyebrain".
    for (const Case& c : cases) text += std::string("Z_") + c.section + " = " + c.section + ";\n";
    text += "}\n";
    for (const Case& c : cases) text += std::string("#") + c.section + "\n{\nInner = True;\n}\n";
    Write("organs.def", text);
    const DamageZones* zones = DamageZones::Get("organs.def", "List");
    ASSERT_NE(zones, nullptr);
    for (const Case& c : cases) {
        const DamageZonesParams* zone = zones->GetParams(CalcStringCRC32((std::string("Z_") + c.section).c_str()));
        ASSERT_NE(zone, nullptr) << c.section;
        EXPECT_EQ(zone->inner_zone_type, c.type) << c.section;
    }
    // Every zone is listed, Zone_Arm with its body kind included: the Inner value puts a zone in
    // the list, whatever organ its section name gives.
    EXPECT_EQ(zones->GetInnerList().GetCount(), int32_t(std::size(cases)));
}

TEST_F(DamageZonesTest, InnerZoneNamesAreExactAndCaseSensitive)
{
    // The kinds are written as plain numbers so that renumbering the enumeration fails here.
    // "Heart" gives -1 because this lookup does not change case, unlike the reading of section
    // names; -1 also answers an unknown or null name.
    struct Case {
        const char* name;
        int type;
    } const cases[] = {{"body", 0}, {"heart", 1}, {"eye", 5}, {"neck_right", 10}, {"Heart", -1}, {"spleen", -1}, {nullptr, -1}};
    for (const Case& c : cases) EXPECT_EQ(GetInnerZoneTypeByName(c.name), c.type) << (c.name ? c.name : "null");
}

TEST_F(DamageZonesTest, MissingValuesKeepTheirDefaultsAndAnEntryWithoutSectionIsStillThere)
{
    // The three entries lack their values in different ways: Bare has a section whose commands are
    // empty, misspelt or unknown, Lost names a section that does not exist, and Nameless names
    // none.
    Write("defaults.def",
          "#List\n{\nBare = Bare_Zone;\nLost = No_Such_Section;\nNameless;\n}\n"
          "#Bare_Zone\n{\nEnabled;\nLowMultiplier;\nlowmultiplier = 9;\nInner = False;\nOther = 3;\n}\n");
    const DamageZones* zones = DamageZones::Get("defaults.def", "List");
    ASSERT_NE(zones, nullptr);
    // An entry without a readable section is kept with default values rather than dropped, so the
    // indices of the entries after it do not shift.
    ASSERT_EQ(zones->GetCount(), 3);
    for (const char* name : {"Bare", "Lost", "Nameless"}) {
        const DamageZonesParams* zone = zones->GetParams(CalcStringCRC32(name));
        ASSERT_NE(zone, nullptr) << name;
        EXPECT_TRUE(zone->enabled) << name << ": \"Enabled\" without a parameter leaves the zone enabled";
        EXPECT_FLOAT_EQ(zone->low_multiplier, 0.0f) << name << ": value commands match their case exactly";
        EXPECT_FLOAT_EQ(zone->high_multiplier, 0.0f) << name;
        EXPECT_FLOAT_EQ(zone->threshold, 0.0f) << name;
        EXPECT_FALSE(zone->inner) << name;
        EXPECT_FALSE(zone->visible_only) << name;
        EXPECT_EQ(zone->inner_zone_type, DZT_BODY) << name;
    }
    EXPECT_TRUE(zones->GetInnerList().IsEmpty());
}

TEST_F(DamageZonesTest, OnePairIsOneSharedTableWhateverTheSpellingOfItsPath)
{
    WriteDemoActorFiles(roots.data());
    // The demo text is written again with a second list added, so that one file can give two
    // tables.
    Write("Models/actors/damage_zones.def", DemoActorFileText("actors/damage_zones.def") + "#Other_Zones\n{\nHead = Zone_Head;\n}\n");
    DamageZones* first = DamageZones::Get(kDemoDamageZonesFile, "Human_Zones");
    ASSERT_NE(first, nullptr);
    // This is the one form that paths are kept in: lower case with backslashes.
    EXPECT_STREQ(first->GetFileName(), "models\\actors\\damage_zones.def");
    EXPECT_EQ(DamageZones::Get("Models/Actors/DAMAGE_ZONES.def", "Human_Zones"), first);
    DamageZones* other = DamageZones::Get("models/actors/damage_zones.def", "Other_Zones");
    ASSERT_NE(other, nullptr);
    // The section is part of the cache key, so the same file under another list gives a table of
    // its own.
    EXPECT_NE(other, first);
    EXPECT_EQ(other->GetCount(), 1);
    EXPECT_EQ(DamageZones::GetCacheCount(), 2);
    // Neither first nor other may be used from here on.
    DamageZones::FreeCache();
    EXPECT_EQ(DamageZones::GetCacheCount(), 0);
}

TEST_F(DamageZonesTest, NoTableIsCachedForAFileThatGivesNoZones)
{
    // List is there but has no entries, while Other has one, so the "Absent" case fails for want
    // of the section and not because the file is empty.
    Write("empty.def", "#List\n{\n}\n#Other\n{\nA = B;\n}\n");
    struct Case {
        const char* file;
        const char* section;
    } const cases[] = {{"missing.def", "List"}, {"empty.def", "List"}, {"empty.def", "Absent"}, {nullptr, "List"}, {"empty.def", nullptr}};
    for (const Case& c : cases) EXPECT_EQ(DamageZones::Get(c.file, c.section), nullptr) << (c.file ? c.file : "null");
    EXPECT_EQ(DamageZones::GetCacheCount(), 0);
    // This pair failed a moment ago. It can succeed now only if the failure left nothing in the
    // cache and the resolver has been told of the new file.
    Write("missing.def", "#List\n{\nA = Zone_A;\n}\n");
    EXPECT_NE(DamageZones::Get("missing.def", "List"), nullptr) << "a failed pair is read again";
}

// Names are bounded: 259 characters of path or list section and 239 of an entry section are
// read; one more gives no table rather than a table read from a cut-off name.
TEST_F(DamageZonesTest, NamesOverTheirBoundsGiveNoTable)
{
    // Builds a path of exactly the given length. For 259 the two folders take 202 characters, and
    // 53 of 'f' plus ".def" fill the rest; for 30 it is 26 of 'f' plus ".def". Long paths are
    // split into folders because common file systems limit a single name to 255 characters.
    const auto file_of_length = [](size_t length) {
        const std::string folders = length > 210 ? std::string(100, 'd') + "/" + std::string(100, 'e') + "/" : "";
        return folders + std::string(length - folders.size() - 4, 'f') + ".def";
    };
    const auto table_text = [](const std::string& list, const std::string& entry) {
        return "#" + list + "\n{\nZone = " + entry + ";\n}\n#" + entry + "\n{\nLowMultiplier = 3;\n}\n";
    };
    // The first case stands on all three bounds at once; each of the others exceeds just one, so a
    // failure points at a single check.
    struct Case {
        size_t path_length;
        size_t list_length;
        size_t entry_length;
        bool read;
    } const cases[] = {
        {259, 259, 239, true},
        {260, 10, 10, false},
        {30, 260, 10, false},
        {30, 10, 240, false},
    };
    for (const Case& c : cases) {
        const std::string file = file_of_length(c.path_length);
        const std::string list(c.list_length, 'L');
        Write(file, table_text(list, std::string(c.entry_length, 'E')));
        const DamageZones* zones = DamageZones::Get(file.c_str(), list.c_str());
        EXPECT_EQ(zones != nullptr, c.read) << c.path_length << "/" << c.list_length << "/" << c.entry_length;
        if (zones) {
            EXPECT_FLOAT_EQ(zones->GetZone(0).low_multiplier, 3.0f);
        }
        // Frees the table that zones points to, so the next round begins with an empty cache.
        DamageZones::FreeCache();
    }
}

}  // namespace
}  // namespace tvk::test
