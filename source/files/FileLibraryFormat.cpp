/*
 * Turns the stored form of an archive directory into checked in-memory tables, and writes the same
 * records back field by field. ReadDirectory drives the reading: it goes from the trailer to the
 * header, then through the two name blocks to the entries, each step bounded by what the earlier
 * ones established. The Load and Store pairs must keep the same field order, since that order is
 * the file layout. The name and entry blocks are read one after another from the handle's current
 * position, so their order matters too.
 */
#include "files/FileLibraryFormat.h"

#include <algorithm>
#include <cstring>

#include "files/pc/FileIO.h"
#include "files/FileLibrary.h"
#include "files/LZSSClass.h"

using tvk::ByteReader;
using tvk::ByteWriter;

bool FLHeaderStruct::Load(ByteReader& in)
{
    return in.u32(reserved) && in.u32(version) && in.u32(dir_names_size) && in.u32(dir_count) &&
           in.u32(file_names_size) && in.u32(file_count);
}

void FLHeaderStruct::Store(ByteWriter& out) const
{
    out.u32(reserved);
    out.u32(version);
    out.u32(dir_names_size);
    out.u32(dir_count);
    out.u32(file_names_size);
    out.u32(file_count);
}

bool FLHeaderFileStruct::Load(ByteReader& in)
{
    // The index is read as unsigned and reinterpreted, so a stored 0xFFFF becomes -1, the root
    // directory.
    uint16_t dir = 0;
    bool ok = in.u32(offset) && in.u32(stored_size) && in.u32(unpacked_size) && in.u16(dir) && in.u16(flags);
    directory = int16_t(dir);
    return ok;
}

void FLHeaderFileStruct::Store(ByteWriter& out) const
{
    out.u32(offset);
    out.u32(stored_size);
    out.u32(unpacked_size);
    out.u16(uint16_t(directory));
    out.u16(flags);
}

bool FLPackedBlockStruct::Load(ByteReader& in)
{
    return in.u32(offset) && in.u16(spare) && in.u16(packed_size);
}

void FLPackedBlockStruct::Store(ByteWriter& out) const
{
    out.u32(offset);
    out.u16(spare);
    out.u16(packed_size);
}

namespace tvk::archive {
namespace {

constexpr uint32_t kLargestSeek = 0x7FFFFFFF;

// Splits `count` zero-terminated names off the front of a block; false when the block holds fewer.
bool SplitNames(const std::vector<uint8_t>& block, uint32_t count, std::vector<std::string>& names)
{
    names.clear();
    // Also keeps a forged count from reserving more strings than the block has bytes.
    if (count > block.size()) return false;  // every name takes at least its terminator
    names.reserve(count);
    size_t position = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // With the bytes "a", 0, "bc", 0 and a count of 2, the names start at 0 and 2 and the
        // position ends at 5. Empty names are accepted, and bytes after the last counted name are
        // ignored.
        const void* end = position < block.size() ? std::memchr(block.data() + position, 0, block.size() - position)
                                                  : nullptr;
        if (!end) return false;
        size_t length = static_cast<const uint8_t*>(end) - (block.data() + position);
        names.emplace_back(reinterpret_cast<const char*>(block.data() + position), length);
        position += length + 1;
    }
    return true;
}

// Whether a member's data can give its unpacked size. A stored member's two sizes agree. A packed
// member's block table fits in the member, and its blocks follow the table in order inside the
// member, each with no more code than a block and enough to unpack to its bytes; so no member
// claims more bytes than its stored bytes can give, and no reader sizes a buffer from a forged
// length.
bool SizeFitsData(void* handle, const FLHeaderFileStruct& entry)
{
    if (!(entry.flags & kMemberPacked)) return entry.unpacked_size == entry.stored_size;
    // For 40,000 unpacked bytes this gives 3 blocks and a 24-byte table; the blocks unpack to
    // 16,384, 16,384 and 7,232 bytes.
    const uint32_t blocks = BlockCount(entry.unpacked_size);
    const uint64_t tableSize = uint64_t(blocks) * kBlockEntrySize;
    if (tableSize > entry.stored_size) return false;
    if (blocks == 0) return true;
    std::vector<uint8_t> table(static_cast<size_t>(tableSize));
    if (!SeekTo(handle, entry.offset) || !ReadExact(handle, table.data(), uint32_t(tableSize))) return false;
    ByteReader in(table.data(), table.size());
    uint64_t free = tableSize;  // where the next block's code may start
    for (uint32_t i = 0; i < blocks; ++i) {
        FLPackedBlockStruct block;
        if (!block.Load(in) || block.packed_size > kBlockSize) return false;
        const uint32_t length = std::min(kBlockSize, entry.unpacked_size - i * kBlockSize);
        // A raw block occupies the full 16,384 bytes even when it is the last one and fewer of
        // them are used.
        const uint32_t code = block.packed_size ? block.packed_size : kBlockSize;
        // Gaps between blocks are allowed; overlaps, and blocks that reach into the table, are
        // refused.
        if (block.offset < free || uint64_t(block.offset) + code > entry.stored_size) return false;
        if (block.packed_size && LZSSClass::DecodeBound(block.packed_size) < length) return false;
        free = uint64_t(block.offset) + code;
    }
    return true;
}

bool ReadMasked(void* handle, std::vector<uint8_t>& bytes, uint32_t size)
{
    bytes.resize(size);
    if (!ReadExact(handle, bytes.data(), size)) return false;
    FileLibrary::ScrambleBuffer(bytes.data(), size);
    return true;
}

}  // namespace

bool SeekTo(void* handle, uint32_t offset)
{
    // The seek offset is a signed 32-bit value, so a larger target takes two steps: 0x80000010 is
    // reached by 0x7FFFFFFF from the start, then 0x11 from there.
    if (offset <= kLargestSeek) return FileIO::FileSeek(handle, int32_t(offset), 0) == offset;
    return FileIO::FileSeek(handle, int32_t(kLargestSeek), 0) == kLargestSeek &&
           FileIO::FileSeek(handle, int32_t(offset - kLargestSeek), 1) == offset;
}

bool ReadExact(void* handle, void* buffer, uint32_t count)
{
    uint32_t read = 0;
    return FileIO::ReadFile(handle, buffer, count, &read) && read == count;
}

// On any result but kMountOk, `out` may be partly filled and must not be used.
int ReadDirectory(void* handle, Directory& out)
{
    uint64_t fileSize = FileIO::GetFileSize(handle);
    if (fileSize < kHeaderSize + kTrailerSize || FileIO::FileSeek(handle, -int32_t(kTrailerSize), 2) == kNone32)
        return kMountUnreadable;
    uint8_t trailer[kTrailerSize];
    if (!ReadExact(handle, trailer, kTrailerSize)) return kMountUnreadable;
    out.directory_offset = LoadLE32(trailer);
    uint64_t directoryEnd = fileSize - kTrailerSize;
    if (uint64_t(out.directory_offset) + kHeaderSize > directoryEnd || !SeekTo(handle, out.directory_offset))
        return kMountUnreadable;

    std::vector<uint8_t> bytes;
    if (!ReadMasked(handle, bytes, kHeaderSize)) return kMountUnreadable;
    ByteReader headerReader(bytes.data(), bytes.size());
    FLHeaderStruct& header = out.header;
    if (!header.Load(headerReader)) return kMountUnreadable;
    // Tested before the sizes are used, so another version is reported as such even if its tables
    // would not fit.
    if (header.version != kDirectoryVersion) return kMountBadVersion;

    // Summed in 64 bits: a file count of 0x10000001 times 16 would wrap to 16 in 32 bits and pass
    // the check. This bound precedes the buffer allocations below.
    uint64_t tables = uint64_t(header.dir_names_size) + header.file_names_size + uint64_t(header.file_count) * kEntrySize;
    if (out.directory_offset + kHeaderSize + tables > directoryEnd) return kMountUnreadable;

    if (!ReadMasked(handle, bytes, header.dir_names_size) || !SplitNames(bytes, header.dir_count, out.directories))
        return kMountUnreadable;
    if (!ReadMasked(handle, bytes, header.file_names_size) || !SplitNames(bytes, header.file_count, out.names))
        return kMountUnreadable;
    if (!ReadMasked(handle, bytes, header.file_count * kEntrySize)) return kMountUnreadable;

    ByteReader entries(bytes.data(), bytes.size());
    out.entries.assign(header.file_count, FLHeaderFileStruct{});
    for (FLHeaderFileStruct& entry : out.entries) {
        if (!entry.Load(entries)) return kMountUnreadable;
        bool indexOk = entry.directory == kRootDirectory ||
                       (entry.directory >= 0 && uint32_t(entry.directory) < header.dir_count);
        // SizeFitsData relies on this range check when it reads a block table at the entry's
        // offset.
        if (!indexOk || uint64_t(entry.offset) + entry.stored_size > out.directory_offset) return kMountUnreadable;
    }
    // A separate pass, because SizeFitsData moves the handle; by now the whole directory is in
    // memory.
    for (const FLHeaderFileStruct& entry : out.entries)
        if (!SizeFitsData(handle, entry)) return kMountUnreadable;
    return kMountOk;
}

}  // namespace tvk::archive
