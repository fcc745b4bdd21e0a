// PostFilterParams.cpp: the renderer's post-filter parameter set: what gameplay code, the level's
// render-parameter volumes and scripts set, and what the screen passes read.
#include "render/scene/PostFilterParams.h"

#include <algorithm>
#include <iterator>

#include "render/Renderer.h"

namespace {

// Most setters and getters here copy values unchanged between their arguments and m_post, with no
// range check. The HDR values are held twice, as a current set and a base set, and a reset also
// restarts the adaptation state in m_hdrParams. The hunter mode is different: setting it also
// rewrites the layer weights and rates through SwitchHunterLayers.
void CopyHdrFive(float* to, float a, float b, float c, float d, float e)
{
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
    to[4] = e;
}

void ReadHdrFive(const float* from, float& a, float& b, float& c, float& d, float& e)
{
    a = from[0];
    b = from[1];
    c = from[2];
    d = from[3];
    e = from[4];
}

// Hunter modes beyond the four layers are stored and change nothing else.
constexpr uint32_t kPostHunterLayers = 4;

}  // namespace

namespace tvk {

// For example, mode 2 with weights 0.25, 0.5, 0, 0 gives weights 0, 0.75, 0, 0 and rates 0, 1, 0,
// 0.
void SwitchHunterLayers(uint32_t mode, float weights[4], float rates[4])
{
    // Without this return, a mode of 5 would match no layer below and zero every weight.
    if (mode > kPostHunterLayers) return;
    // Mode 0 has to leave before the loops: mode - 1 would wrap round, no layer would match and
    // the weights would drop to zero at once.
    if (mode == 0) {
        // Every layer fades out from where it stands.
        std::fill(rates, rates + kPostHunterLayers, -1.0f);
        return;
    }
    // The whole strength moves to the chosen layer, so switching layers keeps it.
    float total = 0.0f;
    // The sum must be complete before the next loop, which overwrites the weights it is made from.
    for (uint32_t k = 0; k < kPostHunterLayers; ++k) total += weights[k];
    for (uint32_t k = 0; k < kPostHunterLayers; ++k) {
        const bool chosen = k == mode - 1;
        weights[k] = chosen ? total : 0.0f;
        rates[k] = chosen ? 1.0f : 0.0f;
    }
}

}  // namespace tvk

void Renderer::ResetHDRAdaptation()
{
    m_hdrParams[0] = 0.0f;  // adapted luminance
    m_hdrParams[1] = 1.0f;  // exposure
    m_hdrParams[2] = 0.0f;  // frames since the reset
}

void Renderer::SetDOFParam(float minDepth, float maxDepth, float intensity)
{
    m_post.dofMin = minDepth;
    m_post.dofMax = maxDepth;
    m_post.dofIntensity = intensity;
}

void Renderer::GetDOFParam(float& minDepth, float& maxDepth, float& intensity) const
{
    minDepth = m_post.dofMin;
    maxDepth = m_post.dofMax;
    intensity = m_post.dofIntensity;
}

// Without reset the base set keeps its older values, so GetOrigHDRParam can differ from
// GetHDRParam; with reset both sets become equal.
void Renderer::SetHDRParam(float avgIntensity, float maxDarkening, float maxBrightening, float blurPower,
                           float raysPower, bool reset)
{
    CopyHdrFive(m_post.hdr, avgIntensity, maxDarkening, maxBrightening, blurPower, raysPower);
    if (!reset) return;
    CopyHdrFive(m_post.hdrBase, avgIntensity, maxDarkening, maxBrightening, blurPower, raysPower);
    ResetHDRAdaptation();
}

void Renderer::GetHDRParam(float& avgIntensity, float& maxDarkening, float& maxBrightening, float& blurPower,
                           float& raysPower) const
{
    ReadHdrFive(m_post.hdr, avgIntensity, maxDarkening, maxBrightening, blurPower, raysPower);
}

// The current set stays as it is even with reset, which here restarts the adaptation and nothing
// more.
void Renderer::SetOrigHDRParam(float avgIntensity, float maxDarkening, float maxBrightening, float blurPower,
                               float raysPower, bool reset)
{
    CopyHdrFive(m_post.hdrBase, avgIntensity, maxDarkening, maxBrightening, blurPower, raysPower);
    if (reset) ResetHDRAdaptation();
}

void Renderer::GetOrigHDRParam(float& avgIntensity, float& maxDarkening, float& maxBrightening, float& blurPower,
                               float& raysPower) const
{
    ReadHdrFive(m_post.hdrBase, avgIntensity, maxDarkening, maxBrightening, blurPower, raysPower);
}

void Renderer::SetHurtFilterParam(float pulse, float colouring, float)
{
    m_post.hurt[0] = pulse;
    m_post.hurt[1] = colouring;
}

// The third reference is left unwritten, matching the setter's ignored third argument, so a caller
// that reads it must initialise it first.
void Renderer::GetHurtFilterParam(float& pulse, float& colouring, float&) const
{
    pulse = m_post.hurt[0];
    colouring = m_post.hurt[1];
}

void Renderer::SetBlurFilterParam(float strength, float angle, float centreX, float centreY)
{
    m_post.blur[0] = strength;
    m_post.blur[1] = angle;
    m_post.blur[2] = centreX;
    m_post.blur[3] = centreY;
}

void Renderer::GetBlurFilterParam(float& strength, float& angle, float& centreX, float& centreY) const
{
    strength = m_post.blur[0];
    angle = m_post.blur[1];
    centreX = m_post.blur[2];
    centreY = m_post.blur[3];
}

void Renderer::SetHunterFilterParam(uint32_t mode)
{
    // Repeating the current mode leaves weights and rates alone, so a layer's progress is not
    // disturbed by setting the same mode again.
    if (mode == m_post.hunterMode) return;
    m_post.hunterMode = mode;
    tvk::SwitchHunterLayers(mode, m_post.hunterWeight, m_post.hunterRate);
}

// Clears the hunter state directly, because going through mode 0 would keep the weights and start
// a fade. Depth of field and both HDR sets are not touched.
void Renderer::RemoveAllFilters()
{
    std::fill(std::begin(m_post.hurt), std::end(m_post.hurt), 0.0f);
    std::fill(std::begin(m_post.blur), std::end(m_post.blur), 0.0f);
    m_post.film = m_post.tint = m_post.fade = m_post.soft = 0.0f;
    m_post.hunterMode = 0;
    std::fill(std::begin(m_post.hunterWeight), std::end(m_post.hunterWeight), 0.0f);
    std::fill(std::begin(m_post.hunterRate), std::end(m_post.hunterRate), 0.0f);
    m_post.motion = m_post.vision = m_post.contrast = 0.0f;
}
