/*
 * Passes calls between the game core and the renderer in both directions, converting argument
 * types and answering for whatever is not there. RendererFrame and RendererDraw forward to a
 * Renderer they hold by reference, which has to outlive them; both turn eight corner floats into
 * four points before a quad is drawn. RendererHost keeps no state and looks up the game interface,
 * player data, world destruction and game core afresh when asked, answering 0 or false when one is
 * missing.
 */
#include "core/pc/RendererLinks.h"

#include <array>

#include "core/Console.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/PlayerData.h"
#include "objects/GeometricObject.h"
#include "platform/gfx/Device.h"
#include "render/CharManager.h"
#include "render/Renderer.h"

namespace tvk {

namespace {

// A quad's corners given as x, y pairs.
std::array<VECTOR2, 4> Corners(const float corners[8])
{
    return {VECTOR2(corners[0], corners[1]), VECTOR2(corners[2], corners[3]), VECTOR2(corners[4], corners[5]),
            VECTOR2(corners[6], corners[7])};
}

}  // namespace

void RendererFrame::SetRenderThread() { m_renderer.SetRenderThread(); }

bool RendererFrame::Init(SDL_Window* window, bool windowed, int32_t width, int32_t height, int32_t refresh_rate)
{
    // Checked before the casts, which would turn a width of -1 into 4294967295. A refresh rate of
    // 0 passes.
    if (width <= 0 || height <= 0 || refresh_rate < 0) return false;
    return m_renderer.Init(window, windowed, uint32_t(width), uint32_t(height), uint32_t(refresh_rate), false);
}

bool RendererFrame::IsWindowed() { return m_renderer.IsWindowed(); }

bool RendererFrame::BeginRendering(SDL_Window* window) { return m_renderer.BeginRendering(window); }

void RendererFrame::EndRendering(SDL_Window* window) { m_renderer.EndRendering(window); }

void RendererFrame::Clear(uint32_t argb)
{
    // The colour target only; depth and stencil keep what the frame put there.
    if (gfx::Device* device = m_renderer.GetD3DDevice()) device->Clear(gfx::Clear::Target, argb, 1.0f, 128);
}

void RendererFrame::DrawQuad(const float corners[8], const COLOR& color, TEXTURE_STRUCT* texture)
{
    // The array from Corners lives until the end of this statement, so its pointer is good for the
    // RenderQuad call only.
    m_renderer.RenderQuad(Corners(corners).data(), color, texture, 1);
}

void RendererFrame::ProcessCommandsFromQueue(bool drain) { m_renderer.ProcessCommandsFromQueue(drain); }

void RendererDraw::GetViewport(uint32_t& width, uint32_t& height)
{
    width = m_renderer.GetViewportWidth();
    height = m_renderer.GetViewportHeight();
}

void* RendererDraw::DefaultFont() { return m_renderer.GetSystemFont(); }

void* RendererDraw::LoadFont(const char*, int32_t, bool& texture_failed)
{
    texture_failed = false;
    return nullptr;
}

bool RendererDraw::GlyphSize(void* font, unsigned char character, float& width, float& height)
{
    // The opaque pointer must have started as a CharManager pointer, as the cast checks nothing.
    CharManager* chars = static_cast<CharManager*>(font);
    // A negative offset means the character has no glyph; width and height are then left as they
    // were.
    if (!chars || chars->GetOffset(character) < 0) return false;
    int32_t w = 0, h = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    // GetUV also hands out texture coordinates and the texture; only the size is wanted here.
    chars->GetUV(character, w, h, u0, v0, u1, v1, texture);
    width = float(w);
    height = float(h);
    return true;
}

void RendererDraw::DrawQuad(const float corners[8], const COLOR& color)
{
    m_renderer.RenderQuad(Corners(corners).data(), color, nullptr, 1);
}

void RendererDraw::DrawText(void* font, float x, float y, const char* text, const COLOR& color)
{
    m_renderer.TextASCII(x, y, 1.0f, 1.0f, text, color, static_cast<CharManager*>(font));
}

uint32_t RendererHost::GetGameNameID()
{
    return GameCore::gdiface ? uint32_t(GameCore::gdiface->GetGameNameID()) : 0;
}

uint32_t RendererHost::GetObjectGlowType(GeometricObject* owner)
{
    return GameCore::gdiface && owner ? GameCore::gdiface->GetObjectGlowType(owner) : 0;
}

bool RendererHost::GetPlayerSetting(const char* key, char* buffer, uint32_t size)
{
    PlayerData* players = PlayerData::GetInstance();
    if (!players || !key || !buffer || size == 0) return false;
    // Sizes over the int range are cut to 2147483647; 3000000000 would otherwise turn negative in
    // the cast.
    return players->GetSettingsParameter(0, key, buffer, int(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size));
}

bool RendererHost::IsWorldDestructing()
{
    WorldDestructionSeam* destruction = WorldDestructionSeam::Installed();
    return destruction && destruction->IsDestructing();
}

void RendererHost::DestroyConsole() { Console::Destroy(); }
void RendererHost::CreateConsole() { Console::Create(); }
float RendererHost::GetFrameStep() { return g_game_core ? g_game_core->GetSystemTimeDelta() : 0.0f; }

}  // namespace tvk
