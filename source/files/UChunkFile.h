// UChunkFile: the container format of the engine's binary data, read and written.
//
// A chunk file is a sequence of named chunks, each an ordered list of byte arrays. The file begins
// with the magic text "<Quendrel Chunk File>" and a version, holds every array of every chunk in the
// order written, and ends with a directory (names, chunk headers) and the directory's offset, so a
// reader reaches any chunk by name without scanning:
//
//   0      21 bytes   magic text, no terminator
//   21     u32        version 0x10001 (0x10000: older files, whose directory has no data CRC)
//   25     ...        the chunk data
//   D      u32 x 4    directory magic 0xCDD44DDC, name table size N, name count, data CRC
//   D+16   N bytes    the chunk names, zero-terminated, in name-index order
//          u32 x 2    headers block size, chunk count
//          ...        per chunk: name index, id, 3 zero bytes, variable-length flag (u8), offset of
//                     its first array, array count, 4 undefined bytes, then one shared length
//                     (flag 0) or one length per array (flag 1)
//   end-4  u32        D
//
// Reading validates the whole directory when the file is opened (sizes inside the file, name
// indices in range, every array inside the data area), so once a file is valid no lookup or read
// can leave the file; a file that fails any check does not open. Every read of a whole array takes
// the size of the destination and fails when the array's length differs from it, and every read
// fails when the file delivers fewer bytes than asked; arrays are never read past the room given.
//
// Level (".qew") and lighting (".lgt") files are read in place through their FileObject; every
// other chunk file is loaded whole into memory first. Names are matched without regard to the case
// of ASCII letters, after a cheap comparison of their byte sums (so names differing in case match
// only when their byte sums agree too).
//
// Writing keeps each chunk's arrays in memory until the chunk is closed, then writes them in one
// go; closing the file writes the directory. Destroying a file being written finishes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/MemoryFile.h"
#include "base/Types.h"

class FileObject;
class IFIOWrapper;
class StringListClass;

enum ChunkFileMode : int32_t {
    CFM_READ = 1,
    CFM_WRITE = 2,
};

enum ChunkOpenType : int32_t {
    COT_NAME_AND_ID = 1,  // OpenNextChunk: the next chunk of the same name and the same id
    COT_NAME = 2,         // OpenNextChunk: the next chunk of the same name, any id
    COT_ALL = 3,          // OpenNextChunk: the next chunk of the file
};

class UChunkFile {
public:
    // The magic text at the start of every chunk file (without terminator) and the versions.
    static constexpr char kMagicText[] = "<Quendrel Chunk File>";
    static constexpr uint32_t kMagicTextLength = sizeof(kMagicText) - 1;
    static constexpr uint32_t kVersion = 0x10001;
    static constexpr uint32_t kVersionWithoutCRC = 0x10000;
    static constexpr uint32_t kDataStart = kMagicTextLength + 4;
    static constexpr uint32_t kDirectoryMagic = 0xCDD44DDC;
    // Chunk ids match any id when given as this value.
    static constexpr uint32_t kAnyId = 0xFFFFFFFF;

    // Opens a file for reading (CFM_READ) or creates it for writing (any other mode).
    UChunkFile(const char* name, ChunkFileMode mode);
    // Reads a chunk file that is already in memory (the bytes are copied); `name` is only kept as
    // the file name.
    UChunkFile(const char* name, const void* data, uint32_t size);
    virtual ~UChunkFile();
    UChunkFile(const UChunkFile&) = delete;
    UChunkFile& operator=(const UChunkFile&) = delete;

    bool IsValid() const { return m_mode != 0; }
    const char* GetFilename() const { return m_fileName.c_str(); }
    // The file's size in bytes (known once reading started or writing ended).
    uint32_t GetTotalSize() const { return m_fileSize; }
    // Reading: the stored CRC-32 of all array bytes (0 for version 0x10000 files). Writing: the
    // CRC-32 of the arrays of the chunks closed so far.
    uint32_t GetDataCRC() const;
    int GetChunkCount() const;
    // Abandons the file: deletes the I/O and forgets the name, writing nothing more. A file being
    // written is discarded, and the file of that name (if any) stays as it was.
    void HardCloseFile();
    void Magic() {}

    // Reading: chunks. `id` kAnyId matches any id; a null name opens the first chunk of the file.
    bool OpenChunk(const char* name, uint32_t id, ChunkOpenType type);
    bool OpenNextChunk();
    // Reading: forgets the current chunk. Writing: finishes the chunk being written (false when
    // there is none or a write was short).
    bool CloseChunk();
    // The current chunk's name ("" when none) and id (kAnyId when none).
    const char* GetChunkName() const;
    uint32_t GetChunkID() const;
    bool ChunkExists(const char* name) const;
    int GetChunkTypeCount(const char* name, uint32_t id) const;
    int GetChunkTypeDataSize(const char* name, uint32_t id) const;
    int GetCurrentChunkDataSize() const;

    // Reading: arrays of the current chunk. Index -1 means the array at the cursor (sequential
    // reading, which moves the cursor on by one after a successful read).
    int GetArraysCountInChunk() const;
    int GetArrayLength(int index) const;
    // The per-array reads are inline: reading an array is then a few checks and one copy.
    int GetCurrentArrayLength() const { return int(FindArray(-1).length); }
    bool IsArraysFinished() const
    {
        const ChunkHeader* chunk = CurrentChunk();
        return !chunk || uint32_t(m_currentArray) >= chunk->arrayCount;
    }
    // Reads min(array length, maxBytes) bytes of one array; a negative maxBytes is refused.
    bool GetArray(int index, int maxBytes, void* buffer);
    // Reads one whole array into a destination of `bufferSize` bytes; false, with nothing read,
    // when the array's length is not exactly `bufferSize`.
    bool GetArray(int index, void* buffer, int bufferSize)
    {
        const ArrayPlace place = FindArray(index);
        if (!place.found || bufferSize < 0 || place.length != uint32_t(bufferSize)) return false;
        return ReadArray(place, index, buffer, place.length);
    }
    bool GetNextArray(void* buffer, int bufferSize) { return GetArray(-1, buffer, bufferSize); }
    // The next array's bytes where the file holds them, when it is held in memory and the array
    // has exactly `size` bytes: the cursor moves on as for a read, and the bytes stay valid while
    // the file is open. Null otherwise (a file read in place, another length), nothing moved: the
    // caller reads the array into its own room instead. Spares loaders that decode arrays a copy.
    const uint8_t* GetNextArrayInMemory(int size)
    {
        const ArrayPlace place = FindArray(-1);
        if (!m_memory.IsOpen() || !place.found || size < 0 || place.length != uint32_t(size)) return nullptr;
        // The directory was checked when the file opened: every array lies inside the record.
        ++m_currentArray;
        return m_memory.data + place.offset;
    }
    void SkipNextArray();
    // A new buffer (std::malloc; the caller frees it) holding the array; null when the index is out
    // of range, the length is not positive or the read fails. `length` receives the array's length
    // (0 when out of range). The cursor does not move.
    void* GetArrayAlloc(int index, int* length);
    // A new, always terminated string (new[]; the caller deletes it) holding the next array.
    bool GetNextString(char*& text);
    // Reads the next array into `buffer` when it fits with its terminator (an array that lacks one
    // gets one); returns the length of the string, or -1 (cursor unmoved) when it does not fit.
    int GetNextString(char* buffer, int size)
    {
        const ArrayPlace place = FindArray(-1);
        if (!place.found || !buffer || size <= 0 || place.length > uint32_t(size)) return -1;
        if (place.length > 0 && !ReadAt(place.offset, buffer, place.length)) return -1;
        // A stored string ends with its terminator; one that lacks it needs a byte of room more.
        uint32_t textLength = place.length;
        if (textLength > 0 && buffer[textLength - 1] == '\0') --textLength;
        else if (textLength == uint32_t(size)) return -1;
        buffer[textLength] = '\0';
        ++m_currentArray;
        return int(textLength);
    }
    // The next array's first byte as a bool (as written by WriteCondition).
    bool ReadCondition();

    // Writing.
    bool CreateChunk(const char* name, uint32_t id);
    // An array that cannot be stored (null data with a non-zero length, a negative length) fails
    // its chunk's close and the file's close, so a file missing it never takes the old one's place.
    void WriteArray(const void* data, int length);
    // The text with its terminator.
    void WriteString(const char* text);
    // One byte: 1 when the pointer is set, else 0.
    void WriteCondition(const void* pointer);
    // Writes the directory and the trailer and closes the file. A chunk still being written is
    // left out. False when the file was not being written, an array was refused, a write was short,
    // or the file could not take the place of the old one (which is then kept: after a refused
    // array or a short chunk write the new file is abandoned).
    bool CloseChunkFile();

private:
    struct ChunkName {
        const char* text;   // into m_directory
        int32_t searchId;   // the name's bytes summed as signed 8-bit values
    };
    struct ChunkHeader {
        uint32_t nameIndex;
        uint32_t id;
        bool variableLength;
        uint32_t firstArrayOffset;
        uint32_t arrayCount;
        uint32_t sharedLength;   // flag 0
        uint32_t offsetsIndex;   // flag 1: m_arrayOffsets[offsetsIndex + i] is array i's offset,
                                 // arrayCount + 1 entries (the last is the chunk's end)
    };
    // A chunk being written: its arrays wait in memory until the chunk is closed.
    struct PendingChunk {
        bool active = false;
        uint32_t nameIndex = 0;
        uint32_t id = 0;
        std::vector<uint32_t> lengths;
        std::vector<uint8_t> bytes;
    };
    struct WrittenHeader {
        uint32_t nameIndex;
        uint32_t id;
        uint32_t firstArrayOffset;
        std::vector<uint32_t> lengths;
    };

    void OpenForReading();
    void StartReading();
    void OpenForWriting();
    bool ReadDirectory();
    bool ParseDirectory(uint32_t version, uint32_t directoryOffset, std::vector<uint8_t>&& directory);
    int FindChunk(const char* name, uint32_t id, int from) const;
    bool Reading() const { return m_mode == CFM_READ; }
    bool Writing() const { return m_mode == CFM_WRITE && !m_closed; }
    // Where one array of the current chunk lies; index -1 is the array at the cursor.
    struct ArrayPlace {
        bool found = false;
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    const ChunkHeader* CurrentChunk() const
    {
        return (Reading() && m_currentChunk >= 0) ? &m_headers[size_t(m_currentChunk)] : nullptr;
    }
    ArrayPlace FindArray(int index) const
    {
        const ChunkHeader* chunk = CurrentChunk();
        if (!chunk) return {};
        if (index == -1) index = m_currentArray;
        if (index < 0 || uint32_t(index) >= chunk->arrayCount) return {};
        const uint32_t i = uint32_t(index);
        if (!chunk->variableLength) return {true, chunk->firstArrayOffset + chunk->sharedLength * i, chunk->sharedLength};
        const uint32_t* offsets = &m_arrayOffsets[chunk->offsetsIndex + i];
        return {true, offsets[0], offsets[1] - offsets[0]};
    }
    uint64_t ChunkDataSize(const ChunkHeader& chunk) const;
    // Reads `count` bytes of the array; a sequential read (index -1) moves the cursor on.
    bool ReadArray(const ArrayPlace& place, int index, void* buffer, uint32_t count)
    {
        if (count > 0 && (!buffer || !ReadAt(place.offset, buffer, count))) return false;
        if (index == -1) ++m_currentArray;
        return true;
    }
    bool ReadAt(uint32_t offset, void* buffer, uint32_t count)
    {
        // A file held in memory is read straight from its record.
        if (!m_memory.IsOpen()) return ReadAtFile(offset, buffer, count);
        if (count > uint32_t(INT32_MAX)) return false;
        m_memory.position = offset;
        return m_memory.Read(buffer, int(count)) == int(count);
    }
    // Reads of a file read in place go through a window of the file read ahead of them, so the
    // many small arrays of a level cost a copy each rather than a trip through the file layer.
    bool ReadAtFile(uint32_t offset, void* buffer, uint32_t count);
    // Reads at most `count` bytes at `offset` from the file: how many came, or -1.
    int64_t ReadDirect(uint32_t offset, void* buffer, uint32_t count);
    bool WriteAll(const void* data, size_t count);
    void FinishWriting();

    int32_t m_mode = 0;
    std::string m_fileName;

    std::vector<ChunkName> m_names;
    std::vector<ChunkHeader> m_headers;
    std::vector<uint32_t> m_arrayOffsets;
    std::vector<uint8_t> m_directory;   // the directory as read; the names point into it

    int32_t m_currentChunk = -1;
    int32_t m_currentArray = 0;
    ChunkOpenType m_openType = COT_NAME;
    uint32_t m_openId = kAnyId;

    uint64_t m_writeOffset = 0;
    uint32_t m_fileSize = 0;
    std::unique_ptr<IFIOWrapper> m_io;
    // Where the I/O position is known to be, to skip seeks during sequential reading.
    uint64_t m_ioPosition = kUnknownPosition;
    uint32_t m_dataCRC = 0;

    std::unique_ptr<StringListClass> m_nameList;
    PendingChunk m_pending;
    std::vector<WrittenHeader> m_written;
    bool m_closed = false;
    // An array was refused or a chunk's write was short: the file is incomplete.
    bool m_writeFailed = false;

    std::unique_ptr<FileObject> m_file;
    MemoryFile m_memory;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_window;   // the file's bytes from m_windowStart on
    uint32_t m_windowStart = 0;

    static constexpr uint64_t kUnknownPosition = ~uint64_t(0);
};
