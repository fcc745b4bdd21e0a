#include "files/pc/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "files/DataStreamer.h"
#include "platform/PathResolver.h"

using tvk::platform::PathResolver;
using tvk::platform::PathStatus;

std::atomic<DataStreamer*> FileIO::s_data_streamer{nullptr};

namespace {

constexpr uint32_t kCacheBlockSize = 32768;
constexpr uint32_t kBadPosition = 0xFFFFFFFFu;
constexpr const char* kCachedDriveLetters = "HJSTUV";
constexpr const char* kUncachedDriveLetters = "ST";

struct OpenRecord {
    int fd = -1;
    uint32_t position = 0;
    std::string path;       // the file's path on disk
    std::string temp_path;  // when set, the file being written, renamed over `path` at close
    bool write_failed = false;  // a failed write keeps the old file: the temporary is discarded
};

// The one read cache. Its block stays valid while the cache serves the same file.
struct ReadCache {
    std::mutex mutex;
    void* handle = INVALID_FILE_HANDLE;
    OpenRecord* record = nullptr;
    bool loaded = false;
    uint32_t block_start = 0;
    uint32_t block_length = 0;
    uint32_t file_length = 0;
    uint8_t buffer[kCacheBlockSize];
};

struct State {
    std::mutex table_mutex;
    std::vector<std::unique_ptr<OpenRecord>> table;  // handle value - 1 -> record; null = free
    ReadCache cache;
};

// Never destroyed: archives and files may still be closed by other objects' destructors at exit.
State& TheState()
{
    static State* state = new State;
    return *state;
}

OpenRecord* Find(void* handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (handle == INVALID_FILE_HANDLE || value == 0) return nullptr;
    std::lock_guard<std::mutex> lock(TheState().table_mutex);
    return value - 1 < TheState().table.size() ? TheState().table[value - 1].get() : nullptr;
}

void* Register(std::unique_ptr<OpenRecord> record)
{
    std::lock_guard<std::mutex> lock(TheState().table_mutex);
    size_t index = 0;
    while (index < TheState().table.size() && TheState().table[index]) ++index;
    if (index == TheState().table.size()) TheState().table.emplace_back();
    TheState().table[index] = std::move(record);
    return reinterpret_cast<void*>(uintptr_t(index + 1));
}

std::unique_ptr<OpenRecord> Unregister(void* handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (handle == INVALID_FILE_HANDLE || value == 0) return nullptr;
    std::lock_guard<std::mutex> lock(TheState().table_mutex);
    if (value - 1 >= TheState().table.size()) return nullptr;
    return std::move(TheState().table[value - 1]);
}

// pread until `count` bytes or the end of the file; -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, static_cast<uint8_t*>(buffer) + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

uint32_t FileLength(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return 0;
    return st.st_size > off_t(0xFFFFFFFFu) ? 0xFFFFFFFFu : uint32_t(st.st_size);
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Playing(DataStreamer* streamer) { return streamer && streamer->StreamActive() && !streamer->IsCapturing(); }
bool Capturing(DataStreamer* streamer) { return streamer && streamer->StreamActive() && streamer->IsCapturing(); }

// The new position for a seek, or kBadPosition when the method is unknown or the target lies
// before the start or beyond the 32-bit range.
uint32_t SeekTarget(uint32_t position, uint32_t length, int32_t distance, uint32_t method)
{
    int64_t base;
    switch (method) {
    case 0: base = 0; break;
    case 1: base = position; break;
    case 2: base = length; break;
    default: return kBadPosition;
    }
    int64_t target = base + distance;
    if (target < 0 || target >= int64_t(kBadPosition)) return kBadPosition;
    return uint32_t(target);
}

int OpenFlags(uint32_t access)
{
    switch (access) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    default: return O_RDWR;
    }
}

// Whether a name is one that CreateTemporaryBeside makes: the prefix, the target's name, '-' and
// the six characters mkostemp chose.
bool IsTemporaryName(std::string_view name)
{
    constexpr std::string_view kPrefix = tvk::platform::kTemporaryFilePrefix;
    constexpr size_t kEnding = 7;  // "-XXXXXX"
    if (!name.starts_with(kPrefix) || name.size() <= kPrefix.size() + kEnding) return false;
    std::string_view ending = name.substr(name.size() - kEnding);
    if (ending[0] != '-') return false;
    for (char c : ending.substr(1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Removes the temporary files in a folder (an absolute path) whose writes ended without a close:
// a temporary file is locked for as long as its write lives, in whichever process, and the lock
// goes with the process. True when none of ours is left (a missing folder has none).
bool RemoveStaleTemporariesIn(const std::string& folder)
{
    // Read without touching the folder's access time: the write that follows changes the folder,
    // so every sweep would otherwise dirty its inode once more for the file system's journal.
    // Only the folder's owner may ask that; anyone else reads it plainly.
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = ::open(folder.c_str(), kFolderFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(folder.c_str(), kFolderFlags);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const bool missing = errno == ENOENT;
        if (fd >= 0) ::close(fd);
        return missing;
    }
    bool clean = true;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            clean = clean && errno == ENOENT;
            continue;
        }
        // The name is removed only while it still names the file that was found unlocked.
        struct stat locked, named;
        bool removed = ::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == locked.st_dev && named.st_ino == locked.st_ino &&
                       ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0;
        ::close(fd);
        clean = clean && removed;
    }
    ::closedir(dir);
    return clean;
}

// A temporary file beside `path` (its name hidden from listings), locked until it is renamed or
// removed; -1 with errno on failure. The folder's stale temporary files go first.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath)
{
    size_t slash = path.rfind('/');
    RemoveStaleTemporariesIn(ParentOf(path));
    const std::string templ = path.substr(0, slash + 1) + std::string(tvk::platform::kTemporaryFilePrefix) +
                              path.substr(slash + 1) + "-XXXXXX";
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = templ;
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // Another process's cleaning may have taken the new file for a stale one before it was
        // locked: then it is gone, and another is made. A file system without locks keeps its
        // temporary files unlocked, and its cleaning removes none.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            tempPath = std::move(name);
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Copies the file `from` to `to` (which does not exist yet) through a temporary file renamed into
// place once it is complete, so that `to` never exists half-copied.
bool CopyWhole(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string tempPath;
    int out = CreateTemporaryBeside(to, tempPath);
    bool ok = out >= 0;
    std::vector<uint8_t> buffer(ok ? kCacheBlockSize : 0);
    for (uint64_t offset = 0; ok;) {
        ssize_t n = ReadAt(in, buffer.data(), buffer.size(), offset);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::pwrite(out, buffer.data() + done, size_t(n - done), off_t(offset + uint64_t(done)));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        offset += uint64_t(n);
    }
    ::close(in);
    if (out >= 0) {
        // The temporary file is renamed or removed while its lock is still held.
        ok = ok && ::fdatasync(out) == 0;
        ok = ok && ::rename(tempPath.c_str(), to.c_str()) == 0;
        if (!ok) ::unlink(tempPath.c_str());
        ::close(out);
    }
    return ok;
}

// Opens the resolved file; -1 with errno on failure.
int OpenResolved(const std::string& path, uint32_t creation, uint32_t access, std::string& tempPath)
{
    int flags = OpenFlags(access) | O_CLOEXEC;
    if (creation == 1) {
        // Create always: write a temporary file beside the target, renamed over it at close.
        int fd = CreateTemporaryBeside(path, tempPath);
        if (fd < 0) return -1;
        if (access != 2 && access != 1) {
            // Reading access only: still an empty new file, but opened read-only (and locked).
            // The writing descriptor's lock must go before the reading one can take it; a
            // cleaning that removed the file in between leaves it unnamed, and it is made again.
            int reading = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
            ::close(fd);
            if (reading < 0) return -1;
            while (::flock(reading, LOCK_EX) != 0 && errno == EINTR) {
            }
            struct stat st;
            if (::fstat(reading, &st) != 0 || st.st_nlink == 0) {
                ::close(reading);
                errno = ENOENT;
                return -1;
            }
            fd = reading;
        }
        return fd;
    }
    if (creation == 2) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// Opening always in the user root a name that only the data root holds would make an empty file
// that hides the data file from every later read: the user-root file starts as a copy of it.
// False when the copy cannot be made.
bool StartUserCopy(const char* relative, const std::string& userPath)
{
    struct stat st;
    if (::stat(userPath.c_str(), &st) == 0 || errno != ENOENT) return true;
    std::string dataPath;
    if (PathResolver::ResolveIn(tvk::platform::PathRoot::Data, relative, dataPath) != PathStatus::Found) return true;
    if (::stat(dataPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    const bool copied = CopyWhole(dataPath, userPath);
    PathResolver::DirectoryChanged(ParentOf(userPath));
    return copied;
}

}  // namespace

uint32_t FileIO::HandleToValue(void* handle)
{
    return handle == INVALID_FILE_HANDLE ? 0xFFFFFFFFu : uint32_t(reinterpret_cast<uintptr_t>(handle));
}

void* FileIO::ValueToHandle(uint32_t value)
{
    return value == 0xFFFFFFFFu ? INVALID_FILE_HANDLE : reinterpret_cast<void*>(uintptr_t(value));
}

void* FileIO::Open(const char* name, uint32_t creation, uint32_t access, const char* driveLetters, bool cached)
{
    if (!name || creation > 2 || access > 2) return INVALID_FILE_HANDLE;
    const char* relative = PathResolver::StripDrivePrefix(name, driveLetters);
    bool readOnly = creation == 0 && access == 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string path;
        PathStatus status = readOnly ? PathResolver::ResolveForRead(relative, path)
                            : creation == 0 ? PathResolver::ResolveIn(tvk::platform::PathRoot::User, relative, path)
                                            : PathResolver::ResolveForWrite(relative, path);
        if (status != PathStatus::Found) return INVALID_FILE_HANDLE;
        if (creation == 2 && !StartUserCopy(relative, path)) return INVALID_FILE_HANDLE;
        std::string tempPath;
        int fd = OpenResolved(path, creation, access, tempPath);
        if (fd < 0) {
            // A file removed behind the cached listing: look again once.
            if (errno != ENOENT) return INVALID_FILE_HANDLE;
            PathResolver::DirectoryChanged(ParentOf(path));
            continue;
        }
        // Creating always makes only the hidden temporary file until the close.
        if (creation == 2) PathResolver::DirectoryChanged(ParentOf(path));
        auto record = std::make_unique<OpenRecord>();
        record->fd = fd;
        record->path = std::move(path);
        record->temp_path = std::move(tempPath);
        void* handle = Register(std::move(record));
        if (cached && access == 0) ReinitBuffer(handle);
        return handle;
    }
    return INVALID_FILE_HANDLE;
}

bool FileIO::CreateDirectories(const char* name)
{
    return name && PathResolver::CreateDirectories(PathResolver::StripDrivePrefix(name, kCachedDriveLetters));
}

bool FileIO::RemoveStaleTemporaries(const char* folder)
{
    if (!folder) return false;
    std::string path;
    switch (PathResolver::ResolveIn(tvk::platform::PathRoot::User, PathResolver::StripDrivePrefix(folder, kCachedDriveLetters), path)) {
    case PathStatus::Found: return RemoveStaleTemporariesIn(path);
    case PathStatus::Missing: return true;
    case PathStatus::Refused: return false;
    }
    return false;
}

void FileIO::ReinitBuffer(void* handle)
{
    ReadCache& cache = TheState().cache;
    OpenRecord* record = Find(handle);
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.handle = handle;
    cache.record = record;
    cache.loaded = false;
    cache.file_length = record ? FileLength(record->fd) : 0;
}

void* FileIO::OpenFile(const char* name, uint32_t creation, uint32_t access)
{
    DataStreamer* streamer = s_data_streamer;
    if (Playing(streamer)) return ValueToHandle(streamer->OpenFile(0xFFFFFFFFu));
    void* handle = Open(name, creation, access, kCachedDriveLetters, true);
    if (Capturing(streamer)) streamer->OpenFile(HandleToValue(handle));
    return handle;
}

void* FileIO::OpenFileNoCache(const char* name, uint32_t creation, uint32_t access)
{
    return Open(name, creation, access, kUncachedDriveLetters, false);
}

bool FileIO::ReadDirect(void* handle, void* buffer, uint32_t count, uint32_t* bytesRead)
{
    uint32_t delivered = 0;
    bool ok = false;
    if (OpenRecord* record = Find(handle); record && (buffer || count == 0)) {
        ssize_t n = ReadAt(record->fd, buffer, count, record->position);
        ok = n >= 0;
        if (ok) {
            delivered = uint32_t(n);
            record->position += delivered;
        }
    }
    if (bytesRead) *bytesRead = delivered;
    return ok;
}

bool FileIO::ReadFile(void* handle, void* buffer, uint32_t count, uint32_t* bytesRead)
{
    ReadCache& cache = TheState().cache;
    DataStreamer* streamer = s_data_streamer;
    if (Playing(streamer)) {
        // A capture that ended or failed delivers fewer bytes than asked: report what came.
        uint32_t delivered = streamer->ReadData(buffer, count);
        if (bytesRead) *bytesRead = delivered;
        return delivered == count;
    }

    uint32_t delivered = 0;
    bool ok;
    std::unique_lock<std::mutex> lock(cache.mutex);
    if (cache.handle != handle || !cache.record || (!buffer && count)) {
        lock.unlock();
        ok = ReadDirect(handle, buffer, count, &delivered);
    } else {
        OpenRecord& record = *cache.record;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        ok = true;
        uint32_t wanted = count;
        if (uint64_t(record.position) + count > cache.file_length) {
            wanted = cache.file_length > record.position ? cache.file_length - record.position : 0;
            ok = false;
        }
        while (delivered < wanted) {
            uint32_t position = record.position;
            uint32_t blockStart = position - position % kCacheBlockSize;
            uint32_t missing = wanted - delivered;
            if (cache.loaded && cache.block_start == blockStart) {
                uint32_t offset = position - blockStart;
                if (offset >= cache.block_length) {  // the file is shorter than when it was opened
                    ok = false;
                    break;
                }
                uint32_t n = std::min(missing, cache.block_length - offset);
                std::memcpy(out + delivered, cache.buffer + offset, n);
                delivered += n;
                record.position += n;
            } else if (missing >= kCacheBlockSize) {
                // A request of a block or more goes straight into the caller's buffer; the cache
                // serves the small reads.
                uint32_t n = missing;
                ssize_t got = ReadAt(record.fd, out + delivered, n, position);
                if (got > 0) {
                    delivered += uint32_t(got);
                    record.position += uint32_t(got);
                }
                if (got != ssize_t(n)) {
                    ok = false;
                    break;
                }
            } else {
                uint32_t length = std::min<uint32_t>(kCacheBlockSize, cache.file_length - blockStart);
                ssize_t got = ReadAt(record.fd, cache.buffer, length, blockStart);
                if (got <= 0) {
                    cache.loaded = false;
                    ok = false;
                    break;
                }
                cache.loaded = true;
                cache.block_start = blockStart;
                cache.block_length = uint32_t(got);
            }
        }
    }
    if (lock.owns_lock()) lock.unlock();
    if (Capturing(streamer)) streamer->WriteData(buffer, delivered);
    if (bytesRead) *bytesRead = delivered;
    return ok;
}

bool FileIO::ReadFileNoCache(void* handle, void* buffer, uint32_t count, uint32_t* bytesRead)
{
    return ReadDirect(handle, buffer, count, bytesRead);
}

uint32_t FileIO::SeekDirect(void* handle, int32_t distance, uint32_t method)
{
    OpenRecord* record = Find(handle);
    if (!record) return kBadPosition;
    uint32_t target = SeekTarget(record->position, FileLength(record->fd), distance, method);
    if (target != kBadPosition) record->position = target;
    return target;
}

uint32_t FileIO::FileSeek(void* handle, int32_t distance, uint32_t method)
{
    ReadCache& cache = TheState().cache;
    DataStreamer* streamer = s_data_streamer;
    if (Playing(streamer)) return uint32_t(distance);
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.handle == handle && cache.record) {
            // Only the logical position moves; the loaded block stays valid for its part of the file.
            uint32_t target = SeekTarget(cache.record->position, cache.file_length, distance, method);
            if (target != kBadPosition) cache.record->position = target;
            return target;
        }
    }
    return SeekDirect(handle, distance, method);
}

uint32_t FileIO::FileSeekNoCache(void* handle, int32_t distance, uint32_t method)
{
    return SeekDirect(handle, distance, method);
}

uint32_t FileIO::GetFileSize(void* handle)
{
    DataStreamer* streamer = s_data_streamer;
    if (Playing(streamer)) return streamer->GetFileSize(0);
    OpenRecord* record = Find(handle);
    uint32_t size = record ? FileLength(record->fd) : 0xFFFFFFFFu;
    if (Capturing(streamer)) streamer->GetFileSize(size);
    return size;
}

bool FileIO::Close(void* handle, bool complete)
{
    ReadCache& cache = TheState().cache;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.handle == handle) {
            cache.handle = INVALID_FILE_HANDLE;
            cache.record = nullptr;
            cache.loaded = false;
        }
    }
    std::unique_ptr<OpenRecord> record = Unregister(handle);
    if (!record) return false;
    bool ok = complete && !record->write_failed;
    if (record->temp_path.empty()) return ::close(record->fd) == 0 && ok;
    // The temporary file is renamed or removed while it is still open, so that its lock keeps any
    // cleaning away from it until its name is gone. Once flushed, the data no longer depends on the
    // close.
    if (ok) ok = ::fdatasync(record->fd) == 0;
    if (ok) ok = ::rename(record->temp_path.c_str(), record->path.c_str()) == 0;
    if (!ok) ::unlink(record->temp_path.c_str());
    ::close(record->fd);
    const size_t slash = record->path.rfind('/');
    if (ok && slash != std::string::npos)
        PathResolver::FileWritten(record->path.substr(0, slash), std::string_view(record->path).substr(slash + 1));
    else
        PathResolver::DirectoryChanged(ParentOf(record->path));
    return ok;
}

bool FileIO::CloseFile(void* handle)
{
    if (Playing(s_data_streamer)) return true;
    return Close(handle, true);
}

void FileIO::AbandonFile(void* handle)
{
    if (!Playing(s_data_streamer)) Close(handle, false);
}

bool FileIO::CloseFileNoCache(void* handle)
{
    return CloseFile(handle);
}

bool FileIO::WriteFile(void* handle, const void* data, uint32_t count, uint32_t* bytesWritten)
{
    ReadCache& cache = TheState().cache;
    uint32_t written = 0;
    bool ok = false;
    if (OpenRecord* record = Find(handle); record && (data || count == 0)) {
        ok = true;
        while (written < count) {
            ssize_t n = ::pwrite(record->fd, static_cast<const uint8_t*>(data) + written, count - written,
                                 off_t(record->position) + written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                record->write_failed = true;
                break;
            }
            written += uint32_t(n);
        }
        record->position += written;
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.record && cache.record->path == record->path) {
            cache.loaded = false;
            cache.file_length = FileLength(cache.record->fd);
        }
    }
    if (bytesWritten) *bytesWritten = written;
    return ok;
}

bool FileIO::WriteEndOfFile(void* handle)
{
    ReadCache& cache = TheState().cache;
    OpenRecord* record = Find(handle);
    if (!record || ::ftruncate(record->fd, off_t(record->position)) != 0) return false;
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.record && cache.record->path == record->path) {
        cache.loaded = false;
        cache.file_length = FileLength(cache.record->fd);
    }
    return true;
}

void FileIO::ResetStatics()
{
    ReadCache& cache = TheState().cache;
    std::vector<void*> open;
    {
        std::lock_guard<std::mutex> lock(TheState().table_mutex);
        for (size_t i = 0; i < TheState().table.size(); ++i)
            if (TheState().table[i]) open.push_back(reinterpret_cast<void*>(uintptr_t(i + 1)));
    }
    for (void* handle : open) Close(handle, true);
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.handle = INVALID_FILE_HANDLE;
    cache.record = nullptr;
    cache.loaded = false;
    s_data_streamer = nullptr;
}
