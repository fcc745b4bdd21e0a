// GUI animations: keys read into typed values, interpolation between the keys around the time,
// looping with its events fired again, the end event, the pause, and animations without length.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "files/XMLClass.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "support/GuiFixture.h"

namespace {

using tvk::test::GuiFixture;

// One page for the fixture's tests, with one animation for each behaviour. Each event sets a $GAME
// variable of its own, which the host records as a line such as "game tick=1", so the trace tells
// which events ran and in what order. No animation names "area_ended"; a test sets it on the area
// instead.
constexpr const char* kAnimationPage = R"(<page name="p" visible="1">
    <event name="tick">$GAME.tick = "1";</event>
    <event name="tock">$GAME.tock = "1";</event>
    <event name="ended">$GAME.ended = "1";</event>
    <event name="area_ended">$GAME.area_ended = "1";</event>
    <animation name="blink"><key time="0" visible="0"/><key time="1" visible="1"/></animation>
    <animation name="loop" looping="1">
        <key time="0" on_keyframe_event="tick" position="0,0"/>
        <key time="1" on_keyframe_event="tock"/>
        <key time="2" position="200,100"/>
    </animation>
    <animation name="fade" on_eof="ended" pausable="0">
        <key time="0" color="ff000000" rotation="0"/><key time="1" color="ffffffff" rotation="90"/>
    </animation>
    <animation name="same"><key time="0" font_size="10"/><key time="1" font_size="20"/><key time="1" font_size="40"/></animation>
    <animation name="empty" looping="1"/>
    <animation name="mixed"><key time="0" position="10,10"/><key time="1" position="50%,10"/></animation>
    <text name="a" position="0,0" size="100,40" text="a"/>
</page>)";

// Google Test builds a new fixture for each test, so the trace, the pause switch and the playing
// instance start afresh. The page and area are looked up through f, which is constructed before
// the constructor's body runs.
class GuiAnimationTest : public ::testing::Test {
protected:
    GuiAnimationTest()
    {
        page = f.AddPage(kAnimationPage);
        area = page->GetArea("a", false);
    }
    // Starts an animation through the same attribute an event script sets. A failed assertion here
    // returns from Play alone: the failure is recorded and the calling test goes on.
    void Play(const char* name) { ASSERT_TRUE(area->SetAttribute("play_animation", name)); }
    GuiFixture f;
    GuiPage* page = nullptr;
    GuiArea* area = nullptr;
};

TEST_F(GuiAnimationTest, KeysAreReadIntoTheirAttributesTypes)
{
    GuiAnimation* loop = page->GetAnimation("loop", false);
    ASSERT_NE(loop, nullptr);
    EXPECT_FLOAT_EQ(loop->GetLength(), 2.0f);
    EXPECT_EQ(loop->GetAttributeCount(), 1) << "only \"position\" is animated";
    // The key at 1 s has an event but no position, so position has keys at 0 and 2 only. The
    // events are kept in a list of their own, here tick and tock.
    EXPECT_EQ(loop->GetKeyframes(0).size(), 2u);
    EXPECT_EQ(loop->GetKeyframeEvents().size(), 2u);
    struct Case {
        const char* name;
        const char* text;
        bool parsed;
        GuiVariable::Type type;
    };
    // The percent sign decides between plain and mask types: "3,4" becomes VEC2 while "10%,5"
    // becomes VEC2_MASK. A font size stays a FLOAT even when written as "50%".
    for (const Case& c : {Case{"color", "ff7f7f7f", true, GuiVariable::COLOR}, Case{"uv", "0,0,50%,1", true, GuiVariable::VEC4_MASK},
                          Case{"visible", "yes", false, GuiVariable::NONE}, Case{"size_delta", "10%,5", true, GuiVariable::VEC2_MASK},
                          Case{"font_size", "50%", true, GuiVariable::FLOAT}, Case{"rotation", "36001", false, GuiVariable::NONE},
                          Case{"position_delta", "3,4", true, GuiVariable::VEC2}, Case{"text", "x", false, GuiVariable::NONE}}) {
        // A fresh value for each row, so a refused text has to leave NONE and can't pass on the
        // type read by the row before.
        GuiVariable value;
        EXPECT_EQ(GuiAnimation::ParseKeyValue(GuiKey(c.name), c.text, value), c.parsed) << c.name;
        EXPECT_EQ(value.GetType(), c.type) << c.name;
    }
}

TEST_F(GuiAnimationTest, AVisibleKeyHoldsUntilTheNextKeysTime)
{
    Play("blink");
    area->AdvanceTime(0.5f);
    EXPECT_FALSE(area->IsVisible());
    // The time is now 0.99. Visibility is not mixed between keys, so the first key's 0 still holds
    // just short of the second key.
    area->AdvanceTime(0.49f);
    EXPECT_FALSE(area->IsVisible());
    area->AdvanceTime(0.02f);
    EXPECT_TRUE(area->IsVisible()) << "from the last key's time on";
    // An animation that doesn't loop is dropped from its area at its end, but the last key's value
    // has been applied and stays.
    EXPECT_EQ(area->GetAnimationInstance(), nullptr) << "ended";
}

TEST_F(GuiAnimationTest, ALoopContinuesPastItsLengthAndFiresItsEventsAgain)
{
    Play("loop");
    area->AdvanceTime(0.1f);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game tick=1"});
    f.host.trace.clear();
    // 0.1 + 2.4 = 2.5 s, which is 0.5 s into the second round of a 2 s loop. The step passes
    // "tock" at 1 s and also wraps past the key at 0, yet only "tock" is expected from this
    // advance.
    area->AdvanceTime(2.4f);
    GuiAnimationInstance* instance = area->GetAnimationInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_NEAR(instance->GetTime(), 0.5f, 1e-5f);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game tock=1"}) << "the event of the time passed";
    // Position runs from 0 to 200 over 2 s, so 0.5 s gives 200 * 0.25 = 50. The key at 1 s has no
    // part in it, having no position.
    EXPECT_NEAR(area->Placement().position.x, 50.0f, 1e-3f) << "a quarter of the way at 0.5 s";
    f.host.trace.clear();
    // Moving from 0.5 to 0.6 s crosses no key. The "tick" seen here is the one at time 0 that the
    // wrap went past, delivered one advance later.
    area->AdvanceTime(0.1f);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game tick=1"}) << "the first event again";
}

TEST_F(GuiAnimationTest, ColoursMixByChannelTruncatedAndTheEndEventRuns)
{
    // The pause stays on for the whole test, so any progress of "fade" shows that pausable="0"
    // exempts it.
    f.gui->SetAnimPauseEnabled(true);  // "fade" is not pausable
    Play("fade");
    area->AdvanceTime(0.5f);
    // Half way from 00 to ff is 127.5, cut to 127 = 7f; rounding up would give 80. Alpha is ff in
    // both keys and stays so.
    EXPECT_EQ(area->GetColor(), 0xFF7F7F7Fu);
    EXPECT_TRUE(f.host.trace.empty());
    area->AdvanceTime(0.6f);
    EXPECT_EQ(area->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game ended=1"}) << "the animation's end event";

    f.host.trace.clear();
    // The area's own end event takes the place of the animation's on_eof: the trace below must
    // hold "area_ended" alone, without "ended".
    ASSERT_TRUE(area->SetAttribute("on_animation_eof", "area_ended"));
    Play("fade");
    area->AdvanceTime(2.0f);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game area_ended=1"}) << "the area's end event instead";
}

TEST_F(GuiAnimationTest, KeysOfEqualTimesJumpAndThePauseFreezesPausableOnes)
{
    Play("same");
    area->AdvanceTime(0.5f);
    GuiText* text = page->GetText("a");
    EXPECT_FLOAT_EQ(text->GetFontSize(), 15.0f);
    // The time is exactly 1, where two keys stand. The size climbs towards 20 and then jumps to
    // 40, since the later of the equal keys counts from that time on.
    area->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(text->GetFontSize(), 40.0f) << "at the last key's time the last key holds";

    Play("loop");
    // "loop" doesn't set pausable and is frozen by the pause. Its instance stays on the area with
    // its time at 0, and goes on from there once the pause is lifted.
    f.gui->SetAnimPauseEnabled(true);
    area->AdvanceTime(1.0f);
    EXPECT_EQ(area->GetAnimationInstance()->GetTime(), 0.0f);
    f.gui->SetAnimPauseEnabled(false);
    area->AdvanceTime(1.0f);
    EXPECT_EQ(area->GetAnimationInstance()->GetTime(), 1.0f);
    EXPECT_TRUE(area->SetAttribute("stop_animation", ""));
    EXPECT_EQ(area->GetAnimationInstance(), nullptr);
    EXPECT_FALSE(area->SetAttribute("play_animation", "missing"));
}

TEST_F(GuiAnimationTest, ALoopWithoutLengthEndsAtItsFirstAdvance)
{
    // Without keys the length is 0, so looping="1" has nothing to wrap around and the instance is
    // dropped.
    Play("empty");
    area->AdvanceTime(0.1f);
    EXPECT_EQ(area->GetAnimationInstance(), nullptr);

    Play("mixed");
    // Read after the animation has started but before it advances, so the check compares against
    // whatever position the area has then. Between "10,10" and "50%,10" no value is mixed, and x
    // keeps it.
    const VECTOR2 before = area->Placement().position;
    area->AdvanceTime(0.5f);
    EXPECT_EQ(area->Placement().position.x, before.x) << "keys of different units are not mixed";
}

TEST(GuiAnimation, ALoopOfZeroLengthStopsInsteadOfDividingByZero)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p">
        <animation name="flat" looping="1"><key time="0" color="ff102030"/><key time="0" color="ff405060"/></animation>
        <area name="a"/>
    </page>)");
    GuiArea* area = page->GetArea("a", false);
    ASSERT_TRUE(area->SetAttribute("play_animation", "flat"));
    // Both keys stand at time 0, so the length is 0 although there are keys. The last key's colour
    // still has to reach the area before the instance goes.
    area->AdvanceTime(0.25f);
    EXPECT_EQ(area->GetAnimationInstance(), nullptr) << "stopped as a one-shot";
    EXPECT_EQ(area->GetColor(), 0xFF405060u);
}

}  // namespace

namespace {

TEST(GuiAnimation, AKeyframeEventMayStopOrReplaceItsOwnAnimation)
{
    GuiFixture f;
    // The scripts set stop_animation and play_animation without a prefix, which acts on the area
    // whose animation fired the event. They therefore remove or replace the instance while it is
    // still being advanced.
    GuiPage* page = f.AddPage(R"(<page name="p">
        <event name="stop">stop_animation = "";</event>
        <event name="swap">play_animation = "next"; $GAME.swapped = "1";</event>
        <animation name="stops"><key time="0" on_keyframe_event="stop" color="ff000000"/><key time="1" color="ffffffff"/></animation>
        <animation name="swaps"><key time="0" on_keyframe_event="swap" color="ff000000"/><key time="1" color="ffffffff"/></animation>
        <animation name="next"><key time="0" color="ff102030"/><key time="5" color="ff102030"/></animation>
        <area name="a"/>
    </page>)");
    GuiArea* area = page->GetArea("a", false);
    ASSERT_TRUE(area->SetAttribute("play_animation", "stops"));
    area->AdvanceTime(0.1f);
    EXPECT_EQ(area->GetAnimationInstance(), nullptr) << "stopped by its own event";
    ASSERT_TRUE(area->SetAttribute("play_animation", "swaps"));
    area->AdvanceTime(0.1f);
    ASSERT_NE(area->GetAnimationInstance(), nullptr);
    EXPECT_EQ(area->GetAnimationInstance()->GetAnimation(), page->GetAnimation("next", false));
    // The script's second statement ran too, so replacing the animation doesn't cut short the
    // event that did it.
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game swapped=1"});
    // Both keys of "next" have the same colour, so the check doesn't depend on how much of the
    // earlier step the new animation received.
    area->AdvanceTime(0.1f);
    EXPECT_EQ(area->GetColor(), 0xFF102030u) << "the new animation plays on";
}

}  // namespace

namespace {

// The keys around a time as a plain first-match scan: the first pair whose times hold it, the first
// key before them all and the last key after.
void PlainKeyPair(const GuiAnimation& animation, int32_t index, float time, const GuiKeyframe*& k0,
                  const GuiKeyframe*& k1)
{
    const std::vector<GuiKeyframe>& keys = animation.GetKeyframes(index);
    // The attribute must have at least one key. Returning the same key twice gives a span of 0,
    // which the caller turns into that key's plain value.
    k0 = k1 = &keys.front();
    if (keys.size() <= 1 || time < keys[0].time) return;
    for (size_t j = 0; j + 1 < keys.size(); ++j) {
        // The interval excludes its end, so a pair of equal times holds no time and is passed
        // over: at 0.5 s in "ascending", position starts from 120,10 and not 100,50. In
        // "unordered", 1.5 s lies within both 0 to 2 and 1 to 3, and the first pair wins.
        if (keys[j].time <= time && time < keys[j + 1].time) {
            k0 = &keys[j];
            k1 = &keys[j + 1];
            return;
        }
    }
    k0 = k1 = &keys.back();
}

// A page of the animations and one area "a".
GuiPage* PageOfOneArea(GuiFixture& f, const std::string& animations)
{
    return f.AddPage("<page name=\"p\">" + animations + "<area name=\"a\"/></page>");
}

// Stricter than ==, which takes 0 and -0 as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameValue(const GuiVariable& a, const GuiVariable& b)
{
    VECTOR2 a2, b2;
    VECTOR4 a4, b4;
    uint16_t am = 0, bm = 0;
    a.GetVECTOR2Mask(a2, am);
    b.GetVECTOR2Mask(b2, bm);
    a.GetVECTOR4Mask(a4, am);
    b.GetVECTOR4Mask(b4, bm);
    return a.GetType() == b.GetType() && am == bm && a.GetDWORD() == b.GetDWORD() &&
           SameBits(a.GetFloat(), b.GetFloat()) && SameBits(a2.x, b2.x) && SameBits(a2.y, b2.y) &&
           SameBits(a4.x, b4.x) && SameBits(a4.y, b4.y) && SameBits(a4.z, b4.z) && SameBits(a4.w, b4.w);
}

// Frame after frame (seeded steps, some long enough to skip keys or wrap the loop), every animated
// value is the one the plain scan and mix give, to the bit: keys in ascending order, keys of equal
// times, and keys out of order, where more than one pair may hold a time and the first one counts;
// an animation of many attributes too.
TEST(GuiAnimation, ValuesFollowTheFirstKeyPairHoldingTheTimeFrameAfterFrame)
{
    GuiFixture f;
    GuiPage* page = PageOfOneArea(f, R"(
        <animation name="ascending" looping="1">
            <key time="0" position="0,0" size="40,40" color="ff000000" uv="0,0,50%,50%" rotation="0"/>
            <key time="0.5" position="100,50" size="60,30" color="ff808080" uv="10%,10%,60%,60%" rotation="45"/>
            <key time="0.5" position="120,10" color="80ff2040"/>
            <key time="1" position="200,0" size="40,60" color="ffffffff" uv="20%,20%,70%,70%" rotation="90"/>
            <key time="2" position="0,0" size="40,40" color="ff000000" uv="0,0,50%,50%" rotation="0"/>
        </animation>
        <animation name="unordered" looping="1">
            <key time="0" position="0,0" color="ff000000"/>
            <key time="2" position="300,30" color="ff204060"/>
            <key time="1" position="50,70" color="ffffffff"/>
            <key time="3" position="10,10" color="00102030"/>
            <key time="0.5" rotation="10"/><key time="2.5" rotation="80"/>
        </animation>
        <animation name="many" looping="1">
            <key time="0" position="0,0" size="40,40" color="ff000000" color_h="ff000000" uv="0,0,50%,50%"
                 position_h="0,0" size_h="10,10" rotation="0" rotation_delta="0"/>
            <key time="0.3" color_h="ff102030" size_h="5,5" rotation_delta="15"/>
            <key time="0.7" position="90,20" size="20,50" color="ff4080c0" color_h="20ffffff" uv="0,0,60%,60%"
                 position_h="30,40" size_h="50,20" rotation="30" rotation_delta="-20"/>
            <key time="1.5" position="10,90" size="60,60" color="80808080" color_h="ff000000" uv="0,0,40%,70%"
                 position_h="0,0" size_h="10,10" rotation="-40" rotation_delta="0"/>
        </animation>)");
    GuiArea* area = page->GetArea("a", false);
    // A fixed seed and plain remainders give the same steps with every standard library; the
    // library's distributions may differ between implementations.
    std::mt19937 rng(2027);
    for (const char* name : {"ascending", "unordered", "many"}) {
        ASSERT_TRUE(area->SetAttribute("play_animation", name));
        const GuiAnimation* animation = page->GetAnimation(name, false);
        for (int frame = 0; frame < 600; ++frame) {
            // About one step in ten is long, up to 999 / 400 = 2.4975 s, enough to wrap
            // "ascending" and "many" at once. The rest are at most 0.066 s, and a step of 0 can
            // occur.
            const float dt = rng() % 10 == 0 ? float(rng() % 1000) / 400.0f : float(rng() % 100) / 1500.0f;
            area->AdvanceTime(dt);
            const GuiAnimationInstance* instance = area->GetAnimationInstance();
            ASSERT_NE(instance, nullptr);
            for (int32_t i = 0; i < animation->GetAttributeCount(); ++i) {
                const GuiKeyframe *k0 = nullptr, *k1 = nullptr;
                PlainKeyPair(*animation, i, instance->GetTime(), k0, k1);
                const float span = k1->time - k0->time;
                GuiVariable expected, value;
                // The expected value comes from the same mixing function the instance offers, so
                // this test checks the choice of keys and the factor, not the mixing itself.
                const bool mixed = GuiAnimationInstance::InterpolateAttribute(
                    k0->value, k1->value, span != 0.0f ? (instance->GetTime() - k0->time) / span : 0.0f, expected);
                ASSERT_EQ(instance->GetAttributeValue(i, value), mixed) << name << " frame " << frame;
                ASSERT_TRUE(SameValue(value, expected)) << name << " frame " << frame << " attribute " << i
                                                        << " time " << instance->GetTime();
            }
        }
    }
}

// Keys read again while an instance plays are the ones it interpolates from then on (the keys it
// found before belong to the old reading).
TEST(GuiAnimation, KeysReadAgainReplaceTheOnesAPlayingInstanceFound)
{
    GuiFixture f;
    GuiPage* page = PageOfOneArea(f, R"(<animation name="move">
        <key time="0" position="0,0"/><key time="4" position="400,0"/></animation>)");
    GuiArea* area = page->GetArea("a", false);
    ASSERT_TRUE(area->SetAttribute("play_animation", "move"));
    area->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(area->Placement().position.x, 100.0f);
    XMLClass keys;
    const std::string_view text = R"(<?xml version="1.0"?><keys>
        <key time="0" position="0,0"/><key time="0.5" position="30,0"/><key time="2" position="60,0"/></keys>)";
    ASSERT_EQ(keys.Read(text, 0), 0u);
    GuiAnimation* animation = page->GetAnimation("move", false);
    // The new keys go in between Begin and End, while the instance keeps playing at 1 s.
    animation->BeginKeyframeParsing();
    for (XMLElement* key = keys.GetFirstElement(); key; key = key->GetNextElement())
        animation->InsertKeyframe(key);
    animation->EndKeyframeParsing();
    GuiVariable value;
    // Read without another advance: at 1 s the new keys at 0.5 and 2 apply, giving 30 + 30 * (0.5
    // / 1.5) = 40. The old keys would still give 100.
    ASSERT_TRUE(area->GetAnimationInstance()->GetAttributeValue(0, value));
    VECTOR2 position;
    uint16_t mask = 0;
    value.GetVECTOR2Mask(position, mask);
    EXPECT_FLOAT_EQ(position.x, 40.0f) << "a third of the way between the second and third new keys";
}

}  // namespace
