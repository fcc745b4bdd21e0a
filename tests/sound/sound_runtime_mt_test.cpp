// Run-time loading: sounds played by name, loaded whole on a worker task one request at a time,
// started on the main thread and kept as temporary sounds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files/FileObject.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::SoundRig;

// Writes two short waves but loads neither, so the first request for each has to go through the
// worker. The tests then follow a request from the queue through the load to the playing sound.
class RuntimeLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.Write("sounds/gui/win.xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050));
        rig.Write("sounds/gui/lose.xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050));
    }
    SoundController& sc() { return rig.controller(); }
    // Waits until no request is queued and no load is running; both are checked, since a request
    // is settled only when neither holds. The result is false if that does not happen in time, so
    // callers assert on it.
    bool Idle()
    {
        return rig.WaitUntil([&] { return sc().GetPendingLoadCount() == 0 && !sc().IsLoadingRuntimeSound(); });
    }

    SoundRig rig;
};

TEST_F(RuntimeLoadingTest, TwoRequestsForOneFileLoadItOnce)
{
    // A category id of no category: no limit keeps the second start from playing.
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/win.wav", 128, 100);
    // The same file in upper case and with backslashes. Both requests stay in the queue, each with
    // its own volume, but they must share one load.
    sc().LoadAndPlay2DSoundRuntime("SOUNDS\\GUI\\WIN.wav", 128, 80);
    EXPECT_EQ(sc().GetPendingLoadCount(), 2);
    EXPECT_TRUE(sc().GetAllSounds().IsEmpty()) << "nothing plays before it is loaded";
    // The first load has begun: the file goes away, the second request still plays.
    rig.Frame();
    EXPECT_TRUE(sc().IsLoadingRuntimeSound());
    ASSERT_TRUE(rig.WaitUntil([&] { return sc().GetAllSounds().GetCount() == 1; }));
    // The first request is playing by now. With the file gone, the second can only play from the
    // wave already in memory.
    std::filesystem::remove(rig.harness().roots.data().path() / "sounds/gui/win.xbw");
    ASSERT_TRUE(Idle());
    rig.Frames(5);
    Sound* temporary = Sound::GetTemporary("sounds/gui/win.wav");
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->GetLifetime(), Sound::LIFETIME_LEVEL);
    EXPECT_EQ(temporary->GetCategory(), 128u);
    // One wave in the manager serves both playing sounds.
    EXPECT_EQ(rig.manager().getCount(), 1);
    ASSERT_EQ(sc().GetAllSounds().GetCount(), 2) << "both requests played";
    EXPECT_EQ(sc().GetAllSounds()[1]->GetVolume(), 80.0f);
    // Loaded once, later requests play at once.
    const int32_t playing = sc().GetAllSounds().GetCount();
    rig.Frames(5);
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/win.wav", 128, 100);
    // With the wave loaded the call starts the sound itself and nothing enters the queue, so the
    // count goes up without another frame.
    EXPECT_EQ(sc().GetPendingLoadCount(), 0);
    EXPECT_EQ(sc().GetAllSounds().GetCount(), playing + 1);
}

TEST_F(RuntimeLoadingTest, A3DRequestPlaysAs3DWhereAndHowItWasAsked)
{
    // The position, distances and volume have to survive the wait for the load; each value is
    // different so that a mix-up would show.
    sc().LoadAndPlay3DSoundRuntime("sounds/gui/lose.wav", 8, VECTOR3(5, 0, 2), 3, 40, 70);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(sc().Get3DSounds().GetCount(), 1);
    const auto* object = static_cast<const SoundObject3d*>(sc().Get3DSounds()[0]);
    EXPECT_EQ(object->GetPosition().x, 5.0f);
    EXPECT_EQ(object->GetPosition().z, 2.0f);
    EXPECT_EQ(object->GetDistanceMin(), 3.0f);
    EXPECT_EQ(object->GetDistanceMax(), 40.0f);
    EXPECT_EQ(object->GetVolume(), 70.0f);
}

TEST_F(RuntimeLoadingTest, ARequestWhoseFileCannotBeLoadedIsDropped)
{
    // Starts with the right four letters but ends before any header is complete, so it fails in
    // the reader, while none.wav fails for lack of a file.
    rig.Write("sounds/gui/bad.xbw", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0});
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/none.wav", 8, 100);
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/bad.wav", 8, 100);
    sc().LoadAndPlay2DSoundRuntime(nullptr, 8, 100);
    sc().LoadAndPlay2DSoundRuntime("", 8, 100);
    // Null and empty names are turned away at the call, so only two of the four requests are
    // queued.
    EXPECT_EQ(sc().GetPendingLoadCount(), 2);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(sc().GetAllSounds().IsEmpty());
    EXPECT_EQ(Sound::GetTemporary("sounds/gui/none.wav"), nullptr);
    // Failed loads leave nothing behind, neither a temporary sound nor a wave in the manager.
    EXPECT_EQ(rig.manager().getCount(), 0);
}

TEST_F(RuntimeLoadingTest, TheLoadRunsOutsideTheGamesFileRulesAndRestoresThem)
{
    FileObject::SetGameMode(true);
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/win.wav", 8, 100);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(FileObject::GetGameMode());
    // The mode is shared by the whole process and is switched off again for the tests that follow.
    FileObject::SetGameMode(false);
    EXPECT_EQ(sc().GetAllSounds().GetCount(), 1);
}

TEST_F(RuntimeLoadingTest, AResetWaitsForTheRunningLoadAndDropsTheRequests)
{
    for (int i = 0; i < 3; ++i) {
        sc().LoadAndPlay2DSoundRuntime("sounds/gui/win.wav", 8, 100);
        sc().LoadAndPlay2DSoundRuntime("sounds/gui/lose.wav", 8, 100);
        // One frame starts the first load, so Reset comes while a load may still be running and
        // the other request is waiting.
        rig.Frame();
        sc().Reset();
        EXPECT_FALSE(sc().IsLoadingRuntimeSound());
        EXPECT_EQ(sc().GetPendingLoadCount(), 0);
        // Without this the next round would find the temporary sounds of the last one and might
        // not load at all.
        Sound::DestroyTemporary();
    }
    // Gives any leftover request a chance to start; none may.
    rig.Frames(3);
    EXPECT_TRUE(sc().GetAllSounds().IsEmpty());
}

TEST_F(RuntimeLoadingTest, AResetDoesNotWaitForALoadThatWaitsForTheFileSystem)
{
    // A load group holds the file system's lock, and only the main thread can finish the group.
    FileObject::Lock(true);
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/win.wav", 8, 100);
    rig.Frames(3);
    ASSERT_TRUE(sc().IsLoadingRuntimeSound());
    const auto start = std::chrono::steady_clock::now();
    // The worker is stuck on the lock this thread holds, so waiting for it here would never end.
    // The two seconds are a generous limit for a call that should return promptly.
    sc().Reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(sc().IsLoadingRuntimeSound());
    FileObject::Lock(false);
    // With the lock released the abandoned load can go on, but its result must not be played.
    rig.Frames(3);
    EXPECT_TRUE(sc().GetAllSounds().IsEmpty());
}

TEST_F(RuntimeLoadingTest, ASoundTheLevelLoadedPlaysWithoutAnotherLoad)
{
    Sound* level = rig.Load("sounds/gui/win.wav", 8);
    ASSERT_NE(level, nullptr);
    // The level's wave is in memory, so removing the file proves that the request does not read it
    // again.
    std::filesystem::remove(rig.harness().roots.data().path() / "sounds/gui/win.xbw");
    sc().LoadAndPlay2DSoundRuntime("sounds/gui/win.wav", 8, 100);
    rig.Frame();
    EXPECT_FALSE(sc().IsLoadingRuntimeSound());
    EXPECT_EQ(sc().GetAllSounds().GetCount(), 1);
    // The request still makes its own temporary sound, on top of the wave the level loaded.
    EXPECT_NE(Sound::GetTemporary("sounds/gui/win.wav"), nullptr);
}

// An asynchronous load through the resource loader's I/O thread, into the waiting wave.
TEST_F(RuntimeLoadingTest, AnAsynchronousWaveLoadMovesItsDataIntoTheWaitingWave)
{
    // The Sound comes back at once, before its wave has any data, so the wave has to be waited for
    // before it is examined.
    Sound* sound = sc().LoadSoundAsync("sounds/gui/lose.wav", 2, 8, 0);
    ASSERT_NE(sound, nullptr);
    SoundSource* wave = sound->GetWave();
    ASSERT_TRUE(rig.WaitUntil([&] { return !wave->isLoading(); }));
    EXPECT_EQ(wave->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(wave->GetFormat().bits_per_sample, 16);
    // One second at 22050 Hz in 16-bit mono is about 44100 bytes, so this size shows that the
    // whole sound has arrived.
    EXPECT_GT(wave->GetSize(), 40000u);
    rig.Write("sounds/gui/bad.xbw", std::vector<uint8_t>(100, 'x'));
    Sound* bad = sc().LoadSoundAsync("sounds/gui/bad.wav", 2, 8, 0);
    // A bad file does not make the call fail. The error appears later, on the wave, and playing
    // the sound is then refused.
    ASSERT_NE(bad, nullptr);
    SoundSource* bad_wave = bad->GetWave();
    ASSERT_TRUE(rig.WaitUntil([&] { return !bad_wave->isLoading(); }));
    EXPECT_TRUE(bad_wave->isError());
    EXPECT_EQ(sc().Play2DSound(bad, 100, 0), SoundController::NO_SOUND);
}

}  // namespace
