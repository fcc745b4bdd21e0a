/*
 * Converts tiled, big-endian Wii texture data into linear DDS images, and a DXT1 DDS image back
 * into Wii tiles. The raw converter parses one of two header forms, checks that the input holds
 * the announced data, allocates the output in one piece with room in front, then walks the levels
 * from the largest down while source and target pointers advance together. Plain CMPR stays
 * compressed as DXT1 blocks; the other converted formats become 32-bit A8R8G8B8 texels. The DDS
 * wrapper reserves 128 bytes in front and fills in the header after the texels are done. No state
 * is shared between calls, and the caller owns the returned buffer.
 */
#include "files/TextureConversion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/FileObject.h"
#include "base/ByteOrder.h"
#include "platform/gfx/DdsFile.h"

namespace {

constexpr uint32_t kRGB5A3 = 5, kRGBA8 = 6, kCMPR = 14, kCMPRAlphaCMPR = 256, kCube565 = 1024, kCMPRAlpha4 = 2048,
                   kCMPRAlpha8 = 2304;
// These two formats count as converted but yield no buffer, so a true result from the raw
// converter does not promise a non-null output.
constexpr uint32_t kNothingA = 512, kNothingB = 768;
constexpr uint32_t kTileBytes = 32;  // every tiled Wii layout here: 32 bytes a tile (64 for RGBA8)

// Shifting a 32-bit value by 32 or more is undefined in C++, hence the test. The result can be 0
// on the shorter side: an 8 x 2 image at level 2 gives 2 x 0, so users of it clamp to 1.
uint32_t LevelEdge(uint32_t edge, uint32_t level) { return level >= 32 ? 0 : edge >> level; }

uint16_t LoadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Nothing is masked here: each channel must already fit in 8 bits, or it would spill into its
// neighbour.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Little-endian storage puts the bytes in memory as blue, green, red, alpha on a host of either
// byte order, matching the A8R8G8B8 masks in the DDS header.
void StoreTexel(uint8_t* out, uint32_t argb) { tvk::StoreLE32(out, argb); }

// Tiles of a level of `edge` texels in tiles of `tile` texels: at least one.
uint64_t Tiles(uint32_t w, uint32_t h, uint32_t tileW, uint32_t tileH)
{
    // Rounds up, because a partly covered tile is stored whole: 10 x 5 texels in 4 x 4 tiles take
    // 3 * 2 = 6 tiles. The 64-bit product keeps the size checks free of wraparound.
    return uint64_t((std::max(w, 1u) + tileW - 1) / tileW) * ((std::max(h, 1u) + tileH - 1) / tileH);
}

// Bytes of one level of a format's tiled data (CMPR: 8 x 8 tiles of four blocks).
uint64_t TiledLevelBytes(uint32_t format, uint32_t w, uint32_t h)
{
    // An 8 x 8 level takes 128 bytes as RGB5A3, 256 as RGBA8 and 32 as CMPR. Formats built on CMPR
    // must be passed as kCMPR, one image at a time.
    switch (format) {
    case kRGB5A3: return Tiles(w, h, 4, 4) * kTileBytes;
    case kRGBA8: return Tiles(w, h, 4, 4) * 2 * kTileBytes;
    default: return Tiles(w, h, 8, 8) * kTileBytes;  // CMPR
    }
}

uint64_t ImageBytes(uint32_t format, const WII_TEXTURE_HEADER& h)
{
    // Small levels still cost a whole tile. A 16 x 16 CMPR image with 5 levels takes 128 + 32 + 32
    // + 32 + 32 = 256 bytes.
    uint64_t total = 0;
    for (uint32_t level = 0; level < h.levels; ++level)
        total += TiledLevelBytes(format, LevelEdge(h.width, level), LevelEdge(h.height, level));
    return total;
}

// Reads a level of CMPR tiles into DXT1 block rows of `blocksWide` blocks (realigning a copy).
void CmprToBlockRows(const uint8_t* tiles, uint32_t w, uint32_t h, uint8_t* blocks)
{
    // Blocks and tiles are rounded up separately, so the tiles may hold more blocks than the level
    // needs: a 12 x 4 level has 3 x 1 blocks but 2 x 1 tiles, which store 8 blocks.
    const uint32_t blocksWide = std::max((w + 3) / 4, 1u), blocksHigh = std::max((h + 3) / 4, 1u);
    const uint32_t tilesWide = std::max((w + 7) / 8, 1u), tilesHigh = std::max((h + 7) / 8, 1u);
    for (uint32_t ty = 0; ty < tilesHigh; ++ty)
        for (uint32_t tx = 0; tx < tilesWide; ++tx)
            for (uint32_t b = 0; b < 4; ++b) {
                // Within a tile the four blocks run left to right, then down: bit 0 of b is the
                // column and bit 1 the row. Block 3 of the tile at (1, 0) lands at block (3, 1).
                const uint32_t bx = tx * 2 + (b & 1), by = ty * 2 + (b >> 1);
                // Padding blocks beyond the level are dropped, since the target has room for
                // blocksWide * blocksHigh blocks and writing them would overrun it or land in the
                // next row.
                if (bx >= blocksWide || by >= blocksHigh) continue;
                uint8_t* block = blocks + (size_t(by) * blocksWide + bx) * 8;
                std::memcpy(block, tiles + (size_t(ty) * tilesWide + tx) * kTileBytes + b * 8, 8);
                // The sizes 4 x 4 mean one block. The realignment works on the copy in the target,
                // so the tiles keep their bytes.
                WiiRealignDXT1Blocks(block, 4, 4);
            }
}

uint32_t DxtLevelBytes(uint32_t w, uint32_t h) { return std::max((w + 3) / 4, 1u) * std::max((h + 3) / 4, 1u) * 8; }

// Decodes a level of CMPR tiles into A8R8G8B8 texels (w x h, at least one texel each way).
void DecodeCmprLevel(const uint8_t* tiles, uint32_t w, uint32_t h, uint32_t* texels)
{
    const uint32_t blocksWide = std::max((w + 3) / 4, 1u), blocksHigh = std::max((h + 3) / 4, 1u);
    std::vector<uint8_t> blocks(size_t(blocksWide) * blocksHigh * 8);
    CmprToBlockRows(tiles, w, h, blocks.data());
    // The decoder writes whole 4 x 4 blocks, so it needs an image rounded up to them. A 2 x 2
    // level decodes to 4 x 4 texels, of which the loop below keeps the first two of the first two
    // rows.
    std::vector<uint32_t> padded(size_t(blocksWide) * 4 * blocksHigh * 4);
    DecompressDXT1(padded.data(), blocks.data(), int32_t(blocksWide * 4), int32_t(blocksHigh * 4));
    for (uint32_t y = 0; y < std::max(h, 1u); ++y)
        std::memcpy(texels + size_t(y) * std::max(w, 1u), padded.data() + size_t(y) * blocksWide * 4,
                    size_t(std::max(w, 1u)) * 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DDS headers and DXT1

void DDS_HEADER::SetTexture(int32_t width, int32_t height, int32_t levels, int32_t format, bool cube)
{
    // The four masks at the end of each pixel format are in the order red, green, blue, alpha.
    // Compressed rows carry the four-character code instead and leave the masks zero.
    struct Row {
        int32_t format;
        tvk::gfx::DdsPixelFormat pf;
        uint32_t bytes;  // per texel, or per 4 x 4 block for the compressed formats
        bool compressed;
    };
    static const Row kRows[] = {
        {28, {0x2, 0, 8, 0, 0, 0, 0xFF}, 1, false},
        {50, {0x20000, 0, 8, 0xFF, 0, 0, 0}, 1, false},
        {60, {0x80000, 0, 16, 0xFF, 0xFF00, 0, 0}, 2, false},
        {51, {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00}, 2, false},
        {23, {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, 2, false},
        {25, {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, 2, false},
        {26, {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000}, 2, false},
        {63, {0x80000, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 4, false},
        {kD3DFormatA8R8G8B8, {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 4, false},
        {kD3DFormatDXT1, {0x4, uint32_t(kD3DFormatDXT1), 0, 0, 0, 0, 0}, 8, true},
        {kD3DFormatDXT5, {0x4, uint32_t(kD3DFormatDXT5), 0, 0, 0, 0, 0}, 16, true},
    };
    // Clearing first means a header that is used again keeps nothing of its former content, even
    // when no row matches the format.
    std::memset(bytes, 0, sizeof(bytes));
    for (const Row& row : kRows) {
        if (row.format != format) continue;
        const uint32_t w = uint32_t(width), h = uint32_t(height);
        // Compressed formats give the byte count of the whole top level, the others that of one
        // row: 256 x 256 yields 64 * 8 * 64 = 32768 for DXT1 and 1024 for A8R8G8B8.
        const uint32_t pitch = row.compressed ? (w / 4) * row.bytes * (h / 4) : w * row.bytes;
        tvk::gfx::WriteDdsHeader(bytes, w, h, uint32_t(levels), cube, row.pf, row.compressed, pitch);
        return;
    }
}

void DecompressDXT1(uint32_t* out, const uint8_t* in, int32_t width, int32_t height)
{
    if (!out || !in || width <= 0 || height <= 0) return;
    // Only whole blocks are decoded; with a size that is no multiple of 4 the texels past the last
    // whole block are left unwritten. DecodeCmprLevel therefore passes padded sizes.
    for (int32_t by = 0; by < height / 4; ++by) {
        for (int32_t bx = 0; bx < width / 4; ++bx, in += 8) {
            const uint16_t c0 = tvk::LoadLE16(in), c1 = tvk::LoadLE16(in + 2);
            uint32_t colors[4];
            uint32_t ch[2][3];
            for (int i = 0; i < 2; ++i) {
                const uint16_t c = i ? c1 : c0;
                // The 5:6:5 fields move to the top of their bytes with zeros below, so full red
                // (0xF800) becomes 0xF8, not 0xFF.
                ch[i][0] = (c >> 8) & 0xF8;
                ch[i][1] = (c >> 3) & 0xFC;
                ch[i][2] = (c << 3) & 0xFF;
                colors[i] = Argb(0xFF, ch[i][0], ch[i][1], ch[i][2]);
            }
            // The order of the endpoints, compared as raw 16-bit numbers, selects the mode. With
            // c0 = 0xF800 and c1 = 0x001F there are four opaque colours, and the third has red 2 *
            // 248 / 3 = 165 and blue 248 / 3 = 82.
            if (c0 > c1) {
                colors[2] = Argb(0xFF, (2 * ch[0][0] + ch[1][0]) / 3, (2 * ch[0][1] + ch[1][1]) / 3,
                                 (2 * ch[0][2] + ch[1][2]) / 3);
                colors[3] = Argb(0xFF, (ch[0][0] + 2 * ch[1][0]) / 3, (ch[0][1] + 2 * ch[1][1]) / 3,
                                 (ch[0][2] + 2 * ch[1][2]) / 3);
            } else {
                // Equal endpoints also come here: the third colour is the average of the two, and
                // index 3 is a texel with all four channels zero.
                colors[2] = Argb(0xFF, (ch[0][0] + ch[1][0]) / 2, (ch[0][1] + ch[1][1]) / 2, (ch[0][2] + ch[1][2]) / 2);
                colors[3] = 0;
            }
            // Two bits a texel, lowest bits first, row by row: texel 5 uses bits 10 and 11 and
            // lies at column 1 of row 1 in its block.
            const uint32_t indices = tvk::LoadLE32(in + 4);
            for (int32_t k = 0; k < 16; ++k)
                out[size_t(by * 4 + k / 4) * size_t(width) + size_t(bx * 4 + k % 4)] = colors[(indices >> (2 * k)) & 3];
        }
    }
}

void WiiRealignDXT1Blocks(uint8_t* blocks, int32_t width, int32_t height)
{
    if (!blocks || width <= 0 || height <= 0) return;
    // A block covers 16 texels and 8 bytes, and the blocks are taken as one continuous run, so
    // their arrangement in rows or tiles does not matter here.
    const size_t count = size_t(width) * size_t(height) / 16;
    for (size_t i = 0; i < count; ++i, blocks += 8) {
        std::swap(blocks[0], blocks[1]);
        std::swap(blocks[2], blocks[3]);
        for (int b = 4; b < 8; ++b) {
            const uint8_t v = blocks[b];
            // Reverses the four 2-bit indices in each byte: 0x1B (0, 1, 2, 3) becomes 0xE4 (3, 2,
            // 1, 0). Together with the byte swaps this is its own inverse, so one function serves
            // both directions.
            blocks[b] = uint8_t((v & 0x03) << 6 | (v & 0x0C) << 2 | (v & 0x30) >> 2 | (v & 0xC0) >> 6);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Wii textures to DDS

bool ConvertTextureWii2DDSRaw(uint8_t* data, uint32_t size, uint8_t** out, uint32_t headerRoom, uint32_t* outSize,
                              bool withLevels, WII_TEXTURE_HEADER* header)
{
    // Outputs are reset before the arguments are tested, so a refused call leaves no stale pointer
    // or size with the caller.
    if (out) *out = nullptr;
    if (outSize) *outSize = 0;
    if (!data || !out || !outSize) return false;
    WII_TEXTURE_HEADER h;
    size_t offset = 0;
    // Input without the magic, or too short for the 24-byte header, is read as the older form,
    // whose tighter edge limit also turns away most data that is no texture.
    if (size >= 24 && tvk::LoadLE32(data) == kWiiTextureMagic) {
        h = {kWiiTextureMagic, tvk::LoadLE32(data + 4), tvk::LoadLE32(data + 8), tvk::LoadLE32(data + 12),
             tvk::LoadLE32(data + 16), tvk::LoadLE32(data + 20)};
        offset = 24;
        if (h.width > kMaxWiiEdge || h.height > kMaxWiiEdge) return false;
    } else {
        if (size < 16) return false;
        h = {0, tvk::LoadLE32(data), tvk::LoadLE32(data + 4), tvk::LoadLE32(data + 8), tvk::LoadLE32(data + 12), 0};
        offset = 16;
        if (h.width > kMaxOldWiiEdge || h.height > kMaxOldWiiEdge) return false;
    }
    // The header is handed out before the remaining checks, so a caller can see it filled even
    // when the result is false.
    if (header) *header = h;
    if (h.format == kNothingA || h.format == kNothingB) return true;
    uint32_t maxLevels = 1;
    // Counts the halvings of the longer edge down to 1: 64 x 16 allows 64, 32, 16, 8, 4, 2, 1,
    // thus 7 levels. More than that is refused.
    for (uint32_t edge = std::max(h.width, h.height); edge > 1; edge >>= 1) ++maxLevels;
    if (h.width == 0 || h.height == 0 || h.levels == 0 || h.levels > maxLevels) return false;

    // The input must hold every level it announces.
    const uint8_t* texels = data + offset;
    // Cannot wrap around, as both header branches made sure that size is at least offset.
    const uint64_t available = size - offset;
    uint64_t needed = 0;
    switch (h.format) {
    case kRGB5A3:
    case kRGBA8:
    case kCMPR: needed = ImageBytes(h.format, h); break;
    case kCMPRAlphaCMPR: needed = 2 * ImageBytes(kCMPR, h); break;
    case kCMPRAlpha4: needed = 2 * ImageBytes(kCMPR, h); break;  // 4 bits per texel in 8 x 8 tiles
    case kCMPRAlpha8: {
        // The alpha takes a byte a texel, so a 32-byte tile covers 8 x 4 texels. A 16 x 16 level
        // needs 128 bytes of colour and 8 * 32 = 256 of alpha.
        needed = ImageBytes(kCMPR, h);
        for (uint32_t level = 0; level < h.levels; ++level)
            needed += Tiles(LevelEdge(h.width, level), LevelEdge(h.height, level), 8, 4) * kTileBytes;
        break;
    }
    case kCube565:
        // A cube's faces are square: the image it becomes could not be read otherwise.
        if (h.width != h.height) return false;
        // Six faces of two bytes a texel; a cube is read as a single level whatever level count
        // the header gives.
        needed = 6 * uint64_t(h.width) * h.height * 2;
        break;
    default: return false;
    }
    if (needed > available) return false;

    // This limits what is written, not what is required: the input must still hold every level,
    // because a second image starts after the last level of the first.
    const uint32_t levels = (withLevels && h.format != kCube565) ? h.levels : 1;
    uint64_t outBytes = headerRoom;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t w = std::max(LevelEdge(h.width, level), 1u), hh = std::max(LevelEdge(h.height, level), 1u);
        // Output sizes use clamped edges, as a level whose short side has reached 0 still produces
        // one texel or block in that direction.
        outBytes += h.format == kCMPR ? DxtLevelBytes(w, hh) : uint64_t(w) * hh * 4;
    }
    if (h.format == kCube565) outBytes = headerRoom + 24ull * h.width * h.height;
    // The size is returned in 32 bits, so a larger total is refused before it is allocated or cut
    // down.
    if (outBytes > 0xFFFFFFFFull) return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(outBytes)]);
    if (!buffer) return false;
    // Just the reserved room needs clearing; the texel part is written in full below.
    std::memset(buffer.get(), 0, headerRoom);
    uint8_t* target = buffer.get() + headerRoom;

    if (h.format == kCube565) {
        for (uint32_t face = 0; face < 6; ++face) {
            const uint8_t* in = texels + size_t(face) * h.width * h.height * 2;
            for (uint32_t y = 0; y < h.height; ++y)
                for (uint32_t x = 0; x < h.width; ++x) {
                    // Faces 0 and 5 are mirrored left to right, face 3 top to bottom.
                    const uint32_t sx = (face == 0 || face == 5) ? h.width - 1 - x : x;
                    const uint32_t sy = face == 3 ? h.height - 1 - y : y;
                    const uint16_t c = LoadBE16(in + (size_t(sy) * h.width + sx) * 2);
                    StoreTexel(target, Argb(0xFF, ((c >> 11) & 31) << 3, ((c >> 5) & 63) << 2, (c & 31) << 3));
                    target += 4;
                }
        }
        *out = buffer.release();
        *outSize = uint32_t(outBytes);
        return true;
    }

    // level advances by the tiled size of each level and target by the converted size; the two
    // differ, so each is stepped on its own.
    const uint8_t* level = texels;
    // The second image of the formats 256, 2048 and 2304 follows the first with all its levels.
    const uint8_t* second = texels + ImageBytes(kCMPR, h);
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t lw = LevelEdge(h.width, l), lh = LevelEdge(h.height, l);
        const uint32_t w = std::max(lw, 1u), hh = std::max(lh, 1u);
        switch (h.format) {
        case kRGB5A3:
        case kRGBA8: {
            const uint32_t tilesWide = (w + 3) / 4;
            for (uint32_t y = 0; y < hh; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    // Finds the tile, then the texel in it. In an 8 x 8 RGB5A3 level, texel x = 5,
                    // y = 6 is in tile 1 * 2 + 1 = 3, at k = 2 * 4 + 1 = 9, thus at byte 96 + 18 =
                    // 114.
                    const uint8_t* tile = level + (size_t(y / 4) * tilesWide + x / 4) * kTileBytes * (h.format == kRGBA8 ? 2 : 1);
                    const uint32_t k = (y & 3) * 4 + (x & 3);
                    uint32_t argb;
                    if (h.format == kRGB5A3) {
                        const uint16_t v = LoadBE16(tile + 2 * k);
                        // The top bit chooses the layout for each texel: set means opaque with 5
                        // bits a colour, clear means 3 bits of alpha and 4 bits a colour. 0x7FFF
                        // gives alpha 224 and colours of 240.
                        argb = (v & 0x8000) ? Argb(0xFF, ((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3)
                                            : Argb(((v >> 12) & 7) << 5, ((v >> 8) & 15) << 4, ((v >> 4) & 15) << 4,
                                                   (v & 15) << 4);
                    } else {
                        // An RGBA8 tile keeps alpha and red pairs in its first 32 bytes and green
                        // and blue pairs in the next 32.
                        argb = Argb(tile[2 * k], tile[2 * k + 1], tile[32 + 2 * k], tile[32 + 2 * k + 1]);
                    }
                    StoreTexel(target + (size_t(y) * w + x) * 4, argb);
                }
            target += size_t(w) * hh * 4;
            break;
        }
        case kCMPR:
            CmprToBlockRows(level, lw, lh, target);
            target += DxtLevelBytes(w, hh);
            break;
        default: {
            std::vector<uint32_t> colour(size_t(w) * hh);
            DecodeCmprLevel(level, lw, lh, colour.data());
            if (h.format == kCMPRAlphaCMPR) {
                std::vector<uint32_t> alpha(size_t(w) * hh);
                DecodeCmprLevel(second, lw, lh, alpha.data());
                // Takes the green byte of the second image as alpha and drops the opaque alpha the
                // decoder set.
                for (size_t i = 0; i < colour.size(); ++i) colour[i] = (colour[i] & 0x00FFFFFFu) | ((alpha[i] >> 8) & 0xFF) << 24;
            } else {
                const bool four = h.format == kCMPRAlpha4;
                const uint32_t tileH = four ? 8 : 4, tilesWide = (w + 7) / 8;
                for (uint32_t y = 0; y < hh; ++y)
                    for (uint32_t x = 0; x < w; ++x) {
                        const uint8_t* tile = second + (size_t(y / tileH) * tilesWide + x / 8) * kTileBytes;
                        const uint32_t k = (y % tileH) * 8 + (x & 7);
                        // In 4-bit tiles the even texel is the high half of the byte. Texel 5 of a
                        // tile is the low half of byte 2: 0xA7 there gives 7, stored as 0x70.
                        const uint32_t a = four ? ((k & 1) ? tile[k / 2] & 0x0F : tile[k / 2] >> 4) << 4 : tile[k];
                        colour[size_t(y) * w + x] = (colour[size_t(y) * w + x] & 0x00FFFFFFu) | a << 24;
                    }
            }
            for (size_t i = 0; i < colour.size(); ++i) StoreTexel(target + 4 * i, colour[i]);
            target += colour.size() * 4;
            // The alpha levels follow each other as the colour levels do.
            if (h.format == kCMPRAlphaCMPR || h.format == kCMPRAlpha4)
                second += TiledLevelBytes(kCMPR, lw, lh);
            else
                second += Tiles(lw, lh, 8, 4) * kTileBytes;
        }
        }
        level += TiledLevelBytes(h.format == kRGB5A3 || h.format == kRGBA8 ? h.format : kCMPR, lw, lh);
    }
    *out = buffer.release();
    *outSize = uint32_t(outBytes);
    return true;
}

bool ConvertTextureWii2DDS(const void* data, int32_t size, uint8_t** out, uint32_t* outSize)
{
    if (out) *out = nullptr;
    if (outSize) *outSize = 0;
    if (!data || size <= 0 || !out || !outSize) return false;
    // The conversion changes its input: it works on a copy.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    WII_TEXTURE_HEADER h;
    // A conversion that succeeds without a buffer is treated as a failure here, since there would
    // be no place for a DDS header.
    if (!ConvertTextureWii2DDSRaw(copy.data(), uint32_t(size), out, 128, outSize, true, &h) || !*out) {
        delete[] *out;
        *out = nullptr;
        *outSize = 0;
        return false;
    }
    int32_t format = kD3DFormatA8R8G8B8;
    if (h.format == kCMPR) format = kD3DFormatDXT1;
    DDS_HEADER dds;
    // The level count must match what was written: all levels were requested above, except that a
    // cube has one.
    dds.SetTexture(int32_t(h.width), int32_t(h.height), h.format == kCube565 ? 1 : int32_t(h.levels), format,
                   h.format == kCube565);
    std::memcpy(*out, dds.bytes, sizeof(dds.bytes));
    return true;
}

bool ConvertTextureWii2DDS(const char* fileName, uint8_t** out, uint32_t* outSize)
{
    if (out) *out = nullptr;
    if (outSize) *outSize = 0;
    std::vector<uint8_t> bytes;
    {
        // The inner scope ends the file object's life before the conversion starts; an empty file
        // or a short read is a failure.
        FileObject file(fileName, FOM_READ);
        if (!file.IsValid()) return false;
        bytes.resize(file.GetFileSize());
        if (bytes.empty() || file.Read(bytes.data(), uint32_t(bytes.size())) != int(bytes.size())) return false;
    }
    return ConvertTextureWii2DDS(bytes.data(), int32_t(bytes.size()), out, outSize);
}

// ---------------------------------------------------------------------------------------------
// DXT1 to Wii

void ConvertDXT1ToWiiDXT1(uint8_t** out, int32_t* outSize, const uint8_t* dds, int32_t ddsSize)
{
    if (out) *out = nullptr;
    if (outSize) *outSize = 0;
    if (!out || !dds || ddsSize < 128) return;
    const uint32_t height = tvk::LoadLE32(dds + 12), width = tvk::LoadLE32(dds + 16);
    // Multiples of 8 make the tiles come out full, so no padding blocks have to be invented.
    if (width == 0 || height == 0 || width > kMaxWiiEdge || height > kMaxWiiEdge || (width & 7) || (height & 7)) return;
    // DXT1 takes half a byte a texel: 64 x 64 gives 2048 bytes, and 2072 with the Wii header.
    const uint64_t bytes = uint64_t(width) * height / 2;
    if (128 + bytes > uint64_t(ddsSize)) return;
    uint8_t* result = new (std::nothrow) uint8_t[size_t(24 + bytes)];
    if (!result) return;
    const uint32_t fields[6] = {kWiiTextureMagic, width, height, kCMPR, 1, 0};
    for (int i = 0; i < 6; ++i) tvk::StoreLE32(result + 4 * i, fields[i]);
    const uint8_t* blocks = dds + 128;
    const uint32_t blocksWide = width / 4, tilesWide = width / 8;
    for (uint32_t ty = 0; ty < height / 8; ++ty)
        for (uint32_t tx = 0; tx < tilesWide; ++tx)
            for (uint32_t b = 0; b < 4; ++b) {
                uint8_t* block = result + 24 + (size_t(ty) * tilesWide + tx) * kTileBytes + b * 8;
                // The reverse of CmprToBlockRows: here the target runs tile by tile and the source
                // position in the block rows is computed.
                std::memcpy(block, blocks + (size_t(ty * 2 + (b >> 1)) * blocksWide + tx * 2 + (b & 1)) * 8, 8);
                WiiRealignDXT1Blocks(block, 4, 4);
            }
    *out = result;
    if (outSize) *outSize = int32_t(24 + bytes);
}
