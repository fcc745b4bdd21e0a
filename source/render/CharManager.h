// CharManager.h: the glyph cache of a bitmap font (`CharManager`).
//
// A font (".fnt" data) covers the 16-bit character range, but only the glyphs that are drawn are
// kept in the cache's textures: a glyph is decoded into a free cell of a texture the first time
// it is asked for; once every texture is full, a new glyph evicts the least recently used glyph
// whose cell is wide enough. The GUI's fonts, the console's font and the renderer's built-in
// system font each have one. (The renderer builds its own cache of the system font; it lives
// with the renderer so that the renderer needs nothing above it.)
//
// Font data: byte 0 is the bits per pixel b (1 to 8), then records for the codes 0 .. 65535 in
// order: a glyph record (width w 1..254, height h, then ceil(w h b / 8) bytes of pixels, rows
// packed continuously, most significant bit first) describes one code; a run record (0 or 255,
// then a 16-bit count N >= 1) describes N codes without a glyph (0) or using the last glyph before
// the run (255). Data that does not describe all 65536 codes within its size is treated as a font
// without glyphs; nothing is read outside it.
//
// Glyphs are written into 8-bit coverage (alpha) texels through `Renderer::UpdateTexture`; each
// cell keeps a blank row above the glyph and a blank column to its right.
#pragma once

#include <cstdint>
#include <vector>

#include "files/TextureStruct.h"

class CharManager {
public:
    static constexpr uint32_t kCodes = 65536;
    static constexpr uint32_t kBuckets = 251;
    static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

    // Takes the font data (a copy of `size` bytes); borrows the textures (at most 32).
    CharManager(int32_t textureCount, int32_t width, int32_t height, TEXTURE_STRUCT** textures, const uint8_t* fontData,
                uint32_t size);
    ~CharManager();
    CharManager(const CharManager&) = delete;
    CharManager& operator=(const CharManager&) = delete;

    // The glyph's cell size, texture coordinates and texture, caching the glyph when needed. A code
    // without glyph answers the narrowest width, the lowest height and the coordinates (1, 1).
    void GetUV(uint16_t code, int32_t& width, int32_t& height, float& u0, float& v0, float& u1, float& v1,
               TEXTURE_STRUCT*& texture);
    // The cell size `GetUV` answers for the code, read from the font alone: nothing is cached, so
    // text layout on any thread may ask while the cache is drawn from.
    void GetSize(uint16_t code, int32_t& width, int32_t& height) const;
    // The cache entry of a code, or -1.
    int32_t GetCharPos(uint16_t code) const;
    // Places the code's glyph in the cache (evicting when full); the entry's index.
    int32_t AlocChar(uint16_t code);
    // Places every glyph of the font; false when the cache had to evict (it cannot hold them all).
    bool PreallocChars();
    // Forgets every cached glyph (the texels stay).
    void InvalidateAllTextures();
    // File position of the code's glyph record, or -1 for a code without glyph.
    int32_t GetOffset(uint16_t code) const;
    bool FindPlace(int32_t width, int32_t height, int32_t& x, int32_t& row, int32_t& texture);
    void WriteToTexture(int32_t position, int32_t x, int32_t row, int32_t texture);
    void WriteTexture(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bytes);
    // Debug view: every defined code in lines of `count`, white, from (10, 32).
    void WriteTestString(int32_t count, float scale);
    static uint32_t Transform(uint32_t code, uint32_t n) { return code % n; }

    int32_t GetMinY() const { return m_lowest; }
    int32_t GetRowHeight() const { return m_rowHeight; }
    bool IsPreallocated() const { return m_preallocated; }
    const std::vector<uint16_t>& GetDefinedCodes() const { return m_defined; }
    size_t GetCachedCount() const { return m_entries.size(); }

private:
    struct Entry {
        int32_t cell = 0;
        uint32_t location = kAbsent;  // x | row << 16 | texture << 24
        float stamp = 0.0f;
        uint32_t size = 0;  // (width + 1) | (height + 1) << 8
        uint16_t code = 0;
    };
    struct Row {
        int32_t used = 0;
        std::vector<int32_t> cells;
    };

    bool Walk();
    int32_t AddEntry(uint16_t code, const Entry& entry);
    void RemoveEntry(int32_t index);
    // The glyph record at a position: width, height and pixel bytes.
    bool Glyph(int32_t position, int32_t& width, int32_t& height) const;

    bool m_preallocating = false, m_preallocated = false;
    int32_t m_useCounter = 0;
    int32_t m_bpp = 0;
    int32_t m_widest = 0, m_rowHeight = 0, m_narrowest = 0, m_lowest = 0;
    int32_t m_cellsPerRow = 0, m_rowsPerTexture = 0;
    int32_t m_textureWidth = 0, m_textureHeight = 0;
    // The glyph record position of every code (-1: none), by blocks of 256 codes: only blocks
    // with a glyph are kept, `m_blockIndex` numbers them (-1: a block without glyphs).
    int32_t m_blockIndex[256];
    std::vector<int32_t> m_offsets;
    std::vector<uint8_t> m_font;
    bool m_valid = false;
    std::vector<std::vector<Row>> m_rows;  // per texture
    uint32_t m_full = 0;
    std::vector<TEXTURE_STRUCT*> m_textures;
    std::vector<bool> m_cached;
    std::vector<Entry> m_entries;
    std::vector<std::vector<int32_t>> m_buckets;
    std::vector<uint16_t> m_defined;
};
