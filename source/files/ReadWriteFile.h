// ReadWriteFile.h: the in-memory image of one saved-game or checkpoint file.
//
// A saved game is written into an image and stored in one piece, and read by filling an image
// with the whole file first; `SavedGame` lays out its chunks in the image. Every image is backed
// by one process-wide static buffer of 393,216 bytes (0x60000), so only one image can hold a
// buffer at a time: an image created while another holds it gets none, and every read and write
// on it fails. Deleting the image (or `DeallocateBuffer`) frees the buffer for the next one.
//
// Reads never pass the image's length and writes never pass its capacity; a request that does
// not fit copies what fits and says how much. The platform side (`ReadWriteFilePC`) moves the
// image to and from its storage through `WriteBuffer` / `ReadBuffer`; a plain image has no
// storage and refuses both.
//
// The image ends with a signature: the CRC-32 of every byte before it (`AppendSignature`,
// `CheckSignature`).
//
// The last image written under the name "checkpoint" is kept as an owned heap copy
// (`s_check_point_data`) until `ClearCheckPointData`; see ReadWriteFilePC.
//
// Main thread only, except that the save task may run `WriteBuffer` while nothing else touches
// the image.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/Types.h"

class ReadWriteFile {
public:
    // Image modes (the design's `unsigned long` mode).
    static constexpr uint32_t MODE_WRITE = 0;
    static constexpr uint32_t MODE_READ = 1;
    static constexpr uint32_t GLOBAL_BUFFER_SIZE = 0x60000;
    static constexpr uint32_t SIGNATURE_SIZE = 4;

    ReadWriteFile(const char* name, uint32_t mode);
    virtual ~ReadWriteFile();
    ReadWriteFile(const ReadWriteFile&) = delete;
    ReadWriteFile& operator=(const ReadWriteFile&) = delete;

    // Storage side: 0 on success, -1 on failure.
    virtual int WriteBuffer();
    virtual int ReadBuffer();
    // Position and length back to 0.
    virtual void Reset();
    // Three texts a platform stores with a save (its title and descriptions); nothing on the PC.
    virtual void SetAdditionalData(const char* title, const char* text, const char* extra);
    // Reads up to `size` bytes of the start of the named file without touching the image; true
    // when the read succeeded. `read` receives the byte count.
    virtual bool ReadHeader(const char* name, void* out, uint32_t size, uint32_t* read);
    // Writing mode only: appends the CRC-32 of the whole image as 4 more bytes.
    virtual bool AppendSignature();
    // True when the last 4 bytes are the CRC-32 of the bytes before them.
    virtual bool CheckSignature() const;
    // The size a platform's storage reports for the file; 0 on the PC.
    virtual uint32_t GetFileSize();
    // A platform's own data of the image, stored before the signature (SavedGame::Finalize) and
    // restored; nothing on the PC.
    virtual void StorePlatformSpecificData();
    virtual void RestorePlatformSpecificData();

    // Takes the global buffer when it is free; clamps the size to GLOBAL_BUFFER_SIZE and zeroes
    // it. The length becomes the capacity in reading mode and 0 in writing mode. False (and no
    // buffer) when another image holds the buffer.
    bool AllocateBuffer(uint32_t size);
    void DeallocateBuffer();

    // Sequential copies at the position: the number of bytes copied.
    uint32_t WriteData(const void* data, uint32_t n);
    uint32_t ReadData(void* out, uint32_t n);
    // Copies at a fixed offset without moving the position; -1 when the range does not fit (the
    // capacity for writes, the length for reads), else the count.
    int WriteNonSeqData(const void* data, uint32_t n, uint32_t at);
    int ReadNonSeqData(void* out, uint32_t n, uint32_t at) const;
    // Never beyond the length; false (position unchanged) when asked to.
    bool Seek(uint32_t at);
    bool Skip(uint32_t n);

    // Makes a copy of the given bytes the image; false when they do not fit or no buffer is free.
    bool setBuffer(const void* data, uint32_t size);
    const uint8_t* getBuffer(uint32_t& length) const
    {
        length = m_length;
        return m_buffer;
    }

    const char* GetName() const { return m_name.c_str(); }
    uint32_t GetMode() const { return m_mode; }
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool HasBuffer() const { return m_buffer != nullptr; }

    // True when the last 4 of `length` bytes are the CRC-32 of the bytes before them.
    static bool SignatureMatches(const uint8_t* bytes, uint32_t length);

    static uint8_t* GetGlobalBuffer() { return s_global_buffer; }
    static bool CheckPointAvailable() { return s_check_point_data && s_check_point_data_size > 0; }
    static void ClearCheckPointData();

protected:
    // The image's bytes for a storage side that fills them in place (capacity bytes).
    uint8_t* MutableBuffer()
    {
        MarkWritten(m_capacity);
        return m_buffer;
    }

    static uint8_t s_global_buffer[GLOBAL_BUFFER_SIZE];
    static std::atomic<bool> s_global_buffer_used;
    static std::unique_ptr<uint8_t[]> s_check_point_data;
    static uint32_t s_check_point_data_size;

private:
    // How far into the global buffer its holders may have written since it was last zeroed:
    // `AllocateBuffer` zeroes only that part of the capacity (the rest is still zero), so a small
    // saved game does not pay for clearing the whole buffer on every write.
    static uint32_t s_global_buffer_written;
    void MarkWritten(uint32_t end)
    {
        if (m_buffer && end > s_global_buffer_written) s_global_buffer_written = end;
    }

    std::string m_name;
    uint8_t* m_buffer = nullptr;  // the global buffer while this image holds it
    uint32_t m_capacity = 0;
    uint32_t m_position = 0;
    uint32_t m_length = 0;
    uint32_t m_mode;
};
