// Audio.h: the platform's sound output, over OpenAL Soft (`tvk::platform::AudioOutput`).
//
// The sound device plays each sound on a source fed from one buffer of 16-bit PCM, with a gain,
// a pitch, a position against the listener and a loop switch; this layer is that and nothing
// more. Positions, velocities and directions are given in the engine's frame (x right, y up,
// z forward, left-handed); the layer turns them into OpenAL's right-handed frame.
//
// Where the sound goes:
//   - "loopback" (the default): OpenAL Soft's loopback device, which mixes only when asked to
//     (`Mix`), a fixed number of stereo 16-bit frames at 44100 Hz per call, into memory. Nothing
//     is heard, the same calls give the same samples (under TVK_FIXED_STEP every frame mixes the
//     same length), and tests read the mix back (`LastMix`). TVK_AUDIO_WAV=path appends every
//     mix to a WAV file at that path, so a run can be listened to and measured.
//   - "device": the system's default output, mixed by OpenAL's own thread; `Mix` does nothing.
// TVK_AUDIO chooses: "loopback", "device", or "none" (no output at all: `Open` fails, and the
// engine falls back to its silent sound device). Unset, a desktop session (DISPLAY or
// WAYLAND_DISPLAY set) uses the device and anything else the loopback; TVK_AUDIO_WAV always
// means the loopback.
//
// OpenAL keeps one current context per process, so one output is open at a time. Not
// thread-safe: the thread that opened the output makes every call.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/Types.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace tvk::platform {

class AudioOutput {
public:
    // The loopback mix: stereo, 16 bits, this rate.
    static constexpr int32_t kMixRate = 44100;
    static constexpr int32_t kMixChannels = 2;
    // The most a single `Mix` call renders, in seconds (a long stall is not made up for).
    static constexpr float kMaxMixSeconds = 1.0f;
    // Sources the context is asked to allow, of each of mono and stereo buffers.
    static constexpr int32_t kSourcesPerKind = 128;

    enum class Mode { None, Loopback, Device };

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The mode the environment asks for (see the header comment).
    static Mode ModeFromEnvironment();

    // Opens the output the environment asks for; false when it cannot be opened (or is "none").
    bool Open();
    // Opens the loopback; with a non-empty `wav_path` every mix is also written there.
    bool OpenLoopback(const char* wav_path);
    bool OpenDevice();
    // Closes the output (sources and buffers go with it). False when the WAV file could not be
    // written whole (the file is then removed); true otherwise.
    bool Close();
    bool IsOpen() const { return m_context != nullptr; }
    bool IsLoopback() const { return m_loopback; }

    // ---- Buffers: 16-bit PCM, 1 or 2 channels. 0 when the buffer cannot be made.
    uint32_t CreateBuffer(int32_t channels, int32_t rate, const void* data, uint32_t bytes);
    void DeleteBuffer(uint32_t buffer);

    // ---- Sources. A positional source is placed in the world and heard from the listener's
    // direction (panned, with Doppler; its distance does not attenuate it: the engine fades
    // sounds by distance itself); any other plays as given, centred unless panned. 0 when no
    // source can be made.
    uint32_t CreateSource(bool positional);
    void DeleteSource(uint32_t source);
    void SetSourceBuffer(uint32_t source, uint32_t buffer);
    void SetGain(uint32_t source, float gain);
    void SetPitch(uint32_t source, float pitch);
    void SetLooping(uint32_t source, bool looping);
    void SetPosition(uint32_t source, const float position[3]);
    void SetVelocity(uint32_t source, const float velocity[3]);
    // Non-positional sources: -1 full left .. 0 centre .. 1 full right.
    void SetPan(uint32_t source, float pan);
    void Play(uint32_t source);
    void Pause(uint32_t source);
    // Stops and rewinds.
    void Stop(uint32_t source);
    bool IsPlaying(uint32_t source) const;
    // The play position in sample frames of the source's buffer.
    uint32_t GetSampleOffset(uint32_t source) const;
    // Applied at once while playing, else when the source next plays.
    void SetSampleOffset(uint32_t source, uint32_t frames);

    // ---- Listener
    void SetListener(const float position[3], const float velocity[3]);
    void SetListenerOrientation(const float front[3], const float top[3]);

    // ---- Loopback mixing: renders `seconds` of sound (with the fraction of a frame carried to
    // the next call) into `LastMix` and the WAV file. Nothing for a device output.
    void Mix(float seconds);
    // The frames of the last `Mix`, interleaved left, right.
    const std::vector<int16_t>& LastMix() const { return m_last_mix; }
    // Frames mixed since the output was opened.
    uint64_t MixedFrames() const { return m_mixed_frames; }

private:
    bool OpenContext(ALCdevice_struct* device, bool loopback);
    void WriteWav(const int16_t* samples, uint32_t frames);
    bool FinishWav();

    ALCdevice_struct* m_device = nullptr;
    ALCcontext_struct* m_context = nullptr;
    bool m_loopback = false;
    double m_carry = 0.0;
    uint64_t m_mixed_frames = 0;
    std::vector<int16_t> m_last_mix;

    std::FILE* m_wav = nullptr;
    std::string m_wav_path;
    uint64_t m_wav_data_bytes = 0;
    bool m_wav_failed = false;
};

}  // namespace tvk::platform
