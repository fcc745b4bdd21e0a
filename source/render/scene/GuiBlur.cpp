// GuiBlur.cpp: the blur of the frame behind a GUI page (`Renderer::RenderFilterGUI`): a separable
// eight-tap blur of the scene target, across into the back-buffer copy, then down into the back
// buffer. The taps lie `radius` times the blur offsets apart, so radius 0 copies the picture.
#include <algorithm>

#include "render/Renderer.h"
#include "render/scene/PostPasses.h"

void Renderer::RenderFilterGUI(float radius)
{
    namespace post = tvk::post;
    if (!m_device) return;
    const float SW = float(std::max(m_screenWidth, 1u)), SH = float(std::max(m_screenHeight, 1u));
    post::BeginScreenPass(*this, 0);
    SetViewProjMatrixExToViewport();
    SetSimpleVertexShader(post::kVsQuad, 0);
    SetSimplePixelShader(post::kPsEightTaps);
    post::SendQuadSpan(*this);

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
