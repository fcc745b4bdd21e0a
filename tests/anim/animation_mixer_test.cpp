// Animation mixers: binding to a mesh and a descriptor, playing clips by index, category and special
// slot, the blend of the newest clip over the older ones, master and slave clips, blender and delta
// chains, waiting for resources, and the script class.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <lua.hpp>

#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asBlenderAnimableObject.h"
#include "anim/asDeltaAnimableObject.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "anim/MeshContainer.h"
#include "files/XMLClass.h"
#include "foundation/scStream.h"
#include "support/AnimFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptTestClasses.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// A clip of the figure's arm: `seconds` long at 10 frames a second.
ClipDescription TurningArmClip(float seconds, float angle)
{
    ClipDescription clip;
    clip.fps = 10;
    // Frames are counted with both ends, so 2.0 s gives uint32_t(20.5) + 1 = 21 frames, with 20
    // steps of 0.1 s between them. The added 0.5 rounds the product, so a float just under a whole
    // number doesn't lose a frame.
    clip.frame_count = uint32_t(seconds * 10.0f + 0.5f) + 1;
    const uint16_t last = uint16_t(clip.frame_count - 1);
    // Only the first and last frames carry keys, and both hold the same position, so the arm turns
    // about its joint without moving away from it.
    clip.nodes = {KeyedNode("arm_r", {0, last}, {VECTOR3(0.25f, 0.25f, 0), VECTOR3(0.25f, 0.25f, 0)},
                            {QUAT(0, 0, 0, 1), Turn(VECTOR3(0, 0, 1), angle)})};
    return clip;
}

// The mixer with its protected steps open to the test.
class OpenMixer : public asAnimationMixer {
public:
    using asAnimationMixer::resourceUpdated;
    using asAnimationMixer::UpdateDeltaWeights;
    using asAnimationMixer::UpdateWeights;
};

// Members are destroyed in reverse order: the mixer goes first, while the world and the fixture
// with its managers still exist. Keep the mixer declared after them.
class MixerTest : public ::testing::Test {
protected:
    MixerTest()
    {
        fixture.WriteClip("anims/idle.ani", TurningArmClip(1.0f, 10));
        fixture.WriteClip("anims/wave.ani", TurningArmClip(2.0f, 90));
        fixture.WriteClip("anims/nod.ani", TurningArmClip(1.0f, 30));
        // The "left|right" alternatives make two entries of the wave clip, so these three files
        // give four entries. Tests rely on "idle" staying first, at index 0, and on the speed,
        // blend time and flags set here.
        fixture.WriteText("anims/figure.def", "#animation\n{\n"
                                              "file = anims/idle.ani\ncategories = idle\nblend_time = 0.5\n"
                                              "file = anims/wave.ani\ncategories = wave, left|right\nspeed = 2\n"
                                              "file = anims/nod.ani\ncategories = Special, nod\ndelta_anim = true\n"
                                              "allow_hit_and_death = yes\n}\n");
        container = fixture.Figure();
        mixer.SetMeshContainer(container);
        mixer.SetAnimationDescriptorPath("anims/figure.def");
        // Each test body starts with the loads finished. This is an EXPECT because gtest's fatal
        // ASSERT macros can't be used in a constructor.
        EXPECT_TRUE(fixture.settle());
    }
    // Sets the world clock, against which clip blends, the slave's return and the delta fade-out
    // are measured. It moves no clip; a clip's own position changes through AdvanceTime or
    // SetTimePos.
    void At(float seconds) { world.SetTimeValue(seconds); }
    // The leading 1 is the number of category names that follow; a lookup by two names passes 2.
    int32_t Index(const char* category) { return mixer.GetAnimationIndex(1, category); }

    AnimFixture fixture;
    World world{true};
    MeshContainer* container = nullptr;
    OpenMixer mixer;
};

TEST_F(MixerTest, TheMixerIsReadyWhenItsMeshAndClipsAre)
{
    EXPECT_EQ(mixer.state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(mixer.GetWaitResourcesCount(), 0);
    ASSERT_NE(mixer.GetAnimableObject(), nullptr);
    EXPECT_NE(mixer.GetAnimableObject()->GetComponent("Keyframed"), nullptr);
    EXPECT_EQ(mixer.GetAnimationDescriptor()->GetAnimationCount(), 4);
}

// The newest clip sits at index 0 of the chain and older ones move up behind it, so the same index
// means a different instance after each play.
TEST_F(MixerTest, TheFirstClipTakesFullWeightAndTheNextBlendsInAlongItsCurve)
{
    At(10.0f);
    // With nothing to blend from, the clip gets full weight at once, although its entry has a
    // blend time of 0.5.
    ASSERT_TRUE(mixer.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "idle"));
    asAbstractAnimableObject* chain = mixer.GetAnimableObject();
    EXPECT_EQ(chain->GetAnimation(0)->GetWeight(), 1.0f);
    EXPECT_TRUE(chain->GetAnimation(0)->IsLooping());
    // The second argument is the blend time, here 1 s, so the blend runs from 10.0 to 11.0 on the
    // world clock.
    EXPECT_TRUE(mixer.PlayAnimationExF(1.0f, 1.0f, 0.0f, false, asAnimationMixer::AM_MASTER, Index("idle"), nullptr, 0.0f, true));
    EXPECT_EQ(chain->GetAnimation(0)->GetWeight(), 0.0f);
    At(10.25f);
    // Only the clock has moved since the play: weights follow the world time, not the clips'
    // positions.
    mixer.UpdateWeights();
    // 0.25 s into a blend of 1 s gives 0.25 on the straight curve, and the older clip takes the
    // remaining 0.75.
    EXPECT_NEAR(chain->GetAnimation(0)->GetWeight(), 0.25f, 1e-6f);
    EXPECT_NEAR(chain->GetAnimation(1)->GetWeight(), 0.75f, 1e-6f);
    At(11.0f);
    mixer.UpdateWeights();
    EXPECT_EQ(chain->GetAnimation(0)->GetWeight(), 1.0f);
    EXPECT_EQ(chain->GetAnimationCount(), 1) << "the older clip leaves once the newest is in";

    // Blend time 0: the new clip has full weight and the older ones go at the next update.
    EXPECT_TRUE(mixer.PlayAnimationExF(1.0f, 0.0f, 0.0f, false, asAnimationMixer::AM_MASTER, Index("idle"), nullptr, 0.0f, true));
    mixer.UpdateWeights();
    EXPECT_EQ(chain->GetAnimationCount(), 1);
    EXPECT_EQ(chain->GetAnimation(0)->GetWeight(), 1.0f);
}

// Strength 0 is a straight line. A positive strength holds the blend back in the first half and
// makes up for it in the second; a negative one does the reverse. At strength 1 the quarter point
// drops to 0.125 and the three-quarter point rises to 0.875, so the two still add up to 1.
TEST(BlendCurve, StrengthsShapeTheBlend)
{
    struct Case {
        float strength, quarter, threeQuarters;
    };
    for (const Case& c : {Case{0.0f, 0.25f, 0.75f}, Case{1.0f, 0.125f, 0.875f}, Case{-1.0f, 0.375f, 0.625f}}) {
        EXPECT_FLOAT_EQ(asAnimationMixer::BlendCurve(0.25f, c.strength), c.quarter) << c.strength;
        EXPECT_FLOAT_EQ(asAnimationMixer::BlendCurve(0.75f, c.strength), c.threeQuarters) << c.strength;
        // Start, middle and end are fixed points whatever the strength, so a blend still begins at
        // 0 and finishes at 1.
        for (float at : {0.0f, 0.5f, 1.0f}) EXPECT_FLOAT_EQ(asAnimationMixer::BlendCurve(at, c.strength), at) << c.strength;
    }
    // This comes to about 0.073, below the 0.125 of strength 1: the curve flattens further as the
    // strength grows.
    EXPECT_FLOAT_EQ(asAnimationMixer::BlendCurve(0.25f, 2.0f), 0.25f * (1.0f - std::sqrt(0.5f)));
}

TEST_F(MixerTest, ASlaveHandsBackToTheMasterSoThatTheBlendEndsWithIt)
{
    At(0.0f);
    EXPECT_TRUE(mixer.PlayAnimationExF(1.0f, 0.3f, 0.0f, false, asAnimationMixer::AM_SLAVE, Index("idle"), nullptr, 0.0f, true));
    EXPECT_EQ(mixer.GetMasterRetTime(), -1.0f) << "no master was ever played";
    At(5.0f);
    // This master is what the slave below returns to. Its blend time of 0.3 s, not the slave's 0.2
    // s, decides when the return begins.
    EXPECT_TRUE(mixer.PlayAnimationExF(1.0f, 0.3f, 0.0f, false, asAnimationMixer::AM_MASTER, Index("idle"), nullptr, 0.0f, true));
    const int32_t wave = mixer.GetAnimationIndex(2, "wave", "left");
    EXPECT_TRUE(mixer.PlayAnimationExF(1.0f, 0.2f, 0.0f, false, asAnimationMixer::AM_SLAVE, wave, nullptr, 0.0f, true));
    // The wave clip lasts 2.0 s at the speed of 1 passed in, which replaces the entry's speed of
    // 2. Taking off the master's 0.3 s blend leaves 1.7 s, so the master starts blending in at 6.7
    // and is fully in at 7.0, just as the slave runs out.
    EXPECT_FLOAT_EQ(mixer.GetMasterRetTime(), 5.0f + 1.7f);
    EXPECT_FALSE(mixer.GetAnimableObject()->GetAnimation(0)->IsLooping());
    At(6.0f);
    EXPECT_FALSE(mixer.IsFinishingSlave());
    // 6.0 is before the return time of 6.7, so advancing leaves the slave playing.
    mixer.AdvanceTime(0.1f);
    EXPECT_EQ(mixer.GetPlayingAnimationIndex(), wave);
    At(6.7f);
    EXPECT_TRUE(mixer.IsFinishingSlave());
    // The hand-back happens inside AdvanceTime: IsFinishingSlave only reports that the time has
    // come. The return time then goes back to -1, the value for no return pending.
    mixer.AdvanceTime(0.1f);
    EXPECT_EQ(mixer.GetPlayingAnimationIndex(), Index("idle"));
    EXPECT_EQ(mixer.GetPlayingAnimationType(), asAnimationMixer::AM_MASTER);
    EXPECT_EQ(mixer.GetMasterRetTime(), -1.0f);
    // An ultimate clip leaves nothing to return to.
    EXPECT_TRUE(mixer.PlayAnimationExF(1.0f, 0.2f, 0.0f, false, asAnimationMixer::AM_ULTIMATE, wave, nullptr, 0.0f, true));
    EXPECT_EQ(mixer.GetMasterRetTime(), -1.0f);
}

// Each way of playing has its own sign of refusal: false from the F and V forms, 0 from
// PlayAnimation and PlaySpecialAnimation, which otherwise return the clip's length in seconds. The
// checks at the end show that no refused call left a clip behind.
TEST_F(MixerTest, PlaysThatCannotBeAreRefusedAndChangeNothing)
{
    EXPECT_FALSE(mixer.PlayAnimationF(asAnimationMixer::AM_MASTER, -1));
    EXPECT_FALSE(mixer.PlayAnimationF(asAnimationMixer::AM_MASTER, 99));
    // The play types run from 0 (master) to 2 (ultimate), so 3 and -1 lie just outside on either
    // side.
    EXPECT_FALSE(mixer.PlayAnimationF(3, Index("idle")));
    EXPECT_FALSE(mixer.PlayAnimationF(-1, Index("idle")));
    // A speed of 0 is refused, and so is a negative blend time on the next line; a blend time of
    // exactly 0 is valid and means an immediate switch.
    EXPECT_FALSE(mixer.PlayAnimationExF(0.0f, 0.1f, 0, false, 0, Index("idle"), nullptr, 0, true));
    EXPECT_FALSE(mixer.PlayAnimationExF(1.0f, -0.1f, 0, false, 0, Index("idle"), nullptr, 0, true));
    EXPECT_FALSE(mixer.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "swim"));
    EXPECT_EQ(mixer.PlayAnimation(asAnimationMixer::AM_MASTER, "swim"), 0.0f);
    EXPECT_EQ(mixer.PlayAnimation(-1, "idle"), 0.0f);
    EXPECT_EQ(mixer.PlayAnimation(asAnimationMixer::AM_MASTER, nullptr), 0.0f);
    // No clip was loaded into this special slot.
    EXPECT_EQ(mixer.PlaySpecialAnimation(asAnimationMixer::AM_MASTER, asAnimationMixer::kSpecialBase + 3), 0.0f);
    EXPECT_EQ(mixer.GetAnimableObject()->GetAnimationCount(), 0);
    EXPECT_EQ(mixer.GetPlayingAnimationIndex(), -1);
    // With nothing playing, hits and deaths are allowed; a playing clip can forbid them.
    EXPECT_TRUE(mixer.CanPlayHitAndDeath());
    EXPECT_FALSE(mixer.IsPlayingSpecial());
}

TEST_F(MixerTest, CategoryStringsPickAmongTheirEntriesAndPlaysTellWhatPlays)
{
    // The semicolon separates category names that must all match, so this picks the wave entry
    // made for "right". The result is the clip's own length of 2 s, not shortened by the entry's
    // speed of 2.
    EXPECT_FLOAT_EQ(mixer.PlayAnimation(asAnimationMixer::AM_MASTER, "wave;right"), 2.0f);
    EXPECT_EQ(mixer.GetPlayingAnimationIndex(), mixer.GetAnimationIndex(2, "wave", "right"));
    EXPECT_EQ(mixer.GetAnimableObject()->GetAnimation(0)->GetSpeed(), 2.0f) << "the entry's speed";
    EXPECT_TRUE(mixer.IsPlayingAnimation(1, "wave"));
    // "left" belongs to the sibling entry: the query goes by the entry that plays, not by the clip
    // file both share.
    EXPECT_FALSE(mixer.IsPlayingAnimation(1, "left"));
    EXPECT_FALSE(mixer.IsPlayingSpecial());
    ASSERT_TRUE(mixer.PlayAnimationV(asAnimationMixer::AM_SLAVE, 1, "nod"));
    EXPECT_TRUE(mixer.IsPlayingSpecial()) << "its first category is special";
    EXPECT_TRUE(mixer.CanPlayHitAndDeath()) << "allow_hit_and_death";
    ASSERT_NE(mixer.GetPlayingAnimation(), nullptr);
    EXPECT_EQ(mixer.GetPlayingAnimation(), mixer.GetAnimableObject()->GetAnimation(0));
    // A whole name cut at 199 characters still finds nothing longer.
    EXPECT_EQ(mixer.PlayAnimation(asAnimationMixer::AM_MASTER, (std::string(300, 'x') + ";idle").c_str()), 0.0f);
}

TEST_F(MixerTest, PinPositionFollowsTheClipOnlyWhileThereIsNoChainOrTheChainIsHybrid)
{
    mixer.SetPinPos(true);
    EXPECT_FALSE(mixer.GetPinPos()) << "a non-hybrid chain exists";
    // This mixer gets no mesh or descriptor, so it has no chain yet and accepts the flag.
    asAnimationMixer bare;
    bare.SetPinPos(true);
    EXPECT_TRUE(bare.GetPinPos());
    XMLClass element("mixer");
    element.InsertAttribute(new XMLAttribute("hybrid_animable", "true"));
    // The element has no pinpos attribute, and parsing then clears the flag set above instead of
    // keeping it.
    bare.ParseXMLElement(&element);
    EXPECT_TRUE(bare.GetHybridAnimable());
    EXPECT_FALSE(bare.GetPinPos()) << "pinpos is true only for \"true\"";
}

TEST_F(MixerTest, BlenderAndDeltaChains)
{
    EXPECT_TRUE(mixer.MakeBlenderAnimable(2));
    // A chain takes one blender only; a second request is refused even with another count.
    EXPECT_FALSE(mixer.MakeBlenderAnimable(3));
    // Input 0 starts with the full target weight, so adding the blender doesn't by itself fade the
    // body out.
    EXPECT_EQ(mixer.GetBlenderTargetWeight(0), 1.0f);
    EXPECT_EQ(mixer.GetBlenderTargetWeight(1), 0.0f);
    EXPECT_EQ(mixer.GetBlenderTargetWeight(2), 0.0f);
    mixer.SetBlenderTargetWeight(1, 0.5f);
    EXPECT_EQ(mixer.GetBlenderTargetWeight(1), 0.5f);
    // Index 0 is valid for ordinary plays but not for blender plays, so the test first makes sure
    // that "idle" really has it and uses "nod" for the play that must succeed.
    ASSERT_EQ(Index("idle"), 0);
    EXPECT_FALSE(mixer.PlayBlenderAnimation(1, 0)) << "animation index 0 is refused";
    ASSERT_TRUE(mixer.PlayBlenderAnimation(1, Index("nod")));
    // The cast is unchecked: the component name must belong to the class named here. The same
    // holds for the delta and node lookups below.
    auto* blender = static_cast<asBlenderAnimableObject*>(mixer.GetAnimableObject()->GetComponent("blender"));
    ASSERT_NE(blender, nullptr);
    EXPECT_EQ(blender->GetAnimable(1)->GetAnimationCount(), 1);
    EXPECT_FALSE(mixer.PlayBlenderAnimation(5, Index("nod")));

    // A delta clip needs its layer first, so the same call fails here and succeeds after
    // MakeDeltaAnimable.
    EXPECT_FALSE(mixer.PlayDeltaAnimation(Index("nod")));
    EXPECT_TRUE(mixer.MakeDeltaAnimable());
    EXPECT_FALSE(mixer.MakeDeltaAnimable());
    ASSERT_TRUE(mixer.PlayDeltaAnimation(Index("nod")));
    auto* delta = static_cast<asDeltaAnimableObject*>(mixer.GetAnimableObject()->GetComponent("DeltaAnimation"));
    ASSERT_NE(delta, nullptr);
    asAnimationInstance* nod = delta->GetDeltaAnimation(0);
    EXPECT_EQ(nod->GetWeight(), 0.0f);
    // The fade-in follows the clip's own position: 0.05 s of the first 0.1 s gives a weight of
    // 0.5, and the world clock plays no part.
    nod->SetTimePos(0.05f);
    mixer.UpdateDeltaWeights();
    EXPECT_NEAR(nod->GetWeight(), 0.5f, 1e-5f) << "fading in over its first 0.1 s";
    nod->SetTimePos(0.5f);
    mixer.UpdateDeltaWeights();
    EXPECT_EQ(nod->GetWeight(), 1.0f);
    // The fade-out follows the world clock instead. Stopped at 3.0, the clip is at half weight at
    // 3.05; by 3.2 the 0.1 s are over, and the update removes it and resets the stop time to 0.
    // The nod pointer is not used after that removal.
    At(3.0f);
    EXPECT_TRUE(mixer.SafeRemoveDeltaAnimations());
    At(3.05f);
    mixer.UpdateDeltaWeights();
    EXPECT_NEAR(nod->GetWeight(), 0.5f, 1e-4f) << "fading out after the stop";
    At(3.2f);
    mixer.UpdateDeltaWeights();
    EXPECT_EQ(delta->GetDeltaAnimationCount(), 0);
    EXPECT_EQ(delta->GetStopTime(), 0.0f);
    // Resetting a layer that is already empty still succeeds; what fails is a reset without the
    // layer, as the node calls below show.
    EXPECT_TRUE(mixer.ResetDeltaAnimations());
    // Node clips: a member of its own, once; the clip plays on the head and below.
    EXPECT_FALSE(mixer.PlayNodeAnimation(NodeId("head"), Index("idle"), true));
    EXPECT_FALSE(mixer.ResetNodeAnimations());
    EXPECT_TRUE(mixer.MakeNodeAnimable());
    EXPECT_FALSE(mixer.MakeNodeAnimable());
    ASSERT_TRUE(mixer.PlayNodeAnimation(NodeId("head"), Index("idle"), true));
    auto* node =
        static_cast<asNodeAnimationAnimableObject*>(mixer.GetAnimableObject()->GetComponent("NodeAnimation"));
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->GetCurrentInstance(), nullptr);
    // The node query names the node clip's categories, not the body's.
    EXPECT_TRUE(mixer.IsPlayingNodeAnimation(1, "idle"));
    EXPECT_FALSE(mixer.IsPlayingNodeAnimation(1, "wave"));
    EXPECT_FALSE(mixer.IsPlayingNodeAnimation(2, "idle", "nosuch")) << "an unknown category";
    // "idle" plays on the node layer only, so the query for the body's clip doesn't see it.
    EXPECT_FALSE(mixer.IsPlayingAnimation(1, "idle"));
    EXPECT_TRUE(mixer.ResetNodeAnimations());
    EXPECT_EQ(node->GetCurrentInstance(), nullptr);
    EXPECT_FALSE(mixer.IsPlayingNodeAnimation(1, "idle"));
    ASSERT_TRUE(mixer.PlayNodeAnimation(NodeId("head"), Index("wave"), false));
    EXPECT_TRUE(mixer.IsPlayingNodeAnimation(2, "wave", "left"));
    EXPECT_FALSE(mixer.IsPlayingNodeAnimation(1, "idle"));
    EXPECT_TRUE(mixer.ResetNodeAnimations());
    // The physical layer goes on top once; an owner without bodies stays keyframed when switched.
    EXPECT_FALSE(mixer.SwitchToDynamic());
    EXPECT_TRUE(mixer.MakePhysical());
    EXPECT_FALSE(mixer.MakePhysical());
    EXPECT_NE(mixer.GetAnimableObject()->GetComponent("Physical"), nullptr);
    // True means that the physical layer took the request, not that the figure is now dynamic, so
    // callers have to ask IsDynamic for the outcome.
    EXPECT_TRUE(mixer.SwitchToDynamic());
    EXPECT_FALSE(mixer.IsDynamic());
    EXPECT_TRUE(mixer.SwitchToKeyframed());
    EXPECT_FALSE(mixer.SetBlenderAimAnimation(1));
}

// The mixer counts the mesh and descriptor it still waits for within 0 to 3: an update from a
// resource it did not wait for (loaded again) never wraps the count.
TEST_F(MixerTest, TheWaitCountStaysWithinZeroAndThree)
{
    ASSERT_EQ(mixer.GetWaitResourcesCount(), 0);
    mixer.resourceUpdated(ResourceOwner::UpdateType::Loaded, mixer.GetAnimationDescriptor().get());
    EXPECT_EQ(mixer.GetWaitResourcesCount(), 0);
    EXPECT_EQ(mixer.state(), ResourceOwner::State::Loaded);
    // The same descriptor is reported each time: the count goes by updates, not by distinct
    // resources.
    for (int i = 0; i < 5; ++i) mixer.resourceUpdated(ResourceOwner::UpdateType::Unloaded, mixer.GetAnimationDescriptor().get());
    EXPECT_EQ(mixer.GetWaitResourcesCount(), 3);
}

TEST_F(MixerTest, ASharedMixerStartsWithTheSourcesMeshAndDescriptor)
{
    // Declared before the copy, which keeps a pointer to it as its owner, so the owner outlives
    // the mixer.
    EventOwner bullet;
    asAnimationMixer copy(&mixer, &bullet);
    EXPECT_EQ(copy.GetMeshContainer(), container);
    EXPECT_EQ(copy.GetAnimationDescriptor().get(), mixer.GetAnimationDescriptor().get());
    EXPECT_EQ(copy.GetOwner(), &bullet);
    ASSERT_NE(copy.GetAnimableObject(), nullptr);
    // No settle is needed: the source's mesh and descriptor are already loaded, so the copy is
    // ready straight from its constructor.
    EXPECT_EQ(copy.state(), ResourceOwner::State::Loaded);
}

TEST_F(MixerTest, MasterInfoSavesTheReturnTime)
{
    mixer.SetMasterRetTime(4.5f);
    // Four bytes hold exactly one float, the whole of the saved state, so a second save or load
    // finds no room or no data left.
    uint8_t bytes[4];
    scStream stream;
    stream.Initialize(bytes, 4, 0);
    ASSERT_TRUE(mixer.SaveMasterInfo(stream));
    EXPECT_FALSE(mixer.SaveMasterInfo(stream)) << "the stream is full";
    // Overwriting the value first proves that the 4.5 read back comes from the stream.
    mixer.SetMasterRetTime(-1.0f);
    // The last argument is now 4, the number of bytes already filled, so the stream can be read;
    // it was 0 for writing.
    stream.Initialize(bytes, 4, 4);
    ASSERT_TRUE(mixer.LoadMasterInfo(stream));
    EXPECT_EQ(mixer.GetMasterRetTime(), 4.5f);
    EXPECT_FALSE(mixer.LoadMasterInfo(stream));
}

// ---- The script class ---------------------------------------------------------------------------

TEST_F(MixerTest, TheScriptClassPlaysByCategoryAndSpecialSlotAndExplainsWrongArguments)
{
    // The class has to be declared before an instance is pushed into the script state.
    asAnimationMixer::DeclareScriptClass();
    ScriptTestState state;
    ScriptBinding<asAnimationMixer>::Push(state.L(), &mixer, false);
    lua_setglobal(state.L(), "mixer");
    struct Case {
        const char* code;
        const char* expected;
    };
    // The cases share one state and one mixer and run in order: the speed of 3 set by one is what
    // the next still reads after its string argument is ignored.
    const Case cases[] = {
        {"return asAnimationMixer.AM_MASTER, mixer.AM_SLAVE, mixer.AM_ULTIMATE", "0, 1, 2"},
        {"return mixer:GetPlayingAnimationSpeed()", "0"},
        {"return mixer:PlayAnimation(mixer.AM_MASTER, 'idle')", "1"},
        {"mixer:SetPlayingAnimationSpeed(3) return mixer:GetPlayingAnimationSpeed()", "3"},
        {"mixer:SetPlayingAnimationSpeed('fast') return mixer:GetPlayingAnimationSpeed()", "3"},
        {"return mixer:PlayAnimation(1.5, 'idle')", "0"},
        {"return mixer:PlayAnimation(0)", "asAnimationMixer:PlayAnimation: Wrong params! Expected number and string!"},
        {"return mixer:PlayAnimation(0, 'idle', 1)", "asAnimationMixer:PlayAnimation: Wrong params! Expected number and string!"},
        {"return mixer:PlaySpecialAnimation(0, {})",
         "asAnimationMixer:PlaySpecialAnimation: Wrong params! Expected number and number!"},
        {"return mixer:LoadSpecialAnimation({})", "asAnimationMixer:LoadSpecialAnimation: Wrong param! Expected string!"},
        {"return mixer:LoadSpecialAnimation('anims/wave.ani')", "65536"},
        {"return mixer:LoadSpecialAnimation('anims/none.ani')", "-1"},
    };
    for (const Case& c : cases) {
        const std::string text = state.Run(c.code).text;
        // The expected text only has to occur somewhere in the result, so an error message may
        // carry more text around it.
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.code << " -> " << text;
    }
    // LoadSpecialAnimation returns its slot number while the clip may still be loading, so the
    // loads must finish before the slot is played.
    ASSERT_TRUE(fixture.settle());
    // 65536 is the slot returned above for the wave clip, and 2 is that clip's length in seconds.
    EXPECT_EQ(state.Run("return mixer:PlaySpecialAnimation(mixer.AM_ULTIMATE, 65536)").text, "2");
    EXPECT_TRUE(mixer.IsPlayingSpecial());
    // A clip played from a special slot has no allow_hit_and_death entry behind it, unlike "nod",
    // so hits and deaths are held off while it plays.
    EXPECT_FALSE(mixer.CanPlayHitAndDeath());
}

}  // namespace
}  // namespace tvk::test
