// PostPasses.cpp: the shared set-up of the renderer's screen passes.
#include "render/scene/PostPasses.h"

#include <algorithm>

#include "render/Renderer.h"
#include "render/RenderSeams.h"

namespace tvk::post {

// Screen passes use these helpers to set fixed render state, upload sampling offsets and get a
// usable time step. SendQuadSpan and SendFourTaps write from the same vertex register, so the
// later call replaces what the earlier one put there.
const float kGaussTaps[8] = {-7.436f, -5.453f, -3.47f, -1.487f, 1.487f, 3.47f, 5.453f, 7.436f};

namespace {
// The frame step assumed while the game core reports none.
constexpr float kPostStillFrameStep = 0.031623f;
}  // namespace

void BeginScreenPass(Renderer& r, uint32_t lastStage)
{
    r.SetAlphaBlend(0, 0, 0);
    r.SetAlphaTest(0, 0, 0);
    r.SetDepthTest(0, 0);
    r.SetDepthWrite(0);
    r.SetCullFace(0, 0);
    // The bound is inclusive: a lastStage of 0 still sets up stage 0.
    for (uint32_t stage = 0; stage <= lastStage; ++stage) {
        r.SetTextureAddressClamp(stage);
        r.SetTextureFilterBilinear(stage);
    }
}

void SendQuadSpan(Renderer& r)
{
    const float c[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    r.GetD3DDevice()->SetVertexShaderConstantF(kQuadRegister, c, 4);
}

void SendFourTaps(Renderer& r, float a, float b)
{
    // Four registers hold the corner offsets, the fifth the 1, 1 span and the sixth zeros.
    const float c[24] = {-a, -b, 0, 0, a, -b, 0, 0, -a, b, 0, 0, a, b, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    r.GetD3DDevice()->SetVertexShaderConstantF(kQuadRegister, c, 6);
}

void SendEightTaps(Renderer& r, const float offsets[8], float scale, bool vertical)
{
    float c[16] = {};
    for (int k = 0; k < 4; ++k) {
        const float first = offsets[2 * k] * scale, second = offsets[2 * k + 1] * scale;
        float* reg = c + 4 * k;
        // Each register packs two taps, in xy and wz. Horizontal offsets 2 and 3 give 2, 0, 0, 3;
        // vertical ones give 0, 2, 3, 0.
        if (vertical) {
            reg[1] = first;
            reg[2] = second;
        } else {
            reg[0] = first;
            reg[3] = second;
        }
    }
    r.GetD3DDevice()->SetPixelShaderConstantF(0, c, 4);
}

float PassFrameStep()
{
    RenderHostSeam* host = RenderHostSeam::Installed();
    const float step = host ? host->GetFrameStep() : 0.0f;
    // Tested before the clamp, which would otherwise turn a zero step into 0.001.
    if (step == 0.0f) return kPostStillFrameStep;
    return std::clamp(step, 0.001f, 1.0f);
}

bool IsHighShaderMode(uint32_t mode) { return mode == 6 || mode == 12; }

}  // namespace tvk::post
