// The action-point stages and positions: the definition file's reading (scopes, limits, name
// buffers, a second read), the stages in use, the stage animations a descriptor loads, and the
// attack positions measured from a biped's transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ActionPointStagesFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "anim/MeshContainer.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ActorAnimStates.h"
#include "foundation/CRC32.h"
#include "support/AnimFixture.h"
#include "support/BipedFixture.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {
namespace {

using Stages = AIActionPointStages;

// Action and attack positions share one range of state numbers: action positions count from 0 and
// attack positions from 16, so 17 is the second attack position.
const char* PositionName(int32_t position) { return csActorAnimStates::GetStateName(AAS_ACTION_POS, position); }

// The size passed leaves out the terminating null.
bool Load(const std::string& text) { return Stages::LoadDefFromText("t.def", text.c_str(), uint32_t(text.size())); }

class ActionPointStagesTest : public ::testing::Test {
protected:
    // The tables are static and outlive a test. Without this the next test's Load would be
    // refused, because a second read fails until Destroy.
    ~ActionPointStagesTest() override { Stages::Destroy(); }
};

TEST_F(ActionPointStagesTest, TheFixtureDefinitionsFillEveryTable)
{
    ASSERT_TRUE(Load(ActionPointFixtureDef()));
    // The fixture's "name = lonely" has no second parameter and takes no number, so "g9" is still
    // stage 9 and the packs begin at 10.
    ASSERT_EQ(Stages::GetStageCount(), 12);
    struct StageCase {
        int32_t stage;
        const char* name;
        const char* pack;
        const char* file;  // null: none
    };
    // The cases stand at the edges of each "file" scope: 0 and 1 come before any file, 2 and 9 are
    // the first and last under the general one, and 10 and 11 each follow a file of their own.
    // Stage 12 is one past the end and answers with empty names and no file.
    for (const StageCase& c : {StageCase{0, "g0", "General 0", nullptr}, StageCase{1, "g1", "General 1", nullptr},
                               StageCase{2, "g2", "General 2", "anims/general.def"},
                               StageCase{9, "g9", "General 9", "anims/general.def"},
                               StageCase{10, "ap_low", "Low cover", "anims/low.def"},
                               StageCase{11, "ap_wall", "Wall cover", "anims/wall.def"}, StageCase{12, "", "", nullptr}}) {
        SCOPED_TRACE(c.stage);
        EXPECT_STREQ(csActorAnimStates::GetStageName(c.stage), c.name);
        EXPECT_STREQ(Stages::GetPackName(c.stage), c.pack);
        if (c.file)
            EXPECT_STREQ(Stages::GetStageDefinitionFile(c.stage), c.file);
        else
            EXPECT_EQ(Stages::GetStageDefinitionFile(c.stage), nullptr);
    }

    ASSERT_EQ(Stages::GetActionPosCount(), 3) << "the entry without a type name is skipped";
    // The skipped entry leaves no gap: "right" is the fourth entry in the text but gets number 2.
    EXPECT_STREQ(PositionName(0), "front");
    EXPECT_STREQ(PositionName(2), "right");
    EXPECT_STREQ(PositionName(3), "");
    EXPECT_STREQ(Stages::GetActionPosDisplayName(2), "Right");
    ASSERT_EQ(Stages::GetAttackPosCount(), 2);
    EXPECT_STREQ(PositionName(16), "peek_low");
    EXPECT_STREQ(PositionName(17), "peek_wall");
    EXPECT_STREQ(Stages::GetAttackPosDisplayName(1), "Peek round");
    EXPECT_EQ(Stages::GetAttackPosStage(16), 10) << "stage names match without regard to case";
    EXPECT_EQ(Stages::GetAttackPosStage(17), 11);
    // 18 lies within the attack range but has no entry, which gives -1 as well.
    EXPECT_EQ(Stages::GetAttackPosStage(18), -1);
    EXPECT_EQ(Stages::GetAttackPosReuseRaycast(16), -1);
    // The answer is a position number (16), not an index into the attack list (0), and "PEEK_LOW"
    // is matched without regard to case too.
    EXPECT_EQ(Stages::GetAttackPosReuseRaycast(17), 16);

    const char** names = nullptr;
    int32_t count = 0;
    // The lists come in stage and position order and hold the display names: entry 10 is "Low
    // cover", not "ap_low".
    Stages::FillCallbackAnims(names, count);
    ASSERT_EQ(count, 12);
    EXPECT_STREQ(names[10], "Low cover");
    Stages::FillCallbackActionsPos(names, count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[1], "Left");
}

// Loads twice with different texts, so that a partial overwrite would show: the refused text would
// have given three stages, beginning with "s0".
TEST_F(ActionPointStagesTest, ASecondReadIsRefusedUntilDestroy)
{
    ASSERT_TRUE(Load(ActionPointFixtureDef()));
    EXPECT_FALSE(Load(ActionPointCountsDef(3, 1, 1)));
    EXPECT_EQ(Stages::GetStageCount(), 12);
    EXPECT_STREQ(csActorAnimStates::GetStageName(0), "g0");
    EXPECT_EQ(Stages::GetAttackPosCount(), 2);

    Stages::Destroy();
    EXPECT_EQ(Stages::GetStageCount(), 0);
    EXPECT_EQ(Stages::GetActionPosCount(), 0);
    // This was 16 before Destroy, so the reuse links are cleared along with the counts.
    EXPECT_EQ(Stages::GetAttackPosReuseRaycast(17), -1);
    EXPECT_STREQ(csActorAnimStates::GetStageName(0), "");
    ASSERT_TRUE(Load(ActionPointCountsDef(3, 1, 1)));
    EXPECT_STREQ(csActorAnimStates::GetStageName(0), "s0");
    EXPECT_STREQ(PositionName(16), "k0");
    EXPECT_EQ(Stages::GetAttackPosStage(16), -1) << "\"s10\" names no stage of three";
}

// Asks for 30 stages and 20 positions of each kind. The read still succeeds; the tables keep the
// first 26, 16 and 16 entries and drop the rest.
TEST_F(ActionPointStagesTest, ListsLongerThanTheirTablesAreCut)
{
    ASSERT_TRUE(Load(ActionPointCountsDef(30, 20, 20)));
    EXPECT_EQ(Stages::GetStageCount(), 26);
    EXPECT_STREQ(csActorAnimStates::GetStageName(25), "s25");
    EXPECT_EQ(Stages::GetActionPosCount(), 16);
    EXPECT_EQ(Stages::GetAttackPosCount(), 16);
    EXPECT_STREQ(PositionName(15), "a15");
    EXPECT_STREQ(PositionName(16), "k0") << "the seventeenth action position does not spill into the attacks";
    EXPECT_STREQ(PositionName(31), "k15");
    // "k15" names "s10", which is among the 26 stages kept, so the link holds in the last slot
    // too.
    EXPECT_EQ(Stages::GetAttackPosStage(31), 10);
}

// A name of 63 characters is the longest that fits, as the 64th byte is needed for the terminating
// null.
TEST_F(ActionPointStagesTest, NamesLongerThanTheirBuffersAreSkippedWithALogLine)
{
    const std::string fits(63, 'f');
    LogCapture log;
    ASSERT_TRUE(Load(ActionPointLongNamesDef()));
    EXPECT_TRUE(log.contains("has more than 63 characters, skipped"));

    // Four stage entries are read and two remain: one falls to its long name and "packed" to its
    // long pack name, so "after" becomes stage 1.
    ASSERT_EQ(Stages::GetStageCount(), 2);
    EXPECT_EQ(csActorAnimStates::GetStageName(0), fits);
    EXPECT_STREQ(csActorAnimStates::GetStageName(1), "after");
    EXPECT_EQ(Stages::GetStageDefinitionFile(1), nullptr) << "not the file before the long one";
    ASSERT_EQ(Stages::GetActionPosCount(), 1);
    EXPECT_STREQ(PositionName(0), "front");
    ASSERT_EQ(Stages::GetAttackPosCount(), 2);
    EXPECT_STREQ(PositionName(16), "peek");
    // An overlong name costs an entry its place only when it is the entry's own. Here it is a
    // reference to a stage, so "peek" stays and just has no stage; "wall" likewise keeps its stage
    // and loses the reuse link.
    EXPECT_EQ(Stages::GetAttackPosStage(16), -1);
    EXPECT_EQ(Stages::GetAttackPosStage(17), 1);
    EXPECT_EQ(Stages::GetAttackPosReuseRaycast(17), -1);
}

// Three ways to fail: a missing file, a null path and a text without sections. Each returns false
// and leaves the counts at zero.
TEST_F(ActionPointStagesTest, AFileThatCannotBeReadLeavesEverythingEmpty)
{
    EXPECT_FALSE(Stages::LoadDef("animations\\no_such_file.def"));
    EXPECT_FALSE(Stages::LoadDef(nullptr));
    EXPECT_FALSE(Load("no sections at all\n"));
    EXPECT_EQ(Stages::GetStageCount(), 0);
    EXPECT_EQ(Stages::GetActionPosCount(), 0);
    EXPECT_EQ(Stages::GetAttackPosInfo(10, 16), nullptr);
}

// Ties the demo's data to the numbers code relies on: changing the stage order or the count in
// that file fails here.
TEST_F(ActionPointStagesTest, TheDemoDefinitionsGiveTheControllersStagesAndTwoPacks)
{
    std::ifstream file(SourceDir() / "data/loose/animations/animations_actionpoint.def", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_TRUE(Load(text.str()));
    EXPECT_EQ(Stages::GetStageCount(), 12);
    struct Case {
        int32_t stage;
        const char* name;
    };
    for (const Case& c : {Case{0, "upright"}, Case{2, "standing"}, Case{3, "crouch"}, Case{10, "look_around"},
                          Case{11, "crouch_cover"}, Case{12, ""}})
        EXPECT_STREQ(csActorAnimStates::GetStageName(c.stage), c.name) << c.stage;
    EXPECT_EQ(Stages::GetActionPosCount(), 3);
    EXPECT_STREQ(PositionName(1), "left");
    EXPECT_EQ(Stages::GetAttackPosCount(), 0);
}

TEST(ActionPointDefCorpus, TheCorpusHoldsTheDemoDefinitionsAndTheBuiltSeeds)
{
    for (const NamedInput& seed : ActionPointDefSeeds())
        EXPECT_EQ(SyncSeedFile("action_point_def", seed.name, seed.bytes), seed.bytes) << seed.name;
    std::ifstream file(SourceDir() / "data/loose/animations/animations_actionpoint.def", std::ios::binary);
    const std::string demo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The comparison is byte for byte, so an edit of the demo's definitions has to be copied to
    // the corpus as well.
    EXPECT_EQ(CommittedSeed("action_point_def", "demo.def"), std::vector<uint8_t>(demo.begin(), demo.end()));
}

TEST_F(ActionPointStagesTest, InitStagesMarksTheStagesOfTheLevelsPoints)
{
    // The list holds a repeated stage, one beyond the table (99) and a -1; none of them disturbs
    // the marks of 10 and 3. No definitions are loaded, so marking does not depend on them.
    const int32_t first[] = {10, 3, 10, 99, -1};
    Stages::InitStages(first, 5);
    EXPECT_TRUE(Stages::IsStageInUse(10));
    EXPECT_TRUE(Stages::IsStageInUse(3));
    EXPECT_FALSE(Stages::IsStageInUse(11));
    // The same node name that PelvisMove puts into its clips.
    EXPECT_EQ(Stages::GetPinBoneHash(), CalcStringCRC32("pine_pos"));
    Stages::InitStages(nullptr, 0);
    EXPECT_FALSE(Stages::IsStageInUse(10)) << "a new level starts from none";
}

// ---- A biped's transitions into the attack positions

MeshFileDescription BipedWithHeadPin()
{
    MeshFileDescription mesh = BipedMesh();
    // The pin's height of 1.75 returns in the expected lines of fire: 1.75 where the pelvis keeps
    // its height, 1.95 where it rises by 0.2.
    mesh.dummies.push_back(Dummy("pin_head", "pelvis", VECTOR3(0.0f, 1.75f, 0.0f)));
    return mesh;
}

// Half a second in which the pelvis (and the pin under it) moves and turns about the vertical.
ClipDescription PelvisMove(const VECTOR3& from, float from_yaw, const VECTOR3& to, float to_yaw)
{
    const VECTOR3 up(0.0f, 1.0f, 0.0f);
    ClipDescription clip;
    clip.frame_count = 16;
    // Keys stand on the first and last of the 16 frames. "pine_pos" stays one metre below the
    // pelvis, which puts it at height 0 while the pelvis is at 1.
    clip.nodes = {KeyedNode("pelvis", {0, 15}, {from, to}, {Turn(up, from_yaw), Turn(up, to_yaw)}),
                  ConstantNode("pine_pos", VECTOR3(0.0f, -1.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f))};
    return clip;
}

// Writes the clips, the biped's descriptor and the files named by ActionPointFixtureDef, then sets
// up a mixer on them. The definitions themselves are not loaded, so each test chooses its own.
class AttackPositionsTest : public ActionPointStagesTest {
protected:
    AttackPositionsTest()
    {
        fixture.WriteClip("anims/ap/idle.ani", PelvisMove(VECTOR3(0, 1, 0), 0, VECTOR3(0, 1, 0), 0));
        fixture.WriteClip("anims/ap/low_peek.ani", PelvisMove(VECTOR3(0, 1, 0), 0, VECTOR3(-0.4f, 1.2f, 0.3f), 0));
        fixture.WriteClip("anims/ap/wall_peek.ani", PelvisMove(VECTOR3(0, 1, 0), 90, VECTOR3(0, 1, 0.5f), 180));
        // The descriptor starts with the idle clip alone; anything above a count of one has come
        // from the stage files.
        fixture.WriteText("anims/ap/biped.def", "#animation\n{\nfile = anims/ap/idle.ani\n"
                                                "categories = master, stand, g0, noaim, noinjury\n}\n");
        fixture.WriteText("anims/general.def", "#animation\n{\nfile = anims/ap/idle.ani\ncategories = master, g2\n}\n");
        const char* const transition = ", noaim, noinjury, tstand, ttforward, taim\n}\n";
        // The plain categories give the state the transition leaves and those with a leading "t"
        // the state it reaches: from "ap_low" at "front" into "peek_low". That pair becomes the
        // record for stage 10 and position 16.
        fixture.WriteText("anims/low.def", std::string("#animation\n{\nfile = anims/ap/low_peek.ani\n") +
                                               "categories = transition, stand, ap_low, front, tap_low, tpeek_low" +
                                               transition);
        fixture.WriteText("anims/wall.def", std::string("#animation\n{\nfile = anims/ap/wall_peek.ani\n") +
                                                "categories = transition, stand, ap_wall, left, tap_wall, tpeek_wall" +
                                                transition);
        mixer.SetMeshContainer(fixture.Container("models/biped_ap.msh", BipedWithHeadPin()));
        mixer.SetAnimationDescriptorPath("anims/ap/biped.def");
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(fixture.settle());
    }
    int32_t AnimationCount() { return mixer.GetAnimationDescriptor()->GetAnimationCount(); }

    // Declared first and so destroyed last, after the mixer that uses its files and container.
    AnimFixture fixture;
    World world{true};
    asActorAnimationMixer mixer;
};

void ExpectNear(const VECTOR3& actual, const VECTOR3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The same rotation (q and -q are one).
void ExpectSameRotation(const QUAT& actual, const QUAT& expected)
{
    // For unit quaternions this is the cosine of half the angle between them, so the tolerance
    // lets through a difference of about 1.6 degrees.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
}

TEST_F(AttackPositionsTest, StageAnimationsOfTheStagesInUseLoadOncePerDescriptor)
{
    ASSERT_TRUE(Load(ActionPointFixtureDef()));
    ASSERT_EQ(AnimationCount(), 1);
    bool in_use[AIActionPointStages::kMaxStages] = {};
    // Only the packs are marked, so the count goes from 1 to 3 by one transition each;
    // "anims/general.def" belongs to unmarked stages.
    in_use[10] = in_use[11] = true;
    Stages::LoadMixerAnims(&mixer, in_use);
    EXPECT_TRUE(fixture.settle());
    EXPECT_EQ(AnimationCount(), 3) << "the packs' transitions, not the general stages' clip";
    EXPECT_TRUE(mixer.GetAnimationDescriptor()->GetCoverAnimationsLoaded());
    Stages::LoadMixerAnims(&mixer, nullptr);
    EXPECT_TRUE(fixture.settle());
    EXPECT_EQ(AnimationCount(), 3) << "a descriptor loads its stage animations once";
}

TEST_F(AttackPositionsTest, TheTransitionsGiveOneRecordPerPackAndAttackPosition)
{
    ASSERT_TRUE(Load(ActionPointFixtureDef()));
    Stages::LoadMixerAnims(&mixer, nullptr);
    // The clips must have finished loading before CalcAttackPos measures them.
    ASSERT_TRUE(fixture.settle());
    Stages::CalcAttackPos(&mixer, nullptr);
    ASSERT_EQ(Stages::GetAttackPosInfoCount(), 2);

    const AIAttackPosInfo* low = Stages::GetAttackPosInfo(10, 16);
    ASSERT_NE(low, nullptr);
    // End minus start of the move: (-0.4, 1.2, 0.3) less (0, 1, 0). The line of fire adds the
    // pin's height, 0.2 + 1.75 = 1.95.
    ExpectNear(low->placement_offset, VECTOR3(-0.4f, 0.2f, 0.3f));
    ExpectNear(low->line_of_fire_offset, VECTOR3(-0.4f, 1.95f, 0.3f));
    ExpectSameRotation(low->rotation, QUAT(0.0f, 0.0f, 0.0f, 1.0f));

    // The wall transition starts turned a quarter (its forward is world x): its half metre along
    // world z is half a metre to its left, and it turns a further quarter.
    const AIAttackPosInfo* wall = Stages::GetAttackPosInfo(11, 17);
    ASSERT_NE(wall, nullptr);
    ExpectNear(wall->placement_offset, VECTOR3(-0.5f, 0.0f, 0.0f));
    ExpectNear(wall->line_of_fire_offset, VECTOR3(-0.5f, 1.75f, 0.0f));
    // The turn is relative to the start of the clip: 180 less 90 degrees.
    ExpectSameRotation(wall->rotation, Turn(VECTOR3(0.0f, 1.0f, 0.0f), 90.0f));

    EXPECT_EQ(Stages::GetAttackPosInfo(10, 17), nullptr) << "no transition from the low cover into the wall peek";
    Stages::CalcAttackPos(&mixer, nullptr);
    EXPECT_EQ(Stages::GetAttackPosInfoCount(), 2) << "the table is filled once";
}

TEST_F(AttackPositionsTest, ASkeletonWithoutTheHeadPinGivesNoRecords)
{
    ASSERT_TRUE(Load(ActionPointFixtureDef()));
    bool packs[AIActionPointStages::kMaxStages] = {};
    packs[10] = packs[11] = true;
    // The mixer with the pin loads the transitions first. The second mixer names the same
    // descriptor and finds all three animations there, so the missing pin is the only difference.
    Stages::LoadMixerAnims(&mixer, packs);
    asActorAnimationMixer headless;
    headless.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
    headless.SetAnimationDescriptorPath("anims/ap/biped.def");
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(headless.GetAnimationDescriptor()->GetAnimationCount(), 3) << "the descriptor with the transitions";
    Stages::CalcAttackPos(&headless, nullptr);
    EXPECT_EQ(Stages::GetAttackPosInfoCount(), 0) << "no line of fire can be measured";
}

TEST_F(AttackPositionsTest, TenStagesOrFewerGiveNoAttackPositions)
{
    // Ten stages fill 0 to 9, and packs begin at 10, so there is no pack to measure; "s10", named
    // by both attack positions, does not exist either.
    ASSERT_TRUE(Load(ActionPointCountsDef(10, 3, 2)));
    Stages::CalcAttackPos(&mixer, nullptr);
    EXPECT_EQ(Stages::GetAttackPosInfoCount(), 0);
    asActorAnimationMixer bare;
    Stages::CalcAttackPos(&bare, nullptr);
    EXPECT_EQ(Stages::GetAttackPosInfoCount(), 0) << "a mixer without a skeleton measures nothing";
}

}  // namespace
}  // namespace tvk::test
