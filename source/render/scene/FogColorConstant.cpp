// FogColorConstant.cpp: pixel register 8, the fog colour a blend mode adds.
#include "render/Renderer.h"
#include "render/scene/TransformRegisters.h"
#include "scene/Fog.h"

namespace {
// Sampler of the fog map.
constexpr uint32_t kFogMapStage = 15;
// A multiplying blend (mode 3) keeps the target where the fog is full: white, doubled.
constexpr float kMultiplyFogColor = 4.0f;
}  // namespace

void Renderer::SetPSCFogColor(int32_t mode)
{
    if (!m_fog) return;
    if (m_fog->GetUseFogMap() && m_fog->GetFogMap() && m_device) SetTexture(kFogMapStage, m_fog->GetFogMap());
    VECTOR4& color = m_pixelConstants[tvk::reg::kPixelFogColor];
    if (mode == 0 || mode == 1) {
        const COLOR& fog = m_fog->GetCurrentColor();
        color = VECTOR4(fog.r, fog.g, fog.b, fog.a);
    } else if (mode == 2) {
        color = VECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    } else if (mode == 3) {
        color = VECTOR4(kMultiplyFogColor, kMultiplyFogColor, kMultiplyFogColor, kMultiplyFogColor);
    }
    UploadPSC(tvk::reg::kPixelFogColor, 1);
}
