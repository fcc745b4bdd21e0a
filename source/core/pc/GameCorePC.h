// GameCorePC.h: the game core of the PC: the window, the console, the command line and the frame
// loop with drawing and the message pump.
//
// The host fills a zeroed start-up block (`InitData`: instance, icon, command line, window title)
// and passes it to `Initialize`, which copies it, reads the "resolution" setting and the command
// line (`ParseCommandLine`), creates the window (fullscreen on the desktop, or windowed with its
// outer rectangle from `ComputeWindowRect`), initialises the renderer, the sound and input devices
// and runs the console's start-up script when the console is allowed. `Initialize` answers false
// when the window or the renderer cannot be created; the executable then stops.
//
// The window procedure (`WindowProc`) keeps the client rectangle and the focus flag, confines and
// releases the cursor, swallows the close request and the system keys (the game ends only through
// QUIT_GAME), and hands the console its keys and characters.
//
// `MainLoop` runs frames until QUIT_GAME is set: the logic of `GameCore::MainLoop`, the matchmaking
// object, the frame's drawing when the renderer can begin one, and the message pump. Platform
// choices: TVK_MAX_FRAMES=N sets QUIT_GAME after N frames, TVK_MAX_WORLD_TIME=S once the world ran S
// seconds and the scheduled screenshots were taken; SIGINT and SIGTERM set it too;
// TVK_SCREENSHOT_AT=N[,M...] takes a screenshot after each of those frames (with
// TVK_SCREENSHOT_WAIT=drawn, after the first frame from then on at which the level is drawn).
//
// Main thread only, except `PostInit`, which runs on the post-initialisation task.
#pragma once

#include <memory>

#include "core/GameCore.h"
#include "platform/WindowMessages.h"

class Console;
class MovieRecorder;
namespace tvk {
namespace platform {
struct WindowDesc;
}
class RendererFrame;
class RendererHost;
class RendererDraw;
}  // namespace tvk

class GameCorePC : public GameCore {
public:
    static constexpr const char* kWindowClass = "Orrimex Engine";
    static constexpr const char* kRegistryKey = "SOFTWARE\\Quendrel\\Tarnmire";
    static constexpr const char* kLanguageValue = "Language";
    static constexpr int32_t kDefaultWidth = 800;
    static constexpr int32_t kDefaultHeight = 600;
    static constexpr int32_t kDefaultRefreshRate = 60;
    static constexpr uint32_t kFullscreenStyle = WS_POPUP | WS_VISIBLE;
    static constexpr uint32_t kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_THICKFRAME;
    // The window of its own that the engine opens in an editor host while the renderer is windowed.
    static constexpr const char* kEditorWindowTitle = "OrrimexStudio Game Window";
    static constexpr uint32_t kEditorWindowStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME;
    // The editor host's block: its instance, its window (an SDL window), and the size of a
    // window of the engine's own (32-bit each); the host owns the rest.
    static constexpr size_t kHostInstanceOffset = 0;
    static constexpr size_t kHostWindowOffset = 8;
    static constexpr size_t kHostWidthOffset = 404;
    static constexpr size_t kHostHeightOffset = 408;

    // The start-up block: the host fills the first four fields, the command line the rest.
    struct InitData {
        static constexpr size_t MAP_FILE_SIZE = 260;
        static constexpr size_t TITLE_SIZE = 136;
        static constexpr size_t PLAYER_NAME_SIZE = 32;
        static constexpr size_t SERVER_ADDRESS_SIZE = 16;

        HINSTANCE instance = nullptr;
        void* icon = nullptr;
        const char* command_line = nullptr;
        char map_file[MAP_FILE_SIZE] = {};  // a path ending in ".qew", empty when none
        char window_title[TITLE_SIZE] = {};
        int32_t width = 0;                  // from "-videomode:", 0 when not given
        int32_t height = 0;
        int32_t refresh_rate = 0;
        int32_t tile = 0;                   // from "-tile", 0 when not given
        bool fullscreen = true;
        bool mirrors = true;
        bool shadows = true;
        bool specular = true;
        char player_name[PLAYER_NAME_SIZE] = {};
        bool server_requested = false;
        bool client_requested = false;
        char server_address[SERVER_ADDRESS_SIZE] = {};
    };

    // Null when the allocation fails.
    static GameCorePC* NewGameCorePC();
    // Deletes through the virtual destructor; null is ignored.
    static void DeleteGameCorePC(GameCorePC* core);

    GameCorePC();
    ~GameCorePC() override;

    bool Initialize(void* init_data) override;
    // The engine inside an editor host: in a window of its own while the renderer is windowed,
    // else drawing into the host's window; with the sound device, the player data (when the
    // title's rules are installed), input, the console's start-up script and the profiler.
    // Always answers 0, also when the window of its own cannot be made (nothing more is set up).
    int EditorInit(void* host) override;
    // Undoes EditorInit: input, the window of its own (the host's stays), the renderer's develop
    // and wireframe modes, the player data. Answers 0.
    int EditorDestroyWindow() override;
    int MainLoop() override;
    // One pass of the loop: the frame's logic, its drawing and the message pump.
    void RunFrame();
    void PostInit() override;
    void ShowStats(bool) override {}
    // Prints the version text (empty in this system) to the console.
    void GameVersion() override;
    // The displayed image into the next "SShots\sshot%05d.tga" of the user root; with `report`
    // the console names it.
    void MakeScreenShot(bool report) override;
    // The six faces seen from the world's current camera into the next "SShots\cubemap%05d.tga";
    // without a world or a camera nothing is written.
    void MakeCubemap(bool report) override;
    // The active profile's settings are saved (the GUI's "save_config").
    void SaveConfig() override;
    // The registry's language code (ReadRegistryLanguage), when it holds one, mapped through the
    // language table.
    void DetectCurrentLanguage() override;
    // The 4-byte value "Language" of the key kRegistryKey under HKEY_LOCAL_MACHINE into `code`;
    // false (and `code` untouched) when there is none. Never creates the key or the file.
    static bool ReadRegistryLanguage(uint32_t& code);
    bool GetGUIConditionState(const char* name, int* message_id) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* out) override;
    virtual int TrackEditorInit(void* host);
    virtual int TrackEditorDestroy();
    virtual void TrackEditorAdvanceScript() {}
    // The console's bindings go.
    virtual void Reset();

    // Fills the block from its command-line text. Switches are found anywhere in the line (plain
    // substring search); every text field is cut at its buffer.
    static void ParseCommandLine(InitData* data);

    HWND GetHWND() const { return m_window; }
    void* GetCursor() const { return m_cursor; }
    void SetHasFocus(bool focus) { m_has_focus = focus; }
    bool GetHasFocus() const { return m_has_focus; }
    // The client rectangle's left and top, with the window's client size.
    void SetClientRect(int32_t x, int32_t y);
    void GetClientRect(RECT& rect) const { rect = m_client_rect; }
    const InitData& GetInitData() const { return m_init_data; }
    // The console while it exists and is allowed, else null.
    static Console* GetConsole();

    // An input interface without a device block, for the map-streaming tool.
    void MapStreamerInit();
    void MapStreamerReset();

    // The engine's window procedure.
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The outer rectangle of a window whose client area is width x height: centred in the work
    // area, or for tiles 1 to 4 one quarter of it (any other nonzero tile counts as 1).
    void ComputeWindowRect(uint32_t width, uint32_t height, uint32_t style, RECT* rect) const;

private:
    // The window with the engine's window procedure; false when it cannot be made.
    bool OpenWindow(const tvk::platform::WindowDesc& desc);
    bool CreateGameWindow(int32_t width, int32_t height);
    // The player's "resolution" setting ("%dx%dx%d") over the given mode.
    static void ReadResolutionSetting(int32_t& width, int32_t& height, int32_t& refresh_rate);
    // Centred in the work area at the given outer size (on a desktop wider than twice its
    // height, within its left half), then shown.
    bool CreateEditorWindow(int32_t width, int32_t height);
    // The sound output, unless one exists; the silent device when none can be opened.
    void StartSoundDevice();
    // A new input interface for the window (none: no devices), with the console's key callback.
    void CreateInputInterface(bool with_devices);
    // The frame's drawing: the states, the debug output, the console, presentation.
    void RenderFrame();
    // A screenshot asked for by TVK_SCREENSHOT_AT, logged with its name, the frame and the world's
    // time.
    void TakeScheduledScreenShot(uint32_t frame);
    // The running world's time in seconds; 0 while a level loads or is destroyed, or none runs.
    static double SettledWorldTime();
    // True when a level has run a frame and nothing is loading or waiting in the render queue: the
    // picture a waiting screenshot must show once this has held for kDrawnFrames frames running
    // (textures streamed in, uploads reached the device).
    static bool LevelDrawnThisFrame();
    static constexpr uint32_t kDrawnFrames = 3;

    HWND m_window = nullptr;
    HINSTANCE m_instance = nullptr;
    bool m_external_window = false;
    void* m_cursor = nullptr;
    RECT m_client_rect{0, 0, 0, 0};
    // Nothing in this system records movies; a recorder that exists is shut down with the core.
    std::unique_ptr<MovieRecorder> m_movie_recorder;
    // The links to the renderer, when this core installed them.
    std::unique_ptr<tvk::RendererFrame> m_renderer_frame;
    std::unique_ptr<tvk::RendererHost> m_renderer_host;
    std::unique_ptr<tvk::RendererDraw> m_renderer_draw;
    bool m_has_focus = false;
    // The matchmaking object, when this core installed it as g_matchmaking.
    bool m_owns_matchmaking = false;
    InitData m_init_data;
};
