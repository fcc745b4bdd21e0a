// The close fight of an animal that stands its ground, on an actor with the AI controller over a
// descriptor of attack animations (front and both sides, none behind) and a bot whose target is
// another actor: waiting, the strike by direction, the end of a strike, losing and finding the
// target, and the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/behaviour/AIBehaviourCloseCombatSpecial.h"
#include "ai/behaviour/RecordingBotRig.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"

namespace tvk::test::cc_special {
namespace {

// Steps a bot with a stationary watcher and checks the state, the playing animation, the events
// and the feedback after a known number of steps. The fixture loads the attack animations before a
// test binds the behaviour and puts the prey in reach straight ahead. Tests then move or remove
// the prey, or change the global section, to send the behaviour down another path. Many checks
// count steps of 1/30 s against its timers, so another step length would shift them.
constexpr float kStep = 1.0f / 30.0f;

class CloseCombatSpecialTest : public ::testing::Test {
protected:
    CloseCombatSpecialTest()
    {
        rig.UseDescriptor("anims/ai/watcher.def",
                          "#animation\n{\n"
                          "file = anims/ai/idle.ani\ncategories = master, stand, upright, noaim, noinjury\n"
                          "file = anims/ai/short.ani\ncategories = idle, stand, upright, noaim, noinjury\n"
                          "file = anims/ai/idle.ani\ncategories = special, attack_f\n"
                          "file = anims/ai/idle.ani\ncategories = special, attack_l90\n"
                          "file = anims/ai/idle.ani\ncategories = special, attack_r90\n"
                          "file = anims/ai/short.ani\ncategories = special, squawk\n"
                          "}\n");
        prey->SetType(OT_ACTOR);
        // 4 m ahead is within reach, while the 8 m used in a later test is not.
        PlacePrey(VECTOR3(0.0f, 0.0f, 4.0f));
        bot.SetCustomTarget(prey);
    }

    static AICloseFightSpecialParams& Section()
    {
        // Refers to the global section itself, so a change also reaches a behaviour that is
        // already bound.
        return *AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_SCRIPT].close_fight_special;
    }
    void PlacePrey(const VECTOR3& at) { PlaceActor(*prey, at); }
    AIBehaviourCloseCombatSpecial* Bind()
    {
        ai.SetBehaviour(&bot, AIBT_CLOSE_COMBAT_SPECIAL);
        return static_cast<AIBehaviourCloseCombatSpecial*>(bot.GetBehaviour());
    }
    void Step(int steps = 1) { rig.Step(steps, kStep); }
    std::string Playing() { return fixture.PlayingCategories(*watcher); }

    // Declared first because the members below refer into it.
    RecordingBotRig<csControllerActorAI> rig;
    AIControllerFixture& fixture = rig.fixture;
    RecordingActor* watcher = rig.actor;
    AI& ai = rig.ai;
    AIBot& bot = rig.bot;
    TestActor* prey = fixture.scene.AddActor(1);
};

TEST_F(CloseCombatSpecialTest, ATargetInReachIsStruckHalfASecondLaterAndTheEndOfTheStrikeIsTold)
{
    AIBehaviourCloseCombatSpecial* cc = Bind();
    ASSERT_NE(cc, nullptr);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_WATCH);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_WAIT_STRIKE) << "no squawk wanted";
    EXPECT_EQ(cc->GetStatus(), AIBS_RUNNING);
    // 14 steps are 0.47 s, just short of the half second. The two steps that follow make it 0.53
    // s, and the strike has begun.
    Step(14);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_WAIT_STRIKE);
    Step(2);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_STRIKING);
    EXPECT_EQ(Playing(), "special,attack_f");
    EXPECT_TRUE(watcher->events.empty());
    // The limit of 60 steps, two seconds, keeps a strike that does not end from hanging the test.
    for (int i = 0; i < 60 && cc->GetState() == AIBehaviourCloseCombatSpecial::STATE_STRIKING; ++i) Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_WATCH);
    EXPECT_EQ(watcher->events, std::vector<std::string>{"OnCloseCombatFinished"});
    EXPECT_EQ(bot.GetFeedback(), AIFM_BREAK_OFF);
}

TEST_F(CloseCombatSpecialTest, AWatcherThatSquawksStrikesWhenItsSquawkHasPlayed)
{
    // The squawk takes the place of the half-second wait: the strike follows as soon as its
    // animation has ended.
    Section().use_squawk = true;
    AIBehaviourCloseCombatSpecial* cc = Bind();
    Step(2);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_SQUAWK);
    for (int i = 0; i < 10 && cc->GetState() == AIBehaviourCloseCombatSpecial::STATE_SQUAWK; ++i) Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_STRIKING);
    EXPECT_EQ(Playing(), "special,attack_f");
}

TEST_F(CloseCombatSpecialTest, TheStrikeFollowsTheTargetsSideAndBehindItIsASideAttack)
{
    struct Case {
        VECTOR3 at;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {VECTOR3(0.0f, 0.0f, 3.0f), "special,attack_f", nullptr},
        {VECTOR3(3.0f, 0.0f, 0.0f), "special,attack_r90", nullptr},
        {VECTOR3(-3.0f, 0.0f, 0.0f), "special,attack_l90", nullptr},
        {VECTOR3(0.0f, 0.0f, -3.0f), "special,attack_l90", "special,attack_r90"},
    };
    for (const Case& c : cases) {
        PlacePrey(c.at);
        AIBehaviourCloseCombatSpecial* cc = Bind();
        // Two steps lead to the wait and about 16 more to the strike, so after 20 the attack
        // animation has begun and is still playing.
        Step(20);
        ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_STRIKING) << c.at.x << " " << c.at.z;
        const std::string playing = Playing();
        // Behind the watcher there is no animation of its own, so either side is right. In the
        // other cases `second` is null and only one name fits.
        EXPECT_TRUE(playing == c.first || (c.second && playing == c.second)) << playing;
        bot.SetBehaviour(nullptr, 0);
        // Clears the attack that is still playing, so the next case cannot pass on the animation
        // of this one.
        AIControllerFixture::Controller(*watcher).ResetState(false);
    }
}

TEST_F(CloseCombatSpecialTest, OutOfReachItIsDoneAndWithoutATargetItLooksAgainFiveTimesASecond)
{
    PlacePrey(VECTOR3(0.0f, 0.0f, 8.0f));
    AIBehaviourCloseCombatSpecial* cc = Bind();
    Step(3);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_WATCH);
    EXPECT_EQ(cc->GetStatus(), AIBS_DONE);
    // The idle's time is at least the minimum when it is drawn, and up to two steps may have been
    // taken off since.
    EXPECT_GE(cc->GetTimer(), Section().stand_time_min - 2.0f * kStep) << "an idle was drawn";

    Section().moving_allowed = true;
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_STEP_CLOSER) << "within the moving range";
    // Switched off again so that the next step tests the lost target and not the step closer.
    Section().moving_allowed = false;

    bot.SetCustomTarget(nullptr);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_NO_TARGET);
    EXPECT_EQ(cc->GetStatus(), AIBS_DONE);
    // The first look waits for the timer the watch left; the later ones come every 0.2 s.
    float last = cc->GetTimer();
    // The timer only falls between looks, so a rise means that a look has just set it anew. 200
    // steps, over six seconds, limit the search.
    for (int i = 0; i < 200; ++i) {
        Step();
        if (cc->GetTimer() > last) break;
        last = cc->GetTimer();
    }
    EXPECT_FLOAT_EQ(cc->GetTimer(), 0.2f);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_NO_TARGET);
    bot.SetCustomTarget(prey);
    // 5 steps are 0.17 s, still short of 0.2 s. Two more make 0.23 s, and the look finds the prey
    // again.
    Step(5);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_NO_TARGET) << "until the next look";
    Step(2);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_START);
}

TEST_F(CloseCombatSpecialTest, TheRecordRoundTripsAndAShortOrOutOfRangeOneFails)
{
    AIBehaviourCloseCombatSpecial* cc = Bind();
    // Gives the record a flag that a fresh binding does not have.
    cc->SetParam(AIBC_KEEP_MOVING);
    cc->SetParam(AIBC_TURN_FIRST);
    Step(5);
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatSpecial::STATE_WAIT_STRIKE);
    const SavedPart first = SavePart([&](scStream& s) { return cc->SaveState(s); });
    bot.SetBehaviour(nullptr, 0);
    ASSERT_EQ(Bind(), cc);
    // Shows that the rebinding cleared the flag, so finding it set after the loading proves that
    // it came from the record.
    EXPECT_FALSE(cc->IsKeepMoving());
    ASSERT_TRUE(LoadPart(first, [&](scStream& s) { return cc->LoadState(s); }));
    EXPECT_TRUE(cc->IsKeepMoving());
    const SavedPart second = SavePart([&](scStream& s) { return cc->SaveState(s); });
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(second.flags, first.flags);

    // The state follows the 5 bytes of the base record.
    constexpr size_t kState = 5;
    // 6 is the highest state that loads; 7 and -1 lie just outside the range.
    for (const auto& [value, loads] : {std::pair{6, true}, std::pair{7, false}, std::pair{-1, false}}) {
        std::vector<uint8_t> data = first.data;
        // Puts the value in low byte first over the four bytes of the state.
        for (int i = 0; i < 4; ++i) data[kState + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        EXPECT_EQ(LoadPart(first, data, [&](scStream& s) { return cc->LoadState(s); }), loads) << value;
    }
    // The cuts leave 4 bytes, inside the base record, 8 bytes, inside the state, and all but the
    // last byte.
    for (size_t size : {size_t(4), kState + 3, first.data.size() - 1}) {
        const std::vector<uint8_t> shorter(first.data.begin(), first.data.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(LoadPart(first, shorter, [&](scStream& s) { return cc->LoadState(s); })) << size;
    }
}

}  // namespace
}  // namespace tvk::test::cc_special
