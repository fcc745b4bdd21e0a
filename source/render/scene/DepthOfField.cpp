// DepthOfField.cpp: the depth-of-field pass: a blur amount from the scene's view distance into the
// alpha of the scene target, then a separable blur limited by the depth test to the far part.
#include "render/scene/DepthOfField.h"

#include "render/Renderer.h"
#include "render/scene/PostPasses.h"

namespace tvk {
namespace {

// The depth at which the blur quads of an antialiased frame lie.
constexpr float kAntialiasedBlurDepth = 0.1f;
// The blur starts where the amount reaches this.
constexpr float kDofBlurStart = 0.1f;
// Screen depth of a view distance d: near - far / d, for the projection's near and far planes.
constexpr float kDofDepthNear = 1.0000495f, kDofDepthFar = 0.09900495f;

}  // namespace

DofConstants ComputeDofConstants(float minDepth, float maxDepth, float intensity, bool antialias)
{
    DofConstants c;
    const float range = maxDepth - minDepth;
    if (range != 0.0f) {
        c.amount[0] = 1.0f / range;
        c.amount[1] = -minDepth / range;
    }
    c.amount[2] = intensity;
    c.blur = (minDepth > post::kOn || maxDepth > post::kOn) && intensity > post::kOn;
    if (!c.blur) return c;
    c.distance = minDepth + (kDofBlurStart / intensity) * range;
    c.quadDepth = antialias ? kAntialiasedBlurDepth : kDofDepthNear - kDofDepthFar / c.distance;
    return c;
}

}  // namespace tvk

void Renderer::RenderDOF(float)
{
    namespace post = tvk::post;
    namespace gfx = tvk::gfx;
    if (!m_device || !post::IsHighShaderMode(m_shaderMode) || !m_depthOfField) return;
    // The antialias quality offers no level above 0 here.
    const bool antialias = false;
    const tvk::DofConstants dof = tvk::ComputeDofConstants(m_post.dofMin, m_post.dofMax, m_post.dofIntensity, antialias);
    post::BeginScreenPass(*this, 1);
    SetViewProjMatrixExToViewport();

    // The blur amount into the scene target's alpha, from the view distance.
    BeginRenderToNormal(0);
    m_device->SetRenderState(gfx::RS::ColorWriteEnable, gfx::ColorWrite::Alpha);
    SetTexture(0, GetNormalTexture(1));
    SetTextureAddressClamp(0);
    SetTextureFilterNearest(0);
    m_device->SetPixelShaderConstantF(0, dof.amount, 1);
    post::SendQuadSpan(*this);
    SetSimpleVertexShader(post::kVsQuad, 0);
    SetSimplePixelShader(post::kPsBlurAmount);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);
    m_device->SetRenderState(gfx::RS::ColorWriteEnable, gfx::ColorWrite::All);
    SetDepthTest(1, gfx::Cmp::LessEqual);
    SetDepthWrite(0);

    // Nothing is multisampled here, so nothing needs resolving. The blur, across then down.
    if (dof.blur) {
        SetTextureFilterBilinear(0);
        BeginRenderToNormal(2);
        SetTexture(0, GetNormalTexture(0));
        post::SendEightTaps(*this, post::kGaussTaps, 1.0f / float(m_screenWidth), false);
        SetSimplePixelShader(post::kPsEightTaps);
        RenderFilterQuadToViewport(dof.quadDepth, true, nullptr, 0);
        BeginRenderToNormal(0);
        SetTexture(0, GetNormalTexture(2));
        post::SendEightTaps(*this, post::kGaussTaps, 1.0f / float(m_screenHeight), true);
        RenderFilterQuadToViewport(dof.quadDepth, true, nullptr, 0);
    }
    SetTextureFilterNone(0);
    SetTextureFilterNone(1);
}
