// TalkSystem.h: one talk of one speaker (`TalkSystem`): its voice, the phoneme tracks that move
// the lips, the expression and gesture tracks, and the expression laid over the speech; the
// registry of talks loaded in advance; and the ".qts" talk files and their track files.
//
// A talk file is a definition file whose section "TalkSystem" names the track files
// ("PhonemeTrack", "ExpressionTrack", "GestureTrack"), the voice ("AudioTrack"), an expression
// ("Expression" name, weight) and the voice's length in the current language ("<lng>AudioLength").
// A track file is a chunk file with one "Track" chunk per track of its group, numbered from 0. Talk
// files, track files and voices below "voices\<folder>\" live in the archive "voices\<folder>.fs"
// (the folder name cut to 8 characters), mounted before the first read; voices are read from the
// current language's folder in place of "\eng\".
//
// Loading is all or nothing: a talk file that does not exist fails with `FileExists` false; one
// that exists but is damaged (a track file that exists and cannot be read whole, a track or
// voice name too long for a path) fails with `FileExists` true and leaves the talk empty. Either
// way the talk is ready afterwards. A track file that does not exist leaves its group empty, a
// voice that does not load leaves the talk silent.
//
// `AsyncLoad` runs the load on the talk's own loading task (512 KB stack), which holds the file
// system's loading lock while it reads. Until the talk is ready again the main thread only reads
// `IsReady` and `IsThreadActive`. Every path that deletes the task or the talk while the task may
// still be inside the load (`Stop`, a second `AsyncLoad`, `ProcessTrash (true)`, `Destroy`, the
// destructor) first waits for it, pumping the resource loader so that a load group holding the
// file lock can finish.
//
// The voice is a level sound (lifetime 2) in the "Dialog" category. A talk may outlive the level
// (the dialogue system's talk lives for the whole run): the world's deletion of the level sounds
// then takes the voice, and the talk finds its voice gone instead of deleting it a second time.
//
// Main thread, but for the loading task's `Load`.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/SimpleList.h"
#include "scene/Track.h"
#include "dialogue/TalkPhonemes.h"

class DefFileObject;
class Sound;
class TalkSystemLoadingTask;
class TransformObject;
class asAbstractAnimableObject;
class scStream;
struct VECTOR3;

class TalkSystem {
public:
    // Track groups, and the voice, as mask bits.
    static constexpr uint32_t MASK_PHONEME = 1;
    static constexpr uint32_t MASK_EXPRESSION = 2;
    static constexpr uint32_t MASK_GESTURE = 4;
    static constexpr uint32_t MASK_AUDIO = 8;
    static constexpr uint32_t MASK_ALL = 15;

    static constexpr int PHONEME_TRACKS = 2;
    static constexpr int EXPRESSION_TRACKS = 3;
    static constexpr int GESTURE_TRACKS = 2;
    // Track and voice names must fit a path buffer with their terminator.
    static constexpr size_t PATH_SIZE = 260;
    static constexpr int32_t LOADING_STACK_SIZE = 0x80000;
    // Talk lengths run this far past the longest track.
    static constexpr float LENGTH_MARGIN = 0.1f;

    TalkSystem();
    ~TalkSystem();
    TalkSystem(const TalkSystem&) = delete;
    TalkSystem& operator=(const TalkSystem&) = delete;

    // ---- Registry (class-wide)
    static TalkSystem* Create(const char* path, bool async, bool loadedFromScript);
    static TalkSystem* Get(const char* path);
    static void Destroy(TalkSystem* talk);
    static void DestroyAll();
    static void ReleaseAllLoadedFromScript();
    static void AddToTrash(TalkSystem* talk);
    static void ProcessTrash(bool force);
    static bool SaveStateDestroyed(scStream& stream);
    static bool LoadStateDestroyed(scStream& stream);
    static bool AsyncLoadingInProgress() { return false; }
    static void SetLoadAudio(bool load) { s_load_audio = load; }
    static bool GetLoadAudio() { return s_load_audio; }
    static const SimpleListDynamic<TalkSystem*, 4, 0>& GetRegistry() { return s_talk_system_list; }
    static const SimpleListDynamic<TalkSystem*, 4, 0>& GetTrash() { return s_talk_system_trash; }
    static const SimpleListDynamic<uint32_t, 4, 0>& GetDestroyedKeys() { return s_destroyed_talk_system_list; }

    // ---- Loading
    bool Load(const char* path);
    void AsyncLoad(const char* path);
    // False when a group's file exists and cannot be read whole (the group is left empty).
    bool LoadTrack(const char* file, uint32_t mask);
    void NewTrack(uint32_t mask);
    void New();

    // ---- Playback
    void Start(bool twoD);
    void Stop(bool keepExpressions);
    void AdvanceTime(float dt);
    float GetLength() const;
    void SetTime(float t);
    void SetMuteStatus(uint32_t bits);
    void Pause(bool pause);

    // ---- Editing (tools)
    // False when a file could not be written whole.
    bool Save(const char* path);
    bool SaveTrack(const char* file, uint32_t mask);
    bool ImportPhonemes(const char* file, SimpleListDynamic<WORD_INFO*, 4, 0>* words,
                        SimpleListDynamic<WORD_INFO*, 4, 0>* silences);

    // ---- Fields
    Track& GetPhonemeTrack(int i) { return m_phoneme_tracks[i]; }
    Track& GetExpressionTrack(int i) { return m_expression_tracks[i]; }
    Track& GetEyeTrack() { return m_expression_tracks[2]; }
    Track& GetGestureTrack(int i) { return m_gesture_tracks[i]; }
    const char* GetTalkSystemFile() const { return Named(m_talk_file); }
    uint32_t GetTalkSystemFileCRC() const { return m_talk_file_key; }
    const char* GetPhonemeFile() const { return Named(m_phoneme_file); }
    const char* GetExpressionFile() const { return Named(m_expression_file); }
    const char* GetGestureFile() const { return Named(m_gesture_file); }
    const char* GetAudioFile() const { return Named(m_audio_file); }
    void SetAudioFile(const char* name) { m_audio_file = name ? name : ""; }
    void SetPhonemeFile(const char* name) { m_phoneme_file = name ? name : ""; }
    void SetExpressionFile(const char* name) { m_expression_file = name ? name : ""; }
    void SetGestureFile(const char* name) { m_gesture_file = name ? name : ""; }
    float GetTickCount() const { return m_time; }
    uint32_t GetMuteStatus() const { return m_mute_status; }
    bool IsPlaying() const { return m_playing; }
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }
    bool FileExists() const { return m_file_exists; }
    void SetFileExists(bool exists) { m_file_exists = exists; }
    bool IsThreadActive() const { return m_thread_active; }
    void SetThreadActive(bool active) { m_thread_active = active; }
    void SetOwner(TransformObject* owner) { m_owner = owner; }
    TransformObject* GetOwner() const { return m_owner; }
    int GetExpressionIndex() const { return m_expression_index; }
    float GetExpressionWeight() const { return m_expression_weight; }
    void SetExpression(int index, float weight)
    {
        m_expression_index = index;
        m_expression_weight = weight;
    }
    float GetExpressionLevel() const { return m_expression_level; }
    float GetLanguageAudioLength() const { return m_language_audio_length; }
    void SetTrackObjectExpression(bool on) { m_track_object_expression = on; }
    bool IsTrackObjectExpression() const { return m_track_object_expression; }
    bool Is2DVoice() const { return m_2d_voice; }
    void SetLoadedFromScript() { m_loaded_from_script = true; }
    bool IsLoadedFromScript() const { return m_loaded_from_script; }
    // The voice (null without one, and once the level's sounds took it) and its playing id.
    Sound* GetVoice() const;
    uint32_t GetVoiceID() const { return m_voice_id; }
    // What the tracks drive this frame (looked up again on every use).
    asAbstractAnimableObject* GetAnimableObject();
    // The weight the lips' key points lay on the speaker's "head" this frame: 0 between phonemes,
    // after the tracks end, and when no key point found a head to move.
    float GetLipWeightOnHead() const;

    // The load the loading task runs, with the audio switch its `AsyncLoad` saw.
    bool LoadWithAudio(const char* path, bool loadAudio);

    // Whether the load of a voice archive would mount it: the archive of a path below "voices"
    // ("" for none).
    static std::string VoiceArchiveOf(const char* path);
    // The voice path the current language reads (lower-cased, "\eng\" replaced unless "aliens").
    static std::string LanguageVoicePath(const char* name);

    // Puts every class-wide list and switch back to its start (tests).
    static void ResetStatics();

private:
    static const char* Named(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
    static void LoadFileLibrary(const char* path);
    Track* GroupTracks(uint32_t bit, int& count);
    std::string* GroupFile(uint32_t bit);
    bool ReadTalkFile(DefFileObject& file, bool loadAudio);
    bool LoadTracks(const char* file, uint32_t mask, bool loadAudio);
    bool LoadGroup(const char* file, uint32_t bit);
    void LoadVoice(const char* name);
    void DeleteVoice();
    void WaitForLoadingTask();
    VECTOR3 SpeakerPosition();
    void AdvanceExpression(asAbstractAnimableObject& animable);
    // The trace's record of the lips starting to move and coming to rest.
    void TraceLips(float weight);
    static void RemoveFromRegistry(TalkSystem* talk);

    Track m_phoneme_tracks[PHONEME_TRACKS];
    Track m_expression_tracks[EXPRESSION_TRACKS];
    Track m_gesture_tracks[GESTURE_TRACKS];
    std::string m_talk_file;
    std::atomic<uint32_t> m_talk_file_key{0};
    std::string m_phoneme_file;
    std::string m_expression_file;
    std::string m_gesture_file;
    std::string m_audio_file;
    float m_time = 0.0f;
    uint32_t m_mute_status = 0;
    // Cleared by the loading task's load while the main thread asks `IsPlaying`.
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_ready{true};
    std::atomic<bool> m_file_exists{false};
    std::atomic<bool> m_thread_active{false};
    float m_paused_volume = 0.0f;
    asAbstractAnimableObject* m_animable = nullptr;
    TransformObject* m_owner = nullptr;
    int m_expression_index = -1;
    float m_expression_weight = 0.0f;
    float m_expression_level = 0.0f;
    // Owned; the sound handle clears it when the level's sounds are deleted first.
    Sound* m_voice = nullptr;
    uint32_t m_voice_id = 0xFFFFFFFFu;
    float m_language_audio_length = 0.0f;
    bool m_track_object_expression = false;
    bool m_2d_voice = false;
    bool m_loaded_from_script = false;
    bool m_lips_moving = false;
    std::unique_ptr<TalkSystemLoadingTask> m_loading_task;

    static SimpleListDynamic<TalkSystem*, 4, 0> s_talk_system_list;
    static SimpleListDynamic<TalkSystem*, 4, 0> s_talk_system_trash;
    static SimpleListDynamic<uint32_t, 4, 0> s_destroyed_talk_system_list;
    static std::atomic<bool> s_load_audio;
};

namespace tvk {

// One frame of the expression laid over a talk: the lips' level averaged with the last one, and
// the morph weight it gives (`remove` when too faint to show).
struct TalkExpressionStep {
    float level;
    float weight;
    bool remove;
};
TalkExpressionStep StepTalkExpression(float level, float lipWeight, float expressionWeight);

}  // namespace tvk
