/*
 * Plays waves and music streams through the sources and buffers of m_output, in a fixed set of
 * channel slots. AllocBuffer makes a silent channel for a loaded wave and PlayBuffer only lists
 * it; AdvanceTime then commits positions, starts the listed channels, mixes, reports ended sounds
 * and serves streams. A stream passes from PrepareStream through a read on the loader thread,
 * InitStream, a conversion task and UploadStream. Both threads work on stream data, so a
 * conversion is finished before its channel is freed, and a record with an outstanding read is
 * parked until the read is done.
 */
#include "sound/pc/SoundDevicePC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "files/ResourceNames.h"
#include "files/pc/FileIO.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "sound/ImaAdpcm.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSeam.h"
#include "sound/pc/SoundSourcePC.h"

namespace {

void ToArray(const VECTOR3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Exact comparison: a setting is sent again only when a caller changed it.
bool SameVector(const VECTOR3& a, const VECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Derives the two dependent fields: stereo at 22050 Hz and 16 bits gives a block of 4 bytes and
// 88200 bytes per second.
SoundChannelFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    SoundChannelFormat format;
    format.channels = channels;
    format.sample_rate = rate;
    format.bits_per_sample = bits;
    format.block_align = uint16_t(bits / 8 * channels);
    format.avg_bytes_per_sec = format.block_align * rate;
    return format;
}

// A paused owner does not count as playing, so its silent source is not mistaken in AdvanceTime
// for a sound that has ended.
bool IsPlayingOwner(const SoundObject* owner)
{
    return owner && (owner->GetState() & SoundObject::STATE_PLAYING) && !(owner->GetState() & SoundObject::STATE_PAUSED);
}

}  // namespace

// Must run only when the loader has finished with the transaction, since a read in progress uses
// both the transaction and the file.
SoundStreamRecord::~SoundStreamRecord()
{
    delete transaction;
    if (file && file != INVALID_FILE_HANDLE) FileIO::CloseFileNoCache(file);
}

// Runs on the task's own thread and keeps the outcome for InitStream, which collects it once the
// task has finished.
uint32_t StreamConvertTask::TaskBody()
{
    m_result = m_device->ConvertStream(m_channel);
    return 0;
}

// ---- Life -------------------------------------------------------------------------------------

SoundDevicePC::SoundDevicePC() = default;

SoundDevicePC::~SoundDevicePC()
{
    // No read and no conversion may run while the channels go.
    StopStreamLoader();
    m_convert.reset();
    // Shutdown can park records on the release list, so the list is emptied after it.
    Shutdown();
    ReleaseStreamRecords(true);
    m_start_list.Free();
    m_stream_release_list.Free();
}

int SoundDevicePC::Initialize(void*, uint32_t)
{
    if (m_output.IsOpen()) return 0;
    return Started(m_output.Open());
}

int SoundDevicePC::InitializeLoopback(const char* wav_path)
{
    if (m_output.IsOpen()) return 0;
    return Started(m_output.OpenLoopback(wav_path));
}

int SoundDevicePC::Started(bool opened)
{
    if (!opened) {
        LOG("SNDDEV: Error initializing DirectSound sound device will be inactive");
        return -1;
    }
    LOG("SNDDEV: Device start");
    if (SoundController* controller = SoundController::GetInstance()) controller->SetMaxChannelCount(GetChannelCount());
    // A newly opened output knows nothing of the listener, so the stored one must be sent even if
    // no caller changes it.
    m_listener_dirty = true;
    return 0;
}

void SoundDevicePC::Shutdown()
{
    if (!m_output.IsOpen()) return;
    LOG("SNDDEV: Device shutdown");
    for (int32_t slot = 0; slot < kChannelCount; ++slot) {
        if (!m_channels[slot]) continue;
        // The conversion writes into the record's PCM buffer, which FreeChannel may delete.
        if (m_channels[slot]->stream) FinishConversion(m_channels[slot]->id);
        FreeChannel(slot);
    }
    m_start_list.Clear();
    // Closed last, because freeing the channels still deletes their sources and buffers in the
    // output.
    m_output.Close();
}

SoundSource* SoundDevicePC::CreateWave() { return new SoundSourcePC; }

// ---- Channels ---------------------------------------------------------------------------------

uint32_t SoundDevicePC::GenerateChannelID()
{
    for (int32_t slot = 0; slot < kChannelCount; ++slot) {
        if (m_channels[slot]) continue;
        // The low byte is the slot and the rest a growing generation: slot 3 with m_generation at
        // 4 gives 3 + 256 * 5 = 1283. The slot is not reserved, so the caller must store its
        // channel there before another id is made.
        const uint32_t id = uint32_t(slot) + 256u * (m_generation + 1);
        ++m_generation;
        return id;
    }
    return NO_CHANNEL;
}

SoundChannelPC* SoundDevicePC::GetChannel(uint32_t id)
{
    if (id == NO_CHANNEL) return nullptr;
    const uint32_t slot = id & 255u;
    if (slot >= uint32_t(kChannelCount)) return nullptr;
    SoundChannelPC* channel = m_channels[slot].get();
    // The whole id is compared, not just the slot, so an id kept after its channel was freed does
    // not reach the slot's next user: 1283 and 1539 both name slot 3, but only one can match.
    return channel && channel->id == id ? channel : nullptr;
}

int32_t SoundDevicePC::GetUsedChannelCount() const
{
    int32_t used = 0;
    for (const auto& channel : m_channels) used += channel ? 1 : 0;
    return used;
}

// Turns a linear volume into hundredths of a decibel: 1 gives 0, 0.5 gives -602 and 0.1 gives
// -2000. Louder values are cut to 1.
int32_t SoundDevicePC::VolumeToHundredthsOfDb(float volume)
{
    volume = std::min(volume, 1.0f);
    // Written as a negated test so that NaN also ends up silent, and zero never reaches the
    // logarithm.
    if (!(volume > 0.0f)) return kSilence;
    return std::max(int32_t(2000.0f * std::log10(volume)), kSilence);
}

void SoundDevicePC::ApplyVolume(SoundChannelPC& channel)
{
    // A stream has no source until InitStream makes one; until then the volume is only kept in the
    // channel. A value already sent is not sent again.
    if (!channel.source || channel.volume == channel.applied_volume) return;
    channel.applied_volume = channel.volume;
    // Reverses the conversion above, so -602 becomes a gain of about 0.5; at kSilence the gain is
    // exactly 0 and not merely small.
    const float gain = channel.volume <= kSilence ? 0.0f : std::pow(10.0f, float(channel.volume) / 2000.0f);
    m_output.SetGain(channel.source, gain);
}

// The output takes a ratio to the format's own rate: a frequency of 11025 on a 22050 Hz sound
// gives a pitch of 0.5.
void SoundDevicePC::ApplyFrequency(SoundChannelPC& channel)
{
    if (!channel.source || channel.format.sample_rate == 0) return;
    m_output.SetPitch(channel.source, float(channel.frequency) / float(channel.format.sample_rate));
}

uint32_t SoundDevicePC::AllocBuffer(SoundObject* owner)
{
    if (!m_output.IsOpen()) return NO_CHANNEL;
    if (!owner) {
        LOG("No channel owner");
        return NO_CHANNEL;
    }
    SoundSource* wave = owner->GetWaveData();
    // The output plays 16-bit PCM, which every wave of this device is once loaded.
    if (!wave || !wave->GetBuffer() || wave->GetFormat().bits_per_sample != 16) return NO_CHANNEL;
    const WaveFormatHeader& wave_format = wave->GetFormat();
    const uint32_t id = GenerateChannelID();
    if (id == NO_CHANNEL) return NO_CHANNEL;
    const bool positional = owner->Is3D();
    if (positional && wave_format.channels > 1) {
        LOG("Can't play stereo wave '%s' as 3D sound", wave->getFileName());
        tvk::SoundConsolePrint("Can't play stereo wave '%s' as 3D sound", wave->getFileName());
        return NO_CHANNEL;
    }
    const uint32_t buffer = m_output.CreateBuffer(wave_format.channels, int32_t(wave_format.sample_rate),
                                                  wave->GetBuffer(), wave->GetSize());
    if (!buffer) {
        LOG("Attempt to allocate buffer has failed (check parameters)");
        return NO_CHANNEL;
    }
    const uint32_t source = m_output.CreateSource(positional);
    if (!source) {
        LOG("Attempt to allocate buffer has failed (check parameters)");
        // No channel owns the buffer yet, so nothing else would delete it.
        m_output.DeleteBuffer(buffer);
        return NO_CHANNEL;
    }
    m_output.SetSourceBuffer(source, buffer);
    auto channel = std::make_unique<SoundChannelPC>();
    channel->id = id;
    channel->owner = owner;
    channel->source = source;
    channel->buffer = buffer;
    channel->positional = positional;
    channel->format = PcmFormat(wave_format.channels, wave_format.sample_rate, 16);
    channel->data_size = wave->GetSize();
    // The channel starts silent and is heard only after SetChannelVolume has raised it.
    channel->volume = kSilence;
    channel->frequency = std::clamp(uint32_t(float(wave_format.sample_rate) * owner->GetFrequencyScale()), kMinFrequency,
                                    kMaxFrequency);
    ApplyVolume(*channel);
    ApplyFrequency(*channel);
    // Stored only when complete, so each earlier return leaves the slot free.
    m_channels[id & 255u] = std::move(channel);
    return id;
}

// Sets the start position now but leaves the start itself to the next AdvanceTime, which first
// commits the 3D settings.
void SoundDevicePC::PlayBuffer(uint32_t id, float seconds)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel) return;
    if (channel->stream) {
        const SoundChannelFormat& f = channel->format;
        const uint32_t size = channel->stream->buffer_size;
        // The length comes from the decoded size, as a stream has no wave to ask. For 176400 bytes
        // of 16-bit stereo at 44100 Hz it is 1 second, so a start at 0.25 gives byte 44100 and
        // sample offset 11025.
        const float duration = f.sample_rate && f.channels && f.bits_per_sample
                                   ? float(size) / float(f.sample_rate) / float(f.channels) / (f.bits_per_sample / 8.0f)
                                   : 0.0f;
        // Before InitStream has created the source there is nothing to position, and the requested
        // time is dropped.
        if (channel->source && duration > 0.0f && f.block_align) {
            const uint32_t cursor = uint32_t(float(size) * std::clamp(seconds / duration, 0.0f, 1.0f));
            m_output.SetSampleOffset(channel->source, cursor / f.block_align);
        }
    } else if (channel->owner && channel->owner->GetWaveData()) {
        SetChannelPlayingPosition(id, seconds);
    }
    m_start_list.Add(id);
}

void SoundDevicePC::PauseBuffer(uint32_t id, bool pause)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->source || !channel->owner) return;
    // The owner's state is taken as the one before the change, so callers must call this before
    // they set or clear the paused flag; afterwards neither branch would act.
    const bool paused = (channel->owner->GetState() & SoundObject::STATE_PAUSED) != 0;
    if (pause && !paused) {
        m_output.Pause(channel->source);
    } else if (!pause && paused) {
        // Looping is set here too, because a sound paused before its first start was skipped by
        // StartPendingChannels and begins with this call.
        m_output.SetLooping(channel->source, channel->owner->IsLooped() || channel->stream != nullptr);
        m_output.Play(channel->source);
    }
}

bool SoundDevicePC::KillBuffer(uint32_t id)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel) return false;
    // Walks backwards so that a removal does not shift an unvisited entry past the index; an id
    // listed more than once is removed completely.
    for (int32_t i = m_start_list.GetCount() - 1; i >= 0; --i)
        if (m_start_list[i] == id) m_start_list.RemoveAt(i);
    if (channel->stream) FinishConversion(id);
    FreeChannel(int32_t(id & 255u));
    return true;
}

// Empties the slot first, then gives back what the channel held. The caller must have finished a
// conversion for this channel, since the record may be deleted here.
void SoundDevicePC::FreeChannel(int32_t slot)
{
    std::unique_ptr<SoundChannelPC> channel = std::move(m_channels[slot]);
    if (!channel) return;
    // The source goes before the buffer it is attached to.
    if (channel->source) m_output.DeleteSource(channel->source);
    if (channel->buffer) m_output.DeleteBuffer(channel->buffer);
    if (SoundStreamRecord* record = channel->stream.release()) {
        // The loader may still be reading into the record's transaction.
        if (record->transaction && record->transaction->IsOutstanding())
            m_stream_release_list.Add(record);
        else
            delete record;
    }
}

void SoundDevicePC::SetChannelVolume(uint32_t id, float volume)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel) return;
    channel->volume = VolumeToHundredthsOfDb(volume);
    ApplyVolume(*channel);
}

float SoundDevicePC::GetChannelVolume(uint32_t id)
{
    const SoundChannelPC* channel = GetChannel(id);
    // The result is in hundredths of a decibel shifted by 10000, not in the 0 to 1 scale of
    // SetChannelVolume: full volume reads 10000 and 0.5 reads 9398. An unknown id reads 0.
    return channel ? float(channel->volume + 10000) : 0.0f;
}

void SoundDevicePC::SetChannelPanning(uint32_t id, int32_t pan)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel) return;
    channel->pan = std::clamp(pan, -10000, 10000);
    // The output takes panning from -1 to 1, so 2500 is sent as 0.25. A positional channel only
    // stores the value.
    if (channel->source && !channel->positional) m_output.SetPan(channel->source, float(channel->pan) / 10000.0f);
}

int32_t SoundDevicePC::GetChannelPanning(uint32_t id)
{
    const SoundChannelPC* channel = GetChannel(id);
    return channel ? channel->pan : 0;
}

void SoundDevicePC::SetChannelFrequency(uint32_t id, float scale)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel) return;
    const float frequency = scale * float(channel->format.sample_rate);
    // Negative and NaN results become 0 before the cast, as converting them to an unsigned integer
    // is undefined; the clamp then lifts them to kMinFrequency.
    channel->frequency = std::clamp(frequency > 0.0f ? uint32_t(frequency) : 0u, kMinFrequency, kMaxFrequency);
    ApplyFrequency(*channel);
}

uint32_t SoundDevicePC::GetChannelFrequency(uint32_t id)
{
    const SoundChannelPC* channel = GetChannel(id);
    return channel ? channel->frequency : 8000;
}

// Works from the owner's wave, so PlayBuffer positions streams by itself. In a 2 second mono wave
// of 88200 bytes at 22050 Hz, 0.5 seconds is a fraction of 0.25, byte 22050 and sample offset
// 11025.
void SoundDevicePC::SetChannelPlayingPosition(uint32_t id, float seconds)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->source || !channel->owner) return;
    SoundSource* wave = channel->owner->GetWaveData();
    if (!wave) return;
    const float length = wave->GetTimeSize();
    if (!(length > 0.0f) || !channel->format.block_align) return;
    const float fraction = std::clamp(seconds / length, 0.0f, 1.0f);
    const uint32_t cursor = uint32_t(fraction * float(wave->GetSize()));
    // Whole-number division drops a partial block, so playback never starts between the two bytes
    // of a sample or between the channels.
    m_output.SetSampleOffset(channel->source, cursor / channel->format.block_align);
}

// Returns the fraction played, from 0 to 1, where the setter takes seconds.
float SoundDevicePC::GetCurrentPlayingPosition(uint32_t id)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->source || !channel->data_size) return 0.0f;
    // Widened to 64 bits before multiplying, so a large offset does not overflow.
    const uint64_t bytes = uint64_t(m_output.GetSampleOffset(channel->source)) * channel->format.block_align;
    return float(double(bytes) / double(channel->data_size));
}

void SoundDevicePC::SetChannelPosition(uint32_t id, const VECTOR3& position)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->positional) return;
    // The flag is only ever raised here: a repeated call with the same position must not cancel a
    // change that still waits for CommitDeferredSettings.
    channel->position_dirty |= !SameVector(channel->position, position);
    channel->position = position;
}

void SoundDevicePC::SetChannelVelocity(uint32_t id, const VECTOR3& velocity)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->positional) return;
    channel->velocity_dirty |= !SameVector(channel->velocity, velocity);
    channel->velocity = velocity;
}

void SoundDevicePC::SetListenerPosition(const VECTOR3& position, const VECTOR3& velocity)
{
    // The controller sends the listener every frame; an unchanged one is not committed again.
    m_listener_dirty |= !SameVector(m_listener_position, position) || !SameVector(m_listener_velocity, velocity);
    m_listener_position = position;
    m_listener_velocity = velocity;
}

void SoundDevicePC::SetListenerRotation(const VECTOR3& front, const VECTOR3& top)
{
    // Shares its flag with the position, so a change of either sends all four listener vectors.
    m_listener_dirty |= !SameVector(m_listener_front, front) || !SameVector(m_listener_top, top);
    m_listener_front = front;
    m_listener_top = top;
}

// ---- Per frame --------------------------------------------------------------------------------

void SoundDevicePC::CommitDeferredSettings()
{
    float a[3], b[3];
    if (m_listener_dirty) {
        ToArray(m_listener_position, a);
        ToArray(m_listener_velocity, b);
        m_output.SetListener(a, b);
        ToArray(m_listener_front, a);
        ToArray(m_listener_top, b);
        m_output.SetListenerOrientation(a, b);
        m_listener_dirty = false;
    }
    for (auto& channel : m_channels) {
        if (!channel || !channel->source) continue;
        if (channel->position_dirty) {
            ToArray(channel->position, a);
            m_output.SetPosition(channel->source, a);
            channel->position_dirty = false;
        }
        if (channel->velocity_dirty) {
            ToArray(channel->velocity, a);
            m_output.SetVelocity(channel->source, a);
            channel->velocity_dirty = false;
        }
    }
}

void SoundDevicePC::StartPendingChannels()
{
    for (uint32_t id : m_start_list) {
        // A channel killed since it was listed is simply not found, thanks to the generation in
        // its id.
        SoundChannelPC* channel = GetChannel(id);
        // A sound paused before its start begins when it is resumed.
        if (!channel || !channel->source || !IsPlayingOwner(channel->owner)) continue;
        // A stream's source loops whatever the owner asks for.
        m_output.SetLooping(channel->source, channel->owner->IsLooped() || channel->stream != nullptr);
        m_output.Play(channel->source);
    }
    // Skipped entries are dropped as well; a paused sound is started later by PauseBuffer, not
    // from this list.
    m_start_list.Clear();
}

void SoundDevicePC::AdvanceTime(float dt)
{
    if (m_output.IsOpen()) {
        // Settings go first so that a new 3D sound is already in its place when it starts, and
        // both steps come before the mix that makes them audible.
        CommitDeferredSettings();
        StartPendingChannels();
        m_output.Mix(dt);
        for (int32_t slot = 0; slot < kChannelCount; ++slot) {
            SoundChannelPC* channel = m_channels[slot].get();
            if (!channel) continue;
            // Relies on the pending starts having been handled above: a sound that its owner calls
            // playing but that has not been started would look as if it had ended.
            if (channel->source && IsPlayingOwner(channel->owner) && !m_output.IsPlaying(channel->source)) {
                // The sound has played to its end.
                if (SoundController* controller = SoundController::GetInstance())
                    controller->DeviceBufferHalted(channel->owner);
                // The controller may have freed the channel in the call above, so it is not
                // touched again.
                continue;
            }
            if (channel->stream) ServeStreamChannel(*channel);
        }
    }
    // Drops a finished conversion whose channel no longer exists; left in place it would keep
    // InitStream from converting any other stream.
    if (m_convert && m_convert->IsFinished() && !GetChannel(m_convert->GetChannel())) m_convert.reset();
    ReleaseStreamRecords(false);
    SoundDevice::AdvanceTime(dt);
}

void SoundDevicePC::Reset()
{
    SoundController* controller = SoundController::GetInstance();
    for (int32_t slot = 0; slot < kChannelCount; ++slot) {
        if (!m_channels[slot]) continue;
        if (controller) controller->DeviceBufferHalted(m_channels[slot]->owner);
        // Tested again because the controller's callback may already have killed this channel.
        if (!m_channels[slot]) continue;
        if (m_channels[slot]->stream) FinishConversion(m_channels[slot]->id);
        FreeChannel(slot);
    }
    m_start_list.Clear();
    // Parked records are not left for later frames: reads still running are waited for.
    ReleaseStreamRecords(true);
}

// ---- Music streams ----------------------------------------------------------------------------

uint32_t SoundDevicePC::PrepareStream(SoundObject* owner)
{
    if (!m_output.IsOpen() || !owner || !owner->GetStreamFileName()) return NO_CHANNEL;
    tvk::ResourceName name;
    if (!name.assign(owner->GetStreamFileName())) return NO_CHANNEL;
    name.normalize();
    if (!name.replaceExtension("tvk")) return NO_CHANNEL;
    void* file = FileIO::OpenFileNoCache(name.c_str(), 0, 0);
    if (file == INVALID_FILE_HANDLE) return NO_CHANNEL;
    const uint32_t size = FileIO::GetFileSize(file);
    if (size < tvk::adpcm::kMinStreamBytes) {
        LOG("Sound '%s' is too short to be played as stream!", name.c_str());
        FileIO::CloseFileNoCache(file);
        return NO_CHANNEL;
    }
    // The channel id first: once the read is queued, the loader owns the transaction until it is
    // done, so a stream without a slot must fail before that.
    const uint32_t id = GenerateChannelID();
    SoundStreamLoaderTask* loader = GetStreamLoaderTask();
    if (id == NO_CHANNEL || !loader) {
        FileIO::CloseFileNoCache(file);
        return NO_CHANNEL;
    }
    auto* transaction = new SoundStreamTransactionPC;
    transaction->initial = true;
    // The whole file is asked for in one read.
    transaction->bytes_to_read = size;
    transaction->offset = 0;
    transaction->file = file;
    if (!loader->Push(transaction)) {
        transaction->Signal();
        delete transaction;
        FileIO::CloseFileNoCache(file);
        return NO_CHANNEL;
    }
    // From here the record owns the file and the transaction and releases both in its destructor;
    // the failure paths above had to do it by hand.
    auto record = std::make_unique<SoundStreamRecord>();
    record->file = file;
    record->transaction = transaction;
    record->file_size = size;
    record->requested = size;
    // The channel has an id and an owner but no source or format yet; InitStream fills those in
    // when the read is done.
    auto channel = std::make_unique<SoundChannelPC>();
    channel->id = id;
    channel->owner = owner;
    channel->stream = std::move(record);
    m_channels[id & 255u] = std::move(channel);
    return id;
}

// Runs on the loader thread. On failure m_data stays null and bytes_read stays 0; the loader
// signals the transaction either way, so the main thread is not left waiting.
void SoundDevicePC::ReadStreamData(SoundStreamTransaction* transaction)
{
    auto* pc = static_cast<SoundStreamTransactionPC*>(transaction);
    if (!pc || !pc->file || pc->file == INVALID_FILE_HANDLE) return;
    char* data = new (std::nothrow) char[size_t(pc->bytes_to_read) + 1];
    if (!data) return;
    uint32_t read = 0;
    if (FileIO::FileSeekNoCache(pc->file, int32_t(pc->offset), 0) == 0xFFFFFFFFu ||
        !FileIO::ReadFileNoCache(pc->file, data, pc->bytes_to_read, &read)) {
        delete[] data;
        return;
    }
    // Stored only after a successful read and before the loader's signal, which is what allows the
    // main thread to look at them.
    pc->m_data = data;
    pc->bytes_read = read;
}

void SoundDevicePC::ServeStreamChannel(SoundChannelPC& channel)
{
    SoundStreamRecord* record = channel.stream.get();
    SoundStreamTransactionPC* transaction = record->transaction;
    // A finished transaction stays in the record while its conversion is waiting or running, so
    // InitStream is called again each frame until it removes the transaction.
    if (transaction && transaction->IsDone()) {
        if (transaction->initial)
            InitStream(channel.id);
        else
            UpdateStreamData(channel.id);
    }
    if (IsPlayingOwner(channel.owner)) UpdateStream(channel.id);
}

// Advances one stream by a step each time it is called: the first pass reads the layout and starts
// the conversion, a later one collects the result and uploads it. True means prepared or still
// under way, false that the stream has failed.
bool SoundDevicePC::InitStream(uint32_t id)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->stream || !channel->stream->transaction) return false;
    SoundStreamRecord& record = *channel->stream;
    SoundStreamTransactionPC* transaction = record.transaction;
    bool failed = false;
    if (m_convert) {
        // One conversion at a time: other streams wait for theirs.
        if (!m_convert->IsFinished() || m_convert->GetChannel() != id) return true;
        // The result must be taken before the task is destroyed on the next line.
        const bool converted = m_convert->GetResult();
        m_convert.reset();
        if (converted && UploadStream(*channel)) {
            delete transaction;
            record.transaction = nullptr;
            if (SoundController* controller = SoundController::GetInstance())
                controller->StreamBufferPrepared(channel->owner->GetId());
            return true;
        }
        // Without this mark the code below would take the cleared m_convert for a first pass and
        // try to set the stream up again.
        failed = true;
    }
    if (!failed) {
        const auto* data = reinterpret_cast<const uint8_t*>(transaction->m_data);
        tvk::adpcm::StreamLayout layout;
        if (tvk::adpcm::ReadStreamLayout(data, transaction->bytes_read, layout)) {
            // Decoding starts at the first byte of this buffer, so the header is blanked once its
            // layout has been read, to keep its fields from being decoded as sound.
            std::memset(transaction->m_data, 0, tvk::adpcm::kStreamHeaderBytes);
            // The trailing parentheses zero the buffer, so blocks that are never decoded are
            // silence and not leftover memory.
            record.pcm.reset(new (std::nothrow) char[layout.pcm_bytes]());
            const uint32_t source = record.pcm ? m_output.CreateSource(false) : 0;
            if (source) {
                channel->source = source;
                channel->format = PcmFormat(layout.channels, layout.rate, 16);
                channel->frequency = layout.rate;
                record.buffer_size = layout.pcm_bytes;
                record.source_size = transaction->bytes_read;
                // Ownership moves to the record, so deleting the transaction later does not free
                // the bytes the conversion reads.
                record.source.reset(transaction->TakeData());
                ApplyVolume(*channel);
                // Created only after the format, sizes and buffers are in place, because
                // ConvertStream reads them from another thread.
                m_convert = std::make_unique<StreamConvertTask>(this, id);
                if (m_convert->Run(kConvertStackSize, nullptr)) return true;
                m_convert.reset();
            }
        }
    }
    // Failure: the stream stays unprepared and never plays.
    delete transaction;
    // With the transaction gone, ServeStreamChannel no longer calls this method for the channel,
    // so a failed stream is not tried again every frame.
    record.transaction = nullptr;
    record.pcm.reset();
    record.source.reset();
    return false;
}

// Runs on the conversion task's thread and writes into the record, so the main thread must leave
// the record's buffers alone until the task has finished.
bool SoundDevicePC::ConvertStream(uint32_t id)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->stream) return false;
    SoundStreamRecord& record = *channel->stream;
    const int32_t channels = channel->format.channels;
    if (!record.source || !record.pcm || (channels != 1 && channels != 2)) return false;
    const size_t blocks = record.buffer_size / size_t(tvk::adpcm::BlockPcmBytes(channels));
    // The read may have returned fewer bytes than asked for; decoding as many blocks as the PCM
    // buffer holds would then run past the end of the source.
    if (size_t(record.source_size) / size_t(tvk::adpcm::BlockBytes(channels)) < blocks) return false;
    // The blocks after a bad one stay silent (the buffer starts zeroed).
    tvk::adpcm::DecodeBlocks(reinterpret_cast<const uint8_t*>(record.source.get()), blocks, channels,
                             reinterpret_cast<int16_t*>(record.pcm.get()));
    record.write_position = 0;
    return true;
}

bool SoundDevicePC::UploadStream(SoundChannelPC& channel)
{
    SoundStreamRecord& record = *channel.stream;
    if (!record.pcm || !channel.source) return false;
    const uint32_t buffer =
        m_output.CreateBuffer(channel.format.channels, int32_t(channel.format.sample_rate), record.pcm.get(), record.buffer_size);
    // Neither buffer is needed any more, whether or not the output accepted the data.
    record.pcm.reset();
    record.source.reset();
    if (!buffer) return false;
    m_output.SetSourceBuffer(channel.source, buffer);
    channel.buffer = buffer;
    // Until this is set, GetCurrentPlayingPosition returns 0 for the stream.
    channel.data_size = record.buffer_size;
    ApplyVolume(channel);
    ApplyFrequency(channel);
    return true;
}

void SoundDevicePC::UpdateStreamData(uint32_t id)
{
    // Refill reads: the whole stream is read and decoded at once, so none is ever issued.
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->stream) return;
    delete channel->stream->transaction;
    channel->stream->transaction = nullptr;
}

void SoundDevicePC::StopStream(uint32_t id)
{
    SoundChannelPC* channel = GetChannel(id);
    if (!channel || !channel->source) return;
    // A start still pending would otherwise set the stream playing again in the next AdvanceTime.
    // The channel itself stays allocated.
    for (int32_t i = m_start_list.GetCount() - 1; i >= 0; --i)
        if (m_start_list[i] == id) m_start_list.RemoveAt(i);
    m_output.Stop(channel->source);
}

void SoundDevicePC::FinishConversion(uint32_t id)
{
    // Only one conversion exists at a time and it may belong to another stream, which must not
    // lose it.
    if (m_convert && m_convert->GetChannel() == id) m_convert.reset();
}

void SoundDevicePC::ReleaseStreamRecords(bool all)
{
    SoundStreamLoaderTask* loader = GetStreamLoaderTask();
    // The index moves on only past records that are kept; after a removal the next record has slid
    // into the same place.
    for (int32_t i = 0; i < m_stream_release_list.GetCount();) {
        SoundStreamRecord* record = m_stream_release_list[i];
        // The per-frame call leaves busy records for a later frame, since waiting here would stall
        // the main thread on a file read.
        if (record->transaction && record->transaction->IsOutstanding()) {
            if (!all) {
                ++i;
                continue;
            }
            // A running loader signals every read it was given; a stopped one has been joined.
            if (loader && !loader->IsStopped()) record->transaction->WaitDone();
        }
        m_stream_release_list.RemoveAt(i);
        delete record;
    }
}
