// The dynamic path behaviour on the path bot: the plan and the inner path behaviour it starts, the
// arrival rule (distance, command 0x8000000F and a wall), the re-plan of a goal (a point or the
// bot's target) that moves 2 m, a goal no path reaches, parameters before and after the start, and
// its record.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIBehaviourPathDynamic.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/PathBotFixture.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

class BehaviourPathDynamicTest : public PathBotTest {
protected:
    AIBehaviourPathDynamic* Bind(uint32_t flags = 0)
    {
        return BindAs<AIBehaviourPathDynamic>(AIBT_PATH_DYNAMIC, flags);
    }
    // The three coordinates are separate parameters that only store the goal. The path is planned
    // in the next step, so their order does not matter as long as all are sent before it.
    static void Aim(AIBehaviourPathDynamic& dynamic, const VECTOR3& goal)
    {
        dynamic.SetParamFloat(AIBC_POINT_X, goal.x);
        dynamic.SetParamFloat(AIBC_POINT_Y, goal.y);
        dynamic.SetParamFloat(AIBC_POINT_Z, goal.z);
    }
    // Bound, aimed and one step on: planned and following.
    AIBehaviourPathDynamic* Following(const VECTOR3& goal, uint32_t flags = 0)
    {
        AIBehaviourPathDynamic* dynamic = Bind(flags);
        // A failed bind comes back as nullptr, so each test asserts the result before it reads the
        // state.
        if (!dynamic) return nullptr;
        Aim(*dynamic, goal);
        Step();
        return dynamic;
    }

    const VECTOR3 kGoal{12.0f, 0.0f, 2.0f};
};

TEST_F(BehaviourPathDynamicTest, StartPlansAPathToTheGoalAndDrivesItsOwnPathBehaviourAlongIt)
{
    AIBehaviourPathDynamic* dynamic = Bind();
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetStatus(), AIBS_RUNNING);
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_PLAN);
    // The distance is kept squared, so 1.0 is also 1 m.
    EXPECT_FLOAT_EQ(dynamic->GetArrivalDistanceSq(), 1.0f);
    EXPECT_EQ(dynamic->GetInner().GetBot(), nullptr) << "the inner behaviour waits for the first step";
    Aim(*dynamic, kGoal);
    // A single step does everything: it plans, gives the bot the path, binds the inner behaviour
    // and runs that one's first step.
    Step();
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_FOLLOW);
    EXPECT_EQ(dynamic->GetProgress(), AIBehaviourPathDynamic::kProgressPlanned |
                                          AIBehaviourPathDynamic::kProgressInnerStarted);
    ASSERT_NE(bot.GetPath(), nullptr);
    const int32_t count = bot.GetPath()->nodes.GetCount();
    ASSERT_GT(count, 1);
    // The plan has to end on the goal itself, not merely on the graph point nearest to it.
    EXPECT_LT(mtDistance2D(bot.GetPath()->nodes[count - 1].position, kGoal), 0.01f);
    EXPECT_EQ(dynamic->GetInner().GetBot(), &bot);
    EXPECT_EQ(dynamic->GetInner().GetState(), AIBehaviourPath::STATE_MOVING) << "its first step came with the plan";
    EXPECT_EQ(bot.GetBehaviour(), dynamic) << "the bot holds the dynamic behaviour, not the inner one";
    EXPECT_EQ(dynamic->GetElapsedTime(), 0.0f) << "the time of the walk is the inner behaviour's";

    // Unbinding the outer behaviour has to unbind the inner one as well; otherwise that one would
    // go on holding the bot.
    bot.SetBehaviour(nullptr, 0);
    EXPECT_EQ(dynamic->GetInner().GetBot(), nullptr) << "unbound with it";
    EXPECT_EQ(dynamic->GetStatus(), AIBS_INACTIVE);
}

TEST_F(BehaviourPathDynamicTest, DoneWithinTheArrivalDistanceAndWithCommand0FOnlyWithAClearLine)
{
    // A wall just west of the goal: from the west the line to the goal crosses it, from the east not.
    AddOutlineWall(graph, VECTOR3(11.6f, 0.0f, 0.0f), VECTOR3(11.6f, 0.0f, 4.0f));
    graph.CreateSquareIndexation();
    struct Case {
        const char* name;
        float range;  // metres by command 0x8000000C; 0 keeps 1 m
        bool clear_line;
        float x;
        bool done;
    };
    // The goal is at x 12 and the wall at 11.6. From 11.2 the bot is 0.8 m away with the wall
    // between, from 12.8 it is 0.8 m away with nothing between, and from 13.2 it is 1.2 m away. So
    // a range of 0.5 m turns 12.8 down and one of 1.5 m lets 13.2 in.
    const Case cases[] = {
        {"through the wall, no line asked", 0.0f, false, 11.2f, true},
        {"through the wall, line asked", 0.0f, true, 11.2f, false},
        {"clear line asked", 0.0f, true, 12.8f, true},
        {"beyond 1 m", 0.0f, false, 13.2f, false},
        {"beyond a range of 0.5 m", 0.5f, false, 12.8f, false},
        {"within a range of 1.5 m", 1.5f, false, 13.2f, true},
    };
    for (const Case& c : cases) {
        // Each case starts far from the goal again, so the plan is made and followed before the
        // arrival is tried.
        Place(VECTOR3(0.0f));
        AIBehaviourPathDynamic* dynamic = Following(kGoal);
        ASSERT_NE(dynamic, nullptr) << c.name;
        if (c.range > 0.0f) dynamic->SetParamFloat(AIBC_ARRIVAL_RANGE, c.range);
        if (c.clear_line) dynamic->SetParam(AIBC_FINISH_IN_SIGHT_ONLY);
        // Changing the range or asking for a clear line decides nothing by itself; arrival is
        // judged in the next step.
        ASSERT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_FOLLOW) << c.name;
        // The bot is put in place rather than walked there, so only the distance and the line
        // differ between the cases.
        Place(VECTOR3(c.x, 0.0f, 2.0f));
        Step();
        EXPECT_EQ(dynamic->GetStatus(), c.done ? AIBS_DONE : AIBS_RUNNING) << c.name;
        EXPECT_EQ(dynamic->GetState(),
                  c.done ? AIBehaviourPathDynamic::STATE_ARRIVED : AIBehaviourPathDynamic::STATE_FOLLOW)
            << c.name;
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(BehaviourPathDynamicTest, WhenTheInnerBehaviourFinishesItUnbindsTheDynamicOne)
{
    AIBehaviourPathDynamic* dynamic = Bind(AIBehaviourPath::kFlagRun);
    ASSERT_NE(dynamic, nullptr);
    // An arrival range too small to be met first: the inner behaviour's own end comes first.
    dynamic->SetParamFloat(AIBC_ARRIVAL_RANGE, 0.01f);
    Aim(*dynamic, VECTOR3(8.0f, 0.0f, 2.0f));
    std::vector<int32_t> messages;
    // The loop ends when the bot has no behaviour left; 600 steps is only the limit for a run that
    // never ends.
    for (int i = 0; i < 600 && bot.GetBehaviour(); ++i) {
        Step(true);
        // Feedback is gathered after every step, including the one that unbinds, so the exact list
        // below also rules out a message sent twice.
        for (int32_t m : Feedback()) messages.push_back(m);
    }
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(dynamic->GetBot(), nullptr);
    EXPECT_EQ(dynamic->GetInner().GetBot(), nullptr);
    EXPECT_EQ(messages, (std::vector<int32_t>{AIFM_NEAR_END, AIFM_FINISHED})) << "the inner behaviour's feedback";
}

TEST_F(BehaviourPathDynamicTest, AGoalThatMovesMoreThanTwoMetresIsPlannedAgain)
{
    AIBehaviourPathDynamic* dynamic = Following(kGoal);
    ASSERT_NE(dynamic, nullptr);
    const AIPathResult* first = bot.GetPath();
    // The new goal is compared with the goal of the current plan, and 1.9 m is within the 2 m
    // allowed. The planned goal therefore stays at x 12 and the path is the same object.
    dynamic->SetParamFloat(AIBC_POINT_X, kGoal.x + 1.9f);
    Step();
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_FOLLOW) << "1.9 m";
    EXPECT_EQ(bot.GetPath(), first);
    EXPECT_FLOAT_EQ(dynamic->GetPlannedGoal().x, kGoal.x);

    // This moves the goal by only 0.2 m from the value before, but by 2.1 m from the plan. Small
    // moves thus add up until they cause a new plan.
    dynamic->SetParamFloat(AIBC_POINT_X, kGoal.x + 2.1f);
    Step();
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_PLAN) << "2.1 m";
    EXPECT_EQ(dynamic->GetProgress() & AIBehaviourPathDynamic::kProgressPlanned, 0);
    // A new plan takes two steps: the one before dropped the old plan and went back to STATE_PLAN,
    // and this one plans and follows again.
    Step();
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_FOLLOW);
    EXPECT_NE(bot.GetPath(), first);
    EXPECT_FLOAT_EQ(dynamic->GetPlannedGoal().x, kGoal.x + 2.1f);
    const AIPathResult* second = bot.GetPath();
    EXPECT_LT(mtDistance2D(second->nodes[second->nodes.GetCount() - 1].position, VECTOR3(14.1f, 0.0f, 2.0f)), 0.01f);
    Step();
    EXPECT_EQ(dynamic->GetInner().GetState(), AIBehaviourPath::STATE_MOVING) << "the inner one walks the new path";
}

TEST_F(BehaviourPathDynamicTest, WithFlag800TheGoalIsTheBotsTargetWhereverItGoes)
{
    TestActor* target = fixture.scene.AddActor(7);
    // The target stands 2 m from the point given, so the planned goal shows which of the two was
    // used.
    target->SetPosition(VECTOR3(10.0f, 0.0f, 2.0f));
    bot.SetCustomTarget(target);
    AIBehaviourPathDynamic* dynamic = Following(kGoal, AIBehaviourPathDynamic::kFlagFollowTarget);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_LT(mtDistance2D(dynamic->GetPlannedGoal(), VECTOR3(10.0f, 0.0f, 2.0f)), 0.01f) << "the target, not the point";
    // Only z changes, from 2.0 to -0.1, which is 2.1 m and just past the limit.
    target->SetPosition(VECTOR3(10.0f, 0.0f, -0.1f));
    Step();
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_PLAN) << "the target went 2.1 m";
    Step();
    EXPECT_LT(mtDistance2D(dynamic->GetPlannedGoal(), VECTOR3(10.0f, 0.0f, -0.1f)), 0.01f);
    // Without a target the goal is the point (12, 0, 2) again. The plan was made for (10, 0,
    // -0.1), 2 m away in x and 2.1 m in z, about 2.9 m in all, so it is dropped.
    bot.SetCustomTarget(nullptr);
    Step();
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_PLAN) << "no target: the point given, 2.9 m from the plan";
}

TEST_F(BehaviourPathDynamicTest, AGoalNoPathReachesFailsAndTheBotKeepsItsPath)
{
    // The bot gets a path beforehand so that a failed plan can be seen to leave it alone.
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 0.0f)}});
    const AIPathResult* old = bot.GetPath();
    AIBehaviourPathDynamic* dynamic = Following(VECTOR3(200.0f, 0.0f, 200.0f));
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetState(), AIBehaviourPathDynamic::STATE_FAILED);
    EXPECT_EQ(bot.GetPath(), old);
    EXPECT_EQ(dynamic->GetInner().GetBot(), nullptr);
    // The state has been STATE_FAILED since the first step; the status is read after one more.
    Step();
    EXPECT_EQ(dynamic->GetStatus(), AIBS_FAILED);
}

TEST_F(BehaviourPathDynamicTest, ParametersReachTheInnerBehaviourOnlyOnceItHasStarted)
{
    AIBehaviourPathDynamic* dynamic = Bind(AIBehaviourPath::kFlagRun | AIBehaviourPathDynamic::kFlagFollowTarget);
    ASSERT_NE(dynamic, nullptr);
    // The follow bit is taken from the flags at the bind, before anything is planned, so progress
    // is not zero at the start.
    EXPECT_EQ(dynamic->GetProgress(), AIBehaviourPathDynamic::kProgressFollowTarget);
    EXPECT_EQ(dynamic->GetPathFlags(), AIBehaviourPath::kFlagRun | AIBehaviourPathDynamic::kFlagFollowTarget);
    dynamic->SetParam(AIBC_NEW_PATH);
    EXPECT_EQ(dynamic->GetProgress(), AIBehaviourPathDynamic::kProgressFollowTarget) << "ignored";
    // A command before the start is lost; the inner behaviour's own start value stays.
    dynamic->SetParamFloat(AIBC_ARRIVAL_DISTANCE, 3.0f);
    Aim(*dynamic, kGoal);
    Step();
    AIBehaviourPath& inner = dynamic->GetInner();
    EXPECT_FLOAT_EQ(inner.GetArrivalDistance(), AIBehaviourPath::kStartArrivalDistance);
    EXPECT_EQ(inner.GetFlags() & AIBehaviourPath::kFlagRun, AIBehaviourPath::kFlagRun) << "the flags at its start";
    // The follow flag is set but the bot has no target, so the point given with Aim is used.
    EXPECT_LT(mtDistance2D(dynamic->GetPlannedGoal(), kGoal), 0.01f) << "no target: the goal given";

    // From here on the inner behaviour is bound, and the same command that was lost before the
    // start reaches it.
    dynamic->SetParamFloat(AIBC_ARRIVAL_DISTANCE, 3.0f);
    EXPECT_FLOAT_EQ(inner.GetArrivalDistance(), 3.0f);
    // A plain flag word replaces the flags in both behaviours, so the run and follow bits from the
    // bind are gone and not merged with the new word.
    dynamic->SetParam(AIBehaviourPath::kFlagSlow);
    EXPECT_EQ(inner.GetFlags(), AIBehaviourPath::kFlagSlow);
    EXPECT_EQ(dynamic->GetPathFlags(), AIBehaviourPath::kFlagSlow);
}

TEST_F(BehaviourPathDynamicTest, SaveLoadSaveGivesTheSameBytesAndEveryShortOrBadRecordFails)
{
    AIBehaviourPathDynamic* dynamic = Following(kGoal, AIBehaviourPath::kFlagRun);
    ASSERT_NE(dynamic, nullptr);
    dynamic->SetParamFloat(5, 2.5f);
    dynamic->SetParam(AIBC_FINISH_IN_SIGHT_ONLY);
    // A few steps take it past the plan, so the record is written while it follows and has a
    // started inner behaviour to bring back.
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_NO_FATAL_FAILURE(ExpectSameRecordAfterReload());
    // The behaviour is fetched from the bot again, since loading may have bound another object
    // than the one held before.
    dynamic = static_cast<AIBehaviourPathDynamic*>(bot.GetBehaviour());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetInner().GetBot(), &bot) << "a started inner behaviour is bound again";
    const float x = actor->GetPosition().x;
    for (int i = 0; i < 10; ++i) Step(true);
    // Being bound is not enough: the character has to cover ground, which shows that the path and
    // the inner state came back in a usable form.
    EXPECT_GT(actor->GetPosition().x, x + 0.1f) << "and walks on";

    // One good record serves as the base for all the bad ones. The altered states include -1 and
    // 4, the values right next to the four valid states.
    const SavedPart record = BehaviourRecord(*dynamic);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCutFails(*dynamic, record));
    // The state leads the record.
    for (const int32_t state : {-1, 4, 1000})
        EXPECT_FALSE(LoadBehaviour(*dynamic, record, WithInt32(record, 0, state))) << state;
}

}  // namespace
}  // namespace tvk::test
