// HighDynamicRange.cpp: the HDR pass: glow of outlined objects, a bright pass, the luminance
// measurement and exposure adaptation, bloom, light rays from the sun and the composite into
// normal target 2 (which the filter chain then reads).
#include "render/scene/HighDynamicRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/Device.h"
#include "render/Renderer.h"
#include "render/scene/PostPasses.h"
#include "scene/DirectionalLight.h"

namespace tvk {
namespace {

// The third frame after a reset adapts as if this much time had passed.
constexpr float kHdrInstantStep = 1000000.0f;
constexpr float kHdrAdaptFrame = 3.0f;
// The gap to the measured luminance shrinks by 1 / (1 + 0.333 x step), so a step of 1 leaves about
// three quarters of it.
constexpr float kHdrAdaptRate = 0.333f;
// The intensity target's size and the read-back's value count.
constexpr uint32_t kHdrIntensitySize = 64;
// Rays need a sun at least this bright and a rays power below the limit.
constexpr float kHdrRaysMinIntensity = 0.5f;
constexpr float kHdrRaysPowerLimit = 16.0f;
// The sun has a direction but no place, so the direction is stretched to a point this far out,
// where the camera's own position hardly shifts the projection.
constexpr float kHdrSunDistance = 1000000.0f;
// Offsets in texels along one axis. The centre texel is not among them, so the taps lie evenly on
// both sides of it.
constexpr float kHdrGlowTaps[8] = {-4, -3, -2, -1, 1, 2, 3, 4};

}  // namespace

// Updates the state in place: weights first, then the adapted luminance, then the exposure. The
// order matters, because the wanted average and both limits are blended by the weight just faded
// in this same step.
void AdvanceHdrAdaptation(HdrAdaptation& s, const float rates[4], float measured, float step, const HdrTargets& t)
{
    s.frames += 1.0f;
    // Leaving here keeps weights, luminance and exposure as they were; only the frame count has
    // moved.
    if (s.frames < kHdrAdaptFrame) return;
    // The test for equality works because the count grows by whole ones from a reset to 0. With a
    // step of 1000000 the luminance gap is divided by about 333001, and a weight with a rate of
    // any ordinary size lands on 0 or 1 at once.
    const float dt = s.frames == kHdrAdaptFrame ? kHdrInstantStep : step;
    for (int k = 0; k < 4; ++k) s.weights[k] = std::clamp(s.weights[k] + rates[k] * dt, 0.0f, 1.0f);
    // The divisor is at least 1 for a step of zero or more, so the luminance approaches the
    // measured value without overshooting, however long the frame was. From 1.0 towards 0.2 with a
    // step of 1: 0.2 + 0.8 / 1.333 = 0.8.
    s.luminance = measured + (s.luminance - measured) / (1.0f + kHdrAdaptRate * dt);
    const float w1 = s.weights[1];
    const float wanted = t.avgIntensity + (t.senseAvg - t.avgIntensity) * w1;
    // Nothing wanted of a black scene is no exposure change, not 0 / 0.
    const float a = wanted == 0.0f && s.luminance == 0.0f ? 0.0f : wanted / s.luminance;
    // The darkening limit is a divisor: a limit of 2 lets the exposure fall to 1 / 2 = 0.5. The
    // brightening limit below is used as a factor directly.
    const float low = 1.0f / (t.maxDarkening + w1 * (t.senseDarkening - t.maxDarkening));
    const float high = t.maxBrightening + w1 * (t.senseBrightening - t.maxBrightening);
    // With the default targets, luminance 0.02 asks for 0.2 / 0.02 = 10 and gets 4, while 0.8 asks
    // for 0.25 and gets 0.5. A black scene with a wanted average above zero divides to infinity
    // and ends at the upper limit. The lower limit is tested first, so it wins should the two ever
    // cross.
    s.exposure = low >= a ? low : (a >= high ? high : a);
}

float SceneLuminance(float drawn, float drawnWithExposure)
{
    // A picture drawn at 0.3 with exposure 1.5 gives a scene luminance of 0.2. An exposure of zero
    // or less cannot be divided out, so the drawn value passes through.
    return drawnWithExposure > 0.0f ? drawn / drawnWithExposure : drawn;
}

}  // namespace tvk

// Reads back an older intensity surface, moves the surfaces and their exposures on by one place,
// and advances the adaptation stored in m_hdrParams (luminance, exposure, frame count) and the
// hunter weights.
void Renderer::MeasureHDRLuminance()
{
    // Starting from the adapted luminance makes a missing surface or a failed read harmless to it:
    // measured and adapted are then equal, so the luminance stays put while the weights and the
    // frame count still advance.
    float measured = m_hdrParams[0];
    m_intensityExposure[0] = m_hdrParams[1];  // this frame's surface, drawn at the current exposure
    // The surface drawn two frames ago: the read does not wait for this frame's drawing.
    tvk::gfx::Surface* earlier = m_intensity[2].surface;
    tvk::gfx::LockedRect locked;
    // The order of the tests matters: the copy needs both surfaces, the lock needs a finished
    // copy, and the unlock below runs only after a lock that succeeded.
    if (earlier && m_intensityReadBack &&
        m_device->GetRenderTargetData(earlier, m_intensityReadBack) == tvk::gfx::Result::Ok &&
        m_intensityReadBack->LockRect(locked, nullptr, 0) == tvk::gfx::Result::Ok) {
        double sum = 0.0;
        for (uint32_t y = 0; y < tvk::kHdrIntensitySize; ++y) {
            // Rows are stepped by the locked pitch, which may be wider than the 64 x 4 bytes of
            // values in a row.
            const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
            for (uint32_t x = 0; x < tvk::kHdrIntensitySize; ++x) {
                float value;
                std::memcpy(&value, row + 4 * x, sizeof(value));
                sum += value;
            }
        }
        m_intensityReadBack->UnlockRect();
        // The exposure in place 2 belongs to the surface just read, so this division has to happen
        // before the rotation moves both on.
        measured = tvk::SceneLuminance(float(sum / double(tvk::kHdrIntensitySize * tvk::kHdrIntensitySize)),
                                       m_intensityExposure[2]);
    }
    // This frame's surface becomes the one drawn a frame ago.
    std::rotate(m_intensity.rbegin(), m_intensity.rbegin() + 1, m_intensity.rend());
    // Exposures turn in step with the surfaces, so that equal indices keep naming the same
    // drawing: place 0 moves to 1, 1 to 2, and the last wraps round to 0 to be drawn over next.
    std::rotate(m_intensityExposure.rbegin(), m_intensityExposure.rbegin() + 1, m_intensityExposure.rend());
    // While a cubemap is made, the surfaces still rotate but the exposure, the weights and the
    // frame count are left untouched.
    if (m_makeCubemap) return;
    tvk::HdrAdaptation state;
    state.luminance = m_hdrParams[0];
    state.exposure = m_hdrParams[1];
    state.frames = m_hdrParams[2];
    std::copy(std::begin(m_post.hunterWeight), std::end(m_post.hunterWeight), state.weights);
    tvk::HdrTargets targets;
    targets.avgIntensity = m_post.hdr[0];
    targets.maxDarkening = m_post.hdr[1];
    targets.maxBrightening = m_post.hdr[2];
    targets.senseAvg = m_post.senseAvg;
    targets.senseDarkening = m_post.senseDarkening;
    targets.senseBrightening = m_post.senseBrightening;
    tvk::AdvanceHdrAdaptation(state, m_post.hunterRate, measured, tvk::post::PassFrameStep(), targets);
    m_hdrParams[0] = state.luminance;
    m_hdrParams[1] = state.exposure;
    m_hdrParams[2] = state.frames;
    std::copy(std::begin(state.weights), std::end(state.weights), m_post.hunterWeight);
}

void Renderer::RenderHDR(float)
{
    namespace post = tvk::post;
    namespace gfx = tvk::gfx;
    // Returning here also skips the measurement, so the adaptation stands still outside the high
    // shader modes.
    if (!m_device || !post::IsHighShaderMode(m_shaderMode)) return;
    const float SW = float(std::max(m_screenWidth, 1u)), SH = float(std::max(m_screenHeight, 1u));
    const float VX = float(m_viewport.x), VY = float(m_viewport.y);
    const float VW = float(std::max(m_viewport.width, 1u)), VH = float(std::max(m_viewport.height, 1u));
    const float blurPower = m_post.hdr[3], raysPower = m_post.hdr[4];
    post::BeginScreenPass(*this, 4);

    // Glow around outlined objects, at a tenth of the screen times four.
    const bool glowTargets = m_glow[0].surface && m_glow[1].surface && m_glow[2].surface;
    if (glowTargets && m_post.glowOutlined) {
        SetViewProjMatrixExToViewport(10, 4);
        BeginRenderToGlow(0);
        SetTexture(0, GetNormalTexture(1));
        SetTextureFilterNearest(0);
        SetTexture(1, GetNormalTexture(4));
        post::SendFourTaps(*this, 0.666f / SW, 0.666f / SH);
        const float edge[4] = {1.0f / 45.0f, -1.0f / 9.0f, 0.9375f, 0.0625f};
        m_device->SetPixelShaderConstantF(0, edge, 1);
        SetSimpleVertexShader(post::kVsFourTaps, 0);
        SetSimplePixelShader(post::kPsGlowEdge);
        RenderFilterQuadToViewport(10, 4, 0.0f, true, nullptr, 0);
        SetTextureFilterBilinear(0);
        post::SendQuadSpan(*this);
        SetSimpleVertexShader(post::kVsQuad, 0);
        SetSimplePixelShader(post::kPsGlowBlur);
        // The first pass blurs across from glow target 0 into 1, the second down from 1 into 2,
        // which is the one the composite binds.
        for (uint32_t pass = 0; pass < 2; ++pass) {
            const bool down = pass == 1;
            BeginRenderToGlow(1 + pass);
            SetTexture(0, GetGlowTexture(pass));
            // The division by 10 is done in whole pixels before the multiplication, so a width of
            // 1366 gives 136 x 4 = 544. A side under 10 pixels gives 0, which the maximum with 1
            // keeps out of the divisor.
            const uint32_t extent = ((down ? m_screenHeight : m_screenWidth) / 10) * 4;
            post::SendEightTaps(*this, tvk::kHdrGlowTaps, 1.0f / float(std::max(extent, 1u)), down);
            RenderFilterQuadToViewport(10, 4, 0.0f, true, nullptr, 0);
        }
    }

    // The bright pass at a quarter of the screen, its luminance kept in alpha for the measurement.
    SetViewProjMatrixExToViewport(4, 1);
    BeginRenderToBlur(0);
    SetTexture(0, GetNormalTexture(0));
    post::SendFourTaps(*this, 1.0f / SW, 1.0f / SH);
    const float bright[4] = {blurPower, -blurPower, blurPower, -blurPower};
    m_device->SetPixelShaderConstantF(0, bright, 1);
    SetSimpleVertexShader(post::kVsFourTaps, 0);
    SetSimplePixelShader(post::kPsBrightPass);
    RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);

    // The mean luminance into the 64 x 64 intensity target.
    if (m_intensity[0].surface) {
        SetViewProjMatrixEx(int32_t(tvk::kHdrIntensitySize), int32_t(tvk::kHdrIntensitySize));
        BeginRenderToIntensity();
        SetDeviceViewport({0, 0, tvk::kHdrIntensitySize, tvk::kHdrIntensitySize, 0.0f, 1.0f});
        SetTexture(0, GetBlurTexture(0));
        // The source is the quarter-size bright pass, so one of its texels spans 4 / SW by 4 / SH
        // in texture coordinates.
        post::SendFourTaps(*this, 4.0f / SW, 4.0f / SH);
        const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        m_device->SetPixelShaderConstantF(0, quarter, 1);
        SetSimplePixelShader(post::kPsIntensity);
        RenderFilterQuad(int32_t(tvk::kHdrIntensitySize), int32_t(tvk::kHdrIntensitySize), 0.0f, true, nullptr, 0);
    }
    // Runs after the intensity draw, whose surface it moves along, and before the composite, which
    // reads the frame count and hunter weights it updates.
    MeasureHDRLuminance();

    // Bloom: a separable blur of the bright pass, twice.
    SetViewProjMatrixExToViewport(4, 1);
    post::SendQuadSpan(*this);
    SetSimpleVertexShader(post::kVsQuad, 0);
    SetSimplePixelShader(post::kPsBloomBlur);
    // Each round goes from blur target 0 across into 1 and back down into 0, so the finished bloom
    // is in target 0, where the rays and the composite look for it.
    for (int round = 0; round < 2; ++round) {
        BeginRenderToBlur(1);
        SetTexture(0, GetBlurTexture(0));
        post::SendEightTaps(*this, post::kGaussTaps, 4.0f / SW, false);
        RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);
        BeginRenderToBlur(0);
        SetTexture(0, GetBlurTexture(1));
        post::SendEightTaps(*this, post::kGaussTaps, 4.0f / SH, true);
        RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);
    }

    // Light rays from the sun, blurred towards its place on screen.
    bool rays = false;
    DirectionalLight* sun = m_directionalLight;
    if (raysPower < tvk::kHdrRaysPowerLimit && sun && sun->GetIntensity() >= tvk::kHdrRaysMinIntensity) {
        const VECTOR3 d = sun->GetDirection();
        const float p[4] = {d.x * tvk::kHdrSunDistance, d.y * tvk::kHdrSunDistance, d.z * tvk::kHdrSunDistance, 1.0f};
        const auto row = [&](int r) {
            return m_viewProj.m[r][0] * p[0] + m_viewProj.m[r][1] * p[1] + m_viewProj.m[r][2] * p[2] +
                   m_viewProj.m[r][3] * p[3];
        };
        float w = row(3);
        // A w of exactly zero would divide by zero; the tiny positive value also makes the sun
        // count as not in front.
        if (w == 0.0f) w = 0.000001f;
        const float sx = row(0) / w, sy = -row(1) / w;
        const float r2 = sx * sx + sy * sy;
        // The point lies along the direction the light travels, opposite the sun. A negative w
        // therefore means the sun itself is ahead of the camera, and dividing by it cancels the
        // signs, which leaves the sun's own place on screen.
        const bool front = w < 0.0f;
        post::SendQuadSpan(*this);
        BeginRenderToBlur(1);
        SetTexture(0, GetBlurTexture(0));
        // The sun's place is stored y before x. Both axes are scaled by the viewport height, so
        // distances are equal across and down. The strength falls with the squared distance from
        // the middle: 1 at the centre, 0.5 in a corner (r2 = 2), 0 from r2 = 4 on or with the sun
        // behind.
        const float mask[8] = {2.0f * SW / VH, 2.0f * SH / VH, ((sy + 1.0f) * VH + 2.0f * VY) / VH,
                               ((sx + 1.0f) * VW + 2.0f * VX) / VH,
                               front ? 1.0f - std::clamp(r2 * 0.25f, 0.0f, 1.0f) : 0.0f, 0.0f, 0.0f, 0.0f};
        m_device->SetPixelShaderConstantF(0, mask, 2);
        SetSimplePixelShader(post::kPsRaysMask);
        RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);
        BeginRenderToBlur(2);
        SetTexture(0, GetBlurTexture(1));
        // The sun's place again, y before x, now as texture coordinates of the whole screen: a
        // central sun in a full-screen viewport gives 0.5, 0.5. With a rays power of 2 the fifth
        // value is 1 at the centre and 9 in a corner.
        const float streak[8] = {1.0f, 1.0f, ((sy * 0.5f + 0.5f) * VH + VY) / SH, ((sx * 0.5f + 0.5f) * VW + VX) / SW,
                                 front ? (r2 * 2.0f + 0.5f) * raysPower : 256.0f, 0.0f, 0.0f, 0.0f};
        m_device->SetPixelShaderConstantF(0, streak, 2);
        SetSimplePixelShader(post::kPsRaysBlur);
        RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);
        rays = true;
    }

    // The composite into normal target 2.
    SetViewProjMatrixExToViewport();
    BeginRenderToNormal(2);
    SetTexture(0, GetNormalTexture(0));
    SetTexture(1, GetBlurTexture(0));
    SetTexture(2, GetBlurTexture(2));
    SetTexture(3, GetNormalTexture(5));
    SetTexture(4, GetGlowTexture(2));
    post::SendQuadSpan(*this);
    const float h = m_post.hunterWeight[1] + m_post.hunterWeight[3];
    // The count was already advanced by this frame's measurement, so bloom starts on the frame
    // after the instant adaptation.
    const bool adapted = m_hdrParams[2] >= tvk::kHdrBloomFrame;
    const float bloom = adapted ? 1.5f : 0.0f;
    // The second register mixes by the hunter weights: h = 0 gives 0, 0, 0, 1 and h = 1 gives
    // 0.225, 0.45, 0.075, 0. Before adaptation its first three values are 0 and the last is -h.
    const float composite[8] = {bloom, bloom, bloom, bloom, adapted ? 0.225f * h : 0.0f, adapted ? 0.45f * h : 0.0f,
                                adapted ? 0.075f * h : 0.0f, adapted ? 1.0f - h : -h};
    m_device->SetPixelShaderConstantF(0, composite, 2);
    // Three independent bits choose one of eight consecutive programs; rays with outlined glow,
    // for example, is 1 + 4 = 5.
    const uint32_t variant = (rays ? 1u : 0u) | (m_post.glowPlain ? 2u : 0u) | (m_post.glowOutlined ? 4u : 0u);
    SetSimpleVertexShader(post::kVsQuad, 0);
    SetSimplePixelShader(post::kPsHdrComposite + variant);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);
    for (uint32_t stage = 0; stage <= 4; ++stage) SetTextureFilterNone(stage);
}
