// LightMapPasses.cpp: lighting composed in texture space. Each frame the renderer's light maps go
// to the first objects of the light-mapped records; for each used map the ambient (or ambient and
// directional) lighting is drawn at the objects' light-map coordinates into the intermediate map,
// the dynamic point and spot lights are added on top, and a 2 x 2 filter copies the result into
// the slot's light map, which the ambient pass samples. Without light-map targets nothing happens.
#include <cstring>

#include "materials/Material.h"
#include "materials/ShaderPhong.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/LightMapKeys.h"
#include "render/scene/LightingConstants.h"
#include "render/scene/ShadowCasters.h"
#include "render/scene/ShadowLayout.h"
#include "render/scene/ShadowPassState.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace {

using namespace tvk::gfx;
using tvk::LightMapPass;

// Vertex registers of the composing passes.
constexpr uint32_t kLightRegister = TVK_VC_LIGHT;
constexpr uint32_t kEyeRegister = TVK_VC_EYE_POSITION;
constexpr uint32_t kTexProjRegister = TVK_VC_LIGHT_MATRIX;
constexpr uint32_t kShadowTextureRegister = TVK_VC_SHADOW_MATRIX;
// The composing passes reuse registers that carry the names of other inputs: the coordinate scale
// travels in the vertex-lighting register, and the map-to-clip matrix below in the view-projection
// one.
constexpr uint32_t kCoordScaleRegister = TVK_VC_VERTEX_LIGHTING;
constexpr uint32_t kViewRowsRegister = TVK_VC_VIEW;
constexpr uint32_t kToClipRegister = TVK_VC_VIEW_PROJ;
// Pixel registers: the material block c0..c7 and the split constants c10..c13.
constexpr uint32_t kMaterialBlockRegisters = 8;
constexpr uint32_t kSplitRegister = TVK_PC_CASCADES;
// Light-map coordinates run from 0 to TVK_LIGHT_MAP_COORDS. This scale brings them to 0..1 for
// lookups, the next one to 0..2, which the clip matrix then shifts to -1..1.
constexpr float kCoordScale = 1.0f / float(TVK_LIGHT_MAP_COORDS);
constexpr float kCoordToClip = 2.0f / float(TVK_LIGHT_MAP_COORDS);
// Stages of the composing passes.
constexpr uint32_t kAmbientMapStage = TVK_S_AMBIENT_MAP, kNormalMapStage = TVK_S_NORMAL_MAP,
                   kProjectionStage = TVK_S_PROJECTION, kReflectionStage = TVK_S_REFLECTION,
                   kEnvironmentStage = TVK_S_ENVIRONMENT, kShadowStage = TVK_S_SHADOW;
constexpr uint32_t kLightMapFilterPixelShader = 50;
// An attenuated light fades over its range; an unattenuated one over ten ranges.
constexpr float kUnattenuatedScale = 0.1f;

// Fills one four-float register of the block; the block must hold at least (reg + 1) x 4 floats.
void Put(float* block, uint32_t reg, float x, float y, float z, float w)
{
    block[reg * 4 + 0] = x;
    block[reg * 4 + 1] = y;
    block[reg * 4 + 2] = z;
    block[reg * 4 + 3] = w;
}

// Multiplies the two colours channel by channel. Their alpha is ignored, as the fourth float
// carries a separate value such as a specular power.
void Put(float* block, uint32_t reg, const COLOR& a, const COLOR& b, float w)
{
    Put(block, reg, a.r * b.r, a.g * b.g, a.b * b.b, w);
}

bool ListsLight(RenderableObject* object, BaseLight* light)
{
    return object && object->GetDynamicLightList().Find(light) >= 0;
}

}  // namespace

int32_t Renderer::GetLightMapSlot(const RenderableObject* object) const
{
    return ShadowState().lightMaps.FindSlot(object);
}

RenderableObject* Renderer::GetLightMapOwner(uint32_t slot) const { return ShadowState().lightMaps.GetOwner(slot); }

void Renderer::ReleaseLightMapSlots() { ShadowState().lightMaps.Clear(); }

// Shares the light maps out among the records' objects and composes the map of each slot that got
// records. With no records or no light maps it returns before the distribution, so the slot owners
// stay as they were.
void Renderer::RenderLightMapEx(std::span<const tvk::CasterRecord> records, uint32_t flags)
{
    if (records.empty() || m_lightMapCount == 0) return;
    tvk::LightMapSlots& slots = ShadowState().lightMaps;
    slots.Distribute(records, m_lightMapCount);
    for (uint32_t slot = 0; slot < slots.GetOwnerCount(); ++slot)
        if (!slots.GetRecords(slot).empty()) RenderLightMap(slots.GetRecords(slot), flags, slot);
}

// Composes one slot in two stages: lighting into the intermediate map, then a filtered copy into
// the slot's own map. The intermediate map is shared by the slots, so a slot must be copied out
// before the next is begun.
void Renderer::RenderLightMap(std::span<const tvk::CasterRecord> records, uint32_t flags, uint32_t slot)
{
    if (records.empty() || !m_device) return;
    BeginRenderToLightMapExt(slot);
    // The base pass comes first because it draws without blending; the dynamic lights after it add
    // to what it left.
    if (m_directionalLight) RenderLightMapAmbientDirectional(records, flags);
    else RenderLightMapAmbient(records, flags);
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (lists && lists->GetDynamicLightCount() > 0) RenderLightMapDynamic(records, flags);
    EndRenderToLightMapExt();

    // The dynamic lights leave additive blending on, which would add the filtered copy to the
    // slot's old contents instead of replacing them.
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
    SetDepthTest(0, 0);
    SetDepthWrite(0);
    // Clamping keeps the filter's offset taps from wrapping round to the opposite edge of the map.
    SetTextureAddressClamp(0);
    SetTextureFilterNearest(0);
    float rows[16];
    tvk::PixelToClipRows(m_lightMapSize, rows);
    m_device->SetVertexShaderConstantF(tvk::kFilterToClipRegister, rows, 4);
    BeginRenderToLightMap(slot);
    // The intermediate map can be bound as a texture only now that rendering to it has ended and
    // the slot's map is the target.
    SetTexture(0, GetTargetTexture(Target::LightMapExt));
    // Six registers of offsets, measured in texels of a map m_lightMapSize wide.
    float offsets[24];
    tvk::FilterOffsets(1.0f / float(m_lightMapSize), offsets);
    m_device->SetVertexShaderConstantF(tvk::kFilterOffsetRegister, offsets, 6);
    SetSimpleVertexShader(tvk::kFilterQuadVertexShader, 0);
    SetSimplePixelShader(kLightMapFilterPixelShader);
    DrawTargetQuad(m_lightMapSize);
    EndRenderToLightMap();
    SetTextureFilterNone(0);
}

// Sets the vertex constants shared by the ambient, directional, point and spot passes. They
// replace the usual projection, so a caller has to set them before ComposeLightMapRecords draws.
void Renderer::SetLightMapVertexConstants()
{
    float v[4];
    // Without a camera the eye falls back to the world origin.
    const VECTOR3 eye = m_camera ? m_camera->GetPosition() : VECTOR3(0, 0, 0);
    const float eyeRow[4] = {eye.x, eye.y, eye.z, 1.0f};
    m_device->SetVertexShaderConstantF(kEyeRegister, eyeRow, 1);
    v[0] = v[1] = kCoordScale;
    v[2] = v[3] = 0.0f;
    m_device->SetVertexShaderConstantF(kCoordScaleRegister, v, 1);
    // The first three rows of the transposed view.
    float viewRows[12];
    // The indices are swapped because the registers take the matrix transposed; the fourth row is
    // not sent.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) viewRows[r * 4 + c] = m_view.m[c][r];
    m_device->SetVertexShaderConstantF(kViewRowsRegister, viewRows, 3);
    // Places a vertex by its light-map coordinates: x becomes x x scale - 1, and y is flipped
    // because texture rows run downwards. Coordinate (0, 0) lands at clip (-1, 1), the top left,
    // and the largest pair at (1, -1).
    const float toClip[16] = {kCoordToClip, 0, 0, -1, 0, -kCoordToClip, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    m_device->SetVertexShaderConstantF(kToClipRegister, toClip, 4);
}

// Draws the records for one pass, rebuilding material constants and shaders only when the material
// or vertex type differs from the record before. A null light means a base pass (ambient, with or
// without directional); otherwise only objects that list the light are drawn.
void Renderer::ComposeLightMapRecords(std::span<const tvk::CasterRecord> records, LightMapPass pass,
                                      ProjectedLight* light)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!lists) return;
    // Casting shadows is not enough: the light also needs a shadow slot, and a negative index
    // means it has none.
    const bool shadowed = light && light->IsCastShadows() && light->GetShadowIndex() >= 0;
    const bool projected = light && light->GetTextureProjection();
    const bool directionalPass = pass == LightMapPass::AmbientDirectional;
    lists->RenderLoopBegin();
    const Material* material = nullptr;
    uint32_t vertexType = ~0u;
    // The started flag forces the full setup on the first drawn record, so the starting values of
    // material and vertexType are never taken for a match.
    bool started = false, skipping = false;
    BaseLight* ambient = nullptr;
    BaseLight* directional = nullptr;
    for (const tvk::CasterRecord& record : records) {
        if (!record.material || !record.object) continue;
        if (light && !ListsLight(record.object, light)) continue;
        if (pass == LightMapPass::Ambient || directionalPass) {
            BaseLight* objectAmbient = record.object->GetAmbientLight();
            // Maps are bound only when the ambient light changes. An object without one leaves the
            // previous light's maps in place.
            if (objectAmbient && objectAmbient != ambient) {
                ambient = objectAmbient;
                SetTexture(kReflectionStage, static_cast<AmbientLight*>(ambient)->GetReflectionMap());
                SetTexture(kEnvironmentStage, static_cast<AmbientLight*>(ambient)->GetEnvironmentMap());
            }
        }
        if (directionalPass) {
            BaseLight* objectDirectional = record.object->GetDirectionalLight();
            if (objectDirectional && objectDirectional != directional) {
                directional = objectDirectional;
                const VECTOR3 d = directional->GetDirection();
                // The register takes the vector towards the light, so the direction the light
                // travels is negated. The fourth float is 0, since a directional light has no
                // position.
                const float row[4] = {-d.x, -d.y, -d.z, 0.0f};
                m_device->SetVertexShaderConstantF(kLightRegister, row, 1);
            }
        }
        if (!started || record.vertexType != vertexType) lists->BindDeclaration(record);
        // Either change is enough for a new setup, because the vertex type is part of the vertex
        // shader key just as the material's masks are.
        if (!started || record.material != material || record.vertexType != vertexType) {
            started = true;
            material = record.material;
            vertexType = record.vertexType;
            lists->ApplyUVTransform(record);
            lists->ApplyVertexTransform(record);
            // Only Phong materials are composed. The result is remembered, so following records
            // with the same material and vertex type are passed over without a new test, and the
            // cast below relies on it.
            skipping = material->GetShaderType() != ShaderPhong::TYPE || !material->GetShader();
            if (skipping) continue;
            const auto* phong = static_cast<const ShaderPhong*>(material->GetShader());
            const uint32_t ps = material->GetPixelShaderMaskF();
            // The block starts at zero and is uploaded whole, so registers this material does not
            // fill read as 0 instead of keeping the previous material's values.
            float block[kMaterialBlockRegisters * 4] = {};
            const COLOR none(0, 0, 0, 0);
            if (light) {
                SetTexture(kNormalMapStage, phong->GetNormalMap());
                const COLOR& colour = light->GetCurrentColor();
                Put(block, 1, colour, phong->GetCurrentDiffuseColor(), 1.0f);
                // The mask bits tested here and below fill a register only when the material's
                // pixel shader mask asks for that term.
                if (ps & 0x4) Put(block, 4, colour, phong->GetCurrentSpecularColor(), phong->GetSpecularPower());
            } else {
                SetTexture(kAmbientMapStage, phong->GetAmbientMap());
                SetTexture(kNormalMapStage, phong->GetNormalMap());
                const COLOR ambientColour = ambient ? ambient->GetCurrentColor() : none;
                Put(block, 2, ambientColour, phong->GetCurrentAmbientColor(), 0.0f);
                // Black with w = 1 is the diffuse term of a pass without a sun; the directional
                // pass overwrites it just below.
                Put(block, 1, 0, 0, 0, 1);
                if (directionalPass) {
                    const COLOR sun = directional ? directional->GetCurrentColor() : none;
                    Put(block, 1, sun, phong->GetCurrentDiffuseColor(), 1.0f);
                    if (ps & 0x4) {
                        if (directional) Put(block, 4, sun, phong->GetCurrentSpecularColor(), phong->GetSpecularPower());
                        else Put(block, 4, 0, 0, 0, 1);
                    }
                    if (ps & 0x8) {
                        if (directional) {
                            Put(block, 3, sun, phong->GetCurrentReenSpecularColor(), phong->GetReenSpecularPower());
                            // Goes into the free fourth float of the ambient register, so it must
                            // follow the Put of register 2, which sets that float to 0.
                            block[2 * 4 + 3] = phong->GetReenSpecularLeaking();
                        } else {
                            Put(block, 3, 0, 0, 0, 1);
                        }
                    }
                }
                // Reflection and emission belong to the base pass alone. The light passes are
                // additive, so there they would be added once more for every light.
                if (ps & 0x10) {
                    const COLOR& r = phong->GetCurrentReflectionColor();
                    Put(block, 6, r.r, r.g, r.b, phong->GetReflectionFresnel());
                }
                const COLOR& e = phong->GetCurrentEmissiveColor();
                Put(block, 7, e.r, e.g, e.b, 0.0f);
            }
            m_device->SetPixelShaderConstantF(0, block, kMaterialBlockRegisters);
            const tvk::LightMapKeys keys = tvk::ChooseLightMapShaders(
                pass, vertexType, material->GetVertexShaderMaskF(), ps, shadowed, projected);
            // The family is compared along with the key, since the same number may stand for
            // another shader in a different family. Recording both lets later binds skip the
            // device call.
            if (int32_t(keys.VertexKey()) != m_bound.vertexShader || m_bound.vertexFamily != LMap) {
                m_bound.vertexShader = int32_t(keys.VertexKey());
                m_bound.vertexFamily = LMap;
                // The index drops the key's low three bits and its family code: options 0x80080
                // shift to 0x10010 and the mask leaves 0x10, to which the vertex type is added.
                m_device->SetVertexShader(
                    GetVertexShader(LMap, tvk::LightMapVertexIndex(keys.vertexOptions, keys.vertexType)));
            }
            if (int32_t(keys.pixel) != m_bound.pixelShader || m_bound.pixelFamily != LMap) {
                m_bound.pixelShader = int32_t(keys.pixel);
                m_bound.pixelFamily = LMap;
                m_device->SetPixelShader(GetPixelShader(LMap, tvk::LightMapPixelIndex(keys.pixel)));
            }
        }
        // Catches the later records of a skipped run, which do not enter the setup block above.
        if (skipping) continue;
        lists->DrawRecord(record, vertexType);
    }
}

namespace {

// Texture space has no depth and no facing: every texel of the objects' maps is drawn.
void PrepareComposeState(Renderer& renderer, Device& device)
{
    renderer.SetAlphaBlend(0, 0, 0);
    renderer.SetAlphaTest(0, 0, 0);
    renderer.SetCullFace(0, 0);
    renderer.SetDepthTest(0, 0);
    renderer.SetDepthWrite(0);
    renderer.SetTextureAddressWrap(kAmbientMapStage);
    renderer.SetTextureFilterTrilinear(kAmbientMapStage);
    renderer.SetTextureAddressWrap(kNormalMapStage);
    renderer.SetTextureFilterTrilinear(kNormalMapStage);
    // Has to follow the trilinear call, which would otherwise set the minifying filter again.
    device.SetSamplerState(kNormalMapStage, SS::MinFilter, TexFilter::Anisotropic);
    for (uint32_t stage : {kReflectionStage, kEnvironmentStage}) {
        renderer.SetTextureAddressClamp(stage);
        renderer.SetTextureFilterTrilinear(stage);
    }
}

}  // namespace

void Renderer::RenderLightMapAmbient(std::span<const tvk::CasterRecord> records, uint32_t)
{
    PrepareComposeState(*this, *m_device);
    SetLightMapVertexConstants();
    SetPSCHDRColor();
    ComposeLightMapRecords(records, LightMapPass::Ambient, nullptr);
    for (uint32_t stage : {kAmbientMapStage, kNormalMapStage, kReflectionStage, kEnvironmentStage})
        SetTextureFilterNone(stage);
}

// Like the ambient pass, with the sun's diffuse and specular light and its shadow added in the
// same draw.
void Renderer::RenderLightMapAmbientDirectional(std::span<const tvk::CasterRecord> records, uint32_t)
{
    PrepareComposeState(*this, *m_device);
    SetLightMapVertexConstants();
    SetPSCHDRColor();
    // The directional shadow of split 0, looked up from the composed texels' world positions,
    // through the whole matrix as the ambient pass reads it (its translation included).
    SetTextureAmbientDirectional();
    // Zero stands for no sun: it holds until the first object with a directional light sets the
    // real vector, and it clears whatever an earlier pass left in the register.
    const float zero[4] = {0, 0, 0, 0};
    m_device->SetVertexShaderConstantF(kLightRegister, zero, 1);
    const tvk::ShadowPassState& state = ShadowState();
    float rows[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rows[r * 4 + c] = state.directionalTexture.m[c][r];
    m_device->SetVertexShaderConstantF(kShadowTextureRegister, rows, 3);
    m_device->SetPixelShaderConstantF(kSplitRegister, state.splitConstants.data(), 4);
    // The shadow filter's constants depend on the map size, so this pass gives the directional
    // size and the spot pass its own.
    SetPSCShadowPCF(int32_t(m_shadowSize));
    ComposeLightMapRecords(records, LightMapPass::AmbientDirectional, nullptr);
    for (uint32_t stage : {kAmbientMapStage, kNormalMapStage, kReflectionStage, kEnvironmentStage, kShadowStage})
        SetTextureFilterNone(stage);
}

// Adds the installed lists' dynamic lights one after another. Lights that are neither point nor
// spot are passed over, and the type test is what makes each cast valid.
void Renderer::RenderLightMapDynamic(std::span<const tvk::CasterRecord> records, uint32_t flags)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!lists || records.empty()) return;
    const uint32_t count = lists->GetDynamicLightCount();
    for (uint32_t i = 0; i < count; ++i) {
        BaseLight* light = lists->GetDynamicLight(i);
        if (!light) continue;
        if (light->GetType() == OT_POINT_LIGHT) RenderLightMapPoint(records, flags, static_cast<PointLight*>(light));
        else if (light->GetType() == OT_SPOT_LIGHT) RenderLightMapSpot(records, flags, static_cast<SpotLight*>(light));
    }
}

namespace {

// The additive device state and the light's constants shared by point and spot lights: the light
// vector and the texture projection (the shadow slot's when shadowed, else the light's own), read
// as the forward light passes read them.
void PrepareDynamicLight(Renderer& renderer, Device& device, ProjectedLight& light, const MATRIX4& texProj)
{
    // One and One add a light's result to the map unchanged, so the order of the lights does not
    // matter apart from rounding.
    renderer.SetAlphaBlend(1, Blend::One, Blend::One);
    renderer.SetAlphaTest(0, 0, 0);
    renderer.SetCullFace(0, 0);
    renderer.SetDepthTest(0, 0);
    renderer.SetDepthWrite(0);
    renderer.SetTextureAddressWrap(kNormalMapStage);
    renderer.SetTextureFilterTrilinear(kNormalMapStage);
    device.SetSamplerState(kNormalMapStage, SS::MinFilter, TexFilter::Anisotropic);
    // Position and scale share one register, so a world position times w minus xyz is the offset
    // measured in ranges. A light at x = 20 with range 10 gives (2, 0, 0, 0.1); unattenuated it
    // gives (0.2, 0, 0, 0.01), and the same distance counts a tenth as much.
    const float a = (light.GetDistanceAttenuation() ? 1.0f : kUnattenuatedScale) / light.GetRange();
    const VECTOR3& p = light.GetPosition();
    const float row[4] = {p.x * a, p.y * a, p.z * a, a};
    device.SetVertexShaderConstantF(kLightRegister, row, 1);
    float transposed[16];
    // Unlike the directional shadow matrix, this one is sent with its fourth row, which a
    // perspective projection needs for its divide.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) transposed[r * 4 + c] = texProj.m[c][r];
    device.SetVertexShaderConstantF(kTexProjRegister, transposed, 4);
}

void ResetDynamicLightStages(Renderer& renderer)
{
    for (uint32_t stage : {kNormalMapStage, kShadowStage, kProjectionStage}) renderer.SetTextureFilterNone(stage);
}

}  // namespace

void Renderer::RenderLightMapPoint(std::span<const tvk::CasterRecord> records, uint32_t, PointLight* light)
{
    if (!light || records.empty() || !m_device) return;
    SetTexturePoint(light);
    // The identity is what gets uploaded if ComputeTexProjMatrixPoint leaves the matrix as it is.
    MATRIX4 texProj = MATRIX4::IdentityMatrix;
    ComputeTexProjMatrixPoint(light, texProj);
    PrepareDynamicLight(*this, *m_device, *light, texProj);
    SetLightMapVertexConstants();
    SetPSCHDRColor();
    ComposeLightMapRecords(records, LightMapPass::Point, light);
    ResetDynamicLightStages(*this);
}

void Renderer::RenderLightMapSpot(std::span<const tvk::CasterRecord> records, uint32_t, SpotLight* light)
{
    if (!light || records.empty() || !m_device) return;
    SetTextureSpot(light);
    // The cone test reads the projection also where no shadow or projected map is bound.
    MATRIX4 texProj = tvk::SpotTextureProjection(light->GetViewMatrix(), light->GetProjMatrix(), m_spotSize);
    // Receives the light's own projection as its starting value, so the matrix is valid for the
    // cone test even if this call does not replace it.
    ComputeTexProjMatrixSpot(light, texProj);
    PrepareDynamicLight(*this, *m_device, *light, texProj);
    SetLightMapVertexConstants();
    SetPSCHDRColor();
    SetPSCShadowPCF(int32_t(m_spotSize));
    ComposeLightMapRecords(records, LightMapPass::Spot, light);
    ResetDynamicLightStages(*this);
}
