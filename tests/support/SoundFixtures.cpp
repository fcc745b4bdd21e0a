/*
 * Synthesises tones, wraps them in wave and stream files, damages some of those on purpose as
 * seeds, and runs a whole sound system for a test. SoundRig builds manager, device and controller
 * in that order over a harness, its own or a shared one, and takes them down with the controller
 * first. Frame is the one step that moves time; the waiting and collecting methods all go through
 * it, so each call of theirs advances the same clock and replaces the stored mix.
 */
#include "support/SoundFixtures.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>

#include "base/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/PathResolver.h"
#include "sound/ImaAdpcm.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "sound/pc/SoundDevicePC.h"

namespace tvk::test {

// The amplitude must stay within 32767, as the samples are cast to 16 bits without clamping. Only
// the first two channels are ever filled.
std::vector<int16_t> Tone(size_t frames, int32_t channels, uint32_t rate, float frequency, float amplitude,
                          float right_frequency)
{
    std::vector<int16_t> samples(frames * size_t(channels));
    const double step = 2.0 * M_PI / double(rate);
    // A negative right frequency, the default, repeats the left tone; zero is kept and gives
    // silence below.
    const float right = right_frequency < 0.0f ? frequency : right_frequency;
    for (size_t i = 0; i < frames; ++i) {
        samples[i * size_t(channels)] = int16_t(amplitude * std::sin(step * double(frequency) * double(i)));
        if (channels == 2)
            samples[i * 2 + 1] = right > 0.0f ? int16_t(amplitude * std::sin(step * double(right) * double(i))) : 0;
    }
    return samples;
}

std::vector<uint8_t> ToneWaveFile(float seconds, int32_t channels, uint32_t rate, float frequency, float amplitude)
{
    // The fraction of a frame is cut off: 0.05 s at 22050 Hz is 1102.5, so 1102 frames.
    const size_t frames = size_t(seconds * float(rate));
    const std::vector<int16_t> pcm = Tone(frames, channels, rate, frequency, amplitude);
    return adpcm::WriteWaveFile(pcm.data(), frames, channels, rate);
}

std::vector<uint8_t> ToneStreamFile(float seconds, int32_t channels, uint32_t rate, float frequency, float amplitude)
{
    const size_t frames = size_t(seconds * float(rate));
    const std::vector<int16_t> pcm = Tone(frames, channels, rate, frequency, amplitude);
    return adpcm::WriteStreamFile(pcm.data(), frames, channels, rate);
}

namespace {

// The file with a chunk of `id` and `size` bytes inserted at `at`.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> file, size_t at, const char* id, uint32_t size)
{
    // Eight header bytes, the id and the little-endian size, come before a body of zeros.
    std::vector<uint8_t> chunk(8 + size, 0);
    std::memcpy(chunk.data(), id, 4);
    StoreLE32(chunk.data() + 4, size);
    file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    return file;
}

}  // namespace

std::vector<uint8_t> RiffWaveFile(const WaveCoding& coding, const std::vector<uint8_t>& data,
                                  const std::vector<uint8_t>& chunks_before_data)
{
    // A plain format has 16 bytes and no size field for an extension; an extension of 2 bytes
    // makes it 16 + 2 + 2 = 20.
    const uint32_t format_size = 16 + (coding.extension.empty() ? 0 : 2 + uint32_t(coding.extension.size()));
    ByteWriter out;
    out.bytes("RIFF", 4);
    // The RIFF size leaves out its own 8 header bytes: a plain format with 100 data bytes and no
    // other chunks gives 4 + 8 + 16 + 0 + 8 + 100 = 136, in a file of 144.
    out.u32(uint32_t(4 + 8 + format_size + chunks_before_data.size() + 8 + data.size()));
    out.bytes("WAVEfmt ", 8);
    out.u32(format_size);
    out.u16(coding.tag);
    out.u16(coding.channels);
    out.u32(coding.rate);
    out.u32(coding.rate * coding.block_align);
    out.u16(coding.block_align);
    out.u16(coding.bits);
    if (!coding.extension.empty()) {
        out.u16(uint16_t(coding.extension.size()));
        out.bytes(coding.extension.data(), coding.extension.size());
    }
    out.bytes(chunks_before_data.data(), chunks_before_data.size());
    out.bytes("data", 4);
    out.u32(uint32_t(data.size()));
    out.bytes(data.data(), data.size());
    return std::move(out.buffer());
}

std::vector<NamedInput> WaveSeedInputs()
{
    // The wave writer's layout: "fmt " body at 20..40, "fact" at 40..52, "data" at 52.
    const std::vector<uint8_t> mono = ToneWaveFile(0.05f, 1, 22050);
    std::vector<uint8_t> bad_index = mono;
    // Sample data starts at 60, after the 8-byte "data" header, in blocks of 36 bytes. This is
    // byte 2 of the third block, its step index, which IMA ADPCM allows only up to 88.
    bad_index[60 + 2 * 36 + 2] = 99;
    std::vector<uint8_t> huge_data = mono;
    // Offset 56 holds the size of the "data" chunk, which now claims far more bytes than the file
    // has.
    StoreLE32(huge_data.data() + 56, 0x7FFFFFF0u);
    std::vector<uint8_t> three_channels = mono;
    // The channel count is the second 16-bit field of the "fmt " body: 20 + 2 = 22.
    StoreLE16(three_channels.data() + 22, 3);
    // The inserted "LIST" chunk takes 8 + 6 bytes and moves "data" from 52 to 66. The truncated
    // file keeps 140 bytes of samples: three whole blocks and 32 bytes of a fourth.
    return {
        {"mono", mono},
        {"stereo", ToneWaveFile(0.05f, 2, 11025)},
        {"list_chunk", WithChunk(mono, 52, "LIST", 6)},
        {"truncated", std::vector<uint8_t>(mono.begin(), mono.begin() + 200)},
        {"bad_index", bad_index},
        {"huge_data", huge_data},
        {"three_channels", three_channels},
    };
}

std::vector<NamedInput> StreamSeedInputs()
{
    // Short streams: the reader's checks do not depend on the length a device asks for.
    const std::vector<uint8_t> mono = ToneStreamFile(40 * 64 / 8000.0f, 1, 8000);
    const std::vector<uint8_t> stereo = ToneStreamFile(20 * 64 / 8000.0f, 2, 8000);
    std::vector<uint8_t> bad_channels = stereo;
    StoreLE16(bad_channels.data() + adpcm::kStreamChannelsOffset, 7);
    std::vector<uint8_t> bad_index = mono;
    // The step index of the sixth block, again beyond the 88 that the coding allows.
    bad_index[adpcm::kStreamHeaderBytes + 5 * 36 + 2] = 200;
    return {
        {"mono", mono},
        {"stereo", stereo},
        {"bad_channels", bad_channels},
        {"bad_index", bad_index},
        {"header_only", std::vector<uint8_t>(mono.begin(), mono.begin() + adpcm::kStreamHeaderBytes)},
    };
}

// Starting at the channel's index and stepping by two picks one side: left samples 3 and 4 give
// sqrt(25 / 2), about 3.54. No samples give 0 instead of a division by zero.
double ChannelRms(const std::vector<int16_t>& stereo, int32_t channel)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = size_t(channel); i < stereo.size(); i += 2, ++n) sum += double(stereo[i]) * double(stereo[i]);
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// ---- SoundRig ---------------------------------------------------------------------------------

SoundRig::SoundRig(const char* wav_path, bool from_environment)
{
    m_owned_harness = std::make_unique<ManagerHarness>();
    m_harness = m_owned_harness.get();
    Start(wav_path, from_environment);
}

SoundRig::SoundRig(ManagerHarness& shared) : m_harness(&shared) { Start(nullptr, false); }

void SoundRig::Start(const char* wav_path, bool from_environment)
{
    m_manager = std::make_unique<SoundManager>(*m_harness->loader);
    m_device = std::make_unique<SoundDevicePC>();
    // Set before the device opens and the controller is made, so that code reaching the device
    // through the global finds it from then on.
    g_snd_device = m_device.get();
    if (from_environment)
        m_device->Initialize(nullptr, 22050);
    else
        m_device->InitializeLoopback(wav_path);
    m_controller = std::make_unique<SoundController>();
    m_controller->PostInit();
    m_controller->EnableCategory(0xFFFFFFFFu);
}

SoundRig::~SoundRig()
{
    m_controller.reset();
    // Loads still under way must finish while the manager and the sounds they may fill exist.
    m_harness->loader->waitForCompleteAllJobs();
    // The sounds go while the device is still there.
    Sound::DestroyAll();
    m_device.reset();
    g_snd_device = nullptr;
    m_manager.reset();
    // Null when the harness is shared, so another fixture's loader and file roots are left alone.
    m_owned_harness.reset();
    SoundController::ResetStatics();
    SoundObject::Reset();
}

void SoundRig::Write(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    m_harness->roots.data().write(relative, bytes);
    platform::PathResolver::Invalidate();
}

void SoundRig::WriteText(const std::string& relative, const std::string& text)
{
    m_harness->write(relative, text);
}

Sound* SoundRig::Load(const char* path, uint32_t category)
{
    return m_controller->LoadSound(path, Sound::LIFETIME_LEVEL, category);
}

const std::vector<int16_t>& SoundRig::Frame(float dt)
{
    // The tick takes whole milliseconds while the controller gets the exact time: a frame of 1/60
    // s moves the tick by 17 ms, so 60 frames move it by 1020 ms.
    platform::AdvanceManualTick(uint32_t(std::lround(dt * 1000.0f)));
    m_harness->frame();
    m_controller->AdvanceTime(dt);
    // The returned reference is to this member, so the next Frame overwrites what the caller sees.
    m_mix = m_device->GetOutput().LastMix();
    return m_mix;
}

// The condition is asked before each frame, so one that already holds runs none; the last question
// covers the final frame.
bool SoundRig::FramesUntil(const std::function<bool()>& done, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

bool SoundRig::WaitUntil(const std::function<bool()>& done)
{
    // The deadline runs on real time, because the manual tick says nothing about how long other
    // threads have had.
    const auto deadline = std::chrono::steady_clock::now() + ManagerHarness::kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::vector<int16_t> SoundRig::Frames(int32_t count, float dt)
{
    std::vector<int16_t> all;
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<int16_t>& mix = Frame(dt);
        // Copied at once, as the next Frame replaces the mix.
        all.insert(all.end(), mix.begin(), mix.end());
    }
    return all;
}

}  // namespace tvk::test
