// The PC media player: Ogg Theora clips written by libtheora's encoder, played through the file
// layer: opening, frames by the elapsed time, the end, looping, and refused or broken videos.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/pc/MediaPlayerPC.h"
#include "core/pc/TheoraStream.h"
#include "support/FileRoots.h"
#include "support/TheoraClip.h"

namespace {

using tvk::test::TheoraClip;
using tvk::test::TheoraClipSpec;

// Encodes short clips in memory, writes them under the data root of a FileRoots object and steps a
// player through them by hand. The order is SetFileName, Open, Play, then repeated Update calls
// with a time step in seconds. Update's result carries the state: true while the video is open and
// has not ended, false once it has ended, broken off or failed to open. One test also decodes the
// same clip directly through TheoraStream to compare pixels. The roots are declared before the
// player, so they outlive it.
TEST(MediaPlayer, TheBasePlayerPlaysNothing)
{
    MediaPlayer none;
    EXPECT_FALSE(none.Open());
    EXPECT_FALSE(none.Update(0.05f)) << "a player that plays nothing has always ended";
    char name[] = "videos/intro";
    none.SetFileName(name);
    std::strcpy(name, "overwritten");
    EXPECT_STREQ(none.GetFileName(), "videos/intro") << "the player keeps its own copy";
    none.SetFileName(nullptr);
    EXPECT_STREQ(none.GetFileName(), "");
}

TEST(MediaPlayer, AClipPlaysToItsEndWithItsFrameRising)
{
    tvk::test::FileRoots roots;
    const TheoraClipSpec spec;  // 12 frames at 10 a second
    roots.data().write("videos/clip.ogv", TheoraClip(spec));
    MediaPlayerPC player;
    // The name uses a backslash while the file was written with a forward slash, so opening it
    // also depends on the separators being treated alike.
    player.SetFileName("videos\\clip");
    ASSERT_TRUE(player.Open()) << "\".ogv\" is added to a name without an extension";
    EXPECT_EQ(player.GetFrameCount(), 12);
    // Half a second would be frame 5 if it counted, so frame 0 below shows that time before Play
    // is dropped.
    EXPECT_TRUE(player.Update(0.5f)) << "nothing plays before Play";
    EXPECT_EQ(player.GetFrame(), 0);
    player.Play(0);
    // Starting at -1 lets frame 0 pass the first comparison.
    int32_t last = -1, updates = 0;
    while (player.Update(0.05f)) {
        EXPECT_GE(player.GetFrame(), last);
        last = player.GetFrame();
        ASSERT_LT(++updates, 100);
    }
    EXPECT_EQ(last, 11);
    // 12 frames at 10 a second: the end comes after 1.2 s of 0.05 s steps.
    EXPECT_EQ(updates, 23);
    EXPECT_FALSE(player.Update(0.05f)) << "an ended video stays ended";
}

TEST(MediaPlayer, FramesFollowTheElapsedTimeAndShowTheirPicture)
{
    tvk::test::FileRoots roots;
    const TheoraClipSpec spec;
    roots.data().write("clip.ogv", TheoraClip(spec));
    tvk::TheoraStream stream;
    {
        MediaPlayerPC player;
        player.SetFileName("clip.ogv");
        ASSERT_TRUE(player.Open());
        player.Play(0);
        ASSERT_TRUE(player.Update(0.0f));
        EXPECT_EQ(player.GetFrame(), 0) << "the first frame shows at once";
        // 0.35 s at 10 frames a second is 3.5 frames, rounded down to frame 3; the jump passes
        // over frames 1 and 2 in one call.
        ASSERT_TRUE(player.Update(0.35f));
        EXPECT_EQ(player.GetFrame(), 3);
    }
    std::vector<uint8_t> bytes = TheoraClip(spec);
    ASSERT_TRUE(stream.Open(bytes));
    EXPECT_EQ(stream.Width(), 64u);
    EXPECT_EQ(stream.Height(), 48u);
    EXPECT_DOUBLE_EQ(stream.FramesPerSecond(), 10.0);
    // Frames come out strictly in order, one per NextFrame, so the loop's number also selects the
    // expected grey.
    for (uint32_t frame : {0u, 1u, 2u, 3u, 4u, 5u}) {
        ASSERT_TRUE(stream.NextFrame());
        ASSERT_EQ(stream.Pixels().size(), 64u * 48u * 3u);
        // A flat grey: luma Y gives about 1.164 (Y - 16) in each channel.
        const int expected = int(1.164f * float(tvk::test::TheoraClipLuma(spec, frame) - 16) + 0.5f);
        // Row 24, column 32 of the 64 by 48 picture at three bytes a pixel is offset 4704. For a
        // luma of 100 the expected value is 98; the tolerance of 6 leaves room for lossy coding
        // and rounding.
        const uint8_t* centre = &stream.Pixels()[(24 * 64 + 32) * 3];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected, 6) << "frame " << frame;
    }
}

TEST(MediaPlayer, ALoopingPlayStartsAgain)
{
    tvk::test::FileRoots roots;
    roots.data().write("loop.ogv", TheoraClip());
    MediaPlayerPC player;
    player.SetFileName("loop");
    ASSERT_TRUE(player.Open());
    player.Play(MediaPlayer::PLAY_LOOPING);
    int32_t wraps = 0, last = 0;
    for (int step = 0; step < 100; ++step) {
        ASSERT_TRUE(player.Update(0.05f)) << step;
        // The comparison adds 1 when the frame number falls, which happens only when the clip
        // restarts.
        wraps += player.GetFrame() < last;
        last = player.GetFrame();
    }
    EXPECT_GE(wraps, 3) << "5 s of a 1.2 s clip";
}

TEST(MediaPlayer, MissingUndecodableAndOversizedVideosDoNotOpen)
{
    tvk::test::FileRoots roots;
    // A run of one repeated byte can never contain the "OggS" mark that starts an Ogg page.
    roots.data().write("noise.ogv", std::vector<uint8_t>(5000, 0x4F));
    std::vector<uint8_t> truncated = TheoraClip();
    // Theora's header packets do not fit in 100 bytes, so the data stops before any picture.
    truncated.resize(100);
    roots.data().write("truncated.ogv", truncated);
    TheoraClipSpec wide;
    // 4112 is 257 blocks of 16 pixels, and a single frame 16 pixels high keeps this very wide clip
    // small.
    wide.width = 4112;
    wide.height = 16;
    wide.frames = 1;
    roots.data().write("wide.ogv", TheoraClip(wide));
    for (const char* name : {"missing", "noise", "truncated", "wide", ""}) {
        MediaPlayerPC player;
        player.SetFileName(name);
        EXPECT_FALSE(player.Open()) << name;
        EXPECT_FALSE(player.Update(0.05f)) << name;
        EXPECT_EQ(player.GetFrameCount(), 0) << name;
    }
}

TEST(MediaPlayer, AStreamThatFailsMidwayEndsThePlayThere)
{
    tvk::test::FileRoots roots;
    TheoraClipSpec spec;
    spec.broken_frame = 5;
    roots.data().write("broken.ogv", TheoraClip(spec));
    MediaPlayerPC player;
    player.SetFileName("broken");
    ASSERT_TRUE(player.Open());
    // Looping is asked for on purpose: a decoding failure must end the play, not be taken for the
    // clip's end and start it again.
    player.Play(MediaPlayer::PLAY_LOOPING);
    int updates = 0;
    while (player.Update(0.05f)) ASSERT_LT(++updates, 100);
    EXPECT_EQ(player.GetFrame(), 4) << "the frames before the broken one played";
    EXPECT_FALSE(player.Update(0.05f));
}

}  // namespace
