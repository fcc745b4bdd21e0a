// tvk-navgraph: the counts of a level's path graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/navigation/PathGraphChunk.h"
#include "files/UChunkFile.h"

#include "support/ChunkImage.h"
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
    // A level that cannot be loaded below the data root is not built, and stays as it was.
    std::string output;
    EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"build", no_points.string()}, &output), 1) << output;
    EXPECT_EQ(tvk::test::ReadWholeFile(no_points), tvk::test::PathGraphChunkImage(17, true, 0.25f, empty.SaveRecord()));
    EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"build", no_points.string(), "--spacing", "x"}), 2);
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

namespace fs = std::filesystem;

// tvk-navgraph run below a data root.
int RunNavgraph(const TempDir& root, const std::string& arguments, std::string* output)
{
    return tvk::test::RunCommand("env TVK_DATA_ROOT=" + tvk::test::ShellQuote(root.path().string()) + " " +
                                     tvk::test::ShellQuote((tvk::test::BinaryDir() / "tvk-navgraph").string()) + " " +
                                     arguments + " 2>&1",
                                 output);
}

// The demo yard (its ground flagged as path-graph ground) with one excluding volume added, written
// by tvk-mkqew into a copy of the demo data root.
class NavgraphYard {
public:
    NavgraphYard()
    {
        fs::copy(tvk::test::BinaryDir() / "demo_data", root.path(), fs::copy_options::recursive);
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data/maps/demo/yard.lvl");
        std::string text(bytes.begin(), bytes.end());
        if (text.find("object Mesh 10 \"ground\"\n  property \"0 Flags\" 256\n") == std::string::npos) return;
        text += "\nobject AIPathCollision 900 \"rock\"\n  property \"XBase\" 2\n  property \"ZBase\" 2\n"
                "  property \"Mode\" 1\n  position 0 0 -10\nend\n";
        const fs::path description = root.write("navgraph_yard.lvl", text);
        written = RunBuiltTool("tvk-mkqew", {"-data", (tvk::test::SourceDir() / "data").string(), description.string(),
                                             (root.path() / kLevel).string()}) == 0;
    }
    int Navgraph(const std::string& arguments, std::string* output) const { return RunNavgraph(root, arguments, output); }

    static constexpr const char* kLevel = "maps/demo/yard.qew";
    TempDir root;
    bool written = false;
};

TEST(TvkNavgraph, BuildWritesTheYardsGraphAroundItsVolume)
{
    NavgraphYard yard;
    ASSERT_TRUE(yard.written);
    const std::vector<uint8_t> before = tvk::test::ReadWholeFile(yard.root.path() / NavgraphYard::kLevel);
    std::string output;
    ASSERT_EQ(yard.Navgraph(std::string("build ") + NavgraphYard::kLevel + " --spacing 0.5", &output), 0) << output;
    EXPECT_NE(output.find("spacing 0.5"), std::string::npos) << output;

    // The written level keeps its objects and holds the graph: no point inside the volume, the
    // points stand on the ground the physics sees, and a search across the volume goes round it.
    const fs::path level = yard.root.path() / NavgraphYard::kLevel;
    EXPECT_GT(fs::file_size(level), before.size());
    const std::vector<uint8_t> after = tvk::test::ReadWholeFile(level);
    UChunkFile file("yard.qew", after.data(), uint32_t(after.size()));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetChunkTypeCount("Object", UChunkFile::kAnyId),
              UChunkFile("before.qew", before.data(), uint32_t(before.size())).GetChunkTypeCount("Object", UChunkFile::kAnyId));
    AIPathGraph graph;
    float spacing = 0.0f;
    ASSERT_EQ(tvk::LoadPathGraphChunk(file, graph, spacing, tvk::kPathGraphChunkName), 0);
    EXPECT_EQ(spacing, 0.5f);
    ASSERT_GT(graph.GetPointCount(), 20);
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const VECTOR3& p = graph.GetPoint(i).GetPosition();
        EXPECT_FALSE(p.x > -2.0f && p.x < 2.0f && p.z > -12.0f && p.z < -8.0f) << i << ": " << p.x << " " << p.z;
        EXPECT_GT(p.y, -0.5f) << i << ": the ground ray found no ground";
    }
    output.clear();
    ASSERT_EQ(yard.Navgraph(std::string("path ") + level.string() + " -4 0 -10 4 0 -10", &output), 0) << output;
    EXPECT_NE(output.find("Path: OK"), std::string::npos) << output;
}

// The demo yard as the data build leaves it, baked with the shots' decals: the editor's load reads
// no decals, yet every build writes them back as they were.
TEST(TvkNavgraph, BuildsKeepABakedLevelsDecals)
{
    TempDir root;
    fs::copy(tvk::test::BinaryDir() / "demo_data", root.path(), fs::copy_options::recursive);
    const fs::path level = root.path() / NavgraphYard::kLevel;
    const auto decals = [&level] {
        for (tvk::test::ChunkContent& chunk : tvk::test::ChunksOfImage(tvk::test::ReadWholeFile(level)))
            if (chunk.name == "Decals") return std::move(chunk.arrays);
        return std::vector<std::vector<uint8_t>>();
    };
    const std::vector<std::vector<uint8_t>> baked = decals();
    ASSERT_GT(baked.size(), 1u) << "the demo yard holds decals";
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE("build " + std::to_string(build));
        std::string output;
        ASSERT_EQ(RunNavgraph(root, std::string("build ") + NavgraphYard::kLevel + " --spacing 0.5", &output), 0) << output;
        EXPECT_TRUE(decals() == baked);
    }
}

// The woods' covers and the patrol ring's crossing point crouch in the stage their "Animations
// Pack" names. The build loads and saves the level as the editor does, which reads and writes that
// property by the stages' names: the stages of the data root's definitions, without which every
// pack would come back empty.
TEST(TvkNavgraph, BuildsKeepTheAIPointsAnimationPacks)
{
    TempDir root;
    fs::copy(tvk::test::BinaryDir() / "demo_data", root.path(), fs::copy_options::recursive);
    const fs::path level = root.path() / "maps/demo/woods.qew";
    const auto packs = [&level] {
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(level);
        const std::string text(bytes.begin(), bytes.end());
        size_t count = 0;
        for (size_t at = text.find("crouch"); at != std::string::npos; at = text.find("crouch", at + 1)) ++count;
        return count;
    };
    EXPECT_EQ(packs(), 3u) << "the two covers and the crossing point as the data build leaves them";
    std::string output;
    ASSERT_EQ(RunNavgraph(root, "build maps/demo/woods.qew --spacing 0.5", &output), 0) << output;
    EXPECT_EQ(packs(), 3u);
}

// A level or a file it loads cut short, as a first data build could hand one to the tool while
// another rule still wrote it: every read fails with an exit status, never a crash, and a build
// that fails leaves the level as it was.
TEST(TvkNavgraph, CutFilesFailWithAnExitStatus)
{
    TempDir root;
    fs::copy(tvk::test::BinaryDir() / "demo_data", root.path(), fs::copy_options::recursive);
    const char* kLevel = "maps/demo/woods.qew";
    const fs::path level = root.path() / kLevel;
    const std::vector<uint8_t> whole = tvk::test::ReadWholeFile(level);
    ASSERT_GT(whole.size(), 1000u);
    const auto cut = [](const fs::path& path, const std::vector<uint8_t>& bytes, size_t size) {
        fs::remove(path);
        const std::string kept(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        std::ofstream(path, std::ios::binary) << kept;
    };
    const auto exited = [](int status) { return status == 0 || status == 1; };

    for (const size_t size : {size_t(0), size_t(7), size_t(64), whole.size() / 4, whole.size() / 2,
                              whole.size() * 3 / 4, whole.size() - 100, whole.size() - 1}) {
        SCOPED_TRACE("level cut to " + std::to_string(size) + " bytes");
        cut(level, whole, size);
        // A chunk file ends with its directory: no cut one opens.
        std::string output;
        EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"stats", level.string()}, &output), 1) << output;
        output.clear();
        EXPECT_EQ(RunBuiltTool("tvk-navgraph", {"path", level.string(), "-21", "0", "-20", "-21", "0", "-42"}, &output),
                  1)
            << output;
        output.clear();
        EXPECT_EQ(RunNavgraph(root, std::string("build ") + kLevel + " --spacing 0.5", &output), 1) << output;
        const std::vector<uint8_t> after = tvk::test::ReadWholeFile(level);
        EXPECT_TRUE(after.size() == size && std::equal(after.begin(), after.end(), whole.begin()))
            << "a failed build replaced the level";
    }

    // The whole level, with a mesh, the log's obstacle template or the level's script cut in half.
    cut(level, whole, whole.size());
    for (const char* loaded : {"Models/demo/pine.msh", "ai/obstacles/log.xml", "maps/demo/scripts/woods.luo"}) {
        SCOPED_TRACE(loaded);
        const fs::path path = root.path() / loaded;
        ASSERT_TRUE(fs::exists(path));
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(path);
        cut(path, bytes, bytes.size() / 2);
        std::string output;
        EXPECT_TRUE(exited(RunNavgraph(root, std::string("build ") + kLevel + " --spacing 0.5", &output))) << output;
        cut(path, bytes, bytes.size());
        cut(level, whole, whole.size());
    }
}

}  // namespace
