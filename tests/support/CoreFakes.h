// CoreFakes.h: recording stand-ins for what the game core and its states drive through their
// seams (the renderer, the sound controller, the world's destruction) and a rules object, each
// writing one line per call into a shared trace so that tests compare sequences. (The GUI is the
// real one on a small set of pages: support/CoreGui.h.)
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreSeams.h"
#include "core/GameDependentIface.h"
#include "foundation/Task.h"

namespace tvk::test {

using Trace = std::vector<std::string>;

// The renderer as the frame loop sees it: every call counted, with the thread it came from.
// Installs itself while it lives.
class RenderRecorder : public RenderSeam {
public:
    RenderRecorder() { RenderSeam::Install(this); }
    ~RenderRecorder() override { RenderSeam::Install(nullptr); }
    void SetRenderThread() override { render_thread = std::this_thread::get_id(); }
    bool Init(SDL_Window*, bool windowed_, int32_t w, int32_t h, int32_t rate) override
    {
        windowed = windowed_, width = w, height = h, refresh_rate = rate;
        return init_answer;
    }
    bool IsWindowed() override { return windowed_answer; }
    bool BeginRendering(SDL_Window*) override
    {
        ++frames_begun;
        return begin_answer;
    }
    void EndRendering(SDL_Window*) override { ++frames_ended; }
    void Clear(uint32_t) override { ++clears; }
    void DrawQuad(const float corners[8], const COLOR& color, TEXTURE_STRUCT* texture) override
    {
        quads.push_back({std::vector<float>(corners, corners + 8), color, texture});
    }
    void ProcessCommandsFromQueue(bool) override
    {
        ++queue_runs;
        if (std::this_thread::get_id() != render_thread) ++queue_runs_off_render_thread;
    }

    std::thread::id render_thread;
    bool init_answer = true;
    bool windowed_answer = true;
    bool begin_answer = true;
    struct Quad {
        std::vector<float> corners;
        COLOR color;
        TEXTURE_STRUCT* texture;
    };
    std::vector<Quad> quads;
    bool windowed = false;
    int32_t width = 0, height = 0, refresh_rate = 0;
    std::atomic<int> queue_runs{0};
    std::atomic<int> queue_runs_off_render_thread{0};
    int frames_begun = 0;
    int frames_ended = 0;
    int clears = 0;
};

// Installs itself while it lives.
class SoundRecorder : public SoundControlSeam {
public:
    explicit SoundRecorder(Trace& trace);
    ~SoundRecorder() override;
    void AdvanceTime(float) override { ++advances; }
    void EnableCategory(uint32_t mask) override { m_trace.push_back("sound enable " + std::to_string(mask)); }
    void DisableCategory(uint32_t mask) override { m_trace.push_back("sound disable " + std::to_string(mask)); }
    void MuteAllSounds(bool mute) override { m_trace.push_back(std::string("mute ") + (mute ? "on" : "off")); }
    void SetGlobalMusicVolume(float) override {}
    void SetGlobalSoundVolume(float) override {}
    int advances = 0;

private:
    Trace& m_trace;
};

// A destruction task that runs until `Finish`, then calls the state's callback on its own thread.
// Installs itself while it lives.
class DestructionRecorder : public WorldDestructionSeam {
public:
    explicit DestructionRecorder(Trace& trace);
    ~DestructionRecorder() override;
    Task* StartDestruction(int32_t stack_size, Callback on_destroyed, void* context) override;
    bool IsDestructing() override { return m_running.load() > 0; }
    // Lets every running destruction end and waits until their threads are done (their tasks
    // report finished). Main thread; the recorder outlives the tasks it starts.
    void Finish();

    int started = 0;

private:
    class DestructionTask;
    Trace& m_trace;
    std::atomic<bool> m_release{false};
    std::atomic<int> m_running{0};
    // The tasks not deleted yet (created and deleted on the main thread).
    std::set<Task*> m_live;
};

// A rules object that records the hooks the core and the states call.
class RulesRecorder : public GameDependentIface {
public:
    explicit RulesRecorder(Trace& trace) : m_trace(trace) {}
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    bool OnEvent(const char* name, void* data) override;
    void MainMenuStartMusic() override { m_trace.push_back("music start"); }
    void MainMenuStopMusic() override { m_trace.push_back("music stop"); }
    void OnMainMenuEnter() override { m_trace.push_back("main menu enter"); }
    int GetNextLevel() override { return next_level; }
    bool OnGoToMissionsSelectList() override { return missions_list; }
    void GoToMissionsSelectList() override { m_trace.push_back("missions list"); }
    int GetUnlockedLevelsCount() override { return unlocked_levels; }
    void RefreshFindCustomMaps(int filter) override { m_trace.push_back("refresh maps " + std::to_string(filter)); }

    int next_level = 0;
    bool missions_list = false;
    int unlocked_levels = 1;

private:
    Trace& m_trace;
};

}  // namespace tvk::test
