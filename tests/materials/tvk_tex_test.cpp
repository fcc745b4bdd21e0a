// tvk-tex: every recipe kind reads back with its format, size, levels and faces; solid colours
// survive the DXT encoder exactly; a checker samples its colours at each mip level on the device;
// the same recipe writes the same bytes; what the engine would refuse is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files/TextureConversion.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "platform/gfx/DdsFile.h"
#include "platform/gfx/Dxt.h"
#include "support/GfxHarness.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using namespace tvk::gfx;
using tvk::test::TempDir;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 2 x 2 uncompressed true-colour TGA (blue, green, red, white; top row first).
std::string SmallTga()
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 24;
    bytes[17] = 0x20;
    bytes += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    return bytes;
}

// A PNG that claims the sides in its header; its image data is a token (the tool must refuse the
// sides before it decodes anything).
void StoreBigEndian32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

std::string PngHeaderOnly(uint32_t width, uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1A\n", 8);
    auto chunk = [&](const char* type, const std::string& data) {
        uint8_t word[4];
        StoreBigEndian32(word, uint32_t(data.size()));
        bytes.append(reinterpret_cast<const char*>(word), 4);
        const std::string body = std::string(type, 4) + data;
        bytes += body;
        const uint32_t crc = ~CRC32Update(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(body.data()), int32_t(body.size()));
        StoreBigEndian32(word, crc);
        bytes.append(reinterpret_cast<const char*>(word), 4);
    };
    std::string header(13, '\0');
    StoreBigEndian32(reinterpret_cast<uint8_t*>(header.data()), width);
    StoreBigEndian32(reinterpret_cast<uint8_t*>(header.data()) + 4, height);
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    chunk("IHDR", header);
    chunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", "");
    return bytes;
}

class TvkTex : public ::testing::Test {
protected:
    // Runs the tool on the recipe text; the exit status, with its output in `output`.
    int Run(const std::string& recipe, std::string* output = nullptr, const std::string& out = "out")
    {
        folder.write("recipe.tex", recipe);
        return tvk::test::RunBuiltTool("tvk-tex", {(folder.path() / "recipe.tex").string(), (folder.path() / out).string()},
                                       output);
    }
    bool Read(const std::string& path, std::vector<uint8_t>& bytes, DdsImage& image)
    {
        bytes = ReadBytes(folder.path() / "out" / path);
        return ReadDds(bytes.data(), bytes.size(), image);
    }

    TempDir folder;
};

TEST_F(TvkTex, EveryKindReadsBackWithItsFormatSizeLevelsAndFaces)
{
    folder.write("small.tga", SmallTga());
    struct Case {
        const char* path;
        const char* body;
        Format format;
        uint32_t width, height, levels, faces;
    };
    const Case cases[] = {
        {"a/solid.dds", "size 16 8\nsource solid FF102030", Format::A8R8G8B8, 16, 8, 5, 1},
        {"a/x8.dds", "format X8R8G8B8\nsize 8 8\nlevels 2\nsource checker FFFFFFFF FF000000 2", Format::X8R8G8B8, 8, 8, 2, 1},
        {"a/l8.dds", "format L8\nsize 8 8\nsource gradient FF000000 FFFFFFFF vertical", Format::L8, 8, 8, 4, 1},
        {"a/a8.dds", "format A8\nsize 4 4\nsource radial FFFFFFFF 00FFFFFF", Format::A8, 4, 4, 3, 1},
        {"b/noise.dds", "format DXT1\nsize 32 32\nsource noise FF000000 FFFFFFFF 3 4", Format::DXT1, 32, 32, 6, 1},
        {"b/planks.dds", "format DXT3\nsize 16 16\nsource planks FF8B5A2B FF5A3A1C 4 1", Format::DXT3, 16, 16, 5, 1},
        {"b/bricks.dds", "format DXT5\nsize 16 16\nsource bricks FFA03020 FF808080 8 4 1", Format::DXT5, 16, 16, 5, 1},
        {"b/frame.dds", "size 16 16\nlevels 1\nsource frame FFFFFFFF FF808080 4", Format::A8R8G8B8, 16, 16, 1, 1},
        {"c/normal.dds", "size 8 8\nsource normal 2 noise FF000000 FFFFFFFF 5 2", Format::A8R8G8B8, 8, 8, 4, 1},
        {"c/cube.dds", "size 8 8\ncube\nsource gradient FF0000FF FFFF0000 horizontal", Format::A8R8G8B8, 8, 8, 4, 6},
        {"c/image.dds", "source tga small.tga", Format::A8R8G8B8, 2, 2, 2, 1},
    };
    std::string recipe;
    for (const Case& c : cases) recipe += std::string("texture ") + c.path + "\n" + c.body + "\nend\n";
    std::string output;
    ASSERT_EQ(Run(recipe, &output), 0) << output;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        DdsImage image;
        ASSERT_TRUE(Read(c.path, bytes, image)) << c.path;
        EXPECT_EQ(image.format, c.format) << c.path;
        EXPECT_EQ(image.width, c.width) << c.path;
        EXPECT_EQ(image.height, c.height) << c.path;
        EXPECT_EQ(image.levelCount, c.levels) << c.path;
        EXPECT_EQ(image.faceCount, c.faces) << c.path;
    }
    // The TGA's texels arrive top row first; the flat normal of a flat height is (0, 0, 1).
    std::vector<uint8_t> bytes;
    DdsImage image;
    ASSERT_TRUE(Read("c/image.dds", bytes, image));
    const uint8_t* top = image.at(0, 0).data;
    EXPECT_EQ(top[0], 0xFF);  // blue, first texel (B, G, R, A in memory)
    EXPECT_EQ(top[2], 0x00);
    // A frame: its border, its inside, and a rounded corner transparent beyond its radius.
    ASSERT_TRUE(Read("b/frame.dds", bytes, image));
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data + 4 * (16 * 0 + 8)), 0xFFFFFFFFu) << "the top edge";
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data + 4 * (16 * 8 + 8)), 0xFF808080u) << "inside";
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data) >> 24, 0u) << "the corner's outside";
    ASSERT_EQ(Run("texture flat.dds\nsize 4 4\nsource normal 3 solid FF808080\nend\n"), 0);
    ASSERT_TRUE(Read("flat.dds", bytes, image));
    EXPECT_EQ(tvk::LoadLE32(image.at(0, 0).data), 0xFF8080FFu);
}

TEST_F(TvkTex, SolidColoursDecodeExactlyAtEveryLevel)
{
    struct Case {
        const char* format;
        uint32_t color;
    };
    const Case cases[] = {{"DXT1", 0xFF00FF00u}, {"DXT1", 0xFFFF00FFu}, {"DXT3", 0x88FF0000u},
                          {"DXT5", 0x40FFFFFFu}, {"DXT5", 0xFF0000FFu}};
    for (const Case& c : cases) {
        char color[16];
        std::snprintf(color, sizeof color, "%08X", c.color);
        ASSERT_EQ(Run(std::string("texture s.dds\nformat ") + c.format + "\nsize 16 8\nsource solid " + color + "\nend\n"), 0);
        std::vector<uint8_t> bytes;
        DdsImage image;
        ASSERT_TRUE(Read("s.dds", bytes, image));
        for (uint32_t level = 0; level < image.levelCount; ++level) {
            const DdsImage::Level& l = image.at(0, level);
            std::vector<uint32_t> texels(size_t(l.width) * l.height);
            DecodeDxt(image.format, l.data, l.width, l.height, texels.data());
            for (uint32_t t : texels) ASSERT_EQ(t, c.color) << c.format << " level " << level;
        }
    }
    // DXT1's cut-out: alpha below the threshold becomes transparent black.
    ASSERT_EQ(Run("texture c.dds\nformat DXT1\nsize 4 4\nlevels 1\ncutout 200\nsource solid 80FF0000\nend\n"), 0);
    std::vector<uint8_t> bytes;
    DdsImage image;
    ASSERT_TRUE(Read("c.dds", bytes, image));
    uint32_t texels[16];
    DecodeDxtBlock(Format::DXT1, image.at(0, 0).data, texels);
    EXPECT_EQ(texels[5], 0u);
}

TEST_F(TvkTex, ACheckerSamplesItsColoursAtEachMipLevel)
{
    constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kEdge = 64, kCell = 8;
    ASSERT_EQ(Run("texture checker.dds\nformat DXT1\nsize 64 64\nsource checker FFFF0000 FF0000FF 8\nend\n"), 0);
    std::vector<uint8_t> bytes;
    DdsImage image;
    ASSERT_TRUE(Read("checker.dds", bytes, image));
    ASSERT_EQ(image.levelCount, 7u);
    auto h = tvk::test::GfxHarness::Create(kEdge, kEdge);
    ASSERT_TRUE(h) << "no graphics device";
    tvk::test::GfxRef<Texture> texture(h->device().CreateTexture(kEdge, kEdge, image.levelCount, 0, Format::DXT1, Pool::Managed));
    ASSERT_TRUE(texture);
    for (uint32_t level = 0; level < image.levelCount; ++level) {
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(level, locked, nullptr, 0), Result::Ok);
        const DdsImage::Level& l = image.at(0, level);
        const uint32_t pitch = FormatPitch(Format::DXT1, l.width);
        for (uint32_t row = 0; row < FormatRows(Format::DXT1, l.height); ++row)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + row * locked.pitch, l.data + row * pitch, pitch);
        texture->UnlockRect(level);
    }
    h->device().SetTexture(0, texture.get());
    h->device().SetSamplerState(0, SS::MinFilter, TexFilter::Point);
    h->device().SetSamplerState(0, SS::MagFilter, TexFilter::Point);
    h->device().SetSamplerState(0, SS::MipFilter, TexFilter::Point);
    // Drawn at the size of level L, each pixel samples one texel of level L.
    for (uint32_t level = 0; level < 4; ++level) {
        const float size = float(kEdge >> level);
        h->device().Clear(Clear::Target | Clear::ZBuffer | Clear::Stencil, 0xFF000000u, 1.0f, 0);
        h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {size - 0.5f, -0.5f, 0.5f, 1, 0}, {size - 0.5f, size - 0.5f, 0.5f, 1, 1},
                         {-0.5f, size - 0.5f, 0.5f, 0, 1}},
                        PrimitiveType::TriangleFan);
        const std::vector<uint32_t> pixels = h->ReadPixels();
        const uint32_t cell = kCell >> level;
        for (uint32_t y = 0; y < uint32_t(size); y += cell)
            for (uint32_t x = 0; x < uint32_t(size); x += cell)
                ASSERT_EQ(pixels[size_t(y) * kEdge + x], ((x / cell + y / cell) & 1) ? kBlue : kRed)
                    << "level " << level << " at " << x << "," << y;
    }
    h->device().SetTexture(0, nullptr);
}

// The scope: black outside the disc, see-through inside, the cross hairs through the centre.
TEST_F(TvkTex, AScopeIsBlackAroundAClearDiscWithCrossHairs)
{
    constexpr uint32_t kBlack = 0xFF000000u, kHair = 0xFF101010u, kEdge = 64;
    ASSERT_EQ(Run("texture scope.dds\nsize 64 64\nlevels 1\nsource scope FF000000 FF101010 2\nend\n"), 0);
    std::vector<uint8_t> bytes;
    DdsImage image;
    ASSERT_TRUE(Read("scope.dds", bytes, image));
    const DdsImage::Level& level = image.at(0, 0);
    ASSERT_EQ(level.width, kEdge);
    const auto texel = [&](uint32_t x, uint32_t y) { return tvk::LoadLE32(level.data + (size_t(y) * kEdge + x) * 4); };
    struct Sample {
        uint32_t x, y, argb;
    };
    const Sample samples[] = {
        {0, 0, kBlack},    {63, 63, kBlack},   {0, 20, kBlack},  // outside the disc: the corners, an edge
        {32, 32, kHair},   {31, 10, kHair},    {5, 31, kHair},   // the hairs, across the whole disc
        {20, 20, 0x00000000u}, {44, 40, 0x00000000u},            // the clear glass
    };
    for (const Sample& s : samples) EXPECT_EQ(texel(s.x, s.y), s.argb) << s.x << "," << s.y;
}

// The HUD's pictures: a sight's ring broken across its centre lines, an arc at the top for a hit's
// direction, an arrowhead for a marker off screen, and the compass strip whose rows carry the
// heading ticks with north marked.
TEST_F(TvkTex, HudRingsArcsAndTheCompassStripPutTheirMarksWhereTheHudReadsThem)
{
    constexpr uint32_t kMark = 0xFFFFFFFFu, kClear = 0x00FFFFFFu, kNorth = 0xFFFF2020u, kBack = 0x40000000u;
    ASSERT_EQ(Run("texture ring.dds\nsize 64 64\nlevels 1\nsource ring FFFFFFFF 00FFFFFF 4 8\nend\n"
                  "texture arc.dds\nsize 64 64\nlevels 1\nsource arc FFFFFFFF 00FFFFFF 6 60 0\nend\n"
                  "texture right.dds\nsize 64 64\nlevels 1\nsource arc FFFFFFFF 00FFFFFF 6 60 90\nend\n"
                  "texture arrow.dds\nsize 64 64\nlevels 1\nsource arrow FFFFFFFF 00FFFFFF 90\nend\n"
                  "texture compass.dds\nsize 256 64\nlevels 1\nsource compass FFFFFFFF 40000000 FFFF2020\nend\n"),
              0);
    struct Sample {
        const char* file;
        uint32_t x, y, argb;
    };
    const Sample samples[] = {
        {"ring.dds", 4, 20, kMark},    {"ring.dds", 53, 53, kMark},    // on the ring
        {"ring.dds", 32, 1, kClear},   {"ring.dds", 1, 32, kClear},    // the gaps across the centre lines
        {"ring.dds", 40, 40, kClear},  {"ring.dds", 0, 0, kClear},     // inside and outside the ring
        {"arc.dds", 32, 2, kMark},     {"arc.dds", 32, 61, kClear},    // the top, not the bottom
        {"arc.dds", 61, 32, kClear},   {"arc.dds", 32, 32, kClear},    // nor the side or the centre
        {"right.dds", 61, 32, kMark},  {"right.dds", 32, 2, kClear},   // turned a quarter clockwise
        {"arrow.dds", 58, 32, kMark},  {"arrow.dds", 40, 32, kMark},   // a dart pointing right: its tip, its body
        {"arrow.dds", 8, 32, kClear},  {"arrow.dds", 32, 4, kClear},   // the notch behind it, nothing above
        {"arrow.dds", 62, 32, kClear},                                 // nor beyond its tip
        {"compass.dds", 16, 22, kNorth}, {"compass.dds", 16, 17, kNorth},  // row 2 starts at north, full height
        {"compass.dds", 16, 23, kBack},  {"compass.dds", 16, 16, kBack},   // but its edge lines stay clear
        {"compass.dds", 241, 6, kNorth},                                   // row 0 ends at it
        {"compass.dds", 129, 22, kMark}, {"compass.dds", 129, 17, kBack},  // 45 degrees: two thirds up
        {"compass.dds", 54, 22, kMark},  {"compass.dds", 54, 18, kBack},   // 15 degrees: a third up
        {"compass.dds", 35, 22, kBack},                                    // no tick between
    };
    for (const Sample& s : samples) {
        std::vector<uint8_t> bytes;
        DdsImage image;
        ASSERT_TRUE(Read(s.file, bytes, image)) << s.file;
        const DdsImage::Level& level = image.at(0, 0);
        EXPECT_EQ(tvk::LoadLE32(level.data + (size_t(s.y) * level.width + s.x) * 4), s.argb)
            << s.file << " " << s.x << "," << s.y;
    }
}

TEST_F(TvkTex, TheSameRecipeWritesTheSameBytes)
{
    const std::string recipe = "texture a.dds\nformat DXT5\nsize 32 32\nsource noise 20FF0000 FF00FF00 9 5\nend\n"
                               "texture b.dds\nsize 16 16\ncube\nsource planks FF8B5A2B FF5A3A1C 3 7\nend\n"
                               "texture w/white.wit\nformat DXT1\nsize 8 8\nlevels 1\nsource solid FFFFFFFF\nend\n";
    ASSERT_EQ(Run(recipe, nullptr, "one"), 0);
    ASSERT_EQ(Run(recipe, nullptr, "two"), 0);
    for (const char* file : {"a.dds", "b.dds", "w/white.wit"}) {
        const std::vector<uint8_t> one = ReadBytes(folder.path() / "one" / file);
        EXPECT_FALSE(one.empty()) << file;
        EXPECT_EQ(one, ReadBytes(folder.path() / "two" / file)) << file;
    }
    // The Wii file converts back into the DDS the engine reads.
    const std::vector<uint8_t> wii = ReadBytes(folder.path() / "one/w/white.wit");
    uint8_t* dds = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(ConvertTextureWii2DDS(wii.data(), int32_t(wii.size()), &dds, &size));
    DdsImage image;
    EXPECT_TRUE(ReadDds(dds, size, image));
    EXPECT_EQ(image.width, 8u);
    delete[] dds;
}

TEST_F(TvkTex, RecipesTheEngineWouldRefuseAreRefused)
{
    // A TGA header of no texels, which the file layer's reader takes.
    std::string empty = SmallTga().substr(0, 18);
    empty[12] = 0;
    folder.write("empty.tga", empty);
    const char* recipes[] = {
        "texture a.dds\nsize 0 4\nsource solid FFFFFFFF\nend\n",
        "texture a.dds\nsize 8 8\nsource checker FFFFFFFF FF000000 0\nend\n",
        "texture a.dds\nsize 8 4\ncube\nsource solid FFFFFFFF\nend\n",
        "texture a.dds\nsize 8 8\nlevels 5\nsource solid FFFFFFFF\nend\n",
        "texture a.dds\nformat R5G6B5\nsize 8 8\nsource solid FFFFFFFF\nend\n",
        "texture a.wit\nformat DXT1\nsize 12 8\nlevels 1\nsource solid FFFFFFFF\nend\n",
        "texture a.wit\nsize 8 8\nlevels 1\nsource solid FFFFFFFF\nend\n",
        "texture a.dds\nsize 8 8\nsource solid GGGGGGGG\nend\n",
        "texture a.dds\nsize 8 8\nsource marble FFFFFFFF\nend\n",
        "texture ../escape.dds\nsize 8 8\nsource solid FFFFFFFF\nend\n",
        "texture a.dds\nsize 8 8\nsource tga absent.tga\nend\n",
        "texture a.dds\nsource tga empty.tga\nend\n",
        "texture a.dds\nsize 8 8\nsource solid FFFFFFFF\n",
        "texture a.png\nsize 8 8\nsource solid FFFFFFFF\nend\n",
        "texture a.tga\nsize 8 8\nlevels 1\nsource solid FFFFFFFF\nend\n",
        "texture a.tga\nformat L8\nsize 8 8\nsource solid FFFFFFFF\nend\n",
        "texture a.tga\nformat L8\nsize 8 8\nlevels 1\ncube\nsource solid FFFFFFFF\nend\n",
    };
    for (const char* recipe : recipes) {
        std::string output;
        EXPECT_EQ(Run(recipe, &output), 1) << recipe;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "out/a.dds")) << recipe;
    }
}

TEST_F(TvkTex, AGreyscaleTgaHoldsTheLuminanceRowsTopFirstAsGrassMasksAreRead)
{
    ASSERT_EQ(Run("texture masks/m.tga\nformat L8\nsize 4 2\nlevels 1\nsource gradient FFFFFFFF FF000000 vertical\nend\n"), 0);
    const std::vector<uint8_t> bytes = ReadBytes(folder.path() / "out/masks/m.tga");
    ASSERT_EQ(bytes.size(), 18u + 8u);
    EXPECT_EQ(bytes[2], 3) << "greyscale";
    EXPECT_EQ(bytes[12] | (bytes[13] << 8), 4);
    EXPECT_EQ(bytes[14] | (bytes[15] << 8), 2);
    EXPECT_EQ(bytes[16], 8);
    EXPECT_EQ(bytes[17], 0x20) << "top row first";
    // The first row is the gradient's first colour (white), the last darker.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(bytes[18 + x], bytes[18]);
        EXPECT_EQ(bytes[22 + x], bytes[22]);
    }
    EXPECT_GT(bytes[18], bytes[22]);
}

// A paper target's hit map: exact grey values in hard-edged rings (a hit map keys its zones by the
// byte under the hit, so a blended edge would be a zone of its own).
TEST_F(TvkTex, ABullseyeHitMapHoldsExactRingValues)
{
    ASSERT_EQ(Run("texture map.tga\nformat L8\nsize 60 60\nlevels 1\n"
                  "source bullseye FF000000 FF0A0A0A FF141414 FF1E1E1E\nend\n"),
              0);
    const std::vector<uint8_t> bytes = ReadBytes(folder.path() / "out/map.tga");
    ASSERT_EQ(bytes.size(), 18u + 60u * 60u);
    const struct {
        int x, y;
        uint8_t value;
    } cases[] = {
        {30, 30, 30}, {36, 30, 30},  // the centre: within 10 of it
        {30, 44, 20}, {17, 30, 20},  // the middle ring: 10 to 20 out
        {30, 54, 10}, {6, 30, 10},   // the outer ring: 20 to 30 out
        {0, 0, 0},    {59, 59, 0},   // the corners, outside the disc
    };
    for (const auto& c : cases) EXPECT_EQ(bytes[18 + c.y * 60 + c.x], c.value) << c.x << ", " << c.y;
    std::set<uint8_t> values(bytes.begin() + 18, bytes.end());
    EXPECT_EQ(values, (std::set<uint8_t>{0, 10, 20, 30})) << "no blended edges";
}

TEST_F(TvkTex, ImageFilesLargerThanATextureAreRefused)
{
    // 4097 x 1 grey texels: a real image one texel wider than any texture.
    std::string wide = SmallTga().substr(0, 18);
    wide[2] = 3;
    tvk::StoreLE16(reinterpret_cast<uint8_t*>(wide.data()) + 12, 4097);
    tvk::StoreLE16(reinterpret_cast<uint8_t*>(wide.data()) + 14, 1);
    wide[16] = 8;
    wide += std::string(4097, '\x80');
    folder.write("wide.tga", wide);
    folder.write("huge.png", PngHeaderOnly(1000000, 1000000));
    folder.write("tall.png", PngHeaderOnly(1, 4097));
    for (const char* source : {"tga wide.tga", "png huge.png", "png tall.png"}) {
        std::string output;
        EXPECT_EQ(Run(std::string("texture a.dds\nsource ") + source + "\nend\n", &output), 1) << source << output;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "out/a.dds")) << source;
    }
#ifndef TVK_SANITIZED
    // Under a memory limit that no texture comes near, a header claiming 4 GiB of texels must not
    // be believed (a sanitizer's own reservations do not fit under such a limit).
    folder.write("big.png", PngHeaderOnly(16384, 65535));
    folder.write("recipe.tex", "texture a.dds\nsource png big.png\nend\n");
    const std::string command = "ulimit -v 2000000; " + tvk::test::ShellQuote((tvk::test::BinaryDir() / "tvk-tex").string()) +
                                " " + tvk::test::ShellQuote((folder.path() / "recipe.tex").string()) + " " +
                                tvk::test::ShellQuote((folder.path() / "out").string()) + " 2>/dev/null";
    EXPECT_EQ(tvk::test::RunCommand(command, nullptr), 1);
#endif
}

TEST_F(TvkTex, AFailedRenameLeavesNoTemporaryFile)
{
    // A folder stands where the texture goes: the rename fails.
    folder.write("out/a.dds/inner.txt", "mine");
    std::string output;
    EXPECT_EQ(Run("texture a.dds\nsize 4 4\nsource solid FFFFFFFF\nend\n", &output), 1) << output;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out/a.dds.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out/a.dds/inner.txt"));
}

}  // namespace
