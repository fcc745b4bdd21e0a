// The sound controller and other threads: while a level loads, its configuration script plays
// sounds and the world's initialisation sets the time scale, the category volumes and the pause
// on the map-loading task, as the main thread advances the controller and mixes every frame.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "script/StaticRegistrations.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "support/ScriptFixture.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::SoundRig;

struct Registrations {
    Registrations() { tvk::RunStaticRegistrations(); }
};

class SoundThreadsTest : public ::testing::Test {
protected:
    SoundThreadsTest()
    {
        rig.Write("sounds/level/bell.xbw", tvk::test::ToneWaveFile(0.1f, 1, 22050));
        rig.Load("sounds/level/bell.wav", kEffects)->SetTemporary();
    }
    SoundController& sc() { return rig.controller(); }

    static constexpr uint32_t kEffects = 8;
    static constexpr uint32_t kAllCategories = 0xFFFFFFFFu;

    Registrations registrations;
    tvk::test::ScriptRuntime runtime;
    SoundRig rig;
};

TEST_F(SoundThreadsTest, ALoadingTaskPlaysAndSetsSoundsWhileTheMainThreadAdvancesThem)
{
    const int32_t channels = sc().GetFreeChannelCount();
    std::atomic<bool> done{false};
    int plays = 0;
    std::thread loading([&] {
        for (int round = 0; round < 150; ++round) {
            // The configuration script's sound, then what the world's initialisation asks of the
            // controller.
            // (A play the category's limits refuse answers -1.)
            const std::string id = runtime.Eval("local id = sound:Play2D('sounds/level/bell.wav', 80) "
                                                "sound:StopSound(sound:Play2D('sounds/level/bell.wav', 60)) return id");
            if (!id.empty() && id != "-1") ++plays;
            sc().SetTimeScale(round % 2 ? 1.0f : 0.5f);
            sc().SetCategoryVolumeMultiplier(kAllCategories, 1.0f);
            sc().PauseAllSounds(true);
            sc().MuteAllSounds(true);
            sc().PauseAllSounds(false);
            sc().MuteAllSounds(false);
            std::this_thread::yield();
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 10) {
        rig.Frame();
        ++frames;
    }
    loading.join();
    EXPECT_GT(plays, 0);
    // Every play ends (the bell lasts a tenth of a second), and every channel comes back.
    ASSERT_TRUE(rig.FramesUntil([&] { return sc().GetAllSounds().IsEmpty(); }));
    rig.Frames(10);
    EXPECT_EQ(sc().GetFreeChannelCount(), channels);
}

}  // namespace
