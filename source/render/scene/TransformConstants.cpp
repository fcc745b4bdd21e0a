// TransformConstants.cpp: the view and projection state of the scene passes (view and
// view-projection matrices, depth ranges, the near-field projection of first-person objects) and
// the constant setters that carry transforms: world matrix, bone palette, depth-bias and
// transparency-layer projections, screen-position transforms.
#include <algorithm>
#include <cstring>

#include "anim/RenderBlock.h"
#include "base/Log.h"
#include "foundation/math/Matrix.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "render/ShaderRegisters.h"
#include "scene/Camera.h"

namespace {

// The scene projection and the near-field one of first-person (Z-bias) objects, with the depth
// ranges that keep the two apart.
constexpr float kSceneNear = 0.1f, kSceneFar = 2000.0f, kSceneMinZ = 0.01f, kSceneMaxZ = 0.99f;
// The near-field depths end at 0.01, where the scene's begin, so under a less-equal test
// first-person objects stay in front of the scene however close a wall is.
constexpr float kNearFieldNear = 0.02f, kNearFieldFar = 20.0f, kNearFieldMinZ = 0.0f, kNearFieldMaxZ = 0.01f;

MATRIX4 Transposed(const MATRIX4& m)
{
    MATRIX4 out;
    mtTranspose(m, out);
    return out;
}

// m_view and m_viewProj are stored transposed, so their rows are what the shader registers take.
// World and bone matrices are stored untransposed and go up by Column instead.
VECTOR4 Row(const MATRIX4& m, int r) { return VECTOR4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }
VECTOR4 Column(const MATRIX4& m, int c) { return VECTOR4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); }

bool IsHighShaderMode(uint32_t mode) { return mode == 6 || mode == 12; }

}  // namespace

void Renderer::SetViewMatrix(const MATRIX4& m) { m_view = Transposed(m); }

void Renderer::SetViewProjMatrix(const MATRIX4& view, const MATRIX4& projection)
{
    MATRIX4 product;
    mtMultiply(view, projection, product);
    m_viewProj = Transposed(product);
}

void Renderer::SetDepthRange(float minZ, float maxZ)
{
    // Changes a copy: m_viewport keeps its own depth range, and a mirror view uses the halved
    // rectangle.
    tvk::gfx::Viewport viewport = m_renderMirror ? HalfViewport(m_viewport) : m_viewport;
    viewport.minZ = minZ;
    viewport.maxZ = maxZ;
    if (m_device) SetDeviceViewport(viewport);
}

void Renderer::SetFOV(float reference, float fov)
{
    // An exact comparison: the scene projection is chosen only when the caller passes the
    // reference value itself. SetFOV(60, 60) selects the scene, SetFOV(60, 45) the near field.
    const bool scene = fov == reference;
    SetDepthRange(scene ? kSceneMinZ : kNearFieldMinZ, scene ? kSceneMaxZ : kNearFieldMaxZ);
    if (!m_camera) return;
    m_camera->SetZNear(scene ? kSceneNear : kNearFieldNear);
    m_camera->SetZFar(scene ? kSceneFar : kNearFieldFar);
    // Zero keeps the camera's present angle while the planes still change.
    if (fov != 0.0f) m_camera->SetFov(fov);
    // Must come before the matrix is read, so that m_viewProj reflects the new planes and angle.
    // The shader registers keep the old matrix until SetVSCViewProjMatrix uploads it.
    m_camera->MarkChanged();
    m_viewProj = Transposed(m_camera->GetViewProjMatrix());
}

// ---- Constant uploads ---------------------------------------------------------------------------

void Renderer::UploadVSC(uint32_t first, uint32_t count)
{
    if (!m_device || first >= kVertexRegisters || count == 0) return;
    // `first` is known to be inside the file here, so the subtraction cannot wrap. Four registers
    // asked for from two below the end send two.
    count = std::min(count, kVertexRegisters - first);
    m_device->SetVertexShaderConstantF(first, &m_vertexConstants[first].x, count);
}

void Renderer::UploadPSC(uint32_t first, uint32_t count)
{
    if (!m_device || first >= kPixelRegisters || count == 0) return;
    count = std::min(count, kPixelRegisters - first);
    m_device->SetPixelShaderConstantF(first, &m_pixelConstants[first].x, count);
}

void Renderer::SetVSCViewMatrix()
{
    // Three rows are enough: the fourth row of a transposed view matrix is the constant 0, 0, 0,
    // 1.
    for (int r = 0; r < 3; ++r) m_vertexConstants[TVK_VC_VIEW + uint32_t(r)] = Row(m_view, r);
    UploadVSC(TVK_VC_VIEW, 3);
}

void Renderer::SetVSCViewProjMatrix()
{
    for (int r = 0; r < 4; ++r) m_vertexConstants[TVK_VC_VIEW_PROJ + uint32_t(r)] = Row(m_viewProj, r);
    UploadVSC(TVK_VC_VIEW_PROJ, 4);
}

void Renderer::SetVSCWorldMatrix()
{
    const GEOMETRY_RECORD* record = GetCurrentRecord();
    if (!record || !record->transform) return;
    // For a rigid record `transform` points at a matrix; SetVSCBoneMatrices reads the same field
    // as a table of bone indices. Calling the wrong setter for a record would misread the memory.
    const MATRIX4& world = *static_cast<const MATRIX4*>(record->transform);
    for (int c = 0; c < 3; ++c) m_vertexConstants[TVK_VC_WORLD + uint32_t(c)] = Column(world, c);
    UploadVSC(TVK_VC_WORLD, 3);
}

void Renderer::SetVSCBoneMatrices()
{
    const GEOMETRY_RECORD* record = GetCurrentRecord();
    if (!record || !record->block || !record->object) return;
    const RENDER_BLOCK& block = *record->block;
    // Blocks without bones are grass clusters.
    if (block.boneCount < 1) {
        SetVSCGrassClusterPalette();
        return;
    }
    uint32_t bones = uint32_t(block.boneCount);
    if (bones > TVK_VC_MAX_PALETTE_BONES) {
        // A mesh file may name more bones than the palette holds: the rest would be written past
        // the vertex registers.
        if (!m_bonePaletteClampLogged)
            LOG("renderer: a block of %u bones is drawn with the first %u", bones, TVK_VC_MAX_PALETTE_BONES);
        m_bonePaletteClampLogged = true;
        bones = TVK_VC_MAX_PALETTE_BONES;
    }
    const uint32_t* map = static_cast<const uint32_t*>(record->transform);
    const RenderableObject& object = *record->object;
    for (uint32_t i = 0; i < bones; ++i) {
        // Without a table the index is kNoBone. An index at or above the object's bone count gets
        // the identity, so it reads no matrix outside the object's own.
        const uint32_t bone = map ? map[i] : RENDER_BLOCK::kNoBone;
        const MATRIX4& m = bone < uint32_t(object.GetBoneCount()) ? object.GetBoneMatrix(int32_t(bone))
                                                                  : MATRIX4::IdentityMatrix;
        // Bone 0 starts at TVK_VC_WORLD, the registers the rigid world matrix uses, so each of the
        // two setters overwrites the other's values.
        for (int c = 0; c < 3; ++c)
            m_vertexConstants[TVK_VC_WORLD + TVK_VC_REGISTERS_PER_BONE * i + uint32_t(c)] = Column(m, c);
    }
    UploadVSC(TVK_VC_WORLD, TVK_VC_REGISTERS_PER_BONE * bones);
}

void Renderer::SetVSCViewProjMatrixZBias(float bias)
{
    VECTOR4& depth = m_vertexConstants[TVK_VC_VIEW_PROJ_DEPTH];
    VECTOR4& w = m_vertexConstants[TVK_VC_VIEW_PROJ_DEPTH + 1];
    if (bias == 0.0f) {
        depth = Row(m_viewProj, 2);
        w = Row(m_viewProj, 3);
    } else {
        // Camera depth z maps to k (z - n') / z with the near and far planes moved by the bias.
        const float nearPlane = (m_camera ? m_camera->GetZNear() : kSceneNear) + bias;
        const float farPlane = (m_camera ? m_camera->GetZFar() : kSceneFar) + bias;
        const float k = farPlane / (farPlane - nearPlane);
        const VECTOR4 viewDepth = Row(m_view, 2);
        depth = VECTOR4(k * viewDepth.x, k * viewDepth.y, k * viewDepth.z, k * viewDepth.w - k * nearPlane);
        w = viewDepth;
    }
    UploadVSC(TVK_VC_VIEW_PROJ_DEPTH, 2);
}

void Renderer::SetVSCViewProjMatrixTransparencyLayer(float layer)
{
    VECTOR4 depth = Row(m_viewProj, 2);
    VECTOR4 w = Row(m_viewProj, 3);
    if (layer != 0.0f) {
        // The geometry moves `layer` units toward the viewer in depth only.
        const float nearPlane = m_camera ? m_camera->GetZNear() : kSceneNear;
        const float farPlane = m_camera ? m_camera->GetZFar() : kSceneFar;
        // The factor is the projection's own depth scale, so both rows end up as if z were z -
        // layer. With planes 0.1 and 2000, a layer of 1 takes a point at z = 10 from 0.9901 to
        // 0.9889.
        depth.w -= layer * farPlane / (farPlane - nearPlane);
        w.w -= layer;
    }
    m_vertexConstants[TVK_VC_VIEW_PROJ_DEPTH] = depth;
    m_vertexConstants[TVK_VC_VIEW_PROJ_DEPTH + 1] = w;
    UploadVSC(TVK_VC_VIEW_PROJ_DEPTH, 2);
}

namespace {

// The viewport and screen the screen-position transforms map, halved for the mirror target.
struct ScreenRect {
    float x, y, w, h, screenW, screenH;
};

ScreenRect CurrentScreen(const tvk::gfx::Viewport& viewport, uint32_t screenW, uint32_t screenH, bool mirror)
{
    const tvk::gfx::Viewport v = mirror ? Renderer::HalfViewport(viewport) : viewport;
    // At least 1, because the callers divide by it and halving a screen one pixel wide gives 0.
    const uint32_t width = std::max(mirror ? screenW / 2 : screenW, 1u);
    const uint32_t height = std::max(mirror ? screenH / 2 : screenH, 1u);
    return {float(v.x), float(v.y), float(v.width), float(v.height), float(width), float(height)};
}

}  // namespace

void Renderer::SetVSCXYTransform()
{
    const ScreenRect s = CurrentScreen(m_viewport, m_screenWidth, m_screenHeight, m_renderMirror);
    // Scales clip space to texture space, with y negated because it runs up in one and down in the
    // other. A full-screen viewport gives 0.5 and -0.5, one of half the width 0.25 in x.
    m_vertexConstants[TVK_VC_XY_TRANSFORM] = VECTOR4(0.5f * s.w / s.screenW, -0.5f * s.h / s.screenH, 1.0f, 1.0f);
    UploadVSC(TVK_VC_XY_TRANSFORM, 1);
}

void Renderer::SetPSCXYTransform()
{
    const ScreenRect s = CurrentScreen(m_viewport, m_screenWidth, m_screenHeight, m_renderMirror);
    // Modes 6 and 12 get the size of a pixel and half of it; the others get the viewport's centre
    // plus half a pixel. At 1280 by 720 full screen the centre is 360.5 / 720 and 640.5 / 1280. In
    // both layouts z belongs to y and w to x.
    m_pixelConstants[TVK_PC_XY_TRANSFORM] =
        IsHighShaderMode(m_shaderMode)
            ? VECTOR4(1.0f / s.screenW, 1.0f / s.screenH, 0.5f / s.screenH, 0.5f / s.screenW)
            : VECTOR4(1.0f, 1.0f, (s.y + 0.5f * s.h + 0.5f) / s.screenH, (0.5f * s.w + s.x + 0.5f) / s.screenW);
    UploadPSC(TVK_PC_XY_TRANSFORM, 1);
}
