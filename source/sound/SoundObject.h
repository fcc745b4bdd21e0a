// SoundObject.h: one playing (or prepared, or paused) instance of a sound on a device channel:
// `SoundObject` (2D, and the base) and `SoundObject3d` (a position, a velocity, a distance fade,
// Doppler, and the following of a level object).
//
// The sound controller creates an object for every play request and every music stream
// (`AllocateChannel`), keeps it in its lists, advances it once per frame and stops it; callers see
// only its 32-bit id (ids start at 1; -1 means none). The volume rules of the system live here:
// the value sent to the device is
//     multiplier (the category's volume) x G (the global music volume for the music categories
//     1024 and 2048, the voice volume for 512, the sound volume otherwise) x volume / 100,
// times the distance factor of 3D sounds (except dialogue), times the fade, and 0 while muted.
// A fade that reaches silence marks the object finished; the controller stops it on its next
// pass.
//
// Objects are never deleted directly: `Destroy` stops the object, gives its channel back and
// queues it; the controller's per-frame `ReleaseChannels` deletes it on its fourth pass, so a
// pointer handed out during a frame stays valid for that frame and the next few.
//
// Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"

class SoundSource;
class TransformObject;

class SoundObject {
public:
    // State bits.
    static constexpr uint32_t STATE_INITIALIZED = 0x1;
    static constexpr uint32_t STATE_STREAM_PREPARING = 0x2;
    static constexpr uint32_t STATE_PREPARED = 0x4;
    static constexpr uint32_t STATE_PLAY_PENDING = 0x10;
    static constexpr uint32_t STATE_PLAYING = 0x20;
    static constexpr uint32_t STATE_PAUSED = 0x40;
    static constexpr uint32_t STATE_MUTED = 0x80;
    static constexpr uint32_t STATE_STREAM_FADE_OUT = 0x20000000;
    static constexpr uint32_t STATE_FINISHED = 0x40000000;
    static constexpr uint32_t STATE_DESTROYED = 0x80000000;
    // Type bits.
    static constexpr uint32_t TYPE_2D = 0x1;
    static constexpr uint32_t TYPE_3D = 0x2;
    static constexpr uint32_t TYPE_LOOPED = 0x10;
    static constexpr uint32_t TYPE_STREAM = 0x100;

    static constexpr uint32_t NO_ID = 0xFFFFFFFFu;
    static constexpr uint32_t NO_CHANNEL = 0xFFFFFFFFu;
    // Controller passes a destroyed object waits before it is deleted.
    static constexpr int32_t kDestroyCountdown = 4;
    // The category ids whose sounds follow the music and the voice volume.
    static constexpr uint32_t CATEGORY_MUSIC_MENU = 1024;
    static constexpr uint32_t CATEGORY_MUSIC_INGAME = 2048;
    static constexpr uint32_t CATEGORY_DIALOG = 512;

    virtual ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // ---- Creation and deletion
    // A new object of the kind the type asks for (2D before 3D), with the next id; null when the
    // device is not valid or the type names neither kind. No channel yet.
    static SoundObject* AllocateChannel(uint32_t type_flags);
    // Stops, gives the channel back, lets go of the wave and queues the object for deletion.
    void Destroy();
    // One controller pass of the deferred deletion.
    static void ReleaseChannels();
    // Deletes every queued object at once (shutdown).
    static void ReleaseSoundObjects();
    // Ids start again at 1.
    static void Reset() { LastId = 0; }
    static int32_t GetDestroyQueueCount() { return s_to_destroy.GetCount(); }

    // ---- The virtual operations
    virtual void AdvanceTime(float dt);
    // Fails for an object that is not a stream and has no wave.
    virtual bool Initialize(SoundSource* wave, float volume);
    // Acquires the device channel (see SoundObject.cpp).
    virtual bool Prepare();
    virtual void SetVolume(float volume);
    virtual float GetVolume() const { return m_volume; }
    // Stored only; the next volume refresh applies it.
    virtual void SetVolumeMultiplier(float multiplier) { m_volume_multiplier = multiplier; }
    virtual float GetVolumeMultiplier() const { return m_volume_multiplier; }
    virtual void SetPanning(float) {}
    virtual float GetPanning() const { return 0.0f; }
    virtual void RefreshState(float dt);
    virtual void RefreshVolume();
    virtual void UpdatePosition(const VECTOR3&, float) {}
    virtual void SetDistance(float, float) {}
    virtual float GetDistanceVolumeFade() const { return 1.0f; }
    virtual void AttachToObject(TransformObject*) {}
    virtual bool IsPlaying() const { return (m_state & STATE_PLAYING) != 0; }
    virtual SoundSource* GetWaveData() const { return m_wave; }
    virtual bool Is3D() const { return false; }

    // ---- Playback
    // Starts from `seconds` when prepared and holding a channel; otherwise the play waits for the
    // channel (and then starts from 0) and false is answered.
    bool Play(float seconds);
    bool Stop();
    bool Pause(bool pause);
    void Mute(bool mute) { Assign(STATE_MUTED, mute); }
    void SetLooped(bool looped) { m_type = looped ? (m_type | TYPE_LOOPED) : (m_type & ~TYPE_LOOPED); }
    // t > 0: fade in over t seconds; t < 0: fade out over -t seconds; 0: no fade.
    void Fade(float t);
    void SetFrequencyScale(float scale);
    float GetFrequencyScale() const { return m_frequency_scale; }
    void SetPlayPos(float seconds);
    // False without a channel; else the device's position (0..1 of the data) and the length.
    bool GetPlayPos(float* position, float* length);
    float GetPlayingPositionTime() const { return m_play_position; }
    // Jumps ahead in time (a skipped cut-scene).
    void ShiftTime(float dt);
    void SetPrepared();
    bool SetStreamFileName(const char* name);
    const char* GetStreamFileName() const { return m_stream_file_name; }
    void SetWaveData(SoundSource* wave);

    // ---- Fields
    uint32_t GetHWChannel() const { return m_channel; }
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint32_t GetState() const { return m_state; }
    void SetState(uint32_t mask) { m_state |= mask; }
    void ClearState(uint32_t mask) { m_state &= ~mask; }
    uint32_t GetType() const { return m_type; }
    bool CheckTypeFlags(uint32_t mask) const { return (m_type & mask) == mask; }
    bool IsLooped() const { return CheckTypeFlags(TYPE_LOOPED); }
    bool IsStream() const { return CheckTypeFlags(TYPE_STREAM); }
    void SetCategoryID(uint32_t id) { m_category = id; }
    uint32_t GetCategoryID() const { return m_category; }
    uint32_t GetStartTime() const { return m_start_tick; }
    float GetFadeTime() const { return m_fade_time; }
    float GetFadeRemaining() const { return m_fade_remaining; }

protected:
    SoundObject(uint32_t id, uint32_t type) : m_id(id), m_type(type) {}

    // The volume before distance and fade: multiplier x G x volume / 100 (0 when muted).
    float BaseVolume(bool with_distance, float distance_factor) const;
    // Applies the fade to v, marks the object finished when the fade has reached silence, and
    // sends the result to the device.
    void SendVolume(float v);
    void Assign(uint32_t mask, bool on) { on ? SetState(mask) : ClearState(mask); }
    bool HasChannel() const { return m_channel != NO_CHANNEL; }

    uint32_t m_channel = NO_CHANNEL;
    uint32_t m_id;
    uint32_t m_state = 0;
    uint32_t m_type;
    uint32_t m_category = 0;
    float m_volume = 75.0f;
    float m_volume_multiplier = 1.0f;
    float m_frequency_scale = 1.0f;
    uint32_t m_start_tick = 0;
    float m_play_position = 0.0f;
    SoundSource* m_wave = nullptr;
    int32_t m_destroy_countdown = 0;
    char* m_stream_file_name = nullptr;
    float m_fade_time = 0.0f;
    float m_fade_remaining = 0.0f;

    static uint32_t LastId;
    static SimpleListDynamic<SoundObject*, 4, 0> s_to_destroy;
};

class SoundObject3d : public SoundObject {
public:
    bool Initialize(SoundSource* wave, float volume) override;
    bool Prepare() override;
    void RefreshState(float dt) override;
    void RefreshVolume() override;
    // Moves the sound; with Doppler on, the velocity follows the move over dt.
    void UpdatePosition(const VECTOR3& position, float dt) override;
    void SetDistance(float min, float max) override;
    float GetDistanceVolumeFade() const override { return m_distance_fade; }
    bool Is3D() const override { return true; }
    // Follows the level object of that id from the next refresh on; -1 for none.
    virtual void AttachToObject(uint32_t object_id) { m_attached_id = object_id; }
    using SoundObject::AttachToObject;
    virtual void SetVelocity(const VECTOR3& velocity);

    void SetPosition(const VECTOR3& position);
    const VECTOR3& GetPosition() const { return m_position; }
    const VECTOR3& GetVelocity() const { return m_velocity; }
    float GetDistanceMin() const { return m_min_distance; }
    float GetDistanceMax() const { return m_max_distance; }
    void EnableDoppler(bool enable);
    bool IsDopplerEnabled() const { return m_doppler; }
    uint32_t GetAttachedObjectId() const { return m_attached_id; }

    // The distance factor at `distance`: 1 inside min, 0 at or beyond max, linear between.
    static float DistanceFactor(float distance, float min, float max);

private:
    friend class SoundObject;
    SoundObject3d(uint32_t id, uint32_t type) : SoundObject(id, type) {}

    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    float m_min_distance = 1.0f;
    float m_max_distance = 60.0f;
    float m_distance_fade = 1.0f;
    bool m_doppler = false;
    uint32_t m_attached_id = NO_ID;
};
