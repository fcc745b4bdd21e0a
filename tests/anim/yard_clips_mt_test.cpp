// game_exe on the demo yard: the test figure's clips are read and finalised with their nodes and
// events: the two that the level's configuration script preloads before play (the map loader
// completes the level's load group), and the nod, which the figure's script asks for
// once play begins, on the resource loader's I/O task and then on the main thread; the run ends
// cleanly.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardClips, TheYardLoadsTheFiguresClips)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line << "\n" << output;
        return position;
    };
    struct Expected {
        const char* name;
        const char* account;
        bool during_play;
    };
    const size_t first_frame = at("world: first frame of");
    for (const Expected& c : {Expected{"idle", "5 nodes, 0 events", false}, Expected{"wave", "5 nodes, 3 events", false},
                              Expected{"nod", "1 nodes, 0 events", true}}) {
        const std::string file = std::string("\"anim\\test\\") + c.name + ".ani\"";
        const size_t requested = at("animations: loader requested " + file + "\n");
        // A preload may also be picked up by the I/O task before the map loader completes the group.
        const std::string built_on = c.during_play ? " built on the loader's I/O task\n" : " built on ";
        const std::string finalised_on = c.during_play ? " finalised on the main thread, " : " finalised on ";
        const size_t built = at("animation: " + file + built_on);
        const size_t finalised = at("animation: " + file + finalised_on);
        EXPECT_LT(requested, built);
        EXPECT_LT(built, finalised);
        if (c.during_play) EXPECT_GT(requested, first_frame) << c.name;
        else EXPECT_LT(finalised, first_frame) << c.name;
        const size_t end = output.find('\n', finalised);
        EXPECT_EQ(output.substr(end - std::string(c.account).size(), std::string(c.account).size()), c.account)
            << c.name << "\n" << output;
    }
    EXPECT_EQ(output.find("could not be read"), std::string::npos) << output;
    at(tvk::test::kSharedYardRunEnded);
}

}  // namespace
