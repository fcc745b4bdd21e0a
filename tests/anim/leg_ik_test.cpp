// Leg IK: the two-bone solver, the legs' ground rays and body correction, the layer's set-up from
// XML, its weights and its data errors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/IKChain.h"
#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asLegIKAnimableObject.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/BipedFixture.h"
#include "support/LogCapture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// Poses a small biped, changes its legs through a single chain's solver or through the whole IK
// layer, and reads the node positions back from the pose. Solver tests set a target and call Solve
// on the chain directly. Layer tests parse XML into a record, build the layer over the pose and
// advance it with Step, on ground that can be placed at a chosen height. The solver and the layer
// write into the same pose the tests read, so a value needed for comparison has to be read before
// solving or stepping.
VECTOR3 NodePosition(asBaseAnimableObject& pose, int32_t node)
{
    VECTOR3* positions = nullptr;
    pose.GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    return positions[node];
}

// One NaN in a bone's rotation spreads to its children, so the whole pose is scanned, rotations
// included, and not just the node under test.
bool PoseIsFinite(asBaseAnimableObject& pose)
{
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    pose.GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
    for (int32_t i = 0; i < pose.GetNodeCountOfPose(); ++i)
        for (float v : {positions[i].x, positions[i].y, positions[i].z, rotations[i].x, rotations[i].y,
                        rotations[i].z, rotations[i].w})
            if (!std::isfinite(v)) return false;
    return true;
}

// Holds the biped, its pose and, where a test asks for them, the ground and the layer. The layer
// takes over the pose it is given: once ik exists, deleting ik deletes pose too. Tests that build
// several layers must therefore delete or hand over each pose and leave the pointer null at the
// end.
class LegIkTest : public ::testing::Test {
protected:
    LegIkTest()
    {
        biped = fixture.Container("models/biped.msh", BipedMesh());
        pose = new asKeyframedAnimableObject;
        pose->SetMeshContainer(biped);
        // Positions exist only after an update, so this one makes the rest pose readable before a
        // test takes its first measurement.
        pose->UpdateAO(0.0f);
    }
    ~LegIkTest() override
    {
        // With a layer the pose goes when ik is destroyed; deleting it here as well would free it
        // twice.
        if (!ik) delete pose;
    }
    int32_t Node(const char* name) { return biped->GetIndex(name); }
    VECTOR3 At(const char* name) { return NodePosition(*pose, Node(name)); }

    // A left leg chain over the figure's rest pose.
    std::unique_ptr<IKLegChainStruct> LeftLeg()
    {
        auto leg = std::make_unique<IKLegChainStruct>();
        leg->m_bones.Add(CalcStringCRC32("hip_l"));
        leg->m_bones.Add(CalcStringCRC32("knee_l"));
        leg->m_effector = CalcStringCRC32("ankle_l");
        leg->m_reference = CalcStringCRC32("pine_pos");
        leg->m_analytical = true;
        // The leg only refers to the pose and works directly on its arrays, so Solve shows up in
        // At without another update.
        leg->SetAnimableObject(pose);
        return leg;
    }
    // The layer over the pose, set up from the XML text.
    void MakeLayer(const std::string& xml, asLegIKAnimableObjectType type = LEG_IK_PLAIN)
    {
        XMLClass document;
        ASSERT_EQ(document.Read(("<?xml?>" + xml).c_str(), 0), 0u);
        // The record is released when this method returns, while the layer goes on running in the
        // test.
        std::unique_ptr<LegIkInitStruct> record(asLegIKAnimableObject::ParseXMLElementToStruct(&document));
        ik = std::make_unique<asLegIKAnimableObject>(type);
        ik->SetSourceAnimableObject(pose);
        ik->Init(record.get());
        ik->Initialize(true);
    }
    void Step(float dt)
    {
        // The layer takes its fading time from m_time_step, not from the argument of UpdateAO, and
        // uses it up in the update. It therefore has to be set before each call.
        ik->m_time_step = dt;
        ik->UpdateAO(dt);
    }
    // Ground whose top face is at height y under the legs, found by their rays at the next refresh
    // (a 40 m slab in a physics world made for it).
    void GroundAt(float y)
    {
        // The world and the slab are made on the first call only; later calls just move the slab.
        if (!ground) {
            physics = std::make_unique<PhysicsScope>();
            ASSERT_TRUE(physics->Load(PhysicsScope::Mesh(0), {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))}));
            ground = std::make_unique<PhySystem>();
            ground->GetBulletSystem().AddData(physics->world().GetPhySystemData(PhysicsScope::Mesh(0)));
            ground->AddToWorld();
        }
        // The slab's top is one unit above its origin, so the origin goes to y - 1: ground at -0.2
        // puts it at -1.2.
        ground->SetTransform(0, VECTOR3(0.0f, y - 1.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
    }

    AnimFixture fixture;
    MeshContainer* biped = nullptr;
    asKeyframedAnimableObject* pose = nullptr;
    std::unique_ptr<PhysicsScope> physics;
    std::unique_ptr<PhySystem> ground;
    // Declared last so that it is destroyed first, while the ground, the physics world and the
    // mesh it works with still exist.
    std::unique_ptr<asLegIKAnimableObject> ik;
};

TEST_F(LegIkTest, TheTwoBoneSolveReachesStretchesAndKeepsTheKneeBend)
{
    struct Case {
        const char* what;
        VECTOR3 target;
        bool stretched;
    };
    const Case cases[] = {
        {"a little higher", VECTOR3(-0.1f, 0.2f, 0.0f), false},
        {"forward and up", VECTOR3(-0.1f, 0.3f, 0.25f), false},
        {"to the side", VECTOR3(-0.3f, 0.15f, 0.05f), false},
        {"far below, out of reach", VECTOR3(-0.1f, -1.0f, 0.0f), true},
        {"far ahead, out of reach", VECTOR3(-0.1f, 0.95f, 3.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Solve changed the pose in the previous case; updating restores the animated one, from
        // which both the rest bend and the next solve start.
        pose->UpdateAO(0.0f);
        const VECTOR3 S = At("hip_l");
        // Thigh and shin bend in the plane across x, so the sign of this x component tells to
        // which side the knee points.
        const float restBend = CrossProduct(S - At("knee_l"), At("ankle_l") - At("knee_l")).x;
        // The sum of thigh and shin length is the farthest the ankle can get from the hip.
        const float reach = mtDistance(At("knee_l"), S) + mtDistance(At("ankle_l"), At("knee_l"));
        auto leg = LeftLeg();
        leg->m_target = c.target;
        leg->Solve(0.0f);
        const VECTOR3 E = At("ankle_l");
        // For a target out of reach the ankle stops on the line from hip to target at 99 percent
        // of the full length. The remaining hundredth keeps the leg from going completely
        // straight, where the bend would have no side.
        const VECTOR3 expected = c.stretched ? S + Normalize(c.target - S) * (0.99f * reach) : c.target;
        EXPECT_NEAR(E.x, expected.x, 1e-4f);
        EXPECT_NEAR(E.y, expected.y, 1e-4f);
        EXPECT_NEAR(E.z, expected.z, 1e-4f);
        // The knee stays bent to the side the animated pose bent it.
        const VECTOR3 K = At("knee_l");
        // Equal signs give a positive product. A knee flipped to the other side would still reach
        // the target and pass the position checks, so this needs its own check.
        EXPECT_GT(CrossProduct(S - K, E - K).x * restBend, 0.0f);
    }
}

TEST_F(LegIkTest, ATargetTooCloseToTheHipIsPushedOutToTheMinimumDistance)
{
    auto leg = LeftLeg();
    leg->m_min_joint_target_distance = 0.5f;
    const VECTOR3 S = At("hip_l");
    // The target is 0.2 from the hip and the minimum is 0.5, so it moves out along the same line
    // to 0.5 below.
    leg->m_target = S + VECTOR3(0.0f, -0.2f, 0.0f);
    leg->LimitTargetDistance();
    EXPECT_NEAR(leg->m_target.y, S.y - 0.5f, 1e-5f);
    EXPECT_NEAR(leg->m_target.x, S.x, 1e-6f);
    leg->m_target = S + VECTOR3(0.0f, -0.7f, 0.0f);
    leg->LimitTargetDistance();
    EXPECT_NEAR(leg->m_target.y, S.y - 0.7f, 1e-6f) << "a target far enough stays";
}

TEST(LegIkSolverTest, ATargetAtTheStartBoneOrAZeroLengthBoneIsNotSolved)
{
    AnimFixture fixture;
    struct Case {
        const char* what;
        VECTOR3 start, middle, effector, target;
    };
    // Equal bones make the knee's distance along the line 0 / 0 when the target sits on the hip.
    const Case cases[] = {
        {"target at the start, equal bones", VECTOR3(0, 2, 0), VECTOR3(0, 1, 0.5f), VECTOR3(0, 0, 0), VECTOR3(0, 2, 0)},
        {"zero-length upper bone", VECTOR3(0, 2, 0), VECTOR3(0, 2, 0), VECTOR3(0, 1, 0), VECTOR3(0, 1.5f, 0.3f)},
        {"zero-length lower bone", VECTOR3(0, 2, 0), VECTOR3(0, 1, 0.5f), VECTOR3(0, 1, 0.5f), VECTOR3(0, 1.5f, 0.3f)},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshFileDescription mesh;
        mesh.bones = {Bone("s", "", c.start), Bone("m", "s", c.middle), Bone("e", "m", c.effector)};
        MeshContainer* container = fixture.Container("models/leg" + std::to_string(file++) + ".msh", mesh);
        asKeyframedAnimableObject pose;
        pose.SetMeshContainer(container);
        pose.UpdateAO(0.0f);
        // The base chain, without the leg's reference bone and ground handling, is all the solver
        // needs.
        IKChainStruct chain;
        chain.m_bones.Add(CalcStringCRC32("s"));
        chain.m_bones.Add(CalcStringCRC32("m"));
        chain.m_effector = CalcStringCRC32("e");
        chain.m_analytical = true;
        chain.SetAnimableObject(&pose);
        chain.m_target = c.target;
        chain.Solve(0.0f);
        // The guard must come before any division by a bone length or by the distance to the
        // target, or the rotations would fill with NaN.
        EXPECT_TRUE(PoseIsFinite(pose));
        const VECTOR3 E = NodePosition(pose, container->GetIndex("e"));
        // The chain gives up without a partial solve: the effector stays where the animation put
        // it.
        EXPECT_NEAR(E.y, c.effector.y, 1e-6f) << "nothing turned";
        EXPECT_NEAR(E.z, c.effector.z, 1e-6f);
    }
}

TEST_F(LegIkTest, TheSetUpKeepsCompleteLegsOnlyAndTheFixedHeightLimit)
{
    // Two of the four legs are incomplete: the first single leg has no middle bone and the first
    // double leg no bottom effector. The snap element is spelled with capitals on purpose.
    const std::string xml =
        "<ik pelvis_error_change_speed=\"2\">"
        "<leg_analytical start_bone_name=\"hip_l\" effector_bone_name=\"ankle_l\"/>"
        "<leg_analytical start_bone_name=\"hip_r\" mid_bone_name=\"knee_r\" effector_bone_name=\"ankle_r\" "
        "max_target_height_vs_pine_pos=\"0.3\" raycast_up=\"1.5\" use_for_body_positioning=\"false\"/>"
        "<leg_analytical_double top_start_bone_name=\"a\" top_mid_bone_name=\"b\" top_effector_bone_name=\"c\" "
        "bottom_start_bone_name=\"d\" bottom_mid_bone_name=\"e\"/>"
        "<leg_analytical_double top_start_bone_name=\"a\" top_mid_bone_name=\"b\" top_effector_bone_name=\"c\" "
        "bottom_start_bone_name=\"d\" bottom_mid_bone_name=\"e\" bottom_effector_bone_name=\"f\"/>"
        "<Snap_To_Ground ray_cast_bone1=\"ankle_l\" ray_cast_bone2=\"ankle_r\"/>"
        "</ik>";
    XMLClass document;
    ASSERT_EQ(document.Read(("<?xml?>" + xml).c_str(), 0), 0u);
    std::unique_ptr<LegIkInitStruct> record(asLegIKAnimableObject::ParseXMLElementToStruct(&document));
    EXPECT_FLOAT_EQ(record->pelvis_error_change_speed, 2.0f);
    ASSERT_EQ(record->legs.GetCount(), 1) << "a leg without its middle bone is dropped";
    const LegIkLegAnalyticalInitStruct& leg = *record->legs[0];
    // The one leg kept is the right one, so the dropped leg leaves no gap in the list.
    EXPECT_EQ(leg.middle, CalcStringCRC32("knee_r"));
    // The XML names no reference bone, so this is the default.
    EXPECT_EQ(leg.reference, CalcStringCRC32("pine_pos"));
    // The element asks for 0.3, but the record holds the fixed 999, so the attribute has no
    // influence.
    EXPECT_FLOAT_EQ(leg.max_target_height, 999.0f);
    EXPECT_FLOAT_EQ(leg.ray_up, 1.5f);
    EXPECT_FALSE(leg.use_for_body);
    ASSERT_EQ(record->double_legs.GetCount(), 1) << "a double leg needs all six bones";
    EXPECT_EQ(record->double_legs[0]->bottom_effector, CalcStringCRC32("f"));
    EXPECT_EQ(record->snap_bone1, tvk::kNone32) << "element names are case-sensitive";
    EXPECT_FALSE(record->four_legged_rotation);
}

TEST_F(LegIkTest, TheBatchHoldsOneRayPerLegPlusTheSnapAndFourLeggedPairs)
{
    struct Case {
        bool snap;
        bool fourLegged;
        int rays;
    };
    // Two legs give two rays, and each of the two options adds a pair: 2 + 2 + 2 = 6 with both.
    const Case cases[] = {{false, false, 2}, {true, false, 4}, {false, true, 4}, {true, true, 6}};
    // Each case hands a pose of its own to a layer, so the one from the constructor has no owner
    // and is released here.
    delete pose;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "snap " << c.snap << " four-legged " << c.fourLegged);
        std::string xml = BipedIkXml(c.snap);
        // The position five characters before the end is just ahead of the closing tag of ik,
        // which puts the new element inside the root.
        if (c.fourLegged)
            xml.insert(xml.size() - 5, "<quadrupped_rotate front_ray_cast_bone_name=\"ankle_l\" "
                                       "rear_ray_cast_bone_name=\"ankle_r\" rotation_center_bone_name=\"pelvis\"/>");
        pose = new asKeyframedAnimableObject;
        pose->SetMeshContainer(biped);
        MakeLayer(xml);
        EXPECT_EQ(ik->GetRayBatch().GetCount(), c.rays);
        // Deletes this case's pose along with the layer.
        ik.reset();
    }
    // The pointer still holds the address of a deleted pose, and without a layer the destructor
    // would delete it again.
    pose = nullptr;
}

TEST_F(LegIkTest, WithoutHitsEachLegStandsOnItsOwnAnkleAndFlatGroundTurnsNoFoot)
{
    MakeLayer(BipedIkXml(true));
    const VECTOR3 ankle = At("ankle_l"), pelvis = At("pelvis");
    for (int i = 0; i < 5; ++i) Step(0.1f);
    auto* leg = static_cast<IKLegChainStruct*>(ik->GetLeg(0));
    // With no ground to hit, the ground point falls back to the ankle's own height, so the leg
    // sees nothing to correct.
    EXPECT_NEAR(leg->m_ground_point.y, ankle.y, 1e-5f);
    // Starts at a value other than the expected one, so the zero below must have been written by
    // the call.
    float footOffset = 1.0f;
    leg->ComputeFootOffset(&footOffset);
    EXPECT_FLOAT_EQ(footOffset, 0.0f);
    EXPECT_NEAR(At("pelvis").y, pelvis.y, 1e-5f) << "no body offset, no snap offset";
    EXPECT_FLOAT_EQ(ik->GetSnapOffset(), 0.0f);
    EXPECT_TRUE(PoseIsFinite(*pose));
}

TEST_F(LegIkTest, GroundBelowLowersTheBodyAtPelvisSpeedAndGroundAboveNeverRaisesIt)
{
    struct Case {
        float ground;
        float finalDrop;
    };
    // The body follows the lowest foot's need down at 0.5 a second and is never raised.
    const Case cases[] = {{-0.2f, 0.2f}, {0.2f, 0.0f}};
    delete pose;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        pose = new asKeyframedAnimableObject;
        pose->SetMeshContainer(biped);
        MakeLayer(BipedIkXml(false));
        // One step without ground first, so that the rest height is measured with the layer
        // already at work.
        Step(0.1f);
        const float rest = At("pelvis").y;
        GroundAt(c.ground);
        float last = rest;
        // At 0.5 a second a step of 0.1 s lowers the body by at most 0.05, so the drop of 0.2
        // takes at least four steps. Fifteen leave time to settle and show that it does not
        // overshoot.
        for (int i = 0; i < 15; ++i) {
            Step(0.1f);
            const float drop = last - At("pelvis").y;
            // A negative drop would mean the body rose, which must not happen in either case.
            EXPECT_GE(drop, -1e-6f) << "step " << i;
            EXPECT_LE(drop, 0.5f * 0.1f + 1e-6f) << "step " << i;
            last = At("pelvis").y;
        }
        EXPECT_NEAR(rest - last, c.finalDrop, 1e-4f);
        EXPECT_TRUE(PoseIsFinite(*pose));
        // The layer goes before the ground and the world its rays are cast in, and takes the pose
        // with it.
        ik.reset();
        ground.reset();  // the next case starts without ground
        physics.reset();
    }
    pose = nullptr;
}

TEST_F(LegIkTest, TurningTheIkOffFadesItsWeightToZeroInOneSecond)
{
    MakeLayer(BipedIkXml(false));
    ik->m_ik_enabled = false;
    for (int i = 0; i < 5; ++i) Step(0.1f);
    // The weight starts at 1 and loses the step time: five steps of 0.1 s leave 0.5.
    EXPECT_NEAR(ik->m_ik_weight, 0.5f, 1e-5f);
    for (int i = 0; i < 5; ++i) Step(0.1f);
    EXPECT_NEAR(ik->m_ik_weight, 0.0f, 1e-5f);
    // Ten steps of 0.1 may leave a tiny remainder from rounding. One more step must clamp it, so
    // the next check can ask for exactly zero.
    Step(0.1f);
    EXPECT_EQ(ik->m_ik_weight, 0.0f);
    // The layer's weight is passed on to its legs.
    EXPECT_EQ(ik->GetLeg(0)->m_weight, 0.0f);
    // Without a new time step from the mixer nothing fades.
    ik->m_ik_enabled = true;
    ik->UpdateAO(0.1f);
    EXPECT_EQ(ik->m_ik_weight, 0.0f);
}

TEST_F(LegIkTest, AMissingEffectorIsReportedOnce)
{
    // Created before the layer, so that a report made during set-up would be counted too.
    LogCapture log;
    MakeLayer("<ik><leg_analytical start_bone_name=\"hip_l\" mid_bone_name=\"knee_l\" "
              "effector_bone_name=\"no_such_ankle\"/></ik>");
    // Several updates, because the failed lookup could come up in each one and would flood the
    // log.
    for (int i = 0; i < 4; ++i) Step(0.1f);
    int reports = 0;
    for (const auto& m : log.messages())
        if (m.text.find("IK: Zle zadany effector") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    // The chain with the missing bone must leave the pose usable.
    EXPECT_TRUE(PoseIsFinite(*pose));
}

TEST_F(LegIkTest, AnUpperBodyLayerWithoutLegsLeansNothing)
{
    MakeLayer("<ik/>", LEG_IK_UPPER_BODY);
    // The XML gives no pelvis, so it is set by hand; otherwise the missing bone could be what
    // keeps the body still, and not the missing legs.
    ik->m_pelvis = CalcStringCRC32("pelvis");
    const VECTOR3 head = At("head");
    Step(0.1f);
    EXPECT_TRUE(PoseIsFinite(*pose));
    EXPECT_NEAR(At("head").z, head.z, 1e-6f);
    // The lean has no legs to work from here, so the angle must come out as exactly zero and not
    // as the result of a division by their number.
    EXPECT_EQ(ik->m_body_angle, 0.0f);
}

}  // namespace
}  // namespace tvk::test
