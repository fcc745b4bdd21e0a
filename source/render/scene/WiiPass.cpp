// WiiPass.cpp: the console-preview pass and the console environment pass: each record drawn the
// way the console version of the game looks, with its material's console parameters, its
// object's console lighting and the console fog, through the Simple programs on the console
// stream layouts.
#include "render/scene/WiiPass.h"

#include "materials/Material.h"
#include "materials/ShadersWii.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"
#include "scene/Fog.h"

namespace {

// Bit of the pass flags that selects transparent drawing. RenderNormalWii uses it for blending and
// the starting depth-write state, SetUpWiiMaterial for the depth writes of each material.
constexpr uint32_t kWiiTransparent = 0x20;
// The world's frame (0x2) on the main list (0x4) draws the billboard grass first.
constexpr uint32_t kWiiGrassFirst = 0x2 | 0x4;
constexpr uint32_t kWiiLessEqual = 4;
constexpr int32_t kAdditiveMode = 2;
// The console stream layouts: static with normals, skinned, light-mapped, vertex-lit.
constexpr uint32_t kStatic = 56, kSkinned = 57, kLightMapped = 58, kVertexLit = 59;
// Console fog: the exponent of its exponential forms.
constexpr float kFogExponent = -8.2f;
// Registers of the console material colours.
constexpr uint32_t kWiiAmbient = 1, kWiiDiffuse = 2;
// Stages the pass samples: layer map, light map, diffuse maps 0-2 and the fourth, projection.
constexpr uint32_t kWiiLayerStage = 0, kWiiLightMapStage = 2, kWiiFirstDiffuse = 3, kWiiLastDiffuse = 6,
                   kWiiProjectionStage = 11;

using tvk::WiiDraw;
using tvk::WiiLighting;

// ChooseWiiDraw comes here last, for Phong records that are neither emissive nor rigid. Lighting 1
// on a skinned block gives vertex key 14, pixel key 6 and the bone palette on layout 57; lighting
// 3 on the same block gives vertex key 11 and the marker. On false, `out` is left unwritten.
bool ChoosePhongUnlit(int32_t lighting, int32_t drawType, WiiDraw& out)
{
    // Skinned blocks and leaves without an emissive colour: the average lights light them, every
    // other lighting type shows the magenta marker (on the emissive programs' shapes).
    const bool averaged = lighting == 1;
    const WiiLighting shaped = averaged ? WiiLighting::Average : WiiLighting::Magenta;
    switch (drawType) {
    case DT_SKINNED: out = {shaped, averaged ? 14u : 11u, 6, true, kSkinned}; return true;
    case DT_MESH_LEAVES: out = {shaped, averaged ? 13u : 10u, 6, false, kStatic}; return true;
    case DT_CARD_LEAVES: out = {shaped, averaged ? 15u : 12u, 6, false, kStatic}; return true;
    default: return false;
    }
}

}  // namespace

namespace tvk {

// Narrows the choice in steps: lighting range, shader type, emissive, then draw type. `out` is
// written only where the result is true, so a caller must not read it after false. Lighting types
// 0, 3 and 4 share the final else of the rigid branches and all draw with vertex colours.
bool ChooseWiiDraw(int32_t wiiType, bool emissive, int32_t lighting, int32_t drawType, WiiDraw& out)
{
    // Tested before anything else, so a lighting type of 5 rejects even an emissive material,
    // whose draw does not otherwise depend on it.
    if (lighting < 0 || lighting > 4) return false;
    if (wiiType == kLayerWii) {
        if (drawType != DT_RIGID) return false;
        // The vertex keys 13, 16 and 17 and the layouts are the ones rigid Phong records use
        // below. Only the pixel keys differ: 8, 9, 8 here against 6, 7, 6 there.
        if (lighting == 1) out = {WiiLighting::Average, 13, 8, false, kStatic};
        else if (lighting == 2) out = {WiiLighting::Lightmap, 16, 9, false, kLightMapped};
        else out = {WiiLighting::Vertex, 17, 8, false, kVertexLit};
        return true;
    }
    if (wiiType != kPhongWii) return false;
    // Emissive takes precedence over the object's lighting type, which is not looked at again in
    // this branch.
    if (emissive) {
        switch (drawType) {
        case DT_RIGID:
        case DT_MESH_LEAVES: out = {WiiLighting::Emissive, 10, 6, false, kStatic}; return true;
        case DT_SKINNED: out = {WiiLighting::Emissive, 11, 6, true, kSkinned}; return true;
        case DT_CARD_LEAVES: out = {WiiLighting::Emissive, 12, 6, false, kStatic}; return true;
        default: return false;
        }
    }
    if (drawType == DT_RIGID) {
        if (lighting == 1) out = {WiiLighting::Average, 13, 6, false, kStatic};
        else if (lighting == 2) out = {WiiLighting::Lightmap, 16, 7, false, kLightMapped};
        else out = {WiiLighting::Vertex, 17, 6, false, kVertexLit};
        return true;
    }
    return ChoosePhongUnlit(lighting, drawType, out);
}

// Functions 1 and 2 differ only in whether the exponent sits in w or z of `first`, and so do 3 and
// 4, which also negate the inverse range and put 1 in y. With range 200 the inverse is 0.005, so
// function 0 gives first = (0.005, 0, 0, 1) and second = (0, 0, 1, 0).
bool WiiFogConstants(bool hasFog, int32_t function, float range, VECTOR4& first, VECTOR4& second)
{
    if (!hasFog) {
        first = second = VECTOR4(0, 0, 0, 0);
        return true;
    }
    // Reached only with a fog object. RenderNormalWii passes a range of 0 when it has none, and
    // the return above keeps that from being divided by.
    const float inverse = 1.0f / range;
    switch (function) {
    case 0: first = VECTOR4(inverse, 0, 0, 1); second = VECTOR4(0, 0, 1, 0); return true;
    case 1: first = VECTOR4(inverse, 0, 0, kFogExponent); second = VECTOR4(0, -1, 0, 1); return true;
    case 2: first = VECTOR4(inverse, 0, kFogExponent, 0); second = VECTOR4(0, -1, 0, 1); return true;
    case 3: first = VECTOR4(-inverse, 1, 0, kFogExponent); second = VECTOR4(0, 1, 0, 0); return true;
    case 4: first = VECTOR4(-inverse, 1, kFogExponent, 0); second = VECTOR4(0, 1, 0, 0); return true;
    default: return false;
    }
}

}  // namespace tvk

// Binds the textures and uploads the two colours of one console material. False means the material
// has no console shader or is neither Layer nor Phong, and the caller must then skip the record.
// Depth writes are touched only for transparent drawing; opaque records keep what the pass set.
bool Renderer::SetUpWiiMaterial(const GEOMETRY_RECORD& record, bool transparent)
{
    const Material& material = *record.material;
    const ShaderBaseWii* shader = material.GetShaderWii();
    if (!shader) return false;
    COLOR ambient, diffuse;
    if (material.GetShaderTypeWii() == tvk::kLayerWii) {
        // The shader type is what vouches for this cast, so the type and the shader object of a
        // material have to agree.
        const auto& layer = *static_cast<const ShaderLayerWii*>(shader);
        if (transparent) SetDepthWrite(1);
        SetTexture(kWiiLayerStage, layer.GetLayerMap());
        // Diffuse maps 0, 1 and 2 go to stages 3, 4 and 5.
        for (int i = 0; i < 3; ++i) SetTexture(kWiiFirstDiffuse + uint32_t(i), layer.GetDiffuseMap(i));
        ambient = layer.GetAmbientColor();
        diffuse = layer.GetDiffuseColor();
    } else if (material.GetShaderTypeWii() == tvk::kPhongWii) {
        const auto& phong = *static_cast<const ShaderPhongWii*>(shader);
        // Added light writes no depth: what lies behind it still shows through.
        if (transparent) SetDepthWrite(material.GetTransparencyMode() == kAdditiveMode ? 0 : 1);
        SetTexture(kWiiFirstDiffuse, phong.GetDiffuseMap());
        ambient = phong.GetAmbientColor();
        diffuse = phong.GetDiffuseColor();
    } else {
        return false;
    }
    VSC(kWiiAmbient) = VECTOR4(ambient.r, ambient.g, ambient.b, ambient.a);
    // The fourth component is the material's alpha blend value, not the alpha of the diffuse
    // colour; the ambient colour keeps its own alpha.
    VSC(kWiiDiffuse) = VECTOR4(diffuse.r, diffuse.g, diffuse.b, material.GetAlphaBlendValue());
    // One upload of two registers covers both colours because registers 1 and 2 are adjacent.
    UploadVSC(kWiiAmbient, 2);
    return true;
}

// Sets the state common to the whole list once, then walks the records: material set-up when
// something changed, ChooseWiiDraw for the programs, then lighting constants, matrices and the
// draw call.
void Renderer::RenderNormalWii(const RecordPointerList* list, uint32_t flags)
{
    if (!list || list->GetCount() == 0 || !m_device) return;
    const bool transparent = (flags & kWiiTransparent) != 0;
    if (transparent) SetAlphaBlend(1, tvk::gfx::Blend::SrcAlpha, tvk::gfx::Blend::InvSrcAlpha);
    else SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    // A mirrored view reverses the winding of the triangles on screen, so the culled side has to
    // be swapped with it.
    SetCullFace(1, m_cameraMirror ? tvk::gfx::Cull::CW : tvk::gfx::Cull::CCW);
    SetDepthTest(1, kWiiLessEqual);
    // Only the starting state: for transparent records SetUpWiiMaterial sets depth writes again by
    // material.
    SetDepthWrite(transparent ? 0 : 1);
    SetTextureAddressWrap(kWiiLayerStage);
    SetTextureAddressWrap(kWiiLightMapStage);
    SetTextureAddressWrap(kWiiFirstDiffuse, kWiiLastDiffuse);
    SetTextureAddressWrap(kWiiProjectionStage);
    SetTextureFilterTrilinear(kWiiLayerStage);
    SetTextureFilterBilinear(kWiiLightMapStage);
    SetTextureFilterAnisotropic(kWiiFirstDiffuse, kWiiLastDiffuse);
    SetTextureFilterTrilinear(kWiiProjectionStage);
    SetVSCViewMatrix();
    SetVSCViewProjMatrix();
    SetVSCCornersTable();
    SetVSCAnglesTable();
    // A function above 4 uploads what the constants held.
    tvk::WiiFogConstants(m_fog != nullptr, m_fog ? m_fog->GetWiiFogFunction() : 0, m_fog ? m_fog->GetRange() : 0.0f,
                         PSC(0), PSC(1));
    UploadPSC(0, 2);
    // Both bits must be set: flags 0x6 draw the grass here, 0x2 or 0x4 alone do not.
    if ((flags & kWiiGrassFirst) == kWiiGrassFirst) RenderBillboardGrassConsole();

    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD& record = *GetCurrentRecord();
        // The single | is deliberate in effect: both calls run for each record, where || would
        // leave out the material call whenever the transform call returned true. If both return
        // false, the state set for an earlier record stays in use.
        if (RenderLoopVSTransform() | RenderLoopMaterial()) {
            RenderLoopTransparency(record.furShell != 0);
            RenderLoopUVTransform();
            if (!SetUpWiiMaterial(record, transparent)) {
                RenderLoopMaterialSkip();
                continue;
            }
            RenderLoopTransparencyLayer();
            RenderLoopDoubleSided();
        }
        const Material& material = *record.material;
        // Stays null for the other shader types, so the emissive test below never reads a Phong
        // field from a Layer shader.
        const auto* phong = material.GetShaderTypeWii() == tvk::kPhongWii
                                ? static_cast<const ShaderPhongWii*>(material.GetShaderWii())
                                : nullptr;
        tvk::WiiDraw draw;
        if (!tvk::ChooseWiiDraw(material.GetShaderTypeWii(), phong && phong->GetEmissiveIntensity() != 0.0f,
                                record.object->GetWiiLightingType(), record.drawType, draw))
            continue;
        // Loads the constants for the kind of lighting chosen, ahead of the draw that reads them.
        switch (draw.lighting) {
        case tvk::WiiLighting::Average: SetLightingAverage(); break;
        case tvk::WiiLighting::Lightmap: SetLightingLightmap(); break;
        case tvk::WiiLighting::Vertex: SetLightingVertex(); break;
        case tvk::WiiLighting::Emissive: SetLightingEmissive(); break;
        case tvk::WiiLighting::Magenta: SetDebugColor(COLOR(1.0f, 0.0f, 1.0f, 1.0f)); break;
        }
        SetSimpleVertexShader(draw.vertex, 0);
        SetSimplePixelShader(draw.pixel);
        // The bone palette starts at the same register as the world matrix (32), so a record
        // uploads one or the other, as its vertex program expects.
        draw.bones ? SetVSCBoneMatrices() : SetVSCWorldMatrix();
        DrawPrimitiveTrianglesWii(draw.declaration);
    }
    SetTextureFilterNone(kWiiLayerStage);
    SetTextureFilterNone(kWiiLightMapStage);
    SetTextureFilterNone(kWiiFirstDiffuse, kWiiLastDiffuse);
    SetTextureFilterNone(kWiiProjectionStage);
}

// Draws the sky with the camera moved to the environment centre. The early return comes before the
// camera is touched, and every later path runs through to the restore at the end. The flags
// argument plays no part.
void Renderer::RenderEnvironmentWii(const RecordPointerList* list, uint32_t)
{
    if (!list || list->GetCount() == 0 || !m_device || !m_camera) return;
    // The sky is seen from the environment centre: the camera stands there for the pass.
    const VECTOR3 position = m_camera->GetPosition();
    const bool orbit = m_camera->IsCameraOrbit();
    m_camera->SetPosition(m_environmentCenter);
    m_camera->SetCameraOrbit(false);
    SetCullFace(1, m_cameraMirror ? tvk::gfx::Cull::CW : tvk::gfx::Cull::CCW);
    SetDepthTest(1, kWiiLessEqual);
    // The sky leaves no depth behind, so it cannot hide geometry drawn after it.
    SetDepthWrite(0);
    SetTextureAddressWrap(kWiiFirstDiffuse);
    SetTextureFilterTrilinear(kWiiFirstDiffuse);
    // Has to follow the camera move, since the matrix is taken from the moved camera. The rows are
    // then copied from `m_ex` into the vertex registers.
    SetViewProjMatrixEx(m_camera->GetViewProjMatrix());
    for (uint32_t r = 0; r < 4; ++r)
        VSC(TVK_VC_VIEW_PROJ + r) = VECTOR4(m_ex.m[r][0], m_ex.m[r][1], m_ex.m[r][2], m_ex.m[r][3]);
    UploadVSC(TVK_VC_VIEW_PROJ, 4);
    // The same zeros WiiFogConstants gives without a fog object, so the scene's fog is not applied
    // to the sky.
    PSC(0) = PSC(1) = VECTOR4(0, 0, 0, 0);
    UploadPSC(0, 2);

    RenderLoopBegin(list);
    // Declared outside the loop because records that bring no change skip the block below and rely
    // on the value from an earlier record; a null left by a skipped material keeps rejecting them
    // too.
    const ShaderPhongWii* phong = nullptr;
    while (RenderLoopTest()) {
        GEOMETRY_RECORD& record = *GetCurrentRecord();
        if (RenderLoopVSTransform() | RenderLoopMaterial()) {
            RenderLoopTransparency(record.furShell != 0);
            RenderLoopUVTransform();
            const Material& material = *record.material;
            phong = material.GetShaderTypeWii() == tvk::kPhongWii
                        ? static_cast<const ShaderPhongWii*>(material.GetShaderWii())
                        : nullptr;
            if (!phong) {
                RenderLoopMaterialSkip();
                continue;
            }
            SetTexture(kWiiFirstDiffuse, phong->GetDiffuseMap());
            const COLOR& ambient = phong->GetAmbientColor();
            const COLOR& diffuse = phong->GetDiffuseColor();
            // Unlike SetUpWiiMaterial, this keeps whatever the register's w already held.
            VSC(kWiiAmbient) = VECTOR4(ambient.r, ambient.g, ambient.b, VSC(kWiiAmbient).w);
            VSC(kWiiDiffuse) = VECTOR4(diffuse.r, diffuse.g, diffuse.b, material.GetAlphaBlendValue());
            UploadVSC(kWiiAmbient, 2);
        }
        // Only the emissive sky of rigid blocks shows.
        if (!phong || phong->GetEmissiveIntensity() == 0.0f || record.drawType != DT_RIGID) continue;
        SetLightingEmissive();
        // Keys 10 and 6 with the static layout are what ChooseWiiDraw gives for an emissive rigid
        // Phong record.
        SetSimpleVertexShader(10, 0);
        SetSimplePixelShader(6);
        SetVSCWorldMatrix();
        DrawPrimitiveTrianglesWii(kStatic);
    }
    m_camera->SetPosition(position);
    m_camera->SetCameraOrbit(orbit);
}
