// ShadowMaps.cpp: the shadow maps of a frame: the directional light's four splits, the cubes of
// the nearest shadowed point lights and the maps of the nearest shadowed spot lights, each drawn
// from its light's caster list; point and spot maps are then filtered into the targets shading
// samples.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "materials/Material.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderTreesGrass.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/DyingAnimals.h"
#include "render/scene/ShadowCasters.h"
#include "render/scene/ShadowLayout.h"
#include "render/scene/ShadowPassState.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace {

using namespace tvk::gfx;
using tvk::ShadowKind;

// Vertex registers of the shadow passes.
constexpr uint32_t kDepthRowRegister = TVK_VC_LIGHT;
constexpr uint32_t kAlphaRegister = TVK_VC_MATERIAL;
constexpr uint32_t kViewRotationRegister = TVK_VC_VIEW;
constexpr uint32_t kViewProjRegister = TVK_VC_VIEW_PROJ;
// Distances into point and spot maps are stored scaled by 1/40 (the shading programs read them so).
constexpr float kDistanceScale = float(TVK_SHADOW_DISTANCE_SCALE);
// The draw type of a record's shadow variant.
constexpr uint32_t kShadowDrawType = 0x10;
// The simple shaders of the filter step.
constexpr uint32_t kShadowFilterPixelShader = 49;
// Stages: the alpha-tested diffuse map and the dither pattern of dying animals.
constexpr uint32_t kCasterTextureStage = TVK_S_DIFFUSE;
constexpr uint32_t kDitherStage = TVK_S_DISSOLVE;
constexpr uint32_t kCubeFaces = 6;
// The face whose view the shading passes use to project into a point light's cube.
constexpr uint32_t kStoredCubeFace = 4;

// Left squared, since it serves only to rank lights by nearness.
float DistanceSquared(const VECTOR3& a, const VECTOR3& b) { return mtLengthSq(a - b); }

}  // namespace

// Defined in this file because delete needs the complete ShadowPassState, which is included here.
void Renderer::ShadowStateDeleter::operator()(tvk::ShadowPassState* state) const { delete state; }

// Created on first use, even through a const renderer, so the matrix getters also work before a
// shadow pass has run. The check takes no lock and relies on the render thread being the only
// caller.
tvk::ShadowPassState& Renderer::ShadowState() const
{
    if (!m_shadowState) m_shadowState.reset(new tvk::ShadowPassState());
    return *m_shadowState;
}

const MATRIX4& Renderer::GetShadowPointMatrix(uint32_t slot) const
{
    return GetShadowTextureMatrixPoint(slot);
}

const MATRIX4& Renderer::GetShadowSpotMatrix(uint32_t slot) const
{
    return GetShadowTextureMatrixSpot(slot);
}

// Holds the first split's matrix. The splits share one rotation and their scales shrink by the
// weight, so its upper 3x3 part times a split's weight, with that split's translation, gives the
// split's own matrix. Split 2 has weight 0.16, which is 11.2 / 70.
const MATRIX4& Renderer::GetShadowDirectionalMatrix() const { return ShadowState().directionalTexture; }

// Sixteen floats, four per split in split order: the translation of the texture matrix, then the
// weight.
const float* Renderer::GetShadowSplitConstants() const { return ShadowState().splitConstants.data(); }

// ---------------------------------------------------------------------------------------------
// The caster loop

void Renderer::BindShadowShaders(uint32_t vertexKey, uint32_t pixelKey)
{
    // The selectors' cache is shared by all families: keep it true.
    if (int32_t(vertexKey) != m_bound.vertexShader || m_bound.vertexFamily != Shadow) {
        // The cached key and family change together with the device. If either went stale, a later
        // selector would take its shader for bound and skip the call.
        m_bound.vertexShader = int32_t(vertexKey);
        m_bound.vertexFamily = Shadow;
        m_device->SetVertexShader(GetVertexShader(Shadow, tvk::ShadowVertexIndex(vertexKey)));
    }
    if (int32_t(pixelKey) != m_bound.pixelShader || m_bound.pixelFamily != Shadow) {
        m_bound.pixelShader = int32_t(pixelKey);
        m_bound.pixelFamily = Shadow;
        m_device->SetPixelShader(GetPixelShader(Shadow, tvk::ShadowPixelIndex(pixelKey)));
    }
}

// Sets everything a caster draw needs apart from the target and the per-material state. The filter
// step changes much of this, so it has to run again before each map or cube face.
void Renderer::SetShadowCasterConstants(const float depthRow[4], const MATRIX4& view, const MATRIX4& viewProj)
{
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(1, Cull::CCW);
    SetDepthTest(1, Cmp::Less);
    SetDepthWrite(1);
    // Both stages get trilinear filtering for the casters' alpha and dither textures; the passes
    // switch it off again once the casters are drawn.
    for (uint32_t stage : {kCasterTextureStage, kDitherStage}) {
        SetTextureAddressWrap(stage);
        SetTextureFilterTrilinear(stage);
    }
    m_device->SetVertexShaderConstantF(kDepthRowRegister, depthRow, 1);
    // The view's rotation, transposed; the rows' fourth components keep what they held.
    const float* current = m_device->GetVertexShaderConstants();
    float rotation[12];
    for (int r = 0; r < 3; ++r) {
        // The matrices take row vectors, so each register receives one column and the program can
        // transform with dot products.
        for (int c = 0; c < 3; ++c) rotation[r * 4 + c] = view.m[c][r];
        rotation[r * 4 + 3] = current[(kViewRotationRegister + r) * 4 + 3];
    }
    m_device->SetVertexShaderConstantF(kViewRotationRegister, rotation, 3);
    float transposed[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) transposed[r * 4 + c] = viewProj.m[c][r];
    m_device->SetVertexShaderConstantF(kViewProjRegister, transposed, 4);
}

// Draws one list into the bound target. Shaders, textures and constants are set only when the
// material or vertex type changes, so whatever is altered for a single record must be put back
// before the next. Only the directional pass gives a split, and with it the size and range tests.
void Renderer::DrawShadowCasters(tvk::ShadowCasterLists& lists, uint32_t count, ShadowKind kind,
                                 const tvk::DirectionalSplit* split, const VECTOR3& lightDirection)
{
    lists.RenderLoopBegin();
    const Material* material = nullptr;
    uint32_t vertexType = ~0u;
    // Stays false until the first record passes the tests, which forces the full setup for it
    // whatever its type.
    bool declared = false;
    tvk::ShadowShaderKeys keys;
    float alpha = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const tvk::CasterRecord record = lists.GetCaster(i);
        if (!record.material) continue;
        // Skipped records leave the remembered material alone, so the next one drawn still
        // compares with what is really bound.
        if (split && !tvk::SplitDrawsCaster(*split, lightDirection, record.distanceSquared, record.ownerBox)) continue;
        // Has to come before the block below, which overwrites the remembered vertex type.
        if (!declared || record.vertexType != vertexType) lists.BindDeclaration(record);
        if (record.material != material || record.vertexType != vertexType || !declared) {
            material = record.material;
            vertexType = record.vertexType;
            declared = true;
            lists.ApplyVertexTransform(record);
            keys = tvk::ChooseShadowShaders(kind, material->GetShaderType(), material->GetVertexShaderMaskF(),
                                            material->GetPixelShaderMaskF(), vertexType, false);
            // Without fading the answer depends only on the shader type, so the whole run of this
            // material can be passed over even if its vertex type changes on the way.
            if (!keys.drawn) {
                // Every following record of this material is skipped too.
                while (i + 1 < count && lists.GetCaster(i + 1).material == material) ++i;
                continue;
            }
            // Double-sided materials are drawn without culling, so thin surfaces cast a shadow
            // from either side.
            SetCullFace(material->GetDoubleSided() ? 0 : 1, Cull::CCW);
            // Kept beyond this block because a fading record replaces the threshold and has to
            // restore it.
            alpha = material->GetCurrentAlphaTestValue();
            // Alpha-tested casters cut their shadow with their diffuse map's alpha.
            const bool phongTested =
                material->GetShaderType() == ShaderPhong::TYPE && (material->GetPixelShaderMaskF() & 0x1);
            // Tree materials count as alpha-tested without a look at their mask, matching the
            // pixel program chosen for them.
            const bool trees = material->GetShaderType() == ShaderTrees::TYPE;
            if ((phongTested || trees) && material->GetShader()) {
                TEXTURE_STRUCT* map = phongTested ? static_cast<ShaderPhong*>(material->GetShader())->GetDiffuseMap()
                                                  : static_cast<ShaderTrees*>(material->GetShader())->GetDiffuseMap();
                SetTexture(kCasterTextureStage, map);
                float c16[4];
                // Registers are sent whole, so the current four values are read first and only the
                // third is replaced.
                std::memcpy(c16, m_device->GetVertexShaderConstants() + kAlphaRegister * 4, sizeof(c16));
                c16[2] = alpha;
                m_device->SetVertexShaderConstantF(kAlphaRegister, c16, 1);
            }
            BindShadowShaders(keys.vertex, keys.pixel);
        }
        if (!keys.drawn) continue;

        const bool fading = tvk::Dissolving(record.deathFade);
        if (!fading) {
            // Every record that is not fading takes this path, using the shaders bound when its
            // material was set up.
            lists.DrawRecord(record, vertexType + kShadowDrawType);
            continue;
        }
        // Gives no keys for materials other than Phong, so a fading record with one of those casts
        // no shadow at all.
        const tvk::ShadowShaderKeys fade = tvk::ChooseShadowShaders(
            kind, material->GetShaderType(), material->GetVertexShaderMaskF(), material->GetPixelShaderMaskF(),
            vertexType, true);
        if (!fade.drawn) continue;
        SetTexture(kDitherStage, GetSystemTexture(tvk::kDissolveNoiseTexture));
        float c16[4];
        std::memcpy(c16, m_device->GetVertexShaderConstants() + kAlphaRegister * 4, sizeof(c16));
        // The threshold follows the fade time left and starts from the material's own alpha test,
        // so the shadow dissolves together with the animal.
        c16[2] = tvk::DissolveThreshold(record.deathFade, alpha);
        c16[3] = 1.0f;
        m_device->SetVertexShaderConstantF(kAlphaRegister, c16, 1);
        BindShadowShaders(fade.vertex, fade.pixel);
        lists.DrawRecord(record, vertexType + kShadowDrawType);
        // The next record may share this material and skip the setup above, so the normal
        // threshold and shaders must be back in place by then.
        c16[2] = alpha;
        m_device->SetVertexShaderConstantF(kAlphaRegister, c16, 1);
        BindShadowShaders(keys.vertex, keys.pixel);
    }
}

// ---------------------------------------------------------------------------------------------
// The filter step of point and spot maps

void Renderer::DrawTargetQuad(uint32_t size)
{
    // Corners in target pixels, shifted by half a pixel, with (u, v) from 0 to 1.
    const float x0 = -0.5f, x1 = float(size) - 0.5f;
    // Each corner is x, y, z, u, v. For 512 texels the quad runs from -0.5 to 511.5, which under
    // Direct3D 9 rasterisation puts texel centres on pixel centres.
    const float quad[4][5] = {{x0, x0, 0, 0, 0}, {x1, x0, 0, 1, 0}, {x1, x1, 0, 1, 1}, {x0, x1, 0, 0, 1}};
    constexpr uint32_t kPositionUvDeclaration = 41;
    DrawPrimitive(kPositionUvDeclaration, PrimitiveType::TriangleFan, 2, 4, sizeof(quad[0]), quad);
}

// Draws source over the whole bound target. It relies on PrepareFilterStep having loaded the
// pixel-to-clip rows for the same size, since the quad's corners are given in pixels.
void Renderer::FilterIntoTarget(BaseTexture* source, uint32_t size, float step, uint32_t pixelShader)
{
    SetTexture(0, source);
    float offsets[24];
    tvk::FilterOffsets(step, offsets);
    m_device->SetVertexShaderConstantF(tvk::kFilterOffsetRegister, offsets, 6);
    SetSimpleVertexShader(tvk::kFilterQuadVertexShader, 0);
    SetSimplePixelShader(pixelShader);
    DrawTargetQuad(size);
}

namespace {

// The device state of a filter step into a target of n texels.
void PrepareFilterStep(Renderer& renderer, Device& device, uint32_t size)
{
    // Ends the trilinear filtering that SetShadowCasterConstants gave the two caster stages.
    renderer.SetTextureFilterNone(kCasterTextureStage);
    renderer.SetTextureFilterNone(kDitherStage);
    renderer.SetAlphaBlend(0, 0, 0);
    renderer.SetAlphaTest(0, 0, 0);
    renderer.SetCullFace(0, 0);
    // The quad has to cover every texel, so neither depth, culling nor alpha may reject any of it.
    renderer.SetDepthTest(0, 0);
    renderer.SetDepthWrite(0);
    renderer.SetTextureAddressClamp(0);
    renderer.SetTextureFilterBilinear(0);
    float rows[16];
    tvk::PixelToClipRows(size, rows);
    // These registers held the casters' view-projection, which is why the point pass sends its
    // caster constants again for each face.
    device.SetVertexShaderConstantF(tvk::kFilterToClipRegister, rows, 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Directional light

void Renderer::RenderShadowDirectional(uint32_t flags, DirectionalLight* light)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!m_device || !light || !m_camera || !lists || !HasDirectionalShadowMap(m_shaderMode) ||
        !m_shadowDepth.texture) return;
    // The list is prepared once and serves all four splits; each split then picks its casters from
    // it while drawing.
    const uint32_t count = lists->PrepareDirectionalCasters(light, flags);
    // Leaves before any target is bound, so the map, the split constants and the matrix stay as
    // they were.
    if (count == 0) return;

    const VECTOR3 lightDirection = light->GetDirection();
    tvk::DirectionalSplit splits[tvk::kShadowSplitCount];
    tvk::ComputeDirectionalSplits(m_camera->GetPosition(), m_camera->GetDirection(), lightDirection, m_shadowSize,
                                  m_shaderMode, splits);
    tvk::ShadowPassState& state = ShadowState();
    for (uint32_t i = 0; i < tvk::kShadowSplitCount; ++i) {
        const tvk::DirectionalSplit& split = splits[i];
        // The third column of the view-projection: its dot product with a world position is the
        // split's depth, bias included.
        const float depthRow[4] = {split.viewProj.m[0][2], split.viewProj.m[1][2], split.viewProj.m[2][2],
                                   split.viewProj.m[3][2]};
        SetShadowCasterConstants(depthRow, split.view, split.viewProj);
        BeginRenderToShadowDirectional(i);
        DrawShadowCasters(*lists, count, ShadowKind::Directional, &split, lightDirection);
        EndRenderToShadowDirectional(i);
        // Repeated for each split, because SetShadowCasterConstants turns the filtering on again
        // for the next one.
        SetTextureFilterNone(kCasterTextureStage);
        SetTextureFilterNone(kDitherStage);
        const VECTOR4 constant = split.PixelConstant();
        const float values[4] = {constant.x, constant.y, constant.z, constant.w};
        std::memcpy(&state.splitConstants[i * 4], values, sizeof(values));
    }
    // Only the first split's matrix is kept; the constants stored above let shading derive the
    // other three from it.
    state.directionalTexture = splits[0].texture;
}

// ---------------------------------------------------------------------------------------------
// Point and spot lights

namespace {

// Enters the dynamic lights of one type into a selection, in the list's order.
void EnterDynamicLights(tvk::ShadowCasterLists& lists, uint32_t type, const VECTOR3& eye,
                        tvk::ShadowSelection& selection)
{
    // Cleared on each call, so lights entered in an earlier frame cannot keep a place.
    selection.Reset();
    const uint32_t count = lists.GetDynamicLightCount();
    for (uint32_t i = 0; i < count; ++i) {
        BaseLight* light = lists.GetDynamicLight(i);
        if (!light || light->GetType() != type) continue;
        // The type test above makes this cast valid: the callers ask only for point or spot
        // lights, and both are projected lights.
        selection.Enter(static_cast<ProjectedLight*>(light), DistanceSquared(light->GetPosition(), eye));
    }
}

}  // namespace

// Works in two steps: the frame's point lights are ranked by distance to the camera and given
// slots, then each light that holds a slot is drawn. A shadow index below 0 means that the light
// got none.
void Renderer::RenderShadowPoint(uint32_t flags)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!lists || !m_camera) return;
    tvk::ShadowSelection& selection = ShadowState().pointLights;
    EnterDynamicLights(*lists, OT_POINT_LIGHT, m_camera->GetPosition(), selection);
    // Limited both by the number of maps in use and by the slots the pass state has room for.
    selection.AssignSlots(std::min(m_pointCount, tvk::ShadowPassState::kPointSlots),
                          HasHighTargetSet(m_shaderMode));
    for (uint32_t i = 0; i < selection.GetCount(); ++i)
        if (selection.GetLight(i)->GetShadowIndex() >= 0)
            RenderShadowPoint(flags, static_cast<PointLight*>(selection.GetLight(i)));
}

// Renders the six cube faces of one light. Each face is drawn into a shared extra target and
// filtered from there into the light's own cube, so a face must be finished before the next one
// begins.
void Renderer::RenderShadowPoint(uint32_t flags, PointLight* light)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!m_device || !lists || !light) return;
    // The index comes from the slot assignment, so that has to run before this method.
    const int32_t slot = light->GetShadowIndex();
    // Never draw casters into whatever target happens to be bound.
    if (slot < 0 || uint32_t(slot) >= tvk::ShadowPassState::kPointSlots || !m_pointTarget.surface ||
        !GetShadowPointTexture(uint32_t(slot)))
        return;
    const uint32_t count = lists->PrepareDynamicCasters(light, flags);
    // Nothing of the slot has been touched yet, so its cube and its stored matrix keep what they
    // held.
    if (count == 0) return;

    const VECTOR3& position = light->GetPosition();
    // Not a depth plane as in the directional pass: it holds the light's position and the factor
    // itself, both scaled by 1/40. A light at x = 80 gives 2, with 0.025 in the last component.
    const float depthRow[4] = {position.x * kDistanceScale, position.y * kDistanceScale,
                               position.z * kDistanceScale, kDistanceScale};
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        // The light's view comes first and the face rotation second, so the cube turns with the
        // light.
        const MATRIX4 view = light->GetViewMatrix() * tvk::CubeFaceMatrix(face);
        const MATRIX4 viewProj = view * light->GetProjMatrix();
        // This face has the identity rotation, so the stored matrix is the light's plain view,
        // without a projection.
        if (face == kStoredCubeFace) SetShadowTextureMatrixPoint(uint32_t(slot), view);
        SetShadowCasterConstants(depthRow, view, viewProj);
        BeginRenderToShadowPointExt(uint32_t(slot), face);
        // Without a split the size and range tests are skipped and the light direction goes
        // unused.
        DrawShadowCasters(*lists, count, ShadowKind::Point, nullptr, VECTOR3(0, 0, 0));
        EndRenderToShadowPointExt();

        PrepareFilterStep(*this, *m_device, m_pointSize);
        BeginRenderToShadowPoint(uint32_t(slot), face);
        // Half a texel of the map: 0.5 / 512 is about 0.00098. The taps then fall between texels,
        // where bilinear filtering averages the neighbours.
        FilterIntoTarget(GetTargetTexture(Target::ShadowPointExt), m_pointSize, 0.5f / float(m_pointSize),
                         kShadowFilterPixelShader);
        EndRenderToShadowPoint();
        SetTextureFilterNone(0);
    }
}

// Selects and draws spot lights as the point pass does, but with a selection and a slot limit of
// their own, so the two kinds never compete for maps.
void Renderer::RenderShadowSpot(uint32_t flags)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!lists || !m_camera) return;
    tvk::ShadowSelection& selection = ShadowState().spotLights;
    EnterDynamicLights(*lists, OT_SPOT_LIGHT, m_camera->GetPosition(), selection);
    selection.AssignSlots(std::min(m_spotCount, tvk::ShadowPassState::kSpotSlots),
                          HasHighTargetSet(m_shaderMode));
    for (uint32_t i = 0; i < selection.GetCount(); ++i)
        if (selection.GetLight(i)->GetShadowIndex() >= 0)
            RenderShadowSpot(flags, static_cast<SpotLight*>(selection.GetLight(i)));
}

// One light, one map: the casters go into the shared extra target, which is then filtered into the
// slot's own texture.
void Renderer::RenderShadowSpot(uint32_t flags, SpotLight* light)
{
    tvk::ShadowCasterLists* lists = tvk::ShadowCasterLists::Installed();
    if (!m_device || !lists || !light) return;
    const int32_t slot = light->GetShadowIndex();
    // The slot, the depth surface and the final texture must all exist before any drawing starts.
    if (slot < 0 || uint32_t(slot) >= tvk::ShadowPassState::kSpotSlots || !m_spotTarget.surface ||
        !GetShadowSpotTexture(uint32_t(slot)))
        return;
    const uint32_t count = lists->PrepareDynamicCasters(light, flags);
    if (count == 0) return;

    const MATRIX4& view = light->GetViewMatrix();
    const MATRIX4 viewProj = view * light->GetProjMatrix();
    // Takes world positions straight to map coordinates after the divide by w. The stored point
    // matrix, by contrast, contains only a view.
    SetShadowTextureMatrixSpot(uint32_t(slot), view * tvk::SpotTextureProjection(light->GetProjMatrix(), m_spotSize));
    // The fourth column yields w, which for a perspective projection is the distance along the
    // spot's axis. Scaled by 1/40, a point 20 units ahead is stored as 0.5.
    const float depthRow[4] = {viewProj.m[0][3] * kDistanceScale, viewProj.m[1][3] * kDistanceScale,
                               viewProj.m[2][3] * kDistanceScale, viewProj.m[3][3] * kDistanceScale};
    SetShadowCasterConstants(depthRow, view, viewProj);
    BeginRenderToShadowSpotExt(uint32_t(slot));
    DrawShadowCasters(*lists, count, ShadowKind::Spot, nullptr, VECTOR3(0, 0, 0));
    EndRenderToShadowSpotExt();

    // Must follow the caster draws, since it replaces their view-projection registers and turns
    // off the depth test.
    PrepareFilterStep(*this, *m_device, m_spotSize);
    BeginRenderToShadowSpot(uint32_t(slot));
    FilterIntoTarget(GetTargetTexture(Target::ShadowSpotExt), m_spotSize, 0.5f / float(m_spotSize),
                     kShadowFilterPixelShader);
    EndRenderToShadowSpot();
    // The filter step left stage 0 bilinear; this ends that for the passes that follow.
    SetTextureFilterNone(0);
}
