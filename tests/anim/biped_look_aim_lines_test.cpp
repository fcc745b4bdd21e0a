// The demo biped with its mixer set-up (anim/test/biped_mixer.xml), owned by a plain level object,
// seen from above as the renderer's debug lines: a look-at target 90 degrees to its left turns the
// head marker (head to look dummy) to the left, never further than the set-up's max yaw in one
// update; after AimTo a point 20 degrees off its front, the forward line of "pin_shot" passes
// through the target's marker, which it missed before.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/asActorAnimationMixer.h"
#include "files/XMLClass.h"
#include "foundation/DebugLines.h"
#include "support/AnimFixture.h"
#include "support/RendererHarness.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr float kLookDegrees = 3.14159265f / 180.0f;
// biped_mixer.xml's "max_xz_angle".
constexpr float kBipedMaxYaw = 40.0f * kLookDegrees;
constexpr uint32_t kMarkerColour = 0xFFFF0000u, kTargetColour = 0xFF00FF00u, kSkeletonColour = 0xFFFFFFFFu,
                   kLinesBackground = 0xFF000000u;

// Seen from above: x in [-6, 6] across the screen, z in [-1, 11] from its bottom to its top.
VECTOR3 TopView(const VECTOR3& p) { return VECTOR3(p.x / 6.0f, (p.z - 5.0f) / 6.0f, 0.5f); }

struct Segment {
    VECTOR3 from, to;
    uint32_t colour;
};

class BipedLookAimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<uint8_t> xml = ReadWholeFile(BinaryDir() / "demo_data/anim/test/biped_mixer.xml");
        ASSERT_FALSE(xml.empty());
        const std::string text(xml.begin(), xml.end());
        ASSERT_EQ(document.Read(text.c_str(), 0), 0u);
        mixer.SetOwner(&owner);
        mixer.ParseXMLElement(&document);
        mixer.SetMeshContainer(fixture.DemoMesh("anim/test/biped", "Models/test/biped.msh"));
        ASSERT_NE(mixer.GetAnimableObject(), nullptr);
        mixer.AdvanceTime(0.1f);
    }
    VECTOR3 At(const char* node, QUAT* rotation = nullptr)
    {
        VECTOR3 position(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(mixer.GetAnimableObject()->GetAffineParts(node, &position, rotation)) << node;
        return position;
    }
    // The head marker's direction, flat.
    float HeadYaw()
    {
        const VECTOR3 d = At("look") - At("head");
        return std::atan2(d.x, d.z);
    }
    // The segments drawn, as the renderer shows them, read back.
    std::vector<uint32_t> Draw(const std::vector<Segment>& segments)
    {
        Renderer* r = harness->renderer.get();
        EXPECT_TRUE(r->BeginRendering(harness->window->get()));
        r->GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer, kLinesBackground, 1.0f, 0);
        ResetDebugLines();
        for (const Segment& s : segments) DBGLine(TopView(s.from), TopView(s.to), s.colour, s.colour, 1.0f, 8);
        DBGLineRender(r);
        std::vector<uint32_t> pixels = harness->ReadBackBuffer();
        r->EndRendering(nullptr);
        ResetDebugLines();
        return pixels;
    }
    std::vector<Segment> Skeleton()
    {
        std::vector<Segment> lines;
        for (const auto& [from, to] : {std::pair{"pelvis", "spine"}, {"spine", "neck"}, {"neck", "head"}, {"spine", "arm_r"},
                                       {"arm_r", "hand_r"}, {"hip_l", "knee_l"}, {"hip_r", "knee_r"}})
            lines.push_back({At(from), At(to), kSkeletonColour});
        return lines;
    }
    // The screen column and row of a point.
    void Pixel(const VECTOR3& p, float& column, float& row)
    {
        const VECTOR3 s = TopView(p);
        column = (s.x + 1.0f) * 0.5f * float(harness->renderer->GetScreenWidth());
        row = (1.0f - s.y) * 0.5f * float(harness->renderer->GetScreenHeight());
    }
    // Pixels of `colour` within `radius` pixels of the point.
    int CountNear(const std::vector<uint32_t>& pixels, uint32_t colour, const VECTOR3& p, float radius)
    {
        const uint32_t width = harness->renderer->GetScreenWidth(), height = harness->renderer->GetScreenHeight();
        float column = 0.0f, row = 0.0f;
        Pixel(p, column, row);
        int count = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                count += pixels[size_t(y) * width + x] == colour && std::fabs(float(x) - column) <= radius &&
                         std::fabs(float(y) - row) <= radius;
        return count;
    }

    AnimFixture fixture;
    World world{true};
    EventOwner owner;  // a plain level object at the origin facing +z
    XMLClass document;
    asActorAnimationMixer mixer;
    // Made once the biped is loaded: the harness sets up roots of its own.
    std::unique_ptr<RendererHarness> harness;
};

TEST_F(BipedLookAimTest, ALookAtTargetToTheLeftTurnsTheHeadMarkerThereWithinMaxYaw)
{
    harness = std::make_unique<RendererHarness>();
    ASSERT_TRUE(harness->Init());
    EXPECT_NEAR(HeadYaw(), 0.0f, 1e-4f) << "the head faces ahead at rest";
    const VECTOR3 head = At("head");
    mixer.LookAtEx(VECTOR3(-5.0f, head.y, head.z));  // 90 degrees to its left
    float yaw = 0.0f;
    for (int update = 0; update < 10; ++update) {
        mixer.AdvanceTime(0.1f);
        yaw = HeadYaw();
        EXPECT_LE(yaw, 1e-4f) << "update " << update << ": towards the left only";
        EXPECT_GE(yaw, -kBipedMaxYaw - 1e-3f) << "update " << update << ": within max yaw";
    }
    EXPECT_NEAR(yaw, -kBipedMaxYaw, 1e-2f) << "fully faded in, the head turns as far as max yaw";

    std::vector<Segment> lines = Skeleton();
    const VECTOR3 from = At("head");
    const VECTOR3 marker = from + (At("look") - from) * 10.0f;
    lines.push_back({from, marker, kMarkerColour});
    const std::vector<uint32_t> pixels = Draw(lines);
    const uint32_t width = harness->renderer->GetScreenWidth(), height = harness->renderer->GetScreenHeight();
    float headColumn = 0.0f, headRow = 0.0f;
    Pixel(from, headColumn, headRow);
    int left = 0, right = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            if (pixels[size_t(y) * width + x] != kMarkerColour) continue;
            left += float(x) < headColumn - 2.0f;
            right += float(x) > headColumn + 2.0f;
        }
    EXPECT_GT(left, 10) << "the head marker is drawn to the left of the head";
    EXPECT_EQ(right, 0);
}

TEST_F(BipedLookAimTest, AfterAimingTheShotPointsForwardLinePassesThroughTheTarget)
{
    harness = std::make_unique<RendererHarness>();
    ASSERT_TRUE(harness->Init());
    const float angle = 20.0f * kLookDegrees;
    const VECTOR3 shot = At("pin_shot");
    const VECTOR3 target(10.0f * std::sin(angle), shot.y, 10.0f * std::cos(angle));
    auto shotLine = [&] {
        QUAT rotation;
        const VECTOR3 from = At("pin_shot", &rotation);
        const VECTOR3 forward = rotation * VECTOR3(0.0f, 0.0f, 1.0f);
        return Segment{from, from + forward * 12.0f, kMarkerColour};
    };
    auto picture = [&](const Segment& line) {
        std::vector<Segment> lines = Skeleton();
        lines.push_back(line);
        lines.push_back({target - VECTOR3(0.15f, 0, 0), target + VECTOR3(0.15f, 0, 0), kTargetColour});
        lines.push_back({target - VECTOR3(0, 0, 0.15f), target + VECTOR3(0, 0, 0.15f), kTargetColour});
        return Draw(lines);
    };
    EXPECT_EQ(CountNear(picture(shotLine()), kMarkerColour, target, 4.0f), 0) << "at rest the shot line misses it";

    ASSERT_TRUE(mixer.AimTo(target));
    for (int update = 0; update < 5; ++update) mixer.AdvanceTime(0.1f);
    EXPECT_EQ(mixer.GetAimWeight(), 1.0f);
    const Segment line = shotLine();
    // The target's distance from the line.
    const VECTOR3 along = line.to - line.from;
    const float t = mtDot(target - line.from, along) / mtDot(along, along);
    const VECTOR3 nearest = line.from + along * t;
    EXPECT_LT(std::sqrt(mtDot(target - nearest, target - nearest)), 0.05f);
    EXPECT_GT(CountNear(picture(line), kMarkerColour, target, 3.0f), 0) << "the shot line crosses the marker";
}

}  // namespace
}  // namespace tvk::test
