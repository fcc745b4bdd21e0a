// The view a weapon drives: the field-of-view ease and the scene's depth of field, as curves on
// their own and through a local player's weapon frame.
#include <gtest/gtest.h>

#include <cmath>

#include "TestModes.h"
#include "WeaponFixture.h"
#include "support/HitFixtures.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/WeaponDofBlend.h"
#include "weapons/WeaponFovBlend.h"

namespace tvk::test {
namespace {

constexpr float kViewStep = 0.03f;

WeaponDofBlend DofFrom(float s, float e, float S, float E)
{
    WeaponDofBlend dof;
    dof.start = s;
    dof.end = e;
    dof.target_start = S;
    dof.target_end = E;
    return dof;
}

bool IsFiniteDof(const WeaponDofBlend& dof) { return std::isfinite(dof.start) && std::isfinite(dof.end); }

TEST(WeaponFov, EasesSmoothlyFromStartToTarget)
{
    WeaponFovBlend blend;
    blend.Set(1.0f);
    ASSERT_TRUE(blend.Change(1.0f, 0.5f, 0.3f));
    float fov = 1.0f;
    fov = blend.Step(fov, 0.15f);
    EXPECT_NEAR(fov, 0.75f, 1e-5f);  // half the time: half the way
    fov = blend.Step(fov, 0.075f);
    EXPECT_NEAR(fov, 1.0f - 0.5f * 0.84375f, 1e-5f);  // t = 0.25: 1 - (3 - 0.5) / 16
    fov = blend.Step(fov, 1.0f);
    EXPECT_FLOAT_EQ(fov, 0.5f);
    EXPECT_FALSE(blend.IsRunning());
    EXPECT_FLOAT_EQ(blend.Step(0.7f, kViewStep), 0.7f);  // no blend: the value stands
}

TEST(WeaponFov, TheSameTargetDoesNotRestartAndAShortDurationJumps)
{
    WeaponFovBlend blend;
    blend.Set(1.0f);
    ASSERT_TRUE(blend.Change(1.0f, 0.5f, 0.3f));
    const float midway = blend.Step(1.0f, 0.1f);
    EXPECT_FALSE(blend.Change(midway, 0.5005f, 0.3f));
    EXPECT_NEAR(blend.time_left, 0.2f, 1e-6f);
    ASSERT_TRUE(blend.Change(midway, 1.2f, 0.01f));
    EXPECT_FLOAT_EQ(blend.Step(midway, 0.0f), 1.2f);  // even a paused frame arrives
    EXPECT_FALSE(blend.IsRunning());
    // A duration of 0 arrives on the next step too, rather than leaving a target that is never
    // reached and that a later change to it would not restart.
    ASSERT_TRUE(blend.Change(1.2f, 0.4f, 0.0f));
    EXPECT_FLOAT_EQ(blend.Step(1.2f, kViewStep), 0.4f);
}

TEST(WeaponDof, SwitchingOffPushesTheEndOutThenTheStartThenTurnsOff)
{
    WeaponDofBlend dof = DofFrom(30.0f, 200.0f, -1.0f, -1.0f);
    enum Phase { End, Start, Off } phase = End;
    int frames = 0;
    for (; frames < 10000 && !dof.IsOff(); ++frames) {
        const float s = dof.start;
        const float e = dof.end;
        dof.Step(kViewStep);
        ASSERT_TRUE(IsFiniteDof(dof));
        if (dof.IsOff()) {
            EXPECT_EQ(phase, Start);
            EXPECT_FLOAT_EQ(s, WeaponDofBlend::kOffStart);
            phase = Off;
        } else if (dof.end > e) {
            EXPECT_EQ(phase, End);
            EXPECT_FLOAT_EQ(dof.start, 30.0f);
        } else {
            ASSERT_FLOAT_EQ(e, WeaponDofBlend::kOffEnd);
            EXPECT_GT(dof.start, s);
            phase = Start;
        }
    }
    EXPECT_EQ(phase, Off);
    EXPECT_FLOAT_EQ(dof.start, -1.0f);
    EXPECT_FLOAT_EQ(dof.end, -1.0f);
    float s = 1.0f, e = 1.0f, i = 1.0f;
    dof.Output(s, e, i);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(e, 0.0f);
    EXPECT_EQ(i, 0.0f);
}

// Each frame moves one frame's worth: the switch-off takes frames, and a paused world (a step of
// 0) holds the values instead of never leaving the frame.
TEST(WeaponDof, OneStepPerFrameAndAPausedFrameHolds)
{
    WeaponDofBlend dof = DofFrom(30.0f, 200.0f, -1.0f, -1.0f);
    dof.Step(kViewStep);
    EXPECT_GT(dof.end, 200.0f);
    EXPECT_FLOAT_EQ(dof.start, 30.0f);
    EXPECT_FALSE(dof.IsOff());
    const float end = dof.end;
    for (int i = 0; i < 100; ++i) dof.Step(0.0f);
    EXPECT_FLOAT_EQ(dof.end, end);
    EXPECT_FLOAT_EQ(dof.start, 30.0f);
    EXPECT_FALSE(dof.IsOff());
}

TEST(WeaponDof, BlendsReachTheirTargets)
{
    struct Case {
        float s, e, S, E;
    };
    const Case cases[] = {
        {-1.0f, -1.0f, 30.0f, 200.0f},  // switching on: (400, 500) first, then down
        {400.0f, 500.0f, 30.0f, 200.0f},
        {30.0f, 200.0f, 1.0f, 40.0f},   // the reload's blur
        {1.0f, 40.0f, 30.0f, 200.0f},   // and back
        {30.0f, 100.0f, 30.0f, 60.0f},  // the start there, the end comes in
        {10.0f, 60.0f, 30.0f, 60.0f},   // the end there, the start goes out
        {10.0f, 60.0f, 30.0f, 50.0f},   // neither: the start first
    };
    for (const Case& c : cases) {
        WeaponDofBlend dof = DofFrom(c.s, c.e, c.S, c.E);
        for (int frame = 0; frame < 20000; ++frame) {
            dof.Step(kViewStep);
            ASSERT_TRUE(IsFiniteDof(dof)) << c.s << " " << c.e;
        }
        EXPECT_NEAR(dof.start, c.S, 0.1f) << c.s << " " << c.e << " -> " << c.S << " " << c.E;
        EXPECT_NEAR(dof.end, c.E, 0.1f) << c.s << " " << c.e << " -> " << c.S << " " << c.E;
    }
    WeaponDofBlend on = DofFrom(-1.0f, -1.0f, 30.0f, 200.0f);
    on.Step(kViewStep);
    EXPECT_FLOAT_EQ(on.start, WeaponDofBlend::kOffStart);
    EXPECT_FLOAT_EQ(on.end, WeaponDofBlend::kOffEnd);
}

// A current value at 0 or below never goes through the powers: it jumps as a switch-on does, so
// neither a stuck 0 nor a non-number reaches the renderer.
TEST(WeaponDof, ACurrentValueAtOrBelowZeroJumpsAsASwitchOn)
{
    const WeaponDofBlend cases[] = {DofFrom(0.0f, 200.0f, 30.0f, 200.0f), DofFrom(30.0f, -5.0f, 30.0f, 200.0f),
                                    DofFrom(30.0f, 0.0f, 30.0f, 200.0f)};
    for (WeaponDofBlend dof : cases) {
        dof.Step(kViewStep);
        ASSERT_TRUE(IsFiniteDof(dof));
        EXPECT_FLOAT_EQ(dof.start, WeaponDofBlend::kOffStart);
        EXPECT_FLOAT_EQ(dof.end, WeaponDofBlend::kOffEnd);
    }
    WeaponDofBlend off = DofFrom(30.0f, -5.0f, -1.0f, -1.0f);
    off.Step(kViewStep);
    ASSERT_TRUE(IsFiniteDof(off));
    EXPECT_TRUE(off.IsOff());
}

TEST(WeaponDof, IntensityMovesAtItsSpeedWithoutPassingTheTarget)
{
    WeaponDofBlend dof = DofFrom(30.0f, 200.0f, 30.0f, 200.0f);
    dof.intensity = 1.0f;
    dof.target_intensity = 0.2f;
    dof.intensity_speed = 2.0f;
    dof.Step(0.1f);
    EXPECT_NEAR(dof.intensity, 0.8f, 1e-6f);
    dof.Step(1.0f);
    EXPECT_FLOAT_EQ(dof.intensity, 0.2f);
}

TEST(WeaponView, ALevelWithoutDepthOfFieldKeepsTheDefaults)
{
    WeaponFixture f;
    auto w = f.Make("");
    wsWeapon::s_scene_dof_start = 5.0f;
    w->StoreSceneDOF();  // no renderer: the level's values read as (0, 0, 0)
    EXPECT_FLOAT_EQ(wsWeapon::s_scene_dof_start, 30.0f);
    EXPECT_FLOAT_EQ(wsWeapon::s_scene_dof_end, 200.0f);
    EXPECT_FLOAT_EQ(wsWeapon::s_scene_dof_intensity, 1.0f);
    EXPECT_FLOAT_EQ(w->GetDofBlend().start, 30.0f);
    EXPECT_FLOAT_EQ(w->GetDofBlend().target_end, 200.0f);
}

TEST(WeaponView, ALocalPlayersFrameBlendsTheViewAndTheDepthOfField)
{
    WeaponFixture f;
    auto w = f.Make("");
    w->ChangeFOV(0.35f, 0.3f);
    w->SetDOFTarget(1.0f, 40.0f, 1.0f);
    for (int frame = 0; frame < 10; ++frame) WeaponFixture::Frame(*w, false, kViewStep);
    EXPECT_NEAR(w->GetFov(), 0.35f, 1e-5f);
    EXPECT_LT(w->GetDofBlend().start, 30.0f);
    // An AI's weapon drives no view.
    auto ai = f.Make("", INPUT_AI);
    ai->ChangeFOV(0.35f, 0.3f);
    for (int frame = 0; frame < 10; ++frame) WeaponFixture::Frame(*ai, false, kViewStep);
    EXPECT_FLOAT_EQ(ai->GetFov(), wsWeapon::kDefaultViewFov);
}

// The world player's inventory holds one weapon as its active item.
class OneWeaponInventory : public WeaponPlayerHost {
public:
    explicit OneWeaponInventory(wsItem* item) : m_item(item) { Install(this); }
    ~OneWeaponInventory() override { Install(nullptr); }
    OneWeaponInventory(const OneWeaponInventory&) = delete;
    OneWeaponInventory& operator=(const OneWeaponInventory&) = delete;
    bool HasInventory(ControllableObject*) override { return m_item != nullptr; }
    wsItem* GetActiveItem(ControllableObject*) override { return m_item; }

private:
    wsItem* m_item;
};

struct HudMode : RecordingMode {
    HudMode(uint32_t type, bool drawsInactive) : RecordingMode(type, "hud"), draws_inactive(drawsInactive) {}
    void RenderHUD() override { ++huds; }
    bool IsRenderInactive() override { return draws_inactive; }
    bool draws_inactive;
    int huds = 0;
};

TEST(WeaponView, TheHudPassDrawsTheActiveModeAndAnAimThatDrawsWhileInactive)
{
    WeaponFixture f;
    RecordingActors actors;
    auto w = f.Make("");
    auto* aim = static_cast<HudMode*>(w->AddMode(std::make_unique<HudMode>(WS_WM_AIM, true)));
    auto* reload = static_cast<HudMode*>(w->AddMode(std::make_unique<HudMode>(WS_WM_RELOAD, false)));
    wsWeapon::Render();  // no world player
    actors.local_player = &f.owner;
    {
        OneWeaponInventory inventory(w.get());
        wsWeapon::Render();  // no active mode: only the aim that draws while inactive
        EXPECT_EQ(aim->huds, 1);
        w->PushWeaponMode(reload);
        w->ProcessModeChange();
        wsWeapon::Render();
        EXPECT_EQ(reload->huds, 1);
        EXPECT_EQ(aim->huds, 2);
        actors.bullet_camera = true;
        wsWeapon::Render();
        actors.bullet_camera = false;
        w->GetModeStack().Clear();
        w->PushWeaponMode(aim);
        w->ProcessModeChange();
        wsWeapon::Render();  // active: drawn once
        EXPECT_EQ(aim->huds, 3);
        EXPECT_EQ(reload->huds, 1);
    }
    wsWeapon::Render();  // no inventory
    EXPECT_EQ(aim->huds, 3);
}

}  // namespace
}  // namespace tvk::test
