// TheoraClip: short Ogg Theora videos written at test time with libtheora's encoder, for the media
// player and GUI video tests.
#pragma once

#include <cstdint>
#include <vector>

namespace tvk::test {

struct TheoraClipSpec {
    uint32_t width = 64, height = 48;
    uint32_t frames = 12;
    // Frames per second: numerator / denominator.
    uint32_t fps_numerator = 10, fps_denominator = 1;
    // The data packet of this frame is written as a header packet, which no decoder takes
    // (-1: none).
    int32_t broken_frame = -1;
};

// The clip's file bytes: every frame a flat grey whose level rises from dark to light over the
// clip (so a frame's content tells which frame it is).
std::vector<uint8_t> TheoraClip(const TheoraClipSpec& spec = {});
// The grey level (luma, 16 .. 235) the clip gives frame `index`.
uint8_t TheoraClipLuma(const TheoraClipSpec& spec, uint32_t index);

}  // namespace tvk::test
