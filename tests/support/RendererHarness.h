// RendererHarness: the setting of a renderer test: fresh file roots whose data root holds the
// shader files built from data/shaders, a window, an adapter preset with a small desktop (so that
// the desktop-sized back buffer stays small), fakes of the game core and of the meshes installed
// in the renderer's seams, and the renderer itself on the calling thread as render thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxWindow.h"
#include "render/Renderer.h"
#include "support/FileRoots.h"

namespace tvk {
class ShaderManifest;
}

namespace tvk::test {

// The game core: title id, glow groups, player settings of the first profile, world destruction.
class FakeRenderHost : public RenderHostSeam {
public:
    uint32_t gameNameId = 1;
    uint32_t glowType = 0;
    std::map<std::string, std::string> settings;
    bool destructing = false;
    float frameStep = 0.0f;
    int consoleDestroyed = 0, consoleCreated = 0;

    uint32_t GetGameNameID() override { return gameNameId; }
    uint32_t GetObjectGlowType(GeometricObject*) override { return glowType; }
    bool GetPlayerSetting(const char* key, char* buffer, uint32_t size) override;
    bool IsWorldDestructing() override { return destructing; }
    void DestroyConsole() override { ++consoleDestroyed; }
    void CreateConsole() override { ++consoleCreated; }
    float GetFrameStep() override { return frameStep; }
};

// Render blocks and morph targets of tests: GeometrySet* / RENDER_BLOCK* / MORPH_TARGET* are the
// addresses of these records.
struct FakeRenderBlock {
    std::vector<uint8_t> vertices;  // 32 bytes each
    std::vector<uint16_t> triangles, edges;
    std::vector<uint8_t> fur;
    RenderBufferRef vertexBuffer, triangleBuffer, edgeBuffer, furBuffer;
    const uint16_t* lighting = nullptr;
    FakeRenderBlock* cloneSource = nullptr;
};
struct FakeRenderMorph {
    FakeRenderMorph() = default;
    FakeRenderMorph(FakeRenderMorph&& other) noexcept
        : data(other.data), count(other.count), scale(other.scale), buffer(other.buffer)
    {
        other.data = nullptr;
    }
    FakeRenderMorph(const FakeRenderMorph&) = delete;
    ~FakeRenderMorph() { std::free(data); }
    // `count` elements of 8 bytes, each byte `fill` (malloc'd: an upload takes it over).
    void Fill(uint32_t elements, uint8_t fill)
    {
        std::free(data);
        data = static_cast<uint8_t*>(std::malloc(size_t(elements) * 8));
        std::memset(data, fill, size_t(elements) * 8);
        count = elements;
    }
    uint8_t* data = nullptr;
    uint32_t count = 0;
    float scale = 1.0f;
    RenderBufferRef buffer;
};
struct FakeGeometrySet {
    std::vector<FakeRenderBlock> blocks;
    std::vector<FakeRenderMorph> targets;
    MorphStateView state;
};

class FakeRenderGeometry : public RenderGeometrySeam {
public:
    static GeometrySet* Set(FakeGeometrySet& set) { return reinterpret_cast<GeometrySet*>(&set); }
    static RENDER_BLOCK* Block(FakeRenderBlock& block) { return reinterpret_cast<RENDER_BLOCK*>(&block); }
    static RenderableObject* Object(FakeGeometrySet& set) { return reinterpret_cast<RenderableObject*>(&set); }

    bool GetRenderBlock(GeometrySet* set, int32_t block, RenderBlockView& out) override;
    bool GetRenderBlock(RENDER_BLOCK* block, RenderBlockView& out) override;
    bool GetMorphTarget(MORPH_TARGET* target, MorphTargetView& out) override;
    void ForgetMorphTargetData(MORPH_TARGET* target) override;
    MorphTargets* GetMorphTargets(GeometrySet* set, int32_t block) override;
    MORPH_TARGET* GetMorphTargetAt(MorphTargets* targets, int32_t index) override;
    bool GetMorphState(RenderableObject* object, int32_t block, MorphStateView& out) override;
    const uint16_t* GetVertexLightingData(RenderableObject* object, int32_t block) override;
};

// The Simple family's programs of one shader file (`file`, e.g. "vs_pc_3h") as the manifest
// builds them: one program text (with its defines) per table entry, empty where none is written;
// no entries when the file's tables cannot be built.
std::vector<std::string> SimpleShaderTable(const ShaderManifest& manifest, const char* file);

// A preset of the adapter with a desktop of the given size (and that one display mode).
gfx::AdapterPreset SmallDesktopPreset(const char* name = "gl", uint32_t width = 320, uint32_t height = 240);

class RendererHarness {
public:
    explicit RendererHarness(const gfx::AdapterPreset& preset = SmallDesktopPreset(), uint32_t windowWidth = 320,
                             uint32_t windowHeight = 240);
    ~RendererHarness();

    // Init on the harness window with the given output.
    bool Init(bool windowed = true, uint32_t width = 320, uint32_t height = 240);
    // Reads the front image (what the window shows, at the window's place on the desktop).
    std::vector<uint32_t> ReadFront();
    // Reads the back buffer (A8R8G8B8 words, top row first; its width is the screen width).
    std::vector<uint32_t> ReadBackBuffer();

    FileRoots roots;
    FakeRenderHost host;
    FakeRenderGeometry geometry;
    std::unique_ptr<gfx::GfxWindow> window;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace tvk::test
