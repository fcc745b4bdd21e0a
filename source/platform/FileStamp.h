// FileStamp.h: file times as the file layer carries them, and whether a file is still the one read.
//
// Times ("file times") are 100-nanosecond units since 1970 in a signed 64-bit count, the unit of
// the file dates that listings hand on, which reaches some 29,000 years either side of 1970: a
// file dated in the year 2400 keeps its date. A time stamp beyond that range is clamped to its
// nearest end, never wrapped.
//
// A FileStamp names one version of a file: its identity (device and inode), size and the times of
// its last write and last change. A file replaced or written since a stamp was taken has another
// stamp, with one exception that time stamps cannot show: a change within the same tick of the
// file system's clock. A stamp taken that shortly after the file's last change is therefore never
// trusted to describe it (the same rule that the cached folder listings follow).
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

namespace tvk::platform {

// 100-nanosecond units since 1970, clamped to the range of int64_t.
int64_t TimespecToFileTime(const struct timespec& t);
// The real-time clock in the same count.
int64_t NowFileTime();
// Whether something observed at `observed_time` of a file or folder last changed at `changed_time`
// came so soon after the change that a later change could leave the time stamp as it is. Linux
// stamps files from the kernel's coarse clock (a few milliseconds); a stamp without a sub-second
// part suggests a file system with whole-second (or two-second) stamps.
bool WithinRacyWindow(int64_t changed_time, int64_t observed_time);

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified_time = 0;
    int64_t changed_time = 0;
    int64_t taken_time = 0;  // when the stamp was taken

    // Both stamps describe the same version of the file, and `earlier` was taken long enough
    // after the file's last change to be trusted.
    static bool SameVersion(const FileStamp& earlier, const FileStamp& now);
};

// The stamp of a file on disk (an absolute path); false when it cannot be stat'ed.
bool TakeFileStamp(const std::string& path, FileStamp& stamp);

}  // namespace tvk::platform
