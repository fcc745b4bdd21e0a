// PostPasses.h: what the renderer's screen passes (depth of field, HDR, the filter chain) share:
// the registers of the Simple screen programs, the state every screen pass starts from, and the
// tap offsets of the blurs.
//
// The Simple screen programs: VS 19 maps the quad's coordinate through c32 (offset, x y) and c34
// (scale, x y), VS 20 adds the composite's hurt coordinate, VS 21 gives four diagonal taps from
// c32..c35 around the coordinate scaled by c36 and offset by c37. Render thread.
#pragma once

#include <cstdint>

class Renderer;

namespace tvk::post {

// Simple program numbers of the screen passes.
enum : uint32_t {
    kVsQuad = 19,
    kVsQuadHurt = 20,
    kVsFourTaps = 21,
    kPsBlurAmount = 51,
    kPsEightTaps = 52,
    kPsGlowEdge = 55,
    kPsGlowBlur = 56,
    kPsBrightPass = 57,
    kPsIntensity = 58,
    kPsBloomBlur = 59,
    kPsRaysMask = 60,
    kPsRaysBlur = 61,
    kPsHdrComposite = 62,  // + 0..7
    kPsSoftBlur = 73,
    kPsSoftAccumulate = 74,
    kPsComposite = 75,  // + 0..15
};

// The first vertex register of the screen programs' coordinate constants.
constexpr uint32_t kQuadRegister = 32;

// A strength counts as on from this value.
constexpr float kOn = 0.01f;
inline bool IsOn(float value) { return value >= kOn; }

// Alpha blending, alpha test, depth test and writes off, no culling; stages first..last clamped
// and bilinear.
void BeginScreenPass(Renderer& renderer, uint32_t lastStage);
// VS 19's constants: c32 = (0, 0), c34 = (1, 1), c35 = (0, 0); sends c32..c35.
void SendQuadSpan(Renderer& renderer);
// VS 21's constants for the diagonal offset (a, b); sends c32..c37.
void SendFourTaps(Renderer& renderer, float a, float b);
// The eight taps of a separable blur into pixel c0..c3, each offset times `scale`, two per
// register: x and w across, y and z down.
void SendEightTaps(Renderer& renderer, const float offsets[8], float scale, bool vertical);
// The blurs' tap offsets in pixels.
extern const float kGaussTaps[8];

// The game core's frame step as the passes use it: 0.031623 while it is 0, else within 0.001..1.
float PassFrameStep();
// True in the shader modes of the high path (6 and 12).
bool IsHighShaderMode(uint32_t mode);

}  // namespace tvk::post
