// game_exe on maps/test/load_calls.qew: the level's configuration script calls, on the map-loading
// task while the main thread draws the loading page, every method of the script globals that
// changes something. What changes the main thread's state (the GUI's textures, pages and message
// boxes, the effect manager's orders) waits for the main thread, so the run has no data race
// (under ThreadSanitizer a race stops it with a report and a failing status) and the calls still
// take effect.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

TEST(LoadTaskCalls, AConfigurationScriptCallsEveryGlobalWhileTheLevelLoads)
{
    std::string output;
    // A small window: pixels are not what this run checks. The run lasts until the level plays and
    // the script's message box is shown, however many frames the load takes on a busy machine.
    const tvk::test::TempDir user;
    ASSERT_EQ(tvk::test::RunGameUntilLogged(tvk::test::BinaryDir() / "demo_data", "TVK_MAX_FRAMES=3000",
                                            "'maps\\test\\load_calls.qew' -windowed -videomode:320x240", user.path(),
                                            {"GUI: current page \"$confirm_1\"",
                                             "world: first frame of \"maps\\test\\load_calls.qew\""},
                                            &output),
              0)
        << tvk::test::LastLines(output, 120);
    const auto at = [&](const std::string& line, size_t from = 0) {
        const size_t position = output.find(line, from);
        EXPECT_NE(position, std::string::npos) << line << "\n" << tvk::test::LastLines(output, 120);
        return position;
    };
    // The script ends with a page and a message box, which the main thread's next frames show.
    const size_t loader = at("map loader: level \"maps\\test\\load_calls.qew\"");
    const size_t page = at("GUI: current page \"loading2\"", loader);
    EXPECT_LT(page, at("GUI: current page \"$confirm_1\"", page));
    EXPECT_NE(output.find("world: first frame of \"maps\\test\\load_calls.qew\""), std::string::npos)
        << tvk::test::LastLines(output, 120);
    EXPECT_EQ(output.find("Wrong param"), std::string::npos) << "every call was well formed\n" << output;
}

}  // namespace
