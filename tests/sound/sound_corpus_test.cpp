// The seed corpora of the wave and stream fuzz targets are made by the shared fixture builders:
// the committed files are what the builders make (TVK_WRITE_CORPUS=1 rewrites them), and exactly
// the well-formed ones load, so fuzzing starts past the readers' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/ImaAdpcm.h"
#include "sound/pc/SoundSourcePC.h"
#include "support/SoundFixtures.h"

TEST(SoundCorpus, SeedFilesAreTheBuildersInputsAndTheWellFormedOnesLoad)
{
    std::vector<std::string> waves, streams;
    for (const tvk::test::NamedInput& seed : tvk::test::WaveSeedInputs()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("wave", seed.name + ".xbw", seed.bytes), seed.bytes) << seed.name;
        waves.push_back(seed.name + ".xbw");
    }
    for (const tvk::test::NamedInput& seed : tvk::test::StreamSeedInputs()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("stream", seed.name + ".tvk", seed.bytes), seed.bytes) << seed.name;
        streams.push_back(seed.name + ".tvk");
    }
    const auto loads_wave = [](const std::vector<uint8_t>& bytes) {
        SoundSourcePC wave;
        return wave.LoadFromMemory(bytes.data(), uint32_t(bytes.size())) == SoundSource::LOAD_OK;
    };
    // A bad step index ends the decoding only: the wave loads, silent from that block on.
    EXPECT_EQ(tvk::test::SeedsAccepted("wave", waves, loads_wave),
              (std::set<std::string>{"mono.xbw", "stereo.xbw", "bad_index.xbw"}));
    const auto decodes_stream = [](const std::vector<uint8_t>& bytes) {
        tvk::adpcm::StreamLayout layout;
        if (!tvk::adpcm::ReadStreamLayout(bytes.data(), bytes.size(), layout)) return false;
        std::vector<uint8_t> blocks(bytes);
        std::fill(blocks.begin(), blocks.begin() + tvk::adpcm::kStreamHeaderBytes, uint8_t(0));
        std::vector<int16_t> pcm(layout.pcm_bytes / 2);
        return tvk::adpcm::DecodeBlocks(blocks.data(), layout.blocks, layout.channels, pcm.data()) == layout.blocks;
    };
    // The header's bytes decode as silent blocks: a stream of its header alone is two of them.
    EXPECT_EQ(tvk::test::SeedsAccepted("stream", streams, decodes_stream),
              (std::set<std::string>{"mono.tvk", "stereo.tvk", "header_only.tvk"}));
}
