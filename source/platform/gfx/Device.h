// Device.h: the graphics device (`tvk::gfx::Device`), with the semantics the renderer was
// written for, drawing through OpenGL 3.3 core on the window's GL context.
//
// Conventions kept from that device model, so the renderer's numbers mean what they say:
// - Images are stored top row first; viewports, scissor rectangles, lock rectangles and read-backs
//   count rows from the top. Only presenting to the window turns the picture the right way up.
// - Pixel centres lie on integer coordinates: the half-pixel offset is folded into the transform
//   of every vertex program, so a quad from -0.5 to W - 0.5 covers exactly W pixels and each texel
//   of a screen-sized texture lands on one pixel. Clip-space z runs from 0 to w. Counter-clockwise
//   culling culls the triangles that appear counter-clockwise on screen (y down).
// - Shaders are separate vertex and pixel objects bound independently; the device links pairs on
//   demand and caches them. Constants keep the register model: 256 vertex and 224 pixel float4
//   registers that persist across shader changes, and samplers 0..15 as stages. Alpha test and
//   the user clip plane are applied by the device around every program.
// - Render, sampler and clip state is set by value and applied at draw time.
// - The back buffer is an image of its own; `Present` copies a rectangle of it (scaled to the
//   destination) onto the front image through the gamma ramp and then shows the window's part of
//   the front image in the window. In a window the front image is the desktop's size and the
//   window's client area sits at its desktop position, as the renderer's screenshots expect;
//   `GetFrontBufferData` reads it back.
// - A lost device: `SimulateDeviceLoss` makes the device lost (drawing, clearing and presenting do
//   nothing; `TestCooperativeLevel` answers DeviceLost) and `SimulateDeviceRestorable` lets it be
//   reset (DeviceNotReset). `Reset` fails while any default-pool object is alive.
//
// GLSL programs (the blobs of the renderer's shader files) are our own: a program's first line is
// "//tvk:vs" or "//tvk:ps", then GLSL 3.30 that defines `void vsMain()` (calling
// `tvkSetPosition(clip position)`) or `void psMain()` (writing `oC0` .. `oC2`, and `gl_FragDepth`
// if it wishes). The device supplies: the constant registers `vc[256]` / `pc[224]`, vertex inputs
// named "in_" + usage + index (`in vec4 in_POSITION0;`, matched against the vertex declaration;
// an input the declaration lacks reads (0, 0, 0, 1)), varyings matched by name, samplers named
// s0..s15 bound to their stages (declared by the program with the sampler type it needs).
//
// Recording: `SetCallLog` makes the device append one text line per call (name and arguments)
// to a list, for tests that check the order of calls without looking at pixels.
//
// The device belongs to the thread that created it, whose GL context it makes current.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/Resources.h"

struct SDL_Window;

namespace tvk::gfx {

class Adapter;

// Constant registers [low, high) written since they last went to the GL; empty when low == high.
struct RegisterRange {
    uint32_t low = 0, high = 0;
    bool Empty() const { return low >= high; }
    void Add(uint32_t first, uint32_t count)
    {
        if (count == 0) return;
        low = Empty() ? first : std::min(low, first);
        high = std::max(high, first + count);
    }
    void Clear() { low = high = 0; }
};

class Device {
public:
    static constexpr uint32_t kMaxStages = 16;
    static constexpr uint32_t kMaxStreams = 8;
    static constexpr uint32_t kMaxRenderTargets = 4;
    static constexpr uint32_t kVertexConstants = 256;
    static constexpr uint32_t kPixelConstants = 224;

    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- Device
    Result TestCooperativeLevel() const;
    Result Reset(const PresentParameters& params);
    const PresentParameters& GetPresentParameters() const { return m_params; }
    void MakeCurrent();
    Result BeginScene();
    Result EndScene();
    // Null rectangles: the whole back buffer / the whole window. A null window: the device's.
    Result Present(const Rect* source, const Rect* dest, SDL_Window* window);
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    void SetGammaRamp(const GammaRamp& ramp);
    void GetGammaRamp(GammaRamp& out) const { out = m_gamma; }
    // Copies the front image into a system-memory A8R8G8B8 surface of its size (the desktop's in
    // a window, the back buffer's in full screen).
    Result GetFrontBufferData(Surface* destination);
    uint32_t GetFrontWidth() const { return m_frontWidth; }
    uint32_t GetFrontHeight() const { return m_frontHeight; }
    // Copies a render target's pixels into a system-memory surface of the same size and format.
    Result GetRenderTargetData(Surface* renderTarget, Surface* destination);
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                       StretchFilter filter);
    SDL_Window* GetWindow() const { return m_window; }

    // ---- Lost-device simulation (tests)
    void SimulateDeviceLoss();
    void SimulateDeviceRestorable();

    // ---- Out-of-memory simulation (tests): after `allowed` more creation calls every creation
    // call answers null, as a device whose memory ran out would, until the simulation is called
    // again with kNoCreationLimit.
    static constexpr uint32_t kNoCreationLimit = 0xFFFFFFFFu;
    void SimulateOutOfMemory(uint32_t allowed) { m_creationsAllowed = allowed; }
    // The creation calls refused so far, for want of memory (real or simulated).
    uint32_t GetRefusedCreations() const { return m_refusedCreations; }

    // ---- Creation (null on failure, also when memory runs out: no exception leaves the device)
    Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool);
    CubeTexture* CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool);
    Surface* CreateRenderTarget(uint32_t width, uint32_t height, Format format, bool lockable);
    Surface* CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format);
    Surface* CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool);
    VertexBuffer* CreateVertexBuffer(uint32_t size, uint32_t usage, Pool pool);
    IndexBuffer* CreateIndexBuffer(uint32_t size, uint32_t usage, Format format, Pool pool);
    // `elements` ends with kDeclEnd.
    VertexDeclaration* CreateVertexDeclaration(const VertexElement* elements);
    VertexShader* CreateVertexShader(const void* program, uint32_t size);
    PixelShader* CreatePixelShader(const void* program, uint32_t size);
    Query* CreateQuery(QueryType type);
    // The back buffer's surface, with a reference for the caller.
    Surface* GetBackBuffer(uint32_t swapChain, uint32_t index);

    // ---- State
    Result SetRenderTarget(uint32_t index, Surface* surface);
    Surface* GetRenderTarget(uint32_t index) const { return index < kMaxRenderTargets ? m_renderTargets[index] : nullptr; }
    Result SetDepthStencilSurface(Surface* surface);
    Surface* GetDepthStencilSurface() const { return m_depthStencil; }
    Result SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return m_viewport; }
    Result SetScissorRect(const Rect& rect);
    Result SetRenderState(RS state, uint32_t value);
    uint32_t GetRenderState(RS state) const { return m_renderStates[size_t(state)]; }
    Result SetSamplerState(uint32_t stage, SS state, uint32_t value);
    uint32_t GetSamplerState(uint32_t stage, SS state) const;
    Result SetTexture(uint32_t stage, BaseTexture* texture);
    BaseTexture* GetTexture(uint32_t stage) const { return stage < kMaxStages ? m_textures[stage] : nullptr; }
    Result SetClipPlane(uint32_t index, const float plane[4]);
    Result SetVertexDeclaration(VertexDeclaration* declaration);
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    Result SetIndices(IndexBuffer* buffer);
    Result SetVertexShader(VertexShader* shader);
    Result SetPixelShader(PixelShader* shader);
    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    const float* GetVertexShaderConstants() const { return m_vsConstants.data(); }
    const float* GetPixelShaderConstants() const { return m_psConstants.data(); }

    // ---- Drawing
    // A draw that would read past a bound buffer answers InvalidCall and draws nothing: the
    // vertices read (and, for indexed draws, the range baseVertex + minIndex .. + vertexCount - 1,
    // which must hold every index drawn) must lie inside each stream the program reads.
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount);

    // ---- Recording and statistics
    void SetCallLog(std::vector<std::string>* log) { m_log = log; }
    bool IsRecording() const { return m_log != nullptr; }
    struct Stats {
        uint64_t draws = 0, programLinks = 0, inputLayouts = 0;
    };
    const Stats& GetStats() const { return m_stats; }
    // Default-pool objects alive (those that must go before a reset).
    uint32_t GetDefaultPoolCount() const { return m_defaultPoolCount; }
    uint32_t GetLiveResourceCount() const { return uint32_t(m_resources.size()); }

    // ---- Internals shared with the resources
    struct GlFormat {
        int32_t internalFormat = 0;
        uint32_t format = 0, type = 0;
        bool compressed = false;
        int32_t swizzle[4] = {0, 0, 0, 0};
    };
    GlFormat glFormat(Format format) const;
    bool hasS3tc() const { return m_hasS3tc; }
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void track(Resource* resource);
    void untrack(Resource* resource);
    void forgetSurface(Surface* surface);
    void forgetShader(Shader* shader);
    // Something bound a texture behind the stages' backs: bind them again before the next draw.
    void textureBindingChanged() { m_texturesDirty = 0xFFFF; }
    bool isLost() const { return m_lost != LostState::None; }
    // Why the last shader compilation or program link failed.
    const std::string& GetLastError() const { return m_lastError; }
    void setLastError(std::string text) { m_lastError = std::move(text); }
    float maxAnisotropy() const { return m_maxAnisotropy; }

private:
    friend class Adapter;
    Device(Adapter& adapter, SDL_Window* window, const PresentParameters& params);
    bool Initialize();
    void SetDefaultStates();
    Surface* CreateColorSurface(Surface::Kind kind, uint32_t width, uint32_t height, Format format);
    template <class T>
    T* CreateTextureObject(ResourceType type, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                           Format format, Pool pool);
    // The GL side of a texture object just made: its levels on the device.
    template <class T>
    T* UploadTextureObject(T* texture, const GlFormat& gl);
    bool CreateSwapImages();
    void ReleaseSwapImages();
    // Runs one creation call: null when the simulation refuses it or memory runs out.
    template <class Make>
    auto Created(Make make) -> decltype(make());

    enum class LostState { None, Lost, Restorable };

    // Applies the state the next draw needs; false when it cannot draw.
    bool PrepareDraw();
    // Whether every stream element the current program reads lies inside its buffer for the
    // vertices first .. first + count - 1.
    bool VerticesInBuffers(int64_t first, uint64_t count);
    // Whether the `count` indices from `start` of the bound index buffer all lie in
    // [minIndex, minIndex + vertexCount) (checked where the buffer keeps a copy of its contents).
    bool IndicesInRange(uint32_t start, uint32_t count, uint32_t minIndex, uint32_t vertexCount) const;
    void ApplyFramebuffer();
    void ApplyRenderStates();
    void ApplySamplers();
    void ApplyConstants();
    // Writes registers [range.low, range.high) of a constant block into its uniform buffer.
    void UploadConstantRange(uint32_t buffer, const float* registers, const struct RegisterRange& range);
    void ApplyVertexInput(const struct LinkedProgram& program);
    const struct LinkedProgram* CurrentProgram();
    uint32_t FramebufferFor(Surface* const* colors, uint32_t colorCount, Surface* depth);
    void AttachSurface(uint32_t attachment, Surface* surface);
    void InvalidateGlState();
    Result CopyToFront(const Rect& source, const Rect& dest);
    void ShowFront();
    // Writes the block of the preludes' `tvkDeviceState` (pixel offset, clip plane, alpha test).
    void UpdateDeviceState();
    static constexpr uint32_t kDeviceStateBytes = 48;
    template <class T>
    void Bind(T*& slot, T* value);

    DisplayMode m_desktop;
    SDL_Window* m_window;
    void* m_context = nullptr;
    PresentParameters m_params;
    LostState m_lost = LostState::None;
    bool m_inScene = false;
    bool m_hasS3tc = false;
    float m_maxAnisotropy = 1.0f;
    GammaRamp m_gamma;
    bool m_gammaDirty = true;
    std::vector<std::string>* m_log = nullptr;
    Stats m_stats;
    std::string m_lastError;

    uint32_t m_creationsAllowed = kNoCreationLimit;
    uint32_t m_refusedCreations = 0;

    std::vector<Resource*> m_resources;
    uint32_t m_defaultPoolCount = 0;
    uint64_t m_nextShaderId = 1;
    uint32_t m_nextSerial = 1;

    // Swap images: back buffer (a surface of ours), front image (desktop-sized in a window).
    Surface* m_backBuffer = nullptr;
    Surface* m_autoDepth = nullptr;
    uint32_t m_frontTexture = 0, m_frontWidth = 0, m_frontHeight = 0;
    uint32_t m_gammaTexture = 0;
    uint32_t m_presentProgram = 0;

    // Bound objects (each holds a reference).
    std::array<Surface*, kMaxRenderTargets> m_renderTargets{};
    Surface* m_depthStencil = nullptr;
    std::array<BaseTexture*, kMaxStages> m_textures{};
    VertexDeclaration* m_declaration = nullptr;
    struct Stream {
        VertexBuffer* buffer = nullptr;
        uint32_t offset = 0, stride = 0;
    };
    std::array<Stream, kMaxStreams> m_streams{};
    IndexBuffer* m_indices = nullptr;
    VertexShader* m_vertexShader = nullptr;
    PixelShader* m_pixelShader = nullptr;

    // State set by value.
    Viewport m_viewport;
    Rect m_scissor;
    std::array<uint32_t, size_t(RS::Count)> m_renderStates{};
    std::array<std::array<uint32_t, size_t(SS::Count)>, kMaxStages> m_samplerStates{};
    float m_clipPlane[4] = {0, 0, 0, 0};
    std::vector<float> m_vsConstants, m_psConstants;
    // The registers set since the last draw: only they go to the GL before the next one.
    RegisterRange m_vsDirty, m_psDirty;
    bool m_deviceStateDirty = true;

    // What the GL context has now.
    bool m_framebufferDirty = true, m_renderStatesDirty = true, m_viewportDirty = true;
    uint32_t m_samplersDirty = 0xFFFF;
    uint32_t m_texturesDirty = 0xFFFF;
    uint32_t m_vao = 0;
    uint32_t m_glSamplers[kMaxStages] = {};
    uint32_t m_boundFramebuffer = 0;
    // One uniform buffer for each block of the program preludes, holding the whole block; the
    // buffers keep their contents when the context's bindings are lost.
    uint32_t m_vsUbo = 0, m_psUbo = 0, m_stateUbo = 0;
    uint32_t m_boundUniformBuffer = ~0u;
    bool m_uboBindingsDirty = true;
    // What the vertex input was specified from, by serial numbers: an object freed and another
    // made at the same address must not look the same.
    struct InputKey {
        const void* program = nullptr;
        uint32_t declaration = 0;
        std::array<uint32_t, kMaxStreams> buffers{};
        std::array<uint32_t, kMaxStreams> offsets{};
        std::array<uint32_t, kMaxStreams> strides{};
        bool operator==(const InputKey& other) const;
    };
    InputKey m_appliedInput;
    bool m_inputValid = false;
    uint32_t m_enabledAttribs = 0;
    uint32_t m_glCurrentProgram = 0;

    struct FramebufferKey {
        std::array<Surface*, kMaxRenderTargets> colors{};
        Surface* depth = nullptr;
        bool operator<(const FramebufferKey& other) const;
    };
    std::map<FramebufferKey, uint32_t> m_framebuffers;
    std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<struct LinkedProgram>> m_programs;
    const LinkedProgram* m_currentProgram = nullptr;
    std::pair<uint64_t, uint64_t> m_currentProgramKey{0, 0};
};

}  // namespace tvk::gfx
