// AmbientSound.h: the level object that gives a place of a level its sound (`AmbientSound`,
// object type 29, script class "AmbientSound").
//
// The object loads one sound file and decides every frame, from the listener's distance or the
// listener's cell, whether the sound should play:
//   audibility 0 "Cell"     a 3D sound, heard while the listener shares a cell with the object
//                           (always, for an object in no cell);
//              1 "Ranged"   a 3D sound, heard within "Range";
//              2 "Global"   a 2D sound at full "Volume" up to "Rolloff Distance", fading to 0 at
//                           "Range";
//              3 "Scripted" never started by the object itself.
//   style      0 "PlayOnce" plays once and not again by itself;
//              1 "Loop"     loops, "LoopCount" lengths long (0: endless);
//              2 "Retrigger" starts again at intervals of "Time" +- "Dispersion" seconds (the
//                           first start at once);
//              3 "Repeat"   plays once each time it is started, never by itself.
// Starts and stops fade by the fade-in and fade-out times. The object's scripts hear
// "OnSoundLoaded" when the sound has loaded and "OnSoundStopped" when it stopped. A sound that is
// not loaded in advance ("LoadResource" false) loads in a load group of its own when asked, and a
// start asked for meanwhile waits for it.
//
// Main thread.
#pragma once

#include "foundation/math/BoundingVolume.h"
#include "objects/ClipObject.h"

class Sound;

class AmbientSound : public ClipObject {
public:
    static constexpr uint32_t AUDIBILITY_CELL = 0;
    static constexpr uint32_t AUDIBILITY_RANGED = 1;
    static constexpr uint32_t AUDIBILITY_GLOBAL = 2;
    static constexpr uint32_t AUDIBILITY_SCRIPTED = 3;
    static constexpr uint32_t STYLE_PLAY_ONCE = 0;
    static constexpr uint32_t STYLE_LOOP = 1;
    static constexpr uint32_t STYLE_RETRIGGER = 2;
    static constexpr uint32_t STYLE_REPEAT = 3;

    // State bits.
    static constexpr uint32_t STATE_START_PENDING = 0x1;
    static constexpr uint32_t STATE_PLAYING = 0x2;
    static constexpr uint32_t STATE_FADING_OUT = 0x8;
    static constexpr uint32_t STATE_DONE = 0x10;
    static constexpr uint32_t STATE_LOADING = 0x100;
    static constexpr uint32_t STATE_LOADED = 0x200;
    static constexpr int32_t kSourceLength = 260;

    AmbientSound();
    ~AmbientSound() override;

    static BaseObject* createNew();
    // Declares the script class "AmbientSound" (the engine's registration table runs it).
    static void DeclareScriptClass();

    // ---- BaseObject / ClipObject
    const char* getObjTypeName() override { return "AmbientSound"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void Initialize() override;
    void Reset() override;
    void Activate() override;
    void Deactivate() override;
    void AdvanceTime(float seconds) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    BOUNDING_VOLUME* GetBoundingVolume() override;
    void GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::SaveState;
    using ClipObject::LoadState;

    // ---- The sound
    void LoadSourceSound();
    void DestroySound();
    bool IsSoundLoaded() const;
    void Start(float position);
    void Stop(bool fade);
    void UpdateLoop();

    // ---- The listener
    bool IsListenerInRange() const;
    bool IsListenerInRolloffRange() const;
    float GetDistanceFromListener() const;
    bool IsAudibleInCurrentCell() const;

    // ---- Properties
    void SetVolume(float volume) { m_volume = volume; }
    float GetVolume() const { return m_volume; }
    void SetRolloffDistance(float distance) { m_rolloff = distance; }
    void SetRollof(float distance) { m_rolloff = distance; }
    float GetRolloffDistance() const { return m_rolloff; }
    void SetRange(float range) { m_range = range; }
    float GetRange() const { return m_range; }
    void SetAudibility(uint32_t audibility) { m_audibility = audibility; }
    uint32_t GetAudibility() const { return m_audibility; }
    // Also sets the loaded sound's looped flag to (style = Loop).
    void SetStyle(uint32_t style);
    uint32_t GetStyle() const { return m_style; }
    void SetLoopCount(int32_t count) { m_loop_count = count; }
    int32_t GetLoopCount() const { return m_loop_count; }
    void SetRepeatTime(float seconds) { m_repeat_time = seconds; }
    float GetRepeatTime() const { return m_repeat_time; }
    void SetRepeatDispersion(float seconds) { m_repeat_dispersion = seconds; }
    float GetRepeatDispersion() const { return m_repeat_dispersion; }
    // Sets both the configured and the current fade-in time.
    void SetFadeInTime(float seconds) { m_fade_in = m_current_fade_in = seconds; }
    float GetFadeInTime() const { return m_fade_in; }
    // The current fade-out time only (the level file's value).
    void SetFadeOutTime(float seconds) { m_current_fade_out = seconds; }
    float GetFadeOutTime() const { return m_current_fade_out; }
    // The object's own switch for starting its sound (not the level object's enabled flag).
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool GetEnabled() const { return m_enabled; }
    // A path of at most 259 characters; a longer one empties the source.
    void SetSource(const char* source);
    const char* GetSource() const { return m_source; }
    void SetLoadResource(bool load) { m_load_resource = load; }
    bool GetLoadResource() const { return m_load_resource; }
    // By name, without regard to case; an unknown or empty name changes nothing.
    void SetCategory(const char* name);
    // The name of the category, or "" when none has the stored id.
    const char* GetCategory() const;
    uint32_t GetCategoryId() const { return m_category; }
    void SetStopOutsideRange(bool stop) { m_stop_outside_range = stop; }
    bool GetStopOutsideRange() const { return m_stop_outside_range; }

    uint32_t GetState() const { return m_state; }
    uint32_t GetSoundId() const { return m_sound_id; }
    Sound* GetSound() const { return m_sound; }
    float GetPlayingTime() const { return m_playing_time; }
    float GetNextRepeatTime() const { return m_next_repeat; }
    float GetCurrentFadeInTime() const { return m_current_fade_in; }
    float GetConfiguredFadeOutTime() const { return m_fade_out; }

private:
    friend struct AmbientSoundScript;

    // "Volume" scaled for a listener at `distance` (audibility 2).
    float GlobalVolume(float distance) const;
    // The immediate stop: bits 0x1 to 0x8 cleared, the sound stopped, "OnSoundStopped" sent.
    void StopNow();
    // Fades the running sound out over the current fade-out time.
    void FadeOutRunning();
    void DeclareProperties();

    float m_volume = 100.0f;
    float m_rolloff = 500.0f;
    float m_range = 5000.0f;
    uint32_t m_audibility = AUDIBILITY_CELL;
    uint32_t m_style = STYLE_LOOP;
    int32_t m_loop_count = 0;
    float m_repeat_time = 5.0f;
    float m_repeat_dispersion = 0.0f;
    float m_next_repeat = 0.0f;
    float m_repeat_timer = 0.0f;
    float m_fade_in = 0.0f;
    float m_current_fade_in = 0.0f;
    float m_fade_out = 0.0f;
    float m_current_fade_out = 0.0f;
    bool m_enabled = true;
    uint32_t m_state = 0;
    char* m_source;
    bool m_load_resource = true;
    uint32_t m_sound_id = 0xFFFFFFFFu;
    Sound* m_sound = nullptr;
    float m_playing_time = 0.0f;
    uint32_t m_category = 8;
    float m_pending_start = 0.0f;
    bool m_stop_outside_range = false;
    BOUNDING_VOLUME m_range_volume;
};
