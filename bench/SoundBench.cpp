// Benchmarks of the sound subsystem.
//
// ours:adpcm_decode_60s_stereo decodes 60 s of 44.1 kHz stereo IMA ADPCM to PCM (the work of
// loading a wave or converting a music stream); its counters give the input rate and how many
// times faster than real time it runs (the aim is at least 200).
//
// ours:/peer:mix_64_3d_sources_600_frames: 64 looping 3D sounds played through the sound
// controller and the PC device (sound objects refreshing their volumes, the listener and the
// positions committed each frame, the end-of-sound checks, and the loopback output mixing each
// frame's 735 stereo frames), against the same mix issued as raw OpenAL calls (per frame each
// source's gain worked out and sent when it changed, its state query, and the render; the
// listener, which does not move, sent once: the same calls the device makes, since every call
// that changes a source or the listener makes the output recompute that mix). The ratio shows
// what the engine's layers cost over the output's own mixing (the aim is within 1.1x).
#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "sound/ImaAdpcm.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/SoundFixtures.h"

namespace {

constexpr int32_t kSources = 64;
constexpr int32_t kMixFrames = 600;
constexpr int32_t kWaves = 8;
constexpr uint32_t kWaveRate = 22050;
constexpr float kWaveSeconds = 2.0f;

// Where source i plays: on a ring around the listener, inside every sound's range.
VECTOR3 Place(int32_t i)
{
    const float angle = float(i) * 6.2831853f / kSources;
    return VECTOR3(20.0f * std::cos(angle), 0.0f, 20.0f * std::sin(angle));
}

void OursDecode(benchmark::State& state)
{
    constexpr uint32_t kRate = 44100;
    const size_t frames = size_t(60 * kRate);
    const std::vector<int16_t> pcm = tvk::test::Tone(frames, 2, kRate, 440.0f, 12000.0f, 660.0f);
    const std::vector<uint8_t> blocks = tvk::adpcm::EncodeBlocks(pcm.data(), frames, 2);
    const size_t count = blocks.size() / size_t(tvk::adpcm::BlockBytes(2));
    std::vector<int16_t> out(count * tvk::adpcm::kSamplesPerBlock * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tvk::adpcm::DecodeBlocks(blocks.data(), count, 2, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks.size()));
    state.counters["x_realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void OursMix(benchmark::State& state)
{
    tvk::test::SoundRig rig;
    for (int32_t w = 0; w < kWaves; ++w)
        rig.Write("sounds/w" + std::to_string(w) + ".xbw",
                  tvk::test::ToneWaveFile(kWaveSeconds, 1, kWaveRate, 200.0f + 50.0f * float(w)));
    std::vector<Sound*> sounds;
    for (int32_t w = 0; w < kWaves; ++w) {
        // A category id of no category: no limits; every sound loops.
        sounds.push_back(rig.Load(("sounds/w" + std::to_string(w) + ".wav").c_str(), 128));
        sounds.back()->SetLooped(true);
    }
    // One start per wave and frame: eight frames start the 64 sounds.
    int32_t started = 0;
    for (int32_t frame = 0; frame < kSources / kWaves; ++frame) {
        for (int32_t w = 0; w < kWaves; ++w, ++started)
            rig.controller().Play3DSound(sounds[size_t(w)], Place(started), 1.0f, 60.0f, 100.0f, 0.0f);
        rig.Frame();
    }
    if (rig.controller().GetAllSounds().GetCount() != kSources) state.SkipWithError("not every sound started");
    for (auto _ : state)
        for (int32_t frame = 0; frame < kMixFrames; ++frame) rig.controller().AdvanceTime(tvk::test::SoundRig::kFrame);
}

void PeerMix(benchmark::State& state)
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES, 128,
                                 ALC_STEREO_SOURCES, 128, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        state.SkipWithError("no loopback output");
        return;
    }
    std::vector<ALuint> buffers(kWaves), sources(kSources);
    alGenBuffers(kWaves, buffers.data());
    for (int32_t w = 0; w < kWaves; ++w) {
        const std::vector<int16_t> pcm =
            tvk::test::Tone(size_t(kWaveSeconds * kWaveRate), 1, kWaveRate, 200.0f + 50.0f * float(w), 12000.0f);
        alBufferData(buffers[size_t(w)], AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), kWaveRate);
    }
    alGenSources(kSources, sources.data());
    for (int32_t i = 0; i < kSources; ++i) {
        const ALuint s = sources[size_t(i)];
        const VECTOR3 at = Place(i);
        alSourcei(s, AL_BUFFER, ALint(buffers[size_t(i % kWaves)]));
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(s, AL_POSITION, at.x, at.y, -at.z);
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcePlay(s);
    }
    std::vector<int16_t> mix(735 * 2);
    const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
    alListener3f(AL_POSITION, 0, 0, 0);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
    std::vector<float> sent(kSources, -1.0f);
    for (auto _ : state) {
        for (int32_t frame = 0; frame < kMixFrames; ++frame) {
            for (int32_t i = 0; i < kSources; ++i) {
                const VECTOR3 at = Place(i);
                const float gain = 1.0f - (mtLength(at) - 1.0f) / 59.0f;
                if (gain != sent[size_t(i)]) {
                    alSourcef(sources[size_t(i)], AL_GAIN, gain);
                    sent[size_t(i)] = gain;
                }
                ALint playing = 0;
                alGetSourcei(sources[size_t(i)], AL_SOURCE_STATE, &playing);
                benchmark::DoNotOptimize(playing);
            }
            render(device, mix.data(), 735);
            benchmark::DoNotOptimize(mix.data());
        }
    }
    alDeleteSources(kSources, sources.data());
    alDeleteBuffers(kWaves, buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

}  // namespace

BENCHMARK(OursDecode)->Name("ours:adpcm_decode_60s_stereo")->Unit(benchmark::kMillisecond);
BENCHMARK(OursMix)->Name("ours:mix_64_3d_sources_600_frames")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerMix)->Name("peer:mix_64_3d_sources_600_frames")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
TVK_BENCH_AIM("mix_64_3d_sources_600_frames", 0.909);  // within 1.1x of raw OpenAL calls
