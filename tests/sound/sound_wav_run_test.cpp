// A scripted run with TVK_AUDIO_WAV set: the device mixes on the loopback output and writes the
// mix to the file, which is silent until the script plays and sounds where it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/ByteOrder.h"
#include "platform/Audio.h"
#include "script/StaticRegistrations.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/pc/SoundDevicePC.h"
#include "support/ScriptFixture.h"
#include "support/SoundFixtures.h"

namespace {

// The timeline is half a second of silence, a half-second mono sound, then a stereo stream. Each
// stretch is measured afterwards in the written file.
TEST(SoundWavRun, TheMixOfAScriptedRunIsWrittenWhereTvkAudioWavSays)
{
    tvk::test::TempDir dir;
    const std::filesystem::path path = dir.path() / "run.wav";
    setenv("TVK_AUDIO_WAV", path.c_str(), 1);
    setenv("TVK_AUDIO", "device", 1);  // the file wins: it needs the loopback
    tvk::RunStaticRegistrations();
    // Declared outside the block because the file is only examined once the rig is gone.
    double music_from = 0;
    {
        tvk::test::ScriptRuntime runtime;
        auto rig = std::make_unique<tvk::test::SoundRig>(nullptr, true);
        ASSERT_TRUE(rig->device().GetOutput().IsLoopback());
        // Written as .xbw but loaded and played under the .wav name, which is the one the script
        // uses.
        rig->Write("sounds/a.xbw", tvk::test::ToneWaveFile(0.5f, 1, 22050));
        rig->Write("13.tvk", tvk::test::ToneStreamFile(2.0f, 2, 22050));
        rig->Load("sounds/a.wav", 8)->SetTemporary();
        rig->Frames(30);  // half a second of silence
        EXPECT_EQ(runtime.Eval("return sound:Play2D('sounds/a.wav', 100)"), "1");
        rig->Frames(30);
        runtime.Eval("sound:PrepareStream('13.tvk', 'Music Menu')");
        // Preparing can take a varying number of frames, so the place where the music starts has
        // to be measured rather than assumed.
        ASSERT_TRUE(rig->WaitUntil([&] { return runtime.Eval("return sound:IsStreamPrepared('13.tvk')") == "true"; }));
        // Frames mixed so far, divided by the rate, give the position in the file in seconds:
        // 66150 frames at 44100 Hz would be 1.5 s.
        music_from = double(rig->device().GetOutput().MixedFrames()) / tvk::platform::AudioOutput::kMixRate;
        runtime.Eval("sound:StartStream('13.tvk')");
        rig->Frames(30);
        rig.reset();  // the device closes the file
    }
    // The environment belongs to the whole process, so a later test in it would inherit these
    // settings.
    unsetenv("TVK_AUDIO_WAV");
    unsetenv("TVK_AUDIO");

    const std::vector<uint8_t> file = tvk::test::ReadWholeFile(path);
    ASSERT_GT(file.size(), 44u);
    // The data length at offset 40 has to equal the bytes after the 44-byte header, so a length
    // left unfilled when the device closed fails here.
    ASSERT_EQ(tvk::LoadLE32(file.data() + 40), file.size() - 44);
    std::vector<int16_t> samples((file.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(tvk::LoadLE16(file.data() + 44 + 2 * i));
    // Counted in interleaved samples, two for each frame, because `samples` holds left and right
    // in turn.
    const size_t second = size_t(tvk::platform::AudioOutput::kMixRate) * 2;
    auto part = [&](double from, double to) {
        return std::vector<int16_t>(samples.begin() + std::ptrdiff_t(from * second),
                                    samples.begin() + std::ptrdiff_t(std::min(to * second, double(samples.size()))));
    };
    // The windows stop short of each change: the sound plays from about 0.5 s to 1.0 s, and only
    // 0.52 to 0.98 is measured.
    EXPECT_LT(tvk::test::ChannelRms(part(0.0, 0.49), 0), tvk::test::kSilenceRms) << "before the script played";
    EXPECT_GT(tvk::test::ChannelRms(part(0.52, 0.98), 0), 1000.0) << "the sound the script played";
    EXPECT_GT(tvk::test::ChannelRms(part(music_from + 0.05, music_from + 0.45), 1), 1000.0) << "the music stream";
}

}  // namespace
