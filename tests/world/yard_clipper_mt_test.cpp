// game_exe on the demo yard: the map-loading task builds the world clipper while it initialises
// the level (before the load reaches 1.0), the first advance rebuilds it on the main thread, and
// the frames run to the end. The yard is a cell holding the two rooms' cells, joined by one portal.
#include <gtest/gtest.h>

#include <string>

#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardClipper, TheLoadingTaskBuildsTheClipperAndTheFramesRun)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const std::string built = "WorldClipper: 3 cells, 1 portal, ";
    const size_t first = output.find(built);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_NE(output.find(" in cells", first), std::string::npos);
    const size_t loaded = output.find("load map: progress 1.00");
    ASSERT_NE(loaded, std::string::npos) << output;
    EXPECT_LT(first, loaded) << "built while the level initialises";
    const size_t first_frame = output.find("world: first frame of");
    ASSERT_NE(first_frame, std::string::npos) << output;
    EXPECT_NE(output.find(built, first_frame), std::string::npos) << "rebuilt on the first advance";
    EXPECT_NE(output.find(tvk::test::kSharedYardRunEnded), std::string::npos) << output;
}

}  // namespace
