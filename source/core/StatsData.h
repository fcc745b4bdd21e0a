// StatsData.h: the base of a game's per-player statistics set.
//
// The game executable derives its statistics set from this class and creates one per player;
// `PlayerData` owns them and forwards every statistic call to the right player's set. A set keeps
// the statistics of the level being played and the totals kept across levels, and hands out the
// totals as one opaque byte block ("Stats" section of the profile data). The base keeps nothing:
// it answers false or 0, except `GetStatsDataSize` (1) and the save-state pair (true).
#pragma once

#include <memory>

#include "base/Types.h"

class scStream;

// Statistic numbers. The engine counts shots and hits itself; the others are the game's.
enum StatName : int32_t {
    STAT_SHOTS = 1,
    STAT_HITS = 5,
    STAT_HEAD_HITS = 6,
    STAT_SCORE = 12,
    STAT_ACCURACY = 39,
    STAT_AMMO_LEFT = 40,
    STAT_CIVILIANS = 41,
    STAT_LONG_HITS = 42,
    STAT_BAD_STREAK = 43,
    STAT_PAPER_HITS = 44,
    STAT_WOOD_HITS = 45,
    STAT_METAL_HITS = 46,
    STAT_PUMPKIN_HITS = 47,
    STAT_JUNK_HITS = 48,
    STAT_HIGHEST_COMBO = 49,
    STAT_MOUT_BAD_HITS = 50,
    STAT_CLEAN_SHOOTHOUSE = 51,
    STAT_SHOOTHOUSE_1 = 52,
    STAT_SHOOTHOUSE_2 = 53,
    STAT_SHOOTHOUSE_3 = 54,
    STAT_DOUBLE_HITS = 55,
    STAT_56 = 56,
    STAT_57 = 57,
    STAT_MULTI_HITS = 58,
    STAT_QUICK_SHOOTER = 59,
    STAT_QUICK_HEADSHOOTER = 60,
};

class StatsData {
public:
    StatsData() = default;
    virtual ~StatsData() = default;
    StatsData(const StatsData&) = delete;
    StatsData& operator=(const StatsData&) = delete;

    virtual void ResetLevelStats() {}
    virtual void ResetTotalStats() {}
    virtual void ResetSPStats() {}
    // `extra` is the statistic's context (for per-level totals, a pointer to the level index).
    virtual bool SetLevelStat(StatName, int32_t, const void*) { return false; }
    virtual bool AddLevelStat(StatName, int32_t, const void*) { return false; }
    // `out`, when given, receives what the statistic has beyond its value.
    virtual int32_t GetLevelStat(StatName, const void*, void*) { return 0; }
    virtual bool SetTotalStat(StatName, int32_t, const void*) { return false; }
    virtual bool AddTotalStat(StatName, int32_t, const void*) { return false; }
    virtual int32_t GetTotalStat(StatName, const void*, void*) { return 0; }
    virtual bool OnEvent(const char*, void*) { return false; }
    virtual int32_t GetStatsDataSize() { return 1; }
    // The totals as a new block: its size, 0 (and no block) when there is nothing to hand out.
    virtual int32_t GetStatsData(std::unique_ptr<uint8_t[]>&) { return 0; }
    // Takes in a block made by GetStatsData; false, changing nothing, when it does not fit.
    virtual bool UpdateStatsData(const uint8_t*, int32_t) { return false; }
    virtual bool SaveState(scStream&) { return true; }
    virtual bool LoadState(scStream&) { return true; }
    virtual void ShowPlayerStats() {}
};
