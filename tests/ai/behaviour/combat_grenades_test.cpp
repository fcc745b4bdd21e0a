// The grenades the manager follows: only a running manager takes them, a grenade is predicted only
// once half its fuse has burnt, leaves when its fuse has, and a grenade object deleted before that
// is dropped at once instead of being read; the manager's step ages them by the bots' step; the
// weapon's grenades reach the manager through the AI's weapon answers.
#include <gtest/gtest.h>

#include <memory>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIWeaponActions.h"
#include "objects/TransformObject.h"
#include "weapons/wsBullet.h"

namespace tvk::test {
namespace {

// A step of exact binary length.
constexpr float kGrenadeStep = 0.25f;

class GrenadeTest : public ::testing::Test {
protected:
    GrenadeTest()
    {
        w.AddPlayer(1, VECTOR3(0.0f));
        EXPECT_TRUE(LoadAIBlock(ai(), RunningBlock(ai(), false)));
    }
    std::unique_ptr<TransformObject> Grenade(const VECTOR3& at)
    {
        auto grenade = std::make_unique<TransformObject>();
        grenade->SetPosition(at);
        return grenade;
    }
    AI& ai() { return w.rig.ai; }

    BotWorld w;
};

TEST_F(GrenadeTest, OnlyARunningManagerTakesAGrenadeAndNeverANullOne)
{
    auto grenade = Grenade(VECTOR3(0.0f));
    ai().AddGrenade(nullptr, 4.0f);
    EXPECT_FALSE(ai().IsGrenade());
    AIManagerRig idle;
    idle.ai.AddGrenade(grenade.get(), 4.0f);
    EXPECT_FALSE(idle.ai.IsGrenade()) << "not running";
    ai().AddGrenade(grenade.get(), 4.0f);
    EXPECT_TRUE(ai().IsGrenade());
    ASSERT_EQ(ai().GetGrenades().GetCount(), 1);
    EXPECT_FLOAT_EQ(ai().GetGrenades().Get(0).elapsed, AIGrenadeList::kStartElapsed);
}

TEST_F(GrenadeTest, AFourSecondGrenadeIsPredictedFromTwoSecondsOnAndLeavesAtFour)
{
    auto grenade = Grenade(VECTOR3(0.0f));
    ai().AddGrenade(grenade.get(), 4.0f);
    VECTOR3 at(0.0f);
    VECTOR3 explosion(-1.0f);
    for (int step = 1; step <= 16; ++step) {
        // Half a metre along x each step: 2 m/s.
        at.x += 0.5f;
        grenade->SetPosition(at);
        ai().UpdateGrenades(kGrenadeStep);
        const float elapsed = AIGrenadeList::kStartElapsed + kGrenadeStep * float(step);
        if (elapsed >= 4.0f) {
            EXPECT_FALSE(ai().IsGrenade()) << step;
            continue;
        }
        ASSERT_TRUE(ai().IsGrenade()) << step;
        // Where it will be when the fuse burns out.
        const VECTOR3 predicted(at.x + 2.0f * (4.0f - elapsed), 0.0f, 0.0f);
        const bool found = ai().GetNearestGrenade(predicted, &explosion);
        EXPECT_EQ(found, elapsed >= 2.0f) << step;
        if (found) {
            EXPECT_NEAR(explosion.x, predicted.x, 1e-4f) << step;
            EXPECT_FALSE(ai().GetNearestGrenade(predicted + VECTOR3(0.0f, 0.0f, 8.0f), &explosion)) << step;
        }
    }
}

TEST_F(GrenadeTest, TheLastOfSeveralNearGrenadesAnswersAndAStillOneExplodesWhereItLies)
{
    auto first = Grenade(VECTOR3(1.0f, 0.0f, 0.0f));
    auto second = Grenade(VECTOR3(2.0f, 0.0f, 0.0f));
    ai().AddGrenade(first.get(), 1.0f);
    ai().AddGrenade(second.get(), 1.0f);
    ai().UpdateGrenades(0.5f);
    VECTOR3 explosion(0.0f);
    ASSERT_TRUE(ai().GetNearestGrenade(VECTOR3(0.0f), &explosion));
    EXPECT_FLOAT_EQ(explosion.x, 2.0f);
}

TEST_F(GrenadeTest, AGrenadeDeletedBeforeItsFuseIsDroppedAndNeverRead)
{
    auto gone = Grenade(VECTOR3(1.0f, 0.0f, 0.0f));
    auto kept = Grenade(VECTOR3(3.0f, 0.0f, 0.0f));
    ai().AddGrenade(gone.get(), 10.0f);
    ai().AddGrenade(kept.get(), 1.0f);
    gone.reset();
    VECTOR3 explosion(0.0f);
    ai().UpdateGrenades(0.5f);
    ASSERT_TRUE(ai().GetNearestGrenade(VECTOR3(0.0f), &explosion));
    EXPECT_FLOAT_EQ(explosion.x, 3.0f);
    EXPECT_EQ(ai().GetGrenades().GetCount(), 1) << "the deleted one left at the step";
    kept.reset();
    EXPECT_FALSE(ai().IsGrenade()) << "a deleted grenade counts no more, even before the next step";
    EXPECT_FALSE(ai().GetNearestGrenade(VECTOR3(0.0f), &explosion));
    ai().UpdateGrenades(kGrenadeStep);
    EXPECT_EQ(ai().GetGrenades().GetCount(), 0);
}

TEST_F(GrenadeTest, TheManagersStepAgesTheGrenadesByTheBotStep)
{
    auto grenade = Grenade(VECTOR3(0.0f));
    ai().AddGrenade(grenade.get(), 4.0f);
    ai().AdvanceTime(0.6f);
    ASSERT_EQ(ai().GetGrenades().GetCount(), 1);
    EXPECT_FLOAT_EQ(ai().GetGrenades().Get(0).elapsed, AIGrenadeList::kStartElapsed + AI::kMaxBotStep);
}

TEST_F(GrenadeTest, AGrenadeTheWeaponThrowsReachesTheManagerThroughTheAIsWeaponAnswers)
{
    AIWeaponActions actions;
    wsBullet grenade;
    actions.AddGrenade(&grenade, 3.0f);
    actions.AddGrenade(nullptr, 3.0f);
    ASSERT_EQ(ai().GetGrenades().GetCount(), 1);
    EXPECT_EQ(ai().GetGrenades().Get(0).grenade, &grenade);
    EXPECT_FLOAT_EQ(ai().GetGrenades().Get(0).fuse, 3.0f);
}

}  // namespace
}  // namespace tvk::test
