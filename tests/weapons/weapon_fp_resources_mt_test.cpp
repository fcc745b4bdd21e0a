// The first-person resources a weapon streams with its load group: the model and the clips'
// descriptor are requested together, counted while missing and handed back together, and the
// first-person view joins their loads under way (in play, where only the loader's thread may
// open files) instead of answering them not loaded.
#include <gtest/gtest.h>

#include <string>

#include "anim/MeshFile.h"
#include "anim/asAnimationDescriptor.h"
#include "files/FileObject.h"
#include "support/AnimFixture.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

ClipDescription StillClip()
{
    ClipDescription clip;
    clip.frame_count = 2;
    clip.nodes = {ConstantNode("root", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
    return clip;
}

class WeaponFPResourcesTest : public ::testing::Test {
protected:
    WeaponFPResourcesTest()
    {
        // One set of files for each weapon: a file handed back is still being unloaded a while.
        for (const char* n : {"0", "1"}) {
            fixture.meshes.Write(std::string("models/gun_fp") + n + ".msh", FigureMesh());
            fixture.WriteClip(std::string("anims/show") + n + ".ani", StillClip());
            fixture.WriteText(std::string("anims/gun") + n + ".def",
                              std::string("#animation\n{\nfile = anims/show") + n + ".ani\ncategories = show\n}\n");
        }
    }
    ~WeaponFPResourcesTest() override { FileObject::SetGameMode(false); }

    // A weapon with its first-person paths (no world model: a model answered is the streamed one).
    static void Name(wsWeapon& weapon, const std::string& n)
    {
        weapon.SetFPMesh(("models\\gun_fp" + n + ".msh").c_str());
        weapon.SetAnimationDescriptor(("anims\\gun" + n + ".def").c_str());
    }

    AnimFixture fixture;
};

TEST_F(WeaponFPResourcesTest, TheViewJoinsTheStreamedLoadsOfTheModelAndClipsInPlay)
{
    FileObject::SetGameMode(true);
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "the group with the loader's thread" : "the group not started");
        wsWeapon weapon;
        const std::string n = started ? "1" : "0";
        Name(weapon, n);
        EXPECT_EQ(weapon.GetNeededResourcesToLoadCount(), 2);
        weapon.LoadFPResources(weapon.GetLoadGroup());
        EXPECT_EQ(weapon.GetNeededResourcesToLoadCount(), 0) << "requested, held while they load";
        EXPECT_EQ(weapon.GetFPMesh(), nullptr) << "not loaded yet";
        if (started) {
            fixture.loader().advanceTime(0.0f);
            ASSERT_GT(fixture.loader().getInFlightCount(), 0);
        }
        MeshFile* mesh = weapon.RequestFPMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->state(), ResourceOwner::State::Loaded);
        EXPECT_EQ(std::string(mesh->GetFileName()), "models\\gun_fp" + n + ".msh");
        EXPECT_EQ(mesh->GetUseCount(), 1) << "the streamed load joined, not a second one";
        SPtrReference<asAnimationDescriptor> clips = weapon.GetAnimationDescriptor();
        ASSERT_FALSE(clips.isNull());
        EXPECT_EQ(clips->state(), ResourceOwner::State::Loaded);
        ASSERT_EQ(clips->GetAnimationCount(), 1);
        EXPECT_EQ(FileObject::GetAlloweThreadID(), 0u) << "the file layer handed back";

        weapon.ReleaseFPResources();
        EXPECT_EQ(weapon.GetNeededResourcesToLoadCount(), 2);
        EXPECT_EQ(weapon.GetFPMesh(), nullptr);
        fixture.settle();
    }
}

TEST_F(WeaponFPResourcesTest, TheLoadGroupIsAFreshTemporaryGroupAndAnItemWithoutPathsStreamsNothing)
{
    wsWeapon weapon;
    const uint32_t first = weapon.GetLoadGroup(), second = weapon.GetLoadGroup();
    EXPECT_NE(first, ResourceLoader::INVALID_GROUP_ID);
    EXPECT_NE(first, second);
    weapon.LoadFPResources(first);
    EXPECT_EQ(weapon.GetNeededResourcesToLoadCount(), 2) << "no paths: nothing requested";
    EXPECT_EQ(weapon.RequestFPMesh(), nullptr);
    EXPECT_TRUE(fixture.settle());
    EXPECT_FALSE(fixture.loader().hasLoadGroup(first)) << "temporary: gone once loaded";
}

}  // namespace
}  // namespace tvk::test
