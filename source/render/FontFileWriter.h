// FontFileWriter.h: writes the font files `CharManager` reads (".fnt", see CharManager.h).
//
// A glyph is a cell of 8-bit coverage values; the writer quantises them to the file's bits per
// pixel (rounding to the nearest level), packs each glyph's pixels row by row, most significant
// bit first, and describes every code without a glyph with 0 runs. It refuses what the reader
// refuses: bits outside 1 to 8, a glyph width outside 1 to 254, a height above 255, a code given
// twice. Tools make fonts with it and the renderer its built-in font.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"

namespace tvk {

struct FontGlyph {
    uint16_t code = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // width x height coverage values, row by row from the top.
    std::vector<uint8_t> coverage;
};

// The font file; empty with a reason in `error` when the glyphs cannot be written.
std::vector<uint8_t> WriteFontFile(uint32_t bits, std::vector<FontGlyph> glyphs, std::string& error);

}  // namespace tvk
