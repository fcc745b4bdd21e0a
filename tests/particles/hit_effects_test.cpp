// The hit effect manager: the types its file gives, the instant part of a hit (blur pulse,
// scratches, kick), the running effects (speed factor, FOV shake) and their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/XMLClass.h"
#include "objects/DamageInfo.h"
#include "objects/TransformObject.h"
#include "particles/EffectManager.h"
#include "particles/HitEffectManager.h"

namespace {

// A host with one player, the page's areas as the strings' addresses and a record of its calls.
class RecordingHost : public tvk::HitEffectHost {
public:
    // Constructing a host installs it and destroying it clears the host again, so a test must
    // declare one before the calls it wants recorded. The blur test declares none and runs without
    // a host.
    RecordingHost() { Install(this); }
    ~RecordingHost() override { Install(nullptr); }
    bool IsPlayer(BaseObject* object) override { return object && object == player; }
    bool HasController(BaseObject*) override { return true; }
    void SetDamageBars(BaseObject*, BaseObject*, float damage) override { bars.push_back(damage); }
    // Null while hud is false stands for a page that does not exist yet. Otherwise the handle is
    // the address of the matching string in names.
    void* FindHudArea(const char* name) override { return hud ? Named(name) : nullptr; }
    void* FindHudEvent(const char* name) override { return hud ? Named(name) : nullptr; }
    bool IsAreaShowing(void* area) override { return area == showing; }
    // The cast back to std::string is valid only because event handles come from Named.
    // Remembering the area makes IsAreaShowing true for it from now on, which is what keeps a
    // second scratch on that side from starting.
    void RunEvent(void* event, void* area) override
    {
        runs.push_back(static_cast<std::string*>(event)->c_str());
        showing = area;
    }
    void StartHitMove(BaseObject*, const char* category, const VECTOR3&) override { kicks.push_back(category); }
    void SetSpeedFactor(float factor) override { speed = factor; }

    // Returns a pointer into names, so the vector must not grow or shrink once a handle has been
    // given out. An unknown name, such as an empty one, gives null.
    void* Named(const std::string& name)
    {
        for (std::string& known : names)
            if (known == name) return &known;
        return nullptr;
    }

    std::vector<std::string> names{"scratch_left", "scratch_right", "show_left", "show_right"};
    // While this is null, IsPlayer is false for every object, so a test that needs the player's
    // path has to set it first.
    BaseObject* player = nullptr;
    bool hud = true;
    void* showing = nullptr;
    std::vector<float> bars;
    std::vector<std::string> runs;
    std::vector<std::string> kicks;
    // Starts at a value no test expects, so a speed factor that was never set cannot pass for a
    // result.
    float speed = -1.0f;
};

class HitEffectsTest : public ::testing::Test {
protected:
    // Both managers are singletons shared by the whole test program. Resetting the effects here
    // and deleting both afterwards keeps types, running effects and orders from leaking into the
    // next test.
    HitEffectsTest() : hits(*HitEffectManager::GetInstance()) { EffectManager::GetInstance()->Reset(); }
    ~HitEffectsTest() override
    {
        HitEffectManager::DeleteInstance();
        EffectManager::DeleteInstance();
    }

    void Parse(const char* text)
    {
        XMLClass document;
        // A failed ASSERT leaves only Parse, not the calling test, which then goes on without the
        // types.
        ASSERT_EQ(document.Read(text, 0), 0u);
        hits.ParseXmlElement(&document);
    }

    HitEffectManager& hits;
};

constexpr char kTypes[] = R"(<?xml version="1.0"?>
<hit_effects>
  <effect_type name="plain" speed_modifier="0.5" speed_modifier_duration="1"/>
  <other name="ignored"/>
  <effect_type name="slow" speed_modifier="0.7" speed_modifier_duration="1" motion_blur_strength="0.5"
      motion_blur_duration="0.2" motion_blur_blend_out="0.3" fov_kick_amplitude="0.1" fov_kick_duration="0.4"
      scratch_left="scratch_left" scratch_right="scratch_right" scratch_show_event_left="show_left"
      scratch_show_event_right="show_right" kick_animation_category_left="kick_l" kick_animation_category_right="kick_r"
      show_damage_bars="false"/>
</hit_effects>)";

}  // namespace

TEST_F(HitEffectsTest, TypesComeFromTheirElements)
{
    Parse(kTypes);
    // The list has three child elements, but the one called "other" is skipped.
    ASSERT_EQ(hits.GetTypes().size(), 2u);
    const auto& plain = *hits.GetTypes()[0];
    EXPECT_EQ(plain.fov_kick_amplitude, -1.0f) << "no kick attributes keep -1";
    EXPECT_EQ(plain.fov_kick_duration, -1.0f);
    EXPECT_TRUE(plain.show_damage_bars);
    EXPECT_EQ(plain.total_duration, 1.0f);
    const auto& slow = *hits.GetTypes()[1];
    EXPECT_FALSE(slow.show_damage_bars);
    EXPECT_FLOAT_EQ(slow.total_duration, 1.0f) << "the largest of kick, blur and speed";
    EXPECT_EQ(slow.texts[HitEffectManager::HitEffectType::KICK_RIGHT], "kick_r");
    Parse(kTypes);
    EXPECT_EQ(hits.GetTypes().size(), 4u) << "a second file adds to the types";
}

TEST_F(HitEffectsTest, TwoRunningEffectsAverageTheirSpeedAndEnd)
{
    RecordingHost host;
    Parse(kTypes);
    DamageInfo hit;
    hits.AddHitEffect("plain", hit);
    hits.AddHitEffect("slow", hit);
    hits.AddHitEffect("unknown", hit);
    EXPECT_EQ(hits.GetRunning().size(), 2u) << "a name no type has starts nothing";
    // Both effects still run at 0.1 s, so the factor is the mean of 0.5 and 0.7, which is 0.6.
    hits.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(host.speed, 0.6f);
    // This brings the time to 1.1 s, past the total duration of 1 s that both types have.
    hits.AdvanceTime(1.0f);
    EXPECT_TRUE(hits.GetRunning().empty());
    EXPECT_FLOAT_EQ(host.speed, 1.0f) << "nothing contributes: full speed";
}

TEST_F(HitEffectsTest, TheBlurPulsesAndTheViewShakesEveryOtherWay)
{
    Parse(kTypes);
    DamageInfo hit;
    hits.AddHitEffect("slow", hit);
    EffectManager& effects = *EffectManager::GetInstance();
    // No blend in: the pulse starts at full strength, then fades out.
    EXPECT_TRUE(effects.MotionBlurOrders().orders[0].active);
    EXPECT_EQ(effects.MotionBlurOrders().orders[0].start_values[0], 0.5f);
    // Two orders carry the pulse, the full strength part and the fade out, so the third slot must
    // stay free.
    EXPECT_TRUE(effects.MotionBlurOrders().orders[1].active);
    EXPECT_FALSE(effects.MotionBlurOrders().orders[2].active);
    std::vector<float> kicks;
    for (int frame = 0; frame < 3; ++frame) {
        hits.AdvanceTime(0.1f);
        const auto& add = effects.FovAdditiveOrders().orders;
        for (const auto& order : add)
            if (order.active && order.one_frame) kicks.push_back(order.start_values[0]);
        // The kicks are read before this call. The count of three below holds only if a one-frame
        // order is gone by the next frame, or older kicks would be collected again.
        effects.AdvanceTime(0.0f);
    }
    ASSERT_EQ(kicks.size(), 3u);
    // The kick shrinks linearly from 0.1 over 0.4 s while its sign alternates: at 0.1 s it is 0.1
    // * (1 - 0.1 / 0.4) = 0.075, at 0.2 s 0.05 and at 0.3 s 0.025.
    EXPECT_NEAR(kicks[0], -0.075f, 1e-6f) << "the first frame is negative";
    EXPECT_NEAR(kicks[1], 0.05f, 1e-6f);
    EXPECT_NEAR(kicks[2], -0.025f, 1e-6f);
}

TEST_F(HitEffectsTest, AScratchAlreadyShowingIsNotRestartedAndThePlayerIsKicked)
{
    RecordingHost host;
    TransformObject player;
    host.player = &player;
    host.hud = false;
    Parse(kTypes);
    DamageInfo hit;
    hit.SetHitObject(&player);
    hit.SetDirection(VECTOR3(1, 0, 0));  // along the player's side axis: from the left
    hits.AddHitEffect("slow", hit);
    EXPECT_TRUE(host.runs.empty()) << "no page yet";
    EXPECT_FALSE(hits.GetTypes()[1]->looked_up) << "looked up again once the page exists";
    host.hud = true;
    hits.AddHitEffect("slow", hit);
    hits.AddHitEffect("slow", hit);
    ASSERT_EQ(host.runs.size(), 1u) << "the second scratch on the same side is not restarted";
    EXPECT_EQ(host.runs[0], "show_left");
    // All three hits kick the player, including the one made while there was no page and the one
    // whose scratch was not restarted.
    EXPECT_EQ(host.kicks, (std::vector<std::string>{"kick_l", "kick_l", "kick_l"}));
    EXPECT_TRUE(host.bars.empty()) << "this type shows no damage bars";
    hits.AddHitEffect("plain", hit);
    EXPECT_EQ(host.kicks.back(), "hit") << "without both categories the kick is \"hit\"";
    EXPECT_EQ(host.bars.size(), 1u);
}
