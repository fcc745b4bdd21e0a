// BootStates.h: the game states that carry the program from start-up to the main menu and back.
//
// "Boot" is the first state after post-initialisation (the GUI's start-up pages lead on through
// the "state" GUI command); "VideoPlayback" shows full-screen videos; "Startup" shows the title
// page (or, with "SKIP_MAIN_MENU", goes straight on to "LoadMap"); "MainMenu" runs the menus
// between levels. Where a level may still exist, a state destroys it on a world-destruction task
// before it shows its page, and holds everything else back while the task runs. Flags set through
// parameters are consumed by the state (cleared when acted on). Parameter and event names compare
// without case.
//
// The states drive the GUI, the sound controller and the world's destruction through their seams
// (CoreSeams.h), and the renderer's camera mirroring and the profile manager directly; a
// destruction that cannot be started (no world subsystem installed) counts as finished at once. Main thread only, except the menu's destruction callback, which runs on the
// destruction task's thread.
#pragma once

#include <string>

#include "core/gsBaseGameState.h"

class Task;

// Shared by the states below: a running world destruction, polled each frame.
class WorldDestruction {
public:
    ~WorldDestruction();

    // Starts one with a 512 KB stack; the callback (may be null) runs when the world is gone. Asked
    // for from within the world's frame (a script changing the state), the task starts at the
    // first poll after that frame, so that the world outlives its own frame; asked for while a
    // map-loading task builds a world, at the first poll after that task's body has ended.
    void Start(void (*on_destroyed)(void*), void* context);
    bool Active() const { return m_active; }
    // False while an active destruction waits for its start (the task is not running yet).
    bool Started() const { return m_active && !m_pending; }
    // True once a started destruction is over (at once when none could be started).
    bool Finished();
    // Deletes the finished task.
    void End();

private:
    static bool MustWait();
    void Launch();

    Task* m_task = nullptr;
    void (*m_on_destroyed)(void*) = nullptr;
    void* m_context = nullptr;
    bool m_active = false;
    bool m_pending = false;
};

class gsBoot : public gsBaseGameState {
public:
    gsBoot() { SetName("Boot"); }
    void AdvanceTime(float dt) override { AdvanceSound(dt); }
    void Render() override { ClearRender(); }
};

class gsVideoPlayback : public gsBaseGameState {
public:
    enum VideoKind { INTRO = 0, INTRO_2 = 1, OUTRO = 2, FINAL = 3, INTRO_INGAME = 4, ATTRACT = 5 };

    gsVideoPlayback() { SetName("VideoPlayback"); }
    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    void AdvanceTime(float dt) override;
    bool SetParameter(const char* name, const char* value) override;

    int GetVideoKind() const { return m_kind; }
    const std::string& GetVideoFile() const { return m_video_file; }
    // The page of a kind of video.
    static const char* PageOf(int kind);

private:
    WorldDestruction m_destruction;
    std::string m_video_file;
    int m_kind = INTRO;
};

class gsStartup : public gsBaseGameState {
public:
    gsStartup() { SetName("Startup"); }
    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    void AdvanceTime(float dt) override;
    void Render() override { ClearRender(); }
    bool SetParameter(const char* name, const char* value) override;

    bool GetSkipMainMenu() const { return m_skip_main_menu; }
    bool IsMusicPending() const { return m_music_pending; }

private:
    void EnableGuiHandling();

    bool m_skip_main_menu = false;
    bool m_destroy_world = false;
    int m_error_message = -1;
    WorldDestruction m_destruction;
    bool m_first_entry = true;
    bool m_music_pending = false;
};

class gsMainMenu : public gsBaseGameState {
public:
    static constexpr size_t CHECK_PAGE_SIZE = 32;
    // Sound categories of the menu music and menu sounds, and of the music alone.
    static constexpr uint32_t MENU_SOUND_CATEGORIES = 1088;
    static constexpr uint32_t MUSIC_CATEGORY = 64;

    gsMainMenu() { SetName("MainMenu"); }
    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    bool OnEvent(const char* name, void* data) override;
    void AdvanceTime(float dt) override;
    void Render() override { ClearRender(); }
    bool SetParameter(const char* name, const char* value) override;

    bool IsNetworkCheckPending() const { return m_check_pending; }
    const char* GetNetworkCheckPage() const { return m_check_page; }

private:
    void NetworkCheckStep();
    void ShowMessage(uint32_t text_id, uint32_t style);
    static void OnWorldDestroyed(void* self);

    bool m_go_to_mission_select = false;
    bool m_mission_select_after_destruction = false;
    bool m_go_to_score_page = false;
    bool m_go_to_gallery_score_page = false;
    bool m_destroy_world = false;
    bool m_go_to_startup = false;
    int m_save_stats_and_settings = 0;
    bool m_show_credits = false;
    int m_invitation = -1;
    int m_error_message = -1;
    WorldDestruction m_destruction;
    bool m_unlocked_level_message = false;
    bool m_skill_points_message = false;
    bool m_game_completed_message = false;
    bool m_check_pending = false;
    bool m_check_starting = false;
    bool m_check_wants_internet = false;
    bool m_waiting_box_shown = false;
    char m_check_page[CHECK_PAGE_SIZE] = {};
};
