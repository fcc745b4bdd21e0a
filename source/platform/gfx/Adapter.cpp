/*
 * Answers questions about the graphics card from state that is fixed once per adapter: a
 * capability preset, a desktop mode and a mode list. Create runs Probe, which picks the preset,
 * acquires video and then fills the modes and the description. The query methods are const and
 * read that stored state; only GetAdapterIdentifier may also ask a current GL context for its
 * name. CreateDevice builds a Device on a window and hands it out only if it initialises. The
 * preset override is shared by the whole process, so a mutex guards it.
 */
#include "platform/gfx/Adapter.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/Video.h"
#include "platform/gfx/Device.h"

namespace tvk::gfx {
namespace {

// Takes only the major shader version and uses minor 0 for both shader kinds. Leaving out the
// desktop gives a mode of width 0, which Probe takes as the sign to ask SDL.
AdapterPreset Preset(const char* name, uint32_t version, uint32_t temps, uint32_t depthTextures, uint32_t anisotropy,
                     const char* description, DisplayMode desktop = {})
{
    AdapterPreset preset;
    preset.name = name;
    preset.vertexShaderVersion = VertexShaderVersion(version, 0);
    preset.pixelShaderVersion = PixelShaderVersion(version, 0);
    preset.ps20NumTemps = temps;
    preset.depthTextures = depthTextures;
    preset.maxAnisotropy = anisotropy;
    preset.description = description;
    preset.desktop = desktop;
    return preset;
}

// Entry 0 is default-constructed and is the one Probe falls back to, so it has to stay first.
const AdapterPreset kPresets[] = {
    AdapterPreset(),
    Preset("sm2-d24s8", 2, 12, DepthTexture::D24S8, 4, "Generic SM2 card"),
    Preset("sm2-df16", 2, 12, DepthTexture::D24S8 | DepthTexture::DF16, 4, "Generic SM2 card with DF16"),
    Preset("sm2-df16-32temps", 2, 32, DepthTexture::D24S8 | DepthTexture::DF16, 8, "Generic SM2 card with DF16"),
    Preset("sm3-d24s8", 3, 32, DepthTexture::D24S8, 16, "Generic SM3 card"),
    Preset("sm3-df24-hd5", 3, 32, DepthTexture::D24S8 | DepthTexture::DF16 | DepthTexture::DF24, 16,
           "ATI Radeon HD 5870"),
    Preset("desktop16", 3, 32, DepthTexture::D24S8, 16, "16-bit desktop", DisplayMode{1024, 768, 60, Format::R5G6B5}),
};

// Held both while the override is replaced and while Probe copies it, so an adapter never copies a
// half-written preset.
std::mutex g_overrideLock;
std::optional<AdapterPreset> g_override;

// Goes by bit depth alone, not channel order: 16 bits gives R5G6B5, 24 or more gives X8R8G8B8. A
// 15-bit mode becomes Unknown, and the Check methods refuse that as an adapter format.
Format FromSdlFormat(uint32_t format)
{
    if (SDL_BITSPERPIXEL(format) == 16) return Format::R5G6B5;
    if (SDL_BITSPERPIXEL(format) >= 24) return Format::X8R8G8B8;
    return Format::Unknown;
}

// Modes the device can show: colour formats a window or full screen can have.
bool IsDisplayFormat(Format format) { return format == Format::X8R8G8B8 || format == Format::R5G6B5; }

// Formats accepted for a plain texture. R5G6B5 is not among them, although IsDisplayFormat accepts
// it as an adapter format.
bool IsKnownTextureFormat(Format format)
{
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::L8:
    case Format::A8:
    case Format::R32F:
    case Format::G16R16:
    case Format::DXT1:
    case Format::DXT3:
    case Format::DXT5: return true;
    default: return false;
    }
}

}  // namespace

const AdapterPreset* FindAdapterPreset(const char* name)
{
    // Lets Probe pass the result of getenv straight in, which is null when the variable is not
    // set.
    if (!name) return nullptr;
    for (const AdapterPreset& preset : kPresets)
        if (std::strcmp(preset.name, name) == 0) return &preset;
    return nullptr;
}

void Adapter::SetPresetOverride(const AdapterPreset* preset)
{
    std::lock_guard<std::mutex> guard(g_overrideLock);
    if (preset)
        g_override = *preset;
    else
        g_override.reset();
}

std::unique_ptr<Adapter> Adapter::Create()
{
    std::unique_ptr<Adapter> adapter(new Adapter());
    // On failure the unique_ptr destroys the adapter, and its destructor gives video back if Probe
    // got far enough to acquire it.
    if (!adapter->Probe()) return nullptr;
    return adapter;
}

Adapter::~Adapter()
{
    if (m_videoAcquired) platform::ReleaseVideo();
}

bool Adapter::Probe()
{
    {
        std::lock_guard<std::mutex> guard(g_overrideLock);
        // An override wins over the environment variable. A variable that is unset or names no
        // preset falls back to the first table entry without an error.
        if (g_override) {
            m_preset = *g_override;
        } else {
            const AdapterPreset* named = FindAdapterPreset(std::getenv("TVK_GFX_CAPS"));
            m_preset = named ? *named : kPresets[0];
        }
    }
    if (!platform::AcquireVideo()) return false;
    // Set before any later step can fail, so the destructor releases video exactly when it was
    // acquired.
    m_videoAcquired = true;

    // A non-zero width marks a desktop given by the preset; SDL's display is then not asked for
    // its desktop mode.
    if (m_preset.desktop.width) {
        m_desktop = m_preset.desktop;
    } else {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
        m_desktop = {uint32_t(mode.w), uint32_t(mode.h), mode.refresh_rate > 0 ? uint32_t(mode.refresh_rate) : 60,
                     FromSdlFormat(mode.format)};
    }
    if (!m_preset.modes.empty()) {
        m_modes = m_preset.modes;
    } else if (m_preset.desktop.width) {
        // A preset with its own desktop but no mode list offers that desktop as its single mode.
        // For "desktop16" this is 1024 x 768 in R5G6B5, so a count of X8R8G8B8 modes answers 0.
        m_modes.push_back(m_desktop);
    } else {
        // SDL answers a negative count on error; the loop then does not run and the list stays
        // empty, but Probe still succeeds. A single mode that cannot be read is skipped.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
            m_modes.push_back({uint32_t(mode.w), uint32_t(mode.h), mode.refresh_rate > 0 ? uint32_t(mode.refresh_rate) : 60,
                               FromSdlFormat(mode.format)});
        }
    }
    m_description = m_preset.description ? m_preset.description : "";
    return true;
}

uint32_t Adapter::GetAdapterModeCount(Format format) const
{
    uint32_t count = 0;
    for (const DisplayMode& mode : m_modes) count += mode.format == format;
    return count;
}

Result Adapter::EnumAdapterModes(Format format, uint32_t index, DisplayMode& out) const
{
    for (const DisplayMode& mode : m_modes) {
        if (mode.format != format) continue;
        // The index counts only modes of the requested format. With modes X8R8G8B8, R5G6B5,
        // X8R8G8B8 and index 1 for X8R8G8B8, the first match lowers the index to 0, the second
        // mode is skipped and the third is answered. When the index is too high, out is left
        // unchanged.
        if (index-- == 0) {
            out = mode;
            return Result::Ok;
        }
    }
    return Result::InvalidCall;
}

Result Adapter::GetAdapterDisplayMode(DisplayMode& out) const
{
    out = m_desktop;
    return Result::Ok;
}

Result Adapter::GetAdapterIdentifier(AdapterIdentifier& out) const
{
    out = AdapterIdentifier();
    std::string description = m_description;
    if (description.empty()) {
        // The GL renderer's name is only known once a context exists; before that the layer's.
        const char* renderer = nullptr;
        // glGetString needs a current context, so the context is checked first. The name can
        // therefore change from "OpenGL" to the real renderer between two calls.
        if (SDL_GL_GetCurrentContext()) renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        description = renderer ? renderer : "OpenGL";
    }
    // Each copy stops one byte short of its array, so a longer name is cut and the last byte keeps
    // what the reset above gave it.
    std::strncpy(out.description, description.c_str(), sizeof(out.description) - 1);
    std::strncpy(out.driver, "tvk-gl", sizeof(out.driver) - 1);
    std::strncpy(out.deviceName, "\\\\.\\DISPLAY1", sizeof(out.deviceName) - 1);
    return Result::Ok;
}

Result Adapter::GetDeviceCaps(Caps& out) const
{
    out = Caps();
    out.vertexShaderVersion = m_preset.vertexShaderVersion;
    out.pixelShaderVersion = m_preset.pixelShaderVersion;
    out.ps20NumTemps = m_preset.ps20NumTemps;
    // A preset limit of 0 is reported as 16. GL is not asked, so the caps can be read before any
    // context exists.
    out.maxAnisotropy = m_preset.maxAnisotropy ? m_preset.maxAnisotropy : 16;
    out.maxTextureWidth = out.maxTextureHeight = 8192;
    // These three limits come from Device's own constants and are the same for every preset.
    out.numSimultaneousRTs = Device::kMaxRenderTargets;
    out.maxVertexShaderConst = Device::kVertexConstants;
    out.maxPixelShaderConst = Device::kPixelConstants;
    return Result::Ok;
}

Result Adapter::CheckDeviceType(Format adapterFormat, Format backBufferFormat, bool windowed) const
{
    if (!IsDisplayFormat(adapterFormat)) return Result::NotAvailable;
    // A window shares the desktop's format, so a windowed device must name it. With the
    // "desktop16" preset, X8R8G8B8 is refused when windowed but accepted for full screen.
    if (windowed && adapterFormat != m_desktop.format) return Result::NotAvailable;
    if (backBufferFormat != Format::A8R8G8B8 && backBufferFormat != Format::X8R8G8B8) return Result::NotAvailable;
    return Result::Ok;
}

Result Adapter::CheckDepthStencilMatch(Format adapterFormat, Format renderTargetFormat, Format depthFormat) const
{
    if (!IsDisplayFormat(adapterFormat)) return Result::NotAvailable;
    if (renderTargetFormat != Format::A8R8G8B8 && renderTargetFormat != Format::X8R8G8B8) return Result::NotAvailable;
    return IsDepthFormat(depthFormat) ? Result::Ok : Result::NotAvailable;
}

Result Adapter::CheckDeviceFormat(Format adapterFormat, uint32_t usage, ResourceType type, Format format) const
{
    if (!IsDisplayFormat(adapterFormat)) return Result::NotAvailable;
    if (usage & Usage::DepthStencil) {
        // A depth surface may have any depth format, whatever the preset says. The preset limits
        // only depth textures, which are the ones a shader samples.
        if (type == ResourceType::Surface) return IsDepthFormat(format) ? Result::Ok : Result::NotAvailable;
        if (type != ResourceType::Texture) return Result::NotAvailable;
        // With "sm2-d24s8" the preset mask is 1 and DF16 maps to bit 2, so 1 & 2 is 0 and the
        // answer is NotAvailable. Formats without a bit are refused too.
        const uint32_t bit = format == Format::D24S8  ? DepthTexture::D24S8
                             : format == Format::DF16 ? DepthTexture::DF16
                             : format == Format::DF24 ? DepthTexture::DF24
                                                      : 0;
        return bit && (m_preset.depthTextures & bit) ? Result::Ok : Result::NotAvailable;
    }
    // Reached only without the DepthStencil usage, which takes precedence when both are set.
    if (usage & Usage::RenderTarget)
        return format == Format::A8R8G8B8 || format == Format::X8R8G8B8 || format == Format::R32F ||
                       format == Format::G16R16
                   ? Result::Ok
                   : Result::NotAvailable;
    return IsKnownTextureFormat(format) ? Result::Ok : Result::NotAvailable;
}

Device* Adapter::CreateDevice(SDL_Window* window, const PresentParameters& params)
{
    if (!window) return nullptr;
    Device* device = new Device(*this, window, params);
    // A device that fails to initialise is deleted here, so the caller gets either a working
    // device or null. The pointer is a plain one from new, with no smart pointer to free it.
    if (!device->Initialize()) {
        delete device;
        return nullptr;
    }
    return device;
}

}  // namespace tvk::gfx
