// RendererClear.cpp: the exported clears of the bound targets.
#include "foundation/math/PackedFormats.h"
#include "render/Renderer.h"

namespace {
// What every clear leaves in the stencil buffer: the scene's stencil tests count from here.
constexpr uint32_t kRendererClearStencil = 128;
}  // namespace

void Renderer::Clear(const COLOR& color)
{
    if (m_device) m_device->Clear(tvk::gfx::Clear::Target, COLOR2DWORD(color), 1.0f, kRendererClearStencil);
}

void Renderer::Clear(const COLOR& color, float depth)
{
    namespace gfx = tvk::gfx;
    if (m_device)
        m_device->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, COLOR2DWORD(color), depth,
                        kRendererClearStencil);
}
