// Fuzz target of music stream files: the header check and the decoding of every whole block
// (as the stream conversion does it) never read past the file or write past the PCM buffer, and
// the layout the header gives is one the buffer can hold.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/ImaAdpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::adpcm::StreamLayout layout;
    if (!tvk::adpcm::ReadStreamLayout(data, size, layout)) return 0;
    const size_t block = size_t(tvk::adpcm::BlockBytes(layout.channels));
    if (layout.blocks * block > size || layout.pcm_bytes != layout.blocks * size_t(tvk::adpcm::BlockPcmBytes(layout.channels))) {
        std::fprintf(stderr, "layout larger than the file\n");
        std::abort();
    }
    std::vector<uint8_t> file(data, data + size);
    std::memset(file.data(), 0, tvk::adpcm::kStreamHeaderBytes);
    std::vector<int16_t> pcm(layout.pcm_bytes / 2);
    const size_t decoded = tvk::adpcm::DecodeBlocks(file.data(), layout.blocks, layout.channels, pcm.data());
    if (decoded > layout.blocks) std::abort();
    return 0;
}
