// The capture writer: blocks, compression choices and padding of the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "files/DataStreamer.h"
#include "base/ByteOrder.h"
#include "support/CaptureBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

using namespace tvk;
using tvk::test::CaptureBuilder;

// An empty range passes as well, so both callers check the file's size first; in the second test
// that also keeps the start offset from lying past the end.
bool AllPadding(const std::vector<uint8_t>& file, size_t from)
{
    return std::all_of(file.begin() + long(from), file.end(), [](uint8_t b) { return b == kCapturePadByte; });
}

TEST(DataStreamer, EmptyCaptureIsOnlyPadding)
{
    std::vector<uint8_t> file = CaptureBuilder().Finish();
    // Zero bytes are already a multiple of the alignment, yet one unit is still written, so the
    // file is not empty even when nothing was recorded.
    EXPECT_EQ(file.size(), kCapturePadAlignment);
    EXPECT_TRUE(AllPadding(file, 0));
}

TEST(DataStreamer, CaptureEndingOnA2048BoundaryGetsAWholeUnitOfPadding)
{
    // One full stored block and its header: exactly 32,768 bytes.
    std::vector<uint8_t> file = CaptureBuilder(false).Bytes(test::PatternBytes(kCaptureBlockSize, 1)).Finish();
    // 32,768 is 16 times 2048, so rounding up to a multiple would add nothing. The expected size
    // of 34,816 bytes holds one more whole unit instead.
    ASSERT_EQ(file.size(), kCaptureHeaderSize + kCaptureBlockSize + kCapturePadAlignment);
    EXPECT_TRUE(AllPadding(file, kCaptureHeaderSize + kCaptureBlockSize));
}

TEST(DataStreamer, CutsRecordedBytesIntoFullBlocksAndOneShortLastBlock)
{
    struct Case {
        const char* name;
        bool compress;
        std::vector<uint8_t> bytes;
        bool all_stored;
    };
    std::vector<uint8_t> noise = test::NoiseBytes(2 * kCaptureBlockSize, 2);
    // One byte over three blocks makes a fourth block holding a single byte. With compression on,
    // the loop below expects even that block to lack the stored flag. The noise fills exactly two
    // blocks, so it says nothing about a short incompressible end.
    std::vector<uint8_t> text = test::PatternBytes(3 * kCaptureBlockSize + 1, 3);
    const Case cases[] = {
        {"compression off writes only stored blocks", false, text, true},
        {"full incompressible blocks are stored", true, noise, true},
        {"compressible blocks are compressed", true, text, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureBuilder builder(c.compress);
        // Recorded in uneven pieces: the blocks do not depend on how the bytes arrived.
        for (size_t at = 0; at < c.bytes.size(); at += 7001) {
            size_t end = std::min(c.bytes.size(), at + 7001);
            builder.Bytes(std::vector<uint8_t>(c.bytes.begin() + long(at), c.bytes.begin() + long(end)));
        }
        std::vector<uint8_t> file = builder.Finish();
        EXPECT_EQ(file.size() % kCapturePadAlignment, 0u);

        std::vector<test::CaptureBlockAt> blocks = test::WalkCaptureBlocks(file);
        size_t expected_blocks = (c.bytes.size() + kCaptureBlockSize - 1) / kCaptureBlockSize;
        ASSERT_EQ(blocks.size(), expected_blocks);
        for (const test::CaptureBlockAt& block : blocks)
            EXPECT_EQ((block.header & kCaptureStoredFlag) != 0, c.all_stored) << "block at " << block.offset;
        test::DecodedCapture decoded = test::DecodeCapture(file);
        EXPECT_TRUE(decoded.intact);
        EXPECT_EQ(decoded.bytes, c.bytes);
    }
}

TEST(DataStreamer, PositionsNameTheBlockBeingFilledAndTheOffsetInIt)
{
    CaptureBuilder builder;
    builder.Bytes(test::PatternBytes(kCaptureBlockSize + 500, 4));
    // Taken before the value is recorded, so it names the value's first byte. blockStart must
    // equal the file offset of the second block's header, which depends on the compressed size of
    // the first; blockOffset counts the 500 recorded bytes, not compressed ones.
    CapturePosition at = builder.Position();
    builder.Value(0xABCDEF01u);
    std::vector<uint8_t> file = builder.Finish();

    std::vector<test::CaptureBlockAt> blocks = test::WalkCaptureBlocks(file);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(at.blockStart, blocks[1].offset);
    EXPECT_EQ(at.blockOffset, 500u);
}

TEST(DataStreamer, BaseWriterCapturesIntoAFileAndRefusesToRead)
{
    test::FileRoots roots;
    std::vector<uint8_t> bytes = test::PatternBytes(50000, 5);
    {
        DataStreamer capture;  // the base writer, on a file of the virtual file system
        EXPECT_EQ(DataStreamer::GetDataStreamer(), &capture);
        EXPECT_FALSE(capture.OpenStream("base.qds", false, true));
        ASSERT_TRUE(capture.OpenStream("base.qds", true, true));
        EXPECT_FALSE(capture.OpenStream("second.qds", true, true)) << "one stream at a time";
        capture.WriteData(bytes.data(), uint32_t(bytes.size()));
        // Both calls report failure even while the capture records, unlike the PC writer, which
        // records the value and returns it.
        EXPECT_EQ(capture.OpenFile(5), 0xFFFFFFFFu);
        EXPECT_EQ(capture.GetFileSize(5), 0u);
        // 50,000 bytes fill one block and part of a second, so closing has to write out the rest
        // before the file is read back.
        EXPECT_EQ(capture.CloseStream(false), 0);
        EXPECT_FALSE(capture.StreamActive());
    }
    EXPECT_EQ(DataStreamer::GetDataStreamer(), nullptr);
    test::DecodedCapture decoded = test::DecodeCapture(test::ReadWholeFile(roots.user().path() / "base.qds"));
    EXPECT_TRUE(decoded.intact);
    EXPECT_EQ(decoded.bytes, bytes);
}

}  // namespace
