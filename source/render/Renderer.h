// Renderer.h: the renderer (`Renderer`, the one object `g_renderer`): the graphics device and
// everything drawn with it.
//
// This header holds the renderer's device side: device set-up from the card's capabilities and
// the player's settings, the device-owned resources (render targets, system textures, dynamic
// textures, vertex declarations, dynamic and index buffers, occlusion queries), the frame brackets
// with recovery from a lost device, the shader files, the textures behind `TEXTURE_STRUCT`
// records, the pooled geometry buffers, the render targets and the draw calls; and the
// render-command queue through which other threads hand device work to the render thread.
//
// Threads: only the render thread (recorded by `SetRenderThread`; the game's main thread) calls
// the device. Other threads post commands (texture and buffer loads and destroys); a command
// posted on the render thread runs at once. Everything else here runs on the render thread.
//
// What the renderer needs of subsystems above it (game core, world, meshes, materials, the scene
// passes) goes through the seams of render/RenderSeams.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "files/RingQueue.h"
#include "files/TextureRenderer.h"
#include "files/TextureStruct.h"
#include "foundation/Semaphore.h"
#include "foundation/SimpleList.h"
#include "foundation/SpinMutex.h"
#include "foundation/scClass.h"
#include "platform/gfx/Adapter.h"
#include "platform/gfx/Device.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "render/RenderSeams.h"
#include "render/ShaderFile.h"
#include "render/scene/DefinitionFilter.h"
#include "script/ScriptHandle.h"
#include "foundation/RenderVertices.h"

class BaseLight;
class Camera;
class CharManager;
class Material;
class ShaderGrass;
class GrassCollection;
struct BILLBOARD_GRASS_ITEM;
class ShaderLayer;
class ShaderPhong;
class ShaderTrees;
struct GEOMETRY_RECORD;
class DirectionalLight;
class FileObject;
class Fog;
class PointLight;
class SpotLight;
class Renderer;
struct rmAsyncJob;
namespace tvk {
class RendererDebugDraw;
struct SceneLists;
// Deletes the scene side's lists (defined with them, where their type is complete).
struct SceneListsDeleter {
    void operator()(SceneLists* lists) const;
};
// The frame's particle units and buckets, and the corona pass's state (render/scene).
struct ParticleFrame;
struct ParticleFrameDeleter {
    void operator()(ParticleFrame* frame) const;
};
}
struct ParticleRenderUnit;
// Shadow maps and light-map passes (render/scene).
class PointLight;
class ProjectedLight;
class SpotLight;
namespace tvk {
struct CasterRecord;
struct RenderList;
class ShadowCasterLists;
struct DirectionalSplit;
struct ShadowPassState;
enum class ShadowKind : uint32_t;
enum class LightMapPass;
}  // namespace tvk

// One render command: the handler (the kind of the command) and its arguments. Buffer commands
// use the pool fields; texture commands the record, data and size fields; the handlers write
// their result back into the record.
struct RQ_COMMAND {
    using Handler = void (Renderer::*)(RQ_COMMAND* command);

    Handler handler = nullptr;
    // Buffer commands.
    int32_t poolIndex = -1;  // in: -1 asks for a new pool buffer; out: the entry written
    uint32_t offset = 0;
    uint32_t kind = 0;
    uint32_t capacity = 0;
    const void* source = nullptr;  // texture commands: the owned image copy
    uint32_t length = 0;           // texture commands: the image's size
    void* target = nullptr;        // geometry set, render block, morph target or texture record
    int32_t blockIndex = 0;
    uint8_t firstFlag = 0;   // stored (vertex commands) / faces (index commands)
    uint8_t secondFlag = 0;  // edges (index commands)
    uint8_t thirdFlag = 0;   // stored (index commands)
    // Texture commands (x and y: where an update goes).
    uint32_t width = 0, height = 0, format = 0;
    uint32_t x = 0, y = 0;
    uint8_t result = 0;
};

// The queue of render commands: a pool of 64 records, a stack of free slot indices and a ring of
// queued ones.
struct RenderCommandQueue {
    static constexpr int32_t kSlots = 64;

    Semaphore freeSlots{kSlots, kSlots};
    SpinMutex slotLock{false, 0};
    RQ_COMMAND pool[kSlots];
    int32_t freeStack[kSlots];
    // Slots taken; also the top of the free-slot stack.
    std::atomic<int32_t> inUse{0};
    RingQueue<kSlots> ready;

    RenderCommandQueue()
    {
        for (int32_t i = 0; i < kSlots; ++i) freeStack[i] = i;
    }
};

// One entry of a buffer pool.
struct BufferPoolEntry {
    tvk::gfx::Buffer* buffer = nullptr;
    uint32_t kind = 0;  // 0 = free
    uint32_t capacity = 0;
    uint32_t used = 0;
    int32_t users = 0;
    uint32_t keepAlive = 0;
};

class Renderer : public scClass, public tvk::TextureRenderer, public tvk::ScriptTracked {
public:
    // ---- Shader families and files
    enum ShaderFamily : uint32_t { Simple, Shadow, ZPass, Defer, Shade, Phong, Trees, Grass, LMap, kFamilyCount };
    static_assert(kFamilyCount == tvk::ShaderFileLimits::kTableCount);
    static constexpr const auto& kVertexTableSize = tvk::ShaderFileLimits::kVertexCapacity;
    static constexpr const auto& kPixelTableSize = tvk::ShaderFileLimits::kPixelCapacity;
    // The format's limits: entries of one table and bytes of one program.
    static constexpr uint32_t kMaxTableEntries = 4096;
    static constexpr uint32_t kMaxProgramBytes = 8192;
    // The two files of a shader mode (1..12); null outside.
    static const char* GetVertexShaderFileName(uint32_t mode);
    static const char* GetPixelShaderFileName(uint32_t mode);

    // ---- Sizes and counts
    static constexpr uint32_t kMaxDisplayModes = 256;
    static constexpr uint32_t kSystemTextureCount = 24;
    static constexpr uint32_t kDynamicTextureCount = 64;
    static constexpr uint32_t kDeclarationCount = 64;
    static constexpr uint32_t kQueryCount = 64;
    static constexpr uint32_t kPoolSlots = 256;
    static constexpr uint32_t kSystemFontSlot = 1023;
    static constexpr uint32_t kKeepAliveFrames = 3;
    static constexpr uint32_t kConversionVertices = 16384;
    static constexpr uint32_t kQuadBatchMax = 1024;

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Tests: forgets `g_renderer` without touching the object.
    static void ResetInstance();

    // ---- Scripts: the class "Renderer" and its global "renderer" (render/RendererScript.cpp).
    // The renderer publishes itself in the script manager's state when it is made and takes the
    // global away when it goes.
    static void DeclareScriptClass();
    void PublishScriptGlobal(bool publish);

    // ---- Threads
    void SetRenderThread();
    bool IsRenderThread() const;
    // A thread that must hand device work to the render thread: any other once one is recorded.
    bool IsOffRenderThread() const { return m_renderThread.load() != 0 && !IsRenderThread(); }

    // ---- Device set-up and frame
    bool Init(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh, bool vsync);
    bool Reset(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh, bool vsync);
    bool CreateResources(bool reset);
    void DestroyResources(bool reset);
    bool BeginRendering(SDL_Window* window);
    bool EndRendering(SDL_Window* window);

    // ---- Shader files
    bool CreateVertexShaders(FileObject* file, tvk::gfx::VertexShader** table, uint32_t capacity);
    bool CreatePixelShaders(FileObject* file, tvk::gfx::PixelShader** table, uint32_t capacity);
    bool CreateShaders(bool flag);
    void DestroyShaders(bool flag);
    bool CreateFilters(bool flag);
    bool LoadHSFilter(const char* name);
    tvk::gfx::VertexShader* GetVertexShader(ShaderFamily family, uint32_t index) const;
    tvk::gfx::PixelShader* GetPixelShader(ShaderFamily family, uint32_t index) const;

    // ---- Textures
    TEXTURE_STRUCT* CreateTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t level, const char* name);
    void LockTexture(TEXTURE_STRUCT* record, void** data, uint32_t* size, uint32_t* pitch, bool readOnly);
    void LockTexture(tvk::gfx::BaseTexture* texture, void** data, uint32_t* size, uint32_t* pitch, bool readOnly);
    void UnlockTexture(TEXTURE_STRUCT* record);
    void UnlockTexture(tvk::gfx::BaseTexture* texture);
    // Another thread's update is posted with a copy of its texels and runs on the render thread.
    void UpdateTexture(TEXTURE_STRUCT* record, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       const uint8_t* source, uint32_t bytesPerTexel);
    void UpdateTexture(TEXTURE_STRUCT* record, const uint8_t* source, uint32_t bytesPerTexel);
    uint32_t GetTexturePixel(TEXTURE_STRUCT* record, uint32_t x, uint32_t y);
    void UpdateCompressedTexture(TEXTURE_STRUCT* record, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 const uint8_t* source, uint32_t bytesPerTexel);
    void UpdateCompressedTexture(TEXTURE_STRUCT* record, const uint8_t* source, uint32_t bytesPerTexel);
    uint32_t GetCompressedTexturePixel(TEXTURE_STRUCT* record, uint32_t x, uint32_t y);
    uint8_t* CreateDynamicTexture(uint32_t* slot, uint32_t width, uint32_t height);
    void UpdateDynamicTexture(uint32_t slot, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void DeleteDynamicTexture(uint32_t slot);
    tvk::gfx::Texture* GetDynamicTexture(uint32_t slot) const;
    void DoCreateTexture(RQ_COMMAND* command);
    void DoLoadTexture(RQ_COMMAND* command);
    void DoDestroyTexture(RQ_COMMAND* command);
    void DoDeleteDynamicTexture(RQ_COMMAND* command);
    void DoUpdateTexture(RQ_COMMAND* command);
    // The mip levels a file of `fileLevels` levels is created with.
    static uint32_t LoadedLevelCount(uint32_t fileLevels) { return fileLevels <= 4 ? fileLevels : fileLevels - 2; }

    // TextureRenderer (the texture manager's side of texture loading).
    void ModifyTexturePlatformExtension(baseString& name) override;
    void DoLoadTextureFromFile(rmAsyncJob* job) override;
    void DoFinalizeLoadTextureFromFile(rmAsyncJob* job) override;
    void FinalizeLoadTextureFromMemory(TEXTURE_STRUCT* record, const void* data, uint32_t size,
                                       uint32_t level) override;
    void DestroyTexture(TEXTURE_STRUCT* record, bool immediate) override;
    // Class-1 records lose one reference; the texture goes when none is left.
    void DestroyTempTexture(TEXTURE_STRUCT* record, bool immediate);
    void DestroyTextureLevel(uint32_t level, bool immediate);
    // The texture as a DDS file image in a new block (delete[]); false when it cannot be read.
    bool SaveTexture(TEXTURE_STRUCT* record, uint8_t** data, uint32_t* size);
    static uint32_t TextureGetWidth(const TEXTURE_STRUCT* record) { return record ? record->width : 0; }
    static uint32_t TextureGetHeight(const TEXTURE_STRUCT* record) { return record ? record->height : 0; }
    static const char* TextureGetFileName(const TEXTURE_STRUCT* record) { return record ? record->name.c_str() : ""; }

    // ---- Geometry buffers: posting uploads and releases (any thread)
    // Posts the uploads of a block's vertices, faces and edges (streams shared with a clone source
    // gain a user instead); a stream larger than a pool entry is not uploaded. Always true.
    bool LoadRenderBlockBuffers(GeometrySet* set, int32_t block);
    bool LoadFurVertexBuffers(RENDER_BLOCK* block);
    // The command takes over the target's data (the target forgets it).
    bool LoadMorphTargetBuffers(MORPH_TARGET* target);
    // Overwrites `count` 8-byte elements at a byte offset of a vertex-pool entry (render thread).
    void UpdateFurVertexBuffer(int32_t slot, uint32_t offset, const void* data, uint32_t count);
    void DestroyVertexBuffer(int32_t slot, bool immediate);
    void DestroyIndexBuffer(int32_t slot, bool immediate);
    void DestroyAllBuffers(bool immediate);
    uint32_t GetVertexBuffersSize() const;
    uint32_t GetIndexBuffersSize() const;
    // Pool capacities of new entries.
    static constexpr uint32_t kVertexEntryBytes = 2097152;
    static constexpr uint32_t kIndexEntryBytes = 524288;

    // ---- Geometry buffers: the device side (render thread)
    void DoLoadVertexBuffer(RQ_COMMAND* command);
    void DoLoadFurVertexBuffer(RQ_COMMAND* command);
    void DoLoadMorphTargetBuffer(RQ_COMMAND* command);
    void DoDestroyVertexBuffer(RQ_COMMAND* command);
    void DoLoadIndexBuffer(RQ_COMMAND* command);
    void DoDestroyIndexBuffer(RQ_COMMAND* command);
    bool UnloadRenderBlockBuffers(GeometrySet* set, int32_t block);
    bool UnloadFurVertexBuffers(RENDER_BLOCK* block);
    bool UnloadMorphTargetBuffers(MORPH_TARGET* target);
    bool UpdateRenderBlockBuffers(GeometrySet* set, int32_t block);
    void UpdateRenderBlock(GeometrySet* set, int32_t block);
    void UpdateRenderBlocks();
    uint32_t LockDynamicVertexBuffer(uint32_t count, uint32_t stride, void** data);
    uint32_t LockDynamicIndexBuffer(uint32_t count, uint32_t indexSize, void** data);
    void UnlockDynamicVertexBuffer();
    void UnlockDynamicIndexBuffer();
    const BufferPoolEntry& GetVertexPoolEntry(uint32_t slot) const { return m_vertexPool[slot]; }
    const BufferPoolEntry& GetIndexPoolEntry(uint32_t slot) const { return m_indexPool[slot]; }
    // The pending rebuilds, in their sorted order.
    size_t GetPendingRebuildCount() const { return m_pendingRebuilds.size(); }

    // ---- Render targets
    void BeginRenderToShadowDirectional(uint32_t split);
    void EndRenderToShadowDirectional(uint32_t split);
    void BeginRenderToShadowPointExt(uint32_t, uint32_t);
    void BeginRenderToShadowPoint(uint32_t cube, uint32_t face);
    void BeginRenderToShadowSpotExt(uint32_t);
    void BeginRenderToShadowSpot(uint32_t index);
    void BeginRenderToMirror(uint32_t index);
    void BeginRenderToMirrorAntialiased(uint32_t index);
    void EndRenderToMirrorAntialiased(uint32_t index);
    void BeginRenderToNormal(uint32_t kind);
    void BeginRenderToNormalAntialiased(uint32_t kind);
    void EndRenderToNormalAntialiased(uint32_t kind);
    void BeginRenderToBackBuffer();
    void BeginRenderToBackBufferExt() { BeginRenderToNormal(2); }
    void BeginRenderToBlur(uint32_t index);
    void BeginRenderToGlow(uint32_t index);
    void BeginRenderToLightMapExt(uint32_t);
    void BeginRenderToLightMap(uint32_t index);
    void BeginRenderToIntensity();
    // Default hooks of the exported interface: they do nothing.
    void RenderNormal() {}
    void RenderXRAYWii() {}
    void EndRenderToShadowPoint() {}
    void EndRenderToShadowPointExt() {}
    void EndRenderToShadowSpot() {}
    void EndRenderToShadowSpotExt() {}
    void EndRenderToMirror() {}
    void EndRenderToNormal() {}
    void EndRenderToBlur() {}
    void EndRenderToGlow() {}
    void EndRenderToLightMap() {}
    void EndRenderToLightMapExt() {}
    void EndRenderToBackBuffer() {}
    void EndRenderToBackBufferExt() {}
    void EndRenderToIntensity() {}
    void BeginRenderToMirrorAntialiased() {}
    void BeginRenderToNormalAntialiased() {}
    void EndRenderToMirrorAntialiased() {}
    void EndRenderToNormalAntialiased() {}
    // Viewport mappings of the reduced targets (x, y, width, height, min z, max z).
    static tvk::gfx::Viewport HalfViewport(const tvk::gfx::Viewport& viewport);
    static tvk::gfx::Viewport QuarterViewport(const tvk::gfx::Viewport& viewport);
    static tvk::gfx::Viewport GlowViewport(const tvk::gfx::Viewport& viewport);

    // The target textures the passes sample (null when not created).
    enum class Target {
        ShadowDirectional, ShadowPointExt, ShadowSpotExt, LightMapExt,
    };
    tvk::gfx::Texture* GetTargetTexture(Target target) const;
    tvk::gfx::Texture* GetNormalTexture(uint32_t index) const;
    tvk::gfx::Texture* GetMirrorTexture(uint32_t index) const;
    tvk::gfx::Texture* GetBlurTexture(uint32_t index) const;
    tvk::gfx::Texture* GetGlowTexture(uint32_t index) const;
    tvk::gfx::Texture* GetLightMapTexture(uint32_t index) const;
    tvk::gfx::Texture* GetShadowSpotTexture(uint32_t index) const;
    tvk::gfx::CubeTexture* GetShadowPointTexture(uint32_t index) const;
    bool IsHighTargetSet() const { return m_highSet; }

    // ---- Draw calls
    // The block the render loops are drawing (GEOMETRY_RECORD's object, set and block index).
    void SetCurrentRenderBlock(RenderableObject* object, GeometrySet* set, int32_t blockIndex, RENDER_BLOCK* block);
    void DrawPrimitiveTriangles(uint32_t = 0);
    void DrawPrimitiveTrianglesMorph(uint32_t = 0);
    void DrawPrimitiveTrianglesFur(uint32_t = 0);
    void DrawPrimitiveTrianglesFurMorph(uint32_t = 0);
    void DrawPrimitiveEdges(uint32_t = 0);
    void DrawPrimitiveEdgesMorph(uint32_t = 0);
    void DrawPrimitiveEdgesFur(uint32_t = 0);
    void DrawPrimitiveEdgesFurMorph(uint32_t = 0);
    void DrawPrimitiveTrianglesWii(uint32_t declaration);
    void DrawPrimitiveEdgesWii(uint32_t declaration);
    void DrawPrimitive(uint32_t declaration, tvk::gfx::PrimitiveType type, uint32_t primitiveCount, uint32_t vertexCount,
                       uint32_t stride, const void* vertices);
    void DrawPrimitive(uint32_t declaration, tvk::gfx::PrimitiveType type, uint32_t primitiveCount, uint32_t vertexCount,
                       uint32_t stride, const void* vertices, uint32_t indexCount, uint32_t indexSize,
                       const void* indices);
    void* BeginDrawQuads(uint32_t declaration, uint32_t quadCount, uint32_t stride);
    void EndDrawQuads();
    void* BeginDrawRects(uint32_t declaration, uint32_t rectCount, uint32_t stride);
    void EndDrawRects();
    tvk::gfx::VertexDeclaration* GetVertexDeclaration(uint32_t index) const;
    // The per-object constant block (floats; morph weights from float 40).
    float* GetObjectConstants() { return m_objectConstants; }
    // The morph target bound as morph stream k; a missing one answers the previous target (and
    // weight 0). The weights go into the per-object constant block (floats 40 + k and 44 + k).
    MORPH_TARGET* GetMorphTarget0(MorphTargets* targets, const tvk::MorphStateView& state);
    MORPH_TARGET* GetMorphTarget1(MorphTargets* targets, const tvk::MorphStateView& state, MORPH_TARGET* previous);
    MORPH_TARGET* GetMorphTarget2(MorphTargets* targets, const tvk::MorphStateView& state, MORPH_TARGET* previous);
    MORPH_TARGET* GetMorphTarget3(MorphTargets* targets, const tvk::MorphStateView& state, MORPH_TARGET* previous);

    // ---- Transforms and constants of screen-space drawing
    // The scene's view-projection (stored transposed: one row per output component).
    void SetViewProjMatrix(const MATRIX4& m);
    void SetViewProjMatrixEx(const MATRIX4& m);
    // The pixel-to-clip mapping of a w x h screen.
    void SetViewProjMatrixEx(int32_t width, int32_t height);
    void SetViewProjMatrixExToViewport();
    void SetViewProjMatrixExToViewport(int32_t tile, int32_t scale);
    void SetViewProjMatrixExDepth3D();
    void SetViewProjMatrixExRotation3D();
    const float* GetViewProjMatrixEx() const { return &m_ex.m[0][0]; }
    void SetVSCColor(const COLOR& color);
    void SetVSCColor(const COLOR& first, const COLOR& second);
    void SetPrimTransformType(int32_t type) { m_primTransformType = type; }
    int32_t GetPrimTransformType() const { return m_primTransformType; }
    void SetRotation3DCenter(const VECTOR4& center) { m_rotation3DCenter = center; }
    const VECTOR4& GetRotation3DCenter() const { return m_rotation3DCenter; }
    void SetDepth3DValue(float value) { m_depth3D = value; }
    float GetDepth3DValue() const { return m_depth3D; }
    void SetSystemFont(CharManager* font) { m_systemFont = font; }
    CharManager* GetSystemFont() const { return m_systemFont; }

    // ---- The scene of the frame (the world's render pass sets them; the renderer only keeps them)
    void SetCamera(Camera* camera) { m_camera = camera; }
    Camera* GetCamera() const { return m_camera; }
    void SetDirectionalLight(DirectionalLight* light) { m_directionalLight = light; }
    DirectionalLight* GetDirectionalLight() const { return m_directionalLight; }
    void SetFog(Fog* fog) { m_fog = fog; }
    Fog* GetFog() const { return m_fog; }
    void SetEnvironmentCenter(const VECTOR3& centre) { m_environmentCenter = centre; }
    const VECTOR3& GetEnvironmentCenter() const { return m_environmentCenter; }
    // The camera's view, stored transposed (one row per output component).
    void SetViewMatrix(const MATRIX4& m);
    const MATRIX4& GetViewMatrix() const { return m_view; }

    // ---- Render state, texture binders, shader selection, constants and occlusion queries
    // (render/pc/RendererState.cpp). Every call reaches the device: no render or sampler state is
    // cached, only the shader keys.
    void SetAlphaBlend(uint32_t enable, uint32_t source, uint32_t dest);
    void SetAlphaBlendExt(uint32_t enable, uint32_t source, uint32_t dest, uint32_t sourceAlpha, uint32_t destAlpha);
    void SetAlphaTest(uint32_t enable, uint32_t func, uint32_t ref);
    void SetCullFace(uint32_t enable, uint32_t mode);
    // Counter-clockwise when the render-mirror and camera-mirror flags agree, else clockwise.
    uint32_t GetMirrorCullMode() const;
    void SetDepthTest(uint32_t enable, uint32_t func);
    void SetDepthWrite(uint32_t enable);
    void SetColorWrite(uint32_t, uint32_t mask);
    void SetStencilTest(uint32_t enable, uint32_t func, uint32_t ref, uint32_t mask);
    void SetStencilState(uint32_t, uint32_t fail, uint32_t depthFail, uint32_t pass);
    void SetStencilWrite(uint32_t, uint32_t mask);
    void SetDepthBias(uint32_t, float bias, float slopeBias);
    // With the render-mirror flag set the edges are halved for the half-size mirror target.
    void SetScissorTest(uint32_t enable, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
    void SetClipPlane(uint32_t enable, const float plane[4]);
    void SetTextureAddressClamp(uint32_t stage);
    void SetTextureAddressWrap(uint32_t stage);
    void SetTextureFilterNone(uint32_t stage);
    void SetTextureFilterNearest(uint32_t stage);
    void SetTextureFilterBilinear(uint32_t stage);
    void SetTextureFilterTrilinear(uint32_t stage);
    void SetTextureFilterAnisotropic(uint32_t stage);
    // Stages first..last inclusive.
    void SetTextureAddressClamp(uint32_t first, uint32_t last);
    void SetTextureAddressWrap(uint32_t first, uint32_t last);
    void SetTextureFilterNone(uint32_t first, uint32_t last);
    void SetTextureFilterNearest(uint32_t first, uint32_t last);
    void SetTextureFilterBilinear(uint32_t first, uint32_t last);
    void SetTextureFilterTrilinear(uint32_t first, uint32_t last);
    void SetTextureFilterAnisotropic(uint32_t first, uint32_t last);
    void SetTextureSamplingFetch1(uint32_t stage);
    void SetTextureSamplingFetch4(uint32_t stage);
    void SetTexture(uint32_t stage, tvk::gfx::BaseTexture* texture);
    void SetTexture(uint32_t stage, TEXTURE_STRUCT* record);
    void SetTextureShadowDirectional(uint32_t stage);
    void SetTextureShadowPointExt(uint32_t stage, uint32_t);
    void SetTextureShadowSpotExt(uint32_t stage, uint32_t);
    void SetTextureShadowPoint(uint32_t stage, uint32_t index);
    void SetTextureShadowSpot(uint32_t stage, uint32_t index);
    void SetTextureNormal(uint32_t stage, uint32_t index);
    void SetTextureAntialiased(uint32_t stage, uint32_t index) { SetTextureNormal(stage, index); }
    void SetTextureMirrorNormal(uint32_t stage, uint32_t index);
    void SetTextureMirrorAntialiased(uint32_t stage, uint32_t index) { SetTextureMirrorNormal(stage, index); }
    void SetTextureBackBufferExt(uint32_t stage) { SetTextureNormal(stage, 2); }
    void SetTextureBlur(uint32_t stage, uint32_t index);
    void SetTextureGlow(uint32_t stage, uint32_t index);
    void SetTextureLightMap(uint32_t stage, uint32_t index);
    void SetTextureLightMapExt(uint32_t stage, uint32_t);
    // Shader selectors: the vertex key is options | extra, the pixel key the key itself; a key
    // equal to the current one (one cache per stage for all families) reaches no device. A key
    // whose index falls outside its family's table selects no shader.
    void SetSimpleVertexShader(uint32_t options, uint32_t extra);
    void SetShadowVertexShader(uint32_t options, uint32_t extra);
    void SetZPassVertexShader(uint32_t options, uint32_t extra);
    void SetDeferVertexShader(uint32_t options, uint32_t extra);
    void SetShadeVertexShader(uint32_t options, uint32_t extra);
    void SetPhongVertexShader(uint32_t options, uint32_t extra);
    void SetTreesVertexShader(uint32_t options, uint32_t extra);
    void SetGrassVertexShader(uint32_t options, uint32_t extra);
    void SetLMapVertexShader(uint32_t options, uint32_t extra);
    void SetSimplePixelShader(uint32_t key);
    void SetShadowPixelShader(uint32_t key);
    void SetZPassPixelShader(uint32_t key);
    void SetDeferPixelShader(uint32_t key);
    void SetShadePixelShader(uint32_t key);
    void SetPhongPixelShader(uint32_t key);
    void SetTreesPixelShader(uint32_t key);
    void SetGrassPixelShader(uint32_t key);
    void SetLMapPixelShader(uint32_t key);
    void SetVertexShaderByKey(ShaderFamily family, uint32_t options, uint32_t extra);
    void SetPixelShaderByKey(ShaderFamily family, uint32_t key);
    // Forgets the current keys (the next selection reaches the device).
    void ResetShaderKeys() { m_bound.vertexShader = m_bound.pixelShader = -1; }
    void SetVertexShaderConstant(uint32_t reg, const VECTOR4& value);
    void SetVertexShaderConstant(uint32_t reg, const VECTOR4* values, uint32_t count);
    void SetVertexShaderConstant(uint32_t reg, const MATRIX4& value);
    void SetPixelShaderConstant(uint32_t reg, const VECTOR4& value);
    void SetPixelShaderConstant(uint32_t reg, const VECTOR4* values, uint32_t count);
    void SetPixelShaderConstant(uint32_t reg, const MATRIX4& value);
    // Occlusion queries: a reference other than 0xFFFFFFFF becomes the slot's sample count; the
    // value is the passed samples over it, 0 when unavailable, the slot empty or the count 0.
    void OcclusionQueryBegin(uint32_t slot, uint32_t reference);
    void OcclusionQueryEnd(uint32_t slot, uint32_t reference);
    float OcclusionQueryValue(uint32_t slot, uint32_t reference);
    static constexpr uint32_t kKeepQueryReference = 0xFFFFFFFFu;

    // ---- Immediate 2-D and 3-D drawing and text (render thread)
    void Render2DLines(const VECTOR2* points, uint32_t count, const COLOR& color);
    void Render2DTriangles(const VECTOR2* points, uint32_t count, const COLOR& color);
    void Render3DLines(const VECTOR3* points, uint32_t count, const COLOR& color, bool depthTest, bool depthWrite);
    void Render3DLines(const P3C_VERTEX* points, uint32_t count, const COLOR& color, bool depthTest, bool depthWrite);
    void Render3DLines(const P3CT_VERTEX* points, uint32_t count, const COLOR& color, TEXTURE_STRUCT* texture,
                       bool depthTest, bool depthWrite);
    void Render3DTriangles(const VECTOR3* points, uint32_t count, const COLOR& color, bool depthTest, bool depthWrite);
    void Render3DTriangles(const P3C_VERTEX* points, uint32_t count, const COLOR& color, bool depthTest,
                           bool depthWrite);
    void Render3DTriangles(const P3CT_VERTEX* points, uint32_t count, const COLOR& color, TEXTURE_STRUCT* texture,
                           bool depthTest, bool depthWrite);
    // Blend modes: 0, 1 source alpha over inverse source alpha; 2 one over inverse source colour;
    // 3 destination colour over inverse source alpha; above 3 the blending stays as it was.
    void RenderQuad(const VECTOR2 corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blendMode);
    void RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blendMode);
    void RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second, TEXTURE_STRUCT* texture,
                    uint32_t blendMode);
    void RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, tvk::gfx::BaseTexture* texture0,
                    tvk::gfx::BaseTexture* texture1, tvk::gfx::BaseTexture* texture2, uint32_t blendMode);
    void TextUNICODE(float x, float y, float scaleX, float scaleY, float spaceExtra, const wchar16* text,
                     const COLOR& color, CharManager* font);
    void TextASCII(float x, float y, float scaleX, float scaleY, const char* text, const COLOR& color,
                   CharManager* font);
    int32_t GetTextWidthUNICODE(float scaleX, float unused, const wchar16* text, CharManager* font);
    int32_t GetTextWidthASCII(float scaleX, const char* text, CharManager* font);
    static constexpr uint32_t kTextQuads = 256;  // the 16 KB text vertex block

    // ---- Render commands
    // Takes a free command slot (waiting for one; the render thread drains the queue instead of
    // waiting for itself); null when the queue is shut down.
    RQ_COMMAND* TakeCommandSlot();
    void PushCommandToQueue(RQ_COMMAND* command);
    void ProcessCommandsFromQueue(bool drainAll);
    void ProcessSingleCommand(RQ_COMMAND* command);
    void WaitForFlushAllCommands();
    int32_t GetCommandsInUse() const { return m_queue.inUse.load(); }
    // Shuts the queue down: posters stop waiting and post nothing more.
    void AbortCommandQueue();

    // ---- Display settings and screenshots
    // "WIDTHxHEIGHTxREFRESH": resets the device to a mode of the table (nothing for other text,
    // the current output or a mode the table lacks) and places the window for it.
    void SetResolution(const char* text);
    // True for a mode of the table; otherwise corrects the arguments towards one.
    bool CheckDisplayMode(uint32_t& width, uint32_t& height, uint32_t& refresh) const;
    uint32_t GetAnisotropyQualityCount() const;
    uint32_t GetShadowQualityCount() const;
    uint32_t GetTextureQualityCount() const { return 3; }
    uint32_t GetAntialiasQualityCount() const { return 1; }
    void SetAntialiasQuality(uint32_t) {}
    // The anisotropy of the card's highest level (1, 2, 4, 8 or 16).
    uint32_t GetMaxAnisotropySetting() const;
    // -1 (0xFFFFFFFF) applies the stored value again; an unchanged value does nothing. Values are
    // kept within the levels the card offers: anisotropy 1..GetMaxAnisotropySetting, texture and
    // shadow quality below their counts, depth of field 0..1.
    void SetAnisotropyQuality(uint32_t value);
    void SetTextureQuality(uint32_t value);
    void SetShadowQuality(uint32_t value);
    void SetDepthOfField(uint32_t value);
    // Gamma from brightness 0..10 (clamped): 1.4 - 0.08 b.
    void SetBrightness(int32_t level);
    static tvk::gfx::GammaRamp BrightnessRamp(int32_t level);
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void GetViewport(uint32_t& x, uint32_t& y, uint32_t& width, uint32_t& height) const;
    // The displayed image's rectangle (clipped to it; pixels outside stay zero) as 3 bytes a pixel
    // (blue, green, red), rows of 3 x width bytes, top row first. False when nothing was read.
    bool MakeScreenShot(uint8_t* pixels, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // The viewport as a 24-bit top-left TGA file; false when it could not be read or written.
    bool MakeScreenShot(const char* name);

    // ---- Accessors
    tvk::gfx::Adapter* GetD3D() const { return m_adapter.get(); }
    tvk::gfx::Device* GetD3DDevice() const { return m_device; }
    uint32_t GetShaderMode() const { return m_shaderMode; }
    uint32_t GetAdapterQuirk() const { return m_adapterQuirk; }
    uint32_t GetDisplayModeCount() const { return m_displayModeCount; }
    const tvk::gfx::DisplayMode* GetDisplayMode(uint32_t index) const
    {
        return index < m_displayModeCount ? &m_displayModes[index] : nullptr;
    }
    const tvk::gfx::PresentParameters& GetPresentParameters() const { return m_presentParams; }
    bool IsWindowed() const { return m_windowed; }
    uint32_t GetScreenWidth() const { return m_screenWidth; }
    uint32_t GetScreenHeight() const { return m_screenHeight; }
    uint32_t GetRefreshRate() const { return m_refreshRate; }
    bool IsVSync() const { return m_vsync; }
    void Activate(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    uint32_t GetAnisotropyQuality() const { return m_anisotropy; }
    uint32_t GetTextureQuality() const { return m_textureQuality; }
    uint32_t GetShadowQuality() const { return m_shadowQuality; }
    uint32_t GetDepthOfField() const { return m_depthOfField; }
    const tvk::gfx::Viewport& GetViewportRecord() const { return m_viewport; }
    uint32_t GetViewportX() const { return m_viewport.x; }
    uint32_t GetViewportY() const { return m_viewport.y; }
    uint32_t GetViewportWidth() const { return m_viewport.width; }
    uint32_t GetViewportHeight() const { return m_viewport.height; }
    uint32_t GetOutputWidth() const { return m_viewport.width; }
    uint32_t GetOutputHeight() const { return m_viewport.height; }
    // Height over width; 0 for a viewport without width.
    float GetAspectRatio() const
    {
        return m_viewport.width ? float(m_viewport.height) / float(m_viewport.width) : 0.0f;
    }
    // The bound colour target to the colour; with a depth, depth and stencil (128) as well.
    void Clear(const COLOR& color);
    void Clear(const COLOR& color, float depth);
    void SetWireframe(bool on) { m_wireframe = on; }
    bool IsWireframe() const { return m_wireframe; }
    void SetWideScreen(bool on) { m_wideScreen = on; }
    bool IsWideScreen() const { return m_wideScreen; }
    void SetDevelopRender(bool on) { m_developRender = on; }
    bool IsDevelopRender() const { return m_developRender; }
    void SetMakeScreenshot(bool on) { m_makeScreenshot = on; }
    bool IsMakeScreenshot() const { return m_makeScreenshot; }
    void SetMakeBlurScreenshot(bool on) { m_makeBlurScreenshot = on; }
    bool IsMakeBlurScreenshot() const { return m_makeBlurScreenshot; }
    void SetMakeCubemap(bool on) { m_makeCubemap = on; }
    bool IsMakeCubemap() const { return m_makeCubemap; }
    void SetVSyncDisabled(bool on) { m_vsyncDisabled = on; }
    bool IsVSyncDisabled() const { return m_vsyncDisabled; }
    void SetRenderMirror(bool on) { m_renderMirror = on; }
    bool IsRenderMirror() const { return m_renderMirror; }
    void SetCameraMirror(bool on) { m_cameraMirror = on; }
    bool IsCameraMirror() const { return m_cameraMirror; }
    tvk::gfx::Texture* GetSystemTexture(uint32_t index) const
    {
        return index < kSystemTextureCount ? m_systemTextures[index] : nullptr;
    }
    TEXTURE_STRUCT* GetSystemFontTexture() const { return m_systemFontTexture; }
    const float* GetHDRParams() const { return m_hdrParams; }

    // ---- Post filters: the filter parameters, filter quads, depth of field, HDR and the filter chain
    // (source/render/scene: PostFilterParams, FilterQuads, DepthOfField, HighDynamicRange, ScreenFilter)
    void SetDOFParam(float minDepth, float maxDepth, float intensity);
    void GetDOFParam(float& minDepth, float& maxDepth, float& intensity) const;
    // With `reset` the five also become the base set and the adaptation starts again.
    void SetHDRParam(float avgIntensity, float maxDarkening, float maxBrightening, float blurPower, float raysPower,
                     bool reset);
    void GetHDRParam(float& avgIntensity, float& maxDarkening, float& maxBrightening, float& blurPower,
                     float& raysPower) const;
    void SetOrigHDRParam(float avgIntensity, float maxDarkening, float maxBrightening, float blurPower,
                         float raysPower, bool reset);
    void GetOrigHDRParam(float& avgIntensity, float& maxDarkening, float& maxBrightening, float& blurPower,
                         float& raysPower) const;
    // The third value is accepted and not kept.
    void SetHurtFilterParam(float pulse, float colouring, float unused);
    void GetHurtFilterParam(float& pulse, float& colouring, float& unused) const;
    void SetBlurFilterParam(float strength, float angle, float centreX, float centreY);
    void GetBlurFilterParam(float& strength, float& angle, float& centreX, float& centreY) const;
    void SetFilmFilterParam(float value) { m_post.film = value; }
    float GetFilmFilterParam() const { return m_post.film; }
    void SetTintFilterParam(float value) { m_post.tint = value; }
    float GetTintFilterParam() const { return m_post.tint; }
    void SetFadeFilterParam(float value) { m_post.fade = value; }
    float GetFadeFilterParam() const { return m_post.fade; }
    void SetSoftFilterParam(float value) { m_post.soft = value; }
    float GetSoftFilterParam() const { return m_post.soft; }
    void SetMotionFilterParam(float value) { m_post.motion = value; }
    float GetMotionFilterParam() const { return m_post.motion; }
    void SetVisionFilterParam(float value) { m_post.vision = value; }
    float GetVisionFilterParam() const { return m_post.vision; }
    void SetContrastFilterParam(float value) { m_post.contrast = value; }
    float GetContrastFilterParam() const { return m_post.contrast; }
    // Modes 1..4 move the layers' whole weight into layer mode - 1 and fade it in; 0 fades all out.
    void SetHunterFilterParam(uint32_t mode);
    uint32_t GetHunterFilterParam() const { return m_post.hunterMode; }
    float GetHunterLayerWeight(uint32_t layer) const { return layer < 4 ? m_post.hunterWeight[layer] : 0.0f; }
    float GetHunterLayerRate(uint32_t layer) const { return layer < 4 ? m_post.hunterRate[layer] : 0.0f; }
    // Every screen filter off; depth of field, HDR and the hunter-sense overrides stay.
    void RemoveAllFilters();
    // The adapted exposure the shading passes scale their colours by (pixel register 9 carries it).
    float GetHDRExposure() const { return m_hdrParams[1]; }
    // The glow flags of the frame's first glow group (render-list preparation sets them).
    void SetPostGlowFlags(bool plain, bool outlined)
    {
        m_post.glowPlain = plain;
        m_post.glowOutlined = outlined;
    }
    // Filter quads: two-triangle fans in target pixels through the screen transform. `sets` holds
    // `count` corner sets (6, 8 or 10: three to five texture-coordinate sets) or is null.
    void RenderFilterQuad(int32_t width, int32_t height, float z, bool useViewport, const VECTOR4* sets, int32_t count);
    void RenderFilterQuadToViewport(int32_t divisor, int32_t multiplier, float z, bool useViewport,
                                    const VECTOR4* sets, int32_t count);
    void RenderFilterQuadToViewport(float z, bool useViewport, const VECTOR4* sets, int32_t count);
    void RenderFilterQuadTTT(float x0, float x1, float y0, float y1, float uSpan, float uStart, float vSpan,
                             float vStart, const VECTOR4* sets);
    void RenderFilterQuadTTTT(float x0, float x1, float y0, float y1, float uSpan, float uStart, float vSpan,
                              float vStart, const VECTOR4* sets);
    void RenderFilterQuadTTTTT(float x0, float x1, float y0, float y1, float uSpan, float uStart, float vSpan,
                               float vStart, const VECTOR4* sets);
    // The screen passes at the end of a normal frame, in this order (the elapsed time is unused).
    void RenderDOF(float elapsed);
    void RenderHDR(float elapsed);
    void RenderFilter(float elapsed);
    // The filter chain's overlays of the definition-file filters (render/scene/DefinitionOverlays.cpp).
    void RenderDefinitionOverlays();
    // ---- Definition-file filters and hunter-sense colours (render/scene/DefinitionFilters.cpp)
    enum DefinitionFilterIndex : uint32_t { kAvarnessFilter, kHunterSenseFilter, kMultiScoreFilter, kDefinitionFilterCount };
    // Each reads one definition file into its filter (the hunter-sense one also the grain and HDR
    // overrides and the HUD colours); false, with the filter unchanged, only when the file cannot
    // be opened as a definition file.
    bool CreateAvarnessFilter(const char* name);
    bool CreateHunterSenseFilter(const char* name);
    bool CreateMultiScoreFilter(const char* name);
    bool LoadDefaultHSFilter() { return LoadHSFilter("Scripts/hunter_sense.def"); }
    // Hands the hunter-sense colours to the player's HUD (nothing until actors exist).
    void ApplyHSParameters();
    const tvk::DefinitionFilter& GetDefinitionFilter(uint32_t index) const
    {
        return m_definitionFilters[index < kDefinitionFilterCount ? index : 0];
    }
    // The colour of that name's index ("crys1" .. "real_mul"): red, green, blue, alpha.
    const float* GetHunterSenseColor(uint32_t index) const
    {
        return m_hunterSense.colors[index < tvk::HunterSenseDefinition::kColorCount ? index : 0];
    }
    VECTOR4* DbgGetHSLayers() { return m_definitionFilters[kHunterSenseFilter].sourceMasks; }
    // A separable blur of the frame behind a GUI page (render/scene/GuiBlur.cpp), `radius` in
    // tap units (the GUI passes 0 to 1; 0 leaves the picture as it is).
    void RenderFilterGUI(float radius);
    void RenderBlurScreenshot(float radius) { RenderFilterGUI(radius); }

    // ---- Frame statistics
    float GetStatsFPS() const { return m_statsFps; }
    uint32_t GetStatsFullLightCount() const { return m_statsFullLights; }
    uint32_t GetStatsClipLightCount() const { return m_statsClipLights; }
    uint32_t GetStatsVertexCount() const { return m_statsVertices; }
    uint32_t GetStatsFaceCount() const { return m_statsFaces; }
    uint32_t GetStatsGrassCount() const { return m_statsGrass; }
    uint32_t GetStatsRenderBlockCount() const { return m_statsRenderBlocks; }
    uint32_t GetStatsVertexBufferCount() const { return m_statsVertexBuffers; }
    uint32_t GetStatsIndexBufferCount() const { return m_statsIndexBuffers; }
    // The per-frame counters the passes fill.
    void AddStats(uint32_t fullLights, uint32_t clipLights, uint32_t vertices, uint32_t faces, uint32_t grass,
                  uint32_t renderBlocks);

    // The bound-state words (shaders, vertex slot and offset, index slot); -1 forces a bind.
    struct BoundState {
        int32_t vertexShader = -1, pixelShader = -1, vertexSlot = -1, vertexOffset = -1, indexSlot = -1;
        // The families of the bound keys: equal key numbers of two families are different programs.
        int32_t vertexFamily = -1, pixelFamily = -1;
    };
    const BoundState& GetBoundState() const { return m_bound; }

    // ---- Shadow maps and light-map passes (render/scene/ShadowMaps.cpp, LightMapPasses.cpp)
    // The flags are the scene flags of the frame driver. The selecting forms choose this frame's
    // shadowed point and spot lights (writing every entered light's shadow index) and draw them.
    void RenderShadowDirectional(uint32_t flags, DirectionalLight* light);
    void RenderShadowPoint(uint32_t flags);
    void RenderShadowPoint(uint32_t flags, PointLight* light);
    void RenderShadowSpot(uint32_t flags);
    void RenderShadowSpot(uint32_t flags, SpotLight* light);
    // What the shading passes read: a point slot's cube-face-4 view, a spot slot's texture
    // projection, split 0's texture matrix, and the split constants of pixel registers c10..c13.
    const MATRIX4& GetShadowPointMatrix(uint32_t slot) const;
    const MATRIX4& GetShadowSpotMatrix(uint32_t slot) const;
    const MATRIX4& GetShadowDirectionalMatrix() const;
    const float* GetShadowSplitConstants() const;
    // Hands this frame's light maps to the objects of the records and composes each used slot.
    void RenderLightMapEx(std::span<const tvk::CasterRecord> records, uint32_t flags);
    void RenderLightMap(std::span<const tvk::CasterRecord> records, uint32_t flags, uint32_t slot);
    void RenderLightMapAmbient(std::span<const tvk::CasterRecord> records, uint32_t flags);
    void RenderLightMapAmbientDirectional(std::span<const tvk::CasterRecord> records, uint32_t flags);
    void RenderLightMapDynamic(std::span<const tvk::CasterRecord> records, uint32_t flags);
    void RenderLightMapPoint(std::span<const tvk::CasterRecord> records, uint32_t flags, PointLight* light);
    void RenderLightMapSpot(std::span<const tvk::CasterRecord> records, uint32_t flags, SpotLight* light);
    uint32_t GetLightMapTargetCount() const { return m_lightMapCount; }
    uint32_t GetLightMapSize() const { return m_lightMapSize; }
    // The light-map owners of the frame; emptied with the normal render lists.
    int32_t GetLightMapSlot(const RenderableObject* object) const;
    // The object holding a light map this frame; null for a slot nobody holds.
    RenderableObject* GetLightMapOwner(uint32_t slot) const;
    void ReleaseLightMapSlots();
    // The light maps of a fur light-map list (the normal scene's, or a mirror view's): its records
    // composed, their owners entered in the frame's fur light-map objects
    // (render/scene/FurLightMaps.cpp).
    void RenderFurLightMaps(const tvk::RenderList& list, uint32_t flags);
    // The shader modes that have a directional shadow map (all but 1, 4, 7, 10) and those that draw
    // point and spot shadows into the high target set (6, 12).
    static bool HasDirectionalShadowMap(uint32_t mode) { return mode != 1 && mode != 4 && mode != 7 && mode != 10; }
    static bool HasHighTargetSet(uint32_t mode) { return mode == 6 || mode == 12; }
    struct ShadowStateDeleter {
        void operator()(tvk::ShadowPassState* state) const;
    };

private:
    tvk::ShadowPassState& ShadowState() const;
    void BindShadowShaders(uint32_t vertexKey, uint32_t pixelKey);
    void SetShadowCasterConstants(const float depthRow[4], const MATRIX4& view, const MATRIX4& viewProj);
    void DrawShadowCasters(tvk::ShadowCasterLists& lists, uint32_t count, tvk::ShadowKind kind,
                           const tvk::DirectionalSplit* split, const VECTOR3& lightDirection);
    // Copies an intermediate map through the 2 x 2 filter into the bound target (size n, step t).
    void FilterIntoTarget(tvk::gfx::BaseTexture* source, uint32_t size, float step, uint32_t pixelShader);
    void DrawTargetQuad(uint32_t size);
    void SetLightMapVertexConstants();
    // The records of one composing pass (a light for the point and spot passes, else null).
    void ComposeLightMapRecords(std::span<const tvk::CasterRecord> records, tvk::LightMapPass pass,
                                ProjectedLight* light);
    mutable std::unique_ptr<tvk::ShadowPassState, ShadowStateDeleter> m_shadowState;

protected:
    // The fps update of the frame bracket, from a tick (tests drive it with the manual clock).
    void UpdateFrameStatistics(uint32_t tick);

private:
    struct RenderTarget {
        tvk::gfx::Texture* texture = nullptr;
        tvk::gfx::Surface* surface = nullptr;
    };
    struct DynamicTexture {
        tvk::gfx::Texture* texture = nullptr;
        std::unique_ptr<uint8_t[]> blocks;
        uint32_t width = 0, height = 0;
    };
    struct PendingRebuild {
        GeometrySet* set;
        int32_t block;
        bool operator<(const PendingRebuild& other) const
        {
            return set != other.set ? set < other.set : block < other.block;
        }
        bool operator==(const PendingRebuild& other) const { return set == other.set && block == other.block; }
    };

    bool ReadPlayerSettings();
    uint32_t ChooseShaderMode(const tvk::gfx::Caps& caps, const tvk::gfx::AdapterIdentifier& identifier);
    void FillPresentParameters(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh,
                               bool vsync);
    void ApplyAnisotropy();
    void SaveOutput(SDL_Window* window, bool windowed, uint32_t width, uint32_t height, uint32_t refresh, bool vsync);
    bool CreateTargets();
    void DestroyTargets();
    bool CreateSystemTextures();
    void FillSystemTextures();
    bool CreateDeclarations();
    bool CreateDynamicBuffers();
    bool CreateSystemFont();
    void ResetBoundState();
    bool ReadShaderTable(FileObject* file, bool pixel, void** table, uint32_t capacity);
    bool LoadShaderFiles(uint32_t mode);

    RenderTarget CreateTarget(uint32_t width, uint32_t height, tvk::gfx::Format format, bool depth = false);
    void ReleaseTarget(RenderTarget& target);
    void SetTargets(tvk::gfx::Surface* color, tvk::gfx::Surface* depth);
    void SetDeviceViewport(const tvk::gfx::Viewport& viewport);
    void ClearDevice(uint32_t flags, uint32_t color);

    tvk::gfx::BaseTexture* RecordTexture(TEXTURE_STRUCT* record) const;
    void RunTextureCommand(RQ_COMMAND::Handler handler, TEXTURE_STRUCT* record);
    // A command slot for a texture command that carries its own copy of the data; null (nothing
    // taken) without data or memory.
    RQ_COMMAND* TakeCommandWithCopy(RQ_COMMAND::Handler handler, TEXTURE_STRUCT* record, const void* data,
                                    uint32_t size);
    void ReleaseDynamicTexture(uint32_t slot);

    int32_t ChoosePoolEntry(const BufferPoolEntry* pool, uint32_t kind, uint32_t length, uint32_t& offset) const;
    bool LoadPoolBuffer(RQ_COMMAND* command, bool index);
    void DestroyPoolBuffer(bool index, int32_t slot);
    void DropPoolReference(bool index, int32_t slot);
    // Drops the reference a render block or morph target holds (if any) and clears it.
    void DropBufferRef(bool index, tvk::RenderBufferRef* ref);
    // Destroys an entry's buffer (at once on the render thread, else by command); call without
    // the pool lock held.
    void ReleasePoolBuffer(bool index, int32_t slot);
    bool PostUpload(RQ_COMMAND::Handler handler, uint32_t kind, uint32_t capacity, const void* source, uint32_t length,
                    void* target, int32_t blockIndex, bool faces, bool edges);
    void ReturnCommandSlot(RQ_COMMAND* command);
    // Runs every queued command, without the frame's time budget.
    void DrainQueue();
    int32_t SlotOf(const RQ_COMMAND* command) const { return int32_t(command - m_queue.pool); }

    bool BindBlockStreams(const tvk::RenderBlockView& block, bool edges, bool atOffset);
    bool BindMorphStreams();
    bool BindFurStream(const tvk::RenderBlockView& block);
    bool BindPoolStream(uint32_t stream, const tvk::RenderBufferRef* ref, uint32_t stride);
    void DrawBlock(bool edges, bool morph, bool fur);
    MORPH_TARGET* SelectMorphTarget(uint32_t k, MorphTargets* targets, const tvk::MorphStateView& state,
                                    MORPH_TARGET* previous);
    void DrawConsolePreview(uint32_t declaration, bool edges);
    void* BeginBatch(uint32_t declaration, uint32_t count, uint32_t stride, tvk::gfx::IndexBuffer* indices, bool rects);
    void EndBatch(bool rects);
    uint32_t LockDynamic(tvk::gfx::Buffer* buffer, uint32_t capacity, uint32_t& cursor, uint32_t count, uint32_t size,
                         void** data);

    // Device and adapter.
    std::unique_ptr<tvk::gfx::Adapter> m_adapter;
    tvk::gfx::Device* m_device = nullptr;
    tvk::gfx::AdapterIdentifier m_identifier;
    tvk::gfx::Caps m_caps;
    tvk::gfx::DisplayMode m_desktop;
    std::array<tvk::gfx::DisplayMode, kMaxDisplayModes> m_displayModes{};
    uint32_t m_displayModeCount = 0;
    tvk::gfx::PresentParameters m_presentParams;
    uint32_t m_shaderMode = 0;
    uint32_t m_adapterQuirk = 0;
    std::atomic<uint32_t> m_renderThread{0};

    // Current output (the requested size; the screen size is the back buffer's).
    SDL_Window* m_window = nullptr;
    uint32_t m_requestedWidth = 640, m_requestedHeight = 480;
    bool m_windowed = true;
    uint32_t m_screenWidth = 640, m_screenHeight = 480, m_refreshRate = 60;
    bool m_vsync = true;
    bool m_active = true;

    // Quality settings.
    uint32_t m_anisotropy = 4, m_textureQuality = 2, m_shadowQuality = 2, m_depthOfField = 1;

    tvk::gfx::Viewport m_viewport{0, 0, 640, 480, 0.01f, 0.99f};
    bool m_wireframe = false, m_wideScreen = false, m_developRender = false, m_makeScreenshot = false,
         m_makeBlurScreenshot = false, m_makeCubemap = false, m_vsyncDisabled = false, m_renderMirror = false,
         m_cameraMirror = false;
    // HDR adaptation: adapted luminance, exposure, frames since the last reset (RenderHDR advances it).
    float m_hdrParams[3] = {0.0f, 1.0f, 0.0f};

    // Frame statistics.
    float m_statsFps = 0.0f;
    uint32_t m_statsFrames = 0, m_statsTick = 0;
    uint32_t m_statsFullLights = 0, m_statsClipLights = 0, m_statsVertices = 0, m_statsFaces = 0, m_statsGrass = 0,
             m_statsRenderBlocks = 0;
    uint32_t m_statsVertexBuffers = 0, m_statsIndexBuffers = 0;
    BoundState m_bound;

    // Shader tables.
    std::array<std::vector<tvk::gfx::VertexShader*>, kFamilyCount> m_vertexShaders;
    std::array<std::vector<tvk::gfx::PixelShader*>, kFamilyCount> m_pixelShaders;

    // Targets (Part of the device's resources; the sets and counts follow the shader mode).
    uint32_t m_shadowSize = 1024, m_pointSize = 256, m_spotSize = 256, m_lightMapSize = 256;
    uint32_t m_pointCount = 0, m_spotCount = 0, m_quarterCount = 0, m_intensityCount = 0, m_halfCount = 0,
             m_glowCount = 0, m_lightMapCount = 0;
    bool m_highSet = false;
    RenderTarget m_shadowDepth;
    tvk::gfx::Surface* m_shadowColor = nullptr;
    RenderTarget m_pointTarget;
    std::array<tvk::gfx::CubeTexture*, 4> m_pointCubes{};
    std::array<std::array<tvk::gfx::Surface*, 6>, 4> m_pointFaces{};
    tvk::gfx::Surface* m_pointDepth = nullptr;
    RenderTarget m_spotTarget;
    std::array<RenderTarget, 3> m_spotMaps{};
    tvk::gfx::Surface* m_spotDepth = nullptr;
    std::array<RenderTarget, 3> m_mirror{};       // the set in use
    std::array<RenderTarget, 3> m_mirrorDefer{};  // high set only
    std::array<RenderTarget, 6> m_normal{};       // normal set: 0..2; high set: 0..5 (4 shares 3)
    std::array<RenderTarget, 4> m_blur{};
    std::array<RenderTarget, 3> m_glow{};
    RenderTarget m_lightMapExt;
    std::array<RenderTarget, 8> m_lightMaps{};
    std::array<RenderTarget, 3> m_intensity{};
    tvk::gfx::Surface* m_intensityReadBack = nullptr;
    // The exposure each intensity surface's frame was drawn with (the measurement takes it out).
    std::array<float, 3> m_intensityExposure{1.0f, 1.0f, 1.0f};
    tvk::gfx::Surface* m_backBuffer = nullptr;
    tvk::gfx::Surface* m_depthHalf = nullptr;
    tvk::gfx::Surface* m_depthFull = nullptr;

    // System and dynamic textures.
    std::array<tvk::gfx::Texture*, kSystemTextureCount> m_systemTextures{};
    std::array<std::unique_ptr<uint8_t[]>, kSystemTextureCount> m_systemMemory{};
    std::array<DynamicTexture, kDynamicTextureCount> m_dynamicTextures{};
    TEXTURE_STRUCT* m_systemFontTexture = nullptr;

    // Declarations, queries, buffers.
    std::array<tvk::gfx::VertexDeclaration*, kDeclarationCount> m_declarations{};
    std::array<tvk::gfx::Query*, kQueryCount> m_queries{};
    std::array<uint32_t, kQueryCount> m_queryTotals{};
    tvk::gfx::VertexBuffer* m_dynamicVertices = nullptr;
    tvk::gfx::IndexBuffer* m_dynamicIndices = nullptr;
    uint32_t m_dynamicVertexCapacity = 2097152, m_dynamicIndexCapacity = 524288;
    uint32_t m_dynamicVertexCursor = 0, m_dynamicIndexCursor = 0;
    tvk::gfx::IndexBuffer* m_quadIndices = nullptr;
    tvk::gfx::IndexBuffer* m_rectIndices = nullptr;
    uint32_t m_quadBatchBytes = 16384, m_rectBatchBytes = 16384;
    struct Batch {
        uint32_t vertexCount = 0, firstVertex = 0, primitiveCount = 0;
        bool open = false, rects = false;
    } m_batch;

    // Buffer pools.
    // Guards the pools' bookkeeping, which loader threads change too (clone sharing, releases).
    mutable std::mutex m_poolLock;
    std::array<BufferPoolEntry, kPoolSlots> m_vertexPool{};
    std::array<BufferPoolEntry, kPoolSlots> m_indexPool{};
    uint32_t m_vertexCursor = 0, m_indexCursor = 0;
    std::vector<PendingRebuild> m_pendingRebuilds;

    // Current draw.
    RenderableObject* m_currentObject = nullptr;
    GeometrySet* m_currentSet = nullptr;
    int32_t m_currentBlockIndex = -1;
    RENDER_BLOCK* m_currentBlock = nullptr;
    float* m_objectConstants = nullptr;
    std::unique_ptr<uint8_t[]> m_objectConstantStorage;
    std::array<std::unique_ptr<uint8_t[]>, 4> m_conversion{};

    // Screen-space drawing.
    MATRIX4 m_viewProj = MATRIX4::IdentityMatrix;  // transposed
    MATRIX4 m_view = MATRIX4::IdentityMatrix;
    Camera* m_camera = nullptr;
    DirectionalLight* m_directionalLight = nullptr;
    Fog* m_fog = nullptr;
    VECTOR3 m_environmentCenter{0.0f, 0.0f, 0.0f};
    MATRIX4 m_ex = MATRIX4::IdentityMatrix;        // transposed
    int32_t m_primTransformType = 0;
    VECTOR4 m_rotation3DCenter{0, 0, 0, 0};
    float m_depth3D = 1.0f;
    CharManager* m_systemFont = nullptr;
    std::unique_ptr<tvk::RendererDebugDraw> m_debugDraw;
    std::unique_ptr<CharManager> m_ownSystemFont;
    TEXTURE_STRUCT m_ownFontRecord;
    std::unique_ptr<P2T_VERTEX[]> m_textVertices;

    void UploadPrimTransform();
    void UploadViewProj();
    void DrawSetupLines(bool textured);
    void DrawTexturedQuad(const P2T_VERTEX quad[4], TEXTURE_STRUCT* texture, uint32_t blendMode);
    void Draw2D(tvk::gfx::PrimitiveType type, uint32_t count, uint32_t perPrimitive, const VECTOR2* points,
                const COLOR& color);
    void Draw3D(uint32_t declaration, tvk::gfx::PrimitiveType type, uint32_t count, uint32_t perPrimitive, uint32_t stride,
                const void* points, const COLOR& color, TEXTURE_STRUCT* texture, bool depthTest, bool depthWrite,
                uint32_t vertexShader, uint32_t pixelShader);
    bool QuadStates(uint32_t blendMode);
    void FlushText(const P2T_VERTEX* vertices, uint32_t quads, TEXTURE_STRUCT* texture);

    // Post filters: the parameter set and the passes' frame-to-frame state.
    struct PostFilterState {
        float dofMin = 0.0f, dofMax = 0.0f, dofIntensity = 0.0f;
        float hdr[5] = {0.2f, 2.0f, 4.0f, 8.0f, 8.0f};
        float hdrBase[5] = {0.2f, 2.0f, 4.0f, 8.0f, 8.0f};
        float hurt[2] = {0.0f, 0.0f};
        float blur[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float film = 0.0f, tint = 0.0f, fade = 0.0f, soft = 0.0f;
        uint32_t hunterMode = 0;
        float hunterWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float hunterRate[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Hunter-sense overrides: noise, avg intensity, max darkening, max brightening.
        float senseNoise = 0.2f, senseAvg = 0.2f, senseDarkening = 2.0f, senseBrightening = 4.0f;
        float motion = 0.0f, vision = 0.0f, contrast = 0.0f;
        bool glowPlain = false, glowOutlined = false;
    } m_post;
    void ResetHDRAdaptation();
    bool ReadDefinitionFilterFile(const char* name, uint32_t index);
    std::array<tvk::DefinitionFilter, kDefinitionFilterCount> m_definitionFilters{};
    tvk::HunterSenseDefinition m_hunterSense;
    void DrawFilterQuad(const float corners[4], const float uv[4], float z, const VECTOR4* sets, int32_t count);
    void MeasureHDRLuminance();

    RenderCommandQueue m_queue;

    // ---- Scene render lists, render loops, material table and transform constants (render/scene/)
public:
    using RenderableList = SimpleListDynamic<RenderableObject*, 4, 0>;
    using RecordPointerList = SimpleListDynamic<GEOMETRY_RECORD*, 4, 0>;
    // The scene side's lists and loop state (render/scene/RenderLists.h), made on first use.
    tvk::SceneLists& GetSceneLists();
    // Render lists of a view from its visible objects (a null list leaves them empty). Flag 0x2
    // of the normal preparation asks for grass clusters; the other preparations read no flag.
    void PrepareNormalRenderLists(RenderableList* objects, uint32_t flags);
    void ReleaseNormalRenderLists();
    void PrepareShadowDirectionalRenderLists(RenderableList* objects, uint32_t flags);
    void PrepareShadowDynamicRenderLists(RenderableList* objects, uint32_t flags);
    void ReleaseShadowDirectionalRenderLists();
    void ReleaseShadowDynamicRenderLists() { ReleaseShadowDirectionalRenderLists(); }
    void PrepareEnvironmentRenderLists(RenderableList* objects, uint32_t flags);
    void PrepareEnvironmentWiiRenderLists(RenderableList* objects, uint32_t flags)
    {
        PrepareEnvironmentRenderLists(objects, flags);
    }
    void ReleaseEnvironmentRenderLists();
    void ReleaseEnvironmentWiiRenderLists() { ReleaseEnvironmentRenderLists(); }
    // Frees the blocks of every list (the renderer's destruction, or its resources going).
    void DestroyRenderLists();
    // The pending refresh {set, old index} (if any) moves to the new index.
    void UpdateRenderBlock(GeometrySet* set, int32_t oldIndex, int32_t newIndex);
    void UpdateRenderBlocksReset();
    // Splits a list by its materials' transparency layers into the five pass scratch lists (each
    // non-empty one terminated by a counted null), keeping the order within a layer.
    void SplitTransparencyLayers(const RecordPointerList* list);
    // How many mirror planes a view uses (at most the table's 64).
    void SetMirrorPlaneLimit(int32_t limit);
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    void SetFrameCounter(uint32_t frame) { m_frameCounter = frame; }
    // Layers 1 and 3 of the hunter filter, summed: glow that only hunter sense shows needs > 0.01.
    float GetHunterSenseGlowWeight() const;

    // Render loops over a pointer list (one loop at a time).
    void RenderLoopBegin(const RecordPointerList* list);
    void RenderLoopBeginFast(const RecordPointerList* list);
    int32_t RenderLoopTest();
    int32_t RenderLoopTestFast();
    int32_t RenderLoopMaterial();
    void RenderLoopMaterialSkip();
    int32_t RenderLoopVSTransform();
    int32_t RenderLoopVSTransformFast() { return RenderLoopVSTransform(); }
    void RenderLoopTextureAddress();
    void RenderLoopDoubleSided();
    void RenderLoopDoubleSidedShadow();
    void RenderLoopStencilMask();
    void RenderLoopStencilMaskFalse();
    void RenderLoopTransparency(bool fur);
    void RenderLoopTransparencyAdditive(bool fur);
    void RenderLoopTransparencyLayer();
    void RenderLoopUVTransform();
    void RenderLoopVertexTransform();
    void RenderLoopDrawTriangles(uint32_t pass);
    void RenderLoopDrawEdges(uint32_t pass);
    void RenderLoopDrawTrianglesFur(uint32_t pass);
    void RenderLoopDrawEdgesFur(uint32_t pass);
    // Billboard grass (BillboardGrass.cpp): one quad per item still visible at its distance, at
    // most 80 items a call (the console form: every item); the pre-draw of the visible billboards
    // in the deferred pass, the solid and textured debug views (NG quad tree) and the console pass
    // (Wii quad tree), each with its own programs and state, and the walk they share.
    void RenderLoopDrawBillboardGrass(BILLBOARD_GRASS_ITEM** items, uint32_t count);
    void RenderLoopDrawBillboardGrassWii(BILLBOARD_GRASS_ITEM** items, uint32_t count);
    void RenderBillboardGrass();
    void RenderBillboardGrassDebug(bool textured);
    void RenderBillboardGrassConsole();
    void DrawVisibleBillboardGrass(bool console);
    // A pass's grass texture on the billboards' stage, the all-white system texture without one.
    void BindBillboardTexture(TEXTURE_STRUCT* texture);
    // The current grass record's cluster palette (GrassRecords.cpp).
    void SetVSCGrassClusterPalette();
    GEOMETRY_RECORD* GetCurrentRecord() const;
    // Needed from the lighting constants: pixel register 8, the fog colour of a blend mode.
    void SetPSCFogColor(int32_t mode);

    // The material table: one 32-byte row per material met this frame, at its order number.
    void SetNormalMaterial(ShaderPhong* shader);
    void SetNormalMaterial(ShaderLayer* shader);
    void SetNormalMaterial(ShaderGrass* shader);
    void SetNormalMaterial(ShaderTrees* shader);
    void SetNormalMaterial(GrassCollection* collection);
    // The frame's grass collections take the first order numbers; their rows are written again
    // only when a collection asked for it (GrassMaterials.cpp).
    void RegisterGrassCollections();
    // The first meeting of a material in this frame: it takes the next order number and writes
    // its row. False when it was met already.
    bool RegisterNormalMaterial(Material* material);
    void ResetMaterialOrder();
    uint32_t GetMaterialOrder() const;
    // The rows to copy into the material texture (never above 256) and the table itself.
    uint32_t GetMaterialRowCount() const;
    const uint8_t* GetMaterialRows() const;
    // Materials of this frame beyond the table's last row (they share it).
    uint32_t GetStatsSharedMaterialRows() const;

    // View, projection and transform constants.
    void SetViewProjMatrix(const MATRIX4& view, const MATRIX4& projection);
    void SetDepthRange(float minZ, float maxZ);
    void SetFOV(float reference, float fov);
    void SetVSCViewMatrix();
    void SetVSCViewProjMatrix();
    void SetVSCWorldMatrix();
    void SetVSCBoneMatrices();
    void SetVSCViewProjMatrixZBias(float bias);
    void SetVSCViewProjMatrixTransparencyLayer(float layer);
    void SetVSCXYTransform();
    void SetPSCXYTransform();

    // ---- The scene frame and its passes (render/scene/SceneFrame.cpp, ForwardPasses.cpp,
    // DeferredPasses.cpp). Lists are the render lists' pointer lists; flag 0x20 marks a blended
    // list, 0x4 a list with its trailing null record.
    // The PC game's frame: lists, shadows, depth or geometry buffer, lighting into normal target
    // 0, the blended list, then depth of field, HDR and the filter composite to the back buffer.
    void RenderSceneNormal(Camera* camera, RenderableList* objects, uint32_t flags);
    void RenderZPass(const RecordPointerList* list, uint32_t flags);
    void RenderDefer(const RecordPointerList* list, uint32_t flags);
    void RenderAmbient(const RecordPointerList* list, uint32_t flags);
    void RenderAmbientDirectional(const RecordPointerList* list, uint32_t flags);
    void RenderDynamic(const RecordPointerList* list, uint32_t flags);
    void RenderDynamicEx(const RecordPointerList* list, uint32_t flags);
    void RenderPoint(const RecordPointerList* list, uint32_t flags, PointLight* light);
    void RenderSpot(const RecordPointerList* list, uint32_t flags, SpotLight* light);
    void RenderShadeAmbient(uint32_t flags);
    void RenderShadeAmbientDirectional(uint32_t flags);
    void RenderShadeDynamic(uint32_t flags);
    void RenderShadePoint(uint32_t flags, PointLight* light);
    void RenderShadeSpot(uint32_t flags, SpotLight* light);
    // The material rows of this frame into the material texture of the frame's parity.
    void CopyMaterialRows();
    // The special passes (SurfacePasses.cpp, GlowPasses.cpp): the environment seen from its
    // centre (flag 0x40000: without the exposure), the alpha mask of distorting surfaces, mirror
    // and refracting surfaces, X-ray materials and glow modules.
    void RenderEnvironment(const RecordPointerList* list, uint32_t flags);
    void RenderAlphaMask(const RecordPointerList* list, uint32_t flags);
    void RenderMirror(const RecordPointerList* list, uint32_t flags);
    void RenderRefraction(const RecordPointerList* list, uint32_t flags);
    void RenderXRAY(const RecordPointerList* list, uint32_t flags);
    void RenderGlow(const RecordPointerList* list, uint32_t flags);
    // The lists a mirror view draws (MirrorLists.cpp): nothing in develop render.
    void PrepareMirrorNormalRenderLists(RenderableList* objects, uint32_t flags);
    void ReleaseMirrorNormalRenderLists();
    // One entry of the frame's sort list (records sorted with particles), drawn alone by its
    // material's kind.
    void RenderSortedEntry(GEOMETRY_RECORD* entry, uint32_t flags, bool dynamicLights);

    // ---- Debug views and the console-preview style (DebugPasses.cpp, DebugFrames.cpp,
    // ConsoleLists.cpp, WiiPass.cpp): offered to hosts and tests; the game calls none of them but
    // the wireframe step of its own frame (`SetWireframe`). The information view's flags are
    // named in render/scene/DebugViews.h.
    void RenderInfo(const RecordPointerList* list, uint32_t flags);
    void RenderWireframe(const RecordPointerList* list, uint32_t flags);
    void RenderSolid(const RecordPointerList* list, uint32_t flags);
    void RenderTextured(const RecordPointerList* list, uint32_t flags);
    void RenderSceneInfo(Camera* camera, RenderableList* objects, uint32_t flags);
    void RenderSceneWireframe(Camera* camera, RenderableList* objects, uint32_t flags);
    void RenderSceneWireframe(Camera* camera, RecordPointerList* records, uint32_t flags);
    void RenderSceneSolid(Camera* camera, RenderableList* objects, uint32_t flags);
    void RenderSceneTextured(Camera* camera, RenderableList* objects, uint32_t flags);
    void RenderSceneEnvironment(Camera* camera, RenderableList* objects, uint32_t flags);
    // The console look: the console-normal lists (the normal set's storage, so a frame uses one or
    // the other), each material's console parameters and the object's console lighting type.
    void PrepareNormalWiiRenderLists(RenderableList* objects, uint32_t flags);
    void ReleaseNormalWiiRenderLists();
    void RenderNormalWii(const RecordPointerList* list, uint32_t flags);
    void RenderEnvironmentWii(const RecordPointerList* list, uint32_t flags);
    void RenderSceneNormalWii(Camera* camera, RenderableList* objects, uint32_t flags);

    // ---- Particles and coronas (render/scene/ParticlePasses.cpp, CoronaPass.cpp). Units come from
    // the particle system each frame; the passes draw `count` units through `indices` (a bucket)
    // or, when null, units 0 .. count - 1.
    tvk::ParticleFrame& GetParticleFrame();
    void SortParticles(ParticleRenderUnit* units, int32_t count, const float* distances, int32_t distanceCount);
    void RenderParticlesNormal(ParticleRenderUnit* units, int32_t count, const int32_t* indices);
    void RenderParticlesAlphaMask(ParticleRenderUnit* units, int32_t count, const int32_t* indices);
    void RenderParticlesRefraction(ParticleRenderUnit* units, int32_t count, const int32_t* indices);
    void RenderParticlesWireframe(ParticleRenderUnit* units, int32_t count, const int32_t* indices);
    void SetSoftParticles(bool on);
    // The coronas of the visible cells: occlusion test quads, then the sprites.
    void RenderCorona(uint32_t flags);

private:
    // The frame driver's particle steps: this frame's units, sorted with the sort list's depths
    // (none: one bucket); a group's three passes; a mirror view's ordinary buckets.
    void PrepareFrameParticles(bool withSortDepths);
    void RenderParticleGroup(int32_t bucket);
    void RenderMirrorParticles();
    // The sorted groups: before each record sorted with particles its particle group, then the
    // record alone; the last group after the last record.
    void RenderParticleInterleave(uint32_t flags, bool drawParticles);
    bool UseSoftParticles();
    void ReadLightVisibility();
    // The debug passes' shared state (blending, culling, depth, view constants); the colour
    // register (0) through its shadow copy, for the debug views and the console pass's marker.
    void DebugPassPrologue(uint32_t flags);
    void SetDebugColor(const COLOR& color);
    // The information and solid views: each record in the colour `colorOf` gives (false: the
    // register keeps its colour), unlit; with `billboards` (the solid view) the billboard grass
    // first where the flags ask for it.
    void RenderFlatRecords(const RecordPointerList* list, uint32_t flags,
                           const std::function<bool(const GEOMETRY_RECORD&, COLOR&)>& colorOf, bool billboards);
    // Step 3 of the scene frame in wireframe mode: every list's edges into the back buffer.
    void RenderWireframeLists(uint32_t flags, bool particles);
    // Runs `draw` (passes over `list`) with the near-field projection and the field of view of the
    // list's first object, then restores the scene's; nothing for an empty list or a cube-map shot.
    void DrawWithOwnFov(const tvk::RenderList& list, const std::function<void()>& draw);
    // The console pass's material step: textures and colour registers of a console Phong or Layer
    // material; false for any other (its records are skipped).
    bool SetUpWiiMaterial(const GEOMETRY_RECORD& record, bool transparent);
    // The mirror views of the frame (MirrorViews.cpp); a view without its target is skipped.
    void RenderMirrorViews(uint32_t flags, bool dynamicLights);
    void RenderAmbientPass(const RecordPointerList* list, uint32_t flags, bool directional);
    void RenderLightPass(const RecordPointerList* list, uint32_t flags, ProjectedLight* light, bool spot);
    void RenderShadeLight(ProjectedLight* light, bool spot);
    void RenderShadeWholeView(uint32_t flags, bool directional);
    // The eye, fog, view and view-projection registers and the once-a-frame tables every mesh
    // pass sets up.
    void SetSceneViewConstants();
    // Register 22 for a record's ambient map; answers the map (null for none).
    TEXTURE_STRUCT* SetRecordAmbientMapConstant(const GEOMETRY_RECORD& record);

public:
    // ---- Lighting, fog, shadow and sway constants, light textures and light-volume stencil (render/scene/)
    // The constant shadow copies: what the setters last wrote to each register.
    static constexpr uint32_t kVertexRegisters = 256, kPixelRegisters = 224;
    VECTOR4& VSC(uint32_t reg) { return m_vertexConstants[reg < kVertexRegisters ? reg : 0]; }
    VECTOR4& PSC(uint32_t reg) { return m_pixelConstants[reg < kPixelRegisters ? reg : 0]; }
    void UploadVSC(uint32_t first, uint32_t count);
    void UploadPSC(uint32_t first, uint32_t count);

    void SetVSCWorldEyePosition();
    void SetVSCFogParams();
    void SetLightingVertex();
    void SetLightingEmissive();
    void SetLightingAverage();
    void SetLightingLightmap();
    void SetPSCHDRColor();
    void SetPSCShadowPCF(int32_t size);
    // At most once per frame each (the frame counter decides).
    void SetVSCCornersTable();
    void SetVSCAnglesTable();
    void SetTextureAmbientDirectional();
    void SetTexturePoint(PointLight* light);
    void SetTextureSpot(SpotLight* light);
    // Leave `out` unchanged for a light with neither a shadow slot nor texture projection.
    void ComputeTexProjMatrixPoint(PointLight* light, MATRIX4& out);
    void ComputeTexProjMatrixSpot(SpotLight* light, MATRIX4& out);
    void SetRenderShadeStencil1();
    void SetRenderShadeStencil2();
    void SetRenderShadeStencil3();
    // The texture matrices of the point and spot shadow slots (written by the shadow passes).
    static constexpr uint32_t kPointShadowSlots = 4, kSpotShadowSlots = 3;
    void SetShadowTextureMatrixPoint(uint32_t slot, const MATRIX4& m);
    void SetShadowTextureMatrixSpot(uint32_t slot, const MATRIX4& m);
    const MATRIX4& GetShadowTextureMatrixPoint(uint32_t slot) const;
    const MATRIX4& GetShadowTextureMatrixSpot(uint32_t slot) const;
    uint32_t GetSpotMapSize() const { return m_spotSize; }


private:
    std::unique_ptr<tvk::SceneLists, tvk::SceneListsDeleter> m_sceneLists;
    std::unique_ptr<tvk::ParticleFrame, tvk::ParticleFrameDeleter> m_particleFrame;
    std::array<VECTOR4, kVertexRegisters> m_vertexConstants{};
    std::array<VECTOR4, kPixelRegisters> m_pixelConstants{};
    uint32_t m_frameCounter = 0;
    bool m_bonePaletteClampLogged = false;
    uint32_t m_cornersFrame = 0xFFFFFFFFu, m_anglesFrame = 0xFFFFFFFFu;
};

extern Renderer* g_renderer;
