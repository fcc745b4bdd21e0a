// The bot's runs to the action points the AI entities choose (escapes and attacking points), the
// flat direction it moves in, and its point's leave request.
#include <gtest/gtest.h>

#include "ai/behaviour/CoverFixture.h"
#include "ai/behaviour/PointFixtures.h"

namespace tvk::test {
namespace {

// Orders a soldier to run to escape and attacking points and checks the command, the point's lock
// and the transition that result. The layout separates the two escapes: the bot stands at x = 8
// with the danger at x = 0, the west point is just 2 away but towards the danger, and the east one
// is 12 away on the far side. The last tests cover the flat movement direction and the leave
// request.
class BotPointOrdersTest : public ::testing::Test {
protected:
    BotPointOrdersTest()
    {
        east = w.AddActionPoint(VECTOR3(20.0f, 0.0f, 4.0f), AIActionPoint::AIAPU_ESCAPE);
        west = w.AddActionPoint(VECTOR3(6.0f, 0.0f, 4.0f), AIActionPoint::AIAPU_ESCAPE);
        attack = w.AddActionPoint(VECTOR3(12.0f, 0.0f, 8.0f), AIActionPoint::AIAPU_ATTACK);
        w.File();
        danger = w.AddCharacter(60, INPUT_AI, VECTOR3(0.0f, 0.0f, 4.0f));
    }
    // The run order to the point, its lock, and the transition as given.
    void ExpectRunTo(AIActionPoint* point, int8_t angles, int32_t method)
    {
        const SAIBotCommand& command = bot.GetCommand();
        EXPECT_EQ(command.type, uint32_t(SAIBotCommand::TYPE_RUN_TO));
        EXPECT_EQ(command.param, 1);
        EXPECT_EQ(command.target, point);
        EXPECT_TRUE(bot.IsNewCommandSet());
        EXPECT_FALSE(bot.IsNextCommandFree());
        EXPECT_TRUE(point->IsLockOnly(bot.GetIndex()));
        EXPECT_EQ(bot.GetTransitionAngles(), angles);
        EXPECT_EQ(bot.GetTransitionMethod(), method);
    }

    CoverWorld w;
    AIBot& bot = w.AddSoldier(VECTOR3(8.0f, 0.0f, 4.0f));
    AIActionPoint* east = nullptr;
    AIActionPoint* west = nullptr;
    AIActionPoint* attack = nullptr;
    BotCharacter* danger = nullptr;
};

TEST_F(BotPointOrdersTest, AnEscapeRunsAwayAndANearestEscapeToTheNearPointBothOverTheTransition)
{
    // The bot is marked free for its next command first, so the check that it is no longer free
    // shows that the run order took hold.
    bot.SetNextCommandFree();
    EXPECT_EQ(bot.Escape(danger), 0);
    ExpectRunTo(east, 1, 1);
    east->Unlock(bot.GetIndex());
    // The transition is put back to 0 and 0, so the expected 1 and 1 must come from the second
    // order and not linger from the first.
    bot.SetTransition(0, 0);
    EXPECT_EQ(bot.NearestEscape(danger), 0);
    ExpectRunTo(west, 1, 1);
}

TEST_F(BotPointOrdersTest, AnAttackingPointIsRunToWithoutTouchingTheTransition)
{
    bot.SetTransition(0, 0);
    EXPECT_EQ(bot.MoveToAttackingPoint(danger), 0);
    ExpectRunTo(attack, 0, 0);
    // The lock is the bot's own from the call before, yet the point no longer counts as free.
    EXPECT_EQ(bot.MoveToAttackingPoint(danger), 1) << "the point is locked now";
}

TEST_F(BotPointOrdersTest, NoObjectOrNoFreePointAnswersOneAndAGoneOrFrozenBotIsLeftAlone)
{
    EXPECT_EQ(bot.Escape(nullptr), 1);
    EXPECT_EQ(bot.MoveToAttackingPoint(nullptr), 1);
    // With east disabled and west locked under another index, no escape point is left.
    east->Disable();
    west->SetLock(9);
    EXPECT_EQ(bot.Escape(danger), 1);
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    // West is freed again so that a usable point exists. The answer 0 below then comes from the
    // bot's state, not from a lack of points.
    west->Unlock(9);

    bot.GetActor()->SetHidden(true);
    EXPECT_EQ(bot.NearestEscape(danger), 0);
    bot.GetActor()->SetHidden(false);
    bot.Freeze();
    EXPECT_EQ(bot.MoveToAttackingPoint(danger), 0);
    bot.Unfreeze();
    static_cast<BotCharacter*>(bot.GetActor())->SetDestroyed(true);
    EXPECT_EQ(bot.Escape(danger), 0);
    // A bot left alone answers 0, just as a successful order does, so the empty command and the
    // unlocked points are what show that nothing was ordered.
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_FALSE(west->IsLocked());
    EXPECT_FALSE(attack->IsLocked());
}

TEST_F(BotPointOrdersTest, TheMovementDirectionIsTheFlatFacingOfAStandingBotAndNoneForADeadOne)
{
    auto* body = static_cast<BotCharacter*>(bot.GetActor());
    // Facing up and forward along -x.
    body->SetCurrentMatrix(MATRIX4(VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 0.6f, 0.8f), VECTOR3(-0.8f, 0.6f, 0.0f),
                                   VECTOR3(8.0f, 0.0f, 4.0f)));
    // Odd starting values make sure that the call really writes all three components. The facing
    // (-0.8, 0.6, 0) loses its height and is normalised from (-0.8, 0, 0) to (-1, 0, 0).
    VECTOR3 way(9.0f, 9.0f, 9.0f);
    bot.GetMovementXZDirection(&way);
    EXPECT_FLOAT_EQ(way.x, -1.0f);
    EXPECT_EQ(way.y, 0.0f);
    EXPECT_FLOAT_EQ(way.z, 0.0f);
    // Straight up: no flat facing, and no non-number either.
    body->SetCurrentMatrix(MATRIX4(VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, -1.0f), VECTOR3(0.0f, 1.0f, 0.0f),
                                   VECTOR3(8.0f, 0.0f, 4.0f)));
    bot.GetMovementXZDirection(&way);
    EXPECT_EQ(mtLengthSq(way), 0.0f);
    body->Place(VECTOR3(8.0f, 0.0f, 4.0f));
    bot.GetMovementXZDirection(&way);
    EXPECT_FLOAT_EQ(way.z, 1.0f);
    // The body still faces along z, as just checked, so the zero direction is due to its being
    // destroyed.
    body->SetDestroyed(true);
    bot.GetMovementXZDirection(&way);
    EXPECT_EQ(mtLengthSq(way), 0.0f);
}

TEST_F(BotPointOrdersTest, ABotNeedsToLeaveItsPointOnlyWhenThePointAsksItsUser)
{
    EXPECT_FALSE(bot.NeedLeavePoint()) << "no point";
    TestPoint point;
    bot.SetBaseActionPoint(&point);
    // The request is made before the point has a user. Asking too early neither reports nor uses
    // it up, so it is still there once the bot becomes the user.
    point.Leave();
    EXPECT_FALSE(bot.NeedLeavePoint()) << "the request waits for a user";
    point.SetUser(&bot);
    EXPECT_TRUE(bot.NeedLeavePoint());
    EXPECT_FALSE(bot.NeedLeavePoint()) << "and is consumed";
    // Both links are cut before the local point goes away, since the bot lives on in the world.
    point.SetUser(nullptr);
    bot.SetBaseActionPoint(nullptr);
}

}  // namespace
}  // namespace tvk::test
