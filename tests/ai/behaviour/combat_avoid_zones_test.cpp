// The manager's avoid zones: the player's zone 0 made before the first zone added, the partial
// writes by type, an index outside the array ignored, zone 0 following the local player each step;
// the dynamic path behaviour planning round them and the path behaviour not looking through them
// with flag 0x4000; and the path behaviour stepping round a bot in its way with flag 0x80000.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPathDynamic.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/PathBotFixture.h"

namespace tvk::test {
namespace {

// EXPECT rather than ASSERT, so a wrong vector reports each component that differs and the calling
// test goes on.
void ExpectVector(const VECTOR3& got, const VECTOR3& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

TEST(AvoidZonesTest, TheFirstZoneAddedComesAfterThePlayersAndChangesWriteWhatTheTypeUses)
{
    AIAvoidZones zones;
    const VECTOR3 centre(1.0f, 2.0f, 3.0f), direction(0.0f, 0.0f, 1.0f);
    // The returned index is 1 although the list was empty, because the call also creates entry 0,
    // which brings the count to 2.
    EXPECT_EQ(zones.Add(SAIAvoidZone::TYPE_SPHERE, &centre, 4.0f, &direction, 0.5f), 1);
    ASSERT_EQ(zones.GetCount(), 2);
    // This reference into the array is last read before the next Add, so the checks do not depend
    // on the array staying in place when it grows.
    const SAIAvoidZone& player = zones.Get()[0];
    EXPECT_EQ(player.type, SAIAvoidZone::TYPE_OFF);
    EXPECT_FLOAT_EQ(player.radius, 1.0f);
    EXPECT_FLOAT_EQ(player.cos_limit, 1.0f);
    ExpectVector(player.direction, VECTOR3(0.0f), "the player's zone starts without a direction");
    EXPECT_EQ(zones.Add(SAIAvoidZone::TYPE_CONE, &centre, 2.0f, &direction, 0.5f), 2);

    // A sphere takes centre and radius but keeps direction and limit; off takes the type alone.
    const VECTOR3 other(9.0f, 0.0f, 9.0f), side(1.0f, 0.0f, 0.0f);
    // Each argument differs from what the cone holds, so every field shows whether it was written
    // or kept: the radius goes from 2 to 3, while the limit stays 0.5 and not 0.1.
    zones.Set(2, SAIAvoidZone::TYPE_SPHERE, &other, 3.0f, &side, 0.1f);
    // Taken after the last Add, this reference shows what the later Set calls write without
    // fetching the zone again.
    const SAIAvoidZone& zone = zones.Get()[2];
    ExpectVector(zone.centre, other, "sphere centre");
    EXPECT_FLOAT_EQ(zone.radius, 3.0f);
    ExpectVector(zone.direction, direction, "sphere keeps the direction");
    EXPECT_FLOAT_EQ(zone.cos_limit, 0.5f);
    zones.Set(2, SAIAvoidZone::TYPE_OFF, &centre, 7.0f, &direction, 0.9f);
    EXPECT_EQ(zone.type, SAIAvoidZone::TYPE_OFF);
    ExpectVector(zone.centre, other, "off keeps the centre");
    EXPECT_FLOAT_EQ(zone.radius, 3.0f);
    zones.Set(2, SAIAvoidZone::TYPE_CONE, &centre, 5.0f, &side, 0.2f);
    ExpectVector(zone.direction, side, "a cone takes everything");
    EXPECT_FLOAT_EQ(zone.cos_limit, 0.2f);

    // With three zones the valid indices are 0 to 2, so 3 and -1 are the nearest ones outside on
    // either side.
    zones.Set(3, SAIAvoidZone::TYPE_SPHERE, &centre, 1.0f, nullptr, 0.0f);
    zones.Set(-1, SAIAvoidZone::TYPE_SPHERE, &centre, 1.0f, nullptr, 0.0f);
    EXPECT_EQ(zones.GetCount(), 3) << "an index outside the array is ignored";

    AIAvoidZones fresh;
    fresh.FollowPlayer(centre, direction);
    EXPECT_EQ(fresh.GetCount(), 0) << "no zones, nothing follows";
    // On an empty list this creates zone 0 alone, where FollowPlayer created nothing. As a sphere
    // it takes the radius 2 but not the limit 0.3, so the limit keeps its starting 1.
    fresh.Player(SAIAvoidZone::TYPE_SPHERE, &centre, 2.0f, &side, 0.3f);
    ASSERT_EQ(fresh.GetCount(), 1);
    EXPECT_FLOAT_EQ(fresh.Get()[0].radius, 2.0f);
    EXPECT_FLOAT_EQ(fresh.Get()[0].cos_limit, 1.0f);
}

TEST(AvoidZonesTest, ThePlayersZoneFollowsTheLocalPlayerInEachManagerStepAndResetDeletesThem)
{
    BotWorld w;
    BotCharacter* player = w.AddPlayer(1, VECTOR3(0.0f));
    AI& ai = w.rig.ai;
    ASSERT_TRUE(LoadAIBlock(ai, RunningBlock(ai, false)));
    // Centre and direction may be null here, since the manager's step fills both in from the local
    // player.
    ai.AvoidZones_Player(SAIAvoidZone::TYPE_SPHERE, nullptr, 3.0f, nullptr, 0.0f);
    // The player moves only after the zone is set, so the centre checked below can come only from
    // the step.
    player->Place(VECTOR3(5.0f, 0.0f, 7.0f));
    ai.AdvanceTime(0.1f);
    ExpectVector(ai.AvoidZones()[0].centre, VECTOR3(5.0f, 0.0f, 7.0f), "the player's position");
    ExpectVector(ai.AvoidZones()[0].direction, player->GetDirection(), "the player's facing");
    ai.Reset();
    EXPECT_EQ(ai.AvoidZones().GetCount(), 0);
}

// Plans returns false when no path of at least two nodes comes out, and then leaves crosses
// unwritten. Otherwise crosses tells whether a node of the path lies in the zone; the legs between
// nodes are not tested.
class AvoidZonesPathTest : public PathBotTest {
protected:
    // The path the dynamic behaviour plans to the goal with the flags.
    bool Plans(uint32_t flags, const SAIAvoidZone& zone, bool* crosses)
    {
        // Each call starts from the origin again, so two calls differ only in their flags.
        Place(VECTOR3(0.0f));
        auto* dynamic = BindAs<AIBehaviourPathDynamic>(AIBT_PATH_DYNAMIC, flags);
        if (!dynamic) return false;
        dynamic->SetParamFloat(AIBC_POINT_X, kGoal.x);
        dynamic->SetParamFloat(AIBC_POINT_Y, kGoal.y);
        dynamic->SetParamFloat(AIBC_POINT_Z, kGoal.z);
        Step();
        const AIPathResult* path = bot.GetPath();
        if (!path || path->nodes.GetCount() < 2) return false;
        *crosses = false;
        for (const AIPathNode& node : path->nodes)
            if (IsPointInAvoidZone(node.position, zone)) *crosses = true;
        bot.SetBehaviour(nullptr, 0);
        return true;
    }

    // Halfway from the origin to this goal is (6, 0, 1), exactly where the planning test centres
    // its zone, so the straight way must cross it.
    const VECTOR3 kGoal{12.0f, 0.0f, 2.0f};
};

TEST_F(AvoidZonesPathTest, TheDynamicPathPlansRoundTheManagersAvoidZonesWithFlag4000)
{
    const VECTOR3 centre(6.0f, 0.0f, 1.0f);
    ASSERT_EQ(ai.AvoidZones_Add(SAIAvoidZone::TYPE_SPHERE, &centre, 2.5f, nullptr, 0.0f), 1);
    // A copy at index 1, because index 0 is the player's zone.
    const SAIAvoidZone zone = ai.AvoidZones()[1];
    bool crosses = false;
    // The run without the flag comes first as the control: it shows that the zone really lies on
    // the planned way, without which the second result would prove nothing.
    ASSERT_TRUE(Plans(0, zone, &crosses));
    EXPECT_TRUE(crosses) << "the straight way leads through the zone";
    ASSERT_TRUE(Plans(AIBehaviourPath::kFlagAvoidZones, zone, &crosses));
    EXPECT_FALSE(crosses) << "round it";
}

TEST_F(AvoidZonesPathTest, WithFlag4000ANodeBeyondAnAvoidZoneIsHiddenFromThePathBehaviour)
{
    // The line from the bot to the last node crosses the zone; the line to the middle node does not.
    const VECTOR3 centre(4.0f, 0.0f, 0.0f);
    // The line to the last node runs through the centre of this zone. The line to the middle node
    // (4, 0, 2.5) passes about 2.1 from the centre, well outside the radius of 1.
    ai.AvoidZones_Add(SAIAvoidZone::TYPE_SPHERE, &centre, 1.0f, nullptr, 0.0f);
    for (const uint32_t flags : {0u, AIBehaviourPath::kFlagAvoidZones}) {
        Place(VECTOR3(0.0f));
        GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 2.5f)}, {VECTOR3(8.0f, 0.0f, 0.0f)}});
        auto* path = BindAs<AIBehaviourPath>(AIBT_PATH, flags);
        ASSERT_NE(path, nullptr);
        Step();
        if (flags == 0) {
            // The two outcomes differ in sign here: -2 comes with the last node, index 2, as the
            // target, and 2 with a target short of it.
            EXPECT_EQ(path->GetLookAhead(), -2) << "the last node is seen";
            EXPECT_FLOAT_EQ(path->GetTarget().x, 8.0f);
        } else {
            EXPECT_EQ(path->GetLookAhead(), 2) << "the last node is hidden behind the zone";
            EXPECT_LT(path->GetTarget().x, 8.0f);
        }
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(AvoidZonesPathTest, WithFlag80000ThePathBehaviourStepsRoundABotInItsWay)
{
    Actor* other_actor = fixture.AddActor(3);
    other_actor->SetHidden(false);
    AIBot other(&ai, 1);
    other.SetActorPtr(other_actor);
    ai.GetBots()->Add(&other);
    AIControllerFixture::Controller(*other_actor).SetPosition(VECTOR3(4.0f, 0.0f, 0.0f), false);
    other.Prediction_Update(0.0f);
    // in_the_way decides whether the other bot is shown, and steps_aside is the expected result.
    struct Case {
        const char* name;
        uint32_t flags;
        bool in_the_way;
        bool steps_aside;
    };
    // Only the first case has both the flag and a visible bot; each of the others takes one of
    // them away.
    const Case cases[] = {
        {"a bot ahead", AIBehaviourPath::kFlagAvoidBots, true, true},
        {"no bot ahead", AIBehaviourPath::kFlagAvoidBots, false, false},
        {"without the flag", 0, true, false},
    };
    for (const Case& c : cases) {
        // The other bot stays at x = 4 on the path throughout, and hiding it is what makes the way
        // count as free.
        other_actor->SetHidden(!c.in_the_way);
        bot.ForceToPoint(VECTOR3(0.0f), VECTOR3(1.0f, 0.0f, 0.0f));
        GivePath({{VECTOR3(0.0f)}, {VECTOR3(12.0f, 0.0f, 0.0f)}});
        auto* path = BindAs<AIBehaviourPath>(AIBT_PATH, c.flags);
        ASSERT_NE(path, nullptr) << c.name;
        // The first step starts the walk, the second moves.
        Step();
        Step();
        // Comparing the two truth values checks both directions at once: an offset where one is
        // expected and none where it is not.
        EXPECT_EQ(path->GetAvoidOffset() > 0.0f, c.steps_aside) << c.name;
        // The path runs along z = 0, so a target off that line can only come from stepping aside.
        EXPECT_EQ(std::fabs(path->GetTarget().z) > 0.01f, c.steps_aside) << c.name;
        bot.SetBehaviour(nullptr, 0);
    }
    // The other bot is local to this test and must not stay in the manager's list after it
    // returns. Freeing the list drops the fixture's bot as well, so that one is added again.
    ai.GetBots()->Free();
    ai.GetBots()->Add(&bot);
}

}  // namespace
}  // namespace tvk::test
