// The special-animation table that every mixer shares: slots, their reuse, look-ups by name and
// index, temporary special animations and their destruction, and the saved list of destroyed ones.
#include <gtest/gtest.h>

#include "anim/asAnimationMixer.h"
#include "files/FileObject.h"
#include "base/ByteOrder.h"
#include "foundation/scStream.h"
#include "support/AnimFixture.h"
#include "world/InternalReset.h"

namespace tvk::test {
namespace {

// Two kinds of number are in use. Loading and the look-ups by name or index work with this base
// plus the slot, while AddSpecialAnimation and IsSpecialAnimation return the bare slot; all of
// them that return a number use -1 for failure.
constexpr int32_t kSpecialSlotBase = asAnimationMixer::kSpecialBase;

// One node that stays where it is, which gives a clip of length 0.
ClipDescription StillSpecialClip()
{
    ClipDescription clip;
    clip.nodes = {ConstantNode("root", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
    return clip;
}

class SpecialTest : public ::testing::Test {
protected:
    SpecialTest()
    {
        for (int i = 0; i < 8; ++i) fixture.WriteClip(Name(i), StillSpecialClip());
    }
    static std::string Name(int i) { return "anims/special" + std::to_string(i) + ".ani"; }
    // Tests rely on this giving the same object that the table holds for that name, since removal
    // and look-up are asked with it.
    SPtrReference<asAnimation> Clip(int i) { return fixture.managers.clips->load(Name(i).c_str(), 1, false); }
    // Slots 0 to n - 1 hold clips 0 to n - 1.
    void Fill(int n)
    {
        // The slots are counted from the base, so this holds only while the shared table is still
        // empty.
        for (int i = 0; i < n; ++i) EXPECT_EQ(asAnimationMixer::LoadSpecialAnimationStatic(Name(i).c_str()), kSpecialSlotBase + i);
    }

    // Declared before the mixer, so it is built first and destroyed last.
    AnimFixture fixture;
    asAnimationMixer mixer;
};

TEST_F(SpecialTest, AnEmptiedSlotIsReusedByAddingButNotByLoading)
{
    Fill(5);
    // Removal leaves a hole and moves nothing: clip 4 keeps slot 4, so indices already handed out
    // stay valid.
    asAnimationMixer::RemoveSpecialAnimation(Clip(3));
    EXPECT_TRUE(asAnimationMixer::GetSpecialAnimation(kSpecialSlotBase + 3).isNull());
    EXPECT_EQ(mixer.LoadSpecialAnimation(Name(5).c_str()), kSpecialSlotBase + 5) << "loading appends";
    EXPECT_EQ(asAnimationMixer::AddSpecialAnimation(Clip(6)), 3);
    // The counter went up with the removal and came down again when adding filled the hole.
    EXPECT_EQ(asAnimationMixer::GetKickedCount(), 0);
    // A clip already there keeps its slot and changes no counter.
    asAnimationMixer::RemoveSpecialAnimation(Clip(0));
    EXPECT_EQ(asAnimationMixer::AddSpecialAnimation(Clip(4)), 4);
    EXPECT_EQ(asAnimationMixer::GetKickedCount(), 1);
    // Emptied slots count too: slots 0 to 5 make six, although slot 0 holds nothing.
    EXPECT_EQ(asAnimationMixer::GetSpecialAnimationCount(), 6);
}

TEST_F(SpecialTest, TheSearchForAFreeSlotStartsAtTheLastOneEmptiedAndWraps)
{
    Fill(5);
    asAnimationMixer::RemoveSpecialAnimation(Clip(1));
    asAnimationMixer::RemoveSpecialAnimation(Clip(3));
    // Slot 3 was emptied last, so the search begins there; a search from the start would have
    // given 1. The next one finds nothing from there to the end and wraps round to 1.
    EXPECT_EQ(asAnimationMixer::AddSpecialAnimation(Clip(5)), 3);
    EXPECT_EQ(asAnimationMixer::AddSpecialAnimation(Clip(6)), 1);
    EXPECT_EQ(asAnimationMixer::AddSpecialAnimation(Clip(7)), 5) << "no slot is free: appended";
}

TEST_F(SpecialTest, LookUpsByNameAndIndex)
{
    Fill(2);
    // Neither case nor the kind of slash matters in a look-up by name.
    EXPECT_EQ(asAnimationMixer::GetSpecialAnimationIndexStatic("ANIMS\\Special1.ani"), kSpecialSlotBase + 1);
    EXPECT_EQ(asAnimationMixer::GetSpecialAnimation("anims/special0.ani").get(), Clip(0).get());
    EXPECT_FLOAT_EQ(mixer.GetSpecialAnimationLength(kSpecialSlotBase + 1), 0.0f);
    // An index outside the table also gives 0, so a length of 0 does not tell a still clip from a
    // missing one.
    EXPECT_EQ(mixer.GetSpecialAnimationLength(kSpecialSlotBase + 9), 0.0f);
    EXPECT_TRUE(asAnimationMixer::GetSpecialAnimation(kSpecialSlotBase - 1).isNull());
    EXPECT_TRUE(asAnimationMixer::GetSpecialAnimation(kSpecialSlotBase + 2).isNull());
    EXPECT_EQ(asAnimationMixer::IsSpecialAnimation(Clip(5)), -1);
    // A clip still loading is found by name, but has no index yet.
    const int32_t index = mixer.LoadSpecialAnimation(Name(6).c_str());
    // The slot is taken at once, before the clip has loaded, and the index given here is the one
    // the look-up returns after settle.
    EXPECT_EQ(index, kSpecialSlotBase + 2);
    EXPECT_EQ(mixer.GetSpecialAnimationIndex(Name(6).c_str()), -1);
    EXPECT_FALSE(asAnimationMixer::GetSpecialAnimation(Name(6).c_str()).isNull());
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(mixer.GetSpecialAnimationIndex(Name(6).c_str()), index);
    // While a level runs nothing is loaded as special.
    FileObject::SetGameMode(true);
    EXPECT_EQ(mixer.LoadSpecialAnimation(Name(7).c_str()), -1);
    EXPECT_EQ(asAnimationMixer::LoadSpecialAnimationStatic(Name(7).c_str()), -1);
    // The mode is global, so it is put back; the last check must fail for its missing file and not
    // for the mode.
    FileObject::SetGameMode(false);
    EXPECT_EQ(mixer.LoadSpecialAnimation("anims/none.ani"), -1);
}

TEST_F(SpecialTest, DestroyedTemporaryAnimationsAreRememberedOnceAndSavedAsTheirNames)
{
    ASSERT_TRUE(asAnimationMixer::LoadTemporarySpecialAnimation(Name(0).c_str()));
    ASSERT_TRUE(asAnimationMixer::LoadTemporarySpecialAnimation(Name(1).c_str()));
    ASSERT_TRUE(fixture.settle());
    EXPECT_FALSE(asAnimationMixer::LoadTemporarySpecialAnimation("anims/none.ani"));
    EXPECT_TRUE(asAnimationMixer::DestroyTemporarySpecialAnimation(Name(0).c_str()));
    EXPECT_FALSE(asAnimationMixer::DestroyTemporarySpecialAnimation(Name(0).c_str())) << "no longer in the table";
    EXPECT_TRUE(asAnimationMixer::DestroyTemporarySpecialAnimation(Name(1).c_str()));
    EXPECT_FALSE(asAnimationMixer::DestroyTemporarySpecialAnimation(nullptr));
    // Two calls succeeded and two failed, and the failed ones added nothing.
    EXPECT_EQ(asAnimationMixer::GetDestroyedTemporaryAnimations().GetCount(), 2);
    // Destruction is not immediate, so frames are run before the clip manager is asked.
    fixture.meshes.materials.harness.frames(2);
    EXPECT_TRUE(fixture.managers.clips->get(Name(0).c_str(), false).isNull()) << "destroyed once released";

    uint8_t bytes[64] = {};
    scStream stream;
    stream.Initialize(bytes, int(sizeof bytes), 0);
    ASSERT_TRUE(asAnimationMixer::SaveStateDestroyed(stream));
    // A four-byte count, then four bytes for each name's checksum: 12 bytes, the data size given
    // to the stream for loading below.
    EXPECT_EQ(stream.GetDataSize(), 4u + 2u * 4u);
    scStream full;
    // Six bytes hold the count but not the first whole checksum, so saving must report failure.
    full.Initialize(bytes, 6, 0);
    EXPECT_FALSE(asAnimationMixer::SaveStateDestroyed(full));

    // Loading applies the list again to the clips the table holds.
    for (int i = 0; i < 3; ++i) asAnimationMixer::AddSpecialAnimation(Clip(i));
    stream.Initialize(bytes, int(sizeof bytes), 12);
    ASSERT_TRUE(asAnimationMixer::LoadStateDestroyed(stream));
    // Still two and not four: loading names that are already listed does not repeat them.
    EXPECT_EQ(asAnimationMixer::GetDestroyedTemporaryAnimations().GetCount(), 2);
    EXPECT_EQ(asAnimationMixer::IsSpecialAnimation(Clip(0)), -1);
    EXPECT_EQ(asAnimationMixer::IsSpecialAnimation(Clip(1)), -1);
    EXPECT_EQ(asAnimationMixer::IsSpecialAnimation(Clip(2)), 2);
}

// A count the stream cannot hold is refused before anything is read or applied.
TEST_F(SpecialTest, LoadingTheDestroyedListChecksItsCountAgainstTheStream)
{
    Fill(1);
    uint8_t bytes[8];
    // Five entries would need 20 bytes, but only 4 follow the count. Those 4 name the clip in slot
    // 0, so applying entries before checking the count would empty that slot.
    StoreLE32(bytes, 5);
    StoreLE32(bytes + 4, Clip(0)->GetFileNameCRC());
    scStream stream;
    stream.Initialize(bytes, int(sizeof bytes), int(sizeof bytes));
    EXPECT_FALSE(asAnimationMixer::LoadStateDestroyed(stream));
    EXPECT_FALSE(asAnimationMixer::GetSpecialAnimation(kSpecialSlotBase).isNull()) << "nothing was applied";
    EXPECT_EQ(asAnimationMixer::GetDestroyedTemporaryAnimations().GetCount(), 0);
    // As a signed number this is -1. Read as unsigned it would be a huge count and be refused like
    // the one above.
    StoreLE32(bytes, 0xFFFFFFFFu);
    stream.Initialize(bytes, int(sizeof bytes), int(sizeof bytes));
    EXPECT_TRUE(asAnimationMixer::LoadStateDestroyed(stream)) << "a count below 1 is an empty list";
}

TEST_F(SpecialTest, ResettingEmptiesTheTableExceptAcrossAnInternalReset)
{
    Fill(2);
    asAnimationMixer::RemoveSpecialAnimation(Clip(0));
    g_world_internal_reset = true;
    // During an internal reset the slots stay, the emptied one included, but the kicked counter
    // still goes from 1 to 0.
    asAnimationMixer::ResetStaticVariables();
    g_world_internal_reset = false;
    EXPECT_EQ(asAnimationMixer::GetSpecialAnimationCount(), 2);
    EXPECT_EQ(asAnimationMixer::GetKickedCount(), 0);
    asAnimationMixer::ResetStaticVariables();
    EXPECT_EQ(asAnimationMixer::GetSpecialAnimationCount(), 0);
}

}  // namespace
}  // namespace tvk::test
