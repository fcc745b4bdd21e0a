/*
 * Decodes and encodes 4 x 4 texel blocks between DXT data and A8R8G8B8 words. Decoding a level
 * walks its blocks, unpacks each into a 16-texel buffer and copies out the part inside the image.
 * Encoding writes the alpha half first where the format has one, then the colour half. Both
 * directions build their colours and alphas through the same palette helpers, so the encoder
 * measures its choices against the values the decoder will produce. No state is kept between
 * calls.
 */
#include "platform/gfx/Dxt.h"

#include <algorithm>
#include <cstdlib>

#include "base/ByteOrder.h"

namespace tvk::gfx {
namespace {

// Signed ints let Distance form negative differences and the palette sums exceed 255 without
// wrapping. Alpha is not carried.
struct Rgb {
    int r, g, b;
};

Rgb Channels(uint32_t argb) { return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)}; }

// Nothing is masked here: each argument must lie in 0..255, or its high bits would spill into the
// channel above.
uint32_t Pack(int a, int r, int g, int b) { return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// Two thirds of a plus one third of b, rounded to nearest: Third(255, 0) is 511 / 3 = 170 and
// Third(0, 255) is 256 / 3 = 85.
int Third(int a, int b) { return (2 * a + b + 1) / 3; }

// The four colours of a colour block; `allowThreeColour` is false for DXT3/DXT5, whose colour
// blocks always use the four-colour rule.
void Palette(const uint8_t* block, bool allowThreeColour, uint32_t out[4])
{
    const uint16_t c0 = LoadLE16(block);
    const uint16_t c1 = LoadLE16(block + 2);
    out[0] = Expand565(c0);
    out[1] = Expand565(c1);
    const Rgb a = Channels(out[0]);
    const Rgb b = Channels(out[1]);
    // The order of the raw 16-bit values selects the rule, so swapping the endpoints of a DXT1
    // block can change its meaning, not just its index order.
    if (c0 > c1 || !allowThreeColour) {
        out[2] = Pack(0xFF, Third(a.r, b.r), Third(a.g, b.g), Third(a.b, b.b));
        out[3] = Pack(0xFF, Third(b.r, a.r), Third(b.g, a.g), Third(b.b, a.b));
    } else {
        out[2] = Pack(0xFF, (a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2);
        out[3] = 0;
    }
}

void DecodeColour(const uint8_t* block, bool allowThreeColour, uint32_t texels[16])
{
    uint32_t palette[4];
    Palette(block, allowThreeColour, palette);
    const uint32_t indices = LoadLE32(block + 4);
    // Texel i owns bits 2i and 2i + 1, counted from the lowest: texel 5 reads bits 10 and 11.
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

void AlphaPalette(uint8_t a0, uint8_t a1, uint8_t out[8])
{
    out[0] = a0;
    out[1] = a1;
    // As with the colours, the endpoint order picks the rule: a0 above a1 gives six steps between
    // them, otherwise four steps plus fixed 0 and 255. For a0 = 255 and a1 = 0, entry 2 is (6 *
    // 255 + 3) / 7 = 219.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) out[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (int i = 1; i < 5; ++i) out[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
        out[6] = 0;
        out[7] = 255;
    }
}

uint16_t To565(int r, int g, int b)
{
    // Adding 127 before dividing by 255 rounds to the nearest level: red 128 becomes (3968 + 127)
    // / 255 = 16.
    return uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}

int Distance(const Rgb& a, const Rgb& b)
{
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Colour block of 16 texels; `transparent` marks texels to encode as DXT1's transparent index.
void EncodeColour(const uint32_t texels[16], const bool transparent[16], bool fourColourOnly, uint8_t* block)
{
    // Endpoints: the two opaque texels farthest apart (120 pairs at most).
    Rgb e0{0, 0, 0}, e1{0, 0, 0};
    bool anyTransparent = false, first = true;
    // Starting below zero lets the first opaque pair win even when its two colours are identical.
    int widest = -1;
    for (int i = 0; i < 16; ++i) {
        if (transparent[i]) {
            anyTransparent = true;
            continue;
        }
        const Rgb a = Channels(texels[i]);
        // Seeds both endpoints, which matters when a single texel is opaque and no pair exists to
        // set them. With no opaque texel they stay black.
        if (first) e0 = e1 = a, first = false;
        for (int j = i + 1; j < 16; ++j) {
            if (transparent[j]) continue;
            const Rgb b = Channels(texels[j]);
            const int d = Distance(a, b);
            if (d > widest) widest = d, e0 = a, e1 = b;
        }
    }
    uint16_t c0 = To565(e0.r, e0.g, e0.b);
    uint16_t c1 = To565(e1.r, e1.g, e1.b);
    const bool threeColour = anyTransparent && !fourColourOnly;
    // The stored order tells the decoder which rule applies: c0 must not exceed c1 for three
    // colours, and must exceed it for four.
    if (threeColour ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    if (!threeColour && c0 == c1) {
        // Equal endpoints would select the three-colour rule: every texel takes index 0.
        StoreLE16(block, c0);
        StoreLE16(block + 2, c1);
        StoreLE32(block + 4, 0);
        return;
    }
    StoreLE16(block, c0);
    StoreLE16(block + 2, c1);
    uint32_t palette[4];
    // Palette reads back the endpoints just stored, so they must be in the block before this call.
    // Distances are then taken to the rounded 5:6:5 colours, not to the original texels.
    Palette(block, !fourColourOnly, palette);
    // In three-colour mode entry 3 is transparent, so an opaque dark texel must not be matched
    // against it.
    const int usable = threeColour ? 3 : 4;
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 3;
        if (!(threeColour && transparent[i])) {
            const Rgb c = Channels(texels[i]);
            // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075. The
            // strict comparison below keeps the lowest index on a tie.
            int bestDistance = 1 << 30;
            for (int p = 0; p < usable; ++p) {
                const int d = Distance(c, Channels(palette[p]));
                if (d < bestDistance) bestDistance = d, index = uint32_t(p);
            }
        }
        indices |= index << (2 * i);
    }
    StoreLE32(block + 4, indices);
}

}  // namespace

uint32_t Expand565(uint16_t color)
{
    const uint32_t r5 = (color >> 11) & 31, g6 = (color >> 5) & 63, b5 = color & 31;
    // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255, 0 stays 0,
    // and 16 becomes 128 | 4 = 132.
    return Pack(0xFF, int(r5 << 3 | r5 >> 2), int(g6 << 2 | g6 >> 4), int(b5 << 3 | b5 >> 2));
}

void DecodeDxtBlock(Format format, const uint8_t* block, uint32_t texels[16])
{
    switch (format) {
    case Format::DXT1: DecodeColour(block, true, texels); return;
    case Format::DXT3: {
        // The colour half follows the 8 alpha bytes. It is decoded first because it writes every
        // texel with alpha 0xFF, which the loop then replaces.
        DecodeColour(block + 8, false, texels);
        for (int i = 0; i < 16; ++i) {
            // Even texels take the low nibble of their byte and odd ones the high nibble.
            // Multiplying by 17 stretches 0..15 to 0..255.
            const uint32_t a4 = (block[i / 2] >> (4 * (i & 1))) & 0xF;
            texels[i] = (texels[i] & 0x00FFFFFFu) | ((a4 * 17) << 24);
        }
        return;
    }
    case Format::DXT5: {
        DecodeColour(block + 8, false, texels);
        uint8_t alphas[8];
        AlphaPalette(block[0], block[1], alphas);
        uint64_t bits = 0;
        // The 3-bit indices cross byte borders (texel 5 uses bits 15 to 17), so the six bytes are
        // joined into one 48-bit number first, lowest byte first.
        for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            texels[i] = (texels[i] & 0x00FFFFFFu) | (uint32_t(alphas[(bits >> (3 * i)) & 7]) << 24);
        return;
    }
    default:
        for (int i = 0; i < 16; ++i) texels[i] = 0;
    }
}

void DecodeDxt(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint32_t* out)
{
    const uint32_t blockBytes = FormatBytes(format);
    const uint32_t blocksWide = (width + 3) / 4;
    uint32_t texels[16];
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            DecodeDxtBlock(format, blocks + (size_t(by) * blocksWide + bx) * blockBytes, texels);
            // Blocks at the right and bottom edges may hang over the image. At width 10 there are
            // 3 blocks per row, and the last one contributes only its columns 0 and 1.
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    out[size_t(by * 4 + y) * width + bx * 4 + x] = texels[y * 4 + x];
        }
    }
}

void EncodeDxtBlock(Format format, const uint32_t texels[16], uint8_t* block)
{
    bool transparent[16] = {};
    switch (format) {
    case Format::DXT1:
        // DXT1 has one level of transparency, so alpha is cut at the middle: 127 becomes
        // transparent and 128 opaque.
        for (int i = 0; i < 16; ++i) transparent[i] = (texels[i] >> 24) < 128;
        EncodeColour(texels, transparent, false, block);
        return;
    case Format::DXT3:
        for (int i = 0; i < 8; ++i) {
            // Rounds to the nearest multiple of 17: alpha 100 gives 108 / 17 = 6, which decodes to
            // 102, and 255 gives 15.
            const uint32_t a0 = ((texels[2 * i] >> 24) + 8) / 17, a1 = ((texels[2 * i + 1] >> 24) + 8) / 17;
            block[i] = uint8_t(std::min<uint32_t>(a0, 15) | (std::min<uint32_t>(a1, 15) << 4));
        }
        EncodeColour(texels, transparent, true, block + 8);
        return;
    case Format::DXT5: {
        uint8_t lo = 255, hi = 0;
        for (int i = 0; i < 16; ++i) {
            const uint8_t a = uint8_t(texels[i] >> 24);
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
        // Eight interpolated alphas (first above second); a flat block uses index 0 throughout.
        block[0] = hi;
        block[1] = lo;
        uint8_t alphas[8];
        AlphaPalette(hi, lo, alphas);
        uint64_t bits = 0;
        // With hi above lo the palette holds eight graded values, and the extremes are matched
        // exactly by indices 0 and 1.
        if (hi != lo) {
            for (int i = 0; i < 16; ++i) {
                const int a = int(texels[i] >> 24);
                int best = 0, bestDistance = 1 << 30;
                for (int p = 0; p < 8; ++p) {
                    const int d = std::abs(a - int(alphas[p]));
                    if (d < bestDistance) bestDistance = d, best = p;
                }
                bits |= uint64_t(best) << (3 * i);
            }
        }
        for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(bits >> (8 * i));
        EncodeColour(texels, transparent, true, block + 8);
        return;
    }
    // Other formats leave the output block untouched, whereas DecodeDxtBlock fills its texels with
    // zero for them.
    default: return;
    }
}

}  // namespace tvk::gfx
