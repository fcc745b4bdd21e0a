// The objectives in a world's life: the checkpoint chunk "GameObjectives" carries the list with
// its sub-targets, and a full world empties the list when it goes.
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/objects/ObjectivesFixture.h"
#include "gameplay/objects/ObjectivesHud.h"
#include "gameplay/objects/ObjectivesWorldLinks.h"
#include "support/CheckpointFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Drives the objectives manager through saving and loading a checkpoint, the end of a world, and
// the queries the HUD makes. The manager is a single shared instance, so the fixture creates it
// before installing the links and takes both down in reverse order around each test. Tests reach
// it through GetInstance and borrow level objects only as targets and sub-targets. What a query
// returns is then compared with the objectives set up beforehand.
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
    // One of the two sub-targets is done, so after loading the active count (1) and the slot count
    // (2) differ, and a list restored without its accomplished state would show.
    o->SetSubTargetAccomplished(objects.Object(1));
    m.SetPrimaryObjective(500002);
    const std::vector<uint8_t> image = SaveCheckpoint(*world);
    ASSERT_FALSE(image.empty());
    CheckpointChunks chunks = SplitCheckpoint(image);
    EXPECT_FALSE(ChunkData(chunks, "GameObjectives").empty());

    // Emptying the list first means that whatever is found after the load came from the image. The
    // pointer o is not used past this point.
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
    // data refers into chunks, so the shortened bytes are what JoinCheckpoint puts back together.
    data.resize(data.size() - 1);
    EXPECT_FALSE(LoadCheckpoint(*world, JoinCheckpoint(chunks)));
}

TEST_F(ObjectivesWorldTest, AFullWorldEmptiesTheListWhenItGoes)
{
    auto world = std::make_unique<World>(true);
    GameObjectivesManager::GetInstance()->Add(1);
    // The world goes while the manager still exists, so the count can be read afterwards.
    world.reset();
    EXPECT_EQ(GameObjectivesManager::GetInstance()->GetCount(), 0);
}

TEST_F(ObjectivesWorldTest, TheHudReadsActiveObjectivesThenTheLastCompleted)
{
    GameObjectivesManager& m = *GameObjectivesManager::GetInstance();
    GameObjective* first = m.Add(1);
    first->SetActive(true);
    first->SetPriority(2);
    GameObjective* second = m.Add(2);
    second->SetActive(true);
    // Added later but listed first: priority 1 comes before priority 2.
    second->SetPriority(1);
    second->SetTargetObject(objects.Object(0));
    second->AddSubTargetObject(objects.Object(1));
    second->AddSubTargetObject(objects.Object(2));
    second->SetProgress(0, 900);
    m.Add(3)->SetCompleted(true);

    ActorGameHost::HudObjective shown[4];
    ASSERT_EQ(ListHudObjectives(shown, 4), 3);
    EXPECT_EQ(shown[0].text_id, 2);
    EXPECT_EQ(shown[0].alt_text_id, 900);
    EXPECT_EQ(shown[0].active_sub_targets, 2);
    EXPECT_EQ(shown[1].text_id, 1);
    EXPECT_EQ(shown[2].text_id, 3);
    EXPECT_TRUE(shown[2].completed);
    EXPECT_EQ(ListHudObjectives(shown, 1), 3) << "the whole length, one written";

    // The second objective gives its own target and two sub-targets, the first has none: 3 in all.
    // Unlike ListHudObjectives, a smaller limit also lowers the returned count.
    BaseObject* targets[3] = {};
    EXPECT_EQ(ActiveObjectiveTargets(targets, 3), 3);
    EXPECT_EQ(targets[0], objects.Object(0));
    EXPECT_EQ(targets[2], objects.Object(2));
    EXPECT_EQ(ActiveObjectiveTargets(targets, 2), 2);
    EXPECT_EQ(PrimaryObjectiveTarget(), nullptr);
    m.SetPrimaryObjective(2);
    EXPECT_EQ(PrimaryObjectiveTarget(), objects.Object(0));

    EXPECT_TRUE(m.GetFlag_ObjAdded());
    ClearHudObjectiveFlags();
    EXPECT_FALSE(m.GetFlag_ObjAdded());
    EXPECT_FALSE(m.GetFlag_ObjCompleted());
}

}  // namespace
}  // namespace tvk::test
