// LightingConstants.cpp: the lighting, fog, HDR, shadow-filter and sway constants, the light
// textures and the light-volume stencil states of the scene passes.
#include "render/scene/LightingConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShadersWii.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/ShadowPassState.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "world/World.h"

namespace tvk {

// Computes shader constants as plain values and lets the renderer's setters store them in its
// register copies, then upload the registers concerned. The setters take their input from renderer
// state such as the current object, block, fog, camera and frame counter, so that state has to be
// in place before they run. Lights with a shadow slot take their texture matrix from the shadow
// pass state, while lights that only project a texture get one from their own matrices. The three
// stencil setters work as a sequence around a light volume: mark, shade, switch off.
const VECTOR4 kBillboardCorners[8] = {{0, 1, 0, 1},    {1, 1, 0, 1},   {1, 0, 0, 1},   {0, 0, 0, 1},
                                      {-0.5f, 1, 0, 1}, {0.5f, 1, 0, 1}, {0.5f, 0, 0, 1}, {-0.5f, 0, 0, 1}};

void ComputeSwayTable(float seconds, VECTOR4 out[8])
{
    // Time counts in steps of 1/1024 second, and a, b and c run through the sine at half, quarter
    // and full speed. At 1 second k is 1024, so a is 512, b is 256 and c is 0. The slowest phase
    // repeats after 4096 steps, so the whole table repeats every 4 seconds.
    const int64_t k = std::llround(double(seconds) * 1024.0);
    const int64_t a = (k >> 1) & 1023, b = (k >> 2) & 1023, c = k & 1023;
    // The second remainder brings negative indices into 0 to 1023, because C++ keeps the sign of
    // the dividend: -424 becomes 600, so S(c - 424) equals S(c + 600).
    const auto S = [](int64_t i) { return float(std::sin(2.0 * M_PI * double(((i % 1024) + 1024) % 1024) / 1024.0)); };
    // The weights of each entry add up to 0.15, here and in z, which bounds the sway to 0.15
    // either way on each axis. Keep that sum when changing a weight.
    const float x[8] = {0.15f * S(a + 100),
                        0.05f * S(a + 200) + 0.1f * S(b + 100),
                        0.05f * S(b + 200) + 0.1f * S(a + 300),
                        0.1f * S(a + 400) + 0.05f * S(c + 500),
                        0.05f * S(a + 500) + 0.1f * S(c - 424),
                        0.1f * S(c - 324) + 0.05f * S(b + 500),
                        0.05f * S(c - 224) + 0.1f * S(b - 424),
                        0.05f * (S(c - 124) + S(b - 324) + S(a - 224))};
    const float z[8] = {0.15f * S(b),
                        0.05f * S(b + 100) + 0.1f * S(c + 300),
                        0.1f * S(b + 200) + 0.05f * S(c + 400),
                        0.05f * S(a + 400) + 0.1f * S(b + 300),
                        0.1f * S(a + 500) + 0.05f * S(b + 400),
                        0.05f * S(c - 324) + 0.1f * S(a - 424),
                        0.1f * S(c - 224) + 0.05f * S(a - 324),
                        0.05f * (S(b - 324) + S(a - 224) + S(c - 124))};
    // The sway is horizontal only, so y stays 0.
    for (int i = 0; i < 8; ++i) out[i] = VECTOR4(x[i], 0.0f, z[i], 1.0f);
}

VECTOR4 FogParams(const Fog* fog)
{
    if (!fog) return VECTOR4(0, 0, 0, 0);
    // Taken in double and kept within the float range: the square of a tiny range is 0 in single
    // precision, and an infinite factor makes the shader's fog NaN at the camera (0 times infinity).
    const double range = fog->GetRange();
    // A range of 100 gives -0.0008. A range of 0 gives negative infinity, which fails the
    // comparison below and is stored as -FLT_MAX.
    const double factor = -8.0 / (range * range);
    return VECTOR4(factor >= -double(FLT_MAX) ? float(factor) : -FLT_MAX, fog->GetMaxFog(), 0, 0);
}

VECTOR4 HDRColorWeights(float exposure)
{
    // The exposure divides all four weights and must not be 0. At an exposure of 2 they are
    // halved, to 0.12495, 0.2499, 0.04165 and 0.333.
    return VECTOR4(0.2499f / exposure, 0.4998f / exposure, 0.0833f / exposure, 0.666f / exposure);
}

bool ShadowFilterRegister(uint32_t quirk, int32_t size, VECTOR4& out)
{
    const float s = float(size);
    // For a map of 1024 texels, quirk 0 gives (1024, 0, -0.000488, -0.000977), and quirk 13 gives
    // (1024, 0.5, -0, -0.000488). The size is a divisor, so it must not be 0.
    if (quirk == 0) {
        out = VECTOR4(s, 0.0f, -0.5f / s, -1.0f / s);
        return true;
    }
    if (quirk == 13) {
        out = VECTOR4(s, 0.5f, -0.0f, -0.5f / s);
        return true;
    }
    return false;
}

// Works on a copy of the projection, so the light's own matrix is unchanged. For a map of 512 the
// scale is 0.5 and the offset 0.500977, which takes x from -1..1 to about 0.001..1.001. An odd
// size rounds down first: 5 gives 2 / 5 = 0.4.
MATRIX4 SpotTextureProjection(const MATRIX4& view, const MATRIX4& projection, uint32_t mapSize)
{
    MATRIX4 p = projection;
    const float size = float(mapSize);
    const float scale = float(mapSize / 2) / size;
    const float offset = 0.5f / size + 0.5f;
    p.m[0][0] *= scale;
    p.m[1][1] *= -scale;
    // The offset goes into the z row because vectors multiply from the left: with a perspective
    // projection whose w is the view depth, it is multiplied by that depth and the divide by w
    // turns it back into a constant shift.
    p.m[2][0] += offset;
    p.m[2][1] += offset;
    return view * p;
}

}  // namespace tvk

namespace {

using namespace tvk::gfx;

// The alpha of the colour is dropped; w comes from the caller and is not scaled.
VECTOR4 Rgb(const COLOR& c, float scale, float w) { return VECTOR4(c.r * scale, c.g * scale, c.b * scale, w); }

}  // namespace

void Renderer::SetVSCWorldEyePosition()
{
    const VECTOR3 eye = m_camera ? m_camera->GetPosition() : VECTOR3(0, 0, 0);
    VSC(TVK_VC_EYE_POSITION) = VECTOR4(eye.x, eye.y, eye.z, 0.0f);
    UploadVSC(TVK_VC_EYE_POSITION, 1);
}

void Renderer::SetVSCFogParams()
{
    VSC(TVK_VC_FOG_PARAMS) = tvk::FogParams(m_fog);
    UploadVSC(TVK_VC_FOG_PARAMS, 1);
}

// SetLightingLightmap writes the same register from the mesh density, so the emissive and average
// setters end with this call to put the fixed values back.
void Renderer::SetLightingVertex()
{
    VSC(TVK_VC_VERTEX_LIGHTING) = VECTOR4(1.0f / 16384.0f, 1.0f / 16384.0f, 0, 0);
    UploadVSC(TVK_VC_VERTEX_LIGHTING, 1);
}

void Renderer::SetLightingEmissive()
{
    // Keeps the default COLOR when there is no current object, no material, or no Wii shader of
    // type 0.
    COLOR emissive;
    if (m_currentObject) {
        const SPtrReference<Material> material = m_currentObject->GetMaterial(m_currentBlockIndex, false);
        // Console Phong parameters (type 0) carry the emissive colour of the vertex-lit look.
        if (material.get() && material->GetShaderTypeWii() == 0 && material->GetShaderWii())
            emissive = static_cast<ShaderPhongWii*>(material->GetShaderWii())->GetCurrentEmissiveColor();
    }
    VSC(TVK_VC_COLOR) = Rgb(emissive, 1.0f, 1.0f);
    UploadVSC(TVK_VC_COLOR, 1);
    SetLightingVertex();
}

void Renderer::SetLightingAverage()
{
    const AVERAGE_LIGHT_BLOCK* average = m_currentObject ? m_currentObject->GetAverageLights() : nullptr;
    if (!average) {
        // Overwrites the whole range, so an object without average lights does not inherit those
        // of the object drawn before it.
        for (uint32_t reg = TVK_VC_AVERAGE_AMBIENT; reg < TVK_VC_AVERAGE_DIRECTIONS + 3; ++reg) VSC(reg) = VECTOR4(0, 0, 0, 1);
    } else {
        // A multiplier of 128 means full strength and 64 halves the colours. The directions below
        // are not scaled.
        const float m = float(m_currentObject->GetAverageLightMultiply()) / 128.0f;
        VSC(TVK_VC_AVERAGE_AMBIENT) = Rgb(m_currentObject->GetAverageAmbientColor(), m, 1.0f);
        for (uint32_t i = 0; i < 3; ++i) {
            const AVERAGE_LIGHT& light = average->lights[i];
            VSC(TVK_VC_AVERAGE_COLORS + i) = Rgb(light.color, m, 1.0f);
            VSC(TVK_VC_AVERAGE_DIRECTIONS + i) = VECTOR4(light.direction.x, light.direction.y, light.direction.z, 1.0f);
        }
    }
    // One ambient register, three colours and three directions go up in a single call, so they
    // have to stay consecutive.
    UploadVSC(TVK_VC_AVERAGE_AMBIENT, 7);
    SetLightingVertex();
}

void Renderer::SetLightingLightmap()
{
    // Meshes carry no light-map table in this game: every block takes the system texture and the
    // mesh's density scale.
    GeometricObject* owner = m_currentObject ? m_currentObject->GetOwner() : nullptr;
    float density = 0.0f;
    // The type test protects the unchecked cast. Other owners, or none, leave the density at 0,
    // which uploads zeros.
    if (owner && owner->GetType() == OT_MESH) density = static_cast<Mesh*>(owner)->getLightmapDensityModifier();
    SetTextureAddressWrap(TVK_S_LIGHT_MAP);
    SetTextureFilterNearest(TVK_S_LIGHT_MAP);
    SetTexture(TVK_S_LIGHT_MAP, GetSystemTexture(3));
    VSC(TVK_VC_VERTEX_LIGHTING) = VECTOR4(density / 128.0f, density / 128.0f, 0, 0);
    UploadVSC(TVK_VC_VERTEX_LIGHTING, 1);
}

void Renderer::SetPSCFogColor(int32_t mode)
{
    // Without a fog the register and the fog map sampler keep what they had.
    if (!m_fog) return;
    if (m_fog->GetUseFogMap() && m_fog->GetFogMap()) SetTexture(TVK_S_FOG_MAP, m_fog->GetFogMap());
    VECTOR4& color = PSC(TVK_PC_FOG_COLOR);
    // A mode outside 0 to 3 changes nothing here, and the upload below sends the value already
    // stored.
    if (mode == 0 || mode == 1)
        color = Rgb(m_fog->GetCurrentColor(), 1.0f, m_fog->GetCurrentColor().a);
    else if (mode == 2)
        color = VECTOR4(0, 0, 0, 0);
    else if (mode == 3)
        color = VECTOR4(4, 4, 4, 4);
    UploadPSC(TVK_PC_FOG_COLOR, 1);
}

void Renderer::SetPSCHDRColor()
{
    PSC(TVK_PC_HDR_COLOR) = tvk::HDRColorWeights(m_hdrParams[1]);
    UploadPSC(TVK_PC_HDR_COLOR, 1);
}

void Renderer::SetPSCShadowPCF(int32_t size)
{
    PSC(TVK_PC_SHADOW_PCF) = VECTOR4(-1, 1, 0, 1);
    // The result is ignored: for a quirk other than 0 or 13 the second register keeps its earlier
    // value and is uploaded again with the first.
    tvk::ShadowFilterRegister(m_adapterQuirk, size, PSC(TVK_PC_SHADOW_PCF2));
    UploadPSC(TVK_PC_SHADOW_PCF, 2);
}

void Renderer::SetVSCCornersTable()
{
    // One upload serves the whole frame. Code that overwrites these registers later in the frame
    // cannot get them back by calling this again.
    if (m_cornersFrame == m_frameCounter) return;
    m_cornersFrame = m_frameCounter;
    for (uint32_t i = 0; i < 8; ++i) VSC(TVK_VC_CORNERS + i) = tvk::kBillboardCorners[i];
    UploadVSC(TVK_VC_CORNERS, 8);
}

void Renderer::SetVSCAnglesTable()
{
    if (m_anglesFrame == m_frameCounter) return;
    m_anglesFrame = m_frameCounter;
    // The table is written straight into the register copy, which needs the eight sway registers
    // to be consecutive. Without a world the time is 0, which still gives a bent pose, not zeros.
    tvk::ComputeSwayTable(g_world ? g_world->GetTimeValue() : 0.0f, &VSC(TVK_VC_SWAY));
    UploadVSC(TVK_VC_SWAY, 8);
}

void Renderer::SetTextureAmbientDirectional()
{
    switch (m_shaderMode) {
    case 2: case 3: case 5: case 6:
        SetTextureAddressClamp(TVK_S_SHADOW);
        SetTextureFilterBilinear(TVK_S_SHADOW);
        break;
    case 8: case 9:
        SetTextureAddressClamp(TVK_S_SHADOW);
        SetTextureFilterNearest(TVK_S_SHADOW);
        break;
    case 11: case 12:
        SetTextureAddressClamp(TVK_S_SHADOW);
        SetTextureFilterNearest(TVK_S_SHADOW);
        SetTextureSamplingFetch4(TVK_S_SHADOW);
        break;
    default: return;  // modes without directional shadows
    }
    // Reached only by the modes listed above; for the others the early return leaves the sampler
    // and its texture as they were.
    SetTextureShadowDirectional(TVK_S_SHADOW);
}

namespace {

// The shadow slot's map (when the light casts shadows and has a slot) and the projected texture.
void BindLightTextures(Renderer& r, const ProjectedLight& light, bool point)
{
    // The index is tested for -1 before it is cast, since -1 would become a huge unsigned slot.
    if (light.IsCastShadows() && light.GetShadowIndex() != -1) {
        r.SetTextureAddressClamp(TVK_S_SHADOW);
        r.SetTextureFilterBilinear(TVK_S_SHADOW);
        if (point)
            r.SetTextureShadowPoint(TVK_S_SHADOW, uint32_t(light.GetShadowIndex()));
        else
            r.SetTextureShadowSpot(TVK_S_SHADOW, uint32_t(light.GetShadowIndex()));
    }
    // Independent of the shadow map: the two use different samplers, so a light can bind both.
    if (light.GetTextureProjection()) {
        r.SetTextureAddressClamp(TVK_S_PROJECTION);
        r.SetTextureFilterBilinear(TVK_S_PROJECTION);
        r.SetTexture(TVK_S_PROJECTION, light.GetTexProjMap());
    }
}

}  // namespace

void Renderer::SetTexturePoint(PointLight* light)
{
    if (light) BindLightTextures(*this, *light, true);
}

void Renderer::SetTextureSpot(SpotLight* light)
{
    if (light) BindLightTextures(*this, *light, false);
}

// The shadow passes keep the slot matrices with their other per-frame state; the shading passes
// read them from there, so that what they project with is what the maps were drawn with.
void Renderer::SetShadowTextureMatrixPoint(uint32_t slot, const MATRIX4& m)
{
    // A slot out of range is ignored here, and reading one gives the identity matrix.
    if (slot < kPointShadowSlots) ShadowState().pointMatrices[slot] = m;
}

void Renderer::SetShadowTextureMatrixSpot(uint32_t slot, const MATRIX4& m)
{
    if (slot < kSpotShadowSlots) ShadowState().spotMatrices[slot] = m;
}

// Answers a reference into the shadow pass state, so a caller that keeps it sees later writes to
// the slot.
const MATRIX4& Renderer::GetShadowTextureMatrixPoint(uint32_t slot) const
{
    return slot < kPointShadowSlots ? ShadowState().pointMatrices[slot] : MATRIX4::IdentityMatrix;
}

const MATRIX4& Renderer::GetShadowTextureMatrixSpot(uint32_t slot) const
{
    return slot < kSpotShadowSlots ? ShadowState().spotMatrices[slot] : MATRIX4::IdentityMatrix;
}

void Renderer::ComputeTexProjMatrixPoint(PointLight* light, MATRIX4& out)
{
    if (!light) return;
    // A shadow slot takes precedence over a projected texture. With neither, `out` is left alone,
    // so the caller has to give it a usable value first.
    if (light->GetShadowIndex() != -1)
        out = GetShadowTextureMatrixPoint(uint32_t(light->GetShadowIndex()));
    else if (light->GetTextureProjection())
        out = light->GetViewMatrix();
}

void Renderer::ComputeTexProjMatrixSpot(SpotLight* light, MATRIX4& out)
{
    if (!light) return;
    // Same precedence as for point lights, but the fallback also applies the projection, scaled
    // for a map of m_spotSize.
    if (light->GetShadowIndex() != -1)
        out = GetShadowTextureMatrixSpot(uint32_t(light->GetShadowIndex()));
    else if (light->GetTextureProjection())
        out = tvk::SpotTextureProjection(light->GetViewMatrix(), light->GetProjMatrix(), m_spotSize);
}

void Renderer::SetRenderShadeStencil1()
{
    // Bit 7 marks where the volume's faces fail the depth test and is cleared where they pass.
    SetStencilTest(1, Cmp::Always, 0x80, 0x80);
    SetStencilState(0, StencilOp::Keep, StencilOp::Replace, StencilOp::Zero);
    // Limits writes to bit 7, so the other seven bits of the stencil survive the marking.
    SetStencilWrite(0, 0x80);
}

void Renderer::SetRenderShadeStencil2()
{
    // Passes where bit 7 is clear: a stored 0x80 equals the reference and is rejected, while 0x05
    // masks to 0 and is shaded.
    SetStencilTest(1, Cmp::NotEqual, 0x80, 0x80);
    SetStencilState(0, StencilOp::Keep, StencilOp::Keep, StencilOp::Keep);
    // All operations are Keep, so shading changes no stencil value; the full mask replaces the
    // 0x80 of the marking step.
    SetStencilWrite(0, 0xFF);
}

// Sets only the test, so the write mask is left to SetRenderShadeStencil2, which has to run before
// this.
void Renderer::SetRenderShadeStencil3() { SetStencilTest(0, 0, 0, 0); }
