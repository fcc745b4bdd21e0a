/*
 * Builds a whole font file in memory, in one pass over the glyphs. `WriteFontFile` checks and
 * sorts them first, then alternates runs for the gaps between codes (`EmptyRun`) with glyph
 * records whose pixels `Pack` appends. The ascending order carries the scheme: gaps come from
 * subtracting neighbouring codes, and the records with the runs must add up to exactly 65536
 * codes.
 */
#include "render/FontFileWriter.h"

#include <algorithm>

namespace tvk {

namespace {

// The first byte of a record is either a width or a run marker, and 0 and 255 are the markers.
constexpr uint32_t kMaxWidth = 254;
constexpr uint32_t kMaxHeight = 255;
constexpr uint32_t kCodes = 65536;
constexpr uint8_t kEmptyRun = 0;
constexpr uint32_t kMaxRun = 0xFFFF;

// A zero count writes nothing, as a run must cover at least one code. Counts go low byte first, so
// 65536 codes become 0, 255, 255 and then 0, 1, 0.
void EmptyRun(std::vector<uint8_t>& out, uint32_t count)
{
    while (count > 0) {
        const uint32_t n = std::min(count, kMaxRun);
        out.push_back(kEmptyRun);
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(n >> 8));
        count -= n;
    }
}

// Packs the glyph's pixels at `bits` each, continuously over the whole glyph.
void Pack(const FontGlyph& glyph, uint32_t bits, std::vector<uint8_t>& out)
{
    const uint32_t levels = (1u << bits) - 1;
    uint32_t accumulator = 0, filled = 0;
    for (uint8_t coverage : glyph.coverage) {
        // Adding 127 rounds to nearest: at 2 bits, coverage 128 gives (128 * 3 + 127) / 255 = 2.
        const uint32_t level = (uint32_t(coverage) * levels + 127) / 255;
        accumulator = accumulator << bits | level;
        filled += bits;
        // At most 7 bits wait here and 8 are added, so the accumulator never holds more than 15.
        while (filled >= 8) {
            out.push_back(uint8_t(accumulator >> (filled - 8)));
            filled -= 8;
            accumulator &= (1u << filled) - 1;
        }
    }
    // The last byte is filled up with zero bits, so the next record starts on a byte boundary.
    if (filled) out.push_back(uint8_t(accumulator << (8 - filled)));
}

}  // namespace

std::vector<uint8_t> WriteFontFile(uint32_t bits, std::vector<FontGlyph> glyphs, std::string& error)
{
    if (bits < 1 || bits > 8) {
        error = "bits per pixel outside 1 to 8";
        return {};
    }
    // Sorting also brings equal codes together, which the duplicate test below relies on.
    std::sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyph& g = glyphs[i];
        if (g.width < 1 || g.width > kMaxWidth) {
            error = "glyph " + std::to_string(g.code) + ": width " + std::to_string(g.width) + " outside 1 to 254";
            return {};
        }
        if (g.height > kMaxHeight) {
            error = "glyph " + std::to_string(g.code) + ": height " + std::to_string(g.height) + " above 255";
            return {};
        }
        if (g.coverage.size() != size_t(g.width) * g.height) {
            error = "glyph " + std::to_string(g.code) + ": coverage does not match its size";
            return {};
        }
        if (i > 0 && glyphs[i - 1].code == g.code) {
            error = "glyph " + std::to_string(g.code) + " given twice";
            return {};
        }
    }
    std::vector<uint8_t> out = {uint8_t(bits)};
    uint32_t next = 0;
    for (const FontGlyph& g : glyphs) {
        // With glyphs at 65 and 67 only, the runs are 65, 1 and finally 65468 codes.
        EmptyRun(out, g.code - next);
        out.push_back(uint8_t(g.width));
        out.push_back(uint8_t(g.height));
        Pack(g, bits, out);
        next = uint32_t(g.code) + 1;
    }
    EmptyRun(out, kCodes - next);
    return out;
}

}  // namespace tvk
