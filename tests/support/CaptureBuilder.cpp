/*
 * Records capture files in memory, takes them apart again and makes the seed inputs from both good
 * and broken ones. CaptureBuilder feeds values to a Writer, a DataStreamer whose file output lands
 * in a vector, and Finish closes the stream and hands the vector over. WalkCaptureBlocks finds the
 * blocks by their headers alone; DecodeCapture unpacks them and checks the padding after the last
 * one. The broken seeds are cut from a good capture or put together by hand with Block and Padded.
 */
#include "support/CaptureBuilder.h"

#include <algorithm>
#include <random>

#include "files/DataStreamer.h"
#include "base/ByteOrder.h"

namespace tvk::test {

namespace {

// Notes the registered streamer before a new one registers itself.
struct DisplacedStreamer {
    // This must be the first base of Writer: bases are built in order, so the pointer is read
    // before DataStreamer's constructor can replace it.
    DataStreamer* previous = DataStreamer::s_data_streamer;
};

}  // namespace

// The base capture writer with the file replaced by a byte vector. It puts back the streamer it
// displaced when it goes, so a builder can be used beside a live streamer.
class CaptureBuilder::Writer : private DisplacedStreamer, public DataStreamer {
public:
    explicit Writer(bool compress) { BeginCapture(compress); }
    ~Writer() override
    {
        // Closing here, not in the base destructor, lets the last writes still reach this class's
        // WriteToFile. After TakeFile this is a second close of the same stream.
        CloseStream(true);
        s_data_streamer = previous;
    }

    CapturePosition Position() const { return NextCapturePosition(*GetWriteBuffer(), Compress()); }
    std::vector<uint8_t> TakeFile()
    {
        // Closing comes first so that bytes written by the close are in the vector before it is
        // moved out.
        CloseStream(true);
        return std::move(m_file_bytes);
    }

protected:
    bool WriteToFile(const void* data, uint32_t size) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_file_bytes.insert(m_file_bytes.end(), bytes, bytes + size);
        return true;
    }

private:
    std::vector<uint8_t> m_file_bytes;
};

CaptureBuilder::CaptureBuilder(bool compress) : m_writer(std::make_unique<Writer>(compress)) {}

// Defaulted here because destroying the writer needs the complete Writer type.
CaptureBuilder::~CaptureBuilder() = default;

CaptureBuilder& CaptureBuilder::Value(uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    m_writer->WriteData(bytes, sizeof bytes);
    return *this;
}

CaptureBuilder& CaptureBuilder::Bytes(const std::vector<uint8_t>& bytes)
{
    m_writer->WriteData(bytes.data(), uint32_t(bytes.size()));
    return *this;
}

CapturePosition CaptureBuilder::Position() const { return m_writer->Position(); }

// Call this last and once, as the bytes are moved out of the writer.
std::vector<uint8_t> CaptureBuilder::Finish() { return m_writer->TakeFile(); }

// Stops at the first header that is incomplete, has an invalid length or claims more bytes than
// remain, and returns the blocks before it. Padding has no test of its own: it ends the walk by
// failing one of these.
std::vector<CaptureBlockAt> WalkCaptureBlocks(const std::vector<uint8_t>& capture)
{
    std::vector<CaptureBlockAt> blocks;
    size_t offset = 0;
    while (offset + kCaptureHeaderSize <= capture.size()) {
        uint32_t header = LoadLE32(capture.data() + offset);
        size_t end = offset + kCaptureHeaderSize + CapturePayloadLength(header);
        if (!CaptureLengthValid(header) || end > capture.size()) break;
        blocks.push_back({uint32_t(offset), header});
        offset = end;
    }
    return blocks;
}

DecodedCapture DecodeCapture(const std::vector<uint8_t>& capture)
{
    DecodedCapture result;
    size_t end = 0;
    std::vector<uint8_t> block(kCaptureBlockSize);
    for (const CaptureBlockAt& at : WalkCaptureBlocks(capture)) {
        uint32_t length = 0;
        if (!DecodeCaptureBlock(at.header, capture.data() + at.offset + kCaptureHeaderSize, block.data(), &length))
            return result;
        // Taken before the insert below, so the second number is where this block starts in the
        // decoded bytes.
        result.blocks.push_back({at.offset, uint32_t(result.bytes.size()), length});
        result.bytes.insert(result.bytes.end(), block.begin(), block.begin() + length);
        end = at.offset + kCaptureHeaderSize + CapturePayloadLength(at.header);
    }
    size_t padding = capture.size() - end;
    // At least one pad byte is required, so data that already ends on the alignment needs a whole
    // extra unit of padding. If the walk stopped early at a bad block, `end` stays there and the
    // remaining bytes must still pass as padding.
    result.intact = capture.size() % kCapturePadAlignment == 0 && padding >= 1 && padding <= kCapturePadAlignment &&
                    std::all_of(capture.begin() + long(end), capture.end(), [](uint8_t b) { return b == kCapturePadByte; });
    return result;
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"mesh ", "texture ", "anim ", "material ", "0.5 ", "1.0 ", "\n"};
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes;
    // The last word may overshoot `size` by up to 8 bytes ("material " has 9), and the resize
    // below cuts it off.
    bytes.reserve(size + 16);
    while (bytes.size() < size) {
        const char* word = kWords[rng() % std::size(kWords)];
        bytes.insert(bytes.end(), word, word + std::char_traits<char>::length(word));
    }
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

namespace {

// The header is written as given, without a check against the payload, so the seeds can make
// blocks that no writer would.
std::vector<uint8_t> Block(uint32_t header, const std::vector<uint8_t>& payload)
{
    ByteWriter writer;
    writer.u32(header);
    writer.bytes(payload.data(), payload.size());
    return std::move(writer.buffer());
}

std::vector<uint8_t> Padded(std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() + CapturePaddingSize(uint32_t(bytes.size())), kCapturePadByte);
    return bytes;
}

}  // namespace

std::vector<NamedInput> CaptureSeedInputs()
{
    std::vector<NamedInput> seeds;
    auto add = [&](const char* name, std::vector<uint8_t> bytes) { seeds.push_back({name, std::move(bytes)}); };

    // Well formed: an open, a size query and a read, compressed and stored.
    for (bool compress : {true, false}) {
        CaptureBuilder builder(compress);
        // That is 4 + 4 + 3000 + 4 = 3012 bytes of content.
        builder.Value(7).Value(3000).Bytes(PatternBytes(3000, 1)).Value(0xFFFFFFFFu);
        add(compress ? "small_compressed" : "small_stored", builder.Finish());
    }
    // Two full blocks and a short one: compressed, stored (noise) and compressed again.
    {
        CaptureBuilder builder;
        builder.Bytes(PatternBytes(kCaptureBlockSize, 2)).Bytes(NoiseBytes(kCaptureBlockSize, 3)).Bytes(PatternBytes(500, 4));
        add("three_blocks", builder.Finish());
    }
    add("empty", CaptureBuilder().Finish());

    std::vector<uint8_t> good = CaptureBuilder().Bytes(PatternBytes(5000, 5)).Finish();
    // The end of the first block, where the two cuts below are measured from: half of it breaks
    // off inside the block, all of it leaves no padding.
    size_t block_end = kCaptureHeaderSize + CapturePayloadLength(LoadLE32(good.data()));
    add("truncated_payload", std::vector<uint8_t>(good.begin(), good.begin() + long(block_end / 2)));
    add("no_padding", std::vector<uint8_t>(good.begin(), good.begin() + long(block_end)));

    add("length_over_bound", Padded(Block(kCaptureStoredFlag | (kCaptureBlockSize + 1), NoiseBytes(kCaptureBlockSize + 1, 6))));
    add("empty_block", Padded(Block(kCaptureStoredFlag, {})));
    add("compressed_noise", Padded(Block(64, NoiseBytes(64, 7))));
    {
        std::vector<uint8_t> payload(good.begin() + kCaptureHeaderSize, good.begin() + long(block_end));
        // The header counts the extra byte too, so the length agrees with the file and only the
        // decoder can notice the leftover.
        payload.push_back(0);
        add("compressed_trailing_byte", Padded(Block(uint32_t(payload.size()), payload)));
    }
    return seeds;
}

}  // namespace tvk::test
