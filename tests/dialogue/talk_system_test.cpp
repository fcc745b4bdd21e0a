// Talk playback state, the expression over the lips, and the registry's destroyed keys.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/CRC32.h"
#include "anim/asAbstractAnimableObject.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "dialogue/TalkSystem.h"
#include "support/ObjectSeamFakes.h"
#include "support/SoundFixtures.h"
#include "support/TalkFixtures.h"

namespace {

// The registry and the destroyed keys are static members of TalkSystem, shared by all tests in the
// process. They are reset after each test because the tests below expect exact counts, such as one
// registered talk or two destroyed keys, and entries left by an earlier test would change them.
class TalkSystemTest : public ::testing::Test {
protected:
    void TearDown() override { TalkSystem::ResetStatics(); }
};

// Bit 1 stops the phoneme tracks, bit 2 the expression tracks together with the eye track, and bit
// 4 the gesture tracks. The talk's own clock moves whatever the bits are, so a muted group is
// recognised by a track time that did not follow it to 0.45.
TEST_F(TalkSystemTest, MuteBitsStopTheirGroupsAndLeaveTheOthersRunning)
{
    struct Case {
        uint32_t bits;
        bool phonemes_run, expressions_run, gestures_run;
    };
    const Case cases[] = {
        {0, true, true, true},
        {1, false, true, true},
        {2, true, false, true},
        {4, true, true, false},
        {7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TalkSystem talk;
        tvk::test::FillTalk(talk, "talk");
        talk.SetMuteStatus(c.bits);
        EXPECT_EQ(talk.GetMuteStatus(), c.bits);
        talk.SetTime(0.45f);
        EXPECT_FLOAT_EQ(talk.GetTickCount(), 0.45f);
        // The comparison gives a bool that is matched against the case's flag, so one line checks
        // both a running track and a stopped one.
        EXPECT_EQ(talk.GetPhonemeTrack(0).GetTime() == 0.45f, c.phonemes_run);
        EXPECT_EQ(talk.GetPhonemeTrack(1).GetTime() == 0.45f, c.phonemes_run);
        for (int i = 0; i < TalkSystem::EXPRESSION_TRACKS; ++i)
            EXPECT_EQ(talk.GetExpressionTrack(i).GetTime() == 0.45f, c.expressions_run);
        EXPECT_EQ(talk.GetEyeTrack().GetTime() == 0.45f, c.expressions_run);
        for (int i = 0; i < TalkSystem::GESTURE_TRACKS; ++i)
            EXPECT_EQ(talk.GetGestureTrack(i).GetTime() == 0.45f, c.gestures_run);
    }
}

// SetMuteStatus itself brings a group up to date when its bit is cleared: no SetTime or
// AdvanceTime runs between the unmuting and the last check.
TEST_F(TalkSystemTest, UnmutingSetsAGroupToTheTalksTime)
{
    TalkSystem talk;
    tvk::test::FillTalk(talk, "talk");
    talk.SetMuteStatus(2);
    talk.SetTime(0.3f);
    // Shows that the mute really held the track back; without this the last check could pass with
    // no catching up at all.
    EXPECT_NE(talk.GetExpressionTrack(0).GetTime(), 0.3f);
    talk.SetMuteStatus(0);
    EXPECT_FLOAT_EQ(talk.GetExpressionTrack(0).GetTime(), 0.3f);
}

// "Anger" at 0.5 over lips steady at 0.8: the averaged level climbs to 0.8, the morph weight to
// 0.5 x 0.8 x 2.5 = 1.0; silent lips bring it below the threshold, which removes the target.
TEST_F(TalkSystemTest, TheExpressionConvergesOnTheLipsAndGoesWhenTheyFallSilent)
{
    // The averaged level goes into each step and comes back in its result, so the caller has to
    // carry it from frame to frame.
    float level = 0.0f;
    tvk::TalkExpressionStep step{};
    for (int frame = 0; frame < 40; ++frame) {
        step = tvk::StepTalkExpression(level, 0.8f, 0.5f);
        EXPECT_GE(step.level, level);
        level = step.level;
    }
    EXPECT_NEAR(level, 0.8f, 1e-5f);
    EXPECT_NEAR(step.weight, 1.0f, 1e-5f);
    EXPECT_FALSE(step.remove);
    int frames = 0;
    // The increment runs before the remove flag is tested, so the count includes the step that
    // asked for the removal. The threshold applies to level x strength without the 2.5: eight
    // halvings give 0.0015625, which stays, and nine give about 0.00078, which goes.
    for (; frames < 40 && !step.remove; ++frames) {
        step = tvk::StepTalkExpression(level, 0.0f, 0.5f);
        level = step.level;
    }
    EXPECT_TRUE(step.remove);
    EXPECT_EQ(frames, 9);  // 0.8 / 2^9 x 0.5 is the first weight below 0.001
    EXPECT_LT(level * 0.5f, 0.001f);
}

// A speaking mesh: its animable object's owner is the mesh, whose one renderable object has the
// "head" block with the expression targets.
class SpeakingMesh : public tvk::test::FakeGeometric {
public:
    class Face : public asAbstractAnimableObject {
    public:
        GeometricObject* GetOwner() override { return owner; }
        GeometricObject* owner = nullptr;
    };

    SpeakingMesh()
    {
        SetType(OT_MESH);
        // The owner and the renderables list hold addresses inside this very object, so a copied
        // mesh would still refer to the one it was copied from.
        face.owner = this;
        // The order matters: "head" is block 1 and "head03e" is target 2 within it, which makes
        // the {1, 2} key the next test looks up.
        renderable.blocks = {{"body", {}}, {"head", {"head01e", "head02e", "head03e"}}};
        renderables = {&renderable};
    }
    asAbstractAnimableObject* GetAnimableObject() override { return &face; }

    Face face;
    tvk::test::FakeRenderable renderable;
};

TEST_F(TalkSystemTest, TheExpressionFollowsTheLipsOnTheSpeakersHead)
{
    tvk::test::FakeGeometry geometry;
    SpeakingMesh mesh;
    TalkSystem talk;
    talk.SetOwner(&mesh);
    talk.SetExpression(2, 0.5f);
    // The lip weight is set by hand in place of a moving key point. Using the second track shows
    // that the expression listens to more than track 0.
    talk.GetPhonemeTrack(1).SetLastKeyPointWeight(0.8f);
    for (int frame = 0; frame < 40; ++frame) talk.AdvanceTime(1.0f / 60.0f);
    const std::pair<int, int> anger{1, 2};
    ASSERT_EQ(mesh.renderable.morphs.count(anger), 1u);
    EXPECT_NEAR(mesh.renderable.morphs.at(anger), 1.0f, 1e-4f);

    talk.GetPhonemeTrack(1).SetLastKeyPointWeight(0.0f);
    // Nine halvings take the level below the threshold, so ten frames are just enough.
    for (int frame = 0; frame < 10; ++frame) talk.AdvanceTime(1.0f / 60.0f);
    EXPECT_EQ(mesh.renderable.morphs.count(anger), 0u);

    // Driven by a track object, the talk leaves the expression alone.
    talk.GetPhonemeTrack(1).SetLastKeyPointWeight(0.8f);
    talk.SetTrackObjectExpression(true);
    for (int frame = 0; frame < 10; ++frame) talk.AdvanceTime(1.0f / 60.0f);
    EXPECT_EQ(mesh.renderable.morphs.count(anger), 0u);

    // Stopping a playing talk takes every target of the head away.
    talk.SetTrackObjectExpression(false);
    talk.AdvanceTime(1.0f / 60.0f);
    // Only the target's presence is checked, since a single step need not reach the full weight.
    ASSERT_EQ(mesh.renderable.morphs.count(anger), 1u);
    talk.Start(true);
    talk.Stop(false);
    EXPECT_TRUE(mesh.renderable.morphs.empty());
}

TEST_F(TalkSystemTest, ExpressionNamesAndTargets)
{
    struct Case {
        const char* name;
        int index;
        const char* target;
    };
    // Expression names match in any letter case, unlike phoneme labels. The target's number is the
    // index plus one, so index 2 gives "head03e"; an unknown name gives -1.
    const Case cases[] = {{"Joy", 0, "head01e"},  {"anger", 2, "head03e"}, {"EYE", 7, "head08e"},
                          {"Pain", 8, "head09e"}, {"Smile", -1, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(tvk::FindTalkExpression(c.name), c.index) << c.name;
        // An index of -1 has no target to format, and the case holds a null string there.
        if (c.index < 0) continue;
        char target[16];
        tvk::TalkExpressionMorphTarget(c.index, target);
        EXPECT_STREQ(target, c.target);
    }
    EXPECT_STREQ(tvk::TalkPhonemeMorphTarget("SH"), "head05p");
    EXPECT_STREQ(tvk::TalkPhonemeMorphTarget("el"), "head09p");
    EXPECT_EQ(tvk::TalkPhonemeMorphTarget("sh"), nullptr);  // exact comparison
}

TEST_F(TalkSystemTest, StartingAndTheEndOfTheTalk)
{
    tvk::test::SoundRig rig;
    rig.WriteText("sounds/voices/t.qts", "#TalkSystem\n{\nengAudioLength = 0.2\n}\n");
    TalkSystem talk;
    ASSERT_TRUE(talk.Load("sounds\\voices\\t.qts"));
    talk.Start(false);
    EXPECT_TRUE(talk.IsPlaying());
    EXPECT_FALSE(talk.Is2DVoice());
    EXPECT_EQ(talk.GetVoiceID(), 0xFFFFFFFFu);  // no voice: a silent talk
    // The loaded length is the file's audio length plus 0.1 s, so 0.25 s is past the audio's 0.2 s
    // but still inside the talk.
    talk.AdvanceTime(0.25f);
    EXPECT_TRUE(talk.IsPlaying());
    talk.AdvanceTime(0.1f);  // past 0.3 s
    EXPECT_FALSE(talk.IsPlaying());
    // Load succeeded above, so it is the end of the talk that clears this.
    EXPECT_FALSE(talk.FileExists());
}

// The last argument of Create marks a talk as loaded by a script, and only such a talk leaves its
// key behind when destroyed. The saved keys are then applied to the talks registered at the time
// of loading, which is why both are created again first.
TEST_F(TalkSystemTest, DestroyedScriptTalksAreDestroyedAgainAfterACheckpointLoads)
{
    tvk::test::SoundRig rig;
    rig.WriteText("sounds/voices/a.qts", "#TalkSystem\n{\n}\n");
    rig.WriteText("sounds/voices/b.qts", "#TalkSystem\n{\n}\n");
    TalkSystem* scripted = TalkSystem::Create("sounds\\voices\\a.qts", false, true);
    TalkSystem::Create("sounds\\voices\\b.qts", false, false);
    TalkSystem::Destroy(scripted);
    // Destroys a second talk of the same name: the key is the CRC of the name, so it must not be
    // listed twice.
    TalkSystem::Destroy(TalkSystem::Create("sounds\\voices\\a.qts", false, true));
    ASSERT_EQ(TalkSystem::GetDestroyedKeys().GetCount(), 1);  // recorded once
    EXPECT_EQ(TalkSystem::GetDestroyedKeys()[0], CalcStringCRC32("sounds\\voices\\a.qts"));

    std::vector<uint8_t> buffer(64);
    scStream save;
    save.Initialize(buffer.data(), int(buffer.size()), 0);
    ASSERT_TRUE(TalkSystem::SaveStateDestroyed(save));
    // A four-byte count, lowest byte first, then four bytes for the one key.
    ASSERT_EQ(save.GetDataSize(), 8u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1] | buffer[2] | buffer[3], 0);

    // The level loads again: its script loads both talks anew.
    TalkSystem::DestroyAll();
    // DestroyAll empties the key list too, so the key found at the end can only come from loading
    // the state.
    EXPECT_EQ(TalkSystem::GetDestroyedKeys().GetCount(), 0);
    TalkSystem::Create("sounds\\voices\\a.qts", false, true);
    TalkSystem* other = TalkSystem::Create("sounds\\voices\\b.qts", false, false);

    scStream load;
    // The last argument is the number of valid bytes: 0 for a buffer about to be written, the
    // saved size for one to be read.
    load.Initialize(buffer.data(), int(buffer.size()), int(save.GetDataSize()));
    ASSERT_TRUE(TalkSystem::LoadStateDestroyed(load));
    EXPECT_EQ(TalkSystem::Get("sounds\\voices\\a.qts"), nullptr);
    EXPECT_EQ(TalkSystem::Get("sounds\\voices\\b.qts"), other);
    EXPECT_EQ(TalkSystem::GetDestroyedKeys().GetCount(), 1);
}

TEST_F(TalkSystemTest, DestroyedKeysFailOnAFullOrShortStream)
{
    tvk::test::SoundRig rig;
    rig.WriteText("sounds/voices/a.qts", "#TalkSystem\n{\n}\n");
    // Leaves one key to save; with none, the count alone would fit in the six bytes below.
    TalkSystem::Destroy(TalkSystem::Create("sounds\\voices\\a.qts", false, true));

    // Room for the count but not for the whole key after it, as eight bytes are needed.
    uint8_t small[6] = {};
    scStream full;
    full.Initialize(small, sizeof small, 0);
    EXPECT_FALSE(TalkSystem::SaveStateDestroyed(full));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // In turn: two bytes where the count takes four; a count of 2, which needs 12 bytes, with 9
    // present; and a count of 0x7FFFFFFF, whose size in bytes does not even fit in 32 bits.
    const Case cases[] = {
        {"no count", {1, 0}},
        {"a key short", {2, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"a huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TalkSystem* kept = TalkSystem::Create("sounds\\voices\\a.qts", false, true);
        // The stream takes a pointer to writable bytes, and the cases are const.
        std::vector<uint8_t> bytes = c.bytes;
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), int(bytes.size()));
        EXPECT_FALSE(TalkSystem::LoadStateDestroyed(stream));
        EXPECT_EQ(TalkSystem::Get("sounds\\voices\\a.qts"), kept);  // nothing destroyed on a failed load
    }
}

// The kept talk is registered between the two script talks, so the release has to remove entries
// on both sides of it. Both released talks leave their keys, just as with Destroy.
TEST_F(TalkSystemTest, ReleasingScriptTalksKeepsTheOthers)
{
    tvk::test::SoundRig rig;
    TalkSystem::Create("sounds\\voices\\s1.qts", false, true);
    TalkSystem* kept = TalkSystem::Create("sounds\\voices\\s2.qts", false, false);
    TalkSystem::Create("sounds\\voices\\s3.qts", false, true);
    TalkSystem::ReleaseAllLoadedFromScript();
    ASSERT_EQ(TalkSystem::GetRegistry().GetCount(), 1);
    EXPECT_EQ(TalkSystem::GetRegistry()[0], kept);
    EXPECT_EQ(TalkSystem::GetDestroyedKeys().GetCount(), 2);
}

}  // namespace
