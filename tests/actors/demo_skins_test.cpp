// The demo skins as the build makes them: the soldier's and the player's skins read with their
// body, jacket variants, heads and accessories, load as one resource, swap a head in for the
// body's face, and the yard's table maps a recruit to the soldier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "actors/ActorSkin.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "foundation/CRC32.h"
#include "materials/RenderableObject.h"
#include "platform/PathResolver.h"
#include "support/SkinFixture.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

// Runs the skin code on the demo data that the build produced, not on skins written by the test.
// The constructor copies that data into the fixture's data root, so it has to be built beforehand.
// One test follows the soldier's skin from its definition through loading to being applied to a
// recording target; the other checks that a level's replacement table redirects a skin lookup.
class DemoSkinsTest : public ::testing::Test {
protected:
    DemoSkinsTest()
    {
        const fs::path built = BinaryDir() / "demo_data";
        const fs::path data = fixture.meshes.materials.harness.roots.data().path();
        // A recursive copy creates the target folder but not its parents, so Models must exist
        // first.
        fs::create_directories(data / "Models");
        fs::copy(built / "Models" / "actors", data / "Models" / "actors", fs::copy_options::recursive);
        // The fixture may already have put material files here, and without overwriting the copy
        // would fail on the first one it met.
        fs::copy(built / "materials", data / "materials", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        platform::PathResolver::Invalidate();
    }

    SkinFixture fixture;
};

TEST_F(DemoSkinsTest, TheSoldiersSkinHasItsVariantsHeadsAndAccessories)
{
    ActorSkin* skin = ActorSkin::GetSkin("models\\actors\\skins\\soldier.def");
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetBodyMaterialVariations().size(), 1u);
    EXPECT_EQ(skin->GetBodyMaterialVariations()[0]->paths.size(), 3u);
    EXPECT_EQ(skin->GetHeadMeshPaths().size(), 2u);
    const auto& parts = skin->GetBodyParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->name, "Helmet");
    ASSERT_EQ(parts[0]->accessories.size(), 3u);
    EXPECT_TRUE(parts[0]->accessories[2]->empty);
    ASSERT_EQ(parts[1]->accessories.size(), 1u);
    EXPECT_EQ(parts[1]->accessories[0]->pin, CalcStringCRC32("spine"));
    ASSERT_NE(skin->GetCustomParamString("gender"), nullptr);
    EXPECT_STREQ(skin->GetCustomParamString("gender"), "male");
    EXPECT_NE(ActorSkin::GetSkin("models\\actors\\skins\\player.def"), nullptr);

    skin->LoadResources(0);
    fixture.meshes.settle();
    ASSERT_EQ(skin->state(), ResourceOwner::State::Loaded);
    MeshFile* body_mesh = skin->GetBodyMesh();
    ASSERT_NE(body_mesh, nullptr);
    const int32_t face = body_mesh->GetRenderBlockIndex("head");
    ASSERT_GE(face, 0) << "the body's face block";
    EXPECT_GE(body_mesh->GetRenderBlockIndex("Head"), 0) << "the head's damage zone stays";
    for (MeshFile* head : skin->GetHeadMeshes()) EXPECT_GE(head->GetRenderBlockIndex("head"), 0) << head->GetFileName();
    for (const auto& variation : skin->GetBodyMaterialVariations()) EXPECT_EQ(variation->loaded.size(), 3u);

    RenderableObject drawn;
    GeometrySet* set = body_mesh->GetGeometrySet();
    // The set still belongs to the body mesh, so a reference is added for the drawn object before
    // it is handed over.
    set->AddReference();
    drawn.SetGeometrySet(set);
    RecordingSkinTarget target;
    target.body = &drawn;
    // Apply chooses with rand(), so the test works out the choice in advance: from seed 3 it skips
    // two draws and takes the third modulo 2 as the head. The same seed is then set again for
    // Apply. A draw added to or removed from Apply before the head is chosen changes the expected
    // head.
    srand(3);
    rand();
    rand();
    const size_t head = size_t(rand()) % 2;
    srand(3);
    skin->Apply(target, nullptr);
    EXPECT_EQ(drawn.GetGeometrySet(face), skin->GetHeadMeshes()[head]->GetGeometrySet());
    // The one bind is to the spine, the pin of the second part's only accessory. The Helmet part
    // has an empty choice, so the number of binds depends on the seed.
    ASSERT_EQ(target.binds.size(), 1u);
    EXPECT_EQ(target.binds[0].second, CalcStringCRC32("spine"));
}

TEST_F(DemoSkinsTest, TheYardMapsARecruitToTheSoldier)
{
    // The table must be loaded before the lookup, since GetSkin is where the recruit's path turns
    // into the soldier's.
    ActorSkin::LoadReplacementTable("maps\\demo\\yard.qew");
    ActorSkin* skin = ActorSkin::GetSkin("models\\actors\\skins\\recruit.def");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetFilePath(), "models\\actors\\skins\\soldier.def");
}

}  // namespace
}  // namespace tvk::test
