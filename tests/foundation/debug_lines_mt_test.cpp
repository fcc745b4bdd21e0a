// Debug lines from other threads: scripts on the loading task add lines and a world reset on the
// destruction task clears them while the main thread draws and ages the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/DebugLines.h"
#include "support/DebugDrawRecorder.h"

using tvk::test::DebugDrawRecorder;

TEST(DebugLinesThreads, LinesAddedAndClearedOnOtherThreadsWhileTheMainThreadDrawsAndAgesThem)
{
    tvk::ResetDebugLines();
    DebugDrawRecorder recorder;
    Renderer* renderer = nullptr;
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (int i = 0; i < 20000; ++i) {
            const float x = float(i % 500);
            DBGLine(VECTOR3(x, 0.0f, 0.0f), VECTOR3(x, 1.0f, 0.0f), 0xFFFFFFFFu, 0xFFFFFFFFu, 1.0f, 8);
            if (i % 1000 == 999) DBGLineClear();
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 10) {
        DBGLineRender(renderer);
        DBGLineUpdate(0.01f);
        EXPECT_TRUE(tvk::DebugLinesConsistent());
        ++frames;
    }
    adder.join();
    EXPECT_LE(tvk::DebugLineCount(), 500);
    tvk::ResetDebugLines();
}
