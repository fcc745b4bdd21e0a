// The demo data's biped as the build makes it: the mesh tvk-mesh writes from its recipe is the
// tests' biped (bones, dummies, one body per bone); its walk moves "pine_pos" one stride per
// cycle, its tilts lean to their sides and its node clip nods the head; its mixer set-up is the
// builders' text, the mixer fuzz target's seed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "support/BipedFixture.h"
#include "support/PhysicsFixture.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

class BipedDataTest : public ::testing::Test {
protected:
    BipedDataTest() { demo = fixture.DemoMesh("anim/test/biped", "Models/test/biped.msh"); }

    asAnimationInstance* Clip(const char* name)
    {
        const std::string path = std::string("anim\\test\\biped\\") + name + ".ani";
        return new asAnimationInstance(fixture.managers.clips->load(path.c_str(), 1, false), true);
    }
    // The relative pose of `node` once the clip has played `time` seconds on a keyframed owner.
    void PoseAfter(const char* clip, float time, const char* node, VECTOR3& position, QUAT& rotation)
    {
        asKeyframedAnimableObject pose;
        pose.SetMeshContainer(demo);
        pose.InsertNewAnimation(Clip(clip));
        pose.UpdateAO(time);
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        pose.GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
        const int32_t index = demo->GetIndex(node);
        ASSERT_GE(index, 0) << node;
        position = positions[index];
        rotation = rotations[index];
    }

    PhysicsScope physics;  // the bodies are read with the mesh file only while a physics world exists
    AnimFixture fixture;
    MeshContainer* demo = nullptr;
};

TEST_F(BipedDataTest, TheDemoBipedIsTheTestsBipedWithABodyPerBone)
{
    MeshContainer* built = fixture.Container("models/biped.msh", BipedMesh());
    // The demo's has its skin besides the bones and dummies.
    ASSERT_EQ(demo->GetObjectCount(), built->GetObjectCount() + 1);
    for (int32_t i = 0; i < built->GetObjectCount(); ++i) {
        const char* name = built->GetObjectName(i);
        const int32_t j = demo->GetIndex(name);
        ASSERT_GE(j, 0) << name;
        VECTOR3 expected, found;
        QUAT unused;
        built->GetRelPositionAndRotation(i, expected, unused);
        demo->GetRelPositionAndRotation(j, found, unused);
        EXPECT_NEAR(found.x, expected.x, 1e-4f) << name;
        EXPECT_NEAR(found.y, expected.y, 1e-4f) << name;
        EXPECT_NEAR(found.z, expected.z, 1e-4f) << name;
        const int32_t parent = built->GetParentMap()[i];
        const int32_t demoParent = demo->GetParentMap()[j];
        EXPECT_STREQ(demoParent >= 0 ? demo->GetObjectName(demoParent) : "-", parent >= 0 ? built->GetObjectName(parent) : "-")
            << name;
    }
    // Fourteen bones, each with its body, and three dummies.
    EXPECT_EQ(built->GetObjectCount(), 17);
    char account[256];
    demo->GetMesh(0)->Describe(account, sizeof(account));
    EXPECT_NE(std::string(account).find("14 bones, 3 dummies, 14 bodies"), std::string::npos) << account;
}

TEST_F(BipedDataTest, TheWalkCarriesThePinOneStridePerCycle)
{
    asPinPosAnimableObject layer;
    layer.SetMeshContainer(demo);
    ASSERT_TRUE(layer.SetAnimation(Clip("walk")));
    EXPECT_NEAR(layer.GetCycleTranslation().x, 0.0f, 1e-4f);
    EXPECT_NEAR(layer.GetCycleTranslation().z, 0.8f, 1e-3f) << "one stride forward";
    EXPECT_NEAR(layer.GetCycleRotation().w, 1.0f, 1e-4f) << "straight on";
}

TEST_F(BipedDataTest, TheTiltsLeanToTheirSidesAndTheNodeClipNods)
{
    VECTOR3 position;
    QUAT left, right, nod, rest;
    PoseAfter("tilt_left", 0.0f, "pelvis", position, left);
    PoseAfter("tilt_right", 0.0f, "pelvis", position, right);
    // A roll turns about the forward axis, the two clips by opposite angles.
    EXPECT_GT(std::fabs(left.z), 0.05f);
    EXPECT_NEAR(left.z, -right.z, 1e-3f);
    PoseAfter("nod", 5.0f / 30.0f, "head", position, nod);
    PoseAfter("nod", 0.0f, "head", position, rest);
    EXPECT_GT(std::fabs(nod.x), 0.1f) << "the head pitched half-way";
    EXPECT_NEAR(std::fabs(rest.w), 1.0f, 1e-3f);
}

TEST_F(BipedDataTest, TheMixerSetUpIsTheBuildersAndTheFuzzSeed)
{
    const std::vector<uint8_t> data = ReadWholeFile(SourceDir() / "data/anim/test/biped_mixer.xml");
    const std::string text = BipedMixerXml();
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    const std::vector<uint8_t> built = ReadWholeFile(BinaryDir() / "demo_data/anim/test/biped_mixer.xml");
    EXPECT_EQ(built, data) << "the build copies it into the demo data";
    const std::vector<uint8_t> seed = ReadWholeFile(SourceDir() / "fuzz/corpus/anim_mixer/biped_mixer.xml");
    EXPECT_EQ(seed, data);
}

}  // namespace
}  // namespace tvk::test
