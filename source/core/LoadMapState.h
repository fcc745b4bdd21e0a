// LoadMapState.h: the "LoadMap" game state (`gsLoadMap`) that every level load passes through.
//
// On entry it starts the destruction of the old world and shows the loading page ("loading" for
// the first load, "loading2" once a world existed or while the world is reset in place). Entered
// again while its map-loading task still builds a world, it lets that task end first and then
// begins anew, destroying the finished world like any old one. Left for another state (a script,
// the GUI, the level's configuration script, whose requests wait for the build's end), it never
// leaves a loader behind: a load not released by the loading frames yet is given up (nothing is
// built), a built world is handed on at once and one being built in the frames after the task's
// end, each as at a load's end (the sounds come back, the rules hear that the level began) but
// without the hand-over; a destruction not started yet is dropped, a running one ended in the
// frames after. When the old world is gone (and no round-results page "score" holds the load
// back) it starts the map-loading task, kicks it once per frame (the task starts after the fifth
// kick), takes the loading progress from the task (or from a stream replay), and in the frame the
// task has finished hands over at once to the state prepared as the next state (normally
// "GameSPBase"). With "GotoStartup" the destruction is followed by a change to "Startup" and
// nothing is loaded.
//
// A saved game or a start-up checkpoint handed over through "SAVED_GAME" / "STARTUP_CHECKPOINT" is
// restored by the loader task after the level loaded (`LoadSavedGame`); the state closes and
// deletes it afterwards. The "Game" chunk of a saved game must name the loaded level (the world's
// data CRC) before the game parameters take its state.
//
// Parameter names compare without case. Main thread, except `SetLoadProgress`,
// `GetParameterPtr` and the restore, which the loader task calls while the main thread only
// advances this state.
#pragma once

#include <atomic>
#include <string>

#include "core/BootStates.h"
#include "core/gsBaseGameState.h"

class GameLoaderTask;
class SavedGame;
class SavedGameFS;

class gsLoadMap : public gsBaseGameState {
public:
    // The save stream's buffer of a restore.
    static constexpr uint32_t RESTORE_BUFFER_SIZE = 262144;
    // The message shown when the active controller is not connected.
    static constexpr uint32_t CONTROLLER_MESSAGE = 100028;

    gsLoadMap() { SetName("LoadMap"); }
    ~gsLoadMap() override;

    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    void AdvanceTime(float dt) override;
    void AdvanceWhileLeft(float dt) override;
    void Render() override { ClearRender(); }
    bool SetParameter(const char* name, const char* value) override;
    bool GetParameter(const char* name, char* buffer, int size) override;
    void SetParameterPtr(const char* name, void* value) override;
    void* GetParameterPtr(const char* name) override;

    // Restores the handed-over saved game into the freshly loaded world (loader thread): false
    // without one, or when it did not restore whole.
    virtual bool LoadSavedGame();
    virtual bool LoadGameState(SavedGame* save);
    virtual bool LoadStartupState(SavedGame* save);

    // The fraction shown by the loading page (loader thread).
    void SetLoadProgress(float fraction);
    float GetLoadProgress() const { return m_load_progress.load(); }
    const std::string& GetMapFile() const { return m_map_file; }
    bool HasLoaderTask() const { return m_loader != nullptr; }
    bool IsDestroyingWorld() const { return m_destruction.Active(); }

private:
    // Starts the old world's destruction (the load follows once it is gone) and shows the page.
    void BeginLoad();
    // The start-up checkpoint and weapon-screen flags of one load.
    void ClearLoadFlags();
    // Deletes a loader whose world gives way (a finished one, or one that has built its world) or
    // one not released yet (which then builds nothing): the sounds it muted come back and its
    // queued texture uploads are run.
    void DeleteLoader();
    // Ends a loader that has built the world that stays: as `DeleteLoader`, and the rules hear
    // that the level began (or that a checkpoint was loaded).
    void EndLoader();
    // Closes and deletes the saved game and ends its file system's action.
    void ReleaseSavedGame();

    bool m_stream_progress = false;
    std::atomic<float> m_load_progress{0.0f};
    // The progress last written to the log, in hundredths (-1: none since entering); loader thread.
    int m_logged_progress = -1;
    // The last "LOAD_PROGRESS" answered (the loading page reads it every 0.05 s); each new value
    // is logged once.
    std::string m_answered_progress;
    std::string m_map_file;
    WorldDestruction m_destruction;
    GameLoaderTask* m_loader = nullptr;
    SavedGame* m_saved_game = nullptr;
    SavedGameFS* m_saved_game_fs = nullptr;
    bool m_startup_checkpoint = false;
    bool m_weapon_screen = false;
    bool m_go_to_startup = false;
    bool m_controller_warning_shown = false;
    std::string m_object_name;
    // A load finished in this entry: the hand-over may follow.
    bool m_loaded = false;
    // Entered again while the loader of an earlier entry ran: this entry's load waits for it.
    bool m_begin_after_load = false;
};
