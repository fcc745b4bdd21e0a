#include "platform/FileStamp.h"

#include <sys/stat.h>

#include <limits>

namespace tvk::platform {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kFineRacyWindowNs = 50'000'000;
constexpr int64_t kCoarseRacyWindowNs = 2'000'000'000;

}  // namespace

int64_t TimespecToNs(const struct timespec& t)
{
    constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();
    constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();
    // Whole seconds beyond these overflow once the nanoseconds are added.
    if (int64_t(t.tv_sec) >= kLatest / kNsPerSecond) return kLatest;
    if (int64_t(t.tv_sec) <= kEarliest / kNsPerSecond) return kEarliest;
    return int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

int64_t NowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return TimespecToNs(now);
}

bool WithinRacyWindow(int64_t changed_ns, int64_t observed_ns)
{
    int64_t window = changed_ns % kNsPerSecond == 0 ? kCoarseRacyWindowNs : kFineRacyWindowNs;
    // Compared without a difference that could overflow at the clamped ends.
    if (observed_ns < std::numeric_limits<int64_t>::min() + window) return true;
    return changed_ns > observed_ns - window;
}

bool FileStamp::SameVersion(const FileStamp& earlier, const FileStamp& now)
{
    bool same = earlier.size >= 0 && earlier.device == now.device && earlier.inode == now.inode &&
                earlier.size == now.size && earlier.modified_ns == now.modified_ns &&
                earlier.changed_ns == now.changed_ns;
    return same && !WithinRacyWindow(earlier.changed_ns, earlier.taken_ns);
}

bool TakeFileStamp(const std::string& path, FileStamp& stamp)
{
    stamp.taken_ns = NowNs();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modified_ns = TimespecToNs(st.st_mtim);
    stamp.changed_ns = TimespecToNs(st.st_ctim);
    return true;
}

}  // namespace tvk::platform
