#include "core/pc/RendererLinks.h"

#include "core/Console.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "platform/gfx/Device.h"
#include "render/Renderer.h"

namespace tvk {

void RendererFrame::SetRenderThread() { m_renderer.SetRenderThread(); }

bool RendererFrame::Init(SDL_Window* window, bool windowed, int32_t width, int32_t height, int32_t refresh_rate)
{
    if (width <= 0 || height <= 0 || refresh_rate < 0) return false;
    return m_renderer.Init(window, windowed, uint32_t(width), uint32_t(height), uint32_t(refresh_rate), false);
}

bool RendererFrame::BeginRendering(SDL_Window* window) { return m_renderer.BeginRendering(window); }

void RendererFrame::EndRendering(SDL_Window* window) { m_renderer.EndRendering(window); }

void RendererFrame::Clear(uint32_t argb)
{
    // The colour target only; depth and stencil keep what the frame put there.
    if (gfx::Device* device = m_renderer.GetD3DDevice()) device->Clear(gfx::Clear::Target, argb, 1.0f, 128);
}

void RendererFrame::ProcessCommandsFromQueue(bool drain) { m_renderer.ProcessCommandsFromQueue(drain); }

uint32_t RendererHost::GetGameNameID()
{
    return GameCore::gdiface ? uint32_t(GameCore::gdiface->GetGameNameID()) : 0;
}

// The player settings are read once player data exists.
bool RendererHost::GetPlayerSetting(const char*, char*, uint32_t) { return false; }

bool RendererHost::IsWorldDestructing()
{
    WorldDestructionSeam* destruction = WorldDestructionSeam::Installed();
    return destruction && destruction->IsDestructing();
}

void RendererHost::DestroyConsole() { Console::Destroy(); }
void RendererHost::CreateConsole() { Console::Create(); }

}  // namespace tvk
