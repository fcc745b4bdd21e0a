// The per-frame memo of node indices: each key looked up once a frame, every time outside one.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "anim/FrameIndexMemo.h"

namespace tvk::test {
namespace {

// Keys 3 and 19 share a slot of the sixteen; 40 is another one's.
TEST(FrameIndexMemo, EachKeyIsLookedUpOnceAFrameAndEveryTimeOutsideOne)
{
    FrameIndexMemo memo;
    std::map<uint32_t, int> lookups;
    int32_t answer = 7;
    auto lookup = [&](uint32_t key) {
        ++lookups[key];
        return key == 40 ? -1 : answer + int32_t(key);
    };

    EXPECT_EQ(memo.Get(3, lookup), 10);
    EXPECT_EQ(memo.Get(3, lookup), 10);
    EXPECT_EQ(lookups[3], 2) << "outside a frame every lookup goes to the container";

    lookups.clear();
    memo.Start();
    for (int repeat = 0; repeat < 3; ++repeat) {
        EXPECT_EQ(memo.Get(3, lookup), 10);
        EXPECT_EQ(memo.Get(40, lookup), -1) << "a missing node is remembered as missing";
    }
    EXPECT_EQ(lookups[3], 1);
    EXPECT_EQ(lookups[40], 1);
    // A key sharing the slot takes it; the first is looked up again, never answered with the other's.
    EXPECT_EQ(memo.Get(19, lookup), 26);
    EXPECT_EQ(memo.Get(3, lookup), 10);
    EXPECT_EQ(lookups[3], 2);
    memo.Stop();

    // The next frame looks up afresh: what the container answers may have changed between frames.
    lookups.clear();
    answer = 100;
    memo.Start();
    EXPECT_EQ(memo.Get(3, lookup), 103);
    EXPECT_EQ(memo.Get(40, lookup), -1);
    EXPECT_EQ(memo.Get(3, lookup), 103);
    EXPECT_EQ(lookups[3], 1);
    EXPECT_EQ(lookups[40], 1);
    memo.Stop();
    EXPECT_EQ(memo.Get(3, lookup), 103);
    EXPECT_EQ(lookups[3], 2);
}

}  // namespace
}  // namespace tvk::test
