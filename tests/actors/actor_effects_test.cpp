// An actor's presentation effects: the eye blink's timing on the head's morph target, a facial
// expression's fade in, hold and fade out, the flash's strength, and the hurt flash a second hit
// within its hold leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorServiceDoubles.h"
#include "actors/ActorTestWorld.h"
#include "anim/FacialExpressionSet.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/DamageInfo.h"
#include "scene/RenderParam.h"
#include "support/FileRoots.h"
#include "support/ObjectSeamFakes.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// An actor whose body is one fake renderable: a "head" block with the eye and two expression
// targets. Its blink and expression state is read back as the frame leaves it.
class FaceActor : public Actor {
public:
    FaceActor()
    {
        body.blocks.push_back({"head", {"headEye", "smile", "frown"}});
        SetHidden(false);
    }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override
    {
        if (out) out->Add(body.Handle());
    }
    // The weight of the head's target; negative when it is not set.
    float Weight(const char* target) const
    {
        for (size_t t = 0; t < body.blocks[0].morph_targets.size(); ++t)
            if (body.blocks[0].morph_targets[t] == target) {
                auto found = body.morphs.find({0, int(t)});
                return found == body.morphs.end() ? -1.0f : found->second;
            }
        return -1.0f;
    }
    int BlinkState() const { return m_eye_blink_state; }
    int BlinkTimer() const { return m_eye_blink_timer; }
    int ExpressionPhase() const { return m_expression_phase; }
    void Kill() { SetDestroyed(true); }

    FakeRenderable body;
};

class ActorEffectsTest : public ::testing::Test {
protected:
    ActorEffectsTest()
    {
        actor = new FaceActor();
        world.world.AddObjectToWorld(actor, true);
    }

    FakeGeometry geometry;
    ActorTestWorld world;
    FaceActor* actor = nullptr;
};

float SmoothStep(float w) { return (3.0f - 2.0f * w) * w * w; }

// 10 ms frames: closing over 25 ms, one frame closed, opening over 50 ms, then open for 1 to 3 s.
TEST_F(ActorEffectsTest, ALivingActorBlinksAtOnceClosingOpeningAndWaitingOneToThreeSeconds)
{
    struct Frame {
        int state;
        float weight;  // negative: the target is not set
    };
    const Frame frames[] = {
        {2, -1.0f},                    // the timer runs out at once: closing starts
        {2, 1.0f - 15.0f / 25.0f},     // 10 of 25 ms closed
        {2, 1.0f - 5.0f / 25.0f},
        {0, 1.0f},                     // shut
        {3, 1.0f},                     // the next frame starts opening
        {3, 40.0f / 50.0f},
        {3, 30.0f / 50.0f},
        {3, 20.0f / 50.0f},
        {3, 10.0f / 50.0f},
        {1, -1.0f},                    // open: the target is removed
    };
    g_global_rnd.Seed(7);
    int i = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(i++);
        actor->EyeBlink(0.01f);
        EXPECT_EQ(actor->BlinkState(), frame.state);
        if (frame.weight < 0.0f) EXPECT_LT(actor->Weight("headEye"), 0.0f);
        else EXPECT_NEAR(actor->Weight("headEye"), frame.weight, 1e-5f);
    }
    EXPECT_GE(actor->BlinkTimer(), 1000);
    EXPECT_LE(actor->BlinkTimer(), 3000);
    const int wait = actor->BlinkTimer();
    // The eyes stay open until the drawn time has passed.
    for (int ms = 10; ms < wait; ms += 10) actor->EyeBlink(0.01f);
    EXPECT_EQ(actor->BlinkState(), 1);
    actor->EyeBlink(0.01f);
    EXPECT_EQ(actor->BlinkState(), 2);
}

TEST_F(ActorEffectsTest, ALongFrameCountsAtMostThirtyTwoSecondsOfBlinking)
{
    actor->EyeBlink(0.01f);
    ASSERT_EQ(actor->BlinkState(), 2);
    actor->EyeBlink(100.0f);  // far beyond the 16-bit timer
    EXPECT_EQ(actor->BlinkState(), 0);
    EXPECT_EQ(actor->BlinkTimer(), 0);
    EXPECT_FLOAT_EQ(actor->Weight("headEye"), 1.0f);
}

TEST_F(ActorEffectsTest, ADeadActorsBlinkResetsAndItsEyesKeepTheirWeight)
{
    for (int i = 0; i < 2; ++i) actor->EyeBlink(0.01f);
    const float weight = actor->Weight("headEye");
    ASSERT_GT(weight, 0.0f);
    actor->Kill();
    actor->EyeBlink(0.01f);
    EXPECT_EQ(actor->BlinkState(), 0);
    EXPECT_EQ(actor->BlinkTimer(), 0);
    EXPECT_FLOAT_EQ(actor->Weight("headEye"), weight);
}

class ActorExpressionTest : public ActorEffectsTest {
protected:
    ActorExpressionTest()
    {
        files.data().write("actors/faces.def",
                           "#Smile\n{\n\tfe_name = smile\n\tref_name = head\n\tmt_name = smile\n"
                           "\tblend_time = 0.5\n\thold_time = 1\n}\n"
                           "#Frown\n{\n\tfe_name = frown\n\tref_name = head\n\tmt_name = frown\n"
                           "\tblend_time = 0.5\n\thold_time = 1\n}\n");
        actor->LoadFacialExpressions("actors/faces.def");
    }
    ~ActorExpressionTest() override { FacialExpressionSet::DestroyAll(); }

    FileRoots files;
};

// Fade 0.5 s, hold 1 s, fade 0.5 s, in frames of an eighth of a second.
TEST_F(ActorExpressionTest, AnExpressionFadesInForItsBlendTimeHoldsAndFadesOut)
{
    ASSERT_NE(actor->GetExpressionSet(), nullptr);
    ASSERT_TRUE(actor->PlayExpressionName("smile", false));
    const float step = 0.125f;
    for (int frame = 1; frame <= 18; ++frame) {
        const float t = step * float(frame);
        SCOPED_TRACE(t);
        actor->ShowExpression(step);
        if (t <= 0.5f) {
            EXPECT_NEAR(actor->Weight("smile"), SmoothStep(t / 0.5f), 1e-5f);
        } else if (t <= 1.5f) {
            EXPECT_FLOAT_EQ(actor->Weight("smile"), 1.0f);
        } else if (t <= 2.0f) {
            EXPECT_NEAR(actor->Weight("smile"), SmoothStep(1.0f - (t - 1.5f) / 0.5f), 1e-5f);
        } else {
            EXPECT_LT(actor->Weight("smile"), 0.0f) << "gone";
            EXPECT_EQ(actor->ExpressionPhase(), 0);
            EXPECT_EQ(actor->GetExpressionIndex(), -1);
        }
    }
}

TEST_F(ActorExpressionTest, PlayingWithoutRestartKeepsThePlayingExpressionAndRestartSwapsIt)
{
    ASSERT_TRUE(actor->PlayExpressionName("smile", false));
    actor->ShowExpression(0.25f);
    const int32_t smiling = actor->GetExpressionIndex();
    EXPECT_FALSE(actor->PlayExpressionName("frown", false));
    EXPECT_EQ(actor->GetExpressionIndex(), smiling);
    EXPECT_GT(actor->Weight("smile"), 0.0f);

    EXPECT_TRUE(actor->PlayExpressionName("frown", true));
    EXPECT_LT(actor->Weight("smile"), 0.0f) << "the playing one is taken off";
    EXPECT_NE(actor->GetExpressionIndex(), smiling);
    EXPECT_FALSE(actor->PlayExpressionName("laugh", true)) << "no such expression";
    EXPECT_EQ(actor->ExpressionPhase(), 0);
    EXPECT_FALSE(actor->PlayExpressionName(nullptr, true));
}

TEST_F(ActorEffectsTest, AFlashOfOneGivesTwentyOneAndASecondAtOnceFortyOne)
{
    RenderParam::ActivateHDR();
    actor->StartFlashEffect(1.0f);
    EXPECT_FLOAT_EQ(actor->GetFlashEffect(), 21.0f);
    EXPECT_FALSE(RenderParam::IsHDRActive()) << "the renderer's own adaptation stops";
    actor->StartFlashEffect(1.0f);
    EXPECT_FLOAT_EQ(actor->GetFlashEffect(), 41.0f);
    RenderParam::ResetStatics();
}

TEST_F(ActorEffectsTest, TheFlashRunsDownOnALivingLocalPlayerAndGivesTheHDRBack)
{
    actor->setInputType(ControllableObject::kFirstLocalPlayer);
    actor->StartFlashEffect(0.0f);  // 1: one second
    actor->UpdateHurtEffects(0.5f);
    EXPECT_FLOAT_EQ(actor->GetFlashEffect(), 0.5f);
    EXPECT_FALSE(RenderParam::IsHDRActive());
    actor->UpdateHurtEffects(0.75f);
    EXPECT_FLOAT_EQ(actor->GetFlashEffect(), 0.0f);
    EXPECT_TRUE(RenderParam::IsHDRActive());
    RenderParam::ResetStatics();
}

TEST_F(ActorEffectsTest, ASecondHitWithinTheHurtFlashHoldKeepsTheFirstFlash)
{
    actor->setInputType(ControllableObject::kFirstLocalPlayer);
    DamageInfo first;
    actor->HurtEffects(first);
    const float flash = actor->GetHurtFlash();
    const float hold = actor->GetHurtFlashHold();
    EXPECT_GE(flash, 0.1f);
    EXPECT_LT(flash, 0.2f);
    EXPECT_GE(hold, 1.5f);
    EXPECT_LT(hold, 2.5f);
    EXPECT_FLOAT_EQ(actor->GetHurtTimer(), 0.4f);

    actor->UpdateHurtEffects(0.05f);
    DamageInfo second;
    actor->HurtEffects(second);
    EXPECT_FLOAT_EQ(actor->GetHurtFlashHold(), hold);
    EXPECT_FLOAT_EQ(actor->GetHurtFlash(), flash - 0.05f) << "only the frame's run-down";
    EXPECT_FLOAT_EQ(actor->GetHurtTimer(), 0.4f) << "the timer starts again";
}

// The hurt timer that runs out in the frame of a hurt stays marked for one more frame.
TEST_F(ActorEffectsTest, TheHurtTimerRunningOutInTheFrameOfAHurtBecomesMinusATenth)
{
    actor->setInputType(ControllableObject::kFirstLocalPlayer);
    world.world.SetTimeValue(3.0f);
    DamageInfo hit;
    actor->HurtEffects(hit);
    actor->UpdateHurtEffects(0.5f);
    EXPECT_FLOAT_EQ(actor->GetHurtTimer(), -0.1f);
    actor->HurtEffects(hit);
    world.world.SetTimeValue(3.5f);
    actor->UpdateHurtEffects(0.5f);
    EXPECT_FLOAT_EQ(actor->GetHurtTimer(), 0.0f);
}

TEST_F(ActorEffectsTest, OnlyLocalPlayersAreHurt)
{
    for (int32_t kind : {int32_t(INPUT_AI), int32_t(INPUT_REMOTE_PLAYER)}) {
        actor->setInputType(kind);
        DamageInfo hit;
        actor->HurtEffects(hit);
        EXPECT_FLOAT_EQ(actor->GetHurtTimer(), 0.0f) << kind;
    }
}

// A dead actor's frame lets its active weapon go back to rest, every frame, in a multiplayer game
// only (in single player the dead stop before).
TEST_F(ActorEffectsTest, ADeadActorsWeaponIsResetInMultiplayerOnly)
{
    WeaponLinkDouble weapons;
    actor->Kill();
    for (bool multiplayer : {false, true}) {
        SessionManager::SetSessionType(multiplayer ? SessionManager::SESSION_SERVER : SessionManager::SESSION_NONE);
        weapons.calls.clear();
        actor->UpdateHurtEffects(0.1f);
        actor->UpdateHurtEffects(0.1f);
        const std::vector<std::string> expected =
            multiplayer ? std::vector<std::string>{"ResetActiveWeapon", "ResetActiveWeapon"} : std::vector<std::string>{};
        EXPECT_EQ(weapons.calls, expected) << multiplayer;
    }
    SessionManager::ResetSessionType();
}

}  // namespace
}  // namespace tvk::test
