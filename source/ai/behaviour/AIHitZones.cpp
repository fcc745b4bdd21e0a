// The bone a bullet struck, named by the CRC-32 of its name, to the body zone the bots react with.
#include <array>

#include "ai/behaviour/AI.h"
#include "foundation/CRC32.h"

namespace {

struct BoneZone {
    const char* bone;
    AIHitZone zone;
};

constexpr std::array<BoneZone, 15> kBoneZones = {{
    {"Bip01 Head", AIHZ_HEAD},
    {"Bip01 R ForeTwist", AIHZ_FOREARM},
    {"Bip01 L ForeTwist", AIHZ_FOREARM},
    {"Bip01 Spine1", AIHZ_CHEST},
    {"Bip01 Spine", AIHZ_CHEST},
    {"Bip01 R UpperArm", AIHZ_RIGHT_ARM},
    {"Bip01 R Hand", AIHZ_RIGHT_ARM},
    {"Bip01 L UpperArm", AIHZ_LEFT_ARM},
    {"Bip01 L Hand", AIHZ_LEFT_ARM},
    {"Bip01 R Thigh", AIHZ_RIGHT_LEG},
    {"Bip01 R Calf", AIHZ_RIGHT_LEG},
    {"Bip01 R Foot", AIHZ_RIGHT_LEG},
    {"Bip01 L Thigh", AIHZ_LEFT_LEG},
    {"Bip01 L Calf", AIHZ_LEFT_LEG},
    {"Bip01 L Foot", AIHZ_LEFT_LEG},
}};

struct HashedZone {
    uint32_t crc;
    AIHitZone zone;
};

// Hashed once, on first use (the manager's constructor makes that first use).
const std::array<HashedZone, kBoneZones.size()>& HashedZones()
{
    static const std::array<HashedZone, kBoneZones.size()> table = [] {
        std::array<HashedZone, kBoneZones.size()> hashed{};
        for (size_t i = 0; i < kBoneZones.size(); ++i)
            hashed[i] = {CalcStringCRC32(kBoneZones[i].bone), kBoneZones[i].zone};
        return hashed;
    }();
    return table;
}

}  // namespace

AIHitZone AI::TranslateHitZone(uint32_t boneCrc)
{
    for (const HashedZone& entry : HashedZones())
        if (entry.crc == boneCrc) return entry.zone;
    return AIHZ_OTHER;
}
