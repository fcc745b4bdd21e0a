// RendererDevice.cpp: device set-up from the card's capabilities and the player's settings, reset,
// the device-owned resources and the frame brackets.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "files/TextureManager.h"
#include "foundation/RndGen.h"
#include "platform/Clock.h"
#include "render/CharManager.h"
#include "render/Renderer.h"
#include "render/SystemFont.h"

namespace {

using namespace tvk::gfx;

// The description prefix of the cards whose shadow filtering needs the quirk value.
constexpr const char kQuirkCard[] = "ATI Radeon HD 5";
constexpr uint32_t kQuirkValue = 13;
// The title id of the game this engine ships with; other titles get the extra targets.
constexpr uint32_t kGameTitle = 0;
// The noise texture is the same on every run.
constexpr int32_t kNoiseSeed = 0x5EED;

// Answers 0 without a host. That equals kGameTitle, so tools that install no host take the same
// branch in CreateResources as title 0.
uint32_t GameNameId()
{
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    return host ? host->GetGameNameID() : 0;
}

bool WorldDestructing()
{
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    return host && host->IsWorldDestructing();
}

// Takes the pointer by reference and nulls it, so tearing down a half-built or already released
// set of objects does nothing for the missing ones.
template <class T>
void ReleaseObject(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Init and Reset

bool Renderer::ReadPlayerSettings()
{
    // Settings are read only for title id 1. For other titles, or without a host, the fields keep
    // the values they had.
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    if (!host || host->GetGameNameID() != 1) return false;
    struct Setting {
        const char* key;
        uint32_t* field;
        int low, high;
    };
    const Setting settings[] = {{"anisotropy_quality", &m_anisotropy, 1, 16},
                                {"texture_quality", &m_textureQuality, 0, 2},
                                {"shadow_quality", &m_shadowQuality, 0, 2},
                                {"depth_of_field", &m_depthOfField, 0, 1}};
    for (const Setting& setting : settings) {
        // Zeroed, and one byte longer than the length passed on, so the text stays terminated.
        // Values are clamped to their range: an anisotropy of "40" becomes 16, and text that is no
        // number reads as 0 and becomes 1. A missing setting leaves its field unchanged.
        char value[256] = {};
        if (!host->GetPlayerSetting(setting.key, value, 255)) continue;
        *setting.field = uint32_t(std::clamp(std::atoi(value), setting.low, setting.high));
    }
    return true;
}

uint32_t Renderer::ChooseShaderMode(const Caps& caps, const AdapterIdentifier& identifier)
{
    // The answer 0 means that no usable shadow format was found, and Init then fails. With quality
    // 1, pixel shader 3.0, 32 temporaries and all three formats, the mode goes from 5 to 8 to 11,
    // and 11 is returned.
    const uint32_t q = m_shadowQuality;
    uint32_t mode = 0;
    // Asks whether the format works as a depth-stencil texture, one that can be rendered to as
    // depth and then sampled.
    auto supported = [this](Format format) {
        return m_adapter->CheckDeviceFormat(Format::X8R8G8B8, Usage::DepthStencil, ResourceType::Texture, format) ==
               Result::Ok;
    };
    // The three tests run in order and a later success overrides an earlier one.
    if (supported(Format::D24S8)) {
        // Below pixel shader 3.0 quality 2 has no mode here, so mode stays 0 unless one of the
        // later formats supplies one.
        if (caps.pixelShaderVersion < PixelShaderVersion(3, 0)) {
            if (q == 0) mode = 1;
            if (q == 1) mode = 2;
        } else {
            mode = 4 + q;
        }
    }
    if (supported(Format::DF16)) {
        if (caps.ps20NumTemps >= 32) {
            mode = 7 + q;
        } else {
            // With fewer than 32 temporaries quality 2 has no mode of this group either and keeps
            // what the first test chose.
            if (q == 0) mode = 7;
            if (q == 1) mode = 8;
        }
    }
    if (supported(Format::DF24)) {
        mode = 10 + q;
        // The length leaves out the terminating zero, which makes this a prefix test. The quirk is
        // set only where DF24 is supported.
        if (std::strncmp(identifier.description, kQuirkCard, sizeof(kQuirkCard) - 1) == 0) m_adapterQuirk = kQuirkValue;
    }
    return mode;
}

void Renderer::FillPresentParameters(SDL_Window*, bool windowed, uint32_t width, uint32_t height, uint32_t refresh,
                                     bool vsync)
{
    PresentParameters& p = m_presentParams;
    p = PresentParameters();
    // A windowed back buffer covers the whole desktop, whatever size was asked for. The window
    // then shows the part lying under it, so moving or resizing it needs no device reset.
    p.backBufferWidth = windowed ? m_desktop.width : width;
    p.backBufferHeight = windowed ? m_desktop.height : height;
    p.backBufferFormat = Format::A8R8G8B8;
    p.backBufferCount = 1;
    p.multiSampleType = 0;
    // EndRendering presents a source rectangle in windowed mode, which Direct3D 9 style
    // presentation allows only with the Copy effect.
    p.swapEffect = windowed ? SwapEffect::Copy : SwapEffect::Discard;
    p.windowed = windowed;
    // The renderer binds a depth surface of its own, as BeginRendering does with m_depthFull.
    p.enableAutoDepthStencil = false;
    p.flags = 0;
    p.fullScreenRefreshRate = windowed ? 0 : refresh;
    p.presentationInterval = vsync ? PresentInterval::One : PresentInterval::Immediate;
}

// Sampler states belong to the device and fall back to their defaults on a reset, so both Init and
// Reset call this once the device is ready.
void Renderer::ApplyAnisotropy()
{
    for (uint32_t stage = 0; stage < 16; ++stage) m_device->SetSamplerState(stage, SS::MaxAnisotropy, m_anisotropy);
}

void Renderer::SaveOutput(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh,
                          bool vsync)
{
    m_window = window;
    m_windowed = windowed;
    m_requestedWidth = width;
    m_requestedHeight = height;
    // Taken from the present parameters, so FillPresentParameters must run first. In windowed mode
    // these are the desktop's dimensions, while the requested size is kept separately above.
    m_screenWidth = m_presentParams.backBufferWidth;
    m_screenHeight = m_presentParams.backBufferHeight;
    m_refreshRate = refresh;
    m_vsync = vsync;
    m_active = true;
    // A new or reset device has nothing bound, so the cached bindings must be forgotten as well.
    ResetBoundState();
    ResetHDRAdaptation();
    // Judged by the requested size: 1280 x 720 gives 0.5625 and 1280 x 800 gives 0.625, both wide,
    // while 1024 x 768 gives 0.75 and is not.
    m_wideScreen = float(height) / float(width) < 0.666f;
}

bool Renderer::Init(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh, bool vsync)
{
    // Works once per device; later changes of output go through Reset. The size must not be zero
    // because SaveOutput divides by the width.
    if (m_device || width == 0 || height == 0) return false;
    // Comes before the choices that depend on it: the shadow quality feeds ChooseShaderMode and
    // the anisotropy feeds ApplyAnisotropy.
    ReadPlayerSettings();
    m_adapter = Adapter::Create();
    if (!m_adapter) return false;

    // Display modes: 32-bit modes of at least 640 x 480 at 60 Hz, in the adapter's order; the
    // table holds 256, and modes beyond that are not entered.
    m_displayModeCount = 0;
    for (uint32_t i = 0; i < m_adapter->GetAdapterModeCount(Format::X8R8G8B8); ++i) {
        DisplayMode mode;
        if (m_adapter->EnumAdapterModes(Format::X8R8G8B8, i, mode) != Result::Ok) continue;
        if (mode.width > 639 && mode.height > 479 && mode.refreshRate > 59 && m_displayModeCount < kMaxDisplayModes)
            m_displayModes[m_displayModeCount++] = mode;
    }

    if (m_adapter->GetAdapterDisplayMode(m_desktop) != Result::Ok ||
        m_adapter->GetAdapterIdentifier(m_identifier) != Result::Ok ||
        m_adapter->GetDeviceCaps(m_caps) != Result::Ok)
        return false;
    if (m_caps.vertexShaderVersion < VertexShaderVersion(2, 0) || m_caps.pixelShaderVersion < PixelShaderVersion(2, 0))
        return false;
    // A windowed back buffer is copied onto the desktop, so the desktop has to be in the 32-bit
    // format that the checks below ask about.
    if (windowed && m_desktop.format != Format::X8R8G8B8) return false;
    if (m_adapter->CheckDeviceType(Format::X8R8G8B8, Format::A8R8G8B8, windowed) != Result::Ok ||
        m_adapter->CheckDepthStencilMatch(Format::X8R8G8B8, Format::A8R8G8B8, Format::D24S8) != Result::Ok)
        return false;
    m_shaderMode = ChooseShaderMode(m_caps, m_identifier);
    if (m_shaderMode == 0) return false;
    LOG("renderer: shader mode %u (shadow quality %u)", m_shaderMode, m_shadowQuality);

    FillPresentParameters(window, windowed, width, height, refresh, vsync);
    m_device = m_adapter->CreateDevice(window, m_presentParams);
    if (!m_device) return false;
    ApplyAnisotropy();
    SaveOutput(window, windowed, width, height, refresh, vsync);
    // A renderer already registered with the texture manager is left in place.
    if (TextureManager* textures = TextureManager::getInstance())
        if (!textures->getRenderer()) textures->setRenderer(this);
    // Evaluated left to right, stopping at the first failure, so shaders and filters are created
    // only once the resources exist.
    return CreateResources(false) && CreateShaders(false) && CreateFilters(false);
}

bool Renderer::Reset(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh, bool vsync)
{
    // Keeps the adapter, capabilities and shader mode that Init found, and does not create shaders
    // or filters again. Only the output and the resources tied to it are rebuilt.
    if (!m_device) return false;
    m_device->MakeCurrent();
    // Must come before the device's Reset: resources in the default pool, such as the dynamic
    // buffers, do not survive it, and Direct3D 9 refuses to reset while any are alive.
    DestroyResources(true);
    if (windowed && m_desktop.format != Format::X8R8G8B8) return false;
    if (m_adapter->CheckDeviceType(Format::X8R8G8B8, Format::A8R8G8B8, windowed) != Result::Ok ||
        m_adapter->CheckDepthStencilMatch(Format::X8R8G8B8, Format::A8R8G8B8, Format::D24S8) != Result::Ok)
        return false;
    FillPresentParameters(window, windowed, width, height, refresh, vsync);
    if (m_device->Reset(m_presentParams) != Result::Ok) return false;
    ApplyAnisotropy();
    SaveOutput(window, windowed, width, height, refresh, vsync);
    return CreateResources(true);
}

// ---------------------------------------------------------------------------------------------
// Device-owned resources

bool Renderer::CreateResources(bool reset)
{
    if (!m_device) return false;
    m_pointCount = 4;
    m_spotCount = 3;
    m_quarterCount = 4;
    m_intensityCount = 3;
    // Title 0 gets 2, 3 and 8 for the three counts below; any other title gets none.
    const bool extraTargets = GameNameId() == kGameTitle;
    m_halfCount = extraTargets ? 2 : 0;
    m_glowCount = extraTargets ? 3 : 0;
    m_lightMapCount = extraTargets ? 8 : 0;
    m_highSet = HasHighTargetSet(m_shaderMode);

    if (!CreateTargets()) return false;
    // These textures are in the managed pool and DestroyResources(true) leaves them alone, so
    // after a reset they still exist and are not created twice.
    if (!reset && !CreateSystemTextures()) return false;
    for (Query*& query : m_queries)
        if (!(query = m_device->CreateQuery(QueryType::Occlusion))) return false;
    if (!CreateDeclarations()) return false;
    if (!CreateDynamicBuffers()) return false;
    // Runs after a reset too and writes the same contents again, since the noise starts from a
    // fixed seed.
    FillSystemTextures();
    return CreateSystemFont();
}

void Renderer::DestroyResources(bool reset)
{
    if (m_systemFontTexture) {
        // The current font may be another one, set from outside. It is cleared only when it is the
        // built-in font about to be deleted, so no pointer to a dead object remains.
        if (m_systemFont == m_ownSystemFont.get()) m_systemFont = nullptr;
        m_ownSystemFont.reset();
        // The renderer's own record is released and emptied here, while a record that came from
        // the texture manager goes through DestroyTexture.
        if (m_systemFontTexture == &m_ownFontRecord) {
            if (m_ownFontRecord.texture) static_cast<BaseTexture*>(m_ownFontRecord.texture)->Release();
            m_ownFontRecord = TEXTURE_STRUCT();
        } else {
            DestroyTexture(m_systemFontTexture, true);
        }
        m_systemFontTexture = nullptr;
    }
    ReleaseObject(m_dynamicVertices);
    ReleaseObject(m_dynamicIndices);
    // The next buffers start empty, so a cursor left over from the old ones would skip their
    // beginning.
    m_dynamicVertexCursor = m_dynamicIndexCursor = 0;
    ReleaseObject(m_quadIndices);
    ReleaseObject(m_rectIndices);
    for (VertexDeclaration*& declaration : m_declarations) ReleaseObject(declaration);
    for (Query*& query : m_queries) ReleaseObject(query);
    // A reset keeps the dynamic and system textures together with their memory copies; only a full
    // teardown drops them.
    if (!reset) {
        for (uint32_t slot = 0; slot < kDynamicTextureCount; ++slot) ReleaseDynamicTexture(slot);
        for (uint32_t i = 0; i < kSystemTextureCount; ++i) {
            ReleaseObject(m_systemTextures[i]);
            m_systemMemory[i].reset();
        }
    }
    DestroyTargets();
}

bool Renderer::CreateSystemTextures()
{
    struct SystemTexture {
        uint32_t first, last, width, height;
        Format format;
    };
    // 0-1 the per-frame material rows, 2 the check pattern, 3 white, 4 noise, 5-16 screen-sized
    // luminance work textures; 17-23 stay empty.
    const SystemTexture kinds[] = {{0, 1, 8, 256, Format::A8R8G8B8}, {2, 2, 8, 8, Format::A8R8G8B8},
                                   {3, 3, 8, 8, Format::L8},         {4, 4, 256, 256, Format::L8},
                                   {5, 8, 1280, 720, Format::L8},    {9, 16, 640, 360, Format::L8}};
    for (const SystemTexture& kind : kinds) {
        for (uint32_t i = kind.first; i <= kind.last; ++i) {
            m_systemTextures[i] = m_device->CreateTexture(kind.width, kind.height, 1, 0, kind.format, Pool::Managed);
            if (!m_systemTextures[i]) return false;
            // The trailing parentheses zero the memory. Each copy has room for the single level
            // its texture has.
            m_systemMemory[i].reset(new uint8_t[FormatLevelSize(kind.format, kind.width, kind.height)]());
        }
    }
    return true;
}

void Renderer::FillSystemTextures()
{
    LockedRect locked;
    // A texture that is missing or cannot be locked is passed over without failing, and the other
    // patterns are still written.
    if (Texture* check = m_systemTextures[2]; check && check->LockRect(0, locked, nullptr, 0) == Result::Ok) {
        // Rows are stepped by the pitch, which may be larger than the 32 bytes of eight pixels.
        // Neighbours alternate: x + y is even at (0, 0) and gives 0xFFC000C0, odd at (1, 0) and
        // gives 0xFF400040.
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    ((x + y) & 1) ? 0xFF400040u : 0xFFC000C0u;
        check->UnlockRect(0);
    }
    if (Texture* white = m_systemTextures[3]; white && white->LockRect(0, locked, nullptr, 0) == Result::Ok) {
        for (uint32_t y = 0; y < 8; ++y) std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 0xFF, 8);
        white->UnlockRect(0);
    }
    if (Texture* noise = m_systemTextures[4]; noise && noise->LockRect(0, locked, nullptr, 0) == Result::Ok) {
        RndGen random(kNoiseSeed);
        // Only the low byte of the sum is kept: a random value of 250 in row 10, column 0 gives
        // 260, stored as 4. The generator is called once per texel, so changing the loop order
        // would change the picture.
        for (uint32_t row = 0; row < 256; ++row)
            for (uint32_t column = 0; column < 256; ++column)
                static_cast<uint8_t*>(locked.bits)[row * locked.pitch + column] =
                    uint8_t(uint32_t(random.Rand()) + row + column);
        noise->UnlockRect(0);
    }
}

bool Renderer::CreateDynamicBuffers()
{
    // Default-pool buffers are lost with a device reset, which is why this runs on every
    // CreateResources and not only the first time.
    m_dynamicVertices = m_device->CreateVertexBuffer(m_dynamicVertexCapacity, Usage::Dynamic | Usage::WriteOnly,
                                                     Pool::Default);
    m_dynamicIndices = m_device->CreateIndexBuffer(m_dynamicIndexCapacity, Usage::Dynamic | Usage::WriteOnly,
                                                   Format::Index16, Pool::Default);
    m_dynamicVertexCursor = m_dynamicIndexCursor = 0;
    if (!m_dynamicVertices || !m_dynamicIndices) return false;
    // Lets go of any earlier index buffers before their pointers are overwritten.
    ReleaseObject(m_quadIndices);
    ReleaseObject(m_rectIndices);
    m_quadIndices = m_device->CreateIndexBuffer(m_quadBatchBytes, Usage::WriteOnly, Format::Index16, Pool::Managed);
    m_rectIndices = m_device->CreateIndexBuffer(m_rectBatchBytes, Usage::WriteOnly, Format::Index16, Pool::Managed);
    if (!m_quadIndices || !m_rectIndices) return false;
    void* quads = nullptr;
    void* rects = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    if (m_quadIndices->Lock(0, 0, &quads, 0) != Result::Ok) return false;
    if (m_rectIndices->Lock(0, 0, &rects, 0) != Result::Ok) {
        // The first buffer is already locked at this point and must not stay so when the second
        // one fails.
        m_quadIndices->Unlock();
        return false;
    }
    // Two triangles per quad, four lines per rectangle.
    uint16_t* q = static_cast<uint16_t*>(quads);
    uint16_t* r = static_cast<uint16_t*>(rects);
    for (uint32_t k = 0; k < kQuadBatchMax; ++k) {
        // Each shape uses four vertices in a row. For k = 1 the quad indices are 4, 5, 6, 6, 7, 4
        // and the outline is 4, 5, 5, 6, 6, 7, 7, 4. As 4k + 3 must fit 16 bits, kQuadBatchMax
        // cannot exceed 16384.
        const uint16_t v = uint16_t(4 * k);
        const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3), v};
        const uint16_t rect[8] = {v, uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 2),
                                  uint16_t(v + 2), uint16_t(v + 3), uint16_t(v + 3), v};
        // A quad takes 12 bytes and a rectangle 16, so the two buffers may run out at different k.
        // Each is filled only as far as whole shapes fit.
        if ((k + 1) * sizeof(quad) <= m_quadBatchBytes) std::memcpy(q + 6 * k, quad, sizeof(quad));
        if ((k + 1) * sizeof(rect) <= m_rectBatchBytes) std::memcpy(r + 8 * k, rect, sizeof(rect));
    }
    m_quadIndices->Unlock();
    m_rectIndices->Unlock();
    return true;
}

bool Renderer::CreateSystemFont()
{
    // Slot 1023 of the texture manager, or a record of the renderer's own where no manager exists
    // (tools and tests).
    TextureManager* textures = TextureManager::getInstance();
    TEXTURE_STRUCT* record = textures ? textures->get(int32_t(kSystemFontSlot)) : &m_ownFontRecord;
    if (!record) return false;
    Texture* texture = m_device->CreateTexture(512, 512, 1, 0, Format::A8R8G8B8, Pool::Managed);
    if (!texture) return false;
    record->texture = texture;
    record->width = 512;
    record->height = 512;
    record->level = 0xFFFFFFFFu;
    // Set before the font is built, because DestroyResources uses this pointer to decide whether
    // there is a font to tear down.
    m_systemFontTexture = record;
    const std::vector<uint8_t>& image = tvk::SystemFontImage();
    // The glyph texture is 512 x 512 like the record above; the sizes passed here must match it.
    m_ownSystemFont = std::make_unique<CharManager>(1, 512, 512, &record, image.data(), uint32_t(image.size()));
    m_systemFont = m_ownSystemFont.get();
    // Whether every glyph fitted does not decide anything.
    m_ownSystemFont->PreallocChars();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Frame

bool Renderer::BeginRendering(SDL_Window* window)
{
    if (!m_active || !m_device) return false;
    m_device->MakeCurrent();
    // A device that can be reset is rebuilt here and the frame goes on. In any other state but Ok,
    // such as still lost, the frame is skipped and the next call asks again.
    const Result level = m_device->TestCooperativeLevel();
    if (level == Result::DeviceNotReset) {
        if (!Reset(m_window, m_windowed, m_windowed ? m_desktop.width : m_screenWidth,
                   m_windowed ? m_desktop.height : m_screenHeight, m_refreshRate, m_vsync))
            return false;
    } else if (level != Result::Ok) {
        return false;
    }
    m_statsFullLights = m_statsClipLights = m_statsVertices = m_statsFaces = m_statsGrass = m_statsRenderBlocks = 0;
    // Starts each frame with no assumptions about bindings, so the first draw sets everything it
    // needs.
    ResetBoundState();
    // Decals and pool upkeep are left out while the world is being destroyed. Otherwise they come
    // before the scene begins, so that the frame draws with the rebuilt buffers.
    if (!WorldDestructing()) {
        if (tvk::RenderSceneSeam* scene = tvk::RenderSceneSeam::Installed()) scene->ProcessDelayedDecals();
        UpdateRenderBlocks();
    }
    m_device->BeginScene();
    if (window) {
        uint32_t x = 0, y = 0, width = m_screenWidth, height = m_screenHeight;
        if (m_windowed) {
            // The window's client area at its place on the desktop, which the back buffer covers.
            int wx = 0, wy = 0, w = 0, h = 0;
            SDL_GetWindowPosition(window, &wx, &wy);
            SDL_GL_GetDrawableSize(window, &w, &h);
            // A window partly off the left or top edge of the desktop is placed at 0, and an empty
            // one counts as one pixel, so the unsigned viewport fields never receive a negative
            // number.
            x = uint32_t(std::max(wx, 0));
            y = uint32_t(std::max(wy, 0));
            width = uint32_t(std::max(w, 1));
            height = uint32_t(std::max(h, 1));
        }
        // Written only when it changes: the map-loading task reads the viewport (cameras of objects
        // a level's configuration script makes) while the main thread draws the loading screen.
        if (m_viewport.x != x || m_viewport.y != y || m_viewport.width != width || m_viewport.height != height) {
            m_viewport.x = x;
            m_viewport.y = y;
            m_viewport.width = width;
            m_viewport.height = height;
        }
    }
    SetTargets(m_backBuffer, m_depthFull);
    m_viewport.minZ = 0.01f;
    m_viewport.maxZ = 0.99f;
    SetDeviceViewport(m_viewport);
    // Lines leave most pixels untouched, so without a clear the previous frame would show between
    // them.
    if (m_wireframe) ClearDevice(Clear::Target | Clear::ZBuffer | Clear::Stencil, 0xFF000000u);
    return true;
}

bool Renderer::EndRendering(SDL_Window* window)
{
    if (!m_active || !m_device) return false;
    m_device->MakeCurrent();
    m_device->EndScene();
    // Without a window the scene is ended but nothing is shown; the statistics are still updated.
    if (window) {
        if (m_windowed) {
            // Cuts the window's part out of the desktop-sized back buffer. With the viewport at
            // (100, 50) and 800 x 600 in size, the source runs from (100, 50) to (900, 650) and
            // lands at (0, 0) to (800, 600). The viewport must therefore describe the whole window
            // again by the end of the frame.
            const Rect source{int32_t(m_viewport.x), int32_t(m_viewport.y), int32_t(m_viewport.x + m_viewport.width),
                              int32_t(m_viewport.y + m_viewport.height)};
            const Rect dest{0, 0, int32_t(m_viewport.width), int32_t(m_viewport.height)};
            m_device->Present(&source, &dest, window);
        } else {
            m_device->Present(nullptr, nullptr, nullptr);
        }
    }
    UpdateFrameStatistics(tvk::platform::TickMs());
    return true;
}
