// TargetHoles.h: the bullet holes of paper targets. A paper mark draws through a DXT1 texture of
// its own size that starts white; each hit blackens pixels of it (a 3 x 3 default hole or an alpha
// decal's shape). The pixels are written in place in the texture's block buffer and the whole
// texture is uploaded again.
//
// Block layout: 4 x 4 pixels per 8-byte block, blocks row by row; a block holds colour 0 (white)
// and colour 1 (black) as 16-bit values, then 2-bit indices, one byte per pixel row, pixel x at bit
// 2 x. Index 1 (black) is a hole. Sizes that are not positive multiples of 4 have no buffer.
//
// The textures themselves live in the renderer's dynamic-texture slots, reached through
// `HoleTextureStore` (the renderer by default; tests install their own). Main thread.
#pragma once

#include <cstddef>

#include "base/Types.h"

struct TGAInfoStruct;

namespace tvk {

struct HoleTexture {
    uint8_t* pixels = nullptr;  // the renderer's block buffer; not owned
    int32_t id = -1;
    int32_t width = 0;
    int32_t height = 0;

    bool Exists() const { return pixels && id >= 0; }
};

namespace holes {

// Grey values of a decal below this make holes.
inline constexpr uint8_t kDecalThreshold = 128;

// Bytes of the block buffer of a w x h texture; 0 when a side is not a positive multiple of 4.
size_t BufferBytes(int32_t width, int32_t height);
// Every block white with black as its second colour, no hole pixel.
void Clear(HoleTexture& texture);
// Pixel (x, y) becomes a hole; outside the texture nothing happens.
void WritePixel(HoleTexture& texture, int32_t x, int32_t y);
bool IsHole(const HoleTexture& texture, int32_t x, int32_t y);
// The pixel and its eight neighbours, as far as they lie inside.
void WriteDefault(HoleTexture& texture, int32_t x, int32_t y);
// The decal's shape centred on (x, y): `size` world units over mesh bounds of `bounds_width` x
// `bounds_height`; decal pixels below kDecalThreshold are holes. A decal without pixels (or not one
// byte a pixel) writes the default hole instead.
void WriteDecal(HoleTexture& texture, int32_t x, int32_t y, float size, float bounds_width, float bounds_height,
                const TGAInfoStruct& decal);

}  // namespace holes

// Where hole textures come from: the renderer's dynamic textures unless another store is installed.
class HoleTextureStore {
public:
    virtual ~HoleTextureStore() = default;
    // A block buffer of (w / 4) (h / 4) 8 bytes and its id; null (id -1) when none can be made.
    virtual uint8_t* Create(int32_t& id, int32_t width, int32_t height);
    virtual void Update(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void Delete(int32_t id);

    static void Install(HoleTextureStore* store) { s_installed = store; }
    static HoleTextureStore& Get();

private:
    inline static HoleTextureStore* s_installed = nullptr;
};

}  // namespace tvk
