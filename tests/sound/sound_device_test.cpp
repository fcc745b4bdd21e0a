/*
 * Drives the PC sound device through sound objects and judges it by what it mixes: a test prepares
 * an object, sets it playing, advances the device clock by hand and measures the loudness of the
 * last mix per output channel. Other tests ask the device directly about channel ids, volumes,
 * frequencies and positions. The base device is covered too, as the silent one put in place of the
 * global device. Objects from Prepared belong to the test, which destroys them itself, because no
 * controller is involved in playing them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "sound/pc/SoundDevicePC.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::ChannelRms;
using tvk::test::kSilenceRms;
using tvk::test::SoundRig;

// A prepared 2D or 3D object of the wave, not yet playing (the test owns it until it destroys it).
SoundObject* Prepared(SoundSource* wave, uint32_t type)
{
    SoundObject* object = SoundObject::AllocateChannel(type);
    if (!object) return nullptr;
    object->Initialize(wave, 100.0f);
    if (!object->Prepare()) {
        // An object whose Prepare fails still exists, so it is given back here; the caller sees
        // only null and has nothing to clean up.
        object->Destroy();
        return nullptr;
    }
    return object;
}

// Gives each test a fresh rig with a one-second mono wave and a one-second stereo wave already
// loaded, so a test can go straight to preparing channels.
class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.Write("sounds/tone.xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050));
        rig.Write("sounds/stereo.xbw", tvk::test::ToneWaveFile(1.0f, 2, 22050));
        // The waves are asked for by .wav names while the files written above end in .xbw; the
        // manager finds one from the other.
        tone = rig.manager().load("sounds/tone.wav");
        stereo = rig.manager().load("sounds/stereo.wav");
        ASSERT_TRUE(tone && stereo);
    }

    SoundRig rig;
    SoundSource* tone = nullptr;
    SoundSource* stereo = nullptr;
};

TEST(SoundDevicePC, VolumesBecomeHundredthsOfADecibel)
{
    struct Case {
        float volume;
        int32_t expected;
    };
    // The scale is 2000 * log10(volume), held between -10000 and 0. So 0.5 gives -602 and 0.1
    // gives -2000, while 1e-9 would be -18000 and stops at -10000. A volume of 2 would be +602 and
    // stops at 0. Zero and negative volumes have no logarithm and count as silence.
    const Case cases[] = {{1.0f, 0}, {0.5f, -602}, {0.1f, -2000}, {0.01f, -4000}, {0.0f, -10000},
                          {-1.0f, -10000}, {2.0f, 0}, {1e-9f, -10000}};
    for (const Case& c : cases) EXPECT_EQ(SoundDevicePC::VolumeToHundredthsOfDb(c.volume), c.expected) << c.volume;
}

TEST_F(SoundDeviceTest, SixtyFourChannelsAtMostAndAnIdIsNeverReused)
{
    std::vector<SoundObject*> objects;
    for (int i = 0; i < 64; ++i) objects.push_back(Prepared(tone, SoundObject::TYPE_2D));
    for (SoundObject* object : objects) ASSERT_NE(object, nullptr);
    // With every slot taken the device reports NO_CHANNEL, and Prepared turns the failed Prepare
    // into null.
    EXPECT_EQ(rig.device().GenerateChannelID(), SoundDevice::NO_CHANNEL);
    EXPECT_EQ(Prepared(tone, SoundObject::TYPE_2D), nullptr) << "the 65th";

    const uint32_t old_id = objects[10]->GetHWChannel();
    objects[10]->SetVolume(100.0f);
    objects[10]->Destroy();
    SoundObject* again = Prepared(tone, SoundObject::TYPE_2D);
    ASSERT_NE(again, nullptr);
    // The low eight bits of a channel id name the slot and the rest tells its successive users
    // apart. The freed slot is taken again, yet the whole id differs, which is how a late call
    // with the old id can be recognised.
    EXPECT_EQ(again->GetHWChannel() & 255, old_id & 255) << "the freed slot";
    EXPECT_NE(again->GetHWChannel(), old_id);
    // An operation on the old id leaves the slot's new channel alone.
    rig.device().SetChannelVolume(again->GetHWChannel(), 0.5f);
    rig.device().SetChannelVolume(old_id, 1.0f);
    EXPECT_FALSE(rig.device().KillBuffer(old_id));
    // The device reports a volume as 10000 plus the hundredths of a decibel, so 0.5 reads back as
    // 9398. Had the call with the old id got through, this would be 10000.
    EXPECT_EQ(rig.device().GetChannelVolume(again->GetHWChannel()), float(10000 - 602));
    for (SoundObject* object : objects) object->Destroy();
    again->Destroy();
    EXPECT_EQ(rig.device().GetUsedChannelCount(), 0);
}

TEST_F(SoundDeviceTest, AStereoWaveIsRefusedAs3DWithAConsoleLineAndPlaysAs2D)
{
    tvk::test::RecordingSoundSeam seam;
    EXPECT_EQ(Prepared(stereo, SoundObject::TYPE_3D), nullptr);
    // The line names the file as the device knows it, with a backslash and the .xbw ending, not as
    // the test asked for it.
    EXPECT_TRUE(seam.Printed("Can't play stereo wave 'sounds\\stereo.xbw' as 3D sound"));
    SoundObject* flat = Prepared(stereo, SoundObject::TYPE_2D);
    ASSERT_NE(flat, nullptr);
    flat->Play(0.0f);
    flat->SetVolume(100.0f);
    rig.device().AdvanceTime(0.05f);
    EXPECT_GT(ChannelRms(rig.device().GetOutput().LastMix(), 0), 1000.0);
    flat->Destroy();
}

// Settings sent again unchanged are not passed on to the output; a change after them still is.
TEST_F(SoundDeviceTest, RepeatedSettingsAreSentOnceAndAChangeAfterThemStillReachesTheOutput)
{
    SoundObject* object = Prepared(tone, SoundObject::TYPE_3D);
    ASSERT_NE(object, nullptr);
    SoundDevicePC& device = rig.device();
    const uint32_t channel = object->GetHWChannel();
    object->Play(0.0f);
    // Sends the same listener position, source position and volume each time, mixes 50 ms and
    // returns the loudness of output channel 1 less that of channel 0. The sign tells which side
    // the source is on.
    const auto frame = [&] {
        device.SetListenerPosition(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 0.0f));
        device.SetChannelPosition(channel, VECTOR3(10.0f, 0.0f, 0.0f));
        device.SetChannelVolume(channel, 1.0f);
        device.AdvanceTime(0.05f);
        return ChannelRms(device.GetOutput().LastMix(), 1) - ChannelRms(device.GetOutput().LastMix(), 0);
    };
    device.SetListenerRotation(VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    const double balance = frame();
    ASSERT_GT(std::abs(balance), 500.0) << "the source is off to one side";
    for (int32_t i = 0; i < 3; ++i) {
        device.SetListenerRotation(VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
        // Multiplying by the first balance compares sides without fixing which output channel is
        // which: a positive product means the same side, a negative one the other.
        EXPECT_GT(frame() * balance, 0.0) << "the same side after unchanged settings";
    }

    // The listener turns round: the source is on its other side.
    device.SetListenerRotation(VECTOR3(0.0f, 0.0f, -1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_LT(frame() * balance, 0.0);
    // The source moves across after being sent at the same place many times.
    device.SetChannelPosition(channel, VECTOR3(-10.0f, 0.0f, 0.0f));
    // The listener is still turned round and the source has now crossed over as well. The two
    // reversals cancel, so the balance has its first sign again.
    device.AdvanceTime(0.05f);
    EXPECT_GT((ChannelRms(device.GetOutput().LastMix(), 1) - ChannelRms(device.GetOutput().LastMix(), 0)) * balance, 0.0);

    // Silence after the same volume sent every frame, and back (the output fades a gain change in
    // over its next render).
    device.SetChannelVolume(channel, 0.0f);
    // The first step holds the fade down to zero and only the second is silent throughout; LastMix
    // has the second.
    device.AdvanceTime(0.05f);
    device.AdvanceTime(0.05f);
    EXPECT_LT(ChannelRms(device.GetOutput().LastMix(), 0) + ChannelRms(device.GetOutput().LastMix(), 1), kSilenceRms);
    // Zero is sent a second time and is a repeat to be dropped; the 1.0 right after it must still
    // be seen as a change.
    device.SetChannelVolume(channel, 0.0f);
    device.SetChannelVolume(channel, 1.0f);
    device.AdvanceTime(0.05f);
    EXPECT_GT(ChannelRms(device.GetOutput().LastMix(), 0) + ChannelRms(device.GetOutput().LastMix(), 1), 1000.0);
    object->Destroy();
}

TEST_F(SoundDeviceTest, PausingStopsTheSoundOnceAndResumingOnlyWhatWasPaused)
{
    SoundObject* object = Prepared(tone, SoundObject::TYPE_2D);
    ASSERT_NE(object, nullptr);
    object->SetVolume(100.0f);
    object->Play(0.0f);
    rig.device().AdvanceTime(0.05f);
    ASSERT_GT(ChannelRms(rig.device().GetOutput().LastMix(), 0), 1000.0);
    SoundDevicePC& device = rig.device();
    const uint32_t channel = object->GetHWChannel();

    object->Pause(true);
    device.AdvanceTime(0.01f);
    // The position is read once the pause has taken effect. The second Pause and another 50 ms
    // must leave it exactly the same, hence the comparison without a tolerance.
    const float at = device.GetCurrentPlayingPosition(channel);
    object->Pause(true);
    device.AdvanceTime(0.05f);
    EXPECT_LT(ChannelRms(device.GetOutput().LastMix(), 0), kSilenceRms);
    EXPECT_EQ(device.GetCurrentPlayingPosition(channel), at) << "paused where it was";

    // The owner is not paused: a resume of the channel changes nothing.
    object->ClearState(SoundObject::STATE_PAUSED);
    device.PauseBuffer(channel, false);
    EXPECT_FALSE(device.GetOutput().IsPlaying(device.GetChannel(channel)->source));
    object->SetState(SoundObject::STATE_PAUSED);
    object->Pause(false);
    device.AdvanceTime(0.05f);
    EXPECT_GT(ChannelRms(device.GetOutput().LastMix(), 0), 1000.0);
    EXPECT_GT(device.GetCurrentPlayingPosition(channel), at);
    object->Destroy();
}

TEST_F(SoundDeviceTest, TheDeviceStartsFromThePositionAndFrequencyGiven)
{
    SoundObject* object = Prepared(tone, SoundObject::TYPE_2D);
    ASSERT_NE(object, nullptr);
    SoundDevicePC& device = rig.device();
    const uint32_t channel = object->GetHWChannel();
    EXPECT_EQ(device.GetChannelFrequency(channel), 22050u);
    object->SetFrequencyScale(0.5f);
    // The scale applies to the wave's own rate: 22050 * 0.5 is 11025. A scale of zero would stop
    // the sound from advancing, so the rate is held at kMinFrequency.
    EXPECT_EQ(device.GetChannelFrequency(channel), 11025u);
    object->SetFrequencyScale(0.0f);
    EXPECT_EQ(device.GetChannelFrequency(channel), SoundDevicePC::kMinFrequency);
    object->Play(0.5f);
    device.AdvanceTime(0.0f);  // starts it, mixing nothing
    EXPECT_NEAR(device.GetCurrentPlayingPosition(channel), 0.5f, 0.001f);
    // Queries on no channel answer with fixed values, 8000 Hz and volume 0, instead of failing.
    EXPECT_EQ(device.GetChannelFrequency(SoundDevice::NO_CHANNEL), 8000u);
    EXPECT_EQ(device.GetChannelVolume(SoundDevice::NO_CHANNEL), 0.0f);
    object->Destroy();
}

TEST(SoundDevice, TheSilentDeviceRefusesEverySoundAndStillDeletesReleasedWaves)
{
    SoundDevice silent;
    SoundDevice* before = g_snd_device;
    // Objects, controller and waves below reach the device through this global, so the silent
    // device must be in place before they are made, and the earlier one is put back at the end for
    // the tests that follow.
    g_snd_device = &silent;
    EXPECT_TRUE(silent.IsInitialized());
    EXPECT_FALSE(silent.IsValid());
    EXPECT_EQ(silent.Initialize(22050), -1);
    EXPECT_EQ(SoundObject::AllocateChannel(SoundObject::TYPE_2D), nullptr);
    SoundController controller;
    // All categories are enabled so that a disabled category cannot be the reason for NO_SOUND.
    controller.EnableCategory(0xFFFFFFFFu);
    Sound sound(Sound::LIFETIME_LEVEL);
    EXPECT_EQ(controller.Play2DSound(&sound, 100.0f, 0.0f), SoundController::NO_SOUND);

    SoundSource* busy = silent.CreateWave();
    SoundSource* loading = silent.CreateWave();
    SoundSource* idle = silent.CreateWave();
    // Two different holds on a wave: an instance still using it and a load still running.
    // ReleaseWave only puts a wave on the release list; AdvanceTime deletes those that nothing
    // holds.
    busy->AddInstance();
    loading->onStartLoading();
    for (SoundSource* wave : {busy, loading, idle}) silent.ReleaseWave(wave);
    silent.AdvanceTime(0.0f);
    EXPECT_EQ(silent.GetReleaseListCount(), 2) << "only the idle wave went";
    busy->RemoveInstance();
    // A failed load ends the hold just as a finished one would, so the next AdvanceTime can delete
    // this wave too.
    loading->onError();
    silent.AdvanceTime(0.0f);
    EXPECT_EQ(silent.GetReleaseListCount(), 0);
    g_snd_device = before;
}

TEST(SoundDevicePC, WithoutAnOutputTheDeviceIsNotInitialized)
{
    // The variable is read during Initialize and belongs to the whole process, so it is set before
    // that call and removed afterwards to leave later tests their output.
    setenv("TVK_AUDIO", "none", 1);
    SoundDevicePC device;
    EXPECT_EQ(device.Initialize(nullptr, 22050), -1);
    EXPECT_FALSE(device.IsInitialized());
    unsetenv("TVK_AUDIO");
    EXPECT_EQ(device.AllocBuffer(nullptr), SoundDevice::NO_CHANNEL);
}

TEST(SoundDevice, MusicFilesAreKnownByTheirPrefix)
{
    struct Case {
        const char* path;
        bool music;
    };
    // Matching looks at the start of the path only: the ending does not matter, upper case matches
    // too, and "musicbox" counts because it begins with "music". Being in the streams folder is
    // not enough, as other.tvk and js_.tvk show, and null is not music.
    const Case cases[] = {{"sounds\\streams\\01Cougar.tvk", true},  {"SOUNDS\\STREAMS\\INGAME_2.wav", true},
                          {"music.tvk", true},                       {"musicbox\\a.wav", true},
                          {"sounds\\streams\\other.tvk", false},      {"sounds\\music", true},
                          {"sounds\\streams\\js_.tvk", false},        {nullptr, false}};
    for (const Case& c : cases) EXPECT_EQ(SoundDevice::CheckMusicFile(c.path), c.music) << (c.path ? c.path : "null");
    EXPECT_EQ(SoundDevice::s_music_table_count, 33);
}

}  // namespace
