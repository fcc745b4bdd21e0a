// The renderer's device set-up and frame: the choice of shader mode over the cards it tells apart,
// the player's quality settings, the windowed back buffer and present rectangle, the frame
// statistics, a lost device and its reset, and a first frame drawn with the generated shader files.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RendererHarness.h"
#include "support/ToolRunner.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;
using tvk::test::SmallDesktopPreset;

// Harnesses are built with a simulated adapter and player settings, Init is run, and the state the
// renderer reports is compared with what those inputs should give. The set-up tests stop there or
// go on to destroy and recreate the resources; the frame tests go on through BeginRendering and
// EndRendering and read the call log, the answers or the presented pixels. Presets, settings and
// shader files have to be in place before Init, which makes its choices from them. Call limits and
// simulated losses are set on the device afterwards.
TEST(RendererSetUp, TheShaderModeFollowsTheCardAndTheShadowQuality)
{
    struct Case {
        const char* preset;
        const char* quality;
        uint32_t mode;  // 0: Init fails for want of a mode
        uint32_t quirk;
    };
    // In these rows the mode is a first number for the card plus the clamped quality: 1 for
    // sm2-d24s8, 4 for sm3-d24s8, 7 for the sm2-df16 cards, 10 for sm3-df24-hd5 and gl. So
    // sm3-d24s8 at quality 2 gives 4 + 2 = 6. The two sm2 cards without 32temps have no mode for
    // quality 2.
    const Case cases[] = {
        {"sm2-d24s8", "0", 1, 0},  {"sm2-d24s8", "1", 2, 0},      {"sm2-d24s8", "2", 0, 0},
        {"sm3-d24s8", "0", 4, 0},  {"sm3-d24s8", "2", 6, 0},      {"sm2-df16", "1", 8, 0},
        {"sm2-df16", "2", 0, 0},   {"sm2-df16-32temps", "2", 9, 0}, {"sm3-df24-hd5", "0", 10, 13},
        {"sm3-df24-hd5", "2", 12, 13}, {"gl", "1", 11, 0},
        // The setting is clamped to 0..2 before the choice.
        {"sm3-d24s8", "7", 6, 0},
    };
    for (const Case& c : cases) {
        RendererHarness h(SmallDesktopPreset(c.preset));
        h.host.settings["shadow_quality"] = c.quality;
        const bool ok = h.Init();
        EXPECT_EQ(ok, c.mode != 0) << c.preset << " q" << c.quality;
        // Checked after a failed Init as well, where the mode has to read 0.
        EXPECT_EQ(h.renderer->GetShaderMode(), c.mode) << c.preset << " q" << c.quality;
        EXPECT_EQ(h.renderer->GetAdapterQuirk(), c.quirk) << c.preset;
        if (ok) {
            // Quality 2 alone is not enough for the high target set: mode 9 is also reached with
            // quality 2 and must answer false.
            EXPECT_EQ(h.renderer->IsHighTargetSet(), c.mode == 6 || c.mode == 12) << c.preset;
        }
    }
}

TEST(RendererSetUp, PlayerSettingsAreClampedAndReadOnlyForThisTitle)
{
    struct Case {
        const char* anisotropy;
        uint32_t expected;
    };
    // 0 is raised to 1, 40 is cut to 16, and 8 lies in range and passes unchanged.
    for (const Case c : {Case{"0", 1}, Case{"40", 16}, Case{"8", 8}}) {
        RendererHarness h;
        h.host.settings["anisotropy_quality"] = c.anisotropy;
        // A negative text must end at 0 and not wrap round to a huge unsigned number.
        h.host.settings["texture_quality"] = "-4";
        h.host.settings["depth_of_field"] = "3";
        ASSERT_TRUE(h.Init());
        EXPECT_EQ(h.renderer->GetAnisotropyQuality(), c.expected);
        EXPECT_EQ(h.renderer->GetTextureQuality(), 0u);
        EXPECT_EQ(h.renderer->GetDepthOfField(), 1u);
        // The clamped value must also have reached the device, checked here on sampler 15.
        EXPECT_EQ(h.renderer->GetD3DDevice()->GetSamplerState(15, SS::MaxAnisotropy), c.expected);
    }
    RendererHarness other;
    // With this id the player's value 9 must have no effect.
    other.host.gameNameId = 0;
    other.host.settings["anisotropy_quality"] = "9";
    ASSERT_TRUE(other.Init());
    EXPECT_EQ(other.renderer->GetAnisotropyQuality(), 4u) << "another title keeps the defaults";
    EXPECT_NE(other.renderer->GetMirrorTexture(0), nullptr) << "and gets the half-size targets";
}

TEST(RendererSetUp, AWindowedStartNeedsA32BitDesktop)
{
    RendererHarness h(SmallDesktopPreset("desktop16"));
    EXPECT_FALSE(h.Init(true));
    RendererHarness fullScreen(SmallDesktopPreset("desktop16"));
    // The same 16-bit desktop is no obstacle to a full-screen start.
    EXPECT_TRUE(fullScreen.Init(false, 320, 240));
}

TEST(RendererSetUp, TheDisplayModeTableKeepsQualifyingModesAndNeverOverflows)
{
    AdapterPreset preset = SmallDesktopPreset();
    preset.modes.clear();
    // Each of these three modes misses just one condition, so each condition is tested alone.
    preset.modes.push_back({640, 480, 59, Format::X8R8G8B8});   // too slow
    preset.modes.push_back({639, 480, 60, Format::X8R8G8B8});   // too narrow
    preset.modes.push_back({800, 600, 60, Format::R5G6B5});     // not 32-bit
    // The widths 640 to 939 all qualify, 300 modes for a table of 256. The first 256 are kept in
    // order, so the last one is 640 + 255 = 895 wide.
    for (uint32_t i = 0; i < 300; ++i) preset.modes.push_back({640 + i, 480, 60, Format::X8R8G8B8});
    RendererHarness h(preset);
    ASSERT_TRUE(h.Init());
    ASSERT_EQ(h.renderer->GetDisplayModeCount(), Renderer::kMaxDisplayModes);
    EXPECT_EQ(h.renderer->GetDisplayMode(0)->width, 640u);
    EXPECT_EQ(h.renderer->GetDisplayMode(255)->width, 895u);
    EXPECT_EQ(h.renderer->GetDisplayMode(256), nullptr);
}

TEST(RendererSetUp, TheDeviceResourcesAreTheSystemTexturesDeclarationsAndQueriesTheFrameNeeds)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    // The check pattern: even rows start with the light texel, odd rows with the dark one.
    Texture* check = r.GetSystemTexture(2);
    ASSERT_NE(check, nullptr);
    LockedRect locked;
    ASSERT_EQ(check->LockRect(0, locked, nullptr, Lock::ReadOnly), Result::Ok);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            uint32_t texel = 0;
            // Rows are reached through the pitch, which may be larger than the 8 texels of a row.
            std::memcpy(&texel, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
            ASSERT_EQ(texel, ((x + y) & 1) ? 0xFF400040u : 0xFFC000C0u) << x << "," << y;
        }
    check->UnlockRect(0);
    ASSERT_EQ(r.GetSystemTexture(3)->LockRect(0, locked, nullptr, Lock::ReadOnly), Result::Ok);
    // One byte per texel here, unlike the 4 bytes of the check pattern.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(static_cast<const uint8_t*>(locked.bits)[y * locked.pitch + x], 0xFF);
    r.GetSystemTexture(3)->UnlockRect(0);
    // Sizes and formats of the others; 17-23 stay empty.
    const struct {
        uint32_t index, width, height;
        Format format;
    } sizes[] = {{0, 8, 256, Format::A8R8G8B8},  {1, 8, 256, Format::A8R8G8B8}, {4, 256, 256, Format::L8},
                 {5, 1280, 720, Format::L8},     {8, 1280, 720, Format::L8},    {9, 640, 360, Format::L8},
                 {16, 640, 360, Format::L8}};
    for (const auto& size : sizes) {
        Texture* texture = r.GetSystemTexture(size.index);
        ASSERT_NE(texture, nullptr) << size.index;
        EXPECT_EQ(texture->GetWidth(), size.width) << size.index;
        EXPECT_EQ(texture->GetHeight(), size.height) << size.index;
        EXPECT_EQ(texture->GetFormat(), size.format) << size.index;
    }
    for (uint32_t i = 17; i < 24; ++i) EXPECT_EQ(r.GetSystemTexture(i), nullptr) << i;
    // Exactly the 28 declarations of the table; the render-block vertex is 32 bytes with the
    // skinned layout's bone bytes at 16 and 20.
    std::vector<uint32_t> created;
    // The numbers have gaps, so the used ones are collected and compared as a whole list; an extra
    // declaration fails just as a missing one does.
    for (uint32_t i = 0; i < Renderer::kDeclarationCount; ++i)
        if (r.GetVertexDeclaration(i)) created.push_back(i);
    EXPECT_EQ(created, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 34, 35, 36, 37, 40, 41,
                                              42, 48, 49, 50, 56, 57, 58, 59}));
    const std::vector<VertexElement>& skinned = r.GetVertexDeclaration(2)->elements();
    ASSERT_EQ(skinned.size(), 6u);
    EXPECT_EQ(skinned[2].offset, 16);
    EXPECT_EQ(skinned[2].usage, DeclUsage::BlendIndices);
    EXPECT_EQ(skinned[3].offset, 20);
    EXPECT_EQ(skinned[3].usage, DeclUsage::BlendWeight);
    EXPECT_EQ(r.GetVertexDeclaration(11)->elements().size(), 6u + 2u + 8u) << "skinned, fur stream, four morph streams";
    EXPECT_EQ(r.GetVertexDeclaration(37)->elements().back().offset, 40) << "the fifth coordinate pair";
    // Everything goes with DestroyResources; twice is harmless.
    Device* device = r.GetD3DDevice();
    r.DestroyResources(false);
    r.DestroyResources(false);
    EXPECT_EQ(r.GetSystemTexture(2), nullptr);
    EXPECT_EQ(r.GetVertexDeclaration(0), nullptr);
    EXPECT_EQ(r.GetNormalTexture(0), nullptr);
    // Direct3D 9 refuses to reset a device while default-pool resources exist, so one left over
    // here would break recovery from a lost device.
    EXPECT_EQ(device->GetDefaultPoolCount(), 0u);
}

TEST(RendererSetUp, CreatingTheResourcesAnswersFalseAtTheFirstRefusedCreation)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    Device& d = *r.GetD3DDevice();
    // Every creation call of the inventory in turn is the first the device refuses (as a device out
    // of memory would): each answers false, and what was made goes with the next DestroyResources.
    for (const bool reset : {false, true}) {
        // Counts how many creations may succeed before the device refuses. It starts again for
        // each value of reset, as the two inventories may differ.
        uint32_t allowed = 0;
        for (;; ++allowed) {
            // Clears what the previous, half-finished round made, so that each round starts from
            // the same state.
            r.DestroyResources(reset);
            d.SimulateOutOfMemory(allowed);
            // The device's counter keeps running across rounds, so a refusal shows as a difference
            // and not as a value above 0.
            const uint32_t refused = d.GetRefusedCreations();
            const bool created = r.CreateResources(reset);
            const bool wasRefused = d.GetRefusedCreations() != refused;
            // The limit is lifted at once so that it cannot affect anything beyond the call under
            // test.
            d.SimulateOutOfMemory(Device::kNoCreationLimit);
            ASSERT_EQ(created, !wasRefused) << "reset " << reset << ", creation " << allowed << " refused";
            // The first round without a refusal ends the loop with the resources complete, and
            // allowed then equals the number of creations.
            if (!wasRefused) break;
        }
        EXPECT_GT(allowed, 100u) << "the whole inventory was refused in turn";
        EXPECT_NE(r.GetSystemFont(), nullptr) << "the last creation: the system font's texture";
    }
    r.DestroyResources(false);
    EXPECT_EQ(d.GetDefaultPoolCount(), 0u);
}

TEST(RendererFrame, AWindowOnALargerDesktopPresentsItsClientRectangle)
{
    AdapterPreset preset = SmallDesktopPreset("gl", 1920, 1080);
    RendererHarness h(preset, 800, 600);
    SDL_Window* window = h.window->get();
    // The window is moved before the first frame, as the viewport and the present rectangle are
    // taken from its place on the desktop.
    SDL_SetWindowPosition(window, 100, 50);
    ASSERT_TRUE(h.Init(true, 800, 600));
    EXPECT_EQ(h.renderer->GetScreenWidth(), 1920u);
    EXPECT_EQ(h.renderer->GetScreenHeight(), 1080u);
    // The back buffer has the size of the desktop, not of the window; the window's picture is
    // drawn into the part that lies under it.
    EXPECT_EQ(h.renderer->GetPresentParameters().backBufferWidth, 1920u);
    EXPECT_EQ(h.renderer->GetPresentParameters().swapEffect, SwapEffect::Copy);
    EXPECT_FALSE(h.renderer->IsWideScreen()) << "600 / 800 is not below 0.666";
    std::vector<std::string> calls;
    h.renderer->GetD3DDevice()->SetCallLog(&calls);
    ASSERT_TRUE(h.renderer->BeginRendering(window));
    EXPECT_EQ(h.renderer->GetViewportX(), 100u);
    EXPECT_EQ(h.renderer->GetViewportY(), 50u);
    EXPECT_EQ(h.renderer->GetViewportWidth(), 800u);
    EXPECT_EQ(h.renderer->GetViewportHeight(), 600u);
    ASSERT_TRUE(h.renderer->EndRendering(window));
    h.renderer->GetD3DDevice()->SetCallLog(nullptr);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetViewport 100 50 800 600 0.01 0.99"), calls.end());
    // The source is given by its edges: 100 + 800 = 900 and 50 + 600 = 650. It goes to the
    // window's client area, which starts at 0, 0.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Present 100 50 900 650 -> 0 0 800 600"), calls.end());
}

// The using declaration makes the base class's method public, so the test can pass in times of its
// own.
class FrameStatistics : public Renderer {
public:
    using Renderer::UpdateFrameStatistics;
};

TEST(RendererFrame, TheFrameRateIsTheMeanOfTheNewRateAndTheOldValue)
{
    FrameStatistics stats;
    // All 59 calls carry the time 100, so frames are counted without enough time passing for an
    // update.
    for (int i = 0; i < 59; ++i) stats.UpdateFrameStatistics(100);
    EXPECT_EQ(stats.GetStatsFPS(), 0.0f) << "no update within 250 ms";
    // The 60th frame arrives at 1000 ms: 60 frames a second, and the mean with the old value 0 is
    // 30.
    stats.UpdateFrameStatistics(1000);
    EXPECT_FLOAT_EQ(stats.GetStatsFPS(), 30.0f) << "60 frames in 1000 ms from 0";
    // 1200 is only 200 ms after the last update, so these 29 frames are just counted.
    for (int i = 0; i < 29; ++i) stats.UpdateFrameStatistics(1200);
    // The 30th frame comes 500 ms after the last update, a rate of 60; the mean with 30 is 45.
    stats.UpdateFrameStatistics(1500);
    EXPECT_FLOAT_EQ(stats.GetStatsFPS(), 30.0f * 500.0f / 500.0f + 15.0f) << "30 frames in 500 ms";
    // This renderer was made without a harness, so the test itself resets the shared instance for
    // the tests that follow.
    Renderer::ResetInstance();
}

TEST(RendererFrame, ALostDeviceSkipsFramesUntilItIsResetWithTheSavedOutput)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    SDL_Window* window = h.window->get();
    Device* device = h.renderer->GetD3DDevice();
    ASSERT_TRUE(h.renderer->BeginRendering(window));
    device->SimulateDeviceLoss();
    EXPECT_TRUE(h.renderer->EndRendering(window)) << "lost during the frame: the end still answers true";
    EXPECT_FALSE(h.renderer->BeginRendering(window));
    // Asked twice, because a frame skipped while the device is lost must not change the answer of
    // the next one.
    EXPECT_FALSE(h.renderer->BeginRendering(window));
    device->SimulateDeviceRestorable();
    ASSERT_TRUE(h.renderer->BeginRendering(window)) << "every default-pool object was released for the reset";
    EXPECT_EQ(device->TestCooperativeLevel(), Result::Ok);
    EXPECT_NE(h.renderer->GetNormalTexture(0), nullptr) << "the targets were made again";
    EXPECT_NE(h.renderer->GetSystemTexture(4), nullptr) << "managed textures survived";
    EXPECT_TRUE(h.renderer->EndRendering(window));
    // Unlike a loss in mid-frame, a deactivated renderer answers false from both ends of the
    // frame.
    h.renderer->Activate(false);
    EXPECT_FALSE(h.renderer->BeginRendering(window));
    EXPECT_FALSE(h.renderer->EndRendering(window));
}

TEST(RendererFrame, InitLoadsTheFilesTheShaderToolWritesAndDrawsAFrame)
{
    RendererHarness h;
    // The files the tool writes replace the harness's own.
    const std::filesystem::path folder = h.roots.data().path() / "Shaders";
    // Emptying the folder first makes sure that Init can load only what the tool writes.
    std::filesystem::remove_all(folder);
    std::string output;
    ASSERT_EQ(tvk::test::RunBuiltTool("tvk-shd", {(tvk::test::SourceDir() / "data/shaders/manifest.txt").string(),
                                                   folder.string()},
                                      &output),
              0)
        << output;
    ASSERT_TRUE(h.Init(true, 320, 240));
    Renderer& r = *h.renderer;
    ASSERT_NE(r.GetVertexShader(Renderer::Simple, 0), nullptr);
    ASSERT_NE(r.GetPixelShader(Renderer::Simple, 0), nullptr);
    EXPECT_EQ(r.GetPixelShader(Renderer::Simple, 1), r.GetPixelShader(Renderer::Simple, 2)) << "equal programs share";
    SDL_Window* window = h.window->get();
    ASSERT_TRUE(r.BeginRendering(window));
    Device* d = r.GetD3DDevice();
    // The black background is what the pixels outside the rectangle are compared with.
    d->Clear(Clear::Target, 0xFF000000u, 1.0f, 0);
    // A rectangle in screen pixels through the Simple programs: the pixel-to-clip mapping in
    // registers 28-31 and the colour in register 0.
    const float rows[16] = {2.0f / 320, 0, 0, -1, 0, -2.0f / 240, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    d->SetVertexShaderConstantF(28, rows, 4);
    d->SetVertexShaderConstantF(0, color, 1);
    d->SetVertexShader(r.GetVertexShader(Renderer::Simple, 0));
    d->SetPixelShader(r.GetPixelShader(Renderer::Simple, 0));
    d->SetRenderState(RS::ZEnable, 0);
    d->SetRenderState(RS::CullMode, Cull::None);
    // The corners lie half a pixel before the edges because Direct3D 9 puts pixel centres at whole
    // numbers: 9.5 to 29.5 covers columns 10 to 29, and 19.5 to 39.5 covers rows 20 to 39.
    const float quad[8] = {9.5f, 19.5f, 29.5f, 19.5f, 29.5f, 39.5f, 9.5f, 39.5f};
    r.DrawPrimitive(32, PrimitiveType::TriangleFan, 2, 4, 8, quad);
    ASSERT_TRUE(r.EndRendering(window));
    const std::vector<uint32_t> front = h.ReadFront();
    const uint32_t width = d->GetFrontWidth();
    EXPECT_EQ(front[25 * width + 15], 0xFF00FF00u);
    // Row 40 and, below, column 30 are the first ones outside the rectangle, so a shift by one
    // pixel to the right or downwards would show.
    EXPECT_EQ(front[40 * width + 15], 0xFF000000u);
    EXPECT_EQ(front[25 * width + 30], 0xFF000000u);
}

}  // namespace
