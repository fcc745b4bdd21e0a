// A level with saved decals loaded by the map-loading task while the main thread starts frames:
// the task only reads the decals; the frame starts register and build them once the world is
// handed over, so the decal lists are never touched from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/DecalLinks.h"
#include "core/RenderSceneLinks.h"
#include "core/GameCore.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/WorldLinks.h"
#include "core/WorldTasks.h"
#include "files/UChunkFile.h"
#include "foundation/MTL.h"
#include "materials/DecalInterface.h"
#include "objects/ObjectFactory.h"
#include "render/RenderSeams.h"
#include "script/GlobalState.h"
#include "script/StaticRegistrations.h"
#include "support/ChunkImage.h"
#include "support/CoreFakes.h"
#include "support/DecalFixture.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

class DecalLoadRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
};

// Holds the loading task after the level's objects are initialised (its decals read) until the
// main thread has started a frame while the world is still being built.
class HoldBuild : public WorldSeam {
public:
    HoldBuild() { Install(this); }
    ~HoldBuild() override { Uninstall(this); }
    void OnObjectsPostInitialized(World&, bool, bool) override
    {
        waiting.store(true);
        for (int i = 0; i < 10000 && !released.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> waiting{false};
    std::atomic<bool> released{false};
};

struct DecalRegistrations {
    DecalRegistrations() { RunStaticRegistrations(); }
};

class DecalLoad : public ::testing::Test {
protected:
    DecalLoad()
    {
        fs::copy(BinaryDir() / "demo_data" / "maps", roots.data().path() / "maps", fs::copy_options::recursive);
        runtime.files().ReadFromDisk(true);
        ObjectFactory::getInstance().registerObjects();
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        gsm->RegisterGameState(load = new gsLoadMap());
        gsm->RegisterGameState(new gsGamePlay_SPBase());
        InstallWorldLinks();
        InstallDecalLinks();
        InstallRenderSceneLinks();
        MTL::SetMainThread();
        DecalInterface::Reset();
    }
    ~DecalLoad() override
    {
        MTL::ResetMainThread();
        GameStateManager::Destroy();
        delete g_world;
        g_world = nullptr;
        DecalInterface::Reset();
        RemoveRenderSceneLinks();
        RemoveDecalLinks();
        RemoveWorldLinks();
        GameCore::ResetStatics();
    }

    // maps/decals/objects.qew: the demo level maps/test/objects.qew with a "Decals" chunk.
    void WriteLevel(const std::vector<SavedDecal>& decals)
    {
        UChunkFile level("maps/test/objects.qew", CFM_READ);
        std::vector<ChunkContent> chunks = ChunksOf(level);
        ASSERT_FALSE(chunks.empty());
        const std::vector<uint8_t> image = DecalsChunkImage(decals);
        UChunkFile decal_file("decals.chk", image.data(), uint32_t(image.size()));
        const std::vector<ChunkContent> decal_chunks = ChunksOf(decal_file);
        ASSERT_EQ(decal_chunks.size(), 1u);
        chunks.insert(chunks.end(), decal_chunks.begin(), decal_chunks.end());
        roots.data().write("maps/decals/objects.qew", BuildChunkFile(chunks).bytes);
    }

    ObjectStatics statics;
    FileRoots roots;
    DecalRegistrations registrations;
    ScriptRuntime runtime;
    GlobalState global;
    DecalLoadRules rules;
    GameStateManager* gsm = nullptr;
    gsLoadMap* load = nullptr;
    HoldBuild hold;
};

TEST_F(DecalLoad, SavedDecalsAreRegisteredAndBuiltByTheFrameStartsAfterTheHandOver)
{
    std::vector<SavedDecal> decals;
    for (int32_t i = 0; i < 12; ++i) {
        SavedDecal decal;
        decal.id = 10 + i;
        decal.centre = VECTOR3(float(i), 0.0f, 0.0f);
        decal.lifetime = i % 2 ? -1.0f : 50.0f;
        decal.objects = {1, 2, 3, 4};
        decals.push_back(decal);
    }
    WriteLevel(decals);
    RenderSceneSeam* scene = RenderSceneSeam::Installed();
    ASSERT_NE(scene, nullptr);

    load->SetParameter("MAP_FILE", "maps\\decals\\objects.qew");
    gsm->PrepareNextState("GameSPBase");
    gsm->ChangeState("LoadMap", true);
    bool registered_while_building = false;
    int frame = 0;
    for (; frame < 2000; ++frame) {
        // The renderer's frame start, as BeginRendering runs it on the main thread.
        scene->ProcessDelayedDecals();
        if (hold.waiting.load() && !hold.released.load()) {
            // The task has read the decals and waits: this frame start ran during the build.
            registered_while_building = DecalInterface::GetDecalCount() > 0;
            hold.released.store(true);
        }
        gsm->AdvanceTime(0.05f);
        if (std::strcmp(gsm->GetActiveState()->GetName(), "GameSPBase") == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_LT(frame, 2000) << "the level never loaded";
    EXPECT_TRUE(hold.released.load()) << "no frame start ran while the world was built";
    EXPECT_FALSE(registered_while_building);
    scene->ProcessDelayedDecals();
    ASSERT_EQ(DecalInterface::GetDecalCount(), 12);
    EXPECT_EQ(DecalInterface::GetPendingCount(), 0);
    for (int32_t i = 0; i < 12; ++i) {
        const DecalStruct* decal = DecalInterface::GetDecal(10 + i);
        ASSERT_NE(decal, nullptr);
        EXPECT_EQ(decal->lifetime, i % 2 ? -1.0f : 50.0f);
    }
}

}  // namespace
}  // namespace tvk::test
