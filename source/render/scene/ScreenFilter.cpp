// ScreenFilter.cpp: the screen filter chain: the definition-file overlays of the hunter layers
// (DefinitionOverlays.cpp), soft and motion blur at a quarter of the screen, then the composite
// that writes the back buffer (or normal target 0 for a blurred screenshot).
#include "render/scene/ScreenFilter.h"

#include <algorithm>
#include <cmath>

#include "foundation/RndGen.h"
#include "render/Renderer.h"
#include "render/scene/PostPasses.h"

namespace tvk {
namespace {

constexpr float kScreenPi = 3.14159265358979f;
// Per-tap weights of the composite: nine radial taps, or the one plain tap (each times 3 - B).
constexpr float kScreenRadialTapWeight = 0.037f;
constexpr float kScreenPlainTapWeight = 0.333f;
// The hurt pulse's vignette reaches this far beyond the viewport's half-extent.
constexpr float kScreenHurtVignette = 1.682f;
constexpr uint32_t kScreenNoiseSize = 256;

}  // namespace

// Motion pulls the strength from soft towards 3 along a square root, so slight motion already
// shows: soft 0 and motion 0.25 give 1.5 without radial blur. At 3 the composite's weight for the
// sharp scene, 3 - B, reaches zero. Negative motion is clamped, because the root of a negative
// number would be NaN.
float ScreenSoftBlur(float soft, float motion, float blurStrength)
{
    return (soft + (3.0f - soft) * std::sqrt(std::max(motion, 0.0f))) * (1.0f - blurStrength);
}

float ScreenMotionAlpha(float motion, float step)
{
    // Returned early because the formula below divides by motion; at 1 the new frame replaces the
    // running blend.
    if (motion == 0.0f) return 1.0f;
    // Equals 5 * step / (5 * step + motion): motion 0.5 with a step of 0.02 gives 0.1 / 0.6, about
    // 0.17. A longer step raises the share of the new frame, so the trail fades with time rather
    // than with the number of frames.
    return 1.0f - 1.0f / (5.0f * step / motion + 1.0f);
}

ScreenComposite ComputeScreenComposite(const ScreenFilterInputs& in, uint32_t screenWidth, uint32_t screenHeight,
                                       const gfx::Viewport& v)
{
    ScreenComposite out;
    // Sizes of zero are raised to 1 here and on the next line, since both are divisors below.
    const float SW = float(std::max(screenWidth, 1u)), SH = float(std::max(screenHeight, 1u));
    const float VW = float(std::max(v.width, 1u)), VH = float(std::max(v.height, 1u));
    const float VX = float(v.x), VY = float(v.y);
    const float s = in.blur[0], angle = in.blur[1] * kScreenPi / 180.0f, cx = in.blur[2], cy = in.blur[3];
    // The blur centre runs from -1 to 1 over the viewport and becomes a negated fraction of the
    // whole screen: 0 with a full-screen viewport gives -0.5, and -1 gives the viewport's left or
    // top edge.
    const float ty = -((cy * 0.5f + 0.5f) * VH + VY) / SH, tx = -((cx * 0.5f + 0.5f) * VW + VX) / SW;
    const float sinA = s * std::sin(angle), cosA = s * std::cos(angle);
    const float vertex[6][4] = {{0, 0, ty, tx},           {tx, ty, 0, 0},
                                {1, 1, sinA, sinA},       {0, 0, cosA, -cosA},
                                {kScreenHurtVignette * SW / VW, kScreenHurtVignette * SH / VH, 0, 0}, {0, 0, 0, 0}};
    std::copy(&vertex[0][0], &vertex[0][0] + 24, &out.vertex[0][0]);

    const float w0 = in.weights[0], w1 = in.weights[1], w2 = in.weights[2], w3 = in.weights[3];
    const float B = in.softBlur;
    // The second hunter weight fades film grain over to the sense noise: w1 = 0 with film 1 gives
    // 0.1, and w1 = 1 with sense noise 0.2 gives 0.18. The scene is scaled by 1 - G in the same
    // register, so both shares sum to 1.
    const float G = ((1.0f - w1) * in.film + w1 * 9.0f * in.senseNoise) * 0.1f;
    // The strongest source wins instead of the three adding up. The first three hunter weights
    // push the ordinary tint back, while the fourth brings in at most a third of its own weight.
    const float S = std::max({in.tint * (1.0f - w0 - w1 - w2), 0.333f * w3, in.hurt[1]});
    const float U = 1.0f - S;
    // Falls as contrast rises: contrast 0 gives 8, 0.5 gives 2 and 1 gives 0.5.
    const float Q = std::exp2(3.0f - 4.0f * in.contrast);
    const float R = 1.0f - 0.25f * in.contrast;
    // The fade scales this numerator, so a fade of 1 makes V zero. The divisor is positive for any
    // contrast below 4: contrast 0 gives 1 * 9, contrast 1 gives 0.75 * 1.25.
    const float V = (1.0f - in.fade) / (R * (R + Q));
    const float J = in.hurt[1] * (1.0f - in.tint);
    const float h = in.hurt[0];
    const bool radial = post::IsOn(s);
    // Nine radial taps of 0.037 weigh the same 0.333 as the one plain tap, so switching programs
    // keeps the brightness. Together with the blurred map's B * 0.333 the sum is 0.999 for every
    // B.
    const float k = radial ? kScreenRadialTapWeight : kScreenPlainTapWeight;
    // The order of the rows is the register order c0..c7. In the last row the pulse h drives two
    // ramps: the first climbs to 2 at h = 0.5 and returns to 0 at h = 1, the second runs from 0 to
    // 1 over the upper half. An h of 0.75 gives 1 and 0.5.
    const float pixel[8][4] = {{(3.0f - B) * k, B * 0.333f, 1.0f - G, G},
                               {SW / float(kScreenNoiseSize), SH / float(kScreenNoiseSize), in.random[0], in.random[1]},
                               {0.0f, -0.3f * J, -0.2f * J, 1.0f - 0.4f * J},
                               {S, S, S, V},
                               {U, U, U, Q},
                               {0.6f * S, 0.15f * S, 0.15f * S, V},
                               {0.6f * U, 0.15f * U, 0.15f * U, Q},
                               {std::max(0.0f, std::min(4.0f - 4.0f * h, 4.0f * h)),
                                std::max(0.0f, std::min(1.0f, 2.0f * h - 1.0f)), 0.0f, 0.0f}};
    std::copy(&pixel[0][0], &pixel[0][0] + 32, &out.pixel[0][0]);
    const bool hurt = post::IsOn(h);
    out.vertexShader = hurt ? post::kVsQuadHurt : post::kVsQuad;
    // Each effect owns one bit of the offset, so the 16 composite programs must stay in this
    // order: radial blur with tint alone is 1 + 4, the sixth program.
    out.pixelShader = post::kPsComposite + (radial ? 1u : 0u) + (post::IsOn(G) ? 2u : 0u) + (post::IsOn(S) ? 4u : 0u) +
                      (hurt ? 8u : 0u);
    return out;
}

}  // namespace tvk

void Renderer::RenderFilter(float)
{
    namespace post = tvk::post;
    namespace gfx = tvk::gfx;
    if (!m_device) return;
    const bool high = post::IsHighShaderMode(m_shaderMode);
    // The high path composes into normal target 2 (HDR); the normal path's scene is in target 0.
    gfx::Texture* scene = GetNormalTexture(high ? 2 : 0);
    const float SW = float(std::max(m_screenWidth, 1u)), SH = float(std::max(m_screenHeight, 1u));
    post::BeginScreenPass(*this, 1);
    SetTextureAddressWrap(2);
    SetTextureFilterBilinear(2);
    RenderDefinitionOverlays();

    // Soft and motion blur at a quarter of the screen; blur target 3 keeps a running blend.
    const float B = tvk::ScreenSoftBlur(m_post.soft, m_post.motion, m_post.blur[0]);
    if (post::IsOn(B)) {
        const float alpha = tvk::ScreenMotionAlpha(m_post.motion, post::PassFrameStep());
        // The four taps are averaged by 0.25 each; the fourth component carries the accumulation
        // alpha.
        const float blend[8] = {0.25f, 0.25f, 0.25f, alpha, 1.0f, 1.0f, 1.0f, 1.0f};
        SetViewProjMatrixExToViewport(4, 1);
        BeginRenderToBlur(0);
        SetTexture(0, scene);
        post::SendFourTaps(*this, 1.0f / SW, 1.0f / SH);
        m_device->SetPixelShaderConstantF(0, blend, 2);
        SetSimpleVertexShader(post::kVsFourTaps, 0);
        SetSimplePixelShader(post::kPsSoftBlur);
        RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);
        BeginRenderToBlur(3);
        SetTexture(0, GetBlurTexture(0));
        // Half a texel of the quarter-size map, which is two screen pixels; the first pass stepped
        // by one screen pixel instead.
        post::SendFourTaps(*this, 0.5f * 4.0f / SW, 0.5f * 4.0f / SH);
        // Without motion blending stays off and the new blur overwrites what target 3 held from
        // earlier frames.
        if (post::IsOn(m_post.motion)) SetAlphaBlend(1, gfx::Blend::SrcAlpha, gfx::Blend::InvSrcAlpha);
        SetSimplePixelShader(post::kPsSoftAccumulate);
        RenderFilterQuadToViewport(4, 1, 0.0f, true, nullptr, 0);
        // Blending must be off again, or the composite would be mixed with the old contents of its
        // target.
        SetAlphaBlend(0, 0, 0);
    }

    // The composite.
    if (m_makeBlurScreenshot)
        BeginRenderToNormal(0);
    else
        BeginRenderToBackBuffer();
    SetViewProjMatrixExToViewport();
    SetTexture(0, scene);
    // Bound even when the blur passes were skipped; B is then negligible and so is the weight of
    // this map.
    SetTexture(1, GetBlurTexture(3));
    SetTexture(2, GetSystemTexture(4));
    tvk::ScreenFilterInputs in;
    std::copy(std::begin(m_post.hurt), std::end(m_post.hurt), in.hurt);
    std::copy(std::begin(m_post.blur), std::end(m_post.blur), in.blur);
    in.film = m_post.film;
    in.tint = m_post.tint;
    in.fade = m_post.fade;
    in.contrast = m_post.contrast;
    std::copy(std::begin(m_post.hunterWeight), std::end(m_post.hunterWeight), in.weights);
    in.senseNoise = m_post.senseNoise;
    in.softBlur = B;
    // New offsets on every call move the noise texture, so the grain does not stand still on the
    // screen.
    in.random[0] = g_global_rnd.UnitRand();
    in.random[1] = g_global_rnd.UnitRand();
    tvk::ScreenComposite c = tvk::ComputeScreenComposite(in, m_screenWidth, m_screenHeight, m_viewport);
    // c7's last two components are left as the register holds them.
    const float* held = m_device->GetPixelShaderConstants() + 4 * 7;
    c.pixel[7][2] = held[2];
    c.pixel[7][3] = held[3];
    m_device->SetVertexShaderConstantF(post::kQuadRegister, &c.vertex[0][0], 6);
    m_device->SetPixelShaderConstantF(0, &c.pixel[0][0], 8);
    SetSimpleVertexShader(c.vertexShader, 0);
    SetSimplePixelShader(c.pixelShader);
    RenderFilterQuadToViewport(0.0f, true, nullptr, 0);
    for (uint32_t stage = 0; stage <= 2; ++stage) SetTextureFilterNone(stage);
}
