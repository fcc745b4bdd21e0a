// The demo animals' files as the build copies them: the deer and wolf templates read through the
// animal, their zone tables (the heart a hot spot, every organ inner) and their skins (gender, the
// deer's racks and both ages).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "actors/ActorSkin.h"
#include "actors/Animal.h"
#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "foundation/CRC32.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"

namespace tvk::test {
namespace {

// The base for the demo animal tests: the files are on disk before a test body starts, and the
// data that skins and animals keep statically is dropped after it.
class AnimalDataTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the roots are ready to be written to.
    AnimalDataTest() { WriteDemoActorFiles(roots.data()); }
    // This body runs before the members are destroyed, so the static data goes while the file
    // roots and the caches scope still exist.
    ~AnimalDataTest() override
    {
        ActorSkin::DestroyAll();
        Animal::ResetAnimalStatics();
    }

    FileRoots roots;
    ActorCachesScope caches;
};

TEST_F(AnimalDataTest, TheTemplatesGiveHealthTypeScoresZonesAndSpheres)
{
    struct Case {
        const char* name;
        float health;  // at difficulty 4
        int32_t type;
        float heart_score;
        int32_t sphere_types;
    } cases[] = {{"deer", 100.0f, ANIMAL_BIG_GAME, 100.0f, 0}, {"wolf", 75.0f, ANIMAL_PREDATOR, 120.0f, 1}};
    for (const Case& c : cases) {
        Animal animal;
        // Set before the template is read, because the table's health figures hold for difficulty
        // 4.
        animal.SetDifficulty(4);
        // Only the short name is given; the animal finds the template's folder and file from it.
        animal.setXMLTemplate(c.name);
        animal.ParseXMLTemplate();
        EXPECT_FLOAT_EQ(animal.GetHealth(), c.health) << c.name;
        EXPECT_EQ(animal.GetAnimalType(), c.type) << c.name;
        EXPECT_EQ(animal.GetScore(ANIMAL_SCORE_HEART), c.heart_score) << c.name;
        EXPECT_EQ(animal.GetDamageSphereTypes().GetCount(), c.sphere_types) << c.name;
        EXPECT_EQ(animal.GetPushSpheres().GetCount(), 1) << c.name;
        EXPECT_EQ(animal.GetDieSoundPaths().GetCount(), 1) << c.name;
        EXPECT_GT(animal.GetDeadBodyMinVisibleTime(), 0.0f) << c.name;
        ASSERT_NE(animal.GetDamageZones(), nullptr) << c.name;
        EXPECT_STREQ(animal.GetMeshFile(), (std::string("models\\animals\\") + c.name + "\\" + c.name + ".msh").c_str());
        // Zones are looked up by the CRC of their name, so the text here must give the same CRC as
        // the name in the zone table.
        const DamageZonesParams* heart = animal.GetDamageZoneParams(CalcStringCRC32("Heart"));
        ASSERT_NE(heart, nullptr) << c.name;
        EXPECT_TRUE(heart->inner);
        EXPECT_TRUE(heart->visible_only);
        EXPECT_EQ(heart->inner_zone_type, DZT_HEART);
        const DamageZonesParams* brain = animal.GetDamageZoneParams(CalcStringCRC32("Brain"));
        ASSERT_NE(brain, nullptr) << c.name;
        EXPECT_EQ(brain->inner_zone_type, DZT_BRAIN);
        EXPECT_FALSE(brain->visible_only);
        // Heart and brain are two of the three inner zones; the count also catches an organ that
        // lost its inner mark.
        EXPECT_EQ(animal.GetDamageZones()->GetInnerList().GetCount(), 3) << c.name;
    }
}

TEST_F(AnimalDataTest, TheSkinsNameTheirGenderRacksAndAges)
{
    ActorSkin* deer = ActorSkin::GetSkinOf(Animal::kRootPath, "deer_brown");
    ASSERT_NE(deer, nullptr);
    EXPECT_STREQ(deer->GetCustomParamString("gender"), "male");
    ActorSkin::CustomParam* racks = deer->GetCustomParam("Rack");
    ASSERT_NE(racks, nullptr);
    // Racks and ages are lists of choices: the deer offers three racks and two ages.
    EXPECT_EQ(racks->entries.size(), 3u);
    ASSERT_NE(deer->GetCustomParam("Age"), nullptr);
    EXPECT_EQ(deer->GetCustomParam("Age")->entries.size(), 2u);
    ActorSkin* wolf = ActorSkin::GetSkinOf(Animal::kRootPath, "wolf_grey");
    ASSERT_NE(wolf, nullptr);
    // A parameter that the skin does not have answers null. The Age check that follows shows that
    // the wolf's skin itself did load.
    EXPECT_EQ(wolf->GetCustomParam("Rack"), nullptr);
    ASSERT_NE(wolf->GetCustomParam("Age"), nullptr);
    // Each age names its own coat, so a young animal wears the young coat.
    for (const auto& [skin, coat] : {std::pair{deer, "deer_coat_"}, std::pair{wolf, "wolf_coat_"}})
        for (const auto& age : skin->GetCustomParam("Age")->entries) {
            // The target is cast from an untyped pointer, and for Age entries it leads to a path
            // string. It stays null when the entry's name was not linked to a coat.
            const auto* path = static_cast<const std::string*>(age->target);
            ASSERT_NE(path, nullptr) << coat << age->name << " is linked to a coat";
            EXPECT_EQ(*path, std::string("materials\\animals\\") + coat + age->name + ".mtl");
        }
}

}  // namespace
}  // namespace tvk::test
