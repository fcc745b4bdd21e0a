// Wii textures converted to DDS images and back: headers, texel expansions, tile orders, and the
// refusal of data the headers do not describe.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/TextureConversion.h"
#include "base/ByteOrder.h"
#include "platform/gfx/DdsFile.h"

namespace {

// With the magic the header is six words ending in a zero, 24 bytes; the older form without it has
// just the four fields, 16 bytes.
std::vector<uint8_t> WiiTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t levels,
                                const std::vector<uint8_t>& texels, bool magic = true)
{
    tvk::ByteWriter w;
    if (magic) w.u32(kWiiTextureMagic);
    w.u32(width);
    w.u32(height);
    w.u32(format);
    w.u32(levels);
    if (magic) w.u32(0);
    w.bytes(texels.data(), texels.size());
    return w.buffer();
}

// Owns the array the converter allocates and frees it with delete[]. A copy would free it twice,
// so pass the addresses of its fields instead.
struct Converted {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ~Converted() { delete[] data; }
};

TEST(DdsHeader, SetTextureFollowsTheFormatTable)
{
    DDS_HEADER header;
    header.SetTexture(256, 128, 1, kD3DFormatDXT1, false);
    // 256 x 128 in DXT1 is 64 x 32 blocks of 8 bytes, 16384 in all, and the flags at byte 8 mark
    // byte 20 as a linear size. With 9 levels, 0x20000 is added to mark the mipmap count as
    // present.
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 8), 0x81007u);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 20), 16384u) << "linear size";
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 28), 0u) << "mipmap count";
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 108), 0x1000u);
    header.SetTexture(256, 128, 9, kD3DFormatDXT1, false);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 8), 0xA1007u);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 28), 9u);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 108), 0x401008u);
    // Uncompressed rows give a pitch instead, 16 * 4 = 64. 0xFE00 is the cube map flag 0x200
    // together with the six face flags 0x400 to 0x8000.
    header.SetTexture(16, 16, 1, kD3DFormatA8R8G8B8, true);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 8), 0x100Fu);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 20), 64u) << "pitch";
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 112), 0xFE00u);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 108), 0x1008u);
    header.SetTexture(16, 16, 1, 51, false);  // A8L8
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 80), 0x20001u);
    EXPECT_EQ(tvk::LoadLE32(header.bytes + 104), 0xFF00u);
    // The object held a filled header just before, so the zero shows that an unknown format also
    // clears old content.
    header.SetTexture(16, 16, 1, 1234, false);
    EXPECT_EQ(tvk::LoadLE32(header.bytes), 0u) << "unknown formats leave the header empty";
}

TEST(DecompressDXT1, ExpandsWithoutRepeatingBitsAndKeepsTransparentBlack)
{
    // Equal endpoints: the three-colour rule, index 3 transparent black.
    const uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x1B, 0x00, 0x00, 0x00};  // indices 3, 2, 1, 0, 0...
    uint32_t out[16];
    DecompressDXT1(out, block, 4, 4);
    // Index byte 0x1B is read from its low bits up: 3, 2, 1, 0. White in 5-6-5 becomes F8, FC, F8
    // because the bits are shifted up and the low ones stay zero; repeating the top bits would
    // give FF.
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0xFFF8FCF8u);
    EXPECT_EQ(out[3], 0xFFF8FCF8u);
}

TEST(WiiTextures, Rgb5a3TexelsExpandByTheirTopBit)
{
    std::vector<uint8_t> tile(32, 0);
    tile[0] = 0xFF, tile[1] = 0xFF;  // texel (0, 0): 0xFFFF
    tile[2] = 0x7F, tile[3] = 0xFF;  // texel (1, 0): 0x7FFF
    const std::vector<uint8_t> file = WiiTexture(4, 4, 5, 1, tile);
    Converted dds;
    ASSERT_TRUE(ConvertTextureWii2DDS(file.data(), int32_t(file.size()), &dds.data, &dds.size));
    tvk::gfx::DdsImage image;
    ASSERT_TRUE(tvk::gfx::ReadDds(dds.data, dds.size, image));
    EXPECT_EQ(image.format, tvk::gfx::Format::A8R8G8B8);
    // Top bit set means opaque with 5 bits per colour, 31 << 3 = F8. Top bit clear means 3 alpha
    // bits and 4 per colour, 7 << 5 = E0 and 15 << 4 = F0.
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data), 0xFFF8F8F8u);
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data + 4), 0xE0F0F0F0u);
}

TEST(WiiTextures, CmprTilesBecomeBlockRowsAndConvertBack)
{
    // An 8 x 8 CMPR tile: four blocks in the order top left, top right, bottom left, bottom right.
    std::vector<uint8_t> tile(32);
    // The 32 bytes run from 3 to 220 without repeating, so a byte in the wrong place can't go
    // unnoticed.
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i * 7 + 3);
    const std::vector<uint8_t> file = WiiTexture(8, 8, 14, 1, tile);
    Converted dds;
    ASSERT_TRUE(ConvertTextureWii2DDS(file.data(), int32_t(file.size()), &dds.data, &dds.size));
    tvk::gfx::DdsImage image;
    ASSERT_TRUE(tvk::gfx::ReadDds(dds.data, dds.size, image));
    ASSERT_EQ(image.format, tvk::gfx::Format::DXT1);
    // Block (0, 1) of the rows (top right) is the tile's second block, realigned: colours swapped
    // to little-endian.
    const uint8_t* topRight = image.at(0, 0).data + 8;
    EXPECT_EQ(topRight[0], tile[9]);
    EXPECT_EQ(topRight[1], tile[8]);
    // The result is the 24-byte header with magic and the 32-byte tile, and the comparison covers
    // both. The caller owns the returned array.
    uint8_t* back = nullptr;
    int32_t backSize = 0;
    ConvertDXT1ToWiiDXT1(&back, &backSize, dds.data, int32_t(dds.size));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(backSize, 24 + 32);
    EXPECT_EQ(std::memcmp(back, file.data(), file.size()), 0) << "the bytes it started from";
    delete[] back;
}

TEST(WiiTextures, HeadersAndDataTheyDoNotDescribeAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool converts;
    };
    const std::vector<uint8_t> wide(2048 * 4 * 2, 0);
    // 2048 x 4 at 2 bytes is 16384 bytes in both of the first rows, so the header form alone
    // decides. An 8 x 8 image has levels of 8, 4, 2 and 1, so a fifth can't exist even with data
    // to spare. 0x10000 squared is 2^32, which wraps to 0 in 32 bits.
    const Case cases[] = {
        {"older header, 2048 wide", WiiTexture(2048, 4, 5, 1, wide, false), false},
        {"magic, 2048 wide", WiiTexture(2048, 4, 5, 1, wide), true},
        {"short data", WiiTexture(8, 8, 14, 1, std::vector<uint8_t>(31, 0)), false},
        {"levels beyond the size", WiiTexture(8, 8, 14, 5, std::vector<uint8_t>(4096, 0)), false},
        {"no levels", WiiTexture(8, 8, 14, 0, std::vector<uint8_t>(32, 0)), false},
        {"unknown format", WiiTexture(8, 8, 9, 1, std::vector<uint8_t>(256, 0)), false},
        {"huge", WiiTexture(0x10000, 0x10000, 6, 1, std::vector<uint8_t>(64, 0)), false},
        {"format 512 converts to nothing", WiiTexture(8, 8, 512, 1, {}), false},
        {"header only", std::vector<uint8_t>(10, 0), false},
    };
    for (const Case& c : cases) {
        Converted dds;
        EXPECT_EQ(ConvertTextureWii2DDS(c.file.data(), int32_t(c.file.size()), &dds.data, &dds.size), c.converts)
            << c.name;
        EXPECT_EQ(dds.data != nullptr, c.converts) << c.name;
        if (!c.converts) {
            EXPECT_EQ(dds.size, 0u) << c.name;
        }
    }
    // The reverse converter measures the image it is given.
    const std::vector<uint8_t> shortDds(100, 0);
    // Starts non-null, so the null afterwards must have been written by the converter. This value
    // must never be freed.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    ConvertDXT1ToWiiDXT1(&out, nullptr, shortDds.data(), int32_t(shortDds.size()));
    EXPECT_EQ(out, nullptr);
    std::vector<uint8_t> header(128, 0);
    // 64 x 64 in DXT1 needs 16 * 16 * 8 = 2048 bytes, and nothing follows the 128-byte header.
    tvk::StoreLE32(&header[12], 64);
    tvk::StoreLE32(&header[16], 64);
    ConvertDXT1ToWiiDXT1(&out, nullptr, header.data(), int32_t(header.size()));
    EXPECT_EQ(out, nullptr) << "a header announcing more blocks than follow";
}

TEST(WiiTextures, AlphaFormatsAndCubeMapsBecomeArgbImages)
{
    // 8 x 8 CMPR colour (all black blocks) followed by 8-bit alpha in two 8 x 4 tiles.
    std::vector<uint8_t> texels(32, 0);
    // Alpha is four times the index. The image is as wide as a tile, so tile order equals row
    // order: texel (1, 1) is index 9 with alpha 36, and the second tile starts at index 32 with
    // alpha 128.
    for (int i = 0; i < 64; ++i) texels.push_back(uint8_t(i * 4));
    std::vector<uint8_t> file = WiiTexture(8, 8, 2304, 1, texels);
    Converted dds;
    ASSERT_TRUE(ConvertTextureWii2DDS(file.data(), int32_t(file.size()), &dds.data, &dds.size));
    tvk::gfx::DdsImage image;
    ASSERT_TRUE(tvk::gfx::ReadDds(dds.data, dds.size, image));
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data + 4 * 9) >> 24, 9u * 4) << "texel (1, 1) of the first tile";
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data + 4 * (8 * 4)) >> 24, 32u * 4) << "first texel of the second tile";
    // A cube map of 2 x 2 faces, face 0 mirrored left to right.
    std::vector<uint8_t> faces(6 * 2 * 2 * 2, 0);
    faces[0] = 0xF8, faces[1] = 0x00;  // face 0, texel (0, 0): pure red
    Converted cube;
    const std::vector<uint8_t> cubeFile = WiiTexture(2, 2, 1024, 1, faces);
    ASSERT_TRUE(ConvertTextureWii2DDS(cubeFile.data(), int32_t(cubeFile.size()), &cube.data, &cube.size));
    ASSERT_TRUE(tvk::gfx::ReadDds(cube.data, cube.size, image));
    EXPECT_EQ(image.kind, tvk::gfx::DdsImage::Kind::Cube);
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data + 4), 0xFFF80000u) << "mirrored to (1, 0)";
    // Faces that are not square make no image (it would be a cube map no reader takes).
    Converted oblong;
    // The data is exactly the 96 bytes that six 4 x 2 faces need, so only the shape can be the
    // reason.
    const std::vector<uint8_t> oblongFile = WiiTexture(4, 2, 1024, 1, std::vector<uint8_t>(6 * 4 * 2 * 2, 0));
    EXPECT_FALSE(ConvertTextureWii2DDS(oblongFile.data(), int32_t(oblongFile.size()), &oblong.data, &oblong.size));
    EXPECT_EQ(oblong.data, nullptr);
}

}  // namespace
