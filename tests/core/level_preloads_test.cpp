// The level scripts' loads in advance ("loader") reach the sound controller through the game core's
// links: a preloaded sound plays from a script, in the category the script named.
#include <gtest/gtest.h>

#include <string>

#include "core/WorldLinks.h"
#include "files/FileObject.h"
#include "script/StaticRegistrations.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/ScriptFixture.h"
#include "support/SoundFixtures.h"
#include "world/WorldResourceLoader.h"

namespace {

using tvk::test::SoundRig;

// Does its work in the constructor, so that as a fixture member it can run the registrations
// before the members declared after it are built.
struct Registrations {
    Registrations() { tvk::RunStaticRegistrations(); }
};

class LevelPreloadsTest : public ::testing::Test {
protected:
    LevelPreloadsTest()
    {
        // The files are stored as .xbw, while the scripts below ask for the same names ending in
        // .wav.
        rig.Write("sounds/boom.xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050));
        rig.Write("sounds/ring.xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050, 880.0f));
        tvk::InstallWorldLinks();
        WorldResourceLoader::InitResourceLoader();
    }
    ~LevelPreloadsTest() override
    {
        // Undoes the constructor in reverse: the loader goes first, while the links are still
        // installed. Script runtime and sound rig are members and outlive both steps.
        WorldResourceLoader::DestroyResourceLoader();
        tvk::RemoveWorldLinks();
    }
    std::string Run(const std::string& code) { return runtime.Eval(code); }

    // Members are built in this order, so the registrations have run before the script runtime
    // starts. Keep it first.
    Registrations registrations;
    tvk::test::ScriptRuntime runtime;
    SoundRig rig;
};

TEST_F(LevelPreloadsTest, APreloadedSoundPlaysFromAScriptInItsCategory)
{
    // Loading and asking happen in one script with no frame between them, so this load must be
    // complete when the call returns.
    EXPECT_EQ(Run("loader:LoadSound('sounds/boom.wav', 'Music Ingame') return sound:IsLoaded('sounds/boom.wav')"), "true");
    const std::string id = Run("return sound:Play2D('sounds/boom.wav')");
    // Stops here on an empty id, since std::stoi below throws on empty text.
    ASSERT_FALSE(id.empty()) << "the sound was not loaded";
    const SoundObject* playing = rig.controller().GetSoundObject(uint32_t(std::stoi(id)));
    ASSERT_NE(playing, nullptr);
    // Play2D was given no category, so this id can only come from the one named at load time.
    EXPECT_EQ(playing->GetCategoryID(), 2048u);
    EXPECT_GT(tvk::test::ChannelRms(rig.Frames(10), 0), 100 * tvk::test::kSilenceRms);

    // Loaded once: the second request finds the level's sound; a category it does not know is an
    // effect.
    const int32_t sounds = Sound::GetAllSounds().GetCount();
    Run("loader:LoadSound('sounds/boom.wav', 'Effect')");
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), sounds);
    Run("loader:LoadSound('sounds/ring.wav', 'no such category')");
    ASSERT_NE(Sound::GetTemporary("sounds/ring.wav"), nullptr);
    EXPECT_EQ(Sound::GetTemporary("sounds/ring.wav")->GetCategory(), WorldResourceLoader::DEFAULT_SOUND_CATEGORY);
}

TEST_F(LevelPreloadsTest, AnAsyncPreloadPlaysOnceItsGroupIsLoaded)
{
    Run("loader:LoadSoundAsync('sounds/ring.wav', 'Effect')");
    // The request may return before the sound is ready, so the script is asked repeatedly, and the
    // test stops here if the sound never loads.
    ASSERT_TRUE(rig.WaitUntil([&] { return Run("return sound:IsLoaded('sounds/ring.wav')") == "true"; }));
    EXPECT_NE(Run("return sound:Play2D('sounds/ring.wav')"), "");
}

TEST_F(LevelPreloadsTest, GlobalSoundsAreLoadedOnceForTheGameAndDestroyReleasesAWave)
{
    Run("loader:LoadGlobalSound('sounds/ring.wav') loader:LoadGlobalSound('sounds/ring.wav')");
    const Sound* global = Sound::GetGlobal("sounds/ring.wav");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(Sound::GetGlobalSounds().GetCount(), 1);
    EXPECT_EQ(global->GetLifetime(), Sound::LIFETIME_GLOBAL);
    EXPECT_EQ(global->GetCategory(), WorldResourceLoader::DEFAULT_SOUND_CATEGORY);
    EXPECT_EQ(Sound::GetTemporary("sounds/ring.wav"), nullptr) << "a global sound is no level sound";

    Run("loader:LoadSound('sounds/boom.wav', 'Effect')");
    // Proves the wave was there beforehand, so the null below is the work of DestroySound.
    ASSERT_NE(Sound::GetTemporary("sounds/boom.wav")->GetWave(), nullptr);
    Run("loader:DestroySound('sounds/boom.wav')");
    // The Sound itself is still found by name after the destroy; only its wave is gone, and that
    // is enough for IsLoaded to answer false.
    EXPECT_EQ(Sound::GetTemporary("sounds/boom.wav")->GetWave(), nullptr);
    EXPECT_EQ(Run("return sound:IsLoaded('sounds/boom.wav')"), "false");
}

}  // namespace
