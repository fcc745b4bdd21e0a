/*
 * Checks the IMA ADPCM block codec against hand-worked samples, against its own encoder and
 * against bad headers. A mono block is 36 bytes, a 4-byte header and 32 bytes of codes, and gives
 * 64 samples; a stereo block is twice that. The single-block decoder is pinned down first, then
 * runs of blocks, then the format and stream-header checks and the writers. The cases share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "sound/ImaAdpcm.h"
#include "support/SoundFixtures.h"

namespace {

using namespace tvk::adpcm;

TEST(ImaAdpcm, AMonoBlockDecodesByTheImaRules)
{
    // Header 1000, index 0; codes 7, 7, 15, 0 and then zeros (low nibble first).
    uint8_t block[36] = {};
    tvk::StoreLE16(block, 1000);
    // Code 7 or 15 raises the step index by 8, so the four codes use the table entries at 0, 8, 16
    // and 24, which are the steps 7, 16, 34 and 73. The header sample itself is out[0], so the
    // first code shows up in out[1].
    block[4] = 0x77;
    block[5] = 0x0F;
    int16_t out[64];
    ASSERT_TRUE(DecodeBlock(block, 1, out));
    // step 7: 0 + 7 + 3 + 1; step 16: 2 + 16 + 8 + 4; step 34: -(4 + 34 + 17 + 8); step 73: 9.
    const int16_t expected[] = {1000, 1011, 1041, 978, 987};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(ImaAdpcm, AStereoBlockInterleavesGroupsOfEightCodesPerChannel)
{
    // Two mono blocks, and the stereo block that holds their codes: both headers, then per group
    // four bytes of left codes and four bytes of right codes.
    uint8_t left[36], right[36], stereo[72];
    for (int i = 0; i < 36; ++i) {
        // An arbitrary but repeatable byte pattern, different on each side, so that swapped
        // channels or groups would show up in the samples.
        left[i] = uint8_t(i * 37 + 11);
        right[i] = uint8_t(i * 91 + 5);
    }
    // The pattern would put 187 in right[2], and a step index above 88 fails the block. Both
    // indices are therefore set to valid values that differ.
    left[2] = 20;
    right[2] = 40;
    left[3] = right[3] = 0;
    std::memcpy(stereo, left, 4);
    std::memcpy(stereo + 4, right, 4);
    // Eight groups of 8 bytes after the 8 header bytes fill the 72. Group 1, for example, has its
    // left codes at 16 to 19 and its right codes at 20 to 23.
    for (int group = 0; group < 8; ++group) {
        std::memcpy(stereo + 8 + group * 8, left + 4 + group * 4, 4);
        std::memcpy(stereo + 12 + group * 8, right + 4 + group * 4, 4);
    }
    int16_t l[64], r[64], lr[128];
    ASSERT_TRUE(DecodeBlock(left, 1, l));
    ASSERT_TRUE(DecodeBlock(right, 1, r));
    ASSERT_TRUE(DecodeBlock(stereo, 2, lr));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(lr[2 * i], l[i]) << "left " << i;
        EXPECT_EQ(lr[2 * i + 1], r[i]) << "right " << i;
    }
}

TEST(ImaAdpcm, ThePredictorClampsTo16Bits)
{
    uint8_t block[36] = {};
    tvk::StoreLE16(block, 32000);
    // Index 88 is the last and largest step, 32767. Code 7 adds 4095 + 32767 + 16383 + 8191 =
    // 61436 to 32000, far beyond 16 bits, so without the clamp out[1] would wrap.
    block[2] = 88;
    std::memset(block + 4, 0x77, 32);
    int16_t out[64];
    ASSERT_TRUE(DecodeBlock(block, 1, out));
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[63], 32767);
}

TEST(ImaAdpcm, AStepIndexAbove88FailsTheBlockAndEndsTheDecoding)
{
    const std::vector<int16_t> pcm = tvk::test::Tone(64 * 3, 1, 8000, 300.0f, 8000.0f);
    std::vector<uint8_t> blocks = EncodeBlocks(pcm.data(), 64 * 3, 1);
    // Byte 2 of a mono block header is the step index, so this spoils the second of three blocks
    // only.
    blocks[36 + 2] = 89;
    // The fill value 7 shows which samples the decoder wrote.
    std::vector<int16_t> out(64 * 3, 7);
    EXPECT_EQ(DecodeBlocks(blocks.data(), 3, 1, out.data()), 1u);
    EXPECT_EQ(out[64], 7) << "the bad block is left to the caller";
    // 88 is still valid, so the same data now decodes to the end; this fixes the limit from both
    // sides.
    blocks[36 + 2] = 88;
    EXPECT_EQ(DecodeBlocks(blocks.data(), 3, 1, out.data()), 3u);
}

// The encoder and the decoder agree: a sine comes back block by block within the format's error,
// each block starting exactly on its first sample; stereo channels stay apart.
TEST(ImaAdpcm, ASineEncodesAndDecodesBackWithinTheFormatsError)
{
    for (int32_t channels : {1, 2}) {
        const size_t frames = 64 * 40;
        // Left a 440 Hz sine; right (stereo) a slower, quieter one.
        const std::vector<int16_t> pcm = tvk::test::Tone(frames, channels, 22050, 440.0f, 12000.0f, 110.0f);
        const std::vector<uint8_t> blocks = EncodeBlocks(pcm.data(), frames, channels);
        ASSERT_EQ(blocks.size(), 40u * 36 * size_t(channels));
        std::vector<int16_t> out(pcm.size());
        ASSERT_EQ(DecodeBlocks(blocks.data(), 40, channels, out.data()), 40u);
        double error = 0, signal = 0;
        for (size_t i = 0; i < pcm.size(); ++i) {
            // The first frame of a block is stored uncompressed in its header. In stereo a block
            // covers 128 interleaved samples, so indices 0 and 1, then 128 and 129, have to match
            // exactly.
            if (i % (64 * size_t(channels)) < size_t(channels)) {
                EXPECT_EQ(out[i], pcm[i]) << "block header, sample " << i;
            }
            error += std::pow(double(out[i]) - pcm[i], 2);
            signal += std::pow(double(pcm[i]), 2);
        }
        // 25 dB means that the signal holds about 316 times the energy of the error.
        EXPECT_GT(10 * std::log10(signal / error), 25.0) << channels << " channels: signal to error in dB";
    }
}

TEST(ImaAdpcm, OnlyTheImaLayoutIsDecodable)
{
    EXPECT_TRUE(IsDecodable(WaveSourceFormat(1, 22050)));
    EXPECT_TRUE(IsDecodable(WaveSourceFormat(2, 44100)));
    EXPECT_EQ(WaveSourceFormat(1, 1).block_align, 36);
    EXPECT_EQ(WaveSourceFormat(2, 1).block_align, 72);
    AdpcmSourceFormat f = WaveSourceFormat(2, 22050);
    struct Case {
        void (*change)(AdpcmSourceFormat&);
    };
    // Each case spoils one field of a valid stereo format. A block_align of 36 is right for mono,
    // so it fails here only because it disagrees with the two channels.
    const Case cases[] = {
        {[](AdpcmSourceFormat& f) { f.format_tag = 2; }},    {[](AdpcmSourceFormat& f) { f.channels = 3; }},
        {[](AdpcmSourceFormat& f) { f.channels = 0; }},      {[](AdpcmSourceFormat& f) { f.bits_per_sample = 16; }},
        {[](AdpcmSourceFormat& f) { f.extra_bytes = 0; }},   {[](AdpcmSourceFormat& f) { f.block_align = 36; }},
        {[](AdpcmSourceFormat& f) { f.samples_per_block = 128; }},
    };
    for (const Case& c : cases) {
        AdpcmSourceFormat changed = f;
        c.change(changed);
        EXPECT_FALSE(IsDecodable(changed));
    }
}

TEST(ImaAdpcm, AStreamsLayoutComesFromItsHeader)
{
    const std::vector<uint8_t> stream = tvk::test::ToneStreamFile(1.0f, 2, 11025);
    StreamLayout layout;
    ASSERT_TRUE(ReadStreamLayout(stream.data(), stream.size(), layout));
    EXPECT_EQ(layout.channels, 2);
    EXPECT_EQ(layout.rate, 11025u);
    // The header counts as one silent stereo block; a partial block at the end is dropped.
    EXPECT_EQ(layout.blocks, stream.size() / 72);
    // A stereo block gives 64 frames of two 16-bit samples: 64 * 2 * 2 = 256 bytes.
    EXPECT_EQ(layout.pcm_bytes, layout.blocks * 256);
    struct Case {
        size_t size;
        uint16_t channels;
        uint32_t rate;
    };
    // 71 bytes is one short of a single stereo block; the other cases keep the full size and spoil
    // the channel count or the rate.
    const Case bad[] = {{71, 2, 11025}, {stream.size(), 3, 11025}, {stream.size(), 0, 11025}, {stream.size(), 2, 0}};
    for (const Case& c : bad) {
        std::vector<uint8_t> copy = stream;
        tvk::StoreLE16(copy.data() + kStreamChannelsOffset, c.channels);
        tvk::StoreLE32(copy.data() + kStreamRateOffset, c.rate);
        EXPECT_FALSE(ReadStreamLayout(copy.data(), c.size, layout)) << c.size << " " << c.channels << " " << c.rate;
    }
    EXPECT_FALSE(ReadStreamLayout(nullptr, 100, layout));
}

TEST(ImaAdpcm, TheWritersRefuseWhatTheEngineCannotPlay)
{
    const std::vector<int16_t> pcm(64 * 3, 0);
    EXPECT_TRUE(WriteWaveFile(pcm.data(), 64, 3, 22050).empty());
    EXPECT_TRUE(WriteWaveFile(pcm.data(), 64, 1, 0).empty());
    EXPECT_TRUE(WriteStreamFile(pcm.data(), 64, 0, 22050).empty());
    // A partial last block is filled with silence.
    const std::vector<uint8_t> wave = WriteWaveFile(pcm.data(), 65, 1, 22050);
    // 65 frames need a second mono block for the last one, so the data length stored at offset 56
    // is 2 * 36 = 72.
    EXPECT_EQ(tvk::LoadLE32(wave.data() + 56), 72u);
    EXPECT_EQ(WriteStreamFile(pcm.data(), 64, 1, 8000).size(), kStreamHeaderBytes + 36);
}

}  // namespace
