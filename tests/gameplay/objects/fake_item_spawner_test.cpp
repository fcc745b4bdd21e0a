// Decoy spawners: the decoys are built on the third step from the meshes of the title's
// highlighted objects (one of each first, then random ones, never an animal's), handed to the
// title, built again after a reset and taken back when the spawner goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "gameplay/objects/FakeItemSpawner.h"
#include "gameplay/objects/ItemSpawnerFixture.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "support/ActorFiles.h"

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
        EventItemSpawner* spawner = Add(-1.0f);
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

// The band before the player's camera: half-width A = sin(fov / 2) x 7.7 and depth 7 with the
// title's rules; a decoy's place as its depth along the level view, its side offset and height.
TEST_F(FakeItemSpawnerTest, DecoysFloatInTheBandAndComeBackAtItsFarSide)
{
    WriteDemoActorFiles(files.materials.harness.roots.data());
    Actor* player = actors.AddDemoActor(12, "player", ControllableObject::kFirstLocalPlayer, VECTOR3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(player->GetCamera(), nullptr);
    ASSERT_EQ(actors.world.GetLocalPlayer(), player);
    Camera& camera = *player->GetCamera();
    const VECTOR3 P = camera.GetPosition();
    const VECTOR3 D(0.0f, 0.0f, 1.0f);  // the camera looks along z
    ASSERT_EQ(camera.GetDirection().z, 1.0f);
    const float A = std::sin(camera.GetFov() * 0.5f) * 7.7f;
    const float B = 7.0f;
    Highlight(OT_MESH);
    FakeItemSpawner fake;
    fake.setFakesCount(6);
    Steps(fake, 3);
    ASSERT_EQ(fake.GetDecoys().GetCount(), 6);
    auto place = [](asAnimationMixer* decoy) {
        MATRIX4 root;
        decoy->GetRootMatrix(root);
        return root.GetTranslation();
    };
    for (asAnimationMixer* decoy : fake.GetDecoys()) {
        const VECTOR3 T = place(decoy);
        EXPECT_GE(T.z - P.z, 0.0f);
        EXPECT_LE(T.z - P.z, B);
        EXPECT_LE(std::fabs(T.x - P.x), A + 1e-4f);
        EXPECT_GE(T.y, P.y - 2.0f);
        EXPECT_LE(T.y, P.y + 1.0f);
    }
    auto put = [](asAnimationMixer* decoy, const VECTOR3& at) {
        MATRIX4 root = MATRIX4::IdentityMatrix;
        root.SetTranslation(at);
        decoy->SetRootMatrix(root);
    };
    // Drifted 1.2 A to the right: it comes back at the left edge.
    asAnimationMixer* drifted = fake.GetDecoys()[0];
    put(drifted, P + D * 3.0f + VECTOR3(1.2f * A, 0.0f, 0.0f));
    // Fallen 3 m behind the camera: it comes back at depth B.
    asAnimationMixer* behind = fake.GetDecoys()[1];
    put(behind, P - D * 3.0f);
    Steps(fake, 1);
    const VECTOR3 left = place(drifted);
    EXPECT_NEAR(left.x, P.x - A, 1e-4f);
    EXPECT_GE(left.z - P.z, 0.0f);
    EXPECT_LE(left.z - P.z, B);
    const VECTOR3 ahead = place(behind);
    EXPECT_NEAR(ahead.z, P.z + B, 1e-4f);
    EXPECT_NEAR(ahead.x, P.x, 1e-4f);
    EXPECT_GE(ahead.y, P.y - 2.0f);
    EXPECT_LE(ahead.y, P.y + 1.0f);
}

}  // namespace
}  // namespace tvk::test
