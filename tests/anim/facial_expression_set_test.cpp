// Facial expression sets: the demo's expression file read into its set, the cache by path without
// regard to case, the random pick among same-named expressions, sections left out, times that are
// not numbers, and paths too long to keep.
#include <gtest/gtest.h>

#include <string>

#include "anim/FacialExpressionSet.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "support/FileRoots.h"

namespace tvk::test {
namespace {

// Writes small definition files into the test's data root, loads them through the static
// FacialExpressionSet::Load and checks the sets that come back. The cache of sets and the random
// generator are shared by the whole process, so the fixture seeds the generator before a test,
// then empties the cache and resets the generator after it. Expressions are looked up by the CRC
// of their name, and a pick returns an index into the set.
const std::filesystem::path kDemoFaces = "data/anim/test/faces.def";

class FacialExpressionSetTest : public ::testing::Test {
protected:
    FacialExpressionSetTest() { g_global_rnd.Seed(34); }
    ~FacialExpressionSetTest() override
    {
        // Leaves an empty cache for the next test, which counts the sets from zero.
        FacialExpressionSet::DestroyAll();
        g_global_rnd.InitRnd(0);
    }

    FacialExpressionSet* LoadDemoFaces()
    {
        // The copy goes to a path of its own, so the cache checks don't depend on where the demo
        // file lives.
        roots.data().write("actors/faces.def", ReadWholeFile(SourceDir() / kDemoFaces));
        return FacialExpressionSet::Load("actors/faces.def");
    }

    FileRoots roots;
};

TEST_F(FacialExpressionSetTest, TheDemoFileGivesItsThreeExpressionsAndPathsDifferingInCaseShareTheSet)
{
    FacialExpressionSet* set = LoadDemoFaces();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetExpressionCount(), 3);
    const FacialExpression& crooked = *set->GetExpression(1);
    EXPECT_EQ(crooked.fe_name, "smile");
    EXPECT_EQ(crooked.fe_name_crc, CalcStringCRC32("smile"));
    EXPECT_EQ(crooked.ref_name, "face");
    EXPECT_EQ(crooked.mt_name, "smile_crooked");
    EXPECT_FLOAT_EQ(crooked.blend_time, 0.3f);
    EXPECT_FLOAT_EQ(crooked.hold_time, 1.0f);
    EXPECT_EQ(set->GetExpression(-1), nullptr);
    EXPECT_EQ(set->GetExpression(3), nullptr);
    EXPECT_EQ(set->GetPath(), "actors\\faces.def") << "kept normalised";

    EXPECT_EQ(FacialExpressionSet::Load("ACTORS/Faces.DEF"), set);
    EXPECT_EQ(FacialExpressionSet::Load("Actors\\faces.def"), set);
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 1);

    // Comes last, as set and crooked point into what it drops.
    FacialExpressionSet::DestroyAll();
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 0);
}

TEST_F(FacialExpressionSetTest, PicksSplitAboutHalfBetweenTheSameNamedExpressionsAndNeverReachTheThird)
{
    FacialExpressionSet* set = LoadDemoFaces();
    ASSERT_NE(set, nullptr);
    constexpr int kPicks = 2000;
    int counts[3] = {};
    for (int i = 0; i < kPicks; ++i) {
        const int32_t pick = set->GetRandomExpression(CalcStringCRC32("smile"));
        // Stops before the count below, where a pick of -1 would index outside the array.
        ASSERT_TRUE(pick == 0 || pick == 1) << pick;
        ++counts[pick];
    }
    // Allows 800 to 1200 of the 2000 picks. A fair split has a standard deviation of about 22, so
    // only a lopsided pick falls outside.
    EXPECT_NEAR(counts[0], kPicks / 2, kPicks / 10);
    EXPECT_NEAR(counts[1], kPicks / 2, kPicks / 10);
    EXPECT_EQ(set->GetRandomExpression(CalcStringCRC32("frown")), 2);
    EXPECT_EQ(set->GetRandomExpression(CalcStringCRC32("sneer")), -1);
}

TEST_F(FacialExpressionSetTest, IncompleteSectionsAreSkippedAndTimesThatAreNoNumbersReadZero)
{
    // Of the four sections, no_morph lacks mt_name and no_name lacks fe_name, so kept and renamed
    // close up to indexes 0 and 1.
    roots.data().write("actors/odd.def",
                       "#no_morph\n{\n\tfe_name = wink\n\tref_name = face\n\tblend_time = 1\n}\n"
                       "#kept\n{\n\tFE_NAME = grin\n\tRef_Name = face\n\tmt_name = grin\n\tblend_time = fast\n"
                       "\thold_time = 2\n\tunknown = 7\n}\n"
                       "#no_name\n{\n\tref_name = face\n\tmt_name = blink\n}\n"
                       "#renamed\n{\n\tfe_name = first\n\tfe_name = second\n\tref_name = face\n\tmt_name = m\n"
                       "\tblend_time = 0.5\n\tblend_time = 1e\n}\n");
    FacialExpressionSet* set = FacialExpressionSet::Load("actors/odd.def");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetExpressionCount(), 2) << "the sections lacking mt_name and fe_name give nothing";
    EXPECT_EQ(set->GetExpression(0)->fe_name, "grin") << "command names compare without case";
    EXPECT_FLOAT_EQ(set->GetExpression(0)->blend_time, 0.0f);
    EXPECT_FLOAT_EQ(set->GetExpression(0)->hold_time, 2.0f);
    EXPECT_EQ(set->GetExpression(1)->fe_name, "second") << "a later command replaces the earlier";
    // The later 1e replaces 0.5 and reads as 1: the number in front of the unfinished exponent
    // counts.
    EXPECT_FLOAT_EQ(set->GetExpression(1)->blend_time, 1.0f);
    EXPECT_EQ(set->GetRandomExpression(CalcStringCRC32("wink")), -1);
}

TEST_F(FacialExpressionSetTest, FilesWithoutExpressionsAndOverlongPathsAreNotCached)
{
    EXPECT_EQ(FacialExpressionSet::Load("actors/missing.def"), nullptr);
    EXPECT_EQ(FacialExpressionSet::Load(nullptr), nullptr);
    // The file exists but its one section lacks ref_name and mt_name, so the load fails for want
    // of an expression.
    roots.data().write("actors/empty.def", "#broken\n{\n\tfe_name = x\n}\n");
    EXPECT_EQ(FacialExpressionSet::Load("actors/empty.def"), nullptr);
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 0);
    // Same path as the failed load, so a remembered failure would show up here.
    roots.data().write("actors/empty.def", "#fixed\n{\n\tfe_name = x\n\tref_name = r\n\tmt_name = m\n}\n");
    EXPECT_NE(FacialExpressionSet::Load("actors/empty.def"), nullptr) << "a later load reads the file again";

    // A path one character longer than the limit is refused whole, not cut to a shorter name
    // that might name another file.
    const std::string folder(FacialExpressionSet::kMaxPathLength - std::string("/f.def").size(), 'a');
    // The folder name is six characters short of the limit, the length of /f.def, so this path is
    // exactly as long as allowed and the next, with its added x, one longer.
    roots.data().write(folder + "/f.def", "#x\n{\n\tfe_name = x\n\tref_name = r\n\tmt_name = m\n}\n");
    EXPECT_NE(FacialExpressionSet::Load((folder + "/f.def").c_str()), nullptr) << "at the limit";
    // Written for real, so a missing file can't explain the null below.
    roots.data().write(folder + "/f.defx", "#x\n{\n\tfe_name = x\n\tref_name = r\n\tmt_name = m\n}\n");
    EXPECT_EQ(FacialExpressionSet::Load((folder + "/f.defx").c_str()), nullptr) << "one over";
    // The repaired empty.def and the path at the limit.
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 2);
}

// The fuzz target's corpus holds the demo's expression file as it is.
TEST_F(FacialExpressionSetTest, TheCorpusHoldsTheDemoFile)
{
    const std::vector<uint8_t> demo = ReadWholeFile(SourceDir() / kDemoFaces);
    EXPECT_EQ(SyncSeedFile("facial_expressions", "faces.def", demo), demo);
}

}  // namespace
}  // namespace tvk::test
