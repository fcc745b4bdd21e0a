// SoundSource.h: one wave in memory, its format and its sample data (`SoundSource`).
//
// Waves are resources: the sound device makes them (`SoundDevice::CreateWave`), the sound manager
// (files/SoundManager.h) names them, loads them and caches them under the CRC-32 of their
// normalised file name with the platform's extension (".xbw"), and the device deletes them once
// they are released and no sound object uses them (`SoundDevice::ReleaseWave`). `Sound` handles
// name a wave by that key; sound objects copy its data into their device buffers and count
// themselves as its instances. A wave plays only once its resource state is loaded.
//
// The file is a RIFF WAVE file: "RIFF" (or "PS2W"), a size, "WAVE", a "fmt " chunk (tag,
// channels, rate, bytes per second, block align, bits; a longer chunk is skipped to its end), an
// optional "fact" chunk, then "data". The reader checks every size it reads against the file: a
// chunk that would reach past the end, a format chunk shorter than 16 bytes, any other chunk
// before "data", or a format of other than 1 or 2 channels or of rate 0, fails the header (-4);
// a data chunk longer than the file fails the load as a short read (-6). The base class keeps the
// data as the file has it (the silent device's waves); `SoundSourcePC` decodes the ADPCM blocks
// to 16-bit PCM.
//
// Load results: 0; -2 the file does not open; -4 bad header; -5 no memory; -6 short data.
//
// Threads: an asynchronous load reads into a fresh wave on the resource loader's I/O thread
// (`DoLoadWaveDataAsync`) and moves its data into the waiting wave on the main thread
// (`DoFinalizeLoadWaveDataAsync`); everything else belongs to the main thread. The memory counter
// is atomic.
#pragma once

#include <atomic>

#include "files/Resource.h"
#include "base/Types.h"
#include "foundation/baseString.h"
#include "sound/ImaAdpcm.h"

class FileObject;
struct MemoryFile;
struct rmAsyncJob;

// The format of a wave.
struct WaveFormatHeader {
    uint32_t sample_rate = 8000;
    uint16_t channels = 0;
    uint16_t bits_per_sample = 8;
    uint32_t avg_bytes_per_sec = 0;
};

class SoundSource : public Resource {
public:
    // The header flag: a format chunk has been read.
    static constexpr uint32_t HEADER_FORMAT = 0x1;

    static constexpr int LOAD_OK = 0;
    static constexpr int LOAD_CANNOT_OPEN = -2;
    static constexpr int LOAD_BAD_HEADER = -4;
    static constexpr int LOAD_NO_MEMORY = -5;
    static constexpr int LOAD_READ_FAULT = -6;
    static constexpr int RELEASE_EMPTY = -3;
    static constexpr int COPY_NO_DATA = -7;

    SoundSource();
    ~SoundSource() override;

    // ---- Data
    // Allocates `size` bytes as the data (an earlier buffer is not freed: release it first); null
    // when the memory cannot be had. The data size is the caller's to set.
    virtual char* AllocateBuffer(int32_t size);
    // Frees the data; -3 when the data size was already 0, else 0.
    virtual int ReleaseBuffer();
    // Copies min(count, size - offset) bytes from `offset`; that number, 0 when offset is at or
    // past the end, -7 without data or format.
    virtual int CopyData(char* dst, uint32_t offset, uint32_t count);
    // Takes over the data, format and sizes of `from`, which must have been marked data-moved.
    virtual void MoveCloneData(SoundSource* from);
    // Reads the file whole, then `LoadFromMemory`.
    virtual int LoadFromFile(const char* path);
    // Loads the wave from a whole file's bytes (the same results as a file); the PC's waves are
    // decoded too.
    virtual int LoadFromMemory(const uint8_t* bytes, uint32_t size);
    // The length in seconds; 0 when the format cannot say.
    virtual float GetTimeSize();
    // Read the header up to the data chunk's size field (see the header comment); 0 or -4.
    virtual int LoadHeader(MemoryFile* file);
    virtual int LoadHeader(FileObject* file);
    virtual void ResourceLoaded(ResourceOwner*) {}

    uint32_t GetSize() const { return m_data_size; }
    char* GetBuffer() const { return m_data; }
    bool IsLoaded() const { return m_data != nullptr; }
    const WaveFormatHeader& GetFormat() const { return m_format; }
    // How the file says its data is coded (format tag, block align, bits, the ADPCM extension):
    // the PC decodes only the engine's layout.
    const tvk::adpcm::AdpcmSourceFormat& GetFileCoding() const { return m_file_coding; }
    uint32_t GetHeaderFlags() const { return m_header_flags; }

    // ---- Users
    void AddInstance() { ++m_instances; }
    // Never below 0.
    void RemoveInstance()
    {
        if (m_instances > 0) --m_instances;
    }
    int32_t GetInstances() const { return m_instances; }

    // ---- Name and cache
    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool getPermanent() const { return m_permanent; }
    void setFileName(const baseString& name);
    void setFileName(const char* name);
    const char* getFileName() const { return m_file_name.c_str(); }
    uint32_t getFileNameCrc() const { return m_file_name_crc; }

    // The data now belongs to another wave (the clone flag of the resource).
    bool IsDataMoved() const { return GetCloneFlag(); }
    void SetDataMoved() { SetCloneFlag(true); }

    // ---- Asynchronous loading (the sound manager's load jobs)
    static void DoLoadWaveDataAsync(rmAsyncJob* job);
    static void DoFinalizeLoadWaveDataAsync(rmAsyncJob* job);

    // Bytes of wave data allocated by all waves.
    static uint32_t GetAllocatedMem() { return s_allocated_mem.load(); }
    // For tests, with no wave alive.
    static void ResetAllocatedMem() { s_allocated_mem = 0; }

protected:
    // The steps shared by every loader: the file read whole, the header, the data copied.
    int LoadWaveData(const char* path);
    int ReadWave(const uint8_t* bytes, uint32_t size);
    // Replaces the data by a new buffer of `size` bytes whose ownership passes to the wave (and the
    // counter follows).
    void ReplaceData(char* data, uint32_t size);

    uint32_t m_header_flags = 0;
    uint32_t m_data_size = 0;
    char* m_data = nullptr;
    WaveFormatHeader m_format;
    tvk::adpcm::AdpcmSourceFormat m_file_coding;
    int32_t m_instances = 0;
    bool m_permanent = false;
    uint32_t m_file_name_crc = 0;
    baseString m_file_name;

    static std::atomic<uint32_t> s_allocated_mem;
};
