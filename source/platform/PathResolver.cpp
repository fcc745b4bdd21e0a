#include "platform/PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/FileStamp.h"
#include "platform/FolderWatcher.h"
#include "platform/Roots.h"

namespace tvk::platform {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = FoldCase(c);
    return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct Item {
    std::string folded;
    DirectoryEntry entry;
};

struct Listing {
    bool exists = false;
    int64_t mtime = 0;
    int64_t listed_at = 0;
    std::vector<Item> items;  // sorted by folded name, then by name
};

using ListingPtr = std::shared_ptr<const Listing>;

struct Folder {
    ListingPtr listing;
    // Its watch, or -1: a folder that cannot be watched is checked by its time stamp on a miss.
    int watch = -1;
    uint64_t changes = 0;         // changes told (watch events, DirectoryChanged)
    uint64_t listed_changes = 0;  // `changes` when the cached listing began to be read

    bool Stale() const { return !listing || changes != listed_changes; }
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, Folder> folders;  // absolute folder path -> its listing
    std::unordered_map<int, std::vector<std::string>> watched;  // watch -> the folder paths it serves
    FolderWatcher watcher;
    bool use_watches = true;
};

// Never destroyed: files may still be closed (and folders touched) by destructors at exit.
Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

ListingPtr ReadListing(const std::string& directory)
{
    auto listing = std::make_shared<Listing>();
    listing->listed_at = NowFileTime();
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return listing;
    listing->mtime = TimespecToFileTime(st.st_mtim);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return listing;
    listing->exists = true;
    while (const struct dirent* de = ::readdir(dir)) {
        std::string_view name(de->d_name);
        if (name == "." || name == ".." || name.starts_with(kTemporaryFilePrefix)) continue;
        // The entry's type comes with the listing on most file systems; links and unknown types
        // are asked with stat, not lstat: a link inside a root is followed like the entry it
        // names. Write times are read only when a folder's entries are listed for a search.
        bool is_directory = de->d_type == DT_DIR;
        if (de->d_type == DT_UNKNOWN || de->d_type == DT_LNK) {
            struct stat entry_stat;
            std::string full = directory + "/" + de->d_name;
            if (::stat(full.c_str(), &entry_stat) != 0) continue;
            is_directory = S_ISDIR(entry_stat.st_mode);
        }
        listing->items.push_back(Item{Folded(name), {std::string(name), is_directory, 0}});
    }
    ::closedir(dir);
    std::sort(listing->items.begin(), listing->items.end(), [](const Item& a, const Item& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.entry.name < b.entry.name;
    });
    return listing;
}

// The check of a folder that is not watched.
bool IsStale(const std::string& directory, const Listing& listing)
{
    struct stat st;
    bool exists = ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (exists != listing.exists) return true;
    if (!exists) return false;
    int64_t mtime = TimespecToFileTime(st.st_mtim);
    // A listing read less than a time-stamp tick after its folder changed may miss a later change
    // that leaves the folder's time stamp as it was; it is read again on a miss.
    return mtime != listing.mtime || WithinRacyWindow(mtime, listing.listed_at);
}

// The callers below hold the cache's mutex.

const DirectoryEntry* FindIn(const Listing& listing, std::string_view component)
{
    std::string folded = Folded(component);
    auto first = std::lower_bound(listing.items.begin(), listing.items.end(), folded,
                                  [](const Item& item, const std::string& key) { return item.folded < key; });
    const DirectoryEntry* found = nullptr;
    for (auto it = first; it != listing.items.end() && it->folded == folded; ++it) {
        if (it->entry.name == component) return &it->entry;
        if (!found) found = &it->entry;
    }
    return found;
}

void MarkChanged(Cache& cache, const std::string& directory)
{
    auto it = cache.folders.find(directory);
    if (it != cache.folders.end()) ++it->second.changes;
}

// A file of this name was created in the folder or put over another entry of the same name: only
// a listing that does not hold it yet as a file of exactly this name is out of date. A replacing
// write (a saved game, the settings) leaves its folder's listing as it was.
void MarkFileAdded(Cache& cache, const std::string& directory, std::string_view name)
{
    auto it = cache.folders.find(directory);
    if (it == cache.folders.end()) return;
    Folder& folder = it->second;
    if (!folder.Stale()) {
        const DirectoryEntry* entry = FindIn(*folder.listing, name);
        if (entry && entry->name == name && !entry->is_directory) return;
    }
    ++folder.changes;
}

// The watch no longer tells about the paths it served: they are read and watched again.
void DropWatch(Cache& cache, int watch)
{
    auto it = cache.watched.find(watch);
    if (it == cache.watched.end()) return;
    cache.watcher.Remove(watch);
    for (const std::string& directory : it->second) {
        auto folder = cache.folders.find(directory);
        if (folder == cache.folders.end()) continue;
        folder->second.watch = -1;
        ++folder->second.changes;
    }
    cache.watched.erase(it);
}

void DropAllWatches(Cache& cache)
{
    cache.watcher.Reset();
    cache.watched.clear();
    for (auto& [directory, folder] : cache.folders) {
        folder.watch = -1;
        ++folder.changes;
    }
}

// A folder that was removed, moved or replaced: its path and the paths below it name other
// folders (or none) now, which their watches, following the old folders, would not tell.
void ForgetFoldersAt(Cache& cache, const std::string& path)
{
    std::vector<int> watches;
    for (auto& [directory, folder] : cache.folders) {
        bool at_or_below = directory.starts_with(path) &&
                           (directory.size() == path.size() || directory[path.size()] == '/');
        if (!at_or_below) continue;
        ++folder.changes;
        if (folder.watch >= 0) watches.push_back(folder.watch);
    }
    for (int watch : watches) DropWatch(cache, watch);
}

// Marks the folders whose watches reported changes since the last call.
void TakeChanges(Cache& cache)
{
    std::vector<FolderWatcher::Event> events;
    cache.watcher.Drain(events);
    for (const FolderWatcher::Event& event : events) {
        if (event.watch < 0) {
            DropAllWatches(cache);
            return;
        }
        auto it = cache.watched.find(event.watch);
        if (it == cache.watched.end()) continue;  // a watch already dropped
        std::vector<std::string> directories = it->second;
        // A temporary file is never listed: its creation, rename and removal change no listing.
        const bool listed = !event.name.starts_with(kTemporaryFilePrefix) || event.is_directory;
        const bool file_added = event.entry_added && !event.is_directory && !event.folder_gone;
        for (const std::string& directory : directories) {
            if (!listed && !event.folder_gone) continue;
            if (file_added)
                MarkFileAdded(cache, directory, event.name);
            else
                MarkChanged(cache, directory);
            if (event.entry_gone) ForgetFoldersAt(cache, directory + '/' + event.name);
            if (event.folder_gone) ForgetFoldersAt(cache, directory);
        }
        if (event.folder_gone) DropWatch(cache, event.watch);
    }
}

void Watch(Cache& cache, const std::string& directory, Folder& folder)
{
    if (!cache.use_watches) return;
    int watch = cache.watcher.Add(directory);
    if (watch < 0) return;
    folder.watch = watch;
    std::vector<std::string>& directories = cache.watched[watch];
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
        directories.push_back(directory);
}

ListingPtr ReadAndStore(const std::string& directory)
{
    Cache& cache = TheCache();
    uint64_t begun;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        Folder& folder = cache.folders[directory];
        // Watched before it is read: a change made while it is read is told, not lost.
        if (folder.watch < 0) Watch(cache, directory, folder);
        begun = folder.changes;
    }
    ListingPtr fresh = ReadListing(directory);
    std::lock_guard<std::mutex> lock(cache.mutex);
    Folder& folder = cache.folders[directory];
    // A listing begun before another thread's later one does not replace it. Of two begun at the
    // same count of changes, the first stored stays while the folder is watched: a change told
    // since was weighed against it (a file it already holds marks nothing), so the other, which may
    // have been read before that change, must not take its place. A folder that is not watched is
    // judged by its time stamp, and the newest read serves it best.
    const bool newer = begun > folder.listed_changes || (begun == folder.listed_changes && folder.watch < 0);
    if (!folder.listing || newer) {
        folder.listing = fresh;
        folder.listed_changes = begun;
    }
    return fresh;
}

// Every public call takes the changes its folders' watches told before it starts, so it sees
// every change made before it began, however it was made.
void TakeToldChanges()
{
    std::lock_guard<std::mutex> lock(TheCache().mutex);
    TakeChanges(TheCache());
}

// The cached listing of a folder, up to date as of the last TakeToldChanges when it is watched.
// `recheck` (after a miss) compares the time stamp of a folder that is not watched.
// `current` tells whether the listing returned is known to be up to date.
ListingPtr GetListing(const std::string& directory, bool recheck, bool* current = nullptr)
{
    Cache& cache = TheCache();
    ListingPtr unwatched;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.folders.find(directory);
        if (it != cache.folders.end() && !it->second.Stale()) {
            bool is_watched = it->second.watch >= 0;
            if (current) *current = is_watched;
            if (!recheck || is_watched) return it->second.listing;
            unwatched = it->second.listing;
        }
    }
    if (unwatched && !IsStale(directory, *unwatched)) return unwatched;
    if (current) *current = true;
    return ReadAndStore(directory);
}

// Looks a component up in a folder; on a miss the listing of a folder that is not watched is read
// again if its time stamp says it may have changed.
bool Lookup(const std::string& directory, std::string_view component, DirectoryEntry& out)
{
    for (bool recheck : {false, true}) {
        bool current = false;
        ListingPtr listing = GetListing(directory, recheck, &current);
        if (const DirectoryEntry* entry = FindIn(*listing, component)) {
            out = *entry;
            return true;
        }
        if (current) break;
    }
    return false;
}

// Walks the components below `root`; the last one may be a file.
PathStatus Walk(const std::string& root, const std::vector<std::string>& components, std::string& path)
{
    std::string current = root;
    for (size_t i = 0; i < components.size(); ++i) {
        DirectoryEntry entry;
        if (!Lookup(current, components[i], entry)) return PathStatus::Missing;
        if (i + 1 < components.size() && !entry.is_directory) return PathStatus::Missing;
        current += '/';
        current += entry.name;
    }
    if (components.empty()) {
        struct stat st;
        if (::stat(current.c_str(), &st) != 0) return PathStatus::Missing;
    }
    path = std::move(current);
    return PathStatus::Found;
}

bool EnsureUserRoot(const std::string& root)
{
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec)) return true;
    std::filesystem::create_directories(root, ec);
    PathResolver::DirectoryChanged(std::filesystem::path(root).parent_path().string());
    return std::filesystem::is_directory(root, ec);
}

}  // namespace

const char* PathResolver::StripDrivePrefix(const char* name, std::string_view letters)
{
    if (!name) return name;
    size_t length = std::char_traits<char>::length(name);
    if (length > 3 && name[1] == ':') {
        char upper = (name[0] >= 'a' && name[0] <= 'z') ? char(name[0] - 'a' + 'A') : name[0];
        if (letters.find(upper) != std::string_view::npos) return name + 3;
    }
    if (length >= 2 && IsSeparator(name[0])) return name + 1;
    return name;
}

bool PathResolver::Split(std::string_view name, std::vector<std::string>& components)
{
    components.clear();
    if (!name.empty() && IsSeparator(name[0])) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (components.empty()) return false;
            components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

PathStatus PathResolver::ResolveIn(PathRoot root, std::string_view name, std::string& path)
{
    std::vector<std::string> components;
    if (!Split(name, components)) return PathStatus::Refused;
    TakeToldChanges();
    std::string base = root == PathRoot::Data ? DataRoot() : UserRoot();
    return Walk(base, components, path);
}

PathStatus PathResolver::ResolveForRead(std::string_view name, std::string& path)
{
    std::vector<std::string> components;
    if (!Split(name, components)) return PathStatus::Refused;
    TakeToldChanges();
    if (Walk(std::string(UserRoot()), components, path) == PathStatus::Found) return PathStatus::Found;
    return Walk(std::string(DataRoot()), components, path);
}

PathStatus PathResolver::ResolveForWrite(std::string_view name, std::string& path)
{
    std::vector<std::string> components;
    if (!Split(name, components) || components.empty()) return PathStatus::Refused;
    TakeToldChanges();
    std::string root = UserRoot();
    if (!EnsureUserRoot(root)) return PathStatus::Missing;
    std::string last = components.back();
    components.pop_back();
    std::string directory;
    PathStatus status = Walk(root, components, directory);
    if (status != PathStatus::Found) return status;
    DirectoryEntry entry;
    path = directory + '/' + (Lookup(directory, last, entry) ? entry.name : last);
    return PathStatus::Found;
}

bool PathResolver::CreateDirectories(std::string_view name)
{
    std::vector<std::string> components;
    if (!Split(name, components)) return false;
    TakeToldChanges();
    std::string current = UserRoot();
    if (!EnsureUserRoot(current)) return false;
    for (const std::string& component : components) {
        DirectoryEntry entry;
        if (Lookup(current, component, entry)) {
            if (!entry.is_directory) return false;
            current += '/' + entry.name;
            continue;
        }
        std::string created = current + '/' + component;
        if (::mkdir(created.c_str(), 0777) != 0 && errno != EEXIST) return false;
        DirectoryChanged(current);
        current = std::move(created);
    }
    return true;
}

bool PathResolver::ListDirectory(std::string_view name, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    std::vector<std::string> components;
    if (!Split(name, components)) return false;
    TakeToldChanges();
    bool any = false;
    std::unordered_set<std::string> listed;
    for (PathRoot root : {PathRoot::User, PathRoot::Data}) {
        std::string directory;
        if (Walk(root == PathRoot::Data ? DataRoot() : UserRoot(), components, directory) != PathStatus::Found)
            continue;
        ListingPtr listing = GetListing(directory, true);
        if (!listing->exists) continue;
        any = true;
        for (const Item& item : listing->items) {
            if (!listed.insert(item.folded).second) continue;
            DirectoryEntry entry = item.entry;
            struct stat st;
            if (::stat((directory + "/" + entry.name).c_str(), &st) == 0)
                entry.write_time = TimespecToFileTime(st.st_mtim);
            entries.push_back(std::move(entry));
        }
    }
    return any;
}

void PathResolver::DirectoryChanged(const std::string& absoluteDirectory)
{
    std::lock_guard<std::mutex> lock(TheCache().mutex);
    MarkChanged(TheCache(), absoluteDirectory);
}

void PathResolver::FileWritten(const std::string& absoluteDirectory, std::string_view name)
{
    std::lock_guard<std::mutex> lock(TheCache().mutex);
    MarkFileAdded(TheCache(), absoluteDirectory, name);
}

void PathResolver::Invalidate()
{
    std::lock_guard<std::mutex> lock(TheCache().mutex);
    TheCache().folders.clear();
    TheCache().watched.clear();
    TheCache().watcher.Reset();
}

void PathResolver::WatchFolders(bool on)
{
    std::lock_guard<std::mutex> lock(TheCache().mutex);
    TheCache().use_watches = on;
    DropAllWatches(TheCache());
}

}  // namespace tvk::platform
