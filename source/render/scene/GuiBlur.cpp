// GuiBlur.cpp: the blur of the frame behind a GUI page (`Renderer::RenderFilterGUI`): a separable
// eight-tap blur of the scene target, across into the back-buffer copy, then down into the back
// buffer. The taps lie `radius` times the blur offsets apart, so radius 0 copies the picture.
//
// The blur program is the depth of field's, which mixes the taps in by the blur amount kept in the
// scene target's alpha. A page's backdrop is blurred all over, whatever a frame left there (the
// high set's depth of field writes an amount of 0 wherever nothing is out of focus): so the amount
// is first set to full across the viewport.
#include <algorithm>

#include "platform/gfx/Device.h"
#include "render/Renderer.h"
#include "render/scene/PostPasses.h"

namespace {

// The blur-amount program's constant: amount = clamp(sample x 0 + 1, 0, 1) x 1.
constexpr float kFullBlurAmount[4] = {0.0f, 1.0f, 1.0f, 0.0f};

}  // namespace

void Renderer::RenderFilterGUI(float radius)
{
    namespace post = tvk::post;
    namespace gfx = tvk::gfx;
    if (!m_device) return;
    const float SW = float(std::max(m_screenWidth, 1u)), SH = float(std::max(m_screenHeight, 1u));
    post::BeginScreenPass(*this, 0);
    SetViewProjMatrixExToViewport();
    SetSimpleVertexShader(post::kVsQuad, 0);
    post::SendQuadSpan(*this);

    BeginRenderToNormal(0);
    m_device->SetRenderState(gfx::RS::ColorWriteEnable, gfx::ColorWrite::Alpha);
    SetTexture(0, static_cast<TEXTURE_STRUCT*>(nullptr));
    m_device->SetPixelShaderConstantF(0, kFullBlurAmount, 1);
    SetSimplePixelShader(post::kPsBlurAmount);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);
    m_device->SetRenderState(gfx::RS::ColorWriteEnable, gfx::ColorWrite::All);

    SetSimplePixelShader(post::kPsEightTaps);
    BeginRenderToBackBufferExt();
    SetTextureAntialiased(0, 0);
    post::SendEightTaps(*this, post::kGaussTaps, radius / SW, false);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);

    BeginRenderToBackBuffer();
    SetTextureAntialiased(0, 2);
    post::SendEightTaps(*this, post::kGaussTaps, radius / SH, true);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);
    SetTextureFilterNone(0);
}
