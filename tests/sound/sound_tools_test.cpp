// The sound tools: tvk-synth makes PCM from the recipes under data/, tvk-adpcm encodes PCM into
// the engine's waves and streams and refuses what the engine would refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "sound/ImaAdpcm.h"
#include "sound/pc/SoundSourcePC.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace fs = std::filesystem;

namespace {

using tvk::test::RunBuiltTool;

// A 16-bit PCM WAV file (or one of other bits or channels, for the refusals), with a chunk the
// tool skips before its data.
std::vector<uint8_t> PcmWave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, uint16_t bits = 16)
{
    tvk::test::WaveCoding coding{1, channels, rate, uint16_t(channels * 2), bits, {}};
    std::vector<uint8_t> data(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) tvk::StoreLE16(data.data() + 2 * i, uint16_t(samples[i]));
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    return tvk::test::RiffWaveFile(coding, data, list);
}

class SoundToolsTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
    tvk::test::TempDir dir;
};

// Where the build wrote the sound of a recipe: data/sounds/<path>.synth is the wave
// sounds/<path>.xbw of the demo data root, data/music/<name>.synth the music stream <name>.tvk.
fs::path DemoSoundOf(const fs::path& recipe, bool music)
{
    const fs::path data = tvk::test::BinaryDir() / "demo_data";
    if (music) return data / recipe.filename().replace_extension(".tvk");
    return (data / "sounds" / fs::relative(recipe, tvk::test::SourceDir() / "data" / "sounds")).replace_extension(".xbw");
}

// The build made every recipe's sound with the two tools (a tool that fails fails the build): each
// is checked here as the engine loads it, rather than made a second time, process by process. A
// recipe of each kind is made again with this build's tools, to show that the demo data holds
// exactly what they make.
TEST_F(SoundToolsTest, EveryRecipeOfTheDemoDataMakesASoundTheEngineLoads)
{
    int waves = 0, streams = 0;
    bool wave_remade = false, stream_remade = false;
    for (const auto& entry : fs::recursive_directory_iterator(tvk::test::SourceDir() / "data")) {
        if (entry.path().extension() != ".synth") continue;
        const std::string name = entry.path().stem().string();
        const bool music = entry.path().parent_path().filename() == "music";
        const fs::path built = DemoSoundOf(entry.path(), music);
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(built);
        ASSERT_FALSE(bytes.empty()) << built;
        if (!(music ? stream_remade : wave_remade)) {
            ASSERT_EQ(RunBuiltTool("tvk-synth", {entry.path().string(), Path(name + ".wav")}), 0) << entry.path();
            const std::string out = Path(name + (music ? ".tvk" : ".xbw"));
            ASSERT_EQ(RunBuiltTool("tvk-adpcm", {music ? "stream" : "wave", Path(name + ".wav"), out}), 0) << entry.path();
            EXPECT_EQ(tvk::test::ReadWholeFile(out), bytes) << name << ": the demo data holds what the tools make";
            (music ? stream_remade : wave_remade) = true;
        }
        if (music) {
            tvk::adpcm::StreamLayout layout;
            ASSERT_TRUE(tvk::adpcm::ReadStreamLayout(bytes.data(), bytes.size(), layout)) << name;
            EXPECT_GE(bytes.size(), tvk::adpcm::kMinStreamBytes) << name;
            ++streams;
            continue;
        }
        SoundSourcePC wave;
        ASSERT_EQ(wave.LoadFromMemory(bytes.data(), uint32_t(bytes.size())), 0) << name;
        const auto* pcm = reinterpret_cast<const int16_t*>(wave.GetBuffer());
        std::vector<int16_t> samples(pcm, pcm + wave.GetSize() / 2);
        if (wave.GetFormat().channels == 1) {
            std::vector<int16_t> stereo;
            for (int16_t s : samples) stereo.insert(stereo.end(), {s, s});
            samples = stereo;
        }
        EXPECT_GT(tvk::test::ChannelRms(samples, 0), 300.0) << name << " is not silence";
        ++waves;
    }
    EXPECT_TRUE(wave_remade && stream_remade);
    EXPECT_GE(waves, 4) << "effects, menu sounds and an ambient loop";
    EXPECT_GE(streams, 1) << "the menu music";
    EXPECT_TRUE(fs::exists(tvk::test::SourceDir() / "data/music/13.synth"));
}

TEST_F(SoundToolsTest, TheEncoderIsTheEnginesOwn)
{
    const std::vector<int16_t> pcm = tvk::test::Tone(22050 * 2, 2, 22050, 440.0f, 9000.0f);
    dir.write("tone.wav", PcmWave(pcm, 2, 22050));
    ASSERT_EQ(RunBuiltTool("tvk-adpcm", {"wave", Path("tone.wav"), Path("tone.xbw")}), 0);
    ASSERT_EQ(RunBuiltTool("tvk-adpcm", {"stream", Path("tone.wav"), Path("tone.tvk")}), 0);
    EXPECT_EQ(tvk::test::ReadWholeFile(Path("tone.xbw")), tvk::adpcm::WriteWaveFile(pcm.data(), 22050 * 2, 2, 22050));
    EXPECT_EQ(tvk::test::ReadWholeFile(Path("tone.tvk")), tvk::adpcm::WriteStreamFile(pcm.data(), 22050 * 2, 2, 22050));
}

TEST_F(SoundToolsTest, WhatTheEngineCannotPlayIsRefused)
{
    const std::vector<int16_t> pcm = tvk::test::Tone(22050, 1, 22050, 440.0f, 9000.0f);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* mode;
    };
    std::vector<uint8_t> no_data = PcmWave(pcm, 1, 22050);
    no_data.resize(44 + 12);
    const Case cases[] = {
        {"8bit", PcmWave(pcm, 1, 22050, 8), "wave"},
        {"3ch", PcmWave(pcm, 3, 22050), "wave"},
        {"rate0", PcmWave(pcm, 1, 0), "wave"},
        {"nodata", no_data, "wave"},
        {"notriff", std::vector<uint8_t>(100, 'x'), "wave"},
        {"short", PcmWave(pcm, 1, 22050), "stream"},  // one second of mono: too short to stream
    };
    for (const Case& c : cases) {
        dir.write(std::string(c.name) + ".wav", c.file);
        std::string ignored;
        EXPECT_EQ(RunBuiltTool("tvk-adpcm", {c.mode, Path(std::string(c.name) + ".wav"), Path("out")}, &ignored), 1)
            << c.name;
        EXPECT_FALSE(fs::exists(Path("out"))) << c.name << ": nothing written";
    }
    EXPECT_EQ(RunBuiltTool("tvk-adpcm", {"wave", Path("missing.wav"), Path("out")}), 1);
    EXPECT_EQ(RunBuiltTool("tvk-adpcm", {"encode", Path("8bit.wav"), Path("out")}), 2);
}

TEST_F(SoundToolsTest, ARecipeWithAnythingItDoesNotKnowIsRefused)
{
    const char* bad[] = {
        "length 1\nbeep 440 1\n",    "tone 440 0.5\n",          "length 1\nchannels 3\n",
        "length 1\ntone 440 2\n",    "length 1\ntone 440\n",    "length 1\ntone 440 0.5 0.5 0.2\n",
        "length 1\nchannel up\n",    "length 0\n",              "length 1\nrate 10\n",
    };
    for (const char* recipe : bad) {
        dir.write("bad.synth", std::string(recipe));
        EXPECT_EQ(RunBuiltTool("tvk-synth", {Path("bad.synth"), Path("bad.wav")}), 1) << recipe;
    }
    dir.write("good.synth", std::string("# a test\nrate 8000\nchannels 2\nlength 0.5\nchannel right\ntone 200 0.5 0 0.25\n"));
    ASSERT_EQ(RunBuiltTool("tvk-synth", {Path("good.synth"), Path("good.wav")}), 0);
    const std::vector<uint8_t> wave = tvk::test::ReadWholeFile(Path("good.wav"));
    ASSERT_EQ(wave.size(), 44u + 4000 * 4);
    EXPECT_EQ(tvk::LoadLE16(wave.data() + 22), 2);
    std::vector<int16_t> samples((wave.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(tvk::LoadLE16(wave.data() + 44 + 2 * i));
    EXPECT_EQ(tvk::test::ChannelRms(samples, 0), 0.0) << "nothing on the left";
    EXPECT_GT(tvk::test::ChannelRms(std::vector<int16_t>(samples.begin(), samples.begin() + 4000), 1), 5000.0);
    EXPECT_EQ(tvk::test::ChannelRms(std::vector<int16_t>(samples.begin() + 4000, samples.end()), 1), 0.0)
        << "the tone ends at 0.25 s";
}

}  // namespace
