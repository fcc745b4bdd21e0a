// The world's player list, its four local-player slots and its list of item pickers: which input
// types take a slot, what removing, deleting, resetting and starting a level do to them.
#include <gtest/gtest.h>

#include <vector>

#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace {

class WorldPlayersTest : public ::testing::Test {
protected:
    WorldPlayersTest() : world(true) {}

    // A controllable object of the type and input type, in the world.
    ControllableObject* Spawn(int32_t input, uint32_t type = OT_ACTOR)
    {
        auto* object = new ControllableObject();
        object->GenerateID();
        // Type and input type go in before the object joins the world, because joining is what
        // puts an object on the list of item pickers.
        object->SetType(type);
        object->setInputType(input);
        world.AddObjectToWorld(object, false);
        return object;
    }

    std::vector<ControllableObject*> Players() const
    {
        const auto& list = world.GetPlayerList();
        return {list.begin(), list.end()};
    }
    std::vector<ControllableObject*> Pickers() const
    {
        const auto& list = world.GetItemPickerList();
        return {list.begin(), list.end()};
    }

    tvk::test::ObjectStatics statics;
    World world;
};

}  // namespace

TEST_F(WorldPlayersTest, OnlyTheFourLocalInputTypesTakeASlot)
{
    struct Case {
        int32_t input;
        int slot;  // -1: listed, no slot
    };
    // Input types 3 to 6 map to slots 0 to 3, that is the input type less 3; the 7 checks that the
    // next value up takes no slot.
    const Case cases[] = {{0, -1}, {INPUT_REMOTE_PLAYER, -1}, {INPUT_AI, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 3}, {7, -1}};
    std::vector<ControllableObject*> added;
    int32_t expected_count = 0;
    for (const Case& c : cases) {
        ControllableObject* player = Spawn(c.input);
        world.AddPlayer(player);
        added.push_back(player);
        if (c.slot >= 0) {
            ++expected_count;
            EXPECT_EQ(world.GetPlayerActor(uint8_t(c.slot)), player) << "input type " << c.input;
        }
        EXPECT_EQ(world.GetPlayerActorCount(), expected_count) << "input type " << c.input;
    }
    EXPECT_EQ(Players(), added) << "every player is listed in the order it came, a fifth local one too";
    EXPECT_EQ(world.GetLocalPlayer(), world.GetPlayerActor(0));
    // Four slots mean indexes 0 to 3. Index 4 is the first one past them and 255 the largest a
    // uint8_t holds; both answer null.
    EXPECT_EQ(world.GetPlayerActor(4), nullptr);
    EXPECT_EQ(world.GetPlayerActor(255), nullptr);

    world.AddPlayer(nullptr);
    EXPECT_EQ(Players().size(), added.size());
}

TEST_F(WorldPlayersTest, RemovingLeavesTheListAndTheSlot)
{
    ControllableObject* first = Spawn(3);
    ControllableObject* second = Spawn(4);
    ControllableObject* remote = Spawn(INPUT_REMOTE_PLAYER);
    for (ControllableObject* player : {first, second, remote}) world.AddPlayer(player);

    // Only slot 1 is emptied here, and the count drops from 2 to 1. RemovePlayer below clears both
    // the slot and the list entry.
    world.RemoveLocalPlayer(second);
    EXPECT_EQ(world.GetPlayerActor(1), nullptr);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
    EXPECT_EQ(Players(), (std::vector<ControllableObject*>{first, second, remote})) << "the list is left as it is";
    world.RemoveLocalPlayer(second);
    EXPECT_EQ(world.GetPlayerActorCount(), 1) << "a slot is emptied once";

    world.RemovePlayer(remote);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
    world.RemovePlayer(first);
    EXPECT_EQ(world.GetLocalPlayer(), nullptr);
    EXPECT_EQ(world.GetPlayerActorCount(), 0);
    EXPECT_EQ(Players(), (std::vector<ControllableObject*>{second}));
    // Null and a player that is already gone must both be accepted, without the count falling
    // below 0.
    world.RemovePlayer(nullptr);
    world.RemovePlayer(first);
    EXPECT_EQ(world.GetPlayerActorCount(), 0);
}

TEST_F(WorldPlayersTest, APlayerLeavesOnlyTheSlotItHolds)
{
    // A second player of the same kind takes the slot over; the first one's removal leaves it.
    ControllableObject* old_player = Spawn(3);
    ControllableObject* new_player = Spawn(3);
    world.AddPlayer(old_player);
    world.AddPlayer(new_player);
    // Both players have input type 3 and want slot 0. The later one replaces the earlier, and the
    // count stays at 1 because it is the same slot.
    EXPECT_EQ(world.GetLocalPlayer(), new_player);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
    world.RemovePlayer(old_player);
    EXPECT_EQ(world.GetLocalPlayer(), new_player);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);

    // A player whose kind changed after it was added still leaves its slot.
    ControllableObject* second = Spawn(4);
    world.AddPlayer(second);
    // With INPUT_AI the object no longer maps to a slot. Removal has to look for the player itself
    // in the slots; a lookup by the current input type would leave a stale pointer in slot 1.
    second->setInputType(INPUT_AI);
    world.RemovePlayer(second);
    EXPECT_EQ(world.GetPlayerActor(1), nullptr);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
}

TEST_F(WorldPlayersTest, ADeletedPlayerLeavesEveryList)
{
    ControllableObject* binned = Spawn(3);
    ControllableObject* deleted = Spawn(4);
    ControllableObject* kept = Spawn(5);
    for (ControllableObject* player : {binned, deleted, kept}) world.AddPlayer(player);

    // Two ways of deletion are covered: through the reset bin, which AdvanceTime empties, and by a
    // direct delete. After either one the lists and slots may not hold a pointer to the object.
    world.AddToResetBin(binned);
    world.AdvanceTime();
    delete deleted;
    EXPECT_EQ(Players(), (std::vector<ControllableObject*>{kept}));
    EXPECT_EQ(Pickers(), (std::vector<ControllableObject*>{kept}));
    EXPECT_EQ(world.GetLocalPlayer(), nullptr);
    EXPECT_EQ(world.GetPlayerActor(1), nullptr);
    EXPECT_EQ(world.GetPlayerActor(2), kept);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
}

TEST_F(WorldPlayersTest, AResetEmptiesTheListAndTheLevelStartEmptiesTheSlots)
{
    ControllableObject* player = Spawn(3);
    world.AddPlayer(player);
    // After Reset and before Initialize the list is empty while slot 0 still holds the player, so
    // neither can be derived from the other.
    world.Reset();
    EXPECT_TRUE(Players().empty());
    EXPECT_EQ(world.GetLocalPlayer(), player) << "the level's player is still there";
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
    world.Initialize(nullptr, world.GetMapVersion());
    EXPECT_EQ(world.GetLocalPlayer(), nullptr);
    EXPECT_EQ(world.GetPlayerActorCount(), 0);
    world.AddPlayer(player);
    EXPECT_EQ(world.GetLocalPlayer(), player);
}

TEST_F(WorldPlayersTest, ActorsNotDrivenByTheAIPickItemsUp)
{
    ControllableObject* local = Spawn(3);
    ControllableObject* remote = Spawn(INPUT_REMOTE_PLAYER);
    // Each of these two fails one condition: the first is an actor driven by the AI, the second
    // has a local input type but the type OT_ANIMAL. Neither becomes a picker.
    Spawn(INPUT_AI);
    Spawn(3, OT_ANIMAL);
    EXPECT_EQ(Pickers(), (std::vector<ControllableObject*>{local, remote}));
    EXPECT_TRUE(Players().empty()) << "picking items up does not make a player";

    world.RemoveObjectFromWorld(local, true);
    EXPECT_EQ(Pickers(), (std::vector<ControllableObject*>{remote}));
    // The object survived its removal and joins again at the end of the list, so the order is that
    // of the latest joining.
    world.AddObjectToWorld(local, false);
    EXPECT_EQ(Pickers(), (std::vector<ControllableObject*>{remote, local}));
}
