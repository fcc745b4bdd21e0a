// PathResolver.h: maps the engine's file names onto the disk.
//
// Names in game data use '\' or '/' and any case, as on the original platform. The resolver splits
// a name at either separator, drops empty and "." components, lets ".." remove the component
// before it, and matches each component against the real directory entries without regard to
// case (ASCII letters; an entry of exactly the given case wins over other case variants).
//
// Names never leave their root: an absolute name (a leading separator or a drive prefix "X:" that
// the caller has not stripped) and a ".." that would climb above the root are refused.
//
// Two roots (platform/Roots.h):
//   - reads look in the user root first and then in the data root, so the files the game writes
//     itself (profiles, settings, saves, screenshots) are read back from where they were written,
//     and game data (archives and loose files) comes from the data root;
//   - everything that creates or modifies a file or a folder works in the user root only; the data
//     root is never written.
//
// Directory listings are cached. Each cached folder is watched for changes
// (platform/FolderWatcher.h) from before its listing is read, and every call first takes the
// changes told since the last one (one non-blocking read of the watcher's queue): a call sees every
// change made before it, however it was made, and a listing is read again only after a change was
// told for its folder. A folder that cannot be watched (no inotify, its limits reached) costs a
// stat() per name not found in it instead: its listing is read again when the folder has changed
// since it was read (or changed so recently that its time stamp cannot tell), and a name it still
// lists is trusted. Creations made through this layer invalidate the listings they affect at once.
// All functions are thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvk::platform {

enum class PathStatus {
    Found,    // the name exists; the output holds its absolute path on disk
    Missing,  // the name (or a folder on its way) does not exist
    Refused,  // the name is absolute, empty or climbs out of its root
};

enum class PathRoot { Data, User };

// Files whose name begins with this are temporary files of writes in progress (see FileIO); they
// are never listed or found.
inline constexpr std::string_view kTemporaryFilePrefix = ".tvk-tmp-";

struct DirectoryEntry {
    std::string name;  // as on disk
    bool is_directory;
    int64_t write_time;  // last modification, a file time (FileStamp.h; set by ListDirectory)
};

class PathResolver {
public:
    // Drops a drive prefix "X:" plus the character after it when the name is longer than three
    // characters and X (either case) is one of `letters`; otherwise one leading '\' or '/' of a
    // name of two or more characters. Returns the rest of the name (a pointer into it).
    static const char* StripDrivePrefix(const char* name, std::string_view letters);

    // Splits a relative name into its components; false when the name is refused.
    static bool Split(std::string_view name, std::vector<std::string>& components);

    // An existing file or folder below one root.
    static PathStatus ResolveIn(PathRoot root, std::string_view name, std::string& path);
    // An existing file or folder for reading: the user root, then the data root.
    static PathStatus ResolveForRead(std::string_view name, std::string& path);
    // Where to create or modify a file in the user root: the folders on the way must exist (they
    // are matched without case); an existing entry of the last component in another case is
    // reused, otherwise the name's own spelling is used.
    static PathStatus ResolveForWrite(std::string_view name, std::string& path);

    // Creates every missing folder of a name in the user root; false when the name is refused or
    // a folder cannot be made.
    static bool CreateDirectories(std::string_view name);

    // The entries of a folder, merged from both roots (user root first; an entry of the data root
    // whose name the user root already lists, without case, is left out). False when the folder
    // exists in neither root or the name is refused.
    static bool ListDirectory(std::string_view name, std::vector<DirectoryEntry>& entries);

    // Tells the cache that an entry of this folder (an absolute path on disk) was created, renamed
    // or removed.
    static void DirectoryChanged(const std::string& absoluteDirectory);
    // Tells the cache that a file of this name was created in this folder or renamed over an entry
    // of the same name; a listing that already holds it as a file stays as it is.
    static void FileWritten(const std::string& absoluteDirectory, std::string_view name);
    // Forgets every cached listing.
    static void Invalidate();
    // Whether folders are watched (on by default). Off, every cached folder is checked by its time
    // stamp as one that cannot be watched is; tests use it to try that check.
    static void WatchFolders(bool on);
};

}  // namespace tvk::platform
