/*
 * Plays sounds through the controller and checks how a sound object turns distance, fades, mutes
 * and time shifts into the volume and position the device holds. Time passes only when a test runs
 * frames or refreshes an object itself, so positions and fade levels can be worked out beforehand.
 * Volumes are read back from the device, in hundredths of a decibel. Objects started by the
 * controller are stopped through it and deleted some passes later, while objects a test allocates
 * itself are also destroyed by that test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "objects/TransformObject.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "sound/pc/SoundDevicePC.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::ChannelRms;
using tvk::test::SoundRig;

// Loads one two-second mono sound in category 1. The helpers return pointers to objects the
// controller looks after, valid only until it has stopped and released them.
class SoundObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.Write("sounds/tone.xbw", tvk::test::ToneWaveFile(2.0f, 1, 11025));
        sound = rig.Load("sounds/tone.wav", 1);
        ASSERT_NE(sound, nullptr);
    }

    SoundObject* Play2D(float volume = 100.0f)
    {
        return rig.controller().GetSoundObject(rig.controller().Play2DSound(sound, volume, 0.0f));
    }
    SoundObject3d* Play3D(const VECTOR3& at, float min, float max)
    {
        // The cast holds because Play3DSound starts a 3D object; the id of a 2D sound must not go
        // through here.
        return static_cast<SoundObject3d*>(
            rig.controller().GetSoundObject(rig.controller().Play3DSound(sound, at, min, max, 100.0f, 0.0f)));
    }
    // The volume the device holds for the object's channel, in hundredths of a decibel.
    int32_t DeviceVolume(const SoundObject* object)
    {
        // The device adds 10000 to keep its value from going negative; taking it off gives 0 for
        // full volume and -10000 for silence.
        return int32_t(rig.device().GetChannelVolume(object->GetHWChannel())) - 10000;
    }

    SoundRig rig;
    Sound* sound = nullptr;
};

TEST(SoundObject3d, TheDistanceFactorIsFullInsideMinAndSilentFromMax)
{
    struct Case {
        float distance, min, max, factor;
    };
    // Between min and max the factor falls in a straight line: at 20 in 10..30 it is (30 - 20) /
    // (30 - 10) = 0.5. With min equal to max that would divide by zero, so those cases expect a
    // clean step: 1 below the distance and 0 from it on. At exactly 10 in 10..10 the max rule
    // wins.
    const Case cases[] = {
        {0, 10, 30, 1},  {10, 10, 30, 1}, {20, 10, 30, 0.5f}, {30, 10, 30, 0},
        {40, 10, 30, 0}, {5, 10, 10, 1},  {10, 10, 10, 0},    {11, 10, 10, 0},
    };
    for (const Case& c : cases) {
        const float factor = SoundObject3d::DistanceFactor(c.distance, c.min, c.max);
        EXPECT_FALSE(std::isnan(factor));
        EXPECT_FLOAT_EQ(factor, c.factor) << c.distance << " in " << c.min << ".." << c.max;
    }
}

TEST_F(SoundObjectTest, A3DSoundFadesWithDistanceAndADialogSoundDoesNot)
{
    struct Case {
        float x;
        uint32_t category;
        int32_t volume;
    };
    // Min 10, max 30 from the listener at the origin; the device gets 2000 log10 of the factor.
    const Case cases[] = {{10, 1, 0}, {20, 1, -602}, {30, 1, -10000}, {50, 512, 0}};
    for (const Case& c : cases) {
        // The category decides whether distance counts: 512 is the dialog case, at full volume
        // even at 50, well beyond max.
        sound->SetCategory(c.category);
        SoundObject3d* object = Play3D(VECTOR3(c.x, 0, 0), 10, 30);
        ASSERT_NE(object, nullptr);
        rig.Frame();
        EXPECT_EQ(DeviceVolume(object), c.volume) << c.x;
        rig.controller().StopSound(object->GetId());
        // A stopped object waits several passes for its deletion; five frames clear it out before
        // the next case.
        rig.Frames(5);
    }
}

TEST_F(SoundObjectTest, APlayAskedBeforeTheChannelStartsFromTheBeginningOnceThereIsOne)
{
    SoundObject* object = SoundObject::AllocateChannel(SoundObject::TYPE_2D);
    ASSERT_TRUE(object->Initialize(sound->GetWave(), 100.0f));
    // Without a channel Play only notes that it is wanted. The 1.5 s is not remembered, so Prepare
    // starts the sound at 0.
    EXPECT_FALSE(object->Play(1.5f));
    EXPECT_TRUE(object->GetState() & SoundObject::STATE_PLAY_PENDING);
    ASSERT_TRUE(object->Prepare());
    EXPECT_TRUE(object->IsPlaying());
    EXPECT_EQ(object->GetPlayingPositionTime(), 0.0f);
    EXPECT_FALSE(object->GetState() & SoundObject::STATE_PLAY_PENDING);
    object->Destroy();
}

TEST_F(SoundObjectTest, AMutedSoundSendsSilenceButKeepsPlayingAndAdvancing)
{
    SoundObject* object = Play2D();
    rig.Frame();
    ASSERT_GT(ChannelRms(rig.Frame(), 0), 1000.0);
    object->Mute(true);
    const float before = object->GetPlayingPositionTime();
    rig.Frames(2);  // the output ramps a gain change over a few milliseconds
    EXPECT_LT(ChannelRms(rig.Frame(), 0), tvk::test::kSilenceRms);
    EXPECT_EQ(DeviceVolume(object), SoundDevicePC::kSilence);
    EXPECT_TRUE(object->IsPlaying());
    // Two frames have gone by in the ramp and one in the measurement, which makes three.
    EXPECT_NEAR(object->GetPlayingPositionTime() - before, 3 * SoundRig::kFrame, 1e-4);
}

TEST_F(SoundObjectTest, AFadeOutHalvesByItsMiddleAndTheControllerStopsTheSoundAtItsEnd)
{
    SoundObject* object = Play2D();
    const uint32_t id = object->GetId();
    rig.Frame();
    // A negative time fades out and a positive one fades in. Thirty frames are half of this one
    // second, so the factor is 0.5 and the device gets -602; the next 32 go a little past the end,
    // where the controller finds the sound finished.
    object->Fade(-1.0f);
    for (int i = 0; i < 30; ++i) rig.Frame();
    EXPECT_EQ(DeviceVolume(object), -602) << "half way";
    EXPECT_FALSE(object->GetState() & SoundObject::STATE_FINISHED);
    for (int i = 0; i < 32; ++i) rig.Frame();
    EXPECT_FALSE(rig.controller().IsSoundPlaying(id));
    EXPECT_EQ(rig.controller().GetSoundObject(id), nullptr) << "stopped and let go";
}

TEST_F(SoundObjectTest, AFadeInRefreshedBeforeAnyTimeHasPassedIsSilentAndNotFinished)
{
    SoundObject* object = Play2D();
    object->Fade(2.0f);
    // At time zero the fade factor is 0, the same as at the end of a fade-out; only a fade-out may
    // finish the sound. One second into the two the factor is 0.5, or -602.
    object->RefreshState(0.0f);
    EXPECT_EQ(DeviceVolume(object), SoundDevicePC::kSilence);
    EXPECT_FALSE(object->GetState() & SoundObject::STATE_FINISHED);
    object->RefreshState(1.0f);
    EXPECT_EQ(DeviceVolume(object), -602);
}

TEST_F(SoundObjectTest, ShiftingTimeWrapsALoopAndFinishesAnythingElse)
{
    SoundObject* once = Play2D();
    once->ShiftTime(2.5f);
    EXPECT_TRUE(once->GetState() & SoundObject::STATE_FINISHED);
    rig.Frame();
    // Looping is set on the sound before it is played, since the new object takes it from there.
    sound->SetLooped(true);
    SoundObject* looped = Play2D();
    ASSERT_NE(looped, nullptr);
    // The wave lasts its whole blocks: a little over 2 s.
    const float length_of_wave = sound->GetLength();
    ASSERT_NEAR(length_of_wave, 2.0f, 0.01f);
    looped->SetPlayPos(1.5f);
    looped->ShiftTime(5.0f);
    // 1.5 + 5 is 6.5 s, and three whole lengths come off, leaving roughly half a second.
    EXPECT_NEAR(looped->GetPlayingPositionTime(), 6.5f - 3 * length_of_wave, 1e-4);
    EXPECT_FALSE(looped->GetState() & SoundObject::STATE_FINISHED);
    rig.Frame();
    float position = 0, length = 0;
    ASSERT_TRUE(looped->GetPlayPos(&position, &length));
    // GetPlayPos gives the position as a share of the length: about 0.5 s of 2 s is 0.25.
    EXPECT_NEAR(position, 0.25f, 0.02f) << "the device plays from there";
    EXPECT_NEAR(length, 2.0f, 0.01f);
}

TEST_F(SoundObjectTest, ALoopedSoundOfNoLengthShiftsWithoutEndlessWrapping)
{
    SoundSource* empty = rig.device().CreateWave();
    // Marks the wave as loaded although it has no data, so its length is zero. Taking off a length
    // of zero until the position fits would never end; the position must simply become 0.
    empty->onFinishedLoading();
    SoundObject* object = SoundObject::AllocateChannel(SoundObject::TYPE_2D | SoundObject::TYPE_LOOPED);
    object->Initialize(empty, 100.0f);
    object->ShiftTime(3.0f);
    EXPECT_EQ(object->GetPlayingPositionTime(), 0.0f);
    object->Destroy();
    // Deletes the queued object at once, so it no longer refers to the wave when that is released.
    SoundObject::ReleaseSoundObjects();
    rig.device().ReleaseWave(empty);
}

TEST_F(SoundObjectTest, ADestroyedObjectIsDeletedOnTheFourthControllerPass)
{
    SoundObject* object = Play2D();
    rig.controller().StopSound(object->GetId());
    EXPECT_EQ(SoundObject::GetDestroyQueueCount(), 1);
    for (int pass = 1; pass <= 3; ++pass) {
        rig.Frame();
        EXPECT_EQ(SoundObject::GetDestroyQueueCount(), 1) << pass;
    }
    rig.Frame();
    EXPECT_EQ(SoundObject::GetDestroyQueueCount(), 0);
    // Deletion also gives up the object's hold on the wave, without which the wave could not be
    // freed later.
    EXPECT_EQ(sound->GetWave()->GetInstances(), 0);
}

TEST_F(SoundObjectTest, ASoundFollowsItsObjectWithDopplerAndLetsGoWhenTheObjectIsGone)
{
    auto target = std::make_unique<TransformObject>();
    target->GenerateID();
    target->SetPosition(VECTOR3(1, 0, 0));
    SoundObject3d* object = Play3D(VECTOR3(0, 0, 0), 1, 60);
    ASSERT_NE(object, nullptr);
    object->EnableDoppler(true);
    // The link is by id and not by pointer, so a target that has been deleted is noticed when the
    // id is looked up.
    object->AttachToObject(target->GetID());
    rig.Frame(0.5f);
    EXPECT_EQ(object->GetPosition().x, 1.0f);
    target->SetPosition(VECTOR3(3, 0, 0));
    rig.Frame(0.5f);
    EXPECT_EQ(object->GetPosition().x, 3.0f);
    // The velocity comes from the change of position over the frame: (3 - 1) / 0.5 = 4.
    EXPECT_FLOAT_EQ(object->GetVelocity().x, 4.0f) << "two units in half a second";
    target.reset();
    rig.Frame(0.5f);
    EXPECT_EQ(object->GetAttachedObjectId(), SoundObject::NO_ID);
    // Once the target is gone the sound stays at the last place it was seen.
    EXPECT_EQ(object->GetPosition().x, 3.0f);
}

}  // namespace
