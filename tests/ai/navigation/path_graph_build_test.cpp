// Building path graphs from walkable triangles, path-collision volumes and seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/navigation/NavigationProgress.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphBuilder.h"
#include "support/PathGraphFixture.h"

namespace {

using tvk::test::BoxVolume;
using tvk::test::FlatGroundMesh;
using tvk::test::HitHalfWay;

AIPathBuildInput FlatInput(float size, float spacing, float depth = 0.0f)
{
    if (depth == 0.0f) depth = size;
    AIPathBuildInput input;
    input.spacing = spacing;
    input.meshes.push_back(FlatGroundMesh(0.0f, 0.0f, size, depth));
    input.seeds.push_back({0.5f * size, 0.0f, 0.5f * depth});
    input.cast_rays = HitHalfWay;
    return input;
}

bool InsideVolume(const VECTOR3& p, const AIPathVolume& v)
{
    return std::fabs(p.x - v.translation.x) < v.half_extent.x && std::fabs(p.z - v.translation.z) < v.half_extent.z;
}

TEST(PathGraphBuild, SpacingBelowTheMinimumIsRefused)
{
    AIPathGraph graph;
    EXPECT_EQ(graph.Recreate(FlatInput(3.0f, 0.09f), true), -1);
    EXPECT_EQ(std::string(graph.GetErrorString()), "Pathgraph subdivision is too small (minimum is 0.1) !\n");
    EXPECT_EQ(graph.GetPointCount(), 0);
    EXPECT_EQ(graph.Recreate(FlatInput(3.0f, 0.1f), true), 0);
    EXPECT_STREQ(graph.GetErrorString(), "");
    EXPECT_GT(graph.GetPointCount(), 0);
}

TEST(PathGraphBuild, FlatGroundGivesPairedLinksAnOutlineAndAnIndex)
{
    AIPathGraph graph;
    // A long strip: each point stands for the largest free square around it, so a square room
    // would be one point.
    ASSERT_EQ(graph.Recreate(FlatInput(24.0f, 0.25f, 6.0f), true), 0);
    ASSERT_GT(graph.GetPointCount(), 3);
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const AIGraphPoint& point = graph.GetPoint(i);
        EXPECT_GT(point.GetLinkCount(), 0) << i;
        for (int k = 0; k < point.GetLinkCount(); ++k) {
            const int target = point.GetLink(k).target;
            ASSERT_TRUE(graph.IsValidPoint(target));
            EXPECT_GE(graph.GetPoint(target).FindLink(i), 0) << i << " -> " << target;
        }
        // The ground check lifted every sample by the hit (half-way: no change of height).
        EXPECT_FLOAT_EQ(point.GetPosition().y, 0.0f);
    }
    EXPECT_FALSE(graph.GetAIGraphBoundary().empty());
    EXPECT_FALSE(graph.GetAIGraphBoundaryPoints().empty());
    EXPECT_GT(graph.GetSquaresW(), 0);
    int index = -1;
    EXPECT_TRUE(graph.FindPoint({6.0f, 0.0f, 3.0f}, index));
    // The outline surrounds the ground: a way out of it is blocked, one across it is not.
    EXPECT_TRUE(graph.FullLineTest2D({6.0f, 0.0f, 3.0f}, {6.0f, 0.0f, 20.0f}));
    EXPECT_FALSE(graph.FullLineTest2D({3.0f, 0.0f, 3.0f}, {21.0f, 0.0f, 4.0f}));
}

TEST(PathGraphBuild, WithoutGroundHitsEverySampleSinks)
{
    AIPathBuildInput input = FlatInput(6.0f, 0.25f);
    input.cast_rays = nullptr;
    AIPathGraph graph;
    ASSERT_EQ(graph.Recreate(input, true), 0);
    ASSERT_GT(graph.GetPointCount(), 0);
    EXPECT_FLOAT_EQ(graph.GetPoint(0).GetPosition().y, -1.0f);
    // A keep volume over the ground skips the ground check.
    input.volumes.push_back(BoxVolume({3.0f, 0.0f, 3.0f}, {10.0f, 5.0f, 10.0f}, AIPathVolume::AIPCM_KEEP));
    ASSERT_EQ(graph.Recreate(input, true), 0);
    EXPECT_FLOAT_EQ(graph.GetPoint(0).GetPosition().y, 0.0f);
}

TEST(PathGraphBuild, ExclusionVolumesCutHolesThatTheGraphRoutesRound)
{
    AIPathBuildInput input = FlatInput(20.0f, 0.25f);
    input.seeds = {{1.0f, 0.0f, 1.0f}};
    const AIPathVolume tree = BoxVolume({10.0f, 1.0f, 10.0f}, {1.0f, 3.0f, 1.0f}, AIPathVolume::AIPCM_EXCLUDE);
    input.volumes.push_back(tree);
    AIPathGraph graph;
    ASSERT_EQ(graph.Recreate(input, true), 0);
    ASSERT_GT(graph.GetPointCount(), 10);
    for (const AIGraphPoint& point : graph.GetAIGraphPoints())
        EXPECT_FALSE(InsideVolume(point.GetPosition(), tree)) << point.GetPosition().x << ", " << point.GetPosition().z;
    EXPECT_TRUE(graph.FullLineTest2D({5.0f, 0.0f, 10.0f}, {15.0f, 0.0f, 10.0f}));
    EXPECT_FALSE(graph.FullLineTest2D({5.0f, 0.0f, 5.0f}, {15.0f, 0.0f, 5.0f}));
}

TEST(PathGraphBuild, GroundNoOneStandsOnGivesNothing)
{
    AIPathBuildInput input = FlatInput(8.0f, 0.25f);
    input.seeds = {{50.0f, 0.0f, 50.0f}};
    AIPathGraph graph;
    ASSERT_EQ(graph.Recreate(input, true), 0);
    EXPECT_EQ(graph.GetPointCount(), 0);
    EXPECT_TRUE(graph.GetAIGraphBoundary().empty());
}

TEST(PathGraphBuild, SteepTrianglesAddNoSamples)
{
    struct Case {
        float degrees;
        bool sampled;
    };
    for (const Case c : {Case{59.0f, true}, Case{61.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        AIPathBuildInput input;
        input.spacing = 0.25f;
        input.meshes.push_back(tvk::test::TiltedGroundMesh(4.0f, c.degrees));
        size_t rays = 0;
        input.cast_rays = [&rays](std::vector<AIPathGroundRay>& batch) { rays += batch.size(); };
        AIPathGraph graph;
        ASSERT_EQ(graph.Recreate(input, true), 0);
        EXPECT_EQ(rays > 0, c.sampled);
    }
}

TEST(PathGraphBuild, MeshesOfTooManyCellsAreSkipped)
{
    struct Case {
        float depth_cells;
        bool skipped;
    };
    for (const Case c : {Case{501.0f, true}, Case{500.0f, false}}) {
        SCOPED_TRACE(c.depth_cells);
        AIPathBuildInput input;
        input.spacing = 0.25f;
        input.meshes.push_back(FlatGroundMesh(0.0f, 0.0f, 1000.0f * 0.25f, c.depth_cells * 0.25f, 0.0f, 77));
        size_t rays = 0;
        input.cast_rays = [&rays](std::vector<AIPathGroundRay>& batch) { rays += batch.size(); };
        AIPathGraph graph;
        ASSERT_EQ(graph.Recreate(input, true), 0);
        const std::string messages = graph.GetErrorString();
        if (c.skipped) {
            EXPECT_EQ(messages, "Mesh is too big or pathgraph subdivision too small!\n   ID = 77\n\n");
            EXPECT_EQ(rays, 0u);
        } else {
            EXPECT_EQ(messages, "");
            EXPECT_GT(rays, 0u);
        }
    }
}

TEST(PathGraphBuild, OneCellCorridorVanishes)
{
    AIPathBuildInput input;
    input.spacing = 0.25f;
    input.cast_rays = HitHalfWay;
    // Two rooms joined by a strip that holds one row of samples (z = 3.0).
    input.meshes.push_back(FlatGroundMesh(0.0f, 0.0f, 6.0f, 6.0f));
    input.meshes.push_back(FlatGroundMesh(12.0f, 0.0f, 18.0f, 6.0f));
    input.meshes.push_back(FlatGroundMesh(6.0f, 2.95f, 12.0f, 3.05f));
    input.seeds = {{3.0f, 0.0f, 3.0f}};
    AIPathGraph graph;
    ASSERT_EQ(graph.Recreate(input, true), 0);
    ASSERT_GT(graph.GetPointCount(), 0);
    for (const AIGraphPoint& point : graph.GetAIGraphPoints()) EXPECT_LT(point.GetPosition().x, 6.5f);
    // A corridor two rows wide stays.
    input.meshes[2] = FlatGroundMesh(6.0f, 2.95f, 12.0f, 3.3f);
    ASSERT_EQ(graph.Recreate(input, true), 0);
    bool far_room = false;
    for (const AIGraphPoint& point : graph.GetAIGraphPoints()) far_room |= point.GetPosition().x > 12.0f;
    EXPECT_TRUE(far_room);
}

// Seed cells lie on a lattice of period 2d - 1 (d = density / spacing, at least 3) whose odd rows
// and columns are shifted: 15 m at 0.2 m repeats every 149 cells down the rows (about 30 m), and
// a density that is no positive number gives the densest lattice, d = 3.
TEST(PathGraphBuild, DensitySeedsRepeatEvery2dMinus1Cells)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int col, row;
        float density, spacing;
        bool seed;
    };
    const Case cases[] = {
        {0, 0, 15.0f, 0.2f, true},      {148, 149, 15.0f, 0.2f, true},  {298, 0, 15.0f, 0.2f, true},
        {0, 298, 15.0f, 0.2f, true},    {149, 0, 15.0f, 0.2f, false},   {0, 149, 15.0f, 0.2f, false},
        {149, 149, 15.0f, 0.2f, false}, {147, 149, 15.0f, 0.2f, false}, {1, 0, 15.0f, 0.2f, false},
        {62, 0, 4.0f, 0.25f, true},     {31, 0, 4.0f, 0.25f, false},    {30, 31, 4.0f, 0.25f, true},
        {10, 0, 0.1f, 0.25f, true},     {5, 0, 0.1f, 0.25f, false},     {10, 0, kNaN, 0.25f, true},
        {4, 5, -2.0f, 0.25f, true},     {10, 0, 1.0e30f, 0.25f, false}, {0, 0, INFINITY, 0.25f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIPathGraphBuilder::IsDensitySeedCell(c.col, c.row, c.density, c.spacing), c.seed)
            << c.col << ", " << c.row << " at " << c.density << " / " << c.spacing;
}

// What a rebuild tells the installed progress: each stage's text after the caller's prefix, its
// range and its steps (the meshes; one after each of the steps A to P, two after F; the square
// indexation's four).
class RecordedProgress : public tvk::NavigationProgress {
public:
    RecordedProgress() { tvk::NavigationProgress::Install(this); }
    ~RecordedProgress() override { tvk::NavigationProgress::Install(nullptr); }
    void SetProgressRange(int range) override { stages.back().range = range; }
    void IncProgress(int step) override { stages.back().steps += step; }
    void SetProgressText(const char* text) override { stages.push_back({text, -1, 0}); }

    struct Stage {
        std::string text;
        int range, steps;
        bool operator==(const Stage&) const = default;
    };
    std::vector<Stage> stages{{"", -1, 0}};
};

TEST(PathGraphBuild, ARebuildReportsItsProgress)
{
    AIPathBuildInput input = FlatInput(6.0f, 0.25f);
    input.meshes.push_back(FlatGroundMesh(6.0f, 0.0f, 9.0f, 6.0f));
    input.progress_prefix = "woods: ";
    AIPathGraph graph;
    {
        RecordedProgress progress;
        ASSERT_EQ(graph.Recreate(input, true), 0);
        ASSERT_GT(graph.GetPointCount(), 0);
        using Stage = RecordedProgress::Stage;
        EXPECT_EQ(progress.stages, (std::vector<Stage>{{"", -1, 0},
                                                       {"woods: Rasterizing pathgraph meshes", 2, 2},
                                                       {"woods: Building pathgraph", 16, 17},
                                                       {"woods: Generate points and indexation", 4, 4}}));
    }
    // Nothing installed: nothing is told, and the build is the same.
    const int points = graph.GetPointCount();
    ASSERT_EQ(graph.Recreate(input, true), 0);
    EXPECT_EQ(graph.GetPointCount(), points);
}

}  // namespace
