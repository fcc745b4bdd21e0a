// game_exe on the demo yard: the test figure's clips that the level's configuration script preloads
// are read by the resource loader (on its I/O task, or on the loading task that completes the
// level's group) and finalised with their nodes and events; the run ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardClips, TheYardLoadsTheFiguresClips)
{
    std::string output;
    ASSERT_EQ(tvk::test::RunDemoYard(600, output), 0) << output;
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line << "\n" << output;
        return position;
    };
    struct Expected {
        const char* name;
        const char* account;
    };
    for (const Expected& c : {Expected{"idle", "5 nodes, 0 events"}, Expected{"wave", "5 nodes, 3 events"},
                              Expected{"nod", "1 nodes, 0 events"}}) {
        const std::string file = std::string("\"anim\\test\\") + c.name + ".ani\"";
        const size_t requested = at("animations: loader requested " + file + "\n");
        const size_t built = at("animation: " + file + " built on ");
        const size_t finalised = at("animation: " + file + " finalised on ");
        EXPECT_LT(requested, built);
        EXPECT_LT(built, finalised);
        const size_t end = output.find('\n', finalised);
        EXPECT_EQ(output.substr(end - std::string(c.account).size(), std::string(c.account).size()), c.account)
            << c.name << "\n" << output;
    }
    EXPECT_EQ(output.find("could not be read"), std::string::npos) << output;
    at("frame loop: ended after 600 frames");
}

}  // namespace
