// The game core's start-up and shutdown as a trace: the constructor's order, post-initialisation on
// its own thread while the main thread runs the render commands, the first state request, the
// clock's first step and its cap, the frame loop's ending, and the destructor's order. Also the
// frame's debug output (debug texts, debug lines, the profiler's sections), the screenshot and
// settings services reached from the core, and a scheduled screenshot while the map-loading task
// sets the world.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/behaviour/NoiseSystem.h"
#include "anim/FacialExpressionSet.h"
#include "core/BootStates.h"
#include "core/Console.h"
#include "core/CoreSeams.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/WorldTasks.h"
#include "core/pc/GameCorePC.h"
#include "files/ResourceLoader.h"
#include "files/TGAClass.h"
#include "files/pc/FileIO.h"
#include "files/rmAsyncJob.h"
#include "foundation/BuildSwitches.h"
#include "foundation/DebugLines.h"
#include "foundation/DebugTexts.h"
#include "foundation/Profiler.h"
#include "foundation/math/SineTables.h"
#include "platform/Clock.h"
#include "platform/PathResolver.h"
#include "platform/gfx/Adapter.h"
#include "platform/RunControl.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/ScreenShots.h"
#include "render/ShaderManifest.h"
#include "script/GameParams.h"
#include "script/luaScriptManager.h"
#include "sound/Sound.h"
#include "support/CoreFakes.h"
#include "support/DebugDrawRecorder.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/RendererHarness.h"
#include "support/ScriptFixture.h"
#include "support/SdlEvents.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

// Holds the map-loading task where it has just cleared the world (the rules' load voice-over comes
// next) until released. The test learns that the task is there through a relaxed flag, which
// orders nothing: as in a real frame, nothing makes the task's write of the world come before
// what the frame loop then reads, so the thread checker reports any read of it.
class LoaderHold {
public:
    void Wait()
    {
        m_arrived.store(true, std::memory_order_relaxed);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_released; });
    }
    // False when the task has not arrived within 10 s.
    bool AwaitArrival() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_arrived.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_arrived.load(std::memory_order_relaxed);
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::atomic<bool> m_arrived{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

// The rules' post-initialisation waits until the main thread has run the render queue meanwhile.
class Rules : public GameDependentIface {
public:
    explicit Rules(tvk::test::RenderRecorder& render) : m_render(render) {}
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    void InitPlayerData() override { ++player_data_inits; }
    void PostInit() override
    {
        post_init_thread = std::this_thread::get_id();
        const int seen = m_render.queue_runs.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count_queue_runs && m_render.queue_runs.load() < seen + 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queue_runs_during_post_init = m_render.queue_runs.load() - seen;
        if (push_startup)
            if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->ChangeState("Startup", true);
    }
    void AdvanceTime(float dt) override
    {
        steps.push_back(dt);
        if (quit_on_advance && g_game_core) g_game_core->QuitGameSignal();
        if (signal_on_advance) std::raise(signal_on_advance);
    }
    void PlayLoadVO() override
    {
        if (hold_load) hold_load->Wait();
    }

    std::thread::id post_init_thread;
    int queue_runs_during_post_init = 0;
    int player_data_inits = 0;
    // False while the real renderer runs the queue: the recorder then counts none.
    bool count_queue_runs = true;
    bool push_startup = false;
    bool quit_on_advance = false;
    int signal_on_advance = 0;
    LoaderHold* hold_load = nullptr;
    std::vector<float> steps;

private:
    tvk::test::RenderRecorder& m_render;
};

class GameCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::UseOffscreenVideo();
        tvk::platform::SetFixedStepDivisor(0.0);
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        roots.data().write("scripts/common/globals.luo", std::string("GlobalsLoaded = 42\n"));
        roots.data().write("scripts/game_params.def", std::string("#Damage_Base_Params\n{\n    DeadBodyMaxCount = 7;\n}\n"));
    }
    void TearDown() override
    {
        delete core;
        GameCore::ResetStatics();
        GameParams::ResetStatics();
        Console::Allow(false);
        tvk::ResetBuildSwitches();
        tvk::platform::ResetClock();
        tvk::platform::ResetMaxFrames();
        tvk::platform::ResetWindowStatics();
        tvk::ResetDebugLines();
        tvk::ResetProfiler();
        tvk::ResetScreenShotCounters();
        tvk::gfx::Adapter::SetPresetOverride(nullptr);
        unsetenv("TVK_SCREENSHOT_AT");
        unsetenv("TVK_MAX_WORLD_TIME");
    }

    // Constructs, initialises and post-initialises a core on the command line.
    void Start(const char* command_line)
    {
        core = new GameCorePC();
        GameCorePC::InitData data;
        data.command_line = command_line;
        std::strcpy(data.window_title, "Talvek");
        ASSERT_TRUE(core->Initialize(&data));
        core->DoPostInit();
    }

    // Starts a core on the real renderer, on the offscreen window, with the shader files and a
    // desktop of the window's size (64x48).
    void StartOnTheRealRenderer()
    {
        tvk::RenderSeam::Install(nullptr);
        rules.count_queue_runs = false;
        tvk::gfx::Adapter::SetPresetOverride(&desktop);
        std::string error;
        ASSERT_TRUE(tvk::BuildShaderFiles((tvk::test::SourceDir() / "data/shaders/manifest.txt").string(),
                                          (roots.data().path() / "Shaders").string(), nullptr, error))
            << error;
        tvk::platform::PathResolver::Invalidate();
        tvk::ResetScreenShotCounters();
        Start("-windowed -videomode:64x48");
    }

    // The log lines that start with the prefix, without it, in order.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const auto& m : log.messages())
            if (m.text.rfind(prefix, 0) == 0) lines.push_back(m.text.substr(prefix.size()));
        return lines;
    }

    static bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
    {
        size_t at = 0;
        for (const std::string& line : lines)
            if (at < wanted.size() && line == wanted[at]) ++at;
        return at == wanted.size();
    }

    tvk::test::FileRoots roots;
    tvk::test::LogCapture log;
    tvk::test::RenderRecorder render;
    Rules rules{render};
    const tvk::gfx::AdapterPreset desktop = tvk::test::SmallDesktopPreset("gl", 64, 48);
    GameCorePC* core = nullptr;
};

TEST_F(GameCoreTest, StartUpAndShutdownInOrder)
{
    Start("-windowed");
    EXPECT_EQ(g_game_core, core);
    // Constructors.
    EXPECT_TRUE(InOrder(Lines("start-up: "),
                        {"system clock", "sine tables", "CRC-32 table", "script manager", "script global \"game\"",
                         "physics world", "game-state manager",
                         "state \"Boot\"", "state \"VideoPlayback\"", "state \"Startup\"", "state \"MainMenu\"",
                         "state \"LoadMap\"", "state \"GameSPBase\"", "language", "stream manager",
                         "resource manager", "world resource loader", "load counters", "global script state",
                         "debug texts", "noise system", "object factory", "console", "stream-capture reader", "window", "renderer",
                         "input interface", "profiler", "post-initialisation task", "globals script", "game states", "map list", "game parameters",
                         "named streams", "loose file list"}))
        << ::testing::PrintToString(Lines("start-up: "));
    ASSERT_NE(g_sin_table_256, nullptr);
    EXPECT_FLOAT_EQ(g_cos_table_256[0], 1.0f);
    EXPECT_NE(luaScriptManager::getInstance(), nullptr);
    EXPECT_NE(NoiseSystem::GetExisting(), nullptr);
    EXPECT_EQ(rules.player_data_inits, 1);
    EXPECT_TRUE(render.windowed);
    EXPECT_EQ(render.width, GameCorePC::kDefaultWidth);
    EXPECT_EQ(render.refresh_rate, GameCorePC::kDefaultRefreshRate);
    EXPECT_EQ(GameParams::DEAD_BODY_MAX_COUNT, 7);
    // The globals script ran in the shared script globals.
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    lua_getglobal(L, "GlobalsLoaded");
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 1);
    EXPECT_EQ(core->GetFlags(), GameCore::STATS_ENABLED | GameCore::MAP_CHANGE_ALLOWED | GameCore::CHEATS_ENABLED);

    // Post-initialisation ran on its own thread while the main (render) thread ran the queue.
    EXPECT_NE(rules.post_init_thread, std::this_thread::get_id());
    EXPECT_EQ(render.render_thread, std::this_thread::get_id());
    EXPECT_GE(rules.queue_runs_during_post_init, 3);
    EXPECT_EQ(render.queue_runs_off_render_thread.load(), 0);
    EXPECT_TRUE(core->IsInitialized());
    EXPECT_FALSE(GameCore::IsRunningPostInit());

    // The first request is "Boot", carried out by the first frame.
    GameStateManager* gsm = GameStateManager::GetInstance();
    ASSERT_NE(gsm->GetWaitingState(), nullptr);
    EXPECT_STREQ(gsm->GetWaitingState()->GetName(), "Boot");

    // The clock: 0.05 s on the first frame, never more than 0.25 s.
    tvk::platform::SetManualTick(50000);
    core->GameCore::MainLoop();
    EXPECT_STREQ(gsm->GetActiveState()->GetName(), "Boot");
    tvk::platform::AdvanceManualTick(10000);
    core->GameCore::MainLoop();
    tvk::platform::AdvanceManualTick(20);
    core->GameCore::MainLoop();
    EXPECT_EQ(rules.steps, (std::vector<float>{0.05f, 0.25f, 0.02f}));

    // The frame loop runs to its frame limit, drawing each frame.
    tvk::platform::SetMaxFrames(3);
    EXPECT_EQ(core->MainLoop(), 0);
    EXPECT_EQ(render.frames_ended, 3);

    // A sound loaded for the whole run, as the GUI loads its menu sounds: the core deletes it; so
    // too an expression set read while no level was loaded.
    new Sound(Sound::LIFETIME_GLOBAL);
    roots.data().write("actors/faces.def", std::string("#smile\n{\nfe_name = smile\nref_name = face\nmt_name = m\n}\n"));
    ASSERT_NE(FacialExpressionSet::Load("actors/faces.def"), nullptr);
    delete core;
    core = nullptr;
    EXPECT_EQ(g_game_core, nullptr);
    EXPECT_EQ(GameStateManager::GetInstance(), nullptr);
    EXPECT_EQ(NoiseSystem::GetExisting(), nullptr);
    EXPECT_EQ(g_sin_table_256, nullptr);
    EXPECT_TRUE(Sound::GetGlobalSounds().IsEmpty());
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 0);
    EXPECT_TRUE(InOrder(Lines("shutdown: "), {"renderer", "window", "console", "stream-capture reader", "noise system", "game parameters", "resources",
                                              "global script state", "global sounds", "stream manager", "resource manager",
                                              "physics world", "script global \"game\"", "game-state manager",
                                              "debug texts", "profiler", "sine tables",
                                              "script manager", "object factory", "system clock"}))
        << ::testing::PrintToString(Lines("shutdown: "));
}

TEST_F(GameCoreTest, AScriptsMetatableOnTheGlobalTableNeverRunsWhileTheCoreTakesItsGlobalsDown)
{
    Start("-windowed");
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    const std::vector<const char*> globals = {"game", "gsm", "sound", "noise_system"};
    for (const char* name : globals) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA) << name << " is published";
        lua_pop(L, 1);
    }
    int touched = 0;
    tvk::test::HideGlobalsBehindRaisingMetatable(L, globals, &touched);
    delete core;
    core = nullptr;
    EXPECT_EQ(touched, 0);
    EXPECT_FALSE(log.contains("unprotected")) << "the engine carried on after the script's error";
}

TEST_F(GameCoreTest, TheCoresScriptStateIsBoundedInMemory)
{
    setenv("TVK_SCRIPT_MEMORY", "32", 1);
    Start("-windowed");
    unsetenv("TVK_SCRIPT_MEMORY");
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    const char* fill = "local t = {} local i = 0 while true do i = i + 1 t[i] = string.rep(tostring(i), 200000) end";
    ASSERT_EQ(luaL_loadstring(L, fill), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(luaL_dostring(L, "return 1 + 1"), 0) << "the state goes on";
    lua_pop(L, 1);
}

TEST_F(GameCoreTest, NoEngineLookupIsWithinAScriptsReach)
{
    // Everything a script can reach from its globals without the debug library (tables, their
    // keys, metatables, the environments of functions) holds no light userdata: no engine pointer
    // is there for a script to read or to swap. Scripts see a light userdata as a "userdata"
    // without a metatable; every userdata of the engine's classes has one.
    Start("-windowed");
    const char* walk =
        "local seen, found = {}, {}\n"
        "local function walk(v, path)\n"
        "  local t = type(v)\n"
        "  if t == 'userdata' and getmetatable(v) == nil then found[#found + 1] = path return end\n"
        "  if (t ~= 'table' and t ~= 'userdata' and t ~= 'function') or seen[v] then return end\n"
        "  seen[v] = true\n"
        "  if t == 'table' then\n"
        "    for k, x in pairs(v) do walk(k, path .. '[key]') walk(x, path .. '.' .. tostring(k)) end\n"
        "  end\n"
        "  if t == 'function' then walk(getfenv(v), path .. '<env>') end\n"
        "  walk(getmetatable(v), path .. '<metatable>')\n"
        "end\n"
        "walk(_G, '_G') walk(getmetatable(''), 'string<metatable>')\n"
        "local count = 0 for _ in pairs(seen) do count = count + 1 end\n"
        "return count, table.concat(found, ' ')";
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    // The walk finds a pointer planted behind a metatable.
    ASSERT_EQ(luaL_dostring(L, "planted = setmetatable({}, {__index = {}})"), 0);
    ASSERT_EQ(luaL_dostring(L, "return getmetatable(planted).__index"), 0);
    lua_pushlightuserdata(L, core);
    lua_rawseti(L, -2, 1);
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, walk), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "_G.planted<metatable>.__index.1");
    lua_settop(L, 0);

    ASSERT_EQ(luaL_dostring(L, "planted = nil"), 0);
    ASSERT_EQ(luaL_dostring(L, walk), 0) << lua_tostring(L, -1);
    EXPECT_GT(lua_tointeger(L, -2), 100) << "the engine's classes and globals were walked";
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_settop(L, 0);
}

TEST_F(GameCoreTest, AMapOnTheCommandLineStartsTheLoadRoad)
{
    Start("maps\\range01.qew -windowed");
    GameStateManager* gsm = GameStateManager::GetInstance();
    ASSERT_NE(gsm->GetWaitingState(), nullptr);
    EXPECT_STREQ(gsm->GetWaitingState()->GetName(), "Startup");
    auto* startup = static_cast<gsStartup*>(gsm->GetState("Startup"));
    EXPECT_TRUE(startup->GetSkipMainMenu());
    EXPECT_STREQ(core->GetInitData().map_file, "maps\\range01.qew");
    auto* load_map = static_cast<gsLoadMap*>(gsm->GetState("LoadMap"));
    EXPECT_EQ(load_map->GetMapFile(), "maps\\range01.qew");
    ASSERT_NE(gsm->GetNextState(), nullptr);
    EXPECT_STREQ(gsm->GetNextState()->GetName(), "GameSPBase");
}

TEST_F(GameCoreTest, AMapPathWithoutTheLevelExtensionIsIgnored)
{
    Start("maps\\range01.txt -windowed");
    GameStateManager* gsm = GameStateManager::GetInstance();
    ASSERT_NE(gsm->GetWaitingState(), nullptr);
    EXPECT_STREQ(gsm->GetWaitingState()->GetName(), "Boot");
    EXPECT_EQ(gsm->GetNextState(), nullptr);
    EXPECT_TRUE(static_cast<gsLoadMap*>(gsm->GetState("LoadMap"))->GetMapFile().empty());
}

TEST_F(GameCoreTest, AStartupStatePushedDuringPostInitIsNotReplacedByBoot)
{
    rules.push_startup = true;
    Start("-windowed");
    GameStateManager* gsm = GameStateManager::GetInstance();
    EXPECT_STREQ(gsm->GetActiveState()->GetName(), "Startup");
    EXPECT_EQ(gsm->GetWaitingState(), nullptr);
}

// A load still running when the game quits: its work sleeps, then looks at the file layer's
// stream-capture reader, which the core's shutdown takes away.
std::atomic<int> g_quit_load_saw_reader{-1};
std::atomic<bool> g_quit_load_finalized{false};

void SlowLoadWork(rmAsyncJob*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_quit_load_saw_reader = FileIO::GetDataStreamer() != nullptr ? 1 : 0;
}
void SlowLoadFinalize(rmAsyncJob*) { g_quit_load_finalized = true; }

TEST_F(GameCoreTest, AGameThatQuitsMidLoadFinishesItsLoadsBeforeTheFileLayerGoes)
{
    Start("-windowed");
    tvk::platform::SetMaxFrames(2);
    EXPECT_EQ(core->MainLoop(), 0);
    ResourceLoader* loader = ResourceLoader::getInstance();
    ASSERT_NE(loader, nullptr);
    const uint32_t group = loader->createLoadGroup(ResourceLoader::INVALID_GROUP_ID, ResourceLoader::INVALID_GROUP_ID, true);
    rmAsyncJob* job = loader->allocateJob();
    job->Init(nullptr, &SlowLoadWork, &SlowLoadFinalize, nullptr, group, rmAsyncJob::ORDER_LAST, 0);
    ASSERT_TRUE(loader->loadJobPush(job));
    loader->advanceTime(0.0f);  // hands it to the I/O thread, where it is still sleeping as the game quits
    delete core;
    core = nullptr;
    EXPECT_EQ(g_quit_load_saw_reader.load(), 1) << "the load ran to its end with the file layer in place";
    EXPECT_TRUE(g_quit_load_finalized.load());
    EXPECT_TRUE(InOrder(Lines("shutdown: "), {"resource loads", "renderer", "stream-capture reader"}))
        << ::testing::PrintToString(Lines("shutdown: "));
}

TEST_F(GameCoreTest, ARendererThatCannotStartFailsInitialize)
{
    render.init_answer = false;
    core = new GameCorePC();
    GameCorePC::InitData data;
    data.command_line = "-windowed";
    EXPECT_FALSE(core->Initialize(&data));
    EXPECT_FALSE(core->Initialize(nullptr));
}

TEST_F(GameCoreTest, QuitDuringAFrameEndsTheLoopAfterThatFrame)
{
    Start("-windowed");
    rules.quit_on_advance = true;
    EXPECT_EQ(core->MainLoop(), 0);
    // That frame was still drawn.
    EXPECT_EQ(render.frames_ended, 1);
}

TEST_F(GameCoreTest, AFrameThatCannotBeginStillAdvancesTheLogic)
{
    Start("-windowed");
    render.begin_answer = false;
    tvk::platform::SetMaxFrames(3);
    EXPECT_EQ(core->MainLoop(), 0);
    EXPECT_EQ(render.frames_ended, 0);
    EXPECT_EQ(rules.steps.size(), 3u);
    EXPECT_STREQ(GameStateManager::GetInstance()->GetActiveState()->GetName(), "Boot");
}

TEST_F(GameCoreTest, TheLoadingIconIsOneWhiteQuadOnBlack)
{
    Start("-windowed");
    TEXTURE_STRUCT* icon = reinterpret_cast<TEXTURE_STRUCT*>(&render);  // only passed through
    core->renderLoadingIcon(nullptr, icon);
    EXPECT_EQ(render.frames_ended, 1);
    ASSERT_EQ(render.quads.size(), 1u);
    EXPECT_EQ(render.quads[0].corners, (std::vector<float>{80, 50, 144, 50, 144, 114, 80, 114}));
    EXPECT_EQ(render.quads[0].texture, icon);
    const COLOR& c = render.quads[0].color;
    EXPECT_TRUE(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f);
    // No frame, no icon.
    render.begin_answer = false;
    core->renderLoadingIcon(nullptr, icon);
    EXPECT_EQ(render.quads.size(), 1u);
    EXPECT_EQ(render.frames_ended, 1);
}

TEST_F(GameCoreTest, InterruptAndTerminateQuitTheLoop)
{
    Start("-windowed");
    for (int signal : {SIGINT, SIGTERM}) {
        tvk::platform::ClearQuitSignal();
        render.frames_ended = 0;
        rules.signal_on_advance = signal;
        EXPECT_EQ(core->MainLoop(), 0);
        EXPECT_EQ(render.frames_ended, 1);
    }
    tvk::platform::ClearQuitSignal();
}

TEST_F(GameCoreTest, EachFrameDrawsTheDebugOutputAndTimesItsSections)
{
    Start("-windowed");
    // The debug modules draw through the renderer's debug-draw seam; the recorder stands in for it.
    tvk::test::DebugDrawRecorder debug_draw;
    // Scripts reach the debug texts through their global while the core lives.
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    lua_getglobal(L, "debugtext");
    EXPECT_FALSE(lua_isnil(L, -1));
    lua_pop(L, 1);

    DBGEnable(true);
    DebugTexts::Add("frame %d", 1);
    DBGLine(VECTOR3(0, 0, 0), VECTOR3(1, 0, 0), 0xFFFF0000u, 0xFFFF0000u, 0.5f, 0);
    tvk::platform::SetMaxFrames(1);
    ASSERT_EQ(core->MainLoop(), 0);
    bool drawn = false;
    for (const auto& text : debug_draw.texts) drawn |= text.text == "frame 1";
    EXPECT_TRUE(drawn) << "the frame's debug texts are flushed while it is drawn";
    ASSERT_EQ(debug_draw.lines.size(), 1u);
    EXPECT_EQ(debug_draw.lines[0].renderer, g_renderer);
    EXPECT_EQ(debug_draw.lines[0].count, 1u);
    // The loop frees the debug lines when it ends.
    EXPECT_EQ(tvk::DebugLineCount(), 0);
    // The main loop's and the drawing's sections of the 1 x 32 grid.
    tvk::ProfilerCell cell{};
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 0, cell));
    EXPECT_STREQ(cell.name, "MainLoop");
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 1, cell));
    EXPECT_STREQ(cell.name, "Render");
    EXPECT_EQ(cell.runs, 1);
    EXPECT_EQ(cell.state, 0) << "closed after the frame was presented";
    EXPECT_FALSE(tvk::ProfilerGetCell(0, 32, cell));
}

TEST_F(GameCoreTest, AFrameOfAPlayedLevelOpensTheSectionsOfTheProfilersTable)
{
    Start("-windowed");
    World* world = new World(true);
    world->Initialize(nullptr, 42);
    GameStateManager::GetInstance()->ChangeState("GameSPBase", true);
    core->RunFrame();
    ASSERT_EQ(world->GetFrameCount(), 1u) << "the frame advanced the world";
    // The sections as the frame left them (the next frame's report clears them): each of the
    // table's columns with its indent and name; column 8 opened as "Physics" and again around the
    // particles, under its first name.
    struct Section {
        uint32_t column, indent;
        const char* name;
        int32_t runs;
    };
    const Section table[] = {{1, 1, "Render", 1}, {5, 1, "AI", 1},       {6, 1, "ObjAdv", 1},
                             {8, 1, "Physics", 2}, {9, 1, "Particles", 1}};
    for (const Section& section : table) {
        tvk::ProfilerCell cell{};
        ASSERT_TRUE(tvk::ProfilerGetCell(0, section.column, cell));
        ASSERT_NE(cell.name, nullptr) << "column " << section.column << " was never opened";
        EXPECT_STREQ(cell.name, section.name);
        EXPECT_EQ(cell.indent, section.indent) << section.name;
        EXPECT_EQ(cell.runs, section.runs) << section.name;
        EXPECT_EQ(cell.state, 0) << section.name << " was closed";
    }
    tvk::ProfilerCell main_loop{};
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 0, main_loop));
    EXPECT_STREQ(main_loop.name, "MainLoop");
    EXPECT_EQ(main_loop.indent, 0);
    EXPECT_EQ(main_loop.state, 1) << "open from the top of one frame to the top of the next";
    // The world is the core's to delete.
}

TEST_F(GameCoreTest, EachFrameStartsWithNoRenderObjectsCounted)
{
    Start("-windowed");
    // What the last frame's world render counted; a frame that renders no world counts none.
    World::s_last_ro_count = 12;
    core->RunFrame();
    EXPECT_EQ(World::GetLastRenderableObjectsCount(), 0);
}

TEST_F(GameCoreTest, DebugLinesAgeWithTheWorldClockOnlyWhileAWorldExists)
{
    Start("-windowed");
    tvk::test::DebugDrawRecorder debug_draw;
    DBGEnable(true);
    DBGLine(VECTOR3(0, 0, 0), VECTOR3(0, 1, 0), 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5f, 0);
    core->RunFrame();
    ASSERT_EQ(tvk::DebugLineCount(), 1);
    EXPECT_FLOAT_EQ(tvk::DebugLineRemaining(0), 0.5f) << "no world: the lines do not age";
    World* world = new World(true);
    ASSERT_EQ(g_world, world);
    world->SetTimeScale(2.0f);
    world->SetTimeDelta(0.1f);
    core->RunFrame();
    ASSERT_EQ(tvk::DebugLineCount(), 1);
    EXPECT_NEAR(tvk::DebugLineRemaining(0), 0.5f - 0.1f * 2.0f, 1e-6f) << "the step times the scale";
    render.begin_answer = false;
    core->RunFrame();
    EXPECT_NEAR(tvk::DebugLineRemaining(0), 0.3f, 1e-6f) << "a frame that is not drawn does not age them";
    // The world goes with the core.
}

TEST_F(GameCoreTest, ScreenShotsAndTheSettingsAreReachedFromTheCore)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheRealRenderer());
    tvk::platform::SetMaxFrames(1);
    ASSERT_EQ(core->MainLoop(), 0);
    core->MakeScreenShot(false);
    core->MakeScreenShot(true);
    for (const char* name : {"SShots/sshot00000.tga", "SShots/sshot00001.tga"})
        EXPECT_TRUE(std::filesystem::exists(roots.user().path() / name)) << name;
    EXPECT_TRUE(log.contains("MakeScreenShot: SShots\\sshot00001.tga"));
    EXPECT_FALSE(log.contains("MakeScreenShot: SShots\\sshot00000.tga")) << "no report asked for";
    TGAClass shot;
    ASSERT_EQ(shot.LoadImageA("SShots\\sshot00000.tga"), TGAClass::TGA_OK);
    EXPECT_EQ(shot.GetHeader().width, 64);
    EXPECT_EQ(shot.GetHeader().height, 48);
    EXPECT_EQ(shot.GetHeader().bitsPerPixel, 24);
    // The frame was cleared to black before anything was drawn over it.
    EXPECT_EQ(shot.GetData()[0] | shot.GetData()[1] | shot.GetData()[2], 0);
    // A shot that cannot be written (a file stands where its folder would be) is told even without
    // a report.
    std::filesystem::remove_all(roots.user().path() / "SShots");
    roots.user().write("SShots", "x");
    tvk::ResetScreenShotCounters();
    core->MakeScreenShot(false);
    EXPECT_TRUE(log.contains("MakeScreenShot: SShots\\sshot00000.tga could not be written"));
    std::filesystem::remove(roots.user().path() / "SShots");
    // Without a camera in the world there is nothing to take a cube map from.
    core->MakeCubemap(true);
    EXPECT_FALSE(std::filesystem::exists(roots.user().path() / "SShots/cubemap00000.tga"));

    // "save_config" and SaveConfig write the active profile's settings.
    const std::filesystem::path settings = roots.user().path() / "Profiles/Profile00/settings.dat";
    std::filesystem::remove(settings);
    core->SaveConfig();
    EXPECT_TRUE(std::filesystem::exists(settings));
    std::filesystem::remove(settings);
    EXPECT_TRUE(core->SetAttribute("save_config", ""));
    EXPECT_TRUE(std::filesystem::exists(settings));
}

TEST_F(GameCoreTest, AScheduledScreenShotLeavesTheWorldAloneWhileTheLoadingTaskSetsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheRealRenderer());
    // A map-loading task held just after it cleared the world, and a shot scheduled for that frame.
    LoaderHold hold;
    rules.hold_load = &hold;
    auto loader = std::make_unique<GameLoaderTask>();
    loader->SetMap("maps\\missing.qew", "", 0);
    EXPECT_TRUE(loader->Run(GameLoaderTask::STACK_SIZE, nullptr));
    loader->KickEvent();
    EXPECT_TRUE(hold.AwaitArrival()) << "the loader never reached the load's voice-over";
    setenv("TVK_SCREENSHOT_AT", "1", 1);
    tvk::platform::SetMaxFrames(1);
    EXPECT_EQ(core->MainLoop(), 0);
    hold.Release();
    loader.reset();
    rules.hold_load = nullptr;
    EXPECT_TRUE(log.contains("screenshot: SShots\\sshot00000.tga after frame 1, world time 0.000"))
        << ::testing::PrintToString(Lines("screenshot: "));
    EXPECT_TRUE(std::filesystem::exists(roots.user().path() / "SShots/sshot00000.tga"));

    // Once the task is gone, the shot reads the time of the world the task left.
    ASSERT_NE(g_world, nullptr);
    g_world->SetTimeValue(2.5f);
    EXPECT_EQ(core->MainLoop(), 0);
    EXPECT_TRUE(log.contains("screenshot: SShots\\sshot00001.tga after frame 1, world time 2.500"))
        << ::testing::PrintToString(Lines("screenshot: "));
}

}  // namespace

TEST_F(GameCoreTest, AWorldTimeLimitEndsTheRunOnceTheWorldReachedItAndTheShotsWereTaken)
{
    Start("-windowed");
    World* world = new World(true);
    ASSERT_EQ(g_world, world);
    tvk::platform::SetMaxFrames(5);
    const auto frames_run = [&](double world_time) {
        world->SetTimeValue(float(world_time));
        rules.steps.clear();
        EXPECT_EQ(core->MainLoop(), 0);
        return rules.steps.size();
    };

    setenv("TVK_MAX_WORLD_TIME", "8", 1);
    EXPECT_EQ(frames_run(7.5), 5u) << "short of the limit: the frame cap ends the run";
    EXPECT_EQ(frames_run(8.0), 1u);
    EXPECT_TRUE(log.contains("frame loop: world time 8.000 reached its limit of 8.000"));
    setenv("TVK_SCREENSHOT_AT", "3", 1);
    EXPECT_EQ(frames_run(9.0), 3u) << "a scheduled shot is taken before the limit ends the run";
    unsetenv("TVK_SCREENSHOT_AT");
    // A limit that does not parse as a positive number of seconds is no limit.
    for (const char* refused : {"0", "-8", "+8", "8s", "inf", "nan", "", "x"}) {
        setenv("TVK_MAX_WORLD_TIME", refused, 1);
        EXPECT_EQ(frames_run(100.0), 5u) << '"' << refused << '"';
        if (*refused) {
            EXPECT_TRUE(log.contains("frame loop: TVK_MAX_WORLD_TIME \"" + std::string(refused) + "\" refused"))
                << refused;
        }
    }
    unsetenv("TVK_MAX_WORLD_TIME");
    EXPECT_EQ(frames_run(100.0), 5u);
}
