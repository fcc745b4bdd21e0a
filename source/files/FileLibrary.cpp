/*
 * Merges the directories of mounted archives into one sorted tree of folders and members, and
 * serves searches and reads from it. AddFileLibrary fills the tree and sorts it with Optimize,
 * which the binary searches behind FindMember depend on. FileOpen turns a member into a numeric
 * key with its own position and block buffer; FileRead then borrows the archive's handle from a
 * small least-recently-used list of slots. Members of one archive share that handle and its file
 * position, so a read seeks before it reads, and m_mutex is held for the whole operation.
 */
#include "files/FileLibrary.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "files/pc/FileIO.h"
#include "files/FileLibraryFormat.h"
#include "files/LZSSClass.h"

using namespace tvk::archive;

namespace {

constexpr size_t kMaxPathLength = 259;  // the longest path that fits a 260-byte path buffer
constexpr uint32_t kMaxReadBuffer = 65535;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr uint32_t kFailed = 0xFFFFFFFFu;
constexpr uint32_t kKeepFirst = 0x1;  // mount flag: members already present keep their archive

// Changes ASCII letters only, whatever the locale. The mount indexes, the sort order and the
// searches rely on this same folding to agree on which names are equal.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The order of the C library's case-insensitive comparison: letters compared as lower case.
int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Comparing as unsigned keeps bytes above 127 after the ASCII ones, whether or not char is
        // signed.
        unsigned char ca = static_cast<unsigned char>(Fold(a[i]));
        unsigned char cb = static_cast<unsigned char>(Fold(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one name is the start of the other, the shorter sorts first: "data" comes before
    // "data\gui".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = Fold(c);
    return out;
}

// Directory names of searches: either separator, any case.
bool SamePathNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsSeparator(a[i]) && IsSeparator(b[i])) continue;
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// The length a reader of the member sees, which is the limit for FileRead and FileSeek; for a
// packed member that differs from the bytes it takes up in the archive.
uint32_t StreamSize(const FLMemFileStruct& member)
{
    return (member.flags & kMemberPacked) ? member.unpacked_size : member.stored_size;
}

}  // namespace

// Mount-time indexes of the tree: folded names to positions, so that merging a large archive
// needs no quadratic search.
struct FileLibrary::Mount {
    std::unordered_map<std::string, size_t> directories;
    std::unordered_map<size_t, std::unordered_map<std::string, size_t>> members;
};

FileLibrary::FileLibrary(int maxOpenArchives)
{
    // Zero, one and negative values select the default count, so a smaller explicit limit than two
    // is not possible.
    int slots = maxOpenArchives > 1 ? maxOpenArchives : kDefaultOpenArchives;
    m_slots.resize(size_t(slots));
    // Links the slots into a list by index, with -1 at both ends. Three slots give 0, 1, 2 with
    // head 0 and tail 2; the head is the most recently used.
    for (int i = 0; i < slots; ++i) {
        m_slots[size_t(i)].prev = i - 1;
        m_slots[size_t(i)].next = i + 1 < slots ? i + 1 : -1;
    }
    m_head = 0;
    m_tail = slots - 1;
    m_free_slots = slots;
}

FileLibrary::~FileLibrary()
{
    FreeFLData();
}

// XOR with the same mask undoes itself, so one pass scrambles and a second pass restores the
// bytes.
void FileLibrary::ScrambleBuffer(void* data, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) bytes[i] ^= kMask;
}

// Matches the whole name, not a part of it. For "*.def" and "a.b.def" the star first gives way at
// the first dot, fails on 'b' against 'd', then takes one character more at a time until the last
// ".def" fits.
bool FileLibrary::WildcardMatchedName(const char* pattern, const char* name)
{
    if (!pattern || !name) return false;
    // Greedy matching with one backtrack point: the last '*' seen is retried one character later.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && Fold(*pattern) == Fold(*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so what is left of the pattern may only be stars: "a*" matches "a", but
    // "a*b" does not.
    return *pattern == 0;
}

// Brings a path into the form the tree is searched by: "/data/gui/../fonts/./a.def" gives
// directory "data\fonts" and name "a.def". Null, a path that is too long, an empty one and one
// ending in a separator give false with both outputs empty.
bool FileLibrary::CutPathAndFilename(const char* path, std::string& directory, std::string& name)
{
    directory.clear();
    name.clear();
    if (!path) return false;
    size_t length = std::strlen(path);
    if (length > kMaxPathLength) return false;
    std::string text(IsSeparator(path[0]) ? path + 1 : path);
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.empty() || text.back() == '\\') return false;
    size_t last = text.rfind('\\');
    if (last == std::string::npos || last == 0) {
        name = text;
        return true;
    }
    name = text.substr(last + 1);
    std::vector<std::string_view> parts;
    // The parts are views into `text`, which must stay unchanged until the directory has been
    // joined below.
    std::string_view rest(text.data(), last);
    while (!rest.empty()) {
        size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so a path cannot climb above the
            // root.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) directory += '\\';
        directory += parts[i];
    }
    return true;
}

// Mounts an archive over those already present. Without kKeepFirst a member of the same path is
// redirected to the new archive; with it the earlier one stays and only new paths are added.
int FileLibrary::AddFileLibrary(const char* archiveName, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!archiveName) return kMountUnreadable;
    void* handle = FileIO::OpenFile(archiveName, 0, 0);
    if (handle == INVALID_FILE_HANDLE) return kMountUnreadable;
    // Members store this position to find their archive again. It stays valid because entries are
    // only appended, until FreeFLData clears the whole list.
    int32_t archive = int32_t(m_archives.size());
    m_archives.push_back({archiveName, INVALID_FILE_HANDLE});
    Directory directory;
    int result = ReadDirectory(handle, directory);
    // This handle serves the directory read only; later reads open the archive again through
    // GetFileLibraryHandle.
    FileIO::CloseFile(handle);
    if (result != kMountOk) return result;

    Mount mount;
    // The index is built anew for each mount, since the sort at the end of the previous one moved
    // the positions it would hold.
    for (size_t i = 0; i < m_directories.size(); ++i) mount.directories.emplace(Folded(m_directories[i].name), i);
    auto findOrAddDirectory = [&](const std::string& name) {
        // The size is taken before the push, so it is the position a new directory will have. If
        // the folded name is already known, emplace changes nothing and gives the old position.
        auto [it, added] = mount.directories.emplace(Folded(name), m_directories.size());
        if (added) {
            m_directories.push_back({name, 0, {}});
            m_flags &= ~1u;
        }
        return it->second;
    };
    auto addFile = [&](size_t dirIndex, size_t entryIndex) {
        FLMemDirStruct& dir = m_directories[dirIndex];
        auto [members, fresh] = mount.members.try_emplace(dirIndex);
        // A directory's members are indexed when this mount first adds to it, so untouched
        // directories cost nothing.
        if (fresh)
            for (size_t i = 0; i < dir.files.size(); ++i) members->second.emplace(Folded(dir.files[i].name), i);
        const FLHeaderFileStruct& entry = directory.entries[entryIndex];
        auto [it, added] = members->second.emplace(Folded(directory.names[entryIndex]), dir.files.size());
        // This also settles a name that occurs twice within one archive: the first occurrence wins
        // with the flag, the last without it.
        if (!added && (flags & kKeepFirst)) return;
        if (added) {
            dir.files.push_back({directory.names[entryIndex]});
            dir.flags &= ~1u;
        }
        // Only the location and flags are replaced. The name keeps the spelling of the archive
        // that first brought it in.
        FLMemFileStruct& file = dir.files[it->second];
        file.flags = entry.flags;
        file.offset = entry.offset;
        file.stored_size = entry.stored_size;
        file.unpacked_size = entry.unpacked_size;
        file.archive = archive;
    };

    // Groups the entries by directory number, shifted by one because -1 means the root: -1 goes to
    // bucket 0 and directory 2 to bucket 3.
    std::vector<std::vector<size_t>> byDirectory(directory.directories.size() + 1);
    for (size_t i = 0; i < directory.entries.size(); ++i)
        byDirectory[size_t(directory.entries[i].directory + 1)].push_back(i);
    // The root is added even when it has no members, under the empty name that CutPathAndFilename
    // gives for a path without a folder.
    size_t root = findOrAddDirectory(std::string());
    for (size_t entry : byDirectory[0]) addFile(root, entry);
    for (size_t d = 0; d < directory.directories.size(); ++d) {
        size_t target = findOrAddDirectory(directory.directories[d]);
        for (size_t entry : byDirectory[d + 1]) addFile(target, entry);
    }
    // Sorting has to wait until here, because the positions held in `mount` would point at other
    // entries after it.
    Optimize();
    return kMountOk;
}

// Must use the same order as FindDirectory and FindFile, or their binary searches would miss names
// that are present. It takes no lock; AddFileLibrary already holds it.
void FileLibrary::Optimize()
{
    auto byName = [](const auto& a, const auto& b) { return CompareNoCase(a.name, b.name) < 0; };
    m_directories.shrink_to_fit();
    std::sort(m_directories.begin(), m_directories.end(), byName);
    for (FLMemDirStruct& dir : m_directories) {
        dir.files.shrink_to_fit();
        std::sort(dir.files.begin(), dir.files.end(), byName);
        dir.flags |= 1u;
    }
    m_flags |= 1u;
}

// Compares with the name as it was given at mount time, in any case but with its separators
// unchanged, so another path to the same archive does not count.
bool FileLibrary::FileLibraryOpened(const char* archiveName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!archiveName) return false;
    return std::any_of(m_archives.begin(), m_archives.end(),
                       [&](const FLLibraryFileStruct& a) { return CompareNoCase(a.name, archiveName) == 0; });
}

// The pointer leads into m_archives and is good only until the next mount or InitFileLibraries.
// Null past the last index lets a caller count upwards until it ends.
const char* FileLibrary::GetFileLibraryName(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && size_t(index) < m_archives.size() ? m_archives[size_t(index)].name.c_str() : nullptr;
}

void FileLibrary::InitFileLibraries()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FreeFLData();
}

// Takes no lock, because InitFileLibraries calls it with the mutex held and a std::mutex cannot be
// locked twice by one thread.
void FileLibrary::FreeFLData()
{
    for (FLLibraryFileStruct& archive : m_archives)
        if (archive.handle != INVALID_FILE_HANDLE) FileIO::CloseFile(archive.handle);
    m_archives.clear();
    m_directories.clear();
    m_handles.clear();
    // Only the contents of the slots are reset. Their links stay as they are, since any order will
    // do while all of them are free.
    for (FLFHandleStruct& slot : m_slots) slot.archive = -1;
    m_free_slots = int(m_slots.size());
    // Numbering starts again at 0, so a key from before this point must not be used afterwards: a
    // later FileOpen may give the same number to another member.
    m_next_key = 0;
    m_flags = 0;
}

// The result points into m_directories, which a mount reorders, so it is used only while the lock
// is held. FindFile follows the same rule for members.
const FLMemDirStruct* FileLibrary::FindDirectory(const std::string& name) const
{
    auto it = std::lower_bound(m_directories.begin(), m_directories.end(), name,
                               [](const FLMemDirStruct& d, const std::string& key) { return CompareNoCase(d.name, key) < 0; });
    return it != m_directories.end() && CompareNoCase(it->name, name) == 0 ? &*it : nullptr;
}

const FLMemFileStruct* FileLibrary::FindFile(const FLMemDirStruct& directory, const std::string& name) const
{
    auto it = std::lower_bound(directory.files.begin(), directory.files.end(), name,
                               [](const FLMemFileStruct& f, const std::string& key) { return CompareNoCase(f.name, key) < 0; });
    return it != directory.files.end() && CompareNoCase(it->name, name) == 0 ? &*it : nullptr;
}

const FLMemFileStruct* FileLibrary::FindMember(const char* path) const
{
    std::string directory, name;
    if (!CutPathAndFilename(path, directory, name)) return nullptr;
    const FLMemDirStruct* dir = FindDirectory(directory);
    return dir ? FindFile(*dir, name) : nullptr;
}

bool FileLibrary::FileExists(const char* path, bool* archiveFirst)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const FLMemFileStruct* member = FindMember(path);
    // Written only when the member is found; the caller sets a starting value if it reads the flag
    // regardless.
    if (member && archiveFirst) *archiveFirst = (member->flags & kMemberArchiveFirst) != 0;
    return member != nullptr;
}

bool FileLibrary::DirectoryExists(const char* directory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The name is looked up as it stands, without the clean-up a file path gets, so it must
    // already use backslashes and have no leading or trailing one.
    return directory && FindDirectory(directory) != nullptr;
}

void FileLibrary::MoveHandleToBeginning(int32_t slot)
{
    // Besides saving work, this guarantees that the slot has a predecessor, which the next steps
    // index without a test.
    if (slot == m_head) return;
    FLFHandleStruct& s = m_slots[size_t(slot)];
    // Takes the slot out of the list, then puts it in front. With the order 0, 1, 2, moving 2 ends
    // slot 1's links, makes 1 the tail and gives 2, 0, 1.
    m_slots[size_t(s.prev)].next = s.next;
    if (s.next >= 0)
        m_slots[size_t(s.next)].prev = s.prev;
    else
        m_tail = s.prev;
    s.prev = -1;
    s.next = m_head;
    m_slots[size_t(m_head)].prev = slot;
    m_head = slot;
}

// Returns the shared open handle of an archive, opening it if needed, and marks it most recently
// used. The list keeps ownership, so callers must not close it, and they hold m_mutex while using
// it, since another call could evict it.
void* FileLibrary::GetFileLibraryHandle(int32_t archive, uint64_t* size)
{
    if (archive < 0 || size_t(archive) >= m_archives.size()) return INVALID_FILE_HANDLE;
    FLLibraryFileStruct& entry = m_archives[size_t(archive)];
    if (entry.handle != INVALID_FILE_HANDLE) {
        for (int32_t slot = m_head; slot >= 0; slot = m_slots[size_t(slot)].next) {
            if (m_slots[size_t(slot)].archive == archive) {
                MoveHandleToBeginning(slot);
                break;
            }
        }
        *size = entry.size;
        return entry.handle;
    }
    // Opened before a slot is chosen, so a failure here leaves the other archives' handles alone.
    void* handle = FileIO::OpenFile(entry.name.c_str(), 0, 0);
    if (handle == INVALID_FILE_HANDLE) return INVALID_FILE_HANDLE;
    entry.size = FileIO::GetFileSize(handle);
    int32_t slot = m_tail;
    if (m_free_slots > 0) {
        // Needs no end test: m_free_slots above zero means that a slot with archive -1 is in the
        // list.
        for (slot = m_head; m_slots[size_t(slot)].archive != -1;) slot = m_slots[size_t(slot)].next;
        --m_free_slots;
    } else {
        // Every slot is taken: the least recently used archive gives its handle up.
        FLLibraryFileStruct& evicted = m_archives[size_t(m_slots[size_t(slot)].archive)];
        FileIO::CloseFile(evicted.handle);
        evicted.handle = INVALID_FILE_HANDLE;
    }
    m_slots[size_t(slot)].archive = archive;
    MoveHandleToBeginning(slot);
    entry.handle = handle;
    *size = entry.size;
    return handle;
}

FileLibrary::FLIntHandleStruct* FileLibrary::GetIntHandlePtr(uint32_t key)
{
    auto it = m_handles.find(key);
    return it == m_handles.end() ? nullptr : it->second.get();
}

// Only creates the record; the archive itself is opened by the first FileRead. Each key has its
// own position, so one member can be open several times.
uint32_t FileLibrary::FileOpen(const char* path, int bufferSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const FLMemFileStruct* member = FindMember(path);
    if (!member) return kFailed;
    uint32_t key;
    do {
        // Skips the failure value and, once the counter has wrapped around, keys that are still
        // open.
        key = m_next_key++;
    } while (key == kFailed || m_handles.count(key));
    auto record = std::make_unique<FLIntHandleStruct>();
    record->key = key;
    // A copy, not a pointer, so a later mount that reorders or redirects members does not change
    // what an open key reads.
    record->member = *member;
    // A packed member can only be unpacked block by block, so it gets a block buffer whatever size
    // was asked for. A plain one uses the caller's size, at most 65535, or reads directly when
    // that is zero or less.
    if (member->flags & kMemberPacked)
        record->block_size = kBlockSize;
    else if (bufferSize > 0)
        record->block_size = std::min(uint32_t(bufferSize), kMaxReadBuffer);
    if (record->block_size) record->block_buffer = std::make_unique<uint8_t[]>(record->block_size);
    m_handles.emplace(key, std::move(record));
    return key;
}

// Hands out a separate handle that stands at the member's first stored byte. The caller owns it
// and closes it, and for a packed member sees the packed bytes, which is why the size given is the
// stored one.
void* FileLibrary::FileOpenWithUniqueHandle(const char* path, uint32_t* storedSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const FLMemFileStruct* member = FindMember(path);
    if (!member || member->archive < 0) return INVALID_FILE_HANDLE;
    if (storedSize) *storedSize = member->stored_size;
    void* handle = FileIO::OpenFile(m_archives[size_t(member->archive)].name.c_str(), 0, 0);
    if (handle == INVALID_FILE_HANDLE) return INVALID_FILE_HANDLE;
    FileIO::GetFileSize(handle);
    if (!SeekTo(handle, member->offset)) {
        FileIO::CloseFile(handle);
        return INVALID_FILE_HANDLE;
    }
    return handle;
}

// Unpacks one block of a member. The stored data starts with a table of one entry per block, whose
// offsets count from the member's start. The block must begin before the unpacked end, which
// FileRead ensures, because the length below is an unsigned subtraction.
bool FileLibrary::ReadPackedBlock(const FLMemFileStruct& member, void* archive, uint64_t archiveSize, uint32_t block,
                                  uint8_t* out, std::unique_ptr<LZSSClass>& coder)
{
    // The last block may be shorter: a member of two blocks and 100 bytes gives 100 for block 2.
    uint32_t length = std::min(kBlockSize, member.unpacked_size - block * kBlockSize);
    uint64_t tableEnd = uint64_t(block + 1) * kBlockEntrySize;
    uint8_t raw[kBlockEntrySize];
    if (tableEnd > member.stored_size || !SeekTo(archive, member.offset + block * kBlockEntrySize) ||
        !ReadExact(archive, raw, kBlockEntrySize))
        return false;
    tvk::ByteReader reader(raw, sizeof raw);
    FLPackedBlockStruct entry;
    entry.Load(reader);
    // Summed in 64 bits so that a large offset cannot wrap around and pass the test against the
    // archive's size.
    uint64_t start = uint64_t(member.offset) + entry.offset;
    // A packed size of 0 marks a block stored unpacked, which takes up a full kBlockSize in the
    // archive.
    uint32_t stored = entry.packed_size ? entry.packed_size : kBlockSize;
    if (entry.packed_size > kBlockSize || start + stored > archiveSize || !SeekTo(archive, uint32_t(start)))
        return false;
    if (entry.packed_size == 0) return ReadExact(archive, out, kBlockSize);
    uint8_t code[kBlockSize];
    if (!ReadExact(archive, code, entry.packed_size)) return false;
    if (!coder) coder = std::make_unique<LZSSClass>();
    // Output of any other length counts as a failed read, so a damaged block is not returned as a
    // short one.
    return coder->Decode(out, length, code, entry.packed_size) == length;
}

bool FileLibrary::LoadBlock(FLIntHandleStruct& record, void* archive, uint64_t archiveSize, uint32_t block,
                            uint8_t* out, std::unique_ptr<LZSSClass>& coder)
{
    const FLMemFileStruct& member = record.member;
    if (member.flags & kMemberPacked) return ReadPackedBlock(member, archive, archiveSize, block, out, coder);
    uint32_t start = block * record.block_size;
    uint32_t length = std::min(record.block_size, member.stored_size - start);
    return SeekTo(archive, member.offset + start) && ReadExact(archive, out, length);
}

// Reads in up to three steps: the rest of the current block, whole blocks straight into the
// caller's buffer, then the start of a last block through the held one. With 1000-byte blocks,
// 3000 bytes from position 1500 are 500 from block 1, blocks 2 and 3, and 500 from block 4. A
// failure leaves the position unchanged, though part of the buffer may have been written.
uint32_t FileLibrary::FileRead(uint32_t key, void* buffer, uint32_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FLIntHandleStruct* record = GetIntHandlePtr(key);
    if (!record) return kFailed;
    uint64_t archiveSize = 0;
    void* archive = GetFileLibraryHandle(record->member.archive, &archiveSize);
    if (archive == INVALID_FILE_HANDLE) return kFailed;
    const FLMemFileStruct& member = record->member;
    uint32_t size = StreamSize(member);
    uint32_t position = record->position;
    // Cuts the request at the member's end. Reading there gives 0, which is distinct from kFailed.
    uint32_t n = position < size ? std::min(count, size - position) : 0;
    if (n == 0) return 0;
    if (!buffer) return kFailed;
    uint8_t* out = static_cast<uint8_t*>(buffer);

    if (record->block_size == 0) {
        if (!SeekTo(archive, member.offset + position) || !ReadExact(archive, out, n)) return kFailed;
        record->position = position + n;
        return n;
    }

    // One coder serves every block this read unpacks.
    std::unique_ptr<LZSSClass> coder;
    const uint32_t blockSize = record->block_size;
    uint8_t* held = record->block_buffer.get();
    uint32_t block = position / blockSize;
    uint32_t offset = position % blockSize;
    uint32_t done = 0;
    // Loads the block only when the read starts inside it; one that starts at a block boundary is
    // left to the steps below, which can skip the extra copy.
    if (block != record->held_block && offset != 0) {
        // Cleared before loading, since a failed load may leave the buffer half overwritten and a
        // later read must not take it for the old block.
        record->held_block = kNoBlock;
        if (!LoadBlock(*record, archive, archiveSize, block, held, coder)) return kFailed;
        record->held_block = block;
    }
    // Also serves a block left over from an earlier read, so small sequential reads do not go back
    // to the archive each time.
    if (block == record->held_block) {
        uint32_t take = std::min(n, blockSize - offset);
        std::memcpy(out, held + offset, take);
        done = take;
        ++block;
    }
    uint32_t whole = (n - done) / blockSize;
    if (whole) {
        if (member.flags & kMemberPacked) {
            for (uint32_t i = 0; i < whole; ++i, ++block, done += blockSize)
                if (!ReadPackedBlock(member, archive, archiveSize, block, out + done, coder)) return kFailed;
        } else {
            // Plain blocks lie one after another, so a single seek and read covers them all.
            if (!SeekTo(archive, member.offset + block * blockSize) || !ReadExact(archive, out + done, whole * blockSize))
                return kFailed;
            block += whole;
            done += whole * blockSize;
        }
    }
    if (done < n) {
        record->held_block = kNoBlock;
        if (!LoadBlock(*record, archive, archiveSize, block, held, coder)) return kFailed;
        // The tail's block stays held, so the next read in sequence finds its start there.
        record->held_block = block;
        std::memcpy(out + done, held, n - done);
        done = n;
    }
    record->position = position + done;
    return done;
}

// Positions are kept from 0 to the member's size: in a member of 100 bytes, -30 from the end gives
// 70 and +10 gives 100. An unknown origin moves nothing and returns the current position.
uint32_t FileLibrary::FileSeek(uint32_t key, int32_t offset, int32_t origin)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FLIntHandleStruct* record = GetIntHandlePtr(key);
    if (!record) return kFailed;
    uint32_t size = StreamSize(record->member);
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    // Added in 64 bits, so a sum below zero or past 32 bits is clamped and does not wrap.
    case 1: target = int64_t(record->position) + offset; break;
    case 2: target = int64_t(size) + offset; break;
    default: return record->position;
    }
    record->position = uint32_t(std::clamp<int64_t>(target, 0, size));
    return record->position;
}

uint32_t FileLibrary::FileSize(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FLIntHandleStruct* record = GetIntHandlePtr(key);
    return record ? record->member.unpacked_size : kFailed;
}

void FileLibrary::FileClose(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Frees the record and its block buffer; an unknown key is ignored. The archive's handle stays
    // open in its slot for other readers.
    m_handles.erase(key);
}

bool FileLibrary::FindNext_Directory(const char* parent, const char* pattern,
                                     std::unique_ptr<FindDirectoryStruct>& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!parent || !pattern) return false;
    size_t start = 0;
    if (!state)
        state = std::make_unique<FindDirectoryStruct>();
    else if (state->directory >= 0)
        start = size_t(state->directory) + 1;
    std::string_view prefix(parent);
    for (size_t i = start; i < m_directories.size(); ++i) {
        std::string_view name = m_directories[i].name;
        // The length test comes first, so that the character after the prefix exists. That
        // character must be a separator: for parent "data" this rejects "database" but lets
        // "data\gui" through.
        if (name.size() <= prefix.size() || !SamePathNoCase(name.substr(0, prefix.size()), prefix) ||
            !IsSeparator(name[prefix.size()]))
            continue;
        std::string rest(name.substr(prefix.size() + 1));
        // Only direct children count, so "data\gui\icons" is passed over when "data" is listed.
        if (rest.find_first_of("\\/") != std::string::npos || !WildcardMatchedName(pattern, rest.c_str())) continue;
        state->directory = int32_t(i);
        state->name = std::move(rest);
        return true;
    }
    // Parks the search past the end, so further calls with this state find nothing.
    state->directory = int32_t(m_directories.size());
    return false;
}

bool FileLibrary::FindNext_File(const char* directory, const char* pattern, std::unique_ptr<FindFileStruct>& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!state) {
        state = std::make_unique<FindFileStruct>();
        if (directory) {
            std::string name(directory);
            std::replace(name.begin(), name.end(), '/', '\\');
            // The folder is looked up on the first call only; later calls continue from `state`
            // and ignore `directory`. An unknown folder leaves no valid position, and the test
            // below ends the search.
            if (const FLMemDirStruct* dir = FindDirectory(name)) state->directory = int32_t(dir - m_directories.data());
        }
    }
    if (!pattern || state->directory < 0 || size_t(state->directory) >= m_directories.size()) return false;
    const std::vector<FLMemFileStruct>& files = m_directories[size_t(state->directory)].files;
    // Continues after the last hit. The members are sorted, so names come out in case-insensitive
    // order.
    for (size_t j = size_t(state->member + 1); j < files.size(); ++j) {
        if (!WildcardMatchedName(pattern, files[j].name.c_str())) continue;
        state->member = int32_t(j);
        state->name = files[j].name;
        return true;
    }
    state->member = int32_t(files.size());
    return false;
}
