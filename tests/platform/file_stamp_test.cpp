#include "platform/FileStamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "support/TestSupport.h"

using tvk::platform::FileStamp;

namespace {

constexpr int64_t kSecond = 1'000'000'000;

TEST(FileStamp, FarTimesAreClampedToTheRangeOfTheCount)
{
    struct Case {
        struct timespec time;
        int64_t ns;
    };
    const Case cases[] = {
        {{0, 5}, 5},
        {{1700000000, 123}, 1700000000 * kSecond + 123},
        {{-2, 0}, -2 * kSecond},
        {{13569465600, 0}, INT64_MAX},  // the year 2400
        {{INT64_MAX / kSecond, 999999999}, INT64_MAX},
        {{INT64_MAX / kSecond - 1, 999999999}, (INT64_MAX / kSecond - 1) * kSecond + 999999999},
        {{-13569465600, 0}, INT64_MIN},
        {{INT64_MIN / kSecond, 0}, INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(tvk::platform::TimespecToNs(c.time), c.ns) << c.time.tv_sec;
}

TEST(FileStamp, AStampTakenJustAfterAChangeIsNeverTrusted)
{
    FileStamp earlier;
    earlier.device = 1;
    earlier.inode = 2;
    earlier.size = 3;
    earlier.modified_ns = 1700000000 * kSecond + 7;
    earlier.changed_ns = earlier.modified_ns;
    earlier.taken_ns = earlier.changed_ns + kSecond;
    FileStamp now = earlier;
    now.taken_ns += kSecond;
    EXPECT_TRUE(FileStamp::SameVersion(earlier, now));

    struct Case {
        const char* what;
        void (*change)(FileStamp&);
    };
    const Case differences[] = {
        {"device", [](FileStamp& s) { ++s.device; }},
        {"inode", [](FileStamp& s) { ++s.inode; }},
        {"size", [](FileStamp& s) { ++s.size; }},
        {"write time", [](FileStamp& s) { ++s.modified_ns; }},
        {"change time", [](FileStamp& s) { ++s.changed_ns; }},
    };
    for (const Case& c : differences) {
        FileStamp other = now;
        c.change(other);
        EXPECT_FALSE(FileStamp::SameVersion(earlier, other)) << c.what;
    }
    // Equal stamps, but the first was taken within a clock tick of the change (a whole-second
    // time stamp allows two seconds).
    FileStamp racy = earlier;
    racy.taken_ns = racy.changed_ns + kSecond / 100;
    EXPECT_FALSE(FileStamp::SameVersion(racy, now));
    racy.changed_ns = racy.modified_ns = 1700000000 * kSecond;
    racy.taken_ns = racy.changed_ns + kSecond;
    FileStamp same = racy;
    EXPECT_FALSE(FileStamp::SameVersion(racy, same));
    racy.taken_ns = racy.changed_ns + 3 * kSecond;
    EXPECT_TRUE(FileStamp::SameVersion(racy, same));
    // Clamped times at either end are compared without overflowing.
    for (int64_t extreme : {INT64_MIN, INT64_MAX}) {
        FileStamp far = earlier;
        far.changed_ns = extreme;
        EXPECT_EQ(FileStamp::SameVersion(far, far), extreme == INT64_MIN) << extreme;
        far.taken_ns = INT64_MIN;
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
    EXPECT_GT(first.taken_ns, 0);
    dir.write("a.bin", "abcd");
    ASSERT_TRUE(tvk::platform::TakeFileStamp(file.string(), second));
    EXPECT_FALSE(FileStamp::SameVersion(first, second));
    EXPECT_FALSE(tvk::platform::TakeFileStamp((dir.path() / "missing").string(), second));
}

}  // namespace
