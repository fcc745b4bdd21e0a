// tvk-navgraph: the counts of a level's path graph.
#include <gtest/gtest.h>

#include <string>

#include "support/PathGraphFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunBuiltTool;
using tvk::test::TempDir;

TEST(TvkNavgraph, StatsCountsPointsLinksAndOutline)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 3, 2, 2.0f, 1.0f);
    tvk::test::AddOutlineWall(graph, {-1.0f, 0.0f, -1.0f}, {5.0f, 0.0f, -1.0f});
    graph.GetPoint(0).AddLink({5, 30, 0});  // one link without its partner
    TempDir root;
    const auto level = root.write("maps/woods.qew", tvk::test::PathGraphChunkImage(17, true, 0.25f, graph.SaveRecord()));
    std::string output;
    ASSERT_EQ(RunBuiltTool("tvk-navgraph", {"stats", level.string()}, &output), 0) << output;
    for (const char* line : {"spacing 0.25", "points 6", "links 7", "unpaired links 1", "points without links 0",
                             "boundary edges 1", "boundary points 2"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

TEST(TvkNavgraph, StatsFailsWithoutAGraph)
{
    TempDir root;
    AIPathGraph empty;
    const auto no_points = root.write("maps/empty.qew", tvk::test::PathGraphChunkImage(17, true, 0.25f, empty.SaveRecord()));
    const auto old = root.write("maps/old.qew", tvk::test::PathGraphChunkImage(15, true, 0.25f, empty.SaveRecord()));
    const auto not_chunks = root.write("maps/text.qew", std::string("not a level"));
    for (const auto& level : {no_points, old, not_chunks}) {
        std::string output;
        EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"stats", level.string()}, &output), 1) << level << "\n" << output;
    }
    EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"build", no_points.string()}), 2);
}

// A 4 x 3 lattice 2 m apart: a search across it answers "Path: OK" with its nodes; a goal off the
// graph, or bad numbers, do not pass for a path.
TEST(TvkNavgraph, PathSearchesTheLevelsGraph)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 4, 3, 2.0f, 1.0f);
    TempDir root;
    const auto level = root.write("maps/lattice.qew", tvk::test::PathGraphChunkImage(17, true, 0.25f, graph.SaveRecord()));
    std::string output;
    ASSERT_EQ(RunBuiltTool("tvk-navgraph", {"path", level.string(), "0", "0", "0", "6", "0", "4"}, &output), 0)
        << output;
    EXPECT_NE(output.find("Path: OK"), std::string::npos) << output;
    EXPECT_NE(output.find("node 0:"), std::string::npos) << output;
    EXPECT_NE(output.find("point 11 at 6 0 4"), std::string::npos) << output;

    output.clear();
    EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"path", level.string(), "0", "0", "0", "60", "0", "40"}, &output), 1);
    EXPECT_NE(output.find("Path: Target out of path"), std::string::npos) << output;
    EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"path", level.string(), "0", "0", "0", "nan", "0", "4"}), 2);
    EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"path", level.string(), "0", "0"}), 2);
}

}  // namespace
