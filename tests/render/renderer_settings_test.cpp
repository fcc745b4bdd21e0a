// Display settings while the game runs (resolution, quality levels, brightness) and screenshots
// and cube maps of the displayed image.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/TGAClass.h"
#include "files/TextureManager.h"
#include "base/ByteOrder.h"
#include "platform/gfx/DdsFile.h"
#include "render/ScreenShots.h"
#include "support/LogCapture.h"
#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;
using tvk::test::SmallDesktopPreset;

// Four modes on a 1024 x 768 desktop. That size is listed at 60 and at 85 Hz, so a request can
// match a size and still miss on the refresh rate.
AdapterPreset ModesPreset(const char* name = "gl")
{
    AdapterPreset preset = SmallDesktopPreset(name, 1024, 768);
    preset.modes = {{640, 480, 60, Format::X8R8G8B8}, {800, 600, 60, Format::X8R8G8B8},
                    {1024, 768, 60, Format::X8R8G8B8}, {1024, 768, 85, Format::X8R8G8B8}};
    return preset;
}

// The host's console counters show whether a reset took place: an accepted change destroys the
// console once and creates it once, a refused one leaves both counts at 0.
TEST(RendererSettings, OnlyAModeOfTheTableChangesTheResolution)
{
    RendererHarness h(ModesPreset(), 640, 480);
    ASSERT_TRUE(h.Init(true, 640, 480));
    Renderer& r = *h.renderer;
    // Each text misses for a reason of its own: no refresh rate, a rate not listed for that size,
    // the mode already current, a size not in the table, a fourth number, no digits, nothing at
    // all.
    const char* unchanged[] = {"800x600", "800x600x75", "640x480x60", "1000x700x60", "800x600x60x1", "axbxc", ""};
    for (const char* text : unchanged) {
        r.SetResolution(text);
        EXPECT_EQ(h.host.consoleCreated, 0) << text;
        EXPECT_EQ(h.host.consoleDestroyed, 0) << text;
    }
    r.SetResolution("800x600x60");
    EXPECT_EQ(h.host.consoleDestroyed, 1);
    EXPECT_EQ(h.host.consoleCreated, 1);
    int w = 0, hgt = 0;
    SDL_GetWindowSize(h.window->get(), &w, &hgt);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(hgt, 600);
    EXPECT_TRUE(r.BeginRendering(h.window->get())) << "the device works after the reset";
    EXPECT_TRUE(r.EndRendering(h.window->get()));
    r.SetResolution("800x600x60");
    EXPECT_EQ(h.host.consoleCreated, 1) << "the current resolution again resets nothing";
}

// CheckDisplayMode answers whether the exact triple is in the table and rewrites its three
// arguments in place. An unknown size, 1000 x 700, becomes 640 x 480 at 60; a known size with an
// unknown rate, 1024 x 768 at 75, keeps the size and takes 60. A listed triple comes back
// unchanged.
TEST(RendererSettings, CheckDisplayModeCorrectsTowardsTheTable)
{
    RendererHarness h(ModesPreset());
    ASSERT_TRUE(h.Init());
    struct Case {
        uint32_t w, h, r;
        bool found;
        uint32_t w2, h2, r2;
    };
    const Case cases[] = {{1000, 700, 60, false, 640, 480, 60}, {1024, 768, 75, false, 1024, 768, 60},
                          {1024, 768, 85, true, 1024, 768, 85}, {800, 600, 60, true, 800, 600, 60}};
    for (const Case& c : cases) {
        uint32_t w = c.w, hh = c.h, r = c.r;
        EXPECT_EQ(h.renderer->CheckDisplayMode(w, hh, r), c.found) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.w2);
        EXPECT_EQ(hh, c.h2);
        EXPECT_EQ(r, c.r2);
    }
}

TEST(RendererSettings, BrightnessMapsToAGammaRampWithinItsRange)
{
    struct Case {
        int32_t level;
        double gamma;
    };
    // Levels outside 0 to 10 count as the nearest end: 15 gives the gamma of 10, and -3 that of 0.
    // The three gammas lie on one line, 1.4 - 0.08 * level, so level 5 gives 1.0.
    for (const Case c : {Case{15, 0.6}, Case{10, 0.6}, Case{-3, 1.4}, Case{0, 1.4}, Case{5, 1.0}}) {
        const GammaRamp ramp = Renderer::BrightnessRamp(c.level);
        for (int i : {0, 1, 64, 200, 255}) {
            // The conversion to 16 bits cuts the fraction off, and the comparison is exact, so a
            // ramp that rounds to nearest would fail here.
            EXPECT_EQ(ramp.red[i], uint16_t(std::pow(i / 255.0, c.gamma) * 65535.0)) << c.level << " " << i;
            EXPECT_EQ(ramp.blue[i], ramp.red[i]);
        }
    }
    const GammaRamp straight = Renderer::BrightnessRamp(5);
    // Gamma 1 is a straight ramp: 65535 / 255 = 257, so entry 255 reaches exactly 65535.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(straight.green[i], uint16_t(i * 257));
}

TEST(RendererSettings, QualityCountsFollowTheCard)
{
    struct Case {
        const char* preset;
        uint32_t anisotropy, shadow;
    };
    // The anisotropy counts fit steps by powers of two: a limit of 16 gives 1, 2, 4, 8, 16, which
    // is five levels, and a limit of 4 gives three.
    for (const Case c : {Case{"sm3-d24s8", 5, 3}, Case{"sm2-d24s8", 3, 2}, Case{"sm2-df16-32temps", 4, 2}}) {
        RendererHarness h(SmallDesktopPreset(c.preset));
        // Stored before Init so that the value is already there when the renderer starts.
        h.host.settings["shadow_quality"] = "0";
        ASSERT_TRUE(h.Init()) << c.preset;
        EXPECT_EQ(h.renderer->GetAnisotropyQualityCount(), c.anisotropy) << c.preset;
        EXPECT_EQ(h.renderer->GetShadowQualityCount(), c.shadow) << c.preset;
    }
}

// On this card quality q selects shader mode 4 + q, so the start in mode 6 is quality 2.
TEST(RendererSettings, ShadowQualityMovesWithinTheModesTripleAndLoadsItsFiles)
{
    RendererHarness h(SmallDesktopPreset("sm3-d24s8"));
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    ASSERT_EQ(r.GetShaderMode(), 6u);
    // Removed only after Init has loaded mode 6, so nothing changes until the renderer has to read
    // this file again.
    std::filesystem::remove(h.roots.data().path() / "Shaders/vs_pc_3h.shd");
    r.SetShadowQuality(1);
    EXPECT_EQ(r.GetShaderMode(), 5u);
    EXPECT_NE(r.GetVertexShader(Renderer::Simple, 0), nullptr) << "loaded from vs_pc_3l and ps_pc_nv_3l";
    r.SetShadowQuality(1);
    // The largest 32-bit value is no level but a request to use the stored one, so quality 1 and
    // mode 5 stay.
    r.SetShadowQuality(0xFFFFFFFFu);  // applies the stored value again
    EXPECT_EQ(r.GetShaderMode(), 5u);
    r.SetShadowQuality(2);
    // The mode number moves to 6 even though a shader file is missing. The null shader below shows
    // that the tables are read from disk on each change of mode and not kept from the first load.
    EXPECT_EQ(r.GetShaderMode(), 6u);
    EXPECT_EQ(r.GetVertexShader(Renderer::Simple, 0), nullptr) << "its vertex file is gone";
}

TEST(RendererSettings, QualitySettersStayWithinTheLevelsTheCardOffers)
{
    struct Case {
        const char* preset;
        uint32_t shadowAsked, shadowKept, mode, anisotropyAsked, anisotropyKept;
    };
    // sm3-d24s8: 3 shadow levels (modes 4-6), anisotropy up to 16; sm2-d24s8: 2 shadow levels
    // (modes 1-2), anisotropy up to 4.
    const Case cases[] = {{"sm3-d24s8", 3, 2, 6, 40, 16}, {"sm3-d24s8", 0xFFFFFFFEu, 2, 6, 0, 1},
                          {"sm2-d24s8", 2, 1, 2, 8, 4}, {"sm2-d24s8", 7, 1, 2, 0xFFFFFFFEu, 4}};
    // 0xFFFFFFFE lies one below the value that means "apply again", so it has to be treated as a
    // very large level and cut to the top one.
    for (const Case& c : cases) {
        RendererHarness h(SmallDesktopPreset(c.preset));
        h.host.settings["shadow_quality"] = "0";
        ASSERT_TRUE(h.Init()) << c.preset;
        Renderer& r = *h.renderer;
        // On sm3-d24s8 a request for 3 is kept as 2, giving mode 4 + 2 = 6; on sm2-d24s8 a request
        // for 7 is kept as 1, giving mode 1 + 1 = 2.
        r.SetShadowQuality(c.shadowAsked);
        EXPECT_EQ(r.GetShadowQuality(), c.shadowKept) << c.preset << " " << c.shadowAsked;
        EXPECT_EQ(r.GetShaderMode(), c.mode) << c.preset << " " << c.shadowAsked;
        EXPECT_NE(r.GetVertexShader(Renderer::Simple, 0), nullptr) << "the mode's shader tables are loaded";
        // This passes only if the setter stored the corrected level; a stored raw request would
        // come back here.
        r.SetShadowQuality(0xFFFFFFFFu);
        EXPECT_EQ(r.GetShaderMode(), c.mode) << "applied again, still within the levels";
        r.SetAnisotropyQuality(c.anisotropyAsked);
        EXPECT_EQ(r.GetAnisotropyQuality(), c.anisotropyKept) << c.preset << " " << c.anisotropyAsked;
        // The kept value has to reach the device too; 15 is the highest pixel sampler in Direct3D
        // 9 numbering.
        EXPECT_EQ(r.GetD3DDevice()->GetSamplerState(15, SS::MaxAnisotropy), c.anisotropyKept);
        // Texture quality runs from 0 to 2 and depth of field from 0 to 1, whatever the card;
        // larger requests end at the top.
        r.SetTextureQuality(3);
        EXPECT_EQ(r.GetTextureQuality(), 2u);
        r.SetDepthOfField(5);
        EXPECT_EQ(r.GetDepthOfField(), 1u);
    }
}

TEST(RendererSettings, TextureQualityDropsTheLargestLevelsOfLoadedTextures)
{
    RendererHarness h;
    ResourceLoader loader;
    TextureManager textures(loader);
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    std::vector<std::vector<uint8_t>> levels;
    std::vector<const uint8_t*> pointers;
    // Eleven levels are the full chain of a 1024 texture, from 1024 down to 1, at four bytes a
    // pixel.
    for (uint32_t l = 0; l < 11; ++l) levels.emplace_back(size_t(MipSize(1024, l)) * MipSize(1024, l) * 4, 0);
    for (const auto& l : levels) pointers.push_back(l.data());
    const std::vector<uint8_t> dds = WriteDds(Format::A8R8G8B8, 1024, 1024, 11, 1, pointers.data());
    TEXTURE_STRUCT* record = textures.load("textures\\big", 1, dds.data(), uint32_t(dds.size()));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->texture, nullptr);
    BaseTexture* texture = static_cast<BaseTexture*>(record->texture);
    // The lowest quality skips two levels: 1024 >> 2 = 256. Quality 2 skips none.
    r.SetTextureQuality(0);
    EXPECT_EQ(texture->GetLOD(), 2u) << "256 x 256 is the largest level shown";
    r.SetTextureQuality(2);
    EXPECT_EQ(texture->GetLOD(), 0u);
    // Locals are destroyed in reverse order, so without this the texture manager and the loader
    // would be gone before the renderer.
    h.renderer.reset();
}

// Reads a screenshot file written in the user root.
std::unique_ptr<TGAClass> ReadShot(const char* name)
{
    auto tga = std::make_unique<TGAClass>();
    // A failed load is recorded but does not stop the test; the caller still gets an object.
    EXPECT_EQ(tga->LoadImageA(name), TGAClass::TGA_OK) << name;
    return tga;
}

TEST(ScreenShots, NumberedFilesHoldTheDisplayedPixels)
{
    RendererHarness h(SmallDesktopPreset("gl", 96, 64), 48, 32);
    // The window is smaller than the desktop and away from its corner, so a shot that ignored the
    // window's position would hold the wrong pixels.
    SDL_SetWindowPosition(h.window->get(), 16, 8);
    ASSERT_TRUE(h.Init(true, 48, 32));
    Renderer& r = *h.renderer;
    // The counters outlive a test, so they are reset before the first name is expected and again
    // at the end.
    tvk::ResetScreenShotCounters();
    ASSERT_TRUE(r.BeginRendering(h.window->get()));
    Device& d = *r.GetD3DDevice();
    d.Clear(Clear::Target, 0xFF102030u, 1.0f, 0);
    // A second colour in the window's upper-left quarter.
    d.SetViewport({16, 8, 24, 16, 0, 1});
    // Clear fills only the viewport, so the rest of the window keeps the first colour.
    d.Clear(Clear::Target, 0xFFA0B0C0u, 1.0f, 0);
    ASSERT_TRUE(r.EndRendering(h.window->get()));
    baseString name;
    ASSERT_TRUE(tvk::MakeScreenShotFile(r, true, &name));
    EXPECT_STREQ(name.c_str(), "SShots\\sshot00000.tga");
    EXPECT_TRUE(std::filesystem::exists(h.roots.user().path() / "SShots/sshot00000.tga"));
    const std::unique_ptr<TGAClass> image = ReadShot("SShots\\sshot00000.tga");
    const TGAClass& shot = *image;
    EXPECT_EQ(shot.GetHeader().width, 48);
    EXPECT_EQ(shot.GetHeader().height, 32);
    EXPECT_EQ(shot.GetHeader().bitsPerPixel, 24);
    // Bit 0x20 of the TGA descriptor puts the first row at the top, which is why the rows below
    // are compared without flipping.
    EXPECT_EQ(shot.GetHeader().descriptor, 0x20);
    const std::vector<uint32_t> front = h.ReadFront();
    const uint32_t fw = d.GetFrontWidth();
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            const uint8_t* p = shot.GetData() + (y * 48 + x) * 3;
            // The file holds blue, green, red, and pixel (0, 0) of the shot is pixel (16, 8) of
            // the front image.
            ASSERT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), front[(y + 8) * fw + x + 16] & 0xFFFFFF) << x << "," << y;
        }
    EXPECT_EQ(shot.GetData()[0], 0xC0) << "blue first";
    // The red byte of the last pixel, (47, 31), which has the first clear colour 0x102030.
    EXPECT_EQ(shot.GetData()[(31 * 48 + 47) * 3 + 2], 0x10);
    ASSERT_TRUE(tvk::MakeScreenShotFile(r, false, &name));
    EXPECT_STREQ(name.c_str(), "SShots\\sshot00001.tga");
    // Taken numbers are skipped; removing one does not move the counter back.
    h.roots.user().write("SShots/sshot00002.tga", "x");
    h.roots.user().write("SShots/sshot00003.tga", "x");
    std::filesystem::remove(h.roots.user().path() / "SShots/sshot00000.tga");
    // Shots took 0 and 1, the planted files hold 2 and 3, so 4 is next although 0 is free on disk
    // again.
    EXPECT_STREQ(tvk::NextScreenShotName(false).c_str(), "SShots\\sshot00004.tga");
    tvk::ResetScreenShotCounters();
}

TEST(ScreenShots, RectanglesOffTheImageAndFailedWritesAreHandled)
{
    RendererHarness h(SmallDesktopPreset("gl", 64, 32), 64, 32);
    ASSERT_TRUE(h.Init(true, 64, 32));
    Renderer& r = *h.renderer;
    ASSERT_TRUE(r.BeginRendering(h.window->get()));
    r.GetD3DDevice()->Clear(Clear::Target, 0xFF0000FFu, 1.0f, 0);
    ASSERT_TRUE(r.EndRendering(h.window->get()));
    // Filled with 0xEE so that bytes the call leaves unwritten would show.
    std::vector<uint8_t> pixels(20 * 20 * 3, 0xEE);
    // Only the first 10 columns and 10 rows lie on the 64 x 32 image: 54 + 10 = 64 and 22 + 10 =
    // 32. Column 10 and row 10 are the first ones outside.
    ASSERT_TRUE(r.MakeScreenShot(pixels.data(), 54, 22, 20, 20));
    EXPECT_EQ(pixels[0], 0xFF) << "inside: blue";
    EXPECT_EQ(pixels[(9 * 20 + 10) * 3], 0) << "outside the image: zero";
    EXPECT_EQ(pixels[(10 * 20) * 3], 0);
    std::filesystem::create_directories(h.roots.user().path() / "SShots/sshot00000.tga");
    // A folder where the file would go cannot be replaced: the write fails and is reported.
    EXPECT_FALSE(r.MakeScreenShot("SShots\\sshot00000.tga"));
    tvk::ResetScreenShotCounters();
}

// The map-loading task turns game mode on as a level ends loading, while the main thread may be
// taking a scheduled shot: the shot is written all the same, and the task's setting stands.
TEST(ScreenShots, AShotIsWrittenWhileAnotherThreadTurnsGameModeOn)
{
    RendererHarness h(SmallDesktopPreset("gl", 32, 16), 32, 16);
    ASSERT_TRUE(h.Init(true, 32, 16));
    Renderer& r = *h.renderer;
    tvk::ResetScreenShotCounters();
    ASSERT_TRUE(r.BeginRendering(h.window->get()));
    r.GetD3DDevice()->Clear(Clear::Target, 0xFF204060u, 1.0f, 0);
    ASSERT_TRUE(r.EndRendering(h.window->get()));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        while (!done.load()) FileObject::SetGameMode(true);
    });
    int written = 0;
    constexpr int kShots = 20;
    // Failures are counted, not asserted: leaving the test here would destroy a thread that is
    // still joinable, which ends the program.
    for (int i = 0; i < kShots; ++i) written += tvk::MakeScreenShotFile(r, false) ? 1 : 0;
    // Has to come before the join, as the loader's loop ends only on this flag.
    done = true;
    loader.join();
    EXPECT_EQ(written, kShots);
    // A shot that put back a value read before the loader's write could leave this false.
    EXPECT_TRUE(FileObject::GetGameMode());
    // Without the loader, a shot leaves game mode as it found it.
    ASSERT_TRUE(tvk::MakeScreenShotFile(r, false));
    EXPECT_TRUE(FileObject::GetGameMode());
    // Game mode is shared by the whole process, so it is turned off again for the tests that
    // follow.
    FileObject::SetGameMode(false);
    tvk::ResetScreenShotCounters();
}

// A scene that keeps its camera in plain members, records the up vector of each SetCamera call and
// numbers the faces as they are rendered, so a test can check the order of the faces and the
// restored camera.
class FakeCubeScene : public tvk::CubemapScene {
public:
    explicit FakeCubeScene(Renderer& r) : renderer(r) {}
    void GetCamera(float& f, VECTOR3& fr, VECTOR3& u, VECTOR3& ri) override
    {
        f = fov, fr = front, u = up, ri = right;
    }
    void SetCamera(float f, const VECTOR3& fr, const VECTOR3& u, const VECTOR3& ri) override
    {
        fov = f, front = fr, up = u, right = ri;
        ups.push_back(u);
    }
    // Each face clears to a colour of its own (blue channel = face number).
    void Render() override
    {
        renderer.GetD3DDevice()->Clear(Clear::Target, 0xFF000000u | uint32_t(faces++), 1.0f, 0);
    }
    Renderer& renderer;
    float fov = 1.0f;
    VECTOR3 front{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
    std::vector<VECTOR3> ups;
    int faces = 0;
};

TEST(ScreenShots, ACubeMapIsAStripOfSixFacesAndTheCameraComesBack)
{
    RendererHarness h(SmallDesktopPreset("gl", 512, 512), 512, 512);
    ASSERT_TRUE(h.Init(true, 512, 512));
    tvk::ResetScreenShotCounters();
    FakeCubeScene scene(*h.renderer);
    // A direction along no axis: had the last face's camera been left in place, it could not be
    // mistaken for the restored one.
    scene.front = {0.6f, 0.0f, 0.8f};
    baseString name;
    ASSERT_TRUE(tvk::MakeCubemapFile(*h.renderer, scene, h.window->get(), false, &name));
    EXPECT_STREQ(name.c_str(), "SShots\\cubemap00000.tga");
    // Six faces and one more call that restores the camera.
    ASSERT_EQ(scene.ups.size(), 7u);
    EXPECT_EQ(scene.ups[2].z, -1.0f) << "face 2 (looking up) has (0, 0, -1) as up";
    EXPECT_EQ(scene.fov, 1.0f) << "restored";
    EXPECT_EQ(scene.front.x, 0.6f);
    const std::unique_ptr<TGAClass> image = ReadShot("SShots\\cubemap00000.tga");
    const TGAClass& strip = *image;
    ASSERT_EQ(strip.GetHeader().width, 3072);
    ASSERT_EQ(strip.GetHeader().height, 512);
    // Pixel (100, 100) of each 512-wide face; its blue byte is the number Render gave the face.
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(strip.GetData()[(100 * 3072 + f * 512 + 100) * 3], f) << "face " << f;
    // A strip that cannot be written (a file stands where its folder would be) is answered and told.
    std::filesystem::remove_all(h.roots.user().path() / "SShots");
    h.roots.user().write("SShots", "x");
    tvk::test::LogCapture log;
    EXPECT_FALSE(tvk::MakeCubemapFile(*h.renderer, scene, h.window->get(), false, &name));
    // The number is 1 although the first strip is gone from the disk, because the counter does not
    // go back.
    EXPECT_TRUE(log.contains("MakeCubemap: SShots\\cubemap00001.tga could not be written"));
    tvk::ResetScreenShotCounters();
}

}  // namespace
