// The AI's answers to the weapon modes: a defence stops the manager's steps and starts them again,
// and freezes and thaws the live, shown bots other than the attacker, named by their characters'
// ids; without a manager nothing stops and there is no bot. The target lock steps between the
// manager's bots once the game core has linked the AI.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIWeaponActions.h"
#include "core/AILinks.h"
#include "weapons/WeaponLockLink.h"

namespace tvk::test {
namespace {

TEST(AIWeaponActionsTest, ADefenceStopsTheManagersStepsUntilItEnds)
{
    BotWorld w;
    w.AddPlayer(1, VECTOR3(0.0f));
    ASSERT_TRUE(LoadAIBlock(w.rig.ai, RunningBlock(w.rig.ai, false)));
    // No manager is handed over; the actions find the running one themselves, which the checks on
    // w.rig.ai confirm.
    AIWeaponActions actions;
    actions.StopAI();
    EXPECT_TRUE(w.rig.ai.IsStopped());
    w.rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(w.rig.ai.GetFrameNumber(), 0u) << "a stopped manager does not step";
    actions.StartAI();
    EXPECT_FALSE(w.rig.ai.IsStopped());
    // The counter reads 1 and not 2 after this, so the advance made while stopped is not caught up
    // later.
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
    // The ids come in the order the bots were added. 11 is left out as destroyed, 12 as hidden and
    // 13 as the attacker passed in.
    EXPECT_EQ(ids, (std::vector<uint32_t>{10, 14}));

    EXPECT_TRUE(actions.FreezeBot(10, true));
    EXPECT_TRUE(first.IsFreezed());
    // Freezing also hides the character, and hidden ones are left out of a collection, so a thaw
    // has to use ids gathered before the freeze.
    EXPECT_TRUE(first.GetActor()->IsHidden());
    EXPECT_FALSE(last.IsFreezed());
    EXPECT_FALSE(actions.FreezeBot(99, true)) << "no bot drives a character of that id";
    EXPECT_TRUE(actions.FreezeBot(10, false));
    EXPECT_FALSE(first.IsFreezed());
    EXPECT_FALSE(first.GetActor()->IsHidden());
    // The thaw reaches the character exactly once; neither the freeze nor the failed call for 99
    // counts as one.
    EXPECT_EQ(static_cast<BotCharacter*>(first.GetActor())->unfreezes, 1);
}

TEST(AIWeaponActionsTest, TheLockIsOfferedTheManagersBotsOnceTheGameCoreLinksTheAI)
{
    BotWorld w;
    w.AddBot(10, VECTOR3(1.0f, 0.0f, 8.0f));
    AIBot& dead = w.AddBot(11, VECTOR3(2.0f, 0.0f, 8.0f));
    dead.GetActor()->SetDestroyed(true);
    AIBot& hidden = w.AddBot(12, VECTOR3(3.0f, 0.0f, 8.0f));
    hidden.GetActor()->SetHidden(true);
    // Its index is the bot count before the Add, here 3, so it matches the bot's place in the
    // list.
    auto* without_character = new AIBot(&w.rig.ai, w.rig.ai.GetBotCount());
    w.rig.ai.GetBots()->Add(without_character);

    std::vector<WeaponLockLink::Bot> bots;
    WeaponLockLink::Get().GetBots(bots);
    EXPECT_TRUE(bots.empty()) << "no AI linked, no bot";

    InstallAILinks();
    WeaponLockLink::Get().GetBots(bots);
    // Removed before the first assertion on the result, because a failing ASSERT_EQ leaves the
    // test at once and would keep the links installed for later tests.
    RemoveAILinks();
    ASSERT_EQ(bots.size(), 3u) << "a bot without a character is no target";
    const uint32_t ids[] = {10, 11, 12};
    // Bot i was placed at x = i + 1, so id 11 is expected at 2.0. Unlike the freeze, the lock is
    // given dead and hidden bots too, marked by flags.
    for (size_t i = 0; i < bots.size(); ++i) {
        EXPECT_EQ(bots[i].actor, ids[i]);
        EXPECT_FLOAT_EQ(bots[i].position.x, float(i + 1));
        EXPECT_FLOAT_EQ(bots[i].position.z, 8.0f);
        EXPECT_EQ(bots[i].dead, i == 1);
        EXPECT_EQ(bots[i].hidden, i == 2);
    }
    // The vector still holds three entries from the call before, so GetBots has to clear it even
    // when it has no bot to give.
    WeaponLockLink::Get().GetBots(bots);
    EXPECT_TRUE(bots.empty()) << "the links removed take the bots with them";
}

TEST(AIWeaponActionsTest, WithoutAManagerThereIsNothingToStopOrFreeze)
{
    // Asserted first, since a manager left over from another test would be stopped and started by
    // the calls below and make the test meaningless.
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
