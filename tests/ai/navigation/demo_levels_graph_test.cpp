// The demo levels as the build writes them carry a walkable path graph: every character the level
// description places (the player, the deer and wolves of the woods, the yard's soldiers) stands
// on a graph point, the finder walks from one to another, and a rock of the woods and the yard's
// closed rooms are off the graph. The yard's graph is built before its bake, so its shots' marks
// are still in the file. The woods' graph keeps out of every excluding volume (round each of its
// pines and rocks and the log), and tvk-navgraph's searches through its stand of pines go round
// them and over the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/UChunkFile.h"
#include "scene/SceneDescription.h"
#include "support/PathGraphFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "world/LevelDescription.h"

namespace tvk::test {
namespace {

struct DemoLevel {
    const char* level;        // below the built data root
    const char* description;  // below data/
    const char* from;         // two characters the finder walks between
    const char* to;
    VECTOR3 off;              // where no one walks: in a rock, inside the closed rooms
};

const DemoLevel kLevels[] = {
    {"maps/demo/woods.qew", "maps/demo/woods.lvl", "player", "wolf_1", VECTOR3(-7.0f, 0.0f, 18.0f)},
    {"maps/demo/yard.qew", "maps/demo/yard.lvl", "player", "soldier_1", VECTOR3(19.0f, 0.0f, 0.0f)},
    {"maps/demo/yard_still.qew", "maps/demo/yard.lvl", "walker", "soldier_3", VECTOR3(25.0f, 0.0f, 1.0f)},
};

struct Character {
    std::string name;
    VECTOR3 position;
};

LevelSource ParsedDescription(const char* description)
{
    std::ifstream in(SourceDir() / "data" / description, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    InstallSceneDescriptionStatements();
    LevelSource source;
    std::string error;
    EXPECT_TRUE(ParseLevelSource(text.str(), source, error)) << description << ": " << error;
    return source;
}

// The actors and animals the level's description places, where it places them.
std::vector<Character> Characters(const char* description)
{
    const LevelSource source = ParsedDescription(description);
    std::vector<Character> out;
    for (const LevelObjectSource& object : source.objects)
        if (object.class_name == "Actor" || object.class_name == "Animal")
            out.push_back({object.name, VECTOR3(object.matrix[12], object.matrix[13], object.matrix[14])});
    return out;
}

const Character* Find(const std::vector<Character>& characters, const char* name)
{
    for (const Character& character : characters)
        if (character.name == name) return &character;
    return nullptr;
}

// The graph the data build wrote into the level: false when it cannot be read.
bool LoadBuiltGraph(const char* level, AIPathGraph& graph, float& spacing)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(BinaryDir() / "demo_data" / level);
    UChunkFile file(level, bytes.data(), uint32_t(bytes.size()));
    return file.IsValid() && LoadPathGraphChunk(file, graph, spacing, kPathGraphChunkName) == 0;
}

TEST(DemoLevelsGraph, EveryCharacterStandsOnTheGraphAndTheFinderWalksBetweenThem)
{
    for (const DemoLevel& demo : kLevels) {
        SCOPED_TRACE(demo.level);
        AIPathGraph graph;
        float spacing = 0.0f;
        ASSERT_TRUE(LoadBuiltGraph(demo.level, graph, spacing));
        EXPECT_GE(spacing, 0.1f);
        ASSERT_GT(graph.GetPointCount(), 0);
        graph.CreateSquareIndexation();

        const std::vector<Character> characters = Characters(demo.description);
        ASSERT_GE(characters.size(), 2u);
        for (const Character& character : characters) {
            int index = -1;
            EXPECT_TRUE(graph.FindPoint(character.position, index))
                << character.name << " at " << character.position.x << " " << character.position.z;
        }
        int off = -1;
        EXPECT_FALSE(graph.FindPoint(demo.off, off)) << "point " << off;

        const Character* from = Find(characters, demo.from);
        const Character* to = Find(characters, demo.to);
        ASSERT_TRUE(from && to);
        AIPathFinder finder(&graph);
        AIPathResult result;
        finder.FindPath(from->position, to->position, 0.0f, 0, result, 0.75f, 1);
        EXPECT_EQ(result.result, AIPFR_OK) << AIPathFinder::TranslateResult(result.result);
        ASSERT_GE(result.nodes.GetCount(), 2);
        const VECTOR3& last = result.nodes[result.nodes.GetCount() - 1].position;
        EXPECT_NEAR(last.x, to->position.x, 0.01f);
        EXPECT_NEAR(last.z, to->position.z, 0.01f);
    }
}

// The yard's graph is built before its bake, whose save keeps the graph: built after it, the level
// would be written without the decals its editor load does not read. The graph's build generates
// the grass as the bake would, or its save would leave empty billboard grass for the bake to load.
TEST(DemoLevelsGraph, TheYardKeepsWhatItsBakeWrote)
{
    for (const char* level : {"maps/demo/yard.qew", "maps/demo/yard_still.qew"}) {
        SCOPED_TRACE(level);
        const std::vector<uint8_t> bytes = ReadWholeFile(BinaryDir() / "demo_data" / level);
        UChunkFile file(level, bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(file.IsValid());
        ASSERT_TRUE(file.OpenChunk("Decals", UChunkFile::kAnyId, COT_NAME));
        EXPECT_GT(file.GetArraysCountInChunk(), 1) << "the shots' decals are gone";
        file.CloseChunk();
        // The high set's billboards: their items are the ninth array.
        ASSERT_TRUE(file.OpenChunk("BillboardGrassDataNG", UChunkFile::kAnyId, COT_NAME));
        ASSERT_GT(file.GetArraysCountInChunk(), 8);
        EXPECT_GT(file.GetArrayLength(8), 0) << "the meadow's billboards are gone";
        file.CloseChunk();
    }
}

// The woods' excluding path-collision volumes (mode 1) as x-z rectangles: every one the
// description places is axis-aligned.
struct Rectangle {
    std::string name;
    float x0, z0, x1, z1;
    bool Holds(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
    // Whether the segment a-b meets the rectangle (clipped against each slab in turn).
    bool Meets(const VECTOR3& a, const VECTOR3& b) const
    {
        float t0 = 0.0f, t1 = 1.0f;
        const float from[2] = {a.x, a.z}, along[2] = {b.x - a.x, b.z - a.z};
        const float lo[2] = {x0, z0}, hi[2] = {x1, z1};
        for (int k = 0; k < 2; ++k) {
            if (along[k] == 0.0f) {
                if (from[k] < lo[k] || from[k] > hi[k]) return false;
                continue;
            }
            float ta = (lo[k] - from[k]) / along[k], tb = (hi[k] - from[k]) / along[k];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return false;
        }
        return true;
    }
};

std::vector<Rectangle> WoodsExclusions()
{
    std::vector<Rectangle> out;
    for (const LevelObjectSource& object : ParsedDescription("maps/demo/woods.lvl").objects) {
        if (object.class_name != "AIPathCollision") continue;
        float half_x = 1.0f, half_z = 1.0f;
        bool excluding = true;  // the default mode
        for (const LevelObjectSource::Property& property : object.properties) {
            if (property.name == "XBase") half_x = std::strtof(property.value.c_str(), nullptr);
            if (property.name == "ZBase") half_z = std::strtof(property.value.c_str(), nullptr);
            if (property.name == "Mode") excluding = property.value == "1";
        }
        if (!excluding) continue;
        EXPECT_TRUE(object.matrix[0] == 1.0f && object.matrix[5] == 1.0f && object.matrix[10] == 1.0f)
            << object.name << ": a turned volume";
        const float x = object.matrix[12], z = object.matrix[14];
        out.push_back({object.name, x - half_x, z - half_z, x + half_x, z + half_z});
    }
    return out;
}

TEST(DemoLevelsGraph, TheWoodsGraphKeepsOutOfEveryExcludingVolume)
{
    AIPathGraph graph;
    float spacing = 0.0f;
    ASSERT_TRUE(LoadBuiltGraph("maps/demo/woods.qew", graph, spacing));
    EXPECT_EQ(spacing, 0.25f);
    EXPECT_GE(graph.GetPointCount(), 300) << "several hundred points";
    const std::vector<Rectangle> volumes = WoodsExclusions();
    EXPECT_GE(volumes.size(), 43u) << "every pine and rock of the woods and the log";
    int crossings = 0;
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const AIGraphPoint& point = graph.GetPoint(i);
        const VECTOR3& p = point.GetPosition();
        for (const Rectangle& volume : volumes) EXPECT_FALSE(volume.Holds(p.x, p.z)) << i << " in " << volume.name;
        for (int k = 0; k < point.GetLinkCount(); ++k)
            EXPECT_GE(graph.GetPoint(point.GetLink(k).target).FindLink(i), 0) << i << " -> " << point.GetLink(k).target;
        crossings += point.GetObjConnectedPoint() >= 0;
    }
    EXPECT_EQ(crossings, 6) << "the log's three crossing lines, an object point at each end";
    // The graph chunk fuzz target starts from the woods' graph too.
    const std::vector<uint8_t> seed = PathGraphChunkImage(17, true, spacing, graph.SaveRecord());
    EXPECT_EQ(SyncSeedFile("path_graph", "woods.qew", seed), seed);
}

// Every pine and rock the woods' description places stands inside an excluding volume, with the
// ground round it that its body takes (a trunk 0.18 m round; a rock's body box is 1.6 m long), so
// that no way the AI finds runs into one.
TEST(DemoLevelsGraph, EveryPineAndRockOfTheWoodsStandsInAnExcludingVolume)
{
    const std::vector<Rectangle> volumes = WoodsExclusions();
    int pines = 0, rocks = 0;
    for (const LevelObjectSource& object : ParsedDescription("maps/demo/woods.lvl").objects) {
        if (object.class_name != "Mesh") continue;
        std::string file;
        for (const LevelObjectSource::Property& property : object.properties)
            if (property.name == "1 Mesh File") file = property.value;
        const auto ends_with = [&file](const std::string& end) {
            return file.size() >= end.size() && file.compare(file.size() - end.size(), end.size(), end) == 0;
        };
        const bool pine = ends_with("pine.msh"), rock = ends_with("rock.msh");
        if (!pine && !rock) continue;
        (pine ? pines : rocks) += 1;
        const float reach = pine ? 0.18f : 0.8f;
        const float x = object.matrix[12], z = object.matrix[14];
        const bool held = std::any_of(volumes.begin(), volumes.end(), [&](const Rectangle& volume) {
            return volume.Holds(x - reach, z - reach) && volume.Holds(x + reach, z + reach);
        });
        EXPECT_TRUE(held) << object.name << " at " << x << " " << z;
    }
    EXPECT_GE(pines, 30);
    EXPECT_GE(rocks, 10);
}

// One node of `tvk-navgraph path`'s answer.
struct PathNode {
    VECTOR3 position;
    bool crossing = false;
};

std::vector<PathNode> Nodes(const std::string& output)
{
    const std::regex node(R"re(node \d+: point -?\d+ at (\S+) (\S+) (\S+)( \(crossing\))?)re");
    std::vector<PathNode> nodes;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), node); it != std::sregex_iterator(); ++it)
        nodes.push_back({VECTOR3(std::stof((*it)[1]), std::stof((*it)[2]), std::stof((*it)[3])), (*it)[4].matched});
    return nodes;
}

// The data build's graph as tvk-navgraph sees it: counts, and searches through the stand of pines
// south-west of the player. A way along the stand's track steps over the log; one across the stand
// weaves between the pines; neither way's legs meet a volume (but the log's crossing, which is
// the step over it).
TEST(DemoLevelsGraph, TheWoodsWaysThroughTheStandGoRoundThePines)
{
    const std::string level = (BinaryDir() / "demo_data" / "maps/demo/woods.qew").string();
    std::string output;
    ASSERT_EQ(RunBuiltTool("tvk-navgraph", {"stats", level}, &output), 0) << output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex(R"re(\npoints (\d+)\n)re"))) << output;
    EXPECT_GE(std::stoi(match[1]), 300) << output;
    EXPECT_NE(output.find("unpaired links 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("points without links 0\n"), std::string::npos) << output;

    const std::vector<Rectangle> volumes = WoodsExclusions();
    struct Way {
        const char* what;
        std::vector<std::string> ends;
        bool over_the_log;
    };
    const Way ways[] = {
        {"along the track", {"-21", "0", "-20", "-21", "0", "-42"}, true},
        {"across the stand", {"-34", "0", "-35", "-8", "0", "-29"}, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        std::vector<std::string> args{"path", level};
        args.insert(args.end(), way.ends.begin(), way.ends.end());
        output.clear();
        ASSERT_EQ(RunBuiltTool("tvk-navgraph", args, &output), 0) << output;
        EXPECT_NE(output.find("Path: OK"), std::string::npos) << output;
        const std::vector<PathNode> nodes = Nodes(output);
        ASSERT_GT(nodes.size(), 3u) << output;
        bool stepped_over = false;
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            if (nodes[i].crossing) {
                stepped_over = true;
                continue;
            }
            for (const Rectangle& volume : volumes)
                EXPECT_FALSE(volume.Meets(nodes[i].position, nodes[i + 1].position))
                    << "leg " << i << " meets " << volume.name << "\n" << output;
        }
        EXPECT_EQ(stepped_over, way.over_the_log) << output;
    }
}

}  // namespace
}  // namespace tvk::test
