/*
 * Maps a bone name's CRC to a reaction zone by hashing the names of fixed tables on each lookup,
 * legs first, then the left arm, then the right.
 */
#include "controllers/AIHitZone.h"

#include <array>

#include "foundation/CRC32.h"

namespace ai_hit {

namespace {

// The pelvis counts as a leg bone, so a hit on it ignores the side offset.
constexpr std::array<const char*, 7> kLegBones = {"Bip01 Pelvis", "Bip01 L Thigh", "Bip01 R Thigh", "Bip01 L Calf",
                                                  "Bip01 R Calf",  "Bip01 L Foot",  "Bip01 R Foot"};
constexpr std::array<const char*, 4> kLeftArmBones = {"Bip01 L Clavicle", "Bip01 L UpperArm", "Bip01 L Forearm",
                                                      "Bip01 L Hand"};
constexpr std::array<const char*, 4> kRightArmBones = {"Bip01 R Clavicle", "Bip01 R UpperArm", "Bip01 R Forearm",
                                                       "Bip01 R Hand"};

template <size_t N>
bool Names(const std::array<const char*, N>& bones, uint32_t crc)
{
    for (const char* bone : bones)
        if (CalcStringCRC32(bone) == crc) return true;
    return false;
}

}  // namespace

Zone ZoneOfBone(uint32_t boneCrc, float sideAlongY)
{
    if (Names(kLegBones, boneCrc)) return Zone::Legs;
    if (Names(kLeftArmBones, boneCrc)) return Zone::LeftArm;
    if (Names(kRightArmBones, boneCrc)) return Zone::RightArm;
    // An offset of exactly 0, or NaN, fails this test and gives RightArm.
    return sideAlongY > 0.0f ? Zone::LeftArm : Zone::RightArm;
}

const char* ZoneName(Zone zone)
{
    switch (zone) {
    case Zone::Legs: return "legs";
    case Zone::LeftArm: return "left_arm";
    case Zone::RightArm: return "right_arm";
    }
    // Reached only by a value outside the enumerators; it shares the name of value 0.
    return "right_arm";
}

}  // namespace ai_hit
