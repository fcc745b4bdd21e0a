// WorldFakes.h: recording stand-ins for what the world reaches through its seams: the level's
// subsystems (`RecordingWorldSeam`) and the game flow above it (`RecordingGameFlow`). Each writes
// one line per call into a shared trace, so that tests compare sequences; both install themselves
// while they live.
#pragma once

#include <string>
#include <vector>

#include "world/WorldSeam.h"

namespace tvk::test {

using WorldTrace = std::vector<std::string>;

// Stands in for the level's subsystems: the hooks do no work beyond adding their line, and the few
// that must answer take the answer from public fields, which a test may change at any time between
// calls.
class RecordingWorldSeam : public WorldSeam {
public:
    // Keeps a reference to the trace, which must therefore outlive this object.
    explicit RecordingWorldSeam(WorldTrace& trace);
    ~RecordingWorldSeam() override;

    void OnWorldCreated(World&, bool full) override { Log(full ? "created full" : "created light"); }
    void OnInitializeBegin(World&, bool internal) override { Log(internal ? "init begin internal" : "init begin"); }
    void OnObjectsInitialized(World&) override { Log("objects initialized"); }
    // The unnamed flag is not recorded; only the presence of a file changes the line.
    void OnObjectsPostInitialized(World&, bool, bool with_file) override
    {
        Log(with_file ? "objects post-initialized with file" : "objects post-initialized");
    }
    void OnInitializeEnd(World&) override { Log("init end"); }
    void OnResetBegin(World&, bool internal) override { Log(internal ? "reset begin internal" : "reset begin"); }
    void OnResetEnd(World&, bool internal) override { Log(internal ? "reset end internal" : "reset end"); }
    void ReleaseLevelDefinitions(World&) override { Log("release level definitions"); }
    void ReleaseLevelResources(World&) override { Log("release level resources"); }
    void OnWorldDestroyed(bool full) override { Log(full ? "destroyed full" : "destroyed light"); }
    void BeginFrame() override { Log("begin frame"); }
    // The time step is dropped here and in the hooks below, so a trace shows the order of a
    // frame's steps but not their length.
    void AdvanceEffects(float) override { Log("effects"); }
    void AdvanceAI(float) override { Log("ai"); }
    void AdvanceDynamicEmitters(float) override { Log("emitters"); }
    void AdvanceParticlesAndDecals(float) override { Log("particles"); }
    void AdvanceDialogue(float) override { Log("dialogue"); }
    void AdvanceNoise(float) override { Log("noise"); }
    void AdvanceGlobalController(float) override { Log("controller"); }
    // The colour is written in decimal: 0xFF000000 gives "clear 4278190080".
    void ClearFrame(uint32_t argb) override { Log("clear " + std::to_string(argb)); }
    // Only the two ranges are recorded, cut to whole numbers: 12.7 and 30 give "noise 12 30".
    void RaiseNoise(float, const VECTOR3&, float, float range, float far_range, int32_t, BaseObject*) override
    {
        Log("noise " + std::to_string(int(range)) + " " + std::to_string(int(far_range)));
    }
    // A query leaves no line, so how often the world asks does not alter the trace.
    bool IsLocalPlayerAlive() override { return player_alive; }
    void ShowHudTimer(bool show) override { Log(show ? "hud timer on" : "hud timer off"); }
    void EndLocalPlayerControl(bool store) override { Log(store ? "player stops, inventory stored" : "player stops"); }
    void PauseLevel(bool pause) override { Log(pause ? "level paused" : "level resumed"); }
    // std::to_string writes six decimals, so a scale of 0.5 is expected as "sound time scale
    // 0.500000".
    void SetSoundTimeScale(float scale) override { Log("sound time scale " + std::to_string(scale)); }
    void MuteAllSounds(bool mute) override { Log(mute ? "mute" : "unmute"); }
    void DestroyLevelTextures() override { Log("textures destroyed"); }
    // A chunk of the subsystem holds `chunk_bytes` bytes (0: none); a load must read them back.
    bool SaveChunkState(WorldStateChunk chunk, scStream& stream) override;
    bool LoadChunkState(WorldStateChunk chunk, scStream& stream) override;

    bool player_alive = false;
    // Must be the same at load as it was at save, or the load reads too few or too many bytes of
    // the stream. At 0 both calls succeed without touching it.
    uint32_t chunk_bytes = 0;
    // Logged only when set: the frame's steps.
    bool log_frames = true;

private:
    // The logging hooks all pass through here, so `log_frames` governs each of them.
    void Log(const std::string& line);
    WorldTrace& m_trace;
};

// Stands in for the game flow above the world. Given the same trace as a `RecordingWorldSeam`, its
// lines fall between that seam's in call order, which lets a test check the order across both.
class RecordingGameFlow : public GameFlowSeam {
public:
    explicit RecordingGameFlow(WorldTrace& trace);
    ~RecordingGameFlow() override;

    void RulesEvent(const char* name) override { Log(std::string("rules ") + name); }
    void OnWorldInit() override { Log("rules world init"); }
    void OnWorldDestroy() override { Log("rules world destroy"); }
    void OnLevelLoaded() override { Log("rules level loaded"); }
    void LoadLevelParams(const char* level) override { Log(std::string("level params ") + level); }
    bool HasRules() override { return has_rules; }
    // An empty `next_map` is reported as null. Otherwise the pointer belongs to that string and
    // holds only until the string is changed.
    const char* GetNextMapFile() override { return next_map.empty() ? nullptr : next_map.c_str(); }
    int GetNextLevel() override { return next_level; }
    void SaveMapProgressToDisk() override { Log("map progress saved"); }
    void Explosion(const VECTOR3&, float force, float radius, float damage) override;
    // A name "a" with value "1" gives "sp a=1". Both must be non-null, as they are appended to a
    // string.
    void SetGamePlayParameter(const char* name, const char* value) override
    {
        Log(std::string("sp ") + name + "=" + value);
    }
    void WantSaveCheckpoint() override { Log("want checkpoint"); }
    void SetLoadProgress(float progress) override;
    // Logs the text id and keeps the callback with its context instead of calling it. A second
    // message replaces the first one's callback, which then never runs.
    void ShowErrorMessage(uint32_t text_id, void (*on_close)(void*), void* context) override;
    // The text may be null, and then the line ends after the page name.
    void ShowGuiPage(const char* page, const char* text) override
    {
        Log(std::string("page ") + page + (text ? std::string(" ") + text : std::string()));
    }
    void ConsolePrint(const char* text) override { Log(std::string("console ") + text); }
    void ResetLoadCounters() override { Log("load counters reset"); }

    // Closes the last message box shown.
    void CloseMessageBox();

    bool has_rules = true;
    std::string next_map;
    int next_level = 0;
    // The load progress values in the order they were reported. They are kept out of the trace, so
    // sequence comparisons do not depend on how finely a load reports.
    std::vector<float> progress;

private:
    void Log(const std::string& line) { m_trace.push_back(line); }
    WorldTrace& m_trace;
    void (*m_on_close)(void*) = nullptr;
    // Handed back to the callback unchanged; this class neither reads nor frees it.
    void* m_context = nullptr;
};

}  // namespace tvk::test
