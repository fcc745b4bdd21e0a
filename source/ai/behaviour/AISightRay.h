// AISightRay.h: the ray by which the AI decides whether one point sees another: the physics
// world's query with the sight filter, every player of the world left out (a player is looked at,
// never in the way).
//
// The filter's kind is visibility; it passes through players, bots and ragdolls, so characters
// never hide each other. Without a physics world nothing is in the way. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

namespace tvk {

// The kind of a sight ray and the kinds it passes through (players, bots, ragdolls).
inline constexpr uint32_t kAISightFilter = 0x860020u;

// Whether something stands between the two points.
bool AISightBlocked(const VECTOR3& from, const VECTOR3& to);

}  // namespace tvk
