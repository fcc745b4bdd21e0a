// GameCore.h: the root object of the engine, and the process-wide settings it carries.
//
// One instance exists per process (`g_game_core`). Its constructor creates the engine-wide
// managers in a fixed order (the clock, the sine tables, the CRC table, the script manager with
// the global "game", the game-state manager and its states, the language, the named streams, the
// resource manager, the global script state, the object factory's classes, ...); `Initialize`
// opens the devices; `DoPostInit` runs `PostInit` (configuration and content) on a worker task
// while the main thread keeps the render commands flowing; `MainLoop` runs frames until
// `QUIT_GAME` is set; the destructor takes the managers down in roughly the reverse order.
// Managers of subsystems that are not built yet are not created: each such step says so once
// through the log as it is passed. Every step is logged (see TVK_LOG), so a run shows its
// start-up and shutdown order. The platform class `GameCorePC` adds the window, the console and
// the command line.
//
// The settings are exported static members: input sensitivities and inversion, aiming aids,
// light-gun calibration and sensor-bar data, active controller schemas, platform status flags,
// statistics switches, the game-dependent interface (`gdiface`) and the online title id. The
// game rules, the player settings, controllers, weapons and network code read and write them
// through the static accessor pairs; they hold no logic beyond the few accessors documented here.
// `ResetStatics` puts them back to their defaults, for tests.
#pragma once

#include <atomic>
#include <memory>

#include "foundation/TimeObject.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

struct SDL_Window;

class Achievements;
class DataStreamer;
class GameDependentIface;
class GameParams;
class GlobalState;
class InputInterface;
class ProfileManager;
class ResourceManager;
class SavedGameFS;
class StreamManager;
struct TEXTURE_STRUCT;
class csDebugController;
class luaParams;
class luaScriptManager;
class DialogSystem;
namespace tvk {
class GuiLinks;
class SoundControl;
class SoundHost;
class TalkHost;
}  // namespace tvk

class GameCore : public scClass, public tvk::ScriptTracked {
public:
    static constexpr int CONTROLLER_COUNT = 4;
    static constexpr int LOAD_COUNTER_COUNT = 8;
    static constexpr int POST_INIT_STACK = 512 * 1024;

    // Flags of the game core's flag word.
    static constexpr int32_t STATS_ENABLED = 1;
    static constexpr int32_t QUIT_GAME = 2;
    static constexpr int32_t MAP_CHANGE_ALLOWED = 4;
    static constexpr int32_t MT_LOADING = 8;
    static constexpr int32_t CHEATS_ENABLED = 16;

    // Game platforms (script constants GP_*).
    static constexpr int32_t GP_PC = 0;
    static constexpr int32_t GP_XBOX360 = 1;
    static constexpr int32_t GP_PS2 = 2;
    static constexpr int32_t GP_PS3 = 3;
    static constexpr int32_t GP_WII = 4;

    // The registered states, in registration order; "LoadMap" is left out in the editor build.
    static constexpr const char* kStateNames[] = {"Boot",        "VideoPlayback",   "Startup",     "MainMenu",
                                                  "LoadMap",     "WeaponSelection", "MP_CreateGame",
                                                  "MP_JoinGame", "GameSPBase",      "GameMPBase",  "GameMPWCS"};

    // The script class "GameCore" with its global "game".
    static void DeclareScriptClass();

    GameCore();
    ~GameCore() override;
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;

    // ---- Start-up (in slot order of the virtual operations).
    // Records the render thread, opens the start-up stream, creates the player data through the
    // game-dependent interface; true.
    virtual bool Initialize(void* init_data);
    // The stream-capture switches are never found on this platform.
    virtual bool FindInCmdLine(const char* text, const char** value);
    virtual int EditorInit(void* host);
    virtual int EditorDestroyWindow();
    // One frame of logic (the PC loop adds drawing and the message pump).
    virtual int MainLoop();
    // Configuration and content; runs on the post-initialisation task.
    virtual void PostInit();
    // Runs PostInit on its task while the main thread runs the render commands (and draws the
    // loading page once the GUI has inserted it); returns when it has finished.
    virtual void DoPostInit();
    virtual int FreeMemory() { return 0; }
    virtual int LargestFreeBlock() { return 0; }
    virtual void ApplySettings() {}
    virtual void LoadDefaultSettings() {}
    virtual void Profiler(bool) {}
    virtual void MakeScreenShot(bool) {}
    virtual void MakeCubemap(bool) {}
    virtual void SaveConfig() {}
    virtual void GameVersion() {}
    virtual const char* GetVersionString() { return ""; }
    virtual void RefreshMapList(const char*, const char*) {}
    // With `reset` the multiplayer map list starts again; an empty list reads
    // "Maps/Multiplayer/Maps.def" (logging each map).
    virtual void DetectMPMaps(bool reset);
    virtual void ShowStats(bool) {}
    // ShowStats, the player statistics and the debug texts, while a frame is drawn.
    virtual void ProcessDebugEvents();
    // Maps the current language id through the language table.
    virtual void DetectCurrentLanguage();
    virtual void RecordMovie(bool) {}
    virtual void MemLeakCheckPoint() {}
    virtual bool ProfilerEnabled() { return false; }
    virtual void StartProfile(int) {}
    virtual void StopProfile(int) {}
    virtual void HandleAction(const char*, void*) {}
    // Part of the GUI's conditions (see GameCoreAttributes.cpp).
    virtual bool GetGUIConditionState(const char* name, int* message_id);
    virtual void SetDamageDiskSignal(bool, int) {}
    // Platform status flags; virtual, so that a platform can answer from its own devices.
    virtual void SetNetworkCableConnected(bool on) { s_network_cable_connected = on; }
    virtual bool GetNetworkCableConnected() { return s_network_cable_connected; }
    // The connection of the controller in use: controller 0 in a hot-seat shooting gallery and
    // without a signed-in user 0..3 of the profile manager, else the active user's.
    virtual bool GetActiveControllerConnected();
    virtual void SetControllerConnected(int index, bool on);
    virtual bool GetControllerConnected(int index);
    virtual void SetProfileStorageDeviceReady(bool on) { s_profile_storage_device_ready = on; }
    virtual bool GetProfileStorageDeviceReady() { return s_profile_storage_device_ready; }
    virtual void SetOnlineServiceConnected(bool on) { s_online_service_connected = on; }
    virtual bool GetOnlineServiceConnected() { return s_online_service_connected; }
    virtual bool SetParameter(const char*, const char*) { return false; }
    virtual bool GetParameter(const char*, char*, int) { return false; }
    // The GUI's attribute commands (see GameCoreAttributes.cpp); keys compare without case.
    virtual bool SetAttribute(const char* name, const char* value);
    virtual bool GetAttribute(const char* name, char* out);
    virtual void OnConfigChanged() {}
    virtual void ProfilerFrame() {}
    virtual void UpdateConfigData() {}
    virtual void MemPrintStats() {}
    virtual bool aplCanContinue() { return true; }
    virtual void aplCannotContinueError() {}
    // Draws one stand-alone frame showing a loading icon.
    virtual void renderLoadingIcon(SDL_Window* window, TEXTURE_STRUCT* texture);

    // ---- State and accessors.
    // Sets QUIT_GAME: the loop ends after the current frame.
    void QuitGameSignal() { m_flags |= QUIT_GAME; }
    bool IsQuitting() const { return m_flags & QUIT_GAME; }
    int32_t GetFlags() const { return m_flags; }
    bool IsInitialized() const { return m_initialized; }
    void SetGuiInitialized() { m_gui_initialized = true; }
    bool IsGuiInitialized() const { return m_gui_initialized; }
    void EnableStats(bool on) { SetFlag(STATS_ENABLED, on); }
    void SetCheatsEnabled(bool on) { SetFlag(CHEATS_ENABLED, on); }
    bool GetCheatsEnabled() const { return m_flags & CHEATS_ENABLED; }
    void SetGrabScreenshots(bool on) { m_grab_screenshots = on; }
    bool GetGrabScreenshots() const { return m_grab_screenshots; }
    int GetGamePlatform() const { return m_game_platform; }
    uint32_t GetCurrentLanguage() const { return m_current_language; }
    const char* GetCurrentLanguageDir() const { return m_language_dir; }
    void SetCurrentLanguage(uint32_t language) { m_current_language = language; }
    GameParams* GetGameParams() const { return m_game_params; }
    InputInterface* GetInputInterface() const { return m_input_interface; }
    csDebugController* GetDebugController() const { return m_debug_controller; }
    DataStreamer* GetDataStreamer() const { return m_data_streamer; }
    DialogSystem* GetDialogSystem() const { return m_dialog_system.get(); }
    SavedGameFS* GetSavedGameFS() const { return m_saved_game_fs; }
    ProfileManager* GetProfileManager() const { return m_profile_manager; }

    // Memory measurements of the loading phases (indexes 0..7; others are ignored and answer 0).
    void UpdateLoadCounter(int index, int delta);
    void SetLoadCounter(int index, int value);
    int GetLoadCounter(int index) const;
    void SetLoadCounterState(int index, int state);
    void ResetLoadCounters();

    // The text library of the language; built with the text library.
    void LoadTextDatabase(const char* name, uint32_t language);
    // The configuration files the controllers need before a level: aim assist, key bindings, the
    // action-point stages and positions, and the weapon list.
    static void PreloadConfigs();

    bool IsStreamCapture() { return FindInCmdLine("-stream", nullptr) || FindInCmdLine("-streamall", nullptr) ||
                                    FindInCmdLine("-stream_all_from_file", nullptr); }
    bool IsStartupStreamCapture() { return FindInCmdLine("-startupstream", nullptr); }
    bool IsStreamAllFromFile() { return FindInCmdLine("-stream_all_from_file", nullptr); }

    // ---- Settings (statics).
    static bool s_show_stats;
    static bool s_extended_stats;
    static bool s_mp_scope_inet;
    static bool s_vibrations;
    static bool s_autoaim_enabled;
    static bool s_lockaim_enabled;
    static bool s_violence;
    static bool s_invitation_active;
    static bool s_invert_look;
    static float s_sensitivity_x;
    static float s_sensitivity_y;
    static float s_sensitivity_gun;
    static int32_t s_sensorbar_position;
    static int32_t s_use_gun_calibration[CONTROLLER_COUNT];
    static int32_t s_con_active_schema[CONTROLLER_COUNT];
    static int32_t s_con_active_schema_mp[CONTROLLER_COUNT];
    static int32_t s_con_active[CONTROLLER_COUNT];
    static VECTOR2 s_gun_screen_deadzone_size;
    static VECTOR3 s_gun_cal_lu[CONTROLLER_COUNT];
    static VECTOR3 s_gun_cal_rb[CONTROLLER_COUNT];
    static VECTOR2 s_gun_cal_points_dist[CONTROLLER_COUNT];
    static bool s_network_cable_connected;
    static bool s_online_service_connected;
    static bool s_profile_storage_device_ready;
    static bool s_active_controller_connected[CONTROLLER_COUNT];
    static bool s_running_post_init;
    static GameDependentIface* gdiface;
    static Achievements* s_achievements;
    static uint32_t m_DW_title_ID;

    // Every setting (and the GUI commands' statics) back to its default.
    static void ResetStatics();
    static void ResetCommandStatics();

    static void SetShowStats(bool on) { s_show_stats = on; }
    static bool GetShowStats() { return s_show_stats; }
    static void SetExtendedStats(bool on) { s_extended_stats = on; }
    static bool GetExtendedStats() { return s_extended_stats; }
    static void SetGameScopeInternet(bool on) { s_mp_scope_inet = on; }
    static bool IsGameScopeInternet() { return s_mp_scope_inet; }
    static void SetVibrations(bool on) { s_vibrations = on; }
    static bool GetVibrations() { return s_vibrations; }
    static void SetEnabledAutoAim(bool on) { s_autoaim_enabled = on; }
    static bool GetEnabledAutoAim() { return s_autoaim_enabled; }
    static void SetLockAimEnabled(bool on) { s_lockaim_enabled = on; }
    static bool GetLockAimEnabled() { return s_lockaim_enabled; }
    static void SetViolence(bool on) { s_violence = on; }
    static bool GetViolence() { return s_violence; }
    static void SetInvitationActive(bool on) { s_invitation_active = on; }
    static bool GetInvitationActive() { return s_invitation_active; }
    static void SetInvertLook(bool on) { s_invert_look = on; }
    static bool GetInvertLook() { return s_invert_look; }
    static void SetSensitivityX(float value) { s_sensitivity_x = value; }
    static float GetSensitivityX() { return s_sensitivity_x; }
    static void SetSensitivityY(float value) { s_sensitivity_y = value; }
    static float GetSensitivityY() { return s_sensitivity_y; }
    static void SetSensitivityGun(float value) { s_sensitivity_gun = value; }
    static float GetSensitivityGun() { return s_sensitivity_gun; }
    static void SetSensorBarPosition(int32_t position) { s_sensorbar_position = position; }
    static int32_t GetSensorBarPosition() { return s_sensorbar_position; }
    // Controller indexes outside 0..3 are ignored by the setters and answer controller 0's value.
    static void SetUseGunCalibration(int index, int32_t value);
    static int32_t GetUseGunCalibration(int index);
    // A negative schema changes nothing. Otherwise the controller's schema is set, and any schema
    // but 2 switches controller 0's gun calibration off; weapons and the world's players re-read
    // their schema once those subsystems exist.
    static void SetControllerActiveSchema(int32_t schema, int index);
    static int32_t GetControllerActiveSchema(int index);
    static void SetControllerActiveSchemaMP(int32_t schema, int index);
    static int32_t GetControllerActiveSchemaMP(int index);
    static VECTOR2 GetGunScreenDeadZoneSize() { return s_gun_screen_deadzone_size; }
    // Stored for indexes 0..3 only; reading another index answers controller 0's values.
    static void SetGunCalibrationValues(const VECTOR3& left_upper, const VECTOR3& right_bottom,
                                        const VECTOR2& points_dist, int index);
    static void GetGunCalibrationValues(VECTOR3& left_upper, VECTOR3& right_bottom, VECTOR2& points_dist,
                                        int index);
    static bool IsRunningPostInit() { return s_running_post_init; }
    static void SetGameDependendIface(GameDependentIface* iface) { gdiface = iface; }
    static GameDependentIface* GetGameDependendIface() { return gdiface; }
    static Achievements* GetAchievements() { return s_achievements; }
    static void SetDWTitleID(uint32_t id) { m_DW_title_ID = id; }
    static uint32_t GetDWTitleID() { return m_DW_title_ID; }

    // The system clock's current step in seconds.
    float GetSystemTimeDelta() const { return m_system_clock.GetTimeDelta(); }
    TimeObject& GetSystemClock() { return m_system_clock; }

    // Script members.
    void luaGetGamePlatform(luaParams& params);
    void luaGetGameParams(luaParams& params);
    void luaEnableStats(luaParams& params);
    void luaGameVersion(luaParams& params);
    void luaGetVersionString(luaParams& params);
    void luaGetWorld(luaParams& params);
    void luaGetDialogSystem(luaParams& params);

protected:
    void SetFlag(int32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // Log one start-up step, and one whose subsystem is not built yet.
    static void Step(const char* what);
    static void Skip(const char* what);
    // Log one shutdown step.
    static void StepDown(const char* what);
    // One shutdown step that deletes an object and clears its pointer.
    template <class T>
    static void DeleteStep(const char* what, T*& object)
    {
        StepDown(what);
        delete object;
        object = nullptr;
    }

    // Fields, in declared order.
    bool m_initialized = false;
    InputInterface* m_input_interface = nullptr;
    csDebugController* m_debug_controller = nullptr;
    DataStreamer* m_data_streamer = nullptr;
    std::unique_ptr<DialogSystem> m_dialog_system;
    int m_game_platform = GP_PC;
    int* m_load_counters = nullptr;
    int m_load_counter_in_progress = -1;
    int m_last_load_counter_state = -1;
    int m_memory_mark = 0;
    // Set by the GUI on the post-initialisation task, read by the main thread's loading loop.
    std::atomic<bool> m_gui_initialized{false};
    bool m_grab_screenshots = false;
    GameParams* m_game_params = nullptr;
    int32_t m_flags = 0;
    uint32_t m_current_language = 0;
    char m_language_dir[12] = {};
    TimeObject m_system_clock;
    SavedGameFS* m_saved_game_fs = nullptr;
    ProfileManager* m_profile_manager = nullptr;
    GlobalState* m_global_state = nullptr;
    luaScriptManager* m_script_manager = nullptr;
    StreamManager* m_stream_manager = nullptr;
    ResourceManager* m_resource_manager = nullptr;
    // The window frames are drawn into (the platform's game window).
    SDL_Window* m_render_window = nullptr;
    // The links to the sound controller, when this core installed them.
    std::unique_ptr<tvk::SoundControl> m_sound_control;
    std::unique_ptr<tvk::SoundHost> m_sound_host;
    std::unique_ptr<tvk::TalkHost> m_talk_host;
    // The link the GUI and the controllers reach the game core through, when this core installed it.
    std::unique_ptr<tvk::GuiLinks> m_gui_links;

private:
    static bool ValidController(int index) { return index >= 0 && index < CONTROLLER_COUNT; }
};

// The one game core of the process; null before it is constructed and after it is gone.
extern GameCore* g_game_core;
