// ProgressData_Talvek.h: this title's progress set for one player.
//
// A progress set is exactly its 148-byte block, which is also the saved "Progress" section of the
// player's profile data (integers little-endian):
//   0    1    "tallow_fen" item level         1   1    "vantor_k" item level
//   2    1    "Skeet1Completed"               3   1    "Skeet2Completed"
//   4    8    "LevelUnlock": bit i of word 0 = level i, of word 1 = level 32 + i
//   12   4    "BadgesUnlocked" mask
//   16   8    "Achievement": bit i of word w = the achievement at position 32w + i unlocked
//   24   120  "WeaponsUnlocked": 30 weapon text ids, filled from the front, 0 = empty
//   144  4    "LastCareerMap": -1 no career, -2 career finished, else the level to continue with
// Parameters are reached by name (exact case) with a fixed type code each. Level indices and
// achievement positions above 63 lie outside the block and are refused.
#pragma once

#include <vector>

#include "core/ProgressData.h"

class ProgressData_Talvek : public ProgressData {
public:
    static constexpr int32_t BLOCK_SIZE = 148;
    static constexpr int WEAPON_SLOTS = 30;
    static constexpr int MAX_BITS = 64;

    // The list that "WeaponsUnlocked" takes and fills.
    using WeaponList = std::vector<uint32_t>;

    ProgressData_Talvek();

    void ResetProgressData() override;
    bool SetProgressParameter(const char* name, UserDataValue value, void* context) override;
    // "LevelUnlock" needs `index` (an int*); "WeaponsUnlocked" fills `list` (a WeaponList*);
    // "Achievement" marks the engine's achievements unlocked from the stored bits.
    bool GetProgressParameter(const char* name, UserDataValue& out, void* index, void* list) override;
    int32_t GetProgressData(std::unique_ptr<uint8_t[]>& out) override;
    bool UpdateProgressData(const uint8_t* data, int32_t size) override;

private:
    uint32_t Word(int at) const;
    void SetWord(int at, uint32_t value);
    bool SetBit(int first_word_at, uint32_t bit);

    uint8_t m_block[BLOCK_SIZE];
};
