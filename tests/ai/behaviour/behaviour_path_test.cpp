// The path behaviour on a bot whose character has the AI controller, on the manager's lattice
// graph: starting at the goal, the first target, the arrival rule, hidden nodes, special nodes,
// the stuck rule, its flag words and commands, the pool that binds it, and its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "ai/behaviour/PathBotFixture.h"
#include "ai/behaviour/SpawnerFixture.h"
#include "ai/navigation/LocalObstacle.h"
#include "support/ActorFiles.h"
#include "support/LogCapture.h"

namespace tvk::test {
namespace {

class BehaviourPathTest : public PathBotTest {
protected:
    // The path has to be given before the bind when the test wants the bot to walk: without one
    // the behaviour goes straight to stopping.
    AIBehaviourPath* Bind(uint32_t flags) { return BindAs<AIBehaviourPath>(AIBT_PATH, flags); }
};

TEST_F(BehaviourPathTest, ABotStartingWithinTheArrivalDistanceStopsAndFinishesAtOnce)
{
    // The whole path is 1.5 m long, less than the arrival distance of 2 m, so the bot never gets
    // to STATE_MOVING and sends no near-end message.
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(1.5f, 0.0f, 0.0f)}});
    AIBehaviourPath* path = Bind(0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetStatus(), AIBS_RUNNING);
    std::vector<int32_t> seen, messages;
    std::vector<AIBehaviourStatus> statuses;
    for (int i = 0; i < 6 && bot.GetBehaviour(); ++i) {
        Step();
        // Once unbound, the behaviour's state no longer belongs to the run, so the loop leaves
        // before reading it. The three entries recorded are the steps before the one that unbinds.
        if (!bot.GetBehaviour()) break;
        seen.push_back(path->GetState());
        statuses.push_back(path->GetStatus());
        for (int32_t m : Feedback()) messages.push_back(m);
    }
    EXPECT_EQ(bot.GetBehaviour(), nullptr) << "the behaviour unbinds itself";
    EXPECT_EQ(path->GetBot(), nullptr);
    EXPECT_EQ(path->GetStatus(), AIBS_INACTIVE) << "unbound";
    EXPECT_EQ(seen, (std::vector<int32_t>{AIBehaviourPath::STATE_STOPPING, AIBehaviourPath::STATE_WAIT_STOP,
                                         AIBehaviourPath::STATE_FINISHED}));
    // Starting at the goal, the status turns to done only in the last state. After a walk it is
    // already done on arrival, while the bot is still stopping.
    EXPECT_EQ(statuses, (std::vector<AIBehaviourStatus>{AIBS_RUNNING, AIBS_RUNNING, AIBS_DONE}));
    EXPECT_EQ(messages, std::vector<int32_t>{AIFM_FINISHED});
}

TEST_F(BehaviourPathTest, AVisibleLastNodeIsTheFirstTargetAndANodeTwoMetresUpIsHidden)
{
    struct Case {
        float height;
        bool last;
    };
    // The limit is 2 m of height: 1.5 is still seen and 2.5 is hidden. A look-ahead of -2 stands
    // for "heading for the last node"; otherwise it is the index of the node where the hidden part
    // begins, here 2.
    for (const Case c : {Case{0.0f, true}, Case{1.5f, true}, Case{2.5f, false}}) {
        GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 0.0f)}, {VECTOR3(8.0f, c.height, 0.0f)}});
        AIBehaviourPath* path = Bind(0);
        ASSERT_NE(path, nullptr);
        Step();
        EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_MOVING) << c.height;
        EXPECT_EQ(path->GetLookAhead() == -2, c.last) << c.height;
        if (c.last) {
            EXPECT_FLOAT_EQ(path->GetTarget().x, 8.0f) << c.height;
        } else {
            EXPECT_EQ(path->GetLookAhead(), 2) << "the hidden run starts at the high node";
            EXPECT_LT(path->GetTarget().x, 8.0f);
            EXPECT_GT(path->GetTarget().x, 4.0f) << "halfway into the hidden segment";
        }
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(BehaviourPathTest, WithinTwoMetresTheBotHasArrivedWhenItsDistanceGrowsByMoreThan005)
{
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(8.0f, 0.0f, 0.0f)}});
    AIBehaviourPath* path = Bind(0);
    Step();
    ASSERT_EQ(path->GetState(), AIBehaviourPath::STATE_MOVING);
    // 1.4 m from the end is inside the 2 m, which sends the near-end message once and starts the
    // watch on the distance.
    Place(VECTOR3(6.6f, 0.0f, 0.0f));
    Step();
    EXPECT_EQ(Feedback(), std::vector<int32_t>{AIFM_NEAR_END});
    Place(VECTOR3(6.62f, 0.0f, 0.0f));
    Step();
    EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_MOVING) << "grown by less than 0.05";
    // At 6.62 the bot was 1.38 m from the end and at 6.5 it is 1.5 m away. The distance has grown
    // by 0.12, more than 0.05, so the bot counts as having arrived.
    Place(VECTOR3(6.5f, 0.0f, 0.0f));
    Step(true);
    EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_STOPPING);
    EXPECT_EQ(path->GetStatus(), AIBS_DONE);
    // Arrival moves the character from 6.5 onto the end of the path, a jump of 1.5 m, so callers
    // find it exactly on the last node.
    EXPECT_NEAR(actor->GetPosition().x, 8.0f, 0.01f) << "put on the last node";
    std::vector<int32_t> messages;
    // The near-end message was already taken above, so only the finish may come in these steps.
    for (int i = 0; i < 4 && bot.GetBehaviour(); ++i) {
        Step();
        for (int32_t m : Feedback()) messages.push_back(m);
    }
    EXPECT_EQ(messages, std::vector<int32_t>{AIFM_FINISHED});
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
}

TEST_F(BehaviourPathTest, ARunningBotFollowsThePathToItsEndAndReportsTheNearEndThenFinished)
{
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 0.0f)}, {VECTOR3(8.0f, 0.0f, 2.0f)}});
    AIBehaviourPath* path = Bind(AIBehaviourPath::kFlagRun);
    std::vector<int32_t> messages;
    bool done_seen = false;
    int steps = 0;
    for (; steps < 600 && bot.GetBehaviour(); ++steps) {
        // The fixture has no ground: the character sinks as it runs, and the behaviour steers it
        // in the x-z plane all the same.
        Step(true);
        // The status has to be read while the behaviour is bound, because unbinding sets it to
        // AIBS_INACTIVE and the done would be missed.
        if (bot.GetBehaviour()) done_seen = done_seen || path->GetStatus() == AIBS_DONE;
        for (int32_t m : Feedback()) messages.push_back(m);
    }
    EXPECT_EQ(bot.GetBehaviour(), nullptr) << "finished within " << steps << " steps";
    EXPECT_TRUE(done_seen);
    EXPECT_EQ(messages, (std::vector<int32_t>{AIFM_NEAR_END, AIFM_FINISHED}));
    // Put on the end on arrival; the run's last stride may carry it a little further.
    EXPECT_LT(mtDistance2D(actor->GetPosition(), VECTOR3(8.0f, 0.0f, 2.0f)), 0.3f);
}

TEST_F(BehaviourPathTest, ASpecialNodeWithoutObstaclePutsTheBotOnItAndOnTheNextNode)
{
    // The second case names a graph point far past the graph's: it is not looked up.
    for (const int32_t index : {-1, 9999}) {
        Place(VECTOR3(0.0f));
        GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 0.0f), true, index}, {VECTOR3(6.0f, 0.0f, 0.0f)},
                  {VECTOR3(12.0f, 0.0f, 0.0f)}});
        AIBehaviourPath* path = Bind(0);
        Step();
        ASSERT_EQ(path->GetState(), AIBehaviourPath::STATE_MOVING) << index;
        // The nodes beyond lie in a straight line and in view, but the target may not go past a
        // special node: it is 4, not 12.
        EXPECT_FLOAT_EQ(path->GetTarget().x, 4.0f) << index;
        // Put 0.3 m before the special node, close enough for the next step to reach it.
        Place(VECTOR3(3.7f, 0.0f, 0.0f));
        Step(true);
        EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_SPECIAL_NODE) << index;
        // Without an obstacle nothing is played. Within the same step the bot goes onto the node
        // at 4 and on to the next one at 6.
        EXPECT_NEAR(actor->GetPosition().x, 6.0f, 0.01f) << index;
        Step();
        EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_MOVING) << index;
        // Index 2 is the node at x 6 where the bot now stands, so the walk goes on from there and
        // the special node is not entered again.
        EXPECT_EQ(path->GetNodeIndex(), 2) << index;
        bot.SetBehaviour(nullptr, 0);
    }
}

// A crossing's graph point names its obstacle and, in its usage byte, which of the obstacle's
// animations takes the bot across: that one plays with the bot on the node, and the bot stands on
// the next node when it is over; a usage past the obstacle's animations plays nothing and the bot
// is put on the next node at once.
TEST_F(BehaviourPathTest, AnObstaclesNodePlaysTheCrossingItsUsageNamesAndAnyOtherSteps)
{
    // The template holds a single animation, so usage 0 is the only one that names a crossing.
    fixture.anim.WriteText("ai/obstacles/vault.xml",
                           "<?xml version=\"1.0\"?>\n<parameters>\n<animation type=\"pass_x\" category=\"vault\"/>\n"
                           "<properties type=\"Box\" size_x=\"2\" size_z=\"1\" pass_x=\"Center\"/>\n</parameters>\n");
    const ActorCachesScope caches;  // the obstacle's template leaves the cache with the test
    AILocalObstacle obstacle;
    obstacle.setTemplate("ai/obstacles/vault.xml");
    ASSERT_EQ(obstacle.GetAnimationsCount(), 1);
    constexpr int32_t kCrossing = 5;
    // The graph point keeps a plain pointer to an obstacle that lives on this test's stack; it is
    // cleared again at the end.
    graph.GetPoint(kCrossing).SetObject(&obstacle);
    // Usage 1 is the first value past the single animation and 200 is far past it; both must be
    // treated the same way.
    for (const uint8_t usage : {uint8_t(0), uint8_t(1), uint8_t(200)}) {
        graph.GetPoint(kCrossing).SetUsage(usage);
        Place(VECTOR3(0.0f));
        GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 0.0f), true, kCrossing}, {VECTOR3(6.0f, 0.0f, 0.0f)},
                  {VECTOR3(12.0f, 0.0f, 0.0f)}});
        AIBehaviourPath* path = Bind(0);
        Step();
        Place(VECTOR3(3.7f, 0.0f, 0.0f));
        bot.AdvanceTime(kStep);
        ASSERT_EQ(path->GetState(), AIBehaviourPath::STATE_SPECIAL_NODE) << int(usage);
        const bool crossing = usage == 0;
        // With a crossing the bot waits on the node at x 4 while the clip plays. Without one it is
        // already on the next node at 6.
        EXPECT_EQ(AIControllerFixture::Controller(*actor).IsPlayingSpecial(), crossing) << int(usage);
        EXPECT_NEAR(actor->GetPosition().x, crossing ? 4.0f : 6.0f, 0.01f) << int(usage);
        // The clip plays where the bot stands; once it is over the bot steps off beyond the
        // obstacle and walks on.
        for (int i = 0; i < 90 && path->GetState() == AIBehaviourPath::STATE_SPECIAL_NODE; ++i) Step(true);
        EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_MOVING) << int(usage);
        EXPECT_EQ(path->GetNodeIndex(), 2) << int(usage);
        EXPECT_NEAR(actor->GetPosition().x, 6.0f, 0.01f) << int(usage);
        bot.SetBehaviour(nullptr, 0);
    }
    // The graph belongs to the fixture and outlives the obstacle, so its pointer has to go before
    // the obstacle is destroyed.
    graph.GetPoint(kCrossing).SetObject(nullptr);
}

TEST_F(BehaviourPathTest, NotMovingForTwoSecondsReplansOnceThenFailsTellingTheCharacterAndItsSpawner)
{
    // The spawner is a local object while the bot belongs to the fixture, so the bot must let go
    // of it at the end of the test.
    EventSpawner spawner;
    bot.SetSpawner(&spawner);
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(10.0f, 0.0f, 2.0f)}});
    AIBehaviourPath* path = Bind(0);
    const AIPathResult* given = bot.GetPath();
    // The capture has to start before the steps, as the line it looks for is written when the bot
    // fails.
    const LogCapture log;
    int steps = 0;
    while (bot.GetPath() == given && steps < 200) {
        // Step without an argument leaves the character where it is, so the behaviour wants to
        // walk and makes no way. Tests that need ground covered call Step(true).
        Step();
        ++steps;
    }
    EXPECT_NE(bot.GetPath(), given) << "one re-plan after two seconds";
    EXPECT_NEAR(steps * kStep, 2.0f, 0.1f);
    EXPECT_EQ(path->GetStatus(), AIBS_RUNNING);
    // The new path does not help either. The second wait ends in the failure, since the re-plan is
    // used up.
    for (int i = 0; i < 70 && path->GetStatus() == AIBS_RUNNING; ++i) Step();
    EXPECT_EQ(path->GetStatus(), AIBS_FAILED);
    EXPECT_STREQ(path->GetInfoText(), AIBehaviourPath::kStuckText);
    EXPECT_EQ(Feedback().front(), AIFM_STUCK);
    // Exact lists, so an event sent again in a later step would fail the test.
    EXPECT_EQ(actor->events, std::vector<std::string>{"OnErrorBotStucked"});
    EXPECT_EQ(spawner.events, std::vector<std::string>{"OnErrorBotStucked:2"}) << "with the character";
    const std::vector<std::string> lines = log.texts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find(": OnErrorBotStucked at ") != std::string::npos; }),
              1)
        << "the trace has the event";
    bot.SetSpawner(nullptr);
}

TEST_F(BehaviourPathTest, FlagWordsAndCommands)
{
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(8.0f, 0.0f, 0.0f)}});
    AIBehaviourPath* path = Bind(0);
    // In 0x9000 the slow bit 0x1000 is present, so 0x8000 goes and no run bit takes its place.
    // 0x8001 already has the run bit. 0x2006 loses 0x4 for want of a target, and 0x48 loses 0x8
    // for want of a looping point.
    struct Case {
        uint32_t word, flags;
    };
    // Without movement phases, phase movement becomes running unless slow was asked; strafing
    // stays, shooting goes without a target, point movement without a looping point.
    const Case cases[] = {{0x8000, 0x1}, {0x9000, 0x1000}, {0x8001, 0x1}, {0x2006, 0x2002}, {0x48, 0x40}};
    for (const Case& c : cases) {
        path->SetParam(c.word);
        EXPECT_EQ(path->GetFlags(), c.flags) << std::hex << c.word;
    }
    // 0x82043 is made of 0x80000, 0x2000, 0x40, 0x2 and 0x1. The command takes out the run bit 0x1
    // and the stage 0x40 and puts in 0x1000, 0x10 and 0x100, which gives 0x83112.
    path->SetParam(0x82043);
    path->SetParamInt(AIBC_DEFAULT_MOVEMENT_AND_STAGE, 0x1000 | 0x10 | 0x100);
    EXPECT_EQ(path->GetFlags(), 0x82002u | 0x1000 | 0x10 | 0x100) << "only run, slow and the stages are replaced";
    path->SetParamFloat(AIBC_ARRIVAL_DISTANCE, 3.0f);
    EXPECT_FLOAT_EQ(path->GetArrivalDistance(), 3.0f);
    path->SetParam(AIBC_LOOK_AT_PLAYER);
    EXPECT_EQ(path->GetFlags(), 0x83112u) << "an unknown command changes nothing";

    Step();
    // The new path arrives while the old one is being walked. The behaviour goes back to its start
    // state at once, and the path is taken up in the next step.
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(0.0f, 0.0f, 4.0f)}}, true);
    EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_START);
    EXPECT_NE(path->GetFlags() & AIBehaviourPath::kFlagKeepSideOffsets, 0u);
    Step();
    EXPECT_FLOAT_EQ(path->GetTarget().z, 4.0f) << "the new path is walked";
    // Taking the path away acts immediately, before any step, so the behaviour does not go on to
    // read nodes that are gone.
    bot.SetPath(nullptr, true);
    EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_STOPPING) << "no path to walk: the bot stops";
    // One more step has to run through with no path set.
    Step();
}

TEST_F(BehaviourPathTest, ThePoolReusesAFreeBehaviourAndSwitchesCollision)
{
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(8.0f, 0.0f, 0.0f)}});
    // Collision is switched on first, so that the bind can be seen to turn it off and the release
    // to turn it on again.
    actor->SetCollision(true);
    AIBehaviour* first = Bind(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(actor->IsCollisionEnabled()) << "a path behaviour walks through characters";
    EXPECT_EQ(ai.GetBehaviourUsage(AIBT_PATH), 1);
    // The search is used as a loop: nullptr begins it, the last bot found continues it, and
    // nullptr ends it.
    EXPECT_EQ(ai.GetNextBotWithBehaviour(nullptr, AIBT_PATH), &bot);
    EXPECT_EQ(ai.GetNextBotWithBehaviour(&bot, AIBT_PATH), nullptr);
    // This is the bot's position, counted from 0, among those with the behaviour, and -1 when it
    // has another one.
    EXPECT_EQ(ai.GetBotWithBehaviourNum(&bot, AIBT_PATH), 0);
    EXPECT_EQ(ai.GetBotWithBehaviourNum(&bot, AIBT_IDLE), -1);

    // The new behaviour is picked before the old one is released, so a second object is needed
    // even for the same bot. The pool grows to two while only one is in use.
    AIBehaviour* second = Bind(0);
    EXPECT_NE(second, first) << "the bound one is not free while the bot still holds it";
    EXPECT_EQ(first->GetBot(), nullptr);
    EXPECT_EQ(ai.GetBehaviourPoolSize(), 2);
    EXPECT_EQ(ai.GetBehaviourUsage(AIBT_PATH), 1);
    ai.SetBehaviour(&bot, AIBT_NONE);
    EXPECT_TRUE(actor->IsCollisionEnabled());
    EXPECT_EQ(ai.GetBehaviourUsage(AIBT_PATH), 0);
    Bind(0);
    EXPECT_EQ(ai.GetBehaviourPoolSize(), 2) << "a free behaviour is taken again";
    // The bot is unbound before the pool is emptied, so it does not keep a pointer to a behaviour
    // that is gone.
    bot.SetBehaviour(nullptr, 0);
    ai.ClearAllBehaviours();
    EXPECT_EQ(ai.GetBehaviourPoolSize(), 0);
}

TEST_F(BehaviourPathTest, ABehaviourWithoutPathSavesAndLoadsWhileItStops)
{
    AIBehaviourPath* path = Bind(0);
    ASSERT_NE(path, nullptr);
    // With no path the bind itself leads to stopping, before the first step.
    EXPECT_EQ(path->GetState(), AIBehaviourPath::STATE_STOPPING);
    Step();
    // Saved while no path is set: the record must not need one, either when written or when read.
    const SavedPart saved = SaveBot(bot);
    ASSERT_TRUE(LoadBot(bot, saved));
    EXPECT_EQ(SaveBot(bot).data, saved.data);
    for (int i = 0; i < 4 && bot.GetBehaviour(); ++i) Step();
    EXPECT_EQ(bot.GetBehaviour(), nullptr) << "it finishes without a path";
}

TEST_F(BehaviourPathTest, SaveLoadSaveGivesTheSameBytesAndIndicesOutsideThePathFail)
{
    // The last node is 2.5 m up and so hidden. The look-ahead then holds a real index and not the
    // -2 of a visible end.
    GivePath({{VECTOR3(0.0f)}, {VECTOR3(4.0f, 0.0f, 0.0f)}, {VECTOR3(8.0f, 2.5f, 0.0f)}});
    AIBehaviourPath* path = Bind(0x2001);
    for (int i = 0; i < 5; ++i) Step();
    bool ok = false;
    const SavedPart saved = SaveBot(bot, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(LoadBot(bot, saved));
    EXPECT_EQ(SaveBot(bot).data, saved.data);
    // Loading may bind a different object, so the pointer from before the save is not used any
    // more.
    path = static_cast<AIBehaviourPath*>(bot.GetBehaviour());
    ASSERT_NE(path, nullptr);

    const SavedPart record = SavePart([&](scStream& s) { return path->SaveState(s); });
    // The unchanged record has to load first; only then do the failures below come from the one
    // value that was altered.
    ASSERT_TRUE(LoadPart(record, [&](scStream& s) { return path->LoadState(s); }));
    // Base record (5 bytes), state and feedback, then the node index and the look-ahead.
    constexpr size_t kNodeAt = 13, kLookAheadAt = 17;
    struct Case {
        size_t at;
        int32_t value;
        bool loads;
    };
    // With three nodes the node index may be -1 to 2, and the look-ahead may go down to -3 for its
    // special values. Offset 5 is the state, right after the base record; 1 and 11 are refused
    // there.
    const Case cases[] = {{kNodeAt, -1, true},      {kNodeAt, 2, true},       {kNodeAt, 3, false},
                          {kNodeAt, -2, false},     {kLookAheadAt, -3, true}, {kLookAheadAt, -4, false},
                          {kLookAheadAt, 3, false}, {5, 1, false},            {5, 11, false}};
    for (const Case& c : cases) {
        // A fresh copy for each case, so that exactly one field differs from the good record.
        std::vector<uint8_t> data = record.data;
        // Copied byte by byte because offsets such as 13 and 17 are not aligned for a 32-bit
        // integer.
        std::memcpy(&data[c.at], &c.value, sizeof c.value);
        EXPECT_EQ(LoadPart(record, data, [&](scStream& s) { return path->LoadState(s); }), c.loads)
            << c.at << " " << c.value;
    }
}

}  // namespace
}  // namespace tvk::test
