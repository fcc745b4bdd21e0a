// The full creature chain over many frames: eight mixed walking figures (leg IK with and without
// the snap to the ground, two-chain legs with the four-legged body turn, look-at, aiming, random
// hits, the IK and the look turned off on the way) run 150 frames, and every node's absolute
// parts stay within 1e-5 of the poses the chain gave when each layer converted the whole pose
// between its relative and absolute forms at every step (creature_chain_reference.inc, taken
// every 15th frame).
//
// To take the reference again, run this test with TVK_WRITE_CHAIN_REFERENCE set to the path of
// the file to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asBaseAnimableObject.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "support/AnimFixture.h"
#include "support/BipedFixture.h"
#include "support/FloatTable.h"
#include "world/World.h"

namespace tvk::test {
namespace {

#include "creature_chain_reference.inc"

// Runs eight set-ups of one biped mesh side by side and flattens their poses into a single run of
// floats, ordered by frame, then figure, then node. Figures() supplies the rows, the XML builders
// their layers, and PoseOf reads the result once the mixers have advanced. The stored table has no
// labels, so that order is the only link between a number and its node. Random hits draw on one
// seeded generator shared by the figures, which makes the seed and the order of the rows part of
// the reference too.
constexpr int kChainFrames = 150;
// 150 / 15 = 10 samples are taken of a figure, a quotient the test uses again to find the size of
// one pose. A change to either number changes the layout of the table, so the reference has to be
// taken again.
constexpr int kChainCheckEvery = 15;
// Applied to the raw floats one by one, so a quaternion that came out negated would fail although
// it is the same rotation.
constexpr float kChainTolerance = 1e-5f;

// A one-second walk: the hips swing 20 degrees either way, the knees bend on the swing.
ClipDescription ChainWalk()
{
    const VECTOR3 side(1.0f, 0.0f, 0.0f);
    ClipDescription clip;
    clip.frame_count = 31;
    // The first and last keys hold the same turns, so the loop closes without a jump. Each knee
    // bends while its own hip turns from -20 to 20: the left at frame 8, between 0 and 15, the
    // right at frame 23, between 15 and 30.
    clip.nodes = {
        KeyedNode("hip_l", {0, 15, 30}, std::vector<VECTOR3>(3, VECTOR3(-0.1f, -0.05f, 0)),
                  {Turn(side, -20), Turn(side, 20), Turn(side, -20)}),
        KeyedNode("hip_r", {0, 15, 30}, std::vector<VECTOR3>(3, VECTOR3(0.1f, -0.05f, 0)),
                  {Turn(side, 20), Turn(side, -20), Turn(side, 20)}),
        KeyedNode("knee_l", {0, 8, 15, 30}, std::vector<VECTOR3>(4, VECTOR3(0, -0.45f, 0.05f)),
                  {Turn(side, 0), Turn(side, 30), Turn(side, 0), Turn(side, 0)}),
        KeyedNode("knee_r", {0, 15, 23, 30}, std::vector<VECTOR3>(4, VECTOR3(0, -0.45f, 0.05f)),
                  {Turn(side, 0), Turn(side, 0), Turn(side, 30), Turn(side, 0)}),
        KeyedNode("spine", {0, 15, 30}, std::vector<VECTOR3>(3, VECTOR3(0, 0.3f, 0)),
                  {Turn(VECTOR3(0, 1, 0), -8), Turn(VECTOR3(0, 1, 0), 8), Turn(VECTOR3(0, 1, 0), -8)}),
    };
    return clip;
}

std::string FourLeggedIkXml()
{
    // Fits the four-legged set-up to a two-legged mesh, with the ankles as front and rear ray cast
    // bones. The left leg's two chains overlap, hip to ankle and knee to foot, so both work on the
    // knee and the ankle; the right leg has a single chain.
    return "<ik><quadrupped_rotate front_ray_cast_bone_name=\"ankle_l\" rear_ray_cast_bone_name=\"ankle_r\" "
           "rotation_center_bone_name=\"pelvis\" pelvis_bone_name=\"pelvis\"/>"
           "<leg_analytical_double top_start_bone_name=\"hip_l\" top_mid_bone_name=\"knee_l\" "
           "top_effector_bone_name=\"ankle_l\" bottom_start_bone_name=\"knee_l\" bottom_mid_bone_name=\"ankle_l\" "
           "bottom_effector_bone_name=\"foot_l\" foot_bone_name=\"foot_l\" foot_bone_center_name=\"ankle_l\"/>"
           "<leg_analytical start_bone_name=\"hip_r\" mid_bone_name=\"knee_r\" effector_bone_name=\"ankle_r\" "
           "foot_bone_name=\"foot_r\" foot_bone_center_name=\"ankle_r\"/></ik>";
}

std::string LookXml()
{
    return "<look_at_ex><bone_setup head_bone_name=\"head\" head_look_bone_name=\"look\" "
           "neck_bone_1_name=\"neck\" neck_bone_2_name=\"spine\"/><look_at_params max_xz_angle=\"60\" "
           "min_target_distance=\"0.5\"/></look_at_ex>";
}

std::string MixerXml(const std::string& layers)
{
    return "<?xml?><mixer pinpos=\"false\"><aiming_bone name=\"spine\"/><aiming_bone name=\"arm_r\"/>"
           "<look_at_bone name=\"neck\"/><head_bone name=\"head\"/><head_look_bone name=\"look\"/>" +
           layers + "<random_hit><ignore_bone name=\"head\"/></random_hit></mixer>";
}

struct FigureSetup {
    std::string xml;
    uint32_t owner_type;
    float phase;
    float dt;
    VECTOR3 look;  // no look when y is below 0
    VECTOR3 aim;   // no aim when y is below 0
    // Frames count from 1, so -1 matches none; the switch is made before that frame's update.
    int ik_off_frame;    // -1: never
    int look_off_frame;  // -1: never
    float hit;           // random hit amplitude at frame 20 (animals)
};

std::vector<FigureSetup> Figures()
{
    // Marks a missing target by its y of -1. A target at height 0 still counts, as the test asks
    // for y >= 0.
    const VECTOR3 none(0.0f, -1.0f, 0.0f);
    return {
        {BipedMixerXml(), 0, 0.0f, 1.0f / 60.0f, VECTOR3(-2.0f, 1.65f, 3.0f), VECTOR3(1.0f, 1.45f, 8.0f), -1, -1, 0.0f},
        {BipedMixerXml(), 0, 0.4f, 1.0f / 60.0f, VECTOR3(3.0f, 0.5f, -1.0f), VECTOR3(-2.0f, 1.0f, 4.0f), 60, 90, 0.0f},
        {MixerXml(BipedIkXml(false) + LookXml()), 0, 0.25f, 1.0f / 30.0f, VECTOR3(0.2f, 2.5f, 0.4f), none, -1, -1,
         0.0f},
        {MixerXml(BipedIkXml(true) + LookXml()), OT_ANIMAL, 0.7f, 1.0f / 60.0f, VECTOR3(-4.0f, 1.0f, -0.5f),
         VECTOR3(0.0f, 1.5f, 5.0f), -1, 100, 0.6f},
        {MixerXml(FourLeggedIkXml()), OT_ANIMAL, 0.1f, 1.0f / 60.0f, none, none, -1, -1, 0.4f},
        {MixerXml(FourLeggedIkXml() + LookXml()), 0, 0.55f, 1.0f / 45.0f, VECTOR3(1.0f, 1.2f, 2.0f), none, 75, -1,
         0.0f},
        {MixerXml(LookXml()), 0, 0.9f, 1.0f / 60.0f, VECTOR3(0.0f, 1.7f, -3.0f), VECTOR3(2.0f, 1.4f, 1.0f), -1, 40,
         0.0f},
        {MixerXml(BipedIkXml(true)), OT_ANIMAL, 0.33f, 1.0f / 60.0f, none, VECTOR3(-1.0f, 1.45f, 6.0f), -1, -1, 0.8f},
    };
}

// The mixer is declared after the owner it was given, so it is destroyed first. Both sit on the
// heap, so their addresses hold when the vector grows and moves its figures.
struct Figure {
    std::unique_ptr<EventOwner> owner;
    std::unique_ptr<asActorAnimationMixer> mixer;
    FigureSetup setup;
};

// The absolute parts of every node, seven floats a node.
std::vector<float> PoseOf(asActorAnimationMixer& mixer)
{
    asBaseAnimableObject* base = mixer.GetAnimableObject()->GetBaseAnimableObject();
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    // The arrays belong to the base object, so they are copied below; the three outputs not needed
    // are passed as null.
    base->GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
    std::vector<float> pose;
    for (int32_t i = 0; i < base->GetNodeCountOfPose(); ++i)
        pose.insert(pose.end(), {positions[i].x, positions[i].y, positions[i].z, rotations[i].x, rotations[i].y,
                                 rotations[i].z, rotations[i].w});
    return pose;
}

TEST(CreatureChain, EveryNodeStaysWithinRoundingOfTheWholePoseConversionsOver150Frames)
{
    // Declared before the figures, so the fixture's clips and mesh outlive the mixers that use
    // them.
    AnimFixture fixture;
    World world{true};
    // The random hits draw their axes from the shared generator.
    g_global_rnd.Seed(21);
    fixture.WriteClip("anims/chain/walk.ani", ChainWalk());
    MeshContainer* biped = fixture.Container("models/chain/biped.msh", BipedMesh());
    std::vector<Figure> figures;
    for (const FigureSetup& setup : Figures()) {
        Figure figure;
        figure.setup = setup;
        figure.owner = std::make_unique<EventOwner>(setup.owner_type);
        figure.mixer = std::make_unique<asActorAnimationMixer>();
        figure.mixer->SetOwner(figure.owner.get());
        XMLClass document;
        ASSERT_EQ(document.Read(setup.xml.c_str(), 0), 0u);
        figure.mixer->ParseXMLElement(&document);
        figure.mixer->SetMeshContainer(biped);
        asAbstractAnimableObject* chain = figure.mixer->GetAnimableObject();
        ASSERT_NE(chain, nullptr);
        // The test never deletes the instance; it is handed over to the chain. The phase is set
        // before that, so the figures start at different points of the walk.
        auto* walk = new asAnimationInstance(fixture.managers.clips->load("anims/chain/walk.ani", 1, false), true);
        walk->SetTimePos(setup.phase);
        chain->InsertNewAnimation(walk);
        if (setup.look.y >= 0.0f) figure.mixer->LookAtEx(setup.look);
        if (setup.aim.y >= 0.0f) figure.mixer->AimTo(setup.aim);
        figures.push_back(std::move(figure));
    }

    std::vector<float> taken;
    for (int frame = 1; frame <= kChainFrames; ++frame) {
        for (Figure& figure : figures) {
            if (frame == figure.setup.ik_off_frame) figure.mixer->IkTurnOff();
            if (frame == figure.setup.look_off_frame) figure.mixer->StopLookAtEx();
            // Falls between the samples at 15 and 30, so frame 30 is the first to show its effect.
            if (frame == 20 && figure.setup.hit > 0.0f) figure.mixer->RandomHitRotation(figure.setup.hit, 0.1f, 0.5f);
            figure.mixer->AdvanceTime(figure.setup.dt);
        }
        if (frame % kChainCheckEvery != 0) continue;
        for (Figure& figure : figures) {
            const std::vector<float> pose = PoseOf(*figure.mixer);
            // Checked before the write branch below, so a NaN can't end up in a new reference.
            for (float v : pose) ASSERT_TRUE(std::isfinite(v)) << "frame " << frame;
            taken.insert(taken.end(), pose.begin(), pose.end());
        }
    }

    if (const char* path = std::getenv("TVK_WRITE_CHAIN_REFERENCE")) {
        ASSERT_TRUE(WriteFloatTable(path,
                                    "Generated by creature_chain_reference_test (TVK_WRITE_CHAIN_REFERENCE): the absolute\n"
                                    "// parts of every node of the eight figures every 15th frame, as base64 of\n"
                                    "// little-endian floats.",
                                    "kCreatureChainReference", EncodeFloats(taken)));
        // Ends as skipped, not passed, since nothing has been compared.
        GTEST_SKIP() << "reference written to " << path;
    }

    const std::vector<float> reference = DecodeFloatTable(kCreatureChainReference);
    // Keeps the loop below inside the reference; a changed number of nodes, figures or samples
    // stops here.
    ASSERT_EQ(reference.size(), taken.size());
    const size_t perFigure = taken.size() / (figures.size() * size_t(kChainFrames / kChainCheckEvery));
    float worst = 0.0f;
    for (size_t i = 0; i < taken.size(); ++i) {
        const float difference = std::fabs(taken[i] - reference[i]);
        worst = std::max(worst, difference);
        // Undoes the flattening. For i = 13 * perFigure + 9: 13 % 8 gives figure 5, (13 / 8 + 1) *
        // 15 gives frame 30, and the remaining 9 is node 1, value 2, the z of its position.
        const size_t figure = (i / perFigure) % figures.size();
        const size_t frame = (i / perFigure / figures.size() + 1) * size_t(kChainCheckEvery);
        ASSERT_LE(difference, kChainTolerance)
            << "figure " << figure << ", frame " << frame << ", node " << (i % perFigure) / 7 << ", value "
            << i % 7 << ": " << taken[i] << " against " << reference[i];
    }
    char worstText[32];
    std::snprintf(worstText, sizeof worstText, "%.9g", worst);
    RecordProperty("worst_difference", worstText);
}

}  // namespace
}  // namespace tvk::test
