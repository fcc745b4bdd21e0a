// The game core's links to the item spawners: the game state that is about to run (the prepared
// one, else the active one unless a stream is being created) decides which item types spawn, and
// the items reach their spawners through the installed link.
#include <gtest/gtest.h>

#include "core/GameStateManager.h"
#include "core/ItemSpawnerLinks.h"
#include "core/gsBaseGameState.h"
#include "files/FileObject.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/ItemSpawnerHost.h"
#include "support/LevelFixture.h"
#include "weapons/ItemSpawnerLink.h"

namespace tvk::test {
namespace {

// A state that refuses the two item types the multiplayer states refuse.
class RefusingState : public gsBaseGameState {
public:
    explicit RefusingState(const char* name) { SetName(name); }
    bool IsItemTypeAllowed(int type) override { return type != 1 && type != 2; }
};

class OpenState : public gsBaseGameState {
public:
    explicit OpenState(const char* name) { SetName(name); }
};

TEST(ItemSpawnerLinks, TheStateAboutToRunDecidesWhichItemTypesSpawn)
{
    InstallItemSpawnerLinks();
    ItemSpawnerHost& host = ItemSpawnerHost::Get();
    EXPECT_FALSE(host.HasRules()) << "no title";
    EXPECT_TRUE(host.IsItemTypeAllowed(1)) << "no state manager";
    GameStateManager::Create();
    GameStateManager* states = GameStateManager::GetInstance();
    states->RegisterGameState(new RefusingState("GameMP"));
    states->RegisterGameState(new OpenState("GameSP"));
    EXPECT_TRUE(host.IsItemTypeAllowed(1)) << "no state runs";
    states->ChangeState("GameMP", true);
    ASSERT_NE(states->GetActiveState(), nullptr);
    EXPECT_FALSE(host.IsItemTypeAllowed(1));
    EXPECT_FALSE(host.IsItemTypeAllowed(2));
    EXPECT_TRUE(host.IsItemTypeAllowed(0));
    g_is_creating_stream = true;
    EXPECT_TRUE(host.IsItemTypeAllowed(1)) << "a stream capture asks no active state";
    g_is_creating_stream = false;
    states->PrepareNextState("GameSP");
    EXPECT_TRUE(host.IsItemTypeAllowed(1)) << "the prepared state wins";
    GameStateManager::Destroy();
    RemoveItemSpawnerLinks();
}

TEST(ItemSpawnerLinks, ItemsReachTheirSpawnersThroughTheLink)
{
    ObjectStatics statics;
    ItemSpawner spawner;
    spawner.setLocked(true);
    spawner.setItemPickType(3);
    spawner.setScore(15);
    ItemSpawnerLink& neutral = ItemSpawnerLink::Get();
    EXPECT_FALSE(neutral.IsLockedOrFake(&spawner));
    InstallItemSpawnerLinks();
    ItemSpawnerLink& link = ItemSpawnerLink::Get();
    EXPECT_TRUE(link.IsLockedOrFake(&spawner));
    EXPECT_EQ(link.GetItemPickType(&spawner), 3u);
    EXPECT_EQ(link.GetExperience(&spawner), 15);
    link.PickUpItemCb(&spawner, true);
    EXPECT_TRUE(spawner.IsPickuped()) << "a respawn time of 0 gives one item";
    RemoveItemSpawnerLinks();
    EXPECT_EQ(&ItemSpawnerLink::Get(), &neutral);
}

}  // namespace
}  // namespace tvk::test
