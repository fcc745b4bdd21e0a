// The PC capture reader and writer: recording, playback through the read-ahead ring, positioning
// on resources, and damaged captures failing their stream without hanging or crashing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/DataStreamerPC.h"
#include "base/ByteOrder.h"
#include "support/CaptureBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

using namespace tvk;
using tvk::test::CaptureBuilder;

// A small ring makes the read-ahead wrap around many times in a test-sized capture.
constexpr uint32_t kSmallRing = 2 * DataStreamerPC::kReadRequestSize;

// One recorded resource: an open, a size query and the read of its bytes.
struct CapturedResource {
    CapturePosition at;
    uint32_t handle = 0;
    std::vector<uint8_t> bytes;
};

struct BuiltCapture {
    std::vector<uint8_t> file;
    std::vector<CapturedResource> resources;
};

BuiltCapture BuildCapture(const std::vector<size_t>& sizes, bool compress = true)
{
    BuiltCapture built;
    CaptureBuilder builder(compress);
    uint32_t seed = 1;
    for (size_t size : sizes) {
        CapturedResource resource;
        resource.at = builder.Position();
        resource.handle = 100 + seed;
        // Alternate text and noise, so captures hold compressed and stored blocks.
        resource.bytes = seed % 3 == 0 ? test::NoiseBytes(size, seed) : test::PatternBytes(size, seed);
        builder.Value(resource.handle).Value(uint32_t(size)).Bytes(resource.bytes);
        built.resources.push_back(std::move(resource));
        ++seed;
    }
    built.file = builder.Finish();
    return built;
}

std::vector<uint8_t> Read(DataStreamerPC& streamer, size_t size, uint32_t* delivered = nullptr)
{
    std::vector<uint8_t> bytes(size, 0xCD);
    uint32_t got = streamer.ReadData(bytes.data(), uint32_t(size));
    if (delivered) *delivered = got;
    return bytes;
}

// Plays one resource back the way the file layer asks for it.
void ExpectResource(DataStreamerPC& streamer, const CapturedResource& resource)
{
    EXPECT_EQ(streamer.OpenFile(0xFFFFFFFFu), resource.handle);
    ASSERT_EQ(streamer.GetFileSize(0), resource.bytes.size());
    uint32_t delivered = 0;
    EXPECT_EQ(Read(streamer, resource.bytes.size(), &delivered), resource.bytes);
    EXPECT_EQ(delivered, resource.bytes.size());
}

class DataStreamerPCTest : public ::testing::Test {
protected:
    void TearDown() override { DataStreamerPC::ResetStatics(); }

    // Puts a capture where OpenStream(name + ".xml", false, ...) finds it.
    void Install(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        roots.data().write(name + ".qds", bytes);
    }

    test::FileRoots roots;
};

TEST_F(DataStreamerPCTest, RecordsOperationsInCallOrderAndPlaysThemBack)
{
    std::vector<uint8_t> content = test::PatternBytes(100000, 9);
    {
        std::filesystem::create_directories(roots.user().path() / "maps");
        DataStreamerPC writer;
        ASSERT_TRUE(writer.OpenStream("Maps/Level.QDS", true, true));
        EXPECT_TRUE(writer.StreamActive());
        EXPECT_TRUE(writer.IsCapturing());
        EXPECT_TRUE(g_stream_recording);
        EXPECT_EQ(writer.OpenFile(0x11223344u), 0x11223344u);
        EXPECT_EQ(writer.GetFileSize(100000), 100000u);
        writer.WriteData(content.data(), 70000);
        g_stream_recording = false;  // a probe that must stay out of the capture
        writer.WriteData("probe", 5);
        g_stream_recording = true;
        writer.WriteData(content.data() + 70000, 30000);
        writer.OpenFile(0xFFFFFFFFu);
        EXPECT_EQ(writer.CloseStream(false), 0);
        EXPECT_FALSE(writer.StreamActive());
    }

    std::vector<uint8_t> file = test::ReadWholeFile(roots.user().path() / "maps/level.qds");
    ASSERT_FALSE(file.empty()) << "the writer uses the normalized path it is given";
    EXPECT_EQ(file.size() % kCapturePadAlignment, 0u);
    test::DecodedCapture decoded = test::DecodeCapture(file);
    EXPECT_TRUE(decoded.intact);
    ByteWriter expected;
    expected.u32(0x11223344u);
    expected.u32(100000);
    expected.bytes(content.data(), content.size());
    expected.u32(0xFFFFFFFFu);
    EXPECT_EQ(decoded.bytes, expected.buffer());

    // The reader opens the same name with the extension "qds".
    Install("maps/level", file);
    DataStreamerPC reader(kSmallRing);
    ASSERT_TRUE(reader.OpenStream("maps\\LEVEL.xml", false, true));
    ASSERT_TRUE(reader.StreamActive());
    EXPECT_FALSE(reader.IsCapturing());
    EXPECT_EQ(reader.GetStreamSize(), file.size());
    EXPECT_EQ(reader.OpenFile(0xFFFFFFFFu), 0x11223344u);
    EXPECT_EQ(reader.GetFileSize(0), 100000u);
    std::vector<uint8_t> played;
    for (size_t piece : {1, 3, 4096, 32764, 32765, 30371}) {
        std::vector<uint8_t> bytes = Read(reader, piece);
        played.insert(played.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(played, content);
    EXPECT_EQ(reader.OpenFile(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_FALSE(reader.StreamFailed());
}

TEST_F(DataStreamerPCTest, OpenValuesAreRecordedAsLittleEndianBytes)
{
    {
        DataStreamerPC writer;
        ASSERT_TRUE(writer.OpenStream("plain.qds", true, false));
        writer.OpenFile(0x11223344u);
        writer.CloseStream(false);
    }
    std::vector<uint8_t> file = test::ReadWholeFile(roots.user().path() / "plain.qds");
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(LoadLE32(file.data()), kCaptureStoredFlag | 4u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.begin() + 8), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));

    Install("plain", file);
    DataStreamerPC reader;
    ASSERT_TRUE(reader.OpenStream("plain.xml", false, true));
    EXPECT_EQ(reader.OpenFile(0xFFFFFFFFu), 0x11223344u);
}

TEST_F(DataStreamerPCTest, PlaysBackCapturesLargerThanTheRing)
{
    BuiltCapture built = BuildCapture({300000, 700000, 5, 1200000, 40000, 900000});
    ASSERT_GT(built.file.size(), 4 * kSmallRing);
    Install("big", built.file);
    DataStreamerPC reader(kSmallRing);
    ASSERT_TRUE(reader.OpenStream("big.xml", false, true));
    for (const CapturedResource& resource : built.resources) ExpectResource(reader, resource);
    EXPECT_FALSE(reader.StreamFailed());
}

TEST_F(DataStreamerPCTest, SeekingPositionsTheReaderOnEachResource)
{
    // Resources of a few hundred bytes up to several blocks, so that they begin inside blocks,
    // at the start of the file and far beyond the read-ahead.
    BuiltCapture built = BuildCapture({100, 50000, 200, 300000, 70000, 1000, 400000, 20, 90000});
    Install("seek", built.file);
    DataStreamerPC reader(kSmallRing);
    ASSERT_TRUE(reader.OpenStream("seek.xml", false, true));

    const size_t order[] = {0, 1, 2, 6, 7, 0, 3, 8, 4, 5, 2, 1};
    for (size_t index : order) {
        SCOPED_TRACE(index);
        const CapturedResource& resource = built.resources[index];
        reader.SeekResource(resource.at.blockStart, resource.at.blockOffset);
        ExpectResource(reader, resource);
    }
    EXPECT_FALSE(reader.StreamFailed());
}

TEST_F(DataStreamerPCTest, SeekToTheBlockJustDecodedReusesIt)
{
    BuiltCapture built = BuildCapture({100, 100, 100});
    ASSERT_EQ(built.resources[2].at.blockStart, 0u) << "all three begin in the first block";
    Install("reuse", built.file);
    DataStreamerPC reader;
    ASSERT_TRUE(reader.OpenStream("reuse.xml", false, true));
    ExpectResource(reader, built.resources[0]);
    uint32_t ring_position = reader.GetRingReadPosition();
    for (size_t index : {2, 1, 2}) {
        reader.SeekResource(built.resources[index].at.blockStart, built.resources[index].at.blockOffset);
        EXPECT_EQ(reader.GetRingReadPosition(), ring_position) << "nothing more was taken from the ring";
        ExpectResource(reader, built.resources[index]);
    }
}

TEST_F(DataStreamerPCTest, SeekToTheFirstBlockAfterReadingAheadRestartsAtOffsetZero)
{
    BuiltCapture built = BuildCapture({1500, 900000, 300});
    ASSERT_EQ(built.resources[0].at.blockStart, 0u);
    Install("restart", built.file);
    DataStreamerPC reader(kSmallRing);
    ASSERT_TRUE(reader.OpenStream("restart.xml", false, true));
    reader.SeekResource(built.resources[2].at.blockStart, built.resources[2].at.blockOffset);
    ExpectResource(reader, built.resources[2]);
    reader.SeekResource(0, 0);
    ExpectResource(reader, built.resources[0]);
    ExpectResource(reader, built.resources[1]);
}

TEST_F(DataStreamerPCTest, DamagedCapturesFailTheStreamAfterTheirLastGoodByte)
{
    for (const test::NamedInput& seed : test::CaptureSeedInputs()) {
        SCOPED_TRACE(seed.name);
        test::DecodedCapture reference = test::DecodeCapture(seed.bytes);
        Install("damaged", seed.bytes);
        DataStreamerPC reader(kSmallRing);
        ASSERT_TRUE(reader.OpenStream("damaged.xml", false, true));
        ASSERT_TRUE(reader.StreamActive());

        // Asking for more than was recorded delivers exactly the good bytes and zeroes the rest.
        size_t asked = reference.bytes.size() + 10;
        uint32_t delivered = 0;
        std::vector<uint8_t> bytes = Read(reader, asked, &delivered);
        EXPECT_EQ(delivered, reference.bytes.size());
        EXPECT_TRUE(std::equal(reference.bytes.begin(), reference.bytes.end(), bytes.begin()));
        EXPECT_TRUE(std::all_of(bytes.begin() + delivered, bytes.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(reader.StreamFailed());

        // A failed stream stays failed: nothing more is delivered, opens fail, sizes are 0.
        EXPECT_EQ(reader.ReadData(bytes.data(), 4), 0u);
        EXPECT_EQ(reader.OpenFile(0xFFFFFFFFu), 0xFFFFFFFFu);
        EXPECT_EQ(reader.GetFileSize(0), 0u);
        reader.SeekResource(0, 0);
        EXPECT_EQ(reader.ReadData(bytes.data(), 1), 0u);
        EXPECT_EQ(reader.CloseStream(false), 0);
        EXPECT_FALSE(reader.StreamActive());
    }
}

TEST_F(DataStreamerPCTest, SeekBeyondTheCaptureOrOffsetBeyondTheBlockFailsTheStream)
{
    // Stored blocks, so that a header read from inside a payload is known to be nonsense.
    BuiltCapture built = BuildCapture({100, 200}, false);
    Install("beyond", built.file);
    struct Case {
        const char* name;
        uint32_t blockStart;
        uint32_t blockOffset;
    };
    const Case cases[] = {
        {"block past the end", uint32_t(built.file.size()) + 4096, 0},
        {"offset past the block's bytes", 0, kCaptureBlockSize},
        {"header inside a payload", 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStreamerPC reader;
        ASSERT_TRUE(reader.OpenStream("beyond.xml", false, true));
        reader.SeekResource(c.blockStart, c.blockOffset);
        EXPECT_EQ(reader.OpenFile(0xFFFFFFFFu), 0xFFFFFFFFu);
        EXPECT_TRUE(reader.StreamFailed());
    }
}

TEST_F(DataStreamerPCTest, OpeningRules)
{
    Install("present", BuildCapture({10}).file);
    DataStreamerPC streamer;

    // A capture that is not there leaves the streamer inactive: files come from the disk.
    EXPECT_TRUE(streamer.OpenStream("absent.xml", false, true));
    EXPECT_FALSE(streamer.StreamActive());
    // A name that does not fit a path buffer is refused either way.
    std::string longName(DataStreamerPC::kPathBufferSize, 'a');
    EXPECT_FALSE(streamer.OpenStream(longName.c_str(), false, true));
    EXPECT_FALSE(streamer.OpenStream(longName.c_str(), true, true));
    EXPECT_FALSE(streamer.OpenStream(nullptr, true, true));
    // The capture's name must fit as well: 256 characters and ".x" become 260 with "qds", one too many.
    std::string nearLimit = std::string(DataStreamerPC::kPathBufferSize - 4, 'a') + ".x";
    EXPECT_FALSE(streamer.OpenStream(nearLimit.c_str(), false, true));
    // A capture that cannot be created is refused.
    EXPECT_FALSE(streamer.OpenStream("../outside.qds", true, true));
    EXPECT_FALSE(streamer.StreamActive());

    // Opening while a capture plays back closes it first; opening while one records is refused.
    ASSERT_TRUE(streamer.OpenStream("present.xml", false, true));
    ASSERT_TRUE(streamer.StreamActive());
    ASSERT_TRUE(streamer.OpenStream("present.xml", false, true));
    EXPECT_EQ(streamer.OpenFile(0xFFFFFFFFu), 101u) << "the reopened capture starts from its beginning";
    ASSERT_TRUE(streamer.OpenStream("recording.qds", true, true));
    EXPECT_TRUE(streamer.IsCapturing());
    EXPECT_FALSE(streamer.OpenStream("present.xml", false, true));
    EXPECT_FALSE(streamer.OpenStream("other.qds", true, true));
    EXPECT_TRUE(streamer.IsCapturing());
}

TEST_F(DataStreamerPCTest, ClosingWhileTheReadAheadRunsStopsItPromptly)
{
    BuiltCapture built = BuildCapture({2000000});
    Install("close", built.file);
    DataStreamerPC reader(kSmallRing);
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(reader.OpenStream("close.xml", false, true));
        Read(reader, rng() % 300000);
        EXPECT_EQ(reader.CloseStream(true), 0);
    }
    EXPECT_FALSE(reader.StreamActive());
}

}  // namespace
