// FolderWatcher.h: which watched folders changed, all told by one read of the kernel's queue.
//
// An inotify instance (non-blocking, closed on exec) opened on the first watch. A watch follows the
// folder it was added for (its inode), not its path: when the folder or a folder above it is
// removed or moved, the path names another folder or nothing, which the events say so the owner
// can watch the path again. Where inotify is missing or its limits are reached, Add fails and the
// owner has to find changes another way. Not thread-safe: its owner serialises the calls.
#pragma once

#include <string>
#include <vector>

namespace tvk::platform {

class FolderWatcher {
public:
    struct Event {
        int watch = -1;           // the watch it came through; -1: events were lost, any folder may have changed
        std::string name;         // the entry that changed; empty for the folder itself
        bool entry_gone = false;  // the entry was removed, moved away or replaced
        bool folder_gone = false;  // the folder was removed or moved, or its watch has ended
        bool entry_added = false;  // the entry was created or moved in (possibly over another)
        bool is_directory = false;  // the entry is a folder
    };

    FolderWatcher() = default;
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Starts watching a folder for entries created, removed, moved or changed in their attributes,
    // and for its own removal or move. The watch's id, or -1 when it cannot be watched. A folder
    // watched under two paths (links) has one id.
    int Add(const std::string& folder);
    void Remove(int watch);
    // Appends the events that arrived since the last call; never waits.
    void Drain(std::vector<Event>& events);
    // Ends every watch.
    void Reset();

private:
    int m_fd = -1;
    bool m_unavailable = false;  // inotify could not be opened: not asked again
};

}  // namespace tvk::platform
