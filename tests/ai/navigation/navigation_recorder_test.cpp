// The navigation recorder: each outermost query is recorded once with its answer, nothing is
// recorded without a recorder, and a recorded run replayed on the same graph answers the same.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/navigation/FakeNavigationBots.h"
#include "ai/navigation/NavigationRecorder.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/RndGen.h"
#include "support/LevelFixture.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

class NavigationRecorderTest : public ::testing::Test {
protected:
    NavigationRecorderTest()
    {
        MakeLatticeGraph(graph, 21, 21, 1.0f, 0.5f);
        // A wall across x = 10.5 from z = 2 to z = 18: searches go round it.
        AddOutlineWall(graph, VECTOR3(10.5f, 0.0f, 2.0f), VECTOR3(10.5f, 0.0f, 18.0f));
        graph.CreateSquareIndexation();
        functions.SetPathGraph(&graph);
        functions.SetPathFinder(std::make_unique<AIPathFinder>(&graph));
        bots.bots = {{VECTOR3(5.0f, 0.0f, 10.0f)}, {VECTOR3(15.0f, 0.0f, 4.0f)}, {VECTOR3(2.0f, 0.0f, 2.0f), true}};
        functions.SetBots(&bots);
        functions.Initialize();
    }
    ~NavigationRecorderTest() override { NavigationRecorder::Install(nullptr); }

    // A frame's worth of every kind of query a bot makes.
    void Queries()
    {
        int index = -1;
        float t = 0.0f;
        AIPathResult path;
        graph.FindPoint(VECTOR3(3.2f, 0.0f, 4.1f), index);
        graph.FindPointSafe(VECTOR3(25.0f, 0.0f, 25.0f), index, 0.75f);  // off the graph: random probes
        graph.FindPointSafeVertical(VECTOR3(7.0f, 1.5f, 7.0f), index, 0.75f, 1.0f);
        graph.FullLineTest2D(VECTOR3(8.0f, 0.0f, 10.0f), VECTOR3(13.0f, 0.0f, 10.0f));
        const VECTOR3 ignore(1.0f, 0.0f, 1.0f);
        graph.FullLineTest2Dr(VECTOR3(1.0f, 0.0f, 1.0f), VECTOR3(6.0f, 0.0f, 1.0f), 0.25f, &ignore, nullptr);
        graph.FullRayCast2D(VECTOR3(5.0f, 0.0f, 10.0f), VECTOR3(1.0f, 0.0f, 0.0f), &t);
        graph.FullRayCast2D(VECTOR3(5.0f, 0.0f, 10.0f), VECTOR3(-1.0f, 0.0f, 0.0f), nullptr);
        functions.FullRaycast2DBots(VECTOR3(0.0f, 0.0f, 10.0f), VECTOR3(1.0f, 0.0f, 0.0f), -1, t, true);
        // The bots weigh the points; the searches read the weights.
        functions.UpdatePathgraphWeights(-1);
        graph.AddPointsWeightDec(functions.GetPathGraphUpdate(), 200, 50, VECTOR3(12.0f, 0.0f, 19.0f), 2.0f);
        functions.FindPath(VECTOR3(6.0f, 0.0f, 10.0f), VECTOR3(16.0f, 0.0f, 10.0f), 0.5f, path, 0.75f, 1);
        functions.FindPath(4, 420, 0.5f, path, 1);
    }

    ObjectStatics statics;
    AIPathGraph graph;
    FakeNavigationBots bots;
    AIPathFunctions functions;
    NavigationRecording recording;
};

TEST_F(NavigationRecorderTest, EachOutermostQueryIsRecordedOnceAndOnlyWhileARecorderIsInstalled)
{
    Queries();
    EXPECT_TRUE(recording.queries.empty());

    g_global_rnd.Seed(7);
    NavigationRecorder::Install(&recording);
    Queries();
    NavigationRecorder::Install(nullptr);
    Queries();

    // The searches' own look-ups and line tests, and the facade's graph ray, are not queries of
    // their own; the weights are one per bot standing.
    using K = NavQueryKind;
    const std::vector<K> expected = {K::FindPoint,      K::FindPointSafe,   K::FindPointSafeVertical, K::LineTest,
                                     K::LineTestRadius, K::RayCast,         K::RayCast,               K::RayCastBots,
                                     K::SetPointsWeight, K::SetPointsWeight, K::AddPointsWeightDec,    K::FindPath,
                                     K::FindPathPoints};
    ASSERT_EQ(recording.queries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(recording.queries[i].kind, expected[i]) << i;
    // The queries that may draw keep the generator's state; the bot-aware ray the bots it counted.
    EXPECT_EQ(recording.rnd_states.size(), 3u);
    EXPECT_EQ(recording.queries[7].bots.size(), 2u) << "the hidden bot does not count";
    EXPECT_TRUE(recording.queries[7].answer.hit);
    EXPECT_EQ(recording.queries[11].answer.code, AIPFR_OK);
    EXPECT_GT(recording.queries[11].answer.nodes.size(), 4u) << "a search round the wall";
}

TEST_F(NavigationRecorderTest, ARecordedRunReplayedOnTheSameGraphAnswersTheSame)
{
    functions.ClearPathgraphWeights();  // the stamp's restart happens before the recording
    g_global_rnd.Seed(7);
    NavigationRecorder::Install(&recording);
    Queries();
    NavigationRecorder::Install(nullptr);
    ASSERT_FALSE(recording.queries.empty());

    // Another generator state and weights of another stamp: the replay brings back what counts.
    g_global_rnd.Seed(99);
    graph.SetPointsWeight(functions.GetPathGraphUpdate(), 255, VECTOR3(10.0f, 0.0f, 1.0f), 3.0f);
    graph.SetPointsUpdate(0);
    AIPathFinder finder(&graph);
    AIPathResult path;
    NavAnswer answer;
    for (size_t i = 0; i < recording.queries.size(); ++i) {
        Replay(recording.queries[i], recording.rnd_states, graph, finder, path, answer);
        EXPECT_TRUE(SameAnswer(answer, recording.queries[i].answer)) << i;
    }

    // A graph that changed answers otherwise: no search reaches a locked start.
    graph.GetPoint(4).Lock();
    Replay(recording.queries.back(), recording.rnd_states, graph, finder, path, answer);
    EXPECT_FALSE(SameAnswer(answer, recording.queries.back().answer));
}

}  // namespace
}  // namespace tvk::test
