// The objectives in a world's life: the checkpoint chunk "GameObjectives" carries the list with
// its sub-targets, and a full world empties the list when it goes.
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/objects/ObjectivesFixture.h"
#include "gameplay/objects/ObjectivesWorldLinks.h"
#include "support/CheckpointFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

class ObjectivesWorldTest : public ::testing::Test {
protected:
    ObjectivesWorldTest()
    {
        GameObjectivesManager::Initialize();
        InstallObjectivesLinks();
    }
    ~ObjectivesWorldTest() override
    {
        RemoveObjectivesLinks();
        GameObjectivesManager::Destroy();
    }

    ConsoleLines console;
    ObjectivesWorld objects;  // the level objects; its own manager stays empty
};

TEST_F(ObjectivesWorldTest, ACheckpointCarriesTheListWithItsSubTargets)
{
    auto world = std::make_unique<World>(true);
    BuildCheckpointLevel(*world, 3);
    GameObjectivesManager& m = *GameObjectivesManager::GetInstance();
    GameObjective* o = m.Add(500002);
    o->AddSubTargetObject(objects.Object(1));
    o->AddSubTargetObject(objects.Object(2));
    o->SetSubTargetAccomplished(objects.Object(1));
    m.SetPrimaryObjective(500002);
    const std::vector<uint8_t> image = SaveCheckpoint(*world);
    ASSERT_FALSE(image.empty());
    CheckpointChunks chunks = SplitCheckpoint(image);
    EXPECT_FALSE(ChunkData(chunks, "GameObjectives").empty());

    m.RemoveAllObjectives();
    ASSERT_TRUE(LoadCheckpoint(*world, image));
    GameObjective* loaded = m.Get(500002);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(m.GetPrimaryObjective(), loaded);
    EXPECT_EQ(loaded->GetActiveSubTargetCount(), 1);
    int count = 0;
    const GameObjective::Target* slots = loaded->GetSubTargetArray(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(slots[1].Get(), objects.Object(2));

    // A chunk cut short refuses the checkpoint.
    std::vector<uint8_t>& data = ChunkData(chunks, "GameObjectives");
    data.resize(data.size() - 1);
    EXPECT_FALSE(LoadCheckpoint(*world, JoinCheckpoint(chunks)));
}

TEST_F(ObjectivesWorldTest, AFullWorldEmptiesTheListWhenItGoes)
{
    auto world = std::make_unique<World>(true);
    GameObjectivesManager::GetInstance()->Add(1);
    world.reset();
    EXPECT_EQ(GameObjectivesManager::GetInstance()->GetCount(), 0);
}

}  // namespace
}  // namespace tvk::test
