// CaptureBuilder.h: stream-capture files (".qds") made in memory with the engine's own capture
// writer, a plain sequential decoder to check readers against, and damaged captures.
//
// The builder records values (an open's handle, a size query's answer) and bytes (reads) in call
// order exactly as a capturing streamer does, and Finish gives the whole file with its padding.
// Shared by the capture tests, the capture fuzz target's seed corpus and the capture benchmark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/CaptureBlock.h"
#include "base/Types.h"
#include "support/TestSupport.h"

namespace tvk::test {

class CaptureBuilder {
public:
    explicit CaptureBuilder(bool compress = true);
    ~CaptureBuilder();
    CaptureBuilder(const CaptureBuilder&) = delete;
    CaptureBuilder& operator=(const CaptureBuilder&) = delete;

    CaptureBuilder& Value(uint32_t value);
    CaptureBuilder& Bytes(const std::vector<uint8_t>& bytes);
    // Where the next recorded byte lands, as a stream index records it.
    CapturePosition Position() const;
    // Writes the last block and the padding; the builder takes nothing more afterwards.
    std::vector<uint8_t> Finish();

private:
    class Writer;
    std::unique_ptr<Writer> m_writer;
};

// A block header found by walking a capture from its start.
struct CaptureBlockAt {
    uint32_t offset = 0;
    uint32_t header = 0;
};
// The blocks from the start of the file up to the first header that does not announce a
// well-formed length or whose payload runs past the end.
std::vector<CaptureBlockAt> WalkCaptureBlocks(const std::vector<uint8_t>& capture);

// The recorded bytes of a capture decoded block after block in memory, up to the first damage,
// with where each good block's bytes begin among them. `intact`: the blocks end in valid padding
// and the file size is a multiple of 2048.
struct DecodedBlock {
    uint32_t offset = 0;      // of the header in the file
    uint32_t raw_offset = 0;  // of the block's first byte among the recorded bytes
    uint32_t raw_length = 0;
};
struct DecodedCapture {
    std::vector<uint8_t> bytes;
    std::vector<DecodedBlock> blocks;
    bool intact = false;
};
DecodedCapture DecodeCapture(const std::vector<uint8_t>& capture);

// Deterministic contents: text-like bytes that compress well, and noise that does not.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);
std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed);

// The seed inputs of the capture fuzz target: whole capture files, well-formed and damaged.
std::vector<NamedInput> CaptureSeedInputs();

}  // namespace tvk::test
