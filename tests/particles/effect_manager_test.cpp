// The effect manager: priorities, one-frame orders, the blend modes, script FOV and blur, the
// time-scale interpolation and the script class's argument rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "particles/EffectFovSeam.h"
#include "particles/EffectManager.h"
#include "script/StaticRegistrations.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "world/World.h"

namespace {

// Drives the one EffectManager instance frame by frame and compares what it reports with values
// worked out by hand. The constructor fetches and resets the instance and the destructor deletes
// it, so orders do not carry over from one test to the next. A test places orders, then calls
// Frame, which advances time before it reads the field of view; blur is read separately after such
// a step. The time-scale tests also make a World, because the manager acts on that world's clock,
// and the last test reaches the manager through script code.
class EffectManagerTest : public ::testing::Test {
protected:
    EffectManagerTest() : effects(*EffectManager::GetInstance()) { effects.Reset(); }
    ~EffectManagerTest() override { EffectManager::DeleteInstance(); }

    // One frame: the manager's step, then the last FOV.
    float Frame(float step = 0.1f)
    {
        effects.AdvanceTime(step);
        return effects.GetLastFov();
    }

    EffectManager& effects;
};

}  // namespace

TEST_F(EffectManagerTest, TheHighestPriorityAloneCountsAndTheLowerTakesOverAfterIt)
{
    // Both orders start together. The priority-2 order lasts 0.25 s and frames take 0.1 s, so it
    // stands at 0.1, 0.2 and 0.3: the third frame passes its end and still reads 0.5, and the
    // fourth is the first to show the 1.0 of priority 1.
    effects.AddFOV(1, 0.0f, 10.0f, 1.0f, 1.0f);
    effects.AddFOV(2, 0.0f, 0.25f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(Frame(), 0.5f);
    EXPECT_FLOAT_EQ(Frame(), 0.5f);
    EXPECT_FLOAT_EQ(Frame(), 0.5f) << "the frame it ends it still counts";
    EXPECT_FLOAT_EQ(Frame(), 1.0f) << "the priority-1 order waited and takes over";
}

TEST_F(EffectManagerTest, AOneFrameOrderLastsOneFrame)
{
    effects.AddFOVOneFrame(0, 0.3f);
    EXPECT_FLOAT_EQ(Frame(), 0.3f);
    EXPECT_FLOAT_EQ(Frame(), EffectManager::kDefaultFov);
    // Below a higher order it is dropped without counting.
    effects.AddFOV(3, 0.0f, 1.0f, 0.8f, 0.8f);
    // The priority-3 order was placed first in an emptied pool, so this one is looked for in slot
    // 1. Placing another FOV order before it would shift the index checked below.
    effects.AddFOVOneFrame(1, 0.3f);
    EXPECT_FLOAT_EQ(Frame(), 0.8f);
    EXPECT_EQ(effects.FovOrders().orders[1].active, false);
}

TEST_F(EffectManagerTest, BlendModesSumClampAndAverage)
{
    // The blurs sum to 1.5 before the clamp. Each order here lasts 1 s, longer than all the frames
    // of this test together, so none runs out between the checks.
    for (int i = 0; i < 3; ++i) effects.AddMotionBlur(0, 0.0f, 1.0f, 0.5f, 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 1.0f) << "three blurs of 0.5 are clamped to 1";
    effects.AddFOVAdditive(0, 0.0f, 1.0f, 0.1f, 0.1f);
    effects.AddFOVAdditive(0, 0.0f, 1.0f, 0.2f, 0.2f);
    effects.AddFOV(0, 0.0f, 1.0f, 0.6f, 0.6f);
    effects.AddFOV(0, 0.0f, 1.0f, 1.0f, 1.0f);
    // The two plain orders average to (0.6 + 1.0) / 2 = 0.8 and the offsets sum to 0.1 + 0.2 =
    // 0.3, giving 1.1. The offset of -5 added next would bring that to -3.9, which is why the
    // floor shows.
    EXPECT_NEAR(Frame(), 0.8f + 0.3f, 1e-6f) << "FOVs average, offsets add";
    effects.AddFOVAdditiveOneFrame(0, -5.0f);
    EXPECT_FLOAT_EQ(Frame(), EffectManager::kMinFov) << "never below the floor";
}

// Whoever aims by the view hears of each frame's field of view once it is set, and reads it.
TEST_F(EffectManagerTest, EachFramesFieldOfViewIsAnnouncedOnceItIsSet)
{
    // It reads the manager from inside the callback, so a notice sent before the new value was
    // stored would record the previous frame's value and fail the checks.
    struct Listener : tvk::EffectFovSeam {
        explicit Listener(EffectManager& manager) : effects(manager) {}
        void OnFovApplied() override { seen.push_back(effects.GetLastFov()); }
        EffectManager& effects;
        std::vector<float> seen;
    } listener(effects);
    tvk::EffectFovSeam::Install(&listener);
    effects.AddFOVOneFrame(0, 0.4f);
    Frame();
    Frame();
    // The listener is a local object, so it has to be taken out before it goes out of scope. The
    // frame that follows must add nothing, which is why two values are expected from three frames.
    tvk::EffectFovSeam::Install(nullptr);
    Frame();
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_FLOAT_EQ(listener.seen[0], 0.4f);
    EXPECT_FLOAT_EQ(listener.seen[1], EffectManager::kDefaultFov);
}

TEST_F(EffectManagerTest, EqualTimesJumpToTheEndAndAFullPoolRefuses)
{
    // Start and end time are both 0, so there is no length to divide by. Even with a step of 0 the
    // order must give its end value 0.9, not its start value 0.2.
    effects.AddFOV(0, 0.0f, 0.0f, 0.2f, 0.9f);
    EXPECT_FLOAT_EQ(Frame(0.0f), 0.9f);
    // Ten blurs fit, each returning an index of 0 or more; the eleventh gets -1 and no existing
    // order is pushed out.
    for (int i = 0; i < 10; ++i) EXPECT_GE(effects.AddMotionBlur(0, 0.0f, 1.0f, 0.1f, 0.1f), 0);
    EXPECT_EQ(effects.AddMotionBlur(0, 0.0f, 1.0f, 0.1f, 0.1f), -1);
}

TEST_F(EffectManagerTest, OrdersWhoseTimesOrValuesAreNotNumbersAreRefused)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Each call puts the bad number in another place: the first time, the second time, then the
    // start value.
    EXPECT_EQ(effects.AddMotionBlur(0, nan, 1.0f, 0.1f, 0.1f), -1);
    EXPECT_EQ(effects.AddFOV(0, 0.0f, inf, 0.5f, 0.5f), -1);
    EXPECT_EQ(effects.AddFOVAdditive(0, 0.0f, 1.0f, nan, 0.1f), -1);
    // A script fading in over no number must not pin the view nor fill the pool.
    for (int i = 0; i < 20; ++i) effects.SetScriptFov(0.5f, nan);
    for (int i = 0; i < 20; ++i) effects.SetScriptMotionBlur(0.5f, nan);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FLOAT_EQ(Frame(), EffectManager::kDefaultFov);
    // NaN compares unequal to everything, so a blur spoilt by one would fail here as surely as a
    // wrong number.
    EXPECT_EQ(effects.GetMotionBlur(), 0.0f);
    EXPECT_GE(effects.AddFOV(0, 0.0f, 1.0f, 0.2f, 0.2f), 0) << "the pool still has room";
}

TEST_F(EffectManagerTest, ScriptFovFadesInHoldsAndFadesBack)
{
    effects.SetScriptFov(0.5f, 1.0f);
    // The fade runs from the default to 0.5 over 1 s, so 0.5 s in it is at the midpoint. The next
    // frame brings the time to 1.1 s, past the end, and the value must stay at 0.5 without
    // overshooting.
    EXPECT_NEAR(Frame(0.5f), (EffectManager::kDefaultFov + 0.5f) / 2, 1e-5f);
    EXPECT_NEAR(Frame(0.6f), 0.5f, 1e-5f);
    EXPECT_NEAR(Frame(5.0f), 0.5f, 1e-5f) << "held";
    effects.ClearScriptFov(1.0f);
    EXPECT_NEAR(Frame(0.5f), (EffectManager::kDefaultFov + 0.5f) / 2, 1e-5f);
    // This brings the fade back to 1.1 s of its 1 s. The value is read one frame later, as an
    // order still counts in the frame it ends.
    Frame(0.6f);
    EXPECT_NEAR(Frame(), EffectManager::kDefaultFov, 1e-5f);
    effects.ClearScriptFov(1.0f);  // none left: nothing happens
    EXPECT_NEAR(Frame(), EffectManager::kDefaultFov, 1e-5f);

    effects.SetScriptMotionBlur(0.4f, 0.5f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 0.2f) << "half way in";
    // The first long frame finishes the fade in; the second shows that the blur stays after the
    // fade's own time is over.
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 0.4f) << "held";
    effects.SetScriptMotionBlur(0.0f, 0.5f);
    // Halfway through the 0.5 s fade from 0.4 down to 0, the blur is 0.2, so it leaves from the
    // value it held.
    Frame(0.25f);
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 0.2f) << "half way out";
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 0.0f) << "an intensity of 0 ends the script blur";
}

TEST_F(EffectManagerTest, BlurParametersKeepTheFramesFirstHighestRequest)
{
    effects.SetBlurParams(0, 9, 9, 9, 9);
    EXPECT_EQ(effects.GetBlurPriority(), 0u) << "priority 0 never counts";
    effects.SetBlurParams(2, 1, 2, 3, 4);
    // An equal priority does not replace the earlier request and a lower one does not either, so
    // the first parameter stays 1.
    effects.SetBlurParams(2, 5, 6, 7, 8);
    effects.SetBlurParams(1, 9, 9, 9, 9);
    EXPECT_EQ(effects.GetBlurParams()[0], 1.0f);
    Frame();
    effects.SetBlurParams(1, 5, 6, 7, 8);
    EXPECT_EQ(effects.GetBlurParams()[0], 5.0f) << "a new frame starts from priority 0";
}

TEST_F(EffectManagerTest, TheTimeScaleReachesItsTargetAfterItsRealTime)
{
    // Declared before the World so that it is destroyed after it.
    tvk::test::ObjectStatics objects;
    World world(true);
    world.SetTimeScale(1.0f);
    effects.TimeSetTimeScale(0.2f, 0);
    EXPECT_FLOAT_EQ(world.GetClock().GetTimeScale(), 0.2f) << "no length: at once";

    world.SetTimeScale(1.0f);
    effects.TimeSetTimeScale(0.2f, 1.0f);
    // The world's clock runs 0.1 s of real time a frame, scaled by the scale it has.
    float real = 0.0f;
    int frames = 0;
    while (effects.IsInterpolatingTimeScale() && frames < 100) {
        world.GetClock().SetTimeDelta(0.1f * world.GetClock().GetTimeScale());
        // Dividing the scaled step by the scale gives back 0.1 s of real time. It must be done
        // before AdvanceTime, which changes the scale.
        real += world.GetClock().GetTimeDelta() / world.GetClock().GetTimeScale();
        effects.AdvanceTime(world.GetClock().GetTimeDelta());
        ++frames;
    }
    // The manager receives scaled steps: at a scale of 0.2 a frame hands it only 0.02 s. Counting
    // those as they come would stretch the second well beyond the tolerance, which allows about
    // one frame.
    EXPECT_NEAR(real, 1.0f, 0.11f) << "one second of real time, though the game ran slowed";
    EXPECT_FLOAT_EQ(world.GetClock().GetTimeScale(), 0.2f);
}

TEST_F(EffectManagerTest, AnInterpolationFromAStoppedClockStillRunsOut)
{
    tvk::test::ObjectStatics objects;
    World world(true);
    world.GetClock().SetTimeSpeed(0.0f);
    // A length of 0 puts the scale at 0 at once, so the interpolation that follows starts from a
    // standstill and its first step is 0.1 * 0 = 0. The frame limit in the loop turns an
    // interpolation that never moves into a failed check instead of a hang.
    effects.TimeSetTimeScale(0.0f, 0);
    effects.TimeSetTimeScale(1.0f, 1.0f);
    // A stopped real-time clock's step is 0 whatever real time passed.
    int frames = 0;
    while (effects.IsInterpolatingTimeScale() && frames < 1000) {
        world.GetClock().SetTimeDelta(0.1f * world.GetClock().GetTimeScale());
        effects.AdvanceTime(world.GetClock().GetTimeDelta());
        ++frames;
    }
    EXPECT_FALSE(effects.IsInterpolatingTimeScale()) << "time stayed frozen";
    EXPECT_FLOAT_EQ(world.GetClock().GetTimeScale(), 1.0f);
}

TEST_F(EffectManagerTest, ATimeScaleOrLengthThatIsNotANumberChangesNothing)
{
    tvk::test::ObjectStatics objects;
    World world(true);
    world.SetTimeScale(0.5f);
    const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        // The bad value is tried as a target applied at once, as a target to interpolate to, and
        // as the length for a good target of 2. The scale starts at 0.5, so reaching 2 would show.
        effects.TimeSetTimeScale(value, 0);
        effects.TimeSetTimeScale(value, 1.0f);
        effects.TimeSetTimeScale(2.0f, value);
        for (int i = 0; i < 5; ++i) effects.AdvanceTime(0.1f);
        EXPECT_FALSE(effects.IsInterpolatingTimeScale()) << value;
        EXPECT_FLOAT_EQ(world.GetClock().GetTimeScale(), 0.5f) << value;
    }
}

TEST_F(EffectManagerTest, ScriptMethodsCheckTheirArguments)
{
    tvk::RunStaticRegistrations();
    tvk::test::ScriptRuntime runtime;
    // The fixture made its instance before this runtime existed, so it is replaced by one made
    // while the runtime is there. From here on the test uses the manager through script calls
    // only, since the fixture's reference belongs to the deleted instance.
    EffectManager::DeleteInstance();
    EffectManager::GetInstance();  // published to the runtime as it is made
    const struct {
        const char* code;
        const char* answer;
    } cases[] = {
        {"EffectManager:TimeSetTimeScale(1)",
         "error: EffectManager: Wrong parameters, expected 2 parameters (float time_scale, float interpolation_length)!"},
        {"EffectManager:SetScriptFov(1)", "error: EffectManager:SetScriptFov: Wrong param! Expected number fov, number fade_in!"},
        {"EffectManager:ClearScriptFov('x')", "error: EffectManager:ClearScriptFov: Wrong param! Expected number fade_out!"},
        {"EffectManager:SetScriptMotionBlur(1, {})",
         "error: EffectManager:SetScriptMotionBlur: Wrong param! Expected number intensity, number fade_in!"},
        {"EffectManager:SetScriptFov(0.5, 0) return 'ok'", "ok"},
    };
    // Eval gives back either the error text or what the code returns, so one comparison serves
    // both the refused calls and the accepted one.
    for (const auto& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.answer) << c.code;
}
