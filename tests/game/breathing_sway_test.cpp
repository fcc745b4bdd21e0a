// The title sways a player's aim with his breathing only while he plays alone.
#include <gtest/gtest.h>

#include "GameDependent_Talvek.h"
#include "objects/ControllableObject.h"
#include "support/LevelFixture.h"
#include "world/World.h"

// The rules object is never handed the world, so it finds the player count through shared state;
// of the counts 0, 1 and 2, only 1 allows the sway.
TEST(GameDependent_Talvek, OnlyASinglePlayerBreathesIntoHisAim)
{
    tvk::test::ObjectStatics statics;
    World world{true};
    GameDependent_Talvek rules;
    ControllableObject first;
    ControllableObject second;
    first.setInputType(ControllableObject::kFirstLocalPlayer);
    second.setInputType(ControllableObject::kFirstLocalPlayer + 1);
    EXPECT_FALSE(rules.IsBreatheCameraSway()) << "nobody plays";
    world.AddPlayer(&first);
    EXPECT_TRUE(rules.IsBreatheCameraSway()) << "one player";
    world.AddPlayer(&second);
    EXPECT_FALSE(rules.IsBreatheCameraSway()) << "split screen";
    // The players are destroyed before the world, so they leave it first.
    world.RemovePlayer(&second);
    world.RemovePlayer(&first);
}
