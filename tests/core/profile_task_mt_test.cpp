// A profile's background load and save: one task at a time, reaped by AdvanceTime, with the
// result of the transfer kept for the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/PlayerData.h"
#include "core/pc/ProfileManagerPC.h"
#include "core/pc/ProfilePC.h"
#include "core/pc/SavedGameFSPC.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/PersistenceFixtures.h"

namespace {

void Reap(ProfileManager& manager, ProfilePC& profile)
{
    for (int i = 0; i < 5000 && profile.IsTaskRunning(); ++i) {
        manager.AdvanceTime(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ProfileTask, BackgroundTransfersRunOneAtATime)
{
    tvk::test::FileRoots roots;
    tvk::test::PersistenceScope scope;
    tvk::test::CreateBlobPlayer();
    SavedGameFSPC saves;
    saves.Initialize();
    ProfileManagerPC manager;
    manager.Initialize();
    auto& profile = *static_cast<ProfilePC*>(manager.GetProfile());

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

}  // namespace
