// tvk-font: writes a GUI font file (".fnt") from a TrueType font, rasterised with FreeType.
//
//   tvk-font FONT.ttf OUTPUT.fnt [--size PIXELS] [--bits B] [--ranges FIRST-LAST,...]
//
// Defaults: 40 pixels, 4 bits per pixel, the ranges 32-126 (ASCII), 160-383 (Latin-1 and Latin
// Extended-A) and 8192-8303 (general punctuation). Every glyph is a cell as wide as its advance
// and as high as the font's line (ascender to descender, the baseline in the same row of every
// cell), so a text's glyphs line up and "A" is drawn one line tall; coverage is quantised to the
// chosen bits. Codes the font lacks, glyphs without an advance and codes outside the ranges have
// no glyph. What the engine's reader would refuse (an advance above 254 pixels, a line above 255,
// bits outside 1 to 8) is refused; the file is laid out by the engine's writer and read back with
// the engine's glyph cache before it is written next to its final name and renamed over it.
//
// The exit status is 1 on any error, 2 for a wrong command line.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/pc/UserFiles.h"
#include "platform/Roots.h"
#include "render/CharManager.h"
#include "render/FontFileWriter.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    const char* font = nullptr;
    const char* output = nullptr;
    uint32_t size = 40;
    uint32_t bits = 4;
    std::vector<std::pair<uint32_t, uint32_t>> ranges = {{32, 126}, {160, 383}, {8192, 8303}};
};

bool Number(const char* text, uint32_t low, uint32_t high, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!end || *end || end == text || value < low || value > high) return false;
    out = uint32_t(value);
    return true;
}

bool ParseRanges(const std::string& text, std::vector<std::pair<uint32_t, uint32_t>>& out)
{
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t dash = part.find('-');
        uint32_t first = 0, last = 0;
        if (dash == std::string::npos || !Number(part.substr(0, dash).c_str(), 0, 65535, first) ||
            !Number(part.substr(dash + 1).c_str(), 0, 65535, last) || first > last)
            return false;
        out.emplace_back(first, last);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    if (argc < 3) return false;
    options.font = argv[1];
    options.output = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--size" && Number(argv[i + 1], 1, 1000, options.size)) continue;
        if (name == "--bits" && Number(argv[i + 1], 0, 1000, options.bits)) continue;
        if (name == "--ranges" && ParseRanges(argv[i + 1], options.ranges)) continue;
        return false;
    }
    return argc % 2 == 1;
}

// One glyph in a cell of the line's height, its pixels placed by the bitmap's bearings.
bool Rasterise(FT_Face face, uint32_t code, int32_t ascender, uint32_t line, tvk::FontGlyph& glyph, std::string& error)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const long advance = std::lround(double(slot->advance.x) / 64.0);
    if (advance <= 0) return false;
    if (advance > 254) {
        error = "code " + std::to_string(code) + ": advance " + std::to_string(advance) + " above 254 pixels";
        return false;
    }
    glyph.code = uint16_t(code);
    glyph.width = uint32_t(advance);
    glyph.height = line;
    glyph.coverage.assign(size_t(glyph.width) * line, 0);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        const int32_t y = ascender - slot->bitmap_top + int32_t(row);
        if (y < 0 || y >= int32_t(line)) continue;
        for (uint32_t column = 0; column < bitmap.width; ++column) {
            const int32_t x = slot->bitmap_left + int32_t(column);
            if (x < 0 || x >= int32_t(glyph.width)) continue;
            const uint8_t value = bitmap.buffer[size_t(row) * size_t(std::abs(bitmap.pitch)) + column];
            uint8_t& cell = glyph.coverage[size_t(y) * glyph.width + size_t(x)];
            cell = std::max(cell, value);
        }
    }
    return true;
}

// Reads the file back as the engine does: every glyph is there with its size.
bool CheckReadBack(const std::vector<uint8_t>& file, const std::vector<tvk::FontGlyph>& glyphs)
{
    CharManager cache(0, 1024, 1024, nullptr, file.data(), uint32_t(file.size()));
    if (cache.GetDefinedCodes().size() != glyphs.size()) return false;
    for (const tvk::FontGlyph& glyph : glyphs) {
        int32_t width = 0, height = 0;
        cache.GetSize(glyph.code, width, height);
        if (glyph.code != ' ' && (uint32_t(width) != glyph.width + 1 || uint32_t(height) != glyph.height + 1)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: tvk-font FONT.ttf OUTPUT.fnt [--size PIXELS] [--bits B] [--ranges FIRST-LAST,...]\n");
        return 2;
    }
    if (options.bits < 1 || options.bits > 8) {
        std::fprintf(stderr, "tvk-font: --bits takes 1 to 8\n");
        return 1;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, options.font, 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, options.size) != 0) {
        std::fprintf(stderr, "%s: not a font FreeType can read at %u pixels\n", options.font, options.size);
        if (library) FT_Done_FreeType(library);
        return 1;
    }
    const int32_t ascender = int32_t(std::ceil(double(face->size->metrics.ascender) / 64.0));
    const int32_t descender = int32_t(std::floor(double(face->size->metrics.descender) / 64.0));
    const int32_t line = ascender - descender;
    std::vector<tvk::FontGlyph> glyphs;
    std::string error;
    if (line < 1 || line > 255) error = "a line of " + std::to_string(line) + " pixels is outside 1 to 255";
    for (const auto& [first, last] : options.ranges) {
        for (uint32_t code = first; code <= last && error.empty(); ++code) {
            tvk::FontGlyph glyph;
            if (Rasterise(face, code, ascender, uint32_t(line), glyph, error)) glyphs.push_back(std::move(glyph));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::vector<uint8_t> file;
    if (error.empty()) file = tvk::WriteFontFile(options.bits, glyphs, error);
    if (!error.empty() || file.empty()) {
        std::fprintf(stderr, "%s: %s\n", options.font, error.empty() ? "no glyph" : error.c_str());
        return 1;
    }
    if (!CheckReadBack(file, glyphs)) {
        std::fprintf(stderr, "%s: the font file does not read back\n", options.output);
        return 1;
    }
    // The engine writes below its user root: the file's folder becomes the root.
    const fs::path target = fs::absolute(options.output);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    tvk::platform::SetUserRoot(target.parent_path().string());
    tvk::platform::SetDataRoot(target.parent_path().string());
    if (!tvk::WriteUserFile(target.filename().string().c_str(), file.data(), uint32_t(file.size()))) {
        std::fprintf(stderr, "%s: cannot be written\n", options.output);
        return 1;
    }
    return 0;
}
