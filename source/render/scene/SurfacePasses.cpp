// SurfacePasses.cpp: the special passes over whole surfaces: the environment (the sky, seen from
// the environment centre behind everything), the alpha mask of distorting surfaces, mirror
// surfaces showing their mirror views, and refracting surfaces showing the scene behind them.
//
// Each pass sets the device state it depends on, then walks its list with the render loop and
// skips, material by material, what is not of its kind.
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderRefractionMirror.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/LightingConstants.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassBits.h"
#include "render/scene/ScenePassTrace.h"
#include "render/scene/SpecialPassLoop.h"
#include "render/scene/SpecialPassKeys.h"
#include "scene/Camera.h"
#include "scene/Fog.h"

namespace {

using namespace tvk::pass;

constexpr uint32_t kEnvironmentLighting = 0x40000;
constexpr uint32_t kColorWriteAlpha = 8, kColorWriteRGBOnly = 7;
// Normal targets: the depth (or geometry buffer 0) and the copy of the scene drawn so far.
constexpr uint32_t kDepthTexture = 1, kSceneCopy = 2;

// RenderMirror picks its shader variant with this test and IsDistorting marks the mask with it, so
// both agree on which mirrors distort.
bool IsDistortingMirror(const ShaderMirror& m) { return m.GetParalaxIntensity() != 0.0f || m.GetRefractionIntensity() != 0.0f; }

bool IsDistortingRefraction(const ShaderRefraction& r)
{
    return r.GetParalaxIntensity() != 0.0f || r.GetRefractionIntensity() != 0.0f;
}

// Mirror and refraction materials that bend what is behind them (the only ones the mask marks).
bool IsDistorting(const Material& material)
{
    const ShaderBase* shader = material.GetShader();
    // The shader must be there before the type tag picks a cast, since the helpers take it by
    // reference.
    if (!shader) return false;
    if (material.GetShaderType() == tvk::ST_MIRROR) return IsDistortingMirror(*static_cast<const ShaderMirror*>(shader));
    if (material.GetShaderType() == tvk::ST_REFRACTION)
        return IsDistortingRefraction(*static_cast<const ShaderRefraction*>(shader));
    return false;
}

}  // namespace

namespace tvk {

// Matrices apply left to right: reflection, move, then the camera. With the eye at (10,0,0) and
// the centre at (2,0,0) the move is (8,0,0), so a point at the centre lands on the eye and the
// surroundings appear as seen from the centre.
MATRIX4 EnvironmentViewProjection(const MATRIX4& viewProjection, const VECTOR3& eye, const VECTOR3& centre,
                                  const MATRIX4* reflection)
{
    // Seen from the centre: every point moves by (eye - centre) before the camera's view.
    MATRIX4 moved = MATRIX4::IdentityMatrix;
    moved.SetTranslation(eye - centre);
    MATRIX4 out = moved * viewProjection;
    return reflection ? *reflection * out : out;
}

}  // namespace tvk

// ---------------------------------------------------------------------------------------------
// Environment

void Renderer::RenderEnvironment(const RecordPointerList* list, uint32_t flags)
{
    // Traced ahead of the early return, so the pass shows up even when its list is empty.
    tvk::TraceScenePass(*this, tvk::ScenePass::Environment);
    if (!list || list->GetCount() == 0 || !m_device || !m_camera) return;
    SetCullFace(1, GetMirrorCullMode());
    SetDepthTest(1, kCmpLessEqual);
    SetDepthWrite(0);
    SetStencilTest(0, kCmpAlways, 0, 255);
    SetTextureAddressWrap(TVK_S_DIFFUSE);
    SetTextureFilterTrilinear(TVK_S_DIFFUSE);

    const tvk::SceneLists& scene = GetSceneLists();
    SetViewProjMatrixEx(tvk::EnvironmentViewProjection(m_camera->GetViewProjMatrix(), m_camera->GetPosition(),
                                                       m_environmentCenter,
                                                       m_renderMirror ? &scene.mirrorReflection : nullptr));
    // These are the registers SetVSCViewProjMatrix fills from the camera's matrix. The pass leaves
    // the environment's matrix in them, so a later pass that wants the camera's must upload it
    // again, as RenderAlphaMask and BeginSurfacePass do.
    for (uint32_t r = 0; r < 4; ++r)
        VSC(TVK_VC_VIEW_PROJ + r) = VECTOR4(m_ex.m[r][0], m_ex.m[r][1], m_ex.m[r][2], m_ex.m[r][3]);
    UploadVSC(TVK_VC_VIEW_PROJ, 4);
    // With the lighting flag set the exposure plays no part and the fixed weights 0, 0, 0, 1 go up
    // instead.
    PSC(TVK_PC_HDR_COLOR) = (flags & kEnvironmentLighting) ? VECTOR4(0, 0, 0, 1) : tvk::HDRColorWeights(GetHDRExposure());
    UploadPSC(TVK_PC_HDR_COLOR, 1);

    const auto setUp = [this](GEOMETRY_RECORD& record) {
        Material& material = *record.material;
        // Answering false makes WalkSpecialList skip the material's records. The type test also
        // guards the cast below it.
        if (material.GetShaderType() != tvk::ST_PHONG || !material.GetShader()) return false;
        const ShaderPhong& phong = *static_cast<const ShaderPhong*>(material.GetShader());
        RenderLoopTransparency(record.furShell != 0);
        RenderLoopUVTransform();
        SetTexture(TVK_S_DIFFUSE, phong.GetDiffuseMap());
        // The diffuse constant carries only the blend alpha, with its colour at zero; the
        // material's colour goes up in the emissive constant.
        PSC(TVK_PC_DIFFUSE) = VECTOR4(0, 0, 0, material.GetAlphaBlendValue());
        const COLOR& emissive = phong.GetCurrentEmissiveColor();
        PSC(TVK_PC_EMISSIVE) = VECTOR4(emissive.r, emissive.g, emissive.b, emissive.a);
        // Sends pixel registers c0 to c7 in one call, so constants in that range must be set
        // before it.
        UploadPSC(0, 8);
        SetSimpleVertexShader(TVK_SIMPLE_ENVIRONMENT_VS, 0);
        SetSimplePixelShader(TVK_SIMPLE_ENVIRONMENT_PS);
        return true;
    };
    tvk::WalkSpecialList(*this, list, setUp, [this](GEOMETRY_RECORD&) { RenderLoopDrawTriangles(0); });
    SetTextureFilterNone(TVK_S_DIFFUSE);
}

// ---------------------------------------------------------------------------------------------
// Alpha mask

void Renderer::RenderAlphaMask(const RecordPointerList* list, uint32_t)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::AlphaMask);
    if (!list || list->GetCount() == 0 || !m_device) return;
    // Only the alpha channel is written, so the colours already in the target stay as they are
    // while the mask is drawn.
    SetColorWrite(0, kColorWriteAlpha);
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    // A mirrored camera reverses the winding of triangles on screen, so the culled side is swapped
    // to keep front faces visible.
    SetCullFace(1, m_cameraMirror ? tvk::gfx::Cull::CW : tvk::gfx::Cull::CCW);
    SetDepthTest(1, kCmpLessEqual);
    SetDepthWrite(0);
    SetVSCViewProjMatrix();
    SetSimpleVertexShader(TVK_SIMPLE_STENCIL_VS, 0);
    SetSimplePixelShader(TVK_SIMPLE_STENCIL_PS);

    // The change callback only tests the kind of material. The shaders are set once before the
    // walk because the marked surfaces all draw with the same pair.
    tvk::WalkSpecialList(
        *this, list, [](GEOMETRY_RECORD& record) { return IsDistorting(*record.material); },
        [this](GEOMETRY_RECORD&) { RenderLoopDrawTriangles(0); });
}

// ---------------------------------------------------------------------------------------------
// Mirror and refraction

namespace {

// State shared by the mirror and refraction passes. It must run before the walk, since the
// material set-ups replace only part of it, and EndSurfacePass closes it.
void BeginSurfacePass(Renderer& r)
{
    // The scene drawn so far becomes readable.
    r.EndRenderToNormalAntialiased(kSceneCopy);
    // Leaves alpha alone, the channel RenderAlphaMask writes.
    r.SetColorWrite(0, kColorWriteRGBOnly);
    r.SetAlphaBlend(0, 0, 0);
    r.SetAlphaTest(0, 0, 0);
    r.SetCullFace(1, r.IsCameraMirror() ? tvk::gfx::Cull::CW : tvk::gfx::Cull::CCW);
    r.SetDepthTest(1, kCmpLessEqual);
    r.SetDepthWrite(0);
    r.SetStencilTest(0, kCmpAlways, 0, 255);
    // Stages 0 and 1 hold screen images, the depth and the scene copy. A lookup bent past the
    // border repeats the edge there instead of wrapping round to the opposite side of the screen.
    for (uint32_t stage : {0u, 1u, 4u, uint32_t(TVK_S_FOG_MAP)}) r.SetTextureAddressClamp(stage);
    r.SetTextureAddressWrap(2, 3);
    // Depth is read unfiltered: a blend of two neighbouring texels across an edge would be a depth
    // at which no surface lies.
    r.SetTextureFilterNearest(0);
    r.SetTextureFilterBilinear(1);
    r.SetTextureFilterTrilinear(2, 3);
    r.SetTextureFilterBilinear(4);
    r.SetTextureFilterBilinear(TVK_S_FOG_MAP);
    r.SetTextureNormal(0, kDepthTexture);
    r.SetTextureNormal(1, kSceneCopy);
    r.SetVSCWorldEyePosition();
    r.SetVSCXYTransform();
    r.SetVSCFogParams();
    r.SetVSCViewProjMatrix();
    r.SetPSCXYTransform();
    r.SetPSCFogColor(0);
    r.SetPSCHDRColor();
}

void EndSurfacePass(Renderer& r)
{
    r.SetTextureFilterNone(0, 4);
    r.SetTextureFilterNone(TVK_S_FOG_MAP);
    // The passes that follow find the scene copy on stage 0.
    r.SetTextureNormal(0, kSceneCopy);
}

// Called for each accepted material. `additiveFlag` runs opposite to its name: both callers pass 0
// for an additive material and 1 for any other, while `additive` holds the plain answer.
void SetSurfaceRegisters(Renderer& r, float additiveFlag, float parallax, float refraction, const COLOR& color,
                         float intensity, bool additive)
{
    // The material's values are scaled for the shader: a parallax of 0.5 goes up as 0.05 and a
    // refraction of 0.5 as 0.25.
    r.PSC(TVK_PC_MIRROR) = VECTOR4(additiveFlag, additiveFlag, parallax * 0.1f, refraction * 0.5f);
    r.PSC(TVK_PC_REFLECTION) = VECTOR4(color.r, color.g, color.b, intensity);
    // One upload of two registers covers both constants, which relies on TVK_PC_REFLECTION
    // directly following TVK_PC_MIRROR.
    r.UploadPSC(TVK_PC_MIRROR, 2);
    // Set again for each such material, because an additive one earlier in the list leaves the fog
    // colour at zero.
    if (!additive) {
        r.SetPSCFogColor(0);
        return;
    }
    // Added light takes no fog colour.
    if (HasFogMap(r.GetFog())) r.SetTexture(TVK_S_FOG_MAP, r.GetFog()->GetFogMap());
    r.PSC(TVK_PC_FOG_COLOR) = VECTOR4(0, 0, 0, 0);
    r.UploadPSC(TVK_PC_FOG_COLOR, 1);
}

// Only the mirror colour targets hold mirror views; a key without one binds nothing (never
// another target that happens to follow them).
tvk::gfx::Texture* MirrorViewTexture(const Renderer& r, int32_t key)
{
    // The sign is tested before the cast, as -1 would turn into index 4294967295.
    return key >= 0 ? r.GetMirrorTexture(uint32_t(key)) : nullptr;
}

}  // namespace

void Renderer::RenderMirror(const RecordPointerList* list, uint32_t)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::Mirror);
    if (!list || list->GetCount() == 0 || !m_device) return;
    BeginSurfacePass(*this);
    const bool fogMap = HasFogMap(m_fog);
    // Frames 6, 7 and 8 give 0, 1 and 0, so frame 8 is the first to use the query of frame 6
    // again.
    const int32_t parity = tvk::MirrorQueryParity(m_frameCounter);
    tvk::SceneLists& scene = GetSceneLists();

    const auto setUp = [this, fogMap](GEOMETRY_RECORD& record) {
        Material& material = *record.material;
        if (material.GetShaderType() != tvk::ST_MIRROR || !material.GetShader()) return false;
        const ShaderMirror& mirror = *static_cast<const ShaderMirror*>(material.GetShader());
        RenderLoopUVTransform();
        SetTexture(2, mirror.GetHeightMap());
        SetTexture(TVK_S_DIFFUSE, mirror.GetNormalMap());
        SetSurfaceRegisters(*this, mirror.AdditiveMirror() ? 0.0f : 1.0f, mirror.GetParalaxIntensity(),
                            mirror.GetRefractionIntensity(), mirror.GetMirrorColor(), mirror.GetMirrorIntensity(),
                            mirror.AdditiveMirror());
        // The variant adds 4 for a flat surface, 2 for Fresnel and 1 for the fog map: a flat
        // Fresnel mirror under a fog map takes 7, a distorting one with neither takes 0. Vertex
        // and pixel keys share the offset, so the pair always matches.
        const tvk::SimpleKeys keys = tvk::MirrorKeys(IsDistortingMirror(mirror), mirror.FresnelMirror(), fogMap);
        SetSimpleVertexShader(keys.vertex, 0);
        SetSimplePixelShader(keys.pixel);
        return true;
    };
    const auto draw = [this, parity, &scene](GEOMETRY_RECORD& record) {
        // Bound for each record and not in setUp, because surfaces that share a material can carry
        // different keys and so show different mirror views.
        SetTexture(4, static_cast<tvk::gfx::BaseTexture*>(MirrorViewTexture(*this, record.key)));
        // The query tells the frame two frames later whether the mirror view is needed.
        const tvk::MirrorRecord* mirrorRecord = tvk::FindMirrorRecord(scene, record.object);
        // kQueryCount merely fills the variable when there is no record; both query calls are
        // guarded by the same pointer, so it is not passed on.
        const uint32_t slot = mirrorRecord ? mirrorRecord->GetOcclusionQueryIndex(parity) : kQueryCount;
        // Begin and end must enclose this one draw with the same slot, or the query would count
        // other geometry.
        if (mirrorRecord) OcclusionQueryBegin(slot, 1);
        RenderLoopDrawTriangles(0);
        if (mirrorRecord) OcclusionQueryEnd(slot, 1);
    };
    tvk::WalkSpecialList(*this, list, setUp, draw);
    EndSurfacePass(*this);
}

void Renderer::RenderRefraction(const RecordPointerList* list, uint32_t)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::Refraction);
    if (!list || list->GetCount() == 0 || !m_device) return;
    BeginSurfacePass(*this);
    // Read once for the whole pass, since the frame's fog does not depend on the material.
    const bool fogMap = HasFogMap(m_fog);

    const auto setUp = [this, fogMap](GEOMETRY_RECORD& record) {
        Material& material = *record.material;
        if (material.GetShaderType() != tvk::ST_REFRACTION || !material.GetShader()) return false;
        const ShaderRefraction& glass = *static_cast<const ShaderRefraction*>(material.GetShader());
        RenderLoopUVTransform();
        SetTexture(2, glass.GetHeightMap());
        SetTexture(TVK_S_DIFFUSE, glass.GetNormalMap());
        // The reflection comes from the material's own map and not from a mirror view, so stage 4
        // is set here once per material and the draw callback has nothing to bind.
        SetTexture(4, glass.GetReflectionMap());
        SetSurfaceRegisters(*this, glass.AdditiveReflection() ? 0.0f : 1.0f, glass.GetParalaxIntensity(),
                            glass.GetRefractionIntensity(), glass.GetReflectionColor(), glass.GetReflectionIntensity(),
                            glass.AdditiveReflection());
        // Offsets work as in RenderMirror: a distorting surface with Fresnel and no fog map takes
        // variant 2.
        const tvk::SimpleKeys keys =
            tvk::RefractionKeys(IsDistortingRefraction(glass), glass.FresnelReflection(), fogMap);
        SetSimpleVertexShader(keys.vertex, 0);
        SetSimplePixelShader(keys.pixel);
        return true;
    };
    tvk::WalkSpecialList(*this, list, setUp, [this](GEOMETRY_RECORD&) { RenderLoopDrawTriangles(0); });
    EndSurfacePass(*this);
}
