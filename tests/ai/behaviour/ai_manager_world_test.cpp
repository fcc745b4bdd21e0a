// The world's AI: the path graphs read with the level and written back by its save, the manager
// made with the world, initialised with its objects, reset with it, saved in its checkpoints and
// ended with the level.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "ai/behaviour/AIWorld.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "core/MaterialLinks.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "objects/ControllableObject.h"
#include "objects/HitSeam.h"
#include "support/CheckpointFixture.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/PathGraphFixture.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

std::vector<uint8_t> FloatBytes(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<uint8_t> U32Bytes(uint32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

ChunkContent GraphChunk(const AIPathGraph& graph, uint32_t version, float spacing, const char* name = "AIPathGraph")
{
    return {name, 0, {U32Bytes(version), FloatBytes(spacing), graph.SaveRecord()}};
}

class AIWorldTest : public ::testing::Test {
protected:
    AIWorldTest() { WorldSeam::Install(&seam); }
    ~AIWorldTest() override
    {
        world.reset();
        WorldSeam::Uninstall(&seam);
    }

    // A level of the given chunks, loaded and initialised in a new full world.
    void LoadLevel(const std::vector<ChunkContent>& chunks)
    {
        std::vector<ChunkContent> all{VersionChunk(43)};
        all.insert(all.end(), chunks.begin(), chunks.end());
        const std::vector<uint8_t> bytes = LevelFile(all);
        UChunkFile file("maps/nav/nav.qew", bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(file.IsValid());
        world = std::make_unique<World>(true);
        world->Load(&file, 43, nullptr);
        world->Initialize(&file, 43);
    }

    ObjectStatics statics;
    FileRoots roots;
    AIWorld seam;
    std::unique_ptr<World> world;
};

TEST_F(AIWorldTest, TheLevelsGraphAndSpacingsReachTheManagersFacadeUntilTheLevelEnds)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 3, 2, 2.0f, 1.0f);
    LogCapture log;
    LoadLevel({{"MapSettingsAI", 0, {FloatBytes(0.5f)}}, GraphChunk(lattice, 17, 0.25f)});

    AI* ai = seam.GetAI();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(AI::GetInstance(), ai);
    AIPathFunctions* facade = AIPathFunctions::GetInstance();
    ASSERT_EQ(facade, &ai->GetPathFunctions());
    ASSERT_EQ(facade->GetPathGraph(), AIWorld::GetPathGraph());
    EXPECT_NE(facade->GetPathFinder(), nullptr);
    EXPECT_EQ(facade->GetPathGraph()->GetPointCount(), 6);
    EXPECT_EQ(facade->GetPathGraphSubdivision(), 0.25f);
    EXPECT_EQ(facade->GetNewPathGraphSubdivision(), 0.5f);
    EXPECT_TRUE(log.contains("6 points"));
    EXPECT_FALSE(log.contains("Problem with loading AI pathgraph"));
    // The level's objects were initialised: the manager tried to start (the level has no player).
    EXPECT_TRUE(AI::WasRunning());
    EXPECT_FALSE(ai->IsRunning());

    world.reset();
    EXPECT_EQ(AI::GetInstance(), nullptr);
    EXPECT_EQ(AIPathFunctions::GetInstance(), nullptr);
    EXPECT_EQ(AIWorld::GetPathGraph(), nullptr);
    // The spacings outlive the level.
    EXPECT_EQ(seam.GetNewSubdivision(), 0.5f);
}

TEST_F(AIWorldTest, AnUnreadableGraphIsLoggedAndTheLevelGoesOnWithAnEmptyGraph)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 2, 2, 2.0f, 1.0f);
    for (const std::vector<ChunkContent>& chunks :
         {std::vector<ChunkContent>{GraphChunk(lattice, 15, 0.25f)}, std::vector<ChunkContent>{}}) {
        LogCapture log;
        LoadLevel(chunks);
        EXPECT_TRUE(log.contains("Problem with loading AI pathgraph, need to recreate pathgraph."));
        ASSERT_NE(AIWorld::GetPathGraph(), nullptr);
        EXPECT_EQ(AIWorld::GetPathGraph()->GetPointCount(), 0);
        world.reset();
    }
}

// A light world has no graph and no AI, and leaves the full world's alone.
TEST_F(AIWorldTest, ALightWorldLeavesTheLevelsAIAlone)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 2, 2, 2.0f, 1.0f);
    LoadLevel({GraphChunk(lattice, 17, 0.25f)});
    AI* ai = seam.GetAI();
    ASSERT_NE(ai, nullptr);
    {
        World light(false);
        light.Initialize(nullptr, 43);
    }
    EXPECT_EQ(seam.GetAI(), ai);
    EXPECT_EQ(AIPathFunctions::GetInstance(), &ai->GetPathFunctions());
    EXPECT_EQ(AIWorld::GetPathGraph(), ai->GetPathGraph());
}

TEST_F(AIWorldTest, TheSaveWritesTheSettingsAndBothGraphChunksThatLoadBack)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 3, 3, 2.0f, 1.0f);
    LoadLevel({{"MapSettingsAI", 0, {FloatBytes(0.3f)}}, GraphChunk(lattice, 17, 0.25f)});
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    // The world's initialisation put the file system in its game mode, which opens no new files.
    FileObject::SetGameMode(false);
    FileObject::CreatePathRecursive("maps/nav/saved.qew", true);
    {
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
    EXPECT_EQ(next, 0.3f);
    for (const char* name : {kPathGraphChunkName, kPathGraphConsoleChunkName}) {
        AIPathGraph read;
        float spacing = 0.0f;
        ASSERT_EQ(LoadPathGraphChunk(in, read, spacing, name), 0) << name;
        EXPECT_EQ(spacing, 0.25f) << name;
        EXPECT_EQ(read.SaveRecord(), lattice.SaveRecord()) << name;
    }
}

// The manager's block travels in the checkpoint's "AI" chunk; a block of another level, or a cut
// one, fails the restore.
TEST_F(AIWorldTest, TheCheckpointsAIChunkHoldsTheManagersBlock)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 3, 2, 2.0f, 1.0f);
    LoadLevel({GraphChunk(lattice, 17, 0.25f)});
    const std::vector<uint8_t> image = SaveCheckpoint(*world);
    ASSERT_FALSE(image.empty());
    CheckpointChunks chunks = SplitCheckpoint(image);
    const std::vector<uint8_t> block = ChunkData(chunks, "AI");
    // The manager's object record, the guard (no bot, six points), the high level's 9 bytes, the
    // cursor, the player tracking's 164 bytes (its flags sit in the stream's flag words) and the
    // entities' 6.
    ASSERT_EQ(block.size(), 14u + 9u + 164u + 6u);
    const int32_t points = int32_t(block[6] | block[7] << 8 | block[8] << 16 | block[9] << 24);
    EXPECT_EQ(points, 6);
    EXPECT_TRUE(LoadCheckpoint(*world, image));

    std::vector<uint8_t> cut = block;
    cut.pop_back();
    ChunkData(chunks, "AI") = cut;
    EXPECT_FALSE(LoadCheckpoint(*world, JoinCheckpoint(chunks)));
    std::vector<uint8_t> foreign = block;
    foreign[6] = 7;
    ChunkData(chunks, "AI") = foreign;
    EXPECT_FALSE(LoadCheckpoint(*world, JoinCheckpoint(chunks)));

    // The world's reset resets the manager with it.
    ASSERT_TRUE(LoadAIBlock(*seam.GetAI(), RunningBlock(*seam.GetAI(), false)));
    world->Reset();
    EXPECT_FALSE(seam.GetAI()->IsRunning());
}

// The world's AI step advances the manager (the cut-scene skip's frame gives it a fixed step).
TEST_F(AIWorldTest, TheWorldsStepAdvancesTheManager)
{
    AIPathGraph lattice;
    MakeLatticeGraph(lattice, 3, 2, 2.0f, 1.0f);
    LoadLevel({GraphChunk(lattice, 17, 0.25f)});
    ControllableObject player;
    player.SetInputType(INPUT_LOCAL_PLAYER);
    world->AddPlayer(&player);
    AI& ai = *seam.GetAI();
    ASSERT_TRUE(LoadAIBlock(ai, RunningBlock(ai, false)));
    world->AdvanceTimeCutsceneSkip();
    world->AdvanceTimeCutsceneSkip();
    EXPECT_EQ(ai.GetFrameNumber(), 2u);
    world->RemovePlayer(&player);
}

// A destroyable object's hit reaches the AI through the game core's hit seam while a manager exists.
TEST(AIManagerHits, TheHitSeamPassesHitsToTheManagerWhileOneExists)
{
    ASSERT_EQ(HitSeam::Installed(), nullptr);
    InstallMaterialLinks();
    HitSeam* hits = HitSeam::Installed();
    ASSERT_NE(hits, nullptr);
    EXPECT_FALSE(hits->AIHit(VECTOR3(1.0f, 0.0f, 1.0f), nullptr));
    {
        AIManagerRig rig;
        EXPECT_TRUE(hits->AIHit(VECTOR3(1.0f, 0.0f, 1.0f), nullptr));
    }
    EXPECT_FALSE(hits->AIHit(VECTOR3(1.0f, 0.0f, 1.0f), nullptr));
    RemoveMaterialLinks();
}

}  // namespace
}  // namespace tvk::test
