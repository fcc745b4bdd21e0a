// Animation points: their properties and the animation they name, playing it once for a bot in
// position, serving as another point's way in with their windows, loading on demand, the state
// request they fill, their save record and their level records through the factory.
#include <gtest/gtest.h>

#include <memory>

#include "ai/behaviour/AnimationPointSeeds.h"
#include "ai/navigation/AIActionPointStages.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/NavFindFixtures.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// Takes animation points through loading, playing, saving and loading again, with one bot as their
// user. A test usually initialises the point from the bot and settles the loader so that the
// animation id becomes valid. It then spawns the bot on the point, or enters another point with
// this one as the way in, and advances point and character through the rig's steps. The rig and
// the point belong to the fixture, so each test starts with fresh ones, while the action point
// stages are shared static state that the destructor destroys.
class AnimationPointTest : public ::testing::Test {
protected:
    AnimationPointTest()
    {
        // The 46 goes with the 1.5 s length expected in the timings below, which fits (46 - 1) /
        // 30.
        rig.anim.WriteClip("anims/ai/kneel.ani", AIClip(46));
        animation.setAnimation(baseString("Anims/AI/Kneel.ani"));
        PlacePoint(animation, 1.0f, 1.0f, 0.0f);
    }
    // The body runs before the members are destroyed, so the stages go while the rig and the point
    // still exist.
    ~AnimationPointTest() override { AIActionPointStages::Destroy(); }

    // Declared before the point, so the point is destroyed first, while the rig and its bot are
    // still there.
    PointUseRig rig;
    UsePoint<AIAnimationPoint> animation;
};

TEST_F(AnimationPointTest, PropertiesStartAtTheirDefaultsAndNoneNamesNoAnimation)
{
    AIAnimationPoint fresh;
    EXPECT_EQ(fresh.GetType(), OT_AI_ANIMATION_POINT);
    EXPECT_STREQ(fresh.getObjTypeName(), "AIAnimationPoint");
    EXPECT_EQ(fresh.getMovementType(), 1);
    EXPECT_EQ(fresh.getAimType(), 1);
    EXPECT_TRUE(fresh.GetAnimationPhysics());
    EXPECT_FALSE(fresh.GetLoop());
    // -1 means that the window is not set. A point entered through such an animation then works
    // out its own start and end, as the way-in test shows.
    EXPECT_EQ(fresh.getAnimMoveStart(), -1.0f);
    EXPECT_EQ(fresh.getAnimRotEnd(), -1.0f);
    EXPECT_EQ(fresh.getAnimSpeed(), 1.0f);
    EXPECT_EQ(fresh.GetAnimationID(), -1);
    EXPECT_EQ(fresh.GetAnimationName(), nullptr);
    for (const char* name : {"Use physics", "Loop", "Movement Type", "Aim Type", "Animation", "Anim Move Start",
                             "Anim Move End", "Anim Rot Start", "Anim Rot End", "Animation speed", "Dynamic load",
                             "Disable IK", "Disable IK - body rotations", "Animations Pack", "Actions"})
        EXPECT_TRUE(fresh.hasProperty(baseString(name))) << name;

    EXPECT_STREQ(animation.GetAnimationName(), "anims\\ai\\kneel.ani") << "a normalised path";
    // The name is matched without regard to case: "NONE.ANI" here and "None.ani" further down both
    // mean no animation.
    SetNavProperty(fresh, "Animation", ORRIM_PROPERTY_STRING, "NONE.ANI");
    EXPECT_FALSE(fresh.HasValidFile());
    EXPECT_EQ(fresh.GetAnimationName(), nullptr);
    SetNavProperty(fresh, "Anim Rot Start", ORRIM_PROPERTY_FLOAT, "0.25");
    SetNavProperty(fresh, "Loop", ORRIM_PROPERTY_BOOL, "true");
    EXPECT_EQ(fresh.getAnimRotStart(), 0.25f);
    EXPECT_TRUE(fresh.GetLoop());
}

TEST_F(AnimationPointTest, TheStateRequestTakesThePointsValuesAndLoopOffStopsTheDirection)
{
    animation.setMovementType(2);
    animation.setAimType(0);
    // The request starts with 255 and 5, so the 2 and the zeros expected below can only have been
    // written by FillStateStruct.
    sChangeStateStruct request{255, 5, 255, 255, 255, 255, 255};
    ASSERT_TRUE(animation.FillStateStruct(&request));
    EXPECT_EQ(request.movementType, 2);
    EXPECT_EQ(request.stage, animation.GetStage());
    EXPECT_EQ(request.aimType, 0);
    EXPECT_EQ(request.moveDirection, 0) << "\"Loop\" off";
    animation.setLoop(true);
    // The first fill set the direction to 0, so it is put back to 5 to show that a looping point
    // leaves it alone.
    request.moveDirection = 5;
    animation.FillStateStruct(&request);
    EXPECT_EQ(request.moveDirection, 5);
}

TEST_F(AnimationPointTest, ABotInPositionPlaysTheAnimationOnceAndFinishesWhenItEnds)
{
    // This only starts the load. The id is valid once the loader has settled, so it must not be
    // read between the two calls.
    animation.InitializeFromAI(&rig.bot);
    rig.anim.settle();
    ASSERT_NE(animation.GetAnimationID(), -1) << "loaded through the first bot's controller";
    // Spawning puts the bot in position at once, without a step; the animation starts with the
    // first step after it.
    animation.Spawn(&rig.bot);
    ASSERT_TRUE(animation.IsInPosition());
    rig.Step(animation);
    EXPECT_EQ(animation.GetActionState(), AIPointBase::kActionPlaying);
    EXPECT_TRUE(rig.AI().IsPlayingSpecial());
    EXPECT_FALSE(animation.IsFinished());
    int steps = 0;
    // The limit of 90 steps ends the loop if the point never finishes, and the check after it then
    // fails. The step that started the animation is not counted, which the tolerance of 0.2 s
    // covers.
    for (; steps < 90 && !animation.IsFinished(); ++steps) rig.Step(animation);
    EXPECT_TRUE(animation.IsFinished());
    EXPECT_NEAR(steps * PointUseRig::kStep, 1.5f, 0.2f) << "when the 1.5 s animation has played";

    // A point whose animation is none, or unknown to the controller, finishes at once.
    UsePoint<AIAnimationPoint> none;
    none.setAnimation(baseString("None.ani"));
    UsePoint<AIAnimationPoint> unknown;
    unknown.setAnimation(baseString("anims/ai/missing.ani"));
    for (UsePoint<AIAnimationPoint>* point : {&none, &unknown}) {
        point->InitializeFromAI(&rig.bot);
        rig.anim.settle();
        point->Spawn(&rig.bot);
        rig.Step(*point);
        rig.Step(*point);
        EXPECT_TRUE(point->IsFinished()) << point->getAnimation().c_str();
        EXPECT_FALSE(rig.AI().IsPlayingSpecial());
        // The same bot serves both points, so this one lets it go before the next one spawns it.
        point->ResetBot();
    }
}

TEST_F(AnimationPointTest, AsTheWayInItPlaysItsAnimationAndSuppliesItsWindows)
{
    animation.InitializeFromAI(&rig.bot);
    rig.anim.settle();
    animation.setAnimMoveStart(0.2f);
    animation.setAnimMoveEnd(0.9f);
    // The start of the turn window is left unset on purpose, so that one entry shows given values
    // and a default side by side.
    animation.setAnimRotEnd(1.2f);
    UsePoint<AIPointBase> point;
    PlacePoint(point, 0.6f, 0.0f, 0.5f);
    // The animation point is passed as the way in. The next step starts its animation, takes over
    // its windows and drops the link to it, so the window checks below read the entered point
    // itself.
    point.Enter(&rig.bot, &animation, MDT_FORWARD);
    EXPECT_TRUE(point.HasTransitionAnimationPoint());
    rig.Step(point);
    EXPECT_TRUE(point.IsAnimatedMoveIn());
    EXPECT_EQ(point.GetTransitionPoint(), nullptr) << "used once";
    EXPECT_EQ(rig.actor->GetAnimationMixer()->GetPlayingAnimationIndex(), animation.GetAnimationID());
    EXPECT_FLOAT_EQ(point.GetMoveStart(), 0.2f);
    EXPECT_FLOAT_EQ(point.GetMoveEnd(), 0.9f);
    EXPECT_FLOAT_EQ(point.GetTurnStart(), 0.0f) << "unset: from the start";
    EXPECT_FLOAT_EQ(point.GetTurnEnd(), 1.2f);

    // 3 s is the limit for arriving. The bot counts as in position only near the end of the 1.5 s
    // animation, even though the move window closes at 0.9 s.
    const float taken = rig.StepUntilInPosition(point, 3.0f);
    EXPECT_GT(taken, 1.4f) << "the animation's length";
    EXPECT_LT(rig.HorizontalDistanceTo(point), 0.11f) << "it ends on the point";
    point.ResetBot();

    // Unset windows: the position and the facing are corrected over 30 % of the animation.
    UsePoint<AIAnimationPoint> plain;
    plain.setAnimation(baseString("anims/ai/kneel.ani"));
    plain.InitializeFromAI(&rig.bot);
    rig.anim.settle();
    // The point is entered a second time, so these checks also show that the 0.2, 0.9 and 1.2 of
    // the first entry do not stay behind.
    point.Enter(&rig.bot, &plain, MDT_FORWARD);
    rig.Step(point);
    EXPECT_FLOAT_EQ(point.GetMoveStart(), 0.0f);
    // 1.5 - 0.1 = 1.4, and 30 % of that is 0.42 s for both ends.
    EXPECT_NEAR(point.GetMoveEnd(), (1.5f - 0.1f) * 0.3f, 1e-4f);
    EXPECT_NEAR(point.GetTurnEnd(), (1.5f - 0.1f) * 0.3f, 1e-4f);
}

TEST_F(AnimationPointTest, ADynamicAnimationIsLoadedOnDemandAndAgainAfterALoad)
{
    animation.setDynamicLoad(true);
    EXPECT_FALSE(animation.IsAnimationLoaded());
    animation.LoadAnimation();
    // Requested and loaded are two separate states: the request holds at once, the animation is
    // there only after the loader has settled.
    EXPECT_TRUE(animation.IsAnimationRequested());
    rig.anim.settle();
    EXPECT_TRUE(animation.IsAnimationLoaded());
    EXPECT_NE(animation.GetAnimationID(), -1) << "the id is stored";

    animation.SetID(60);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& s) { return animation.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // The record was taken while the animation was wanted. Destroying it afterwards clears both
    // the request and the id of the original.
    animation.DestroyAnimation();
    EXPECT_FALSE(animation.IsAnimationRequested());
    EXPECT_EQ(animation.GetAnimationID(), -1);

    UsePoint<AIAnimationPoint> loaded;
    // The name and the dynamic flag are set before the state is loaded, so that the load has an
    // animation to ask for.
    loaded.setAnimation(baseString("anims/ai/kneel.ani"));
    loaded.setDynamicLoad(true);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_TRUE(loaded.IsAnimationRequested());
    EXPECT_TRUE(loaded.IsTemporaryLoaded()) << "a wanted animation is loaded again";

    // The flag is the record's last item: a record without it fails.
    SavedPart cut = part;
    // Flags are counted apart from the data bytes, so the bytes stay complete here and only the
    // last flag is lacking.
    cut.flag_count -= 1;
    UsePoint<AIAnimationPoint> short_of_flag;
    EXPECT_FALSE(LoadPart(cut, [&](scStream& s) { return short_of_flag.LoadState(s); }));
}

TEST_F(AnimationPointTest, ASavedUseKeepsAnAnimationPointAsItsWayIn)
{
    UsePoint<AIPointBase> point;
    point.SetID(61);
    animation.SetID(60);
    animation.InitializeFromAI(&rig.bot);
    point.Enter(&rig.bot, &animation, MDT_FORWARD);
    bool ok = false;
    const SavedPart part = SavePart(
        [&](scStream& s) { return animation.SaveState(s) && point.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    UsePoint<AIAnimationPoint> animation_back;
    UsePoint<AIPointBase> point_back;
    // Both points share one stream and must be read in the order they were written, the animation
    // point first.
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return animation_back.LoadState(s) && point_back.LoadState(s); }));
    // The link leads to the newly loaded animation point and not to the original, although both
    // exist at this moment.
    EXPECT_EQ(point_back.GetTransitionPoint(), &animation_back);
    EXPECT_EQ(point_back.GetBot(), &rig.bot);
}

TEST_F(AnimationPointTest, ARecordInUseLoadsBackWholeAndFailsWhenCutAnywhere)
{
    animation.SetID(40);
    animation.setDynamicLoad(true);
    // With a bot in position and the animation requested, the record covers a point in use; the
    // one taken after ResetBot covers a free point.
    animation.Spawn(&rig.bot);
    animation.LoadAnimation();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& s) { return animation.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SyncSeedFile("animation_point_state", "in_use.bin", EncodeSavedPart(part)), EncodeSavedPart(part));
    animation.ResetBot();
    const SavedPart free_part = SavePart([&](scStream& s) { return animation.SaveState(s); });
    EXPECT_EQ(SyncSeedFile("animation_point_state", "free.bin", EncodeSavedPart(free_part)),
              EncodeSavedPart(free_part));

    // Loads the given bytes in place of the part's own, into a point that has been given the name
    // and the dynamic flag first.
    auto load = [&](AIAnimationPoint& into, const std::vector<uint8_t>& data) {
        into.setDynamicLoad(true);
        into.setAnimation(baseString("anims/ai/kneel.ani"));
        return LoadPart(part, data, [&](scStream& s) { return into.LoadState(s); });
    };
    AIAnimationPoint whole;
    ASSERT_TRUE(load(whole, part.data));
    EXPECT_EQ(whole.GetBot(), &rig.bot);
    // The position state comes from the record: this point was never spawned or stepped.
    EXPECT_TRUE(whole.IsInPosition());
    EXPECT_TRUE(whole.IsAnimationRequested());
    // Each length from 0 to one byte short of the full record is tried on a fresh point, so no
    // earlier attempt can influence the result.
    for (size_t size = 0; size < part.data.size(); ++size) {
        AIAnimationPoint cut;
        const std::vector<uint8_t> data(part.data.begin(), part.data.begin() + long(size));
        EXPECT_FALSE(load(cut, data)) << size;
    }
}

TEST_F(AnimationPointTest, TheFactoryMakesAnimationPointsThatTakeTheirRecords)
{
    const std::vector<NamedInput> seeds = AnimationPointRecordSeeds();
    for (const NamedInput& seed : seeds)
        EXPECT_EQ(SyncSeedFile("animation_point_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const ObjectTypeEntry* entry = FindObjectType(OT_AI_ANIMATION_POINT);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->create, nullptr);
    std::unique_ptr<BaseObject> object(entry->create());
    // 0 means success. The first seed has to remain the kneeling point, because the values checked
    // below are the ones in its record.
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[0].bytes.data(), seeds[0].bytes.size()), 0);
    // The cast is not checked at run time; it relies on the factory entry for this type creating
    // an AIAnimationPoint.
    auto& kneel = static_cast<AIAnimationPoint&>(*object);
    EXPECT_STREQ(kneel.GetAnimationName(), "anims\\ai\\kneel.ani");
    EXPECT_EQ(kneel.getAnimMoveEnd(), 0.8f);
    // Physics is on by default, so the false must come from the record.
    EXPECT_FALSE(kneel.GetAnimationPhysics());
    EXPECT_EQ(kneel.getActions(), 1u);
}

}  // namespace
}  // namespace tvk::test
