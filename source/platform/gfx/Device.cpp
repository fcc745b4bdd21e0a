// Device.cpp: creation, the swap images (back buffer, front image, present), reset and lost-device
// simulation, resource creation and the state setters. Drawing and the application of state to
// the GL context are in DeviceDraw.cpp.
#include "platform/gfx/Device.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Video.h"
#include "platform/gfx/Adapter.h"
#include "platform/gfx/DeviceInternals.h"

namespace tvk::gfx {
namespace {

// Draws the whole viewport from `gl_VertexID` alone, with no vertex buffer: ids 0 to 3 of the
// strip give the corners (0,0), (1,0), (0,1) and (1,1). `u_source` holds left, top, right and
// bottom in texture coordinates, so with (0, 0, 0.5, 1) vertex 3 samples at (0.5, 1) and lands at
// clip position (1, 1).
const char* const kPresentVertex = R"(
uniform vec4 u_source;
out vec2 v_uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    v_uv = mix(u_source.xy, u_source.zw, corner);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rounds each channel to an 8-bit step and uses it as an index into the ramp, where red, green and
// blue each read their own component. A channel of 0.5 becomes floor(127.5 + 0.5) = 128, so it
// takes ramp entry 128. `texelFetch` reads that entry exactly, without filtering, and the clamp
// keeps the index within 0 to 255.
const char* const kPresentPixel = R"(
uniform sampler2D u_image;
uniform sampler2D u_ramp;
in vec2 v_uv;
out vec4 o_color;
void main()
{
    vec3 c = texture(u_image, v_uv).rgb;
    ivec3 i = ivec3(floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5));
    o_color = vec4(texelFetch(u_ramp, ivec2(i.r, 0), 0).r, texelFetch(u_ramp, ivec2(i.g, 0), 0).g,
                   texelFetch(u_ramp, ivec2(i.b, 0), 0).b, 1.0);
}
)";

// An unset variable, an empty one and exactly "0" count as off; any other text turns the flag on,
// even "false" or "00".
bool EnvFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and destruction

Device::Device(Adapter& adapter, SDL_Window* window, const PresentParameters& params)
    : m_window(window), m_params(params), m_gamma(IdentityGammaRamp())
{
    // The desktop size is kept because CreateSwapImages sizes the front image from it in windowed
    // mode. No GL call is made here: the context does not exist until Initialize.
    adapter.GetAdapterDisplayMode(m_desktop);
    // Each register is four floats, so register n starts at index n * 4. The setters copy into
    // these arrays and rely on them having their full size from here on.
    m_vsConstants.assign(size_t(kVertexConstants) * 4, 0.0f);
    m_psConstants.assign(size_t(kPixelConstants) * 4, 0.0f);
}

// Must succeed before the device is used. The steps depend on each other: the context first, then
// the version check and the extension queries that need it current, then the GL objects, and last
// the swap images and default states. On false the destructor is left to clean up, and it returns
// at once if no context was made.
bool Device::Initialize()
{
    // SDL reads these attributes when it creates the context, so they have to be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) return false;
    platform::KeepLoadedLibraries();
    MakeCurrent();
    // epoxy reports the version as major * 10 + minor, so 33 is OpenGL 3.3, which the `#version
    // 330` shaders need. The query works on the current context, hence MakeCurrent just before it.
    if (epoxy_gl_version() < 33) return false;

    // Setting TVK_GFX_NO_S3TC turns the compressed-texture flag off even where the driver has the
    // extension.
    m_hasS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") && !EnvFlag("TVK_GFX_NO_S3TC");
    // Either extension name gives the same limit query. With neither present, `m_maxAnisotropy`
    // keeps the value it already had.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);

    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    m_vao = vao;
    // A core profile context refuses to draw without a vertex array object bound, and that
    // includes the present pass, which has no vertex attributes.
    glBindVertexArray(m_vao);
    glGenSamplers(GLsizei(kMaxStages), m_glSamplers);
    // The constant blocks start as zeros, so a register never set reads 0.
    GLuint ubos[3] = {};
    glGenBuffers(3, ubos);
    m_vsUbo = ubos[0], m_psUbo = ubos[1], m_stateUbo = ubos[2];
    // One array of zeros fills all three blocks, so it must be at least as large as the largest of
    // them: `kPixelConstants * 16` and `kDeviceStateBytes` may not grow beyond `kVertexConstants *
    // 16` without enlarging it.
    const std::vector<float> zeros(size_t(kVertexConstants) * 4, 0.0f);
    const uint32_t sizes[3] = {kVertexConstants * 16, kPixelConstants * 16, kDeviceStateBytes};
    for (int i = 0; i < 3; ++i) {
        glBindBuffer(GL_UNIFORM_BUFFER, ubos[i]);
        glBufferData(GL_UNIFORM_BUFFER, sizes[i], zeros.data(), GL_DYNAMIC_DRAW);
    }
    // The loop leaves the last buffer bound, and the cached binding has to agree with GL.
    m_boundUniformBuffer = ubos[2];

    // Present: the back buffer through the gamma ramp onto the front image.
    m_presentProgram = internal::LinkProgram((std::string("#version 330 core\n") + kPresentVertex).c_str(),
                                             (std::string("#version 330 core\n") + kPresentPixel).c_str());
    if (!m_presentProgram) return false;
    glUseProgram(m_presentProgram);
    // Image on unit 0 and ramp on unit 1, the units CopyToFront binds them to. Sampler uniforms
    // stay with the program, so setting them once is enough.
    glUniform1i(glGetUniformLocation(m_presentProgram, "u_image"), 0);
    glUniform1i(glGetUniformLocation(m_presentProgram, "u_ramp"), 1);
    glUseProgram(0);
    GLuint ramp = 0;
    glGenTextures(1, &ramp);
    m_gammaTexture = ramp;
    glBindTexture(GL_TEXTURE_2D, ramp);
    // Storage only, one texel per 8-bit level with 16 bits per channel. CopyToFront fills it when
    // `m_gammaDirty` is set.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The texture has only level 0. Without this limit GL would expect a full mip chain before
    // calling it complete for mipmapped filters.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    if (!CreateSwapImages()) return false;
    SetDefaultStates();
    return true;
}

// Tears down in dependency order while the context is current: bindings, swap images, cached
// programs and framebuffers, then the resources still held elsewhere, and the context last. Those
// resources stay allocated for their owners but have their GL objects released and `m_device`
// cleared.
Device::~Device()
{
    if (!m_context) return;
    MakeCurrent();
    // Our own references first, then the objects of the owner that outlive us lose their device.
    for (auto& target : m_renderTargets) Bind(target, static_cast<Surface*>(nullptr));
    Bind(m_depthStencil, static_cast<Surface*>(nullptr));
    for (auto& texture : m_textures) Bind(texture, static_cast<BaseTexture*>(nullptr));
    for (auto& stream : m_streams) Bind(stream.buffer, static_cast<VertexBuffer*>(nullptr));
    Bind(m_indices, static_cast<IndexBuffer*>(nullptr));
    Bind(m_declaration, static_cast<VertexDeclaration*>(nullptr));
    Bind(m_vertexShader, static_cast<VertexShader*>(nullptr));
    Bind(m_pixelShader, static_cast<PixelShader*>(nullptr));
    ReleaseSwapImages();
    for (auto& entry : m_programs) glDeleteProgram(entry.second->program);
    m_programs.clear();
    for (auto& entry : m_framebuffers) glDeleteFramebuffers(1, &entry.second);
    m_framebuffers.clear();
    // The walk goes over a copy, so it does not depend on `m_resources` staying unchanged while
    // the resources let go of their objects.
    const std::vector<Resource*> orphans = m_resources;
    for (Resource* resource : orphans) {
        resource->ReleaseDeviceObjects();
        resource->m_device = nullptr;
    }
    m_resources.clear();
    if (m_presentProgram) glDeleteProgram(m_presentProgram);
    if (m_gammaTexture) glDeleteTextures(1, &m_gammaTexture);
    const GLuint ubos[3] = {m_vsUbo, m_psUbo, m_stateUbo};
    glDeleteBuffers(3, ubos);
    glDeleteSamplers(GLsizei(kMaxStages), m_glSamplers);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    // The context is made non-current before it is deleted.
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

void Device::MakeCurrent()
{
    // Skips the switch if the context is already current, which keeps it cheap for the many
    // methods that call it first.
    if (SDL_GL_GetCurrentContext() != m_context) SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
}

// Builds everything that depends on `m_params`: back buffer, optional depth surface and front
// image. It then binds the first two as the current targets and makes viewport and scissor cover
// them. Initialize and Reset both call it, and Reset must have run ReleaseSwapImages before, since
// the members are simply overwritten here.
bool Device::CreateSwapImages()
{
    uint32_t width = m_params.backBufferWidth, height = m_params.backBufferHeight;
    // Each zero dimension is taken from the window's drawable size, at least 1, and a given one is
    // kept: 0 x 720 in a 1280 x 800 window becomes 1280 x 720. The result is written back to
    // `m_params` because Present and CopyToFront read the size there, the latter as a divisor.
    if (width == 0 || height == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        width = width ? width : uint32_t(std::max(w, 1));
        height = height ? height : uint32_t(std::max(h, 1));
        m_params.backBufferWidth = width;
        m_params.backBufferHeight = height;
    }
    if (m_params.backBufferFormat == Format::Unknown) m_params.backBufferFormat = Format::A8R8G8B8;
    m_backBuffer = CreateColorSurface(Surface::Kind::BackBuffer, width, height,
                                                m_params.backBufferFormat);
    if (!m_backBuffer) return false;
    m_backBuffer->m_internal = true;
    // Takes back the count that track() added for this surface. `m_defaultPoolCount` is meant to
    // cover only what the caller created, as Reset refuses to run while it is above zero;
    // `m_internal` tells untrack() not to subtract a second time.
    --m_defaultPoolCount;
    if (m_params.enableAutoDepthStencil) {
        m_autoDepth = CreateDepthStencilSurface(width, height, m_params.autoDepthStencilFormat);
        if (!m_autoDepth) return false;
        m_autoDepth->m_internal = true;
        --m_defaultPoolCount;
    }

    // The front image: the desktop in a window (the window's client area at its place on it),
    // the back buffer's size in full screen.
    m_frontWidth = m_params.windowed ? std::max(m_desktop.width, width) : width;
    m_frontHeight = m_params.windowed ? std::max(m_desktop.height, height) : height;
    GLuint front = 0;
    glGenTextures(1, &front);
    m_frontTexture = front;
    glBindTexture(GL_TEXTURE_2D, front);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(m_frontWidth), GLsizei(m_frontHeight), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    textureBindingChanged();
    const GLuint frontFbo = internal::SingleTextureFramebuffer(front);
    glClearColor(0, 0, 0, 1);
    // Scissor and colour mask also limit glClear, so both are opened up to make the black fill
    // reach every texel and channel.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frontFbo);
    // The lines above changed GL state directly, so the device's cached view of it no longer
    // holds.
    InvalidateGlState();

    // Every interval except Immediate waits for one vertical blank.
    SDL_GL_SetSwapInterval(m_params.presentationInterval == PresentInterval::Immediate ? 0 : 1);
    // The bindings take references of their own, beside the ones in `m_backBuffer` and
    // `m_autoDepth`. Reset has to drop them before it counts who still holds the back buffer.
    // Without an automatic depth surface this binds null.
    Bind(m_renderTargets[0], m_backBuffer);
    Bind(m_depthStencil, m_autoDepth);
    m_viewport = {0, 0, width, height, 0.0f, 1.0f};
    m_scissor = {0, 0, int32_t(width), int32_t(height)};
    m_viewportDirty = m_framebufferDirty = m_deviceStateDirty = true;
    return true;
}

// Undoes the bookkeeping of CreateSwapImages before letting go. Creation counted +1 and then -1;
// here the count goes up again and `m_internal` is cleared, so that the -1 in untrack() brings it
// back to 0. If someone else still holds the surface, it lives on and counts as an ordinary
// default-pool resource. The member is nulled first, so nothing reached through Release finds a
// dying surface there.
void Device::ReleaseSwapImages()
{
    if (m_backBuffer) {
        Surface* backBuffer = m_backBuffer;
        m_backBuffer = nullptr;
        ++m_defaultPoolCount;
        backBuffer->m_internal = false;
        backBuffer->Release();
    }
    if (m_autoDepth) {
        Surface* depth = m_autoDepth;
        m_autoDepth = nullptr;
        ++m_defaultPoolCount;
        depth->m_internal = false;
        depth->Release();
    }
    if (m_frontTexture) {
        glDeleteTextures(1, &m_frontTexture);
        m_frontTexture = 0;
    }
}

// Registers a resource for the destructor's cleanup and gives it the serial shown as "#n" in the
// log, which rises in order of creation. Default-pool resources are also counted, since they must
// be gone before a Reset.
void Device::track(Resource* resource)
{
    resource->m_serial = m_nextSerial++;
    m_resources.push_back(resource);
    if (resource->m_pool == Pool::Default) ++m_defaultPoolCount;
}

void Device::untrack(Resource* resource)
{
    // An unknown resource is ignored, so the count cannot drop for something that is not in the
    // list. Removal moves the last entry into the gap, which means `m_resources` does not stay in
    // creation order.
    auto it = std::find(m_resources.begin(), m_resources.end(), resource);
    if (it == m_resources.end()) return;
    *it = m_resources.back();
    m_resources.pop_back();
    if (resource->m_pool == Pool::Default && !resource->m_internal) --m_defaultPoolCount;
}

// Deletes every cached framebuffer that uses the surface for colour or depth. The cache is keyed
// by surface address, so a stale entry could otherwise match a later surface allocated at the same
// place.
void Device::forgetSurface(Surface* surface)
{
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        const FramebufferKey& key = it->first;
        const bool uses = key.depth == surface ||
                          std::find(key.colors.begin(), key.colors.end(), surface) != key.colors.end();
        if (uses) {
            // GL falls back to framebuffer 0 when the bound one is deleted. The cached name has to
            // follow, and the dirty flag makes the next use pick a framebuffer again.
            if (m_boundFramebuffer == it->second) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                m_boundFramebuffer = 0;
                m_framebufferDirty = true;
            }
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops every linked program that contains the shader. Keys are pairs of shader ids, and since
// vertex and pixel shaders draw their ids from the one counter `m_nextShaderId`, comparing both
// halves cannot hit a shader of the other kind by accident.
void Device::forgetShader(Shader* shader)
{
    for (auto it = m_programs.begin(); it != m_programs.end();) {
        if (it->first.first == shader->id() || it->first.second == shader->id()) {
            // `m_currentProgram` points at an object the map entry owns, so it must be cleared
            // before the entry is erased.
            if (m_currentProgram == it->second.get()) m_currentProgram = nullptr;
            if (m_glCurrentProgram == it->second->program) {
                glUseProgram(0);
                m_glCurrentProgram = 0;
            }
            m_inputValid = false;
            glDeleteProgram(it->second->program);
            it = m_programs.erase(it);
        } else {
            ++it;
        }
    }
}

// Does nothing unless a log list is attached. A line is cut at 511 characters, as vsnprintf never
// writes past the buffer and ends it with a zero.
void Device::log(const char* format, ...)
{
    if (!m_log) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_log->emplace_back(line);
}

// Puts a counted reference into a binding slot; null empties it. The new object gains its
// reference before the old one loses its own, and the slot is already updated when Release runs,
// so code reached from a final Release does not find the old pointer there. Binding the same
// object again leaves the counts alone.
template <class T>
void Device::Bind(T*& slot, T* value)
{
    if (slot == value) return;
    if (value) value->AddRef();
    T* previous = slot;
    slot = value;
    if (previous) previous->Release();
}

// ---------------------------------------------------------------------------------------------
// Cooperative level, reset, scenes

Result Device::TestCooperativeLevel() const
{
    // The state moves from None to Lost by SimulateDeviceLoss, to Restorable by
    // SimulateDeviceRestorable, and back to None by a successful Reset. A Reset that fails on held
    // resources or on creation also leaves the device Restorable.
    switch (m_lost) {
    case LostState::None: return Result::Ok;
    case LostState::Lost: return Result::DeviceLost;
    case LostState::Restorable: return Result::DeviceNotReset;
    }
    return Result::Ok;
}

void Device::SimulateDeviceLoss()
{
    log("SimulateDeviceLoss");
    m_lost = LostState::Lost;
}

void Device::SimulateDeviceRestorable()
{
    log("SimulateDeviceRestorable");
    // Only a lost device can become restorable; in the other states the call changes nothing.
    if (m_lost == LostState::Lost) m_lost = LostState::Restorable;
}

Result Device::Reset(const PresentParameters& params)
{
    MakeCurrent();
    log("Reset %ux%u windowed=%d", params.backBufferWidth, params.backBufferHeight, params.windowed ? 1 : 0);
    // Checked before any binding is touched, so a refused call in the Lost state leaves the device
    // as it was.
    if (m_lost == LostState::Lost) return Result::DeviceLost;
    // Reset drops the device's own bindings, as the device model does; everything else in the
    // default pool must already be gone.
    for (auto& target : m_renderTargets) Bind(target, static_cast<Surface*>(nullptr));
    Bind(m_depthStencil, static_cast<Surface*>(nullptr));
    for (auto& texture : m_textures) Bind(texture, static_cast<BaseTexture*>(nullptr));
    for (auto& stream : m_streams) Bind(stream.buffer, static_cast<VertexBuffer*>(nullptr));
    Bind(m_indices, static_cast<IndexBuffer*>(nullptr));
    // With the bindings gone, `m_backBuffer` itself accounts for one reference. More than one
    // means a caller still holds the surface, for example from GetBackBuffer.
    const bool backBufferHeld = m_backBuffer && m_backBuffer->m_refs > 1;
    // One default-pool texture still alive makes the count 1 and the reset fails. A working device
    // then turns Restorable, so Present answers DeviceLost until a later Reset succeeds. The
    // bindings dropped above are not restored.
    if (m_defaultPoolCount > 0 || backBufferHeld) {
        if (m_lost == LostState::None) m_lost = LostState::Restorable;
        return Result::InvalidCall;
    }
    // The old images go before `m_params` changes and the new ones are made, because
    // CreateSwapImages overwrites the members that own them.
    ReleaseSwapImages();
    m_params = params;
    if (!CreateSwapImages()) {
        m_lost = LostState::Restorable;
        return Result::Error;
    }
    SetDefaultStates();
    m_lost = LostState::None;
    return Result::Ok;
}

Result Device::BeginScene()
{
    log("BeginScene");
    // Scenes do not nest: a second BeginScene without an EndScene is refused and leaves the open
    // scene as it is.
    if (m_inScene) return Result::InvalidCall;
    m_inScene = true;
    return Result::Ok;
}

Result Device::EndScene()
{
    log("EndScene");
    if (!m_inScene) return Result::InvalidCall;
    m_inScene = false;
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------
// Present and the front image

Result Device::Present(const Rect* source, const Rect* dest, SDL_Window* window)
{
    MakeCurrent();
    log("Present %d %d %d %d -> %d %d %d %d", source ? source->left : -1, source ? source->top : -1,
        source ? source->right : -1, source ? source->bottom : -1, dest ? dest->left : -1, dest ? dest->top : -1,
        dest ? dest->right : -1, dest ? dest->bottom : -1);
    // Present gives the same answer for Lost and Restorable; TestCooperativeLevel is what tells
    // the two apart.
    if (m_lost != LostState::None) return Result::DeviceLost;
    int clientW = 0, clientH = 0;
    SDL_GL_GetDrawableSize(window ? window : m_window, &clientW, &clientH);
    // A missing source means the whole back buffer. A missing destination means the window's
    // client area in windowed mode and the back buffer's size in full screen.
    const Rect src = source ? *source
                            : Rect{0, 0, int32_t(m_params.backBufferWidth), int32_t(m_params.backBufferHeight)};
    const Rect dst = dest ? *dest : Rect{0, 0, m_params.windowed ? clientW : int32_t(m_params.backBufferWidth),
                                         m_params.windowed ? clientH : int32_t(m_params.backBufferHeight)};
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return Result::InvalidCall;
    int winX = 0, winY = 0;
    if (m_params.windowed) SDL_GetWindowPosition(window ? window : m_window, &winX, &winY);
    // Moves the destination from client coordinates to the front image's desktop coordinates. For
    // a window at (100, 50), the rectangle 0, 0, 800, 600 becomes 100, 50, 900, 650. In full
    // screen the offset is zero.
    const Rect onFront{dst.left + winX, dst.top + winY, dst.right + winX, dst.bottom + winY};
    Result result = CopyToFront(src, onFront);
    if (!Succeeded(result)) return result;
    ShowFront();
    SDL_GL_SwapWindow(window ? window : m_window);
    return Result::Ok;
}

// Draws the source rectangle of the back buffer through the gamma ramp into the destination
// rectangle of the front image. It sets GL state directly and relies on SingleTextureFramebuffer
// leaving its framebuffer bound, then calls InvalidateGlState so that later draws set up their own
// state again.
Result Device::CopyToFront(const Rect& source, const Rect& dest)
{
    // The ramp is uploaded only after a change. Texels are interleaved, so level i takes elements
    // i * 3 to i * 3 + 2: level 1 is at 3, 4 and 5.
    if (m_gammaDirty) {
        uint16_t texels[256 * 3];
        for (int i = 0; i < 256; ++i) {
            texels[i * 3 + 0] = m_gamma.red[i];
            texels[i * 3 + 1] = m_gamma.green[i];
            texels[i * 3 + 2] = m_gamma.blue[i];
        }
        glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, texels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        m_gammaDirty = false;
    }
    const GLuint frontFbo = internal::SingleTextureFramebuffer(m_frontTexture);
    // Earlier draws may have left any of these on, and each could clip, discard or alter the
    // rectangle. Clip distance 0 matters because the present vertex shader does not write one.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The front image keeps its top row first, so `dest.top` serves directly as GL's lower edge
    // and no flip is needed here. ShowFront does the flip.
    glViewport(dest.left, dest.top, dest.width(), dest.height());
    glDepthRange(0.0, 1.0);
    glUseProgram(m_presentProgram);
    const float bw = float(m_params.backBufferWidth), bh = float(m_params.backBufferHeight);
    // Pixels become texture coordinates: with an 800-wide back buffer, left 400 is passed as 0.5.
    glUniform4f(glGetUniformLocation(m_presentProgram, "u_source"), float(source.left) / bw, float(source.top) / bh,
                float(source.right) / bw, float(source.bottom) / bh);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_backBuffer->glName());
    // A bound sampler object would override the texture's own filter settings made just below, so
    // unit 0 is freed of it.
    glBindSampler(0, 0);
    // At equal sizes nearest filtering copies texels exactly; linear is used only if the rectangle
    // changes size in either direction.
    const bool scaled = source.width() != dest.width() || source.height() != dest.height();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, scaled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, scaled ? GL_LINEAR : GL_NEAREST);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    glBindSampler(1, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frontFbo);
    InvalidateGlState();
    return Result::Ok;
}

// Copies the part of the front image that lies under the window into the window's back buffer; the
// caller still has to swap. In full screen the window origin stays 0, 0.
void Device::ShowFront()
{
    int clientW = 0, clientH = 0, winX = 0, winY = 0;
    SDL_GL_GetDrawableSize(m_window, &clientW, &clientH);
    if (m_params.windowed) SDL_GetWindowPosition(m_window, &winX, &winY);
    const GLuint frontFbo = internal::SingleTextureFramebuffer(m_frontTexture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frontFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test also applies to blits into the window and would cut the copy.
    glDisable(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    // The front image is stored top row first; the window's framebuffer counts rows from the
    // bottom, so the copy turns it over.
    glBlitFramebuffer(winX, winY, winX + clientW, winY + clientH, 0, clientH, clientW, 0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frontFbo);
    InvalidateGlState();
}

Result Device::GetFrontBufferData(Surface* destination)
{
    MakeCurrent();
    log("GetFrontBufferData");
    // The destination must have memory of its own and match the front image exactly. In windowed
    // mode that is at least the desktop's size, not the back buffer's. Arguments are checked
    // before the lost state, so a bad surface answers InvalidCall even on a lost device.
    if (!destination || destination->kind() != Surface::Kind::OffscreenPlain || destination->m_memory.empty() ||
        destination->format() != Format::A8R8G8B8 || destination->width() != m_frontWidth ||
        destination->height() != m_frontHeight)
        return Result::InvalidCall;
    if (m_lost != LostState::None) return Result::DeviceLost;
    const GLuint frontFbo = internal::SingleTextureFramebuffer(m_frontTexture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frontFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This format and type pair packs each pixel as the 32-bit value 0xAARRGGBB, so opaque red
    // reads as 0xFFFF0000, matching A8R8G8B8. Rows arrive top first because the front image is
    // stored that way.
    glReadPixels(0, 0, GLsizei(m_frontWidth), GLsizei(m_frontHeight), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 destination->m_memory.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frontFbo);
    InvalidateGlState();
    return Result::Ok;
}

// Only stores the ramp. It shows from the next Present on, when CopyToFront uploads it; what is
// already on the front image keeps its old colours.
void Device::SetGammaRamp(const GammaRamp& ramp)
{
    log("SetGammaRamp");
    m_gamma = ramp;
    m_gammaDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Copies between surfaces

Result Device::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    MakeCurrent();
    log("GetRenderTargetData");
    // This is a plain read-back without conversion or scaling, so format and size must agree.
    // Renderbuffers, depth and compressed formats are refused.
    if (!renderTarget || !destination || destination->m_memory.empty() || renderTarget->isRenderbuffer() ||
        renderTarget->format() != destination->format() || renderTarget->width() != destination->width() ||
        renderTarget->height() != destination->height() || IsCompressedFormat(renderTarget->format()) ||
        IsDepthFormat(renderTarget->format()))
        return Result::InvalidCall;
    if (m_lost != LostState::None) return Result::DeviceLost;
    Surface* colors[1] = {renderTarget};
    const GLuint fbo = FramebufferFor(colors, 1, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const GlFormat gl = glFormat(renderTarget->format());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(renderTarget->width()), GLsizei(renderTarget->height()), gl.format, gl.type,
                 destination->m_memory.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The read binding was moved above, so the next draw has to bind its own framebuffer again.
    m_framebufferDirty = true;
    return Result::Ok;
}

Result Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                           StretchFilter filter)
{
    MakeCurrent();
    log("StretchRect #%u -> #%u", source ? source->serial() : 0, dest ? dest->serial() : 0);
    if (!source || !dest || source->isRenderbuffer() || dest->isRenderbuffer() || !source->glName() || !dest->glName())
        return Result::InvalidCall;
    // On a lost device the copy is skipped but still answers Ok, unlike the read-backs above,
    // which answer DeviceLost.
    if (m_lost != LostState::None) return Result::Ok;
    const Rect s = sourceRect ? *sourceRect : Rect{0, 0, int32_t(source->width()), int32_t(source->height())};
    const Rect d = destRect ? *destRect : Rect{0, 0, int32_t(dest->width()), int32_t(dest->height())};
    // Both rectangles must lie inside their surfaces and have a positive size. A mirrored
    // rectangle, with right below left, is therefore refused rather than flipped.
    if (s.left < 0 || s.top < 0 || s.right > int32_t(source->width()) || s.bottom > int32_t(source->height()) ||
        d.left < 0 || d.top < 0 || d.right > int32_t(dest->width()) || d.bottom > int32_t(dest->height()) ||
        s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0)
        return Result::InvalidCall;
    Surface* from[1] = {source};
    Surface* to[1] = {dest};
    const GLuint readFbo = FramebufferFor(from, 1, nullptr);
    const GLuint drawFbo = FramebufferFor(to, 1, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      filter == StretchFilter::Linear ? GL_LINEAR : GL_NEAREST);
    // Both framebuffer bindings and the scissor test were changed behind the cached state, so each
    // is marked for renewal before the next draw.
    m_framebufferDirty = true;
    m_renderStatesDirty = true;
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------
// Resource creation

template <class Make>
auto Device::Created(Make make) -> decltype(make())
{
    MakeCurrent();
    // Creations can be limited to simulate failure. With a limit of 2, two calls run and the third
    // returns null and raises `m_refusedCreations`. A call uses up its share even if `make` then
    // fails, while `kNoCreationLimit` is never counted down.
    if (m_creationsAllowed == 0) {
        ++m_refusedCreations;
        return nullptr;
    }
    if (m_creationsAllowed != kNoCreationLimit) --m_creationsAllowed;
    // A size the memory cannot hold (a huge buffer, the memory copy of a huge texture) answers
    // null, as the device model's creations do; every creation cleans up after itself.
    try {
        // A null returned by `make` itself passes through without being counted as refused; only
        // the limit and a failed allocation count.
        return make();
    } catch (const std::bad_alloc&) {
        ++m_refusedCreations;
        return nullptr;
    }
}

Texture* Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool)
{
    // The arguments go to the shared texture template, and a failed creation is still logged, with
    // serial 0.
    Texture* texture = Created([&] {
        return CreateTextureObject<Texture>(ResourceType::Texture, width, height, levels, usage, format, pool);
    });
    log("CreateTexture %ux%u %u %s -> #%u", width, height, levels, FormatName(format), texture ? texture->serial() : 0);
    return texture;
}

CubeTexture* Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool)
{
    CubeTexture* texture = Created([&] {
        return CreateTextureObject<CubeTexture>(ResourceType::CubeTexture, edge, edge, levels, usage, format, pool);
    });
    log("CreateCubeTexture %u %u %s -> #%u", edge, levels, FormatName(format), texture ? texture->serial() : 0);
    return texture;
}

Surface* Device::CreateRenderTarget(uint32_t width, uint32_t height, Format format, bool)
{
    // Rejected before Created, so such a request neither uses up a limited creation nor appears in
    // the log. The unnamed last parameter has no effect.
    if (IsDepthFormat(format) || IsCompressedFormat(format)) return nullptr;
    Surface* surface = Created([&] { return CreateColorSurface(Surface::Kind::RenderTarget, width, height, format); });
    log("CreateRenderTarget %ux%u %s -> #%u", width, height, FormatName(format), surface ? surface->serial() : 0);
    return surface;
}

Surface* Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format)
{
    if (!IsDepthFormat(format) || width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;
    Surface* surface = Created([&]() -> Surface* {
        Surface* made = new Surface(this, Surface::Kind::DepthStencil, format, width, height, Pool::Default);
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        // The name is stored in the surface before its storage is requested, so on failure it
        // belongs to the object that Release disposes of.
        made->m_gl = rb;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GLenum(glFormat(format).internalFormat), GLsizei(width),
                              GLsizei(height));
        if (glGetError() != GL_NO_ERROR) {
            made->Release();
            return nullptr;
        }
        return made;
    });
    if (surface) log("CreateDepthStencilSurface %ux%u %s -> #%u", width, height, FormatName(format), surface->serial());
    return surface;
}

Surface* Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool)
{
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || format == Format::Unknown) return nullptr;
    // Default-pool surfaces are made as RenderTarget kind, which SetRenderTarget accepts; surfaces
    // of the other pools are OffscreenPlain, which it refuses.
    if (pool == Pool::Default)
        return Created([&] { return CreateColorSurface(Surface::Kind::RenderTarget, width, height, format); });
    Surface* surface =
        Created([&] { return new Surface(this, Surface::Kind::OffscreenPlain, format, width, height, pool); });
    if (surface)
        log("CreateOffscreenPlainSurface %ux%u %s -> #%u", width, height, FormatName(format), surface->serial());
    return surface;
}

namespace {

// Errors left by earlier calls, so that the next check sees only what follows (a context that
// keeps answering an error is not waited on).
void ClearGlErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

// GL's own failure to find a buffer's memory shows as an error of that creation.
template <class B>
B* KeptUnlessOutOfMemory(B* buffer)
{
    // Errors other than out of memory do not reject the buffer. The result is meaningful only if
    // ClearGlErrors ran just before the buffer was constructed, as both callers do; otherwise an
    // old error could be taken for this one.
    if (glGetError() != GL_OUT_OF_MEMORY) return buffer;
    buffer->Release();
    return nullptr;
}

}  // namespace

VertexBuffer* Device::CreateVertexBuffer(uint32_t size, uint32_t usage, Pool pool)
{
    if (size == 0) return nullptr;
    VertexBuffer* buffer = Created([&] {
        ClearGlErrors();
        return KeptUnlessOutOfMemory(new VertexBuffer(this, size, usage, pool));
    });
    log("CreateVertexBuffer %u 0x%x %u -> #%u", size, usage, uint32_t(pool), buffer ? buffer->serial() : 0);
    return buffer;
}

IndexBuffer* Device::CreateIndexBuffer(uint32_t size, uint32_t usage, Format format, Pool pool)
{
    if (size == 0 || (format != Format::Index16 && format != Format::Index32)) return nullptr;
    IndexBuffer* buffer = Created([&] {
        ClearGlErrors();
        return KeptUnlessOutOfMemory(new IndexBuffer(this, size, usage, format, pool));
    });
    log("CreateIndexBuffer %u 0x%x %s %u -> #%u", size, usage, FormatName(format), uint32_t(pool),
        buffer ? buffer->serial() : 0);
    return buffer;
}

VertexDeclaration* Device::CreateVertexDeclaration(const VertexElement* elements)
{
    if (!elements) return nullptr;
    std::vector<VertexElement> list;
    // The list ends at an element whose stream is 0xFF, which is not stored. The cap stops an
    // array that lacks this end mark: 64 elements are accepted and the 65th makes the call fail.
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (e->stream >= kMaxStreams || e->usage >= DeclUsage::Count || e->type == DeclType::Unused) return nullptr;
        list.push_back(*e);
        if (list.size() > 64) return nullptr;
    }
    // `list` is moved from here, so the log below takes its count from the declaration.
    VertexDeclaration* declaration = Created([&] { return new VertexDeclaration(this, std::move(list)); });
    if (declaration) log("CreateVertexDeclaration %zu -> #%u", declaration->elements().size(), declaration->serial());
    return declaration;
}

VertexShader* Device::CreateVertexShader(const void* program, uint32_t size)
{
    VertexShader* result = Created([&]() -> VertexShader* {
        // CompileProgram gives 0 on failure, which becomes a null result. An id is drawn from the
        // counter only for a shader that compiled.
        const GLuint shader = internal::CompileProgram(*this, false, program, size);
        return shader ? new VertexShader(this, false, shader, m_nextShaderId++) : nullptr;
    });
    if (result) log("CreateVertexShader %u -> #%u", size, result->serial());
    return result;
}

PixelShader* Device::CreatePixelShader(const void* program, uint32_t size)
{
    PixelShader* result = Created([&]() -> PixelShader* {
        const GLuint shader = internal::CompileProgram(*this, true, program, size);
        return shader ? new PixelShader(this, true, shader, m_nextShaderId++) : nullptr;
    });
    if (result) log("CreatePixelShader %u -> #%u", size, result->serial());
    return result;
}

Query* Device::CreateQuery(QueryType type)
{
    if (type != QueryType::Occlusion) return nullptr;
    Query* query = Created([&] { return new Query(this); });
    if (query) log("CreateQuery -> #%u", query->serial());
    return query;
}

Surface* Device::GetBackBuffer(uint32_t swapChain, uint32_t index)
{
    // There is one swap chain with one back buffer, so only 0, 0 is valid. The caller receives a
    // reference and must release it, since a held back buffer makes Reset fail.
    if (swapChain != 0 || index != 0 || !m_backBuffer) return nullptr;
    m_backBuffer->AddRef();
    return m_backBuffer;
}

// ---------------------------------------------------------------------------------------------
// State setters

Result Device::SetRenderTarget(uint32_t index, Surface* surface)
{
    // Logged before the checks, so refused calls appear in the log too.
    log("SetRenderTarget %u #%u", index, surface ? surface->serial() : 0);
    // Target 0 can never be emptied, because viewport and scissor are taken from it; the other
    // targets accept null.
    if (index >= kMaxRenderTargets || (index == 0 && !surface)) return Result::InvalidCall;
    if (surface && (surface->isRenderbuffer() || IsDepthFormat(surface->format()) || surface->m_kind == Surface::Kind::OffscreenPlain))
        return Result::InvalidCall;
    Bind(m_renderTargets[index], surface);
    m_framebufferDirty = true;
    if (index == 0) {
        // Binding target 0 makes the viewport and scissor rectangle cover it.
        m_viewport = {0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
        m_scissor = {0, 0, int32_t(surface->width()), int32_t(surface->height())};
        m_viewportDirty = m_deviceStateDirty = true;
        m_renderStatesDirty = true;
    }
    return Result::Ok;
}

Result Device::SetDepthStencilSurface(Surface* surface)
{
    log("SetDepthStencilSurface #%u", surface ? surface->serial() : 0);
    // Null is allowed and means drawing without a depth surface.
    if (surface && !IsDepthFormat(surface->format())) return Result::InvalidCall;
    Bind(m_depthStencil, surface);
    m_framebufferDirty = true;
    return Result::Ok;
}

Result Device::SetViewport(const Viewport& viewport)
{
    log("SetViewport %u %u %u %u %g %g", viewport.x, viewport.y, viewport.width, viewport.height, double(viewport.minZ),
        double(viewport.maxZ));
    if (viewport.width == 0 || viewport.height == 0) return Result::InvalidCall;
    m_viewport = viewport;
    m_viewportDirty = m_deviceStateDirty = true;
    return Result::Ok;
}

Result Device::SetScissorRect(const Rect& rect)
{
    log("SetScissorRect %d %d %d %d", rect.left, rect.top, rect.right, rect.bottom);
    m_scissor = rect;
    // The scissor rectangle is renewed together with the render states, so it shares their dirty
    // flag.
    m_renderStatesDirty = true;
    return Result::Ok;
}

Result Device::SetRenderState(RS state, uint32_t value)
{
    if (uint32_t(state) >= uint32_t(RS::Count)) return Result::InvalidCall;
    log("SetRenderState %s %u", RenderStateName(state), value);
    uint32_t& slot = m_renderStates[size_t(state)];
    // An unchanged value causes no renewal, though the call has already been logged.
    if (slot == value) return Result::Ok;
    slot = value;
    m_renderStatesDirty = true;
    // Alpha test and clip plane settings also belong to the device state that SetViewport and
    // SetClipPlane mark, so these four states set both flags.
    if (state == RS::AlphaTestEnable || state == RS::AlphaFunc || state == RS::AlphaRef || state == RS::ClipPlaneEnable)
        m_deviceStateDirty = true;
    return Result::Ok;
}

Result Device::SetSamplerState(uint32_t stage, SS state, uint32_t value)
{
    if (stage >= kMaxStages || uint32_t(state) >= uint32_t(SS::Count)) return Result::InvalidCall;
    log("SetSamplerState %u %s %u", stage, SamplerStateName(state), value);
    uint32_t& slot = m_samplerStates[stage][size_t(state)];
    if (slot == value) return Result::Ok;
    slot = value;
    // One bit per stage: a change on stage 3 sets bit 0x8 and leaves the other stages' samplers
    // alone.
    m_samplersDirty |= 1u << stage;
    return Result::Ok;
}

uint32_t Device::GetSamplerState(uint32_t stage, SS state) const
{
    if (stage >= kMaxStages || uint32_t(state) >= uint32_t(SS::Count)) return 0;
    return m_samplerStates[stage][size_t(state)];
}

Result Device::SetTexture(uint32_t stage, BaseTexture* texture)
{
    log("SetTexture %u #%u", stage, texture ? texture->serial() : 0);
    if (stage >= kMaxStages) return Result::InvalidCall;
    if (m_textures[stage] == texture) return Result::Ok;
    // The sampler's depth comparison follows the texture's format: it changes only between
    // hardware shadow maps and other textures.
    const bool compared = texture && texture->GetFormat() == Format::D24S8;
    // Read before Bind, which may release the old texture for good. Going from a colour texture to
    // a D24S8 one marks the sampler as well as the texture; going between two colour textures
    // marks only the texture.
    const bool wasCompared = m_textures[stage] && m_textures[stage]->GetFormat() == Format::D24S8;
    if (compared != wasCompared) m_samplersDirty |= 1u << stage;
    Bind(m_textures[stage], texture);
    m_texturesDirty |= 1u << stage;
    return Result::Ok;
}

Result Device::SetClipPlane(uint32_t index, const float plane[4])
{
    // A single clip plane is supported, so any index but 0 is refused.
    if (index != 0 || !plane) return Result::InvalidCall;
    log("SetClipPlane 0 %g %g %g %g", double(plane[0]), double(plane[1]), double(plane[2]), double(plane[3]));
    std::memcpy(m_clipPlane, plane, sizeof(m_clipPlane));
    m_deviceStateDirty = true;
    return Result::Ok;
}

Result Device::SetVertexDeclaration(VertexDeclaration* declaration)
{
    log("SetVertexDeclaration #%u", declaration ? declaration->serial() : 0);
    Bind(m_declaration, declaration);
    return Result::Ok;
}

Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    log("SetStreamSource %u #%u %u %u", stream, buffer ? buffer->serial() : 0, offset, stride);
    if (stream >= kMaxStreams) return Result::InvalidCall;
    // A null buffer empties the stream, but offset and stride are stored all the same.
    Bind(m_streams[stream].buffer, buffer);
    m_streams[stream].offset = offset;
    m_streams[stream].stride = stride;
    return Result::Ok;
}

Result Device::SetIndices(IndexBuffer* buffer)
{
    log("SetIndices #%u", buffer ? buffer->serial() : 0);
    Bind(m_indices, buffer);
    return Result::Ok;
}

Result Device::SetVertexShader(VertexShader* shader)
{
    log("SetVertexShader #%u", shader ? shader->serial() : 0);
    Bind(m_vertexShader, shader);
    return Result::Ok;
}

Result Device::SetPixelShader(PixelShader* shader)
{
    log("SetPixelShader #%u", shader ? shader->serial() : 0);
    Bind(m_pixelShader, shader);
    return Result::Ok;
}

Result Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    log("SetVertexShaderConstantF %u %u", start, count);
    // The sum is taken in 64 bits so that it cannot wrap: start 0xFFFFFFFF with count 1 gives
    // 0x100000000 and is refused, where 32 bits would give 0.
    if (!data || uint64_t(start) + count > kVertexConstants) return Result::InvalidCall;
    // A register is 4 floats or 16 bytes, so start 10 with count 2 writes 32 bytes from float 40.
    // Only this copy and the dirty range change here; no GL call is made.
    std::memcpy(&m_vsConstants[size_t(start) * 4], data, size_t(count) * 16);
    m_vsDirty.Add(start, count);
    return Result::Ok;
}

Result Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    log("SetPixelShaderConstantF %u %u", start, count);
    // The same 64-bit range check as for vertex constants, against the pixel shader's own register
    // count.
    if (!data || uint64_t(start) + count > kPixelConstants) return Result::InvalidCall;
    std::memcpy(&m_psConstants[size_t(start) * 4], data, size_t(count) * 16);
    m_psDirty.Add(start, count);
    return Result::Ok;
}

}  // namespace tvk::gfx
