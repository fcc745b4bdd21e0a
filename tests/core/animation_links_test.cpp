// The game core's links to the animation: the seams it installs for objects (bound objects, the
// clip prefetch of prefab parameters) and the world's part (the level's expression sets,
// descriptors and clips go with the world, a reset empties the special-animation table,
// checkpoints carry the destroyed temporary special animations in "TalkAnimDestroy" and nothing
// in any other chunk).
#include <gtest/gtest.h>

#include <algorithm>

#include "anim/AnimEventSeam.h"
#include "anim/FacialExpressionSet.h"
#include "anim/asAnimationMixer.h"
#include "core/AnimationLinks.h"
#include "foundation/scStream.h"
#include "objects/AnimableSeam.h"
#include "objects/ObjectFactory.h"
#include "particles/EffectManager.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "support/ParticleFixture.h"
#include "objects/AnimationPrefetchSeam.h"
#include "support/AnimFixture.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// A single root node that never moves. The tests look at how clips are loaded and released, so the
// motion does not matter.
ClipDescription LinkedClip()
{
    ClipDescription clip;
    clip.nodes = {ConstantNode("root", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
    return clip;
}

class AnimationLinksTest : public ::testing::Test {
protected:
    AnimationLinksTest()
    {
        // The animation managers in the fixture member already exist here, and they still exist
        // when the destructor body removes the links.
        InstallAnimationLinks();
        animation = WorldSeam::Installed().back();
    }
    ~AnimationLinksTest() override { RemoveAnimationLinks(); }

    AnimFixture fixture;
    World world{true};
    // Not owned. It is the newest world seam right after the install and is not refreshed when a
    // test installs the links again.
    WorldSeam* animation = nullptr;
};

TEST_F(AnimationLinksTest, TheLevelsDescriptorsAndClipsGoWithTheWorldAndOtherLevelsStay)
{
    // Three clips for three ways in: the level's loader, a prefab's prefetch, and a plain load at
    // level 2 that must survive.
    for (const char* clip : {"anims/level.ani", "anims/prefab.ani", "anims/kept.ani"}) fixture.WriteClip(clip, LinkedClip());
    ASSERT_NE(AnimableSeam::Installed(), nullptr);
    ASSERT_NE(AnimationPrefetchSeam::Installed(), nullptr);
    LoadLevelAnimation("anims/level.ani", true);
    AnimationPrefetchSeam::Installed()->PrefetchAnimation("anims/prefab.ani", false);
    AnimationManager& clips = *fixture.managers.clips;
    // With false as its second argument, get looks in the cache without loading: after the release
    // it returns null although the files are still there.
    ASSERT_FALSE(clips.get("anims/level.ani", false).isNull()) << "the loader's preload stays in the cache";
    ASSERT_FALSE(clips.get("anims/prefab.ani", false).isNull()) << "the prefab's clip is loaded at once";
    EXPECT_EQ(clips.get("anims/level.ani", false)->GetLevel(), kLevelClipLevel);
    const SPtrReference<asAnimation> kept = clips.load("anims/kept.ani", 2, false);
    fixture.WriteText("anims/level.def", "#animation\n{\nfile = anims/level.ani\ncategories = idle\n}\n");
    // The descriptor loads the same level.ani that the loader fetched, so the release has to let
    // go of the descriptor as well as the clip.
    fixture.managers.descriptors->create("anims/level.def")->LoadAllAnimations();
    ASSERT_EQ(fixture.managers.descriptors->getCount(), 1);

    animation->ReleaseLevelResources(world);
    // Jobs still under way in the loader could hold on to clips, so they are finished before the
    // caches are checked.
    fixture.loader().waitForCompleteAllJobs();
    EXPECT_EQ(fixture.managers.descriptors->getCount(), 0);
    EXPECT_TRUE(clips.get("anims/level.ani", false).isNull());
    EXPECT_TRUE(clips.get("anims/prefab.ani", false).isNull());
    // Comparing addresses shows that the clip stayed in the cache and was not loaded a second
    // time.
    EXPECT_EQ(clips.get("anims/kept.ani", false).get(), kept.get()) << "level 2 outlives the level";

    RemoveAnimationLinks();
    EXPECT_EQ(AnimableSeam::Installed(), nullptr);
    EXPECT_EQ(AnimationPrefetchSeam::Installed(), nullptr);
    EXPECT_TRUE(std::find(WorldSeam::Installed().begin(), WorldSeam::Installed().end(), animation) == WorldSeam::Installed().end());
    InstallAnimationLinks();
}

// Expression sets are the first of the level's resources to go: the world asks for the level's
// definitions before its prefabs and every other resource.
TEST_F(AnimationLinksTest, FacialExpressionSetsGoWithTheLevelsDefinitions)
{
    fixture.WriteText("actors/faces.def", "#smile\n{\nfe_name = smile\nref_name = face\nmt_name = smile\n}\n");
    ASSERT_NE(FacialExpressionSet::Load("actors/faces.def"), nullptr);
    // Called first, while the set is still loaded, to show that this step leaves it alone.
    animation->ReleaseLevelResources(world);
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 1) << "not among the later resources";
    animation->ReleaseLevelDefinitions(world);
    EXPECT_EQ(FacialExpressionSet::GetSetCount(), 0);
}

TEST_F(AnimationLinksTest, AResetEmptiesTheSpecialTableAndCheckpointsCarryTheDestroyedOnes)
{
    fixture.WriteClip("anims/special.ani", LinkedClip());
    const SPtrReference<asAnimation> clip = fixture.managers.clips->load("anims/special.ani", 1, false);
    // The result is the clip's place in the table, so 0 is a valid answer and -1 means that the
    // clip is not in it.
    ASSERT_GE(asAnimationMixer::AddSpecialAnimation(clip), 0);
    animation->OnResetEnd(world, false);
    EXPECT_EQ(asAnimationMixer::IsSpecialAnimation(clip), -1);

    ASSERT_TRUE(asAnimationMixer::LoadTemporarySpecialAnimation("anims/special.ani"));
    // Loading and then destroying the clip puts one entry in the destroyed list, which is what the
    // checkpoint has to carry.
    ASSERT_TRUE(asAnimationMixer::DestroyTemporarySpecialAnimation("anims/special.ani"));
    uint8_t bytes[64] = {};
    scStream out;
    out.Initialize(bytes, int(sizeof bytes), 0);
    // True means no failure, not that something was written: a chunk that is not the animation's
    // succeeds and leaves the stream empty.
    ASSERT_TRUE(animation->SaveChunkState(WorldStateChunk::StaticObjects, out));
    EXPECT_EQ(out.GetDataSize(), 0u) << "no other chunk holds the animation";
    ASSERT_TRUE(animation->SaveChunkState(WorldStateChunk::TalkAnimDestroy, out));
    // Four bytes for the count and four for each CRC, so one destroyed clip makes 4 + 4 = 8.
    EXPECT_EQ(out.GetDataSize(), 8u) << "a count and the one destroyed clip's CRC";

    // Restored over a level that has loaded the special animation again: it goes once more.
    animation->OnResetEnd(world, false);
    // The reset clears the destroyed list too, so the entry found after the load can have come
    // from nowhere but the stream.
    EXPECT_EQ(asAnimationMixer::GetDestroyedTemporaryAnimations().GetCount(), 0);
    ASSERT_TRUE(asAnimationMixer::LoadTemporarySpecialAnimation("anims/special.ani"));
    // The clip has to be fully loaded before the table is asked about it.
    fixture.settle();
    ASSERT_GE(asAnimationMixer::IsSpecialAnimation(clip), 0);
    scStream in;
    // The last argument is the number of bytes that hold data, here the 8 written above and not
    // the buffer's 64.
    in.Initialize(bytes, int(sizeof bytes), int(out.GetDataSize()));
    // Loading does more than fill the list: it also destroys the clip that the level had loaded
    // again, hence the -1 below.
    ASSERT_TRUE(animation->LoadChunkState(WorldStateChunk::TalkAnimDestroy, in));
    EXPECT_EQ(asAnimationMixer::GetDestroyedTemporaryAnimations().GetCount(), 1);
    EXPECT_EQ(asAnimationMixer::IsSpecialAnimation(clip), -1);
    EXPECT_EQ(in.GetDataSize(), 8u) << "the load reads what the save wrote";
}

TEST_F(AnimationLinksTest, ClipEventsStartEmittersAndReachTheEffectManager)
{
    ParticleStatics particles;
    ObjectFactory::getInstance().registerObjects();
    // The event names its particle by text, so one with exactly this name must exist before
    // StartParticle is called.
    Particle::CreateParticle()->SetName("particles\\test\\dust");
    AnimEventSeam* events = AnimEventSeam::Installed();
    ASSERT_NE(events, nullptr);
    EventOwner owner(OT_MESH);
    owner.GenerateID();
    events->StartParticle(owner, "particles\\test\\dust", 0x1234u);
    ASSERT_EQ(Emitter::GetDynamicEmitters().size(), 1u);
    Emitter* emitter = Emitter::GetDynamicEmitters()[0];
    EXPECT_NE(emitter->GetID(), BaseObject::NO_ID);
    // The emitter keeps the owner's address, and the owner is a local, so the emitters are reset
    // before the test ends.
    EXPECT_EQ(emitter->GetOwner(), &owner);
    EXPECT_TRUE(emitter->IsActive());

    events->AddMotionBlur(0.0f, 1.0f, 0.3f, 0.3f);
    EXPECT_TRUE(EffectManager::GetInstance()->MotionBlurOrders().orders[0].active);
    events->SetTimeScale(0.5f, 0.0f);
    // The call names no world, yet it is the clock of the fixture's world that slows down.
    EXPECT_FLOAT_EQ(world.GetClock().GetTimeScale(), 0.5f);
    // The effect manager and the list of emitters are shared by the whole program, so both are
    // cleared here to keep them out of later tests.
    EffectManager::DeleteInstance();
    Emitter::ResetEmitters();
}

}  // namespace
}  // namespace tvk::test
