// What the bot asks of its character's AI controller: stopping it when the bot is disabled or
// has had no behaviour for a while, and putting it back to its plain state.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerAnimal.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {
namespace {

class AIBotControllerTest : public ::testing::Test {
protected:
    AIBotControllerTest()
    {
        actor->SetHidden(false);
        bot.SetActorPtr(actor);
    }
    csControllerActorAI& Controller() { return AIControllerFixture::Controller(*actor); }
    void Walk()
    {
        ASSERT_TRUE(Controller().Move(MT_WALK, 0, 0));
        fixture.Advance(*actor, 3);
        ASSERT_TRUE(Controller().IsMoving());
    }

    AIControllerFixture fixture;
    Actor* actor = fixture.AddActor(2);
    AIManagerRig rig;
    AIBot bot{&rig.ai, 0};
};

TEST_F(AIBotControllerTest, AMovingCharacterIsStoppedFromTheFourthStepWithoutABehaviour)
{
    Walk();
    for (int step = 0; step < 3; ++step) bot.AdvanceTime(0.1f);
    fixture.Advance(*actor, 3);
    EXPECT_TRUE(Controller().IsMoving());
    bot.AdvanceTime(0.1f);
    fixture.Advance(*actor, 3);
    EXPECT_FALSE(Controller().IsMoving());
}

TEST_F(AIBotControllerTest, DisablingWithStopHaltsTheCharacterAndClearsTheAction)
{
    Walk();
    bot.SetAction(20);
    bot.Disable(false);
    fixture.Advance(*actor, 3);
    EXPECT_TRUE(Controller().IsMoving());
    EXPECT_EQ(bot.GetAction(), 20);
    bot.Disable(true);
    fixture.Advance(*actor, 3);
    EXPECT_FALSE(bot.IsEnabled());
    EXPECT_FALSE(Controller().IsMoving());
    EXPECT_EQ(bot.GetAction(), AIBot::kActionNone);
}

// The bot keeps its casts of the character's controller: they follow a change of controller, to
// one of another class and to none.
TEST_F(AIBotControllerTest, TheControllerCastsFollowAChangeOfController)
{
    EXPECT_EQ(bot.GetController(), &Controller());
    EXPECT_EQ(bot.GetControllerAI(), &Controller());
    EXPECT_EQ(bot.GetAnimalController(), nullptr) << "the character is no animal";
    auto* animal = new csControllerAnimal();
    actor->SetControllerActor(animal);
    animal->Initialize(*actor);
    EXPECT_EQ(bot.GetController(), animal);
    EXPECT_EQ(bot.GetControllerAI(), animal);
    EXPECT_EQ(bot.GetAnimalController(), nullptr) << "an animal's controller, but no animal";
    actor->SetType(OT_ANIMAL);
    EXPECT_EQ(bot.GetAnimalController(), animal);
    actor->SetControllerActor(nullptr);
    EXPECT_EQ(bot.GetController(), nullptr);
    EXPECT_EQ(bot.GetControllerAI(), nullptr);
    EXPECT_EQ(bot.GetAnimalController(), nullptr);
}

TEST_F(AIBotControllerTest, ResettingTheControllerPutsItsSpeedFactorBack)
{
    Controller().SetSpeedKoef(2.5f);
    bot.ResetControllerStates(true, true);
    EXPECT_FLOAT_EQ(Controller().GetSpeedKoef(), 1.0f);
}

}  // namespace
}  // namespace tvk::test
