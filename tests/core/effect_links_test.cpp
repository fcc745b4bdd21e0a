// The game core's links to the effect manager: the GUI's one-frame field of view.
#include <gtest/gtest.h>

#include "core/EffectLinks.h"
#include "gui/GuiFovSeam.h"
#include "particles/EffectManager.h"

namespace {

using tvk::GuiFovSeam;

TEST(EffectLinks, TheGuisFieldOfViewBecomesAOneFrameOrderWhileTheLinksAreInstalled)
{
    EffectManager& effects = *EffectManager::GetInstance();
    effects.Reset();
    tvk::InstallEffectLinks();
    ASSERT_NE(GuiFovSeam::Installed(), nullptr);
    GuiFovSeam::Get().AddFOVOneFrame(0, 0.7f);
    effects.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(effects.GetLastFov(), 0.7f);
    effects.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(effects.GetLastFov(), EffectManager::kDefaultFov) << "for one frame only";

    tvk::RemoveEffectLinks();
    EXPECT_EQ(GuiFovSeam::Installed(), nullptr);
    GuiFovSeam::Get().AddFOVOneFrame(0, 0.7f);
    effects.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(effects.GetLastFov(), EffectManager::kDefaultFov) << "no links, no request";

    // Links installed with no manager made ask nothing of it.
    EffectManager::DeleteInstance();
    tvk::InstallEffectLinks();
    GuiFovSeam::Get().AddFOVOneFrame(0, 0.7f);
    EXPECT_EQ(EffectManager::GetExisting(), nullptr);
    tvk::RemoveEffectLinks();
}

}  // namespace
