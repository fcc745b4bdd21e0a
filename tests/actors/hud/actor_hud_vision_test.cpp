// Night vision (charge, refill, permanent, the bar's blink) and the hunter-sense overlay (fade on
// real time, drifting masks, brackets around the title's objects).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/ActorProperties_SPBase.h"
#include "actors/hud/HudPanelDoubles.h"
#include "actors/hud/HudPanelPage.h"
#include "platform/Clock.h"
#include "scene/Camera.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// Steps night vision and hunter sense by chosen amounts of time and checks charge, intensity,
// sounds and the page's areas. VisionRun joins a HUD fixture to a controller that supplies aim
// input and records sounds, a title that supplies the points to bracket, and a camera made current
// in the world. Night-vision tests advance the HUD directly, while hunter-sense tests go through
// HunterStep, which sets the world clock before it steps the HUD. The test of the actor's
// properties uses a plain fixture, because it needs a properties object that creates its own HUD.
struct VisionRun {
    explicit VisionRun(const std::string& page = HudPanelPage()) : f(page)
    {
        f.player->SetControllerActor(controller);
        f.actors.world.SetCurrentCamera(&camera);
    }
    // The destructor's body runs before the members are destroyed, so the world lets go of the
    // camera while it still exists.
    ~VisionRun() { f.actors.world.SetCurrentCamera(nullptr); }

    // Masks are numbered from 0, while the bracket pairs below start at 1.
    GuiArea* Mask(int k) const { return f.Area(("hs_mask_" + std::to_string(k)).c_str()); }
    // A pair counts only when both its "_add" and "_mul" areas exist and are visible, so a
    // half-shown pair lowers the result.
    int VisiblePairs(const char* prefix) const
    {
        int n = 0;
        for (int k = 1; k <= 40; ++k) {
            const std::string s = prefix + std::to_string(k);
            const GuiArea* add = f.Area((s + "_add").c_str());
            const GuiArea* mul = f.Area((s + "_mul").c_str());
            if (add && add->IsVisible() && mul && mul->IsVisible()) ++n;
        }
        return n;
    }
    // One step of `real` seconds of real time at the clock's scale.
    void HunterStep(float real, float scale = 1.0f)
    {
        // The clock has to be set before the HUD's step, because the HUD is passed scaled time
        // only. At scale 0.25 a real step of 0.125 s is passed as 0.03125 s, and dividing by the
        // scale gives the real time back.
        TimeObject& clock = f.actors.world.GetClock();
        clock.SetTimeScale(scale);
        clock.SetTimeDelta(real * scale);
        f.hud->HunterSense_AdvanceTime(real * scale);
    }

    HudFixture f;
    PanelTitle title;
    HudController* controller = new HudController();  // the player owns it
    Camera camera;  // at (0, 0, -5) looking along +z
};

TEST(ActorHudNightVision, TurnsOnFromThirtyPercentAndRunsOut)
{
    VisionRun run;
    ActorHud& hud = *run.f.hud;
    ASSERT_TRUE(hud.NightVision_TurnOn(true, true));
    // One second costs one unit of charge, so 30 - 22 leaves 8.
    hud.NightVision_AdvanceTime(22.0f);
    // The return value is the state after the call, so a successful switch-off gives false.
    EXPECT_FALSE(hud.NightVision_TurnOn(false, true));
    EXPECT_FLOAT_EQ(hud.NightVision_GetCharge(), 8.0f);
    EXPECT_FALSE(hud.NightVision_TurnOn(true, true)) << "8 is below 0.3 x 30";
    hud.NightVision_AdvanceTime(0.25f);  // refills 4 a second: 9
    // 8 + 0.25 x 4 = 9 is exactly 0.3 x 30, so the limit itself is enough to turn on.
    EXPECT_TRUE(hud.NightVision_TurnOn(true, true));
    EXPECT_TRUE(run.f.Area("night_vision_mask")->IsVisible());
    hud.NightVision_AdvanceTime(8.9f);
    EXPECT_TRUE(hud.NightVision_IsTurnedOn());
    // After 8.9 s only 0.1 is left; a step of 0.2 overruns it, and the charge must stop at 0 and
    // not go negative.
    hud.NightVision_AdvanceTime(0.2f);
    EXPECT_FALSE(hud.NightVision_IsTurnedOn());
    EXPECT_FLOAT_EQ(hud.NightVision_GetCharge(), 0.0f);
    EXPECT_FALSE(run.f.Area("night_vision_mask")->IsVisible());
    EXPECT_EQ(run.f.Area("night_vision_area")->GetColor(), 0x80ffffffu);
    // 0 is recorded for turning on and 1 for turning off. The refused attempt at charge 8 adds
    // nothing, and running out sounds like a switch-off by hand.
    EXPECT_EQ(run.controller->sounds, (std::vector<uint32_t>{0, 1, 0, 1}));
}

TEST(ActorHudNightVision, AnEmptyChargeRefillsInAQuarterOfTheCapacity)
{
    VisionRun run;
    ActorHud& hud = *run.f.hud;
    hud.NightVision_TurnOn(true, false);
    // A step that uses the charge up exactly also turns it off.
    hud.NightVision_AdvanceTime(30.0f);
    ASSERT_FALSE(hud.NightVision_IsTurnedOn());
    // Refilling 30 takes 30 / 4 = 7.5 s, so 7.4 s gives 7.4 x 4 = 29.6, just short of full, and
    // the bar must still show.
    hud.NightVision_AdvanceTime(7.4f);
    EXPECT_NEAR(hud.NightVision_GetCharge(), 29.6f, 1e-4f);
    EXPECT_TRUE(run.f.Bar("night_vision_progress")->IsVisible());
    // Another 0.1 s adds 0.4, which reaches 30; at full charge the bar and its area disappear.
    hud.NightVision_AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(hud.NightVision_GetCharge(), 30.0f);
    EXPECT_FALSE(run.f.Bar("night_vision_progress")->IsVisible());
    EXPECT_FALSE(run.f.Area("night_vision_area")->IsVisible());
}

TEST(ActorHudNightVision, TheBarReadsTenthsAndBlinksWhenLow)
{
    VisionRun run;
    ActorHud& hud = *run.f.hud;
    hud.NightVision_TurnOn(true, false);
    GuiProgress* bar = run.f.Bar("night_vision_progress");
    struct Case {
        float run_for;
        uint32_t tick;
        float value;
        uint32_t color;
    };
    // From 30: 16.4 left reads 0.5; 9 left reads 0.3 and blinks with bit 8 of the tick.
    const Case cases[] = {{13.6f, 0x100, 0.5f, 0x80ffffffu}, {7.4f, 0x0ff, 0.3f, 0x80ffffffu}, {0.0f, 0x100, 0.3f, 0x00ffffffu}};
    // The cases build on each other: 30 - 13.6 = 16.4, then 16.4 - 7.4 = 9. The last one runs for
    // no time, so only the tick differs from the one before. The first also has bit 8 set but must
    // not blink, because its charge is not low.
    for (const Case& c : cases) {
        // The tick is set before the step because the step picks the bar's colour from it.
        platform::SetManualTick(c.tick);
        hud.NightVision_AdvanceTime(c.run_for);
        EXPECT_NEAR(bar->GetValue(), c.value, 1e-5f) << c.run_for;
        EXPECT_EQ(bar->GetColor(), c.color) << c.run_for;
    }
    // The manual tick belongs to the platform clock and not to this run, so it is given back for
    // later tests.
    platform::ResetClock();
}

TEST(ActorHudNightVision, CapacityZeroIsPermanentAndMinusOneNone)
{
    VisionRun run;
    ActorHud& hud = *run.f.hud;
    hud.NightVision_Set(0.0f);
    EXPECT_TRUE(hud.NightVision_IsPermanent());
    // This asks for off, but a permanent night vision stays on and the call reports so.
    EXPECT_TRUE(hud.NightVision_TurnOn(false, true));
    EXPECT_TRUE(hud.NightVision_IsTurnedOn());
    EXPECT_FALSE(run.f.Area("night_vision_mask")->IsVisible()) << "no overlay";
    // Far longer than a charge of 30 would last, to show that time uses nothing up.
    hud.NightVision_AdvanceTime(100.0f);
    EXPECT_TRUE(hud.NightVision_IsPermanent());
    // Taken away while on: off, without the sound of switching off a permanent one.
    hud.NightVision_Set(-1.0f);
    EXPECT_FALSE(hud.NightVision_IsTurnedOn());
    EXPECT_FALSE(hud.NightVision_TurnOn(true, true));
    // Both TurnOn calls, on the permanent one and on the one taken away, must leave the sound list
    // empty too.
    EXPECT_TRUE(run.controller->sounds.empty());
}

TEST(ActorHudNightVision, ValuesThatAreNotNumbersAreRefused)
{
    VisionRun run;
    ActorHud& hud = *run.f.hud;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // A refused value must leave both capacity and charge as they were, hence the exact
        // comparison with 30. The turn-on after the loop shows that the HUD still works.
        hud.NightVision_Set(bad);
        EXPECT_EQ(hud.NightVision_GetCapacity(), 30.0f) << bad;
        EXPECT_EQ(hud.NightVision_GetCharge(), 30.0f) << bad;
    }
    EXPECT_TRUE(hud.NightVision_TurnOn(true, false));
}

TEST(ActorHudNightVision, ThePropertiesSwitchItAndTheCheckpointKeepsIt)
{
    HudFixture f(HudPanelPage(1));
    // The fixture's HUD is dropped so that the properties object below can create and own the one
    // under test.
    f.hud.reset();
    ActorProperties_SPBase properties(f.player);
    properties.CreateHud();
    ActorHud& hud = *properties.GetHud();
    properties.NightVisionSwitch(false, false);
    EXPECT_FALSE(hud.NightVision_IsTurnedOn()) << "an actor without night vision ignores the switch";
    properties.SetNightVision(20.0f);
    EXPECT_EQ(hud.NightVision_GetCapacity(), 20.0f);
    properties.NightVisionSwitch(false, false);  // toggles
    EXPECT_TRUE(hud.NightVision_IsTurnedOn());
    // With true first, the second argument is the wanted state. It is already on here, so a toggle
    // would have turned it off.
    properties.NightVisionSwitch(true, true);
    EXPECT_TRUE(hud.NightVision_IsTurnedOn());

    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return properties.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    // State and capacity are both changed after saving, so the checks after loading can pass only
    // if the load restores them.
    properties.NightVisionSwitch(true, false);
    properties.SetNightVision(5.0f);
    ASSERT_FALSE(hud.NightVision_IsTurnedOn());
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return properties.LoadState(stream); }));
    EXPECT_TRUE(hud.NightVision_IsTurnedOn());
    EXPECT_EQ(hud.NightVision_GetCapacity(), 20.0f);
}

TEST(ActorHudHunterSense, FadesOnRealTimeAlsoInSlowMotion)
{
    // Both scales must give the same intensities after the same real time.
    for (float scale : {1.0f, 0.25f}) {
        VisionRun run;
        run.f.properties->TurnOnHS();
        // Steps of 1/8 s: +4 on the first step from 0, a net +2 after.
        const float rising[] = {0.5f, 0.75f, 1.0f, 1.0f};
        // 0.125 x 4 = 0.5 on the first step, then 0.125 x 2 = 0.25 on each later one: 0.75, 1.0,
        // and the fourth step stays held at 1.0.
        for (float expected : rising) {
            run.HunterStep(0.125f, scale);
            EXPECT_NEAR(run.f.hud->HunterSense_GetIntensity(), expected, 1e-5f) << scale;
        }
        EXPECT_TRUE(run.Mask(0)->IsVisible());
        EXPECT_TRUE(run.f.Area("huntersense_scope")->IsVisible());
        run.f.properties->TurnOffHS();
        // Three steps down take 3 x 0.25 from 1.0 and leave 0.25; the fourth must land on exactly
        // 0, which is when masks and scope hide.
        for (int k = 0; k < 3; ++k) run.HunterStep(0.125f, scale);
        EXPECT_NEAR(run.f.hud->HunterSense_GetIntensity(), 0.25f, 1e-5f) << scale;
        run.HunterStep(0.125f, scale);
        EXPECT_EQ(run.f.hud->HunterSense_GetIntensity(), 0.0f) << scale << ": gone 0.5 s after full";
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(run.Mask(k)->IsVisible());
        EXPECT_FALSE(run.f.Area("huntersense_scope")->IsVisible());
    }
}

TEST(ActorHudHunterSense, MasksDriftAgainstTheAimAndWrapWithinAQuarter)
{
    VisionRun run;
    run.f.properties->TurnOnHS();
    run.controller->axis = VECTOR2(0.1f, 0.0f);
    run.controller->aim = VECTOR2(0.4f, -0.2f);
    // A mask 400 wide drifts 10 a step to the left and wraps within -100 .. 100.
    for (int k = 0; k < 11; ++k) run.HunterStep(0.1f);
    // Eleven steps of 10 to the left come to -110, which is past -100 and wraps by 200 to 90.
    EXPECT_NEAR(run.f.hud->HunterSense_GetMaskOffset(0).x, 90.0f, 1e-3f);
    EXPECT_NEAR(run.f.hud->HunterSense_GetMaskOffset(0).y, 0.0f, 1e-3f);
    // The scope sits at half the aim: (0.4, -0.2) gives (0.2, -0.1).
    const VECTOR2& scope = run.f.Area("huntersense_scope")->Placement().position;
    EXPECT_FLOAT_EQ(scope.x, 0.2f);
    EXPECT_FLOAT_EQ(scope.y, -0.1f);
    // An aim from far outside still leaves every offset within its quarter.
    run.controller->axis = VECTOR2(1e30f, -std::numeric_limits<float>::infinity());
    run.HunterStep(0.1f);
    for (int k = 0; k < 4; ++k) {
        const VECTOR2& offset = run.f.hud->HunterSense_GetMaskOffset(k);
        // A comparison with NaN is false, so these limits also fail if the infinite axis turned an
        // offset into NaN.
        EXPECT_LE(std::fabs(offset.x), 100.0f) << k;
        EXPECT_LE(std::fabs(offset.y), 50.0f) << k;
    }
}

TEST(ActorHudHunterSense, BracketsShrinkWithDistanceDownToThirty)
{
    VisionRun run;
    run.f.properties->TurnOnHS();
    struct Case {
        float z;
        float low, high;
    };
    // The camera stands at z = -5: 9 units gives about 200 x pulse (0.7 .. 1.1), 90 units the
    // least size, and a point at the camera itself the largest.
    const Case cases[] = {{4.0f, 140.0f, 220.0f}, {85.0f, 30.0f, 30.0f}, {-5.0f, 720.0f, 720.0f}};
    for (const Case& c : cases) {
        // Assigning the list replaces the point of the previous case, so exactly one pair is in
        // use each time.
        run.title.real_points = {VECTOR3(0.0f, 0.0f, c.z)};
        run.HunterStep(0.1f);
        ASSERT_EQ(run.VisiblePairs("bracket"), 1) << c.z;
        const GuiArea* add = run.f.Area("bracket1_add");
        EXPECT_GE(add->Placement().size.x, c.low) << c.z;
        EXPECT_LE(add->Placement().size.x, c.high) << c.z;
        EXPECT_EQ(add->Placement().size.x, add->Placement().size.y);
        // The point lies on the camera's line of sight, so its bracket belongs at the middle, x =
        // 0.
        EXPECT_NEAR(add->Placement().position.x, 0.0f, 1e-5f);
        EXPECT_EQ(add->GetColor(), 0xff00ff00u);
        EXPECT_EQ(run.f.Area("bracket1_mul")->GetColor(), 0xff008000u);
    }
}

TEST(ActorHudHunterSense, TheFirstFortyQualifyingObjectsGetBrackets)
{
    VisionRun run;
    run.f.properties->TurnOnHS();
    // One behind the camera and one far off to the side qualify for nothing.
    run.title.real_points = {VECTOR3(0.0f, 0.0f, -20.0f), VECTOR3(500.0f, 0.0f, 1.0f)};
    // These 41 points lie in front of the camera near its axis, one more than the forty pairs, so
    // the last goes without a bracket.
    for (int k = 0; k < 41; ++k) run.title.real_points.push_back(VECTOR3(0.1f * float(k % 5), 0.0f, 10.0f + float(k)));
    run.title.fake_points = {VECTOR3(0.0f, 1.0f, 10.0f), VECTOR3(0.0f, -1.0f, 12.0f)};
    run.HunterStep(0.1f);
    EXPECT_EQ(run.VisiblePairs("bracket"), 40);
    // Fake points draw on a set of pairs of their own, so they still show when the forty real ones
    // are used up.
    EXPECT_EQ(run.VisiblePairs("fbracket"), 2);
    EXPECT_EQ(run.f.Area("fbracket1_add")->GetColor(), 0xffff0000u);
    // Fewer objects leave the other pairs hidden; without hunter sense none shows.
    run.title.real_points.resize(3);
    run.HunterStep(0.1f);
    // The first three points are the two that never qualify and one good one, which leaves a
    // single pair.
    EXPECT_EQ(run.VisiblePairs("bracket"), 1);
    run.f.properties->TurnOffHS();
    // One step of 0.1 s is too short for the intensity to fade to 0, yet the brackets must be
    // gone, so they follow the switch and not the fade.
    run.HunterStep(0.1f);
    EXPECT_EQ(run.VisiblePairs("bracket"), 0);
    EXPECT_EQ(run.VisiblePairs("fbracket"), 0);
}

TEST(ActorHudHunterSense, APairMissingAMemberIsNotUsed)
{
    std::string page = HudPanelPage(3);
    const std::string first_mul = R"(<area name="bracket1_mul" color="ff008000"/>)";
    // If the page's text changes and this element is not found, erase throws on the npos position,
    // so the test cannot pass with the pair still whole.
    page.erase(page.find(first_mul), first_mul.size());
    VisionRun run(page);
    run.f.properties->TurnOnHS();
    run.title.real_points = {VECTOR3(0.0f, 0.0f, 10.0f)};
    run.HunterStep(0.1f);
    // 30 is the least size a bracket in use gets, so reaching it shows that the second pair was
    // placed.
    EXPECT_GE(run.f.Area("bracket2_add")->Placement().size.x, 30.0f) << "the point takes the second pair";
    EXPECT_FALSE(run.f.Area("bracket3_add")->IsVisible());
}

}  // namespace
}  // namespace tvk::test
