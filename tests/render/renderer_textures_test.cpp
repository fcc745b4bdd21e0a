// Textures behind texture records: creation, DDS loads with their level counts, texel updates,
// compressed texels, dynamic compressed textures and the platform extension of texture names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/TextureManager.h"
#include "platform/gfx/DdsFile.h"
#include "platform/gfx/Dxt.h"
#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;

// Each test gets its own harness, resource loader and texture manager, built in SetUp and taken
// down in a fixed order, with the test thread acting as the render thread. Textures made through
// Record() are kept in `owned` and released by the destructor; textures a test makes directly are
// its own to release.
class RendererTextures : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<RendererHarness>();
        loader = std::make_unique<ResourceLoader>();
        // The manager is built over the loader and must exist before Init(), since the renderer
        // takes a texture record for its own font.
        textures = std::make_unique<TextureManager>(*loader);
        // A failed assertion here leaves SetUp early and GoogleTest skips the test body, so tests
        // can use `r` and `device` without checking them.
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        device = r->GetD3DDevice();
    }
    void TearDown() override
    {
        // The renderer goes first, while the manager whose records it uses still exists; the
        // manager then goes before the loader it was built over.
        h->renderer.reset();
        textures.reset();
        loader.reset();
        h.reset();
    }

    // A record outside the manager, holding a texture of its own.
    TEXTURE_STRUCT Record(uint32_t width, uint32_t height, Format format)
    {
        TEXTURE_STRUCT record;
        record.texture = device->CreateTexture(width, height, 1, 0, format, Pool::Managed);
        record.width = width;
        record.height = height;
        record.level = 1;
        // The returned record is a plain copy that shares this pointer, and the fixture holds the
        // reference. A test must not release the texture itself, or it would be released twice.
        owned.push_back(static_cast<Texture*>(record.texture));
        return record;
    }
    ~RendererTextures() override
    {
        // GoogleTest destroys the fixture after TearDown, so this runs once the test is over, even
        // if an assertion ended it early.
        for (Texture* t : owned) t->Release();
    }

    std::unique_ptr<RendererHarness> h;
    std::unique_ptr<ResourceLoader> loader;
    std::unique_ptr<TextureManager> textures;
    Renderer* r = nullptr;
    Device* device = nullptr;
    std::vector<Texture*> owned;
};

TEST_F(RendererTextures, CreateTextureFillsAFreeRecordWithAnEmptyTexture)
{
    // The third argument is the format code (4 gives A8R8G8B8, 1 gives L8) and the fourth the
    // level count. The name is normalised on the way in: the slash becomes a backslash and the
    // platform's extension is appended.
    TEXTURE_STRUCT* font = r->CreateTexture(64, 32, 4, 1, "fonts/console");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->name.c_str(), "fonts\\console.dds");
    EXPECT_EQ(font->level, 1u);
    EXPECT_EQ(font->width, 64u);
    ASSERT_NE(font->texture, nullptr);
    EXPECT_EQ(static_cast<BaseTexture*>(font->texture)->GetFormat(), Format::A8R8G8B8);
    TEXTURE_STRUCT* luminance = r->CreateTexture(8, 8, 1, 1, nullptr);
    ASSERT_NE(luminance, nullptr);
    EXPECT_EQ(static_cast<BaseTexture*>(luminance->texture)->GetFormat(), Format::L8);
    // A null name is allowed and leaves the record with a name checksum of 0.
    EXPECT_EQ(luminance->nameCrc, 0u);
    TEXTURE_STRUCT* unknown = r->CreateTexture(8, 8, 2, 1, nullptr);
    ASSERT_NE(unknown, nullptr) << "the record is still handed out";
    EXPECT_EQ(unknown->texture, nullptr) << "format codes other than 1 and 4 create nothing";
    EXPECT_EQ(r->GetCommandsInUse(), 0);
    r->DestroyTexture(font, true);
    // Reading the record after the destruction is fine: records belong to the manager's table, and
    // only the device texture goes away.
    EXPECT_EQ(font->texture, nullptr);
    EXPECT_FALSE(font->isUsed());
}

TEST_F(RendererTextures, UpdateTextureConvertsEachSourceWidthAndStaysInside)
{
    TEXTURE_STRUCT record = Record(4, 4, Format::A8R8G8B8);
    const uint8_t alpha[2] = {0x80, 0x10};
    // Arguments are x, y, width, height, source and bytes per source texel, so the two bytes land
    // on (1, 1) and (2, 1).
    r->UpdateTexture(&record, 1, 1, 2, 1, alpha, 1);
    EXPECT_EQ(r->GetTexturePixel(&record, 1, 1), 0x80FFFFFFu) << "white with the byte as alpha";
    EXPECT_EQ(r->GetTexturePixel(&record, 2, 1), 0x10FFFFFFu);
    const uint8_t rgb[3] = {0x11, 0x22, 0x33};
    r->UpdateTexture(&record, 3, 3, 1, 1, rgb, 3);
    EXPECT_EQ(r->GetTexturePixel(&record, 3, 3), 0xFF112233u) << "red, green, blue";
    // Four-byte texels are little-endian A8R8G8B8: the bytes 44 33 22 11 read back as 0x11223344.
    const uint8_t argb[4] = {0x44, 0x33, 0x22, 0x11};
    r->UpdateTexture(&record, 0, 0, 1, 1, argb, 4);
    EXPECT_EQ(r->GetTexturePixel(&record, 0, 0), 0x11223344u) << "copied unchanged";
    const uint8_t twoBytes[2] = {0xFF, 0xFF};
    r->UpdateTexture(&record, 0, 0, 1, 1, twoBytes, 2);
    EXPECT_EQ(r->GetTexturePixel(&record, 0, 0), 0x11223344u) << "other widths write nothing";
    // A rectangle reaching outside the texture writes nothing (and reads nothing past the source).
    const std::vector<uint8_t> big(64, 0x55);
    // The rectangle would end at 3 + 2 = 5 in a texture 4 wide. The update is dropped whole, not
    // clipped, so (3, 3) still holds the colour written from `rgb` above.
    r->UpdateTexture(&record, 3, 3, 2, 2, big.data(), 4);
    EXPECT_EQ(r->GetTexturePixel(&record, 3, 3), 0xFF112233u);
    EXPECT_EQ(r->GetTexturePixel(&record, 4, 0), 0u) << "outside the texture";
}

// A DXT1 block of two colours with the index of every texel from `indices`.
void PutBlock(uint8_t* block, uint16_t c0, uint16_t c1, uint32_t indices)
{
    // A DXT1 block starts with two 5:6:5 colours, low byte first: 0xF800 is stored as 00 F8.
    block[0] = uint8_t(c0), block[1] = uint8_t(c0 >> 8), block[2] = uint8_t(c1), block[3] = uint8_t(c1 >> 8);
    // Two index bits per texel follow, texel 0 in the lowest bits. The copy uses the host's byte
    // order, so it relies on a little-endian machine.
    std::memcpy(block + 4, &indices, 4);
}

TEST_F(RendererTextures, CompressedTexelsAreReadTheFourColourWayAtTheirIndexBits)
{
    TEXTURE_STRUCT record = Record(8, 8, Format::DXT1);
    Texture* texture = static_cast<Texture*>(record.texture);
    struct Case {
        uint16_t c0, c1;
        uint32_t index;
        uint32_t expected;
    };
    const uint16_t red = 0xF800, blue = 0x001F;
    // Index 2 is two thirds of the first colour and one third of the second, index 3 the reverse.
    // Red then blue at index 2 gives 255 * 2 / 3 = 170 (AA) red and 85 (55) blue, hence
    // 0xFFAA0055.
    const Case cases[] = {{red, blue, 2, 0xFFAA0055u}, {red, blue, 3, 0xFF5500AAu}, {red, blue, 0, 0xFFFF0000u},
                          // The first colour below the second: still four colours, no transparency.
                          {blue, red, 3, 0xFFAA0055u}, {blue, red, 1, 0xFFFF0000u}};
    for (const Case& c : cases) {
        LockedRect locked;
        const Rect block{4, 4, 8, 8};
        ASSERT_EQ(texture->LockRect(0, locked, &block, 0), Result::Ok);
        // (5, 6) is texel 9 of the block at (4, 4): index bits 18 and 19.
        PutBlock(static_cast<uint8_t*>(locked.bits), c.c0, c.c1, c.index << 18);
        texture->UnlockRect(0);
        EXPECT_EQ(r->GetCompressedTexturePixel(&record, 5, 6), c.expected) << c.c0 << " " << c.index;
        // Texel (4, 4) is the block's first, whose index bits the shift leaves at 0, so it shows
        // the first colour and proves that the index is taken per texel.
        EXPECT_EQ(r->GetCompressedTexturePixel(&record, 4, 4), Expand565(c.c0)) << "index 0 elsewhere";
    }
    EXPECT_EQ(r->GetCompressedTexturePixel(&record, 8, 0), 0u) << "outside the texture";
}

TEST_F(RendererTextures, CompressedUpdatesCoverWholeBlocksOfTheRectangle)
{
    TEXTURE_STRUCT record = Record(8, 8, Format::DXT1);
    std::vector<uint8_t> image(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i) {
        // Opaque pure blue survives the conversion to 5:6:5 and back exactly, so the result can be
        // compared without a tolerance.
        const uint32_t texel = 0xFF0000FFu;
        std::memcpy(&image[i * 4], &texel, 4);
    }
    std::vector<std::string> calls;
    device->SetCallLog(&calls);
    // The rectangle covers x 5 to 6 and y 6 only. Rounded outwards to multiples of four it becomes
    // (4, 4) to (8, 8), the one block that is locked and rewritten.
    r->UpdateCompressedTexture(&record, 5, 6, 2, 1, image.data(), 4);
    // Logging stops before the pixel reads below, so that `calls` holds only what the update did.
    device->SetCallLog(nullptr);
    const std::string serial = std::to_string(static_cast<Texture*>(record.texture)->serial());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LockRect #" + serial + " 0 0 4 4 8 8 0x0"), calls.end());
    // (7, 7) lies outside the requested rectangle but inside its block, so it changes too.
    EXPECT_EQ(r->GetCompressedTexturePixel(&record, 7, 7), 0xFF0000FFu);
    EXPECT_EQ(r->GetCompressedTexturePixel(&record, 3, 3), 0xFF000000u) << "outside the blocks: untouched";
    calls.clear();
    device->SetCallLog(&calls);
    r->UpdateCompressedTexture(&record, 0, 0, 8, 8, image.data(), 2);
    device->SetCallLog(nullptr);
    EXPECT_TRUE(calls.empty()) << "other widths do nothing";
}

// A DDS image with `levels` mip levels of a 2-D texture (or a cube map).
std::vector<uint8_t> Dds(uint32_t edge, uint32_t levels, uint32_t faces = 1)
{
    // Levels are listed face by face, largest first. Each is filled with 0x40 plus its level
    // number, so a texel read back tells its level: 0x40404040 is level 0, 0x42424242 level 2.
    // `data` must outlive the WriteDds call, which reads through the pointers.
    std::vector<std::vector<uint8_t>> data;
    std::vector<const uint8_t*> pointers;
    for (uint32_t face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < levels; ++level)
            data.emplace_back(size_t(MipSize(edge, level)) * MipSize(edge, level) * 4, uint8_t(0x40 + level));
    for (const auto& d : data) pointers.push_back(d.data());
    return WriteDds(Format::A8R8G8B8, edge, edge, levels, faces, pointers.data());
}

TEST_F(RendererTextures, LoadedImagesDropTheTwoSmallestLevelsOfLongChains)
{
    struct Case {
        uint32_t edge, fileLevels, levels;
        uint32_t faces;
    };
    // Chains of 11 and 5 levels lose two, while chains of 4 and 1 stay whole. The last case shows
    // that a cube map follows the same rule.
    const Case cases[] = {{1024, 11, 9, 1}, {16, 5, 3, 1}, {8, 4, 4, 1}, {1, 1, 1, 1}, {16, 5, 3, 6}};
    for (const Case& c : cases) {
        TEXTURE_STRUCT record;
        const std::vector<uint8_t> file = Dds(c.edge, c.fileLevels, c.faces);
        r->FinalizeLoadTextureFromMemory(&record, file.data(), uint32_t(file.size()), 1);
        ASSERT_NE(record.texture, nullptr) << c.edge;
        BaseTexture* texture = static_cast<BaseTexture*>(record.texture);
        EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.edge << " with " << c.fileLevels;
        EXPECT_EQ(texture->GetType(), c.faces == 6 ? ResourceType::CubeTexture : ResourceType::Texture);
        EXPECT_EQ(record.width, c.edge);
        if (c.faces == 1) {
            // The top level came from the file's top level.
            EXPECT_EQ(r->GetTexturePixel(&record, 0, 0), 0x40404040u);
        }
        // This record is not in `owned`, so the test drops the reference itself.
        texture->Release();
    }
    // Images that are not DDS textures leave the record without a texture.
    TEXTURE_STRUCT record;
    // 300 bytes is longer than a DDS header with its magic (128 bytes), so the image is refused
    // for its content and not for its length.
    const std::vector<uint8_t> junk(300, 0x44);
    r->FinalizeLoadTextureFromMemory(&record, junk.data(), uint32_t(junk.size()), 1);
    EXPECT_EQ(record.texture, nullptr);
    std::vector<uint8_t> volume = Dds(4, 1);
    // The header follows the 4-byte magic and caps2 sits at its offset 108. The bytes 00 00 20,
    // low byte first, make the flag 0x200000.
    volume[4 + 108] = 0x00, volume[4 + 109] = 0x00, volume[4 + 110] = 0x20;  // caps2: volume
    r->FinalizeLoadTextureFromMemory(&record, volume.data(), uint32_t(volume.size()), 1);
    EXPECT_EQ(record.texture, nullptr) << "volume images are refused";
}

TEST_F(RendererTextures, TextureNamesTakeTheExtensionOfThisPlatform)
{
    struct Case {
        const char* name;
        bool creating;
        uint32_t platform;
        const char* expected;
    };
    // When loading, a whole `\wii\` folder in the path selects .wit: `wiimote` does not count, nor
    // does a folder between forward slashes. When creating, platform 2 gives .pst and 4 gives .wit
    // whatever the folder, while 0 falls back to the folder rule.
    const Case cases[] = {
        {"textures\\wii\\paper.tga", false, 0, "textures\\wii\\paper.wit"},
        {"textures\\paper.tga", false, 0, "textures\\paper.dds"},
        {"textures\\paper", false, 0, "textures\\paper.dds"},
        {"textures\\wiimote.tga", false, 0, "textures\\wiimote.dds"},
        {"textures\\paper.tga", true, 2, "textures\\paper.pst"},
        {"textures\\paper.dds", true, 4, "textures\\paper.wit"},
        {"textures\\wii\\paper.tga", true, 0, "textures\\wii\\paper.wit"},
        // Only the file name's extension is replaced: dots in folder names stay.
        {"textures\\v1.2\\wall", false, 0, "textures\\v1.2\\wall.dds"},
        {"textures\\v1.2\\wall.tga", false, 0, "textures\\v1.2\\wall.dds"},
        {"maps/old.set/wii/wall", false, 0, "maps/old.set/wii/wall.dds"},
        {"maps\\old.set\\wii\\wall", false, 0, "maps\\old.set\\wii\\wall.wit"},
        {"textures\\v1.2\\wall", true, 2, "textures\\v1.2\\wall.pst"},
    };
    for (const Case& c : cases) {
        g_is_creating_stream = c.creating;
        g_saving_platform = c.platform;
        baseString name(c.name);
        r->ModifyTexturePlatformExtension(name);
        EXPECT_STREQ(name.c_str(), c.expected) << c.name;
    }
    // Both globals outlive the test, so they are put back for the tests that follow. The loop uses
    // only non-fatal checks and so always gets here.
    g_is_creating_stream = false;
    g_saving_platform = 0;
}

TEST_F(RendererTextures, DynamicTexturesCopyTheirBlocksAndRunOutAfterSixtyFour)
{
    // The start value 99 is no expected result, so the 0 below must have been written by the call.
    uint32_t slot = 99;
    uint8_t* blocks = r->CreateDynamicTexture(&slot, 16, 8);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(slot, 0u);
    // 16 x 8 texels are 4 x 2 blocks of 8 bytes. Each gets its own first colour, so a block copied
    // to the wrong place would show.
    for (uint32_t i = 0; i < 8; ++i) PutBlock(blocks + 8 * i, uint16_t(0xF800 + i), 0x001F, 0x55555555u);
    r->UpdateDynamicTexture(slot, 5, 5, 6, 2);  // block rows 1, block columns 1..2
    LockedRect locked;
    Texture* texture = r->GetDynamicTexture(slot);
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, Lock::ReadOnly), Result::Ok);
    const uint8_t* copied = static_cast<const uint8_t*>(locked.bits);
    // A row of four blocks takes 32 bytes, so 32 + 8 is row 1, column 1, and 16 bytes cover the
    // two changed blocks.
    EXPECT_EQ(std::memcmp(copied + 32 + 8, blocks + 32 + 8, 16), 0) << "the changed blocks";
    EXPECT_NE(std::memcmp(copied, blocks, 8), 0) << "blocks outside the rectangle stay as they were";
    texture->UnlockRect(0);
    r->UpdateDynamicTexture(Renderer::kDynamicTextureCount, 0, 0, 4, 4);  // outside the pool: ignored

    // Slot 0 is already taken, so the loop starts at 1 and fills the rest of the pool; the next
    // creation must fail with null and slot 0xFFFFFFFF.
    for (uint32_t i = 1; i < Renderer::kDynamicTextureCount; ++i) ASSERT_NE(r->CreateDynamicTexture(&slot, 4, 4), nullptr);
    EXPECT_EQ(r->CreateDynamicTexture(&slot, 4, 4), nullptr);
    EXPECT_EQ(slot, 0xFFFFFFFFu);
    r->DeleteDynamicTexture(7);
    EXPECT_EQ(r->GetDynamicTexture(7), nullptr) << "on the render thread the command runs at once";
    EXPECT_NE(r->CreateDynamicTexture(&slot, 4, 4), nullptr);
    // With the pool otherwise full, the deleted slot is the only one that can be handed out again.
    EXPECT_EQ(slot, 7u);
    // The slot number of a failed creation may be passed to the deletion, which leaves no command
    // waiting.
    r->DeleteDynamicTexture(0xFFFFFFFFu);
    EXPECT_EQ(r->GetCommandsInUse(), 0);
}

}  // namespace
