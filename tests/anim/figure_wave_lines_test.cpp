// The demo figure waving, seen on screen: its descriptor's "wave" clip posed through the mixer at
// five times a fifth of the clip apart, each pose drawn as the skeleton's debug lines by the
// renderer (the waving arm in its own colour); the arm's colour lies above the shoulder in some of
// the pictures and below it in others. (Until the figure is a drawn mesh object of the yard.)
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "foundation/DebugLines.h"
#include "support/AnimFixture.h"
#include "support/RendererHarness.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr uint32_t kWaveArmColour = 0xFFFF0000u, kWaveBodyColour = 0xFFFFFFFFu, kWaveBackground = 0xFF000000u;

struct WaveSegment {
    VECTOR3 from, to;
    uint32_t colour;
};
struct WavePose {
    std::vector<WaveSegment> segments;
    float shoulder = 0.0f;  // the right shoulder's height
};

// The five poses of the demo figure waving, a fifth of the one-second clip apart.
std::vector<WavePose> WavePoses()
{
    AnimFixture fixture;
    World world(true);
    asAnimationMixer mixer;
    mixer.SetMeshContainer(fixture.DemoFigure());
    mixer.SetAnimationDescriptorPath("anim\\test\\figure.def");
    if (!fixture.settle() || !(mixer.PlayAnimation(asAnimationMixer::AM_MASTER, "wave") > 0.0f)) return {};

    const struct {
        const char *from, *to;
        uint32_t colour;
    } bones[] = {{"root", "spine", kWaveBodyColour}, {"spine", "head", kWaveBodyColour}, {"spine", "arm_l", kWaveBodyColour},
                 {"spine", "arm_r", kWaveBodyColour}, {"arm_r", "hand_tip", kWaveArmColour}};
    std::vector<WavePose> poses;
    world.SetTimeValue(1.0f);
    mixer.AdvanceTime(0.1f);
    for (int shot = 1; shot <= 5; ++shot) {
        world.SetTimeValue(1.0f + 0.2f * float(shot));
        mixer.AdvanceTime(0.2f);
        asAbstractAnimableObject* chain = mixer.GetAnimableObject();
        WavePose pose;
        for (const auto& bone : bones) {
            WaveSegment segment{{}, {}, bone.colour};
            if (!chain->GetAffineParts(bone.from, &segment.from, nullptr) || !chain->GetAffineParts(bone.to, &segment.to, nullptr))
                return {};
            pose.segments.push_back(segment);
        }
        VECTOR3 shoulder;
        chain->GetAffineParts("arm_r", &shoulder, nullptr);
        pose.shoulder = shoulder.y;
        poses.push_back(pose);
    }
    return poses;
}

// Figure space to the renderer's clip space with the identity view-projection: x in [-1.2, 1.2]
// and heights in [0.4, 2.0] fill the screen.
VECTOR3 WaveOnScreen(const VECTOR3& p) { return VECTOR3(p.x / 1.2f, (p.y - 1.2f) / 0.8f, 0.5f); }

TEST(FigureWave, TheWavingArmIsDrawnAboveTheShoulderInSomePicturesAndBelowItInOthers)
{
    const std::vector<WavePose> poses = WavePoses();
    ASSERT_EQ(poses.size(), 5u) << "the figure plays its descriptor's wave";

    auto h = std::make_unique<RendererHarness>();
    ASSERT_TRUE(h->Init());
    Renderer* r = h->renderer.get();
    const uint32_t width = r->GetScreenWidth(), height = r->GetScreenHeight();
    int above = 0, below = 0;
    for (const WavePose& pose : poses) {
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
        r->GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer, kWaveBackground, 1.0f, 0);
        ResetDebugLines();
        for (const WaveSegment& s : pose.segments) DBGLine(WaveOnScreen(s.from), WaveOnScreen(s.to), s.colour, s.colour, 1.0f, 8);
        DBGLineRender(r);
        const std::vector<uint32_t> pixels = h->ReadBackBuffer();
        r->EndRendering(nullptr);
        ResetDebugLines();

        // The shoulder's row; the arm's pixels a few rows clear of it count as above or below.
        const float shoulderRow = (1.0f - WaveOnScreen(VECTOR3(0, pose.shoulder, 0)).y) * 0.5f * float(height);
        int armAbove = 0, armBelow = 0, body = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t pixel = pixels[size_t(y) * width + x];
                body += pixel == kWaveBodyColour;
                if (pixel != kWaveArmColour) continue;
                if (float(y) < shoulderRow - 3.0f) ++armAbove;
                if (float(y) > shoulderRow + 3.0f) ++armBelow;
            }
        EXPECT_GT(body, 0) << "the body's bones are drawn";
        EXPECT_GT(armAbove + armBelow, 0) << "the arm is drawn";
        EXPECT_TRUE(armAbove == 0 || armBelow == 0) << "the arm is a straight line from the shoulder";
        above += armAbove > 0;
        below += armBelow > 0;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

}  // namespace
}  // namespace tvk::test
