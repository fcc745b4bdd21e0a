// GamePlaySPState.h: the single-player gameplay state "GameSPBase" (`gsGamePlay_SPBase`).
//
// While it is the active state it advances the sound controller and the world every frame, draws
// the world, opens and closes the in-game menu ("sp_ingame") on the menu events, turns storage and
// controller problems into GUI messages, and ends a level with a one-second fade before it tells
// the rules. Entering shows the player's HUD, leaving hides it. Level code talks to it through
// text parameters ("LevelEnd", "SaveMap", ...) and `WantSaveCheckpoint`; it writes checkpoints in the background and loads the last one on a load
// task (Checkpoint.h). Entering resumes the world and leaving pauses it. While a task still
// builds or destroys a world (a "LoadMap" left for this state before its load ended) the state
// neither reads, runs nor draws the current world, and its frames (but the sound's) wait.
//
// The state lives with the game core, like every game state, because its base class does. Steps
// that need subsystems not built yet (the leaderboard, the session's game-running flag) do nothing
// until those subsystems exist; a missing player is always allowed for. Parameter names compare
// without case, except "multi_shooting_galery". Main thread, except LoadCheckpointTask.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/Checkpoint.h"
#include "core/gsBaseGameState.h"
#include "files/SavedGame.h"

class World;

class gsGamePlay_SPBase : public gsBaseGameState {
public:
    // Sound categories: the menu music, every category but it, and all of them.
    static constexpr uint32_t MENU_CATEGORY = 64;
    static constexpr uint32_t GAME_CATEGORIES = ~MENU_CATEGORY;
    static constexpr uint32_t ALL_CATEGORIES = 0xFFFFFFFFu;
    // Message text ids.
    static constexpr uint32_t MSG_STORAGE_NOT_READY = 100090;
    static constexpr uint32_t MSG_STORAGE_LOST = 100074;
    static constexpr uint32_t MSG_CONTROLLER = 100028;
    static constexpr uint32_t MSG_ONLINE_LOST = 200031;

    static constexpr uint32_t MSG_SAVING = 100029;
    static constexpr uint32_t MSG_SAVED = 100022;
    static constexpr uint32_t MSG_SAVE_FAILED = 100021;
    static constexpr uint32_t MSG_SAVE_NO_SPACE = 100088;
    static constexpr uint32_t MSG_LOAD_FAILED = 100085;
    // The message of a write result: 1 s after the save started.
    static constexpr uint32_t RESULT_MESSAGE_DELAY_MS = 1000;

    gsGamePlay_SPBase() { SetName("GameSPBase"); }
    ~gsGamePlay_SPBase() override;

    // Preparing and entering install the single-player actor properties' maker.
    void OnPrepare() override;
    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    bool OnEvent(const char* name, void* data) override;
    void AdvanceTime(float dt) override;
    void Render() override;
    bool SetParameter(const char* name, const char* value) override;
    bool GetParameter(const char* name, char* buffer, int size) override;

    // ---- Checkpoints (GamePlaySPStateCheckpoint.cpp)
    // Asks for a checkpoint: written in the frame after the "saving" message shows.
    void WantSaveCheckpoint();
    void WantLoadCheckpoint() { m_load_requested = true; }
    // Writes a checkpoint of the current level (in the background when `write_now`); false when
    // nothing could be written.
    virtual bool SaveCheckpoint(bool write_now);
    void SaveCheckpointWrite();
    // The end of a background write with its result (0 stored).
    void SaveCheckpointDone(int result);
    // Polls the background write once.
    void WaitSaveComplete();
    // Starts loading the last checkpoint on the load task under the "loading" page: false when the
    // game core has no profile manager or that cannot load now; true (at once) while a load runs.
    virtual bool LoadCheckpoint();
    // The load task's work (its thread): 0 loaded, 1 busy or unreadable, -1 storage error.
    virtual int LoadCheckpointTask();
    // Once the load task has finished: hands its checkpoint to "LoadMap" (or "WeaponSelection"),
    // or shows why it failed. Main thread: the state's frames and the main menu's.
    void WaitLoadComplete();
    // The game's shutdown, before the file layer goes: waits for a checkpoint write under way and
    // ends its action with its result (no HUD message: the HUD may be gone), and ends a load task.
    void FinishCheckpointTasks();
    virtual bool SaveState(SavedGame& save);
    virtual bool SaveStartupState(SavedGame& save, bool weapon_screen);

    bool IsSaveRequested() const { return m_save_requested; }
    bool IsSaveAnnounced() const { return m_save_announced; }
    void EnableCheckpointSave(bool enable) { m_checkpoint_save_enabled = enable; }
    bool IsCheckpointSaveEnabled() const { return m_checkpoint_save_enabled; }
    bool IsWaitingForSaveComplete() const { return m_write_in_progress; }
    bool IsLoadingCheckpoint() const { return m_load_task != nullptr; }
    bool IsCheckpointLoadRequested() const { return m_load_requested; }
    bool IsResultMessagePending() const { return m_result_message_pending; }

    bool IsLevelEndPending() const { return m_level_end; }
    int GetLevelEndValue() const { return m_level_end_value; }
    int GetFrameCounter() const { return m_frame_counter; }
    const std::string& GetSaveMap() const { return m_save_map; }
    bool GetSaveInventory() const { return m_save_inventory; }
    bool GetHideSaving() const { return m_hide_saving; }

private:
    // Pauses or resumes the current world; one not this state's yet (see the .cpp) is resumed by
    // the first frame that has it.
    void PauseWorld(bool pause);
    // Shows the player's HUD with its gameplay pieces and hides team-mates' crosshairs.
    void ShowPlayerHud(World* world);
    void ShowMessage(uint32_t text_id, const char* page);
    // A shooting gallery starts paused under its "shoot_to_start" page.
    void ShowShootToStart();
    // True in a frame the level end advanced in.
    bool LevelEndStep(float dt);
    void ApplyLevelEndFade();
    // A frame's checkpoint work: requests, the result message and the write's end.
    void CheckpointStep();
    void CheckpointRequests();
    void ResultMessageStep();
    // The load task and its record go; a begun load action ends.
    void DropLoad();
    // The world while it is this state's (no task builds or destroys one).
    static World* CurrentWorld();
    static bool IsPlayerDestroyed();
    // The HUD game log of the player's messages, when the player has a HUD.
    static void SetHudText(uint32_t id);
    static void ReplaceHudText(uint32_t old_id, uint32_t new_id);

    bool m_controller_disconnected = false;
    bool m_storage_not_ready = false;
    bool m_storage_lost = false;
    bool m_hide_saving = false;
    bool m_save_requested = false;
    bool m_load_requested = false;
    bool m_checkpoint_save_enabled = true;
    bool m_write_in_progress = false;
    bool m_save_announced = false;
    bool m_result_message_pending = false;
    uint32_t m_save_start_tick = 0;
    std::unique_ptr<SavedGame> m_checkpoint;
    std::unique_ptr<LoadGameTask> m_load_task;
    // What the load task reads: fixed on the main thread before it starts and not changed until
    // it has finished. Without a begun load action (a write still running, no saved-game list)
    // the task answers 1.
    std::string m_load_path;
    bool m_load_can_retry = true;
    bool m_load_action_begun = false;
    // Published by the load task (release), taken by WaitLoadComplete (acquire).
    std::atomic<tvk::checkpoint::PendingLoad*> m_pending_load{nullptr};
    bool m_first_frame = false;
    bool m_unpause_when_own = false;
    int m_frame_counter = 0;
    bool m_level_end = false;
    int m_level_end_value = 0;
    float m_fade_timer = 0.0f;
    std::string m_save_map;
    bool m_weapon_screen = false;
    bool m_startup_checkpoint = false;
    bool m_save_inventory = true;
    bool m_shooting_gallery = false;
    bool m_multi_shooting_gallery = false;
};
