// The block format of capture files: how blocks are encoded, and which blocks the decoder refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "files/CaptureBlock.h"
#include "base/ByteOrder.h"

namespace {

using namespace tvk;

std::vector<uint8_t> Text(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t("stream capture "[i % 15]);
    return bytes;
}

// The fixed seed gives the same bytes on each run, so the cases that rely on data that does not
// compress are repeatable.
std::vector<uint8_t> Noise(size_t size)
{
    std::mt19937 rng(42);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

// An LZO1X stream by hand: one literal 'A', then a match one byte back that repeats it, then the
// end marker; it decodes to `1 + repeat` bytes of 'A' (repeat at least 34).
std::vector<uint8_t> RunOfA(uint32_t repeat)
{
    std::vector<uint8_t> stream{0x12, 'A', 0x20};  // literal run of one, long match follows
    // A long match counts 2 + 31, then 255 for each zero byte, then a last byte that must not be
    // zero; hence repeat is at least 34 and the loop stops at 255 or less. For repeat 32,763, rest
    // is 32,730: 128 zero bytes and a last byte of 90.
    uint32_t rest = repeat - 2 - 31;
    for (; rest > 255; rest -= 255) stream.push_back(0);
    stream.push_back(uint8_t(rest));
    stream.insert(stream.end(), {0x00, 0x00, 0x11, 0x00, 0x00});  // distance 1; end of stream
    return stream;
}

struct Encoded {
    uint32_t header;
    std::vector<uint8_t> payload;
};

Encoded Encode(const std::vector<uint8_t>& raw, bool compress)
{
    auto buffer = std::make_unique<WRITE_BUFFER>();
    // The copy has no bound of its own, so raw must fit the buffer; the tests pass at most
    // kCaptureBlockSize bytes.
    std::memcpy(buffer->raw, raw.data(), raw.size());
    buffer->raw_length = uint32_t(raw.size());
    std::vector<uint8_t> work(CaptureWorkMemorySize());
    EncodeCaptureBlock(*buffer, compress, work.data());
    EXPECT_EQ(buffer->BlockSize(), kCaptureHeaderSize + buffer->encoded_length);
    EXPECT_EQ(buffer->Block() + kCaptureHeaderSize, buffer->encoded) << "header and payload leave in one write";
    return {LoadLE32(buffer->header), std::vector<uint8_t>(buffer->encoded, buffer->encoded + buffer->encoded_length)};
}

bool Decode(uint32_t header, const std::vector<uint8_t>& payload, std::vector<uint8_t>* out)
{
    // The 0xAB fill exposes bytes that the decoder counts but does not write. The decoder gets no
    // payload size besides the header's, so a header meant to be accepted must match the payload.
    out->assign(kCaptureBlockSize, 0xAB);
    uint32_t length = 0;
    bool ok = DecodeCaptureBlock(header, payload.data(), out->data(), &length);
    out->resize(length);
    return ok;
}

TEST(CaptureBlock, EncodesEachKindOfBlockAndDecodesItBack)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> raw;
        bool compress;
        bool stored;
    };
    // Growth alone does not lead to storing: one byte stays compressed, while a full block of
    // noise, which would grow past kCaptureBlockSize, is stored. The payload limit is checked for
    // each row below.
    const Case cases[] = {
        {"compressible full block", Text(kCaptureBlockSize), true, false},
        {"compressible short block", Text(100), true, false},
        {"one byte stays compressed though it grows", Text(1), true, false},
        {"incompressible block is stored", Noise(kCaptureBlockSize), true, true},
        {"compression off stores", Text(kCaptureBlockSize), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Encoded block = Encode(c.raw, c.compress);
        EXPECT_EQ((block.header & kCaptureStoredFlag) != 0, c.stored);
        EXPECT_EQ(CapturePayloadLength(block.header), block.payload.size());
        EXPECT_LE(block.payload.size(), kCaptureBlockSize);
        if (c.stored) {
            EXPECT_EQ(block.payload, c.raw);
        }
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(Decode(block.header, block.payload, &decoded));
        EXPECT_EQ(decoded, c.raw);
    }
}

TEST(CaptureBlock, RefusesMalformedBlocks)
{
    Encoded good = Encode(Text(5000), true);
    // Without the stored flag the header is just the payload length, which is how the headers of
    // the compressed cases below are made.
    ASSERT_EQ(good.header & kCaptureStoredFlag, 0u);

    // Decoding is bounded by one block: exactly 32,764 bytes decode, one more does not.
    std::vector<uint8_t> exact = RunOfA(kCaptureBlockSize - 1);
    std::vector<uint8_t> decoded;
    // This success shows that RunOfA makes valid streams, so the overlong one, which decodes to
    // 32,765 bytes, is refused for its size only.
    ASSERT_TRUE(Decode(uint32_t(exact.size()), exact, &decoded));
    EXPECT_EQ(decoded, std::vector<uint8_t>(kCaptureBlockSize, 'A'));
    std::vector<uint8_t> overlong = RunOfA(kCaptureBlockSize);

    std::vector<uint8_t> trailing = good.payload;
    trailing.push_back(0);
    // The last three bytes are the end marker, so the data is whole but nothing ends it.
    std::vector<uint8_t> cut(good.payload.begin(), good.payload.end() - 3);

    struct Case {
        const char* name;
        uint32_t header;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"stored length over the bound", kCaptureStoredFlag | (kCaptureBlockSize + 1), Noise(kCaptureBlockSize + 1)},
        {"compressed length over the bound", kCaptureBlockSize + 1, Noise(kCaptureBlockSize + 1)},
        {"padding read as a header", 0xFFFFFFFFu, Noise(16)},
        {"empty stored block", kCaptureStoredFlag, {}},
        {"empty compressed block", 0, {}},
        {"noise as compressed data", 64, Noise(64)},
        {"decodes to more than a block", uint32_t(overlong.size()), overlong},
        {"bytes left after the end marker", uint32_t(trailing.size()), trailing},
        {"payload cut short", uint32_t(cut.size()), cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload = c.payload;
        // The empty cases still get one byte, so data() points at real storage and the refusal has
        // to come from the zero length in the header.
        payload.resize(std::max<size_t>(payload.size(), 1));
        std::vector<uint8_t> out;
        EXPECT_FALSE(Decode(c.header, payload, &out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(CaptureBlock, PaddingFillsToTheNextMultipleOf2048WithAWholeUnitOnABoundary)
{
    struct Case {
        uint32_t written;
        uint32_t padding;
    };
    // The padding is 2048 - written % 2048: 32769 leaves 1 over and needs 2047, while 0 left over
    // gives a whole 2048 and not 0.
    const Case cases[] = {{0, 2048}, {1, 2047}, {2047, 1}, {2048, 2048}, {32768, 2048}, {32769, 2047}};
    for (const Case& c : cases) EXPECT_EQ(CapturePaddingSize(c.written), c.padding) << c.written;
}

TEST(CaptureBlock, NextPositionIsTheBlockBeingFilledWithCompressionAndTheByteOffsetWithout)
{
    WRITE_BUFFER buffer;
    buffer.total_written = 65536;
    buffer.raw_length = 100;
    // With compression the bytes being filled have no file offset yet, so the position is a pair:
    // block start 65536 and offset 100 in the raw bytes. Without it the two add up to the file
    // offset 65636.
    CapturePosition compressed = NextCapturePosition(buffer, true);
    EXPECT_EQ(compressed.blockStart, 65536u);
    EXPECT_EQ(compressed.blockOffset, 100u);
    CapturePosition plain = NextCapturePosition(buffer, false);
    EXPECT_EQ(plain.blockStart, 65636u);
    EXPECT_EQ(plain.blockOffset, 0u);
}

}  // namespace
