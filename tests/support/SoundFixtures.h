// SoundFixtures: sound data for tests, fuzz seeds and benchmarks, and a running sound system.
//
// Waves and streams are made by the engine's own encoder (sound/ImaAdpcm.h) from tones
// synthesised here. `SoundRig` is the sound system of one test: fresh file roots, a resource
// loader on a stopped millisecond tick, the sound manager, a PC sound device on the loopback
// output (so every frame mixes a fixed number of samples that the test can measure), and the
// sound controller with every category enabled. `Frame` advances the tick and everything once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/SoundManager.h"
#include "foundation/math/Vector.h"
#include "sound/SoundSeam.h"
#include "support/FileRoots.h"
#include "support/ManagerHarness.h"
#include "support/TestSupport.h"

class Sound;
class SoundController;
class SoundDevicePC;
class TransformObject;

namespace tvk::test {

// `frames` frames of a sine of `frequency` Hz; stereo puts `right_frequency` (0: silence) on the
// right channel.
std::vector<int16_t> Tone(size_t frames, int32_t channels, uint32_t rate, float frequency, float amplitude,
                          float right_frequency = -1.0f);
// A wave file (".xbw") / music stream (".tvk") of such a tone, lasting `seconds`.
std::vector<uint8_t> ToneWaveFile(float seconds, int32_t channels, uint32_t rate, float frequency = 440.0f,
                                  float amplitude = 12000.0f);
std::vector<uint8_t> ToneStreamFile(float seconds, int32_t channels, uint32_t rate, float frequency = 330.0f,
                                    float amplitude = 12000.0f);

// A RIFF WAVE file of any coding, as other programs write them: a "fmt " chunk of these fields
// (followed by `extension` when it is not empty: its size, then its bytes), the chunks given (each
// whole, with its own header), then "data".
struct WaveCoding {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t block_align = 2;
    uint16_t bits = 16;
    std::vector<uint8_t> extension;
};
std::vector<uint8_t> RiffWaveFile(const WaveCoding& coding, const std::vector<uint8_t>& data,
                                  const std::vector<uint8_t>& chunks_before_data = {});

// Seeds of the fuzz targets: wave files, and stream files (valid, damaged and truncated ones).
std::vector<NamedInput> WaveSeedInputs();
std::vector<NamedInput> StreamSeedInputs();

// The output dithers its 16-bit mix: silence measures below this level, any sound far above it.
inline constexpr double kSilenceRms = 2.0;

// Root-mean-square level of one channel (0 left, 1 right) of interleaved stereo samples.
double ChannelRms(const std::vector<int16_t>& stereo, int32_t channel);

// A sound seam that records what the sound code prints and hands out the camera, mirror flag and
// local player a test sets; installed while it lives.
class RecordingSoundSeam : public SoundSeam {
public:
    RecordingSoundSeam() { SoundSeam::Install(this); }
    ~RecordingSoundSeam() override { SoundSeam::Install(nullptr); }

    TransformObject* GetCurrentCamera() override { return camera; }
    bool IsCameraMirror() override { return mirror; }
    TransformObject* GetLocalPlayer() override { return player; }
    void ConsolePrint(const char* line) override { lines.emplace_back(line); }
    void PrintLoadSoundConsoleMessage(const char* path) override { advice.emplace_back(path); }
    bool Printed(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    TransformObject* camera = nullptr;
    bool mirror = false;
    TransformObject* player = nullptr;
    std::vector<std::string> lines;
    std::vector<std::string> advice;
};

class SoundRig {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // `wav_path`: also write the mix there. With `from_environment` the device opens the output
    // the environment asks for (TVK_AUDIO, TVK_AUDIO_WAV), as the game does.
    explicit SoundRig(const char* wav_path = nullptr, bool from_environment = false);
    // The sound system over another fixture's file roots and loader (which outlive the rig), for
    // tests whose other managers load the files that ask for sounds.
    explicit SoundRig(ManagerHarness& shared);
    ~SoundRig();
    SoundRig(const SoundRig&) = delete;
    SoundRig& operator=(const SoundRig&) = delete;

    // Writes a file under the data root.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    void WriteText(const std::string& relative, const std::string& text);
    // Loads a sound at once (lifetime 2) in the category.
    Sound* Load(const char* path, uint32_t category);

    // One frame: the tick moves by the frame's milliseconds, the loader and the controller (and
    // with it the device, which mixes the frame) advance. Returns the frame's mix.
    const std::vector<int16_t>& Frame(float dt = kFrame);
    // Frames until `done` holds (at most `limit`); false when it never did.
    bool FramesUntil(const std::function<bool()>& done, int32_t limit = 600);
    // Frames, a fraction of a millisecond apart, until `done` holds: for work of other threads
    // (the resource loader, stream reads and conversions, run-time loads). False when it does not
    // within the harness's patience.
    bool WaitUntil(const std::function<bool()>& done);
    // The mix of `count` frames, concatenated.
    std::vector<int16_t> Frames(int32_t count, float dt = kFrame);

    SoundController& controller() { return *m_controller; }
    SoundDevicePC& device() { return *m_device; }
    SoundManager& manager() { return *m_manager; }
    ManagerHarness& harness() { return *m_harness; }

private:
    void Start(const char* wav_path, bool from_environment);

    std::unique_ptr<ManagerHarness> m_owned_harness;
    ManagerHarness* m_harness = nullptr;
    std::unique_ptr<SoundManager> m_manager;
    std::unique_ptr<SoundDevicePC> m_device;
    std::unique_ptr<SoundController> m_controller;
    std::vector<int16_t> m_mix;
};

}  // namespace tvk::test
