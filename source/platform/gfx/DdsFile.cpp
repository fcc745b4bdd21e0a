/*
 * Reads and writes DDS texture files in memory. ReadDds parses the fixed header, turns its pixel
 * format into a Format through FormatOf, and lists where the data of each face and mip level lies
 * in the caller's buffer, without copying it. WriteDds goes the other way: it describes the format
 * from the same mask table, lets WriteDdsHeader lay out the header, and appends the level data.
 * Both store each face with its whole mip chain before the next face, and both use LevelCountLimit
 * to bound the chain.
 */
#include "platform/gfx/DdsFile.h"

#include <utility>

#include "base/ByteOrder.h"

namespace tvk::gfx {
namespace {

constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
// 4 + 124 = 128 bytes: the magic is not counted in the header size that the file states.
constexpr size_t kFileHeaderBytes = 4 + kHeaderSize;

// Header flags.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8, kFlagPixelFormat = 0x1000,
                   kFlagMipMapCount = 0x20000, kFlagLinearSize = 0x80000, kFlagDepth = 0x800000;
// Pixel-format flags.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
// Caps.
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
// The six face bits together; ReadDds accepts a cube only when all of them are set.
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Puts the first character in the lowest byte, so "DXT1" becomes 0x31545844, which matches the
// little-endian field in the file. The casts through uint8_t keep a negative char from spreading
// its sign bits.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// Formats stored by their numeric code in the FourCC field.
constexpr uint32_t kCodeG16R16 = 34, kCodeR32F = 114;

// Members left out of an initialiser are zero, which lets WriteDds give only the flag and the code
// for the FourCC formats.
struct PixelFormat {
    uint32_t flags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
};

struct MaskFormat {
    Format format;
    uint32_t flags, bits, r, g, b, a;
};
// Uncompressed formats by their masks; the first entry of a format is the one written.
constexpr MaskFormat kMaskFormats[] = {
    {Format::A8R8G8B8, kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {Format::X8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {Format::R5G6B5, kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
    {Format::R8G8B8, kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {Format::G16R16, kPfRgb, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {Format::L8, kPfLuminance, 8, 0xFF, 0, 0, 0},
    {Format::A8, kPfAlpha, 8, 0, 0, 0, 0xFF},
};

// Maps the header's pixel format to a Format, or Unknown. A FourCC flag decides alone, and the
// masks are then not looked at.
Format FormatOf(const PixelFormat& pf)
{
    if (pf.flags & kPfFourCC) {
        switch (pf.fourCC) {
        case FourCC('D', 'X', 'T', '1'): return Format::DXT1;
        case FourCC('D', 'X', 'T', '3'): return Format::DXT3;
        case FourCC('D', 'X', 'T', '5'): return Format::DXT5;
        case kCodeR32F: return Format::R32F;
        case kCodeG16R16: return Format::G16R16;
        default: return Format::Unknown;
        }
    }
    for (const MaskFormat& m : kMaskFormats) {
        // The alpha-pixels flag is left out of this comparison; it acts only through the alpha
        // mask below.
        const uint32_t kind = pf.flags & (kPfRgb | kPfLuminance | kPfAlpha);
        if (kind != (m.flags & (kPfRgb | kPfLuminance | kPfAlpha)) || pf.bits != m.bits) continue;
        // The alpha mask counts only when a flag announces alpha. A 32-bit RGB header with mask
        // 0xFF000000 but no alpha flag is thus read as X8R8G8B8, and with the flag as A8R8G8B8.
        const uint32_t alphaMask = (pf.flags & (kPfAlphaPixels | kPfAlpha)) ? pf.a : 0;
        if (pf.r == m.r && pf.g == m.g && pf.b == m.b && alphaMask == m.a) return m.format;
    }
    return Format::Unknown;
}

// Length of a full mip chain down to 1 x 1, led by the larger side: 256 x 64 needs eight halvings,
// so the answer is 9.
uint32_t LevelCountLimit(uint32_t width, uint32_t height)
{
    uint32_t largest = width > height ? width : height, count = 1;
    while (largest > 1) largest >>= 1, ++count;
    return count;
}

}  // namespace

bool ReadDds(const void* data, size_t size, DdsImage& out)
{
    // Clears results of an earlier read. After a failure out may be partly filled, so only a true
    // result makes it usable.
    out = DdsImage();
    ByteReader reader(static_cast<const uint8_t*>(data), size);
    uint32_t magic = 0, headerSize = 0, flags = 0, height = 0, width = 0, pitch = 0, depth = 0, mips = 0;
    reader.u32(magic);
    reader.u32(headerSize);
    reader.u32(flags);
    reader.u32(height);
    reader.u32(width);
    reader.u32(pitch);
    reader.u32(depth);
    reader.u32(mips);
    reader.skip(11 * 4);
    PixelFormat pf;
    uint32_t pfSize = 0;
    reader.u32(pfSize);
    reader.u32(pf.flags);
    reader.u32(pf.fourCC);
    reader.u32(pf.bits);
    reader.u32(pf.r);
    reader.u32(pf.g);
    reader.u32(pf.b);
    reader.u32(pf.a);
    uint32_t caps = 0, caps2 = 0;
    reader.u32(caps);
    reader.u32(caps2);
    reader.skip(3 * 4);
    // The fields above are read without single checks; ok() is asked once here, before any value
    // is used.
    if (!reader.ok() || magic != kMagic || headerSize != kHeaderSize || pfSize != kPixelFormatSize) return false;
    if (width == 0 || height == 0 || width > DdsImage::kMaxDimension || height > DdsImage::kMaxDimension) return false;

    out.format = FormatOf(pf);
    if (out.format == Format::Unknown) return false;
    out.width = width;
    out.height = height;
    // The mip count is believed only when its flag is set, and a count of 0 means one level.
    out.levelCount = (flags & kFlagMipMapCount) && mips > 0 ? mips : 1;
    if (out.levelCount > LevelCountLimit(width, height)) return false;

    // A volume returns before the level table is built, so it gets its format, sizes and level
    // count but no level entries. Without the depth flag its depth is 1.
    if (caps2 & kCaps2Volume) {
        out.kind = DdsImage::Kind::Volume;
        out.depth = (flags & kFlagDepth) ? depth : 1;
        return true;
    }
    if (caps2 & kCaps2Cube) {
        // A cube must have all six faces and be square; one with missing faces is refused.
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height) return false;
        out.kind = DdsImage::Kind::Cube;
        out.faceCount = 6;
    }

    size_t offset = kFileHeaderBytes;
    out.levels.reserve(size_t(out.faceCount) * out.levelCount);
    for (uint32_t face = 0; face < out.faceCount; ++face) {
        for (uint32_t level = 0; level < out.levelCount; ++level) {
            DdsImage::Level entry;
            entry.face = face;
            entry.level = level;
            entry.width = MipSize(width, level);
            entry.height = MipSize(height, level);
            const uint64_t bytes = FormatLevelSize(out.format, entry.width, entry.height);
            // Compared in 64 bits before the size is narrowed to size_t. The offset grows only by
            // sizes that passed this test, so the subtraction does not wrap. Bytes after the last
            // level are ignored.
            if (bytes > size - offset) return false;
            // Points into the caller's buffer, which must outlive the image.
            entry.data = static_cast<const uint8_t*>(data) + offset;
            entry.size = size_t(bytes);
            offset += entry.size;
            out.levels.push_back(entry);
        }
    }
    return true;
}

// Fills 32 little-endian words, 128 bytes, at out. A single level is written as a mip count of 0
// without the mip flag, which ReadDds turns back into 1. A cube with one level is still marked
// complex.
void WriteDdsHeader(uint8_t out[kDdsHeaderBytes], uint32_t width, uint32_t height, uint32_t levels, bool cube,
                    const DdsPixelFormat& pf, bool compressed, uint32_t pitchOrLinearSize)
{
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | (compressed ? kFlagLinearSize : kFlagPitch);
    if (levels != 1) flags |= kFlagMipMapCount;
    uint32_t caps = kCapsTexture;
    if (levels != 1 || cube) caps |= kCapsComplex;
    if (levels != 1) caps |= kCapsMipMap;
    // The eleven zeros fill words 8 to 18, the ones ReadDds skips, so the pixel format begins at
    // word 19, byte 76.
    const uint32_t fields[32] = {kMagic, kHeaderSize, flags, height, width, pitchOrLinearSize, 0, levels != 1 ? levels : 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 kPixelFormatSize, pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a,
                                 caps, cube ? kCaps2Cube | kCaps2AllFaces : 0u, 0, 0, 0};
    // Stores byte by byte order explicitly, so the file does not depend on the host's endianness.
    for (uint32_t i = 0; i < 32; ++i) StoreLE32(out + 4 * i, fields[i]);
}

// Answers an empty vector for a format that cannot be described, a zero size, too many levels, or
// a face count other than 1 or 6.
std::vector<uint8_t> WriteDds(Format format, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t faceCount,
                              const uint8_t* const* levelData)
{
    PixelFormat pf;
    switch (format) {
    case Format::DXT1: pf = {kPfFourCC, FourCC('D', 'X', 'T', '1')}; break;
    case Format::DXT3: pf = {kPfFourCC, FourCC('D', 'X', 'T', '3')}; break;
    case Format::DXT5: pf = {kPfFourCC, FourCC('D', 'X', 'T', '5')}; break;
    case Format::R32F: pf = {kPfFourCC, kCodeR32F}; break;
    // G16R16 is written by its masks here, although ReadDds also accepts its numeric code.
    default: {
        const MaskFormat* found = nullptr;
        for (const MaskFormat& m : kMaskFormats)
            if (m.format == format) {
                found = &m;
                break;
            }
        if (!found) return {};
        pf = {found->flags, 0, found->bits, found->r, found->g, found->b, found->a};
    }
    }
    if (width == 0 || height == 0 || levelCount == 0 || (faceCount != 1 && faceCount != 6)) return {};
    if (levelCount > LevelCountLimit(width, height)) return {};

    const bool compressed = IsCompressedFormat(format);
    std::vector<uint8_t> file(kDdsHeaderBytes);
    // The last argument describes the top level only: its total size when compressed, the bytes of
    // one row otherwise.
    WriteDdsHeader(file.data(), width, height, levelCount, faceCount == 6,
                   DdsPixelFormat{pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a}, compressed,
                   compressed ? uint32_t(FormatLevelSize(format, width, height)) : FormatPitch(format, width));
    for (uint32_t face = 0; face < faceCount; ++face)
        for (uint32_t level = 0; level < levelCount; ++level) {
            // Pointers are ordered face by face: with 3 levels, face 2 level 1 is entry 2 * 3 + 1
            // = 7. Each must point to at least the full size of its level.
            const uint8_t* data = levelData[size_t(face) * levelCount + level];
            file.insert(file.end(), data,
                        data + size_t(FormatLevelSize(format, MipSize(width, level), MipSize(height, level))));
        }
    return file;
}

}  // namespace tvk::gfx
