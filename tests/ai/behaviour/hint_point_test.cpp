// Hint points: the ray-cast result's cycle and age, the per-frame list from initialisation to
// reset, and the level record that the object factory reads.
#include <gtest/gtest.h>

#include <memory>

#include "ai/behaviour/HintRecordSeeds.h"
#include "objects/ObjectFactory.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Checks a hint point on its own: the byte and age of its ray result, its place in the world's
// per-frame list and its loading from a record. The byte combines bits: 1 for seen, 2 for untested
// and 4 for a wanted test. A request adds its bit, an outcome replaces the whole byte and sets the
// age to 0, and AdvanceTime then lets the age grow.
TEST(AIHintPoint, AFreshPointIsUntestedAndVeryOld)
{
    ObjectStatics statics;
    AIHintPoint point;
    EXPECT_EQ(point.GetType(), uint32_t(OT_AI_HINT_POINT));
    EXPECT_EQ(point.GetHintPointType(), AIHPT_RANGED);
    EXPECT_FALSE(point.GetUseDirection());
    uint8_t result = 0;
    EXPECT_EQ(point.GetRaycastResult(&result), 10000.0f);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(point.GetRaycastResult(nullptr), 10000.0f) << "the result byte is optional";
}

TEST(AIHintPoint, TheResultCycleRequestsTestsAndAges)
{
    ObjectStatics statics;
    AIHintPoint point;
    point.SetRaycastNeedCheck();
    uint8_t result = 0;
    point.GetRaycastResult(&result);
    // Untested and wanted together: 2 + 4 = 6. Asking does not clear the untested bit; an outcome
    // does.
    EXPECT_EQ(result, 6) << "an untested point asking for a test";
    point.AdvanceTime(1.0f);
    EXPECT_EQ(point.GetRaycastResult(nullptr), 10000.0f) << "an untested result does not age";

    point.SetRaycastResult(1);
    EXPECT_EQ(point.GetRaycastResult(&result), 0.0f);
    EXPECT_EQ(result, 1) << "the outcome drops the request";
    point.AdvanceTime(0.25f);
    point.SetRaycastNeedCheck();
    point.AdvanceTime(0.5f);
    // Asking again at 0.25 s leaves the age alone, so 0.25 + 0.5 gives 0.75, and the byte is the
    // kept outcome plus the request, 1 + 4 = 5.
    EXPECT_EQ(point.GetRaycastResult(&result), 0.75f) << "the age keeps growing from 0";
    EXPECT_EQ(result, 5);

    point.SetRaycastResult(0);
    // The limit of 10000 is compared before the step is added: 9999.5 is still below it, so 3 more
    // are added and the age ends at 10002.5.
    point.AdvanceTime(9999.5f);
    point.AdvanceTime(3.0f);
    EXPECT_EQ(point.GetRaycastResult(nullptr), 10002.5f) << "the last step may pass the limit";
    point.AdvanceTime(3.0f);
    EXPECT_EQ(point.GetRaycastResult(nullptr), 10002.5f) << "then it stops";
}

TEST(AIHintPoint, InitializeJoinsThePerFrameListWithAnUntestedResultAndResetLeavesIt)
{
    ObjectStatics statics;
    World world(true);
    AIHintPoint point;
    // An outcome set before Initialize must not survive it; the point starts again as untested
    // with the age of 10000.
    point.SetRaycastResult(1);
    point.Initialize();
    EXPECT_TRUE(world.IsObjectInAdvanceTime(&point));
    uint8_t result = 0;
    EXPECT_EQ(point.GetRaycastResult(&result), 10000.0f);
    EXPECT_EQ(result, 2);
    // Takes the point off the list while both it and the world still exist, so the world keeps no
    // pointer to a local object.
    point.Reset();
    EXPECT_FALSE(world.IsObjectInAdvanceTime(&point));
}

TEST(AIHintPoint, TheFactoryMakesHintPointsThatTakeTheirRecords)
{
    ObjectStatics statics;
    const std::vector<NamedInput> seeds = HintRecordSeeds();
    // The seed files on disk must hold the same bytes as the records built in code, so the two
    // cannot drift apart.
    for (const NamedInput& seed : seeds) EXPECT_EQ(SyncSeedFile("hint_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const ObjectTypeEntry* entry = FindObjectType(OT_AI_HINT_POINT);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->create, nullptr);
    std::unique_ptr<BaseObject> object(entry->create());
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[0].bytes.data(), seeds[0].bytes.size()), 0);
    auto& lookout = static_cast<AIHintPoint&>(*object);
    EXPECT_STREQ(lookout.getObjTypeName(), "AIHintPoint");
    EXPECT_EQ(lookout.getType(), 1);
    EXPECT_TRUE(lookout.GetUseDirection());
    EXPECT_EQ(lookout.GetPosition().x, 6.0f);

    // A fresh object, so no field of the first record can carry over into the second check.
    object.reset(entry->create());
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[1].bytes.data(), seeds[1].bytes.size()), 0);
    EXPECT_EQ(static_cast<AIHintPoint&>(*object).GetHintPointType(), AIHPT_NONE);
}

}  // namespace
}  // namespace tvk::test
