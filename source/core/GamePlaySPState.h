// GamePlaySPState.h: the single-player gameplay state "GameSPBase" (`gsGamePlay_SPBase`).
//
// While it is the active state it advances the sound controller and the world every frame, draws
// the world, opens and closes the in-game menu ("sp_ingame") on the menu events, turns storage and
// controller problems into GUI messages, and ends a level with a one-second fade before it tells
// the rules. Entering shows the player's HUD, leaving hides it. Level code talks to it through text parameters ("LevelEnd", "SaveMap", ...) and
// `WantSaveCheckpoint`. Entering resumes the world and leaving pauses it. While a task still
// builds or destroys a world (a "LoadMap" left for this state before its load ended) the state
// neither reads, runs nor draws the current world, and its frames (but the sound's) wait.
//
// The state lives with the game core, like every game state, because its base class does. Parts
// that need subsystems not built yet (the leaderboard, track cut-scenes, the renderer's fade
// filter, the checkpoint writer) are steps that do nothing until those subsystems exist; a missing player is always allowed for. Parameter
// names compare without case, except "multi_shooting_galery". Main thread.
#pragma once

#include <string>

#include "core/gsBaseGameState.h"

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

    gsGamePlay_SPBase() { SetName("GameSPBase"); }

    // Preparing and entering install the single-player actor properties' maker.
    void OnPrepare() override;
    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    bool OnEvent(const char* name, void* data) override;
    void AdvanceTime(float dt) override;
    void Render() override;
    bool SetParameter(const char* name, const char* value) override;
    bool GetParameter(const char* name, char* buffer, int size) override;

    // Asks for a checkpoint at the next opportunity; the checkpoint is written once the
    // checkpoint writer exists.
    void WantSaveCheckpoint() { m_save_requested = true; }
    bool IsSaveRequested() const { return m_save_requested; }
    void EnableCheckpointSave(bool enable) { m_checkpoint_save_enabled = enable; }
    bool IsCheckpointSaveEnabled() const { return m_checkpoint_save_enabled; }
    bool IsWaitingForSaveComplete() const { return m_write_in_progress; }
    bool IsLoadingCheckpoint() const { return false; }
    // Asks for the last checkpoint: false when the game core has no profile manager or that
    // cannot load now; otherwise the request is kept (again: already kept) and the answer is true.
    // The checkpoint is read once the checkpoint loader exists; leaving the state drops the request.
    bool LoadCheckpoint();
    bool IsCheckpointLoadRequested() const { return m_load_requested; }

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
    void LevelEndStep(float dt);

    bool m_controller_disconnected = false;
    bool m_storage_not_ready = false;
    bool m_storage_lost = false;
    bool m_hide_saving = false;
    bool m_save_requested = false;
    bool m_load_requested = false;
    bool m_checkpoint_save_enabled = true;
    bool m_write_in_progress = false;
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
