// ScreenFilter.h: the constants and programs of the filter chain's composite
// (`Renderer::RenderFilter`), computed apart from its draws: radial blur, film grain, tint, hurt
// colouring and pulse, fade and contrast over the scene and its soft and motion blur.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace tvk {

struct ScreenFilterInputs {
    float hurt[2] = {0.0f, 0.0f};
    float blur[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // strength, angle in degrees, centre x, centre y
    float film = 0.0f, tint = 0.0f, fade = 0.0f, contrast = 0.0f;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // hunter layers
    float senseNoise = 0.2f;
    float softBlur = 0.0f;  // B: the strength of the soft and motion blur
    float random[2] = {0.0f, 0.0f};
};

struct ScreenComposite {
    float vertex[6][4] = {};  // c32..c37
    float pixel[8][4] = {};   // c0..c7 (c7.z and c7.w are not sent)
    uint32_t vertexShader = 0, pixelShader = 0;
};

// B = (soft + (3 - soft) * sqrt(motion)) * (1 - blur strength).
float ScreenSoftBlur(float soft, float motion, float blurStrength);
// The accumulation alpha of the motion blur with the frame step: 1 without motion.
float ScreenMotionAlpha(float motion, float step);
ScreenComposite ComputeScreenComposite(const ScreenFilterInputs& in, uint32_t screenWidth, uint32_t screenHeight,
                                       const gfx::Viewport& viewport);

}  // namespace tvk
