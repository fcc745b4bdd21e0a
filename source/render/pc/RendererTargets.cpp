// RendererTargets.cpp: the render targets (shadow maps, mirror, screen, blur, glow, light-map and
// intensity targets), their creation with the device's resources, and the passes' begin and end
// operations that bind them.
#include <algorithm>

#include "render/Renderer.h"

namespace {

using namespace tvk::gfx;

// Clears use depth 1 and stencil 128 throughout.
constexpr float kClearDepth = 1.0f;
constexpr uint32_t kClearStencil = 128;
constexpr uint32_t kAll = Clear::Target | Clear::ZBuffer | Clear::Stencil;
// The border kept inside each split of the directional shadow atlas.
constexpr uint32_t kSplitBorder = 2;
// Shared by the intensity targets and the system-memory read-back surface, because copying a
// target into such a surface needs equal sizes and formats.
constexpr uint32_t kIntensitySize = 64;

// Takes the pointer by reference and nulls it, so releasing a member twice, or one that was not
// created, does nothing.
template <class T>
void ReleaseObject(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// The depth bias states take a float's bit pattern in an integer.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and release

Renderer::RenderTarget Renderer::CreateTarget(uint32_t width, uint32_t height, Format format, bool depth)
{
    // Failure shows as null members in the returned target, so callers have to test both. The
    // depth flag chooses the usage, and the format must suit it.
    RenderTarget target;
    // The lower limit of 1 matters for reduced sizes: a screen 3 pixels wide shifted right by 2
    // would ask for width 0, which the device refuses. One mip level is made, and the default pool
    // means that the texture must be released before a device reset.
    target.texture = m_device->CreateTexture(std::max(width, 1u), std::max(height, 1u), 1,
                                             depth ? Usage::DepthStencil : Usage::RenderTarget, format, Pool::Default);
    // The surface carries a reference of its own, so texture and surface are both released in
    // ReleaseTarget.
    if (target.texture) target.surface = target.texture->GetSurfaceLevel(0);
    return target;
}

void Renderer::ReleaseTarget(RenderTarget& target)
{
    ReleaseObject(target.surface);
    ReleaseObject(target.texture);
}

// Stops at the first failure and leaves what was already made in the members. DestroyTargets copes
// with such a partial set, because it skips nulls.
bool Renderer::CreateTargets()
{
    const uint32_t W = m_screenWidth, H = m_screenHeight;
    const uint32_t mode = m_shaderMode;
    const bool shadowed = HasDirectionalShadowMap(mode);
    auto ok = [](const RenderTarget& t) { return t.texture && t.surface; };

    // Shadow targets.
    if (shadowed) {
        // Modes 2, 3, 5 and 6 get a D24S8 shadow map and every other shadowed mode gets DF16; mode
        // 8, for example, takes DF16.
        const Format depthFormat = (mode == 2 || mode == 3 || mode == 5 || mode == 6) ? Format::D24S8 : Format::DF16;
        m_shadowDepth = CreateTarget(m_shadowSize, m_shadowSize, depthFormat, true);
        if (!ok(m_shadowDepth)) return false;
        // Direct3D 9 needs a colour target bound along with the depth surface, even for a
        // depth-only pass. This one has the same size and is not drawn into, as
        // BeginRenderToShadowDirectional masks colour writes.
        m_shadowColor = m_device->CreateRenderTarget(m_shadowSize, m_shadowSize, Format::A8R8G8B8, false);
        if (!m_shadowColor) return false;
    }
    if (m_highSet && m_pointCount > 0) {
        // One intermediate target and one depth surface serve all the point lights, while the
        // cubes hold the result of each light.
        m_pointTarget = CreateTarget(m_pointSize, m_pointSize, Format::G16R16);
        if (!ok(m_pointTarget)) return false;
        // The configured count is capped by the array, so a larger setting creates fewer cubes
        // instead of writing past the end.
        for (uint32_t c = 0; c < m_pointCount && c < m_pointCubes.size(); ++c) {
            m_pointCubes[c] = m_device->CreateCubeTexture(m_pointSize, 1, Usage::RenderTarget, Format::G16R16,
                                                          Pool::Default);
            if (!m_pointCubes[c]) return false;
            // Each face surface holds its own reference, which DestroyTargets gives back. A face
            // that could not be obtained stays null and is tested when it is bound.
            for (uint32_t f = 0; f < 6; ++f) m_pointFaces[c][f] = m_pointCubes[c]->GetCubeMapSurface(CubeFace(f), 0);
        }
        m_pointDepth = m_device->CreateDepthStencilSurface(m_pointSize, m_pointSize, Format::D24S8);
        if (!m_pointDepth) return false;
    }
    if (m_highSet && m_spotCount > 0) {
        // Same arrangement as for the point lights: a shared target with depth, plus one map per
        // light without depth.
        m_spotTarget = CreateTarget(m_spotSize, m_spotSize, Format::G16R16);
        if (!ok(m_spotTarget)) return false;
        for (uint32_t i = 0; i < m_spotCount && i < m_spotMaps.size(); ++i) {
            m_spotMaps[i] = CreateTarget(m_spotSize, m_spotSize, Format::G16R16);
            if (!ok(m_spotMaps[i])) return false;
        }
        m_spotDepth = m_device->CreateDepthStencilSurface(m_spotSize, m_spotSize, Format::D24S8);
        if (!m_spotDepth) return false;
    }

    // Colour targets.
    if (m_halfCount > 0) {
        // Only entries 0 and 1 are created. The binding methods return early for an index whose
        // surface is null.
        for (uint32_t i = 0; i < 2; ++i) {
            m_mirror[i] = CreateTarget(W >> 1, H >> 1, Format::A8R8G8B8);
            if (!ok(m_mirror[i])) return false;
        }
        if (m_highSet) {
            // These three are bound together as multiple targets. All the formats are 32 bits
            // wide, which Direct3D 9 hardware may require of targets used at the same time.
            const Format formats[3] = {Format::R32F, Format::A8R8G8B8, Format::A8R8G8B8};
            for (uint32_t i = 0; i < 3; ++i) {
                m_mirrorDefer[i] = CreateTarget(W >> 1, H >> 1, formats[i]);
                if (!ok(m_mirrorDefer[i])) return false;
            }
        }
    }
    if (m_highSet) {
        // The Unknown format at index 4 is not used, because the loop handles that entry
        // separately.
        const Format formats[6] = {Format::A8R8G8B8, Format::R32F, Format::A8R8G8B8,
                                   Format::A8R8G8B8, Format::Unknown, Format::A8R8G8B8};
        for (uint32_t i = 0; i < 6; ++i) {
            if (i == 4) {
                // The same texture as target 3, a second reference.
                m_normal[4] = m_normal[3];
                // Entries 3 and 4 are released independently in DestroyTargets, so the copy needs
                // its own references to both objects. The pointers are valid here, since the loop
                // has already created and tested entry 3.
                m_normal[4].texture->AddRef();
                m_normal[4].surface->AddRef();
                continue;
            }
            m_normal[i] = CreateTarget(W, H, formats[i]);
            if (!ok(m_normal[i])) return false;
        }
    } else {
        // The normal set has no separate geometry targets, so entries 3 and up stay empty.
        const Format formats[3] = {Format::A8R8G8B8, Format::R32F, Format::A8R8G8B8};
        for (uint32_t i = 0; i < 3; ++i) {
            m_normal[i] = CreateTarget(W, H, formats[i]);
            if (!ok(m_normal[i])) return false;
        }
    }
    for (uint32_t i = 0; i < m_quarterCount && i < m_blur.size(); ++i) {
        m_blur[i] = CreateTarget(W >> 2, H >> 2, Format::A8R8G8B8);
        if (!ok(m_blur[i])) return false;
    }
    for (uint32_t i = 0; i < m_glowCount && i < m_glow.size(); ++i) {
        // Dividing before multiplying keeps the size a multiple of 4: 1280 by 720 gives 512 by
        // 288.
        m_glow[i] = CreateTarget((W / 10) * 4, (H / 10) * 4, Format::A8R8G8B8);
        if (!ok(m_glow[i])) return false;
    }
    if (m_lightMapCount > 0) {
        m_lightMapExt = CreateTarget(m_lightMapSize, m_lightMapSize, Format::A8R8G8B8);
        if (!ok(m_lightMapExt)) return false;
        for (uint32_t i = 0; i < m_lightMapCount && i < m_lightMaps.size(); ++i) {
            m_lightMaps[i] = CreateTarget(m_lightMapSize, m_lightMapSize, Format::A8R8G8B8);
            if (!ok(m_lightMaps[i])) return false;
        }
    }

    // Intensity surfaces, the back buffer, the depth surfaces.
    m_intensityReadBack = m_device->CreateOffscreenPlainSurface(kIntensitySize, kIntensitySize, Format::R32F,
                                                                Pool::SystemMem);
    if (!m_intensityReadBack) return false;
    for (uint32_t i = 0; i < m_intensityCount && i < m_intensity.size(); ++i) {
        m_intensity[i] = CreateTarget(kIntensitySize, kIntensitySize, Format::R32F);
        if (!ok(m_intensity[i])) return false;
    }
    // The device hands out the back buffer with an added reference, so it has to be released like
    // the targets created here.
    m_backBuffer = m_device->GetBackBuffer(0, 0);
    if (!m_backBuffer) return false;
    if (m_halfCount > 0) {
        // The size limits repeat those in CreateTarget, which this call bypasses; depth and colour
        // must agree in size for the half-size passes.
        m_depthHalf = m_device->CreateDepthStencilSurface(std::max(W >> 1, 1u), std::max(H >> 1, 1u), Format::D24S8);
        if (!m_depthHalf) return false;
    }
    // Shared by the screen-sized targets and the back buffer, so depth written in one of these
    // passes is still there in the next unless it is cleared.
    m_depthFull = m_device->CreateDepthStencilSurface(W, H, Format::D24S8);
    return m_depthFull != nullptr;
}

void Renderer::DestroyTargets()
{
    if (m_device) {
        // Nothing of ours stays bound to the device.
        m_device->SetRenderTarget(1, nullptr);
        // Slot 0 is left out on purpose: Direct3D 9 does not accept a null target there.
        m_device->SetRenderTarget(2, nullptr);
        m_device->SetRenderTarget(3, nullptr);
        m_device->SetDepthStencilSurface(nullptr);
        // A bound texture is kept alive by the device, and a default-pool resource still alive
        // makes a device reset fail.
        for (uint32_t stage = 0; stage < Device::kMaxStages; ++stage) m_device->SetTexture(stage, nullptr);
    }
    ReleaseObject(m_depthHalf);
    ReleaseObject(m_depthFull);
    ReleaseObject(m_pointDepth);
    ReleaseObject(m_spotDepth);
    ReleaseObject(m_intensityReadBack);
    ReleaseObject(m_shadowColor);
    // Faces and cubes hold separate references, so both have to be released before a cube is
    // really gone.
    for (auto& faces : m_pointFaces)
        for (Surface*& face : faces) ReleaseObject(face);
    for (CubeTexture*& cube : m_pointCubes) ReleaseObject(cube);
    ReleaseTarget(m_shadowDepth);
    ReleaseTarget(m_pointTarget);
    ReleaseTarget(m_spotTarget);
    ReleaseTarget(m_lightMapExt);
    // These five arrays have the same type, which lets one list hold their addresses.
    for (auto* set : {&m_spotMaps, &m_mirror, &m_mirrorDefer, &m_glow, &m_intensity})
        for (RenderTarget& target : *set) ReleaseTarget(target);
    // Entries 3 and 4 may name the same texture; each release here matches one reference taken in
    // CreateTargets.
    for (RenderTarget& target : m_normal) ReleaseTarget(target);
    for (RenderTarget& target : m_blur) ReleaseTarget(target);
    for (RenderTarget& target : m_lightMaps) ReleaseTarget(target);
    // The back buffer goes last: target 0 is bound to it while the others are released.
    ReleaseObject(m_backBuffer);
}

// ---------------------------------------------------------------------------------------------
// Binding helpers

void Renderer::SetTargets(Surface* color, Surface* depth)
{
    // A null colour keeps the present target 0, whereas a null depth really unbinds the depth
    // surface. In Direct3D 9 binding target 0 resets the viewport to the whole target, so callers
    // set their viewport after this call.
    if (color) m_device->SetRenderTarget(0, color);
    m_device->SetDepthStencilSurface(depth);
}

void Renderer::SetDeviceViewport(const Viewport& viewport) { m_device->SetViewport(viewport); }

void Renderer::ClearDevice(uint32_t flags, uint32_t color)
{
    // A clear is confined to the current viewport. Clearing between SetTargets and
    // SetDeviceViewport therefore covers the whole target. The colour is ignored unless the flags
    // include Clear::Target.
    m_device->Clear(flags, color, kClearDepth, kClearStencil);
}

Viewport Renderer::HalfViewport(const Viewport& v)
{
    // The near edge rounds down and the far edge up, so no covered pixel is lost. With x 101 and
    // width 200 the result starts at 50 and is 151 - 50 = 101 wide. The depth range is narrowed to
    // 0.01 to 0.99, unlike the other reduced viewports.
    return {v.x / 2, v.y / 2, ((v.width + v.x + 1) >> 1) - v.x / 2, ((v.height + v.y + 1) >> 1) - v.y / 2, 0.01f, 0.99f};
}

Viewport Renderer::QuarterViewport(const Viewport& v)
{
    // The same rounding in quarters: x 5 and width 10 start at 1, and the far edge (15 + 3) >> 2 =
    // 4 gives a width of 3.
    return {v.x / 4, v.y / 4, ((v.width + v.x + 3) >> 2) - v.x / 4, ((v.height + v.y + 3) >> 2) - v.y / 4, 0.0f, 1.0f};
}

Viewport Renderer::GlowViewport(const Viewport& v)
{
    // Works in blocks of 10 screen pixels that become 4 target pixels. With x 25 and width 100 the
    // start is 2 * 4 = 8 and the width is (132 / 10 - 2) * 4 = 44. Adding 7 rounds the far edge up
    // only when at least 3 pixels of the last block are used.
    return {(v.x / 10) * 4, (v.y / 10) * 4, ((v.width + v.x + 7) / 10 - v.x / 10) * 4,
            ((v.height + v.y + 7) / 10 - v.y / 10) * 4, 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------------------------
// Shadow targets

void Renderer::BeginRenderToShadowDirectional(uint32_t split)
{
    if (!m_shadowColor || !m_shadowDepth.surface) return;
    SetTargets(m_shadowColor, m_shadowDepth.surface);
    // Clears the depth of the whole atlas while the viewport still covers it. Split 0 must
    // therefore be drawn first; clearing on a later split could wipe finished ones.
    if (split == 0) ClearDevice(Clear::ZBuffer | Clear::Stencil, 0);
    const uint32_t half = m_shadowSize / 2;
    // The four splits form a two-by-two grid: bit 0 picks the column and split / 2 the row. With a
    // shadow size of 2048, split 3 starts at 1026, 1026 and is 1020 on each side. The border keeps
    // filtering near an edge from reading the neighbouring split.
    SetDeviceViewport({(split & 1) * half + kSplitBorder, (split / 2) * half + kSplitBorder, half - 2 * kSplitBorder,
                       half - 2 * kSplitBorder, 0.0f, 1.0f});
    // These states are set once and hold for the remaining splits, so nothing drawn between the
    // splits may change them.
    if (split == 0) {
        m_device->SetRenderState(RS::ColorWriteEnable, 0);
        m_device->SetRenderState(RS::DepthBias, FloatBits(0.0f));
        m_device->SetRenderState(RS::SlopeScaleDepthBias, FloatBits(1.5f));
    }
}

void Renderer::EndRenderToShadowDirectional(uint32_t split)
{
    // The states are restored only after the last split. A sequence that ends before split 3 would
    // leave colour writes off for the passes that follow.
    if (split != 3) return;
    m_device->SetRenderState(RS::ColorWriteEnable, ColorWrite::All);
    m_device->SetRenderState(RS::DepthBias, FloatBits(0.0f));
    m_device->SetRenderState(RS::SlopeScaleDepthBias, FloatBits(0.0f));
}

void Renderer::BeginRenderToShadowPointExt(uint32_t, uint32_t)
{
    if (!m_pointTarget.surface) return;
    SetTargets(m_pointTarget.surface, m_pointDepth);
    // Both channels start at 1, the largest value of the format, so texels that no caster covers
    // keep it.
    ClearDevice(kAll, 0xFFFFFFFFu);
}

void Renderer::BeginRenderToShadowPoint(uint32_t cube, uint32_t face)
{
    if (cube >= m_pointFaces.size() || face >= 6 || !m_pointFaces[cube][face]) return;
    // Neither depth nor a clear is involved, so the pass must cover the whole face; texels it
    // misses keep their old contents.
    SetTargets(m_pointFaces[cube][face], nullptr);
}

void Renderer::BeginRenderToShadowSpotExt(uint32_t)
{
    if (!m_spotTarget.surface) return;
    SetTargets(m_spotTarget.surface, m_spotDepth);
    // Starts at the largest value, as for point lights. The full viewport comes from binding the
    // target.
    ClearDevice(kAll, 0xFFFFFFFFu);
}

void Renderer::BeginRenderToShadowSpot(uint32_t index)
{
    if (index >= m_spotMaps.size() || !m_spotMaps[index].surface) return;
    // As for a cube face, the map is not cleared and has no depth, so it has to be drawn over
    // completely.
    SetTargets(m_spotMaps[index].surface, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Mirrors

void Renderer::BeginRenderToMirror(uint32_t index)
{
    // Unlike the antialiased variant below, this one does not clear, so it can return to a mirror
    // target and keep its colour and depth.
    if (index >= m_mirror.size() || !m_mirror[index].surface) return;
    SetTargets(m_mirror[index].surface, m_depthHalf);
    SetDeviceViewport(HalfViewport(m_viewport));
}

void Renderer::BeginRenderToMirrorAntialiased(uint32_t index)
{
    if (!m_highSet) {
        if (index > 2 || !m_mirror[index].surface) return;
        SetTargets(m_mirror[index].surface, m_depthHalf);
        // Depth and stencil are cleared as well, because the normal set has no earlier geometry
        // pass whose depth is needed.
        ClearDevice(kAll, 0xFF404040u);
    } else if (index <= 2) {
        if (!m_mirror[index].surface) return;
        SetTargets(m_mirror[index].surface, m_depthHalf);
        // Only the colour is cleared: the depth and stencil written by the index 5 pass stay in
        // m_depthHalf for this one. Index 5 therefore has to come first.
        ClearDevice(Clear::Target, 0xFF404040u);
    } else if (index == 5) {
        // Testing the first surface is enough after a successful CreateTargets, which makes all
        // three or fails.
        if (!m_mirrorDefer[0].surface) return;
        SetTargets(m_mirrorDefer[0].surface, m_depthHalf);
        m_device->SetRenderTarget(1, m_mirrorDefer[1].surface);
        m_device->SetRenderTarget(2, m_mirrorDefer[2].surface);
        // One clear writes the same colour to all three bound targets, so it has to come after
        // slots 1 and 2 are set.
        ClearDevice(kAll, 0xFF80FF80u);
    } else {
        return;
    }
    SetDeviceViewport(HalfViewport(m_viewport));
}

void Renderer::EndRenderToMirrorAntialiased(uint32_t index)
{
    // Without multisampling there is nothing to resolve in the normal set.
    if (!m_highSet || index != 5 || !m_mirrorDefer[0].surface) return;
    SetTargets(m_mirrorDefer[0].surface, m_depthHalf);
    // Slots 1 and 2 have to be emptied before these textures are sampled, as a texture cannot be
    // read while it is a render target.
    m_device->SetRenderTarget(1, nullptr);
    m_device->SetRenderTarget(2, nullptr);
    // Binding target 0 again has reset the viewport, so the half-size one is set once more.
    SetDeviceViewport(HalfViewport(m_viewport));
}

// ---------------------------------------------------------------------------------------------
// Screen-sized targets

void Renderer::BeginRenderToNormal(uint32_t kind)
{
    if (kind >= m_normal.size() || !m_normal[kind].surface) return;
    // Nothing is cleared, so this resumes drawing on a target with its contents and the shared
    // depth intact.
    SetTargets(m_normal[kind].surface, m_depthFull);
    SetDeviceViewport(m_viewport);
}

void Renderer::BeginRenderToNormalAntialiased(uint32_t kind)
{
    if (!m_highSet) {
        // Kind 2 is refused because in this set its target is only the destination of the copy
        // made in EndRenderToNormalAntialiased.
        if (kind > 1 || !m_normal[kind].surface) return;
        SetTargets(m_normal[kind].surface, m_depthFull);
        // In a window the clear also blackens the area outside m_viewport, since the narrower
        // viewport is set only at the end.
        if (kind == 0 && m_windowed) ClearDevice(Clear::Target, 0xFF000000u);
        if (kind == 1) ClearDevice(kAll, 0xFFFFFFFFu);
    } else {
        // Kind 2 is not bound on its own here either: it is slot 1 of the kind 3 pass and later
        // the destination of a copy.
        if (kind == 2 || kind > 5 || !m_normal[kind].surface) return;
        if (kind == 3) {
            // Kind 3 fills the geometry targets, entries 1, 2 and 3, in one pass.
            SetTargets(m_normal[1].surface, m_depthFull);
            m_device->SetRenderTarget(1, m_normal[2].surface);
            m_device->SetRenderTarget(2, m_normal[3].surface);
        } else {
            SetTargets(m_normal[kind].surface, m_depthFull);
        }
        if (kind == 0 && m_windowed) ClearDevice(Clear::Target, 0xFF000000u);
        if (kind == 1) ClearDevice(kAll, 0xFFFFFFFFu);
        if (kind == 3) ClearDevice(kAll, 0xFF80FF80u);
        // Depth is kept, so kinds 4 and 5 can still test against what kind 3 drew. Kind 4 shares
        // its texture with entry 3, so this clear destroys the third geometry output; passes that
        // read it must be finished.
        if (kind == 4 || kind == 5) ClearDevice(Clear::Target, 0xFF000000u);
    }
    SetDeviceViewport(m_viewport);
}

void Renderer::EndRenderToNormalAntialiased(uint32_t kind)
{
    if (!m_highSet) {
        // Kind 2 draws nothing: it copies the screen colour into entry 2, so that shaders can read
        // it while entry 0 goes on being drawn to. Size and format are equal, hence no filter.
        if (kind == 2 && m_normal[0].surface && m_normal[2].surface)
            m_device->StretchRect(m_normal[0].surface, nullptr, m_normal[2].surface, nullptr, StretchFilter::None);
        return;
    }
    if (kind == 2) {
        // In the high set this overwrites a geometry target, so whatever reads entry 2 as geometry
        // has to run before the copy.
        if (m_normal[0].surface && m_normal[2].surface)
            m_device->StretchRect(m_normal[0].surface, nullptr, m_normal[2].surface, nullptr, StretchFilter::None);
        return;
    }
    if (kind == 3) {
        // Goes back to a single target and keeps the depth bound; slots 1 and 2 must be empty
        // before their textures are sampled.
        SetTargets(m_normal[1].surface, m_depthFull);
        m_device->SetRenderTarget(1, nullptr);
        m_device->SetRenderTarget(2, nullptr);
    } else if (kind == 4 || kind == 5) {
        // Returns to the main screen colour, so the texture just drawn is free to be sampled.
        SetTargets(m_normal[0].surface, m_depthFull);
    } else {
        return;
    }
    SetDeviceViewport(m_viewport);
}

void Renderer::BeginRenderToBackBuffer()
{
    if (!m_backBuffer) return;
    SetTargets(m_backBuffer, m_depthFull);
    SetDeviceViewport(m_viewport);
    // Wireframe lines leave gaps in which an earlier picture would show through. The viewport is
    // already set, so only its area is cleared.
    if (m_wireframe) ClearDevice(kAll, 0xFF000000u);
}

// ---------------------------------------------------------------------------------------------
// Reduced-size targets

void Renderer::BeginRenderToBlur(uint32_t index)
{
    if (index >= m_blur.size() || !m_blur[index].surface) return;
    SetTargets(m_blur[index].surface, nullptr);
    // In a window the first two targets are cleared in full before the viewport is narrowed, so
    // filter taps beyond its edge read zero and not old contents.
    if (m_windowed && index < 2) ClearDevice(Clear::Target, 0);
    SetDeviceViewport(QuarterViewport(m_viewport));
}

void Renderer::BeginRenderToGlow(uint32_t index)
{
    if (index >= m_glow.size() || !m_glow[index].surface) return;
    SetTargets(m_glow[index].surface, nullptr);
    // Has to precede the viewport for the same reason as in BeginRenderToBlur.
    if (m_windowed && index < 2) ClearDevice(Clear::Target, 0);
    SetDeviceViewport(GlowViewport(m_viewport));
}

// A light map is drawn whole: binding it makes the viewport cover it (the scene's viewport kept
// would cover the wrong texels of the map).
void Renderer::BeginRenderToLightMapExt(uint32_t)
{
    if (!m_lightMapExt.surface) return;
    SetTargets(m_lightMapExt.surface, nullptr);
    // The intermediate map starts at zero on each bind, so binding it again in the middle of a
    // light map loses what was drawn.
    ClearDevice(Clear::Target, 0);
}

void Renderer::BeginRenderToLightMap(uint32_t index)
{
    if (index >= m_lightMaps.size() || !m_lightMaps[index].surface) return;
    // Not cleared, in contrast to the intermediate map: earlier contents remain wherever the pass
    // does not draw.
    SetTargets(m_lightMaps[index].surface, nullptr);
}

void Renderer::BeginRenderToIntensity()
{
    if (!m_intensity[0].surface) return;
    // Read before the bind, which would replace it with the size of the intensity target; the
    // caller's viewport is put back afterwards.
    const Viewport keep = m_device->GetViewport();
    SetTargets(m_intensity[0].surface, nullptr);
    SetDeviceViewport(keep);
}

// ---------------------------------------------------------------------------------------------
// Target textures

Texture* Renderer::GetTargetTexture(Target target) const
{
    switch (target) {
    case Target::ShadowDirectional: return m_shadowDepth.texture;
    case Target::ShadowPointExt: return m_pointTarget.texture;
    case Target::ShadowSpotExt: return m_spotTarget.texture;
    case Target::LightMapExt: return m_lightMapExt.texture;
    }
    // Reached only by a value outside the four enumerators; the binders then leave the stage
    // without a texture.
    return nullptr;
}

// Returns a borrowed pointer that is valid until DestroyTargets, so it should be fetched again
// after the targets are recreated. In the high set, indices 3 and 4 return the same texture.
Texture* Renderer::GetNormalTexture(uint32_t index) const { return index < m_normal.size() ? m_normal[index].texture : nullptr; }
// Covers the colour mirrors only; the geometry targets of the high set are reached through
// SetTextureMirrorNormal.
Texture* Renderer::GetMirrorTexture(uint32_t index) const { return index < m_mirror.size() ? m_mirror[index].texture : nullptr; }
Texture* Renderer::GetBlurTexture(uint32_t index) const { return index < m_blur.size() ? m_blur[index].texture : nullptr; }
Texture* Renderer::GetGlowTexture(uint32_t index) const { return index < m_glow.size() ? m_glow[index].texture : nullptr; }
Texture* Renderer::GetLightMapTexture(uint32_t index) const
{
    // The bound is the array size and not the configured count, so a map beyond that count gives
    // null because its entry is empty.
    return index < m_lightMaps.size() ? m_lightMaps[index].texture : nullptr;
}
Texture* Renderer::GetShadowSpotTexture(uint32_t index) const
{
    return index < m_spotMaps.size() ? m_spotMaps[index].texture : nullptr;
}
CubeTexture* Renderer::GetShadowPointTexture(uint32_t index) const
{
    // Cubes are held as bare pointers, with their faces kept separately in m_pointFaces, so there
    // is no target structure to look into.
    return index < m_pointCubes.size() ? m_pointCubes[index] : nullptr;
}
