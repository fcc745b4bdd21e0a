// DdsFile.h: the DDS image file, read and written (the texture files of the game and the images
// the renderer saves).
//
// A DDS file is the magic "DDS ", a 124-byte header with a 32-byte pixel format, then the image
// data: for each face (one, or six for a cube map in the order +X, -X, +Y, -Y, +Z, -Z) every mip
// level from the largest down, each level tightly packed (rows of texels, or of 4 x 4 blocks for
// the compressed formats). The reader accepts the formats the device knows (A8R8G8B8, X8R8G8B8,
// R5G6B5, R8G8B8, L8, A8, DXT1/3/5, R32F, G16R16), checks every size against the bytes present
// (sizes computed in 64 bits), caps the dimensions at `kMaxDimension` and the level count at
// what the size allows, and refuses partial cube maps. Volume images are recognised and reported
// as such without their data, for callers that refuse them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace tvk::gfx {

struct DdsImage {
    enum class Kind { Texture2D, Cube, Volume };
    static constexpr uint32_t kMaxDimension = 16384;

    struct Level {
        uint32_t face = 0, level = 0;
        uint32_t width = 0, height = 0;
        const uint8_t* data = nullptr;  // into the buffer given to ReadDds
        size_t size = 0;
    };

    Kind kind = Kind::Texture2D;
    Format format = Format::Unknown;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t levelCount = 1;
    uint32_t faceCount = 1;
    // faceCount x levelCount entries, face-major (empty for volume images).
    std::vector<Level> levels;

    const Level& at(uint32_t face, uint32_t level) const { return levels[size_t(face) * levelCount + level]; }
};

// Parses a DDS file held in memory; false for anything malformed or unsupported. The level views
// point into `data`, which must outlive the image.
bool ReadDds(const void* data, size_t size, DdsImage& out);

// Writes a DDS file of a 2-D texture (faceCount 1) or cube map (faceCount 6); `levelData` holds
// faceCount x levelCount pointers, face-major, each to a tightly packed level of the format.
// Empty for a format DDS cannot carry here.
std::vector<uint8_t> WriteDds(Format format, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t faceCount,
                              const uint8_t* const* levelData);

// The pixel-format record of a DDS header.
struct DdsPixelFormat {
    uint32_t flags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
};
constexpr uint32_t kDdsHeaderBytes = 128;  // "DDS " and the 124-byte header

// Writes the 128-byte start of a DDS file: flags 0x100F with a pitch for uncompressed pixel
// formats, 0x81007 with a linear size for compressed ones, 0x20000 more and the mipmap count when
// `levels` is not 1 (the count is 0 otherwise); caps 0x1000, plus 0x8 with levels or a cube map,
// plus 0x400000 with levels; caps2 0xFE00 for a cube map with all six faces.
void WriteDdsHeader(uint8_t out[kDdsHeaderBytes], uint32_t width, uint32_t height, uint32_t levels, bool cube,
                    const DdsPixelFormat& format, bool compressed, uint32_t pitchOrLinearSize);

// Size of mip level `level` of an edge `size` (never below 1).
inline uint32_t MipSize(uint32_t size, uint32_t level) { return level >= 32 || (size >> level) == 0 ? 1 : size >> level; }

}  // namespace tvk::gfx
