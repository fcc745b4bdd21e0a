// game_exe on the demo data: start-up reads the aim-assist parameters of
// "config\aimassist_params.txt" before the key bindings and logs that the set came from the file.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

TEST(AimAssistStartUp, TheGameReadsTheParameterFileBeforeTheKeyBindings)
{
    const std::string read_line =
        "start-up: aim-assist parameters \"AimAssistParams\" of \"config\\aimassist_params.txt\": read";
    std::string output;
    // A small window; the run ends in its first frames, as soon as the frame loop runs.
    const tvk::test::TempDir user;
    ASSERT_EQ(tvk::test::RunGameUntilLogged(tvk::test::BinaryDir() / "demo_data", "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=3000",
                                            tvk::test::SmallGameWindowSwitches(), user.path(),
                                            {read_line, "frame loop: started"}, &output),
              0)
        << tvk::test::LastLines(output, 60);
    const size_t read = output.find(read_line);
    ASSERT_NE(read, std::string::npos) << tvk::test::LastLines(output, 60);
    EXPECT_LT(output.find("start-up: aim-assist parameters\n"), read);
    EXPECT_LT(read, output.find("start-up: key bindings"));
    EXPECT_EQ(output.find("aim-assist parameters skipped"), std::string::npos);
    EXPECT_NE(output.find("shutdown: aim-assist parameters"), std::string::npos);
}

}  // namespace
