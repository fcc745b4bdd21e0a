// The procedural aiming layer (chains turned so a tip points at a target) and the random-hit
// layer (a twist ramping in and out, ignored bones, zero ramps).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asProceduralAnimableObject.h"
#include "anim/asRandomHitAnimableObject.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "support/BipedFixture.h"

namespace tvk::test {
namespace {

// The distance from a point to the forward (z) line of a node.
float MissDistance(asAbstractAnimableObject& pose, const char* tip, const VECTOR3& target)
{
    // Takes from the offset its part along the forward direction and measures what is left. With
    // the tip at (0.75, 1.45, 0) facing +z and a target at (1.5, 1.8, 2), the offset (0.75, 0.35,
    // 2) leaves (0.75, 0.35, 0), a miss of about 0.83.
    VECTOR3 at;
    QUAT rotation;
    pose.GetAffineParts(CalcStringCRC32(tip), &at, &rotation);
    const VECTOR3 forward = rotation * VECTOR3(0, 0, 1);
    const VECTOR3 off = target - at;
    return mtLength(off - forward * mtDot(off, forward));
}

bool FinitePose(asBaseAnimableObject& pose)
{
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    pose.GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
    // A NaN or infinity in one component makes the sum non-finite, so one test covers the seven
    // values of a node.
    for (int32_t i = 0; i < pose.GetNodeCountOfPose(); ++i)
        if (!std::isfinite(positions[i].x + positions[i].y + positions[i].z + rotations[i].x + rotations[i].y +
                           rotations[i].z + rotations[i].w))
            return false;
    return true;
}

QUAT LayerRotation(asBaseAnimableObject& pose, int32_t node)
{
    QUAT* rotations = nullptr;
    // The fourth array holds rotations relative to the parent, the same space as the container's
    // rest rotations they are compared with.
    pose.GetArrays(nullptr, nullptr, nullptr, &rotations, nullptr);
    return rotations[node];
}

// The absolute dot product is the cosine of half the angle between the rotations, and q and -q
// count as equal. The limit 1 - 1e-6 used below is passed by a turn of about 0.16 degrees.
float Alike(const QUAT& a, const QUAT& b) { return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w); }

class AimLayerTest : public ::testing::Test, protected BipedRig<asProceduralAnimableObject> {
protected:
    void Chain(std::initializer_list<const char*> bones, float weight, const VECTOR3& target)
    {
        layer.SetChainCount(1);
        for (const char* bone : bones) layer.AddChainBone(0, CalcStringCRC32(bone));
        // The tip is the node whose forward line is aimed; the bones added above are the ones that
        // may turn.
        layer.SetChainTipBone(0, CalcStringCRC32("pin_shot"));
        layer.SetChainWeight(0, weight);
        layer.SetChainTarget(0, &target);
    }
    QUAT Rest(const char* bone)
    {
        VECTOR3 p;
        QUAT q;
        biped->GetRelPositionAndRotation(biped->GetIndex(bone), p, q);
        return q;
    }

};

TEST_F(AimLayerTest, ChainsTurnTheirBonesSoTheTipPointsAtTheTarget)
{
    struct Case {
        const char* what;
        std::initializer_list<const char*> bones;
        float weight;
        VECTOR3 target;
        // Can be true with nothing turned: a target at (0.75, 1.45, 3) already lies on the tip's
        // rest line.
        bool aimed;          // the tip's line passes through the target
        bool spineTurned;
        bool armTurned;
    };
    // The shot point sits at (0.75, 1.45, 0) and points along +z.
    const Case cases[] = {
        {"one bone, full weight", {"arm_r"}, 1.0f, VECTOR3(1.5f, 1.8f, 2.0f), true, false, true},
        {"weight 0", {"spine", "arm_r"}, 0.0f, VECTOR3(1.5f, 1.8f, 2.0f), false, false, false},
        {"target on the tip's line", {"spine", "arm_r"}, 1.0f, VECTOR3(0.75f, 1.45f, 3.0f), true, false, false},
        {"the spine cannot reach, the arm can", {"spine", "arm_r"}, 1.0f, VECTOR3(-0.3f, 1.3f, 0.3f), true, false,
         true},
        {"no known bone", {"no_such_bone"}, 1.0f, VECTOR3(1.5f, 1.8f, 2.0f), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain(c.bones, c.weight, c.target);
        // Zero time is enough, because the weight is set directly and does not ramp.
        layer.UpdateAO(0.0f);
        EXPECT_TRUE(FinitePose(*pose));
        // The other cases claim nothing about the distance, so it is measured just for the aimed
        // ones.
        if (c.aimed) {
            EXPECT_LT(MissDistance(layer, "pin_shot", c.target), 1e-3f);
        }
        EXPECT_EQ(Alike(LayerRotation(*pose, biped->GetIndex("spine")), Rest("spine")) < 1.0f - 1e-6f,
                  c.spineTurned);
        EXPECT_EQ(Alike(LayerRotation(*pose, biped->GetIndex("arm_r")), Rest("arm_r")) < 1.0f - 1e-6f,
                  c.armTurned);
    }
}

TEST_F(AimLayerTest, AChainWithoutATargetIsIdleAndTheScratchListCanBeFreed)
{
    Chain({"arm_r"}, 1.0f, VECTOR3(1.5f, 1.8f, 2.0f));
    // A null target takes the chain out of use while its bones and full weight stay set; the arm
    // must then keep its rest rotation.
    layer.SetChainTarget(0, nullptr);
    layer.UpdateAO(0.0f);
    EXPECT_GT(Alike(LayerRotation(*pose, biped->GetIndex("arm_r")), Rest("arm_r")), 1.0f - 1e-6f);
    layer.SetChainWeight(0, 3.0f);
    // A weight of 3 is held at 1.
    EXPECT_EQ(layer.GetChain(0)->weight, 1.0f);
    // Index 5 lies beyond the single chain set up here; the call passes by returning.
    layer.AddChainBone(5, CalcStringCRC32("spine"));
    asProceduralAnimableObject::ReleaseAnimationTempList();
    EXPECT_EQ(layer.GetComponent("PROCEDURAL"), &layer);
}

class HitLayerTest : public ::testing::Test, protected BipedRig<asRandomHitAnimableObject> {
protected:
};

TEST_F(HitLayerTest, TheTwistRampsInAndOutAndNothingMovesBeforeAHit)
{
    // A frame before any hit must leave the rest pose, so the layer may not start with a twist of
    // its own.
    layer.UpdateAO(0.1f);
    const int32_t head = biped->GetIndex("head");
    VECTOR3 p;
    QUAT rest;
    biped->GetRelPositionAndRotation(head, p, rest);
    EXPECT_GT(Alike(LayerRotation(*pose, head), rest), 1.0f - 1e-6f) << "no change before the first hit";

    struct Case {
        float timeIn, timeOut, at, ramp;
    };
    // The ramp rises as time / timeIn and falls over timeOut: at 0.1 of 0.2 it is 0.5, at 0.35 it
    // is (0.2 + 0.3 - 0.35) / 0.3 = 0.5, and at 0.6 the hit is over.
    const Case cases[] = {
        {0.2f, 0.3f, 0.1f, 0.5f}, {0.2f, 0.3f, 0.2f, 1.0f}, {0.2f, 0.3f, 0.35f, 0.5f}, {0.2f, 0.3f, 0.6f, 0.0f},
        {0.0f, 0.3f, 0.0f, 1.0f},  // a zero ramp-in starts at full amplitude
        {0.1f, 0.0f, 0.1f, 1.0f},  // a zero ramp-out has its moment at the top, then ends
        {0.1f, 0.0f, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeIn << " / " << c.timeOut << " at " << c.at);
        // A new hit restarts the clock, so each case's time counts from its own hit and not from
        // the previous case.
        layer.RandomHitRotation(0.6f, c.timeIn, c.timeOut);
        layer.UpdateAO(c.at);
        EXPECT_NEAR(layer.Ramp(), c.ramp, 1e-5f);
        EXPECT_TRUE(FinitePose(*pose));
        // The axis is random, so the test checks its unit length and not its direction.
        EXPECT_NEAR(mtLength(layer.GetAxis()), 1.0f, 1e-5f);
    }
    EXPECT_EQ(layer.GetComponent("randomhit"), &layer);
}

TEST_F(HitLayerTest, AnIgnoredBoneKeepsItsPoseRelativeToItsTwistedParent)
{
    XMLClass document;
    ASSERT_EQ(document.Read("<?xml?><random_hit><ignore_bone name=\"head\"/><ignore name=\"neck\"/>"
                            "<ignore_bone/></random_hit>",
                            0),
              0u);
    std::unique_ptr<asRandomHitAnimableObject::IgnoreList> ignore(
        asRandomHitAnimableObject::ParseIgnoreBones(&document));
    // Three elements but one entry: the ignore element has another tag and the last ignore_bone
    // has no name, so head alone is taken.
    ASSERT_EQ(ignore->GetCount(), 1);
    layer.SetIgnoreList(ignore.get());
    layer.RandomHitRotation(0.8f, 0.2f, 0.3f);
    // The end of the ramp-in, where the twist is at its full amplitude.
    layer.UpdateAO(0.2f);
    // Twisted bones turn where they stand, so their children's offsets turn against them; the
    // ignored head is carried by its twisted parent instead, keeping its offset.
    struct Case {
        const char* bone;
        bool keepsOffset;
    };
    VECTOR3* relative = nullptr;
    pose->GetArrays(nullptr, nullptr, &relative, nullptr, nullptr);
    for (const Case& c : {Case{"head", true}, Case{"arm_r", false}}) {
        const int32_t node = biped->GetIndex(c.bone);
        VECTOR3 rest;
        QUAT q;
        biped->GetRelPositionAndRotation(node, rest, q);
        // The rest offset from the container is the measure: the ignored head matches it within
        // 1e-5, the twisted arm must not.
        EXPECT_EQ(mtDistance(relative[node], rest) < 1e-5f, c.keepsOffset) << c.bone;
    }
}

}  // namespace
}  // namespace tvk::test
