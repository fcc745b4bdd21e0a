// The AI's answers to the weapon modes: a defence stops the manager's steps and starts them again,
// and freezes and thaws the live, shown bots other than the attacker, named by their characters'
// ids; without a manager nothing stops and there is no bot.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIWeaponActions.h"

namespace tvk::test {
namespace {

TEST(AIWeaponActionsTest, ADefenceStopsTheManagersStepsUntilItEnds)
{
    BotWorld w;
    w.AddPlayer(1, VECTOR3(0.0f));
    ASSERT_TRUE(LoadAIBlock(w.rig.ai, RunningBlock(w.rig.ai, false)));
    AIWeaponActions actions;
    actions.StopAI();
    EXPECT_TRUE(w.rig.ai.IsStopped());
    w.rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(w.rig.ai.GetFrameNumber(), 0u) << "a stopped manager does not step";
    actions.StartAI();
    EXPECT_FALSE(w.rig.ai.IsStopped());
    w.rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(w.rig.ai.GetFrameNumber(), 1u);
}

TEST(AIWeaponActionsTest, TheLiveShownBotsButTheAttackerAreFrozenAndThawedByTheirCharactersIds)
{
    BotWorld w;
    AIBot& first = w.AddBot(10, VECTOR3(0.0f));
    AIBot& dead = w.AddBot(11, VECTOR3(1.0f, 0.0f, 0.0f));
    dead.GetActor()->SetDestroyed(true);
    AIBot& hidden = w.AddBot(12, VECTOR3(2.0f, 0.0f, 0.0f));
    hidden.GetActor()->SetHidden(true);
    w.AddBot(13, VECTOR3(3.0f, 0.0f, 0.0f));  // the attacker
    AIBot& last = w.AddBot(14, VECTOR3(4.0f, 0.0f, 0.0f));

    AIWeaponActions actions;
    std::vector<uint32_t> ids;
    actions.CollectFreezableBots(13, ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{10, 14}));

    EXPECT_TRUE(actions.FreezeBot(10, true));
    EXPECT_TRUE(first.IsFreezed());
    EXPECT_TRUE(first.GetActor()->IsHidden());
    EXPECT_FALSE(last.IsFreezed());
    EXPECT_FALSE(actions.FreezeBot(99, true)) << "no bot drives a character of that id";
    EXPECT_TRUE(actions.FreezeBot(10, false));
    EXPECT_FALSE(first.IsFreezed());
    EXPECT_FALSE(first.GetActor()->IsHidden());
    EXPECT_EQ(static_cast<BotCharacter*>(first.GetActor())->unfreezes, 1);
}

TEST(AIWeaponActionsTest, WithoutAManagerThereIsNothingToStopOrFreeze)
{
    ASSERT_EQ(AI::GetInstance(), nullptr);
    AIWeaponActions actions;
    actions.StopAI();
    actions.StartAI();
    std::vector<uint32_t> ids;
    actions.CollectFreezableBots(0, ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(actions.FreezeBot(10, true));
}

}  // namespace
}  // namespace tvk::test
