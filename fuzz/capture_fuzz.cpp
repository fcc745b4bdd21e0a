// Arbitrary bytes played back as a stream-capture file: the reader must deliver exactly the bytes
// a plain block-by-block decode of the same file gives, fail its stream at the first damage
// instead of crashing or hanging, and land on the right bytes when positioned on a block.
#include <algorithm>
#include <vector>

#include "files/DataStreamerPC.h"
#include "support/CaptureBuilder.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

// Inputs decoding to more than this are only replayed, not compared (LZO expands a few bytes
// into a whole block, so a small input may stand for a large capture).
constexpr size_t kMaxCompared = 16 << 20;
constexpr size_t kMaxInput = 1 << 20;
constexpr uint32_t kRing = 2 * DataStreamerPC::kReadRequestSize;

// Reads `count` bytes and checks them against the reference from `at`; false once the stream
// could not deliver them all (which must be exactly when the reference has no more).
bool ReadAndCompare(DataStreamerPC& reader, const std::vector<uint8_t>& reference, size_t at, size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t delivered = reader.ReadData(bytes.data(), uint32_t(count));
    size_t available = at < reference.size() ? reference.size() - at : 0;
    Require(delivered == std::min(count, available));
    Require(std::equal(bytes.begin(), bytes.begin() + delivered, reference.begin() + long(at)));
    Require(std::all_of(bytes.begin() + delivered, bytes.end(), [](uint8_t b) { return b == 0; }));
    Require((delivered < count) == reader.StreamFailed());
    return delivered == count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput) return 0;
    std::vector<uint8_t> capture(data, data + size);
    tvk::test::WriteFuzzInput("capture", "fuzz.qds", data, size);
    tvk::test::DecodedCapture reference = tvk::test::DecodeCapture(capture);
    bool compare = reference.bytes.size() <= kMaxCompared;

    DataStreamerPC reader(kRing);
    // The whole capture in pieces of varying size, then one byte more than it holds.
    Require(reader.OpenStream("fuzz.xml", false, true) && reader.StreamActive());
    if (compare) {
        size_t at = 0;
        for (size_t step = 1; ReadAndCompare(reader, reference.bytes, at, step); step = step * 3 + 1) at += step;
        Require(reader.StreamFailed());
    }

    // Positioned on good blocks (chosen by the input), at an offset inside each.
    Require(reader.OpenStream("fuzz.xml", false, true) && !reader.StreamFailed());
    for (size_t i = 0; compare && i < std::min<size_t>(size, 6) && !reference.blocks.empty(); ++i) {
        const tvk::test::DecodedBlock& block = reference.blocks[data[i] % reference.blocks.size()];
        uint32_t offset = block.raw_length ? data[size - 1 - i] * 131u % (block.raw_length + 1) : 0;
        reader.SeekResource(block.offset, offset);
        if (!ReadAndCompare(reader, reference.bytes, block.raw_offset + offset, 1 + data[i] * 97u)) break;
    }

    // Anywhere at all: whatever happens, nothing is delivered beyond what was asked.
    Require(reader.OpenStream("fuzz.xml", false, true));
    uint32_t start = size >= 4 ? uint32_t(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24) : 0;
    reader.SeekResource(start, start >> 16);
    std::vector<uint8_t> bytes(4096);
    Require(reader.ReadData(bytes.data(), uint32_t(bytes.size())) <= bytes.size());
    reader.CloseStream(true);
    return 0;
}
