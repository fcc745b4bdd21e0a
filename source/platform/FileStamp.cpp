/*
 * Converts file times to clamped 64-bit counts and uses them to tell whether a file is unchanged.
 * Taking a stamp records the clock and then the file's metadata. Two stamps match when identity,
 * size and both file times agree and the earlier one was taken outside the racy window.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

#include <limits>

namespace tvk::platform {

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;
constexpr int64_t kNsPerUnit = 100;
// In 100 ns units: 500,000 is 50 ms for fine stamps, 20,000,000 is 2 s for whole-second ones.
constexpr int64_t kFineRacyWindow = kUnitsPerSecond / 20;
constexpr int64_t kCoarseRacyWindow = 2 * kUnitsPerSecond;

}  // namespace

int64_t TimespecToFileTime(const struct timespec& t)
{
    constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();
    constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();
    // Whole seconds beyond these overflow once the fraction is added.
    if (int64_t(t.tv_sec) >= kLatest / kUnitsPerSecond) return kLatest;
    if (int64_t(t.tv_sec) <= kEarliest / kUnitsPerSecond) return kEarliest;
    return int64_t(t.tv_sec) * kUnitsPerSecond + int64_t(t.tv_nsec) / kNsPerUnit;
}

int64_t NowFileTime()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return TimespecToFileTime(now);
}

bool WithinRacyWindow(int64_t changed_time, int64_t observed_time)
{
    int64_t window = changed_time % kUnitsPerSecond == 0 ? kCoarseRacyWindow : kFineRacyWindow;
    // Compared without a difference that could overflow at the clamped ends.
    if (observed_time < std::numeric_limits<int64_t>::min() + window) return true;
    // With a fine stamp, a change at 10.30 s observed at 10.34 s is inside the 50 ms window;
    // observed at 10.35 s it is outside.
    return changed_time > observed_time - window;
}

bool FileStamp::SameVersion(const FileStamp& earlier, const FileStamp& now)
{
    // A default stamp has size -1, so as the earlier one it matches nothing.
    bool same = earlier.size >= 0 && earlier.device == now.device && earlier.inode == now.inode &&
                earlier.size == now.size && earlier.modified_time == now.modified_time &&
                earlier.changed_time == now.changed_time;
    return same && !WithinRacyWindow(earlier.changed_time, earlier.taken_time);
}

bool TakeFileStamp(const std::string& path, FileStamp& stamp)
{
    // The clock is read before the stat: read after it, a delay between the two could carry a
    // just-changed file out of the racy window.
    stamp.taken_time = NowFileTime();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modified_time = TimespecToFileTime(st.st_mtim);
    stamp.changed_time = TimespecToFileTime(st.st_ctim);
    return true;
}

}  // namespace tvk::platform
