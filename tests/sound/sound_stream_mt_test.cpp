// Music streams: read on the loader thread, decoded on a conversion thread, played looping.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "sound/ImaAdpcm.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/pc/SoundDevicePC.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::ChannelRms;
using tvk::test::kSilenceRms;
using tvk::test::SoundRig;

// PrepareStream answers with this id when it refuses a request.
constexpr uint32_t NO = SoundController::NO_SOUND;
constexpr uint32_t kMusic = 2048;  // "Music Ingame": two at once, the music volume

// Gives each test a fresh rig with three stream files written and nothing prepared yet. Tests
// address streams by name, run frames so that changes take effect, and mostly judge the result by
// the loudness of the output. Reading and conversion happen on other threads and take no fixed
// number of frames, so tests wait for them and do not count.
class SoundStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A quiet stereo and a loud mono stream, and the menu music: each just long enough to be
        // played as a stream.
        rig.Write("sounds/streams/a.tvk", tvk::test::ToneStreamFile(2.0f, 2, 22050, 330.0f, 4000.0f));
        // Mono needs more seconds to reach the minimum size. At 36 bytes for 64 samples, two
        // seconds would be about 24,800 bytes, under the 36,864 a stream must have, while 3.5
        // seconds come to about 43,400.
        rig.Write("sounds/streams/b.tvk", tvk::test::ToneStreamFile(3.5f, 1, 22050, 550.0f, 12000.0f));
        rig.Write("13.tvk", tvk::test::ToneStreamFile(2.0f, 2, 22050));
    }
    SoundController& sc() { return rig.controller(); }
    bool Prepared(const char* name)
    {
        return rig.WaitUntil([&] { return sc().IsStreamPrepared(name); });
    }
    double Level(int32_t channel = 0)
    {
        // Two frames are rendered and thrown away so that a change made just before the call has
        // reached the output; the three after them are measured.
        rig.Frames(2);
        return ChannelRms(rig.Frames(3), channel);
    }
    SoundObject* Stream(const char* name) { return sc().GetStream(name); }

    SoundRig rig;
};

TEST_F(SoundStreamTest, AStreamIsPreparedOnceAndLoopsItsWholeFile)
{
    // The name asks for .wav although the file on disk is a.tvk, and its case does not matter. The
    // second request finds the first stream and returns its id without making another.
    const uint32_t id = sc().PrepareStream("sounds\\streams\\A.wav", kMusic, false, true);
    ASSERT_NE(id, NO);
    EXPECT_EQ(sc().PrepareStream("SOUNDS\\STREAMS\\a.wav", kMusic, false, true), id) << "the same name";
    EXPECT_EQ(sc().GetStreams().GetCount(), 1);
    EXPECT_FALSE(sc().IsStreamPrepared("sounds\\streams\\a.wav"));
    EXPECT_TRUE(Stream("sounds\\streams\\a.wav")->GetState() & SoundObject::STATE_STREAM_PREPARING);
    ASSERT_TRUE(Prepared("sounds\\streams\\a.wav"));
    EXPECT_TRUE(sc().StartStream("sounds\\streams\\a.wav"));
    EXPECT_GT(Level(0), 1000.0);
    // Past the end of its two seconds it plays on from the start.
    rig.Frames(130);
    EXPECT_TRUE(sc().IsSoundPlaying(id));
    // The right channel is checked this time, so both sides of the stereo file are known to play.
    EXPECT_GT(Level(1), 1000.0);
    EXPECT_FALSE(sc().StartStream("sounds\\streams\\none.wav"));
}

TEST_F(SoundStreamTest, FilesTooShortOrMissingAreRefused)
{
    const std::vector<uint8_t> long_enough = tvk::test::ToneStreamFile(3.0f, 1, 22050);
    // Both copies below need this much to cut from, or their end iterators would run past the
    // vector. They sit on either side of the limit: 36863 bytes is one too few, 36864 just enough.
    ASSERT_GT(long_enough.size(), tvk::adpcm::kMinStreamBytes);
    rig.Write("short.tvk", std::vector<uint8_t>(long_enough.begin(), long_enough.begin() + 36863));
    rig.Write("exact.tvk", std::vector<uint8_t>(long_enough.begin(), long_enough.begin() + 36864));
    EXPECT_EQ(sc().PrepareStream("short.tvk", kMusic, false, true), NO);
    EXPECT_NE(sc().PrepareStream("exact.tvk", kMusic, false, true), NO);
    EXPECT_EQ(sc().PrepareStream("missing.tvk", kMusic, false, true), NO);
    EXPECT_EQ(sc().PrepareStream("", kMusic, false, true), NO);
    sc().DisableCategory(kMusic);
    EXPECT_EQ(sc().PrepareStream("13.tvk", kMusic, false, true), NO) << "a disabled category";
    EXPECT_EQ(sc().GetStreams().GetCount(), 1);
    // Of the 64 channels only the accepted stream holds one; the refused requests keep none.
    EXPECT_EQ(sc().GetFreeChannelCount(), 63);
}

TEST_F(SoundStreamTest, AStreamWithABadHeaderIsNeverPrepared)
{
    std::vector<uint8_t> bad = tvk::test::ToneStreamFile(2.0f, 2, 22050);
    tvk::StoreLE16(bad.data() + tvk::adpcm::kStreamChannelsOffset, 5);
    rig.Write("bad.tvk", bad);
    // An id is still given out, because the header is judged only when the read arrives.
    ASSERT_NE(sc().PrepareStream("bad.tvk", kMusic, false, true), NO);
    // The read comes in and is refused: the channel keeps no read and no sound.
    const SoundChannelPC* channel = rig.device().GetChannel(Stream("bad.tvk")->GetHWChannel());
    ASSERT_NE(channel, nullptr);
    // The transaction pointer going null is the sign that the read has been dealt with. Checking
    // the channel before that would prove nothing.
    ASSERT_TRUE(rig.WaitUntil([&] { return channel->stream->transaction == nullptr; }));
    rig.Frames(3);
    EXPECT_FALSE(sc().IsStreamPrepared("bad.tvk"));
    EXPECT_EQ(channel->source, 0u);
    // True here does not mean that anything is heard: the stream is known, but it never becomes
    // ready.
    EXPECT_TRUE(sc().StartStream("bad.tvk"));
    EXPECT_LT(Level(), kSilenceRms);
}

TEST_F(SoundStreamTest, AStreamStoppedStartsAgainFromTheBeginningWithoutReadingItsFile)
{
    ASSERT_NE(sc().PrepareStream("13.tvk", 1024, false, true), NO);
    ASSERT_TRUE(Prepared("13.tvk"));
    sc().StartStream("13.tvk");
    rig.Frames(20);
    EXPECT_GT(Stream("13.tvk")->GetPlayingPositionTime(), 0.3f);
    EXPECT_TRUE(sc().StopStream("13.tvk"));
    EXPECT_LT(Level(), kSilenceRms) << "a stopped stream falls silent";
    EXPECT_EQ(sc().GetStreams().GetCount(), 1);
    // With the file gone, the restart below can only work from data still held in memory.
    std::filesystem::remove(rig.harness().roots.data().path() / "13.tvk");
    sc().StartStream("13.tvk");
    rig.Frame();
    // One frame has run since the start, so a position this small rules out carrying on from where
    // the stream was stopped.
    EXPECT_LT(rig.device().GetCurrentPlayingPosition(Stream("13.tvk")->GetHWChannel()), 0.02f) << "from the start";
    EXPECT_GT(Level(), 1000.0);
}

TEST_F(SoundStreamTest, AStreamStoppedBeforeItWasReadyStaysStopped)
{
    ASSERT_NE(sc().PrepareStream("13.tvk", 1024, false, true), NO);
    sc().StartStream("13.tvk");
    // The stop has to cancel the earlier start, or the stream would begin by itself once ready.
    // Preparation goes on regardless, as the next check shows.
    sc().StopStream("13.tvk");
    ASSERT_TRUE(Prepared("13.tvk"));
    rig.Frames(3);
    EXPECT_FALSE(Stream("13.tvk")->IsPlaying());
    EXPECT_LT(Level(), kSilenceRms);
}

TEST_F(SoundStreamTest, OneStreamPlaysPerCategoryUnlessCrossFaded)
{
    // Has to exist before the calls whose message it is to catch.
    tvk::test::RecordingSoundSeam seam;
    sc().PrepareStream("sounds\\streams\\a.wav", kMusic, false, true);
    sc().PrepareStream("sounds\\streams\\b.wav", kMusic, false, true);
    ASSERT_TRUE(Prepared("sounds\\streams\\a.wav") && Prepared("sounds\\streams\\b.wav"));
    sc().StartStream("sounds\\streams\\a.wav");
    // The call answers true even though b is held back; the printed message and IsPlaying() show
    // the refusal.
    EXPECT_TRUE(sc().StartStream("sounds\\streams\\b.wav"));
    EXPECT_TRUE(seam.Printed("Stream in this category is already playing. Stop it or use XFade function.."));
    EXPECT_FALSE(Stream("sounds\\streams\\b.wav")->IsPlaying());
    EXPECT_EQ(sc().GetPlayingStreamsInCategoryCount(kMusic), 1);
}

TEST_F(SoundStreamTest, ACrossFadeFadesTheOldStreamOutWhileTheNewOneFadesIn)
{
    const char* a = "sounds\\streams\\a.wav";
    const char* b = "sounds\\streams\\b.wav";
    sc().PrepareStream(a, kMusic, false, true);
    sc().PrepareStream(b, kMusic, false, true);
    ASSERT_TRUE(Prepared(a) && Prepared(b));
    // With nothing playing, a cross-fade is a fade-in.
    sc().XFade(a, 0.5f);
    EXPECT_TRUE(Stream(a)->IsPlaying());
    EXPECT_EQ(Stream(a)->GetFadeTime(), 0.5f);
    rig.Frames(40);
    const double a_alone = Level(1);
    ASSERT_GT(a_alone, 1000.0) << "a is stereo, b mono: the right channel tells them apart";

    sc().XFade(b, 1.0f);
    // A negative fade time means fading out, so -1 is a one-second fade towards silence, where the
    // 0.5 above was a fade-in.
    EXPECT_EQ(Stream(a)->GetFadeTime(), -1.0f);
    rig.Frame();
    EXPECT_TRUE(Stream(b)->IsPlaying()) << "b starts while a fades out";
    EXPECT_EQ(sc().GetPendingCrossFadeStream(), NO);
    // With the frame above, 28 frames of the one-second fade have passed, so both streams sound
    // together. A cross-fade is the case where two may play in one category.
    rig.Frames(27);
    EXPECT_TRUE(Stream(a)->IsPlaying());
    EXPECT_EQ(sc().GetPlayingStreamsInCategoryCount(kMusic), 2);
    ASSERT_TRUE(rig.FramesUntil([&] { return !Stream(a)->IsPlaying(); }, 40)) << "a stops once silent";
    EXPECT_TRUE(Stream(b)->IsPlaying());
    EXPECT_EQ(sc().GetStreams().GetCount(), 2) << "a stays, to be started again";
    rig.Frames(30);
    EXPECT_GT(ChannelRms(rig.Frames(3), 0), 1000.0);
}

TEST_F(SoundStreamTest, ACrossFadeWaitingForItsStreamStartsWhenTheOldOneIsStopped)
{
    const char* a = "sounds\\streams\\a.wav";
    const char* b = "sounds\\streams\\b.wav";
    sc().PrepareStream(a, kMusic, false, true);
    sc().PrepareStream(b, kMusic, false, true);
    ASSERT_TRUE(Prepared(a) && Prepared(b));
    sc().StartStream(a);
    sc().XFade(b, 2.0f);
    // No frame has run since XFade, so b is still waiting for its turn.
    EXPECT_NE(sc().GetPendingCrossFadeStream(), NO);
    // Stopping a starts b within the same call, without a frame in between, and b keeps the fade
    // time it was given.
    sc().StopStream(a);
    EXPECT_TRUE(Stream(b)->IsPlaying());
    EXPECT_EQ(Stream(b)->GetFadeTime(), 2.0f);
    EXPECT_EQ(sc().GetPendingCrossFadeStream(), NO);
}

TEST_F(SoundStreamTest, FadesPauseVolumeAndTheMusicVolumeApplyToStreams)
{
    const char* name = "13.tvk";
    sc().PrepareStream(name, 1024, false, true);
    ASSERT_TRUE(Prepared(name));
    sc().Fadein(name, 0.5f);
    // Measured from the very first frames, without the two that Level() skips, to catch the fade
    // while it is still quiet.
    const double start = ChannelRms(rig.Frames(3), 0);
    rig.Frames(40);
    const double full = Level();
    EXPECT_LT(start, full / 3);
    sc().SetGlobalMusicVolume(0.5f);
    EXPECT_NEAR(Level() / full, 0.5, 0.03);
    // Back to full, so that the next ratio shows the stream's own volume alone. That one runs to
    // 100, so 50 is half.
    sc().SetGlobalMusicVolume(1.0f);
    EXPECT_TRUE(sc().SetStreamVolume(name, 50.0f));
    EXPECT_NEAR(Level() / full, 0.5, 0.03);
    EXPECT_TRUE(sc().PauseStream(name));
    EXPECT_LT(Level(), kSilenceRms);
    EXPECT_TRUE(sc().ResumeStream(name));
    EXPECT_GT(Level(), 1000.0);
    sc().Fadeout(name, 0.2f);
    // A finished fade-out stops the stream; it does not leave it playing at zero volume.
    ASSERT_TRUE(rig.FramesUntil([&] { return !Stream(name)->IsPlaying(); }, 30));
    EXPECT_LT(Level(), kSilenceRms);
    sc().Fadein(name, 0.2f);
    EXPECT_FALSE(Stream(name)->GetState() & SoundObject::STATE_STREAM_FADE_OUT)
        << "faded in again, it no longer counts as fading out";
    EXPECT_FALSE(sc().PauseStream("none"));
    EXPECT_FALSE(sc().SetStreamLoop("none", true));
}

TEST_F(SoundStreamTest, StreamsReleasedAtAnyStageLeaveNoThreadWritingIntoThem)
{
    // Released right after the request (the read may be outstanding), during the conversion,
    // and once playing; then a reset and a device going down with a stream half prepared.
    for (int frames : {0, 1, 2, 3, 5, 60}) {
        // Each round prepares the same name again, which works only if the release before it
        // removed the stream completely.
        ASSERT_NE(sc().PrepareStream("13.tvk", 1024, false, true), NO);
        rig.Frames(frames);
        if (frames == 60) sc().StartStream("13.tvk");
        EXPECT_TRUE(sc().ReleaseStream("13.tvk"));
        EXPECT_EQ(sc().GetStreams().GetCount(), 0);
        rig.Frames(2);
    }
    // The stream leaves the list at once, but its channel may stay in use until outstanding work
    // on it has ended, so this is waited for.
    EXPECT_TRUE(rig.WaitUntil([&] { return rig.device().GetUsedChannelCount() == 0; }));
    EXPECT_EQ(sc().GetFreeChannelCount(), 64);
    sc().PrepareStream("13.tvk", 1024, false, true);
    sc().PrepareStream("sounds\\streams\\a.wav", kMusic, false, true);
    rig.Frame();
    sc().Reset();
    // Unlike a single release, Reset() has to leave no channel in use by the time it returns.
    EXPECT_EQ(rig.device().GetUsedChannelCount(), 0);
    // Left half prepared on purpose: the fixture's teardown then takes the device down with work
    // under way.
    sc().PrepareStream("13.tvk", 1024, false, true);
    rig.Frame();
}

TEST_F(SoundStreamTest, WithEveryChannelTakenAStreamFailsBeforeItsReadIsQueued)
{
    rig.Write("sounds/a.xbw", tvk::test::ToneWaveFile(0.5f, 1, 22050));
    Sound* tone = rig.Load("sounds/a.wav", 128);
    std::vector<SoundObject*> held;
    for (int i = 0; i < 64; ++i) {
        SoundObject* object = SoundObject::AllocateChannel(SoundObject::TYPE_2D);
        object->Initialize(tone->GetWave(), 100.0f);
        // The 64 objects together take up all the channels there are.
        ASSERT_TRUE(object->Prepare());
        held.push_back(object);
    }
    EXPECT_EQ(sc().PrepareStream("13.tvk", 1024, false, true), NO);
    EXPECT_EQ(sc().GetStreams().GetCount(), 0);
    // Gives a read that had been queued by mistake time to come in while no stream exists to
    // receive it.
    rig.Frames(3);
    for (SoundObject* object : held) object->Destroy();
    EXPECT_NE(sc().PrepareStream("13.tvk", 1024, false, true), NO);
    EXPECT_TRUE(Prepared("13.tvk"));
}

// Holds the rig by pointer instead of using the fixture, so that the test itself decides when the
// device goes down.
TEST(SoundStream, ADeviceGoingDownStopsItsStreamThreadsFirst)
{
    auto rig = std::make_unique<SoundRig>();
    rig->Write("13.tvk", tvk::test::ToneStreamFile(2.0f, 2, 22050));
    // The names differ by 0 to 7 trailing spaces. The ids are not checked, so the test does not
    // depend on how many requests are accepted.
    for (int i = 0; i < 8; ++i) rig->controller().PrepareStream(("13.tvk" + std::string(i, ' ')).c_str(), 1024, false, true);
    rig->Frame();
    // There is nothing to compare afterwards: the test passes if the teardown neither crashes nor
    // hangs.
    rig.reset();
}

}  // namespace
