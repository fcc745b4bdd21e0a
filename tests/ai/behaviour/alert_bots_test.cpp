// Alerts spread between bots (scheduled deliveries and their arrival) and the level's global
// alert state over the manager's bots; an animal's rise through a band edge spreads to its team.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIXMLParameters.h"

namespace tvk::test {
namespace {

// Each test builds its own bots with Add, then drives the alert object directly or through the
// high-level update. The bots share parameter template 0, so a change to that template applies to
// all of them.
class AlertBotsTest : public ::testing::Test {
protected:
    // The parameters are static and one test changes template 0, so they are reset both before and
    // after each test.
    AlertBotsTest() { AI::XMLPrametersReset(); }
    ~AlertBotsTest() override { AI::XMLPrametersReset(); }
    // Ids count up from 10, which keeps them clear of the player's id 1. The alert is set last,
    // once the bot has its team and template.
    AIBot& Add(const VECTOR3& at, uint32_t team, float alert = 0.0f)
    {
        AIBot& bot = w.AddBot(next_id++, at);
        bot.GetActor()->SetTeamID(team);
        bot.GetActor()->SetAIXMLTemplate(0);
        bot.SetAlert(alert);
        return bot;
    }
    AIAlert& alerts() { return w.rig.ai.GetAlert(); }

    BotWorld w;
    uint32_t next_id = 10;
};

TEST_F(AlertBotsTest, ADeliveryReachesTheTeamNearbyAfterItsDelayUnlessTheBotRoseMeanwhile)
{
    const VECTOR3 origin(0.0f);
    AIBot& source = Add(origin, TEAM_ENEMY_FORCE, 80.0f);
    AIBot& near = Add(VECTOR3(3.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE);
    AIBot& risen = Add(VECTOR3(0.0f, 0.0f, 3.0f), TEAM_ENEMY_FORCE);
    AIBot& edge = Add(VECTOR3(0.0f, 0.0f, -5.0f), TEAM_ENEMY_FORCE);
    AIBot& far = Add(VECTOR3(6.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE);
    AIBot& other_team = Add(VECTOR3(1.0f, 0.0f, 0.0f), TEAM_PLAYER_FORCE);
    AIBot& above = Add(VECTOR3(1.0f, 0.0f, 1.0f), TEAM_ENEMY_FORCE, 90.0f);
    AIBot& dead = Add(VECTOR3(1.0f, 0.0f, 1.0f), TEAM_ENEMY_FORCE);
    static_cast<BotCharacter*>(dead.GetActor())->SetDestroyed(true);

    // The delivery starts at the source with alert 80, a reach of 5 and a delay of 0.5 s.
    alerts().AlertDist_Add(TEAM_ENEMY_FORCE, 80.0f, origin, 5.0f, 1.0f, 0.5f, 0.5f, source.GetIndex());
    // The edge bot at exactly 5 units is still reached. Left out are the source itself, the bot at
    // 6 units, the other team, the dead bot and the one whose alert of 90 is already above 80.
    ASSERT_EQ(alerts().GetDeliveries().GetCount(), 3) << "the near, the risen and the edge bot";
    alerts().AlertDist_Update(0.3f);
    EXPECT_EQ(near.GetAlert(), 0.0f);
    // The rise comes between scheduling and arrival, so the delivery finds this bot already at 80
    // and must add no second event.
    risen.SetAlert(80.0f);
    // The two updates add up to 0.3 + 0.2 = 0.5 s, which is just the delay, so the deliveries
    // arrive in this one.
    alerts().AlertDist_Update(0.2f);
    EXPECT_EQ(near.GetAlert(), 80.0f);
    EXPECT_EQ(edge.GetAlert(), 80.0f);
    EXPECT_EQ(static_cast<BotCharacter*>(risen.GetActor())->events.size(), 1u) << "its own rise only";
    EXPECT_EQ(alerts().GetDeliveries().GetCount(), 0);
    for (AIBot* bot : {&far, &other_team, &dead}) EXPECT_EQ(bot->GetAlert(), 0.0f);
    EXPECT_EQ(above.GetAlert(), 90.0f);
}

TEST_F(AlertBotsTest, TheGlobalStateTakesTheLivingBotsAndClearsTheFlagWithoutThem)
{
    AIBot& human = Add(VECTOR3(0.0f), TEAM_ENEMY_FORCE, 50.0f);
    AIBot& animal = Add(VECTOR3(1.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE, 100.0f);
    animal.GetActor()->SetType(OT_ANIMAL);
    AIBot& hidden = Add(VECTOR3(2.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE, 120.0f);
    hidden.GetActor()->SetHidden(true);
    human.Alert_SetTimer(2.0f);
    alerts().Alert_UpdateGlobalState();
    // The result is 50, so the hidden bot's 120 is passed over as well as the animal's 100.
    EXPECT_EQ(alerts().Alert_GetGlobalMax(), 50.0f) << "an animal whose alert the interface hides does not count";
    EXPECT_TRUE(alerts().Alert_IsCountdownRunning());

    alerts().Alert_SetFlag();
    static_cast<BotCharacter*>(human.GetActor())->SetDestroyed(true);
    alerts().Alert_UpdateGlobalState();
    // An animal adds nothing to the maximum but does count as a living bot, and one living bot is
    // enough to keep the flag.
    EXPECT_EQ(alerts().Alert_GetGlobalMax(), 127.0f) << "the animal still lives";
    // Hiding the last living bot leaves nobody to hold the alert, so the flag, the maximum and the
    // countdown all end together.
    animal.GetActor()->SetHidden(true);
    alerts().Alert_UpdateGlobalState();
    EXPECT_EQ(alerts().Alert_GetGlobalMax(), 0.0f);
    EXPECT_FALSE(alerts().Alert_IsCountdownRunning());
}

TEST_F(AlertBotsTest, AnAnimalRisingThroughABandSpreadsItsAlertToItsTeam)
{
    BotCharacter* player = w.AddPlayer(1, VECTOR3(0.0f));
    player->SetTeamID(TEAM_PLAYER_FORCE);
    // With the chance at 100 the spreading does not depend on a random draw.
    AI::GetXMLParameters()->GetTemplate(0).main.alert_distribution_propability = 100.0f;
    AIBot& seer = Add(VECTOR3(5.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE);
    AIBot& herd = Add(VECTOR3(12.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE);
    AIBot& stray = Add(VECTOR3(80.0f, 0.0f, 0.0f), TEAM_ENEMY_FORCE);
    for (AIBot* bot : {&seer, &herd, &stray}) bot->GetActor()->SetType(OT_ANIMAL);
    const SAIBotTargetItem item{player, 5.0f, 5.0f};
    // The target goes through its usual stages: merged, evaluated, made current, picked for a
    // raycast and then reported as in view. The update below needs that last result to raise the
    // seer's alert.
    seer.MergeTargetArray(&item, 1);
    seer.EvalTargetArray();
    seer.SetBestTargetAsCurrent();
    seer.GetNextRaycastTarget();
    seer.SetRaycastTargetResult(SAIBotTargetEntry::kPresenceInView);

    w.rig.ai.GetHighLevel().HighLevelUpdateTargetsAndAlerts(0.01f);
    ASSERT_GT(seer.GetAlert(), 126.0f);
    // The herd is 12 - 5 = 7 units from the seer and the stray is 75 units away, so only one
    // delivery is due.
    ASSERT_EQ(alerts().GetDeliveries().GetCount(), 1) << "the herd within 10 units, once";
    alerts().AlertDist_Update(0.5f);
    EXPECT_EQ(herd.GetAlert(), seer.GetAlert());
    EXPECT_EQ(stray.GetAlert(), 0.0f);
}

}  // namespace
}  // namespace tvk::test
