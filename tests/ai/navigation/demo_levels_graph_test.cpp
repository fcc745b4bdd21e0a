// The demo levels as the build writes them carry a walkable path graph: every character the level
// description places (the player, the deer and wolves of the woods, the yard's soldiers) stands
// on a graph point, the finder walks from one to another, and a rock of the woods and the yard's
// closed rooms are off the graph. The yard's graph is built before its bake, so its shots' marks
// are still in the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/UChunkFile.h"
#include "scene/SceneDescription.h"
#include "support/TestSupport.h"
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

// The actors and animals the level's description places, where it places them.
std::vector<Character> Characters(const char* description)
{
    std::ifstream in(SourceDir() / "data" / description, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    InstallSceneDescriptionStatements();
    LevelSource source;
    std::string error;
    EXPECT_TRUE(ParseLevelSource(text.str(), source, error)) << description << ": " << error;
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

TEST(DemoLevelsGraph, EveryCharacterStandsOnTheGraphAndTheFinderWalksBetweenThem)
{
    for (const DemoLevel& demo : kLevels) {
        SCOPED_TRACE(demo.level);
        const std::vector<uint8_t> bytes = ReadWholeFile(BinaryDir() / "demo_data" / demo.level);
        UChunkFile file(demo.level, bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(file.IsValid());
        AIPathGraph graph;
        float spacing = 0.0f;
        ASSERT_EQ(LoadPathGraphChunk(file, graph, spacing, kPathGraphChunkName), 0);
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

}  // namespace
}  // namespace tvk::test
