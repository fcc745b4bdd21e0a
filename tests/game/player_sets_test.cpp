// The title's statistics and progress sets, and their way through the engine's player data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ProgressData_Talvek.h"
#include "StatsData_Talvek.h"
#include "TalvekPlayerData.h"
#include "core/Achievements.h"
#include "core/GameCore.h"
#include "core/PlayerData.h"
#include "base/ByteOrder.h"
#include "support/FileRoots.h"
#include "support/PersistenceFixtures.h"

namespace {

// Checks the statistics and progress sets first on their own, through their setters, getters and
// saved blocks, and then through PlayerData, which packs both into one buffer. This helper copies
// a statistics block into a vector, so that tests can read or alter little-endian words at fixed
// offsets. The blocks have exact sizes, 2040 bytes for statistics and 148 for progress, and a
// block one byte short is refused. Some tests set static hooks or pointers and put them back to
// null, since these outlive the test's own objects.
std::vector<uint8_t> Totals(StatsData& stats)
{
    std::unique_ptr<uint8_t[]> out;
    int32_t size = stats.GetStatsData(out);
    return std::vector<uint8_t>(out.get(), out.get() + size);
}

TEST(StatsData_Talvek, BestFiveScoresPerLevel)
{
    StatsData_Talvek stats;
    int level = 3;
    EXPECT_TRUE(stats.SetTotalStat(STAT_SCORE, 500, &level));
    EXPECT_TRUE(stats.SetTotalStat(STAT_SCORE, 300, &level));
    // Added out of order: 400 has to go in between 500 and 300 rather than at the end.
    EXPECT_TRUE(stats.SetTotalStat(STAT_SCORE, 400, &level));
    int32_t table[5] = {};
    // The return value is the best score, while the table receives all five, with unused places
    // left at 0.
    EXPECT_EQ(stats.GetTotalStat(STAT_SCORE, &level, table), 500);
    EXPECT_EQ(std::vector<int32_t>(table, table + 5), (std::vector<int32_t>{500, 400, 300, 0, 0}));
    // Two places are still free, yet a score of 0 is not taken as an entry.
    EXPECT_FALSE(stats.SetTotalStat(STAT_SCORE, 0, &level));
    // Levels run from 0 to 69, so 70 is the first one past the end. A bad level is refused on
    // writing and reads as 0.
    for (int bad : {70, -1}) {
        EXPECT_FALSE(stats.SetTotalStat(STAT_SCORE, 10, &bad));
        EXPECT_EQ(stats.GetTotalStat(STAT_SCORE, &bad, nullptr), 0);
    }
    EXPECT_FALSE(stats.SetTotalStat(STAT_SCORE, 10, nullptr));
    // The table's words sit at offset 280 + level * 20.
    std::vector<uint8_t> bytes = Totals(stats);
    ASSERT_EQ(bytes.size(), 2040u);
    // Level 3 starts at 280 + 60 = 340, and the second best score is one word further, at 344.
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 280 + 3 * 20 + 4), 400u);
}

TEST(StatsData_Talvek, LevelAndTotalStatisticsByNumber)
{
    StatsData_Talvek stats;
    EXPECT_TRUE(stats.AddLevelStat(STAT_HIGHEST_COMBO, 3, nullptr));
    // Adding to the combo keeps the larger value: 3 and then 2 leaves 3, not 5.
    EXPECT_TRUE(stats.AddLevelStat(STAT_HIGHEST_COMBO, 2, nullptr));
    EXPECT_EQ(stats.GetLevelStat(STAT_HIGHEST_COMBO, nullptr, nullptr), 3);
    EXPECT_FALSE(stats.SetLevelStat(STAT_DOUBLE_HITS, 1, nullptr)) << "55 to 58 are only added";
    EXPECT_TRUE(stats.AddLevelStat(STAT_DOUBLE_HITS, 2, nullptr));
    EXPECT_TRUE(stats.SetLevelStat(STAT_HEAD_HITS, 70000, nullptr));
    // Only the low 16 bits are kept, so 70000 reads back as 4464.
    EXPECT_EQ(stats.GetLevelStat(STAT_HEAD_HITS, nullptr, nullptr), 70000 - 65536) << "a 16-bit counter";
    // A number that is no level statistic is refused on adding and reads as 0.
    EXPECT_FALSE(stats.AddLevelStat(StatName(2), 1, nullptr));
    EXPECT_EQ(stats.GetLevelStat(StatName(2), nullptr, nullptr), 0);

    // Setting this statistic only marks it, so even a 0 makes it read 1, and its neighbour stays
    // unmarked.
    EXPECT_TRUE(stats.SetTotalStat(STAT_SHOOTHOUSE_1, 0, nullptr)) << "the value is not used";
    EXPECT_EQ(stats.GetTotalStat(STAT_SHOOTHOUSE_1, nullptr, nullptr), 1);
    EXPECT_EQ(stats.GetTotalStat(STAT_SHOOTHOUSE_2, nullptr, nullptr), 0);
    EXPECT_TRUE(stats.AddTotalStat(STAT_PUMPKIN_HITS, 4, nullptr));
    // The total of shots cannot be written directly; it grows when a level's counters are folded
    // in at the level's end.
    EXPECT_FALSE(stats.AddTotalStat(STAT_SHOTS, 4, nullptr));
    EXPECT_FALSE(stats.SetTotalStat(STAT_SHOTS, 4, nullptr));
    int level = 69;
    EXPECT_TRUE(stats.SetTotalStat(STAT_AMMO_LEFT, 12, &level));
    EXPECT_EQ(stats.GetTotalStat(STAT_AMMO_LEFT, &level, nullptr), 12);
    std::vector<uint8_t> bytes = Totals(stats);
    // One word per level from offset 0: level 69 sits at 276, the last word before the score
    // tables begin at 280.
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 69 * 4), 12u);
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 1996), 4u);
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 2012), 1u);

    // Totals that wrap rather than overflow (a file may hold anything).
    tvk::StoreLE32(bytes.data() + 1996, 0x7FFFFFFF);
    // Loads the largest positive total, so that adding 1 gives 0x80000000, which reads as
    // INT32_MIN.
    ASSERT_TRUE(stats.UpdateStatsData(bytes.data(), 2040));
    EXPECT_TRUE(stats.AddTotalStat(STAT_PUMPKIN_HITS, 1, nullptr));
    EXPECT_EQ(stats.GetTotalStat(STAT_PUMPKIN_HITS, nullptr, nullptr), INT32_MIN);
    EXPECT_FALSE(stats.UpdateStatsData(bytes.data(), 2039));
}

TEST(StatsData_Talvek, LevelEndFoldsTheLevelIntoTheTotals)
{
    StatsData_Talvek stats;
    stats.AddLevelStat(STAT_SHOTS, 10, nullptr);
    stats.AddLevelStat(STAT_HITS, 6, nullptr);
    stats.AddLevelStat(STAT_LONG_HITS, 2, nullptr);
    stats.AddLevelStat(STAT_HIGHEST_COMBO, 5, nullptr);
    stats.AddLevelStat(STAT_QUICK_SHOOTER, 1, nullptr);
    // The event returns false even though the fold takes place, so the result says nothing about
    // whether the totals changed.
    EXPECT_FALSE(stats.OnEvent("OnLevelEnd", nullptr));
    EXPECT_EQ(stats.GetTotalStat(STAT_SHOTS, nullptr, nullptr), 10);
    EXPECT_EQ(stats.GetTotalStat(STAT_HITS, nullptr, nullptr), 6);
    EXPECT_EQ(stats.GetTotalStat(STAT_LONG_HITS, nullptr, nullptr), 2);
    EXPECT_EQ(stats.GetTotalStat(STAT_HIGHEST_COMBO, nullptr, nullptr), 5);
    EXPECT_EQ(stats.GetTotalStat(STAT_QUICK_SHOOTER, nullptr, nullptr), 1);
    // The level's counters are cleared by the fold; otherwise the next level's end would count
    // these shots again.
    EXPECT_EQ(stats.GetLevelStat(STAT_SHOTS, nullptr, nullptr), 0);

    // With no hook set, the fold above counted shots as in single mode. Now the hook answers
    // false: the 10 new shots are left out and the total stays 10, while the wood hit is still
    // added.
    StatsData_Talvek::s_is_single_map_mode = [] { return false; };
    stats.AddLevelStat(STAT_SHOTS, 10, nullptr);
    stats.AddLevelStat(STAT_WOOD_HITS, 1, nullptr);
    stats.OnEvent("OnLevelEnd", nullptr);
    StatsData_Talvek::s_is_single_map_mode = nullptr;
    EXPECT_EQ(stats.GetTotalStat(STAT_SHOTS, nullptr, nullptr), 10) << "shots count in single mode only";
    EXPECT_EQ(stats.GetTotalStat(STAT_WOOD_HITS, nullptr, nullptr), 1);
}

TEST(StatsData_Talvek, ResettingSinglePlayerStatisticsKeepsMultiLevelScores)
{
    StatsData_Talvek stats;
    int multi = 2, single = 5;
    stats.SetTotalStat(STAT_SCORE, 90, &multi);
    stats.SetTotalStat(STAT_SCORE, 80, &single);
    stats.AddTotalStat(STAT_JUNK_HITS, 3, nullptr);
    // The hook decides which levels keep their scores: level 2 keeps its 90, level 5 loses its 80,
    // and totals that belong to no level go back to 0.
    StatsData_Talvek::s_is_multi_level = [](int level) { return level == 2; };
    stats.ResetSPStats();
    StatsData_Talvek::s_is_multi_level = nullptr;
    EXPECT_EQ(stats.GetTotalStat(STAT_SCORE, &multi, nullptr), 90);
    EXPECT_EQ(stats.GetTotalStat(STAT_SCORE, &single, nullptr), 0);
    EXPECT_EQ(stats.GetTotalStat(STAT_JUNK_HITS, nullptr, nullptr), 0);
}

TEST(ProgressData_Talvek, ParametersByNameAndTheirBlock)
{
    ProgressData_Talvek progress;
    UserDataValue out;
    int level = 40;
    // The level to unlock is passed as the value when setting, but through the level pointer when
    // reading, so a read without that pointer fails. Levels 0 to 63 fit, and 64 is refused.
    ASSERT_TRUE(progress.SetProgressParameter("LevelUnlock", UserDataValue(4, int32_t(40)), nullptr));
    ASSERT_TRUE(progress.GetProgressParameter("LevelUnlock", out, &level, nullptr));
    EXPECT_EQ(out.GetType(), UserDataValue::TYPE_BOOL);
    EXPECT_TRUE(out.AsBool());
    EXPECT_FALSE(progress.SetProgressParameter("LevelUnlock", UserDataValue(4, int32_t(64)), nullptr));
    EXPECT_FALSE(progress.GetProgressParameter("LevelUnlock", out, nullptr, nullptr));

    ProgressData_Talvek::WeaponList weapons = {11, 12};
    ASSERT_TRUE(progress.SetProgressParameter("WeaponsUnlocked", UserDataValue(), &weapons));
    // Setting the same list again replaces it rather than appending, which the empty third place
    // in the block confirms below.
    ASSERT_TRUE(progress.SetProgressParameter("WeaponsUnlocked", UserDataValue(), &weapons));
    // Starts with a stray entry to show that reading replaces the list's contents.
    ProgressData_Talvek::WeaponList read = {99};
    ASSERT_TRUE(progress.GetProgressParameter("WeaponsUnlocked", out, nullptr, &read));
    EXPECT_EQ(read, weapons);

    ASSERT_TRUE(progress.SetProgressParameter("BadgesUnlocked", UserDataValue(3, uint32_t(5)), nullptr));
    ASSERT_TRUE(progress.SetProgressParameter("Achievement", UserDataValue(4, int32_t(32)), nullptr));
    // Kept as a single byte: 0x102 loses its high part and becomes 2, the first byte of the block.
    ASSERT_TRUE(progress.SetProgressParameter("tallow_fen", UserDataValue(4, int32_t(0x102)), nullptr));
    ASSERT_TRUE(progress.SetProgressParameter("LastCareerMap", UserDataValue(4, int32_t(7)), nullptr));
    // Parameter names are matched with their case.
    EXPECT_FALSE(progress.SetProgressParameter("lastcareermap", UserDataValue(4, int32_t(7)), nullptr));

    std::unique_ptr<uint8_t[]> block;
    ASSERT_EQ(progress.GetProgressData(block), 148);
    EXPECT_EQ(block[0], 2);
    // Unlocked levels are bits in two words from offset 4: level 40 is bit 40 - 32 = 8 of the
    // second word.
    EXPECT_EQ(tvk::LoadLE32(block.get() + 8), 1u << 8);
    EXPECT_EQ(tvk::LoadLE32(block.get() + 12), 5u);
    // Achievement 32 is likewise bit 0 of the second achievement word.
    EXPECT_EQ(tvk::LoadLE32(block.get() + 20), 1u);
    EXPECT_EQ(tvk::LoadLE32(block.get() + 24), 11u);
    EXPECT_EQ(tvk::LoadLE32(block.get() + 28), 12u);
    EXPECT_EQ(tvk::LoadLE32(block.get() + 32), 0u);
    EXPECT_EQ(tvk::LoadLE32(block.get() + 144), 7u);

    ASSERT_TRUE(progress.SetProgressParameter("ResetProgress", UserDataValue(), nullptr));
    ASSERT_TRUE(progress.GetProgressParameter("BadgesUnlocked", out, nullptr, nullptr));
    EXPECT_EQ(out.AsULong(), 5u) << "earned badges stay";
    // Passes whether the read is refused or gives false; either way the level is no longer
    // unlocked.
    EXPECT_FALSE(progress.GetProgressParameter("LevelUnlock", out, &level, nullptr) && out.AsBool());
    ASSERT_TRUE(progress.GetProgressParameter("LastCareerMap", out, nullptr, nullptr));
    // No last map is kept as -1, because 0 could be a map's number.
    EXPECT_EQ(out.AsInt(), -1);
    EXPECT_FALSE(progress.UpdateProgressData(block.get(), 147));
    // The block was taken before the reset, so loading it brings the old values back.
    ASSERT_TRUE(progress.UpdateProgressData(block.get(), 148));
    ASSERT_TRUE(progress.GetProgressParameter("tallow_fen", out, nullptr, nullptr));
    EXPECT_EQ(out.GetType(), UserDataValue::TYPE_UCHAR);
    EXPECT_EQ(out.AsUChar(), 2);
}

TEST(TalvekPlayerData, FourPlayersWhoseDataReachTheProfileAndTheAchievements)
{
    tvk::test::PersistenceScope scope;
    // The title's sets can only be installed once PlayerData exists, so the order is Create and
    // then Init.
    EXPECT_FALSE(InitTalvekPlayerData()) << "no player data yet";
    PlayerData::Create();
    ASSERT_TRUE(InitTalvekPlayerData());
    PlayerData* data = PlayerData::GetInstance();
    ASSERT_EQ(data->GetPlayerCount(), 4u);
    ASSERT_NE(data->GetSettings(3), nullptr);

    // The engine's achievements record an unlock by position; reading the progress marks them.
    tvk::test::FileRoots roots;
    roots.data().write("scripts/achievements.xml",
                       std::string("<?xml version='1.0'?><list><achievement/><achievement/><achievement/></list>"));
    AchievementsPC achievements;
    ASSERT_TRUE(achievements.LoadAchievementsData());
    GameCore::s_achievements = &achievements;
    ASSERT_TRUE(data->SetProgressParameter(0, "Achievement", int32_t(1)));
    data->AddTotalStat(0, STAT_PAPER_HITS, 3);
    std::unique_ptr<uint8_t[]> blob;
    int32_t size = data->GetDataBuffer(0, PlayerData::FLAGS_ALL, blob);
    // The buffer is larger than the two blocks together, 2188 bytes, so it carries more than their
    // bare contents.
    ASSERT_GT(size, 2040 + 148);
    // Clears both sets, so that the values read after UpdateData can only have come from the
    // buffer.
    ASSERT_TRUE(data->ResetToDefaultData(0, PlayerData::FLAG_PROGRESS | PlayerData::FLAG_STATS));
    EXPECT_EQ(data->GetTotalStat(0, STAT_PAPER_HITS), 0);
    ASSERT_TRUE(data->UpdateData(0, PlayerData::FLAGS_ALL, blob.get(), size));
    EXPECT_EQ(data->GetTotalStat(0, STAT_PAPER_HITS), 3);
    // Starts at 9 so that the 0 written by the read can be told from an untouched variable.
    uint8_t value = 9;
    EXPECT_TRUE(data->GetProgressParameter(0, "Achievement", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(achievements.GetAchievementDetail(0)->unlocked);
    EXPECT_TRUE(achievements.GetAchievementDetail(1)->unlocked);
    EXPECT_FALSE(achievements.GetAchievementDetail(2)->unlocked);
    // The achievements object is a local of this test, so later tests must not find the static
    // still pointing at it.
    GameCore::s_achievements = nullptr;
}

}  // namespace
