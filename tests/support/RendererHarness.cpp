/*
 * Gives tests a renderer whose player settings and geometry come from fakes. The engine's opaque
 * geometry pointers are addresses of fake structures, cast one way when handed out and back when
 * they come in. The harness puts shaders and filter definitions in place, installs the seams and
 * creates the window before it makes the renderer, and takes the renderer down first. Init then
 * starts the renderer, and the read functions copy its front or back buffer into plain pixels once
 * there is a device.
 */
#include "support/RendererHarness.h"

#include <cstring>
#include <filesystem>

#include "foundation/MTL.h"
#include "platform/PathResolver.h"
#include "render/ShaderManifest.h"

namespace tvk::test {

bool FakeRenderHost::GetPlayerSetting(const char* key, char* buffer, uint32_t size)
{
    auto found = settings.find(key);
    // Size 0 is refused here because size - 1 below would wrap around. A value too long is cut and
    // still answers true: "1024" into 4 bytes gives "102".
    if (found == settings.end() || size == 0) return false;
    std::strncpy(buffer, found->second.c_str(), size - 1);
    buffer[size - 1] = '\0';
    return true;
}

namespace {

void View(FakeRenderBlock& b, RenderBlockView& out)
{
    // The counts come from the array lengths: 96 vertex entries make 3 vertices, 6 triangle
    // entries 2 triangles, 6 edge entries 3 edges. The pointers lead into the block's own arrays,
    // so a view is good only until those change size.
    out.vertexCount = uint32_t(b.vertices.size() / 32);
    out.vertices = b.vertices.data();
    out.triangleCount = uint32_t(b.triangles.size() / 3);
    out.triangles = b.triangles.data();
    out.edgeCount = uint32_t(b.edges.size() / 2);
    out.edges = b.edges.data();
    out.furVertices = b.fur.empty() ? nullptr : b.fur.data();
    // Addresses, not values, so a buffer stored through the view stays with the block for the next
    // view.
    out.vertexBuffer = &b.vertexBuffer;
    out.triangleBuffer = &b.triangleBuffer;
    out.edgeBuffer = &b.edgeBuffer;
    out.furBuffer = &b.furBuffer;
    out.cloneSource = reinterpret_cast<RENDER_BLOCK*>(b.cloneSource);
}

}  // namespace

bool FakeRenderGeometry::GetRenderBlock(GeometrySet* set, int32_t block, RenderBlockView& out)
{
    FakeGeometrySet* s = reinterpret_cast<FakeGeometrySet*>(set);
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (!s || block < 0 || size_t(block) >= s->blocks.size()) return false;
    View(s->blocks[size_t(block)], out);
    return true;
}

bool FakeRenderGeometry::GetRenderBlock(RENDER_BLOCK* block, RenderBlockView& out)
{
    if (!block) return false;
    View(*reinterpret_cast<FakeRenderBlock*>(block), out);
    return true;
}

bool FakeRenderGeometry::GetMorphTarget(MORPH_TARGET* target, MorphTargetView& out)
{
    FakeRenderMorph* t = reinterpret_cast<FakeRenderMorph*>(target);
    if (!t) return false;
    out.count = t->count;
    out.data = t->data;
    out.scale = t->scale;
    out.buffer = &t->buffer;
    return true;
}

void FakeRenderGeometry::ForgetMorphTargetData(MORPH_TARGET* target)
{
    // Only the data pointer goes: count, scale and buffer stay, so a later view has a count with
    // null data.
    if (target) reinterpret_cast<FakeRenderMorph*>(target)->data = nullptr;
}

MorphTargets* FakeRenderGeometry::GetMorphTargets(GeometrySet* set, int32_t)
{
    FakeGeometrySet* s = reinterpret_cast<FakeGeometrySet*>(set);
    // The set's own address serves as the handle for its targets, and GetMorphTargetAt casts it
    // back. A set without targets answers null.
    return s && !s->targets.empty() ? reinterpret_cast<MorphTargets*>(s) : nullptr;
}

MORPH_TARGET* FakeRenderGeometry::GetMorphTargetAt(MorphTargets* targets, int32_t index)
{
    FakeGeometrySet* s = reinterpret_cast<FakeGeometrySet*>(targets);
    if (!s || index < 0 || size_t(index) >= s->targets.size()) return nullptr;
    return reinterpret_cast<MORPH_TARGET*>(&s->targets[size_t(index)]);
}

bool FakeRenderGeometry::GetMorphState(RenderableObject* object, int32_t, MorphStateView& out)
{
    if (!object) return false;
    out = reinterpret_cast<FakeGeometrySet*>(object)->state;
    return true;
}

const uint16_t* FakeRenderGeometry::GetVertexLightingData(RenderableObject* object, int32_t block)
{
    FakeGeometrySet* s = reinterpret_cast<FakeGeometrySet*>(object);
    if (!s || block < 0 || size_t(block) >= s->blocks.size()) return nullptr;
    return s->blocks[size_t(block)].lighting;
}

namespace {

// Every harness of a program reads the same shader files: they are built once and copied in.
const std::filesystem::path& BuiltShaderFolder()
{
    // Must come before the path below: the shaders are built inside this folder, which lives until
    // the program ends.
    static const TempDir folder;
    static const std::filesystem::path shaders = [] {
        std::string error;
        const std::filesystem::path out = folder.path() / "Shaders";
        BuildShaderFiles((SourceDir() / "data/shaders/manifest.txt").string(), out.string(), nullptr, error);
        return out;
    }();
    return shaders;
}

}  // namespace

gfx::AdapterPreset SmallDesktopPreset(const char* name, uint32_t width, uint32_t height)
{
    const gfx::AdapterPreset* named = gfx::FindAdapterPreset(name);
    gfx::AdapterPreset preset = named ? *named : gfx::AdapterPreset();
    // The given size counts only when the preset has no desktop of its own. Either way the desktop
    // mode becomes the only mode in the list.
    if (!preset.desktop.width) preset.desktop = {width, height, 60, gfx::Format::X8R8G8B8};
    preset.modes = {preset.desktop};
    return preset;
}

RendererHarness::RendererHarness(const gfx::AdapterPreset& preset, uint32_t windowWidth, uint32_t windowHeight)
{
    gfx::Adapter::SetPresetOverride(&preset);
    std::error_code copyError;
    std::filesystem::copy(BuiltShaderFolder(), roots.data().path() / "Shaders", std::filesystem::copy_options::recursive,
                          copyError);
    // The overlay filters' definitions, which a title that loads them at set-up needs.
    for (const char* filter : {"avarness.def", "hunter_sense.def", "multi_score.def"})
        roots.data().write(std::string("Scripts/") + filter, ReadWholeFile(SourceDir() / "data/scripts" / filter));
    // Has to follow the copying, so that no lookup made before the files were there is kept.
    platform::PathResolver::Invalidate();
    RenderHostSeam::Install(&host);
    RenderGeometrySeam::Install(&geometry);
    window = gfx::GfxWindow::Create(windowWidth, windowHeight);
    renderer = std::make_unique<Renderer>();
    renderer->SetRenderThread();
}

RendererHarness::~RendererHarness()
{
    // Reset by hand, because the members would otherwise be destroyed only after this body, with
    // the seams already gone.
    renderer.reset();
    window.reset();
    RenderHostSeam::Install(nullptr);
    RenderGeometrySeam::Install(nullptr);
    gfx::Adapter::SetPresetOverride(nullptr);
}

bool RendererHarness::Init(bool windowed, uint32_t width, uint32_t height)
{
    return window && renderer->Init(window->get(), windowed, width, height, 60, false);
}

std::vector<uint32_t> RendererHarness::ReadFront()
{
    gfx::Device* device = renderer->GetD3DDevice();
    if (!device) return {};
    gfx::Surface* surface = device->CreateOffscreenPlainSurface(device->GetFrontWidth(), device->GetFrontHeight(),
                                                                gfx::Format::A8R8G8B8, gfx::Pool::SystemMem);
    // Starts as zeros, so a failed copy or lock gives an all-zero image of full size; an empty
    // result means there is no device.
    std::vector<uint32_t> pixels(size_t(device->GetFrontWidth()) * device->GetFrontHeight());
    gfx::LockedRect locked;
    if (surface && device->GetFrontBufferData(surface) == gfx::Result::Ok &&
        surface->LockRect(locked, nullptr, gfx::Lock::ReadOnly) == gfx::Result::Ok) {
        std::memcpy(pixels.data(), locked.bits, pixels.size() * 4);
        surface->UnlockRect();
    }
    if (surface) surface->Release();
    return pixels;
}

}  // namespace tvk::test

namespace tvk::test {

std::vector<uint32_t> RendererHarness::ReadBackBuffer()
{
    gfx::Device* device = renderer->GetD3DDevice();
    if (!device) return {};
    // The size comes from the back buffer itself here. This surface is released at the end whether
    // or not the copy worked.
    gfx::Surface* back = device->GetBackBuffer(0, 0);
    gfx::Surface* copy = device->CreateOffscreenPlainSurface(back->width(), back->height(), gfx::Format::A8R8G8B8,
                                                             gfx::Pool::SystemMem);
    std::vector<uint32_t> pixels(size_t(back->width()) * back->height());
    gfx::LockedRect locked;
    if (copy && device->GetRenderTargetData(back, copy) == gfx::Result::Ok &&
        copy->LockRect(locked, nullptr, gfx::Lock::ReadOnly) == gfx::Result::Ok) {
        std::memcpy(pixels.data(), locked.bits, pixels.size() * 4);
        copy->UnlockRect();
    }
    if (copy) copy->Release();
    back->Release();
    return pixels;
}

std::vector<std::string> SimpleShaderTable(const ShaderManifest& manifest, const char* file)
{
    std::vector<std::vector<std::string>> tables;
    for (const ShaderFileLayout& layout : ShaderFileLayouts()) {
        if (layout.name != file) continue;
        std::string error;
        if (!manifest.BuildTables(layout, tables, error)) return {};
    }
    // No layout of that name leaves `tables` empty, and the answer is then an empty list instead
    // of an index into nothing.
    return tables.empty() ? std::vector<std::string>{} : tables[Renderer::Simple];
}

}  // namespace tvk::test
