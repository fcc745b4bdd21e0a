// AIHitZone.h: the body zone an AI actor reacts with when a shot strikes a bone.
//
// Legs and arms are named by their biped bones; a hit on any other bone (the trunk, the head)
// turns the actor by the side it came from: left when the hit lies on the positive side of the
// bone's Y axis. The zone's value is the hit's reaction value, and its name begins the hit
// reaction categories of the descriptor ("legs2" ...).
#pragma once

#include <cstdint>

namespace ai_hit {

enum class Zone : int32_t { RightArm = 0, LeftArm = 1, Legs = 2 };

// `sideAlongY` is the offset from the bone to the hit position along the bone's Y axis.
Zone ZoneOfBone(uint32_t boneCrc, float sideAlongY);
const char* ZoneName(Zone zone);

}  // namespace ai_hit
