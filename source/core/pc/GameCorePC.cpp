#include "core/pc/GameCorePC.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <thread>

#include "core/Console.h"
#include "core/CoreSeams.h"
#include "core/GameDependentIface.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/gsBaseGameState.h"
#include "core/Achievements.h"
#include "core/PlayerData.h"
#include "platform/InputInterface.h"
#include "core/pc/ProfileManagerPC.h"
#include "core/Profile.h"
#include "core/WorldTasks.h"
#include "core/pc/SavedGameFSPC.h"
#include "core/pc/MovieRecorder.h"
#include "core/pc/ObjectCreatorPC.h"
#include "core/pc/RendererLinks.h"
#include "files/DataStreamerPC.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/pc/FileIO.h"
#include "foundation/BuildSwitches.h"
#include "foundation/DebugLines.h"
#include "base/Log.h"
#include "foundation/Profiler.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "net/DWMatchmaking.h"
#include "net/LogSubscriber.h"
#include "platform/RunControl.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/ScreenShots.h"
#include "scene/Camera.h"
#include "scene/CameraCubemap.h"
#include "sound/pc/SoundDevicePC.h"
#include "world/World.h"

namespace {

constexpr int32_t kEscapeKey = 2;  // "Escape" in the key-name table
// The settings applied after post-initialisation: the control and general sets.
constexpr uint32_t kAppliedSettings = 24;
constexpr int kResolutionTextSize = 256;
constexpr uint32_t kSoundSampleRate = 22050;
// The main loop's timing grid: one row of 32 sections.
constexpr uint32_t kProfilerRows = 1;
constexpr uint32_t kProfilerColumns = 32;
// How often post-initialisation looks whether the network start-up has ended.
constexpr int kNetworkWaitMs = 5;

void StartProfiler()
{
    Profiler::Enable();
    Profiler::Init(kProfilerRows, kProfilerColumns);
}

}  // namespace

GameCorePC* GameCorePC::NewGameCorePC() { return new (std::nothrow) GameCorePC(); }

void GameCorePC::DeleteGameCorePC(GameCorePC* core) { delete core; }

GameCorePC::GameCorePC()
{
    m_init_data = InitData();
    g_game_core = this;
    Step("renderer");
    Renderer* renderer = new Renderer();
    tvk::InstallLink<tvk::RenderSeam>(m_renderer_frame, *renderer);
    tvk::InstallLink<tvk::RenderHostSeam>(m_renderer_host);
    tvk::InstallLink<tvk::ImmediateDrawSeam>(m_renderer_draw, *renderer);
    Step("object creator");
    g_object_creator = new ObjectCreatorPC();
    Step("console");
    Console::Create();
    m_flags |= STATS_ENABLED;
    if (g_is_editor_version) {
        DetectCurrentLanguage();
        LoadTextDatabase("TextLib", m_current_language);
    }
    m_game_platform = GP_PC;
    Skip("state \"EditorGamePlay\"");
    Step("saved-game file system");
    m_saved_game_fs = new SavedGameFSPC();
    m_saved_game_fs->Initialize();
    Step("achievements");
    s_achievements = new AchievementsPC();
    Step("stream-capture reader");
    m_data_streamer = new DataStreamerPC();
    FileIO::SetDataStreamer(m_data_streamer);
    Skip("online profile manager");
}

GameCorePC::~GameCorePC()
{
    // A checkpoint's writer or load task works through the file layer and the saved-game list,
    // which go below: it ends before anything else does.
    if (GameStateManager* states = GameStateManager::GetInstance()) {
        if (auto* play = dynamic_cast<gsGamePlay_SPBase*>(states->GetState("GameSPBase"))) {
            StepDown("checkpoint tasks");
            play->FinishCheckpointTasks();
        }
    }
    // A game that quits mid-load finishes the loads under way first: the resource loader's I/O
    // thread opens files through the stream-capture reader, and their finalize steps reach the
    // renderer and the GUI, all of which go below.
    if (ResourceLoader* loader = ResourceLoader::getInstance()) {
        StepDown("resource loads");
        loader->waitForCompleteAllJobs();
    }
    if (m_owns_matchmaking) {
        StepDown("matchmaking");
        delete g_matchmaking;
        g_matchmaking = nullptr;
    }
    if (m_movie_recorder) {
        StepDown("movie recorder");
        m_movie_recorder->Shutdown();
        m_movie_recorder.reset();
    }
    // The GUI's fonts give their textures back to the renderer before it goes.
    if (g_gui) {
        StepDown("GUI");
        Gui::Release();
    }
    // The renderer goes before the window: its device lives on the window's drawing context.
    tvk::RemoveLink<tvk::ImmediateDrawSeam>(m_renderer_draw);
    if (g_renderer) {
        StepDown("renderer");
        delete g_renderer;
    }
    if (m_window) {
        StepDown("window");
        tvk::platform::DestroyGameWindow(m_window);
        m_window = nullptr;
        m_render_window = nullptr;
    }
    StepDown("console");
    Console::Destroy();
    StepDown("stream-capture reader");
    if (FileIO::GetDataStreamer() == m_data_streamer) FileIO::SetDataStreamer(nullptr);
    delete m_data_streamer;
    m_data_streamer = nullptr;
    tvk::RemoveLink<tvk::RenderSeam>(m_renderer_frame);
    tvk::RemoveLink<tvk::RenderHostSeam>(m_renderer_host);
}

Console* GameCorePC::GetConsole() { return Console::GetInstance(); }

void GameCorePC::GameVersion() { Console::PrintFmt("Game Version: %s", ""); }

void GameCorePC::ReadResolutionSetting(int32_t& width, int32_t& height, int32_t& refresh_rate)
{
    PlayerData* players = PlayerData::GetInstance();
    char text[kResolutionTextSize] = {};
    if (!players || !players->GetSettingsParameter(0, "resolution", text, kResolutionTextSize - 1)) return;
    // A malformed setting leaves the fields it does not give as they were.
    std::sscanf(text, "%dx%dx%dx", &width, &height, &refresh_rate);
}

bool GameCorePC::Initialize(void* init_data)
{
    GameCore::Initialize(init_data);
    if (!init_data) {
        LOG("start-up: no start-up block");
        return false;
    }
    m_init_data = *static_cast<const InitData*>(init_data);
    Step("profile manager");
    m_profile_manager = new ProfileManagerPC();
    m_profile_manager->Initialize();
    int32_t width = kDefaultWidth;
    int32_t height = kDefaultHeight;
    int32_t refresh_rate = kDefaultRefreshRate;
    ReadResolutionSetting(width, height, refresh_rate);
    ParseCommandLine(&m_init_data);
    if (m_init_data.width && m_init_data.height) {
        width = m_init_data.width;
        height = m_init_data.height;
    }
    if (m_init_data.refresh_rate) refresh_rate = m_init_data.refresh_rate;

    Step("window");
    if (!CreateGameWindow(width, height)) {
        LOG("start-up: the window could not be created");
        return false;
    }
    tvk::platform::ShowGameWindow(m_window, true);
    tvk::platform::ShowCursor(false);
    Step("renderer");
    tvk::RenderSeam* render = tvk::RenderSeam::Installed();
    if (!render || !render->Init(m_window, !m_init_data.fullscreen, width, height, refresh_rate)) {
        LOG("start-up: the renderer could not be initialised");
        return false;
    }
    StartSoundDevice();
    if (tvk::SoundControlSeam* sound = tvk::SoundControlSeam::Installed()) {
        sound->SetGlobalMusicVolume(1.0f);
        sound->SetGlobalSoundVolume(1.0f);
    }
    Step("input interface");
    CreateInputInterface(true);
    Step("matchmaking");
    // The PC lobby takes this base's place when it exists.
    if (!g_matchmaking) {
        g_matchmaking = new DWMatchmaking();
        m_owns_matchmaking = true;
    }
    if (Console* console = GetConsole()) {
        Step("console script");
        console->Autoexec(Console::AUTOEXEC_FILE);
    }
    Step("profiler");
    StartProfiler();
    if (g_is_editor_version) s_show_stats = true;
    return true;
}

void GameCorePC::PostInit()
{
    const bool map_given = m_init_data.map_file[0] && std::strstr(m_init_data.map_file, ".qew");
    if (map_given) {
        Gui::SkipLegalScreen();
    }
    GameCore::PostInit();
    // The network start-up task ends in "running" or "failed"; its time-out bounds the wait.
    while (g_log_subscriber && g_log_subscriber->GetInitStatus() == LogSubscriber::STATE_STARTING)
        std::this_thread::sleep_for(std::chrono::milliseconds(kNetworkWaitMs));
    if (PlayerData* players = PlayerData::GetInstance()) players->ApplySettings(0, kAppliedSettings);
    m_initialized = true;
    // "-server" and "-client" ask for debug sessions, which this system never creates.
    GameStateManager* gsm = GameStateManager::GetInstance();
    if (!gsm) return;
    if (map_given) {
        LOG("start-up: map \"%s\" from the command line", m_init_data.map_file);
        if (gsBaseGameState* startup = gsm->GetState("Startup")) startup->SetParameter("SKIP_MAIN_MENU", "1");
        if (gsBaseGameState* load_map = gsm->GetState("LoadMap")) load_map->SetParameter("MAP_FILE", m_init_data.map_file);
        gsm->PrepareNextState("GameSPBase");
        gsm->ChangeState("Startup", false);
        return;
    }
    gsBaseGameState* top = gsm->GetActiveState();
    if (!top || std::strcmp(top->GetName(), "Startup") != 0) gsm->ChangeState("Boot", false);
}

int GameCorePC::MainLoop()
{
    m_flags &= ~QUIT_GAME;
    tvk::platform::InstallQuitSignals();
    const uint32_t max_frames = tvk::platform::MaxFrames();
    const std::vector<uint32_t> shots = tvk::platform::ScreenshotFrames();
    // A schedule that does not parse is refused whole: say so, or the missing files look like a fault.
    if (const char* asked = std::getenv("TVK_SCREENSHOT_AT"); asked && *asked && shots.empty())
        LOG("screenshot: TVK_SCREENSHOT_AT \"%s\" refused: frame numbers from 1, joined by ','", asked);
    const bool shots_wait = tvk::platform::ScreenshotsWaitUntilDrawn();
    const double max_world_time = tvk::platform::MaxWorldTime();
    if (const char* asked = std::getenv("TVK_MAX_WORLD_TIME"); asked && *asked && max_world_time <= 0.0)
        LOG("frame loop: TVK_MAX_WORLD_TIME \"%s\" refused: a positive number of seconds", asked);
    size_t next_shot = 0;
    uint32_t frames = 0;
    uint32_t drawn_frames = 0;
    LOG("frame loop: started%s", max_frames ? " (frame limit set)" : "");
    for (;;) {
        RunFrame();
        ++frames;
        if (shots_wait && next_shot < shots.size()) drawn_frames = LevelDrawnThisFrame() ? drawn_frames + 1 : 0;
        // A shot that waits is taken on the first frame at or after its own on which the level has
        // been drawn, one shot a frame; the log names the frame it was taken after.
        if (next_shot < shots.size() && shots[next_shot] <= frames && (!shots_wait || drawn_frames >= kDrawnFrames)) {
            ++next_shot;
            TakeScheduledScreenShot(frames);
        }
        if (max_frames && frames >= max_frames) QuitGameSignal();
        if (max_world_time > 0.0 && next_shot == shots.size() && !(m_flags & QUIT_GAME)) {
            const double time = SettledWorldTime();
            if (time >= max_world_time) {
                LOG("frame loop: world time %.3f reached its limit of %.3f", time, max_world_time);
                QuitGameSignal();
            }
        }
        if (tvk::platform::QuitSignalled()) QuitGameSignal();
        if (m_flags & QUIT_GAME) break;
        // The editor build also ends while Escape is held.
        if (g_is_editor_version && m_input_interface && m_input_interface->IsKeyPressed(0, kEscapeKey)) break;
    }
    LOG("frame loop: ended after %u frames", frames);
    // Shots still due when the run ends (a load that outlasted them, a frame limit before them)
    // would otherwise just be missing files.
    if (next_shot < shots.size())
        LOG("screenshot: %zu of %zu scheduled shots not taken (the next one was due after frame %u%s)",
            shots.size() - next_shot, shots.size(), shots[next_shot], shots_wait ? ", waiting for a drawn level" : "");
    FileObject::SetGameMode(false);
    DBGLineClear();
    return 0;
}

bool GameCorePC::LevelDrawnThisFrame()
{
    // The loading and destruction tasks set `g_world`: it is read once neither runs.
    if (GameLoaderTask::IsLoading() || WorldDestructionTask::IsDestructing() || !g_world || g_world->GetFrameCount() == 0)
        return false;
    const ResourceLoader* loader = ResourceLoader::getInstance();
    if (loader && (loader->getInFlightCount() != 0 || loader->getLoadingGroupCount() != 0)) return false;
    return !g_renderer || g_renderer->GetCommandsInUse() == 0;
}

double GameCorePC::SettledWorldTime()
{
    // The loading and destruction tasks set `g_world`: it is read (time 0 otherwise) only once
    // neither runs, asked first, so that a task's write comes before the read.
    const bool world_settled = !GameLoaderTask::IsLoading() && !WorldDestructionTask::IsDestructing();
    return world_settled && g_world ? double(g_world->GetClock().GetTimeValue()) : 0.0;
}

void GameCorePC::TakeScheduledScreenShot(uint32_t frame)
{
    baseString name;
    const bool written = g_renderer && tvk::MakeScreenShotFile(*g_renderer, false, &name);
    const double time = SettledWorldTime();
    LOG("screenshot: %s after frame %u, world time %.3f%s", written ? name.c_str() : "(none)", frame, time,
        written ? "" : " (not written)");
}

void GameCorePC::RunFrame()
{
    GameCore::MainLoop();
    if (g_matchmaking) g_matchmaking->AdvanceTime(GetSystemTimeDelta());
    RenderFrame();
    tvk::platform::PumpMessages();
}

void GameCorePC::RenderFrame()
{
    tvk::RenderSeam* render = tvk::RenderSeam::Installed();
    if (!render || !render->BeginRendering(m_window)) return;
    tvk::BeginSection(tvk::profiler_sections::kRender);
    if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->Render();
    ProcessDebugEvents();
    DBGLineRender(g_renderer);
    Profiler::DrawFrameStats();
    if (Console* console = GetConsole()) console->Draw();
    render->EndRendering(m_window);
    tvk::EndSection(tvk::profiler_sections::kRender);
    // Debug lines age with the world's clock, so they stand still while it is paused or slowed.
    // While a task builds or deletes a world the current one is not this thread's to read.
    if (!GameLoaderTask::IsLoading() && !WorldDestructionTask::IsDestructing() && g_world)
        DBGLineUpdate(g_world->GetClock().GetTimeDelta() * g_world->GetClock().GetTimeScale());
}

// ---- Screenshots, cube maps and the settings.

void GameCorePC::MakeScreenShot(bool report)
{
    if (g_renderer) tvk::MakeScreenShotFile(*g_renderer, report);
}

void GameCorePC::MakeCubemap(bool report)
{
    // A cube map is taken from the world's current camera.
    if (!g_renderer || !g_world) return;
    ClipObject* current = g_world->GetCurrentCamera();
    BaseObject* camera = current ? current->DynamicCast(OT_CAMERA) : nullptr;
    if (!camera) {
        if (report) LOG("MakeCubemap: the world has no camera");
        return;
    }
    tvk::CameraCubemapScene scene(*g_world, *static_cast<Camera*>(camera));
    tvk::MakeCubemapFile(*g_renderer, scene, m_window, report);
}

void GameCorePC::SaveConfig()
{
    if (!m_profile_manager) return;
    if (Profile* profile = m_profile_manager->GetProfile()) profile->SaveSettings();
}

void GameCorePC::StartSoundDevice()
{
    if (g_snd_device) return;
    Step("sound device");
    SoundDevicePC* device = new SoundDevicePC();
    device->Initialize(m_window, kSoundSampleRate);
    if (device->IsInitialized()) {
        g_snd_device = device;
        return;
    }
    // The game runs without sound.
    delete device;
    LOG("start-up: no sound output; the silent device takes its place");
    g_snd_device = new SoundDevice();
}

void GameCorePC::CreateInputInterface(bool with_devices)
{
    delete m_input_interface;
    m_input_interface = new InputInterface();
    const InputInterface::DeviceBlock block{m_window, m_instance};
    m_input_interface->Initialize(with_devices ? &block : nullptr);
    m_input_interface->AddCallback(static_cast<void (*)(int32_t, bool)>(&Console::Input));
}

namespace {

template <typename T>
T HostWord(const void* host, size_t offset)
{
    T value{};
    std::memcpy(&value, static_cast<const char*>(host) + offset, sizeof value);
    return value;
}

HWND HostWindow(const void* host) { return HostWord<HWND>(host, GameCorePC::kHostWindowOffset); }

}  // namespace

int GameCorePC::EditorInit(void* host)
{
    m_window = nullptr;
    m_render_window = nullptr;
    m_instance = nullptr;
    if (!host) return 0;
    tvk::RenderSeam* render = tvk::RenderSeam::Installed();
    if (render && render->IsWindowed()) {
        m_external_window = false;
        m_cursor = tvk::platform::LoadArrowCursor();
        if (!CreateEditorWindow(HostWord<int32_t>(host, kHostWidthOffset), HostWord<int32_t>(host, kHostHeightOffset))) {
            LOG("editor: the game window could not be created");
            return 0;
        }
    } else {
        // Full screen: the engine draws into the host's window.
        m_window = HostWindow(host);
        m_render_window = m_window;
        m_external_window = true;
    }
    StartSoundDevice();
    if (gdiface) {
        PlayerData::Create();
        gdiface->InitPlayerData();
    }
    m_instance = HostWord<HINSTANCE>(host, kHostInstanceOffset);
    CreateInputInterface(true);
    if (Console* console = GetConsole()) console->Autoexec(Console::AUTOEXEC_FILE);
    StartProfiler();
    return 0;
}

int GameCorePC::EditorDestroyWindow()
{
    delete m_input_interface;
    m_input_interface = nullptr;
    if (!m_external_window && m_window) tvk::platform::DestroyGameWindow(m_window);
    m_window = nullptr;
    m_render_window = nullptr;
    if (g_renderer) {
        g_renderer->SetDevelopRender(false);
        g_renderer->SetWireframe(false);
    }
    // The post filters are cleared here once the renderer keeps them.
    PlayerData::Destroy();
    return 0;
}

int GameCorePC::TrackEditorInit(void* host)
{
    if (host) m_window = HostWindow(host);
    m_instance = nullptr;
    CreateInputInterface(false);
    return 0;
}

int GameCorePC::TrackEditorDestroy()
{
    delete m_input_interface;
    m_input_interface = nullptr;
    m_window = nullptr;
    return 0;
}

void GameCorePC::Reset()
{
    if (Console* console = GetConsole()) console->Reset();
}

void GameCorePC::MapStreamerInit()
{
    CreateInputInterface(false);
    PreloadConfigs();
}

void GameCorePC::MapStreamerReset()
{
    delete m_input_interface;
    m_input_interface = nullptr;
    // The key bindings and aim-assist parameters are freed here once the controllers exist.
}

// ---- GUI commands of the PC.

bool GameCorePC::GetGUIConditionState(const char* name, int* message_id)
{
    if (message_id) *message_id = -1;
    if (name && strcasecmp(name, "HasProfile") == 0) return m_profile_manager && m_profile_manager->GetProfileCount() == 0;
    return GameCore::GetGUIConditionState(name, message_id);
}

namespace {

// The profile commands' message boxes.
constexpr uint32_t kMsgSignInConfirm = 243;
constexpr uint32_t kMsgDeleteActiveProfile = 310;
constexpr uint32_t kMsgDeleteConfirm = 311;

void ShowMessage(uint32_t text_id, uint32_t style, const char* confirm)
{
    tvk::ui::ShowMessage(text_id, style, confirm, nullptr, 10);
}

}  // namespace

bool GameCorePC::SetAttribute(const char* name, const char* value)
{
    if (!name) return false;
    const auto is = [name](const char* key) { return strcasecmp(name, key) == 0; };
    const uint32_t number = value ? uint32_t(std::strtoul(value, nullptr, 10)) : 0;
    ProfileManager* profiles = m_profile_manager;
    if (is("create_profile")) {
        if (profiles && value) profiles->CreateNewProfile(value);
    } else if (is("delete_profile")) {
        if (profiles) profiles->DeleteProfile(number);
    } else if (is("signin_profile")) {
        if (profiles) {
            profiles->SignInProfile(number, true);
            GameStateManager* gsm = GameStateManager::GetInstance();
            gsBaseGameState* top = gsm ? gsm->GetActiveState() : nullptr;
            if (top && std::strcmp(top->GetName(), "Startup") == 0) gsm->ChangeState("MainMenu", true);
            else tvk::ui::BackPage();
        }
    } else if (is("signin_profile_confirm")) {
        if (profiles) ShowMessage(kMsgSignInConfirm, 0x20001, "event_select");
    } else if (is("delete_profile_confirm")) {
        if (profiles) {
            if (int(number) == profiles->GetActiveUser()) ShowMessage(kMsgDeleteActiveProfile, 0x100, nullptr);
            else ShowMessage(kMsgDeleteConfirm, 1, "event_delete");
        }
    } else if (is("update_profile_list")) {
        if (profiles) profiles->UpdateProfileList();
    } else if (is("OptionsClearDirtyFlag")) {
        SetAttribute("OptionsLoad", value);
        return GameCore::SetAttribute(name, value);
    } else if (is("OptionsLoad")) {
        // The option pages' choice lists and the controls page's key texts are filled here once
        // the GUI exists.
        if (PlayerData* players = PlayerData::GetInstance()) players->SetSettingsChanged(false);
    } else if (is("OnControlsButton")) {
        if (g_gui && g_gui->GetCurrentPage())
            g_gui->ControlsKeyEventCallbackBegin(g_gui->GetCurrentPage(), g_gui->GetCurrentPage()->GetCurrentButton());
    } else if (is("OnSayAccept") || is("OnSayBack") || is("GSLoginShow") ||
               is("GSLoginStart") || is("GSRegister") || is("LeaderboardEnter") || is("LeaderboardReadNext") ||
               is("LeaderboardReadPrev") || is("LeaderboardWriteCheck") || is("LeaderboardShowDetail")) {
        // The player's HUD and the leaderboard take these once they exist.
    } else {
        return GameCore::SetAttribute(name, value);
    }
    return true;
}

bool GameCorePC::GetAttribute(const char* name, char* out) { return GameCore::GetAttribute(name, out); }
