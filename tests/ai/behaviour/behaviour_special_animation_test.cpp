// The special-animation and special-turn behaviours: playing a category once (also after the
// caller's text is gone), facing the target meanwhile, the turn animations by the side of the
// point, the wait and the final turn, "OnTurnFinished", their records, and what every standing
// behaviour puts back in the controller when it is unbound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIBehaviourPackStay.h"
#include "ai/behaviour/AIBehaviourSpecialAnimation.h"
#include "ai/behaviour/AIBehaviourSpecialTurn.h"
#include "ai/behaviour/AISpecialAnimationManager.h"
#include "ai/behaviour/StandBehaviourFixture.h"
#include "foundation/scStream.h"

namespace tvk::test {
namespace {

class SpecialBehavioursTest : public ::testing::Test, public StandBehaviourFixture {
protected:
    // Steps until the behaviour reports done (at least one step, at most `limit`), collecting the
    // special animations as they start. (A pooled turn keeps the status of its last binding until
    // its first step.)
    std::vector<std::string> RunUntilDone(AIBehaviour& behaviour, int limit = 300)
    {
        std::vector<std::string> started;
        std::string last = Special(bot);
        for (int i = 0; i < limit && (i == 0 || behaviour.GetStatus() != AIBS_DONE); ++i) {
            Step(bot);
            const std::string special = Special(bot);
            if (!special.empty() && special != last) started.push_back(special);
            last = special;
        }
        return started;
    }

    AIBot& bot = AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
};

TEST_F(SpecialBehavioursTest, WithoutACategoryTheSpecialAnimationWaitsRunning)
{
    auto* special = Bind<AIBehaviourSpecialAnimation>(bot, AIBT_SPECIAL_ANIMATION);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->GetCategory(), nullptr);
    for (int i = 0; i < 10; ++i) Step(bot);
    EXPECT_EQ(special->GetStatus(), AIBS_RUNNING);
    EXPECT_EQ(special->GetState(), AIBehaviourSpecialAnimation::STATE_START);
    EXPECT_EQ(Special(bot), "");
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE);
}

TEST_F(SpecialBehavioursTest, TheCategoryPlaysOnceFromTheBehavioursOwnCopyThenItReportsFinishedEveryStep)
{
    auto* special = Bind<AIBehaviourSpecialAnimation>(bot, AIBT_SPECIAL_ANIMATION);
    // A script's string: the caller's buffer is reused as soon as the command is sent.
    char text[32] = "retreat_l";
    bot.SendBehaviourParamString(AIBC_ANIMATION_CATEGORY, text);
    std::strcpy(text, "aggression_b");
    bot.SendBehaviourParamString(AIBC_NEAR_HIT, text);
    std::memset(text, 'x', sizeof text - 1);
    EXPECT_STREQ(special->GetCategory(), "retreat_l");
    Step(bot);
    EXPECT_EQ(Special(bot), "retreat_l");
    EXPECT_EQ(special->GetState(), AIBehaviourSpecialAnimation::STATE_PLAYING);
    const std::vector<std::string> started = RunUntilDone(*special);
    EXPECT_TRUE(started.empty()) << "nothing else starts: " << (started.empty() ? "" : started[0]);
    EXPECT_EQ(special->GetStatus(), AIBS_DONE);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bot.GetFeedback(), AIFM_FINISHED) << i;
        EXPECT_EQ(bot.GetFeedback(), AIFM_NONE) << "taken once a step";
        Step(bot);
    }
    EXPECT_EQ(Special(bot), "") << "played once";
}

TEST_F(SpecialBehavioursTest, FacingTheTargetTurnsAt03RadiansASecondWhileTheAnimationPlays)
{
    bot.SetCustomTarget(&Target(VECTOR3(5.0f, 0.0f, 0.0f)));
    for (const bool face : {false, true}) {
        Face(bot, 0.0f);
        auto* special = Bind<AIBehaviourSpecialAnimation>(bot, AIBT_SPECIAL_ANIMATION, face ? uint32_t(AIBC_FACE_TARGET) : 0u);
        bot.SendBehaviourParamString(AIBC_ANIMATION_CATEGORY, "sweep_attack");
        EXPECT_EQ(special->GetFaceTarget(), face);
        Step(bot);
        ASSERT_EQ(Special(bot), "sweep_attack");
        int turning_steps = 0;
        while (special->GetState() == AIBehaviourSpecialAnimation::STATE_PLAYING && turning_steps < 60) {
            Step(bot);
            ++turning_steps;
        }
        EXPECT_NEAR(Controller(bot).GetYaw(), face ? 0.3f * kStep * float(turning_steps) : 0.0f, 1e-4f) << face;
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(SpecialBehavioursTest, TheRecordKeepsATableCategoryByIndexAndAnyOtherLoadsEmptyAndFinishes)
{
    struct Case {
        const char* category;
        int32_t index;
        const char* loaded;
    };
    // "turn_l_final" is played by category but is not in the table.
    for (const Case c : {Case{"retreat_r", 7, "retreat_r"}, Case{"turn_l_final", -1, ""}}) {
        auto* special = Bind<AIBehaviourSpecialAnimation>(bot, AIBT_SPECIAL_ANIMATION, AIBC_FACE_TARGET);
        bot.SendBehaviourParamString(AIBC_ANIMATION_CATEGORY, c.category);
        const SavedPart saved = SavePart([&](scStream& s) { return special->SaveState(s); });
        ASSERT_EQ(saved.data.size(), 5u + 12u);
        int32_t index = 0;
        std::memcpy(&index, &saved.data[13], sizeof index);
        EXPECT_EQ(index, c.index) << c.category;

        // Bound afresh (no category), then loaded.
        bot.SetBehaviour(nullptr, 0);
        special = Bind<AIBehaviourSpecialAnimation>(bot, AIBT_SPECIAL_ANIMATION);
        ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return special->LoadState(s); }));
        ASSERT_NE(special->GetCategory(), nullptr);
        EXPECT_STREQ(special->GetCategory(), c.loaded);
        EXPECT_TRUE(special->GetFaceTarget());
        const std::vector<std::string> started = RunUntilDone(*special, 60);
        EXPECT_EQ(special->GetStatus(), AIBS_DONE) << c.category;
        EXPECT_EQ(started, *c.loaded ? std::vector<std::string>{c.loaded} : std::vector<std::string>{}) << c.category;
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(SpecialBehavioursTest, SpecialAnimationSaveLoadSaveGivesTheSameBytesAndAStateOutsideTheThreeFails)
{
    auto* special = Bind<AIBehaviourSpecialAnimation>(bot, AIBT_SPECIAL_ANIMATION);
    bot.SendBehaviourParamString(AIBC_ANIMATION_CATEGORY, "aggression_l45");
    Step(bot);
    ExpectRecordRoundTrip(*special, 5 + 12);
    ExpectStatesRejected(*special, {-1, 3});
    ExpectBotRoundTrip(bot, AIBT_SPECIAL_ANIMATION);
}

// A special-turn behaviour bound the way a script's turn order binds it.
AIBehaviourSpecialTurn* BindTurn(StandBehaviourFixture& fixture, AIBot& bot, const VECTOR3& point, float wait,
                                 BaseObject* argument)
{
    auto* turn = fixture.Bind<AIBehaviourSpecialTurn>(bot, AIBT_SPECIAL_TURN);
    if (!turn) return nullptr;
    bot.SendBehaviourParamFloat(AIBC_WAIT_TIME, wait);
    bot.SendBehaviourParamFloat(AIBC_POINT_X, point.x);
    bot.SendBehaviourParamFloat(AIBC_POINT_Y, point.y);
    bot.SendBehaviourParamFloat(AIBC_POINT_Z, point.z);
    bot.SendBehaviourParamObject(AIBC_EVENT_ARGUMENT, argument);
    return turn;
}

TEST_F(SpecialBehavioursTest, TheTurnPlaysTurnsByTheSideOfThePointThenAFinalTurnAndOnTurnFinishedOnce)
{
    struct Case {
        VECTOR3 point;  // the character stands at the origin facing +z; +x is its right
        std::vector<std::string> specials;
    };
    // The turn clips do not turn the body: after them the point is where it was.
    const Case cases[] = {
        {VECTOR3(2.0f, 0.0f, 4.0f), {"turn_r_final"}},              // ahead: no 90-degree turn
        {VECTOR3(0.0f, 0.0f, 5.0f), {}},                            // dead ahead: no final turn either
        {VECTOR3(5.0f, 0.0f, 0.0f), {"turn_r", "turn_r_final"}},    // right
        {VECTOR3(-5.0f, 0.0f, 1.0f), {"turn_l", "turn_l_final"}},   // left
        {VECTOR3(-0.5f, 0.0f, -5.0f), {"turn_l", "turn_l", "turn_l_final"}},  // behind, on the left
        {VECTOR3(0.5f, 0.0f, -5.0f), {"turn_r", "turn_r", "turn_l_final"}},   // behind, on the right
    };
    TransformObject& argument = Target(VECTOR3(0.0f));
    EventActor& character = Character(bot);
    for (const Case& c : cases) {
        character.events.clear();
        character.senders.clear();
        AIBehaviourSpecialTurn* turn = BindTurn(*this, bot, c.point, 0.0f, &argument);
        ASSERT_NE(turn, nullptr);
        const std::vector<std::string> started = RunUntilDone(*turn);
        EXPECT_EQ(turn->GetStatus(), AIBS_DONE) << c.point.x << " " << c.point.z;
        EXPECT_EQ(started, c.specials) << c.point.x << " " << c.point.z;
        EXPECT_EQ(character.events, std::vector<std::string>{AIBehaviourSpecialTurn::kFinishedEvent});
        ASSERT_EQ(character.senders.size(), 1u);
        EXPECT_EQ(character.senders[0], &argument) << "the order's object goes with the event";
        for (int i = 0; i < 5; ++i) Step(bot);
        EXPECT_EQ(character.events.size(), 1u) << "sent once";
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(SpecialBehavioursTest, TheTurnWaitsInIdleUntilTheWaitTimeHasPassedSinceItBegan)
{
    for (const float wait : {0.0f, 2.5f}) {
        AIBehaviourSpecialTurn* turn = BindTurn(*this, bot, VECTOR3(2.0f, 0.0f, 4.0f), wait, nullptr);
        EXPECT_EQ(turn->GetWaitTime(), wait);
        int steps = 0;
        bool idled = false;
        while (turn->GetState() <= AIBehaviourSpecialTurn::STATE_WAITING && steps < 300) {
            Step(bot);
            ++steps;
            idled = idled || Controller(bot).IsPlayingIdle();
        }
        EXPECT_EQ(idled, wait > 0.0f) << wait;
        EXPECT_GE(float(steps) * kStep, wait) << wait;
        // The one-second idle clips may carry the wait past its end by up to one clip.
        EXPECT_LE(float(steps) * kStep, wait + 1.0f + 2.0f * kStep) << wait;
        EXPECT_EQ(Special(bot), "turn_r_final") << wait;
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(SpecialBehavioursTest, TheTurnRecordIsTheBaseRecordAndAShortOneFails)
{
    AIBehaviourSpecialTurn* turn = BindTurn(*this, bot, VECTOR3(5.0f, 0.0f, 0.0f), 0.0f, nullptr);
    bot.SendBehaviourParam(0x40);
    EXPECT_EQ(turn->GetFlags(), 0x40u);
    Step(bot);
    EXPECT_EQ(turn->GetStatus(), AIBS_RUNNING);
    ExpectRecordRoundTrip(*turn, 5);
    const SavedPart saved = SavePart([&](scStream& s) { return turn->SaveState(s); });
    EXPECT_FALSE(LoadPart(saved, {}, [&](scStream& s) { return turn->LoadState(s); }));
    ExpectBotRoundTrip(bot, AIBT_SPECIAL_TURN);
}

TEST_F(SpecialBehavioursTest, UnbindingPutsTheControllersSpeedFactorBack)
{
    for (const AIBehaviourType type : {AIBT_SPECIAL_ANIMATION, AIBT_IDLE, AIBT_PACK_STAY, AIBT_SPECIAL_TURN}) {
        ai.SetBehaviour(&bot, type);
        ASSERT_EQ(bot.GetBehaviourType(), type);
        Step(bot);
        Controller(bot).SetSpeedKoef(0.5f);
        bot.SetBehaviour(nullptr, 0);
        EXPECT_EQ(Controller(bot).GetSpeedKoef(), 1.0f) << type;
        EXPECT_EQ(ai.GetBehaviourUsage(type), 0) << type;
        LetAnimationsEnd(bot);
    }
}

}  // namespace
}  // namespace tvk::test
