// The animable-object chain: poses from blended clips (keyframed, blender, hybrid), delta clips on
// top, relative and absolute transforms, bone rotation, the pose's box, components and bound
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/PoseLineTurns.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asBlenderAnimableObject.h"
#include "anim/asDeltaAnimableObject.h"
#include "anim/asHybridAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "materials/RenderableObjectContainer.h"
#include "objects/TransformObject.h"
#include "support/AnimFixture.h"

namespace tvk::test {
namespace {

// No rotation; the w component comes last.
const QUAT kChainIdentity(0.0f, 0.0f, 0.0f, 1.0f);

void ExpectPoseNear(const VECTOR3& a, const VECTOR3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectPoseNear(const QUAT& a, const QUAT& b, float tolerance = 1e-4f)
{
    // q and -q are the same rotation, so the expected one is flipped when the dot product is
    // negative. Without this a correct result could fail by its sign alone.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

// A clip holding the right arm still at a position and rotation.
ClipDescription StillArmClip(const VECTOR3& position, const QUAT& rotation)
{
    // The clip has a track for the arm alone, so what other nodes show tells how a pose fills in
    // nodes that a clip lacks.
    ClipDescription clip;
    clip.nodes = {ConstantNode("arm_r", position, rotation)};
    return clip;
}

class ChainTest : public ::testing::Test {
protected:
    ChainTest()
    {
        // Node indexes are looked up by name once; they stay good for the test because its poses
        // share this container.
        figure = fixture.Figure();
        arm = figure->GetIndex("arm_r");
        spine = figure->GetIndex("spine");
        head = figure->GetIndex("head");
    }
    asAnimationInstance* Play(const char* name, const ClipDescription& clip, float weight)
    {
        // The clip is written before the manager loads it by the same name. The caller passes the
        // returned instance on to a pose, and the tests delete none of them.
        fixture.WriteClip(name, clip);
        auto* instance = new asAnimationInstance(fixture.managers.clips->load(name, 1, false), true);
        instance->SetWeight(weight);
        return instance;
    }
    template <class T>
    std::unique_ptr<T> Pose()
    {
        auto pose = std::make_unique<T>();
        // The container comes first: it supplies the nodes, parents and rest parts that the pose
        // is computed from.
        pose->SetMeshContainer(figure);
        return pose;
    }
    static VECTOR3 Relative(asBaseAnimableObject& pose, int32_t node)
    {
        VECTOR3* positions = nullptr;
        // The arrays point into the pose's own storage; returning one element by value gives a
        // copy that later updates leave alone.
        pose.GetArrays(nullptr, nullptr, &positions, nullptr, nullptr);
        return positions[node];
    }
    static QUAT RelativeRotation(asBaseAnimableObject& pose, int32_t node)
    {
        QUAT* rotations = nullptr;
        pose.GetArrays(nullptr, nullptr, nullptr, &rotations, nullptr);
        return rotations[node];
    }
    VECTOR3 Rest(int32_t node)
    {
        VECTOR3 p;
        QUAT q;
        // Gives the position relative to the parent, to be compared with Relative() and not with
        // GetAffineParts, which answers with absolute parts.
        figure->GetRelPositionAndRotation(node, p, q);
        return p;
    }

    AnimFixture fixture;
    MeshContainer* figure = nullptr;
    int32_t arm = -1, spine = -1, head = -1;
};

TEST_F(ChainTest, TwoEqualWeightsMeetHalfWayAndATinyWeightCountsForNothing)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    // Weights 1 and 1 put the arm midway between (0, 0, 0) and (2, 4, 0), at (1, 2, 0), and turn
    // it half of 90 degrees.
    pose->InsertNewAnimation(Play("anims/a.ani", StillArmClip(VECTOR3(0, 0, 0), kChainIdentity), 1.0f));
    pose->InsertNewAnimation(Play("anims/b.ani", StillArmClip(VECTOR3(2, 4, 0), Turn(VECTOR3(0, 0, 1), 90)), 1.0f));
    pose->UpdateAO(0.0f);
    ExpectPoseNear(Relative(*pose, arm), VECTOR3(1, 2, 0));
    ExpectPoseNear(RelativeRotation(*pose, arm), Turn(VECTOR3(0, 0, 1), 45), 2e-4f);
    // A node no clip has keeps its rest pose.
    ExpectPoseNear(Relative(*pose, head), Rest(head));

    // Index 1 is the older clip, since new ones go to the front. Were 0.0005 still blended in, x
    // would come out near 1.999, far outside the tolerance of 1e-5.
    pose->GetAnimation(1)->SetWeight(0.0005f);
    pose->UpdateAO(0.0f);
    ExpectPoseNear(Relative(*pose, arm), VECTOR3(2, 4, 0));
    // The name was given with a forward slash, but its CRC is that of the backslash form.
    EXPECT_EQ(pose->GetAnimation(0)->GetClip()->GetFileNameCRC(), NodeId("anims\\b.ani")) << "the newest is first";
}

TEST_F(ChainTest, WithoutWeightEveryNodeShowsItsRestPose)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    pose->UpdateAO(0.0f);
    ExpectPoseNear(Relative(*pose, arm), Rest(arm));
    // A clip that is present with weight 0 must not pull the arm towards (5, 5, 5); the pose falls
    // back to the rest just as with no clip.
    pose->InsertNewAnimation(Play("anims/a.ani", StillArmClip(VECTOR3(5, 5, 5), kChainIdentity), 0.0f));
    pose->UpdateAO(0.0f);
    ExpectPoseNear(Relative(*pose, arm), Rest(arm));
    // The absolute parts follow the parents: the arm's rest sits 0.25 right of the spine.
    VECTOR3 armAt, spineAt;
    ASSERT_TRUE(pose->GetAffineParts(NodeId("arm_r"), &armAt, nullptr));
    ASSERT_TRUE(pose->GetAffineParts(NodeId("spine"), &spineAt, nullptr));
    // The parent's position plus the arm's offset: (0, 1.2, 0) + (0.25, 0.25, 0).
    ExpectPoseNear(armAt, VECTOR3(0.25f, 1.45f, 0.0f));
    ExpectPoseNear(spineAt, VECTOR3(0.0f, 1.2f, 0.0f));
    // An unknown node is refused with false.
    EXPECT_FALSE(pose->GetAffineParts(NodeId("tail"), &armAt, nullptr));
}

TEST_F(ChainTest, TheRootTransformMovesTheRootNodes)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    MATRIX4 root;
    mtMatrixFromAffineParts(root, VECTOR3(10, 0, 0), Turn(VECTOR3(0, 1, 0), 90));
    ASSERT_TRUE(pose->SetRootMatrix(root));
    pose->UpdateAO(0.0f);
    VECTOR3 hand;
    ASSERT_TRUE(pose->GetAffineParts(NodeId("arm_r"), &hand, nullptr));
    // Turned a quarter about y (row vectors: x goes to -z), then moved 10 along x.
    ExpectPoseNear(hand, VECTOR3(10.0f, 1.45f, -0.25f));
    MATRIX4 back;
    ASSERT_TRUE(pose->GetRootMatrix(back));
    // With row vectors the translation stands in the fourth row, so m[3][0] is x.
    EXPECT_NEAR(back.m[3][0], 10.0f, 1e-6f);
    // The root bone rests on the y axis at 0.9, so the quarter turn does not shift it and only the
    // 10 along x shows.
    ExpectPoseNear(pose->GetTopBonePos(), VECTOR3(10.0f, 0.9f, 0.0f));
}

// The pose keeps the root's rotation from the last conversion while the matrix turns no other way:
// a change of any element the conversion reads (the rotation part, m[3][3]) is converted again, and
// the rotation read back is always the conversion of the matrix last given.
TEST_F(ChainTest, ARootMatrixChangedInAnyRotationElementIsConvertedAgain)
{
    struct Element {
        int row, column;
    };
    // The nine rotation elements and m[3][3]. They are changed one at a time, so a comparison that
    // left one out would fail for that element.
    const Element elements[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 3}};
    auto keyframed = Pose<asKeyframedAnimableObject>();
    asBlenderAnimableObject blender;
    // Both kinds of root keeper go through the same checks. The blender has no container or
    // children, so keeping a root needs neither.
    for (asAbstractAnimableObject* pose : {static_cast<asAbstractAnimableObject*>(keyframed.get()),
                                           static_cast<asAbstractAnimableObject*>(&blender)}) {
        MATRIX4 turned;
        mtMatrixFromAffineParts(turned, VECTOR3(1, 0, 0), Turn(VECTOR3(0, 1, 0), 90));
        // A matrix with one element changed is no longer a pure rotation, so the pose is not
        // expected to return it as given. The expected value is built the same way, matrix to
        // quaternion and back, which lets the result be compared byte for byte.
        const auto expectRotationOf = [&](const MATRIX4& given, const char* what) {
            QUAT wanted;
            mtMatrixToQuat(given, wanted);
            MATRIX4 expected, back;
            mtMatrixFromAffineParts(expected, given.GetTranslation(), wanted);
            ASSERT_TRUE(pose->GetRootMatrix(back));
            EXPECT_EQ(std::memcmp(&back, &expected, sizeof(back)), 0) << what;
        };
        ASSERT_TRUE(pose->SetRootMatrix(turned));
        expectRotationOf(turned, "the first root");
        // Only the translation changes here: the rotation kept from before is still right, but the
        // new position has to come through.
        turned.SetTranslation(VECTOR3(2, 0, 3));
        ASSERT_TRUE(pose->SetRootMatrix(turned));
        expectRotationOf(turned, "moved, not turned");
        for (const Element& element : elements) {
            MATRIX4 changed = turned;
            changed.m[element.row][element.column] += 0.25f;
            ASSERT_TRUE(pose->SetRootMatrix(changed));
            expectRotationOf(changed, "element changed");
            // Going back to the first matrix tests the change in the other direction too, and
            // makes the next element the sole difference again.
            ASSERT_TRUE(pose->SetRootMatrix(turned));
            expectRotationOf(turned, "element back");
        }
    }
}

// A mixer that takes a chain built by hand.
class HandChainMixer : public asAnimationMixer {
public:
    using asAnimationMixer::SetChain;
};

VECTOR3 RootTranslation(asAbstractAnimableObject& pose)
{
    // Starts from the identity, so a pose that gives no root reads as (0, 0, 0).
    MATRIX4 root = MATRIX4::IdentityMatrix;
    pose.GetRootMatrix(root);
    return root.GetTranslation();
}

// The mixer finds the chain member that keeps the root once and sends each root straight to it: a
// layer given another source, or another chain, takes the next root where it now goes.
TEST_F(ChainTest, TheMixersRootReachesThePoseUnderItsLayersAndFollowsTheChain)
{
    // Two delta layers stand over the first pose. The second pose stays with its unique_ptr and is
    // lent to the inner layer for a while; the third belongs to the other chain.
    auto* first = Pose<asKeyframedAnimableObject>().release();
    auto* inner = new asDeltaAnimableObject(first);
    auto* outer = new asDeltaAnimableObject(inner);
    auto second = Pose<asKeyframedAnimableObject>();
    auto* third = Pose<asKeyframedAnimableObject>().release();
    auto other = std::make_unique<asDeltaAnimableObject>(third);
    HandChainMixer mixer;
    mixer.SetChain(outer);
    MATRIX4 root;
    mtMatrixFromAffineParts(root, VECTOR3(1, 0, 0), Turn(VECTOR3(0, 1, 0), 90));
    mixer.SetRootMatrix(root);
    ExpectPoseNear(RootTranslation(*first), VECTOR3(1, 0, 0));
    MATRIX4 back;
    ASSERT_TRUE(first->GetRootMatrix(back));
    // One rotation element is compared as well, so the whole matrix has to arrive and not just its
    // translation.
    EXPECT_NEAR(back.m[2][0], root.m[2][0], 1e-6f);

    // The source changes deep in the chain without the mixer being told. The next root must reach
    // the second pose, while the first keeps (1, 0, 0).
    inner->SetSourceAnimableObject(second.get());
    root.SetTranslation(VECTOR3(2, 0, 0));
    mixer.SetRootMatrix(root);
    ExpectPoseNear(RootTranslation(*second), VECTOR3(2, 0, 0));
    ExpectPoseNear(RootTranslation(*first), VECTOR3(1, 0, 0));

    // With no source under the inner layer nothing takes the root, so 3 goes nowhere and the
    // second pose stays at 2. This also ends the loan of the second pose, which its unique_ptr
    // frees.
    inner->SetSourceAnimableObject(nullptr);
    EXPECT_EQ(outer->GetRootTaker(), nullptr);
    root.SetTranslation(VECTOR3(3, 0, 0));
    mixer.SetRootMatrix(root);
    ExpectPoseNear(RootTranslation(*second), VECTOR3(2, 0, 0));
    inner->SetSourceAnimableObject(first);
    // The same root is sent again. A mixer that skipped it as unchanged would leave the first pose
    // at 1, because the earlier send reached nothing.
    mixer.SetRootMatrix(root);
    ExpectPoseNear(RootTranslation(*first), VECTOR3(3, 0, 0));

    // The other chain was made before the first root: only its place tells it apart.
    mixer.SetChain(other.get());
    root.SetTranslation(VECTOR3(4, 0, 0));
    mixer.SetRootMatrix(root);
    ExpectPoseNear(RootTranslation(*third), VECTOR3(4, 0, 0));
    ExpectPoseNear(RootTranslation(*first), VECTOR3(3, 0, 0));
    // Puts the first chain back, so that the mixer does not end the test holding the chain that
    // the unique_ptr owns.
    mixer.SetChain(outer);
}

// A node a delta clip lacks takes the identity (no change), where a keyframed blend takes the rest.
TEST_F(ChainTest, DeltaClipsAddToThePoseAndLeaveNodesTheyLackAlone)
{
    // The test never deletes this pose: it is handed to the delta layer as its source.
    auto* base = new asKeyframedAnimableObject();
    base->SetMeshContainer(figure);
    base->InsertNewAnimation(Play("anims/base.ani", StillArmClip(VECTOR3(0.25f, 0.25f, 0), kChainIdentity), 1.0f));
    asDeltaAnimableObject delta(base);
    ClipDescription nod;
    nod.frame_count = 2;
    nod.nodes = {KeyedNode("arm_r", {0, 1}, {VECTOR3(0, 0, 0), VECTOR3(0, 1, 0)}, {kChainIdentity, Turn(VECTOR3(0, 0, 1), 60)})};
    fixture.WriteClip("anims/nod.ani", nod);
    auto* instance = new asAnimationInstance(fixture.managers.clips->load("anims/nod.ani", 1, true), false);
    // One thirtieth of a second is frame 1, the clip's last key, where the arm's change is (0, 1,
    // 0) and 60 degrees.
    instance->SetTimePos(1.0f / 30.0f);
    delta.InsertDeltaAnimation(instance);
    MATRIX4 root;
    mtMatrixFromAffineParts(root, VECTOR3(0, 0, 0), Turn(VECTOR3(0, 1, 0), 90));
    // The root goes in through the delta layer. The relative parts checked below must show no
    // trace of its quarter turn, which belongs to the absolute parts.
    delta.SetRootMatrix(root);
    delta.UpdateAO(0.0f);
    // The base clip's position plus the delta's: 0.25 + 1 = 1.25 in y.
    ExpectPoseNear(Relative(*base, arm), VECTOR3(0.25f, 1.25f, 0));
    ExpectPoseNear(RelativeRotation(*base, arm), Turn(VECTOR3(0, 0, 1), 60), 3e-4f);
    ExpectPoseNear(RelativeRotation(*base, head), kChainIdentity);
    ExpectPoseNear(Relative(*base, head), Rest(head));
    // A name that the layer does not answer itself is passed on to its source; one that neither
    // knows gives null.
    EXPECT_EQ(delta.GetComponent("base"), base);
    EXPECT_EQ(delta.GetComponent("deltaanimation"), &delta);
    EXPECT_EQ(delta.GetComponent("Combined"), &delta);
    EXPECT_EQ(delta.GetComponent("BlenderAim"), nullptr);
    // The one clip counted is the base's; the delta clip inserted above is not in this number.
    EXPECT_EQ(delta.GetAnimationCount(), 1) << "clip calls reach the source";
}

TEST_F(ChainTest, TheBlenderMixesItsChildrenByWeight)
{
    asBlenderAnimableObject blender;
    blender.SetMeshContainer(figure);
    for (const VECTOR3& p : {VECTOR3(0, 0, 0), VECTOR3(4, 0, 0)}) {
        auto* child = new asKeyframedAnimableObject();
        // The child gets the blender's container before it is added, because AddAnimable refuses
        // one whose container differs.
        child->SetMeshContainer(figure);
        const std::string name = "anims/child" + std::to_string(int(p.x)) + ".ani";
        child->InsertNewAnimation(Play(name.c_str(), StillArmClip(p, kChainIdentity), 1.0f));
        blender.AddAnimable(child);
    }
    auto* stranger = new asKeyframedAnimableObject();
    blender.AddAnimable(stranger);
    EXPECT_EQ(blender.GetAnimableCount(), 2) << "a child of another container is refused";
    // A refused child stays with the caller, who has to delete it; the two accepted ones are not
    // deleted here.
    delete stranger;
    // The first child keeps its starting weight of 1, so x is (1 * 0 + 3 * 4) / 4 = 3.
    blender.SetAnimableWeight(1, 3.0f);
    blender.UpdateAO(0.0f);
    ExpectPoseNear(Relative(blender, arm), VECTOR3(3, 0, 0));
    EXPECT_EQ(blender.GetComponent("Keyframed"), blender.GetAnimable(0)) << "the first child answers";
    // Counts the first child's clips, not the two that the children have together.
    EXPECT_EQ(blender.GetAnimationCount(), 1);
    // With a total weight of 0 there is nothing to divide by, and the blender leaves its pose as
    // it was. A keyframed pose goes back to rest in that case.
    blender.SetAnimableWeight(0, 0.0f);
    blender.SetAnimableWeight(1, 0.0f);
    blender.UpdateAO(0.0f);
    // No weight keeps the last pose.
    ExpectPoseNear(Relative(blender, arm), VECTOR3(3, 0, 0));
}

TEST_F(ChainTest, TheHybridKeepsAChildPerClipTheNewestFirst)
{
    auto hybrid = Pose<asHybridAnimableObject>();
    asAnimationInstance* old = Play("anims/old.ani", StillArmClip(VECTOR3(0, 0, 0), kChainIdentity), 1.0f);
    hybrid->InsertNewAnimation(old);
    asAnimationInstance* newer = Play("anims/new.ani", StillArmClip(VECTOR3(2, 0, 0), kChainIdentity), 1.0f);
    hybrid->InsertNewAnimation(newer);
    EXPECT_EQ(hybrid->GetAnimationCount(), 2);
    EXPECT_EQ(hybrid->GetAnimation(0), newer);
    EXPECT_EQ(hybrid->GetAnimation(1), old);
    hybrid->UpdateAO(0.0f);
    // Equal weights: (0 + 2) / 2 = 1.
    ExpectPoseNear(Relative(*hybrid, arm), VECTOR3(1, 0, 0));
    // A pinned clip needs "pine_pos", which this figure lacks: it is not taken (and is freed).
    asAnimationInstance* pinned = Play("anims/pinned.ani", StillArmClip(VECTOR3(9, 9, 9), kChainIdentity), 1.0f);
    pinned->SetPinPos(true);
    hybrid->InsertNewAnimation(pinned);
    EXPECT_EQ(hybrid->GetAnimationCount(), 2);
    // Index 0 is the newest clip; removing it moves the older one to the front.
    hybrid->RemoveAnimation(0);
    EXPECT_EQ(hybrid->GetAnimation(0), old);
    EXPECT_EQ(hybrid->GetComponent("HYBRID"), hybrid.get());
}

TEST_F(ChainTest, RotatingABoneOnlyKeepsItsChildrenFacingAsBefore)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    pose->UpdateAO(0.0f);
    QUAT* absolute = nullptr;
    // The pointer leads into the pose's storage, so the reads below see each new result without
    // fetching the array again.
    pose->GetArrays(nullptr, &absolute, nullptr, nullptr, nullptr);
    const QUAT headBefore = absolute[head], armBefore = absolute[arm];
    // Turns the spine by 0.7 and its children back by as much, so the spine's absolute rotation
    // changes while head and arm face as before.
    pose->RotateBoneOnly(spine, VECTOR3(0, 0, 1), 0.7f);
    pose->ComputeAbsFromRel(false);
    // Turn takes degrees and RotateBoneOnly radians, hence the conversion: 0.7 is about 40.1
    // degrees.
    ExpectPoseNear(absolute[spine], Turn(VECTOR3(0, 0, 1), 0.7f * 180.0f / 3.14159265f));
    ExpectPoseNear(absolute[head], headBefore);
    ExpectPoseNear(absolute[arm], armBefore);
    // RotateBone alone turns the children with it.
    pose->RotateBone(spine, VECTOR3(0, 0, 1), 0.3f);
    pose->ComputeAbsFromRel(false);
    ExpectPoseNear(absolute[head], Turn(VECTOR3(0, 0, 1), 0.3f * 180.0f / 3.14159265f));
    // Relative from absolute gives the same relative parts back.
    QUAT* relative = nullptr;
    pose->GetArrays(nullptr, nullptr, nullptr, &relative, nullptr);
    const QUAT spineRelative = relative[spine];
    // The absolute parts were just made from the relative ones, so converting back must give the
    // same rotation, here to a tolerance.
    pose->ComputeRelFromAbs(true);
    ExpectPoseNear(relative[spine], spineRelative);
}

// Compares the bytes, so there is no tolerance at all: even 0 and -0 count as different.
template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The relative parts of a node from its and its parent's absolute parts, by the matrix functions:
// the affine parts of M(own) x inverse(M(parent)), the rotation normalised.
void MatrixRelative(const VECTOR3& position, const QUAT& rotation, const VECTOR3& parentPosition,
                    const QUAT& parentRotation, VECTOR3& outPosition, QUAT& outRotation)
{
    // With row vectors the node's own matrix comes first and the parent's inverse second. For the
    // resting arm this is (0.25, 1.45, 0) seen from a spine at (0, 1.2, 0), which gives (0.25,
    // 0.25, 0).
    MATRIX4 own, above, inverse, relative;
    mtMatrixFromAffineParts(own, position, rotation);
    mtMatrixFromAffineParts(above, parentPosition, parentRotation);
    mtInverseRT(above, inverse);
    mtMultiplyRT(own, inverse, relative);
    mtAffinePartsFromMatrix(relative, outPosition, outRotation);
    outRotation.Normalize();
}

// The pose's conversions give the matrix functions' results bit for bit, and the relative parts
// follow every change of what they are made from, however little the rest of the pose changed.
TEST_F(ChainTest, RelativeAndAbsolutePartsAreTheMatrixProductsOfTheirInputs)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    MATRIX4 root;
    mtMatrixFromAffineParts(root, VECTOR3(1.5f, 0.25f, -2.0f), Turn(VECTOR3(0, 1, 0), 35));
    pose->SetRootMatrix(root);
    pose->UpdateAO(0.0f);
    // Turns about a slanted axis and on two levels give uneven numbers, in which a different order
    // of operations shows in the last bits.
    pose->RotateBone(spine, Normalize(VECTOR3(1, 0, 1)), 0.4f);
    pose->RotateBone(arm, VECTOR3(0, 0, 1), -0.8f);
    pose->ComputeAbsFromRel(false);
    VECTOR3 *absolute = nullptr, *relative = nullptr;
    QUAT *absoluteRotations = nullptr, *relativeRotations = nullptr;
    uint8_t* computed = nullptr;
    pose->GetArrays(&absolute, &absoluteRotations, &relative, &relativeRotations, &computed);
    const int32_t* parents = figure->GetParentMap();
    const int32_t nodes = pose->GetNodeCountOfPose();
    // Parents come before their children in this figure.
    for (int32_t i = 0; i < nodes; ++i) {
        const int32_t p = parents[i];
        // A node without a parent gets its absolute parts from the root transform, which this loop
        // does not check.
        if (p < 0) continue;
        MATRIX4 turn;
        mtQuatToMatrix(absoluteRotations[p], turn);
        VECTOR3 offset;
        mtTransform3(turn, relative[i], offset);
        QUAT rotation;
        // The node's own rotation comes first and the parent's second; swapping them gives another
        // rotation as soon as the two axes differ.
        mtQuatMultiply(rotation, relativeRotations[i], absoluteRotations[p]);
        EXPECT_TRUE(SameBits(absolute[i], absolute[p] + offset)) << "absolute position of node " << i;
        EXPECT_TRUE(SameBits(absoluteRotations[i], rotation)) << "absolute rotation of node " << i;
    }
    auto expectRelativeOfAbsolute = [&](const char* what) {
        for (int32_t i = 0; i < nodes; ++i) {
            // A node without a parent is expected to take its absolute parts as its relative ones,
            // root transform included.
            VECTOR3 position = absolute[i];
            QUAT rotation = absoluteRotations[i];
            if (parents[i] >= 0)
                MatrixRelative(absolute[i], absoluteRotations[i], absolute[parents[i]], absoluteRotations[parents[i]],
                               position, rotation);
            EXPECT_TRUE(SameBits(relative[i], position)) << what << ": relative position of node " << i;
            EXPECT_TRUE(SameBits(relativeRotations[i], rotation)) << what << ": relative rotation of node " << i;
        }
    };
    pose->ComputeRelFromAbs(true);
    expectRelativeOfAbsolute("first");
    // The tip hangs from the arm, so the cases can change the node itself or its parent.
    const int32_t tip = figure->GetIndex("hand_tip");
    // The edits write straight into the pose's arrays without telling it, and each case builds on
    // the one before. The conversion therefore has to notice by itself a changed own part, a
    // changed parent part, or a result that was overwritten while its inputs stayed the same.
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"unchanged", [] {}},
        {"a node moved", [&] { absolute[tip].x += 0.25f; }},
        {"a node turned", [&] { absoluteRotations[tip] = Turn(VECTOR3(0, 1, 0), 20); }},
        {"its parent moved", [&] { absolute[arm].y -= 0.125f; }},
        {"its parent turned", [&] { absoluteRotations[arm] = Turn(VECTOR3(1, 0, 0), 15); }},
        {"the whole pose moved", [&] {
             for (int32_t i = 0; i < nodes; ++i) absolute[i] = absolute[i] + VECTOR3(0.0f, 0.1f, 0.0f);
         }},
        {"its relative parts written over", [&] {
             relative[tip] = VECTOR3(9, 9, 9);
             relativeRotations[tip] = QUAT(0, 0, 0, 1);
         }},
        {"only the relative position written over", [&] { relative[head] = VECTOR3(0, 0, 0); }},
        {"only the relative rotation written over", [&] { relativeRotations[head] = Turn(VECTOR3(0, 0, 1), 90); }},
    };
    for (const auto& c : cases) {
        c.edit();
        // Asks for all nodes, whatever their flags say, so the result must be right even where a
        // conversion could be left out.
        pose->ComputeRelFromAbs(true);
        expectRelativeOfAbsolute(c.what);
    }
    // Without all nodes only those whose flag is clear are made again.
    std::fill(computed, computed + nodes, uint8_t(1));
    const VECTOR3 kept = relative[tip];
    // Moves the absolute position while the flag is still set: the old relative position must
    // stay, which shows that the flag alone decides here.
    absolute[tip].z += 1.0f;
    pose->ComputeRelFromAbs(false);
    EXPECT_TRUE(SameBits(relative[tip], kept));
    // With the tip's flag cleared its relative parts catch up with the move. The check runs over
    // all nodes, and the others are still in step.
    computed[tip] = 0;
    pose->ComputeRelFromAbs(false);
    expectRelativeOfAbsolute("flag cleared");
}

// Turns of a root, spine and head line: which nodes turn, about what and by how much.
struct LineTurnCase {
    const char* what;
    // Runs parallel to the line root, spine, head: 1 turns the node, while 0 leaves its own
    // rotation and lets it be carried by the nodes above.
    uint8_t turned[3];
    VECTOR3 axis;
    // In radians, for the first round; the tests multiply it by 1, 2 and 3.
    float angle;
};
const LineTurnCase kLineTurnCases[] = {
    {"every node", {1, 1, 1}, VECTOR3(0.3f, 1.0f, -0.2f), 0.7f},
    {"the top and the end", {1, 0, 1}, VECTOR3(1.0f, 0.1f, 0.4f), -0.35f},
    {"the top alone", {1, 0, 0}, VECTOR3(0.0f, 0.0f, 1.0f), 1.9f},
    {"a tiny turn", {1, 1, 0}, VECTOR3(0.5f, 0.5f, 0.0f), 3e-4f},
};

// Turning a line of nodes in one go gives the pose that turning them one at a time and computing
// the line after each turn gives, bit for bit, every node; a list that is not a parent line turns
// nothing.
TEST_F(ChainTest, TurningALineOfNodesAtOnceGivesTheTurnsOneAtATimeBitForBit)
{
    const int32_t root = figure->GetIndex("root");
    // Each entry is the parent of the next, which is what TurnPath asks of its list.
    const int32_t line[3] = {root, spine, head};
    const auto& cases = kLineTurnCases;
    for (const LineTurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto byLine = Pose<asKeyframedAnimableObject>();
        auto oneByOne = Pose<asKeyframedAnimableObject>();
        // Both poses get the same start: a moved and turned root and a bent spine, so that neither
        // the line nor its parent space is aligned with the axes.
        for (auto* pose : {byLine.get(), oneByOne.get()}) {
            MATRIX4 placed;
            mtMatrixFromAffineParts(placed, VECTOR3(0.5f, 0.1f, -1.0f), Turn(VECTOR3(0, 1, 0), 25));
            pose->SetRootMatrix(placed);
            pose->UpdateAO(0.0f);
            pose->RotateBone(spine, Normalize(VECTOR3(1, 0, 1)), 0.4f);
            pose->ComputeAbsFromRel(false);
        }
        // Brings the root's absolute parts up to date and then marks it out of date. The other way
        // round, the computation would undo the mark.
        byLine->ComputeAbsAP(root);
        byLine->InvalidateNode(root);
        for (int repeat = 0; repeat < 3; ++repeat) {
            // The quaternion is made once and given to both poses, so a difference can come only
            // from how it is applied. For the first case the angles are 0.7, 1.4 and 2.1.
            const QUAT turn = asBaseAnimableObject::TurnOf(c.axis, c.angle * float(repeat + 1));
            byLine->TurnPath(line, c.turned, 3, turn);
            oneByOne->ComputeAbsAP(root);
            for (int32_t i = 0; i < 3; ++i) {
                if (c.turned[i]) oneByOne->RotateBone(line[i], turn);
                // After this turn the next node and the node itself are computed at once, so the
                // following turn works from current absolute parts. At the last node the index is
                // held at 2, and the same node is computed twice.
                oneByOne->ComputeAbsAP(line[std::min(i + 1, 2)]);
                oneByOne->ComputeAbsAP(line[i]);
            }
        }
        // Brings the nodes beside the line, such as the arm under the spine, up to date before the
        // poses are compared.
        byLine->ComputeAbsFromRel(false);
        oneByOne->ComputeAbsFromRel(false);
        VECTOR3 *positions[2] = {}, *relatives[2] = {};
        QUAT *rotations[2] = {}, *relativeRotations[2] = {};
        byLine->GetArrays(&positions[0], &rotations[0], &relatives[0], &relativeRotations[0], nullptr);
        oneByOne->GetArrays(&positions[1], &rotations[1], &relatives[1], &relativeRotations[1], nullptr);
        // Runs over the whole pose, so nodes that merely hang from the line are compared as well.
        for (int32_t n = 0; n < byLine->GetNodeCountOfPose(); ++n) {
            EXPECT_TRUE(SameBits(positions[0][n], positions[1][n])) << "node " << n;
            EXPECT_TRUE(SameBits(rotations[0][n], rotations[1][n])) << "node " << n;
            EXPECT_TRUE(SameBits(relatives[0][n], relatives[1][n])) << "node " << n;
            EXPECT_TRUE(SameBits(relativeRotations[0][n], relativeRotations[1][n])) << "node " << n;
        }
    }

    auto pose = Pose<asKeyframedAnimableObject>();
    pose->UpdateAO(0.0f);
    QUAT* relativeRotations = nullptr;
    pose->GetArrays(nullptr, nullptr, nullptr, &relativeRotations, nullptr);
    const QUAT before[2] = {relativeRotations[root], relativeRotations[head]};
    // The head's parent is the spine, so root and head are not neighbours in the tree; the call
    // must leave both relative rotations as they were.
    const int32_t notALine[2] = {root, head};
    const uint8_t both[2] = {1, 1};
    pose->TurnPath(notALine, both, 2, asBaseAnimableObject::TurnOf(VECTOR3(0, 1, 0), 0.5f));
    EXPECT_TRUE(SameBits(relativeRotations[root], before[0]));
    EXPECT_TRUE(SameBits(relativeRotations[head], before[1]));
}

// A line turned in working copies and written back once gives the pose that turning its nodes one
// at a time gives, to rounding, between the turns and at the end; at the end every line node's
// absolute parts are those its relative ones convert to, bit for bit. A list that is not a parent
// line is not taken up.
TEST_F(ChainTest, ALineTurnedInWorkingCopiesGivesTheTurnsOneAtATimeToRounding)
{
    const int32_t root = figure->GetIndex("root");
    const int32_t line[3] = {root, spine, head};
    const auto& cases = kLineTurnCases;
    // An absolute bound on each component, not one relative to its size.
    constexpr float kRounding = 2e-6f;
    auto near = [&](const VECTOR3& a, const VECTOR3& b) {
        return std::fabs(a.x - b.x) <= kRounding && std::fabs(a.y - b.y) <= kRounding && std::fabs(a.z - b.z) <= kRounding;
    };
    // Compares component by component without flipping signs, so here -q does not pass for q.
    auto nearQuat = [&](const QUAT& a, const QUAT& b) {
        return std::fabs(a.x - b.x) <= kRounding && std::fabs(a.y - b.y) <= kRounding &&
               std::fabs(a.z - b.z) <= kRounding && std::fabs(a.w - b.w) <= kRounding;
    };
    for (const LineTurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto byCopies = Pose<asKeyframedAnimableObject>();
        auto oneByOne = Pose<asKeyframedAnimableObject>();
        for (auto* pose : {byCopies.get(), oneByOne.get()}) {
            MATRIX4 placed;
            mtMatrixFromAffineParts(placed, VECTOR3(0.5f, 0.1f, -1.0f), Turn(VECTOR3(0, 1, 0), 25));
            pose->SetRootMatrix(placed);
            pose->UpdateAO(0.0f);
            pose->RotateBone(spine, Normalize(VECTOR3(1, 0, 1)), 0.4f);
            pose->ComputeAbsFromRel(false);
        }
        tvk::PoseLineTurns turns;
        // The order matters: Start refuses a line whose root is out of date, so the root is
        // computed first and marked out of date only after the line is taken up.
        byCopies->ComputeAbsAP(root);
        ASSERT_TRUE(turns.Start(*byCopies, line, c.turned, 3));
        byCopies->InvalidateNode(root);
        VECTOR3* expected = nullptr;
        // Points into the other pose's storage, so it shows the new positions after every round of
        // single turns.
        oneByOne->GetArrays(&expected, nullptr, nullptr, nullptr, nullptr);
        for (int repeat = 0; repeat < 3; ++repeat) {
            const QUAT turn = asBaseAnimableObject::TurnOf(c.axis, c.angle * float(repeat + 1));
            // Turns the working copies; the pose itself gets the result at Finish, once for the
            // three rounds.
            turns.Turn(turn);
            oneByOne->ComputeAbsAP(root);
            for (int32_t i = 0; i < 3; ++i) {
                if (c.turned[i]) oneByOne->RotateBone(line[i], turn);
                oneByOne->ComputeAbsAP(line[std::min(i + 1, 2)]);
                oneByOne->ComputeAbsAP(line[i]);
            }
            // Position takes a place in the line, 0 to 2, while the pose's array is indexed by
            // node, hence line[i].
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_TRUE(near(turns.Position(i), expected[line[i]])) << "turn " << repeat << ", line node " << i;
        }
        // Has to come before the pose is converted and read, because until then the turns are in
        // the copies.
        turns.Finish();
        byCopies->ComputeAbsFromRel(false);
        oneByOne->ComputeAbsFromRel(false);
        VECTOR3 *positions[2] = {}, *relatives[2] = {};
        QUAT *rotations[2] = {}, *relativeRotations[2] = {};
        byCopies->GetArrays(&positions[0], &rotations[0], &relatives[0], &relativeRotations[0], nullptr);
        oneByOne->GetArrays(&positions[1], &rotations[1], &relatives[1], &relativeRotations[1], nullptr);
        for (int32_t n = 0; n < byCopies->GetNodeCountOfPose(); ++n) {
            EXPECT_TRUE(near(positions[0][n], positions[1][n])) << "node " << n;
            EXPECT_TRUE(nearQuat(rotations[0][n], rotations[1][n])) << "node " << n;
            // Turning a node does not change its offset from its parent, so these must match
            // exactly, while the rotations may differ by rounding.
            EXPECT_TRUE(SameBits(relatives[0][n], relatives[1][n])) << "node " << n;
            EXPECT_TRUE(nearQuat(relativeRotations[0][n], relativeRotations[1][n])) << "node " << n;
        }
        // In step: converting the relative parts again changes nothing.
        const std::vector<VECTOR3> kept(positions[0], positions[0] + byCopies->GetNodeCountOfPose());
        // Copied out, because the array pointers lead to the storage that the full conversion
        // below writes over.
        const std::vector<QUAT> keptRotations(rotations[0], rotations[0] + byCopies->GetNodeCountOfPose());
        byCopies->ComputeAbsFromRel(true);
        for (int32_t n = 0; n < byCopies->GetNodeCountOfPose(); ++n) {
            EXPECT_TRUE(SameBits(positions[0][n], kept[size_t(n)])) << "node " << n;
            EXPECT_TRUE(SameBits(rotations[0][n], keptRotations[size_t(n)])) << "node " << n;
        }
    }

    auto pose = Pose<asKeyframedAnimableObject>();
    pose->UpdateAO(0.0f);
    tvk::PoseLineTurns turns;
    const int32_t notALine[2] = {root, head};
    const uint8_t both[2] = {1, 1};
    EXPECT_FALSE(turns.Start(*pose, notALine, both, 2));
    // The node count itself is one past the last valid index, so this list must be refused without
    // being read.
    const int32_t outside[2] = {root, pose->GetNodeCountOfPose()};
    EXPECT_FALSE(turns.Start(*pose, outside, both, 2));
    // Out of date above the line: not taken up either.
    pose->InvalidateNode(root);
    EXPECT_FALSE(turns.Start(*pose, line, both, 2));
}

TEST_F(ChainTest, ThePoseBoxAndCounts)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    // A frame of zero length is enough to compute the pose that the box is taken from.
    pose->AdvanceTime(0.0f);
    VECTOR3 min, max;
    pose->GetMinMax(min, max);
    // Node 0 (the root) never counts.
    ExpectPoseNear(min, VECTOR3(-0.25f, 1.2f, 0.0f));
    // The lowest y is the spine's 1.2 and not the root's 0.9, the largest x is the hand tip's
    // 0.85, and the largest y is the head's 1.65.
    ExpectPoseNear(max, VECTOR3(0.85f, 1.65f, 0.0f));
    int32_t bones = 0;
    ASSERT_TRUE(pose->GetNodeCount(&bones));
    EXPECT_EQ(bones, 5);

    MeshFileDescription lone;
    lone.bones = {Bone("only", "", VECTOR3(1, 2, 3))};
    asKeyframedAnimableObject single;
    single.SetMeshContainer(fixture.Container("models/lone.msh", lone));
    single.AdvanceTime(0.0f);
    single.GetMinMax(min, max);
    // The single bone is node 0 and does not count, so the box keeps its starting values with min
    // above max. Code that uses the box must expect this for a mesh with one node.
    EXPECT_EQ(min.x, 1000000.0f);
    EXPECT_EQ(max.x, -1000000.0f);

    // Twenty bones, one mesh and three dummies; a count over the nodes would be larger than 20.
    MeshFileDescription mixed = ChainMesh(20);
    mixed.meshes = {QuadMesh("plate", 1.0f)};
    mixed.dummies = {Dummy("d0", "bone0", VECTOR3(0, 0, 0)), Dummy("d1", "", VECTOR3(0, 0, 0)), Dummy("d2", "", VECTOR3(0, 0, 0))};
    asKeyframedAnimableObject many;
    many.SetMeshContainer(fixture.Container("models/mixed.msh", mixed));
    ASSERT_TRUE(many.GetNodeCount(&bones));
    EXPECT_EQ(bones, 20) << "the bones, not every node";
    // An object without a container has no nodes to count and says so with false.
    asAbstractAnimableObject empty;
    EXPECT_FALSE(empty.GetNodeCount(&bones));
}

TEST_F(ChainTest, ComponentsAnswerByNameWithoutRegardToCase)
{
    auto pose = Pose<asKeyframedAnimableObject>();
    EXPECT_EQ(pose->GetComponent("base"), pose.get());
    EXPECT_EQ(pose->GetComponent("KEYFRAMED"), pose.get());
    // The names of the base classes answer too, so one object is found under several names; an
    // unknown or null name gives null.
    EXPECT_EQ(pose->GetComponent("abstract"), pose.get());
    EXPECT_EQ(pose->GetComponent("Blender"), nullptr);
    EXPECT_EQ(pose->GetComponent(nullptr), nullptr);
    EXPECT_EQ(pose->GetBaseAnimableObject(), pose.get());
}

void ExpectChainMatrixNear(const MATRIX4& a, const MATRIX4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

// Every bone gets its offset matrix (the bind pose's inverse) followed by its absolute transform,
// every mesh its absolute transform; the root matrix goes to every renderable object.
TEST_F(ChainTest, MakeMatricesWritesOffsetTimesAbsoluteIntoTheRenderableObjects)
{
    MeshFileDescription body = FigureMesh();
    body.meshes = {QuadMesh("plate", 0.5f, VECTOR3(0, 2, 0))};
    MeshContainer* container = fixture.Container("models/body.msh", body);
    asKeyframedAnimableObject pose;
    pose.SetMeshContainer(container);
    // The arm stays at its rest offset and is raised by 80 degrees, so its bone matrix differs
    // from the root's plain shift.
    pose.InsertNewAnimation(Play("anims/raise.ani", StillArmClip(VECTOR3(0.25f, 0.25f, 0), Turn(VECTOR3(0, 0, 1), 80)), 1.0f));
    MATRIX4 root;
    mtMatrixFromAffineParts(root, VECTOR3(3, 0, 1), kChainIdentity);
    pose.SetRootMatrix(root);
    pose.AdvanceTime(0.0f);
    RenderableObjectContainer* drawn = pose.GetRenderableObjectContainer();
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->GetRenderableObjectCount(), 1);
    RenderableObject* object = drawn->GetRenderableObject(0);
    EXPECT_EQ(pose.GetRenderableObject(), object);
    ASSERT_EQ(object->GetBoneCount(), 5);
    ASSERT_EQ(object->GetMeshCount(), 1);
    const int32_t armNode = container->GetIndex("arm_r");
    MATRIX4 skin;
    // With row vectors the left factor acts first: the offset matrix takes a point from the bind
    // pose into the bone's space, and the absolute matrix puts it where the bone is now.
    mtMultiply(*container->GetBoneMatrix(armNode), pose.GetAbsoluteMatrix(armNode), skin);
    // The container numbers its mesh nodes before its bones, while the renderable object counts
    // bones from 0, so the number of meshes is taken off.
    ExpectChainMatrixNear(object->GetBoneMatrix(armNode - container->GetMeshesCount()), skin);
    // The raised arm's bone matrix moves a point at the arm's rest above the shoulder's height.
    VECTOR3 tip;
    // The point lies 0.6 out from the arm's joint. Raised by 80 degrees it gains 0.6 * sin(80),
    // about 0.59, so y is near 2.04 and above the limit of 1.95.
    mtTransform(skin, VECTOR3(0.85f, 1.45f, 0.0f), tip);
    EXPECT_GT(tip.y, 1.45f + 0.5f);
    ExpectChainMatrixNear(object->GetMeshMatrix(0), pose.GetAbsoluteMatrix(container->GetIndex("plate")));
    EXPECT_NEAR(object->GetRootPosition().x, 3.0f, 1e-6f);

    // A hidden object stays in the container but is given out neither as the first object nor in
    // the list; unhiding brings it back.
    pose.HideRenderableObject(0);
    EXPECT_EQ(pose.GetRenderableObject(), nullptr);
    asAbstractAnimableObject::RenderableList list;
    pose.GetRenderableObjects(list);
    EXPECT_EQ(list.GetCount(), 0);
    pose.UnhideRenderableObject(0);
    pose.GetRenderableObjects(list);
    EXPECT_EQ(list.GetCount(), 1);
    // Taking the container away also takes the renderable objects, which were made for its meshes.
    pose.SetMeshContainer(nullptr);
    EXPECT_EQ(pose.GetRenderableObjectContainer(), nullptr);
}

// Bound objects follow their node and are told when they are bound and unbound.
class BoundFollower : public TransformObject {
public:
    void BindedObjectBindedCb() override { ++binds; }
    void BindedObjectUnbindedCb() override { ++unbinds; }
    // Keeps a copy of the latest matrix, so the test can read where the follower was last put.
    void BindedObjectMatrixChangedCb(MATRIX4& m) override { last = m; }
    int binds = 0, unbinds = 0;
    MATRIX4 last = MATRIX4::IdentityMatrix;
};

TEST_F(ChainTest, BindingAnObjectAgainMovesItToTheNewNode)
{
    // Declared before the pose and so destroyed after it, which lets the pose's unbinding still
    // reach it.
    BoundFollower follower;
    follower.SetID(4242);
    auto pose = Pose<asKeyframedAnimableObject>();
    pose->AdvanceTime(0.0f);
    // Both the node and the object have to be known; a bind that fails leaves no entry and makes
    // no callback, as the counts below show.
    EXPECT_FALSE(pose->BindBaseObject(4242, NodeId("tail"), true));
    EXPECT_FALSE(pose->BindBaseObject(999, NodeId("head"), true)) << "no such object";
    ASSERT_TRUE(pose->BindBaseObject(4242, NodeId("head"), true));
    // The matrix is there straight after the bind, without a frame in between. After the next
    // bind, made with false, the test runs a frame before it reads the position.
    EXPECT_NEAR(follower.last.m[3][1], 1.65f, 1e-5f);
    ASSERT_TRUE(pose->BindBaseObject(4242, NodeId("hand_tip"), false));
    SimpleListDynamic<BindStruct, 4, 0> binds;
    pose->GetBindedObjects(binds);
    // The second bind replaces the first instead of adding an entry, so the follower has one node
    // at a time.
    ASSERT_EQ(binds.GetCount(), 1);
    EXPECT_EQ(binds[0].node_crc, NodeId("hand_tip"));
    EXPECT_EQ(pose->GetBindedObject(NodeId("hand_tip")), &follower);
    pose->AdvanceTime(0.0f);
    EXPECT_NEAR(follower.last.m[3][0], 0.85f, 1e-5f);
    // Moving to another node is told as a second bind and not as an unbind: two binds here, and a
    // single unbind after the explicit call.
    EXPECT_EQ(follower.binds, 2);
    EXPECT_TRUE(pose->UnbindBaseObject(4242));
    // The object is no longer bound, so asking again gives false and makes no second callback.
    EXPECT_FALSE(pose->UnbindBaseObject(4242));
    EXPECT_EQ(follower.unbinds, 1);
    pose->BindBaseObject(4242, NodeId("head"), false);
    pose.reset();
    EXPECT_EQ(follower.unbinds, 2) << "a chain that goes unbinds its objects";
}

// Parents that name each other (a damaged mesh) end every walk.
TEST_F(ChainTest, ALoopOfParentsEndsTheWalks)
{
    MeshFileDescription loop;
    // The first two bones name each other as parent and the third hangs from the loop, so a walk
    // towards the root from any of the three finds no end by itself.
    loop.bones = {Bone("a", "b", VECTOR3(0, 1, 0)), Bone("b", "a", VECTOR3(0, 2, 0)), Bone("c", "a", VECTOR3(0, 3, 0))};
    asKeyframedAnimableObject pose;
    pose.SetMeshContainer(fixture.Container("models/loop.msh", loop));
    pose.AdvanceTime(0.0f);
    // Marks a node of the loop out of date, so the walks below it and the conversion have work to
    // do in the loop.
    pose.InvalidateNode(0);
    pose.ComputeAbsFromRel(false);
    pose.RotateBoneOnly(0, VECTOR3(0, 1, 0), 0.5f);
    pose.ComputeAbsFromRel(true);
    VECTOR3 c;
    EXPECT_TRUE(pose.GetAffineParts(NodeId("c"), &c, nullptr));
    // No particular position is expected, because a loop has no root to measure from; the calls
    // must return and the value must be finite.
    EXPECT_TRUE(std::isfinite(c.y));
}

}  // namespace
}  // namespace tvk::test
