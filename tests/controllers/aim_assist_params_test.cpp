// Aim-assist parameter sets: the built-in values, a section's commands over them, the list that
// finds a set again by its normalised file name and its section, files and sections that are
// missing, values that are not numbers, and the demo data's file (also the fuzz target's seed).
#include <gtest/gtest.h>

#include <string>

#include "controllers/AimAssistParams.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

// The sets live in a static list that outlasts a test, so it is emptied on both sides: a set left
// by an earlier test would otherwise be found again and spoil counts and values.
class AimAssistParams : public ::testing::Test {
protected:
    void SetUp() override { csAimAssistParams::DestroyAll(); }
    void TearDown() override { csAimAssistParams::DestroyAll(); }
    const csAimAssistParams* Read(const std::string& section_text)
    {
        // Wraps the commands in a section and writes them over the previous file. Create hands
        // back a listed set for the same file and section without reading again, so a second Read
        // in one test needs DestroyAll first.
        roots.data().write("config/aim.txt", "#AimAssistParams\n{\n" + section_text + "}\n");
        return csAimAssistParams::Create("config/aim.txt", "AimAssistParams");
    }
    tvk::test::FileRoots roots;
};

// Every parameter against the built-in values.
void ExpectBuiltInValues(const csAimAssistParams& set)
{
    // Used for the default set, for files or sections that are missing and for the demo file, so a
    // changed built-in value has to be changed here and in the demo data as well.
    EXPECT_FLOAT_EQ(set.GetClosestAngle(), 0.92f);
    EXPECT_FLOAT_EQ(set.GetDepthScale(), 1.5f);
    EXPECT_FLOAT_EQ(set.GetStickyZoneBoxScale(0), 1.25f);
    EXPECT_FLOAT_EQ(set.GetStickyZoneBoxScale(2), 1.0f);
    EXPECT_FLOAT_EQ(set.GetStickyNearDistance(), 2.0f);
    EXPECT_FLOAT_EQ(set.GetStickyFarDistance(), 7.5f);
    EXPECT_FLOAT_EQ(set.GetStickyExtraDistanceSlowerValue(), 0.0f);
    EXPECT_FLOAT_EQ(set.GetClosestDistance(), 0.007f);
    EXPECT_FLOAT_EQ(set.GetStickyExtraStrafeSlowerValue(), 0.1f);
    EXPECT_FLOAT_EQ(set.GetBaseSlowFactor(0), 0.65f);
    EXPECT_FLOAT_EQ(set.GetBaseSlowFactor(2), 0.55f);
    EXPECT_FLOAT_EQ(set.GetAimLockMaxDistance(0), 36.0f);
    EXPECT_FLOAT_EQ(set.GetAimLockMaxDistance(2), 16.0f);
    EXPECT_FLOAT_EQ(set.GetAimLockFactor(1), 0.45f);
    EXPECT_FLOAT_EQ(set.GetYTopBound(0), 2.0f);
    EXPECT_FLOAT_EQ(set.GetYTopBound(4), 0.9f);
    EXPECT_FLOAT_EQ(set.GetYBottomBound(), 0.2f);
    EXPECT_FLOAT_EQ(set.GetXZBound(), 0.25f);
}

TEST_F(AimAssistParams, TheDefaultSetIsMadeOnceWithTheBuiltInValues)
{
    csAimAssistParams* set = csAimAssistParams::CreateDefault();
    ASSERT_NE(set, nullptr);
    // The second call finds the listed set again: the pointer is the same and the count stays at
    // 1.
    EXPECT_EQ(csAimAssistParams::CreateDefault(), set);
    EXPECT_EQ(csAimAssistParams::GetCount(), 1);
    EXPECT_EQ(set->GetReadResult(), csAimAssistParams::READ_DEFAULT);
    EXPECT_STREQ(set->GetFileName(), "default");
    EXPECT_STREQ(set->GetSectionName(), "default");
    ExpectBuiltInValues(*set);
    EXPECT_EQ(csAimAssistParams::Create("DEFAULT", "x")->GetReadResult(), csAimAssistParams::READ_DEFAULT)
        << "the name reads nothing in any letter case";
}

TEST_F(AimAssistParams, IndexedAccessorsAnswerMinusOneOutsideTheirRange)
{
    const csAimAssistParams* set = csAimAssistParams::CreateDefault();
    struct Case {
        float value;
        const char* what;
    };
    // The indices sit on both sides of the valid range. Three values are valid at 0 to 2, so 3 is
    // the first one outside; YTopBound has five values, so there it is 5.
    const Case cases[] = {{set->GetBaseSlowFactor(3), "BaseSlowFactor 3"},
                          {set->GetBaseSlowFactor(-1), "BaseSlowFactor -1"},
                          {set->GetStickyZoneBoxScale(3), "StickyZoneBoxScale 3"},
                          {set->GetAimLockMaxDistance(7), "AimLockMaxDistance 7"},
                          {set->GetAimLockFactor(-2), "AimLockFactor -2"},
                          {set->GetYTopBound(5), "YTopBound 5"}};
    for (const Case& c : cases) EXPECT_EQ(c.value, -1.0f) << c.what;
    // Index 3 is outside for the three-value parameters but still inside for YTopBound, which
    // shows that each accessor has its own limit.
    EXPECT_FLOAT_EQ(set->GetYTopBound(3), 1.4f);
}

TEST_F(AimAssistParams, CommandsSetTheirValuesInOrderWithoutRegardToCase)
{
    // One section mixes the cases: fewer values than the parameter holds, more than it holds, a
    // repeated command, an unknown name and a command without a value. None of them counts as
    // malformed, so the result is still READ_OK.
    const csAimAssistParams* set = Read("    YTopBound = 3, 4\n"
                                        "    closestangle = 0.5\n"
                                        "    AIMLOCKMAXDISTANCE = 10, 20, 30, 40\n"
                                        "    DepthScale = 2\n"
                                        "    DepthScale = 2.5\n"
                                        "    NoSuchParameter = 1\n"
                                        "    XZBound\n");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetReadResult(), csAimAssistParams::READ_OK);
    // Two of five values: the rest stay.
    EXPECT_FLOAT_EQ(set->GetYTopBound(0), 3.0f);
    EXPECT_FLOAT_EQ(set->GetYTopBound(1), 4.0f);
    // The command gave only 3 and 4, so slots 2 to 4 keep the built-in 0.2, 1.4 and 0.9.
    EXPECT_FLOAT_EQ(set->GetYTopBound(2), 0.2f);
    EXPECT_FLOAT_EQ(set->GetYTopBound(3), 1.4f);
    EXPECT_FLOAT_EQ(set->GetYTopBound(4), 0.9f);
    EXPECT_FLOAT_EQ(set->GetClosestAngle(), 0.5f);
    // Four values are given for three slots: 10, 20 and 30 are stored and 40 is dropped.
    EXPECT_FLOAT_EQ(set->GetAimLockMaxDistance(2), 30.0f) << "values beyond the parameter's are passed over";
    EXPECT_FLOAT_EQ(set->GetDepthScale(), 2.5f) << "a later command overwrites";
    EXPECT_FLOAT_EQ(set->GetXZBound(), 0.25f) << "a command without values keeps the value";
    EXPECT_FLOAT_EQ(set->GetStickyFarDistance(), 7.5f);
}

TEST_F(AimAssistParams, ValuesThatAreNotNumbersKeepTheParameterAndMarkTheFileMalformed)
{
    struct Case {
        const char* text;
    };
    // Besides plain text these are forms that a lenient number parser would accept in part or as a
    // special value: a number with a tail, NaN and infinities, a value too large for a float, a
    // hex prefix without digits, and nothing at all.
    const Case cases[] = {{"abc"}, {"1.5x"}, {"nan"}, {"inf"}, {"-infinity"}, {"1e99"}, {"0x"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, Read would return the set of the previous case, since the file name and
        // section are the same. It also ends the life of the earlier set, so the old pointer must
        // not be used again.
        csAimAssistParams::DestroyAll();
        // The bad text stands alone in one command and between two good numbers in the other. It
        // still takes up its position: 0.7 goes to slot 2, not slot 1, which keeps its built-in
        // 0.45.
        const csAimAssistParams* set = Read(std::string("    ClosestAngle = ") + c.text + "\n    AimLockFactor = 0.3, " +
                                            c.text + ", 0.7\n");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetReadResult(), csAimAssistParams::READ_MALFORMED);
        EXPECT_FLOAT_EQ(set->GetClosestAngle(), 0.92f);
        EXPECT_FLOAT_EQ(set->GetAimLockFactor(0), 0.3f) << "the numbers around it are read";
        EXPECT_FLOAT_EQ(set->GetAimLockFactor(1), 0.45f);
        EXPECT_FLOAT_EQ(set->GetAimLockFactor(2), 0.7f);
    }
    csAimAssistParams::DestroyAll();
    // Spaces around the value, a sign and an exponent are all valid, so the result is READ_OK.
    EXPECT_EQ(Read("    ClosestAngle =  -0.25 \n    DepthScale = 1e3\n")->GetReadResult(), csAimAssistParams::READ_OK);
}

TEST_F(AimAssistParams, AMissingFileOrSectionStillGivesAListedSetOfBuiltInValues)
{
    const csAimAssistParams* missing = csAimAssistParams::Create("config/none.txt", "AimAssistParams");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetReadResult(), csAimAssistParams::READ_NO_FILE);
    ExpectBuiltInValues(*missing);
    // Writes the file and lists its set, so that the next Create fails on the section and not on
    // the file.
    Read("    ClosestAngle = 0.5\n");
    const csAimAssistParams* other = csAimAssistParams::Create("config/aim.txt", "Other");
    EXPECT_EQ(other->GetReadResult(), csAimAssistParams::READ_NO_SECTION);
    ExpectBuiltInValues(*other);
    roots.data().write("config/empty.txt", "/ nothing but a comment\n");
    // A file that holds only a comment has no sections to read and is reported like a file that is
    // missing.
    EXPECT_EQ(csAimAssistParams::Create("config/empty.txt", "AimAssistParams")->GetReadResult(),
              csAimAssistParams::READ_NO_FILE);
    // Each failed read is listed too: the missing file, the section from Read, the section "Other"
    // and the empty file make four. Index 4 is therefore the first one past the end.
    EXPECT_EQ(csAimAssistParams::GetCount(), 4);
    EXPECT_EQ(csAimAssistParams::Get(0), missing);
    EXPECT_EQ(csAimAssistParams::Get(4), nullptr);
    // Without a file name there is nothing to list the set under, so the answer is null and not a
    // set of built-in values.
    EXPECT_EQ(csAimAssistParams::Create(nullptr, "x"), nullptr);
}

TEST_F(AimAssistParams, TheListFindsASetByItsNormalisedFileAndItsExactSection)
{
    // The demo file is copied into the test's own data root, so it can be opened under the path
    // the game uses.
    roots.data().write("config/aimassist_params.txt", tvk::test::ReadWholeFile(tvk::test::SourceDir() /
                                                                                "data/config/aimassist_params.txt"));
    csAimAssistParams* preloaded = csAimAssistParams::Create("config\\aimassist_params.txt", "AimAssistParams");
    ASSERT_NE(preloaded, nullptr);
    EXPECT_STREQ(preloaded->GetFileName(), "config\\aimassist_params.txt");
    // Upper case and forward slashes name the same file, so no second set is made.
    EXPECT_EQ(csAimAssistParams::Create("CONFIG/AIMASSIST_PARAMS.TXT", "AimAssistParams"), preloaded);
    // The file is the same, but the section differs in letter case. That is enough for a new set,
    // which is why the count below is 2.
    csAimAssistParams* second = csAimAssistParams::Create("config/aimassist_params.txt", "aimassistparams");
    EXPECT_NE(second, preloaded) << "sections compare exactly";
    EXPECT_EQ(csAimAssistParams::GetCount(), 2);
}

TEST_F(AimAssistParams, TheDemoDataWritesOutTheBuiltInValuesAndSeedsTheFuzzTarget)
{
    const std::vector<uint8_t> demo = tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data/config/aimassist_params.txt");
    roots.data().write("config/aimassist_params.txt", demo);
    const csAimAssistParams* set = csAimAssistParams::Create("config\\aimassist_params.txt", "AimAssistParams");
    EXPECT_EQ(set->GetReadResult(), csAimAssistParams::READ_OK);
    ExpectBuiltInValues(*set);
    // The fuzz target's seed has to hold the same bytes as the demo file, so a change to the demo
    // data must reach the seed as well.
    EXPECT_EQ(tvk::test::SyncSeedFile("aimassist_params", "demo.txt", demo), demo);
}

}  // namespace
