// FileLibrary.h: the mounted archives ("01.tvk" ...) merged into one tree of directories and
// members.
//
// Mounting reads an archive's directory (layout in FileLibraryFormat.h) and merges it into the
// tree: a later archive replaces a member of the same path unless it is mounted with flags bit 0,
// which keeps the earlier one. Members are found by path (either separator, any case, "." and ".."
// components folded) and read through handle keys; packed members are unpacked block by block with
// LZSSClass. Archive files are opened lazily through a cache of at most N open handles (16 by
// default), the least recently used one being closed when another is needed.
//
// Malformed archives never crash or read out of bounds: a directory whose counts, indices or
// member ranges do not fit the file is refused as a whole (6), and a read that meets a bad block
// (a size out of range, data beyond the end of the archive, code that does not unpack to exactly
// the block's length) fails with -1 without moving the position.
//
// The tree, the open member handles and the handle cache are guarded by one internal lock, so the
// library may be used from several threads; readers that need a consistent sequence of operations
// across calls still serialise through FileObject::Lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Types.h"

// A member of the tree.
struct FLMemFileStruct {
    std::string name;
    uint16_t flags = 0;  // bit 0 archive-first, bit 1 packed
    uint32_t offset = 0;
    uint32_t stored_size = 0;
    uint32_t unpacked_size = 0;
    int32_t archive = -1;  // index in the archive array
};

// A directory of the tree; the root has the empty name.
struct FLMemDirStruct {
    std::string name;
    uint16_t flags = 0;  // bit 0: the member array is sorted
    std::vector<FLMemFileStruct> files;
};

// The place of a directory search; created by the first FindNext_Directory call, owned by the
// caller, valid until the next mount or unmount.
struct FindDirectoryStruct {
    std::string name;     // the found directory's name below the parent
    int32_t directory = -1;
};

// The place of a member search, like FindDirectoryStruct.
struct FindFileStruct {
    std::string name;     // the found member's name
    int32_t directory = -1;
    int32_t member = -1;
};

class LZSSClass;

class FileLibrary {
public:
    static constexpr int kDefaultOpenArchives = 16;

    explicit FileLibrary(int maxOpenArchives);
    virtual ~FileLibrary();
    FileLibrary(const FileLibrary&) = delete;
    FileLibrary& operator=(const FileLibrary&) = delete;

    // Mounts an archive: 1 on success, 6 when it cannot be opened or read or its directory does
    // not fit the file, 7 when its directory version is not 0x2000. The name is recorded (and
    // reported by FileLibraryOpened) once the file opened, even when the mount then fails.
    int AddFileLibrary(const char* archiveName, uint32_t flags);
    bool FileLibraryOpened(const char* archiveName);
    // The name of the archive at `index`, or null.
    const char* GetFileLibraryName(int index);
    // Unmounts everything; open member handles become invalid.
    void InitFileLibraries();

    bool FileExists(const char* path, bool* archiveFirst);
    // Whether a directory of exactly this name exists (any case).
    bool DirectoryExists(const char* directory);

    // A handle key of the member, or 0xFFFFFFFF. `bufferSize` > 0 gives an unpacked member a read
    // buffer of that size (at most 65,535); packed members always get a 16 KB block buffer.
    uint32_t FileOpen(const char* path, int bufferSize);
    // A new FileIO handle on the member's archive, positioned at the member's first stored byte;
    // the member's stored size goes to `storedSize`. INVALID_FILE_HANDLE when it is missing.
    void* FileOpenWithUniqueHandle(const char* path, uint32_t* storedSize);
    // Bytes read, 0 at the end, 0xFFFFFFFF on failure (the position then stays).
    uint32_t FileRead(uint32_t key, void* buffer, uint32_t count);
    // origin 0 from the start, 1 from the position, 2 from the end (other values keep the
    // position); clamped to 0..size. The position, or 0xFFFFFFFF for a key that is not open.
    uint32_t FileSeek(uint32_t key, int32_t offset, int32_t origin);
    // The member's unpacked size, or 0xFFFFFFFF for a key that is not open.
    uint32_t FileSize(uint32_t key);
    void FileClose(uint32_t key);

    // The next immediate subdirectory of `parent` whose name matches `pattern`.
    bool FindNext_Directory(const char* parent, const char* pattern, std::unique_ptr<FindDirectoryStruct>& state);
    // The next member of `directory` whose name matches `pattern`.
    bool FindNext_File(const char* directory, const char* pattern, std::unique_ptr<FindFileStruct>& state);

    // Whether the whole name matches the pattern: '*' matches any run of characters (also none,
    // also separators), every other character itself in either case.
    static bool WildcardMatchedName(const char* pattern, const char* name);

    // XORs every byte with the archive mask (masking and unmasking are the same operation).
    static void ScrambleBuffer(void* data, size_t size);

    // Splits a member path into its directory (normalised, '\' separated) and file name. False
    // for a null or empty path, one that ends with a separator, or one longer than 259
    // characters.
    static bool CutPathAndFilename(const char* path, std::string& directory, std::string& name);

private:
    struct FLLibraryFileStruct {
        std::string name;
        void* handle;       // FileIO handle, INVALID_FILE_HANDLE when closed
        uint64_t size = 0;  // queried when the handle opened
    };
    struct FLFHandleStruct {
        int32_t archive = -1;  // -1 when free
        int32_t prev = -1;
        int32_t next = -1;
    };
    struct FLIntHandleStruct {
        uint32_t position = 0;
        uint32_t block_size = 0;  // 16,384 packed; the buffer size asked for; 0 = direct reads
        uint32_t held_block = 0xFFFFFFFFu;
        std::unique_ptr<uint8_t[]> block_buffer;
        uint32_t key = 0;
        FLMemFileStruct member;  // a copy: later mounts re-sort the tree
    };
    struct Mount;

    const FLMemDirStruct* FindDirectory(const std::string& name) const;
    const FLMemFileStruct* FindFile(const FLMemDirStruct& directory, const std::string& name) const;
    const FLMemFileStruct* FindMember(const char* path) const;
    void Optimize();
    void* GetFileLibraryHandle(int32_t archive, uint64_t* size);
    void MoveHandleToBeginning(int32_t slot);
    FLIntHandleStruct* GetIntHandlePtr(uint32_t key);
    void FreeFLData();
    bool LoadBlock(FLIntHandleStruct& record, void* archive, uint64_t archiveSize, uint32_t block, uint8_t* out,
                   std::unique_ptr<LZSSClass>& coder);
    // Unpacks block `block` of a packed member into `out` (room for 16,384 bytes).
    bool ReadPackedBlock(const FLMemFileStruct& member, void* archive, uint64_t archiveSize, uint32_t block,
                         uint8_t* out, std::unique_ptr<LZSSClass>& coder);

    std::mutex m_mutex;
    std::unordered_map<uint32_t, std::unique_ptr<FLIntHandleStruct>> m_handles;
    std::vector<FLFHandleStruct> m_slots;
    int32_t m_head = -1;  // most recently used slot
    int32_t m_tail = -1;  // least recently used slot
    uint32_t m_next_key = 0;
    int m_free_slots = 0;
    std::vector<FLLibraryFileStruct> m_archives;
    std::vector<FLMemDirStruct> m_directories;
    uint32_t m_flags = 0;  // bit 0: the directory array is sorted
};
