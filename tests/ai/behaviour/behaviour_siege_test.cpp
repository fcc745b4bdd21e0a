// The siege: the manager's slots (levels, the full count, closing the holes a leaving bot makes)
// and the siege behaviour on bots whose characters have the AI controller, on a graph whose walls
// the behaviour's rays meet: ring radius by level, the first besieger's side, walking and running
// by the distance from the ring and the siege's zones, stopping and turning back at a wall, the
// half turn before leaving the player's view, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourSiegeAnimal.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AISiegeSlots.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "controllers/AIControllerFixture.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// Time step of the siege tests. Expected step counts and timer changes depend on it: at 5 rad/s a
// bot turns 5/30, about 0.167 rad, in each step.
constexpr float kSiegeStep = 1.0f / 30.0f;
// The section's defaults.
constexpr float kRange = 10.0f;
// Added to the range once per level, so level 2 runs at 10 + 2 * 2 = 14. RingYaw defaults to
// kRange alone and therefore fits a level-0 besieger only.
constexpr float kRangeOffset = 2.0f;

TEST(SiegeSlotsTest, FortyBotsFillThirtyOneLevelsAndTheLastSlotIsReused)
{
    AISiegeSlots slots;
    std::vector<float> levels;
    // Bot numbers equal the order of adding, so a level can be compared directly with its index.
    // Bots 0 to 30 get levels 0 to 30; bots 31 to 39 find the count full, are also told level 30
    // and overwrite one another in slot 31.
    for (int32_t bot = 0; bot < 40; ++bot) levels.push_back(slots.Add(bot));
    EXPECT_EQ(slots.GetCount(), AISiegeSlots::kMaxCount);
    for (int32_t i = 0; i < 30; ++i) EXPECT_FLOAT_EQ(levels[i], float(i));
    for (int32_t i = 30; i < 40; ++i) EXPECT_FLOAT_EQ(levels[i], 30.0f) << i;
    EXPECT_EQ(slots.GetSlot(31), 39) << "the uncounted slot holds the last one added";
    EXPECT_EQ(slots.GetLevel0(), 0);
}

TEST(SiegeSlotsTest, ALeavingBotLeavesAHoleThatTheNextUpdateClosesDroppingBotsThatLeft)
{
    AISiegeSlots slots;
    // The four bots take slots 0 to 3 in this order. The removals below then cover both cases: the
    // last slot, which just lowers the count, and the first, which leaves a marker.
    for (int32_t bot : {5, 6, 7, 8}) slots.Add(bot);
    slots.Remove(8);
    EXPECT_EQ(slots.GetCount(), 3) << "the last one goes at once";
    EXPECT_FALSE(slots.NeedsCompaction());
    slots.Remove(5);
    // Bot 42 was never added, so removing it must leave the slots as they are.
    slots.Remove(42);
    EXPECT_EQ(slots.GetSlot(0), AISiegeSlots::kRemoved);
    EXPECT_TRUE(slots.NeedsCompaction());
    // Until the next update the hole is visible to callers: the level-0 query gives the kRemoved
    // marker, not the next bot in line.
    EXPECT_EQ(slots.GetLevel0(), AISiegeSlots::kRemoved);

    std::vector<std::pair<int32_t, int32_t>> told;
    // The callback is told each moved bot's new level and answers whether that bot still belongs
    // to the siege. Bot 6 moves to level 0 but is refused, so the level stays vacant and bot 7 is
    // offered 0 as well, not 1. Only 7 remains.
    slots.Update(0.5f, [&](int32_t bot, int32_t level) {
        told.emplace_back(bot, level);
        return bot != 6;  // 6 has left the siege behaviour meanwhile
    });
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{6, 0}, {7, 0}}));
    EXPECT_EQ(slots.GetCount(), 1);
    EXPECT_EQ(slots.GetLevel0(), 7);
    EXPECT_FALSE(slots.NeedsCompaction());
    // The same update also turns the siege directions, by the elapsed time multiplied by the turn
    // rate.
    EXPECT_NEAR(slots.GetAngle(), 0.5f * AISiegeSlots::kTurnRate, 1e-6f);
}

TEST(SiegeSlotsTest, ThePairsStandAThirdOfATurnEitherSideAndTheMirroredPairTurnsTheOtherWay)
{
    AISiegeSlots slots;
    slots.Add(0);
    // Five seconds making a quarter turn means a rate of about 0.314 rad/s. There is no hole to
    // close, so no callback is needed.
    slots.Update(5.0f, nullptr);  // a quarter turn
    const float angle = slots.GetAngle();
    ASSERT_NEAR(angle, tvk::kHalfPi, 1e-5f);
    VECTOR3 a, b, c, d;
    // With the angle at 90 degrees and a third of a turn being 120, the plain pair lies at -30 and
    // 210 degrees. The mirrored pair has the negated yaws, 30 and -210. The differences go through
    // mtSubAngles because 210 and -150 are the same direction.
    slots.GetVectors(&a, &b, false);
    slots.GetVectors(&c, &d, true);
    const float third = tvk::kTwoPi / 3.0f;
    EXPECT_NEAR(mtSubAngles(mtGetYawFromDirVector(a), angle - third), 0.0f, 1e-5f);
    EXPECT_NEAR(mtSubAngles(mtGetYawFromDirVector(b), angle + third), 0.0f, 1e-5f);
    EXPECT_NEAR(mtSubAngles(mtGetYawFromDirVector(c), third - angle), 0.0f, 1e-5f);
    EXPECT_NEAR(mtSubAngles(mtGetYawFromDirVector(d), -angle - third), 0.0f, 1e-5f);
}

// Bots besiege one shared target, which the helpers take to stand at the origin. Bots are bound
// through the manager, so the order of the Bind calls decides their levels, and Step holds a bot
// in place so that its distances to ring and walls stay exact.
class SiegeTest : public ::testing::Test {
protected:
    SiegeTest()
    {
        // The ring constants above hold only with default parameters, and the fixed seed makes
        // random draws repeat from run to run.
        AIXMLParameters::ResetGlobal();
        g_global_rnd.Seed(11);
        MakeLatticeGraph(graph, 3, 3, 2.0f, 1.0f, VECTOR3(-2.0f, 0.0f, -2.0f));
        target->SetHidden(false);
    }
    ~SiegeTest() override
    {
        // Behaviours are unbound while the manager is still alive, since unbinding also takes the
        // bot out of the siege. The manager's list is then emptied before the bots it points to
        // are destroyed with the vector.
        for (auto& bot : bots) bot->SetBehaviour(nullptr, 0);
        ai.GetBots()->Free();
        AIXMLParameters::ResetGlobal();
    }

    // The returned reference stays valid when more bots are added: the vector may move its
    // unique_ptrs, but not the bots they own. Actor numbers start at 10, clear of the target's 2.
    AIBot& AddBot()
    {
        Actor* actor = fixture.AddActor(uint32_t(10 + bots.size()));
        actor->SetHidden(false);
        bots.push_back(std::make_unique<AIBot>(&ai, int32_t(bots.size())));
        AIBot& bot = *bots.back();
        bot.SetActorPtr(actor);
        bot.SetCustomTarget(target);
        ai.GetBots()->Add(&bot);
        return bot;
    }
    // Gives null if the bot ended up with a behaviour of another type. The flag word 0x40 stands
    // for stage 2, and the run command is the one the behaviour starts with.
    AIBehaviourSiegeAnimal* Bind(AIBot& bot)
    {
        ai.SetBehaviour(&bot, AIBT_SIEGE_ANIMAL, 0x40, AIBC_MOVE_RUN);
        return dynamic_cast<AIBehaviourSiegeAnimal*>(bot.GetBehaviour());
    }
    static csControllerActorAI& Controller(AIBot& bot) { return AIControllerFixture::Controller(*bot.GetActor()); }
    static void Put(AIBot& bot, const VECTOR3& at, float yaw) { Controller(bot).SetPositionAndYaw(at, yaw, true, false); }
    // The yaw a bot at the point heads for, running round the way its side says: along the ring
    // of the radius, pulled back onto it.
    static float RingYaw(const VECTOR3& at, bool side, float radius = kRange)
    {
        // Points from the bot to the target. The point must not lie on the target's vertical axis,
        // as the length is divided by below.
        VECTOR3 w = at * -1.0f;
        w.y = 0.0f;
        const float distance = mtLength(w);
        w = w * (1.0f / distance);
        // The tangent of the ring. At (0, 0, 10) the inward vector is (0, 0, -1), so side true
        // runs toward -x and side false toward +x.
        const VECTOR3 along = side ? VECTOR3(w.z, 0.0f, -w.x) : VECTOR3(-w.z, 0.0f, w.x);
        // On the ring the second term is zero and the yaw is the pure tangent. At distance 12.5 it
        // adds 2.5 inward; inside the ring the factor is negative and pushes outward.
        return mtGetYawFromDirVector(along + w * (distance - radius));
    }
    // A bound bot past its start, placed at `at` facing along the ring.
    AIBehaviourSiegeAnimal* Running(AIBot& bot, const VECTOR3& at)
    {
        // The side is known only after the first step, so the bot is placed twice: once with yaw 0
        // to get through the start, then facing the way its side runs.
        AIBehaviourSiegeAnimal* siege = Bind(bot);
        Put(bot, at, 0.0f);
        bot.AdvanceTime(kSiegeStep);
        EXPECT_EQ(siege->GetState(), AIBehaviourSiegeAnimal::STATE_RUNNING);
        Put(bot, at, RingYaw(at, siege->GetSide()));
        return siege;
    }
    void Step(AIBot& bot, bool free = false)
    {
        // The behaviour decides first, then the character moves. Unless free is set, the position
        // is put back and only the new yaw kept, so the bot turns on the spot.
        const VECTOR3 at = bot.GetPosition();
        bot.AdvanceTime(kSiegeStep);
        fixture.Advance(*bot.GetActor(), 1, kSiegeStep);
        if (!free) Controller(bot).SetPositionAndYaw(at, Controller(bot).GetYaw(), true, false);
    }
    // Steps until the behaviour is in the state again; the steps it took, or -1.
    int StepUntil(AIBot& bot, AIBehaviourSiegeAnimal& siege, int32_t state, int limit = 200)
    {
        // The state is tested only after a step, so a bot already in it still takes at least one.
        // The default limit of 200 steps is about 6.7 s.
        for (int i = 1; i <= limit; ++i) {
            Step(bot);
            if (siege.GetState() == state) return i;
        }
        return -1;
    }

    // Declaration order matters here: target is created by fixture, and ai takes the address of
    // graph. Destruction runs the other way, so the bots go before the manager they were built
    // with.
    AIControllerFixture fixture;
    Actor* target = fixture.AddActor(2);
    AIPathGraph graph;
    AI ai{&graph};
    std::vector<std::unique_ptr<AIBot>> bots;
};

TEST_F(SiegeTest, EachBesiegerRunsOnTheRingOfItsLevelAndABotLeavingMovesTheOthersIn)
{
    std::vector<AIBehaviourSiegeAnimal*> sieges;
    for (int i = 0; i < 4; ++i) sieges.push_back(Bind(AddBot()));
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(sieges[i], nullptr);
        EXPECT_EQ(sieges[i]->GetStatus(), AIBS_RUNNING);
        EXPECT_FLOAT_EQ(sieges[i]->GetRingRadius(), kRange + kRangeOffset * float(i)) << i;
    }
    EXPECT_FLOAT_EQ(sieges[3]->GetRingRadius(), 16.0f) << "level 3 with range 10 and offset 2";
    EXPECT_EQ(sieges[0]->GetStage(), 2) << "the flag word 0x40";
    EXPECT_EQ(sieges[0]->GetSiegeCommand(), AIBC_MOVE_RUN);
    EXPECT_EQ(ai.GetBehaviourUsage(AIBT_SIEGE_ANIMAL), 4);

    // Unbinding only marks slot 1. The besiegers behind it keep their old rings until Siege_Update
    // closes the hole and tells them their new levels.
    ai.SetBehaviour(bots[1].get(), AIBT_NONE);
    EXPECT_EQ(ai.GetSiege().GetSlot(1), AISiegeSlots::kRemoved) << "unbinding leaves the siege";
    ai.Siege_Update(kSiegeStep);
    EXPECT_EQ(ai.GetSiege().GetCount(), 3);
    EXPECT_FLOAT_EQ(sieges[0]->GetRingRadius(), 10.0f);
    EXPECT_FLOAT_EQ(sieges[2]->GetRingRadius(), 12.0f) << "told its new level 1";
    EXPECT_FLOAT_EQ(sieges[3]->GetRingRadius(), 14.0f);
    EXPECT_EQ(ai.Siege_GetBotLevel0(), bots[0].get());
}

TEST_F(SiegeTest, AJoiningBesiegerTakesTheSideOfTheLevelZeroBesieger)
{
    AIBot& first = AddBot();
    // A wall close on the first bot's right (yaw + pi/2 faces +x) makes it run one way round.
    AddOutlineWall(graph, VECTOR3(2.0f, 0.0f, 5.0f), VECTOR3(2.0f, 0.0f, 15.0f));
    // At (0, 0, 10) side true leads toward -x, away from the wall at x = 2.
    AIBehaviourSiegeAnimal* leader = Running(first, VECTOR3(0.0f, 0.0f, 10.0f));
    ASSERT_TRUE(leader->GetSide()) << "the wall on the right";
    // This bot is never stepped, so its side must have been taken from the leader at binding and
    // not found by its own rays.
    AIBehaviourSiegeAnimal* joining = Bind(AddBot());
    EXPECT_TRUE(joining->GetSide());

    ai.SetBehaviour(&first, AIBT_NONE);
    // Without this update slot 0 would hold only the removal marker, and the next bot to join
    // would have no level-0 besieger to copy.
    ai.Siege_Update(kSiegeStep);
    AIBehaviourSiegeAnimal* later = Bind(AddBot());
    EXPECT_TRUE(later->GetSide()) << "the level-0 bot is now the one that joined";
    EXPECT_EQ(ai.Siege_GetBotLevel0(), bots[1].get());
}

TEST_F(SiegeTest, ABotWalksNearItsRingRunsElsewhereAndInTheFirstZone)
{
    AIBot& bot = AddBot();
    enum Direction { kPlain, kFirst, kSecond };
    struct Case {
        Direction direction;
        float distance;
        int32_t movement;
    };
    // The level-0 ring is at 10. The walking band is not symmetric: 2.5 m inside the ring the bot
    // still walks, 2.5 m outside it runs. The last two cases stand exactly on the ring, so there
    // only the siege direction makes the difference.
    const Case cases[] = {{kPlain, 10.0f, AIBehaviourSiegeAnimal::kWalk},  {kPlain, 7.5f, AIBehaviourSiegeAnimal::kWalk},
                          {kPlain, 11.5f, AIBehaviourSiegeAnimal::kWalk},  {kPlain, 12.5f, AIBehaviourSiegeAnimal::kRun},
                          {kPlain, 6.5f, AIBehaviourSiegeAnimal::kRun},    {kFirst, 10.0f, AIBehaviourSiegeAnimal::kRun},
                          {kSecond, 10.0f, AIBehaviourSiegeAnimal::kWalk}};
    for (const Case& c : cases) {
        // Each case starts with a newly bound behaviour, so no movement type or timer carries over
        // from the one before.
        bot.SetBehaviour(nullptr, 0);
        AIBehaviourSiegeAnimal* siege = Bind(bot);
        Put(bot, VECTOR3(0.0f, 0.0f, 10.0f), 0.0f);
        bot.AdvanceTime(kSiegeStep);
        // Seen from the target, +z lies a third of a turn from both siege directions.
        VECTOR3 direction(0.0f, 0.0f, 1.0f), first, second;
        // Asked for only after the start step, because the mirrored pair depends on the side the
        // bot has chosen.
        ai.Siege_GetVectors(&first, &second, siege->GetSide());
        if (c.direction == kFirst) direction = first;
        if (c.direction == kSecond) direction = second;
        const VECTOR3 at = direction * c.distance;
        Put(bot, at, RingYaw(at, siege->GetSide()));
        bot.AdvanceTime(kSiegeStep);
        EXPECT_EQ(siege->GetMovementType(), c.movement) << c.distance << " " << int(c.direction);
    }
}

TEST_F(SiegeTest, InTheSecondZoneTheRunTimerRunsThreeTimesAsFast)
{
    AIBot& bot = AddBot();
    AIBehaviourSiegeAnimal* siege = Bind(bot);
    Put(bot, VECTOR3(0.0f, 0.0f, 10.0f), 0.0f);
    bot.AdvanceTime(kSiegeStep);
    VECTOR3 first, second;
    ai.Siege_GetVectors(&first, &second, siege->GetSide());
    // Both places are on the ring, so the zone is the only difference between them. The plain
    // direction comes first.
    for (const VECTOR3& direction : {VECTOR3(0.0f, 0.0f, 1.0f), second}) {
        const VECTOR3 at = direction * kRange;
        Put(bot, at, RingYaw(at, siege->GetSide()));
        const float before = siege->GetRunTimer();
        bot.AdvanceTime(kSiegeStep);
        // The exact comparison works because the plain direction is the literal 1; the second
        // siege direction lies a third of a turn away, where z is about -0.5. The timer counts
        // down, by about 0.033 in the plain case and 0.1 in the zone.
        const float factor = direction.z == 1.0f ? 1.0f : 3.0f;
        EXPECT_NEAR(before - siege->GetRunTimer(), factor * kSiegeStep, 1e-5f);
    }
}

TEST_F(SiegeTest, AWallAheadStopsTheBotWhichTurnsBackAndABlockBeforeMovingAwayPostsFeedback17)
{
    AIBot& bot = AddBot();
    // Walls across the ring on both sides of the bot: whichever way it runs, one is 2 m ahead.
    AddOutlineWall(graph, VECTOR3(2.0f, 0.0f, 5.0f), VECTOR3(2.0f, 0.0f, 15.0f));
    AddOutlineWall(graph, VECTOR3(-2.0f, 0.0f, 5.0f), VECTOR3(-2.0f, 0.0f, 15.0f));
    const VECTOR3 at(0.0f, 0.0f, 10.0f);
    AIBehaviourSiegeAnimal* siege = Bind(bot);
    Put(bot, at, 0.0f);  // the side rays run along the walls
    bot.AdvanceTime(kSiegeStep);
    const bool side = siege->GetSide();
    // Turned along the ring only now, so that the wall comes to lie ahead during the running state
    // and not during the start.
    Put(bot, at, RingYaw(at, side));
    Step(bot);
    EXPECT_EQ(siege->GetState(), AIBehaviourSiegeAnimal::STATE_STOPPING);
    EXPECT_TRUE(siege->GetTurnBack());
    EXPECT_TRUE(siege->IsBlockedHere());
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE) << "the first block posts nothing";

    ASSERT_GT(StepUntil(bot, *siege, AIBehaviourSiegeAnimal::STATE_RUNNING), 0);
    EXPECT_NE(siege->GetSide(), side) << "after the pause it runs the other way round";
    EXPECT_FALSE(siege->GetTurnBack());
    EXPECT_TRUE(siege->IsBlockedHere()) << "it has not moved a ring radius away";

    // Step has kept the bot at the same point, so facing the other way it meets the opposite wall.
    // This second block, within a ring radius of the first, is the one that is reported.
    Put(bot, at, RingYaw(at, siege->GetSide()));
    Step(bot);
    EXPECT_EQ(siege->GetState(), AIBehaviourSiegeAnimal::STATE_STOPPING);
    EXPECT_EQ(bot.GetFeedback(), AIFM_BLOCKED);
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE) << "read once";

    // Farther than the ring radius from where it stopped, the mark goes.
    ASSERT_GT(StepUntil(bot, *siege, AIBehaviourSiegeAnimal::STATE_RUNNING), 0);
    // 20.5 m from the blocked position, well over the ring radius of 10, and on the far side of
    // the target where neither wall reaches.
    const VECTOR3 away(0.0f, 0.0f, -10.5f);
    Put(bot, away, RingYaw(away, siege->GetSide()));
    Step(bot);
    EXPECT_FALSE(siege->IsBlockedHere());
}

TEST_F(SiegeTest, ABotAboutToLeaveThePlayersViewTurnsHalfRoundOverSeveralSteps)
{
    AIBot& bot = AddBot();
    // The view test needs a player, so the target is made the local one and added to the world. A
    // field of view of 90 degrees reaches 45 to either side, which leaves the bot at 40 degrees
    // just inside the edge.
    target->setInputType(ControllableObject::kFirstLocalPlayer);
    fixture.scene.world.AddPlayer(target);
    target->SetFieldOfView(90.0f);
    // 40 degrees off the player's view axis (+z), running out of it along +x.
    const VECTOR3 at(14.0f * std::sin(0.698f), 0.0f, 14.0f * std::cos(0.698f));
    AIBehaviourSiegeAnimal* siege = Bind(bot);
    Put(bot, at, 0.0f);
    bot.AdvanceTime(kSiegeStep);
    const bool side = siege->GetSide();
    // Faces +x directly instead of using RingYaw, so the bot heads out of the view whichever side
    // it chose.
    Put(bot, at, tvk::kHalfPi);
    Step(bot);
    ASSERT_EQ(siege->GetState(), AIBehaviourSiegeAnimal::STATE_START_HALF_TURN);
    // Read between the two steps: the goal yaw is fixed on the next one, as this yaw plus half a
    // turn.
    const float start_yaw = Controller(bot).GetYaw();
    Step(bot);
    ASSERT_EQ(siege->GetState(), AIBehaviourSiegeAnimal::STATE_HALF_TURN);
    EXPECT_NEAR(siege->GetTurnBackYaw(), start_yaw + tvk::kPi, 1e-5f);
    const int steps = StepUntil(bot, *siege, AIBehaviourSiegeAnimal::STATE_RUNNING);
    // 5 rad/s: about 19 steps of a thirtieth of a second for half a turn.
    EXPECT_GE(steps, 18);
    EXPECT_LE(steps, 20);
    EXPECT_NE(siege->GetSide(), side);
    // The tolerance is a little more than one step's turn of 0.167 rad. The absolute value accepts
    // a half turn that wraps to either sign.
    EXPECT_NEAR(std::fabs(mtSubAngles(Controller(bot).GetYaw(), start_yaw)), tvk::kPi, 0.2f);
    fixture.scene.world.RemovePlayer(target);
}

TEST_F(SiegeTest, WithoutATargetTheBehaviourIsDoneAndNothingMoves)
{
    AIBot& bot = AddBot();
    AIBehaviourSiegeAnimal* siege = Bind(bot);
    // Taken away after binding, so it is the first step that finds no target; the behaviour ends
    // without leaving its start state.
    bot.SetCustomTarget(nullptr);
    bot.AdvanceTime(kSiegeStep);
    EXPECT_EQ(siege->GetStatus(), AIBS_DONE);
    EXPECT_EQ(siege->GetState(), AIBehaviourSiegeAnimal::STATE_START);
    // Parameters still arrive after the behaviour is done: 0x20 selects stage 1 in place of the 2
    // from Bind, the walk command replaces run, and the new-path command changes neither.
    bot.SendBehaviourParam(0x20);
    bot.SendBehaviourParam(AIBC_MOVE_WALK);
    bot.SendBehaviourParam(AIBC_NEW_PATH);
    EXPECT_EQ(siege->GetStage(), 1);
    EXPECT_EQ(siege->GetSiegeCommand(), AIBC_MOVE_WALK) << "other commands are ignored";
}

TEST_F(SiegeTest, SaveLoadSaveGivesTheSameBytesAndACutOrUnknownStateFails)
{
    AIBot& bot = AddBot();
    // With a wall on either side, one step along the ring is enough to block the bot, whichever
    // side it picks.
    AddOutlineWall(graph, VECTOR3(2.0f, 0.0f, 5.0f), VECTOR3(2.0f, 0.0f, 15.0f));
    AddOutlineWall(graph, VECTOR3(-2.0f, 0.0f, 5.0f), VECTOR3(-2.0f, 0.0f, 15.0f));
    const VECTOR3 at(0.0f, 0.0f, 10.0f);
    AIBehaviourSiegeAnimal* siege = Bind(bot);
    Put(bot, at, 0.0f);
    bot.AdvanceTime(kSiegeStep);
    Put(bot, at, RingYaw(at, siege->GetSide()));
    Step(bot);
    ASSERT_TRUE(siege->IsBlockedHere()) << "every flag of the record is set";

    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return bot.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return bot.LoadState(s); }));
    // Fetched from the bot again, since loading the bot's record restores its behaviour too; the
    // earlier pointer is not used after this.
    auto* loaded = dynamic_cast<AIBehaviourSiegeAnimal*>(bot.GetBehaviour());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetState(), AIBehaviourSiegeAnimal::STATE_STOPPING);
    EXPECT_TRUE(loaded->GetTurnBack());
    EXPECT_EQ(SavePart([&](scStream& s) { return bot.SaveState(s); }).data, saved.data);

    const SavedPart record = SavePart([&](scStream& s) { return loaded->SaveState(s); });
    // Base record (5 bytes), state, feedback, command, stage, four floats, the blocked position,
    // movement type and turn-back yaw.
    ASSERT_EQ(record.data.size(), 5u + 4 + 4 + 4 + 1 + 16 + 12 + 4 + 4);
    ASSERT_EQ(record.flag_count, 3u);
    for (size_t cut = 0; cut < record.data.size(); ++cut) {
        const std::vector<uint8_t> data(record.data.begin(), record.data.begin() + long(cut));
        EXPECT_FALSE(LoadPart(record, data, [&](scStream& s) { return loaded->LoadState(s); })) << cut;
    }
    for (int32_t state : {-1, 10}) {
        std::vector<uint8_t> data = record.data;
        // The state sits directly after the 5-byte base record. Copying the bytes avoids an
        // unaligned int32 access at that odd offset.
        std::memcpy(&data[5], &state, sizeof state);
        EXPECT_FALSE(LoadPart(record, data, [&](scStream& s) { return loaded->LoadState(s); })) << state;
    }
}

TEST_F(SiegeTest, ALoadedFinishingRecordPostsFeedback5AndUnbinds)
{
    AIBot& bot = AddBot();
    AIBehaviourSiegeAnimal* siege = Bind(bot);
    const SavedPart record = SavePart([&](scStream& s) { return siege->SaveState(s); });
    std::vector<uint8_t> data = record.data;
    // Writing the state into a saved record brings the bot straight to finishing, without playing
    // a whole siege.
    const int32_t finishing = AIBehaviourSiegeAnimal::STATE_FINISHING;
    std::memcpy(&data[5], &finishing, sizeof finishing);
    ASSERT_TRUE(LoadPart(record, data, [&](scStream& s) { return siege->LoadState(s); }));
    // Finishing takes two steps. The first posts the feedback and leaves the behaviour bound, so
    // its status can still be read; the second unbinds it, and siege must not be used after that.
    bot.AdvanceTime(kSiegeStep);
    EXPECT_EQ(siege->GetStatus(), AIBS_DONE);
    EXPECT_EQ(bot.GetFeedback(), AIFM_FINISHED);
    bot.AdvanceTime(kSiegeStep);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_FALSE(ai.Siege_IsAny()) << "unbinding left the siege";
}

}  // namespace
}  // namespace tvk::test
