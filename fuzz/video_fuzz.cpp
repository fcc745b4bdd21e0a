// Fuzz target: arbitrary bytes as a video file through the PC media player: opened, played (looping
// when the first byte is odd) and advanced until it ends or 100 steps have passed.
#include <cstdint>

#include "core/pc/MediaPlayerPC.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::FuzzRunFolder("video");
    tvk::test::WriteFuzzInput("video", "videos/fuzz.ogv", data, size);
    MediaPlayerPC player;
    player.SetFileName("videos\\fuzz");
    if (!player.Open()) return 0;
    player.Play(size > 0 && (data[0] & 1) ? MediaPlayer::PLAY_LOOPING : 0);
    int32_t frame = 0;
    for (int step = 0; step < 100 && player.Update(0.1f); ++step) frame = player.GetFrame() + player.GetFrameCount();
    (void)frame;
    player.Close();
    return 0;
}
