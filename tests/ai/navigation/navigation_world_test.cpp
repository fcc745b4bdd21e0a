// The world's path graphs: read with the level, the facade started with the level's objects and
// ended with the level, written back by the level's save.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ai/navigation/NavigationWorld.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathFunctionsLevel.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/PathGraphFixture.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// Builds small level files in memory, loads them into a full world and follows the path graph from
// its chunk to the facade and back to disk. The byte helpers make single chunk fields, GraphChunk
// joins them into a graph chunk, and LoadLevel puts a version chunk in front and runs the world's
// Load and Initialize. The link between world and navigation is the seam that the fixture
// installs, which has to be in place before a world is made and until it is gone. The tests then
// look at the result through the static PathFunctionsLevel::Current and
// NavigationWorld::GetPathGraph.
std::vector<uint8_t> FloatBytes(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The value is copied in the host's byte order, as FloatBytes does.
std::vector<uint8_t> U32Bytes(uint32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The field order is fixed: version, spacing, then the graph's own record. The tests load version
// 17 and expect 15 to be refused.
ChunkContent GraphChunk(const AIPathGraph& graph, uint32_t version, float spacing, const char* name = "AIPathGraph")
{
    return {name, 0, {U32Bytes(version), FloatBytes(spacing), graph.SaveRecord()}};
}

class NavigationWorldTest : public ::testing::Test {
protected:
    NavigationWorldTest() { WorldSeam::Install(&seam); }
    ~NavigationWorldTest() override
    {
        // The world goes first because its end is what clears the current facade and graph, and
        // that runs through the seam.
        world.reset();
        WorldSeam::Uninstall(&seam);
    }

    // A level of the given chunks, loaded and initialised in a new full world.
    void LoadLevel(const std::vector<ChunkContent>& chunks)
    {
        std::vector<ChunkContent> all{VersionChunk(43)};
        all.insert(all.end(), chunks.begin(), chunks.end());
        const std::vector<uint8_t> bytes = LevelFile(all);
        // The file is opened over `bytes`, and both Load and Initialize are given it, so the two
        // locals stay in scope until the world is initialised.
        UChunkFile file("maps/nav/nav.qew", bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(file.IsValid());
        world = std::make_unique<World>(true);
        world->Load(&file, 43, nullptr);
        world->Initialize(&file, 43);
    }

    ObjectStatics statics;
    FileRoots roots;
    NavigationWorld seam;
    std::unique_ptr<World> world;
};

TEST_F(NavigationWorldTest, TheLevelsGraphAndSpacingsReachTheFacadeUntilTheLevelEnds)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 3, 2, 2.0f, 1.0f);
    LogCapture log;
    // The two spacings differ on purpose: 0.5 from the settings is the one for a new graph, 0.25
    // from the graph chunk the one the loaded graph was made with.
    LoadLevel({{"MapSettingsAI", 0, {FloatBytes(0.5f)}}, GraphChunk(lattice, 17, 0.25f)});

    AIPathFunctions* facade = PathFunctionsLevel::Current();
    ASSERT_NE(facade, nullptr);
    ASSERT_EQ(facade->GetPathGraph(), NavigationWorld::GetPathGraph());
    EXPECT_EQ(facade->GetPathGraph()->GetPointCount(), 6);
    EXPECT_EQ(facade->GetPathGraphSubdivision(), 0.25f);
    EXPECT_EQ(facade->GetNewPathGraphSubdivision(), 0.5f);
    EXPECT_TRUE(log.contains("6 points"));
    EXPECT_FALSE(log.contains("Problem with loading AI pathgraph"));
    // The square index is built: a query on the graph finds its point.
    int found = -1;
    EXPECT_TRUE(facade->GetPathGraph()->FindPoint(VECTOR3(2.0f, 0.0f, 2.0f), found));
    // Rows hold three points at a spacing of 2, so (2, 0, 2) is the second point of the second
    // row: 3 + 1 = 4.
    EXPECT_EQ(found, 4);

    world.reset();
    EXPECT_EQ(PathFunctionsLevel::Current(), nullptr);
    EXPECT_EQ(NavigationWorld::GetPathGraph(), nullptr);
    // The spacings outlive the level.
    EXPECT_EQ(seam.GetNewSubdivision(), 0.5f);
}

TEST_F(NavigationWorldTest, AnUnreadableGraphIsLoggedAndTheLevelGoesOnWithAnEmptyGraph)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 2, 2, 2.0f, 1.0f);
    // Two ways to have no usable graph: a chunk of a refused version, and no chunk at all. Both
    // must end in the same message and an empty graph, not a null one.
    for (const std::vector<ChunkContent>& chunks :
         {std::vector<ChunkContent>{GraphChunk(lattice, 15, 0.25f)}, std::vector<ChunkContent>{}}) {
        // A fresh capture for each pass keeps the first pass's message from satisfying the second.
        LogCapture log;
        LoadLevel(chunks);
        EXPECT_TRUE(log.contains("Problem with loading AI pathgraph, need to recreate pathgraph."));
        ASSERT_NE(NavigationWorld::GetPathGraph(), nullptr);
        EXPECT_EQ(NavigationWorld::GetPathGraph()->GetPointCount(), 0);
        // Without this, the assignment in LoadLevel would build the next world while the old one
        // still stood.
        world.reset();
    }
}

// A light world has no graph and leaves the full world's facade alone.
TEST_F(NavigationWorldTest, ALightWorldLeavesTheLevelsFacadeAlone)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 2, 2, 2.0f, 1.0f);
    LoadLevel({GraphChunk(lattice, 17, 0.25f)});
    AIPathFunctions* facade = PathFunctionsLevel::Current();
    ASSERT_NE(facade, nullptr);
    {
        // The light world is also destroyed within this block, so the checks after it cover its
        // end as well as its start.
        World light(false);
        light.Initialize(nullptr, 43);
    }
    EXPECT_EQ(PathFunctionsLevel::Current(), facade);
    EXPECT_EQ(NavigationWorld::GetPathGraph(), facade->GetPathGraph());
}

TEST_F(NavigationWorldTest, TheSaveWritesTheSettingsAndBothGraphChunksThatLoadBack)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 3, 3, 2.0f, 1.0f);
    LoadLevel({{"MapSettingsAI", 0, {FloatBytes(0.3f)}}, GraphChunk(lattice, 17, 0.25f)});
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    // The world's initialisation put the file system in its game mode, which opens no new files.
    FileObject::SetGameMode(false);
    FileObject::CreatePathRecursive("maps/nav/saved.qew", true);
    {
        // The block destroys the writer before the same path is opened for reading.
        UChunkFile out("maps/nav/saved.qew", CFM_WRITE);
        ASSERT_TRUE(out.IsValid());
        WorldSaveOptions options;
        options.objects = &objects;
        ASSERT_EQ(world->Save(&out, 43, &options), 0);
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile in("maps/nav/saved.qew", CFM_READ);
    ASSERT_TRUE(in.IsValid());
    float next = 0.0f;
    ASSERT_TRUE(LoadMapSettingsAI(in, next));
    // An exact comparison holds although 0.3 has no exact binary form, because the float is
    // expected back bit for bit.
    EXPECT_EQ(next, 0.3f);
    for (const char* name : {kPathGraphChunkName, kPathGraphConsoleChunkName}) {
        // A new graph and spacing for each name, so the second chunk cannot pass on what the first
        // one loaded.
        AIPathGraph read;
        float spacing = 0.0f;
        ASSERT_EQ(LoadPathGraphChunk(in, read, spacing, name), 0) << name;
        EXPECT_EQ(spacing, 0.25f) << name;
        // Comparing the saved records covers everything a record holds, not just the point count.
        EXPECT_EQ(read.SaveRecord(), lattice.SaveRecord()) << name;
    }
}

}  // namespace
}  // namespace tvk::test
