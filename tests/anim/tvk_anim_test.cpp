// tvk-anim and the demo clips it builds: a recipe's keys come back from the written clip within
// the quantisation of its rotations, its steps and events with them; what the engine would refuse
// is refused with the recipe's line; the demo figure's descriptor plays its clips on the figure,
// whose waving arm rises above the shoulder and falls below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asDeltaAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "platform/PathResolver.h"
#include "support/AnimFixture.h"
#include "support/ToolRunner.h"
#include "world/World.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture, and recipes and clips both go into that fixture's data root.
// That is why a test can load the tool's output by the same relative path it passed to Run.
class TvkAnim : public ::testing::Test {
protected:
    // Runs the tool on the recipe text; the output goes into the fixture's data root.
    int Run(const std::string& recipe, const std::string& output, std::string* said = nullptr,
            const std::vector<std::string>& more = {})
    {
        // Each call uses the same recipe file name, so the runs of one test must follow one
        // another.
        const fs::path path = fixture.meshes.materials.harness.roots.data().write("recipe.anim", recipe);
        std::string command = ShellQuote((BinaryDir() / "tvk-anim").string()) + " " + ShellQuote(path.string()) + " " +
                              ShellQuote((fixture.meshes.materials.harness.roots.data().path() / output).string());
        // Each extra argument is quoted on its own, so a path with spaces reaches the tool as one
        // argument.
        for (const std::string& arg : more) command += " " + ShellQuote(arg);
        std::string text;
        // The tool explains a refusal on its error output.
        const int status = RunCommand(command + " 2>&1", &text);
        if (said) *said = text;
        // The clip was written by another process, so whatever the resolver holds from before the
        // run must be dropped before the clip is looked up.
        platform::PathResolver::Invalidate();
        return status;
    }
    AnimFixture fixture;
};

TEST_F(TvkAnim, ARecipesKeysComeBackWithinTheirQuantisation)
{
    // 31 frames at 30 a second last one second, and the last frame is number 30. "arm r" needs its
    // quotes because of the space. Its middle key is given in degrees, its last as a quaternion in
    // the order x y z w.
    const std::string recipe = "# a test\n"
                               "clip 30 31\n"
                               "node \"arm r\"\n"
                               "  pos 0 1 2 3\n"
                               "  pos 30 -1 0.5 2\n"
                               "  rot 0 0 0 0\n"
                               "  rot 15 0 0 90\n"
                               "  quat 30 0 0.7071068 0 0.7071068\n"
                               "node spine\n"
                               "  pos 0 0 0.3 0\n"
                               "  quat 0 0 0 0 2\n"
                               "step 0.5 root walk\n"
                               "event script_event time 0.25 event_name \"top of the wave\"\n"
                               "event sound time 0.1 sound_volume 70 sound sounds/a.xbw sound sounds/b.xbw\n";
    ASSERT_EQ(Run(recipe, "anims/made.ani"), 0);
    asAnimation clip("anims/made.ani", 2, false);
    ASSERT_TRUE(clip.Load(false));
    EXPECT_EQ(clip.GetFrameCount(), 31);
    EXPECT_EQ(clip.GetFramesPerSecond(), 30u);
    EXPECT_EQ(clip.GetRotationWidth(), 16u);
    VECTOR3 p;
    QUAT q;
    ASSERT_TRUE(clip.GetPositionAndRotation(NodeId("arm r"), 0.0f, p, q));
    // Positions are compared exactly, while rotations are allowed one step of their stored width.
    EXPECT_EQ(p.y, 2.0f);
    // Times are in seconds: 0.5 times 30 frames a second is frame 15, the key of 90 degrees about
    // z.
    ASSERT_TRUE(clip.GetPositionAndRotation(NodeId("arm r"), 0.5f, p, q));
    MATRIX4 turn;
    // The expected quaternion comes from the engine's own matrix conversion, so the test follows
    // the engine's direction of turning instead of assuming one.
    turn.SetRotation(VECTOR3(0, 0, 3.14159265f / 2.0f));
    QUAT expected;
    mtMatrixToQuat(turn, expected);
    // A quaternion and its negative are the same rotation. The dot product tells which of the two
    // came back; z and w suffice, as x and y are zero for a turn about z.
    const float sign = q.w * expected.w + q.z * expected.z < 0.0f ? -1.0f : 1.0f;
    // A signed 16-bit component runs to 32767, so the tolerance is one step of it.
    EXPECT_NEAR(q.z, sign * expected.z, 1.0f / 32767.0f);
    EXPECT_NEAR(q.w, sign * expected.w, 1.0f / 32767.0f);
    ASSERT_TRUE(clip.GetPositionAndRotation(NodeId("arm r"), 1.0f, p, q));
    EXPECT_NEAR(q.y, 0.7071068f, 1.0f / 32767.0f);
    EXPECT_EQ(p.x, -1.0f);
    // The spine has a single key at frame 0, which also holds at 0.7 seconds. Its quaternion was
    // written with w = 2 and has to come back as 1.
    ASSERT_TRUE(clip.GetPositionAndRotation(NodeId("spine"), 0.7f, p, q));
    EXPECT_NEAR(q.w, 1.0f, 1.0f / 32767.0f) << "quaternions are normalised";
    // Events keep the order of the recipe and are not sorted by time: the step at 0.5 comes first,
    // the sound at 0.1 last.
    ASSERT_EQ(clip.GetEvents().GetCount(), 3);
    EXPECT_EQ(clip.GetEvents()[0]->type, AET_STEP);
    EXPECT_EQ(clip.GetEvents()[0]->bind_pin, NodeId("root"));
    EXPECT_STREQ(clip.GetEvents()[1]->name, "top of the wave");
    EXPECT_EQ(clip.GetEvents()[2]->sound_volume, 70.0f);

    // The optional third number of the clip line is the rotation width in bits; the recipe above
    // left it out and got 16.
    ASSERT_EQ(Run("clip 10 3 8\nnode a\npos 0 0 0 0\nrot 0 0 0 0\nrot 2 0 45 0\n", "anims/narrow.ani"), 0);
    asAnimation narrow("anims/narrow.ani", 2, false);
    ASSERT_TRUE(narrow.Load(false));
    EXPECT_EQ(narrow.GetRotationWidth(), 8u);
    // At 10 frames a second, 0.2 seconds is frame 2, the last of the three.
    ASSERT_TRUE(narrow.GetPositionAndRotation(NodeId("a"), 0.2f, p, q));
    // A turn of 45 degrees about y has y = sin(22.5 degrees), about 0.383. With 8 bits a step is
    // 1/127, so the tolerance is wider than above.
    EXPECT_NEAR(q.y, std::sin(3.14159265f / 8.0f), 1.0f / 127.0f);
}

TEST_F(TvkAnim, RecipesTheEngineWouldRefuseAreRefusedWithTheirLine)
{
    fixture.meshes.Write("models/figure.msh", FigureMesh());
    const std::string mesh = (fixture.meshes.materials.harness.roots.data().path() / "models/figure.msh").string();
    struct Case {
        const char* recipe;
        const char* said;
        bool withMesh;
    };
    // A fault in a node's keys is reported at the line of its node, not of the key, while a
    // malformed line is reported at its own. Frames count from 0, so a clip of 10 frames ends at
    // frame 9. The count 4294967296 is 2 to the 32nd, one more than 32 bits hold, and is refused
    // as a malformed clip line.
    const Case cases[] = {
        {"clip 0 10\n", "line 1: a frame rate of 0", false},
        {"clip 30 0\n", "line 1: a frame count outside", false},
        {"clip 30 10 12\n", "line 1: a rotation width", false},
        {"clip 30 4294967296\n", "line 1: clip FPS FRAMES", false},
        {"clip 30 10\nnode a\nrot 0 0 0 0\n", "line 2: node \"a\": no position keys", false},
        {"clip 30 10\nnode a\npos 1 0 0 0\nrot 0 0 0 0\n", "line 2: node \"a\": the first position key is not at frame 0", false},
        {"clip 30 10\nnode a\npos 0 0 0 0\npos 5 0 0 0\nrot 0 0 0 0\n", "the last position key is not at the last frame 9", false},
        {"clip 30 10\nnode a\npos 0 0 0 0\nrot 0 0 0 0\nrot 9 0 0 0\nrot 4 0 0 0\n", "rotation frames do not ascend", false},
        {"clip 30 10\nnode b\npos 0 0 0 0\nnode a\npos 0 0 0 0\nrot 0 0 0 0\n", "line 2: node \"b\": no rotation keys", false},
        {"node a\n", "line 1: the recipe starts with its clip line", false},
        {"clip 30 10\npos 0 0 0 0\n", "line 2: a key outside a node", false},
        {"clip 30 10\nnode a\npos 0 0 0\n", "line 3: pos FRAME X Y Z", false},
        {"clip 30 10\nevent script time\n", "line 2: event KIND time T", false},
        {"clip 30 10\nwiggle\n", "line 2: unknown directive", false},
        {"clip 30 10\nnode \"root\n", "line 2: a quote is not closed", false},
        {"clip 30 2\nnode spine\npos 0 0 0 0\nrot 0 0 0 0\nnode tail\npos 0 0 0 0\nrot 0 0 0 0\n",
         "line 5: the mesh figure.msh has no node \"tail\"", true},
    };
    // All cases name the same output, so a file left by one of them would also fail those after
    // it.
    for (const Case& c : cases) {
        std::string said;
        const std::vector<std::string> more = c.withMesh ? std::vector<std::string>{"--mesh", mesh} : std::vector<std::string>{};
        EXPECT_EQ(Run(c.recipe, "anims/refused.ani", &said, more), 1) << c.recipe;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.recipe << " said: " << said;
        EXPECT_FALSE(fs::exists(fixture.meshes.materials.harness.roots.data().path() / "anims/refused.ani")) << c.recipe;
    }
    // The counterpart to the last case: with the same mesh, a recipe that moves only nodes the
    // mesh has is accepted, so the refusal was about "tail" and not about the option.
    EXPECT_EQ(Run("clip 30 2\nnode spine\npos 0 0 0 0\nrot 0 0 0 0\n", "anims/fits.ani", nullptr, {"--mesh", mesh}), 0);
}

// One clip may move two meshes (a weapon and the animal of a paired defence): each node must be in
// one of them.
TEST_F(TvkAnim, AClipOverTwoMeshesTakesTheNodesOfEither)
{
    fixture.meshes.Write("models/figure.msh", FigureMesh());
    fixture.meshes.Write("models/chain.msh", ChainMesh(2));
    const fs::path root = fixture.meshes.materials.harness.roots.data().path();
    const std::string figure = (root / "models/figure.msh").string(), chain = (root / "models/chain.msh").string();
    const std::string both = "clip 30 2\nnode spine\npos 0 0 0 0\nrot 0 0 0 0\nnode bone1\npos 0 0 0 0\nrot 0 0 0 0\n";
    EXPECT_EQ(Run(both, "anims/pair.ani", nullptr, {"--mesh", figure, "--mesh", chain}), 0);
    asAnimation pair("anims/pair.ani", 2, false);
    ASSERT_TRUE(pair.Load(false));
    EXPECT_EQ(pair.GetNodeCount(), 2);

    struct Case {
        std::string recipe;
        std::vector<std::string> more;
        const char* said;
    };
    // With one mesh the message names that mesh; with several it lists them in the order given. An
    // unreadable mesh, a --mesh without its path and an unknown option are refused as well.
    const Case cases[] = {
        {both, {"--mesh", figure}, "line 5: the mesh figure.msh has no node \"bone1\""},
        {both + "node tail\npos 0 0 0 0\nrot 0 0 0 0\n", {"--mesh", figure, "--mesh", chain},
         "line 8: none of the meshes figure.msh, chain.msh has the node \"tail\""},
        {both, {"--mesh", figure, "--mesh", (root / "models/none.msh").string()}, "cannot read the mesh"},
        {both, {"--mesh", figure, "--mesh"}, "usage"},
        {both, {"--mesh", figure, "--meshes", chain}, "usage"},
    };
    for (const Case& c : cases) {
        std::string said;
        EXPECT_EQ(Run(c.recipe, "anims/refused.ani", &said, c.more), 1) << c.said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.said << " said: " << said;
        EXPECT_FALSE(fs::exists(root / "anims/refused.ani")) << c.said;
    }
}

// The demo's figure plays its descriptor's clips: waving, the tip of its right arm (the dummy
// "hand_tip") is above the shoulder at some of five times a fifth of the clip apart and below it at
// others; the delta clip "nod" bows the head.
TEST(DemoClips, TheFigureWavesAndNods)
{
    AnimFixture fixture;
    World world(true);
    asAnimationMixer mixer;
    mixer.SetMeshContainer(fixture.DemoFigure());
    mixer.SetAnimationDescriptorPath("anim\\test\\figure.def");
    // The descriptor has to be loaded before anything is read from it, so the test settles the
    // fixture and checks the state first.
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(mixer.state(), ResourceOwner::State::Loaded);
    const SPtrReference<asAnimationDescriptor>& descriptor = mixer.GetAnimationDescriptor();
    ASSERT_EQ(descriptor->GetAnimationCount(), 4);
    EXPECT_TRUE(descriptor->GetAnimationDescription(2)->IsSpecial());
    EXPECT_EQ(descriptor->GetMovePhaseSpeedsOpt()[1][1], 1.2f);

    ASSERT_TRUE(mixer.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "idle"));
    ASSERT_GT(mixer.PlayAnimation(asAnimationMixer::AM_MASTER, "wave"), 0.0f);
    int above = 0, below = 0;
    // World time and the mixer are stepped by hand. The first step of 0.1 moves the samples off
    // the clip's start: the mixer has advanced 0.3, 0.5, 0.7, 0.9 and 1.1 at the five shots.
    world.SetTimeValue(1.0f);
    mixer.AdvanceTime(0.1f);
    for (int shot = 0; shot < 5; ++shot) {
        world.SetTimeValue(1.0f + 0.2f * float(shot + 1));
        mixer.AdvanceTime(0.2f);
        // The tip is measured against a fixed height of 1.45; a tip exactly there counts as below.
        VECTOR3 tip;
        ASSERT_TRUE(mixer.GetAnimableObject()->GetAffineParts("hand_tip", &tip, nullptr));
        (tip.y > 1.45f ? above : below) += 1;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);

    // The object must be made delta animable before a delta clip can play on it; the component
    // fetched below is looked up after that.
    ASSERT_TRUE(mixer.MakeDeltaAnimable());
    ASSERT_TRUE(mixer.PlayDeltaAnimation(mixer.GetAnimationIndex(1, "nod")));
    VECTOR3 before, after;
    mixer.GetAnimableObject()->GetAffineParts("head", &before, nullptr);
    QUAT bowed;
    // The component comes back by name as a base pointer, so it is checked for null before the
    // casts.
    auto* delta = mixer.GetAnimableObject()->GetComponent("DeltaAnimation");
    ASSERT_NE(delta, nullptr);
    // Weight and time are set directly, so the nod counts in full at 0.3 seconds without waiting
    // for a blend.
    static_cast<asDeltaAnimableObject*>(delta)->GetDeltaAnimation(0)->SetWeight(1.0f);
    static_cast<asDeltaAnimableObject*>(delta)->GetDeltaAnimation(0)->SetTimePos(0.3f);
    // A step of zero works out the pose again from the new weight and time without moving the
    // clock.
    mixer.AdvanceTime(0.0f);
    mixer.GetAnimableObject()->GetAffineParts("head", &after, &bowed);
    // For a turn about x alone, x is the sine of half the angle, so 0.1 stands for about 11.5
    // degrees. The absolute value accepts either sign of the quaternion.
    EXPECT_GT(std::fabs(bowed.x), 0.1f) << "bowed about its x axis";
}

}  // namespace
}  // namespace tvk::test
