/*
 * Parses RIFF WAVE bytes into a format and one owned sample buffer, and counts the buffer's bytes
 * in a total shared by all waves. A load by path reads the whole file and goes on as a load from
 * memory: ReadWave drops the old data, runs the header parser and copies the data chunk. The
 * asynchronous load fills a second wave, marks it as data-moved and leaves it in the job; the
 * finalizing step then hands its buffer to the waiting wave. That mark decides which of the two
 * waves frees the buffer and takes its bytes off the total.
 */
#include "sound/SoundSource.h"

#include <cstring>
#include <new>

#include "files/FileObject.h"
#include "files/MemoryFile.h"
#include "files/ReadWholeFile.h"
#include "files/rmAsyncJob.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "sound/SoundDevice.h"

std::atomic<uint32_t> SoundSource::s_allocated_mem{0};

namespace {

// Sixteen bytes reach just to the end of the bits-per-sample field, which is read at offset 14.
constexpr uint32_t kMinFormatChunk = 16;
// The format chunk of an ADPCM wave: the 16 bytes, then the extension's size and its samples per
// block.
constexpr uint32_t kAdpcmFormatChunk = 20;

// The two things a header is read from, seen alike: bytes taken in order, with the count of
// what is left, so that every size can be checked before it is believed.
struct MemoryInput {
    MemoryFile& file;
    // A position past the end counts as nothing left, where a plain subtraction would wrap to a
    // huge number.
    uint32_t remaining() const { return file.position < file.size ? file.size - file.position : 0; }
    bool read(void* out, uint32_t n) { return n <= remaining() && uint32_t(file.Read(out, int(n))) == n; }
    bool skip(uint32_t n)
    {
        if (n > remaining()) return false;
        file.position += n;
        return true;
    }
};

struct FileInput {
    FileObject& file;
    uint32_t remaining() const
    {
        const uint32_t size = file.GetFileSize(), at = file.GetFilePosition();
        return at < size ? size - at : 0;
    }
    bool read(void* out, uint32_t n) { return n <= remaining() && file.Read(out, n) == int(n); }
    bool skip(uint32_t n)
    {
        if (n > remaining()) return false;
        return file.Seek(int32_t(n), FOPM_CURRENT) != 0xFFFFFFFFu;
    }
};

// Assembles the value from bytes, so the result does not depend on the host's byte order.
template <class Input>
bool ReadU32(Input& in, uint32_t& v)
{
    uint8_t b[4];
    if (!in.read(b, 4)) return false;
    v = tvk::LoadLE32(b);
    return true;
}

template <class Input>
bool ReadTag(Input& in, char (&tag)[4])
{
    return in.read(tag, 4);
}

// Compares exactly four bytes, because a tag read from the file has no terminating zero.
bool Is(const char (&tag)[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// Logs the reason and returns the code, so that each failed check in ParseHeader is a single
// return.
int BadHeader(const char* message)
{
    LOG("%s", message);
    return SoundSource::LOAD_BAD_HEADER;
}

// The header parse shared by both inputs; the input stands on the data chunk's size afterwards.
// `coding` receives how the file says its data is coded; a chunk without the extension leaves the
// extension's fields at the engine's values.
template <class Input>
int ParseHeader(Input& in, uint32_t& flags, WaveFormatHeader& format, tvk::adpcm::AdpcmSourceFormat& coding)
{
    char tag[4];
    uint32_t size = 0;
    if (!ReadTag(in, tag) || !(Is(tag, "RIFF") || Is(tag, "PS2W")))
        return BadHeader("Loading wave: invalid RIFF, something truly wrong with file");
    if (!ReadU32(in, size) || !ReadTag(in, tag) || !Is(tag, "WAVE"))
        return BadHeader("Loading wave: WAVE chunk not found");
    if (!ReadTag(in, tag) || !Is(tag, "fmt ")) return BadHeader("Loading wave: fmt descriptor missing");
    if (!ReadU32(in, size) || size < kMinFormatChunk || size > in.remaining())
        return BadHeader("Loading wave: fmt descriptor has a bad size");
    flags |= SoundSource::HEADER_FORMAT;
    format = WaveFormatHeader{};
    uint8_t body[kAdpcmFormatChunk] = {};
    // Takes at most 20 bytes and skips the rest below: a chunk of 50 bytes is read for 20 and
    // skipped for 30, while one of 16 leaves the extension fields at their defaults.
    const uint32_t read = size < kAdpcmFormatChunk ? size : kAdpcmFormatChunk;
    in.read(body, read);
    format.channels = tvk::LoadLE16(body + 2);
    format.sample_rate = tvk::LoadLE32(body + 4);
    format.avg_bytes_per_sec = tvk::LoadLE32(body + 8);
    format.bits_per_sample = tvk::LoadLE16(body + 14);
    coding = tvk::adpcm::AdpcmSourceFormat{};
    coding.format_tag = tvk::LoadLE16(body);
    coding.channels = format.channels;
    coding.sample_rate = format.sample_rate;
    coding.block_align = tvk::LoadLE16(body + 12);
    coding.bits_per_sample = format.bits_per_sample;
    if (read >= 18) coding.extra_bytes = tvk::LoadLE16(body + 16);
    if (read >= 20) coding.samples_per_block = tvk::LoadLE16(body + 18);
    if (!in.skip(size - read)) return BadHeader("Loading wave: fmt descriptor has a bad size");
    if (!ReadTag(in, tag)) return BadHeader("Loading wave: data identifier is not on the expected position");
    // One fact chunk may stand before the data; its content is skipped and the next tag takes its
    // place in the check below.
    if (Is(tag, "fact")) {
        if (!ReadU32(in, size) || !in.skip(size) || !ReadTag(in, tag))
            return BadHeader("Loading wave: data identifier is not on the expected position");
    }
    if (!Is(tag, "data")) return BadHeader("Loading wave: data identifier is not on the expected position");
    if ((format.channels != 1 && format.channels != 2) || format.sample_rate == 0)
        return BadHeader("Loading wave: unsupported format");
    return SoundSource::LOAD_OK;
}

}  // namespace

SoundSource::SoundSource() : Resource(false, 0) {}

SoundSource::~SoundSource()
{
    // After a move the buffer and its counted bytes belong to the other wave, so this one must
    // neither free nor subtract them.
    if (!IsDataMoved()) {
        s_allocated_mem -= m_data_size;
        delete[] m_data;
    }
    m_data = nullptr;
}

void SoundSource::setFileName(const baseString& name) { setFileName(name.c_str()); }

void SoundSource::setFileName(const char* name)
{
    m_file_name = name ? name : "";
    // The key is computed from the stored copy, so a null name gets the key of the empty string.
    m_file_name_crc = CalcStringCRC32(m_file_name.c_str());
}

char* SoundSource::AllocateBuffer(int32_t size)
{
    if (size < 0) return nullptr;
    char* data = new (std::nothrow) char[size_t(size) + 1];
    if (!data) return nullptr;
    // Counts the requested size without the extra byte. ReleaseBuffer subtracts m_data_size
    // instead, so the caller must set that to the same size for the total to balance.
    s_allocated_mem += uint32_t(size);
    m_data = data;
    return data;
}

int SoundSource::ReleaseBuffer()
{
    delete[] m_data;
    m_data = nullptr;
    if (m_data_size == 0) return RELEASE_EMPTY;
    s_allocated_mem -= m_data_size;
    m_data_size = 0;
    return 0;
}

// The new buffer must come from new[], since the wave later frees it with delete[], and it must
// not lie inside the old one, which is freed here.
void SoundSource::ReplaceData(char* data, uint32_t size)
{
    s_allocated_mem -= m_data_size;
    delete[] m_data;
    m_data = data;
    m_data_size = size;
    s_allocated_mem += size;
}

int SoundSource::CopyData(char* dst, uint32_t offset, uint32_t count)
{
    // Both tests count: a header that fails after its format chunk leaves the flag set while there
    // is no data.
    if (!m_data || !(m_header_flags & HEADER_FORMAT)) return COPY_NO_DATA;
    if (offset >= m_data_size) return 0;
    // Comparing with the bytes left avoids adding offset and count, which could overflow. With
    // 1000 bytes, offset 900 and count 200, 100 bytes are copied.
    const uint32_t n = count < m_data_size - offset ? count : m_data_size - offset;
    std::memcpy(dst, m_data + offset, n);
    return int(n);
}

void SoundSource::MoveCloneData(SoundSource* from)
{
    // Moving a wave into itself would free the very buffer that is to be kept.
    if (!from || from == this) return;
    // Whatever this wave held is replaced; the counter already holds the incoming bytes.
    if (m_data) ReleaseBuffer();
    m_header_flags = from->m_header_flags;
    m_data_size = from->m_data_size;
    m_data = from->m_data;
    m_format = from->m_format;
    setSize(from->getSize());
}

float SoundSource::GetTimeSize()
{
    // For example 44100 Hz, two channels and 16 bits give 176400 bytes per second, so 88200 bytes
    // last 0.5 seconds.
    const float bytes_per_second =
        float(m_format.sample_rate) * float(m_format.channels) * (float(m_format.bits_per_sample) / 8.0f);
    return bytes_per_second > 0.0f ? float(m_data_size) / bytes_per_second : 0.0f;
}

int SoundSource::LoadHeader(MemoryFile* file)
{
    if (!file || !file->IsOpen()) return LOAD_BAD_HEADER;
    MemoryInput in{*file};
    return ParseHeader(in, m_header_flags, m_format, m_file_coding);
}

int SoundSource::LoadHeader(FileObject* file)
{
    if (!file || !file->IsValid()) return LOAD_BAD_HEADER;
    FileInput in{*file};
    return ParseHeader(in, m_header_flags, m_format, m_file_coding);
}

int SoundSource::LoadWaveData(const char* path)
{
    FileObject file(path, FOM_READ);
    // The old data goes before the file is checked, so a wave whose file does not open ends up
    // empty.
    ReleaseBuffer();
    if (!file.IsValid()) return LOAD_CANNOT_OPEN;
    const std::vector<uint8_t> bytes = tvk::ReadWholeFile(file);
    file.Close();
    return LoadFromMemory(bytes.data(), uint32_t(bytes.size()));
}

int SoundSource::LoadFromMemory(const uint8_t* bytes, uint32_t size) { return ReadWave(bytes, size); }

int SoundSource::ReadWave(const uint8_t* bytes, uint32_t file_size)
{
    ReleaseBuffer();
    // The resource size is that of the whole file, while m_data_size holds the data chunk alone.
    setSize(file_size);
    MemoryFile memory{bytes, file_size, 0};
    if (const int result = LoadHeader(&memory); result != LOAD_OK) return result;
    uint8_t size_bytes[4];
    if (memory.Read(size_bytes, 4) != 4) return BadHeader("Loading wave: data chunk without a size");
    const uint32_t size = tvk::LoadLE32(size_bytes);
    // A size beyond the file can never be read whole; asking for its memory first would only
    // let a damaged file claim gigabytes.
    if (size > memory.size - memory.position) {
        LOG("Loading wave: File read fault");
        return LOAD_READ_FAULT;
    }
    // A size above the signed range would turn negative in the cast to int32_t.
    if (size > 0x7FFFFFFFu || !AllocateBuffer(int32_t(size))) {
        LOG("Loading wave: out of memory");
        return LOAD_NO_MEMORY;
    }
    m_data_size = size;
    memory.Read(m_data, int(size));
    return LOAD_OK;
}

int SoundSource::LoadFromFile(const char* path) { return LoadWaveData(path); }

void SoundSource::DoLoadWaveDataAsync(rmAsyncJob* job)
{
    constexpr uint32_t kWorking = 2;
    constexpr uint32_t kDone = 0;
    job->status = kWorking;
    job->param1 = 0;
    auto* waiting = static_cast<SoundSource*>(job->getOwner());
    SoundDevice* device = g_snd_device;
    // The file is read into a separate wave, so the waiting one is only asked for its name here
    // and keeps its state until the finalizing step.
    SoundSource* fresh = device ? device->CreateWave() : nullptr;
    if (!fresh) return;
    if (fresh->LoadFromFile(waiting->getFileName()) != LOAD_OK) {
        fresh->onError();
        device->ReleaseWave(fresh);
        return;
    }
    // From here on deleting the fresh wave no longer frees the buffer; the waiting wave takes it
    // over through param1. On the failure paths param1 stays 0, which the finalizing step reports
    // as an error.
    fresh->SetDataMoved();
    job->param1 = reinterpret_cast<uintptr_t>(fresh);
    job->status = kDone;
}

void SoundSource::DoFinalizeLoadWaveDataAsync(rmAsyncJob* job)
{
    auto* waiting = static_cast<SoundSource*>(job->getOwner());
    auto* fresh = reinterpret_cast<SoundSource*>(job->param1);
    job->param1 = 0;
    if (!fresh) {
        waiting->onError();
        return;
    }
    // Both waves point at the same buffer after this call, until the fresh one is released below
    // without freeing it.
    waiting->MoveCloneData(fresh);
    waiting->onFinishedLoading();
    if (g_snd_device)
        g_snd_device->ReleaseWave(fresh);
    else
        delete fresh;
}
