/*
 * Counts a player's statistics for the level being played and keeps the totals across levels. The
 * level's values live in small typed fields, the totals in one array of words whose layout is also
 * that of the saved data. Calls during play change either side directly; at the end of a level
 * FoldLevel adds selected level values to the totals, and the level side is then cleared. Level
 * tables are reached through LevelTotal and single totals through Total, both of which answer null
 * for what they do not hold.
 */
#include "StatsData_Talvek.h"

#include <cstring>

#include "base/ByteOrder.h"

// Both may stay null, so the code tests them before calling.
bool (*StatsData_Talvek::s_is_single_map_mode)() = nullptr;
bool (*StatsData_Talvek::s_is_multi_level)(int level) = nullptr;

namespace {

// Word indexes of the totals block.
constexpr int kAmmoLeft = 0;       // 70 levels
constexpr int kBestScores = 70;    // 70 levels x 5
constexpr int kBestAccuracy = 420; // 70 levels
constexpr int kShootHouseBits = 503;

struct TotalWord {
    StatName stat;
    int word;
};
// Maps each single total to its word. Word 503 is left out because it holds the three shoot house
// bits, which are handled apart. A word's place in the saved data is four times its index, so
// moving one changes the saved format.
constexpr TotalWord kTotalWords[] = {
    {STAT_SHOTS, 490},          {STAT_HITS, 491},          {STAT_HIGHEST_COMBO, 492},
    {STAT_HEAD_HITS, 493},      {STAT_LONG_HITS, 494},     {STAT_BAD_STREAK, 495},
    {STAT_PAPER_HITS, 496},     {STAT_WOOD_HITS, 497},     {STAT_METAL_HITS, 498},
    {STAT_PUMPKIN_HITS, 499},   {STAT_JUNK_HITS, 500},     {STAT_MOUT_BAD_HITS, 501},
    {STAT_CLEAN_SHOOTHOUSE, 502}, {STAT_DOUBLE_HITS, 504}, {STAT_56, 505},
    {STAT_57, 506},             {STAT_MULTI_HITS, 507},    {STAT_QUICK_SHOOTER, 508},
    {STAT_QUICK_HEADSHOOTER, 509},
};

// Sums wrap instead of overflowing: totals come from files that players can edit.
void Add(int32_t& total, int32_t value) { total = int32_t(uint32_t(total) + uint32_t(value)); }

// Both ends count, and the ranges used with it rely on the order of the statistic numbers.
bool InRange(StatName stat, int first, int last) { return stat >= first && stat <= last; }

// Totals that SetTotalStat stores directly, and that AddTotalStat adds to.
bool IsStoredTotal(StatName stat)
{
    return InRange(stat, STAT_BAD_STREAK, STAT_JUNK_HITS) || stat == STAT_MOUT_BAD_HITS || stat == STAT_CLEAN_SHOOTHOUSE ||
           InRange(stat, STAT_DOUBLE_HITS, STAT_MULTI_HITS);
}
// Every statistic accepted here or by IsStoredTotal must have a row in kTotalWords, because the
// callers use the pointer from Total without testing it.
bool IsAddedTotal(StatName stat) { return stat == STAT_LONG_HITS || IsStoredTotal(stat); }

const char* kLevelEnd = "OnLevelEnd";

}  // namespace

StatsData_Talvek::StatsData_Talvek() { std::memset(m_totals, 0, sizeof m_totals); }

StatsData_Talvek::~StatsData_Talvek() = default;

void StatsData_Talvek::ResetLevelStats() { m_level = LevelStats(); }

void StatsData_Talvek::ResetTotalStats() { std::memset(m_totals, 0, sizeof m_totals); }

void StatsData_Talvek::ResetSPStats()
{
    // Starts as zeros, so levels that are not multi levels get zeros copied back. With no callback
    // installed, every table is cleared.
    int32_t kept[LEVEL_COUNT][BEST_SCORES] = {};
    for (int level = 0; level < LEVEL_COUNT; ++level)
        if (s_is_multi_level && s_is_multi_level(level))
            std::memcpy(kept[level], m_totals + kBestScores + level * BEST_SCORES, sizeof kept[level]);
    ResetTotalStats();
    for (int level = 0; level < LEVEL_COUNT; ++level)
        std::memcpy(m_totals + kBestScores + level * BEST_SCORES, kept[level], sizeof kept[level]);
}

bool StatsData_Talvek::SetLevelStat(StatName stat, int32_t value, const void*)
{
    // The narrow fields keep the low 16 bits: 70000 is stored as 4464.
    uint16_t v16 = uint16_t(value);
    switch (stat) {
    case STAT_SHOTS: m_level.shots = value; return true;
    case STAT_HITS: m_level.hits = value; return true;
    case STAT_HEAD_HITS: m_level.head_hits = v16; return true;
    case STAT_SCORE: m_level.score = value; return true;
    case STAT_ACCURACY: m_level.accuracy = value; return true;
    case STAT_AMMO_LEFT: m_level.ammo_left = v16; return true;
    case STAT_CIVILIANS: m_level.civilians = v16; return true;
    case STAT_LONG_HITS: m_level.long_hits = v16; return true;
    case STAT_BAD_STREAK: m_level.bad_streak = v16; return true;
    case STAT_PAPER_HITS: m_level.paper = v16; return true;
    case STAT_WOOD_HITS: m_level.wood = v16; return true;
    case STAT_METAL_HITS: m_level.metal = v16; return true;
    case STAT_HIGHEST_COMBO: m_level.highest_combo = v16; return true;
    case STAT_QUICK_SHOOTER:
    // Of the six counters only the last two, indexes 4 and 5, can be set directly; the others
    // change through AddLevelStat.
    case STAT_QUICK_HEADSHOOTER: m_level.counters[stat - STAT_DOUBLE_HITS] = uint8_t(value); return true;
    default: return false;
    }
}

bool StatsData_Talvek::AddLevelStat(StatName stat, int32_t value, const void*)
{
    switch (stat) {
    case STAT_SHOTS: Add(m_level.shots, value); return true;
    case STAT_HITS: Add(m_level.hits, value); return true;
    // The sum is worked out as int and cut back to 16 bits, so it wraps: 65535 plus 1 gives 0. A
    // negative value subtracts. The other 16-bit counts below work the same way.
    case STAT_HEAD_HITS: m_level.head_hits = uint16_t(m_level.head_hits + value); return true;
    case STAT_SCORE: Add(m_level.score, value); return true;
    case STAT_ACCURACY: Add(m_level.accuracy, value); return true;
    case STAT_AMMO_LEFT: m_level.ammo_left = uint16_t(m_level.ammo_left + value); return true;
    case STAT_CIVILIANS: m_level.civilians = uint16_t(m_level.civilians + value); return true;
    case STAT_LONG_HITS: m_level.long_hits = uint16_t(m_level.long_hits + value); return true;
    case STAT_BAD_STREAK: m_level.bad_streak = uint16_t(m_level.bad_streak + value); return true;
    case STAT_PAPER_HITS: m_level.paper = uint16_t(m_level.paper + value); return true;
    case STAT_WOOD_HITS: m_level.wood = uint16_t(m_level.wood + value); return true;
    case STAT_METAL_HITS: m_level.metal = uint16_t(m_level.metal + value); return true;
    case STAT_HIGHEST_COMBO:
        // A combo is a maximum, not a sum, so a lower value leaves it alone and still answers
        // true.
        if (value > m_level.highest_combo) m_level.highest_combo = uint16_t(value);
        return true;
    default:
        if (!InRange(stat, STAT_DOUBLE_HITS, STAT_QUICK_HEADSHOOTER)) return false;
        // These counters are one byte wide and wrap at 256: 250 plus 10 gives 4.
        m_level.counters[stat - STAT_DOUBLE_HITS] = uint8_t(m_level.counters[stat - STAT_DOUBLE_HITS] + value);
        return true;
    }
}

int32_t StatsData_Talvek::GetLevelStat(StatName stat, const void*, void*)
{
    switch (stat) {
    case STAT_SHOTS: return m_level.shots;
    case STAT_HITS: return m_level.hits;
    case STAT_HEAD_HITS: return m_level.head_hits;
    case STAT_SCORE: return m_level.score;
    case STAT_ACCURACY: return m_level.accuracy;
    case STAT_AMMO_LEFT: return m_level.ammo_left;
    case STAT_CIVILIANS: return m_level.civilians;
    case STAT_LONG_HITS: return m_level.long_hits;
    case STAT_BAD_STREAK: return m_level.bad_streak;
    case STAT_PAPER_HITS: return m_level.paper;
    case STAT_WOOD_HITS: return m_level.wood;
    case STAT_METAL_HITS: return m_level.metal;
    case STAT_HIGHEST_COMBO: return m_level.highest_combo;
    default:
        // A 0 can therefore mean an unknown statistic as well as an empty count.
        return InRange(stat, STAT_DOUBLE_HITS, STAT_QUICK_HEADSHOOTER) ? m_level.counters[stat - STAT_DOUBLE_HITS] : 0;
    }
}

// Best scores take five words a level, the other tables one. Level 3 gives word 70 + 3 * 5 = 85
// for the scores and 420 + 3 = 423 for the accuracy. The range check keeps the pointer inside its
// own table.
int32_t* StatsData_Talvek::LevelTotal(int base, const void* extra)
{
    if (!extra) return nullptr;
    int level = *static_cast<const int*>(extra);
    if (level < 0 || level >= LEVEL_COUNT) return nullptr;
    return m_totals + base + (base == kBestScores ? level * BEST_SCORES : level);
}

// Null also for the statistics kept per level and for the shoot house bits, which have no row in
// the table.
int32_t* StatsData_Talvek::Total(StatName stat)
{
    for (const TotalWord& t : kTotalWords)
        if (t.stat == stat) return m_totals + t.word;
    return nullptr;
}

bool StatsData_Talvek::SetTotalStat(StatName stat, int32_t value, const void* extra)
{
    if (stat == STAT_SCORE) {
        int32_t* table = LevelTotal(kBestScores, extra);
        if (!table) return false;
        for (int i = 0; i < BEST_SCORES; ++i) {
            // An equal score is passed over, so a new score goes below its equals, and one that
            // only ties with the last entry is not inserted.
            if (table[i] >= value) continue;
            // Moves the lower entries down one place and lets the last fall off. Inserting 60 into
            // 90, 70, 50, 30, 10 stops at i = 2 and moves two entries, giving 90, 70, 60, 50, 30.
            // The memory overlaps, hence memmove.
            std::memmove(table + i + 1, table + i, sizeof(int32_t) * size_t(BEST_SCORES - 1 - i));
            table[i] = value;
            return true;
        }
        // False here means that the score did not make the list, or that it is no better than the
        // zeros of an empty one.
        return false;
    }
    if (stat == STAT_ACCURACY || stat == STAT_AMMO_LEFT) {
        // The new value replaces the old one without a comparison, even when it is lower.
        int32_t* word = LevelTotal(stat == STAT_ACCURACY ? kBestAccuracy : kAmmoLeft, extra);
        if (!word) return false;
        *word = value;
        return true;
    }
    if (InRange(stat, STAT_SHOOTHOUSE_1, STAT_SHOOTHOUSE_3)) {
        // The value passed is ignored: any call sets the bit, and only a reset of the totals or
        // newly loaded data clears it. The third shoot house sets 1 << 2 = 4.
        m_totals[kShootHouseBits] |= 1 << (stat - STAT_SHOOTHOUSE_1);
        return true;
    }
    // This test must come before the write below, since Total answers null for statistics without
    // a word.
    if (!IsStoredTotal(stat)) return false;
    *Total(stat) = value;
    return true;
}

bool StatsData_Talvek::AddTotalStat(StatName stat, int32_t value, const void*)
{
    // Shots, hits, head hits, the highest combo and the two quick shooter counts are refused here;
    // they grow through FoldLevel.
    if (!IsAddedTotal(stat)) return false;
    Add(*Total(stat), value);
    return true;
}

int32_t StatsData_Talvek::GetTotalStat(StatName stat, const void* extra, void* out)
{
    if (stat == STAT_SCORE) {
        int32_t* table = LevelTotal(kBestScores, extra);
        // With a bad level index `out` is left untouched.
        if (!table) return 0;
        if (out) std::memcpy(out, table, sizeof(int32_t) * BEST_SCORES);
        // SetTotalStat keeps the table in descending order, so the first entry is the best.
        return table[0];
    }
    if (stat == STAT_ACCURACY || stat == STAT_AMMO_LEFT) {
        int32_t* word = LevelTotal(stat == STAT_ACCURACY ? kBestAccuracy : kAmmoLeft, extra);
        return word ? *word : 0;
    }
    if (InRange(stat, STAT_SHOOTHOUSE_1, STAT_SHOOTHOUSE_3))
        return (m_totals[kShootHouseBits] >> (stat - STAT_SHOOTHOUSE_1)) & 1;
    int32_t* word = Total(stat);
    return word ? *word : 0;
}

// Score, accuracy, ammo left, civilians and the bad streak are not carried over here; their
// totals, where they have one, change only through the calls for totals. Every statistic named
// below has a row in kTotalWords, so Total does not answer null.
void StatsData_Talvek::FoldLevel()
{
    Add(*Total(STAT_LONG_HITS), m_level.long_hits);
    Add(*Total(STAT_PAPER_HITS), m_level.paper);
    Add(*Total(STAT_WOOD_HITS), m_level.wood);
    Add(*Total(STAT_METAL_HITS), m_level.metal);
    // Outside single map mode these four totals stay as they are, while the rest of the level
    // still counts. A missing callback counts as single.
    if (!s_is_single_map_mode || s_is_single_map_mode()) {
        Add(*Total(STAT_SHOTS), m_level.shots);
        Add(*Total(STAT_HITS), m_level.hits);
        Add(*Total(STAT_HEAD_HITS), m_level.head_hits);
        int32_t& combo = *Total(STAT_HIGHEST_COMBO);
        // Keeps the higher of the two, as adding combos of different levels would mean nothing.
        if (m_level.highest_combo > combo) combo = m_level.highest_combo;
    }
    // The counters follow the statistic numbers from STAT_DOUBLE_HITS on, so i = 5 is
    // STAT_QUICK_HEADSHOOTER, word 509.
    for (int i = 0; i < 6; ++i) Add(*Total(StatName(STAT_DOUBLE_HITS + i)), m_level.counters[i]);
}

bool StatsData_Talvek::OnEvent(const char* event, void* argument)
{
    if (event && std::strcmp(event, kLevelEnd) == 0) {
        // Folding has to come before the reset, or the level's counts would be lost. The reset in
        // turn keeps a repeated event from adding them twice. The base class gets the event after
        // both.
        FoldLevel();
        ResetLevelStats();
    }
    return StatsData::OnEvent(event, argument);
}

int32_t StatsData_Talvek::GetStatsData(std::unique_ptr<uint8_t[]>& out)
{
    out = std::make_unique<uint8_t[]>(TOTALS_SIZE);
    // Written word by word so that the bytes are little-endian whatever the machine's own order.
    for (int i = 0; i < TOTAL_WORDS; ++i) tvk::StoreLE32(out.get() + 4 * i, uint32_t(m_totals[i]));
    return TOTALS_SIZE;
}

bool StatsData_Talvek::UpdateStatsData(const uint8_t* data, int32_t size)
{
    // Tested before anything is written, so refused data leaves the totals whole. The level's
    // statistics are not touched either way.
    if (!data || size != TOTALS_SIZE) return false;
    for (int i = 0; i < TOTAL_WORDS; ++i) m_totals[i] = int32_t(tvk::LoadLE32(data + 4 * i));
    return true;
}
