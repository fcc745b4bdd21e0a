/*
 * Runs AudioOutput through its loopback mode, which renders sound only when Mix is called, so
 * results depend on the seconds passed and not on a sound card or a clock. The usual path is a
 * generated tone put in a buffer, attached to a source and played. Mix then advances time and
 * LastMix gives the interleaved stereo samples of that call alone, which are judged by the RMS of
 * a channel. Other tests cover how environment variables choose the mode, and the WAV file that is
 * complete once Close returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/ByteOrder.h"
#include "platform/Audio.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

namespace {

using tvk::platform::AudioOutput;
using tvk::test::ChannelRms;

// Half the output's mix rate, so tones are also resampled on their way into the mix.
constexpr int32_t kRate = 22050;

class AudioOutputTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so tests can rely on an open output.
    void SetUp() override { ASSERT_TRUE(output.OpenLoopback(nullptr)); }

    // A mono tone buffer on a new source; the source is returned.
    uint32_t ToneSource(bool positional, float seconds = 1.0f)
    {
        const std::vector<int16_t> pcm = tvk::test::Tone(size_t(seconds * kRate), 1, kRate, 440.0f, 12000.0f);
        const uint32_t buffer = output.CreateBuffer(1, kRate, pcm.data(), uint32_t(pcm.size() * 2));
        const uint32_t source = output.CreateSource(positional);
        // Zero is the failure value for both ids. The checks are EXPECT because gtest's fatal
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(buffer, 0u);
        EXPECT_NE(source, 0u);
        output.SetSourceBuffer(source, buffer);
        return source;
    }

    // gtest builds a new fixture for each test, so sources, listener settings and the MixedFrames
    // count start afresh.
    AudioOutput output;
};

TEST_F(AudioOutputTest, APositionalSourceIsHeardFromItsSideOfTheListener)
{
    // The engine's frame: x right, z forward. Right over left for each place.
    struct Case {
        float x, z;
        double low, high;
    };
    // Hard right must be at least 100 times louder on the right. Slightly off centre, at x 0.5 and
    // z 5, only leans right, and straight behind is as even as straight ahead.
    const Case cases[] = {{5, 0, 100, 1e9}, {-5, 0, 0, 0.01}, {0, 5, 0.99, 1.01}, {0.5f, 5, 1.1, 2}, {0, -5, 0.99, 1.01}};
    for (const Case& c : cases) {
        const uint32_t source = ToneSource(true);
        const float at[3] = {c.x, 0.0f, c.z};
        output.SetPosition(source, at);
        output.Play(source);
        output.Mix(0.05f);  // past the output's gain ramp
        output.Mix(0.1f);
        const double left = ChannelRms(output.LastMix(), 0), right = ChannelRms(output.LastMix(), 1);
        ASSERT_GT(left + right, 1000.0) << c.x << "," << c.z;
        // The floor of 1.0 avoids dividing by zero when the left channel is silent.
        EXPECT_GE(right / std::max(left, 1.0), c.low) << c.x << "," << c.z;
        EXPECT_LE(right / std::max(left, 1.0), c.high) << c.x << "," << c.z;
        // The tone lasts 1 s and only 0.15 s has been mixed, so without this it would still sound
        // in the next case.
        output.DeleteSource(source);
    }
}

TEST_F(AudioOutputTest, TheListenersOrientationTurnsTheSides)
{
    // The listener faces +x: a source at +z (the engine's forward) is now on its left.
    const float front[3] = {1, 0, 0}, top[3] = {0, 1, 0}, origin[3] = {0, 0, 0};
    output.SetListener(origin, origin);
    output.SetListenerOrientation(front, top);
    const uint32_t source = ToneSource(true);
    const float at[3] = {0, 0, 5};
    output.SetPosition(source, at);
    output.Play(source);
    output.Mix(0.1f);
    // With the default orientation this position gives equal channels, so a factor of two can only
    // come from the turn.
    EXPECT_GT(ChannelRms(output.LastMix(), 0), 2 * ChannelRms(output.LastMix(), 1));
}

TEST_F(AudioOutputTest, GainScalesTheMixAndZeroIsSilence)
{
    const uint32_t source = ToneSource(false);
    output.Play(source);
    output.Mix(0.1f);
    const double full = ChannelRms(output.LastMix(), 0);
    ASSERT_GT(full, 1000.0);
    output.SetGain(source, 0.5f);
    output.Mix(0.1f);
    // The first mix after a gain change contains the ramp; this second one replaces it in LastMix
    // and is the one measured. All five mixes use 0.5 s of the 1 s tone, so the final silence
    // comes from the gain and not from the tone running out.
    output.Mix(0.1f);
    EXPECT_NEAR(ChannelRms(output.LastMix(), 0) / full, 0.5, 0.03);
    output.SetGain(source, 0.0f);
    output.Mix(0.1f);
    output.Mix(0.1f);
    EXPECT_LT(ChannelRms(output.LastMix(), 0), tvk::test::kSilenceRms);
}

TEST_F(AudioOutputTest, EachMixRendersItsFramesAndCarriesTheFraction)
{
    output.Mix(1.0f / 60.0f);
    EXPECT_EQ(output.LastMix().size(), 735u * 2);
    // 0.5 ms is 22.05 frames: the fractions add up over the calls.
    for (int i = 0; i < 20; ++i) output.Mix(0.0005f);
    // Dropping the fraction would give 20 * 22 = 440 frames instead of 441.
    EXPECT_EQ(output.MixedFrames(), 735u + 441u);
    output.Mix(0.0f);
    output.Mix(-1.0f);
    EXPECT_EQ(output.MixedFrames(), 735u + 441u) << "no time, no frames";
    output.Mix(5.0f);
    EXPECT_EQ(output.LastMix().size(), size_t(AudioOutput::kMixRate) * 2) << "at most a second";
}

TEST_F(AudioOutputTest, ASourcePlaysToItsEndUnlessItLoopsAndStartsAtTheOffsetGiven)
{
    const uint32_t once = ToneSource(false, 0.1f);
    const uint32_t looped = ToneSource(false, 0.1f);
    output.SetLooping(looped, true);
    // The offset counts samples at the buffer's own rate: 1102 of 2205 are skipped, leaving about
    // 0.05 s, which the 0.06 s mix outlasts.
    output.SetSampleOffset(once, kRate / 20);
    output.Play(once);
    output.Play(looped);
    output.Mix(0.06f);
    EXPECT_FALSE(output.IsPlaying(once)) << "started half way through 0.1 s";
    EXPECT_TRUE(output.IsPlaying(looped));
    output.Mix(0.2f);
    // Only now has the looped source passed its end, with 0.26 s mixed from a 0.1 s tone.
    EXPECT_TRUE(output.IsPlaying(looped));
    output.Pause(looped);
    EXPECT_FALSE(output.IsPlaying(looped));
}

TEST(AudioOutput, TheEnvironmentChoosesTheOutput)
{
    struct Case {
        const char* audio;
        const char* wav;
        const char* display;
        AudioOutput::Mode mode;
    };
    // Without settings a display selects the device and its absence the loopback. A named mode
    // overrides the display, and a WAV path overrides even a named device.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, AudioOutput::Mode::Loopback},
        {nullptr, nullptr, ":0", AudioOutput::Mode::Device},
        {"none", nullptr, ":0", AudioOutput::Mode::None},
        {"device", nullptr, nullptr, AudioOutput::Mode::Device},
        {"loopback", nullptr, ":0", AudioOutput::Mode::Loopback},
        {"device", "/tmp/x.wav", ":0", AudioOutput::Mode::Loopback},
    };
    auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        set("TVK_AUDIO", c.audio);
        set("TVK_AUDIO_WAV", c.wav);
        set("DISPLAY", c.display);
        // Keeps the desktop session of the machine running the test from influencing the cases
        // without a display.
        unsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(AudioOutput::ModeFromEnvironment(), c.mode) << (c.audio ? c.audio : "-") << (c.display ? " display" : "");
    }
    set("TVK_AUDIO", "none");
    unsetenv("TVK_AUDIO_WAV");
    AudioOutput output;
    EXPECT_FALSE(output.Open());
    // The environment is shared by the whole process, so a leftover "none" would reach later
    // tests.
    unsetenv("TVK_AUDIO");
    unsetenv("DISPLAY");
}

TEST(AudioOutput, TheLoopbackWritesItsMixToAWavFile)
{
    tvk::test::TempDir dir;
    const std::filesystem::path path = dir.path() / "mix.wav";
    AudioOutput output;
    ASSERT_TRUE(output.OpenLoopback(path.c_str()));
    output.Mix(0.05f);  // silence first
    const std::vector<int16_t> pcm = tvk::test::Tone(kRate / 10, 1, kRate, 440.0f, 12000.0f);
    const uint32_t source = output.CreateSource(false);
    output.SetSourceBuffer(source, output.CreateBuffer(1, kRate, pcm.data(), uint32_t(pcm.size() * 2)));
    output.Play(source);
    output.Mix(0.05f);
    // Close comes before reading because it finishes the file and reports whether writing worked.
    ASSERT_TRUE(output.Close());

    const std::vector<uint8_t> file = tvk::test::ReadWholeFile(path);
    ASSERT_GE(file.size(), 44u);
    const uint32_t data = tvk::LoadLE32(file.data() + 40);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, and the data size at offset 40 leaves out the
    // whole 44-byte header.
    EXPECT_EQ(tvk::LoadLE32(file.data() + 4), file.size() - 8);
    EXPECT_EQ(tvk::LoadLE32(file.data() + 24), uint32_t(AudioOutput::kMixRate));
    EXPECT_EQ(data, file.size() - 44);
    std::vector<int16_t> samples(data / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(tvk::LoadLE16(file.data() + 44 + 2 * i));
    // Both mixes are equally long, 2205 frames each, so the midpoint separates silence from tone.
    // It falls at sample 4410, an even index, which keeps channel 0 first in the second half.
    const size_t half = samples.size() / 2;
    EXPECT_LT(ChannelRms(std::vector<int16_t>(samples.begin(), samples.begin() + std::ptrdiff_t(half)), 0),
              tvk::test::kSilenceRms);
    EXPECT_GT(ChannelRms(std::vector<int16_t>(samples.begin() + std::ptrdiff_t(half), samples.end()), 0), 1000.0);
}

TEST(AudioOutput, AWavFileThatCannotBeWrittenFailsTheClose)
{
    AudioOutput output;
    // Opening succeeds even for a path that cannot be created; the failure surfaces in Close,
    // which still leaves the output closed.
    ASSERT_TRUE(output.OpenLoopback("/nonexistent-folder/mix.wav"));
    output.Mix(0.01f);
    EXPECT_FALSE(output.Close());
    EXPECT_FALSE(output.IsOpen());
    EXPECT_TRUE(output.Close()) << "closing again has nothing to report";
}

}  // namespace
