// SoundDevicePC.h: the PC's sound device over the platform's audio output
// (`SoundDevicePC`, platform/Audio.h).
//
// Up to 64 channels: one output source per playing sound, fed from a buffer holding a copy of the
// whole wave (a 3D sound's source is placed in the world, a 2D one plays as given). Channel ids
// keep the slot in their low byte and a generation above it, so an id is never reused within a
// run and an operation on an id whose channel is gone does nothing, even when its slot holds a
// new channel. Volumes are hundredths of a decibel, as the engine has always given them: a volume
// v of 0..1 is 2000 x log10(v), silence below -10000. The sound objects fade 3D sounds by distance
// themselves, so the output only pans them and applies Doppler.
//
// Starts wait for the next `AdvanceTime` (all starts of a frame begin together), and so do the
// positions of 3D channels and of the listener, which are committed once per frame. Each
// `AdvanceTime` then mixes the frame's sound on the loopback output (platform/Audio.h), and a
// channel whose sound has played to its end is reported to the controller, which stops its sound
// object.
//
// Music streams: `PrepareStream` opens the stream file straight from disk (not from archives) and
// queues one read of the whole file on the loader thread; once the read is in, `InitStream`
// decodes it on a conversion thread (one stream at a time) into a PCM buffer, which the main
// thread hands to the output when the conversion is done. Killing a stream channel waits for its
// conversion, and a stream's read buffer is never freed while the read is outstanding.
//
// Main thread, except the stream threads (SoundStream.h, `ConvertStream`).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Task.h"
#include "platform/Audio.h"
#include "sound/SoundDevice.h"
#include "sound/SoundStream.h"

class StreamConvertTask;

// The PC's stream read request: the file it reads.
class SoundStreamTransactionPC : public SoundStreamTransaction {
public:
    void* file = nullptr;
};

// One stream channel's stream: its file, its read, and the PCM it decodes to.
struct SoundStreamRecord {
    ~SoundStreamRecord();

    void* file = nullptr;  // INVALID_FILE_HANDLE when none
    SoundStreamTransactionPC* transaction = nullptr;
    uint32_t buffer_size = 0;
    uint32_t file_size = 0;
    uint32_t write_position = 0;
    uint32_t requested = 0;
    // The decoded PCM (buffer_size bytes), from `InitStream` until it is handed to the output.
    std::unique_ptr<char[]> pcm;
    // The ADPCM bytes being decoded (the read's data).
    std::unique_ptr<char[]> source;
    uint32_t source_size = 0;
};

// The format of a channel's PCM.
struct SoundChannelFormat {
    uint16_t format_tag = 1;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 16;
};

struct SoundChannelPC {
    uint32_t id = SoundDevice::NO_CHANNEL;
    SoundObject* owner = nullptr;
    uint32_t source = 0;  // output source; 0 while a stream is still being prepared
    uint32_t buffer = 0;  // output buffer
    bool positional = false;
    SoundChannelFormat format;
    uint32_t data_size = 0;  // bytes of PCM in the buffer
    int32_t volume = -10000;
    // The volume last sent to the source: sound objects refresh their volume every frame, and
    // each gain the output is sent makes it recompute the source's mix for the next render.
    int32_t applied_volume = INT32_MIN;
    int32_t pan = 0;
    uint32_t frequency = 0;
    std::unique_ptr<SoundStreamRecord> stream;
    // Deferred 3D settings, committed at the next AdvanceTime.
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 velocity{0.0f, 0.0f, 0.0f};
    bool position_dirty = false;
    bool velocity_dirty = false;
};

class SoundDevicePC : public SoundDevice {
public:
    static constexpr int32_t kChannelCount = 64;
    static constexpr int32_t kSilence = -10000;
    static constexpr uint32_t kMinFrequency = 100;
    static constexpr uint32_t kMaxFrequency = 200000;
    static constexpr int32_t kConvertStackSize = 32 * 1024;

    SoundDevicePC();
    ~SoundDevicePC() override;

    using SoundDevice::Initialize;
    // Opens the output the environment asks for (platform/Audio.h); the window is not needed.
    // 0, or -1 when no output opens (the device then stays uninitialised).
    virtual int Initialize(void* window, uint32_t);
    // The same over the loopback output, with the mix also written to `wav_path` when given
    // (tests and tools).
    int InitializeLoopback(const char* wav_path);

    int GetChannelCount() override { return kChannelCount; }
    void Shutdown() override;
    void AdvanceTime(float dt) override;
    bool SetGlobalReverb(const char*) override { return false; }
    const char* GetGlobalReverb() override { return "none"; }
    bool IsReverbPreset(const char*) override { return false; }

    uint32_t AllocBuffer(SoundObject* owner) override;
    void PlayBuffer(uint32_t id, float seconds) override;
    void PauseBuffer(uint32_t id, bool pause) override;
    bool KillBuffer(uint32_t id) override;
    void SetChannelVolume(uint32_t id, float volume) override;
    float GetChannelVolume(uint32_t id) override;
    void SetChannelPanning(uint32_t id, int32_t pan) override;
    int32_t GetChannelPanning(uint32_t id) override;
    void SetChannelFrequency(uint32_t id, float scale) override;
    uint32_t GetChannelFrequency(uint32_t id) override;
    void SetChannelPlayingPosition(uint32_t id, float seconds) override;
    float GetCurrentPlayingPosition(uint32_t id) override;
    void SetChannelPosition(uint32_t id, const VECTOR3& position) override;
    void SetChannelVelocity(uint32_t id, const VECTOR3& velocity) override;
    void SetListenerPosition(const VECTOR3& position, const VECTOR3& velocity) override;
    void SetListenerRotation(const VECTOR3& front, const VECTOR3& top) override;
    void Reset() override;
    bool IsInitialized() override { return m_output.IsOpen(); }
    bool IsValid() override { return true; }

    uint32_t PrepareStream(SoundObject* owner) override;
    bool InitStream(uint32_t id) override;
    void UpdateStreamData(uint32_t id) override;
    void StopStream(uint32_t id) override;
    void ReadStreamData(SoundStreamTransaction* transaction) override;
    SoundSource* CreateWave() override;

    // The conversion thread's work: decodes the stream's read into its PCM buffer.
    bool ConvertStream(uint32_t id);

    // The first free slot's new id; -1 when all 64 are taken.
    uint32_t GenerateChannelID();
    // The channel of a live id; null for an id whose channel is gone.
    SoundChannelPC* GetChannel(uint32_t id);
    int32_t GetUsedChannelCount() const;
    // The volume in hundredths of a decibel for a volume of 0..1.
    static int32_t VolumeToHundredthsOfDb(float volume);

    tvk::platform::AudioOutput& GetOutput() { return m_output; }

private:
    friend class StreamConvertTask;

    // The end of an initialisation: 0 and the controller told the channel count, or -1.
    int Started(bool opened);
    // Frees a channel's output objects and its record; the slot is emptied.
    void FreeChannel(int32_t slot);
    void CommitDeferredSettings();
    void StartPendingChannels();
    void ServeStreamChannel(SoundChannelPC& channel);
    // Hands a converted stream's PCM to the output; false when the output refuses it.
    bool UploadStream(SoundChannelPC& channel);
    // Waits for the conversion task of that channel (if it converts it) and deletes it.
    void FinishConversion(uint32_t id);
    void ReleaseStreamRecords(bool all);
    void ApplyVolume(SoundChannelPC& channel);
    void ApplyFrequency(SoundChannelPC& channel);

    tvk::platform::AudioOutput m_output;
    std::unique_ptr<SoundChannelPC> m_channels[kChannelCount];
    SimpleListDynamic<uint32_t, 4, 0> m_start_list;
    SimpleListDynamic<SoundStreamRecord*, 4, 0> m_stream_release_list;
    std::unique_ptr<StreamConvertTask> m_convert;
    uint32_t m_generation = 0;
    VECTOR3 m_listener_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_listener_velocity{0.0f, 0.0f, 0.0f};
    VECTOR3 m_listener_front{0.0f, 0.0f, 1.0f};
    VECTOR3 m_listener_top{0.0f, 1.0f, 0.0f};
    bool m_listener_dirty = true;
};

// Decodes one stream on its own thread.
class StreamConvertTask : public Task {
public:
    StreamConvertTask(SoundDevicePC* device, uint32_t channel) : m_device(device), m_channel(channel) {}
    ~StreamConvertTask() override { WaitForThreadRelease(); }
    uint32_t TaskBody() override;
    uint32_t GetChannel() const { return m_channel; }
    bool GetResult() const { return m_result; }

private:
    SoundDevicePC* m_device;
    uint32_t m_channel;
    bool m_result = false;
};
