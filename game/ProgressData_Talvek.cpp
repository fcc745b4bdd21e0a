/*
 * Keeps a player's progress in one byte block and gives access to it by parameter name.
 * Single-byte parameters are found through a table that the setter and getter share, and the
 * others are matched by name and reach the block as little-endian words. Because the block is
 * already in its saved form, saving and loading are plain copies of it. An unknown or null name
 * answers false and changes nothing.
 */
#include "ProgressData_Talvek.h"

#include <cstring>

#include "core/Achievements.h"
#include "core/GameCore.h"
#include "base/ByteOrder.h"

namespace {

// Byte offsets of the block.
constexpr int kTallowFen = 0;
constexpr int kVantorK = 1;
constexpr int kSkeet1 = 2;
constexpr int kSkeet2 = 3;
constexpr int kLevelUnlock = 4;
constexpr int kBadges = 12;
constexpr int kAchievements = 16;
constexpr int kWeapons = 24;
constexpr int kLastCareerMap = 144;
constexpr int32_t kNoCareer = -1;

struct ByteParameter {
    const char* name;
    int at;
};
// A new one-byte parameter needs only a row here, as both the setter and the getter search this
// table first.
constexpr ByteParameter kByteParameters[] = {
    {"tallow_fen", kTallowFen},
    {"vantor_k", kVantorK},
    {"Skeet1Completed", kSkeet1},
    {"Skeet2Completed", kSkeet2},
};

const ByteParameter* FindByte(const char* name)
{
    for (const ByteParameter& p : kByteParameters)
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

bool Is(const char* name, const char* parameter) { return std::strcmp(name, parameter) == 0; }

}  // namespace

ProgressData_Talvek::ProgressData_Talvek() { ResetProgressData(); }

// The offset is in bytes, not words, and the four bytes from it must lie inside the block.
uint32_t ProgressData_Talvek::Word(int at) const { return tvk::LoadLE32(m_block + at); }

void ProgressData_Talvek::SetWord(int at, uint32_t value) { tvk::StoreLE32(m_block + at, value); }

// Bits can be set here but not cleared. For "LevelUnlock" with bit 37, the word is at 4 + 4 * 1 =
// 8 and the bit within it is 37 % 32 = 5.
bool ProgressData_Talvek::SetBit(int first_word_at, uint32_t bit)
{
    if (bit >= uint32_t(MAX_BITS)) return false;
    int at = first_word_at + 4 * int(bit / 32);
    SetWord(at, Word(at) | (1u << (bit % 32)));
    return true;
}

void ProgressData_Talvek::ResetProgressData()
{
    std::memset(m_block, 0, sizeof m_block);
    // Zero would read as level 0, so the empty career needs its own value after the clearing.
    SetWord(kLastCareerMap, uint32_t(kNoCareer));
}

bool ProgressData_Talvek::SetProgressParameter(const char* name, UserDataValue value, void* context)
{
    if (!name) return false;
    if (const ByteParameter* p = FindByte(name)) {
        // Only the low byte is kept: 257 is stored as 1.
        m_block[p->at] = uint8_t(value.AsULong());
        return true;
    }
    if (Is(name, "BadgesUnlocked")) {
        SetWord(kBadges, value.AsULong());
        return true;
    }
    if (Is(name, "LevelUnlock")) return SetBit(kLevelUnlock, value.AsULong());
    if (Is(name, "Achievement")) return SetBit(kAchievements, value.AsULong());
    if (Is(name, "LastCareerMap")) {
        SetWord(kLastCareerMap, value.AsULong());
        return true;
    }
    // Narrower than ResetProgressData: the two skeet bytes, the badges and the achievements
    // survive it.
    if (Is(name, "ResetProgress")) {
        m_block[kTallowFen] = 0;
        m_block[kVantorK] = 0;
        SetWord(kLevelUnlock, 0);
        SetWord(kLevelUnlock + 4, 0);
        std::memset(m_block + kWeapons, 0, 4 * WEAPON_SLOTS);
        SetWord(kLastCareerMap, uint32_t(kNoCareer));
        return true;
    }
    if (Is(name, "WeaponsUnlocked")) {
        const WeaponList* list = static_cast<const WeaponList*>(context);
        if (!list) return true;
        // Each id is stored at most once, in the first empty slot. With slots 7, 9, 0 and the list
        // 9, 4, the 9 is found in slot 1 and the 4 goes to slot 2. When all slots are taken a new
        // id is passed over, and the call still answers true. An id of 0 is never stored, as it
        // matches an empty slot.
        for (uint32_t id : *list) {
            int free = -1;
            bool held = false;
            for (int slot = 0; slot < WEAPON_SLOTS && !held; ++slot) {
                uint32_t stored = Word(kWeapons + 4 * slot);
                held = stored == id;
                if (stored == 0 && free < 0) free = slot;
            }
            if (!held && free >= 0) SetWord(kWeapons + 4 * free, id);
        }
        return true;
    }
    return false;
}

bool ProgressData_Talvek::GetProgressParameter(const char* name, UserDataValue& out, void* index, void* list)
{
    if (!name) return false;
    if (const ByteParameter* p = FindByte(name)) {
        out = UserDataValue(UserDataValue::TYPE_UCHAR, m_block[p->at]);
        return true;
    }
    if (Is(name, "BadgesUnlocked")) {
        out = UserDataValue(UserDataValue::TYPE_ULONG, Word(kBadges));
        return true;
    }
    if (Is(name, "LevelUnlock")) {
        if (!index) return false;
        int level = *static_cast<const int*>(index);
        // Checked while still signed, so a negative level reaches neither the division nor the
        // shift.
        if (level < 0 || level >= MAX_BITS) return false;
        bool unlocked = (Word(kLevelUnlock + 4 * (level / 32)) >> (level % 32)) & 1;
        out = UserDataValue(UserDataValue::TYPE_BOOL, unlocked);
        return true;
    }
    if (Is(name, "WeaponsUnlocked")) {
        // The ids travel only through the list; `out` gets just its type. A list that is given is
        // emptied first, so old entries do not mix with the stored ones.
        out.SetType(UserDataValue::TYPE_UCHAR);
        if (WeaponList* weapons = static_cast<WeaponList*>(list)) {
            weapons->clear();
            for (int slot = 0; slot < WEAPON_SLOTS; ++slot)
                if (uint32_t id = Word(kWeapons + 4 * slot)) weapons->push_back(id);
        }
        return true;
    }
    if (Is(name, "Achievement")) {
        // The value handed back is 0 whatever is stored. The result is the effect on the engine's
        // achievements, whose flags are cleared as well as set to match the bits.
        out = UserDataValue(UserDataValue::TYPE_UCHAR, uint8_t(0));
        if (Achievements* achievements = GameCore::GetAchievements()) {
            int count = achievements->GetAchievementCount();
            for (int k = 0; k < count && k < MAX_BITS; ++k)
                if (AchievementDetail* detail = achievements->GetAchievementDetail(k))
                    detail->unlocked = (Word(kAchievements + 4 * (k / 32)) >> (k % 32)) & 1;
        }
        return true;
    }
    if (Is(name, "LastCareerMap")) {
        // The signed cast brings back the negative codes: 0xFFFFFFFF becomes -1.
        out = UserDataValue(UserDataValue::TYPE_INT, int32_t(Word(kLastCareerMap)));
        return true;
    }
    return false;
}

// The caller gets its own copy, so later changes to the progress do not reach it.
int32_t ProgressData_Talvek::GetProgressData(std::unique_ptr<uint8_t[]>& out)
{
    out = std::make_unique<uint8_t[]>(BLOCK_SIZE);
    std::memcpy(out.get(), m_block, BLOCK_SIZE);
    return BLOCK_SIZE;
}

bool ProgressData_Talvek::UpdateProgressData(const uint8_t* data, int32_t size)
{
    // Only a block of the exact size is taken; otherwise the present progress stays whole.
    if (!data || size != BLOCK_SIZE) return false;
    std::memcpy(m_block, data, BLOCK_SIZE);
    return true;
}
