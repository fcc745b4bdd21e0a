// The script global "EffectManager" called off the main thread (a level's configuration script
// runs on the map-loading task): its FOV and blur orders wait for the GUI's next frame, since the
// main thread blends the order pools.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "foundation/MTL.h"
#include "particles/EffectManager.h"
#include "script/StaticRegistrations.h"
#include "support/GuiFixture.h"
#include "support/ScriptFixture.h"

namespace {

struct EffectTaskRegistrations {
    EffectTaskRegistrations() { tvk::RunStaticRegistrations(); }
};

class EffectScriptOnATask : public ::testing::Test {
protected:
    EffectScriptOnATask() { MTL::SetMainThread(); }
    ~EffectScriptOnATask() override
    {
        EffectManager::DeleteInstance();
        MTL::ResetMainThread();
    }

    EffectTaskRegistrations registrations;
    tvk::test::ScriptRuntime runtime;
    tvk::test::GuiFixture gui;
    // Published to the runtime as it is made.
    EffectManager& effects = *EffectManager::GetInstance();
};

TEST_F(EffectScriptOnATask, OrdersWaitForTheNextFrame)
{
    std::string answer;
    std::thread task([&] { answer = runtime.Eval("EffectManager:SetScriptFov(0.5, 0); EffectManager:SetScriptMotionBlur(0.4, 0.5)"); });
    task.join();
    EXPECT_EQ(answer, "");
    effects.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(effects.GetLastFov(), EffectManager::kDefaultFov) << "no order placed off the main thread";
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 0.0f);
    gui.gui->AdvanceTime(0.02f);
    effects.AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(effects.GetLastFov(), 0.5f);
    EXPECT_FLOAT_EQ(effects.GetMotionBlur(), 0.2f) << "half way in";
}

}  // namespace
