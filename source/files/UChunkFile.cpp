/*
 * Reads and writes a container file: a magic text and version, then the arrays of the chunks back
 * to back, then a directory of names and chunk headers, and last the directory's offset. Reading
 * checks the directory in full before the mode becomes CFM_READ; after that a chunk is made
 * current with OpenChunk or OpenNextChunk and its arrays are fetched by index or in sequence.
 * Writing collects one chunk in memory between CreateChunk and CloseChunk, appends it to the file,
 * and writes the directory in CloseChunkFile. Write errors are gathered in m_writeFailed, which
 * makes the close throw the new file away.
 */
#include "files/UChunkFile.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "files/FIOWrapper.h"
#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/StringListClass.h"

namespace {

using tvk::ByteReader;
using tvk::ByteWriter;

// Magic, name table size and name count, four bytes each; the data CRC that follows them is
// present only in versions after kVersionWithoutCRC.
constexpr uint32_t kDirectoryHeaderSizeWithoutCRC = 12;
// The fixed part of a chunk header. At least one length word follows it, so the smallest header
// takes 28 bytes.
constexpr uint32_t kChunkHeaderSize = 24;
constexpr uint32_t kTrailerSize = 4;
// The running CRC starts with all bits set and is complemented when it is stored or reported, so a
// file without array data has the CRC 0.
constexpr uint32_t kCRCStart = 0xFFFFFFFF;
// The largest single write handed to the I/O at once (its count is an int).
constexpr size_t kMaxIOCount = 1u << 30;
// The window a file read in place is read through: small arrays come from it.
constexpr uint32_t kReadWindow = 64 * 1024;

// A cheap first test for name lookups: the sum of the characters as signed bytes. Different names
// can share a sum ("ab" and "ba" both give 195), so FindChunk still compares the text.
int32_t SearchId(const char* name)
{
    int32_t sum = 0;
    for (const char* p = name; *p; ++p) sum += int8_t(*p);
    return sum;
}

// Level and lighting files are large and read in place; other chunk files are read whole.
bool IsReadInPlace(const char* name)
{
    // A shorter name has no room for the extension, and the pointer below would lie before its
    // start.
    size_t length = std::strlen(name);
    if (length < 4) return false;
    const char* extension = name + length - 4;
    return strcasecmp(extension, ".qew") == 0 || strcasecmp(extension, ".lgt") == 0;
}

// Feeds the data in steps of at most 1 GiB, because the count passed on is a signed 32-bit
// integer; 2.5 GiB go in as 1, 1 and 0.5.
uint32_t UpdateCRC(uint32_t crc, const uint8_t* data, size_t count)
{
    while (count > 0) {
        size_t step = count < kMaxIOCount ? count : kMaxIOCount;
        crc = CRC32Update(crc, data, int32_t(step));
        data += step;
        count -= step;
    }
    return crc;
}

// Whether a chunk's arrays need one length each (flag 1) instead of one shared length (flag 0).
bool HasVariableLengths(const std::vector<uint32_t>& lengths)
{
    // Lengths 8, 8, 8 can share one word, while 8, 4 need one each. With no arrays the loop never
    // runs, so front() is not called on an empty list.
    for (uint32_t length : lengths)
        if (length != lengths.front()) return true;
    return false;
}

}  // namespace

// A null name opens nothing and leaves the object in neither mode. Any mode other than CFM_READ
// opens for writing.
UChunkFile::UChunkFile(const char* name, ChunkFileMode mode) : m_fileName(name ? name : "")
{
    if (!name) return;
    if (mode == CFM_READ) OpenForReading();
    else OpenForWriting();
}

UChunkFile::UChunkFile(const char* name, const void* data, uint32_t size) : m_fileName(name ? name : "")
{
    // The image is copied, so the caller may free its block as soon as the constructor returns.
    // The name is only kept, not opened.
    if (data && size) m_buffer.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    m_memory = MemoryFile{m_buffer.data(), uint32_t(m_buffer.size()), 0};
    m_io = std::make_unique<FIOWrapper<MemoryFile>>(&m_memory);
    StartReading();
}

UChunkFile::~UChunkFile()
{
    // Finishes a file that the caller left open. The result is lost here, so a caller that must
    // know whether the file was stored calls CloseChunkFile itself. After HardCloseFile the mode
    // is 0 and nothing is written.
    if (m_mode == CFM_WRITE && !m_closed) FinishWriting();
}

void UChunkFile::FinishWriting()
{
    // The open chunk goes first: the directory lists only closed chunks and starts where their
    // data ends.
    if (m_pending.active) CloseChunk();
    CloseChunkFile();
}

void UChunkFile::OpenForReading()
{
    // In-place files keep m_file open for as long as arrays are read; the others are closed at
    // once and served from m_buffer through m_memory.
    if (IsReadInPlace(m_fileName.c_str())) {
        m_file = std::make_unique<FileObject>(m_fileName.c_str(), FOM_READ);
        m_io = std::make_unique<FIOWrapper<FileObject>>(m_file.get());
    } else {
        FileObject file(m_fileName.c_str(), FOM_READ);
        m_buffer = tvk::ReadWholeFile(file);
        file.Close();
        m_memory = MemoryFile{m_buffer.data(), uint32_t(m_buffer.size()), 0};
        m_io = std::make_unique<FIOWrapper<MemoryFile>>(&m_memory);
    }
    StartReading();
}

void UChunkFile::StartReading()
{
    // The mode is set only once the whole directory has been accepted, so a damaged file never
    // counts as open for reading.
    if (ReadDirectory()) {
        m_mode = CFM_READ;
        return;
    }
    // Nothing of a damaged directory stays visible.
    m_names.clear();
    m_headers.clear();
    m_arrayOffsets.clear();
    m_directory.clear();
    m_dataCRC = 0;
}

// Serves small reads from a window of the file and refills it when the request is not wholly
// inside. With a window of 65536 bytes from offset 1000, a read of 600 bytes at 66000 would end at
// 66600, past 66536, so the window is reloaded from 66000. Larger requests bypass it.
bool UChunkFile::ReadAtFile(uint32_t offset, void* buffer, uint32_t count)
{
    if (count == 0) return true;
    // The directory is read straight; the window serves the arrays.
    if (!Reading() || count > kReadWindow) return ReadDirect(offset, buffer, count) == int64_t(count);
    // Summed in 64 bits, so that an offset near the 32-bit limit cannot wrap and seem to lie
    // inside the window.
    const uint64_t windowEnd = uint64_t(m_windowStart) + m_window.size();
    if (offset < m_windowStart || uint64_t(offset) + count > windowEnd) {
        // As much of the file as the window holds from here, never past its end; a file that
        // has since become shorter still serves what it delivers.
        const uint32_t length = offset < m_fileSize ? std::min(kReadWindow, m_fileSize - offset) : 0;
        // At least `count` bytes are asked for, even when the known file size says fewer remain;
        // whether they exist is decided by what the read delivers.
        m_window.resize(std::max(length, count));
        const int64_t got = ReadDirect(offset, m_window.data(), uint32_t(m_window.size()));
        if (got < int64_t(count)) {
            // The old contents are already overwritten; an empty window makes the next request
            // load again.
            m_window.clear();
            return false;
        }
        // Trimmed to the bytes delivered, so that later requests cannot hit the unfilled tail.
        m_window.resize(size_t(got));
        m_windowStart = offset;
    }
    std::memcpy(buffer, m_window.data() + (offset - m_windowStart), count);
    return true;
}

// Returns the number of bytes read, which may be less than `count`, or -1 on failure. The seek is
// skipped when the file already stands at the offset, as in reads that follow one another; after
// an error or a short read the position counts as unknown.
int64_t UChunkFile::ReadDirect(uint32_t offset, void* buffer, uint32_t count)
{
    if (count > uint32_t(INT_MAX)) return -1;
    if (m_ioPosition != offset && m_io->Seek(int32_t(offset), FOPM_BEGIN) != offset) {
        m_ioPosition = kUnknownPosition;
        return -1;
    }
    const int got = m_io->Read(buffer, int(count));
    if (got < 0 || uint32_t(got) != count) {
        m_ioPosition = kUnknownPosition;
        return got < 0 ? -1 : got;
    }
    m_ioPosition = uint64_t(offset) + count;
    return got;
}

bool UChunkFile::ReadDirectory()
{
    if (!m_io->IsValid()) return false;
    m_fileSize = m_io->GetFileSize();
    // The 8 bytes are the block size and chunk count of an empty header block. The CRC word is
    // left out because older versions lack it. This check also keeps the trailer offset below from
    // wrapping.
    const uint32_t minimum = kDataStart + kDirectoryHeaderSizeWithoutCRC + 8 + kTrailerSize;
    if (m_fileSize < minimum) return false;

    uint8_t head[kDataStart];
    if (!ReadAt(0, head, kDataStart)) return false;
    if (std::memcmp(head, kMagicText, kMagicTextLength) != 0) return false;
    uint32_t version = tvk::LoadLE32(head + kMagicTextLength);

    uint8_t trailer[kTrailerSize];
    uint32_t trailerOffset = m_fileSize - kTrailerSize;
    if (!ReadAt(trailerOffset, trailer, kTrailerSize)) return false;
    uint32_t directoryOffset = tvk::LoadLE32(trailer);
    // The directory must begin after the file header and before the trailer, so its size is never
    // 0. In a file of 1000 bytes the trailer is at 996, and an offset of 900 gives 96 directory
    // bytes.
    if (directoryOffset < kDataStart || directoryOffset >= trailerOffset) return false;

    // The directory runs from its offset to the trailer; read it in one go.
    std::vector<uint8_t> directory(trailerOffset - directoryOffset);
    if (!ReadAt(directoryOffset, directory.data(), uint32_t(directory.size()))) return false;
    return ParseDirectory(version, directoryOffset, std::move(directory));
}

bool UChunkFile::ParseDirectory(uint32_t version, uint32_t directoryOffset, std::vector<uint8_t>&& directory)
{
    // Stored before parsing because the names are kept as pointers into this buffer; it must stay
    // unchanged as long as m_names is used. On false the members may be half filled, and
    // StartReading clears them.
    m_directory = std::move(directory);
    ByteReader in(m_directory.data(), m_directory.size());

    uint32_t magic = 0, nameTableSize = 0, nameCount = 0;
    in.u32(magic);
    in.u32(nameTableSize);
    in.u32(nameCount);
    m_dataCRC = 0;
    if (version > kVersionWithoutCRC) in.u32(m_dataCRC);
    if (!in.ok() || magic != kDirectoryMagic) return false;

    // Names: exactly `nameCount` zero-terminated names filling the table.
    if (nameCount > nameTableSize || nameTableSize > in.remaining()) return false;
    const char* table = reinterpret_cast<const char*>(in.view(nameTableSize));
    m_names.reserve(nameCount);
    uint32_t at = 0;
    for (uint32_t i = 0; i < nameCount; ++i) {
        const void* end = std::memchr(table + at, 0, nameTableSize - at);
        if (!end) return false;
        const char* text = table + at;
        m_names.push_back({text, SearchId(text)});
        // Steps past the terminator: a table "ab", 0, "c", 0 of 5 bytes moves `at` from 0 to 3 to
        // 5, which must equal the table size at the end.
        at = uint32_t(static_cast<const char*>(end) - table) + 1;
    }
    if (at != nameTableSize) return false;

    // Headers: exactly `chunkCount` headers filling their block, which ends at the trailer.
    uint32_t blockSize = 0, chunkCount = 0;
    in.u32(blockSize);
    in.u32(chunkCount);
    if (!in.ok() || blockSize != in.remaining()) return false;
    // Dividing rather than multiplying avoids overflow, and the limit keeps a false count from
    // reserving a huge list.
    if (chunkCount > blockSize / (kChunkHeaderSize + 4)) return false;
    m_headers.reserve(chunkCount);
    for (uint32_t i = 0; i < chunkCount; ++i) {
        ChunkHeader h{};
        uint8_t zero[3], flag = 0;
        uint32_t undefined = 0;
        in.u32(h.nameIndex);
        in.u32(h.id);
        in.bytes(zero, sizeof zero);
        in.u8(flag);
        in.u32(h.firstArrayOffset);
        in.u32(h.arrayCount);
        in.u32(undefined);
        // The array count is held to the int32 range because the callers index arrays with int.
        if (!in.ok() || h.nameIndex >= nameCount || flag > 1 || h.arrayCount > uint32_t(INT32_MAX)) return false;
        h.variableLength = flag == 1;
        uint64_t total = 0;
        if (!h.variableLength) {
            if (!in.u32(h.sharedLength)) return false;
            total = uint64_t(h.sharedLength) * h.arrayCount;
        } else {
            // Checked before the loop, so that a false count cannot grow m_arrayOffsets beyond
            // what the file holds.
            if (uint64_t(h.arrayCount) * 4 > in.remaining()) return false;
            h.offsetsIndex = uint32_t(m_arrayOffsets.size());
            // Turns lengths into start offsets plus one end offset: a first offset of 100 with
            // lengths 8 and 4 stores 100, 108, 112. The test before each push keeps the 64-bit sum
            // within 32 bits, and the extra entry gives the last array its end.
            uint64_t offset = h.firstArrayOffset;
            for (uint32_t a = 0; a < h.arrayCount; ++a) {
                uint32_t length = 0;
                in.u32(length);
                if (offset > directoryOffset) return false;
                m_arrayOffsets.push_back(uint32_t(offset));
                offset += length;
            }
            if (offset > directoryOffset) return false;
            m_arrayOffsets.push_back(uint32_t(offset));
            total = offset - h.firstArrayOffset;
        }
        // Every array lies in the data area, between the header and the directory.
        if (h.firstArrayOffset < kDataStart || h.firstArrayOffset + total > directoryOffset) return false;
        m_headers.push_back(h);
    }
    return in.ok() && in.remaining() == 0;
}

uint32_t UChunkFile::GetDataCRC() const
{
    // While writing, m_dataCRC is the running value and is complemented here; when reading, it is
    // already the stored, complemented one. Both modes therefore report comparable values.
    return m_mode == CFM_WRITE ? ~m_dataCRC : m_dataCRC;
}

int UChunkFile::GetChunkCount() const
{
    // While writing, a chunk counts only once CloseChunk has stored it.
    return int(m_mode == CFM_WRITE ? m_written.size() : m_headers.size());
}

void UChunkFile::HardCloseFile()
{
    // A file being written is thrown away: the file it was to replace stays whole.
    if (m_file) m_file->Abandon();
    // The wrapper holds a pointer to the file object, so it goes first. Mode 0 then also keeps the
    // destructor from writing a directory.
    m_io.reset();
    m_file.reset();
    m_fileName.clear();
    m_mode = 0;
    m_currentChunk = -1;
}

// ---------------------------------------------------------------------------------------------
// Reading

int UChunkFile::FindChunk(const char* name, uint32_t id, int from) const
{
    int32_t searchId = SearchId(name);
    for (size_t i = size_t(from); i < m_headers.size(); ++i) {
        const ChunkHeader& h = m_headers[i];
        const ChunkName& n = m_names[h.nameIndex];
        if (n.searchId == searchId && strcasecmp(n.text, name) == 0 && (id == kAnyId || h.id == id)) return int(i);
    }
    return -1;
}

// Makes the first matching chunk current and rewinds to its first array. The type and id are kept
// for OpenNextChunk. A null name takes the first chunk of the file whatever its id, and a failed
// open leaves no chunk current.
bool UChunkFile::OpenChunk(const char* name, uint32_t id, ChunkOpenType type)
{
    m_currentChunk = -1;
    m_currentArray = 0;
    m_openType = type;
    m_openId = id;
    if (!Reading()) return false;
    if (!name) m_currentChunk = m_headers.empty() ? -1 : 0;
    else m_currentChunk = FindChunk(name, id, 0);
    return m_currentChunk >= 0;
}

// Searches on from the current chunk, using that chunk's own name. When a search by name finds no
// more, the last match stays current with its arrays rewound; when COT_ALL runs out, no chunk is
// current.
bool UChunkFile::OpenNextChunk()
{
    m_currentArray = 0;
    if (!Reading() || m_currentChunk < 0) return false;
    const char* name = m_names[m_headers[size_t(m_currentChunk)].nameIndex].text;
    int next = -1;
    switch (m_openType) {
    case COT_NAME_AND_ID: next = FindChunk(name, m_openId, m_currentChunk + 1); break;
    case COT_NAME: next = FindChunk(name, kAnyId, m_currentChunk + 1); break;
    case COT_ALL: next = size_t(m_currentChunk) + 1 < m_headers.size() ? m_currentChunk + 1 : -1; break;
    default: return false;
    }
    if (next < 0 && m_openType != COT_ALL) return false;
    m_currentChunk = next;
    return next >= 0;
}

bool UChunkFile::CloseChunk()
{
    // When reading, closing only drops the current chunk; the rest of the method stores the
    // pending one.
    if (Reading()) {
        m_currentChunk = -1;
        return true;
    }
    if (!Writing() || !m_pending.active) return false;

    // The arrays go out in one write; the data CRC covers exactly the bytes that reach the file.
    const uint64_t total = m_pending.bytes.size();
    m_pending.active = false;
    // Offsets are 32-bit in the file: a chunk that would end beyond them cannot be stored.
    bool ok = m_writeOffset + total <= UINT32_MAX;
    if (ok) {
        ok = WriteAll(m_pending.bytes.data(), m_pending.bytes.size());
        m_dataCRC = UpdateCRC(m_dataCRC, m_pending.bytes.data(), m_pending.bytes.size());
        // Records the chunk's start before the offset moves on: a chunk of 48 bytes at 100 leaves
        // the next one starting at 148.
        m_written.push_back({m_pending.nameIndex, m_pending.id, uint32_t(m_writeOffset), std::move(m_pending.lengths)});
        m_writeOffset += total;
    }
    m_pending.lengths = {};
    m_pending.bytes.clear();
    // The failure is sticky: after one failed write or bad array each later chunk also reports
    // false, and CloseChunkFile gives up the file.
    if (m_writeFailed) ok = false;
    else m_writeFailed = !ok;
    return ok;
}

const char* UChunkFile::GetChunkName() const
{
    const ChunkHeader* chunk = CurrentChunk();
    return chunk ? m_names[chunk->nameIndex].text : "";
}

uint32_t UChunkFile::GetChunkID() const
{
    const ChunkHeader* chunk = CurrentChunk();
    return chunk ? chunk->id : kAnyId;
}

bool UChunkFile::ChunkExists(const char* name) const
{
    return Reading() && name && FindChunk(name, kAnyId, 0) >= 0;
}

// Counts without touching the current chunk or array, so it may be called in the middle of
// reading. kAnyId counts the name under every id.
int UChunkFile::GetChunkTypeCount(const char* name, uint32_t id) const
{
    if (!Reading() || !name) return 0;
    int count = 0;
    for (int i = FindChunk(name, id, 0); i >= 0; i = FindChunk(name, id, i + 1)) ++count;
    return count;
}

int UChunkFile::GetChunkTypeDataSize(const char* name, uint32_t id) const
{
    if (!Reading() || !name) return 0;
    uint64_t total = 0;
    for (int i = FindChunk(name, id, 0); i >= 0; i = FindChunk(name, id, i + 1))
        total += ChunkDataSize(m_headers[size_t(i)]);
    // The sum over several chunks can exceed an int and is capped at INT_MAX.
    return total > uint64_t(INT_MAX) ? INT_MAX : int(total);
}

int UChunkFile::GetCurrentChunkDataSize() const
{
    const ChunkHeader* chunk = CurrentChunk();
    return chunk ? int(ChunkDataSize(*chunk)) : 0;
}

uint64_t UChunkFile::ChunkDataSize(const ChunkHeader& chunk) const
{
    // Validated on open: the data lies inside the file, so it fits in 32 bits.
    if (!chunk.variableLength) return uint64_t(chunk.sharedLength) * chunk.arrayCount;
    // The entry after the last array is the end offset, so offsets 100, 108, 112 give 12 bytes.
    return m_arrayOffsets[chunk.offsetsIndex + chunk.arrayCount] - chunk.firstArrayOffset;
}

int UChunkFile::GetArraysCountInChunk() const
{
    const ChunkHeader* chunk = CurrentChunk();
    return chunk ? int(chunk->arrayCount) : 0;
}

int UChunkFile::GetArrayLength(int index) const
{
    // FindArray takes a negative index as the next array in sequence; here it is turned into an
    // empty place instead.
    const ArrayPlace place = index < 0 ? ArrayPlace{} : FindArray(index);
    return int(place.length);
}


// Copies at most `maxBytes` and still succeeds when the array is longer: 100 bytes read with a
// limit of 16 yield the first 16. A shorter array gives only its own length, so callers that need
// the exact size ask GetArrayLength.
bool UChunkFile::GetArray(int index, int maxBytes, void* buffer)
{
    const ArrayPlace place = FindArray(index);
    if (!place.found || maxBytes < 0) return false;
    return ReadArray(place, index, buffer, place.length < uint32_t(maxBytes) ? place.length : uint32_t(maxBytes));
}

void UChunkFile::SkipNextArray()
{
    if (FindArray(-1).found) ++m_currentArray;
}

// The caller releases the block with std::free. Null means an empty array, a bad index, no memory
// or a failed read; `length` is set before the read, so test the pointer and not the length. The
// position in the sequence is not advanced here.
void* UChunkFile::GetArrayAlloc(int index, int* length)
{
    const ArrayPlace place = index < 0 ? ArrayPlace{} : FindArray(index);
    if (length) *length = int(place.length);
    if (place.length == 0) return nullptr;
    void* buffer = std::malloc(place.length);
    if (buffer && !ReadAt(place.offset, buffer, place.length)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

// Reads the next array as text and adds a terminator of its own, whether or not one was stored:
// "abc" from WriteString is 4 bytes and gets a buffer of 5. The caller owns the text and releases
// it with delete[]; on failure it is null.
bool UChunkFile::GetNextString(char*& text)
{
    text = nullptr;
    const ArrayPlace place = FindArray(-1);
    if (!place.found || place.length == UINT32_MAX) return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(place.length) + 1]);
    if (!buffer || !ReadArray(place, -1, buffer.get(), place.length)) return false;
    buffer[place.length] = '\0';
    text = buffer.release();
    return true;
}

bool UChunkFile::ReadCondition()
{
    // A missing or unreadable array gives false, just like a stored 0.
    uint8_t value = 0;
    return GetArray(-1, 1, &value) && value != 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

void UChunkFile::OpenForWriting()
{
    m_file = std::make_unique<FileObject>(m_fileName.c_str(), FOM_WRITE);
    m_io = std::make_unique<FIOWrapper<FileObject>>(m_file.get());
    // Leaving early keeps the mode unset, so the write methods do nothing and no directory is
    // attempted.
    if (!m_io->IsValid()) return;
    uint8_t head[kDataStart];
    std::memcpy(head, kMagicText, kMagicTextLength);
    tvk::StoreLE32(head + kMagicTextLength, kVersion);
    if (!WriteAll(head, kDataStart)) return;
    m_writeOffset = kDataStart;
    m_dataCRC = kCRCStart;
    m_nameList = std::make_unique<StringListClass>(false, false);
    m_mode = CFM_WRITE;
}

bool UChunkFile::WriteAll(const void* data, size_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    bool ok = true;
    while (count > 0) {
        int step = int(count < kMaxIOCount ? count : kMaxIOCount);
        // A short write is reported, and the rest is still written.
        if (m_io->Write(bytes, step) != step) ok = false;
        bytes += step;
        count -= size_t(step);
    }
    return ok;
}

bool UChunkFile::CreateChunk(const char* name, uint32_t id)
{
    if (!Writing() || !name) return false;
    // A chunk still open is stored first. Its result is not returned here, but a failure stays in
    // m_writeFailed.
    if (m_pending.active) CloseChunk();
    m_pending.active = true;
    // The index is the name's place in the list, and CloseChunkFile writes the names in that same
    // order.
    m_pending.nameIndex = uint32_t(m_nameList->AddString(name));
    m_pending.id = id;
    return true;
}

void UChunkFile::WriteArray(const void* data, int length)
{
    if (!Writing() || !m_pending.active) return;
    // A bad argument fails the whole file, since dropping one array would shift all that follow it
    // in the chunk. Length 0 is valid and is stored as an empty array.
    if (length < 0 || (length > 0 && !data)) {
        m_writeFailed = true;
        return;
    }
    m_pending.lengths.push_back(uint32_t(length));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (length > 0) m_pending.bytes.insert(m_pending.bytes.end(), bytes, bytes + length);
}

void UChunkFile::WriteString(const char* text)
{
    // Null is stored like the empty string, as a single zero byte.
    if (!text) text = "";
    size_t length = std::strlen(text) + 1;
    if (length <= size_t(INT_MAX)) WriteArray(text, int(length));
}

void UChunkFile::WriteCondition(const void* pointer)
{
    // Only whether the pointer is null is stored, as one byte that ReadCondition turns back into a
    // bool.
    uint8_t value = pointer ? 1 : 0;
    WriteArray(&value, 1);
}

// Writes the directory and closes the file. The last chunk must have been closed before, because
// only the entries of m_written are listed.
bool UChunkFile::CloseChunkFile()
{
    if (!Writing()) return false;
    if (m_writeFailed) {
        // An incomplete file never takes the place of the old one.
        HardCloseFile();
        return false;
    }
    const uint32_t directoryOffset = uint32_t(m_writeOffset);
    const int nameCount = m_nameList->GetNumStrings();

    ByteWriter out;
    uint32_t tableSize = 0;
    // The table size stands before the names in the file, so it is summed first, terminators
    // included.
    for (int i = 0; i < nameCount; ++i) tableSize += uint32_t(std::strlen(m_nameList->GetString(i))) + 1;
    out.u32(kDirectoryMagic);
    out.u32(tableSize);
    out.u32(uint32_t(nameCount));
    out.u32(~m_dataCRC);
    for (int i = 0; i < nameCount; ++i) {
        const char* name = m_nameList->GetString(i);
        out.bytes(name, std::strlen(name) + 1);
    }

    // Must match the headers written below byte for byte, as the reader rejects any difference.
    // Lengths 8, 8, 8 take 24 + 4 = 28 bytes and lengths 8, 4 take 24 + 8 = 32, together 60. A
    // chunk without arrays still has one length word, 0.
    uint32_t blockSize = 0;
    for (const WrittenHeader& h : m_written)
        blockSize += kChunkHeaderSize + 4 * uint32_t(HasVariableLengths(h.lengths) ? h.lengths.size() : 1);
    out.u32(blockSize);
    out.u32(uint32_t(m_written.size()));
    for (const WrittenHeader& h : m_written) {
        const bool variable = HasVariableLengths(h.lengths);
        out.u32(h.nameIndex);
        out.u32(h.id);
        out.u8(0);
        out.u8(0);
        out.u8(0);
        out.u8(variable ? 1 : 0);
        out.u32(h.firstArrayOffset);
        out.u32(uint32_t(h.lengths.size()));
        out.u32(0);
        if (variable) {
            for (uint32_t length : h.lengths) out.u32(length);
        } else {
            out.u32(h.lengths.empty() ? 0 : h.lengths.front());
        }
    }
    // The last four bytes of the file, where ReadDirectory starts its search.
    out.u32(directoryOffset);

    // Set before the write, so that the destructor does not write a second directory even when
    // this one fails.
    m_closed = true;
    bool ok = uint64_t(directoryOffset) + out.size() <= UINT32_MAX && WriteAll(out.buffer().data(), out.size());
    m_fileSize = uint32_t(directoryOffset + out.size());
    // The close writes the file in place of the old one: its answer is the file's.
    return m_io->Close() && ok;
}
