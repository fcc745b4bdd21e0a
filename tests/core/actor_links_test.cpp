// The game core's links to the actors: the zone and category tables go with the world's level
// definitions, the template cache with a reset, and everything when the links are removed.
#include <gtest/gtest.h>

#include <algorithm>

#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "core/ActorLinks.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

class ActorLinksTest : public ::testing::Test {
protected:
    ActorLinksTest()
    {
        WriteDemoActorFiles(roots.data());
        InstallActorLinks();
        actors = WorldSeam::Installed().back();
    }
    ~ActorLinksTest() override { RemoveActorLinks(); }

    // Fills each cache with the demo files.
    static void LoadDemoTables()
    {
        ASSERT_NE(DamageZones::Get(kDemoDamageZonesFile, "Human_Zones"), nullptr);
        ASSERT_NE(BulletCategories::Get(kDemoBulletCategoriesFile, "Bullets"), nullptr);
        ASSERT_NE(baTemplateManager::getXMLClass(kDemoSoldierTemplate), nullptr);
    }

    FileRoots roots;
    ActorCachesScope caches;
    World world{true};
    WorldSeam* actors = nullptr;
};

TEST_F(ActorLinksTest, TheTablesGoWithTheLevelsDefinitionsAndTheTemplatesWithAReset)
{
    LoadDemoTables();
    actors->ReleaseLevelResources(world);
    EXPECT_EQ(DamageZones::GetCacheCount(), 1) << "not among the later resources";
    actors->ReleaseLevelDefinitions(world);
    EXPECT_EQ(DamageZones::GetCacheCount(), 0);
    EXPECT_EQ(BulletCategories::GetCacheCount(), 0);
    EXPECT_EQ(baTemplateManager::getCount(), 1) << "templates outlive the level's definitions";
    for (bool internal : {true, false}) {
        ASSERT_NE(baTemplateManager::getXMLClass(kDemoPlayerTemplate), nullptr);
        actors->OnResetEnd(world, internal);
        EXPECT_EQ(baTemplateManager::getCount(), 0) << (internal ? "internal reset" : "reset");
    }
}

TEST_F(ActorLinksTest, RemovingTheLinksEmptiesEveryCache)
{
    LoadDemoTables();
    RemoveActorLinks();
    EXPECT_TRUE(std::find(WorldSeam::Installed().begin(), WorldSeam::Installed().end(), actors) == WorldSeam::Installed().end());
    EXPECT_EQ(DamageZones::GetCacheCount(), 0);
    EXPECT_EQ(BulletCategories::GetCacheCount(), 0);
    EXPECT_EQ(baTemplateManager::getCount(), 0);
    InstallActorLinks();
}

}  // namespace
}  // namespace tvk::test
