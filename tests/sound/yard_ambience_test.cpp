// game_exe on the demo yard with its mix written to a file: the yard's ambient wind loops from the
// level's first frames to the end of the run. The run ends once the world has played 3 s, not at a
// fixed frame: on busy cores under a sanitizer the load alone can take hundreds of frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardAmbience, TheYardsWindSoundsToTheEndOfTheRun)
{
    tvk::test::TempDir user;
    const std::string mix = (user.path() / "yard.wav").string();
    std::string output;
    ASSERT_EQ(tvk::test::RunGameOnDemoData("TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=3 TVK_MAX_FRAMES=6000 TVK_AUDIO_WAV=" + tvk::test::ShellQuote(mix),
                                           "'maps\\demo\\yard.qew' " + tvk::test::SmallGameWindowSwitches(), user.path(), &output),
              0)
        << tvk::test::LastLines(output, 60);

    // 44.1 kHz stereo, 16 bits, after the 44-byte header.
    const std::vector<uint8_t> file = tvk::test::ReadWholeFile(mix);
    ASSERT_GT(file.size(), 44u);
    std::vector<int16_t> samples((file.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(tvk::LoadLE16(file.data() + 44 + 2 * i));
    constexpr size_t kHalfASecond = 44100 / 2 * 2;
    ASSERT_GT(samples.size(), 2 * kHalfASecond);
    // The last half second; a yard without its wind mixes silence here (RMS below 1).
    const std::vector<int16_t> end(samples.end() - kHalfASecond, samples.end());
    EXPECT_GT(tvk::test::ChannelRms(end, 0), 300.0);
    EXPECT_GT(tvk::test::ChannelRms(end, 1), 300.0);
}

}  // namespace
