// The soldiers' open-space attack on a bot whose character has the AI controller over the armed
// descriptor (aiming, reloading) and a weapon double: bound through the pool for type 2, it stands,
// aims and fires in chains of the bot's shoot count with its waits while the target is seen,
// reloads an empty weapon, posts 18 once when it loses the target, and its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourAttackOpenSpace.h"
#include "ai/behaviour/AIBot.h"
#include "controllers/ArmedFixture.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// Lets an armed soldier bot fight one enemy in the open and reads the outcome from the calls
// logged by a weapon double and from the bot's feedback. The fixture gives the bot its target,
// Bind attaches the pooled behaviour, and See files the visibility that decides between firing and
// reporting a loss. Each Step advances the bot, and with it the behaviour, and then the
// character's frame by the same time. The steps are an eighth of a second, so waits such as 0.5 s
// are a whole number of them.
constexpr float kAttackStep = 0.125f;

// Matches the factory's signature and ignores both arguments, so each character built through it
// gets an AI controller.
ActorController* MakeAIController(BaseActor&, int32_t) { return new csControllerActorAI(); }

// The order of the members matters: the factory is set before the humans are added, and the graph
// exists before the AI, and the AI before the bot that refers to it.
class SoldierAttackOpenSpaceTest : public ::testing::Test {
protected:
    SoldierAttackOpenSpaceTest()
    {
        // A fixed seed makes the random choices the same in each run.
        g_global_rnd.Seed(9);
        MakeLatticeGraph(graph, 3, 3, 2.0f, 1.0f, VECTOR3(-2.0f, 0.0f, -2.0f));
        actor->SetHidden(false);
        enemy->SetHidden(false);
        bot.SetActorPtr(actor);
        ai.GetBots()->Add(&bot);
        const SAIBotTargetItem item{enemy, 10.0f, 10.0f};
        // The target is merged, then evaluated, then made current. The attack needs a current
        // target, so this is done before a test binds it.
        bot.MergeTargetArray(&item, 1);
        bot.EvalTargetArray();
        bot.SetBestTargetAsCurrent();
        inventory.weapon.bullets = 10;
    }
    ~SoldierAttackOpenSpaceTest() override
    {
        bot.SetBehaviour(nullptr, 0);
        // The list holds the address of a member of this fixture, so it is emptied before that
        // member is destroyed.
        ai.GetBots()->Free();
    }

    AIBehaviourAttackOpenSpace* Bind()
    {
        ai.SetBehaviour(&bot, AIBT_OPEN_SPACE_ATTACK);
        return dynamic_cast<AIBehaviourAttackOpenSpace*>(bot.GetBehaviour());
    }
    // The enemy at the point, its head placed by one frame.
    void PlaceEnemy(const VECTOR3& at)
    {
        static_cast<csControllerActor*>(enemy->GetControllerActor())->SetPosition(at, false);
        ArmedFixture::Frame(*enemy);
    }
    // A result is filed for the target picked last, so the pick must come first even though its
    // return value is not used. With a single target that is the enemy.
    void See(uint8_t presence)
    {
        bot.GetNextRaycastTarget();
        bot.SetRaycastTargetResult(presence);
    }
    void Step()
    {
        bot.AdvanceTime(kAttackStep);
        ArmedFixture::Frame(*actor, kAttackStep);
    }
    int Shots() const
    {
        int count = 0;
        // rfind with position 0 matches only at the start, so this counts the calls that begin
        // with "Shoot" and leaves out reloads.
        for (const std::string& call : inventory.weapon.calls) count += call.rfind("Shoot", 0) == 0 ? 1 : 0;
        return count;
    }
    csControllerActor& Controller() const { return *static_cast<csControllerActor*>(actor->GetControllerActor()); }

    ArmedFixture fixture;
    // The comma expression sets the factory while the members are being initialised, which the
    // constructor body would do too late for the two humans below.
    bool factory_set = (ActorController::SetFactory(&MakeAIController), true);
    InventoryDouble inventory;
    Actor* actor = fixture.AddHuman(2);
    Actor* enemy = fixture.AddHuman(3, INPUT_AI);
    AIPathGraph graph;
    AI ai{&graph};
    AIBot bot{&ai, 0};
};

TEST_F(SoldierAttackOpenSpaceTest, ShotsComeInChainsOfTheShootCountWithTheShootWaitBetween)
{
    fixture.scene.world.SetTimeValue(1.0f);
    bot.SetShootCount(3);
    bot.SetShootWaitTime(0.5f);
    AIBehaviourAttackOpenSpace* attack = Bind();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetStatus(), AIBS_RUNNING);
    // 10 units ahead of the bot (it faces +z).
    PlaceEnemy(VECTOR3(0.0f, 0.0f, 10.0f));
    See(SAIBotTargetEntry::kPresenceInView);
    std::vector<int> shots;
    for (int step = 1; step <= 14; ++step) {
        // Comparing the count before and after gives the numbers of the steps that fired.
        const int before = Shots();
        Step();
        if (Shots() > before) shots.push_back(step);
    }
    EXPECT_TRUE(Controller().IsAiming());
    // Three shots on steps 1 to 3, then the wait of 0.5 s, which is 4 steps of 0.125 s, so the
    // next chain starts on step 7 and the one after 9 on step 13. The last chain shows two shots
    // only because the run ends at step 14.
    EXPECT_EQ(shots, (std::vector<int>{1, 2, 3, 7, 8, 9, 13, 14}));
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE);
}

TEST_F(SoldierAttackOpenSpaceTest, AnEmptyWeaponIsReloadedBeforeTheNextShot)
{
    AIBehaviourAttackOpenSpace* attack = Bind();
    ASSERT_NE(attack, nullptr);
    PlaceEnemy(VECTOR3(0.0f, 0.0f, 10.0f));
    See(SAIBotTargetEntry::kPresenceInView);
    inventory.weapon.bullets = 0;
    Step();
    ASSERT_FALSE(inventory.weapon.calls.empty());
    EXPECT_EQ(inventory.weapon.calls.front(), "Reload 0");
    EXPECT_EQ(Shots(), 0);
    // The test refills the double itself, while the character is still busy with the reload.
    inventory.weapon.bullets = 5;
    // Stops at the first shot, which must come within 10 steps, or 1.25 s.
    for (int i = 0; i < 10 && Shots() == 0; ++i) Step();
    EXPECT_EQ(Shots(), 1) << "the shots come back once the reload is over";
    // Several steps can pass during the reload, and none of them may ask for it again.
    EXPECT_EQ(std::count(inventory.weapon.calls.begin(), inventory.weapon.calls.end(), "Reload 0"), 1);
}

TEST_F(SoldierAttackOpenSpaceTest, LosingTheTargetPostsEighteenOnceUntilItIsSeenAgain)
{
    AIBehaviourAttackOpenSpace* attack = Bind();
    ASSERT_NE(attack, nullptr);
    PlaceEnemy(VECTOR3(0.0f, 0.0f, 10.0f));
    See(SAIBotTargetEntry::kPresenceInView);
    std::vector<int32_t> posted;
    // Feedback is read once after each step, so the position in the list tells which step posted a
    // message.
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            Step();
            posted.push_back(bot.GetFeedback());
        }
    };
    run(2);
    See(SAIBotTargetEntry::kPresenceBlocked);
    const int shots = Shots();
    run(3);
    EXPECT_EQ(Shots(), shots) << "no shots at a hidden target";
    // Out of view does not count as a loss: the step posts nothing and makes the behaviour ready
    // to report the next loss.
    See(SAIBotTargetEntry::kPresenceOutOfView);
    run(1);
    bot.UpdateTargetArray(0.0f);
    // 3.5 s without a new sighting turn the target into a lost one again, which gives the second
    // message.
    bot.UpdateTargetArray(3.5f);
    run(1);
    // Two steps in view, three blocked with the message on the first of them, one out of view, and
    // one after the target has aged.
    EXPECT_EQ(posted, (std::vector<int32_t>{0, 0, AIFM_TARGET_LOST, 0, 0, 0, AIFM_TARGET_LOST}));
}

TEST_F(SoldierAttackOpenSpaceTest, SaveLoadSaveGivesTheSameBytesAndACutOrUnknownStateFails)
{
    bot.SetShootCount(4);
    bot.SetShootWaitTime(0.75f);
    AIBehaviourAttackOpenSpace* attack = Bind();
    ASSERT_NE(attack, nullptr);
    // See was not called, so the first step already counts as a loss. Its message is left unread.
    Step();  // the target is not seen: the loss is posted
    ASSERT_TRUE(attack->WasLossPosted());

    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return bot.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return bot.LoadState(s); }));
    // Fetched again from the bot, because loading binds the behaviour that the record describes
    // and the earlier pointer may no longer be the right one.
    auto* loaded = dynamic_cast<AIBehaviourAttackOpenSpace*>(bot.GetBehaviour());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->WasLossPosted());
    EXPECT_EQ(loaded->GetState(), AIBehaviourAttackOpenSpace::STATE_FIGHT);
    EXPECT_EQ(SavePart([&](scStream& s) { return bot.SaveState(s); }).data, saved.data);

    const SavedPart record = SavePart([&](scStream& s) { return loaded->SaveState(s); });
    // Base record (5 bytes), state, feedback, the chain's shots and wait; the posted flag.
    ASSERT_EQ(record.data.size(), 5u + 4 * 4);
    ASSERT_EQ(record.flag_count, 1u);
    for (size_t cut = 0; cut < record.data.size(); ++cut) {
        const std::vector<uint8_t> data(record.data.begin(), record.data.begin() + long(cut));
        EXPECT_FALSE(LoadPart(record, data, [&](scStream& s) { return loaded->LoadState(s); })) << cut;
    }
    struct Case {
        size_t at;
        int32_t value;
    };
    // The state starts at byte 5 and the shots of the chain at byte 13, after 4 bytes each of
    // state and feedback. -1 and 2 lie on either side of the accepted states, and -4 is a negative
    // count of shots.
    for (const Case c : {Case{5, -1}, Case{5, 2}, Case{13, -4}}) {
        std::vector<uint8_t> data = record.data;
        // memcpy because these offsets are not aligned for an int32_t.
        std::memcpy(&data[c.at], &c.value, sizeof c.value);
        EXPECT_FALSE(LoadPart(record, data, [&](scStream& s) { return loaded->LoadState(s); })) << c.at;
    }
}

}  // namespace
}  // namespace tvk::test
