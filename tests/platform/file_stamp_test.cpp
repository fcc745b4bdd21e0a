/*
 * Checks the conversion of file times to a signed 64-bit count and the rule that decides whether
 * two stamps show the same version of a file. Stamps built by hand cover the rule, and the last
 * test takes stamps of a real file. Two stamps match when device, inode, size and both times agree
 * and the earlier stamp was taken long enough after the change; a second write within the same
 * clock tick could otherwise go unnoticed.
 */
#include "platform/FileStamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "support/TestSupport.h"

using tvk::platform::FileStamp;

namespace {

constexpr int64_t kSecond = 10'000'000;  // file times count 100 ns

TEST(FileStamp, FarTimesKeepTheirDateAndOnlyTimesBeyondTheCountAreClamped)
{
    struct Case {
        struct timespec time;
        int64_t file_time;
    };
    // Nanoseconds are divided by 100 and rounded down, so 99 gives 0. They count forward before
    // 1970 too: {-2, 999999999} is -20000000 + 9999999. INT64_MAX / kSecond leaves a remainder of
    // 4775807 units, so adding 9999999 would overflow and the result is clamped.
    const Case cases[] = {
        {{0, 99}, 0},
        {{0, 500}, 5},
        {{1700000000, 123456789}, 1700000000 * kSecond + 1234567},
        {{-2, 0}, -2 * kSecond},
        {{-2, 999999999}, -2 * kSecond + 9999999},
        {{9223372037, 0}, 9223372037 * kSecond},  // the first second past the nanosecond count's end
        {{13569465600, 0}, 13569465600 * kSecond},  // the year 2400
        {{-13569465600, 0}, -13569465600 * kSecond},  // the year 1540
        {{INT64_MAX / kSecond, 999999999}, INT64_MAX},
        {{INT64_MAX / kSecond - 1, 999999999}, (INT64_MAX / kSecond - 1) * kSecond + 9999999},
        {{INT64_MAX, 0}, INT64_MAX},
        {{INT64_MIN / kSecond, 0}, INT64_MIN},
        {{INT64_MIN, 0}, INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(tvk::platform::TimespecToFileTime(c.time), c.file_time) << c.time.tv_sec;
}

TEST(FileStamp, AStampTakenJustAfterAChangeIsNeverTrusted)
{
    FileStamp earlier;
    earlier.device = 1;
    earlier.inode = 2;
    earlier.size = 3;
    earlier.modified_time = 1700000000 * kSecond + 7;
    earlier.changed_time = earlier.modified_time;
    earlier.taken_time = earlier.changed_time + kSecond;
    FileStamp now = earlier;
    now.taken_time += kSecond;
    EXPECT_TRUE(FileStamp::SameVersion(earlier, now));

    struct Case {
        const char* what;
        void (*change)(FileStamp&);
    };
    const Case differences[] = {
        {"device", [](FileStamp& s) { ++s.device; }},
        {"inode", [](FileStamp& s) { ++s.inode; }},
        {"size", [](FileStamp& s) { ++s.size; }},
        {"write time", [](FileStamp& s) { ++s.modified_time; }},
        {"change time", [](FileStamp& s) { ++s.changed_time; }},
    };
    for (const Case& c : differences) {
        FileStamp other = now;
        c.change(other);
        EXPECT_FALSE(FileStamp::SameVersion(earlier, other)) << c.what;
    }
    // Equal stamps, but the first was taken within a clock tick of the change (a whole-second
    // time stamp allows two seconds).
    FileStamp racy = earlier;
    racy.taken_time = racy.changed_time + kSecond / 100;
    EXPECT_FALSE(FileStamp::SameVersion(racy, now));
    // With a whole-second change time, one second of distance is refused and three are accepted.
    racy.changed_time = racy.modified_time = 1700000000 * kSecond;
    racy.taken_time = racy.changed_time + kSecond;
    FileStamp same = racy;
    EXPECT_FALSE(FileStamp::SameVersion(racy, same));
    racy.taken_time = racy.changed_time + 3 * kSecond;
    EXPECT_TRUE(FileStamp::SameVersion(racy, same));
    // Clamped times at either end are compared without overflowing.
    for (int64_t extreme : {INT64_MIN, INT64_MAX}) {
        FileStamp far = earlier;
        far.changed_time = extreme;
        // The stamp was taken long after INT64_MIN but before INT64_MAX, so only the first extreme
        // matches itself.
        EXPECT_EQ(FileStamp::SameVersion(far, far), extreme == INT64_MIN) << extreme;
        far.taken_time = INT64_MIN;
        EXPECT_FALSE(FileStamp::SameVersion(far, far)) << extreme;
    }
    EXPECT_FALSE(FileStamp::SameVersion(FileStamp{}, FileStamp{})) << "no stamp taken";
}

TEST(FileStamp, StampsOfAFileOnDisk)
{
    tvk::test::TempDir dir;
    std::filesystem::path file = dir.write("a.bin", "abc");
    FileStamp first, second;
    ASSERT_TRUE(tvk::platform::TakeFileStamp(file.string(), first));
    EXPECT_EQ(first.size, 3);
    EXPECT_GT(first.taken_time, 0);
    // The size goes from 3 to 4, so the result does not depend on the time stamps differing.
    dir.write("a.bin", "abcd");
    ASSERT_TRUE(tvk::platform::TakeFileStamp(file.string(), second));
    EXPECT_FALSE(FileStamp::SameVersion(first, second));
    EXPECT_FALSE(tvk::platform::TakeFileStamp((dir.path() / "missing").string(), second));
}

}  // namespace
