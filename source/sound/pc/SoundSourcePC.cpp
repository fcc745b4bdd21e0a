#include "sound/pc/SoundSourcePC.h"

#include <cstring>
#include <new>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/StreamManager.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "sound/ImaAdpcm.h"

namespace {

constexpr size_t kPathBuffer = 260;
constexpr size_t kExtensionLength = 4;
constexpr uint32_t kGuard = 0xDEADBEEF;

// The path with its last four characters replaced; false when it does not fit or is too short.
bool WithExtension(const char* path, const char* extension, char (&out)[kPathBuffer])
{
    const size_t length = std::strlen(path);
    if (length >= kPathBuffer || length < kExtensionLength) return false;
    std::memcpy(out, path, length + 1);
    std::memcpy(out + length - kExtensionLength, extension, kExtensionLength);
    return true;
}

void AnnounceToStreams(const char* path)
{
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path);
}

}  // namespace

int SoundSourcePC::StreamSound(const char* path)
{
    FileObject file(path, FOM_READ);
    if (!file.IsValid()) return LOAD_CANNOT_OPEN;
    const uint32_t size = file.GetFileSize();
    char* bytes = new (std::nothrow) char[size_t(size) + 1];
    if (!bytes) return LOAD_NO_MEMORY;
    file.Read(bytes, size);
    delete[] bytes;
    return LOAD_OK;
}

int SoundSourcePC::LoadFromFile(const char* path)
{
    if (!path || std::strlen(path) >= kPathBuffer) return LOAD_CANNOT_OPEN;
    if (g_is_creating_stream) {
        // Recording a resource stream for another platform: that platform's file goes into the
        // recording, the wave is kept as the file has it.
        static constexpr const char* kVariant[] = {nullptr, ".xma", nullptr, ".mp3", ".dsp"};
        char other[kPathBuffer];
        const uint32_t target = g_saving_platform;
        if (target == 2) {
            if (!WithExtension(path, ".psw", other)) return LOAD_CANNOT_OPEN;
            AnnounceToStreams(other);
            return LoadWaveData(other);
        }
        if (target < std::size(kVariant) && kVariant[target]) {
            if (WithExtension(path, kVariant[target], other)) {
                AnnounceToStreams(other);
                StreamSound(other);
            }
            char wave[kPathBuffer];
            if (!WithExtension(path, ".xbw", wave)) return LOAD_CANNOT_OPEN;
            return LoadWaveData(wave);
        }
        AnnounceToStreams(path);
        return LoadWaveData(path);
    }
    AnnounceToStreams(path);
    return LoadWaveData(path);
}

int SoundSourcePC::LoadFromMemory(const uint8_t* bytes, uint32_t size)
{
    if (const int result = ReadWave(bytes, size); result != LOAD_OK) return result;
    // Recording a stream for another platform keeps the file's data as it is.
    if (g_is_creating_stream) return LOAD_OK;
    // Data of any other coding (PCM, other ADPCM blocks) would play as noise.
    if (!tvk::adpcm::IsDecodable(m_file_coding)) {
        ReleaseBuffer();
        LOG("Loading wave: the data is not in the engine's ADPCM format");
        return LOAD_BAD_HEADER;
    }
    return ConvertToPCM() ? LOAD_OK : LOAD_NO_MEMORY;
}

bool SoundSourcePC::ConvertToPCM()
{
    const uint16_t channels = m_format.channels;
    const uint32_t rate = m_format.sample_rate;
    const uint64_t blocks = m_data_size / uint32_t(tvk::adpcm::BlockBytes(channels));
    const uint64_t pcm_size = blocks * uint64_t(tvk::adpcm::BlockPcmBytes(channels));
    if (pcm_size > 0x7FFFFFFFu - 4) return false;
    char* pcm = new (std::nothrow) char[size_t(pcm_size) + 4]();
    if (!pcm) return false;
    tvk::StoreLE32(reinterpret_cast<uint8_t*>(pcm + pcm_size), kGuard);
    // Blocks after a bad one stay silent (the buffer starts zeroed).
    tvk::adpcm::DecodeBlocks(reinterpret_cast<const uint8_t*>(m_data), size_t(blocks), channels,
                             reinterpret_cast<int16_t*>(pcm));
    m_format.bits_per_sample = 16;
    m_format.avg_bytes_per_sec = 2u * channels * rate;
    ReplaceData(pcm, uint32_t(pcm_size));
    return true;
}
