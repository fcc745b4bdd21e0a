// The default bodies of the engine classes' platform hooks: what a platform that does not replace
// them answers (the PC replaces only some).
#include <gtest/gtest.h>

#include "core/Achievements.h"
#include "core/Profile.h"
#include "core/SavedGameFS.h"

namespace {

TEST(DefaultHooks, AchievementsWithoutAPlatformListLoadAndEnumerateNothing)
{
    Achievements base;
    EXPECT_TRUE(base.Initialize());
    EXPECT_TRUE(base.LoadAchievementsData()) << "nothing to load is not a failure";
    EXPECT_FALSE(base.EnumerateAchievements());
    EXPECT_EQ(base.getRequiredSpace(), 0);
    // The PC enumerates what its file gave: nothing loaded, nothing enumerated.
    AchievementsPC pc;
    EXPECT_FALSE(pc.EnumerateAchievements());
}

TEST(DefaultHooks, ProfilesAndTheSavedGameListOfAPlatformWithoutDevices)
{
    Profile profile;
    EXPECT_FALSE(profile.IsGuest());
    EXPECT_FALSE(profile.IsSignedIn());
    EXPECT_FALSE(profile.IsSignedInToLive());
    EXPECT_FALSE(profile.WaitingStart());
    ProfileManager manager;
    ASSERT_NE(manager.GetProfileDirectory(), nullptr) << "an empty folder, never null";
    EXPECT_STREQ(manager.GetProfileDirectory(), "");
    EXPECT_TRUE(manager.CanLoadSave());

    SavedGameFS list;
    EXPECT_FALSE(list.HasDeviceSelection());
    EXPECT_EQ(list.EnumerateDeviceLabel(0), nullptr);
    EXPECT_FALSE(list.IsLowSpace());
    EXPECT_TRUE(list.GetShowEmptySlot());
    EXPECT_EQ(list.FindSaveGameIndex("any"), 0);
    EXPECT_EQ(list.OpenSettings(true), nullptr);
    EXPECT_EQ(list.GetFreeBlocksCount(), 0);
    EXPECT_TRUE(list.VerifySavingConditions());
}

}  // namespace
