/*
 * Keeps bullet holes as index-1 pixels in a DXT1 block buffer and hands out the dynamic textures
 * behind such buffers. `Clear` makes a buffer white once; after that the writers just OR bits in,
 * so a hole stays until the next `Clear`. `WriteDecal` and `WriteDefault` both end in
 * `WritePixel`, which does the bounds check for them, so a hole may be centred near or past an
 * edge. The writers touch memory alone: a changed buffer still has to be passed on with
 * `HoleTextureStore::Update`.
 */
#include "gameplay/objects/TargetHoles.h"

#include <algorithm>
#include <cstring>

#include "files/TGAClass.h"
#include "render/Renderer.h"

namespace tvk::holes {
namespace {

constexpr int32_t kBlockSide = 4;
constexpr size_t kBlockBytes = 8;
// The two bytes of white as a 16-bit 5:6:5 colour. With colour 0 greater than colour 1 (zero),
// DXT1 decodes the block in its opaque four-colour mode.
constexpr uint8_t kWhiteLow = 0xFF, kWhiteHigh = 0xFF;
constexpr size_t kIndexOffset = 4;
constexpr uint8_t kHoleIndex = 1;

bool Inside(const HoleTexture& t, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < t.width && y < t.height; }

// The byte holding pixel (x, y)'s index, inside the texture.
uint8_t& IndexByte(const HoleTexture& t, int32_t x, int32_t y)
{
    // In a texture 16 wide, pixel (5, 6) lies in block 1 * 4 + 1 = 5 and in that block's row 2, so
    // its byte is 5 * 8 + 4 + 2 = 46.
    const size_t block = size_t(y / kBlockSide) * size_t(t.width / kBlockSide) + size_t(x / kBlockSide);
    return t.pixels[block * kBlockBytes + kIndexOffset + size_t(y % kBlockSide)];
}

// A float pixel count or offset as an integer that loops can use: non-numbers and huge values
// (a decal far larger than any texture) are cut to a range no texture reaches past.
int32_t Truncated(float value)
{
    constexpr float kLimit = 1 << 24;
    // The test is negated so that a NaN, which fails every comparison, ends here too and gives a
    // negative count, that is no rows or columns.
    if (!(value > -kLimit)) return -int32_t(kLimit);
    if (!(value < kLimit)) return int32_t(kLimit);
    return int32_t(value);
}

}  // namespace

size_t BufferBytes(int32_t width, int32_t height)
{
    // The zero doubles as the "unusable size" answer that the other functions test before they
    // index. A 64 x 32 texture has 16 * 8 blocks, so 1024 bytes.
    if (width <= 0 || height <= 0 || width % kBlockSide || height % kBlockSide) return 0;
    return size_t(width / kBlockSide) * size_t(height / kBlockSide) * kBlockBytes;
}

void Clear(HoleTexture& texture)
{
    const size_t bytes = BufferBytes(texture.width, texture.height);
    if (!texture.pixels || bytes == 0) return;
    // Zeroing already gives black as colour 1 and index 0 for the pixels, so the loop has just
    // colour 0 left to set.
    std::memset(texture.pixels, 0, bytes);
    for (size_t at = 0; at < bytes; at += kBlockBytes) {
        texture.pixels[at] = kWhiteLow;
        texture.pixels[at + 1] = kWhiteHigh;
    }
}

void WritePixel(HoleTexture& texture, int32_t x, int32_t y)
{
    if (!texture.pixels || !BufferBytes(texture.width, texture.height) || !Inside(texture, x, y)) return;
    // Pixel x = 6 is the third of its block row: 1 << 4 sets bits 4 and 5 to index 1. The OR
    // leaves the other three pixels alone, and a second hit on the same pixel changes nothing.
    IndexByte(texture, x, y) |= uint8_t(kHoleIndex << (2 * (x % kBlockSide)));
}

bool IsHole(const HoleTexture& texture, int32_t x, int32_t y)
{
    if (!texture.pixels || !BufferBytes(texture.width, texture.height) || !Inside(texture, x, y)) return false;
    return ((IndexByte(texture, x, y) >> (2 * (x % kBlockSide))) & 3) == kHoleIndex;
}

void WriteDefault(HoleTexture& texture, int32_t x, int32_t y)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) WritePixel(texture, x + dx, y + dy);
}

void WriteDecal(HoleTexture& texture, int32_t x, int32_t y, float size, float bounds_width, float bounds_height,
                const TGAInfoStruct& decal)
{
    constexpr uint8_t kGreyBits = 8;
    if (!decal.data || decal.width == 0 || decal.height == 0 || decal.bitsPerPixel != kGreyBits) {
        WriteDefault(texture, x, y);
        return;
    }
    // A size of 0.1 on bounds 0.5 high covers 25.6 of 128 pixel rows, cut to 25. A zero bound
    // gives infinity or NaN here, which `Truncated` turns into a usable integer.
    const int32_t rows = Truncated(size / bounds_height * float(texture.height));
    const int32_t columns = Truncated(size / bounds_width * float(texture.width));
    // 64-bit, so that subtracting half of a huge rectangle from any y cannot overflow.
    const int64_t top = int64_t(y) - rows / 2;
    const int64_t left = int64_t(x) - columns / 2;
    const int32_t dw = decal.width, dh = decal.height;
    // Only the part of the rectangle inside the texture is walked.
    const int32_t first_r = top < 0 ? int32_t(std::min<int64_t>(-top, rows)) : 0;
    // With left = -3 and 10 columns the walk starts at k = 3; with left = -12 it starts at 10 and
    // so does nothing.
    const int32_t first_k = left < 0 ? int32_t(std::min<int64_t>(-left, columns)) : 0;
    for (int32_t r = first_r; r < rows; ++r) {
        const int64_t row = top + r;
        if (row >= texture.height) break;
        // A decal one row high samples its row 0 (the spread below would divide by zero).
        const int32_t decal_row = rows > 1 ? int32_t(float(dh - 1) * float(r) / float(rows - 1) + 0.5f) : 0;
        for (int32_t k = first_k; k < columns; ++k) {
            const int64_t column = left + k;
            if (column >= texture.width) break;
            const int32_t decal_column =
                columns > 1 ? int32_t(float(k) / float(columns - 1) * float(dw - 1) + 0.5f) : 0;
            if (decal.data[size_t(decal_row) * size_t(dw) + size_t(decal_column)] < kDecalThreshold)
                WritePixel(texture, int32_t(column), int32_t(row));
        }
    }
}

}  // namespace tvk::holes

namespace tvk {

uint8_t* HoleTextureStore::Create(int32_t& id, int32_t width, int32_t height)
{
    // Set before the first return, so each failing path leaves -1, which `Update` and `Delete`
    // ignore.
    id = -1;
    if (!g_renderer || width <= 0 || height <= 0) return nullptr;
    uint32_t slot = 0;
    uint8_t* pixels = g_renderer->CreateDynamicTexture(&slot, uint32_t(width), uint32_t(height));
    if (pixels) id = int32_t(slot);
    return pixels;
}

void HoleTextureStore::Update(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (g_renderer && id >= 0) g_renderer->UpdateDynamicTexture(uint32_t(id), uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height));
}

void HoleTextureStore::Delete(int32_t id)
{
    if (g_renderer && id >= 0) g_renderer->DeleteDynamicTexture(uint32_t(id));
}

HoleTextureStore& HoleTextureStore::Get()
{
    static HoleTextureStore renderer;
    // The installed store is a plain pointer that is not owned: it must outlive its use, and
    // installing null brings the renderer store back.
    return s_installed ? *s_installed : renderer;
}

}  // namespace tvk
