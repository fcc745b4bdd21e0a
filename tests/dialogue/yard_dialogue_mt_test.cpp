// game_exe on the demo yard: the tour's bell builds the yard's conversation as the tour passes it;
// the talk file loads on its loading task, the bust's line shows its two subtitle parts in turn
// while its mouth moves with the lips and comes to rest, the PDA line follows, and the figure's script hears the dialogue's end. The run ends once the
// script has heard it, bounded by world time rather than a fixed frame (under a sanitizer the load
// alone can take hundreds of frames).
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardDialogue, TheYardsConversationRunsToItsEnd)
{
    tvk::test::TempDir user;
    std::string output;
    ASSERT_EQ(tvk::test::RunGameUntilLogged("TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=20 TVK_MAX_FRAMES=9000",
                                            "'maps\\demo\\yard.qew' " + tvk::test::SmallGameWindowSwitches(),
                                            user.path(), "yard: OnEndDialog", &output),
              0)
        << tvk::test::LastLines(output, 60);
    size_t last = 0;
    for (const char* line : {
             "dialogue: line 0 (text 300001) starts, 4.00 s",
             "dialogue: line 0 shows \"Over here, by the fire.\" as subtitles",
             "talk: \"sounds\\voices\\demo\\line.qts\" loaded on its loading task (found)",
             "dialogue: line 0 plays \"sounds\\voices\\demo\\line.qts\", 4.00 s",
             "talk: \"sounds\\voices\\demo\\line.qts\" moves the speaker's lips (weight 0.",
             "talk: \"sounds\\voices\\demo\\line.qts\" lips at rest",
             "dialogue: line 0 shows \"The soldiers wait at the range.\" as subtitles",
             "dialogue: line 0 ends",
             "dialogue: line 1 shows \"Range open. Report when ready.\" on the PDA",
             "dialogue: line 1 ends",
             "yard: OnEndDialog",
         }) {
        const size_t at = output.find(line, last);
        ASSERT_NE(at, std::string::npos) << line << "\n" << tvk::test::LastLines(output, 80);
        last = at;
    }
}

}  // namespace
