// Adapter.h: the graphics adapter (`tvk::gfx::Adapter`): display modes, the card's capabilities,
// format checks and device creation.
//
// The renderer chooses its shader files and render targets from what the card reports: shader
// model, the depth-texture formats it can sample (D24S8 as hardware shadow maps, "DF16" and
// "DF24" as depth values), the pixel shader 2.0 temporaries, the anisotropy limit and the
// adapter's description. Our device offers all of these on OpenGL, so what the adapter answers
// comes from a preset: "gl" (the default) describes what the device really does; the other
// presets describe the cards the renderer tells apart, so its set-up can be exercised on any
// machine (the device still draws with everything it has). The environment variable
// TVK_GFX_CAPS names the preset; tests install one directly with `SetPresetOverride`.
//
// Display modes and the desktop mode come from SDL's display 0 (a mode whose refresh rate SDL
// does not know counts as 60 Hz) unless the preset gives its own. Video is acquired for the
// adapter's life (tvk::platform::AcquireVideo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

struct SDL_Window;

namespace tvk::gfx {

class Device;

namespace DepthTexture {
constexpr uint32_t D24S8 = 1, DF16 = 2, DF24 = 4;
}

struct AdapterPreset {
    const char* name = "gl";
    uint32_t vertexShaderVersion = VertexShaderVersion(3, 0);
    uint32_t pixelShaderVersion = PixelShaderVersion(3, 0);
    uint32_t ps20NumTemps = 32;
    uint32_t depthTextures = DepthTexture::D24S8 | DepthTexture::DF16 | DepthTexture::DF24;
    // 0: what the GL implementation offers.
    uint32_t maxAnisotropy = 0;
    // Empty: the GL renderer's name.
    const char* description = "";
    // A desktop of width 0: SDL's.
    DisplayMode desktop{};
    // Empty: SDL's modes.
    std::vector<DisplayMode> modes;
};

// The named presets: "gl", "sm2-d24s8", "sm2-df16", "sm2-df16-32temps", "sm3-d24s8",
// "sm3-df24-hd5" (a card whose description begins "ATI Radeon HD 5"), "desktop16" (a 16-bit
// desktop). Null for an unknown name.
const AdapterPreset* FindAdapterPreset(const char* name);

class Adapter {
public:
    // Starts video and answers the adapter; null when video cannot start.
    static std::unique_ptr<Adapter> Create();
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // Tests: the preset every adapter created afterwards uses (copied); null returns to
    // TVK_GFX_CAPS / "gl".
    static void SetPresetOverride(const AdapterPreset* preset);

    const AdapterPreset& GetPreset() const { return m_preset; }

    uint32_t GetAdapterModeCount(Format format) const;
    Result EnumAdapterModes(Format format, uint32_t index, DisplayMode& out) const;
    Result GetAdapterDisplayMode(DisplayMode& out) const;
    Result GetAdapterIdentifier(AdapterIdentifier& out) const;
    Result GetDeviceCaps(Caps& out) const;
    Result CheckDeviceType(Format adapterFormat, Format backBufferFormat, bool windowed) const;
    Result CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat, Format depthFormat) const;
    Result CheckDeviceFormat(Format adapterFormat, uint32_t usage, ResourceType type, Format format) const;

    // Creates the device on the window (its GL context); null on failure.
    Device* CreateDevice(SDL_Window* window, const PresentParameters& params);

private:
    Adapter() = default;
    bool Probe();

    AdapterPreset m_preset;
    std::string m_description;
    std::vector<DisplayMode> m_modes;
    DisplayMode m_desktop;
    bool m_videoAcquired = false;
};

}  // namespace tvk::gfx
