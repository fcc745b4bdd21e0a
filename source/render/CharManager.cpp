/*
 * Caches a bitmap font's glyphs in coverage textures and hands out their texture coordinates. The
 * constructor copies the font, Walk indexes it by character code, and each texture is split into
 * rows of equal height whose cells fill from the left. GetUV looks a code up; on a miss AlocChar
 * finds free space or evicts the least recently used glyph, and WriteToTexture unpacks and uploads
 * the bits. The entries, hash buckets, m_cached flags and row cells describe one state and have to
 * change together.
 */
#include "render/CharManager.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "render/Renderer.h"

namespace {

// A glyph record begins with its width, so 0 and 255 can mark runs and a real glyph is 1 to 254
// pixels wide.
constexpr uint8_t kEmptyRun = 0, kRepeatRun = 255;
// The use counter restarts here; older stamps are moved below every new one.
constexpr int32_t kCounterLimit = 134217726;
// Larger than kCounterLimit, so a shifted stamp is negative and sorts before the restarted
// counter.
constexpr float kStampShift = 5000000000.0f;
// m_full holds one bit per texture, set by 1u << t, so t must stay below 32.
constexpr int32_t kMaxTextures = 32;
// A cache entry's location keeps x in 16 bits and the row in 8: rows and columns beyond them stay
// unused.
constexpr int32_t kLocationRows = 256;
constexpr int32_t kLocationColumns = 65536;

}  // namespace

CharManager::CharManager(int32_t textureCount, int32_t width, int32_t height, TEXTURE_STRUCT** textures,
                         const uint8_t* fontData, uint32_t size)
    : m_textureWidth(std::max(width, 1)), m_textureHeight(std::max(height, 1))
{
    textureCount = std::clamp(textureCount, 0, kMaxTextures);
    for (int32_t i = 0; i < textureCount; ++i) m_textures.push_back(textures ? textures[i] : nullptr);
    if (fontData && size) m_font.assign(fontData, fontData + size);
    m_cached.assign(kCodes, false);
    m_buckets.resize(kBuckets);
    std::fill(std::begin(m_blockIndex), std::end(m_blockIndex), -1);
    // Comes before the grid is sized, because the rows and cells below depend on the smallest
    // width and the tallest glyph that Walk finds.
    m_valid = Walk();
    if (!m_valid) {
        m_defined.clear();
        m_widest = m_narrowest = 1;
        m_rowHeight = 2;
        m_lowest = 0;
    }
    // An upper bound, since a placed cell is at least one pixel wider than m_narrowest: 256 / 5
    // reserves 51 slots where at most 256 / 6 = 42 fit.
    m_cellsPerRow = m_textureWidth / std::max(m_narrowest, 1);
    m_rowsPerTexture = std::min(m_textureHeight / std::max(m_rowHeight, 1), kLocationRows);
    m_rows.assign(m_textures.size(), std::vector<Row>(size_t(std::max(m_rowsPerTexture, 0))));
    for (auto& rows : m_rows)
        for (Row& row : rows) row.cells.assign(size_t(std::max(m_cellsPerRow, 0)), 0);
    // Every texture starts as zero coverage.
    std::vector<uint8_t> zeros(size_t(m_textureWidth) * m_textureHeight, 0);
    for (int32_t t = 0; t < int32_t(m_textures.size()); ++t)
        WriteTexture(t, 0, 0, m_textureWidth, m_textureHeight, zeros.data());
}

CharManager::~CharManager() = default;

bool CharManager::Glyph(int32_t position, int32_t& width, int32_t& height) const
{
    // Byte 0 holds the bit depth, so no record starts before 1. Only the two size bytes are
    // checked here; Walk has checked the bits behind them.
    if (position < 1 || size_t(position) + 2 > m_font.size()) return false;
    const uint8_t w = m_font[size_t(position)];
    if (w == kEmptyRun || w == kRepeatRun) return false;
    width = w;
    height = m_font[size_t(position) + 1];
    return true;
}

// Reads the font as records in code order: a run is a marker and a 16-bit count, a glyph is width,
// height and packed bits. Offsets are stored in blocks of 256 codes, and a block without glyphs
// takes no space.
bool CharManager::Walk()
{
    if (m_font.empty() || m_font[0] < 1 || m_font[0] > 8) return false;
    m_bpp = m_font[0];
    int32_t minW = 0xFFFF, maxW = 0, minH = 0xFFFF, maxH = 0;
    size_t position = 1;
    // How many codes of the current run are done; it outlives a block, as `position` stays on the
    // run's record until the count is used up.
    uint32_t run = 0;
    // Until a glyph is read this names the first record, which is then a run, so Glyph refuses it
    // and an early repeat run counts as empty.
    size_t lastGlyph = 1;
    // The glyph positions of the block being walked; a block with any is kept.
    int32_t block[256];
    bool blockHasGlyph = false;
    for (uint32_t code = 0; code < kCodes;) {
        if (position >= m_font.size()) return false;
        const uint8_t kind = m_font[position];
        // A run's codes are passed at once, up to its end or the block's last code.
        uint32_t step = 1;
        int32_t offset = -1;
        if (kind == kEmptyRun || kind == kRepeatRun) {
            if (position + 3 > m_font.size()) return false;
            const uint16_t count = tvk::LoadLE16(&m_font[position + 1]);
            if (count == 0) return false;
            // A repeat run uses the glyph before it.
            int32_t w = 0, h = 0;
            if (kind == kRepeatRun && Glyph(int32_t(lastGlyph), w, h)) offset = int32_t(lastGlyph);
            // A run of 300 from code 250 goes in steps of 6, 256 and 38, each ending at a block's
            // edge or the run's end.
            step = std::min(count - run, 256 - code % 256);
            run += step;
            if (run == count) {
                run = 0;
                position += 3;
            }
        } else {
            if (position + 2 > m_font.size()) return false;
            const int32_t w = kind, h = m_font[position + 1];
            // The bits are packed across rows and rounded up once per glyph: 5 x 7 at 2 bits is 70
            // bits, so 9 bytes.
            const uint64_t bytes = (uint64_t(w) * uint64_t(h) * uint64_t(m_bpp) + 7) / 8;
            if (position + 2 + bytes > m_font.size()) return false;
            minW = std::min(minW, w), maxW = std::max(maxW, w);
            minH = std::min(minH, h), maxH = std::max(maxH, h);
            m_defined.push_back(uint16_t(code));
            lastGlyph = position;
            offset = int32_t(position);
            position += 2 + size_t(bytes);
            run = 0;
        }
        std::fill(block + code % 256, block + code % 256 + step, offset);
        blockHasGlyph = blockHasGlyph || offset >= 0;
        code += step;
        if (code % 256 == 0) {
            if (blockHasGlyph) {
                m_blockIndex[code / 256 - 1] = int32_t(m_offsets.size() / 256);
                m_offsets.insert(m_offsets.end(), block, block + 256);
            }
            blockHasGlyph = false;
        }
    }
    // The last run must have ended exactly at the last code.
    if (run != 0 || m_defined.empty()) return false;
    m_widest = maxW + 1;
    m_rowHeight = maxH + 2;
    m_narrowest = minW + 1;
    m_lowest = minH;
    return true;
}

int32_t CharManager::GetOffset(uint16_t code) const
{
    if (!m_valid) return -1;
    // Code 321 is entry 65 of block 1; -1 stands for a block with no glyph.
    const int32_t block = m_blockIndex[code / 256];
    return block < 0 ? -1 : m_offsets[size_t(block) * 256 + code % 256];
}

// ---------------------------------------------------------------------------------------------
// The glyph table

int32_t CharManager::GetCharPos(uint16_t code) const
{
    if (!m_cached[code]) return -1;
    for (int32_t index : m_buckets[Transform(code, kBuckets)])
        if (m_entries[size_t(index)].code == code) return index;
    return -1;
}

// The code must not be cached yet. The push can move m_entries, so references to entries do not
// survive it.
int32_t CharManager::AddEntry(uint16_t code, const Entry& entry)
{
    const int32_t index = int32_t(m_entries.size());
    m_entries.push_back(entry);
    m_entries.back().code = code;
    m_buckets[Transform(code, kBuckets)].push_back(index);
    m_cached[code] = true;
    return index;
}

// Keeps m_entries dense: with five entries, removing index 1 moves index 4 there. The texture cell
// is not given back to its row; AlocChar puts the new glyph in it.
void CharManager::RemoveEntry(int32_t index)
{
    const uint16_t code = m_entries[size_t(index)].code;
    auto& bucket = m_buckets[Transform(code, kBuckets)];
    bucket.erase(std::find(bucket.begin(), bucket.end(), index));
    m_cached[code] = false;
    const int32_t last = int32_t(m_entries.size()) - 1;
    if (index != last) {
        // The last entry takes the place; its bucket names it by its new index.
        m_entries[size_t(index)] = m_entries[size_t(last)];
        auto& moved = m_buckets[Transform(m_entries[size_t(index)].code, kBuckets)];
        *std::find(moved.begin(), moved.end(), last) = index;
    }
    m_entries.pop_back();
}

void CharManager::InvalidateAllTextures()
{
    for (auto& rows : m_rows)
        for (Row& row : rows) {
            row.used = 0;
            std::fill(row.cells.begin(), row.cells.end(), 0);
        }
    m_full = 0;
    m_cached.assign(kCodes, false);
    m_entries.clear();
    for (auto& bucket : m_buckets) bucket.clear();
}

// ---------------------------------------------------------------------------------------------
// Placing glyphs

bool CharManager::FindPlace(int32_t width, int32_t, int32_t& x, int32_t& row, int32_t& texture)
{
    for (int32_t t = 0; t < int32_t(m_rows.size()); ++t) {
        if (m_full & (1u << t)) continue;
        for (int32_t r = 0; r < int32_t(m_rows[size_t(t)].size()); ++r) {
            const Row& candidate = m_rows[size_t(t)][size_t(r)];
            // `width` is the glyph's plus 1, and 1 more gives the w + 2 cell that WriteToTexture
            // takes; the two sums must agree.
            if (candidate.used + width + 1 <= std::min(m_textureWidth, kLocationColumns)) {
                x = candidate.used;
                row = r;
                texture = t;
                return true;
            }
        }
        m_full |= 1u << t;
    }
    return false;
}

void CharManager::WriteTexture(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bytes)
{
    if (!g_renderer || texture < 0 || texture >= int32_t(m_textures.size())) return;
    g_renderer->UpdateTexture(m_textures[size_t(texture)], uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height),
                              bytes, 1);
}

void CharManager::WriteToTexture(int32_t position, int32_t x, int32_t rowIndex, int32_t texture)
{
    int32_t w = 0, h = 0;
    if (!Glyph(position, w, h) || texture < 0 || texture >= int32_t(m_rows.size()) || rowIndex < 0 ||
        rowIndex >= int32_t(m_rows[size_t(texture)].size()))
        return;
    Row& row = m_rows[size_t(texture)][size_t(rowIndex)];
    const int32_t cell = w + 2;
    int32_t sum = 0;
    size_t k = 0;
    while (k < row.cells.size() && sum < x && sum < row.used) sum += row.cells[k++];
    // x must be the start of a cell or the end of the used part. With cells of 7 and 9, 7 reuses
    // the second, 16 appends and 10 is refused.
    if (sum != x) return;
    if (x == row.used) {
        if (row.used + cell > m_textureWidth || k >= row.cells.size()) return;
        row.cells[k] = cell;
        row.used += cell;
    } else if (k >= row.cells.size() || row.cells[k] < cell) {
        return;
    }
    // The glyph in rows 1 .. h and columns 0 .. w - 1 of a zeroed cell.
    std::vector<uint8_t> block(size_t(cell) * size_t(h + 2), 0);
    const uint8_t* bits = &m_font[size_t(position) + 2];
    uint64_t bit = 0;
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px, bit += uint64_t(m_bpp)) {
            uint32_t value = 0;
            for (int32_t i = 0; i < m_bpp; ++i) {
                const uint64_t at = bit + uint64_t(i);
                // Bits come most significant first and run on from row to row without padding.
                value = value << 1 | ((bits[at / 8] >> (7 - at % 8)) & 1);
            }
            // Bit replication to 8 bits.
            uint32_t coverage = 0;
            // Repeats the value down the byte so that full coverage becomes 255: the 3-bit value 5
            // (101) gives 160 + 20 + 2 = 182.
            for (int32_t shift = 8 - m_bpp; shift > -m_bpp; shift -= m_bpp)
                coverage |= shift >= 0 ? value << shift : value >> -shift;
            block[size_t(py + 1) * size_t(cell) + size_t(px)] = uint8_t(coverage);
        }
    WriteTexture(texture, x, rowIndex * m_rowHeight, cell, h + 2, block.data());
}

// Places an uncached code and returns its index. A code without a glyph gets an entry as well, so
// the next lookup finds it at once.
int32_t CharManager::AlocChar(uint16_t code)
{
    const int32_t position = GetOffset(code);
    int32_t w = 0, h = 0;
    if (position < 0 || !Glyph(position, w, h)) {
        Entry absent;
        absent.stamp = float(m_useCounter);
        return AddEntry(code, absent);
    }
    const int32_t cellW = w + 1, cellH = h + 1;
    int32_t x = 0, row = 0, texture = 0;
    if (!FindPlace(cellW, cellH, x, row, texture)) {
        // Full: evict the least recently used glyph whose cell is wide enough.
        m_preallocating = m_preallocated = false;
        int32_t victim = -1;
        for (int32_t i = 0; i < int32_t(m_entries.size()); ++i) {
            const Entry& e = m_entries[size_t(i)];
            if (e.location == kAbsent) continue;
            const Row& r = m_rows[e.location >> 24][(e.location >> 16) & 0xFF];
            if (size_t(e.cell) >= r.cells.size() || r.cells[size_t(e.cell)] < cellW + 1) continue;
            if (victim < 0 || e.stamp < m_entries[size_t(victim)].stamp) victim = i;
        }
        if (victim < 0) {
            Entry absent;
            absent.stamp = float(m_useCounter);
            return AddEntry(code, absent);
        }
        // Read before RemoveEntry, which can put another entry in this slot.
        const uint32_t location = m_entries[size_t(victim)].location;
        x = int32_t(location & 0xFFFF);
        row = int32_t((location >> 16) & 0xFF);
        texture = int32_t(location >> 24);
        RemoveEntry(victim);
    }
    WriteToTexture(position, x, row, texture);
    const Row& r = m_rows[size_t(texture)][size_t(row)];
    int32_t cellIndex = 0, sum = 0;
    while (size_t(cellIndex) < r.cells.size() && sum < x) sum += r.cells[size_t(cellIndex++)];
    Entry entry;
    entry.cell = cellIndex;
    // x 70, row 3 and texture 2 pack to 0x02030046.
    entry.location = uint32_t(x) | uint32_t(row) << 16 | uint32_t(texture) << 24;
    entry.stamp = float(m_useCounter);
    entry.size = uint32_t(cellW) | uint32_t(cellH) << 8;
    return AddEntry(code, entry);
}

bool CharManager::PreallocChars()
{
    m_preallocating = true;
    m_preallocated = false;
    for (uint16_t code : m_defined) {
        if (GetCharPos(code) < 0) AlocChar(code);
        // AlocChar clears the flag when it finds no free place, so a font that does not fit ends
        // the loop; what is cached by then stays.
        if (!m_preallocating) return false;
    }
    m_preallocated = true;
    m_preallocating = false;
    return true;
}

void CharManager::GetUV(uint16_t code, int32_t& width, int32_t& height, float& u0, float& v0, float& u1, float& v1,
                        TEXTURE_STRUCT*& texture)
{
    if (++m_useCounter >= kCounterLimit) {
        // Without the shift, glyphs unused since the restart would look newer than ones in use,
        // and the wrong ones would be evicted.
        for (Entry& e : m_entries) e.stamp -= kStampShift;
        m_useCounter = 0;
    }
    int32_t index = GetCharPos(code);
    if (index < 0) index = AlocChar(code);
    // Bound only after AlocChar, which can move m_entries.
    Entry& entry = m_entries[size_t(index)];
    entry.stamp = float(m_useCounter);
    if (entry.location == kAbsent) {
        width = m_narrowest;
        height = m_lowest;
        u0 = v0 = u1 = v1 = 1.0f;
        texture = m_textures.empty() ? nullptr : m_textures[0];
    } else {
        width = int32_t(entry.size & 0xFF);
        height = int32_t((entry.size >> 8) & 0xFF);
        const uint32_t x = entry.location & 0xFFFF, row = (entry.location >> 16) & 0xFF;
        u0 = float(x) / float(m_textureWidth);
        // The area starts at the blank row above the glyph and, being h + 1 high, ends with the
        // glyph's last row.
        v0 = float(row * uint32_t(m_rowHeight)) / float(m_textureHeight);
        u1 = u0 + float(width) / float(m_textureWidth);
        v1 = v0 + float(height) / float(m_textureHeight);
        texture = m_textures[entry.location >> 24];
    }
    if (code == ' ') {
        // The space is as wide as "i" where the font has one.
        const int32_t i = GetOffset('i');
        int32_t w = 0, h = 0;
        // Only the width changes here; the coordinates above stay as they are. Without an "i", a
        // width of 4 becomes 12.
        width = (i >= 0 && Glyph(i, w, h)) ? w : 3 * width;
    }
}

// Measures from the font alone, without placing the glyph or touching its stamp, so measuring text
// evicts nothing. The sums for glyphs and for the space must match those of GetUV.
void CharManager::GetSize(uint16_t code, int32_t& width, int32_t& height) const
{
    const int32_t position = GetOffset(code);
    int32_t w = 0, h = 0;
    if (position >= 0 && Glyph(position, w, h)) {
        width = w + 1;
        height = h + 1;
    } else {
        width = m_narrowest;
        height = m_lowest;
    }
    if (code == ' ') {
        const int32_t i = GetOffset('i');
        width = (i >= 0 && Glyph(i, w, h)) ? w : 3 * width;
    }
}

void CharManager::WriteTestString(int32_t count, float scale)
{
    if (!g_renderer || count <= 0) return;
    std::vector<uint16_t> line;
    float y = 32.0f;
    const COLOR white(1, 1, 1, 1);
    for (size_t i = 0; i < m_defined.size(); ++i) {
        line.push_back(m_defined[i]);
        // The second test flushes a short last line: 100 codes at 32 a line give three full lines
        // and one of 4.
        if (line.size() == size_t(count) || i + 1 == m_defined.size()) {
            line.push_back(0);
            g_renderer->TextUNICODE(10.0f, y, scale, scale, 0.0f, line.data(), white, this);
            line.clear();
            y += scale * float(m_rowHeight);
        }
    }
}
