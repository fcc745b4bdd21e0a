// RendererSettings.cpp: display settings changed while the game runs (resolution, quality
// levels, brightness, viewport) and screenshots of the displayed image.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/TGAClass.h"
#include "files/TextureManager.h"
#include "render/Renderer.h"

namespace {

using namespace tvk::gfx;

constexpr uint32_t kApplyAgain = 0xFFFFFFFFu;
constexpr int32_t kMaxBrightness = 10;
// Textures of more levels than this drop their largest levels at lower texture quality.
constexpr uint32_t kQualityLevels = 4;
// The ranges of the settings where no card says otherwise (before the device exists).
constexpr uint32_t kMaxAnisotropy = 16;
constexpr uint32_t kShadowQualityLevels = 3;
constexpr uint32_t kDepthOfFieldLevels = 2;

// A setter's value kept within its levels; the value that means "apply again" passes as it is.
uint32_t WithinLevels(uint32_t value, uint32_t lowest, uint32_t highest)
{
    return value == kApplyAgain ? value : std::clamp(value, lowest, highest);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resolution

bool Renderer::CheckDisplayMode(uint32_t& width, uint32_t& height, uint32_t& refresh) const
{
    bool found = false;
    for (uint32_t i = 0; i < m_displayModeCount && !found; ++i)
        found = m_displayModes[i].width == width && m_displayModes[i].height == height;
    if (!found) {
        for (uint32_t i = 0; i < m_displayModeCount; ++i)
            if (m_displayModes[i].width >= 640 && m_displayModes[i].height >= 480) {
                width = m_displayModes[i].width;
                height = m_displayModes[i].height;
                break;
            }
    }
    for (uint32_t i = 0; i < m_displayModeCount; ++i) {
        const DisplayMode& mode = m_displayModes[i];
        if (mode.width == width && mode.height == height && mode.refreshRate == refresh) return found;
    }
    for (uint32_t i = 0; i < m_displayModeCount; ++i)
        if (m_displayModes[i].width == width && m_displayModes[i].height == height) {
            refresh = m_displayModes[i].refreshRate;
            break;
        }
    return false;
}

void Renderer::SetResolution(const char* text)
{
    int width = 0, height = 0, refresh = 0;
    char rest = 0;
    if (!text || std::sscanf(text, "%dx%dx%d%c", &width, &height, &refresh, &rest) != 3) return;
    if (width <= 0 || height <= 0 || refresh <= 0) return;
    uint32_t w = uint32_t(width), h = uint32_t(height), r = uint32_t(refresh);
    if (w == m_requestedWidth && h == m_requestedHeight && r == m_refreshRate) return;
    if (!CheckDisplayMode(w, h, r)) return;
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    if (host) host->DestroyConsole();
    // A failed reset leaves the console destroyed until a later change succeeds.
    if (!Reset(m_window, m_windowed, w, h, r, m_vsync)) return;
    if (host) host->CreateConsole();
    if (!m_window) return;
    if (m_windowed) {
        // The client area centred on the desktop's usable area, with a frame.
        SDL_Rect area{0, 0, int(m_desktop.width), int(m_desktop.height)};
        SDL_GetDisplayUsableBounds(0, &area);
        SDL_SetWindowBordered(m_window, SDL_TRUE);
        SDL_SetWindowSize(m_window, int(w), int(h));
        SDL_SetWindowPosition(m_window, int((uint32_t(area.w) - w) / 2), int((uint32_t(area.h) - h) / 2));
    } else {
        SDL_SetWindowBordered(m_window, SDL_FALSE);
        SDL_SetWindowSize(m_window, int(w), int(h));
        SDL_SetWindowPosition(m_window, 0, 0);
    }
    SDL_ShowWindow(m_window);
}

// ---------------------------------------------------------------------------------------------
// Quality levels

uint32_t Renderer::GetAnisotropyQualityCount() const
{
    const uint32_t a = m_caps.maxAnisotropy;
    if (a < 2) return 1;
    if (a == 2) return 2;
    if (a <= 4) return 3;
    if (a <= 8) return 4;
    return 5;
}

uint32_t Renderer::GetShadowQualityCount() const
{
    if (!m_adapter) return 1;
    auto supported = [this](Format format) {
        return m_adapter->CheckDeviceFormat(Format::X8R8G8B8, Usage::DepthStencil, ResourceType::Texture, format) ==
               Result::Ok;
    };
    if (supported(Format::D24S8) && m_caps.pixelShaderVersion < PixelShaderVersion(3, 0)) return 2;
    if (!supported(Format::DF16) || m_caps.ps20NumTemps >= 32) return 3;
    return 2;
}

uint32_t Renderer::GetMaxAnisotropySetting() const
{
    // Level n of the card's levels filters with 2^n samples.
    return m_adapter ? 1u << (GetAnisotropyQualityCount() - 1) : kMaxAnisotropy;
}

// Each setter keeps its value within the levels the card offers: a value past them would select
// a shader mode or a filter the card cannot give (the callers are meant to stay below the counts).
void Renderer::SetAnisotropyQuality(uint32_t value)
{
    value = WithinLevels(value, 1, GetMaxAnisotropySetting());
    if (value != kApplyAgain) {
        if (value == m_anisotropy) return;
        m_anisotropy = value;
    }
    if (m_device) ApplyAnisotropy();
}

void Renderer::SetTextureQuality(uint32_t value)
{
    value = WithinLevels(value, 0, GetTextureQualityCount() - 1);
    if (value != kApplyAgain) {
        if (value == m_textureQuality) return;
        m_textureQuality = value;
    }
    TextureManager* textures = TextureManager::getInstance();
    if (!textures) return;
    // Quality 2 shows every level; 0 drops the two largest.
    const uint32_t lod = m_textureQuality >= 2 ? 0 : 2 - m_textureQuality;
    for (int32_t i = 0; i < TextureManager::kRecordCount; ++i) {
        TEXTURE_STRUCT* record = textures->get(i);
        BaseTexture* texture = RecordTexture(record);
        if (record->level == 1 && texture && texture->GetLevelCount() > kQualityLevels) texture->SetLOD(lod);
    }
}

void Renderer::SetShadowQuality(uint32_t value)
{
    value = WithinLevels(value, 0, (m_adapter ? GetShadowQualityCount() : kShadowQualityLevels) - 1);
    if (value != kApplyAgain) {
        if (value == m_shadowQuality) return;
        m_shadowQuality = value;
    }
    // The mode moves within its triple.
    if (m_shaderMode >= 1 && m_shaderMode <= 12) m_shaderMode = (m_shaderMode - 1) / 3 * 3 + 1 + m_shadowQuality;
    // Modes 6 and 12 draw into a target set of their own, and the first mode of each triple has no
    // directional shadow map: swap the targets now, since the next frame's passes already run in
    // the new mode (waiting for a reset would leave them without their targets).
    const bool highSet = HasHighTargetSet(m_shaderMode);
    const bool shadowed = HasDirectionalShadowMap(m_shaderMode);
    if (m_device && (highSet != m_highSet || shadowed != (m_shadowDepth.texture != nullptr))) {
        DestroyTargets();
        m_highSet = highSet;
        CreateTargets();
    }
    DestroyShaders(false);
    CreateShaders(false);
}

void Renderer::SetDepthOfField(uint32_t value)
{
    value = WithinLevels(value, 0, kDepthOfFieldLevels - 1);
    if (value != kApplyAgain) m_depthOfField = value;
}

GammaRamp Renderer::BrightnessRamp(int32_t level)
{
    level = std::clamp(level, 0, kMaxBrightness);
    const double gamma = 1.4 - 0.08 * level;
    GammaRamp ramp;
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(std::pow(double(i) / 255.0, gamma) * 65535.0);
    return ramp;
}

void Renderer::SetBrightness(int32_t level)
{
    if (m_device) m_device->SetGammaRamp(BrightnessRamp(level));
}

// ---------------------------------------------------------------------------------------------
// Viewport

void Renderer::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    m_viewport = {x, y, width, height, 0.01f, 0.99f};
    if (m_device) SetDeviceViewport(m_viewport);
}

void Renderer::GetViewport(uint32_t& x, uint32_t& y, uint32_t& width, uint32_t& height) const
{
    x = m_viewport.x;
    y = m_viewport.y;
    width = m_viewport.width;
    height = m_viewport.height;
}

// ---------------------------------------------------------------------------------------------
// Screenshots

bool Renderer::MakeScreenShot(uint8_t* pixels, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (!pixels || !m_device) return false;
    std::memset(pixels, 0, size_t(width) * height * 3);
    Surface* surface =
        m_device->CreateOffscreenPlainSurface(m_screenWidth, m_screenHeight, Format::A8R8G8B8, Pool::SystemMem);
    if (!surface) return false;
    LockedRect locked;
    const bool read = m_device->GetFrontBufferData(surface) == Result::Ok &&
                      surface->LockRect(locked, nullptr, Lock::ReadOnly) == Result::Ok;
    if (read) {
        // Only the part of the rectangle that lies on the image is copied.
        const uint32_t right = uint32_t(std::min<uint64_t>(uint64_t(x) + width, m_screenWidth));
        const uint32_t bottom = uint32_t(std::min<uint64_t>(uint64_t(y) + height, m_screenHeight));
        for (uint32_t row = y; row < bottom; ++row) {
            const uint8_t* in = static_cast<const uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch);
            uint8_t* out = pixels + size_t(row - y) * width * 3;
            for (uint32_t column = x; column < right; ++column) std::memcpy(out + size_t(column - x) * 3, in + size_t(column) * 4, 3);
        }
        surface->UnlockRect();
    }
    surface->Release();
    return read;
}

bool Renderer::MakeScreenShot(const char* name)
{
    TGAHeaderStruct header;
    header.imageType = 2;
    header.width = uint16_t(m_viewport.width);
    header.height = uint16_t(m_viewport.height);
    header.bitsPerPixel = 24;
    header.descriptor = TGAClass::kTopLeft;
    TGAClass image;
    image.CreateNewImage(&header);
    if (!image.GetData() || !MakeScreenShot(image.GetData(), m_viewport.x, m_viewport.y, header.width, header.height))
        return false;
    return image.SaveImage(name) == TGAClass::TGA_OK;
}
