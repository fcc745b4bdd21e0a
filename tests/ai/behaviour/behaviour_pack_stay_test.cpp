// The pack-stay behaviour: the shuffled aggression animations, the flinch from a near hit, the
// push away from other bots, the turn to face the target spread over the turn animation, and its
// record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPackStay.h"
#include "ai/behaviour/StandBehaviourFixture.h"
#include "foundation/scStream.h"

namespace tvk::test {
namespace {

class BehaviourPackStayTest : public ::testing::Test, public StandBehaviourFixture {
protected:
    // Bound to a standing character and stepped into its stand.
    AIBehaviourPackStay* Stand(AIBot& stander)
    {
        // ASSERT macros can only be used in functions returning void, so a failed bind is reported
        // with EXPECT and handed on as nullptr. Callers have to check the result before they use
        // it.
        auto* stay = Bind<AIBehaviourPackStay>(stander, AIBT_PACK_STAY);
        EXPECT_NE(stay, nullptr);
        if (!stay) return nullptr;
        // This step only takes the behaviour into its stand; the first aggression starts in a
        // later one.
        Step(stander);
        EXPECT_EQ(stay->GetState(), AIBehaviourPackStay::STATE_STAND) << "a standing character needs no turn";
        return stay;
    }

    // The initializer runs once the base classes are built, so AddBot can be used here. This bot
    // is added before those in the test bodies and therefore comes first in list order.
    AIBot& bot = AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
};

TEST_F(BehaviourPackStayTest, TheSixAggressionsPlayInTheShuffledOrderWhichRepeatsAndANewBindingShuffles)
{
    // Collects the distinct orders of eight bindings. Single repeats are allowed; the test only
    // fails if all eight are equal.
    std::set<std::vector<int32_t>> orders;
    for (int binding = 0; binding < 8; ++binding) {
        AIBehaviourPackStay* stay = Stand(bot);
        ASSERT_NE(stay, nullptr);
        std::vector<int32_t> order;
        for (int32_t i = 0; i < AIBehaviourPackStay::kAggressionCount; ++i) order.push_back(stay->GetOrder(i));
        std::vector<int32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5})) << "a permutation";
        orders.insert(order);
        // One binding is enough to check the playing; the others only give their order. Unbinding
        // and letting the animations end leaves a standing character, which Stand needs for the
        // next round.
        if (binding > 0) {
            bot.SetBehaviour(nullptr, 0);
            LetAnimationsEnd(bot);
            continue;
        }
        // Twelve aggressions: each start is a step that reports done, the steps between run.
        std::vector<std::string> started;
        std::string last;
        // The limit of 400 steps ends the loop if the aggressions stop coming; the count below
        // then fails.
        for (int i = 0; i < 400 && started.size() < 12; ++i) {
            Step(bot);
            const std::string special = Special(bot);
            // A change of name marks a start. This also works without a pause between two
            // animations, because neighbours in the order always differ, even where the sixth is
            // followed by the first again.
            if (!special.empty() && special != last) {
                started.push_back(special);
                EXPECT_EQ(stay->GetStatus(), AIBS_DONE) << special;
            } else if (!special.empty()) {
                EXPECT_EQ(stay->GetStatus(), AIBS_RUNNING);
            }
            last = special;
        }
        // Twelve starts are two full rounds. Start 7 must be order[1] again, so a new shuffle
        // after the sixth would show.
        ASSERT_EQ(started.size(), 12u);
        for (size_t i = 0; i < started.size(); ++i)
            EXPECT_EQ(started[i], AIBehaviourPackStay::kAggressionCategories[order[i % 6]]) << i;
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
    EXPECT_GT(orders.size(), 1u) << "eight bindings drew one order";
}

TEST_F(BehaviourPackStayTest, ANearHitInTheStandPlaysOneFlinchAwayFromItsSide)
{
    struct Case {
        float hit_x;  // the character faces +z: -x is its left
        const char* flinch;
    };
    for (const Case c : {Case{-1.0f, AIBehaviourPackStay::kRetreatLeft}, Case{1.0f, AIBehaviourPackStay::kRetreatRight}}) {
        AIBehaviourPackStay* stay = Stand(bot);
        ASSERT_NE(stay, nullptr);
        Step(bot);
        // rfind with position 0 can only match at the very beginning, so this tests for a prefix.
        ASSERT_NE(Special(bot).rfind("aggression", 0), std::string::npos) << "an aggression plays";
        // The hit only sets the flag; the step after it reads the flag, picks the side and clears
        // it. With the character facing +z, a hit at x -1 plays the left retreat.
        bot.Hit(VECTOR3(c.hit_x, 1.0f, 0.0f));
        EXPECT_TRUE(stay->GetNearHit());
        Step(bot);
        EXPECT_EQ(Special(bot), c.flinch) << "the flinch cuts the aggression short";
        EXPECT_FALSE(stay->GetNearHit());
        // The flag is clear now, so a second step finds the same flinch still playing.
        Step(bot);
        EXPECT_EQ(Special(bot), c.flinch) << "one flinch";
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(BehaviourPackStayTest, ANearHitBeforeTheStandIsForgottenAtTheEndOfItsStep)
{
    // Bound but not stepped: the behaviour has not reached its stand, the only state that answers
    // a hit with a flinch. The first step enters the stand and drops the flag, and the second
    // plays the first aggression.
    auto* stay = Bind<AIBehaviourPackStay>(bot, AIBT_PACK_STAY);
    bot.Hit(VECTOR3(-1.0f, 1.0f, 0.0f));
    ASSERT_TRUE(stay->GetNearHit());
    Step(bot);
    EXPECT_FALSE(stay->GetNearHit());
    Step(bot);
    EXPECT_EQ(Special(bot), AIBehaviourPackStay::kAggressionCategories[stay->GetOrder(0)]) << "no flinch";
}

TEST_F(BehaviourPackStayTest, ABotNearerThan19PushesTheStanderAwayAt2MetresASecondWhereTheGraphAllows)
{
    struct Case {
        VECTOR3 at, other;
        bool pushed;
    };
    // The graph covers -10..8 in x and z; off it every line counts as blocked.
    const Case cases[] = {
        {VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), true},
        {VECTOR3(2.0f, 0.0f, 2.0f), VECTOR3(2.0f, 0.0f, 0.5f), true},
        {VECTOR3(4.0f, 0.0f, 4.0f), VECTOR3(6.0f, 0.0f, 4.0f), false},
        {VECTOR3(50.0f, 0.0f, 50.0f), VECTOR3(51.0f, 0.0f, 50.0f), false},
    };
    // One other bot is moved around for all cases. In the third case the bots are 2 m apart,
    // beyond 1.9; in the last they are 1 m apart, but the place is off the graph, which blocks the
    // push.
    AIBot& other = AddBot(2, VECTOR3(0.0f));
    for (const Case& c : cases) {
        Controller(bot).SetPosition(c.at, false);
        Controller(other).SetPosition(c.other, false);
        // The expected position holds a single push, so the step inside Stand must leave the bot
        // where it was placed.
        ASSERT_NE(Stand(bot), nullptr);
        bot.AdvanceTime(kStep);
        VECTOR3 away = c.at - c.other;
        mtNormalize2D(away);
        // The push is 2 m/s in the plane, directly away from the other bot, with a rise of 0.1
        // m/s. In the first case the other bot is at +x, so x changes by -2 * kStep.
        const VECTOR3 expected = c.pushed ? c.at + VECTOR3(2.0f * away.x * kStep, 0.1f * kStep, 2.0f * away.z * kStep)
                                          : c.at;
        const VECTOR3 now = bot.GetPosition();
        EXPECT_NEAR(now.x, expected.x, 1e-4f) << c.at.x << " " << c.other.x;
        EXPECT_NEAR(now.y, expected.y, 1e-4f) << c.at.x << " " << c.other.x;
        EXPECT_NEAR(now.z, expected.z, 1e-4f) << c.at.x << " " << c.other.x;
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(BehaviourPackStayTest, TheBotInCollisionIsTheFirstOtherLiveBotInListOrderWithinTheRadius)
{
    AIBot& far = AddBot(2, VECTOR3(3.0f, 0.0f, 0.0f));
    AIBot& hidden = AddBot(3, VECTOR3(0.5f, 0.0f, 0.0f));
    AIBot& near = AddBot(4, VECTOR3(0.0f, 1.0f, 1.0f));
    AIBot& nearer = AddBot(5, VECTOR3(0.0f, 0.0f, 0.2f));
    hidden.GetActor()->SetHidden(true);
    // The bot at 3 m is outside 1.9 and the one at 0.5 m is hidden. The next in the list is at (0,
    // 1, 1), √2 or about 1.41 m away, and is taken although a later one is only 0.2 m away.
    EXPECT_EQ(ai.GetBotInCollision(&bot, 1.9f), &near) << "list order, not the nearest; 3D distance";
    EXPECT_EQ(ai.GetBotInCollision(&bot, 1.4f), &nearer) << "sqrt 2 is not nearer than 1.4";
    // The asking bot is at distance 0 from itself and must not be returned.
    EXPECT_EQ(ai.GetBotInCollision(&bot, 0.1f), nullptr);
    // Seen from x 3 the hidden bot is 2.5 m away and does not count; the nearest of the others is
    // 3.0 m away, just outside 2.9.
    EXPECT_EQ(ai.GetBotInCollision(&far, 2.9f), nullptr);
    EXPECT_EQ(ai.GetBotInCollision(nullptr, 10.0f), nullptr);
}

TEST_F(BehaviourPackStayTest, AMovingCharacterStopsWithATurnSpreadOverItsTransitionThenTurnsSlowlyToFace)
{
    // The character has to be walking when the behaviour is bound, since a standing one goes
    // straight to its stand without a transition.
    ASSERT_TRUE(Controller(bot).Move(MT_WALK, MDT_FORWARD, 0));
    // The target 60 degrees to the right: the right-side transition is 30 degrees too far.
    const float sixty = 1.0471976f;
    bot.SetCustomTarget(&Target(VECTOR3(5.0f * std::sin(sixty), 0.0f, 5.0f * std::cos(sixty))));
    auto* stay = Bind<AIBehaviourPackStay>(bot, AIBT_PACK_STAY);
    Step(bot);
    EXPECT_EQ(stay->GetState(), AIBehaviourPackStay::STATE_TURNING);
    EXPECT_EQ(Controller(bot).GetMovementType(), MT_STAND);
    ASSERT_TRUE(Controller(bot).IsPlayingTransition());
    EXPECT_GT(stay->GetTurnTime(), 0.2f);
    EXPECT_LT(stay->GetTurnTime(), 0.4f) << "the transition clip's length";
    // The correction of -30 degrees comes in equal parts, the part of a step in the clip's length,
    // from the step that started the transition on until the transition ends.
    const float part = -sixty / 2.0f * kStep / stay->GetTurnTime();
    EXPECT_NEAR(Controller(bot).GetYaw(), part, 1e-5f);
    int steps = 1;
    while (stay->GetState() == AIBehaviourPackStay::STATE_TURNING && steps < 60) {
        const float before = Controller(bot).GetYaw();
        // Read before the step, because a part of the turn is applied when the transition was
        // playing as the step began. The step that finds it over must not turn at all.
        const bool turning = Controller(bot).IsPlayingTransition();
        Step(bot);
        ++steps;
        EXPECT_NEAR(Controller(bot).GetYaw() - before, turning ? part : 0.0f, 1e-5f) << steps;
    }
    ASSERT_EQ(stay->GetState(), AIBehaviourPackStay::STATE_STAND);
    // The parts are negative, so "less than four parts" means turned further than four of them.
    EXPECT_LT(Controller(bot).GetYaw(), 4.0f * part) << "turned on for several steps";

    // Still more than 65 degrees off: the stand turns towards the target at 0.7 radians a second.
    const float before = Controller(bot).GetYaw();
    Step(bot);
    EXPECT_NEAR(Controller(bot).GetYaw() - before, 0.7f * kStep, 1e-4f);
}

TEST_F(BehaviourPackStayTest, SaveLoadSaveGivesTheSameBytesAndAStateOutsideTheFiveFails)
{
    auto* stay = Bind<AIBehaviourPackStay>(bot, AIBT_PACK_STAY, 0x41);
    EXPECT_EQ(stay->GetFlags(), 0x41u);
    // The home starts as the bot's position and each coordinate is set on its own: only y becomes
    // 3 while x stays 0.
    bot.SendBehaviourParamFloat(AIBC_POINT_Y, 3.0f);
    bot.SendBehaviourParamFloat(AIBC_WAIT_TIME, 9.0f);
    EXPECT_EQ(stay->GetHome().x, 0.0f) << "the bot's position";
    EXPECT_EQ(stay->GetHome().y, 3.0f);
    Step(bot);
    // A hit just before saving makes the flag true in the record, so a load that lost it would be
    // noticed below.
    bot.Hit(VECTOR3(1.0f, 1.0f, 0.0f));
    // The parts add up to 37 bytes. A field added to the record or taken from it has to change
    // this sum too.
    ExpectRecordRoundTrip(*stay, 5 + 4 + 4 + 12 + 12);
    EXPECT_TRUE(stay->GetNearHit()) << "the flag is part of the record";
    // The values just below and just above the valid states 0 to 4.
    ExpectStatesRejected(*stay, {-1, 5});
    ExpectBotRoundTrip(bot, AIBT_PACK_STAY);
}

}  // namespace
}  // namespace tvk::test
