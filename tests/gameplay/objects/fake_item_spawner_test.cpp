// Decoy spawners: the decoys are built on the third step from the meshes of the title's
// highlighted objects (one of each first, then random ones, never an animal's), handed to the
// title, built again after a reset and taken back when the spawner goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "gameplay/objects/FakeItemSpawner.h"
#include "gameplay/objects/ItemSpawnerFixture.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {
namespace {

// A highlighted object of a given type that shows the renderables of another (or none).
class Lookalike : public ClipObject {
public:
    Lookalike(ClipObject* look, uint32_t type) : look(look) { SetType(type); }
    const char* getObjTypeName() override { return "ClipObject"; }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override
    {
        if (look) look->GetRenderableObjects(out, all);
    }
    ClipObject* look;
};

MeshFile* DecoyMesh(const asAnimationMixer* decoy)
{
    asAbstractAnimableObject* animable = decoy->GetAnimableObject();
    RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
    return renderable ? renderable->GetMeshFile() : nullptr;
}

class FakeItemSpawnerTest : public ::testing::Test, public ItemSpawnerFixture {
protected:
    FakeItemSpawnerTest()
    {
        EventSpawner* spawner = Add(-1.0f);
        spawner->Respawn(true);
        item = spawner->GetSpawnedItem();
    }
    // Objects of the type showing the item (the first without renderables when `bare_first`).
    void Highlight(uint32_t type, bool bare_first = false)
    {
        objects.clear();
        list.Clear();
        for (int i = 0; i < 3; ++i) {
            objects.push_back(std::make_unique<Lookalike>(bare_first && i == 0 ? nullptr : item, type));
            list.Add(objects.back().get());
        }
        host.highlighted = &list;
    }
    static void Steps(FakeItemSpawner& fake, int n)
    {
        for (int i = 0; i < n; ++i) fake.AdvanceTime(0.1f);
    }

    wsItem* item = nullptr;
    std::vector<std::unique_ptr<Lookalike>> objects;
    ItemSpawnerHost::HighlightedList list;
};

TEST_F(FakeItemSpawnerTest, TwentyDecoysFromThreeObjectsOnTheThirdStepAndAgainAfterAReset)
{
    ASSERT_TRUE(mesh_ready);
    ASSERT_NE(item, nullptr);
    Highlight(OT_MESH);
    {
        FakeItemSpawner fake;
        EXPECT_EQ(fake.getFakesCount(), 20);
        EXPECT_TRUE(fake.IsAlwaysVisible());
        Steps(fake, 2);
        EXPECT_EQ(fake.GetDecoys().GetCount(), 0);
        EXPECT_TRUE(host.decoy_lists.empty());
        Steps(fake, 1);
        ASSERT_EQ(fake.GetDecoys().GetCount(), 20);
        MeshFile* mesh = item->GetMesh();
        ASSERT_NE(mesh, nullptr);
        for (const asAnimationMixer* decoy : fake.GetDecoys()) EXPECT_EQ(DecoyMesh(decoy), mesh);
        EXPECT_EQ(host.decoy_lists, std::vector<ItemSpawnerHost::DecoyList*>{
                                        const_cast<ItemSpawnerHost::DecoyList*>(&fake.GetDecoys())});
        Steps(fake, 10);
        EXPECT_EQ(fake.GetDecoys().GetCount(), 20) << "built once";
        EXPECT_EQ(fake.GetFrameCounter(), FakeItemSpawner::kLastFrame);

        fake.Reset();
        EXPECT_EQ(fake.GetDecoys().GetCount(), 0);
        EXPECT_EQ(fake.GetFrameCounter(), 0);
        // One of the three shows nothing: the other two make up the twenty.
        Highlight(OT_MESH, true);
        Steps(fake, 3);
        EXPECT_EQ(fake.GetDecoys().GetCount(), 20);
        host.decoy_lists.clear();
    }
    EXPECT_EQ(host.decoy_lists, std::vector<ItemSpawnerHost::DecoyList*>{nullptr}) << "taken back when it goes";
}

TEST_F(FakeItemSpawnerTest, AnimalsAnEmptyListOrNoRulesGiveNoDecoys)
{
    Highlight(OT_ANIMAL);
    FakeItemSpawner animals;
    Steps(animals, 3);
    EXPECT_EQ(animals.GetDecoys().GetCount(), 0);
    EXPECT_EQ(host.decoy_lists.size(), 1u) << "the title still gets the (empty) list";

    host.decoy_lists.clear();
    host.highlighted = nullptr;
    FakeItemSpawner none;
    Steps(none, 3);
    EXPECT_TRUE(host.decoy_lists.empty()) << "no list from the title, none handed back";

    Highlight(OT_MESH);
    host.rules = false;
    FakeItemSpawner plain;
    Steps(plain, 3);
    EXPECT_EQ(plain.GetDecoys().GetCount(), 0);
    EXPECT_TRUE(host.decoy_lists.empty());
}

}  // namespace
}  // namespace tvk::test
