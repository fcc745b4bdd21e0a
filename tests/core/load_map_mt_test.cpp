// The road of a map load with the real tasks: "LoadMap" destroys the old world on the destruction
// task, loads the demo levels on the map-loading task after five loading frames, reports the
// progress, restores a checkpoint (or loads the level again when it does not restore), tells the
// rules, and hands over to "GameSPBase" in the frame the loader finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actors/baTemplateManager.h"
#include "core/BootStates.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/WorldLinks.h"
#include "core/WorldTasks.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "files/StreamManager.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "foundation/SessionManager.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "platform/PathResolver.h"
#include "script/GlobalState.h"
#include "script/luaScript.h"
#include "script/StaticRegistrations.h"
#include "support/ActorFiles.h"
#include "support/CoreFakes.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

namespace fs = std::filesystem;

// The demo level maps/test/objects.qew holds one object of each class the factory creates.
constexpr int32_t kObjectsLevelObjects = 7;
// One slice of the loader's start-up wait (the game's is 300 ms).
constexpr int kLoaderStartDelayMs = 10;

// Lines from any thread.
class LockedLines {
public:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int Count(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : Lines()) n += line.find(part) != std::string::npos;
        return n;
    }
    // The index of the first line holding the text; -1 when none.
    int Find(const std::string& part)
    {
        const std::vector<std::string> lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return int(i);
        return -1;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class LoadMapRules : public GameDependentIface {
public:
    explicit LoadMapRules(LockedLines& lines) : m_lines(lines) {}
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    bool OnEvent(const char* name, void*) override
    {
        m_lines.Add(std::string("rules ") + name);
        return false;
    }

private:
    LockedLines& m_lines;
};

// Records the thread that deletes each world.
class WorldEnds : public tvk::WorldSeam {
public:
    WorldEnds() { Install(this); }
    ~WorldEnds() override { Uninstall(this); }
    void OnWorldDestroyed(bool full) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (full) threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

struct Registrations {
    Registrations() { tvk::RunStaticRegistrations(); }
};

class LoadMapTest : public ::testing::Test {
protected:
    LoadMapTest()
    {
        // The demo data's levels, scripts and map list.
        fs::copy(tvk::test::BinaryDir() / "demo_data" / "maps", roots.data().path() / "maps", fs::copy_options::recursive);
        runtime.files().ReadFromDisk(true);
        ObjectFactory::getInstance().registerObjects();
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        tvk::SetLogObserver([](tvk::LogEntry, const char* text, void* self) { static_cast<LockedLines*>(self)->Add(text); },
                            &log);
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        gsm->RegisterGameState(load = new gsLoadMap());
        gsm->RegisterGameState(play = new gsGamePlay_SPBase());
        gsm->RegisterGameState(startup = new StartupStub());
        tvk::InstallWorldLinks();
        // As in the game: requests of other threads wait for this one.
        MTL::SetMainThread();
        // The loader's start-up wait only delays each load: its kick still gates the build.
        GameLoaderTask::SetStartDelayMs(kLoaderStartDelayMs);
    }
    ~LoadMapTest() override
    {
        GameLoaderTask::SetStartDelayMs(GameLoaderTask::START_DELAY_MS);
        MTL::ResetMainThread();
        GameStateManager::Destroy();
        delete g_world;
        tvk::RemoveWorldLinks();
        tvk::SetLogObserver(nullptr, nullptr);
        GameCore::ResetStatics();
    }

    // Counts its calls, and those that came off the main thread.
    class StartupStub : public gsBaseGameState {
    public:
        StartupStub() { SetName("Startup"); }
        void Enter(gsBaseGameState* previous) override
        {
            gsBaseGameState::Enter(previous);
            Count();
        }
        void Exit(gsBaseGameState* next) override
        {
            gsBaseGameState::Exit(next);
            Count();
        }
        void Count()
        {
            ++calls;
            if (!MTL::IsMainThread()) ++calls_off_main;
        }
        std::atomic<int> calls{0};
        std::atomic<int> calls_off_main{0};
    };

    // Asks for the map and runs frames until the active state is `until` (at most 20 s); the frames
    // run.
    int Load(const char* map, const char* until = "GameSPBase")
    {
        load->SetParameter("MAP_FILE", map);
        gsm->PrepareNextState("GameSPBase");
        gsm->ChangeState("LoadMap", true);
        return RunUntil(until);
    }
    int RunUntil(const char* state)
    {
        for (int frame = 1; frame <= 2000; ++frame) {
            gsm->AdvanceTime(0.05f);
            if (std::strcmp(gsm->GetActiveState()->GetName(), state) == 0) return frame;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "never reached " << state;
        return -1;
    }
    std::string Eval(const std::string& code) { return runtime.Eval(code); }
    // maps/threads/<name>.qew, a copy of the demo level maps/test/<demo>.qew, with `script` as its
    // configuration script.
    void WriteLevel(const std::string& name, const std::string& demo, const std::string& script)
    {
        const fs::path maps = roots.data().path() / "maps";
        fs::create_directories(maps / "threads");
        fs::copy_file(maps / "test" / (demo + ".qew"), maps / "threads" / (name + ".qew"));
        roots.data().write("maps/threads/scripts/" + name + ".luo", script);
    }

    // The last sound mute the recorder saw ("" when none).
    static std::string LastMute(const tvk::test::Trace& trace)
    {
        for (auto it = trace.rbegin(); it != trace.rend(); ++it)
            if (it->rfind("mute ", 0) == 0) return *it;
        return "";
    }
    // Once this load's fifth loading frame has been shown (its loader released), waits until the
    // loader builds the world; false when it never does within 10 s. A frame's sleep could miss a
    // short build.
    bool AwaitBuild(int shown_before)
    {
        if (log.Count("loading frame 5 shown") <= shown_before) return false;
        for (int i = 0; i < 10000 && !GameLoaderTask::IsBuildingWorld(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return GameLoaderTask::IsBuildingWorld();
    }

    tvk::test::ObjectStatics statics;
    tvk::test::FileRoots roots;
    Registrations registrations;
    tvk::test::ScriptRuntime runtime;
    GlobalState global;
    LockedLines log;
    LoadMapRules rules{log};
    WorldEnds ends;
    GameStateManager* gsm = nullptr;
    gsLoadMap* load = nullptr;
    gsGamePlay_SPBase* play = nullptr;
    StartupStub* startup = nullptr;
};

}  // namespace

TEST_F(LoadMapTest, ALevelLoadsAfterFiveLoadingFramesAndRunsItsScripts)
{
    Load("maps\\test\\objects.qew");
    // Five loading frames, then the loader, its progress, the rules, the hand-over.
    const int loader = log.Find("map loader: level \"maps\\test\\objects.qew\"");
    ASSERT_GE(loader, 0);
    EXPECT_EQ(log.Find("loading frame 5 shown"), loader - 1);
    EXPECT_EQ(log.Count("loading frame"), 5);
    const std::vector<std::string> lines = log.Lines();
    std::vector<std::string> progress;
    for (const std::string& line : lines)
        if (line.rfind("load map: progress", 0) == 0) progress.push_back(line.substr(19));
    // Building the placed prefabs walks the level's objects from 0.3 towards 0.6, then the world's
    // initialisation reports its stages.
    std::vector<std::string> expected;
    const size_t walked = size_t(std::count_if(progress.begin(), progress.end(), [](const std::string& p) { return p < "0.60"; }));
    ASSERT_GT(walked, 0u);
    for (size_t i = 0; i < walked; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%.2f", double(0.3f + 0.3f * float(i) / float(walked)));
        expected.push_back(text);
    }
    for (const char* stage : {"0.70", "0.75", "0.80", "0.85", "0.95", "1.00"}) expected.push_back(stage);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(log.Count("rules OnLevelBegin"), 1);
    EXPECT_GT(log.Find("rules OnLevelBegin"), loader);

    ASSERT_NE(g_world, nullptr);
    EXPECT_TRUE(g_world->GetInitialized());
    EXPECT_EQ(g_world->GetObjectList().GetCount(), kObjectsLevelObjects);
    EXPECT_FALSE(g_world->IsPaused()) << "the gameplay state started the clock";
    EXPECT_EQ(Eval("return objects_level_config"), "loaded") << "the level configuration script ran";
    for (int i = 0; i < 3; ++i) gsm->AdvanceTime(0.05f);
    luaScript* script = g_world->GetObjectByID(1)->GetScript();
    ASSERT_NE(script, nullptr) << "the level's script source became the ambience's script";
    EXPECT_EQ(runtime.Eval(script, "return objects_level_mains"), "1") << "Main runs on the first advance only";
    EXPECT_GE(g_world->GetFrameCount(), 3u);
}

TEST_F(LoadMapTest, ASecondLevelDestroysTheFirstOnTheDestructionTask)
{
    Load("maps\\test\\objects.qew");
    World* first = g_world;
    Load("maps/test/empty.qew");
    ASSERT_NE(g_world, nullptr);
    EXPECT_STREQ(g_world->getMapPath(), "maps/test/empty.qew");
    EXPECT_EQ(g_world->GetObjectList().GetCount(), 0);
    std::lock_guard<std::mutex> lock(ends.mutex);
    ASSERT_EQ(ends.threads.size(), 1u) << "the first world went, once";
    EXPECT_NE(ends.threads[0], std::this_thread::get_id()) << "not on the main thread";
    EXPECT_NE(first, nullptr);
}

// The objects of a level read their templates while it loads; the next level reads its own
// afresh, except in a multiplayer session.
TEST_F(LoadMapTest, ALoadReleasesTheTemplatesItsObjectsReadOutsideMultiplayer)
{
    tvk::test::ActorCachesScope caches;
    roots.data().write("models/cached_template.xml", std::string("<?xml version=\"1.0\"?>\n<parameters><a/></parameters>\n"));
    tvk::platform::PathResolver::Invalidate();
    ASSERT_NE(baTemplateManager::getXMLClass("models/cached_template.xml"), nullptr);
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    Load("maps/test/empty.qew");
    SessionManager::ResetSessionType();
    EXPECT_EQ(baTemplateManager::getCount(), 1) << "a multiplayer session keeps them";
    Load("maps/test/empty.qew");
    EXPECT_EQ(baTemplateManager::getCount(), 0);
}

TEST_F(LoadMapTest, MissingAndMalformedLevelsHandOverAnEmptyInitialisedWorld)
{
    roots.data().write("maps/bad.qew", std::string("not a chunk file at all"));
    for (const char* map : {"maps\\nowhere.qew", "maps\\bad.qew"}) {
        ASSERT_GT(Load(map), 0) << map;
        ASSERT_NE(g_world, nullptr) << map;
        EXPECT_TRUE(g_world->GetInitialized()) << map;
        EXPECT_EQ(g_world->GetObjectList().GetCount(), 0) << map;
        EXPECT_GE(log.Count("cannot be opened"), 1) << map;
    }
}

TEST_F(LoadMapTest, GotoStartupDestroysTheWorldAndLoadsNothing)
{
    Load("maps\\test\\empty.qew");
    load->SetParameter("GotoStartup", nullptr);
    const int loads = log.Count("map loader: level");
    load->SetParameter("MAP_FILE", "maps\\test\\objects.qew");
    gsm->ChangeState("LoadMap", true);
    ASSERT_GT(RunUntil("Startup"), 0);
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(log.Count("map loader: level"), loads) << "no loader task was made";
}

TEST_F(LoadMapTest, ACheckpointThatDoesNotRestoreIsNeverHandedOverHalfRestored)
{
    Load("maps\\test\\objects.qew");
    // A checkpoint of the level, and one cut short in its "World" chunk.
    std::vector<uint8_t> good, bad;
    for (std::vector<uint8_t>* image : {&good, &bad}) {
        SavedGame save;
        std::vector<uint8_t> buffer(gsLoadMap::RESTORE_BUFFER_SIZE);
        scStream stream;
        stream.Initialize(buffer.data(), int(buffer.size()), 0);
        ASSERT_EQ(save.InitializeForWriting(), 0);
        if (image == &good) {
            ASSERT_TRUE(g_world->SaveState(save, stream));
        } else {
            ASSERT_TRUE(save.SaveChunk("World", "\x01", 1));
        }
        uint8_t game[4];
        tvk::StoreLE32(game, g_world->GetDataCRC());
        ASSERT_TRUE(save.SaveChunk("Game", game, 4));
        ASSERT_EQ(save.Finalize(), 0);
        uint32_t length = 0;
        const uint8_t* data = save.GetRWF()->getBuffer(length);
        image->assign(data, data + length);
    }

    for (std::vector<uint8_t>* image : {&bad, &good}) {
        auto* save = new SavedGame();
        ASSERT_EQ(save->InitializeForReading(image->data(), uint32_t(image->size())), 0);
        load->SetParameterPtr("SAVED_GAME", save);
        ASSERT_GT(Load("maps\\test\\objects.qew"), 0);
        EXPECT_EQ(load->GetParameterPtr("SAVED_GAME"), nullptr) << "closed and deleted after the restore";
        ASSERT_NE(g_world, nullptr);
        EXPECT_EQ(g_world->GetObjectList().GetCount(), kObjectsLevelObjects);
        EXPECT_TRUE(g_world->GetInitialized());
    }
    EXPECT_EQ(log.Count("could not be restored; the level is loaded again without it"), 1);
    EXPECT_EQ(log.Count("rules OnLoadCheckpoint"), 1) << "only the good checkpoint counts as loaded";
    EXPECT_EQ(log.Count("rules OnLevelBegin"), 2) << "the first load and the reload without the checkpoint";
}

TEST_F(LoadMapTest, ParametersAndTheirTexts)
{
    EXPECT_TRUE(load->SetParameter("map_file", "maps\\a.qew"));
    EXPECT_FALSE(load->SetParameter("NoSuchParameter", "x"));
    char exact[11];  // "maps\a.qew" is 10 characters: no room for the terminator in 10
    EXPECT_FALSE(load->GetParameter("MAP_FILE", exact, 10));
    EXPECT_TRUE(load->GetParameter("MAP_FILE", exact, 11));
    EXPECT_STREQ(exact, "maps\\a.qew");
    load->SetLoadProgress(0.75f);
    char progress[16];
    EXPECT_TRUE(load->GetParameter("LOAD_PROGRESS", progress, sizeof progress));
    EXPECT_STREQ(progress, "0.750000");
    EXPECT_TRUE(load->SetParameter("LevelPart", "3"));
    int part = 0;
    EXPECT_TRUE(global.GetValue("LevelPart", part));
    EXPECT_EQ(part, 3);
    load->SetParameterPtr("STARTUP_CHECKPOINT", nullptr);
    EXPECT_TRUE(*static_cast<bool*>(load->GetParameterPtr("STARTUP_CHECKPOINT")));
    EXPECT_EQ(load->GetParameterPtr("anything"), nullptr);
}

TEST_F(LoadMapTest, TheProgressReachesTheLogOnlyWhenItsShownValueChanges)
{
    // A big level's prefab building reports once for each of its objects.
    for (int i = 0; i < 3000; ++i) load->SetLoadProgress(0.3f + 0.3f * float(i) / 3000.0f);
    load->SetLoadProgress(0.7f);
    EXPECT_FLOAT_EQ(load->GetLoadProgress(), 0.7f);
    std::vector<std::string> progress;
    for (const std::string& line : log.Lines())
        if (line.rfind("load map: progress", 0) == 0) progress.push_back(line.substr(19));
    ASSERT_EQ(progress.size(), 32u) << "0.30 to 0.60, then 0.70";
    EXPECT_EQ(progress.front(), "0.30");
    EXPECT_EQ(progress[30], "0.60");
    EXPECT_EQ(progress.back(), "0.70");
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());
}

TEST_F(LoadMapTest, TheDestructionTaskRunsItsCallbackOnceTheWorldIsGone)
{
    Load("maps\\test\\empty.qew");
    struct Seen {
        std::atomic<bool> ran{false};
        std::atomic<bool> world_gone{false};
        std::thread::id thread;
    } seen;
    tvk::WorldDestructionSeam* seam = tvk::WorldDestructionSeam::Installed();
    ASSERT_NE(seam, nullptr);
    Task* task = seam->StartDestruction(WorldDestructionTask::STACK_SIZE, [](void* context) {
        auto* s = static_cast<Seen*>(context);
        s->world_gone = g_world == nullptr;
        s->thread = std::this_thread::get_id();
        s->ran = true;
    }, &seen);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(seam->IsDestructing());
    for (int i = 0; i < 2000 && !task->IsFinished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    delete task;
    EXPECT_FALSE(seam->IsDestructing()) << "not once the task is deleted";
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.world_gone);
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_EQ(g_world, nullptr);
}

TEST_F(LoadMapTest, TheLoadingTaskCountsAsLoadingFromItsConstructionToItsDeletion)
{
    // While it counts, the task may replace the current world, so the frame loop leaves it alone.
    EXPECT_FALSE(GameLoaderTask::IsLoading());
    auto* loader = new GameLoaderTask();
    EXPECT_TRUE(GameLoaderTask::IsLoading());
    delete loader;
    EXPECT_FALSE(GameLoaderTask::IsLoading());
}

TEST_F(LoadMapTest, AWorldTaskCountsAsRunningUnderAnyState)
{
    // The program keeps the engine while one runs: a loader whose state was left (or pushed over)
    // still uses it.
    gsm->ChangeState("Startup", true);
    EXPECT_FALSE(tvk::WorldTaskRunning());
    auto* loader = new GameLoaderTask();
    EXPECT_TRUE(tvk::WorldTaskRunning());
    delete loader;
    EXPECT_FALSE(tvk::WorldTaskRunning());
    Task* destruction = tvk::WorldDestructionSeam::Installed()->StartDestruction(WorldDestructionTask::STACK_SIZE,
                                                                                nullptr, nullptr);
    ASSERT_NE(destruction, nullptr);
    EXPECT_TRUE(tvk::WorldTaskRunning());
    delete destruction;
    EXPECT_FALSE(tvk::WorldTaskRunning());
}

TEST_F(LoadMapTest, AScriptThatChangesToLoadMapInTheWorldsFrameKeepsTheWorldUntilTheFrameEnds)
{
    Load("maps\\test\\objects.qew");
    World* first = g_world;
    luaScript* script = first->GetObjectByID(1)->GetScript();
    ASSERT_NE(script, nullptr);
    // The ambience's Main (run in the world's first advance) asks for the next level at once, and
    // then still reads the world it runs in.
    runtime.Eval(script, "function Script:Main() gsm:ChangeState('LoadMap') "
                         "for i = 1, 200000 do local t = world.TIME end "
                         "main_saw_world = world ~= nil end");
    load->SetParameter("MAP_FILE", "maps/test/empty.qew");
    gsm->PrepareNextState("GameSPBase");
    gsm->AdvanceTime(0.05f);
    EXPECT_EQ(runtime.Eval(script, "return main_saw_world"), "true");
    {
        std::lock_guard<std::mutex> lock(ends.mutex);
        EXPECT_TRUE(ends.threads.empty()) << "the world went while its own frame ran";
    }
    EXPECT_EQ(g_world, first);
    ASSERT_GT(RunUntil("GameSPBase"), 0);
    ASSERT_NE(g_world, nullptr);
    EXPECT_STREQ(g_world->getMapPath(), "maps/test/empty.qew");
}

TEST_F(LoadMapTest, AMapNameLongerThanAnyPathBufferLoadsNothingAndHarmsNothing)
{
    // A script can give the state any text: a name of 2,000 characters and a folder of 1,000.
    const std::string name = "maps\\" + std::string(1000, 'f') + "\\" + std::string(2000, 'n') + ".qew";
    StreamManager streams;  // the loader names the map's dynamic stream after the map
    ASSERT_GT(Load(name.c_str()), 0);
    ASSERT_NE(g_world, nullptr);
    EXPECT_TRUE(g_world->GetInitialized());
    EXPECT_EQ(g_world->GetObjectList().GetCount(), 0);
    EXPECT_GE(log.Count("cannot be opened"), 1);
}

TEST_F(LoadMapTest, ALevelsConfigurationScriptChangesTheStatesThroughTheMainThread)
{
    // On its first load the level's configuration script (run by the map-loading task while it
    // builds the world) asks for "LoadMap" again, and pushes and pops a state.
    WriteLevel("again", "empty",
               "again_loads = (again_loads or 0) + 1\n"
               "if again_loads == 1 then\n"
               "  gsm:ChangeState('LoadMap')\n"
               "  gsm:PushState('Startup')\n"
               "  gsm:PopState()\n"
               "  again_top = gsm:GetActiveState().Name\n"
               "end\n");
    ASSERT_GT(Load("maps\\threads\\again.qew"), 0);
    // The script's request reaches the main thread with the next frame, which on a slow machine
    // may come after the first load has already ended: then the second load follows it.
    for (int frame = 0; frame < 2000 && log.Count("GS LoadMap ENTERED") < 2; ++frame) {
        gsm->AdvanceTime(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(RunUntil("GameSPBase"), 0);
    EXPECT_EQ(Eval("return again_loads"), "2") << "the level was loaded again, as the script asked";
    EXPECT_EQ(Eval("return again_top"), "LoadMap") << "nothing changed on the loader's thread";
    EXPECT_EQ(startup->calls.load(), 2) << "entered and left";
    EXPECT_EQ(startup->calls_off_main.load(), 0);
    EXPECT_EQ(log.Count("GS LoadMap ENTERED"), 2);
    EXPECT_EQ(log.Count("map loader: level \"maps\\threads\\again.qew\""), 2) << "one loader after the other";
    ASSERT_NE(g_world, nullptr);
    EXPECT_TRUE(g_world->GetInitialized());
    std::lock_guard<std::mutex> lock(ends.mutex);
    EXPECT_EQ(ends.threads.size(), 1u) << "the first load's world went once it was built";
}

TEST_F(LoadMapTest, AStateEnteredWhileALevelIsBuiltDestroysItsWorldOnlyOnceItIsBuilt)
{
    // A state that destroys the world as it is entered; the main thread changes to it while the
    // map-loading task builds the world (its configuration script keeps it building a while).
    struct Wrecker : gsBaseGameState {
        Wrecker() { SetName("Wrecker"); }
        void Enter(gsBaseGameState* previous) override
        {
            gsBaseGameState::Enter(previous);
            destruction.Start(nullptr, nullptr);
        }
        void AdvanceTime(float) override
        {
            if (destruction.Active() && destruction.Finished()) {
                destruction.End();
                done = true;
            }
        }
        WorldDestruction destruction;
        bool done = false;
    };
    auto* wrecker = new Wrecker();
    gsm->RegisterGameState(wrecker);
    WriteLevel("wreck", "objects", "for i = 1, 3000000 do end\n");
    load->SetParameter("MAP_FILE", "maps\\threads\\wreck.qew");
    const int shown = log.Count("loading frame 5 shown");
    gsm->ChangeState("LoadMap", true);
    bool entered_while_built = false;
    for (int frame = 0; frame < 2000 && !wrecker->done; ++frame) {
        gsm->AdvanceTime(0.05f);
        if (!entered_while_built && AwaitBuild(shown)) {
            gsm->ChangeState("Wrecker", true);
            entered_while_built = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(entered_while_built);
    ASSERT_TRUE(wrecker->done);
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(log.Count("map loader: level \"maps\\threads\\wreck.qew\""), 1);
    std::lock_guard<std::mutex> lock(ends.mutex);
    EXPECT_EQ(ends.threads.size(), 1u) << "the built world went once, on the destruction task";
}

TEST_F(LoadMapTest, ALevelsConfigurationScriptThatChangesToTheGameplayStateGetsItOnceTheLevelIsBuilt)
{
    // The script asks for the gameplay state itself, and the build goes on a while after.
    WriteLevel("early", "objects", "gsm:ChangeState('GameSPBase')\nfor i = 1, 3000000 do end\nearly_config = 'done'\n");
    load->SetParameter("MAP_FILE", "maps\\threads\\early.qew");
    gsm->PrepareNextState("GameSPBase");
    gsm->ChangeState("LoadMap", true);
    bool built_when_entered = false;
    int frame = 0;
    for (; frame < 2000; ++frame) {
        gsm->AdvanceTime(0.05f);
        if (gsm->GetActiveState() == play) {
            built_when_entered = !GameLoaderTask::IsBuildingWorld();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_LT(frame, 2000) << "the gameplay state was never entered";
    EXPECT_TRUE(built_when_entered) << "the gameplay state was handed a world the loader still built";
    for (int i = 0; i < 3; ++i) gsm->AdvanceTime(0.05f);
    EXPECT_FALSE(GameLoaderTask::IsLoading()) << "the finished loader was never collected";
    EXPECT_FALSE(tvk::WorldTaskRunning());
    ASSERT_NE(g_world, nullptr);
    EXPECT_TRUE(g_world->GetInitialized());
    EXPECT_EQ(Eval("return early_config"), "done");
    EXPECT_GE(g_world->GetFrameCount(), 1u) << "the gameplay state runs the world";
    EXPECT_EQ(log.Count("rules OnLevelBegin"), 1) << "the rules heard that the level began";
}

TEST_F(LoadMapTest, AWorldLoadedAgainGoesOnlyOnceItsQueuedRenderCommandsHaveRun)
{
    // The render commands the loader queued (its texture uploads) write the texture records the
    // world's destruction frees: they run first. The level is loaded again at the request of its
    // configuration script (after its build) and of this thread (during its build). With the
    // game's start-up wait: with a short one the first world sometimes meets no full destruction.
    GameLoaderTask::SetStartDelayMs(GameLoaderTask::START_DELAY_MS);
    struct DestructionWatch : tvk::WorldSeam {
        explicit DestructionWatch(tvk::test::RenderRecorder& render) : render(render) { Install(this); }
        ~DestructionWatch() override { Uninstall(this); }
        void OnWorldDestroyed(bool full) override
        {
            if (full && runs_when_destroyed < 0) runs_when_destroyed = render.queue_runs.load();
        }
        tvk::test::RenderRecorder& render;
        std::atomic<int> runs_when_destroyed{-1};
    };
    WriteLevel("again", "empty", "again_loads = (again_loads or 0) + 1\nif again_loads == 1 then gsm:ChangeState('LoadMap') end\n");
    WriteLevel("long", "objects", "for i = 1, 3000000 do end\n");
    for (const char* map : {"maps\\threads\\again.qew", "maps\\threads\\long.qew"}) {
        tvk::test::RenderRecorder render;
        DestructionWatch watch(render);
        load->SetParameter("MAP_FILE", map);
        gsm->PrepareNextState("GameSPBase");
        const int shown = log.Count("loading frame 5 shown");
        gsm->ChangeState("LoadMap", true);
        bool asked_again = std::strstr(map, "again") != nullptr;
        for (int frame = 0; frame < 2000 && gsm->GetActiveState() != play; ++frame) {
            gsm->AdvanceTime(0.05f);
            if (!asked_again && AwaitBuild(shown)) {
                gsm->ChangeState("LoadMap", true);
                asked_again = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(gsm->GetActiveState(), play) << map;
        EXPECT_GE(watch.runs_when_destroyed.load(), 1) << map << ": the first world went before the queue ran";
        // The next case starts without a world.
        gsm->ChangeState("Startup", true);
        delete g_world;
        g_world = nullptr;
    }
}

TEST_F(LoadMapTest, LoadMapLeftWhileItsLoaderBuildsHandsTheWorldToTheNextStateOnceBuilt)
{
    // The main thread (the GUI's "state" attribute, a menu script) changes to the gameplay state
    // while the map-loading task builds the world; the gameplay state's world frames are counted.
    struct FrameWatch : tvk::WorldSeam {
        FrameWatch() { Install(this); }
        ~FrameWatch() override { Uninstall(this); }
        void BeginFrame() override
        {
            ++frames;
            if (GameLoaderTask::IsLoading()) ++frames_while_loading;
        }
        std::atomic<int> frames{0};
        std::atomic<int> frames_while_loading{0};
    } watch;
    tvk::test::Trace trace;
    tvk::test::SoundRecorder sound(trace);
    WriteLevel("left", "objects", "for i = 1, 3000000 do end\n");
    load->SetParameter("MAP_FILE", "maps\\threads\\left.qew");
    gsm->PrepareNextState("GameSPBase");
    const int shown = log.Count("loading frame 5 shown");
    gsm->ChangeState("LoadMap", true);
    bool left_while_built = false;
    for (int frame = 0; frame < 2000 && (!left_while_built || GameLoaderTask::IsLoading()); ++frame) {
        gsm->AdvanceTime(0.05f);
        if (!left_while_built && AwaitBuild(shown)) {
            gsm->ChangeState("GameSPBase", true);
            left_while_built = GameLoaderTask::IsBuildingWorld();
            ASSERT_TRUE(left_while_built) << "the build ended before the state was left";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(left_while_built);
    EXPECT_FALSE(GameLoaderTask::IsLoading()) << "the left loader was never collected";
    for (int i = 0; i < 3; ++i) gsm->AdvanceTime(0.05f);
    EXPECT_FALSE(tvk::WorldTaskRunning()) << "game_exe would skip its shutdown";
    EXPECT_EQ(watch.frames_while_loading.load(), 0) << "the gameplay state ran a world its loader still built";
    EXPECT_GE(watch.frames.load(), 1) << "and runs it once it is built";
    EXPECT_EQ(LastMute(trace), "mute off");
    EXPECT_EQ(log.Count("rules OnLevelBegin"), 1);
    EXPECT_EQ(log.Count("GS GameSPBase ENTERED"), 1) << "no second hand-over";
    ASSERT_NE(g_world, nullptr);
    EXPECT_TRUE(g_world->GetInitialized());
    EXPECT_FALSE(g_world->IsPaused());
}

TEST_F(LoadMapTest, LoadMapLeftBeforeItsLoaderIsReleasedGivesTheLoadUp)
{
    tvk::test::Trace trace;
    tvk::test::SoundRecorder sound(trace);
    load->SetParameter("MAP_FILE", "maps\\test\\objects.qew");
    gsm->PrepareNextState("GameSPBase");
    gsm->ChangeState("LoadMap", true);
    for (int frame = 0; frame < 2000 && log.Count("loading frame 1 shown") == 0; ++frame) {
        gsm->AdvanceTime(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(load->HasLoaderTask());
    ASSERT_GT(log.Count("loading frame 1 shown"), 0);
    gsm->ChangeState("Startup", true);
    EXPECT_FALSE(GameLoaderTask::IsLoading()) << "the loader outlived its state";
    // Time enough for a loader that was released to build the level.
    for (int i = 0; i < 20; ++i) {
        gsm->AdvanceTime(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(tvk::WorldTaskRunning());
    EXPECT_EQ(log.Count("map loader: level"), 0) << "a load given up builds nothing";
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(log.Count("rules OnLevelBegin"), 0);
    EXPECT_EQ(LastMute(trace), "mute off");
}

TEST_F(LoadMapTest, LoadMapLeftWhileTheOldWorldIsDestroyedEndsThatDestruction)
{
    Load("maps\\test\\objects.qew");
    load->SetParameter("MAP_FILE", "maps/test/empty.qew");
    gsm->ChangeState("LoadMap", true);
    ASSERT_TRUE(load->IsDestroyingWorld());
    gsm->ChangeState("Startup", true);
    for (int frame = 0; frame < 2000 && tvk::WorldTaskRunning(); ++frame) {
        gsm->AdvanceTime(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(tvk::WorldTaskRunning()) << "game_exe would skip its shutdown";
    EXPECT_FALSE(load->IsDestroyingWorld());
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(log.Count("map loader: level \"maps/test/empty.qew\""), 0);
}

TEST_F(LoadMapTest, LoadMapLeftInTheWorldsFrameBeforeItsDestructionStartedLeavesTheWorldAlone)
{
    // A script in the world's frame asks for the next level and, in the same frame, for the
    // gameplay state again: the world stays the gameplay state's.
    Load("maps\\test\\objects.qew");
    World* world = g_world;
    luaScript* script = world->GetObjectByID(1)->GetScript();
    ASSERT_NE(script, nullptr);
    runtime.Eval(script, "function Script:Main() gsm:ChangeState('LoadMap') gsm:ChangeState('GameSPBase') end");
    load->SetParameter("MAP_FILE", "maps/test/empty.qew");
    for (int i = 0; i < 20; ++i) {
        gsm->AdvanceTime(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(gsm->GetActiveState(), play);
    EXPECT_EQ(g_world, world);
    EXPECT_FALSE(load->IsDestroyingWorld());
    EXPECT_FALSE(tvk::WorldTaskRunning());
    std::lock_guard<std::mutex> lock(ends.mutex);
    EXPECT_TRUE(ends.threads.empty()) << "the world went under the state that runs it";
}
