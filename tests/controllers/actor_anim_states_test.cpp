// The animation-state vocabulary: shared instances per descriptor and template, state and
// transition indices, extended transitions, name look-ups, movement speeds, and the buffers of the
// stage and action-position names.
#include <gtest/gtest.h>

#include <string>

#include "anim/AnimDescManager.h"
#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerFixture.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// Checks csActorAnimStates against tiny descriptors written as text, each with one clip entry that
// carries just the categories a test needs. Descriptor() writes and loads such a descriptor,
// Create() resolves the state names to its category indices, and the tests read the resulting
// tables back. The defined names and the instances are static, shared by all tests, so the fixture
// sets the names before a test and clears both after it. Each Create() is paired with one
// RemoveReference().
class AnimStatesTest : public ::testing::Test {
protected:
    AnimStatesTest()
    {
        SetDemoActionPointNames();
        ClipDescription clip;
        clip.frame_count = 2;
        clip.nodes = {ConstantNode("root", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
        anim.WriteClip("anims/s/a.ani", clip);
    }
    ~AnimStatesTest() override
    {
        // The destructor body runs before the member anim is destroyed, so leftover instances go
        // while the managers behind their descriptors still exist.
        csActorAnimStates::DestroyAll();
        csActorAnimStates::ClearDefinedNames();
    }
    // A descriptor whose one clip carries the categories.
    SPtrReference<asAnimationDescriptor> Descriptor(const char* name, const std::string& categories)
    {
        anim.WriteText(name, "#animation\n{\nfile = anims/s/a.ani\ncategories = " + categories + "\n}\n");
        SPtrReference<asAnimationDescriptor> d = anim.managers.descriptors->create(name);
        d->LoadAllAnimations();
        anim.settle();
        return d;
    }

    AnimFixture anim;
};

TEST_F(AnimStatesTest, ActorsOfOneTemplateAndDescriptorShareOneInstanceUntilTheLastLetsGo)
{
    SPtrReference<asAnimationDescriptor> d = Descriptor("anims/s/one.def", "master, stand");
    SPtrReference<asAnimationDescriptor> other = Descriptor("anims/s/two.def", "master, walk");
    // An instance is keyed by descriptor and template number together: the four calls ask for
    // (one, 7) twice, (one, 8) and (two, 7), hence three instances and a count of 2 on the first.
    csActorAnimStates* first = csActorAnimStates::Create(d, 7);
    csActorAnimStates* second = csActorAnimStates::Create(d, 7);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    csActorAnimStates* otherKey = csActorAnimStates::Create(d, 8);
    csActorAnimStates* otherDescriptor = csActorAnimStates::Create(other, 7);
    EXPECT_NE(otherKey, first);
    EXPECT_NE(otherDescriptor, first);
    EXPECT_EQ(csActorAnimStates::GetInstanceCount(), 3);

    // first and second are the same pointer: this call takes the count from 2 to 1, the next one
    // to 0, which ends the instance.
    first->RemoveReference();
    EXPECT_EQ(csActorAnimStates::GetInstanceCount(), 3) << "one actor still holds it";
    second->RemoveReference();
    EXPECT_EQ(csActorAnimStates::GetInstanceCount(), 2);
    EXPECT_EQ(d->getUpdateSlotCount(), 1) << "the instance left the descriptor's slots; the other key's stays";
    otherKey->RemoveReference();
    otherDescriptor->RemoveReference();
    EXPECT_EQ(csActorAnimStates::GetInstanceCount(), 0);
}

TEST_F(AnimStatesTest, StateAndTransitionNamesResolveToTheDescriptorsCategories)
{
    SPtrReference<asAnimationDescriptor> d =
        Descriptor("anims/s/t.def", "master, run, crouch, trun, ttforward, tforward, tcrouch, lean_left, tpeek_right");
    csActorAnimStates* states = csActorAnimStates::Create(d, 1);
    const auto cat = [&](const char* name) { return d->GetCategoryIndex(name); };
    struct Case {
        bool transition;
        int dimension;
        int value;
        int expected;
    };
    // Transition names put a t before the state name, and dimension 2 puts two: MDT_FORWARD is
    // tforward in dimension 1 and ttforward in dimension 2. A named value whose category the
    // descriptor lacks gives -1 in both kinds of table. The unnamed stage 20 gives -1 as a state
    // but 0 as a transition, so a test for -1 does not catch it there.
    const Case cases[] = {
        {false, AAS_MOVEMENT_TYPE, MT_RUN, cat("run")},
        {false, AAS_MOVEMENT_TYPE, MT_WALK, -1},
        {false, AAS_STAGE, ST_CROUCH, cat("crouch")},
        {false, AAS_STAGE, 20, -1},  // no name: none
        {false, AAS_ACTION_POS, 0, cat("lean_left")},
        {true, 0, MT_RUN, cat("trun")},
        {true, 1, MDT_FORWARD, cat("tforward")},
        {true, 2, MDT_FORWARD, cat("ttforward")},
        {true, 3, ST_CROUCH, cat("tcrouch")},
        {true, 3, 20, 0},  // empty names stay 0
        {true, 5, 17, cat("tpeek_right")},
        {true, 4, AT_AIM, -1},
    };
    for (const Case& c : cases) {
        const int32_t* const* tables = c.transition ? states->GetTransitionCategoryIndices() : states->GetCategoryIndices();
        EXPECT_EQ(tables[c.dimension][c.value], c.expected) << c.transition << " " << c.dimension << " " << c.value;
    }
    states->RemoveReference();
}

TEST_F(AnimStatesTest, ExtendedTransitionsLeaveOutTextureCategoriesAndFindOthersByExactNameCrc)
{
    // texhit is a real category of this descriptor, so the -1 for it comes from the texture rule
    // and not from a missing name.
    SPtrReference<asAnimationDescriptor> d = Descriptor("anims/s/x.def", "texhit, master, swing_left");
    csActorAnimStates* states = csActorAnimStates::Create(d, 1);
    EXPECT_EQ(states->GetExtendedTransitionCategory(CalcStringCRC32("texhit")), -1);
    EXPECT_EQ(states->GetExtendedTransitionCategory(CalcStringCRC32("swing_left")), d->GetCategoryIndex("swing_left"));
    EXPECT_EQ(states->GetExtendedTransitionCategory(CalcStringCRC32("master")), d->GetCategoryIndex("master"));
    EXPECT_EQ(states->GetExtendedTransitionCategory(CalcStringCRC32("Swing_Left")), -1) << "the exact name's hash";
    states->RemoveReference();
}

TEST_F(AnimStatesTest, StateNamesAreFoundInSlotOrderWithoutRegardToCase)
{
    struct Case {
        const char* name;
        bool found;
        int dimension;
        int value;
    };
    // Stages without a name hold empty strings, so the empty name has to be refused instead of
    // matching one of them. stage_20 shows that an unnamed slot is not found by its number either.
    const Case cases[] = {{"blindaim", true, AAS_AIM_TYPE, AT_BLINDAIM}, {"LeftThigh", true, AAS_INJURY, 6},
                          {"walk", true, AAS_MOVEMENT_TYPE, MT_WALK},    {"crouch", true, AAS_STAGE, ST_CROUCH},
                          {"peek_left", true, AAS_ACTION_POS, 16},       {"stage_20", false, 0, 0},
                          {"", false, 0, 0}};
    for (const Case& c : cases) {
        int32_t dimension = -1, value = -1;
        EXPECT_EQ(csActorAnimStates::GetStateIndices(c.name, dimension, value), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_EQ(dimension, c.dimension) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    // Fewer stage names change nothing for the slots behind them.
    const char* const stages[] = {"upright"};
    // The shorter list replaces the whole table: crouch is no longer found, while blindaim keeps
    // its dimension and value because a slot's place does not depend on how many stage names are
    // defined.
    csActorAnimStates::SetStageNames(stages, 1);
    int32_t dimension = -1, value = -1;
    ASSERT_TRUE(csActorAnimStates::GetStateIndices("blindaim", dimension, value));
    EXPECT_EQ(dimension, AAS_AIM_TYPE);
    EXPECT_EQ(value, AT_BLINDAIM);
    EXPECT_FALSE(csActorAnimStates::GetStateIndices("crouch", dimension, value));
}

TEST_F(AnimStatesTest, BotSpeedsFollowTheirRulesAndTheDefaultsServeThreeSets)
{
    SPtrReference<asAnimationDescriptor> d = Descriptor("anims/s/b.def", "master");
    csActorAnimStates* states = csActorAnimStates::Create(d, 1);
    struct Case {
        int type, direction, set;
        float stored, defaults;
    };
    // 255 for type and direction reads the entry of walking forward, 1.3 by default. Set 3
    // separates the two sources: the instance's table has 1.3 there, the static defaults 0. Type
    // 3, direction 8 and sets 10 and -1 are out of range and read 0.
    const Case cases[] = {
        {255, 255, 0, 1.3f, 1.3f}, {255, 255, 3, 1.3f, 0.0f}, {MT_RUN, MDT_BACKWARD, 1, 6.0f, 6.0f},
        {MT_STAND, 0, 0, 0.0f, 0.0f}, {255, 255, 5, 0.0f, 0.0f}, {3, 0, 0, 0.0f, 0.0f},
        {MT_WALK, 8, 0, 0.0f, 0.0f}, {MT_WALK, 0, 10, 0.0f, 0.0f}, {MT_WALK, 0, -1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(states->GetMovementSpeedsBot(c.type, c.direction, c.set), c.stored)
            << c.type << " " << c.direction << " " << c.set;
        EXPECT_FLOAT_EQ(csActorAnimStates::GetDefaultMovementSpeedsBot(c.type, c.direction, c.set), c.defaults)
            << c.type << " " << c.direction << " " << c.set;
    }
    // This entry is read back below through 255, 255 as 2.5, which shows that the negative speed
    // written after it did not replace it.
    states->SetMovementSpeedBot(MT_WALK, MDT_FORWARD, 5, 2.5f);
    states->SetMovementSpeedBot(MT_WALK, MDT_FORWARD, 5, -1.0f);  // ignored
    states->SetMovementSpeedBot(MT_WALK, 8, 5, 9.0f);             // ignored
    states->SetMovementSpeedBot(MT_WALK, MDT_FORWARD, 10, 9.0f);  // ignored
    EXPECT_FLOAT_EQ(states->GetMovementSpeedsBot(255, 255, 5), 2.5f);
    states->RemoveReference();
}

TEST_F(AnimStatesTest, PlayerSpeedsFollowTheSession)
{
    // The session type is global, so it is reset before the first reading and again at the end.
    // After a reset, walking is as fast as running, 5.6; on a server the two part into 1.7 and
    // 5.2.
    SessionManager::ResetSessionType();
    EXPECT_FLOAT_EQ(csActorAnimStates::GetMovementSpeedsPlayer(MT_RUN), 5.6f);
    EXPECT_FLOAT_EQ(csActorAnimStates::GetMovementSpeedsPlayer(MT_WALK), 5.6f);
    EXPECT_FLOAT_EQ(csActorAnimStates::GetMovementSpeedsPlayer(3), 0.0f);
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    EXPECT_FLOAT_EQ(csActorAnimStates::GetMovementSpeedsPlayer(MT_RUN), 5.2f);
    EXPECT_FLOAT_EQ(csActorAnimStates::GetMovementSpeedsPlayer(MT_WALK), 1.7f);
    SessionManager::ResetSessionType();
}

TEST_F(AnimStatesTest, AReloadedDescriptorIsResolvedAgainKeepingTheBotSpeeds)
{
    SPtrReference<asAnimationDescriptor> d = Descriptor("anims/s/r.def", "master, walk");
    csActorAnimStates* states = csActorAnimStates::Create(d, 1);
    states->SetMovementSpeedBot(MT_WALK, 0, 6, 4.0f);
    EXPECT_EQ(states->GetCategoryIndices()[AAS_MOVEMENT_TYPE][MT_RUN], -1);
    const uint64_t serial = states->GetIndicesSerial();
    csActorAnimStates* other = csActorAnimStates::Create(d, 2);
    EXPECT_NE(other->GetIndicesSerial(), serial) << "each build of indices has its own number";
    other->RemoveReference();
    anim.WriteText("anims/s/more.def", "#animation\n{\nfile = anims/s/a.ani\ncategories = run\n}\n");
    d->LoadAnimations("anims/s/more.def", 0, "more");
    anim.settle();
    // The added clip brings the category run, which was -1 before. The same states pointer is read
    // afterwards: the instance is resolved in place, and its speed table with the 4.0 written
    // above is left alone.
    d->onFinishedLoading();
    EXPECT_EQ(states->GetCategoryIndices()[AAS_MOVEMENT_TYPE][MT_RUN], d->GetCategoryIndex("run"));
    EXPECT_NE(states->GetIndicesSerial(), serial) << "what was derived from the old indices no longer holds";
    EXPECT_FLOAT_EQ(states->GetMovementSpeedsBot(MT_WALK, 0, 6), 4.0f);
    states->RemoveReference();
}

// ---- The defined names

TEST(DefinedNames, ANameThatDoesNotFitItsBufferLeavesItsEntryEmpty)
{
    // 63 characters and the terminator fill 64 bytes. One more does not fit, and the name is then
    // dropped whole instead of being cut, so no shortened name can be matched by accident.
    const std::string longest(63, 's'), too_long(64, 'x');
    const char* const stages[] = {longest.c_str(), too_long.c_str(), "crouch"};
    csActorAnimStates::SetStageNames(stages, 3);
    EXPECT_EQ(csActorAnimStates::GetStageName(0), longest);
    EXPECT_STREQ(csActorAnimStates::GetStageName(1), "");
    EXPECT_STREQ(csActorAnimStates::GetStageName(2), "crouch");
    const char* const attacks[] = {too_long.c_str(), "peek"};
    // The second list fills the action positions from 16 on, so its entries 0 and 1 are read as 16
    // and 17. An empty first list may be passed as null with a count of 0.
    csActorAnimStates::SetActionPosNames(nullptr, 0, attacks, 2);
    EXPECT_STREQ(csActorAnimStates::GetStateName(AAS_ACTION_POS, 16), "");
    EXPECT_STREQ(csActorAnimStates::GetStateName(AAS_ACTION_POS, 17), "peek");
    csActorAnimStates::ClearDefinedNames();
}

}  // namespace
}  // namespace tvk::test
