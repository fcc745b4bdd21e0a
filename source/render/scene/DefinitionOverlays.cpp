// DefinitionOverlays.cpp: the filter chain's first step, the overlays of hunter layers 0 to 2
// that the definition-file filters describe. The scene is reduced into glow target 0; each layer
// whose weight is on paints its filter from it into glow target 1; that is laid over the scene in
// normal target 2, blended unless the layers' weights sum above 0.99. Titles without glow targets
// draw no overlay.
#include <algorithm>

#include "render/Renderer.h"
#include "render/scene/PostPasses.h"

namespace {

// Simple programs of the overlays: the plain quad, the layer quads (VS n with n coordinate sets,
// PS n + 67), the copy and the copy with the scene's glow added.
constexpr uint32_t kVsOverlayQuad = 22;
constexpr uint32_t kPsOverlayCopy = 10;
constexpr uint32_t kPsOverlayCopyGlow = 11;
constexpr uint32_t kPsOverlayLayersBase = 67;
// The overlays' targets: a tenth of the screen, times four.
constexpr int32_t kOverlayDivisor = 10, kOverlayMultiplier = 4;
// Above this sum of weights the overlay replaces the scene instead of blending over it.
constexpr float kOverlayOpaqueSum = 0.99f;
// Normal targets the overlay reads: the scene, its companion and the resolved glow.
constexpr uint32_t kOverlaySceneTarget = 2, kOverlayCompanionTarget = 3, kOverlayGlowTarget = 5;

}  // namespace

void Renderer::RenderDefinitionOverlays()
{
    namespace post = tvk::post;
    namespace gfx = tvk::gfx;
    const float* w = m_post.hunterWeight;
    const float sum = w[0] + w[1] + w[2];
    if (!m_device || !GetGlowTexture(0) || !GetGlowTexture(1) || !post::IsOn(sum)) return;

    SetViewProjMatrixExToViewport(kOverlayDivisor, kOverlayMultiplier);
    BeginRenderToGlow(0);
    SetTextureAntialiased(0, kOverlaySceneTarget);
    SetTextureAntialiased(1, kOverlayCompanionTarget);
    SetSimpleVertexShader(kVsOverlayQuad, 0);
    SetSimplePixelShader(kPsOverlayCopy);
    RenderFilterQuadToViewport(kOverlayDivisor, kOverlayMultiplier, 0.0f, true, nullptr, 0);

    BeginRenderToGlow(1);
    SetTexture(0, GetGlowTexture(0));
    for (uint32_t k = 0; k < 3; ++k) {
        if (!post::IsOn(w[k])) continue;
        const tvk::DefinitionFilter& filter = m_definitionFilters[k];
        const uint32_t n = filter.layerCount;
        if (n < tvk::DefinitionFilter::kMinLayers || n > tvk::DefinitionFilter::kMaxLayers) continue;
        // c0 = c1 = (1, 1, 1, weight), then the five masks and the five colours.
        float constants[12][4] = {{1, 1, 1, w[k]}, {1, 1, 1, w[k]}};
        for (uint32_t layer = 0; layer < tvk::DefinitionFilter::kMaxLayers; ++layer) {
            const VECTOR4& mask = filter.sourceMasks[layer];
            const VECTOR4& color = filter.destinationColors[layer];
            const float maskRow[4] = {mask.x, mask.y, mask.z, mask.w}, colorRow[4] = {color.x, color.y, color.z, color.w};
            std::copy(maskRow, maskRow + 4, constants[2 + layer]);
            std::copy(colorRow, colorRow + 4, constants[7 + layer]);
        }
        m_device->SetPixelShaderConstantF(0, &constants[0][0], 12);
        SetSimpleVertexShader(n, 0);
        SetSimplePixelShader(n + kPsOverlayLayersBase);
        RenderFilterQuadToViewport(kOverlayDivisor, kOverlayMultiplier, 0.0f, true, filter.cornerSets, int32_t(2 * n));
    }

    BeginRenderToNormal(kOverlaySceneTarget);
    SetViewProjMatrixExToViewport();
    if (sum <= kOverlayOpaqueSum) SetAlphaBlend(1, gfx::Blend::SrcAlpha, gfx::Blend::InvSrcAlpha);
    SetTexture(0, GetGlowTexture(1));
    SetTextureAntialiased(1, kOverlayGlowTarget);
    SetSimpleVertexShader(kVsOverlayQuad, 0);
    SetSimplePixelShader(m_post.glowPlain || m_post.glowOutlined ? kPsOverlayCopyGlow : kPsOverlayCopy);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);
    SetAlphaBlend(0, 0, 0);
}
