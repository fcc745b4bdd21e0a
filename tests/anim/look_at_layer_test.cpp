// The look-at layer: its set-up, the weight's ramps and the frame step, the yaw limit, the
// dot-product fade, the minimum distance, the local player's eye height and missing bones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asLookAtAnimableObject.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "objects/ControllableObject.h"
#include "support/BipedFixture.h"
#include "support/HitFixtures.h"

namespace tvk::test {
namespace {

// Puts a look-at layer on top of a posed biped and measures where the head ends up. Configure
// comes first, as it gives the layer its bones and limits; a test then sets a target, and Step
// advances one frame. At, LookDirection and Yaw read the bones back through `pose`, the source
// under the layer, so they measure the turn that reached the skeleton and not the layer's own
// numbers. Weight tests read m_weight directly instead.
class LookAtLayerTest : public ::testing::Test, protected BipedRig<asLookAtAnimableObject> {
protected:
    // `params` is pasted as raw XML behind the bone set-up, so it has to be whole elements or
    // empty. Only the head bone's name can vary.
    void Configure(const std::string& params, const char* head = "head")
    {
        XMLClass document;
        const std::string xml = std::string("<?xml?><look_at_ex><bone_setup head_bone_name=\"") + head +
                                "\" head_look_bone_name=\"look\" neck_bone_1_name=\"neck\"/>" + params +
                                "</look_at_ex>";
        // A fatal assertion in a helper leaves only the helper: after a parse failure the calling
        // test still runs on, with a layer that was not set up.
        ASSERT_EQ(document.Read(xml.c_str(), 0), 0u);
        std::unique_ptr<LookAtInitStruct> setup(asLookAtAnimableObject::ParseXMLElementToStruct(&document));
        // The parsed struct dies when Configure returns, while the layer is used long after that.
        layer.ApplySetup(*setup);
    }
    void Step(float dt)
    {
        // Set before every update, because UpdateAO uses the step up; an update without a fresh
        // one leaves the weight where it was.
        layer.m_frame_step = dt;
        layer.UpdateAO(dt);
    }
    VECTOR3 At(const char* name)
    {
        VECTOR3 p;
        pose->GetAffineParts(CalcStringCRC32(name), &p, nullptr);
        return p;
    }
    // Facing is the line from the head bone to the look bone. Being of unit length, its y can be
    // compared directly with that of a normalised direction to a target.
    VECTOR3 LookDirection() { return Normalize(At("look") - At("head")); }
    // Zero along +Z and growing towards +X, so (1, 0, 0) gives a quarter turn; height plays no
    // part.
    float Yaw(const VECTOR3& v) { return std::atan2(v.x, v.z); }

};

TEST_F(LookAtLayerTest, TheSetUpReadsBonesAndLimitsWithTheirDefaults)
{
    // max_xz_angle is left out on purpose, so that the default can be checked below.
    Configure("<look_at_params max_dot_product=\"-0.2\" min_target_distance=\"0.5\"/>");
    EXPECT_EQ(layer.GetNeckBoneCount(), 1);
    EXPECT_FLOAT_EQ(layer.m_max_yaw, 1.5707964f) << "no max_xz_angle keeps a quarter turn";
    EXPECT_FLOAT_EQ(layer.m_max_dot_product, -0.2f);
    EXPECT_FLOAT_EQ(layer.m_min_target_distance, 0.5f);
    XMLClass document;
    ASSERT_EQ(document.Read("<?xml?><look_at_ex><look_at_params max_xz_angle=\"30\"/></look_at_ex>", 0), 0u);
    std::unique_ptr<LookAtInitStruct> setup(asLookAtAnimableObject::ParseXMLElementToStruct(&document));
    // The file gives degrees and the struct holds radians: 30 becomes about 0.5236.
    EXPECT_NEAR(setup->max_xz_angle, 30.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_EQ(layer.GetComponent("lookatex"), &layer);
}

TEST_F(LookAtLayerTest, TheWeightMovesOnlyWithAFrameStepAndRampsAtTwoASecond)
{
    Configure("");
    // Straight ahead along +Z, so the fade for targets behind does not disturb the ramp.
    layer.SetTargetPosition(At("head") + VECTOR3(0, 0, 5));
    layer.StartLookAt();
    layer.UpdateAO(0.1f);
    EXPECT_EQ(layer.m_weight, 0.0f) << "no frame step, no change";
    Step(0.1f);
    EXPECT_NEAR(layer.m_weight, 0.2f, 1e-6f);
    layer.UpdateAO(0.1f);
    EXPECT_NEAR(layer.m_weight, 0.2f, 1e-6f) << "the step is consumed";
    layer.StopFading();
    Step(0.05f);
    // Fading runs at the same rate as the ramp up: 0.2 - 2 * 0.05 = 0.1. Some weight is left, so
    // the layer is not resting yet.
    EXPECT_NEAR(layer.m_weight, 0.1f, 1e-6f);
    EXPECT_FALSE(layer.IsResting());
    // Ends the look at once, with no further step needed to bring the weight down.
    layer.StopInstant();
    EXPECT_FALSE(layer.IsActive());
}

TEST_F(LookAtLayerTest, TheHeadTurnsAtMostMaxYawPerUpdateTowardsATargetToTheSide)
{
    // The target lies far more than 10 degrees to the side, so the limit decides how far the head
    // turns.
    Configure("<look_at_params max_xz_angle=\"10\"/>");
    pose->UpdateAO(0.0f);
    const float before = Yaw(LookDirection());
    const float weight = 1.0f;
    layer.SetLookAtTarget(At("head") + VECTOR3(3, 0, 0), weight, true);
    Step(0.1f);
    // The size of the turn is checked here, about 0.1745 radians, and its sign on the next line.
    EXPECT_NEAR(std::fabs(Yaw(LookDirection()) - before), 10.0f * 3.14159265f / 180.0f, 2e-3f);
    EXPECT_GT(Yaw(LookDirection()), before) << "towards the target's side";
}

TEST_F(LookAtLayerTest, ATargetBehindFadesEightTimesTheStepWhileRampingUpTwo)
{
    Configure("");
    pose->UpdateAO(0.0f);
    layer.SetTargetPosition(At("head") + VECTOR3(0, 0, -5));
    layer.StartLookAt();
    Step(0.1f);
    // Both rates act in the same update: 2 * 0.1 up and 8 * 0.1 down leave -0.6, so the weight is
    // not held at zero at this point.
    EXPECT_NEAR(layer.m_weight, 0.2f - 0.8f, 1e-6f);
}

TEST_F(LookAtLayerTest, TargetsAreLookedAtWhereTheyStand)
{
    struct Case {
        const char* what;
        const char* params;
        VECTOR3 offset;  // of the target from the head
        float lookY;     // the look direction's height after one full-weight update
    };
    // The turned direction keeps the height of the normalised direction to the target: the
    // push-out flattens it.
    const Case cases[] = {
        {"close target pushed out", "<look_at_params min_target_distance=\"1\"/>", VECTOR3(0, -0.1f, 0.1f), -0.0990f},
        {"close target kept", "", VECTOR3(0, -0.1f, 0.1f), -0.5774f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's layer, so each case starts from a fresh layer and pose.
        asLookAtAnimableObject layer;
        auto* source = new asKeyframedAnimableObject;
        source->SetMeshContainer(biped);
        layer.SetSourceAnimableObject(source);
        XMLClass document;
        ASSERT_EQ(document.Read((std::string("<?xml?><look_at_ex><bone_setup head_bone_name=\"head\" "
                                             "head_look_bone_name=\"look\"/>") +
                                 c.params + "</look_at_ex>")
                                    .c_str(),
                                0),
                  0u);
        std::unique_ptr<LookAtInitStruct> setup(asLookAtAnimableObject::ParseXMLElementToStruct(&document));
        layer.ApplySetup(*setup);
        source->UpdateAO(0.0f);
        VECTOR3 head;
        source->GetAffineParts(CalcStringCRC32("head"), &head, nullptr);
        layer.SetLookAtTarget(head + c.offset, 1.0f, true);
        layer.m_frame_step = 0.1f;
        layer.UpdateAO(0.1f);
        VECTOR3 h, l;
        source->GetAffineParts(CalcStringCRC32("head"), &h, nullptr);
        source->GetAffineParts(CalcStringCRC32("look"), &l, nullptr);
        EXPECT_NEAR(Normalize(l - h).y, c.lookY, 0.01f);
    }
}

TEST_F(LookAtLayerTest, TheLocalPlayerIsLookedAtInTheFaceAndOtherObjectsAtTheirFeet)
{
    Configure("");
    pose->UpdateAO(0.0f);
    RecordingActors actors;
    ControllableObject player, other;
    // Both objects stand on the same spot, so only the eye height can make the results differ.
    for (ControllableObject* object : {&player, &other}) object->SetPosition(VECTOR3(0, 0, 10));
    actors.local_player = &player;
    struct Case {
        TransformObject* target;
        float eyeHeight;
    };
    for (const Case& c : {Case{&player, 1.4f}, Case{&other, 0.0f}}) {
        pose->UpdateAO(0.0f);
        layer.SetTargetObject(c.target);
        layer.StartLookAt();
        // Skips the ramp, which would reach only 0.2 in this one step.
        layer.m_weight = 1.0f;
        Step(0.1f);
        // At 10 units away, 1.4 of height moves the direction's y by roughly 0.14, well beyond the
        // tolerance of 0.01.
        const VECTOR3 want = Normalize(VECTOR3(0, c.eyeHeight, 10) - At("head"));
        EXPECT_NEAR(LookDirection().y, want.y, 0.01f) << "eye height " << c.eyeHeight;
        layer.StopInstant();
    }
}

TEST_F(LookAtLayerTest, AMissingHeadBoneSkipsTheFrame)
{
    Configure("", "no_such_head");
    pose->UpdateAO(0.0f);
    const VECTOR3 before = LookDirection();
    const float weight = 1.0f;
    // Off to the side and at full weight, so a head bone that was found would visibly turn.
    layer.SetLookAtTarget(VECTOR3(5, 1.65f, 0), weight, true);
    Step(0.1f);
    const VECTOR3 after = LookDirection();
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    EXPECT_NEAR(after.x, before.x, 1e-6f);
    EXPECT_NEAR(after.z, before.z, 1e-6f);
}

}  // namespace
}  // namespace tvk::test
