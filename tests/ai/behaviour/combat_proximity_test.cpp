// The manager's questions about who is near whom: the predicted collision of a bot walking ahead,
// the bots and players near a point or a bot, the friendly group that follows the player's team
// once a second, the bots picked by what they do, the average alert and the attack switches.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/behaviour/AIBotFixture.h"
#include "foundation/math/MathConstants.h"

namespace tvk::test {
namespace {

// Each test fills a small bot world through the helper and w.AddPlayer, then asks the one AI
// manager about it. A question is answered from the characters' state at that moment, so the tests
// move, hide or destroy a character and ask again. Characters placed earlier in a test still count
// in later answers until they are hidden or destroyed, which makes the order of the steps part of
// each expectation. Time moves only where a test passes it in, through Prediction_Update or
// UpdateFriendlyTracking.
class CombatProximityTest : public ::testing::Test {
protected:
    // A standing bot of the team: its predicted position is where it stands.
    AIBot& Bot(uint32_t id, const VECTOR3& at, uint32_t team = TEAM_ENEMY_FORCE)
    {
        AIBot& bot = w.AddBot(id, at);
        bot.GetActor()->SetTeamID(team);
        // A step of no time records the starting place. A later update measures the bot's movement
        // from here.
        bot.Prediction_Update(0.0f);
        return bot;
    }
    AI& ai() { return w.rig.ai; }

    BotWorld w;
};

TEST_F(CombatProximityTest, APredictedCollisionIsTheNearestBotInTheWayOrWhosePredictionMeetsOurs)
{
    // The bot stands at the origin facing +z; radius 0.5, range 12, the cone's cosine 0.9.
    struct Case {
        const char* name;
        float angle_deg;  // from +z towards +x
        float distance;
        bool hit;
    };
    // A cosine of 0.9 is about 25.8 degrees, so a bearing of 30 degrees (cosine 0.866) lies
    // outside the cone. At 2 m, half a metre of radius spans about 14 degrees and brings the near
    // edge to about 16, which is inside. At 0.9 m the edges are not considered and the same
    // bearing misses.
    const Case cases[] = {
        {"ahead", 0.0f, 5.0f, true},
        {"beside", 90.0f, 5.0f, false},
        {"behind", 180.0f, 5.0f, false},
        {"ahead beyond the range", 0.0f, 12.5f, false},
        {"outside the cone, its near edge inside", 30.0f, 2.0f, true},
        {"outside the cone and too near to have edges", 30.0f, 0.9f, false},
        {"outside the cone, predicted within the radius", 90.0f, 0.3f, true},
    };
    AIBot& bot = Bot(10, VECTOR3(0.0f));
    for (const Case& c : cases) {
        const float a = c.angle_deg * kPi / 180.0f;
        // The case's index gives the ids 11 to 17, clear of the bot (10) and of the two added
        // later (30 and 31). The angle runs from +z, so the sine goes to x and the cosine to z.
        AIBot& other = Bot(11 + uint32_t(&c - cases), VECTOR3(c.distance * std::sin(a), 0.0f, c.distance * std::cos(a)));
        EXPECT_EQ(ai().GetPredictedBotInCollision(&bot, 0.5f, 12.0f, 0.9f), c.hit ? &other : nullptr) << c.name;
        // Hidden bots are passed over, so each case is judged alone. Otherwise the bot 5 m ahead
        // from the first case would still be the answer for "beside" and "behind".
        other.GetActor()->SetHidden(true);
    }
    // The farther bot is added first, so taking the first match in list order would give the wrong
    // one.
    AIBot& far = Bot(30, VECTOR3(0.0f, 0.0f, 6.0f));
    AIBot& near = Bot(31, VECTOR3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(ai().GetPredictedBotInCollision(&bot, 0.5f, 12.0f, 0.9f), &near) << "the nearest wins";
    near.GetActor()->SetDestroyed(true);
    EXPECT_EQ(ai().GetPredictedBotInCollision(&bot, 0.5f, 12.0f, 0.9f), &far) << "a dead bot is no obstacle";
}

TEST_F(CombatProximityTest, ABotMovingTowardsUsCollidesByItsPrediction)
{
    AIBot& bot = Bot(10, VECTOR3(0.0f));
    AIBot& other = Bot(11, VECTOR3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(ai().GetPredictedBotInCollision(&bot, 0.5f, 12.0f, 0.9f), nullptr);
    // 2 m in half a second towards the bot: predicted half a second on, at the bot.
    static_cast<BotCharacter*>(other.GetActor())->Place(VECTOR3(2.0f, 0.0f, 0.0f));
    other.Prediction_Update(0.5f);
    EXPECT_EQ(ai().GetPredictedBotInCollision(&bot, 0.5f, 12.0f, 0.9f), &other);
    // The two questions differ in the position they use. The point at 0.2 is 0.2 m from the
    // predicted place but 1.8 m from the real one, so only the predicted form finds the bot; the
    // point at 2.2 is the reverse.
    EXPECT_EQ(ai().GetPredictedBotCloseToPoint(VECTOR3(0.2f, 0.0f, 0.0f), &bot, 0.5f), &other);
    EXPECT_EQ(ai().GetBotCloseToPoint(VECTOR3(0.2f, 0.0f, 0.0f), &bot, 0.5f), nullptr);
    EXPECT_EQ(ai().GetBotCloseToPoint(VECTOR3(2.2f, 0.0f, 0.0f), &bot, 0.5f), &other);
    EXPECT_EQ(ai().GetBotCloseToPoint(VECTOR3(2.2f, 0.0f, 0.0f), &other, 0.5f), nullptr) << "the excepted bot";
}

TEST_F(CombatProximityTest, FriendsNearAndPlayersNearAreFoundByTeamAndDistance)
{
    AIBot& bot = Bot(10, VECTOR3(0.0f));
    Bot(11, VECTOR3(1.0f, 0.0f, 0.0f), TEAM_PLAYER_FORCE);
    EXPECT_FALSE(ai().IsFriendlyNear(&bot, 2.0f)) << "a hostile bot is no friend";
    AIBot& neutral = Bot(12, VECTOR3(0.0f, 0.0f, 1.5f), TEAM_NEUTRAL);
    EXPECT_TRUE(ai().IsFriendlyNear(&bot, 2.0f));
    // The bot stands exactly 1.5 m away, so the comparison is strict.
    EXPECT_FALSE(ai().IsFriendlyNear(&bot, 1.5f)) << "closer than the radius only";
    neutral.GetActor()->SetHidden(true);
    EXPECT_FALSE(ai().IsFriendlyNear(&bot, 2.0f));

    BotCharacter* first = w.AddPlayer(1, VECTOR3(0.3f, 0.0f, 0.0f));
    BotCharacter* second = w.AddPlayer(2, VECTOR3(0.0f, 0.0f, 0.2f));
    second->SetTeamID(TEAM_PLAYER_FORCE_DUEL);
    // The second player is nearer (0.2 m against 0.3 m), yet the first is returned: the search
    // stops at the first player close enough and does not look for the nearest.
    EXPECT_EQ(ai().GetPlayerCollision(&bot), first) << "the first in player order";
    first->Place(VECTOR3(0.6f, 0.0f, 0.0f));
    EXPECT_EQ(ai().GetPlayerCollision(&bot), second);
    second->Place(VECTOR3(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(ai().GetPlayerCollision(&bot), nullptr) << "half a metre is no collision";
    EXPECT_EQ(ai().GetNearestActorToPos(bot.GetActor(), 1.0f, TEAM_PLAYER_FORCE_DUEL), second);
    // Bot 11 is of the same team but stands 1 m away, so the player at 0.6 m is the nearest. With
    // a radius of 0.5 below, neither is found.
    EXPECT_EQ(ai().GetNearestActorToPos(bot.GetActor(), 1.0f, TEAM_PLAYER_FORCE), first);
    EXPECT_EQ(ai().GetNearestActorToPos(bot.GetActor(), 0.5f, TEAM_PLAYER_FORCE), nullptr);
}

TEST_F(CombatProximityTest, TheFriendlyGroupFollowsThePlayersTeamOnceASecond)
{
    w.AddPlayer(1, VECTOR3(0.0f));
    Bot(10, VECTOR3(-1.0f, 0.0f, 11.0f), TEAM_PLAYER_FORCE);
    AIBot& moving = Bot(11, VECTOR3(1.0f, 0.0f, 11.0f), TEAM_PLAYER_FORCE);
    Bot(12, VECTOR3(50.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE);
    Bot(13, VECTOR3(50.0f, 0.0f, 0.0f), TEAM_PLAYER_FORCE).GetActor()->SetDestroyed(true);
    // The group starts at the origin facing +x; it moved 11 m along +z.
    ai().UpdateFriendlyTracking(0.25f);
    EXPECT_FLOAT_EQ(ai().GetFriendlyTrackingTimer(), 1.0f);
    const VECTOR3 position = ai().GetFriendlyGroupPosition();
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.z, 11.0f);
    const VECTOR3 direction = ai().GetFriendlyGroupDirection();
    // In this update the old facing weighs twice as much as the direction of the move: (2, 0, 1)
    // normalised is about (0.894, 0, 0.447).
    EXPECT_NEAR(direction.x, 2.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(direction.z, 1.0f / std::sqrt(5.0f), 1e-5f);

    static_cast<BotCharacter*>(moving.GetActor())->Place(VECTOR3(5.0f, 0.0f, 11.0f));
    // Three quarter steps leave 0.25 s on the timer, so the old mean stands. The fourth uses it up
    // and the mean becomes (-1 + 5) / 2 = 2.
    for (int i = 0; i < 3; ++i) ai().UpdateFriendlyTracking(0.25f);
    EXPECT_FLOAT_EQ(ai().GetFriendlyGroupPosition().x, 0.0f) << "within the second";
    ai().UpdateFriendlyTracking(0.25f);
    EXPECT_FLOAT_EQ(ai().GetFriendlyGroupPosition().x, 2.0f);
    static_cast<BotCharacter*>(moving.GetActor())->Place(VECTOR3(6.0f, 0.0f, 11.0f));
    // Four steps make a new evaluation due, so the unchanged position comes from the size of the
    // move and not from the timer: the mean is now 2.5, only 0.5 m on.
    for (int i = 0; i < 4; ++i) ai().UpdateFriendlyTracking(0.25f);
    EXPECT_FLOAT_EQ(ai().GetFriendlyGroupPosition().x, 2.0f) << "half a metre is no move";
}

TEST_F(CombatProximityTest, TheAverageAlertCountsLiveEnabledFreeBotsOnly)
{
    AIBot& scripted = Bot(10, VECTOR3(0.0f));
    scripted.SetScripted(AIBot::kScriptAI);
    scripted.SetAlert(AIBot::kAlertFull);
    // With no bot to count the answer is 0, not a division by zero.
    EXPECT_FLOAT_EQ(ai().GetAverageAlert(), 0.0f) << "only scripted bots";
    Bot(11, VECTOR3(0.0f)).SetAlert(AIBot::kAlertFull);
    Bot(12, VECTOR3(0.0f)).SetAlert(AIBot::kAlertFull / 2.0f);
    AIBot& disabled = Bot(13, VECTOR3(0.0f));
    disabled.Disable(false);
    AIBot& dead = Bot(14, VECTOR3(0.0f));
    dead.GetActor()->SetDestroyed(true);
    // The two counted bots give (1 + 0.5) / 2 of full alert. Counting the scripted one as well
    // would give 2.5 / 3, about 0.83.
    EXPECT_FLOAT_EQ(ai().GetAverageAlert(), 0.75f);
}

TEST_F(CombatProximityTest, SelectBotsPicksLiveUnfrozenBotsByMoodBehaviourAndActionUpToMax)
{
    AIBot* bots[4] = {};
    for (uint32_t i = 0; i < 4; ++i) bots[i] = &Bot(10 + i, VECTOR3(float(i), 0.0f, 0.0f));
    bots[0]->SetAction(AIBA_ESCAPE_GRENADE);
    bots[2]->SetAction(AIBA_ESCAPE_GRENADE);
    bots[3]->SetAction(AIBA_ESCAPE_GRENADE);
    bots[3]->GetActor()->SetHidden(true);
    AIBot* out[4] = {};
    // Bot 1 has another action and bot 3 is hidden, which leaves bots 0 and 2, written to the
    // array in list order.
    EXPECT_EQ(ai().SelectBots(out, 4, 0, AIBT_NONE, AIBA_ESCAPE_GRENADE), 2);
    EXPECT_EQ(out[0], bots[0]);
    EXPECT_EQ(out[1], bots[2]);
    EXPECT_EQ(ai().SelectBots(out, 1, 0, AIBT_NONE, AIBA_ESCAPE_GRENADE), 1);
    EXPECT_EQ(ai().SelectBots(out, 4, 0, AIBT_PATH, AIBA_ESCAPE_GRENADE), 0);
}

TEST_F(CombatProximityTest, TheAttackSwitchesAreThePlayerTrackings)
{
    // Each switch is turned both ways, so the result does not depend on its starting value.
    // Reading some back through GetPlayerTracking shows that the manager keeps no second copy that
    // could disagree.
    ai().DenyAttack();
    ai().DenyAttackMove();
    ai().DenyDefenseMode();
    EXPECT_FALSE(ai().IsAttackAllowed());
    EXPECT_FALSE(ai().IsAttackMoveAllowed());
    EXPECT_FALSE(ai().IsDefenseModeAllowed());
    EXPECT_FALSE(ai().GetPlayerTracking().IsDefenseModeAllowed());
    ai().AllowAttack();
    ai().AllowAttackMove();
    ai().AllowDefenseMode();
    EXPECT_TRUE(ai().GetPlayerTracking().IsAttackAllowed());
    EXPECT_TRUE(ai().IsAttackMoveAllowed());
    EXPECT_TRUE(ai().IsDefenseModeAllowed());
}

}  // namespace
}  // namespace tvk::test
