// The node-animation layer (entries per node, the first wins, subtrees stop together) and the
// pin-position layers (cycles carried into the root, the root matrix, blending by clip weight,
// refused clips).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/MeshContainer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asHybridAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "support/BipedFixture.h"

namespace tvk::test {
namespace {

// The components run x, y, z, w, so the 1 stands last.
const QUAT kLayerIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// Writes small clips through the fixture and hands out instances of them. The instances are bare
// pointers that the tests do not delete: the layer given one takes it over, even when it refuses
// it. The fixture is held by reference and has to outlive this object.
class LayerClips {
public:
    explicit LayerClips(AnimFixture& fixture) : m_fixture(fixture) {}
    // A looping instance of a clip holding each named node at a position.
    asAnimationInstance* Still(const std::vector<std::pair<const char*, VECTOR3>>& nodes, float weight = 1.0f)
    {
        ClipDescription clip;
        for (const auto& [name, at] : nodes) clip.nodes.push_back(ConstantNode(name, at, kLayerIdentity));
        return Make(clip, weight);
    }
    asAnimationInstance* Make(const ClipDescription& clip, float weight = 1.0f)
    {
        // The counter gives each clip a file of its own; clips are loaded by path, and a reused
        // name could bring back an earlier clip.
        const std::string name = "anims/layer" + std::to_string(m_count++) + ".ani";
        m_fixture.WriteClip(name, clip);
        auto* instance = new asAnimationInstance(m_fixture.managers.clips->load(name.c_str(), 1, false), true);
        instance->SetWeight(weight);
        return instance;
    }

private:
    AnimFixture& m_fixture;
    int m_count = 0;
};

// Asks for the relative positions alone, passing null for the arrays it does not need, and returns
// a copy, so the value stays as it was when the pose is updated again.
VECTOR3 RelativeOf(asBaseAnimableObject& pose, int32_t node)
{
    VECTOR3* positions = nullptr;
    pose.GetArrays(nullptr, nullptr, &positions, nullptr, nullptr);
    return positions[node];
}

class NodeLayerTest : public ::testing::Test, protected BipedRig<asNodeAnimationAnimableObject> {
protected:
    // The rig is a base class and therefore complete before the members are made, which is why its
    // fixture can be handed to the clips here.
    NodeLayerTest() : clips(fixture) {}
    VECTOR3 Spine() { return RelativeOf(*pose, biped->GetIndex("spine")); }

    LayerClips clips;
};

TEST_F(NodeLayerTest, TheEarlierEntryOfANodeWinsAndTheWeightBlends)
{
    struct Case {
        float weight;
        float expectedX;  // of the spine's relative position; its rest is x = 0
    };
    // The second entry asks for x = 9 at full weight and must not show in any case. At weight 0.5
    // the first gives 0 + 0.5 x (5 - 0) = 2.5; at weight 0 the spine rests at 0, so even an entry
    // without weight keeps the later one out.
    for (const Case& c : {Case{1.0f, 5.0f}, Case{0.0f, 0.0f}, Case{0.5f, 2.5f}}) {
        SCOPED_TRACE(c.weight);
        // Entries of the previous case would be the earlier ones and win over those added below.
        layer.StopAllNodeAnimations();
        layer.PlayNodeAnimation(clips.Still({{"spine", VECTOR3(5, 0.3f, 0)}}, c.weight), CalcStringCRC32("spine"),
                                false);
        layer.PlayNodeAnimation(clips.Still({{"spine", VECTOR3(9, 0.3f, 0)}}), CalcStringCRC32("spine"), false);
        // A step of zero works out the pose without moving the clips on.
        layer.UpdateAO(0.0f);
        EXPECT_NEAR(Spine().x, c.expectedX, 1e-5f);
    }
    EXPECT_EQ(layer.GetComponent("nodeanimation"), &layer);
}

TEST_F(NodeLayerTest, OneInstanceOnTwoNodesIsHeldOnceAndAMissingNodeFreesTheInstance)
{
    asAnimationInstance* wave = clips.Still({{"head", VECTOR3(0, 0.1f, 0)}, {"arm_r", VECTOR3(0.25f, 0.15f, 0)}});
    const int32_t first = layer.PlayNodeAnimation(wave, CalcStringCRC32("head"), false);
    // The call returns the place of the instance, so the same instance on a second node gives the
    // same number: two entries now point to one instance, which must be freed once.
    EXPECT_EQ(layer.PlayNodeAnimation(wave, CalcStringCRC32("arm_r"), false), first);
    EXPECT_EQ(layer.GetInstanceCount(), 1);
    EXPECT_EQ(layer.GetEntryCount(), 2);
    // With no node to attach to, the layer returns -1 and frees the instance it was given; the
    // caller must not use it afterwards.
    EXPECT_EQ(layer.PlayNodeAnimation(clips.Still({}), CalcStringCRC32("no_such_node"), true), -1);
    EXPECT_EQ(layer.GetInstanceCount(), 1);
    EXPECT_EQ(layer.GetCurrentInstance(), wave);
}

TEST_F(NodeLayerTest, StoppingASubtreePurgesTheInstancesLeftWithoutEntries)
{
    // The flag spreads the entry over the spine and everything below it, although the clip moves
    // only the neck. The head then gets a second entry, from another instance, inside the same
    // subtree.
    layer.PlayNodeAnimation(clips.Still({{"neck", VECTOR3(0, 0.25f, 0)}}), CalcStringCRC32("spine"), true);
    layer.PlayNodeAnimation(clips.Still({{"head", VECTOR3(0, 0.2f, 0)}}), CalcStringCRC32("head"), false);
    asAnimationInstance* legs = clips.Still({{"knee_l", VECTOR3(0, -0.4f, 0)}});
    layer.PlayNodeAnimation(legs, CalcStringCRC32("hip_l"), true);
    EXPECT_EQ(layer.GetInstanceCount(), 3);
    // Stopping goes by node, not by instance: both instances lose their last entry here and are
    // purged, while the legs hang from the hip outside the spine's subtree and keep their four
    // entries.
    layer.StopNodeAnimation(CalcStringCRC32("spine"), true);
    EXPECT_EQ(layer.GetInstanceCount(), 1) << "the head's entry lay in the spine's subtree";
    EXPECT_EQ(layer.GetCurrentInstance(), legs);
    EXPECT_EQ(layer.GetEntryCount(), 4) << "hip, knee, ankle and foot";
    layer.StopNodeAnimation(CalcStringCRC32("no_such_node"), true);
    EXPECT_EQ(layer.GetInstanceCount(), 1);
}

// A pin bone at the root with a body above it; the walk moves the pin one metre forward and turns
// it a quarter to the left per second-long cycle.
MeshFileDescription PinnedMesh()
{
    MeshFileDescription mesh;
    mesh.bones = {Bone("pine_pos", "", VECTOR3(0, 0, 0)), Bone("hips", "pine_pos", VECTOR3(0, 1, 0))};
    return mesh;
}

ClipDescription WalkClip()
{
    ClipDescription clip;
    // Keys at 0 and 30 span 31 frames, both ends counted. The last key is the motion of a whole
    // cycle, which the layer has to carry over when the clip starts again.
    clip.frame_count = 31;
    clip.nodes = {KeyedNode("pine_pos", {0, 30}, {VECTOR3(0, 0, 0), VECTOR3(0, 0, 1)},
                            {kLayerIdentity, Turn(VECTOR3(0, 1, 0), 90)})};
    return clip;
}

class PinLayerTest : public ::testing::Test {
protected:
    PinLayerTest() : clips(fixture) { pinned = fixture.Container("models/pinned.msh", PinnedMesh()); }

    AnimFixture fixture;
    LayerClips clips;
    MeshContainer* pinned = nullptr;
};

TEST_F(PinLayerTest, CyclesCompletedInOneStepEachMoveTheRootByATurnedCycle)
{
    asPinPosAnimableObject layer;
    layer.SetMeshContainer(pinned);
    asAnimationInstance* walk = clips.Make(WalkClip());
    ASSERT_TRUE(layer.SetAnimation(walk));
    EXPECT_NEAR(layer.GetCycleTranslation().z, 1.0f, 1e-5f);
    const float length = walk->GetLength();
    ASSERT_GT(length, 0.0f);
    // Passes the end of the clip three times in a single step and stops a quarter into the fourth
    // cycle. The root pose compared below holds the three whole cycles only.
    layer.UpdateAO(3.25f * length);
    VECTOR3 expected(0, 0, 0);
    QUAT turned = kLayerIdentity;
    for (int i = 0; i < 3; ++i) {
        // Each cycle runs in the direction left by those before it, so the translation is turned
        // first and the rotation added after. One metre along z, one sideways and one back along z
        // add up to one metre along x with z at 0; without the turns it would be three metres
        // along z.
        expected = expected + turned * layer.GetCycleTranslation();
        turned *= layer.GetCycleRotation();
    }
    VECTOR3 root;
    QUAT rootRotation;
    layer.GetPinRootPose(&root, &rootRotation);
    EXPECT_NEAR(root.x, expected.x, 1e-4f);
    EXPECT_NEAR(root.z, expected.z, 1e-4f);
    EXPECT_GT(std::fabs(expected.x), 0.5f) << "the second cycle runs sideways";
}

TEST_F(PinLayerTest, TheRootMatrixSetIsWhereThePinStandsOnceItHasLeftItsStart)
{
    asPinPosAnimableObject layer;
    layer.SetMeshContainer(pinned);
    ASSERT_TRUE(layer.SetAnimation(clips.Make(WalkClip())));
    // Moves the pin away from its start before the matrix is set. At the very start the root and
    // the pin coincide, and a layer that ignored the pin's own offset would pass.
    layer.UpdateAO(0.3f);
    MATRIX4 placed;
    mtMatrixFromAffineParts(placed, VECTOR3(4, 0, -2), Turn(VECTOR3(0, 1, 0), 30));
    layer.SetRootMatrix(placed);
    layer.UpdateAO(0.0f);
    MATRIX4 back;
    ASSERT_TRUE(layer.GetRootMatrix(back));
    // Only the first three columns are compared, which hold the rotation and the position.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.m[r][c], placed.m[r][c], 1e-4f) << r << "," << c;
}

TEST_F(PinLayerTest, EqualWeightsBlendAlikeAndNoWeightKeepsThePreviousPose)
{
    asPinPosBlenderAnimableObject blender;
    blender.SetMeshContainer(pinned);
    const int32_t hips = pinned->GetIndex("hips");
    struct Step {
        float x;
        float expectedX;
    };
    // f = 1, then 1/2, then 1/3: each clip counts a third.
    for (const Step& s : {Step{0, 0}, Step{3, 1.5f}, Step{6, 3}}) {
        blender.InsertNewAnimation(clips.Still({{"hips", VECTOR3(s.x, 1, 0)}}));
        blender.UpdateAO(0.0f);
        EXPECT_NEAR(RelativeOf(blender, hips).x, s.expectedX, 1e-5f);
    }
    // With every weight cut to 0.0005 the hips must still read x = 3, the value of the last step.
    for (int i = 0; i < blender.GetAnimationCount(); ++i) blender.GetAnimation(i)->SetWeight(0.0005f);
    blender.UpdateAO(0.0f);
    EXPECT_NEAR(RelativeOf(blender, hips).x, 3.0f, 1e-5f);
    EXPECT_EQ(blender.GetComponent("pinposblender"), &blender);
}

TEST_F(PinLayerTest, ASkeletonWithoutAPinBoneTakesNoClipAndFreesIt)
{
    MeshContainer* figure = fixture.Figure();
    asPinPosBlenderAnimableObject blender;
    blender.SetMeshContainer(figure);
    blender.InsertNewAnimation(clips.Make(WalkClip()));
    EXPECT_EQ(blender.GetAnimationCount(), 0);
    // An update with no clips at all has to pass as well, since the refused insert leaves the
    // blender empty.
    blender.UpdateAO(0.1f);

    asHybridAnimableObject hybrid;
    hybrid.SetMeshContainer(pinned);
    asAnimationInstance* walk = clips.Make(WalkClip());
    walk->SetPinPos(true);
    hybrid.InsertNewAnimation(walk);
    ASSERT_EQ(hybrid.GetAnimationCount(), 1);
    // Two whole cycles: one metre ahead and, after the quarter turn, one sideways, about 1.41
    // metres from the start.
    hybrid.AdvanceRootMotion(2.0f * walk->GetLength());
    VECTOR3 root(9, 9, 9);
    hybrid.GetRootMotion(&root, nullptr);
    EXPECT_GT(mtLength(root), 0.5f) << "two cycles of root motion";
}

}  // namespace
}  // namespace tvk::test
