// A link between two AI points whose helper is an animation point: the bot moving on over it takes
// the helper as its animation point. A helper that plays a transition in place (an animation, no
// loop) hands the bot to the next point's behaviour at once, entering from the helper; one that
// loops walks the bot there, crossing in the helper's state; a helper that would play nothing, is
// switched off or is no animation point counts as no helper.
#include <gtest/gtest.h>

#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviourActionPoint.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/PointFixtures.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {
namespace {

// An animation point whose animation is known by the given index (-1: none), as a controller
// would have loaded it.
class KnownAnimationPoint : public AIAnimationPoint {
public:
    int32_t GetAnimationID() override { return animation; }
    int32_t animation = -1;
};

class PointLinkHelperTest : public ::testing::Test {
protected:
    PointLinkHelperTest()
    {
        AI::XMLPrametersReset();
        character->SetAIXMLTemplate(0);
        bot.Initialize();
        here->SetType(OT_AI_ACTION_POINT);
        Place(here, 50, VECTOR3(0.0f));
        next->SetType(OT_AI_ACTION_POINT);
        Place(next, 51, VECTOR3(4.0f, 0.0f, 2.0f));
        Place(helper, 52, VECTOR3(2.0f, 0.0f, 1.0f));
    }
    ~PointLinkHelperTest() override
    {
        bot.SetBehaviour(nullptr, 0);
        AI::XMLPrametersReset();
    }

    void Place(TransformObject* object, uint32_t id, const VECTOR3& at)
    {
        object->SetID(id);
        w.world.AddObjectToWorld(object, true);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        object->SetCurrentMatrix(place);
    }
    // The bot done at its base point, which links to the next point over the helper (0: none).
    void DoneAtHereOver(uint32_t helper_id)
    {
        here->ResetLinkList();
        here->LinkObject(next->GetID(), 1);
        if (helper_id != 0) here->SetLinkHelperID(0, helper_id);
        here->SetLock(bot.GetIndex());
        bot.SetBaseActionPoint(here);
        bot.SetAnimationPoint(nullptr);
        bot.SetAction(AIBA_AT_POINT);
    }

    BotWorld w;
    BotCharacter* character = w.AddCharacter(2, INPUT_AI, VECTOR3(0.0f));
    AIBot& bot = w.AddBot(character);
    TestPoint* here = new TestPoint();
    TestPoint* next = new TestPoint();
    KnownAnimationPoint* helper = new KnownAnimationPoint();
};

TEST_F(PointLinkHelperTest, AnInPlaceTransitionHandsTheBotToTheNextPointEnteringFromTheHelper)
{
    helper->animation = 0x10000;
    DoneAtHereOver(helper->GetID());
    ASSERT_TRUE(AIBotFunctions::BotFromPointToPoint(&bot, true));
    EXPECT_EQ(bot.GetBaseActionPoint(), next);
    EXPECT_EQ(bot.GetAnimationPoint(), helper);
    EXPECT_EQ(bot.GetAction(), AIBA_AT_POINT) << "no walk: the transition plays where the bot stands";
    EXPECT_TRUE(next->IsLockOnly(bot.GetIndex()));
    EXPECT_FALSE(here->IsLocked());
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_ACTION_POINT);
    auto* behaviour = dynamic_cast<AIBehaviourActionPoint*>(bot.GetBehaviour());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetState(), AIBehaviourActionPoint::STATE_ENTER_FROM_ANIMATION_POINT);
}

TEST_F(PointLinkHelperTest, ALoopingHelperWalksTheBotThereCrossingInTheHelpersState)
{
    struct Case {
        int32_t animation;
        const char* what;
    };
    for (const Case& c : {Case{-1, "a state without an animation"}, Case{0x10000, "a looping animation"}}) {
        SCOPED_TRACE(c.what);
        helper->animation = c.animation;
        helper->setLoop(true);
        DoneAtHereOver(helper->GetID());
        ASSERT_TRUE(AIBotFunctions::BotFromPointToPoint(&bot, true));
        EXPECT_EQ(bot.GetBaseActionPoint(), next);
        EXPECT_EQ(bot.GetAnimationPoint(), helper);
        EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH);
        auto* path = dynamic_cast<AIBehaviourPath*>(bot.GetBehaviour());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetFlags(), AIBehaviourPath::kFlagAnimationPoint) << "the crossing is the helper's";
        next->Unlock(bot.GetIndex());
    }
}

TEST_F(PointLinkHelperTest, AHelperThatPlaysNothingIsOffOrIsNoAnimationPointCountsAsNone)
{
    TestPoint* stranger = new TestPoint();
    stranger->SetType(OT_AI_HINT_POINT);
    Place(stranger, 53, VECTOR3(1.0f, 0.0f, 1.0f));
    struct Case {
        uint32_t helper;
        int32_t animation;
        bool enabled;
        const char* what;
    };
    const Case cases[] = {{52, -1, true, "no animation, no loop"},
                          {52, 0x10000, false, "switched off"},
                          {53, 0x10000, true, "a hint point"},
                          {0, -1, true, "no helper"},
                          {77, -1, true, "a helper the world does not hold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helper->animation = c.animation;
        helper->setLoop(false);
        helper->setEnabled(c.enabled);
        DoneAtHereOver(c.helper);
        ASSERT_TRUE(AIBotFunctions::BotFromPointToPoint(&bot, true));
        EXPECT_EQ(bot.GetBaseActionPoint(), next);
        EXPECT_EQ(bot.GetAnimationPoint(), nullptr);
        EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
        ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH);
        auto* path = dynamic_cast<AIBehaviourPath*>(bot.GetBehaviour());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetFlags() & AIBehaviourPath::kFlagAnimationPoint, 0u);
        next->Unlock(bot.GetIndex());
    }
}

}  // namespace
}  // namespace tvk::test
