/*
 * Plays sounds through OpenAL, either on the default device or in a loopback device whose samples
 * are pulled by `Mix` and can be recorded to a WAV file. Environment variables choose between the
 * two. Opening makes one context current, and the source and listener calls act on that current
 * context, so they belong between a successful open and `Close`. On a loopback device sounds
 * advance only as `Mix` renders them. Recording errors do not interrupt the sound; they are
 * remembered and come out as the result of `Close`.
 */
#include "platform/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/Log.h"

namespace tvk::platform {
namespace {

// A variable set to an empty string counts as not set.
bool HasValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The engine's frame is left-handed (z forward), OpenAL's right-handed (-z forward).
void ToAl(const float in[3], ALfloat out[3])
{
    // Negating one axis serves positions, velocities and directions alike: (1, 2, 3) becomes (1,
    // 2, -3).
    out[0] = in[0];
    out[1] = in[1];
    out[2] = -in[2];
}

struct LoopbackCalls {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// Looked up on the first call and kept for the life of the process, a failed lookup included.
// Without the extension all three pointers stay null, which `OpenLoopback` tests before using
// them.
const LoopbackCalls& Loopback()
{
    static const LoopbackCalls calls = [] {
        LoopbackCalls c;
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return c;
        c.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        c.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        c.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return c;
    }();
    return calls;
}

// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header; the samples follow
// directly.
constexpr uint32_t kWavHeaderBytes = 44;

}  // namespace

// The result is lost here, so a caller who needs to know whether the recording was written calls
// `Close` first.
AudioOutput::~AudioOutput() { Close(); }

AudioOutput::Mode AudioOutput::ModeFromEnvironment()
{
    // A recording path wins over TVK_AUDIO, even over "none", since only the loopback can record.
    if (HasValue("TVK_AUDIO_WAV")) return Mode::Loopback;
    if (const char* value = std::getenv("TVK_AUDIO"); value && *value) {
        if (std::strcmp(value, "none") == 0) return Mode::None;
        if (std::strcmp(value, "device") == 0) return Mode::Device;
        // Any other text, a misspelt "device" included, selects the loopback.
        return Mode::Loopback;
    }
    return HasValue("DISPLAY") || HasValue("WAYLAND_DISPLAY") ? Mode::Device : Mode::Loopback;
}

bool AudioOutput::Open()
{
    switch (ModeFromEnvironment()) {
    case Mode::None: return false;
    case Mode::Device: return OpenDevice();
    case Mode::Loopback: break;
    }
    return OpenLoopback(std::getenv("TVK_AUDIO_WAV"));
}

bool AudioOutput::OpenLoopback(const char* wav_path)
{
    // A second open is refused and leaves the running output as it is.
    if (IsOpen()) return false;
    const LoopbackCalls& calls = Loopback();
    if (!calls.open || !calls.render || !calls.supported) return false;
    ALCdevice* device = calls.open(nullptr);
    if (!device) return false;
    // The format is asked about before a context is created with it. `OpenContext` destroys its
    // own context when it fails, so only the device is left to close here.
    if (!calls.supported(device, kMixRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT) || !OpenContext(device, true)) {
        alcCloseDevice(device);
        return false;
    }
    if (wav_path && *wav_path) {
        m_wav_path = wav_path;
        m_wav = std::fopen(wav_path, "wb");
        if (!m_wav) {
            LOG("TVK_AUDIO_WAV: cannot create '%s'", wav_path);
            // The output still opens and mixes without its file; this flag makes `Close` return
            // false later.
            m_wav_failed = true;
        } else {
            // The sizes are patched in when the output closes.
            WriteWav(nullptr, 0);
        }
    }
    return true;
}

bool AudioOutput::OpenDevice()
{
    if (IsOpen()) return false;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    if (!OpenContext(device, false)) {
        alcCloseDevice(device);
        return false;
    }
    return true;
}

bool AudioOutput::OpenContext(ALCdevice* device, bool loopback)
{
    // Key and value pairs ended by a 0. A loopback device has no hardware to take a format from,
    // so channels, sample type and rate are stated, and they must match what `Mix` and the WAV
    // header assume.
    const ALCint loopback_attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                          ALC_SHORT_SOFT,           ALC_FREQUENCY,   kMixRate,
                                          ALC_HRTF_SOFT,            ALC_FALSE,       ALC_MONO_SOURCES,
                                          kSourcesPerKind,          ALC_STEREO_SOURCES, kSourcesPerKind,
                                          0};
    const ALCint device_attributes[] = {ALC_MONO_SOURCES, kSourcesPerKind, ALC_STEREO_SOURCES, kSourcesPerKind, 0};
    ALCcontext* context = alcCreateContext(device, loopback ? loopback_attributes : device_attributes);
    if (!context) return false;
    if (!alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        return false;
    }
    // The members change only once nothing can fail any more, so a failed open leaves no pointer
    // to a device its caller then closes.
    m_device = device;
    m_context = context;
    m_loopback = loopback;
    m_carry = 0.0;
    m_mixed_frames = 0;
    m_last_mix.clear();
    // Sounds fade by distance themselves (every source's rolloff is 0); the context only pans
    // and applies Doppler.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    alGetError();
    return true;
}

bool AudioOutput::Close()
{
    if (!IsOpen()) return true;
    // OpenAL wants this order: a context must not be current when destroyed, and a device must
    // have no contexts left when closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_loopback = false;
    m_last_mix.clear();
    // Reads the failure flag, the byte count and the path, so these are reset only afterwards.
    const bool written = FinishWav();
    m_wav_failed = false;
    m_wav_data_bytes = 0;
    m_wav_path.clear();
    return written;
}

// ---- Buffers and sources ------------------------------------------------------------------

uint32_t AudioOutput::CreateBuffer(int32_t channels, int32_t rate, const void* data, uint32_t bytes)
{
    // 0 serves as the failure value because OpenAL never gives that name to a real buffer.
    if (!IsOpen() || (channels != 1 && channels != 2) || rate <= 0 || !data || bytes == 0) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Samples are 16-bit, so a frame is 2 or 4 bytes. An incomplete last frame is cut off: 1003
    // bytes of stereo are passed on as 1000.
    const uint32_t frame = uint32_t(channels) * 2;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, ALsizei(bytes - bytes % frame),
                 rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void AudioOutput::DeleteBuffer(uint32_t buffer)
{
    if (!IsOpen() || !buffer) return;
    ALuint name = buffer;
    // OpenAL refuses to delete a buffer that a source still holds, and that error is discarded
    // below, so sources have to let go of it first.
    alDeleteBuffers(1, &name);
    alGetError();
}

uint32_t AudioOutput::CreateSource(bool positional)
{
    if (!IsOpen()) return 0;
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    // A source that is not positional is placed relative to the listener, so it follows every
    // listener move and sits at the centre until `SetPan` shifts it.
    alSourcei(source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    return source;
}

void AudioOutput::DeleteSource(uint32_t source)
{
    if (!IsOpen() || !source) return;
    ALuint name = source;
    // A playing source cannot change its buffer, so it is stopped first; detaching then frees the
    // buffer for deletion.
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, 0);
    alDeleteSources(1, &name);
    alGetError();
}

void AudioOutput::SetSourceBuffer(uint32_t source, uint32_t buffer) { alSourcei(source, AL_BUFFER, ALint(buffer)); }
void AudioOutput::SetGain(uint32_t source, float gain) { alSourcef(source, AL_GAIN, std::clamp(gain, 0.0f, 1.0f)); }
void AudioOutput::SetPitch(uint32_t source, float pitch)
{
    // Zero, negative, infinite and NaN pitches are ignored, and the source keeps the pitch it had.
    if (pitch > 0.0f && std::isfinite(pitch)) alSourcef(source, AL_PITCH, pitch);
}
void AudioOutput::SetLooping(uint32_t source, bool looping) { alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE); }

void AudioOutput::SetPosition(uint32_t source, const float position[3])
{
    ALfloat p[3];
    ToAl(position, p);
    alSourcefv(source, AL_POSITION, p);
}

void AudioOutput::SetVelocity(uint32_t source, const float velocity[3])
{
    ALfloat v[3];
    ToAl(velocity, v);
    alSourcefv(source, AL_VELOCITY, v);
}

void AudioOutput::SetPan(uint32_t source, float pan)
{
    // A point on the unit circle in front of the listener: equal-power panning by angle.
    const float x = std::clamp(pan, -1.0f, 1.0f);
    // Already in OpenAL's frame, hence no `ToAl`: pan 0 gives (0, 0, -1), straight ahead, and 0.6
    // gives (0.6, 0, -0.8). The clamp keeps the root's argument from going negative.
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

void AudioOutput::Play(uint32_t source) { alSourcePlay(source); }
void AudioOutput::Pause(uint32_t source) { alSourcePause(source); }
void AudioOutput::Stop(uint32_t source)
{
    alSourceStop(source);
    alSourceRewind(source);
}

bool AudioOutput::IsPlaying(uint32_t source) const
{
    // The preset answers for a failed query, which leaves it unchanged; a paused source also
    // counts as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

uint32_t AudioOutput::GetSampleOffset(uint32_t source) const
{
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset > 0 ? uint32_t(offset) : 0;
}

void AudioOutput::SetSampleOffset(uint32_t source, uint32_t frames)
{
    // Without a buffer the size stays 0 and the call does nothing, so the buffer has to be set
    // before the offset.
    ALint size = 0, bits = 16, channels = 1;
    ALint buffer = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    if (buffer) {
        alGetBufferi(ALuint(buffer), AL_SIZE, &size);
        alGetBufferi(ALuint(buffer), AL_BITS, &bits);
        alGetBufferi(ALuint(buffer), AL_CHANNELS, &channels);
    }
    const int32_t frame_bytes = bits / 8 * channels;
    // An offset at or past the end is refused by OpenAL; such a start begins at the last frame.
    const uint32_t length = frame_bytes > 0 ? uint32_t(size / frame_bytes) : 0;
    if (length == 0) return;
    // 1000 bytes of 16-bit stereo are 250 frames, so a request for frame 400 starts at 249.
    alSourcei(source, AL_SAMPLE_OFFSET, ALint(std::min(frames, length - 1)));
    alGetError();
}

void AudioOutput::SetListener(const float position[3], const float velocity[3])
{
    ALfloat p[3], v[3];
    ToAl(position, p);
    ToAl(velocity, v);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_VELOCITY, v);
}

void AudioOutput::SetListenerOrientation(const float front[3], const float top[3])
{
    ALfloat orientation[6];
    ToAl(front, orientation);
    ToAl(top, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
}

// ---- Loopback mixing ----------------------------------------------------------------------

void AudioOutput::Mix(float seconds)
{
    // Written as a negated comparison so that NaN is turned away too. A real device plays by
    // itself and needs no mixing.
    if (!IsOpen() || !m_loopback || !(seconds > 0.0f)) return;
    // The fraction of a frame left over is carried on, so rounding does not add up: calls worth
    // 533.4 frames each render 533, 533 and then 534. Time beyond the maximum is dropped, not made
    // up later.
    const double wanted = double(std::min(seconds, kMaxMixSeconds)) * kMixRate + m_carry;
    const uint32_t frames = uint32_t(wanted);
    m_carry = wanted - double(frames);
    // Resized even for 0 frames, so that the last mix belongs to this call and not to an earlier
    // one.
    m_last_mix.assign(size_t(frames) * kMixChannels, 0);
    if (frames == 0) return;
    Loopback().render(m_device, m_last_mix.data(), ALCsizei(frames));
    m_mixed_frames += frames;
    WriteWav(m_last_mix.data(), frames);
}

void AudioOutput::WriteWav(const int16_t* samples, uint32_t frames)
{
    // After one failed write the file gets nothing more, while mixing goes on.
    if (!m_wav || m_wav_failed) return;
    if (!samples) {
        // The header with zero sizes; FinishWav writes the real ones.
        uint8_t header[kWavHeaderBytes] = {};
        std::memcpy(header, "RIFF", 4);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        // The format chunk: its length of 16, tag 1 for PCM, then channels, rate, bytes per
        // second, bytes per frame and bits per sample.
        StoreLE32(header + 16, 16);
        StoreLE16(header + 20, 1);
        StoreLE16(header + 22, kMixChannels);
        StoreLE32(header + 24, kMixRate);
        StoreLE32(header + 28, kMixRate * kMixChannels * 2);
        StoreLE16(header + 32, kMixChannels * 2);
        StoreLE16(header + 34, 16);
        std::memcpy(header + 36, "data", 4);
        if (std::fwrite(header, 1, sizeof header, m_wav) != sizeof header) m_wav_failed = true;
        return;
    }
    const size_t count = size_t(frames) * kMixChannels;
    // WAV samples are little-endian whatever the host's byte order, so they are converted rather
    // than written straight from memory.
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) StoreLE16(bytes.data() + 2 * i, uint16_t(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_wav) != bytes.size()) m_wav_failed = true;
    m_wav_data_bytes += bytes.size();
}

bool AudioOutput::FinishWav()
{
    // With no file open this is true, unless one was asked for and could not be created.
    if (!m_wav) return !m_wav_failed;
    // A RIFF file counts its sizes in 32 bits; the data stops growing at what they can say.
    const uint32_t data = uint32_t(std::min<uint64_t>(m_wav_data_bytes, 0xFFFFFFFFu - kWavHeaderBytes));
    uint8_t riff_size[4], data_size[4];
    // The RIFF size leaves out its own tag and size field, 8 bytes: 1000 bytes of data give 1036.
    StoreLE32(riff_size, data + kWavHeaderBytes - 8);
    StoreLE32(data_size, data);
    bool ok = !m_wav_failed;
    ok = ok && std::fseek(m_wav, 4, SEEK_SET) == 0 && std::fwrite(riff_size, 1, 4, m_wav) == 4;
    ok = ok && std::fseek(m_wav, 40, SEEK_SET) == 0 && std::fwrite(data_size, 1, 4, m_wav) == 4;
    // `fclose` stands first so that it runs even after a failure; it also flushes, so a late write
    // error is caught here.
    ok = (std::fclose(m_wav) == 0) && ok;
    m_wav = nullptr;
    if (!ok) {
        LOG("TVK_AUDIO_WAV: '%s' could not be written", m_wav_path.c_str());
        std::remove(m_wav_path.c_str());
    }
    return ok;
}

}  // namespace tvk::platform
