// ForwardPasses.cpp: the forward configuration's passes over a record list: the depth pre-pass,
// the ambient passes (with or without the directional light and its cascaded shadows) and the
// additive dynamic-light passes, one per point or spot light.
//
// Every pass sets the whole device state it depends on, then walks the list with the render
// loop, setting a material's textures, registers and shaders only when the material or the draw
// type changes.
#include <algorithm>

#include "materials/LightingShader.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderTreesGrass.h"
#include "render/Renderer.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/DyingAnimals.h"
#include "render/scene/FurShellPass.h"
#include "render/scene/GrassRecords.h"
#include "render/scene/LightingConstants.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassBits.h"
#include "render/scene/ScenePassTrace.h"
#include "scene/BaseLight.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace {

using namespace tvk::pass;

// Bit of the passes' flags that marks a transparent list. It turns depth writing off in the depth
// pass and on in the ambient passes.
constexpr uint32_t kTransparentList = 0x20;
// Colour write masks of a dissolving draw: 7 leaves alpha unwritten, 15 writes all four channels.
constexpr uint32_t kDissolvedColorRGB = 7, kDissolvedColorAll = 15;
// The depth pass's dissolve variant: register 16.w of its draw in the depth and ambient passes.
constexpr float kZPassDissolveW = 1.0f, kAmbientDissolveW = 0.1f;
// Ambient pass keys (Phong and Layer masks; the develop-render and mirror forms drop the normal
// and height maps).
constexpr uint32_t kAmbientPhongVS = 0x50050, kAmbientPhongPS = 0x50012;
// Vertex bit 0x80 and pixel bit 0x20 are in each directional key below and in none of the plain
// ambient ones. The Phong values are masks over the material's own bits, so a feature is used only
// where both sides have it.
constexpr uint32_t kAmbientDirPhongVS = 0x500F0, kAmbientDirPhongPS = 0x5003E;
constexpr uint32_t kAmbientPlainVS = 0x50000, kAmbientPlainPS = 0x50000;
constexpr uint32_t kAmbientDirPlainVS = 0x50080, kAmbientDirPlainPS = 0x50020;
// Tree and grass keys are used whole, without the material's mask.
constexpr uint32_t kTreesAmbientVS = 0x60000, kTreesAmbientPS = 0x60000;
constexpr uint32_t kTreesAmbientDirVS = 0x60080, kTreesAmbientDirPS = 0x60020;
constexpr uint32_t kGrassAmbientVS = 0x70000, kGrassAmbientPS = 0x70000;
constexpr uint32_t kGrassAmbientDirVS = 0x70080, kGrassAmbientDirPS = 0x70020;
// Light pass keys.
constexpr uint32_t kPointVS = 0x50130, kPointPS = 0x50046, kPointPlainVS = 0x50100, kPointPlainPS = 0x50040;
// The light keys share vertex bit 0x100 and pixel bit 0x40; the spot forms add 0x80 and 0x20 to
// the point forms.
constexpr uint32_t kSpotVS = 0x501B0, kSpotPS = 0x50066, kSpotPlainVS = 0x50180, kSpotPlainPS = 0x50060;
// Trees and grass have one light key for both point and spot lights.
constexpr uint32_t kTreesLightVS = 0x60100, kTreesLightPS = 0x60040;
constexpr uint32_t kGrassLightVS = 0x70100, kGrassLightPS = 0x70040;

// Multiplies the colours channel by channel and ignores both alphas. The w slot carries an
// unrelated number, such as the blend alpha or the specular power.
VECTOR4 Times(const COLOR& a, const COLOR& b, float w) { return VECTOR4(a.r * b.r, a.g * b.g, a.b * b.b, w); }

// The diffuse and normal maps of a Phong material (stages 3 and 7) or of a Layer material (its
// layer map on stage 0, diffuse maps on 3-5, normal maps on 7-9).
void BindLitMaps(Renderer& r, ShaderPhong& phong)
{
    r.SetTexture(TVK_S_DIFFUSE, phong.GetDiffuseMap());
    r.SetTexture(TVK_S_NORMAL_MAP, phong.GetNormalMap());
}

// The two overloads take the same call, so the generic lambdas of the passes can bind the maps of
// either shader class.
void BindLitMaps(Renderer& r, ShaderLayer& layer)
{
    r.SetTexture(TVK_S_LAYER, layer.GetLayerMap());
    for (int i = 0; i < 3; ++i) {
        r.SetTexture(TVK_S_DIFFUSE + uint32_t(i), layer.GetDiffuseMap(i));
        r.SetTexture(TVK_S_NORMAL_MAP + uint32_t(i), layer.GetNormalMap(i));
    }
}

// A dying animal's depth, drawn with the depth pass's dissolve programs: its pixels drop out
// against the noise of stage 11 above the threshold of its death timer.
void DrawDepthDissolve(Renderer& r, const GEOMETRY_RECORD& record, float deathTimer, float w)
{
    // Draws the record at once and leaves register 16 and the depth programs changed. A caller
    // that goes on to draw with the same material has to put back what it needs.
    const Material& material = *record.material;
    r.SetTexture(TVK_S_DISSOLVE, r.GetSystemTexture(tvk::kDissolveNoiseTexture));
    VECTOR4& c16 = r.VSC(TVK_VC_MATERIAL);
    // With 0.5 seconds left the threshold is floor(1.5 * 128) = 192 plus the alpha reference. It
    // starts at 0 with 2 seconds left and reaches 256 at zero.
    c16.z = tvk::DissolveThreshold(deathTimer, material.GetCurrentAlphaTestValue());
    c16.w = w;
    r.UploadVSC(TVK_VC_MATERIAL, 1);
    // The material's own depth bits stay in the key beside the dissolve bit.
    r.SetZPassVertexShader((material.GetVertexShaderMaskF() & TVK_KEY_ZPASS) | TVK_VK_DISSOLVE,
                           uint32_t(record.drawType));
    r.SetZPassPixelShader((material.GetPixelShaderMaskF() & TVK_MASK_ZPASS_PS) | TVK_PK_DISSOLVE);
    r.RenderLoopDrawTriangles(0);
}

// A missing light counts as black, so products with its colour come out zero and callers need no
// test of their own.
COLOR LightColor(const BaseLight* light)
{
    static const COLOR kNone(0.0f, 0.0f, 0.0f, 0.0f);
    return light ? light->GetCurrentColor() : kNone;
}

}  // namespace

// View constants that hold for a whole list. The depth and ambient passes set them once before
// their loops; RenderLightPass calls the same setters itself, mixed with the light's own
// registers.
void Renderer::SetSceneViewConstants()
{
    SetVSCWorldEyePosition();
    SetVSCFogParams();
    SetVSCViewMatrix();
    SetVSCViewProjMatrix();
    SetVSCCornersTable();
    SetVSCAnglesTable();
}

TEXTURE_STRUCT* Renderer::SetRecordAmbientMapConstant(const GEOMETRY_RECORD& record)
{
    // Grass records have no ambient map.
    TEXTURE_STRUCT* map = record.key == -1 ? nullptr : record.object->GetAmbientMap();
    // Written for a record without a map as well, since otherwise the scale of the record before
    // it would stay in force.
    VSC(TVK_VC_VERTEX_LIGHTING) = map ? VECTOR4(kAmbientMapScale, kAmbientMapScale, 0, 0) : VECTOR4(0, 0, 0, 0);
    UploadVSC(TVK_VC_VERTEX_LIGHTING, 1);
    return map;
}

// ---------------------------------------------------------------------------------------------
// Depth pre-pass

void Renderer::RenderZPass(const RecordPointerList* list, uint32_t flags)
{
    // Traced before the early return, so a pass over an empty list still appears in the trace.
    tvk::TraceScenePass(*this, tvk::ScenePass::ZPass);
    if (!list || list->GetCount() == 0 || !m_device) return;
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(1, GetMirrorCullMode());
    SetDepthTest(1, kCmpLessEqual);
    // Transparent surfaces are tested against the depth but leave none here; RenderAmbientPass
    // writes theirs.
    SetDepthWrite((flags & kTransparentList) ? 0 : 1);
    SetTextureAddressWrap(TVK_S_DIFFUSE);
    SetTextureAddressWrap(TVK_S_PROJECTION);
    SetTextureFilterAnisotropic(TVK_S_DIFFUSE);
    SetTextureFilterTrilinear(TVK_S_PROJECTION);
    // The fourth column of the view-projection matrix as one vector, packed the way the other
    // passes pack the columns of their shadow and light matrices.
    VSC(TVK_VC_LIGHT) = VECTOR4(m_viewProj.m[0][3], m_viewProj.m[1][3], m_viewProj.m[2][3], m_viewProj.m[3][3]);
    UploadVSC(TVK_VC_LIGHT, 1);
    SetSceneViewConstants();

    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD* record = GetCurrentRecord();
        // The single | is deliberate in effect: both calls must run for each record. With || a
        // true result of the first would skip RenderLoopMaterial.
        const bool changed = RenderLoopVSTransform() | RenderLoopMaterial();
        // A record that changes neither transform nor material draws with the textures, registers
        // and programs already set, so a branch that alters them further down has to restore them.
        if (changed) {
            RenderLoopVertexTransform();
            Material& material = *record->material;
            const uint32_t vsMask = material.GetVertexShaderMaskF(), psMask = material.GetPixelShaderMaskF();
            const uint32_t drawType = uint32_t(record->drawType);
            switch (material.GetShaderType()) {
            case tvk::ST_PHONG:
                // Pixel bit 1 goes with the alpha test: only then does the depth of a Phong
                // material depend on its diffuse map and alpha reference.
                if ((psMask & 1) && material.GetShader()) {
                    SetTexture(TVK_S_DIFFUSE, static_cast<ShaderPhong*>(material.GetShader())->GetDiffuseMap());
                    VSC(TVK_VC_MATERIAL).z = material.GetCurrentAlphaTestValue();
                    UploadVSC(TVK_VC_MATERIAL, 1);
                }
                RenderLoopTransparencyLayer();
                RenderLoopDoubleSided();
                RenderLoopTextureAddress();
                // The material's keys are cut down to the bits the depth programs know: 0x20000
                // with vertex bit 8 and pixel bit 1.
                SetZPassVertexShader(vsMask & 0x20008, drawType);
                SetZPassPixelShader(psMask & 0x20001);
                break;
            case tvk::ST_TREES:
                if (material.GetShader())
                    SetTexture(TVK_S_DIFFUSE, static_cast<ShaderTrees*>(material.GetShader())->GetDiffuseMap());
                // Trees use the alpha-tested programs whatever their masks say, so the reference
                // is uploaded without a test of the mask.
                VSC(TVK_VC_MATERIAL).z = material.GetCurrentAlphaTestValue();
                UploadVSC(TVK_VC_MATERIAL, 1);
                RenderLoopTransparencyLayer();
                RenderLoopDoubleSided();
                RenderLoopTextureAddress();
                SetZPassVertexShader(0x20008, drawType);
                SetZPassPixelShader(0x20001);
                break;
            // Layer materials draw plain depth: no alpha reference, no diffuse map and draw type
            // 0.
            case tvk::ST_LAYER:
                RenderLoopTransparencyLayer();
                RenderLoopDoubleSided();
                RenderLoopTextureAddress();
                SetZPassVertexShader(0x20000, 0);
                SetZPassPixelShader(0x20000);
                break;
            default:
                // Other shader types leave no depth in this pass. The continue leaves the switch
                // and moves on to the next record.
                RenderLoopMaterialSkip();
                continue;
            }
        }
        // Read for each record rather than with the material, because records sharing a material
        // can belong to different owners.
        const float deathTimer = tvk::RecordDeathTimer(*record);
        // True for a negative timer, which means no dead animal, and for one with more than 2
        // seconds left.
        if (!tvk::Dissolving(deathTimer)) {
            RenderLoopDrawTriangles(0);
            continue;
        }
        // Only Phong materials dissolve; a dying animal's other records are not drawn.
        const Material& material = *record->material;
        if (material.GetShaderType() != tvk::ST_PHONG) continue;
        DrawDepthDissolve(*this, *record, deathTimer, kZPassDissolveW);
        const uint32_t psMask = material.GetPixelShaderMaskF();
        // The dissolve draw put its threshold into 16.z. The plain alpha reference goes back, or
        // later records of this material would be cut by this animal's threshold.
        if (psMask & TVK_PK_ALPHA_TEST) {
            VSC(TVK_VC_MATERIAL) = VECTOR4(VSC(TVK_VC_MATERIAL).x, VSC(TVK_VC_MATERIAL).y,
                                           material.GetCurrentAlphaTestValue(), 1.0f);
            UploadVSC(TVK_VC_MATERIAL, 1);
        }
        // The dissolve programs are replaced by the material's own for the same reason: the next
        // record may not set them again.
        SetZPassVertexShader(material.GetVertexShaderMaskF() & TVK_MASK_ZPASS_VS, uint32_t(record->drawType));
        SetZPassPixelShader(psMask & TVK_MASK_ZPASS_PS);
    }
    SetTextureFilterNone(TVK_S_DIFFUSE);
    SetTextureFilterNone(TVK_S_PROJECTION);
}

// ---------------------------------------------------------------------------------------------
// Ambient passes

void Renderer::RenderAmbient(const RecordPointerList* list, uint32_t flags) { RenderAmbientPass(list, flags, false); }

void Renderer::RenderAmbientDirectional(const RecordPointerList* list, uint32_t flags)
{
    RenderAmbientPass(list, flags, true);
}

// State is set at three levels: for the whole pass before the loop, for a material when the loop
// reports a change, and for a record in the case of the ambient map, the light direction and the
// dissolve. The directional form adds the sun, its shadow matrix and the cascades to the same
// walk.
void Renderer::RenderAmbientPass(const RecordPointerList* list, uint32_t flags, bool directional)
{
    tvk::TraceScenePass(*this, directional ? tvk::ScenePass::AmbientDirectional : tvk::ScenePass::Ambient);
    if (!list || list->GetCount() == 0 || !m_device) return;
    const bool transparent = (flags & kTransparentList) != 0;
    // The test lets every pixel through; it is on so that drawing can write stencil values.
    SetStencilTest(1, kCmpAlways, 0, 255);
    SetStencilState(1, kStencilKeep, kStencilKeep, kStencilReplace);
    SetCullFace(1, GetMirrorCullMode());
    SetDepthTest(1, kCmpLessEqual);
    // The counterpart of RenderZPass: opaque lists have their depth from there and only test it,
    // while transparent lists write it here. A mirror render writes its depth in this pass too.
    const uint32_t baseDepthWrite = (transparent || m_renderMirror) ? 1 : 0;
    SetDepthWrite(baseDepthWrite);
    for (uint32_t stage = 0; stage <= 11; ++stage) SetTextureAddressWrap(stage);
    SetTextureAddressClamp(12);
    SetTextureAddressClamp(13);
    SetTextureAddressClamp(TVK_S_FOG_MAP);
    SetTextureFilterTrilinear(0, 2);
    SetTextureFilterTrilinear(11);
    SetTextureFilterTrilinear(12, 13);
    SetTextureFilterAnisotropic(3, 10);
    SetTextureFilterBilinear(TVK_S_FOG_MAP);
    SetSceneViewConstants();
    SetPSCFogColor(0);
    SetPSCHDRColor();
    // The sun's registers are set once for the list, except its direction, which comes from the
    // records' objects.
    if (directional) {
        SetTextureAmbientDirectional();
        // No direction yet; the loop uploads one when it meets an object with a directional light.
        VSC(TVK_VC_LIGHT) = VECTOR4(0, 0, 0, 0);
        UploadVSC(TVK_VC_LIGHT, 1);
        const MATRIX4& shadow = GetShadowDirectionalMatrix();
        // Three columns of the shadow matrix, one per register. The fourth is not sent.
        for (int c = 0; c < 3; ++c)
            VSC(TVK_VC_SHADOW_MATRIX + uint32_t(c)) =
                VECTOR4(shadow.m[0][c], shadow.m[1][c], shadow.m[2][c], shadow.m[3][c]);
        UploadVSC(TVK_VC_SHADOW_MATRIX, 3);
        const float* splits = GetShadowSplitConstants();
        // The split constants are a flat array of floats, four to a register, so register i starts
        // at element 4 * i.
        for (uint32_t i = 0; i < TVK_PC_CASCADE_COUNT; ++i)
            PSC(TVK_PC_CASCADES + i) = VECTOR4(splits[i * 4], splits[i * 4 + 1], splits[i * 4 + 2], splits[i * 4 + 3]);
        UploadPSC(TVK_PC_CASCADES, TVK_PC_CASCADE_COUNT);
        SetPSCShadowPCF(int32_t(m_shadowSize));
    }
    // Both render forms use the reduced keys, which mask off the normal and height map bits a
    // material may have.
    const bool plain = m_developRender || m_renderMirror;
    const uint32_t phongVS = directional ? (plain ? kAmbientDirPlainVS : kAmbientDirPhongVS)
                                         : (plain ? kAmbientPlainVS : kAmbientPhongVS);
    const uint32_t phongPS = directional ? (plain ? kAmbientDirPlainPS : kAmbientDirPhongPS)
                                         : (plain ? kAmbientPlainPS : kAmbientPhongPS);
    // The fog bits depend on the scene and not on the material, so they are ORed in after the
    // material's mask has been applied.
    const uint32_t fogVS = HasFogMap(m_fog) ? kFogMapVS : 0, fogPS = HasFogMap(m_fog) ? kFogMapPS : 0;

    // A call starts with no ambient map and its lights not yet seen.
    TEXTURE_STRUCT* ambientMap = nullptr;
    // An address that is neither null nor a real light, so the first record counts as a change
    // even when its object has no light.
    const BaseLight* kUnseen = reinterpret_cast<const BaseLight*>(~uintptr_t(0));
    const BaseLight* ambientLight = kUnseen;
    const BaseLight* directionalLight = kUnseen;
    // The current Phong material's programs and depth write, which a dissolving record draws
    // with again after its depth.
    uint32_t phongKeyVS = 0, phongExtra = 0, phongKeyPS = 0, phongDepthWrite = baseDepthWrite;
    // Remembers that a dissolve changed the colour write mask, so that it can be reset after the
    // loop.
    bool dissolved = false;
    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD* record = GetCurrentRecord();
        // Fur shells leave the loop here, before the ambient map and light tracking, so they do
        // not disturb what the ordinary records compare against.
        if (record->furShell) {
            // Every shell record sets its own state: only objects holding a light map show fur.
            if (RenderLoopVSTransform() | RenderLoopMaterial()) {
                RenderLoopTransparency(true);
                RenderLoopUVTransform();
                RenderLoopVertexTransform();
            }
            // Drawn only when the setup succeeds; a shell whose setup returns false is passed
            // over.
            if (tvk::SetAmbientFurShell(*this, *record, fogVS != 0)) tvk::DrawAmbientFurShell(*this, *record, fogVS != 0);
            continue;
        }
        RenderableObject* object = record->object;
        // The object's ambient map (grass records have none).
        TEXTURE_STRUCT* map = SetRecordAmbientMapConstant(*record);
        // Bound only when it differs from the previous record's map. Without a map the texture
        // stays bound, but the register's scale is zero.
        if (map != ambientMap && map) SetTexture(TVK_S_AMBIENT_MAP, map);
        // Null is remembered as well. After a record without a map, a material may have bound its
        // own ambient map to this stage, so going from map A to none and back to A has to bind A
        // again.
        ambientMap = map;

        // As in the depth pass, | makes both calls run.
        const bool changed = RenderLoopVSTransform() | RenderLoopMaterial();
        Material& material = *record->material;
        const BaseLight* ambient = object->GetAmbientLight();
        const BaseLight* sun = directional ? object->GetDirectionalLight() : nullptr;
        // Lights belong to objects, so they are compared even when the material stays the same.
        if (ambient != ambientLight || sun != directionalLight || changed) {
            ambientLight = ambient;
            directionalLight = sun;
            if (directional && sun) {
                const VECTOR3 d = static_cast<const DirectionalLight*>(sun)->GetDirection();
                // Negated, so the vector points from the surface towards the light.
                VSC(TVK_VC_LIGHT) = VECTOR4(-d.x, -d.y, -d.z, 0.0f);
                UploadVSC(TVK_VC_LIGHT, 1);
            }
        }
        if (changed) {
            RenderLoopTransparency(false);
            RenderLoopUVTransform();
            RenderLoopVertexTransform();
            const uint32_t drawType = uint32_t(record->drawType);
            switch (material.GetShaderType()) {
            case tvk::ST_PHONG:
            case tvk::ST_LAYER: {
                const bool layer = material.GetShaderType() == tvk::ST_LAYER;
                // In a transparent list a Phong material writes depth unless its transparency mode
                // is 2; Layer materials keep the pass's setting. The value is stored because a
                // dissolving record has to restore it after its own depth changes.
                phongDepthWrite =
                    transparent && !layer ? (material.GetTransparencyMode() != 2 ? 1 : 0) : baseDepthWrite;
                SetDepthWrite(phongDepthWrite);
                // Phong and Layer materials without a shader are not drawn, since all the colours
                // below come from it.
                if (!material.GetShader()) {
                    RenderLoopMaterialSkip();
                    continue;
                }
                // One body serves both shader classes, which offer the same getters. It is generic
                // so that the right BindLitMaps overload is chosen by type.
                const auto lit = [&](auto& phong) {
                const uint32_t psMask = material.GetPixelShaderMaskF();
                // Pixel bit 2 marks a height map. The intensities go in at a tenth, so 0.5 becomes
                // 0.05.
                if (psMask & 2) {
                    SetTexture(TVK_S_HEIGHT, phong.GetHeightMap());
                    PSC(TVK_PC_PARALLAX) =
                        VECTOR4(phong.GetParalaxIntensityUV1() * 0.1f, phong.GetParalaxIntensityUV2() * 0.1f, 0, 0);
                }
                // The object's ambient map takes precedence; the material's own is bound only when
                // the object has none.
                if (!ambientMap && phong.GetAmbientMap()) SetTexture(TVK_S_AMBIENT_MAP, phong.GetAmbientMap());
                BindLitMaps(*this, phong);
                const COLOR& sunColor = LightColor(sun);
                PSC(TVK_PC_DIFFUSE) = Times(phong.GetCurrentDiffuseColor(), sunColor, material.GetAlphaBlendValue());
                PSC(TVK_PC_AMBIENT) = Times(phong.GetCurrentAmbientColor(), LightColor(ambient),
                                            phong.GetReenSpecularLeaking());
                // Without a sun the rim and specular colours are black, and the w slot that
                // otherwise holds the power is 1 instead of 0.
                PSC(TVK_PC_RIM_SPECULAR) = sun ? Times(phong.GetCurrentReenSpecularColor(), sunColor,
                                                       phong.GetReenSpecularPower())
                                               : VECTOR4(0, 0, 0, 1);
                PSC(TVK_PC_SPECULAR) = sun ? Times(phong.GetCurrentSpecularColor(), sunColor, phong.GetSpecularPower())
                                           : VECTOR4(0, 0, 0, 1);
                const COLOR& reflection = phong.GetCurrentReflectionColor();
                // Set only for materials with pixel bit 0x10; for others the register keeps its
                // earlier value.
                if (psMask & 0x10)
                    PSC(TVK_PC_REFLECTION) =
                        VECTOR4(reflection.r, reflection.g, reflection.b, phong.GetReflectionFresnel());
                const COLOR& emissive = phong.GetCurrentEmissiveColor();
                PSC(TVK_PC_EMISSIVE) = VECTOR4(emissive.r, emissive.g, emissive.b, 0.0f);
                // Sends pixel registers 0 to 7 in one call, so the writes to them have to come
                // before it.
                UploadPSC(0, 8);
                RenderLoopTransparencyLayer();
                RenderLoopDoubleSided();
                RenderLoopTextureAddress();
                RenderLoopStencilMask();
                // Layer keys take the layer bits (vertex 8, pixel 1) and no draw type.
                const uint32_t vs = layer ? phongVS + 8 : phongVS, ps = layer ? phongPS + 1 : phongPS;
                // Adding 8 or 1 for a Layer material acts like setting a bit, because those bits
                // are clear in all the Phong masks: 0x50050 becomes 0x50058. The finished keys are
                // stored since the dissolve has to select these programs again.
                phongKeyVS = (material.GetVertexShaderMaskF() & vs) | fogVS;
                phongExtra = layer ? 0 : drawType;
                phongKeyPS = (psMask & ps) | fogPS;
                SetPhongVertexShader(phongKeyVS, phongExtra);
                SetPhongPixelShader(phongKeyPS);
                };
                if (layer) lit(*static_cast<ShaderLayer*>(material.GetShader()));
                else lit(*static_cast<ShaderPhong*>(material.GetShader()));
                break;
            }
            case tvk::ST_TREES:
            case tvk::ST_GRASS: {
                const bool trees = material.GetShaderType() == tvk::ST_TREES;
                // Trees follow the rule of the pass, while grass writes its depth in every list.
                SetDepthWrite(trees ? (transparent || m_renderMirror ? 1 : 0) : 1);
                // A tree or grass material without a shader is still drawn, with white in place of
                // its colours; Phong and Layer materials are skipped in that case.
                COLOR ambientColor(1, 1, 1, 1), diffuseColor(1, 1, 1, 1);
                if (material.GetShader()) {
                    if (trees) {
                        auto& shader = *static_cast<ShaderTrees*>(material.GetShader());
                        SetTexture(TVK_S_DIFFUSE, shader.GetDiffuseMap());
                        ambientColor = shader.GetAmbientColor();
                        diffuseColor = shader.GetDiffuseColor();
                    } else {
                        auto& shader = *static_cast<ShaderGrass*>(material.GetShader());
                        SetTexture(TVK_S_DIFFUSE, shader.GetDiffuseMap());
                        ambientColor = shader.GetAmbientColor();
                        diffuseColor = shader.GetDiffuseColor();
                    }
                }
                // Without a sun this colour is zero, which leaves the ambient term below.
                PSC(TVK_PC_DIFFUSE) = Times(diffuseColor, LightColor(sun), material.GetAlphaBlendValue());
                PSC(TVK_PC_AMBIENT) = Times(ambientColor, LightColor(ambient), 0.0f);
                // Two registers from the diffuse one on, so the ambient register has to be the
                // next.
                UploadPSC(TVK_PC_DIFFUSE, 2);
                RenderLoopTransparencyLayer();
                RenderLoopDoubleSided();
                RenderLoopTextureAddress();
                RenderLoopStencilMask();
                if (trees) {
                    SetTreesVertexShader(fogVS | (directional ? kTreesAmbientDirVS : kTreesAmbientVS), drawType);
                    SetTreesPixelShader(fogPS | (directional ? kTreesAmbientDirPS : kTreesAmbientPS));
                } else {
                    SetGrassVertexShader(fogVS | (directional ? kGrassAmbientDirVS : kGrassAmbientVS), drawType);
                    SetGrassPixelShader(fogPS | (directional ? kGrassAmbientDirPS : kGrassAmbientPS));
                }
                break;
            }
            // Grouped with no other case: a type reaching this point is neither set up nor drawn.
            default:
                // Refraction, mirror and X-ray belong to other passes.
                RenderLoopMaterialSkip();
                continue;
            }
        }
        // As in the depth pass, the timer is read per record and decides between one plain draw
        // and the two-step dissolve.
        const float deathTimer = tvk::RecordDeathTimer(*record);
        if (!tvk::Dissolving(deathTimer)) {
            RenderLoopDrawTriangles(0);
            continue;
        }
        if (material.GetShaderType() != tvk::ST_PHONG) continue;
        // A dying animal lays down its dissolved depth first, then colours only what it left.
        SetAlphaTest(0, 0, 0);
        // The depth step runs with colour writing off and depth writing on, even where the
        // material itself writes no depth, because the colour step compares against this result.
        SetDepthTest(1, kCmpLessEqual);
        SetDepthWrite(1);
        SetColorWrite(0, 0);
        dissolved = true;
        DrawDepthDissolve(*this, *record, deathTimer, kAmbientDissolveW);
        // The depth step ran without the fixed alpha test. It comes back here for materials whose
        // reference is above zero.
        const int32_t alphaReference = GetSceneLists().loop.alphaReference;
        if (alphaReference > 0) SetAlphaTest(1, kCmpGreaterEqual, uint32_t(alphaReference));
        // Equal lets colour through only where the depth step has just written. The pixels dropped
        // by the noise kept whatever depth they had, and writing the same depth again would gain
        // nothing.
        SetDepthTest(1, kCmpEqual);
        SetDepthWrite(0);
        SetColorWrite(0, transparent ? kDissolvedColorRGB : kDissolvedColorAll);
        // DrawDepthDissolve left its depth programs bound, so the material's colour programs are
        // selected again from the stored keys.
        SetPhongVertexShader(phongKeyVS, phongExtra);
        SetPhongPixelShader(phongKeyPS);
        RenderLoopDrawTriangles(0);
        // Later records of this material skip the setup, so the depth state it chose has to be
        // back in place.
        SetDepthTest(1, kCmpLessEqual);
        SetDepthWrite(phongDepthWrite);
    }
    const uint32_t stages[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, TVK_S_FOG_MAP};
    for (uint32_t stage : stages) SetTextureFilterNone(stage);
    SetStencilTest(0, 0, 0, 0);
    // A transparent list's dissolve left alpha unwritten; the passes after this one write it.
    if (dissolved) SetColorWrite(0, kDissolvedColorAll);
}

// ---------------------------------------------------------------------------------------------
// Dynamic light passes

void Renderer::RenderDynamic(const RecordPointerList* list, uint32_t flags)
{
    // Walks the frame's lights and draws the whole list once for each point or spot light. Empty
    // entries and other light types are passed over.
    tvk::TraceScenePass(*this, tvk::ScenePass::Dynamic);
    if (!list || list->GetCount() == 0) return;
    tvk::NormalListSet& normal = GetSceneLists().normal;
    for (int i = 0; i < normal.frameLights.GetCount(); ++i) {
        BaseLight* light = normal.frameLights[i];
        if (!light) continue;
        if (light->GetType() == OT_POINT_LIGHT) RenderPoint(list, flags, static_cast<PointLight*>(light));
        else if (light->GetType() == OT_SPOT_LIGHT) RenderSpot(list, flags, static_cast<SpotLight*>(light));
    }
}

void Renderer::RenderDynamicEx(const RecordPointerList* list, uint32_t flags)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::DynamicEx);
    if (!list || list->GetCount() == 0) return;
    // The split has to run first, since the loop below walks the lists in passScratch. One layer
    // receives all its lights before the next layer starts.
    SplitTransparencyLayers(list);
    tvk::NormalListSet& normal = GetSceneLists().normal;
    for (tvk::RenderList& layer : normal.passScratch)
        if (layer.pointers.GetCount() > 0) RenderDynamic(&layer.pointers, flags);
}

void Renderer::RenderPoint(const RecordPointerList* list, uint32_t flags, PointLight* light)
{
    RenderLightPass(list, flags, light, false);
}

void Renderer::RenderSpot(const RecordPointerList* list, uint32_t flags, SpotLight* light)
{
    RenderLightPass(list, flags, light, true);
}

void Renderer::RenderLightPass(const RecordPointerList* list, uint32_t, ProjectedLight* light, bool spot)
{
    // A null light or device ends the pass here, before any state is changed. The flags are not
    // used, so transparent and opaque lists are treated alike.
    if (!list || list->GetCount() == 0 || !light || !m_device) return;
    SetCullFace(1, GetMirrorCullMode());
    SetDepthTest(1, kCmpLessEqual);
    // Light is added to surfaces whose depth is already there: LessEqual accepts the same depth
    // again, and nothing new is written.
    SetDepthWrite(0);
    for (uint32_t stage : {0u, 1u}) {
        SetTextureAddressWrap(stage);
        SetTextureFilterTrilinear(stage);
    }
    for (uint32_t stage = 3; stage <= 10; ++stage) SetTextureAddressWrap(stage);
    SetTextureFilterAnisotropic(3, 10);
    SetTextureAddressClamp(TVK_S_FOG_MAP);
    SetTextureFilterBilinear(TVK_S_FOG_MAP);
    // Stays the identity for a point light unless ComputeTexProjMatrixPoint replaces it.
    MATRIX4 projection = MATRIX4::IdentityMatrix;
    if (spot) {
        auto* spotLight = static_cast<SpotLight*>(light);
        SetTextureSpot(spotLight);
        // The programs' cone test reads the projection even where no shadow or projected map is
        // bound (which leave it as it was).
        projection = tvk::SpotTextureProjection(spotLight->GetViewMatrix(), spotLight->GetProjMatrix(), m_spotSize);
        // Runs after the default projection above, so a matrix it provides replaces that one.
        ComputeTexProjMatrixSpot(spotLight, projection);
    } else {
        SetTexturePoint(static_cast<PointLight*>(light));
        ComputeTexProjMatrixPoint(static_cast<PointLight*>(light), projection);
    }
    // Scales distance by the light's range: a range of 20 gives 0.05, so a point at the edge lies
    // at distance 1. Without distance attenuation k is a tenth of that and the edge lies at 0.1.
    // The lower limit keeps a range of zero from dividing by zero.
    const float k = (light->GetDistanceAttenuation() ? 1.0f : 0.1f) / std::max(light->GetRange(), 1e-6f);
    const VECTOR3 position = light->GetPosition();
    // The position is already multiplied by k, and k itself travels in w so that a world position
    // can be brought to the same scale.
    VSC(TVK_VC_LIGHT) = VECTOR4(position.x * k, position.y * k, position.z * k, k);
    UploadVSC(TVK_VC_LIGHT, 1);
    SetVSCWorldEyePosition();
    // Unlike the sun's shadow matrix, all four columns are sent, one to a register.
    for (int r = 0; r < 4; ++r)
        VSC(TVK_VC_LIGHT_MATRIX + uint32_t(r)) =
            VECTOR4(projection.m[0][r], projection.m[1][r], projection.m[2][r], projection.m[3][r]);
    UploadVSC(TVK_VC_LIGHT_MATRIX, 4);
    SetVSCFogParams();
    SetVSCViewMatrix();
    SetVSCViewProjMatrix();
    // One scale for the whole list; this pass does not look up ambient maps per record as the
    // ambient passes do.
    VSC(TVK_VC_VERTEX_LIGHTING) = VECTOR4(kAmbientMapScale, kAmbientMapScale, 0, 0);
    UploadVSC(TVK_VC_VERTEX_LIGHTING, 1);
    SetVSCCornersTable();
    SetVSCAnglesTable();
    if (m_fog) {
        if (HasFogMap(m_fog)) SetTexture(TVK_S_FOG_MAP, m_fog->GetFogMap());
        // Black, because the ambient pass has already put the fog colour into the scene and each
        // light would otherwise add it again.
        PSC(TVK_PC_FOG_COLOR) = VECTOR4(0, 0, 0, 0);
        UploadPSC(TVK_PC_FOG_COLOR, 1);
    }
    SetPSCHDRColor();
    if (spot) SetPSCShadowPCF(int32_t(GetSpotMapSize()));
    // These bits depend on the light and the fog, so they are worked out once and ORed into the
    // key of every material in the list.
    uint32_t variantVS = 0, variantPS = 0;
    // Casting shadows is not enough: an index of -1 means the light has no shadow map, and the
    // programs must not read one.
    if (light->IsCastShadows() && light->GetShadowIndex() != -1) variantVS |= kShadowVS, variantPS |= kShadowPS;
    if (light->GetTextureProjection()) variantVS |= kProjectionVS, variantPS |= kProjectionPS;
    if (HasFogMap(m_fog)) variantVS |= kFogMapVS, variantPS |= kFogMapPS;
    const bool plain = m_developRender || m_renderMirror;
    const uint32_t phongVS = spot ? (plain ? kSpotPlainVS : kSpotVS) : (plain ? kPointPlainVS : kPointVS);
    const uint32_t phongPS = spot ? (plain ? kSpotPlainPS : kSpotPS) : (plain ? kPointPlainPS : kPointPS);
    const COLOR& lightColor = light->GetCurrentColor();

    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD* record = GetCurrentRecord();
        // Only the objects the light was assigned to; a grass record only where the light reaches
        // its cluster.
        if (record->object->GetDynamicLightList().Find(light) < 0) continue;
        if (!tvk::LightReachesGrass(*record, light, spot)) continue;
        // Fur shells receive no dynamic light. The three tests come before the loop's setup calls,
        // so a skipped record sets no state.
        if (record->furShell) continue;
        const bool changed = RenderLoopVSTransform() | RenderLoopMaterial();
        if (changed) {
            // The additive form of the transparency setup, where the ambient pass uses
            // RenderLoopTransparency.
            RenderLoopTransparencyAdditive(false);
            RenderLoopUVTransform();
            RenderLoopVertexTransform();
            Material& material = *record->material;
            const uint32_t drawType = uint32_t(record->drawType);
            switch (material.GetShaderType()) {
            case tvk::ST_PHONG:
            case tvk::ST_LAYER: {
                if (!material.GetShader()) {
                    RenderLoopMaterialSkip();
                    continue;
                }
                const bool layer = material.GetShaderType() == tvk::ST_LAYER;
                // Shaped like the lambda of the ambient pass, but it sets only diffuse and
                // specular. Ambient, reflection and emissive terms do not depend on this light and
                // would otherwise be added once per light.
                const auto lit = [&](auto& phong) {
                    const uint32_t psMask = material.GetPixelShaderMaskF();
                    if (psMask & 2) {
                        SetTexture(TVK_S_HEIGHT, phong.GetHeightMap());
                        PSC(TVK_PC_PARALLAX) = VECTOR4(phong.GetParalaxIntensityUV1() * 0.1f,
                                                       phong.GetParalaxIntensityUV2() * 0.1f, 0, 0);
                    }
                    BindLitMaps(*this, phong);
                    PSC(TVK_PC_DIFFUSE) =
                        Times(phong.GetCurrentDiffuseColor(), lightColor, material.GetAlphaBlendValue());
                    // Pixel bit 4 marks a specular material; without it the register is left as it
                    // was.
                    if (psMask & 4)
                        PSC(TVK_PC_SPECULAR) =
                            Times(phong.GetCurrentSpecularColor(), lightColor, phong.GetSpecularPower());
                    // Registers 0 to 7 go up together, those not written here with their earlier
                    // contents.
                    UploadPSC(0, 8);
                    RenderLoopTransparencyLayer();
                    RenderLoopDoubleSided();
                    RenderLoopTextureAddress();
                    const uint32_t vs = layer ? phongVS + 8 : phongVS, ps = layer ? phongPS + 1 : phongPS;
                    // The material's mask is applied to the base key alone. The light's variant
                    // bits are ORed in afterwards, because the material's mask must not remove
                    // them.
                    SetPhongVertexShader(variantVS | (material.GetVertexShaderMaskF() & vs), layer ? 0 : drawType);
                    SetPhongPixelShader(variantPS | (psMask & ps));
                };
                if (layer) lit(*static_cast<ShaderLayer*>(material.GetShader()));
                else lit(*static_cast<ShaderPhong*>(material.GetShader()));
                break;
            }
            case tvk::ST_TREES:
            case tvk::ST_GRASS: {
                const bool trees = material.GetShaderType() == tvk::ST_TREES;
                // White stands in when the material has no shader, as in the ambient pass.
                COLOR diffuse(1, 1, 1, 1);
                if (material.GetShader()) {
                    if (trees) {
                        auto& shader = *static_cast<ShaderTrees*>(material.GetShader());
                        SetTexture(TVK_S_DIFFUSE, shader.GetDiffuseMap());
                        diffuse = shader.GetDiffuseColor();
                    } else {
                        auto& shader = *static_cast<ShaderGrass*>(material.GetShader());
                        SetTexture(TVK_S_DIFFUSE, shader.GetDiffuseMap());
                        diffuse = shader.GetDiffuseColor();
                    }
                }
                PSC(TVK_PC_DIFFUSE) = Times(diffuse, lightColor, material.GetAlphaBlendValue());
                // A single register, since trees and grass take no ambient term in this pass.
                UploadPSC(TVK_PC_DIFFUSE, 1);
                RenderLoopTransparencyLayer();
                RenderLoopDoubleSided();
                RenderLoopTextureAddress();
                if (trees) {
                    SetTreesVertexShader(variantVS | kTreesLightVS, drawType);
                    SetTreesPixelShader(variantPS | kTreesLightPS);
                } else {
                    SetGrassVertexShader(variantVS | kGrassLightVS, drawType);
                    SetGrassPixelShader(variantPS | kGrassLightPS);
                }
                break;
            }
            default:
                RenderLoopMaterialSkip();
                continue;
            }
        }
        RenderLoopDrawTriangles(0);
    }
    // The shadow and projection stages are reset along with those filtered above, so the next pass
    // finds no filter left on them.
    const uint32_t stages[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, TVK_S_FOG_MAP, TVK_S_SHADOW, TVK_S_PROJECTION};
    for (uint32_t stage : stages) SetTextureFilterNone(stage);
}
