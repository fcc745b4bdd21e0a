// A profile's background load and save: one task at a time, reaped by AdvanceTime, with the
// result of the transfer kept for the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/PlayerData.h"
#include "core/pc/ProfileManagerPC.h"
#include "core/pc/ProfilePC.h"
#include "core/pc/SavedGameFSPC.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/PersistenceFixtures.h"
#include "support/TestSupport.h"

namespace {

void Reap(ProfileManager& manager, ProfilePC& profile)
{
    for (int i = 0; i < 5000 && profile.IsTaskRunning(); ++i) {
        manager.AdvanceTime(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A profile manager that notes a request for the folder made off the thread that created it.
class WatchedManager : public ProfileManagerPC {
public:
    // A running task calls this manager: it ends before this part of it goes.
    ~WatchedManager() override { static_cast<ProfilePC*>(GetProfile())->FinishTask(); }
    const char* GetProfileDirectory() override
    {
        if (std::this_thread::get_id() != m_main) asked_off_main = true;
        return ProfileManagerPC::GetProfileDirectory();
    }
    std::atomic<bool> asked_off_main{false};

private:
    std::thread::id m_main = std::this_thread::get_id();
};

// The player data of one player, a saved-game list and a profile manager signed in to its first
// profile, in fresh file roots; `progress` stands in for the player's progress set.
struct ProfileRig {
    explicit ProfileRig(ProgressData* progress = nullptr)
    {
        PlayerData::Create();
        PDData set{new tvk::test::BlobStats, progress ? progress : new tvk::test::BlobProgress, new SettingsData};
        PlayerData::GetInstance()->Initialize(1, &set);
        saves.Initialize();
        manager.Initialize();
    }
    ProfilePC& profile() { return *static_cast<ProfilePC*>(manager.GetProfile()); }

    tvk::test::FileRoots roots;
    tvk::test::PersistenceScope scope;
    SavedGameFSPC saves;
    WatchedManager manager;
};

TEST(ProfileTask, BackgroundTransfersRunOneAtATime)
{
    ProfileRig rig;
    ProfileManagerPC& manager = rig.manager;
    ProfilePC& profile = rig.profile();

    tvk::test::PlayerProgress().bytes = {1, 2, 3};
    {
        tvk::test::LogCapture log;
        ASSERT_EQ(profile.SaveData(PlayerData::FLAG_PROGRESS, true), 2);
        EXPECT_EQ(profile.LoadData(PlayerData::FLAG_PROGRESS, true), -1);
        EXPECT_TRUE(log.contains("Save/Load profile's data thread is already running!"));
        Reap(manager, profile);
    }
    EXPECT_FALSE(profile.IsTaskRunning());
    EXPECT_EQ(profile.GetLastTaskResult(), 1);

    tvk::test::PlayerProgress().bytes.clear();
    ASSERT_EQ(profile.LoadData(PlayerData::FLAG_PROGRESS, true), 2);
    Reap(manager, profile);
    EXPECT_EQ(profile.GetLastTaskResult(), 1);
    EXPECT_EQ(tvk::test::PlayerProgress().bytes, (std::vector<uint8_t>{1, 2, 3}));

    // A background save that fails says so once it is reaped.
    {
        tvk::test::FileFaults faults(tvk::test::FileStep::Rename);
        ASSERT_EQ(profile.SaveStatsAndSettings(), -1) << "at once: both fail";
        ASSERT_EQ(profile.SaveData(PlayerData::FLAG_PROGRESS, true), 2);
        Reap(manager, profile);
    }
    EXPECT_EQ(profile.GetLastTaskResult(), -1);

    ASSERT_EQ(profile.LoadData(PlayerData::FLAG_PROGRESS, true), 2);
    profile.FinishTask();
    EXPECT_FALSE(profile.IsTaskRunning());
    EXPECT_EQ(profile.GetLastTaskResult(), 1);

    // A task still running when the manager goes is waited for.
    ASSERT_EQ(profile.SaveData(PlayerData::FLAGS_ALL, true), 2);
}

// A progress set that takes its time handing out its bytes, and says when it has started.
class SlowProgress : public tvk::test::BlobProgress {
public:
    int32_t GetProgressData(std::unique_ptr<uint8_t[]>& out) override
    {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return BlobProgress::GetProgressData(out);
    }
    std::atomic<bool> entered{false};
};

TEST(ProfileTask, ABackgroundSaveFinishesInItsOwnProfileBeforeAnotherIsSignedInOrMade)
{
    auto* slow = new SlowProgress;
    ProfileRig rig(slow);
    ProfileManagerPC& manager = rig.manager;
    ProfilePC& profile = rig.profile();
    ASSERT_EQ(manager.CreateNewProfile("Second"), 1);
    ASSERT_EQ(profile.GetID(), 0u);
    const auto game_file = [&](int number) {
        return rig.roots.user().path() / ("Profiles/Profile0" + std::to_string(number)) / "game.dat";
    };
    const auto wait_entered = [&] {
        for (int i = 0; i < 5000 && !slow->entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(slow->entered);
        slow->entered = false;
    };

    // The first profile's progress is being written when the player signs in the second.
    slow->bytes = {7, 7, 7};
    ASSERT_EQ(profile.SaveData(PlayerData::FLAG_PROGRESS, true), 2);
    wait_entered();
    ASSERT_EQ(manager.SignInProfile(1, false), 1);
    EXPECT_FALSE(profile.IsTaskRunning());
    EXPECT_EQ(profile.GetLastTaskResult(), 1);
    EXPECT_TRUE(std::filesystem::exists(game_file(0)));
    EXPECT_FALSE(std::filesystem::exists(game_file(1))) << "the first profile's progress in the second's folder";

    // And the second's while a third is made (which writes its settings under its own number).
    slow->bytes = {8, 8};
    ASSERT_EQ(profile.SaveData(PlayerData::FLAG_PROGRESS, true), 2);
    wait_entered();
    ASSERT_EQ(manager.CreateNewProfile("Third"), 2);
    EXPECT_FALSE(profile.IsTaskRunning());
    EXPECT_EQ(profile.GetID(), 1u);
    EXPECT_EQ(tvk::test::ReadWholeFile(game_file(1)).size(), tvk::test::ReadWholeFile(game_file(0)).size() - 1);
    EXPECT_FALSE(std::filesystem::exists(game_file(2)));
}

TEST(ProfileTask, ABackgroundLoadKeepsADamagedFileAsideWithoutAskingTheManagerForItsFolder)
{
    ProfileRig rig;
    ProfilePC& profile = rig.profile();
    rig.roots.user().write("Profiles/Profile00/stats.dat", "not a blob");

    // The manager's folder text is the main thread's (it names checkpoints while the load runs):
    // the task names the file from the profile's number.
    ASSERT_EQ(profile.LoadData(PlayerData::FLAG_STATS, true), 2);
    profile.FinishTask();
    EXPECT_EQ(profile.GetDamagedData(), PlayerData::FLAG_STATS);
    EXPECT_TRUE(std::filesystem::exists(rig.roots.user().path() / "Profiles/Profile00/stats.dat.damaged"));
    EXPECT_FALSE(rig.manager.asked_off_main);
}

}  // namespace
