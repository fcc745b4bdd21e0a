/*
 * Plays generated tones through the sound controller and checks which plays it accepts, which
 * sounds it cuts and what reaches the mixed output. A play answers with an id that the later calls
 * use, or with NO_SOUND when it is refused. Sounds advance only as the rig runs frames, so a test
 * loads, plays, runs frames and then measures the mix. A wave can start once per frame, which is
 * why tests that need several sounds at once use different waves. Categories are single bits, and
 * the calls that enable them or set their volume take a mask of several.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/TransformObject.h"
#include "platform/Clock.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "sound/pc/SoundDevicePC.h"
#include "support/LogCapture.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::ChannelRms;
using tvk::test::kSilenceRms;
using tvk::test::SoundRig;

// The answer of a refused play, compared with throughout.
constexpr uint32_t NO = SoundController::NO_SOUND;
// A single bit well above the highest default id, 2048 (1 << 11), so that masks aimed at this
// category touch none of the defaults.
constexpr uint32_t kTestCategory = 1u << 20;

// Googletest builds a new fixture for each test, so the rig, its controller and its files start
// afresh. The four waves hold the same one-second tone under different names: they count as
// different waves for the limits, yet their levels can be compared with each other.
class SoundControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files are written as .xbw but loaded under a .wav name, as Load does below.
        for (const char* name : {"a", "b", "c", "d"})
            rig.Write(std::string("sounds/") + name + ".xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050));
    }
    SoundController& sc() { return rig.controller(); }
    Sound* Load(const char* name, uint32_t category) { return rig.Load((std::string("sounds/") + name + ".wav").c_str(), category); }
    // A category of the test's own: id 1 << 20, enabled.
    void AddCategory(int32_t max_playing, int32_t max_same, uint32_t min_time, float volume = 1.0f)
    {
        sc().AddSoundCategory("Test", kTestCategory, volume, max_playing, max_same, min_time, false, true);
        sc().EnableCategory(kTestCategory);
    }
    // The level of the left channel over a few frames, once the output's gain ramps are over.
    double Level()
    {
        rig.Frames(2);
        return ChannelRms(rig.Frames(3), 0);
    }

    SoundRig rig;
};

// Uses a bare controller without the rig, since the defaults are there from construction.
TEST(SoundControllerCategories, TheTenDefaultsStartDisabled)
{
    SoundController controller;
    struct Expected {
        const char* name;
        uint32_t id;
        int32_t max_playing, max_same;
        bool frequency_change;
    };
    const Expected expected[] = {
        {"Default", 1, 20, 3, true},         {"Player Effect", 16, 10, 2, true},  {"Effect", 8, 30, 4, true},
        {"Step", 2, 10, 3, true},            {"Shot", 4, 10, 3, true},            {"Gui", 64, 2, 1, false},
        {"Global Ambient", 256, 10, 2, true}, {"Dialog", 512, 5, 2, false},        {"Music Menu", 1024, 1, 1, false},
        {"Music Ingame", 2048, 2, 1, false},
    };
    ASSERT_EQ(controller.GetCategoryList().GetCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const SoundCategory& c = *controller.GetCategoryList()[i];
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.max_playing, expected[i].max_playing);
        EXPECT_EQ(c.max_same, expected[i].max_same);
        EXPECT_EQ(c.frequency_change, expected[i].frequency_change);
        EXPECT_EQ(c.min_time, 60u);
        EXPECT_EQ(c.volume, 1.0f);
        EXPECT_FALSE(c.enabled) << c.name;
    }
    // 1088 is 1024 + 64, so one call switches on two categories.
    controller.EnableCategory(1088);
    EXPECT_TRUE(controller.IsCategoryEnabled(64));
    EXPECT_TRUE(controller.IsCategoryEnabled(1024));
    EXPECT_FALSE(controller.IsCategoryEnabled(1));
    EXPECT_FALSE(controller.IsCategoryEnabled(128)) << "no such category";
    // All bits set reaches the whole list, whatever ids it holds; the next call then takes a
    // single one out again.
    controller.EnableCategory(0xFFFFFFFFu);
    controller.DisableCategory(64);
    EXPECT_FALSE(controller.IsCategoryEnabled(64));
    EXPECT_TRUE(controller.IsCategoryEnabled(2048));
    // Names are matched without regard to case, and an unknown name gives 0, which is no
    // category's bit.
    EXPECT_EQ(controller.GetCategoryId("music INGAME"), 2048u);
    EXPECT_EQ(controller.GetCategoryId("none"), 0u);
}

TEST_F(SoundControllerTest, TheCategoriesFileRedefinesKnownCategoriesAndAddsBoundedNewOnes)
{
    // The entries cover a known name with one attribute, a new name under an upper-case tag with
    // negative limits, a category without a name and a foreign tag. The last two add nothing and
    // use up no id.
    std::string xml = "<?xml version=\"1.0\"?>\n<categories>\n"
                      "<category name=\"Effect\" volume=\"0.5\"/>\n"
                      "<CATEGORY name=\"Ambient Birds\" volume=\"0.8\" max_playing_sounds=\"-3\" "
                      "max_same_playing_sounds=\"2\" min_time=\"-100\" can_repeat=\"true\"/>\n"
                      "<category volume=\"1\"/>\n<other name=\"x\"/>\n";
    for (int i = 0; i < 20; ++i) xml += "<category name=\"Extra" + std::to_string(i) + "\"/>\n";
    xml += "</categories>\n";
    rig.WriteText("sounds/SoundCategories.xml", xml);
    // Effect is the only category left on, so its switch can be seen to survive the reload while
    // the new category starts off.
    sc().DisableCategory(0xFFFFFFFFu);
    sc().EnableCategory(8);
    tvk::test::LogCapture log;
    sc().LoadSoundCategories();

    const SoundCategory* effect = sc().GetCategory(8);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->volume, 0.5f);
    EXPECT_EQ(effect->base_volume, 0.5f);
    // Attributes that the file leaves out keep the values the category had, here the default
    // limits 30 and 4 and the 60 ms.
    EXPECT_EQ(effect->max_playing, 30);
    EXPECT_EQ(effect->max_same, 4);
    EXPECT_EQ(effect->min_time, 60u);
    EXPECT_TRUE(effect->enabled) << "redefining keeps the switch";

    const SoundCategory* birds = sc().GetCategoryByName("ambient birds");
    ASSERT_NE(birds, nullptr);
    // New ids follow the highest default: 2048 is 1 << 11, so the first new category gets 1 << 12.
    EXPECT_EQ(birds->id, 4096u);
    EXPECT_FALSE(birds->enabled);
    EXPECT_EQ(birds->volume, 0.8f);
    EXPECT_EQ(birds->max_playing, 0) << "negative limits from the file mean none";
    EXPECT_EQ(birds->min_time, 0u);
    EXPECT_TRUE(birds->can_repeat);
    EXPECT_TRUE(birds->frequency_change);
    // 20 new ids fit (1 << 12 .. 1 << 31): the 20th extra needs a 21st and is skipped.
    EXPECT_EQ(sc().GetCategoryId("Extra18"), 1u << 31);
    EXPECT_EQ(sc().GetCategoryByName("Extra19"), nullptr);
    EXPECT_EQ(sc().GetCategoryList().GetCount(), 10 + 20);
    EXPECT_TRUE(log.contains("Sound category Effect already added! Redefining parameters..."));
}

TEST_F(SoundControllerTest, AMissingCategoriesFileChangesNothing)
{
    sc().LoadSoundCategories();
    EXPECT_EQ(sc().GetCategoryList().GetCount(), 10);
}

TEST_F(SoundControllerTest, OneWaveStartsAtMostOncePerFrame)
{
    // 128 names no category, so no category limit can be what refuses a play here. The second
    // Sound object shares the wave of the first, which shows that the rule goes by wave and not by
    // object.
    Sound* a = Load("a", 128);
    Sound* again = Load("a", 8);
    Sound* b = Load("b", 128);
    EXPECT_NE(sc().Play2DSound(a, 100, 0), NO);
    EXPECT_EQ(sc().Play2DSound(again, 100, 0), NO) << "the same wave, another category";
    EXPECT_NE(sc().Play2DSound(b, 100, 0), NO);
    rig.Frame();
    EXPECT_NE(sc().Play2DSound(a, 100, 0), NO) << "next frame";
}

TEST_F(SoundControllerTest, AFullCategoryCutsItsOldestSound)
{
    // Room for three sounds, and no minimum time. Four different waves keep the limit on copies
    // and the once-per-frame rule out of play, so the fourth start has to push out the first.
    AddCategory(3, 4, 0);
    std::vector<uint32_t> ids;
    for (const char* name : {"a", "b", "c", "d"}) {
        ids.push_back(sc().Play2DSound(Load(name, kTestCategory), 100, 0));
        ASSERT_NE(ids.back(), NO) << name;
    }
    EXPECT_FALSE(sc().IsSoundPlaying(ids[0]));
    // A cut sound is gone at once, without a frame in between: its id no longer finds an object.
    EXPECT_EQ(sc().GetSoundObject(ids[0]), nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(sc().IsSoundPlaying(ids[i]));
    EXPECT_EQ(sc().GetCategory(kTestCategory)->playing.GetCount(), 3);
}

TEST_F(SoundControllerTest, TooManyCopiesOfAWaveCutTheOldestAndARestartTooSoonIsRefused)
{
    // Ten sounds may play, but only three copies of one wave, with at least 60 ms between their
    // starts.
    AddCategory(10, 3, 60);
    Sound* a = Load("a", kTestCategory);
    Sound* b = Load("b", kTestCategory);
    std::vector<uint32_t> copies;
    for (int i = 0; i < 3; ++i) {
        copies.push_back(sc().Play2DSound(a, 100, 0));
        ASSERT_NE(copies.back(), NO);
        // 100 ms between starts is more than the 60 required, and three such frames are still
        // shorter than the one-second wave, so all three copies are playing when the fourth comes.
        rig.Frame(0.1f);
    }
    // Moves the clock without running a frame, so nothing is mixed and the copies do not run out.
    tvk::platform::AdvanceManualTick(1000);
    EXPECT_NE(sc().Play2DSound(a, 100, 0), NO) << "a fourth copy";
    EXPECT_FALSE(sc().IsSoundPlaying(copies[0]));
    EXPECT_TRUE(sc().IsSoundPlaying(copies[1]));
    rig.Frame(0.03f);
    EXPECT_EQ(sc().Play2DSound(a, 100, 0), NO) << "30 ms after the last copy";
    EXPECT_NE(sc().Play2DSound(b, 100, 0), NO) << "another wave is not affected";
    // 30 + 40 = 70 ms since the last copy that started. The refused play in between does not
    // restart the wait; counted from there, only 40 ms would have passed.
    rig.Frame(0.04f);
    EXPECT_NE(sc().Play2DSound(a, 100, 0), NO) << "70 ms after";
}

TEST_F(SoundControllerTest, ADisabledCategoryRefusesNewSoundsAndLeavesItsPlayingOnes)
{
    Sound* a = Load("a", 8);
    Sound* b = Load("b", 8);
    const uint32_t playing = sc().Play2DSound(a, 100, 0);
    sc().DisableCategory(8);
    EXPECT_EQ(sc().Play2DSound(b, 100, 0), NO);
    // The frames give the controller the chance to stop the sound; switching a category off blocks
    // starts only.
    rig.Frames(3);
    EXPECT_TRUE(sc().IsSoundPlaying(playing));
}

TEST_F(SoundControllerTest, SoundsPlayAtTheirCategorysVolumeAndTheGlobalVolumes)
{
    Sound* a = Load("a", 8);
    const uint32_t id = sc().Play2DSound(a, 100, 0);
    // The reference for the ratios below, taken with each volume at its full value.
    const double full = Level();
    ASSERT_GT(full, 1000.0);
    struct Case {
        const char* what;
        void (*set)(SoundController&);
        double ratio;
    };
    const Case cases[] = {
        {"category 0.5", [](SoundController& c) { c.SetCategoryVolumeMultiplier(8, 0.5f); }, 0.5},
        {"global sound 0.5", [](SoundController& c) { c.SetGlobalSoundVolume(0.5f); }, 0.5},
        {"music volume is not the sound's", [](SoundController& c) { c.SetGlobalMusicVolume(0.1f); }, 1.0},
        {"both", [](SoundController& c) {
             c.SetCategoryVolumeMultiplier(8, 0.5f);
             // The factors multiply: 0.5 * 0.5 = 0.25.
             c.SetGlobalSoundVolume(0.5f);
         }, 0.25},
        {"global volumes clamp", [](SoundController& c) { c.SetGlobalSoundVolume(4.0f); }, 1.0},
    };
    for (const Case& c : cases) {
        // Each case starts from full volumes again, or the ratios would build up from one case to
        // the next.
        sc().SetCategoryVolumeMultiplier(0xFFFFFFFFu, 1.0f);
        sc().SetGlobalSoundVolume(1.0f);
        sc().SetGlobalMusicVolume(1.0f);
        c.set(sc());
        EXPECT_NEAR(Level() / full, c.ratio, 0.03) << c.what;
    }
    // Six measurements of five frames each have run by now. If the wave had ended on the way, the
    // levels would mean nothing.
    EXPECT_TRUE(sc().IsSoundPlaying(id));
    // A sound of an id that names no category follows the global sound volume, without limits.
    sc().StopSound(id);
    rig.Frames(5);
    Sound* free = Load("b", 128);
    // The wave b holds the same tone as a, so the reference level still applies to it.
    sc().SetGlobalSoundVolume(0.5f);
    EXPECT_NE(sc().Play2DSound(free, 100, 0), NO);
    EXPECT_NEAR(Level() / full, 0.5, 0.03);
}

TEST_F(SoundControllerTest, A3DSoundOnTheListenersRightIsLouderOnTheRightAndFadesWithDistance)
{
    Sound* a = Load("a", 8);
    // The two distances are 10 and 50. At 10 the sound sits just on the minimum and is not yet
    // weakened, which makes this level the reference for the fade.
    const uint32_t near = sc().Play3DSound(a, VECTOR3(10, 0, 0), 10, 50, 100, 0);
    ASSERT_NE(near, NO);
    rig.Frames(2);
    const std::vector<int16_t> mix = rig.Frames(3);
    const double right = ChannelRms(mix, 1);
    EXPECT_GT(right, 1000.0);
    EXPECT_LT(ChannelRms(mix, 0), right * 0.05);
    // Halfway between min and max: half the level; at max: silence.
    sc().SetSoundPosition(near, VECTOR3(30, 0, 0));
    rig.Frames(2);
    EXPECT_NEAR(ChannelRms(rig.Frames(3), 1) / right, 0.5, 0.03);
    sc().SetSoundPosition(near, VECTOR3(50, 0, 0));
    rig.Frames(2);
    EXPECT_LT(ChannelRms(rig.Frames(3), 1), kSilenceRms);
}

TEST_F(SoundControllerTest, TheListenerFollowsTheCameraAndAMirroredPictureMirrorsTheSound)
{
    tvk::test::RecordingSoundSeam seam;
    TransformObject camera;
    camera.SetPosition(VECTOR3(100, 0, 0));
    camera.SetDirection(VECTOR3(-1, 0, 0));  // looking back along -x: +z is now on its right
    seam.camera = &camera;
    Sound* a = Load("a", 8);
    // The listener takes over the camera's place during a frame, so one has to run before the
    // position is read or a sound is placed.
    rig.Frame();
    EXPECT_EQ(SoundController::GetListenerPosition().x, 100.0f);
    const uint32_t id = sc().Play3DSound(a, VECTOR3(100, 0, 10), 1, 50, 100, 0);
    rig.Frames(2);
    const std::vector<int16_t> mix = rig.Frames(3);
    EXPECT_GT(ChannelRms(mix, 1), 10 * ChannelRms(mix, 0));
    // The old sound has to fade out of the mix before the mirrored one is measured, as both would
    // be heard together.
    sc().StopSound(id);
    rig.Frames(5);

    seam.mirror = true;
    const uint32_t mirrored = sc().Play3DSound(a, VECTOR3(100, 0, 10), 1, 50, 100, 0);
    // The cast relies on Play3DSound having made the object; a 2D sound would not be of this type.
    auto* object = static_cast<SoundObject3d*>(sc().GetSoundObject(mirrored));
    ASSERT_NE(object, nullptr);
    // The view runs along x, so mirroring swaps left and right along z about the camera at z = 0:
    // 10 becomes -10, while x stays at 100. The object itself holds the mirrored position.
    EXPECT_NEAR(object->GetPosition().z, -10.0f, 1e-4);
    EXPECT_NEAR(object->GetPosition().x, 100.0f, 1e-4);
    rig.Frames(2);
    const std::vector<int16_t> flipped = rig.Frames(3);
    EXPECT_GT(ChannelRms(flipped, 0), 10 * ChannelRms(flipped, 1));
}

TEST_F(SoundControllerTest, PausingAndResumingSilencesAndContinuesEverySound)
{
    Sound* a = Load("a", 8);
    const uint32_t id = sc().Play2DSound(a, 100, 0);
    ASSERT_GT(Level(), 1000.0);
    sc().PauseAllSounds(true);
    EXPECT_LT(Level(), kSilenceRms);
    // Read after the frames in Level, so the pause has fully taken effect and the position can be
    // compared exactly.
    const float at = sc().GetSoundObject(id)->GetPlayingPositionTime();
    rig.Frames(10);
    EXPECT_EQ(sc().GetSoundObject(id)->GetPlayingPositionTime(), at) << "a paused sound does not advance";
    // Resuming the single sound is enough after a pause of all; no call to PauseAllSounds(false)
    // is needed.
    sc().PauseSound(id, false);
    EXPECT_GT(Level(), 1000.0);
}

TEST_F(SoundControllerTest, ASoundThatEndsIsStoppedAndItsChannelComesBack)
{
    rig.Write("sounds/short.xbw", tvk::test::ToneWaveFile(0.1f, 1, 22050));
    Sound* blip = rig.Load("sounds/short.wav", 8);
    const uint32_t id = sc().Play2DSound(blip, 100, 0);
    // One of the 64 channels is taken as soon as the play is accepted, before a frame has run.
    EXPECT_EQ(sc().GetFreeChannelCount(), 63);
    // The sound is never stopped by hand: the frames have to notice its end, within 20 of them.
    ASSERT_TRUE(rig.FramesUntil([&] { return !sc().IsSoundPlaying(id); }, 20));
    EXPECT_EQ(sc().GetSoundObject(id), nullptr);
    EXPECT_EQ(sc().GetFreeChannelCount(), 64);
    // The controller and the device each keep a count of channels, and both have to agree that the
    // channel is free.
    EXPECT_EQ(rig.device().GetUsedChannelCount(), 0);
    EXPECT_TRUE(sc().GetCategory(8)->playing.IsEmpty());
}

TEST_F(SoundControllerTest, StartPausedHoldsTheFrameAndPausesNewSounds)
{
    Sound* a = Load("a", 8);
    sc().StartPaused(true);
    const uint32_t id = sc().Play2DSound(a, 100, 0);
    ASSERT_NE(id, NO);
    EXPECT_TRUE(sc().GetSoundObject(id)->GetState() & SoundObject::STATE_PAUSED);
    // The device's running total of mixed frames, taken to show that held frames do not mix even
    // silence.
    const uint64_t mixed = rig.device().GetOutput().MixedFrames();
    rig.Frames(3);
    EXPECT_EQ(rig.device().GetOutput().MixedFrames(), mixed) << "not even the device advances";
    // Letting the frames run again does not resume sounds that began while starts were paused;
    // each needs its own call.
    sc().StartPaused(false);
    EXPECT_LT(Level(), kSilenceRms) << "still paused";
    sc().PauseSound(id, false);
    EXPECT_GT(Level(), 1000.0);
}

TEST_F(SoundControllerTest, RefusedPlaysLeaveNothingBehind)
{
    Sound* a = Load("a", 8);
    // Has a wave id but no loaded wave behind it, unlike the null sound of the first refusal.
    Sound unloaded(Sound::LIFETIME_LEVEL);
    unloaded.SetWaveCRC(12345);
    EXPECT_EQ(sc().Play2DSound(nullptr, 100, 0), NO);
    EXPECT_EQ(sc().Play2DSound(&unloaded, 100, 0), NO);
    // With no channels allowed, even a loaded sound in an enabled category is refused. The limit
    // then goes back to 64.
    sc().SetMaxChannelCount(0);
    EXPECT_EQ(sc().Play2DSound(a, 100, 0), NO);
    sc().SetMaxChannelCount(64);
    EXPECT_EQ(sc().GetAllSounds().GetCount(), 0);
    EXPECT_EQ(rig.device().GetUsedChannelCount(), 0);
    // Controls of an id that does not exist do nothing.
    sc().StopSound(777);
    sc().SetSoundVolume(777, 5);
    sc().UpdateSoundPosition(777, VECTOR3(1, 2, 3));
    EXPECT_FALSE(sc().IsSoundPlaying(777));
}

TEST_F(SoundControllerTest, TheDumpDescribesEachStartedSound)
{
    tvk::test::RecordingSoundSeam seam;
    // The switch is a static toggle that outlives the controller. The second call turns it off
    // again, or later tests would go on dumping.
    SoundController::SwitchSoundsDump();
    Sound* a = Load("a", 8);
    Sound* b = Load("b", 8);
    sc().SetCategoryVolumeMultiplier(8, 0.5f);
    sc().Play2DSound(a, 80, 0);
    sc().Play3DSound(b, VECTOR3(0, 0, 20), 10, 30, 90, 0);
    SoundController::SwitchSoundsDump();
    ASSERT_EQ(seam.lines.size(), 2u);
    // The 2D line gives the volume after the category: 80 * 0.5 = 40. The path is that of the .xbw
    // file, with backslashes.
    EXPECT_EQ(seam.lines[0], "'SOUND PLAY sounds\\a.xbw' volume='40'");
    // Here volume is the 90 that was asked for. Cvolume is a percentage of category times
    // distance: at 20, halfway from 10 to 30, that is 0.5 * 0.5 = 25%. The 90 is not part of it,
    // as that would give 22.5.
    EXPECT_EQ(seam.lines[1], "SOUND PLAY 'sounds\\b.xbw' volume='90' Cvolume='25' minR='10.00' maxR='30.00' dist='20.00'");
}

TEST_F(SoundControllerTest, AResetReleasesEverySoundAndKeepsTheCategories)
{
    Sound* a = Load("a", 8);
    sc().Play2DSound(a, 100, 0);
    sc().Play3DSound(Load("b", 8), VECTOR3(0, 0, 0), 1, 10, 100, 0);
    // A switch and a volume that differ from the others, so that a reset which restored the
    // categories would be noticed.
    sc().DisableCategory(64);
    sc().SetCategoryVolumeMultiplier(8, 0.25f);
    sc().Reset();
    EXPECT_EQ(sc().GetAllSounds().GetCount(), 0);
    EXPECT_EQ(sc().Get3DSounds().GetCount(), 0);
    EXPECT_EQ(sc().GetFreeChannelCount(), 64);
    EXPECT_EQ(rig.device().GetUsedChannelCount(), 0);
    EXPECT_FALSE(sc().IsCategoryEnabled(64));
    EXPECT_EQ(sc().GetCategoryVolumeMultiplier(8), 0.25f);
    // The wave a already started in this frame, so another one has to begin before it is played
    // again.
    rig.Frame();
    EXPECT_EQ(sc().Play2DSound(a, 100, 0), 1u) << "ids start again";
}

TEST_F(SoundControllerTest, TheTimeScaleGoesToSoundsOfCategoriesThatFollowIt)
{
    // Effect follows the time scale, while Gui is the kind of category whose frequency_change is
    // off.
    Sound* effect = Load("a", 8);
    Sound* gui = Load("b", 64);
    const uint32_t e = sc().Play2DSound(effect, 100, 0);
    const uint32_t g = sc().Play2DSound(gui, 100, 0);
    sc().SetTimeScale(0.5f);
    EXPECT_EQ(sc().GetSoundObject(e)->GetFrequencyScale(), 0.5f);
    EXPECT_EQ(sc().GetSoundObject(g)->GetFrequencyScale(), 1.0f);
    // Half speed reaches the device as half the wave's rate: 22050 * 0.5 = 11025.
    EXPECT_EQ(rig.device().GetChannelFrequency(sc().GetSoundObject(e)->GetHWChannel()), 11025u);
    rig.Frame();
    // A sound started after the change takes on the current scale from the beginning.
    EXPECT_EQ(sc().GetSoundObject(sc().Play2DSound(Load("c", 8), 100, 0))->GetFrequencyScale(), 0.5f);
}

}  // namespace
