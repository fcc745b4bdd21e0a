/*
 * Wraps one inotify descriptor that all watches share. Add opens it on first use and registers
 * folders, Drain reads the kernel's queue block by block and turns its records into Events, and
 * Reset closes the descriptor, which ends the watches with it. A failed open is remembered, so Add
 * returns -1 without trying again until Reset clears that.
 */
#include "platform/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvk::platform {
namespace {

constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// IN_MOVED_TO counts as gone as well as added, because a move can replace an entry of the same
// name.
constexpr uint32_t kEntryGone = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// IN_IGNORED: the watch ended (removed by us, or its folder deleted or unmounted).
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

FolderWatcher::~FolderWatcher() { Reset(); }

int FolderWatcher::Add(const std::string& folder)
{
    if (m_fd < 0 && !m_unavailable) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_unavailable = m_fd < 0;
    }
    if (m_fd < 0) return -1;
    return ::inotify_add_watch(m_fd, folder.c_str(), kWatchedChanges);
}

void FolderWatcher::Remove(int watch)
{
    if (m_fd >= 0 && watch >= 0) ::inotify_rm_watch(m_fd, watch);
}

void FolderWatcher::Drain(std::vector<Event>& events)
{
    if (m_fd < 0) return;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return;  // EAGAIN: nothing more queued
        size_t at = 0;
        while (at + sizeof(struct inotify_event) <= size_t(length)) {
            struct inotify_event header;
            std::memcpy(&header, buffer + at, sizeof header);
            const char* name = buffer + at + sizeof header;
            at += sizeof header + header.len;
            if (at > size_t(length)) break;
            Event event;
            if (header.mask & IN_Q_OVERFLOW) {
                // An overflow record belongs to no watch, so the default Event goes out with its
                // watch of -1.
                events.push_back(event);
                continue;
            }
            event.watch = header.wd;
            // The kernel pads the name with null bytes up to header.len, so strnlen finds its real
            // end. For the folder itself header.len is 0 and the name stays empty.
            event.name.assign(name, ::strnlen(name, header.len));
            event.entry_gone = (header.mask & kEntryGone) != 0;
            event.folder_gone = (header.mask & kFolderGone) != 0;
            event.entry_added = (header.mask & (IN_CREATE | IN_MOVED_TO)) != 0;
            event.is_directory = (header.mask & IN_ISDIR) != 0;
            events.push_back(std::move(event));
        }
    }
}

void FolderWatcher::Reset()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_unavailable = false;
}

}  // namespace tvk::platform
