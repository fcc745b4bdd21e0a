// RendererState.cpp: the render-state setters every pass uses, the binders of the renderer's own
// targets, shader selection by key, constant upload and the occlusion-query pool.
#include <cstring>

#include "render/Renderer.h"
#include "render/ShaderIndex.h"

namespace {

using namespace tvk::gfx;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The vendor fetch codes, written into the LOD bias as four characters.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte, so 'G','E','T','1' gives 0x31544547. The cast
    // to uint8_t stops a negative char from sign-extending over the higher bytes.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFetch1 = FourCC('G', 'E', 'T', '1');
constexpr uint32_t kFetch4 = FourCC('G', 'E', 'T', '4');
// Passed as a reference count, this leaves the slot's stored total alone, so it cannot serve as a
// real count.
constexpr uint32_t kKeepReference = 0xFFFFFFFFu;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Output merger and rasteriser

void Renderer::SetAlphaBlend(uint32_t enable, uint32_t source, uint32_t dest)
{
    // When blending is switched off the factors stay as they were on the device; the next enabling
    // call writes its own.
    m_device->SetRenderState(RS::AlphaBlendEnable, enable);
    if (!enable) return;
    m_device->SetRenderState(RS::SrcBlend, source);
    m_device->SetRenderState(RS::DestBlend, dest);
    // Without this, alpha factors left by an earlier SetAlphaBlendExt would go on applying to the
    // alpha channel.
    m_device->SetRenderState(RS::SeparateAlphaBlendEnable, 0);
}

void Renderer::SetAlphaBlendExt(uint32_t enable, uint32_t source, uint32_t dest, uint32_t sourceAlpha, uint32_t destAlpha)
{
    m_device->SetRenderState(RS::AlphaBlendEnable, enable);
    if (!enable) return;
    m_device->SetRenderState(RS::SrcBlend, source);
    m_device->SetRenderState(RS::DestBlend, dest);
    // Must be on for the two alpha factors below to count; SetAlphaBlend turns it off again.
    m_device->SetRenderState(RS::SeparateAlphaBlendEnable, 1);
    m_device->SetRenderState(RS::SrcBlendAlpha, sourceAlpha);
    m_device->SetRenderState(RS::DestBlendAlpha, destAlpha);
}

void Renderer::SetAlphaTest(uint32_t enable, uint32_t func, uint32_t ref)
{
    m_device->SetRenderState(RS::AlphaTestEnable, enable);
    // A disabled test ignores func and ref, so callers may pass anything for them.
    if (!enable) return;
    m_device->SetRenderState(RS::AlphaFunc, func);
    m_device->SetRenderState(RS::AlphaRef, ref);
}

// Culling has no enable state of its own; off is expressed as the mode Cull::None.
void Renderer::SetCullFace(uint32_t enable, uint32_t mode) { m_device->SetRenderState(RS::CullMode, enable ? mode : Cull::None); }

// Each mirroring flips the triangle winding and two cancel out. With both flags equal the result
// is CCW; with just one of them set it is CW.
uint32_t Renderer::GetMirrorCullMode() const { return m_renderMirror == m_cameraMirror ? Cull::CCW : Cull::CW; }

void Renderer::SetDepthTest(uint32_t enable, uint32_t func)
{
    m_device->SetRenderState(RS::ZEnable, enable);
    // The compare function is left untouched when the test goes off, so the old one stays on the
    // device.
    if (enable) m_device->SetRenderState(RS::ZFunc, func);
}

void Renderer::SetDepthWrite(uint32_t enable) { m_device->SetRenderState(RS::ZWriteEnable, enable); }

// The first argument is ignored and the mask alone decides; a mask of 0 stops colour output.
void Renderer::SetColorWrite(uint32_t, uint32_t mask) { m_device->SetRenderState(RS::ColorWriteEnable, mask); }

// Covers the comparison only. The operations come from SetStencilState and the write mask from
// SetStencilWrite, and both persist from earlier passes unless they are set again.
void Renderer::SetStencilTest(uint32_t enable, uint32_t func, uint32_t ref, uint32_t mask)
{
    m_device->SetRenderState(RS::StencilEnable, enable);
    if (!enable) return;
    m_device->SetRenderState(RS::StencilFunc, func);
    m_device->SetRenderState(RS::StencilRef, ref);
    m_device->SetRenderState(RS::StencilMask, mask);
}

// The first argument is ignored: the three operations are written whether or not the stencil test
// is on.
void Renderer::SetStencilState(uint32_t, uint32_t fail, uint32_t depthFail, uint32_t pass)
{
    m_device->SetRenderState(RS::StencilFail, fail);
    m_device->SetRenderState(RS::StencilZFail, depthFail);
    m_device->SetRenderState(RS::StencilPass, pass);
}

void Renderer::SetStencilWrite(uint32_t, uint32_t mask) { m_device->SetRenderState(RS::StencilWriteMask, mask); }

// The first argument is ignored, so the bias is removed by passing 0 for both values.
void Renderer::SetDepthBias(uint32_t, float bias, float slopeBias)
{
    m_device->SetRenderState(RS::DepthBias, FloatBits(bias));
    m_device->SetRenderState(RS::SlopeScaleDepthBias, FloatBits(slopeBias));
}

void Renderer::SetScissorTest(uint32_t enable, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    m_device->SetRenderState(RS::ScissorTestEnable, enable);
    if (!enable) return;
    // Mirror views draw into half-size targets; only the right edge rounds up.
    if (m_renderMirror) left /= 2, top /= 2, right = (right + 1) / 2, bottom /= 2;
    // In a mirror view, left 101, top 51, right 201, bottom 101 becomes 50, 25, 101, 50. The
    // device takes signed coordinates, hence the casts.
    m_device->SetScissorRect(Rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)});
}

void Renderer::SetClipPlane(uint32_t enable, const float plane[4])
{
    // The plane is not read on this path, so a caller that disables clipping may pass null.
    if (!enable) {
        m_device->SetRenderState(RS::ClipPlaneEnable, 0);
        return;
    }
    // The state is a bit mask with one bit per plane; 1 switches on plane 0, the index written on
    // the next line.
    m_device->SetRenderState(RS::ClipPlaneEnable, 1);
    m_device->SetClipPlane(0, plane);
}

// ---------------------------------------------------------------------------------------------
// Samplers

void Renderer::SetTextureAddressClamp(uint32_t stage)
{
    // W is set as well, so the mode also holds for volume textures.
    for (SS state : {SS::AddressU, SS::AddressV, SS::AddressW}) m_device->SetSamplerState(stage, state, TexAddress::Clamp);
}

void Renderer::SetTextureAddressWrap(uint32_t stage)
{
    for (SS state : {SS::AddressU, SS::AddressV, SS::AddressW}) m_device->SetSamplerState(stage, state, TexAddress::Wrap);
}

void Renderer::SetTextureFilterNearest(uint32_t stage)
{
    m_device->SetSamplerState(stage, SS::MagFilter, TexFilter::Point);
    m_device->SetSamplerState(stage, SS::MinFilter, TexFilter::Point);
    // No mip filter means that only the top level is sampled, even when the texture has more.
    m_device->SetSamplerState(stage, SS::MipFilter, TexFilter::None);
}

// Does more than SetTextureFilterNearest: it also unbinds the texture, so it has to run before a
// new texture is set on the stage, not after.
void Renderer::SetTextureFilterNone(uint32_t stage)
{
    SetTextureFilterNearest(stage);
    m_device->SetTexture(stage, nullptr);
}

void Renderer::SetTextureFilterBilinear(uint32_t stage)
{
    m_device->SetSamplerState(stage, SS::MagFilter, TexFilter::Linear);
    m_device->SetSamplerState(stage, SS::MinFilter, TexFilter::Linear);
    // Smooths within the top level only; SetTextureFilterTrilinear also blends between mip levels.
    m_device->SetSamplerState(stage, SS::MipFilter, TexFilter::None);
}

void Renderer::SetTextureFilterTrilinear(uint32_t stage)
{
    m_device->SetSamplerState(stage, SS::MagFilter, TexFilter::Linear);
    m_device->SetSamplerState(stage, SS::MinFilter, TexFilter::Linear);
    m_device->SetSamplerState(stage, SS::MipFilter, TexFilter::Linear);
}

void Renderer::SetTextureFilterAnisotropic(uint32_t stage)
{
    m_device->SetSamplerState(stage, SS::MagFilter, TexFilter::Linear);
    // Anisotropy is used for minification only, while magnification stays linear. The maximum
    // degree is a separate sampler state that is not written here.
    m_device->SetSamplerState(stage, SS::MinFilter, TexFilter::Anisotropic);
    m_device->SetSamplerState(stage, SS::MipFilter, TexFilter::Linear);
}

// Builds the two-argument overload of each setter on top of its one-argument form. The last stage
// is included and the loop stops at 16 stages: 14 to 20 sets 14 and 15. A first above last sets
// nothing. The limit also ends the loop when last is 0xFFFFFFFF, which stage <= last alone would
// not.
#define TVK_STAGE_RANGE(Name)                                                    \
    void Renderer::Name(uint32_t first, uint32_t last)                          \
    {                                                                            \
        for (uint32_t stage = first; stage <= last && stage < 16; ++stage) Name(stage); \
    }
TVK_STAGE_RANGE(SetTextureAddressClamp)
TVK_STAGE_RANGE(SetTextureAddressWrap)
TVK_STAGE_RANGE(SetTextureFilterNone)
TVK_STAGE_RANGE(SetTextureFilterNearest)
TVK_STAGE_RANGE(SetTextureFilterBilinear)
TVK_STAGE_RANGE(SetTextureFilterTrilinear)
TVK_STAGE_RANGE(SetTextureFilterAnisotropic)
#undef TVK_STAGE_RANGE

void Renderer::SetTextureSamplingFetch1(uint32_t stage) { m_device->SetSamplerState(stage, SS::MipMapLodBias, kFetch1); }

// The code stays in the stage's LOD bias until something else is written there, so a pass that
// uses it should call SetTextureSamplingFetch1 on the same stage afterwards.
void Renderer::SetTextureSamplingFetch4(uint32_t stage) { m_device->SetSamplerState(stage, SS::MipMapLodBias, kFetch4); }

// ---------------------------------------------------------------------------------------------
// Texture binders

void Renderer::SetTexture(uint32_t stage, BaseTexture* texture) { m_device->SetTexture(stage, texture); }

void Renderer::SetTexture(uint32_t stage, TEXTURE_STRUCT* record) { m_device->SetTexture(stage, RecordTexture(record)); }

// Binds the shadow map's depth texture; the colour surface that goes with it is not a texture and
// cannot be sampled.
void Renderer::SetTextureShadowDirectional(uint32_t stage) { SetTexture(stage, GetTargetTexture(Target::ShadowDirectional)); }

// The index is ignored because the point lights share one intermediate target; the same holds for
// the spot version below.
void Renderer::SetTextureShadowPointExt(uint32_t stage, uint32_t) { SetTexture(stage, GetTargetTexture(Target::ShadowPointExt)); }

void Renderer::SetTextureShadowSpotExt(uint32_t stage, uint32_t) { SetTexture(stage, GetTargetTexture(Target::ShadowSpotExt)); }

// This one is a cube texture, so the pixel shader must sample the stage as a cube.
void Renderer::SetTextureShadowPoint(uint32_t stage, uint32_t index) { SetTexture(stage, GetShadowPointTexture(index)); }

void Renderer::SetTextureShadowSpot(uint32_t stage, uint32_t index) { SetTexture(stage, GetShadowSpotTexture(index)); }

// An index out of range, or a target that was not created, yields null, and the stage is then left
// without a texture instead of keeping the old one.
void Renderer::SetTextureNormal(uint32_t stage, uint32_t index) { SetTexture(stage, GetNormalTexture(index)); }

void Renderer::SetTextureMirrorNormal(uint32_t stage, uint32_t index)
{
    // The high set's mirror geometry buffer follows the three mirror colour targets.
    if (m_highSet && index >= m_mirror.size() && index - m_mirror.size() < m_mirrorDefer.size())
        SetTexture(stage, m_mirrorDefer[index - m_mirror.size()].texture);
    else
        SetTexture(stage, GetMirrorTexture(index));
}

// Index 0 is the first quarter-size target; as with the other indexed binders, a bad index unbinds
// the stage.
void Renderer::SetTextureBlur(uint32_t stage, uint32_t index) { SetTexture(stage, GetBlurTexture(index)); }

void Renderer::SetTextureGlow(uint32_t stage, uint32_t index) { SetTexture(stage, GetGlowTexture(index)); }

void Renderer::SetTextureLightMap(uint32_t stage, uint32_t index) { SetTexture(stage, GetLightMapTexture(index)); }

// The index is ignored, since there is a single intermediate light map.
void Renderer::SetTextureLightMapExt(uint32_t stage, uint32_t) { SetTexture(stage, GetTargetTexture(Target::LightMapExt)); }

// ---------------------------------------------------------------------------------------------
// Shader selection

void Renderer::SetVertexShaderByKey(ShaderFamily family, uint32_t options, uint32_t extra)
{
    // The two option words are merged into one key for the comparison, but are passed on
    // separately to work out the table index.
    const int32_t key = int32_t(options | extra);
    // Skips the device call when nothing changes. The family is compared too, because different
    // families may use the same key value. Code that binds a vertex shader directly on the device
    // has to reset m_bound, as DestroyShaders does, or a needed bind would be skipped here.
    if (key == m_bound.vertexShader && int32_t(family) == m_bound.vertexFamily) return;
    m_bound.vertexShader = key;
    m_bound.vertexFamily = int32_t(family);
    // GetVertexShader answers none for an index past the family's table.
    m_device->SetVertexShader(GetVertexShader(family, tvk::VertexShaderIndex(family, options, extra)));
}

void Renderer::SetPixelShaderByKey(ShaderFamily family, uint32_t key)
{
    // Same cache as for vertex shaders, but kept apart, so changing one kind of shader does not
    // force a rebind of the other.
    if (int32_t(key) == m_bound.pixelShader && int32_t(family) == m_bound.pixelFamily) return;
    m_bound.pixelShader = int32_t(key);
    m_bound.pixelFamily = int32_t(family);
    // A key with no shader behind it binds null. The key is cached all the same, so repeating it
    // does not look it up again.
    m_device->SetPixelShader(GetPixelShader(family, tvk::PixelShaderIndex(family, key)));
}

// Family is used twice: pasted into the method names and passed as the enumerator.
// TVK_SELECTORS(Simple) defines SetSimpleVertexShader and SetSimplePixelShader, so a new family
// needs an enumerator of exactly that name and both declarations in the class.
#define TVK_SELECTORS(Family)                                                                                  \
    void Renderer::Set##Family##VertexShader(uint32_t options, uint32_t extra) { SetVertexShaderByKey(Family, options, extra); } \
    void Renderer::Set##Family##PixelShader(uint32_t key) { SetPixelShaderByKey(Family, key); }
TVK_SELECTORS(Simple)
TVK_SELECTORS(Shadow)
TVK_SELECTORS(ZPass)
TVK_SELECTORS(Defer)
TVK_SELECTORS(Shade)
TVK_SELECTORS(Phong)
TVK_SELECTORS(Trees)
TVK_SELECTORS(Grass)
TVK_SELECTORS(LMap)
#undef TVK_SELECTORS

// ---------------------------------------------------------------------------------------------
// Constants

void Renderer::SetVertexShaderConstant(uint32_t reg, const VECTOR4& value) { SetVertexShaderConstant(reg, &value, 1); }

// The count is in registers of four floats, not in floats: reg 10 with count 3 fills registers 10
// to 12. Passing the address of x relies on VECTOR4 being four packed floats, so that an array of
// them is contiguous.
void Renderer::SetVertexShaderConstant(uint32_t reg, const VECTOR4* values, uint32_t count)
{
    m_device->SetVertexShaderConstantF(reg, &values->x, count);
}

void Renderer::SetVertexShaderConstant(uint32_t reg, const MATRIX4& value)
{
    // Uploads m[0] to m[3] into four consecutive registers without transposing, so reg 8 occupies
    // 8 to 11. The shader has to expect that layout.
    m_device->SetVertexShaderConstantF(reg, &value.m[0][0], 4);
}

void Renderer::SetPixelShaderConstant(uint32_t reg, const VECTOR4& value) { SetPixelShaderConstant(reg, &value, 1); }

void Renderer::SetPixelShaderConstant(uint32_t reg, const VECTOR4* values, uint32_t count)
{
    // Pixel constants have their own register file, so the same number here does not collide with
    // a vertex constant.
    m_device->SetPixelShaderConstantF(reg, &values->x, count);
}

void Renderer::SetPixelShaderConstant(uint32_t reg, const MATRIX4& value)
{
    // Takes four registers, as the vertex version does; a constant placed within the next three
    // would overwrite part of the matrix.
    m_device->SetPixelShaderConstantF(reg, &value.m[0][0], 4);
}

// ---------------------------------------------------------------------------------------------
// Occlusion queries

void Renderer::OcclusionQueryBegin(uint32_t slot, uint32_t reference)
{
    if (slot >= kQueryCount) return;
    // The reference is the sample count that OcclusionQueryValue divides by. It is stored even
    // when the slot has no query object.
    if (reference != kKeepReference) m_queryTotals[slot] = reference;
    if (m_queries[slot]) m_queries[slot]->Issue(Issue::Begin);
}

// Must follow OcclusionQueryBegin on the same slot, with the draws to be counted in between. A
// reference given here replaces the one given at the start.
void Renderer::OcclusionQueryEnd(uint32_t slot, uint32_t reference)
{
    if (slot >= kQueryCount) return;
    if (reference != kKeepReference) m_queryTotals[slot] = reference;
    if (m_queries[slot]) m_queries[slot]->Issue(Issue::End);
}

// Gives the visible share of the reference count. A zero may mean hidden, but also a bad slot, no
// query object or a result that is not ready.
float Renderer::OcclusionQueryValue(uint32_t slot, uint32_t reference)
{
    if (slot >= kQueryCount) return 0.0f;
    if (reference != kKeepReference) m_queryTotals[slot] = reference;
    uint32_t samples = 0;
    // Flush pushes the queued commands to the device so that the query can finish, but the call
    // does not wait: a result still pending is not Ok and returns 0.
    if (!m_queries[slot] || m_queries[slot]->GetData(&samples, GetDataFlags::Flush) != Result::Ok) return 0.0f;
    // A reference count of 0 would divide by zero: nothing was asked to be seen.
    if (m_queryTotals[slot] == 0) return 0.0f;
    // With 50 samples passed and a reference of 200 the value is 0.25. It is not clamped, so more
    // samples than the reference give a value above 1.
    return float(samples) / float(m_queryTotals[slot]);
}
