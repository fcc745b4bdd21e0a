// TextureConversion.h: textures stored in the Wii console's layout (".wit" files, the Wii lightmaps
// of static lighting) converted in memory into DDS images the renderer loads like any ".dds" file,
// and a DXT1 DDS image converted into the Wii layout.
//
// A Wii texture file is a 24-byte header {magic 0xF45A8C6B, width, height, format, levels,
// reserved} (or an older 16-byte header {width, height, format, levels} without the magic) and
// the texel data of every level. Formats: 5 RGB5A3 and 6 RGBA8 in 4 x 4 tiles, 14 CMPR (DXT1
// blocks in 8 x 8 tiles, big-endian colours, index fields reversed), 256 two CMPR images (the
// second's green is the alpha), 1,024 a cube map of six RGB565 faces, 2,048 CMPR with 4-bit alpha
// in 8 x 8 tiles, 2,304 CMPR with 8-bit alpha in 8 x 4 tiles; 512 and 768 convert to nothing.
//
// Outside input is checked before it is read: widths and heights from 1 to `kMaxWiiEdge` (older
// headers at most 1,024), a level count that the size allows, every level of the announced data
// present in the input, and every size computed in 64 bits. Converters return false with no
// output buffer and a size of 0 for anything refused.
#pragma once

#include <cstdint>

struct WII_TEXTURE_HEADER {
    uint32_t magic = 0;  // 0 for the older header
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t levels = 0;
    uint32_t reserved = 0;
};

constexpr uint32_t kWiiTextureMagic = 0xF45A8C6Bu;
constexpr uint32_t kMaxWiiEdge = 8192;
constexpr uint32_t kMaxOldWiiEdge = 1024;

// The 128-byte start of a DDS file ("DDS " and the header).
struct DDS_HEADER {
    uint8_t bytes[128] = {};
    // Fills the whole header for a Direct3D format number (21 A8R8G8B8, 23 R5G6B5, 25 A1R5G5B5,
    // 26 A4R4G4B4, 28 A8, 50 L8, 51 A8L8, 60 V8U8, 63 Q8W8V8U8, or the four-character codes "DXT1"
    // and "DXT5"); other numbers leave it zeroed.
    void SetTexture(int32_t width, int32_t height, int32_t levels, int32_t format, bool cube);
};

// Direct3D format numbers the converters produce.
constexpr int32_t kD3DFormatA8R8G8B8 = 21;
constexpr int32_t kD3DFormatDXT1 = 0x31545844;  // "DXT1"
constexpr int32_t kD3DFormatDXT5 = 0x35545844;  // "DXT5"

// Decodes DXT1 blocks (block rows of width / 4) into A8R8G8B8 texels: endpoints expanded without
// repeating bits, three-colour blocks with transparent black.
void DecompressDXT1(uint32_t* out, const uint8_t* in, int32_t width, int32_t height);
// Converts width x height / 16 blocks in place between the Wii and the DXT1 byte orders.
void WiiRealignDXT1Blocks(uint8_t* blocks, int32_t width, int32_t height);

// The texel data converted into a new buffer (caller frees with delete[]) starting with
// `headerRoom` free bytes. The CMPR-based formats realign the blocks of the input in place.
bool ConvertTextureWii2DDSRaw(uint8_t* data, uint32_t size, uint8_t** out, uint32_t headerRoom, uint32_t* outSize,
                              bool withLevels, WII_TEXTURE_HEADER* header);
// A whole DDS image from a Wii texture in memory (the input is copied first) or from a file read
// whole through the file layer.
bool ConvertTextureWii2DDS(const void* data, int32_t size, uint8_t** out, uint32_t* outSize);
bool ConvertTextureWii2DDS(const char* fileName, uint8_t** out, uint32_t* outSize);
// A Wii CMPR texture from the first level of a DXT1 DDS image of `ddsSize` bytes (width and height
// multiples of 8); null output when the image is too short for its header.
void ConvertDXT1ToWiiDXT1(uint8_t** out, int32_t* outSize, const uint8_t* dds, int32_t ddsSize);
