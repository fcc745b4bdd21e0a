// FileLibraryFormat.h: the constants of the archive layout, shared by the archive reader
// (FileLibrary), the archive writer (FileLibraryWriter) and the LZSS codec.
//
// An archive holds the member data, then the directory (a 24-byte header, the directory-name
// block, the file-name block and 16 bytes per entry, all masked), then the 4-byte offset of the
// directory (unmasked). All integers are little-endian. A packed member starts with a table of
// 8 bytes per 16 KB block {block offset relative to the member, 16-bit spare, 16-bit packed size
// (0 = the block is stored raw as 16,384 bytes)}, followed by the blocks.
#pragma once

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/Types.h"

namespace tvk::archive {

// The one byte every masked part of an archive is XORed with (directory and LZSS code).
inline constexpr uint8_t kMask = 0xB5;

inline constexpr uint32_t kDirectoryVersion = 0x2000;
inline constexpr uint32_t kHeaderSize = 24;
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kTrailerSize = 4;
inline constexpr uint32_t kBlockSize = 16384;
inline constexpr uint32_t kBlockEntrySize = 8;

// Member flags.
inline constexpr uint16_t kMemberArchiveFirst = 0x1;
inline constexpr uint16_t kMemberPacked = 0x2;

// The directory index of members of the root directory.
inline constexpr int16_t kRootDirectory = -1;

// Number of blocks of a packed member of `unpackedSize` bytes.
inline constexpr uint32_t BlockCount(uint32_t unpackedSize)
{
    return uint32_t((uint64_t(unpackedSize) + kBlockSize - 1) / kBlockSize);
}

}  // namespace tvk::archive

// The directory header (masked in the file).
struct FLHeaderStruct {
    uint32_t reserved = 0;
    uint32_t version = tvk::archive::kDirectoryVersion;
    uint32_t dir_names_size = 0;
    uint32_t dir_count = 0;
    uint32_t file_names_size = 0;
    uint32_t file_count = 0;

    bool Load(tvk::ByteReader& in);
    void Store(tvk::ByteWriter& out) const;
};

// One directory entry (masked in the file, as one block with the other entries).
struct FLHeaderFileStruct {
    uint32_t offset = 0;
    uint32_t stored_size = 0;
    uint32_t unpacked_size = 0;
    int16_t directory = tvk::archive::kRootDirectory;
    uint16_t flags = 0;

    bool Load(tvk::ByteReader& in);
    void Store(tvk::ByteWriter& out) const;
};

// One entry of a packed member's block table (not masked).
struct FLPackedBlockStruct {
    uint32_t offset = 0;       // relative to the member's offset
    uint16_t spare = 0;        // not interpreted by the reader; the writer stores the block's length
    uint16_t packed_size = 0;  // 0 = stored raw as 16,384 bytes

    bool Load(tvk::ByteReader& in);
    void Store(tvk::ByteWriter& out) const;
};

namespace tvk::archive {

// An archive's directory as stored: directory names by index, entries in file order.
struct Directory {
    FLHeaderStruct header;
    uint32_t directory_offset = 0;
    std::vector<std::string> directories;
    std::vector<std::string> names;  // member names, parallel to `entries`
    std::vector<FLHeaderFileStruct> entries;
};

// Mount results.
inline constexpr int kMountOk = 1;
inline constexpr int kMountUnreadable = 6;
inline constexpr int kMountBadVersion = 7;

// Reads and checks the directory of an archive from an open FileIO handle: the trailer, the
// header, both name blocks and the entries. Returns kMountOk, kMountBadVersion, or
// kMountUnreadable for a short read or a directory that does not fit the file: name counts beyond
// their blocks, a directory index that is neither -1 nor below the directory count, a member
// whose data does not lie before the directory, or a member whose data cannot give its unpacked
// size (a stored member whose two sizes differ; a packed member whose block table does not fit
// it, or whose blocks are out of order, outside it, or hold too little or too much code).
int ReadDirectory(void* handle, Directory& out);

// FileIO helpers of the archive code: an absolute seek over the whole 32-bit range, and a read
// that succeeds only when every byte arrived.
bool SeekTo(void* handle, uint32_t offset);
bool ReadExact(void* handle, void* buffer, uint32_t count);

}  // namespace tvk::archive
