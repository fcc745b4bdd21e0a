// The order to run from a grenade: the flight spot 9 m out on the level line from the grenade
// through the bot, the run there with the base point let go, action 9 and the grenade call; and the
// bot left as it was when the way out is blocked, no path leads there or there is no grenade.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/PathBotFixture.h"
#include "ai/behaviour/PointFixtures.h"

namespace tvk::test {
namespace {

using F = AIBotFunctions;

// The bot at (6, 0, 2) on the lattice (x from -2 to 16, z from -2 to 4), holding a point.
class GrenadeOrderTest : public PathBotTest {
protected:
    GrenadeOrderTest()
    {
        Place(kBotAt);
        point.SetLock(bot.GetIndex());
        bot.SetBaseActionPoint(&point);
        bot.SetAction(AIBA_ATTACK_OPEN_SPACE);
    }
    ~GrenadeOrderTest() override { bot.SetBaseActionPoint(nullptr); }
    // The order gave nothing: the point held, no behaviour, no new action, silence.
    void ExpectUnchanged(const char* name)
    {
        EXPECT_EQ(bot.GetBaseActionPoint(), &point) << name;
        EXPECT_TRUE(point.IsLockOnly(bot.GetIndex())) << name;
        EXPECT_EQ(bot.GetBehaviourType(), AIBT_NONE) << name;
        EXPECT_EQ(bot.GetAction(), AIBA_ATTACK_OPEN_SPACE) << name;
        EXPECT_EQ(bot.GetSoundEvent(), 0) << name;
    }

    static constexpr VECTOR3 kBotAt{6.0f, 0.0f, 2.0f};
    TestPoint point;
};

TEST_F(GrenadeOrderTest, TheBotRunsNineMetresOutOnTheLevelLineFromTheGrenade)
{
    struct Case {
        const char* name;
        VECTOR3 grenade;
        VECTOR3 spot;
    };
    const Case cases[] = {
        {"west of the bot", VECTOR3(4.0f, 0.0f, 2.0f), VECTOR3(13.0f, 0.0f, 2.0f)},
        {"east of the bot", VECTOR3(8.0f, 0.0f, 2.0f), VECTOR3(-1.0f, 0.0f, 2.0f)},
        {"in the air, west", VECTOR3(5.0f, 2.0f, 2.0f), VECTOR3(14.0f, 0.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        bot.SetBaseActionPoint(&point);
        point.SetLock(bot.GetIndex());
        bot.SetAction(AIBA_ATTACK_OPEN_SPACE);
        bot.ClearSoundEvent();
        const VECTOR3 spot = F::GrenadeFleePoint(&bot, c.grenade);
        EXPECT_NEAR(mtDistance(spot, c.spot), 0.0f, 1e-4f) << c.name;
        ASSERT_TRUE(F::BotHandleGrenade(&bot, &c.grenade)) << c.name;
        EXPECT_EQ(bot.GetBaseActionPoint(), nullptr) << c.name;
        EXPECT_FALSE(point.IsLocked()) << c.name;
        EXPECT_EQ(bot.GetAction(), AIBA_ESCAPE_GRENADE) << c.name;
        EXPECT_FLOAT_EQ(bot.GetActionTime(), 0.0f) << c.name;
        EXPECT_EQ(bot.GetSoundEvent(), 24) << c.name;
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH) << c.name;
        EXPECT_EQ(static_cast<AIBehaviourPath*>(bot.GetBehaviour())->GetFlags(), 0x41u) << c.name;
        const AIPathResult* path = bot.GetPath();
        ASSERT_NE(path, nullptr) << c.name;
        ASSERT_GT(path->nodes.GetCount(), 0) << c.name;
        const VECTOR3 end = path->nodes[path->nodes.GetCount() - 1].position;
        EXPECT_LT(mtDistance2D(end, c.spot), 0.5f) << c.name;
    }
}

TEST_F(GrenadeOrderTest, AGrenadeAtTheBotsFeetSendsItTheWayItFaces)
{
    const VECTOR3 spot = F::GrenadeFleePoint(&bot, kBotAt);
    VECTOR3 facing = bot.GetDirection();
    facing.y = 0.0f;
    const VECTOR3 expected = kBotAt + Normalize(facing) * F::kGrenadeFleeDistance;
    EXPECT_NEAR(mtDistance(spot, expected), 0.0f, 1e-4f);
}

TEST_F(GrenadeOrderTest, NoGrenadeABlockedWayOutOrNoPathLeavesTheBotAsItWas)
{
    EXPECT_FALSE(F::BotHandleGrenade(&bot, nullptr));
    ExpectUnchanged("no grenade");

    // Just south of the bot: the spot (6, 0, 10) lies off the graph.
    const VECTOR3 south(6.0f, 0.0f, 1.0f);
    EXPECT_FALSE(F::BotHandleGrenade(&bot, &south));
    ExpectUnchanged("no path");

    // A wall across the way to (13, 0, 2).
    AddOutlineWall(graph, VECTOR3(10.0f, 0.0f, -3.0f), VECTOR3(10.0f, 0.0f, 5.0f));
    graph.CreateSquareIndexation();
    const VECTOR3 west(4.0f, 0.0f, 2.0f);
    EXPECT_FALSE(F::BotHandleGrenade(&bot, &west));
    ExpectUnchanged("a wall on the way");
}

}  // namespace
}  // namespace tvk::test
