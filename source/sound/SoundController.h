// SoundController.h: the one object through which the game plays sound (`SoundController`), its
// categories (`SoundCategory`), and the run-time loading of sounds by name (`SoundLoadTaskDesc`,
// `RuntimeSoundLoadingTask`).
//
// Categories are named groups of sounds with a volume, an on/off switch and limits: at most "max
// playing" sounds at once (a full category cuts its oldest sound to make room), at most "max
// same" copies of one wave (the oldest copy is cut), and a wave is not started again in the
// category within "min time" milliseconds. Ids are single bits: the ten built-in categories use
// 1 to 2048, those that "sounds\SoundCategories.xml" adds get 4096, 8192, ... (at most 20 of
// them; further new categories in the file are skipped). Every category starts disabled; game
// states enable them by mask. A category id that names no category is allowed: such sounds have
// no limits and follow the global sound volume. Besides the limits, one wave starts at most once
// per frame, and a play needs a free device channel.
//
// A play request (`Play2DSound`, `Play3DSound`) turns a loaded `Sound` into a sound object on a
// device channel and answers the object's id (-1 when refused: nothing is left behind). Sounds
// are then controlled by id; an id that no longer exists is ignored. Each frame (`AdvanceTime`)
// the controller moves the listener with the current camera, advances every object, stops those
// whose fade has ended, deletes destroyed objects after a few frames, serves one run-time load
// at a time and lets the device do its own work.
//
// Music streams (sound objects reading ".tvk" files, addressed by file name) live here too:
// prepared once, started, stopped and started again, faded, and cross-faded within a category
// (`XFade`: the playing stream fades out while the new one fades in).
//
// Run-time loading: `LoadAndPlay2DSoundRuntime` / `3D` play a sound by path; one not loaded yet
// is read whole on a worker task, one request at a time, and started on the main thread when the
// controller sees the task finished; the loaded sound stays as the temporary sound of its path
// until the world is reset, so later requests play at once.
//
// The controller is the script class "SoundController", published as the script global "sound"
// of the script manager that exists when it is made (SoundControllerScript.cpp).
//
// One instance (`Create`, `Destroy`, `GetInstance`). Any thread: every public operation holds the
// sound lock (SoundLock.h), since a level's configuration script and its objects play and load
// sounds on the map-loading task, and the world's initialisation sets the time scale, volumes and
// pause there, while the main thread advances the controller. The inline getters and list views
// are the main thread's. The run-time loading task touches none of the controller's lists.
#pragma once

#include <atomic>
#include <memory>

#include "foundation/SimpleList.h"
#include "foundation/Task.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "script/ScriptHandle.h"

class Sound;
class SoundObject;
class SoundSource;
class TransformObject;
class luaParams;
class scStream;

struct SoundCategory {
    static constexpr int32_t kNameLength = 64;

    bool enabled = false;
    bool can_repeat = false;
    bool frequency_change = true;
    int32_t max_playing = 0;
    int32_t max_same = 0;
    uint32_t id = 0;
    uint32_t min_time = 0;
    float volume = 1.0f;
    float base_volume = 1.0f;
    // Oldest first.
    SimpleListDynamic<SoundObject*, 4, 0> playing;
    char name[kNameLength] = {};
};

// One run-time load request.
struct SoundLoadTaskDesc {
    static constexpr int32_t kPathLength = 260;
    static constexpr uint32_t KIND_2D = 1;
    static constexpr uint32_t KIND_3D = 2;

    char path[kPathLength] = {};
    uint32_t kind = KIND_2D;
    uint32_t category = 0;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    float volume = 100.0f;
    float min_distance = 1.0f;
    float max_distance = 60.0f;
};

// Loads one requested wave on its own thread: the file system's loading lock is held and its
// game-mode switch cleared for the load, and the wave is read whole and decoded into a fresh wave
// object of the device. The controller registers and plays it on the main thread. While the lock
// is taken by a load group (which only the main thread can finish), the task waits for it without
// blocking, so that stopping the task never waits for the main thread.
class RuntimeSoundLoadingTask : public Task {
public:
    static constexpr int32_t kStackSize = 512 * 1024;

    RuntimeSoundLoadingTask() = default;
    // Stops the task (a load that has not begun is given up) and joins its thread.
    ~RuntimeSoundLoadingTask() override;
    bool Stop() override;

    void SetSoundLoadDesc(const SoundLoadTaskDesc* desc);
    const SoundLoadTaskDesc& GetSoundLoadDesc() const { return m_desc; }
    uint32_t TaskBody() override;
    // The loaded wave (null when the file could not be loaded); the caller takes it over.
    SoundSource* TakeWave();

private:
    SoundLoadTaskDesc m_desc;
    SoundSource* m_wave = nullptr;
    std::atomic<bool> m_stopping{false};
};

class SoundController : public tvk::ScriptTracked {
public:
    static constexpr uint32_t NO_SOUND = 0xFFFFFFFFu;
    static constexpr uint32_t KIND_2D = 1;
    static constexpr uint32_t KIND_3D = 2;
    static constexpr const char* kCategoriesFile = "sounds\\SoundCategories.xml";
    // Ids of new categories from the file: 1 << 12, 1 << 13, ... 1 << 31.
    static constexpr int32_t kFirstFileCategoryBit = 12;
    static constexpr int32_t kLastCategoryBit = 31;
    static constexpr int32_t kPathLength = 260;
    static constexpr uint32_t kResetTaskPatienceMs = 4000;

    static SoundController* s_sound_controller_instance;
    static SoundController* GetInstance() { return s_sound_controller_instance; }
    static void Create();
    static void Destroy();

    SoundController();
    ~SoundController();
    SoundController(const SoundController&) = delete;
    SoundController& operator=(const SoundController&) = delete;

    // ---- Life
    void PostInit();
    void LoadSoundCategories();
    void Reset();
    void DestroyAll() { Reset(); }
    void Deinitialize();
    void SetMaxChannelCount(int32_t count) { m_free_channels = count; }
    int32_t GetFreeChannelCount() const { return m_free_channels; }
    void StartPaused(bool paused) { m_start_paused = paused; }
    bool IsStartPaused() const { return m_start_paused; }

    // ---- Categories
    void AddSoundCategory(const char* name, uint32_t id, float volume, int32_t max_playing, int32_t max_same,
                          uint32_t min_time, bool can_repeat, bool frequency_change);
    SoundCategory* GetCategory(uint32_t id) const;
    SoundCategory* GetCategoryByName(const char* name) const;
    uint32_t GetCategoryId(const char* name) const;
    const SimpleListDynamic<SoundCategory*, 4, 0>& GetCategoryList() const { return m_categories; }
    void EnableCategory(uint32_t mask);
    void DisableCategory(uint32_t mask);
    bool IsCategoryEnabled(uint32_t id) const;
    void SetCategoryVolumeMultiplier(uint32_t mask, float multiplier);
    float GetCategoryVolumeMultiplier(uint32_t id) const;
    void MuteCategory(uint32_t mask, bool mute);

    // ---- Loading
    static uint32_t GetSoundCRC(const char* path);
    Sound* LoadSound(const char* path, uint32_t lifetime, uint32_t category);
    Sound* LoadSoundAsync(const char* path, uint32_t lifetime, uint32_t category, uint32_t load_group);
    void ForceReleaseSound(const char* path);

    // ---- Playing: volumes in percent, positions in seconds, distances in world units
    uint32_t Play2DSound(Sound* sound, float volume, float start_position);
    uint32_t Play3DSound(Sound* sound, const VECTOR3& position, float min_distance, float max_distance, float volume,
                         float start_position);

    // ---- One playing sound, by id
    void StopSound(uint32_t id);
    void PauseSound(uint32_t id, bool pause);
    void MuteSound(uint32_t id, bool mute);
    bool IsSoundPlaying(uint32_t id) const;
    SoundObject* GetSoundObject(uint32_t id) const;
    void SetSoundVolume(uint32_t id, float volume);
    void SetSoundDistance(uint32_t id, float min, float max);
    void SetSoundFrequencyScale(uint32_t id, float scale);
    void SetSoundPlayingPosition(uint32_t id, float seconds);
    void SetSoundPosition(uint32_t id, const VECTOR3& position);
    void UpdateSoundPosition(uint32_t id, const VECTOR3& position);

    // ---- All sounds
    void PauseAllSounds(bool pause);
    void MuteAllSounds(bool mute);
    void ShiftTime(float seconds);
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_time_scale; }

    // ---- Global volumes, 0..1
    void SetGlobalSoundVolume(float volume);
    void SetGlobalMusicVolume(float volume);
    void SetGlobalVoiceVolume(float volume);
    float GetGlobalSoundVolume() const { return m_sound_volume; }
    float GetGlobalMusicVolume() const { return m_music_volume; }
    float GetGlobalVoiceVolume() const { return m_voice_volume; }

    // ---- Listener
    void AttachListener(TransformObject* object) { m_listener_object = object; }
    TransformObject* GetListenerObject() const { return m_listener_object; }
    static const VECTOR3& GetListenerPosition() { return s_last_listener_position; }
    static void SwitchSoundsDump() { m_playing_sounds_dump = !m_playing_sounds_dump; }
    static bool IsSoundsDumpOn() { return m_playing_sounds_dump; }

    // ---- Called by the device and by sound objects
    void DeviceBufferHalted(SoundObject* object) { StopSoundObject(object); }
    void DeviceBufferRelease(SoundObject* object) { ReleaseSound(object); }
    void StreamBufferPrepared(uint32_t id);

    // ---- Per frame
    void AdvanceTime(float dt);

    bool SaveState(scStream&) { return true; }
    bool LoadState(scStream&) { return true; }
    void PostLoadState() {}
    void StopAmbientStreams() {}
    void PauseAmbientStreams(bool) {}
    void ResetStreamsLists() {}
    void StreamBufferError(uint32_t) {}

    // ---- Music streams (by file name, compared without regard to case)
    uint32_t PrepareStream(const char* name, uint32_t category, bool positional, bool looped);
    bool IsStreamPrepared(const char* name) const;
    bool StartStream(const char* name);
    bool StopStream(const char* name);
    bool ReleaseStream(const char* name);
    bool PauseStream(const char* name);
    bool ResumeStream(const char* name);
    bool SetStreamVolume(const char* name, float volume);
    bool SetStreamLoop(const char* name, bool looped);
    void Fadein(const char* name, float seconds);
    void Fadeout(const char* name, float seconds);
    void XFade(const char* name, float seconds);
    int32_t GetPlayingStreamsInCategoryCount(uint32_t category) const;
    void CheckStreamToFadeIn(uint32_t category);
    SoundObject* GetStream(const char* name) const;
    uint32_t GetPendingCrossFadeStream() const { return m_pending_xfade; }

    // ---- Run-time loading
    void LoadAndPlay2DSoundRuntime(const char* path, uint32_t category, float volume);
    void LoadAndPlay3DSoundRuntime(const char* path, uint32_t category, const VECTOR3& position, float min,
                                   float max, float volume);
    int32_t GetPendingLoadCount() const { return m_pending_loads.GetCount(); }
    bool IsLoadingRuntimeSound() const { return m_loading_task != nullptr; }

    // ---- Lists (read-only views)
    const SimpleListDynamic<SoundObject*, 4, 0>& GetAllSounds() const { return m_all_sounds; }
    const SimpleListDynamic<SoundObject*, 4, 0>& Get3DSounds() const { return m_3d_sounds; }
    const SimpleListDynamic<SoundObject*, 4, 0>& GetStreams() const { return m_streams; }

    // Declares the script class "SoundController" (the engine's registration table runs it).
    static void DeclareScriptClass();
    // Class-wide statics back to their first values, for tests (no controller alive).
    static void ResetStatics();

private:
    friend struct SoundControllerScript;

    bool CheckPlayingSounds(SoundSource* wave, SoundCategory* category);
    uint32_t PlaySoundInternal(uint32_t kind, Sound* sound, const VECTOR3& position, float min_distance,
                               float max_distance, float volume, float start_position);
    void PrintPlayDump(SoundObject* object, SoundSource* wave, SoundCategory* category, float min, float max) const;
    void StopSoundObject(SoundObject* object);
    void ReleaseSound(SoundObject* object);
    void UpdateListenerPosition();
    SoundObject* Find3D(uint32_t id) const;
    void AddDefaultCategories();
    void PublishScriptGlobal();
    void RemoveScriptGlobal();

    // Streams.
    bool IsStreamCategoryPlaying(uint32_t category) const;
    // Starts the stream: Play (0), the started list and its category's playing list.
    void StartStreamObject(SoundObject* stream);
    // The stream of the pending cross-fade; null (and the cross-fade forgotten when its stream is
    // gone) otherwise.
    SoundObject* PendingCrossFadeStream();
    void CheckPendingCrossFade();
    void StartPendingCrossFadeAfterStop(uint32_t category);

    // A handle of the wave (null for none): a global one keeps its wave for good.
    Sound* MakeSound(SoundSource* wave, uint32_t lifetime, uint32_t category);

    // Run-time loading.
    // Plays the temporary sound of the path at once, or queues the request for a load.
    void RequestRuntimeSound(const char* path, SoundLoadTaskDesc& request);
    void ServeRuntimeLoading();
    void FinishRuntimeLoad(RuntimeSoundLoadingTask& task);
    void PlayRuntimeRequest(const SoundLoadTaskDesc& request, Sound* sound);
    void DeletePendingLoads();

    int32_t m_free_channels = 0;
    bool m_start_paused = false;
    SimpleListDynamic<SoundObject*, 4, 0> m_all_sounds;
    SimpleListDynamic<SoundObject*, 4, 0> m_3d_sounds;
    SimpleListDynamic<SoundObject*, 4, 0> m_started_this_frame;
    SimpleListDynamic<SoundObject*, 4, 0> m_streams;
    SimpleListDynamic<SoundCategory*, 4, 0> m_categories;
    TransformObject* m_listener_object = nullptr;
    float m_sound_volume = 1.0f;
    float m_music_volume = 1.0f;
    float m_voice_volume = 1.0f;
    float m_time_scale = 1.0f;
    SimpleListDynamic<SoundLoadTaskDesc*, 4, 0> m_pending_loads;
    std::unique_ptr<RuntimeSoundLoadingTask> m_loading_task;
    uint32_t m_pending_xfade = NO_SOUND;
    float m_pending_xfade_time = 0.0f;

    static VECTOR3 s_last_listener_position;
    static bool m_playing_sounds_dump;
};
