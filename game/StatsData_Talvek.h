// StatsData_Talvek.h: this title's statistics set for one player.
//
// The engine's PlayerData owns one per player slot and forwards every statistic call to it. A set
// holds the statistics of the level being played (in memory only) and the totals kept across
// levels; only the totals are saved, as the 2040-byte "Stats" section of the player's profile
// data: 510 little-endian 32-bit integers
//   0     70     best ammo left (40) of levels 0 to 69
//   280   70x5   best five scores (12) of levels 0 to 69, each in descending order
//   1680  70     best accuracy x 10 (39) of levels 0 to 69
//   1960  13     totals of 1, 5, 49, 6, 42, 43, 44, 45, 46, 47, 48, 50, 51
//   2012  1      bits 0-2: statistics 52, 53, 54
//   2016  4      totals of 55, 56, 57, 58
//   2032  2      totals of 59, 60
// Per-level values exist for level indices 0 to 69 only; statistic numbers the set does not store
// answer false or 0 and change nothing.
#pragma once

#include <memory>

#include "core/StatsData.h"

class StatsData_Talvek : public StatsData {
public:
    static constexpr int LEVEL_COUNT = 70;
    static constexpr int BEST_SCORES = 5;
    static constexpr int32_t TOTALS_SIZE = 2040;

    // What the set needs of the rules object, which installs it when it exists: whether the map
    // mode is "single" (default yes), and whether a catalogue level's name holds "MULTI" (default
    // no).
    static bool (*s_is_single_map_mode)();
    static bool (*s_is_multi_level)(int level);

    StatsData_Talvek();
    ~StatsData_Talvek() override;

    void ResetLevelStats() override;
    void ResetTotalStats() override;
    // Zeroes the totals except the best-five tables of the "MULTI" levels.
    void ResetSPStats() override;
    bool SetLevelStat(StatName stat, int32_t value, const void* extra) override;
    bool AddLevelStat(StatName stat, int32_t value, const void* extra) override;
    int32_t GetLevelStat(StatName stat, const void* extra, void* out) override;
    // 12: inserts into the level's best five (`extra` points to the level index); 39, 40: the
    // level's value; 43-48, 50, 51, 55-58: the value; 52-54: the bit.
    bool SetTotalStat(StatName stat, int32_t value, const void* extra) override;
    bool AddTotalStat(StatName stat, int32_t value, const void* extra) override;
    // 12: the level's best score (and the five entries copied to `out`, int32_t[5], when given).
    int32_t GetTotalStat(StatName stat, const void* extra, void* out) override;
    // "OnLevelEnd" folds the level into the totals and clears the level statistics.
    bool OnEvent(const char* event, void* argument) override;
    int32_t GetStatsDataSize() override { return TOTALS_SIZE; }
    int32_t GetStatsData(std::unique_ptr<uint8_t[]>& out) override;
    bool UpdateStatsData(const uint8_t* data, int32_t size) override;

private:
    struct LevelStats {
        int32_t hits = 0;
        int32_t shots = 0;
        int32_t score = 0;
        int32_t accuracy = 0;
        uint16_t ammo_left = 0;
        uint16_t civilians = 0;
        uint16_t long_hits = 0;
        uint16_t head_hits = 0;
        uint16_t paper = 0;
        uint16_t wood = 0;
        uint16_t metal = 0;
        uint16_t highest_combo = 0;
        uint16_t bad_streak = 0;
        uint8_t counters[6] = {};  // statistics 55 to 60
    };
    static constexpr int TOTAL_WORDS = TOTALS_SIZE / 4;

    // The total word of a per-level statistic, or null for a bad level index.
    int32_t* LevelTotal(int base, const void* extra);
    // The total word of a single total, or null.
    int32_t* Total(StatName stat);
    void FoldLevel();

    LevelStats m_level;
    int32_t m_totals[TOTAL_WORDS];
};
