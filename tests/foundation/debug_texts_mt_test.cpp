// Debug texts from other threads: a level's configuration script adds texts on the map-loading
// task while the main thread's loading frames draw and empty them.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "foundation/DebugTexts.h"
#include "support/DebugDrawRecorder.h"

using tvk::test::DebugDrawRecorder;

TEST(DebugTextsThreads, TextsAddedOnAnotherThreadWhileTheMainThreadFlushesArriveWhole)
{
    DebugTexts::Destroy();
    DebugDrawRecorder recorder;
    // Texts of growing length, so that the buffer keeps growing while it is drawn.
    std::set<std::string> sent;
    for (int i = 0; i < 32; ++i) sent.insert("text " + std::string(size_t(i) * 29, char('a' + i % 26)));
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (int round = 0; round < 100; ++round) {
            for (const std::string& text : sent) DebugTexts::Add("%s", text.c_str());
            DebugTexts::AddGlobal(round % 8, "%s", "global line");
            if (round % 16 == 15) DebugTexts::RemoveGlobal(round % 8);
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 10) {
        DebugTexts::Flush();
        ++frames;
    }
    adder.join();
    DebugTexts::Flush();
    size_t drawn = 0;
    for (const DebugDrawRecorder::Text& text : recorder.texts) {
        ASSERT_TRUE(sent.count(text.text) || text.text == "global line") << "a text arrived torn: " << text.text;
        drawn += sent.count(text.text);
    }
    // Each text is drawn three times (two shadows and the text).
    EXPECT_EQ(drawn, 3u * 100u * sent.size()) << "every text drawn once";
    DebugTexts::Destroy();
}
