// DeferredPasses.cpp: the high set's opaque drawing: the deferred pass writes the geometry buffer
// (depth, albedo with the material's order number, normal) and a stencil mark; the shade passes
// then light the buffer without walking a list: a full-view quad for the ambient light (with the
// directional light and its cascaded shadows when the frame has one), and a cube or pyramid
// around each point or spot light, added on top.
#include "render/scene/DeferredPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/math/Transform.h"
#include "materials/LightingShader.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "platform/gfx/Resources.h"
#include "render/Renderer.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/DeferredVegetation.h"
#include "render/scene/DyingAnimals.h"
#include "render/scene/LightingConstants.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassBits.h"
#include "render/scene/TargetPartTextures.h"
#include "scene/BaseLight.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace {

using namespace tvk::pass;

constexpr uint32_t kDeferDepthWriteOff = 0x20;
// The world's frame (0x2) on the main list (0x4) draws the billboard grass first.
constexpr uint32_t kDeferBillboardGrass = 0x6;
constexpr uint32_t kCullCW = 2, kCullCCW = 3;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kColorWriteAll = 15;
// The position-only declaration of the shade geometry.
constexpr uint32_t kPositionDeclaration = 40;
constexpr uint32_t kMarkVertexShader = 33, kMarkPixelShader = 17;
// The deferred pass's plain masks (develop render and mirror views: no normal or height maps).
constexpr uint32_t kDeferPhongPlainVS = 0x30020, kDeferPhongPlainPS = 0x3000C;
constexpr uint32_t kDeferLayerPlainVS = 0x30028, kDeferLayerPlainPS = 0x30005;
// The ambient-map variant bits of the deferred keys.
constexpr uint32_t kAmbientMapVS = 32, kAmbientMapPS = 4;
// Light colours travel scaled so that the 8-bit staging of the original registers keeps range.
constexpr float kColorScale = 12.75f, kColorScaleW = 51.0f;
// The full-view quad, in camera space.
constexpr float kQuad[4][3] = {{-3500, 3500, 1750}, {3500, 3500, 1750}, {3500, -3500, 1750}, {-3500, -3500, 1750}};
// The camera's box for the inside-the-volume test.
constexpr float kCameraBoxHalf = 0.5f;

VECTOR4 ColumnRow(const MATRIX4& m, int c) { return VECTOR4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); }

}  // namespace

namespace tvk {

void PointLightCube(float r, float out[36][3])
{
    // Signs per face: two triangles each, wound clockwise seen from outside.
    static constexpr int8_t kSigns[36][3] = {
        {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}, {+1, -1, +1}, {+1, -1, -1}, {+1, +1, -1},
        {-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1},
        {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}, {+1, +1, -1}, {-1, +1, -1}, {-1, +1, +1},
        {-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {+1, -1, +1}, {-1, -1, +1}, {-1, -1, -1},
        {+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}, {-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1},
        {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}, {+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1},
    };
    for (int v = 0; v < 36; ++v)
        for (int a = 0; a < 3; ++a) out[v][a] = r * float(kSigns[v][a]);
}

void SpotLightPyramid(float range, float angleDegrees, float out[18][3])
{
    const float w = range * std::tan(angleDegrees * 0.017453293f * 0.5f);
    const float a[3] = {0, 0, 0};
    const float b0[3] = {-w, w, range}, b1[3] = {w, w, range}, b2[3] = {w, -w, range}, b3[3] = {-w, -w, range};
    const float* order[18] = {a, b0, b1, a, b1, b2, a, b2, b3, a, b3, b0, b1, b0, b3, b3, b2, b1};
    for (int v = 0; v < 18; ++v) std::memcpy(out[v], order[v], sizeof(out[v]));
}

ShadeLightState ChooseShadeLightState(bool cameraInside, uint32_t mirrorCull)
{
    // Inside the volume its front faces are behind the camera: shade with the back faces and no
    // depth test, so every pixel inside is reached.
    if (cameraInside) return {false, mirrorCull == kCullCCW ? kCullCW : kCullCCW, 0};
    return {true, mirrorCull, kCmpLess};
}

}  // namespace tvk

// ---------------------------------------------------------------------------------------------
// Deferred pass

void Renderer::RenderDefer(const RecordPointerList* list, uint32_t flags)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::Defer);
    if (!list || list->GetCount() == 0 || !m_device) return;
    SetStencilTest(1, kCmpAlways, 0, 255);
    SetStencilState(1, kStencilKeep, kStencilKeep, kStencilReplace);
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(1, GetMirrorCullMode());
    SetDepthTest(1, kCmpLessEqual);
    SetDepthWrite((flags & kDeferDepthWriteOff) ? 0 : 1);
    for (uint32_t stage = 0; stage <= 11; ++stage) SetTextureAddressWrap(stage);
    SetTextureFilterTrilinear(0, 2);
    SetTextureFilterTrilinear(11);
    SetTextureFilterAnisotropic(3, 10);
    PSC(TVK_PC_LIGHT) = VECTOR4(0, 0, 0, 0);
    PSC(TVK_PC_AMBIENT_LIGHT) = VECTOR4(0, 0, 0, kColorScaleW);
    PSC(TVK_PC_LIGHT_COLOR) = VECTOR4(0, 0, 0, kColorScaleW);
    SetSceneViewConstants();
    const bool plain = m_developRender || m_renderMirror;
    const uint32_t phongVS = plain ? kDeferPhongPlainVS : TVK_MASK_DEFER_PHONG_VS;
    const uint32_t phongPS = plain ? kDeferPhongPlainPS : TVK_MASK_DEFER_PHONG_PS;
    const uint32_t layerVS = plain ? kDeferLayerPlainVS : TVK_MASK_DEFER_LAYER_VS;
    const uint32_t layerPS = plain ? kDeferLayerPlainPS : TVK_MASK_DEFER_LAYER_PS;

    if ((flags & kDeferBillboardGrass) == kDeferBillboardGrass) RenderBillboardGrass();

    // The Phong or Layer pixel key last chosen: a dying animal's dissolve is its variant.
    uint32_t pixelKey = 0;
    // A dying animal's Phong records drop out against the noise over the last seconds of its death
    // timer; its other records are not drawn.
    const auto draw = [&](const GEOMETRY_RECORD& record) {
        const float deathTimer = tvk::RecordDeathTimer(record);
        if (!tvk::Dissolving(deathTimer)) {
            RenderLoopDrawTriangles(0);
            return;
        }
        const Material& material = *record.material;
        if (material.GetShaderType() != tvk::ST_PHONG) return;
        SetTexture(TVK_S_DISSOLVE, GetSystemTexture(tvk::kDissolveNoiseTexture));
        VECTOR4& c16 = VSC(TVK_VC_MATERIAL);
        c16.z = tvk::DissolveThreshold(deathTimer, material.GetCurrentAlphaTestValue());
        UploadVSC(TVK_VC_MATERIAL, 1);
        SetDeferPixelShader(pixelKey | TVK_PK_DISSOLVE_DEFER);
        RenderLoopDrawTriangles(0);
        c16.z = material.GetCurrentAlphaTestValue();
        UploadVSC(TVK_VC_MATERIAL, 1);
        SetDeferPixelShader(pixelKey);
    };

    TEXTURE_STRUCT* ambientMap = nullptr;
    const BaseLight* kUnseen = reinterpret_cast<const BaseLight*>(~uintptr_t(0));
    const BaseLight* ambientLight = kUnseen;
    const BaseLight* directionalLight = kUnseen;
    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD* record = GetCurrentRecord();
        RenderableObject* object = record->object;
        TEXTURE_STRUCT* map = SetRecordAmbientMapConstant(*record);
        const bool mapChanged = map != ambientMap;
        ambientMap = map;
        // The lights the shade passes read from the staging copy (uploaded there).
        const BaseLight* ambient = object->GetAmbientLight();
        if (ambient != ambientLight) {
            ambientLight = ambient;
            if (ambient) {
                const COLOR& c = ambient->GetCurrentColor();
                PSC(TVK_PC_AMBIENT_LIGHT) =
                    VECTOR4(c.r * kColorScale, c.g * kColorScale, c.b * kColorScale, kColorScaleW);
            }
        }
        const BaseLight* sun = object->GetDirectionalLight();
        if (sun != directionalLight) {
            directionalLight = sun;
            if (sun) {
                const VECTOR3 d = static_cast<const DirectionalLight*>(sun)->GetDirection();
                PSC(TVK_PC_LIGHT) = VECTOR4(-d.x, -d.y, -d.z, 0.0f);
                const COLOR& c = sun->GetCurrentColor();
                PSC(TVK_PC_LIGHT_COLOR) = VECTOR4(c.r * kColorScale, c.g * kColorScale, c.b * kColorScale, kColorScaleW);
            }
        }
        const bool changed = RenderLoopVSTransform() | RenderLoopMaterial();
        // A target part's holes are its own, not its material's: its record is always set up.
        int32_t holes = -1;
        const bool part = tvk::RecordTargetPart(*record, holes);
        if (!changed && !mapChanged && !part) {
            draw(*record);
            continue;
        }
        Material& material = *record->material;
        if (changed) {
            RenderLoopUVTransform();
            RenderLoopVertexTransform();
        }
        const uint32_t type = material.GetShaderType();
        if ((type == tvk::ST_TREES || type == tvk::ST_GRASS) && material.GetShader()) {
            tvk::DeferVegetation(*this, material, uint32_t(record->drawType));
            draw(*record);
            continue;
        }
        if ((type != tvk::ST_PHONG && type != tvk::ST_LAYER) || !material.GetShader()) {
            // Refraction, mirror and X-ray belong to other passes.
            RenderLoopMaterialSkip();
            continue;
        }
        RegisterNormalMaterial(&material);
        const bool layer = type == tvk::ST_LAYER;
        const uint32_t vsMask = material.GetVertexShaderMaskD(), psMask = material.GetPixelShaderMaskD();
        // Phong and Layer bind alike; a layer adds its layer map and its second and third
        // diffuse and normal maps.
        const auto bind = [&](auto& shader) {
            if (map) {
                SetTexture(TVK_S_AMBIENT_MAP, map);
            } else if (psMask & 4) {
                SetTexture(TVK_S_AMBIENT_MAP, shader.GetAmbientMap());
            }
            VECTOR4& c16 = VSC(TVK_VC_MATERIAL);
            if (psMask & 2) {
                SetTexture(TVK_S_HEIGHT, shader.GetHeightMap());
                c16.x = shader.GetParalaxIntensityUV1() * 0.1f;
                c16.y = shader.GetParalaxIntensityUV2() * 0.1f;
            }
        };
        if (layer) {
            auto& shader = *static_cast<ShaderLayer*>(material.GetShader());
            bind(shader);
            SetTexture(TVK_S_LAYER, shader.GetLayerMap());
            for (int i = 0; i < 3; ++i) {
                SetTexture(TVK_S_DIFFUSE + uint32_t(i), shader.GetDiffuseMap(i));
                if (psMask & 0x20) SetTexture(TVK_S_NORMAL_MAP + uint32_t(i), shader.GetNormalMap(i));
            }
        } else {
            auto& shader = *static_cast<ShaderPhong*>(material.GetShader());
            bind(shader);
            SetTexture(TVK_S_DIFFUSE, shader.GetDiffuseMap());
            if (psMask & 0x20) SetTexture(TVK_S_NORMAL_MAP, shader.GetNormalMap());
        }
        const uint32_t ambientVS = map ? kAmbientMapVS : 0, ambientPS = map ? kAmbientMapPS : 0;
        VECTOR4& c16 = VSC(TVK_VC_MATERIAL);
        c16.z = material.GetCurrentAlphaTestValue();
        c16.w = material.GetOrderNumber();
        UploadVSC(TVK_VC_MATERIAL, 2);
        RenderLoopTransparencyLayer();
        RenderLoopDoubleSided();
        RenderLoopTextureAddress();
        RenderLoopStencilMask();
        // Layer keys take no draw type.
        SetDeferVertexShader((vsMask & (layer ? layerVS : phongVS)) | ambientVS, layer ? 0 : uint32_t(record->drawType));
        pixelKey = (psMask & (layer ? layerPS : phongPS) & ~uint32_t(TVK_PK_TARGET_HOLES)) | ambientPS;
        if (part && !layer) {
            if (tvk::gfx::Texture* texture = holes >= 0 ? GetDynamicTexture(uint32_t(holes)) : nullptr) {
                SetTexture(TVK_S_TARGET_HOLES, texture);
                pixelKey |= TVK_PK_TARGET_HOLES;
            }
            // The next record sets its material up again: its part may have other holes or none.
            GetSceneLists().loop.material = nullptr;
        }
        SetDeferPixelShader(pixelKey);
        draw(*record);
    }
    SetTextureFilterNone(0, 11);
    SetStencilTest(0, 0, 0, 0);
}

void Renderer::CopyMaterialRows()
{
    tvk::gfx::Texture* texture = GetSystemTexture(m_frameCounter & 1);
    const uint32_t rows = GetMaterialRowCount();
    if (!texture || rows == 0) return;
    tvk::gfx::LockedRect locked{};
    if (texture->LockRect(0, locked, nullptr, 0) != tvk::gfx::Result::Ok) return;
    auto* bits = static_cast<uint8_t*>(locked.bits);
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(bits + size_t(r) * size_t(locked.pitch), GetMaterialRows() + size_t(r) * tvk::MaterialTable::kRowBytes,
                    tvk::MaterialTable::kRowBytes);
    texture->UnlockRect(0);
}

// ---------------------------------------------------------------------------------------------
// Shade passes

namespace {

// The set-up every shade pass shares: samplers, the geometry buffer and the material table, the
// camera and view constants, and the place of the shade geometry (`world`).
void ShadeSetUp(Renderer& r, const MATRIX4& world, uint32_t frame)
{
    for (uint32_t stage = 0; stage <= 2; ++stage) {
        r.SetTextureAddressClamp(stage);
        r.SetTextureFilterNearest(stage);
    }
    r.SetTextureAddressClamp(3);
    r.SetTextureFilterNearest(3);
    r.SetTextureAddressClamp(TVK_S_FOG_MAP);
    r.SetTextureFilterBilinear(TVK_S_FOG_MAP);
    if (r.IsRenderMirror()) {
        r.SetTextureMirrorNormal(0, 4);
        r.SetTextureMirrorNormal(1, 5);
        r.SetTextureMirrorNormal(2, 3);
    } else {
        r.SetTextureNormal(0, 2);
        r.SetTextureNormal(1, 3);
        r.SetTextureNormal(2, 1);
    }
    r.SetTexture(3, r.GetSystemTexture(frame & 1));
    for (int c = 0; c < 3; ++c) r.VSC(TVK_VC_WORLD + uint32_t(c)) = ColumnRow(world, c);
    r.UploadVSC(TVK_VC_WORLD, 3);
    r.SetVSCWorldEyePosition();
    if (r.IsRenderMirror()) {
        // A mirror view sees the real scene from the eye's reflection: the rays of its pixels
        // start there, so that they rebuild the real positions the lights and the fog act on.
        VECTOR4& eye = r.VSC(TVK_VC_EYE_POSITION);
        VECTOR3 reflected;
        mtTransform(r.GetSceneLists().mirrorReflection, VECTOR3(eye.x, eye.y, eye.z), reflected);
        eye = VECTOR4(reflected.x, reflected.y, reflected.z, 0.0f);
        r.UploadVSC(TVK_VC_EYE_POSITION, 1);
    }
    r.SetVSCXYTransform();
    r.SetVSCFogParams();
    r.SetVSCViewProjMatrix();
}

// Pixel registers 16, 20 and 21, common to the ambient and light passes.
void ShadeCameraAndFog(Renderer& r)
{
    r.PSC(TVK_PC_EYE_POSITION) = r.VSC(TVK_VC_EYE_POSITION);
    VECTOR4& fog = r.PSC(TVK_PC_FOG_PARAMS);
    if (const Fog* f = r.GetFog()) {
        fog.x = -8.0f / std::max(f->GetRange() * f->GetRange(), 1e-6f);
        fog.y = f->GetMaxFog();
    } else {
        fog.x = fog.y = 0.0f;
    }
    r.PSC(TVK_PC_DEPTH_DECODE) = VECTOR4(0.09900495f, 1.0000495f, 0.0002002002f, 0.01001101f);
}

void DrawQuad(Renderer& r)
{
    r.DrawPrimitive(kPositionDeclaration, tvk::gfx::PrimitiveType::TriangleFan, 2, 4, sizeof(kQuad[0]), kQuad);
}

}  // namespace

void Renderer::RenderShadeAmbient(uint32_t flags) { RenderShadeWholeView(flags, false); }

void Renderer::RenderShadeAmbientDirectional(uint32_t flags) { RenderShadeWholeView(flags, true); }

void Renderer::RenderShadeWholeView(uint32_t, bool directional)
{
    tvk::TraceScenePass(*this, directional ? tvk::ScenePass::ShadeAmbientDirectional : tvk::ScenePass::ShadeAmbient);
    if (!m_device || !m_camera) return;
    SetTextureAddressClamp(12);
    SetTextureAddressClamp(13);
    SetTextureFilterTrilinear(12, 13);
    if (directional) SetTextureAmbientDirectional();
    // The quad lies in camera space: the camera's world matrix places it. A mirror view's
    // view-projection reflects what it draws, so there the quad is placed reflected, to land in
    // front of the camera again.
    const MATRIX4& camera = m_camera->GetCurrentMatrix();
    ShadeSetUp(*this, m_renderMirror ? camera * GetSceneLists().mirrorReflection : camera, m_frameCounter);
    if (directional) {
        const MATRIX4& shadow = GetShadowDirectionalMatrix();
        for (int c = 0; c < 3; ++c) {
            // The whole column: the programs need its translation too.
            PSC(TVK_PC_LIGHT_MATRIX + uint32_t(c)) = ColumnRow(shadow, c);
        }
    }
    SetPSCXYTransform();
    SetPSCFogColor(0);
    SetPSCHDRColor();
    if (directional) {
        const float* splits = GetShadowSplitConstants();
        for (uint32_t i = 0; i < TVK_PC_CASCADE_COUNT; ++i)
            PSC(TVK_PC_CASCADES + i) = VECTOR4(splits[i * 4], splits[i * 4 + 1], splits[i * 4 + 2], splits[i * 4 + 3]);
        SetPSCShadowPCF(int32_t(m_shadowSize));
    }
    ShadeCameraAndFog(*this);
    UploadPSC(0, TVK_PC_DEPTH_DECODE + 1);

    // Mark where geometry lies nearer than the quad (bit 7 clear there).
    SetRenderShadeStencil1();
    SetColorWrite(0, 0);
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
    SetDepthTest(1, kCmpGreater);
    SetDepthWrite(0);
    SetSimpleVertexShader(kMarkVertexShader, 0);
    SetSimplePixelShader(kMarkPixelShader);
    DrawQuad(*this);

    // Shade those pixels, replacing the colour.
    SetRenderShadeStencil2();
    SetColorWrite(0, kColorWriteAll);
    SetDepthTest(0, 0);
    const uint32_t fogVS = HasFogMap(m_fog) ? kFogMapVS : 0, fogPS = HasFogMap(m_fog) ? kFogMapPS : 0;
    const bool plain = m_developRender || m_renderMirror;
    if (directional) {
        SetShadeVertexShader(fogVS | (plain ? TVK_SHADE_DIRECTIONAL_PLAIN_VS : TVK_SHADE_DIRECTIONAL_VS), 0);
        SetShadePixelShader(fogPS | (plain ? TVK_SHADE_DIRECTIONAL_PLAIN_PS : TVK_SHADE_DIRECTIONAL_PS));
    } else {
        SetShadeVertexShader(fogVS | (plain ? TVK_SHADE_AMBIENT_PLAIN_VS : TVK_SHADE_AMBIENT_VS), 0);
        SetShadePixelShader(fogPS | (plain ? TVK_SHADE_AMBIENT_PLAIN_PS : TVK_SHADE_AMBIENT_PS));
    }
    DrawQuad(*this);

    SetRenderShadeStencil3();
    SetTextureFilterNone(0, 3);
    SetTextureFilterNone(12, 13);
    SetTextureFilterNone(TVK_S_FOG_MAP);
    if (directional) SetTextureFilterNone(TVK_S_SHADOW);
    if (m_renderMirror) SetTextureMirrorNormal(2, 4);
    else SetTextureNormal(2, 2);
}

void Renderer::RenderShadeDynamic(uint32_t flags)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::ShadeDynamic);
    tvk::NormalListSet& normal = GetSceneLists().normal;
    for (int i = 0; i < normal.frameLights.GetCount(); ++i) {
        BaseLight* light = normal.frameLights[i];
        if (!light) continue;
        if (light->GetType() == OT_POINT_LIGHT) RenderShadePoint(flags, static_cast<PointLight*>(light));
        else if (light->GetType() == OT_SPOT_LIGHT) RenderShadeSpot(flags, static_cast<SpotLight*>(light));
    }
}

void Renderer::RenderShadePoint(uint32_t, PointLight* light) { RenderShadeLight(light, false); }

void Renderer::RenderShadeSpot(uint32_t, SpotLight* light) { RenderShadeLight(light, true); }

void Renderer::RenderShadeLight(ProjectedLight* light, bool spot)
{
    if (!m_device || !m_camera || !light) return;
    MATRIX4 projection = MATRIX4::IdentityMatrix;
    if (spot) {
        auto* spotLight = static_cast<SpotLight*>(light);
        SetTextureSpot(spotLight);
        // The programs' cone test reads the projection even where no shadow or projected map is
        // bound (which leave it as it was).
        projection = tvk::SpotTextureProjection(spotLight->GetViewMatrix(), spotLight->GetProjMatrix(), m_spotSize);
        ComputeTexProjMatrixSpot(spotLight, projection);
    } else {
        SetTexturePoint(static_cast<PointLight*>(light));
        ComputeTexProjMatrixPoint(static_cast<PointLight*>(light), projection);
    }
    ShadeSetUp(*this, light->GetCurrentMatrix(), m_frameCounter);
    for (int c = 0; c < 4; ++c) PSC(TVK_PC_LIGHT_MATRIX + uint32_t(c)) = ColumnRow(projection, c);
    SetPSCXYTransform();
    if (m_fog) {
        if (HasFogMap(m_fog)) SetTexture(TVK_S_FOG_MAP, m_fog->GetFogMap());
        PSC(TVK_PC_FOG_COLOR) = VECTOR4(0, 0, 0, 0);
    }
    SetPSCHDRColor();
    if (spot) SetPSCShadowPCF(int32_t(GetSpotMapSize()));
    const float k = (light->GetDistanceAttenuation() ? 1.0f : 0.1f) / std::max(light->GetRange(), 1e-6f);
    const VECTOR3 position = light->GetPosition();
    PSC(TVK_PC_LIGHT) = VECTOR4(position.x * k, position.y * k, position.z * k, k);
    const COLOR& color = light->GetCurrentColor();
    PSC(TVK_PC_LIGHT_COLOR) = VECTOR4(color.r * kColorScale, color.g * kColorScale, color.b * kColorScale, kColorScaleW);
    ShadeCameraAndFog(*this);
    UploadPSC(0, TVK_PC_DEPTH_DECODE + 1);

    float cube[36][3], pyramid[18][3];
    const void* volume = nullptr;
    uint32_t triangles = 0;
    if (spot) {
        tvk::SpotLightPyramid(light->GetRange(), static_cast<SpotLight*>(light)->GetAngle(), pyramid);
        volume = pyramid;
        triangles = 6;
    } else {
        tvk::PointLightCube(light->GetRange(), cube);
        volume = cube;
        triangles = 12;
    }
    const auto drawVolume = [&] {
        DrawPrimitive(kPositionDeclaration, tvk::gfx::PrimitiveType::TriangleList, triangles, triangles * 3,
                      sizeof(float[3]), volume);
    };

    // Mark the scene behind the volume's back faces.
    const uint32_t mirrorCull = GetMirrorCullMode();
    SetRenderShadeStencil1();
    SetColorWrite(0, 0);
    SetAlphaBlend(1, kBlendOne, kBlendOne);
    SetAlphaTest(0, 0, 0);
    SetCullFace(1, mirrorCull == kCullCCW ? kCullCW : kCullCCW);
    SetDepthTest(1, kCmpGreater);
    SetDepthWrite(0);
    SetSimpleVertexShader(kMarkVertexShader, 0);
    SetSimplePixelShader(kMarkPixelShader);
    drawVolume();

    SetRenderShadeStencil2();
    SetColorWrite(0, kColorWriteAll);
    const VECTOR3 eye = m_camera->GetPosition();
    BOUNDING_VOLUME cameraBox(eye - VECTOR3(kCameraBoxHalf, kCameraBoxHalf, kCameraBoxHalf),
                              eye + VECTOR3(kCameraBoxHalf, kCameraBoxHalf, kCameraBoxHalf));
    const bool inside = spot ? static_cast<SpotLight*>(light)->IntersectsBoundingVolumeFast(&cameraBox)
                             : static_cast<PointLight*>(light)->IntersectsBoundingVolumeFast(&cameraBox);
    const tvk::ShadeLightState state = tvk::ChooseShadeLightState(inside, mirrorCull);
    SetCullFace(1, state.cull);
    SetDepthTest(state.depthTest ? 1 : 0, state.depthFunc);
    uint32_t bitsVS = 0, bitsPS = 0;
    if (light->IsCastShadows() && light->GetShadowIndex() != -1) bitsVS |= kShadowVS, bitsPS |= kShadowPS;
    if (light->GetTextureProjection()) bitsVS |= kProjectionVS, bitsPS |= kProjectionPS;
    if (HasFogMap(m_fog)) bitsVS |= kFogMapVS, bitsPS |= kFogMapPS;
    const bool plain = m_developRender || m_renderMirror;
    if (spot) {
        SetShadeVertexShader(bitsVS | (plain ? TVK_SHADE_SPOT_PLAIN_VS : TVK_SHADE_SPOT_VS), 0);
        SetShadePixelShader(bitsPS | (plain ? TVK_SHADE_SPOT_PLAIN_PS : TVK_SHADE_SPOT_PS));
    } else {
        SetShadeVertexShader(bitsVS | (plain ? TVK_SHADE_POINT_PLAIN_VS : TVK_SHADE_POINT_VS), 0);
        SetShadePixelShader(bitsPS | (plain ? TVK_SHADE_POINT_PLAIN_PS : TVK_SHADE_POINT_PS));
    }
    const uint32_t slot = light->GetOcclusionQueryIndex(int32_t(m_frameCounter & 1));
    OcclusionQueryBegin(slot, 1);
    drawVolume();
    OcclusionQueryEnd(slot, 1);

    SetRenderShadeStencil3();
    SetTextureFilterNone(0, 3);
    SetTextureFilterNone(TVK_S_FOG_MAP);
    SetTextureFilterNone(TVK_S_SHADOW);
    SetTextureFilterNone(TVK_S_PROJECTION);
    if (m_renderMirror) SetTextureMirrorNormal(2, 4);
    else SetTextureNormal(2, 2);
}
