// WorldTasks.h: the two tasks of a map load: the map-loading task (`GameLoaderTask`) that builds
// the new world, and the world-destruction task (`WorldDestructionTask`) that takes the old one
// down; and `tvk::WorldDestructionService`, the world-destruction seam over the latter, which the
// game core installs.
//
// The loader waits 300 ms and then for its kick (five shown frames of the loading page; a loader
// cancelled before then ends there and builds nothing), opens the
// level file, creates a full world, loads and initialises it, completes the resource loader's
// jobs, runs the world's post-load update and, when the "LoadMap" state was handed a saved game or
// a start-up checkpoint, restores it. A level file that cannot be opened (missing or malformed)
// leaves an empty, initialised world and the load answers false. A checkpoint that does not
// restore whole is never handed over half-restored: the level is loaded again without it, and the
// log says so. `OnEndOfLoading` (main thread, after the task) tells the rules "OnLevelBegin" or
// "OnLoadCheckpoint".
//
// The destruction task runs `World::DestroyWorld` on its own thread with vertical sync off, lets
// the GUI reload its resources (unless the world is reset in place), runs its completion callback
// and drops the map's dynamic stream. `WorldDestructionTask::IsDestructing` is true from a task's
// construction to its deletion, from any thread.
#pragma once

#include <atomic>
#include <string>

#include "foundation/LoadingTask.h"
#include "core/CoreSeams.h"
#include "foundation/Task.h"

class GameLoaderTask : public LoadingTask {
public:
    static constexpr int32_t STACK_SIZE = 2 * 1024 * 1024;
    // The wait before the task waits for its kick; tests may shorten it for the tasks made after
    // (`SetStartDelayMs`, any thread).
    static constexpr int START_DELAY_MS = 300;
    static void SetStartDelayMs(int ms) { s_start_delay_ms = ms; }

    GameLoaderTask();
    // Waits for the body; the task no longer counts as loading.
    ~GameLoaderTask() override;

    // True from a loading task's construction to its deletion, from any thread: while it is true
    // the task may replace the current world, so other threads leave `g_world` alone.
    static bool IsLoading() { return s_is_loading.load() > 0; }
    // True while a task's body builds a world (from its kick to its end), from any thread: the
    // current world is then the task's, and nothing else may destroy it.
    static bool IsBuildingWorld() { return s_building.load() > 0; }
    // True once this task's body has built its world (from any thread): what is left of the body
    // is its return, so deleting the task no longer waits for a build.
    bool HasBuiltWorld() const { return m_built.load(); }
    // Main thread, while the kicks have not released the body yet (`GetKickCountdown() > 0`): the
    // body gives its load up and ends without touching the world, so deleting the task is quick.
    void Cancel();

    // Call before Run. The task keeps its own copy of the map file's name.
    void SetMap(const char* map_file, const char* text, int index);
    // Loads the map (see the header comment); 1 when the load succeeded, else 0.
    uint32_t TaskBody() override;
    // Tells the rules that a level began (or a checkpoint was loaded); main thread.
    void OnEndOfLoading() override;

    bool LoadMap();
    bool IsCheckpointLoaded() const { return m_checkpoint_loaded; }

private:
    // Builds a new current world from the level file; false (with an empty, initialised world)
    // when the file cannot be opened.
    bool LoadLevelFile();

    std::string m_map_file;
    std::string m_text;
    int m_index = -1;
    bool m_checkpoint_loaded = false;
    std::atomic<bool> m_built{false};
    std::atomic<bool> m_cancelled{false};
    static std::atomic<int> s_is_loading;
    static std::atomic<int> s_start_delay_ms;
    static std::atomic<int> s_building;
};

class WorldDestructionTask : public Task {
public:
    static constexpr int32_t STACK_SIZE = 512 * 1024;
    // The named stream of a map's dynamic resources.
    static constexpr const char* MAP_DYNAMIC_STREAM = "MapStreamDynamicR";

    WorldDestructionTask();
    // Waits for the body; the task no longer counts as destructing.
    ~WorldDestructionTask() override;

    uint32_t TaskBody() override;
    // Runs on the task's thread at the end of the body (null: none).
    void SetCallback(void (*callback)(void*), void* context)
    {
        m_callback = callback;
        m_context = context;
    }

    static bool IsDestructing() { return s_is_destructing.load() > 0; }

private:
    void (*m_callback)(void*) = nullptr;
    void* m_context = nullptr;

    // Counts the tasks alive, so that overlapping destructions keep the flag up.
    static std::atomic<int> s_is_destructing;
};

namespace tvk {

// True while a map-loading task exists or a world is being destroyed, under whatever state: such a
// task still uses the engine, which must then outlive it.
bool WorldTaskRunning();

class WorldDestructionService final : public WorldDestructionSeam {
public:
    Task* StartDestruction(int32_t stack_size, Callback on_destroyed, void* context) override;
    bool IsDestructing() override { return WorldDestructionTask::IsDestructing(); }
};

}  // namespace tvk
