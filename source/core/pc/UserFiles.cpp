#include "core/pc/UserFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "files/pc/FileIO.h"
#include "platform/PathResolver.h"

using tvk::platform::PathResolver;
using tvk::platform::PathRoot;
using tvk::platform::PathStatus;

namespace tvk {

namespace {

constexpr uint32_t kCreateAlways = 1;
constexpr uint32_t kOpenExisting = 0;
constexpr uint32_t kAccessRead = 0;
constexpr uint32_t kAccessWrite = 1;

std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The absolute path of an existing entry of the user root.
bool ResolveUser(const char* name, std::string& path)
{
    return name && PathResolver::ResolveIn(PathRoot::User, name, path) == PathStatus::Found;
}

// Removes an entry of the user root with `remove` (unlink or rmdir): 1 removed, 0 there was none,
// -1 it could not be removed (or the name is refused).
int RemoveUserEntry(const char* name, int (*remove)(const char*))
{
    std::string path;
    PathStatus status = name ? PathResolver::ResolveIn(PathRoot::User, name, path) : PathStatus::Refused;
    if (status == PathStatus::Missing) return 0;
    if (status != PathStatus::Found) return -1;
    int result = remove(path.c_str()) == 0 ? 1 : errno == ENOENT ? 0 : -1;
    PathResolver::DirectoryChanged(ParentOf(path));
    return result;
}

}  // namespace

bool ReadOpenFile(void* handle, std::vector<uint8_t>& bytes, uint32_t limit)
{
    bytes.clear();
    if (handle == INVALID_FILE_HANDLE) return false;
    uint32_t size = FileIO::GetFileSize(handle);
    bool ok = size != 0xFFFFFFFFu && size <= limit;
    if (ok) {
        bytes.resize(size);
        uint32_t read = 0;
        ok = size == 0 || (FileIO::ReadFile(handle, bytes.data(), size, &read) && read == size);
    }
    FileIO::CloseFile(handle);
    if (!ok) bytes.clear();
    return ok;
}

bool ReadUserFile(const char* name, std::vector<uint8_t>& bytes, uint32_t limit)
{
    bytes.clear();
    if (!name) return false;
    return ReadOpenFile(FileIO::OpenFile(name, kOpenExisting, kAccessRead), bytes, limit);
}

bool WriteOpenFile(void* handle, const void* data, uint32_t size)
{
    if (handle == INVALID_FILE_HANDLE) return false;
    uint32_t written = 0;
    bool ok = size == 0 || (data && FileIO::WriteFile(handle, data, size, &written) && written == size);
    // The close flushes and renames the new file over the old one; after a failed write it
    // discards the new file instead.
    return FileIO::CloseFile(handle) && ok;
}

bool WriteUserFile(const char* name, const void* data, uint32_t size)
{
    if (!name) return false;
    return WriteOpenFile(FileIO::OpenFile(name, kCreateAlways, kAccessWrite), data, size);
}

bool UserDirectoryExists(const char* name)
{
    std::string path;
    struct stat st;
    return ResolveUser(name, path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool UserEntryExists(const char* name)
{
    std::string path;
    return ResolveUser(name, path);
}

bool StampUserFile(const char* name, platform::FileStamp& stamp)
{
    std::string path;
    return name && PathResolver::ResolveForRead(name, path) == PathStatus::Found && platform::TakeFileStamp(path, stamp);
}

bool MakeUserDirectory(const char* name)
{
    return name && PathResolver::CreateDirectories(name) && UserDirectoryExists(name);
}

bool DeleteUserFile(const char* name) { return RemoveUserEntry(name, ::unlink) > 0; }

bool RemoveUserDirectory(const char* name) { return RemoveUserEntry(name, ::rmdir) > 0; }

bool DeleteUserFileIfPresent(const char* name) { return RemoveUserEntry(name, ::unlink) >= 0; }

bool RemoveUserDirectoryIfPresent(const char* name) { return RemoveUserEntry(name, ::rmdir) >= 0; }

std::string AsideName(const char* name, const char* suffix, int copy)
{
    std::string aside = std::string(name) + suffix;
    if (copy > 0) aside += "." + std::to_string(copy);
    return aside;
}

bool SetUserFileAside(const char* name, const char* suffix)
{
    std::string from;
    if (!ResolveUser(name, from) || !suffix) return false;
    for (int copy = 0; copy < kAsideCopies; ++copy) {
        const std::string aside = AsideName(name, suffix, copy);
        std::string to;
        if (PathResolver::ResolveForWrite(aside, to) != PathStatus::Found) return false;
        // An earlier copy, or whatever else has the name (a folder), stays: the next name is tried.
        if (UserEntryExists(aside.c_str())) continue;
        // No replacing even when an entry appears between the look and the rename; a file system
        // without that rename has only the look.
        int renamed = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL) renamed = ::rename(from.c_str(), to.c_str());
        if (renamed != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        PathResolver::DirectoryChanged(ParentOf(from));
        PathResolver::DirectoryChanged(ParentOf(to));
        return true;
    }
    return false;
}

bool DeleteUserFilesAside(const char* name, const char* suffix)
{
    if (!name || !suffix) return false;
    bool gone = true;
    for (int copy = 0; copy < kAsideCopies; ++copy)
        gone = DeleteUserFileIfPresent(AsideName(name, suffix, copy).c_str()) && gone;
    return gone;
}

}  // namespace tvk
