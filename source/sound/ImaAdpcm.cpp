/*
 * Turns 16-bit samples into ADPCM blocks and back, and wraps encoded blocks in RIFF files. Both
 * directions share one rule: the encoder picks a code and then runs the decoder's step on it, so
 * predictor and step index stay equal on both sides. Nibble, PutNibble, CodeOffset and CodeNibble
 * hold the block layout for reading and writing alike. Whole sounds pass through EncodeBlocks,
 * which carries the step index from block to block, and WriteFile adds the chunks around the
 * result.
 */
#include "sound/ImaAdpcm.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"

namespace tvk::adpcm {
namespace {

// Indexed without a check in Decode and Encode, so an index must lie in 0..88 before it gets
// there: ReadHeader rejects larger ones and Decode clamps each move.
constexpr int16_t kStepTable[kMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Small codes (0 to 3) lower the step index by one, large ones (4 to 7) raise it by up to 8. The
// two halves are equal because the sign bit has no effect on the step.
constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int32_t kHeaderBytes = 4;
// Codes of one channel in a stereo group: 4 bytes, 8 codes.
constexpr int32_t kGroupBytes = 4;
constexpr int32_t kGroupCodes = 8;

int32_t Clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

// One code: the new predictor (which is the output sample); the index moves.
int32_t Decode(uint8_t code, int32_t& predictor, int32_t& index)
{
    // The step is read before the index moves, so a code is scaled by the index its predecessor
    // left. Example: index 0 gives step 7, and code 6 adds 0 + 7 + 3 = 10 and moves the index to
    // 6.
    const int32_t step = kStepTable[index];
    int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    if (code & 8) diff = -diff;
    predictor = Clamp16(predictor + diff);
    index = std::clamp(index + kIndexTable[code & 15], 0, kMaxStepIndex);
    return predictor;
}

// The code that brings the predictor closest to `sample` by the decoder's own rule; the state
// moves exactly as the decoder's will.
uint8_t Encode(int32_t sample, int32_t& predictor, int32_t& index)
{
    int32_t step = kStepTable[index];
    int32_t diff = sample - predictor;
    uint8_t code = 0;
    // The sign goes into bit 8 and the rest works on the magnitude.
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // Takes the step, its half and its quarter in turn wherever they still fit. Example: sample 10
    // from predictor 0 at step 7 sets bit 4 (3 left), then bit 2 (0 left), giving code 6, which
    // decodes to exactly 10.
    if (diff >= step) {
        code |= 4;
        diff -= step;
    }
    step >>= 1;
    if (diff >= step) {
        code |= 2;
        diff -= step;
    }
    step >>= 1;
    if (diff >= step) code |= 1;
    // Moves the state by the decoded value, not the true sample, so rounding errors are seen and
    // corrected by the next code instead of adding up.
    Decode(code, predictor, index);
    return code;
}

// The header of one channel: the first sample and the step index. False for a bad index.
bool ReadHeader(const uint8_t* header, int32_t& predictor, int32_t& index)
{
    // The cast to int16_t restores the sign: bytes FF FF give -1, not 65535.
    predictor = int16_t(LoadLE16(header));
    index = header[2];
    return index <= kMaxStepIndex;
}

void WriteHeader(uint8_t* header, int32_t predictor, int32_t index)
{
    StoreLE16(header, uint16_t(int16_t(predictor)));
    header[2] = uint8_t(index);
    header[3] = 0;
}

// Even codes sit in the low half of a byte, odd ones in the high half: code 5 is the high half of
// byte 2.
uint8_t Nibble(const uint8_t* codes, int32_t n) { return n & 1 ? uint8_t(codes[n >> 1] >> 4) : uint8_t(codes[n >> 1] & 15); }

// Replaces one half and keeps the other, so codes can be written in any order.
void PutNibble(uint8_t* codes, int32_t n, uint8_t code)
{
    if (n & 1) codes[n >> 1] = uint8_t((codes[n >> 1] & 0x0F) | (code << 4));
    else codes[n >> 1] = uint8_t((codes[n >> 1] & 0xF0) | (code & 15));
}

// Where the codes holding code n of channel c start, and the nibble of code n there: mono codes
// follow the header; stereo codes of a channel lie in every other 4-byte group after both headers.
int32_t CodeOffset(int32_t channels, int32_t channel, int32_t n)
{
    if (channels == 1) return kHeaderBytes;
    // Example: code 10 of the right channel lies in that channel's second group, at 8 + (1 * 2 +
    // 1) * 4 = 20, and is nibble 2 there, the low half of byte 21.
    return 2 * kHeaderBytes + (n / kGroupCodes * 2 + channel) * kGroupBytes;
}
int32_t CodeNibble(int32_t channels, int32_t n) { return channels == 1 ? n : n % kGroupCodes; }

// Writes everything up to the "fact" chunk. The caller must add the "data" chunk and then patch
// the RIFF size.
void WriteRiffWave(ByteWriter& out, int32_t channels, uint32_t rate, uint32_t frames)
{
    const uint16_t align = uint16_t(BlockBytes(channels));
    out.bytes("RIFF", 4);
    out.u32(0);  // patched below
    out.bytes("WAVE", 4);
    out.bytes("fmt ", 4);
    out.u32(20);
    out.u16(kFormatTag);
    out.u16(uint16_t(channels));
    out.u32(rate);
    // Average bytes per second, rounded down: mono at 22050 gives 36 * 22050 / 64 = 12403. The
    // product is taken in 64 bits so that a high rate can't overflow it.
    out.u32(uint32_t(uint64_t(align) * rate / kSamplesPerBlock));
    out.u16(align);
    out.u16(4);
    // Size of the extension, which is the samples-per-block value written next.
    out.u16(2);
    out.u16(kSamplesPerBlock);
    out.bytes("fact", 4);
    out.u32(4);
    // The true length, without the silence that fills the last block.
    out.u32(frames);
}

bool Encodable(int32_t channels, uint32_t rate) { return (channels == 1 || channels == 2) && rate > 0; }

// A wave file, or with `stream` a music stream: the same chunks, the stream's padded so that its
// blocks start at byte 72.
std::vector<uint8_t> WriteFile(const int16_t* samples, size_t frames, int32_t channels, uint32_t rate, bool stream)
{
    if (!Encodable(channels, rate)) return {};
    const std::vector<uint8_t> blocks = EncodeBlocks(samples, frames, channels);
    ByteWriter out;
    WriteRiffWave(out, channels, rate, uint32_t(frames));
    // The chunks so far end at byte 52. These 12 bytes and the 8-byte "data" header bring the
    // first block to 52 + 12 + 8 = 72; a plain wave has it at 60.
    if (stream) {
        out.bytes("JUNK", 4);
        out.u32(4);
        out.u32(0);
    }
    out.bytes("data", 4);
    out.u32(uint32_t(blocks.size()));
    out.bytes(blocks.data(), blocks.size());
    // The RIFF size leaves out the tag and the size field itself, 8 bytes.
    out.patch32(4, uint32_t(out.size() - 8));
    return std::move(out.buffer());
}

}  // namespace

AdpcmSourceFormat WaveSourceFormat(uint16_t channels, uint32_t rate)
{
    AdpcmSourceFormat format;
    format.channels = channels;
    format.sample_rate = rate;
    format.block_align = uint16_t(BlockBytes(channels));
    return format;
}

bool IsDecodable(const AdpcmSourceFormat& format)
{
    const int32_t c = format.channels;
    if (format.format_tag != kFormatTag || (c != 1 && c != 2) || format.bits_per_sample != 4 ||
        format.extra_bytes != 2 || format.samples_per_block != kSamplesPerBlock)
        return false;
    // Headers plus 63 codes per channel, rounded up to whole bytes and then to 8 bytes. Mono: 4 +
    // 32 = 36; stereo: 8 + 64 = 72, from 63 bytes of codes.
    const int32_t align = 4 * c + ((4 * c * (kSamplesPerBlock - 1) + 7) / 8 + 7) / 8 * 8;
    return format.block_align == align;
}

bool ReadStreamLayout(const uint8_t* data, size_t size, StreamLayout& layout)
{
    // Cleared first, so a failed read leaves an all-zero layout.
    layout = StreamLayout{};
    if (!data || size < kStreamHeaderBytes) return false;
    const uint16_t channels = LoadLE16(data + kStreamChannelsOffset);
    const uint32_t rate = LoadLE32(data + kStreamRateOffset);
    if ((channels != 1 && channels != 2) || rate == 0) return false;
    // Counted from byte 0, which keeps the blocks aligned because the 72 header bytes are two mono
    // blocks or one stereo block. An incomplete block at the end is dropped.
    const size_t blocks = size / size_t(BlockBytes(channels));
    const uint64_t pcm = uint64_t(blocks) * uint64_t(BlockPcmBytes(channels));
    // The PCM size is worked out in 64 bits and must fit a signed 32-bit number.
    if (blocks == 0 || pcm > 0x7FFFFFFFu) return false;
    layout.channels = channels;
    layout.rate = rate;
    layout.blocks = blocks;
    layout.pcm_bytes = uint32_t(pcm);
    return true;
}

bool DecodeBlock(const uint8_t* block, int32_t channels, int16_t* out)
{
    if (channels != 1 && channels != 2) return false;
    // One channel is decoded completely before the next, each into its own interleaved slots. If
    // the right header is bad, the left samples have already been written.
    for (int32_t c = 0; c < channels; ++c) {
        int32_t predictor, index;
        if (!ReadHeader(block + c * kHeaderBytes, predictor, index)) return false;
        out[c] = int16_t(predictor);
        for (int32_t n = 0; n < kSamplesPerBlock - 1; ++n) {
            const uint8_t code = Nibble(block + CodeOffset(channels, c, n), CodeNibble(channels, n));
            out[(n + 1) * channels + c] = int16_t(Decode(code, predictor, index));
        }
    }
    return true;
}

size_t DecodeBlocks(const uint8_t* data, size_t blocks, int32_t channels, int16_t* out)
{
    const size_t in_step = size_t(BlockBytes(channels));
    const size_t out_step = size_t(kSamplesPerBlock) * size_t(channels);
    for (size_t b = 0; b < blocks; ++b)
        if (!DecodeBlock(data + b * in_step, channels, out + b * out_step)) return b;
    return blocks;
}

void EncodeBlock(const int16_t* frames, int32_t channels, EncoderChannel state[2], uint8_t* block)
{
    // Gives the unused 64th code of each channel a fixed value of 0.
    std::memset(block, 0, size_t(BlockBytes(channels)));
    for (int32_t c = 0; c < channels; ++c) {
        // The step index is kept from the previous block, so the step size need not adapt afresh.
        EncoderChannel& s = state[c];
        // Each block restarts from its first sample exactly.
        s.predictor = frames[c];
        WriteHeader(block + c * kHeaderBytes, s.predictor, s.index);
        for (int32_t n = 0; n < kSamplesPerBlock - 1; ++n) {
            const uint8_t code = Encode(frames[(n + 1) * channels + c], s.predictor, s.index);
            PutNibble(block + CodeOffset(channels, c, n), CodeNibble(channels, n), code);
        }
    }
}

std::vector<uint8_t> EncodeBlocks(const int16_t* samples, size_t frames, int32_t channels)
{
    if (channels != 1 && channels != 2) return {};
    const size_t per_block = kSamplesPerBlock;
    // Rounds up: 100 frames make 2 blocks, 0 frames make none.
    const size_t blocks = (frames + per_block - 1) / per_block;
    std::vector<uint8_t> out(blocks * size_t(BlockBytes(channels)));
    EncoderChannel state[2];
    std::vector<int16_t> last(per_block * size_t(channels), 0);
    for (size_t b = 0; b < blocks; ++b) {
        const size_t first = b * per_block;
        const int16_t* in = samples + first * size_t(channels);
        // The last block reads from a padded copy, since the caller's samples end early. With 100
        // frames, block 1 starts at 64, takes 36 frames and leaves 28 silent.
        if (first + per_block > frames) {
            std::fill(last.begin(), last.end(), int16_t(0));
            std::copy(in, in + (frames - first) * size_t(channels), last.begin());
            in = last.data();
        }
        EncodeBlock(in, channels, state, out.data() + b * size_t(BlockBytes(channels)));
    }
    return out;
}

std::vector<uint8_t> WriteWaveFile(const int16_t* samples, size_t frames, int32_t channels, uint32_t rate)
{
    return WriteFile(samples, frames, channels, rate, false);
}

std::vector<uint8_t> WriteStreamFile(const int16_t* samples, size_t frames, int32_t channels, uint32_t rate)
{
    return WriteFile(samples, frames, channels, rate, true);
}

}  // namespace tvk::adpcm
