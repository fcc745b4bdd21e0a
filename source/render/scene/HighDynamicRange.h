// HighDynamicRange.h: the exposure adaptation of the HDR pass (`Renderer::RenderHDR`), apart from
// its draws so that its frame-by-frame rule can be checked alone.
//
// Each frame the pass measures the scene's mean luminance (two frames late). The first two frames
// after a reset keep everything as it is, the third adapts at once, later frames move the adapted
// luminance towards the measured one by the frame step; the exposure then brings the adapted
// luminance to the wanted average, kept between the darkening and brightening limits. The hunter
// layers' weights fade by their rates in the same step, and the hunter-sense layer (layer 1)
// blends the HDR values towards the hunter-sense overrides.
#pragma once

namespace tvk {

struct HdrAdaptation {
    float luminance = 0.0f;
    float exposure = 1.0f;
    float frames = 0.0f;  // frames since the reset
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct HdrTargets {
    float avgIntensity = 0.2f, maxDarkening = 2.0f, maxBrightening = 4.0f;
    // The hunter-sense overrides of the same three.
    float senseAvg = 0.2f, senseDarkening = 2.0f, senseBrightening = 4.0f;
};

// The shading passes scale the scene by the exposure, so an intensity surface holds the drawn
// luminance; the adaptation is given the scene's own luminance, the drawn one over the exposure its
// frame was drawn with. Measured on the drawn picture, the loop would feed on itself: a raised
// exposure would read as a changed scene and push the exposure further the same way.
float SceneLuminance(float drawn, float drawnWithExposure);

// One frame's adaptation with the measured luminance and the frame step.
void AdvanceHdrAdaptation(HdrAdaptation& state, const float rates[4], float measured, float step,
                          const HdrTargets& targets);

// The frame from which the composite adds bloom.
constexpr float kHdrBloomFrame = 4.0f;

}  // namespace tvk
