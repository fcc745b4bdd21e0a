// ImaAdpcm.h: the 4-bit IMA ADPCM blocks of the game's waves and music streams.
//
// Every wave file (".xbw") and music stream (".tvk") holds blocks of 36 bytes per channel, each
// 64 samples per channel long:
//   - mono (36 bytes): a 4-byte header (first sample, 16-bit signed; step index, 8 bits; a byte
//     not used), then 32 bytes of 4-bit codes, low nibble first;
//   - stereo (72 bytes): the left header, the right header, then eight groups of 4 bytes of left
//     codes followed by 4 bytes of right codes (8 codes per group, low nibble first, byte 0 to 3).
// A block decodes to its header sample and 63 samples from the first 63 codes of each channel
// (the 64th code is not used); stereo output is interleaved left, right.
//
// The decoder follows the IMA ADPCM rules: step = table[i]; diff = step >> 3, plus step, step >> 1
// and step >> 2 for code bits 4, 2 and 1, negated for bit 8; the predictor clamps to 16 bits and
// the index moves by the index table and clamps to 0..88. A header index above 88 fails the block.
// The encoder is its mirror: the tools, the tests' fixtures and the fuzz seeds all make their
// blocks with it, so the one description of the format lives here.
//
// Also here: the wave-file format the decoder is set up for (`AdpcmSourceFormat` and its check),
// and the writers of whole wave and stream files, for the tools and fixtures.
#pragma once

#include <vector>

#include "base/Types.h"

namespace tvk::adpcm {

inline constexpr uint16_t kFormatTag = 0x0069;
inline constexpr int32_t kSamplesPerBlock = 64;
inline constexpr int32_t kBlockBytesPerChannel = 36;
inline constexpr int32_t kMaxStepIndex = 88;
// Music stream files: a header of this many bytes (a RIFF WAVE header whose "fmt " body starts at
// byte 20), then blocks; a stream must be longer than kMinStreamBytes - 1 bytes.
inline constexpr uint32_t kStreamHeaderBytes = 72;
inline constexpr uint32_t kMinStreamBytes = 36864;
inline constexpr uint32_t kStreamChannelsOffset = 22;
inline constexpr uint32_t kStreamRateOffset = 24;

// The ADPCM format the decoder is set up for.
struct AdpcmSourceFormat {
    uint16_t format_tag = kFormatTag;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 4;
    uint16_t extra_bytes = 2;
    uint16_t samples_per_block = kSamplesPerBlock;
};

// The format of waves of `channels` channels at `rate`.
AdpcmSourceFormat WaveSourceFormat(uint16_t channels, uint32_t rate);
// Whether the decoder takes the format: tag 0x0069, 1 or 2 channels, 4 bits, 2 extra bytes,
// 64 samples per block and the block align of the IMA layout (36 mono, 72 stereo).
bool IsDecodable(const AdpcmSourceFormat& format);

// Block sizes.
inline int32_t BlockBytes(int32_t channels) { return kBlockBytesPerChannel * channels; }
inline int32_t BlockPcmBytes(int32_t channels) { return 2 * channels * kSamplesPerBlock; }

// Decodes one block of `channels` (1 or 2) channels into kSamplesPerBlock * channels samples;
// false (and `out` untouched from the failing channel on) when a header index exceeds 88.
bool DecodeBlock(const uint8_t* block, int32_t channels, int16_t* out);
// Decodes `blocks` consecutive blocks; the number decoded before the first failure. The output of
// the blocks not decoded is left to the caller.
size_t DecodeBlocks(const uint8_t* data, size_t blocks, int32_t channels, int16_t* out);

// The layout of a whole music stream file, from its header: the header must be there whole and
// name 1 or 2 channels and a rate above 0, and the file must hold at least one whole block. The
// header bytes themselves decode as silent blocks (they are zeroed first), so the PCM covers every
// whole block of the file from byte 0.
struct StreamLayout {
    uint16_t channels = 0;
    uint32_t rate = 0;
    size_t blocks = 0;
    uint32_t pcm_bytes = 0;
};
bool ReadStreamLayout(const uint8_t* data, size_t size, StreamLayout& layout);

// The encoder's state per channel: the predictor and the step index carried between blocks.
struct EncoderChannel {
    int32_t predictor = 0;
    int32_t index = 0;
};

// Encodes kSamplesPerBlock frames (interleaved when stereo) into one block.
void EncodeBlock(const int16_t* frames, int32_t channels, EncoderChannel state[2], uint8_t* block);
// Encodes a whole sound; the last block is filled up with silence. Empty for channels other than
// 1 or 2.
std::vector<uint8_t> EncodeBlocks(const int16_t* samples, size_t frames, int32_t channels);

// A whole wave file (".xbw"): RIFF WAVE, a 20-byte "fmt " chunk of the ADPCM format, a "fact"
// chunk with the frame count, and the "data" chunk of blocks. Empty for channels other than 1 or
// 2 or a rate of 0.
std::vector<uint8_t> WriteWaveFile(const int16_t* samples, size_t frames, int32_t channels, uint32_t rate);
// A whole music stream file (".tvk"): the 72-byte header, then the blocks. Empty as above.
std::vector<uint8_t> WriteStreamFile(const int16_t* samples, size_t frames, int32_t channels, uint32_t rate);

}  // namespace tvk::adpcm
