// HunterSenseReach.h: where the local player stands against a hunter-sense point: in the point
// (closer than 1.5 units) and in range (closer than Range), both strict and measured horizontally
// (the height takes no part).
#pragma once

#include "foundation/math/Vector.h"

class ControllableObject;
class TransformObject;

namespace tvk {

struct HunterSenseReach {
    // The squared radius of "in the point" (1.5 units).
    static constexpr float kInPointSquared = 2.25f;

    ControllableObject* player = nullptr;  // null: no local player, nothing measured
    bool in_point = false;
    bool in_range = false;
};

// The world's local player against the point of that Range.
HunterSenseReach MeasureHunterSenseReach(const TransformObject& point, float range);
// The squared horizontal distance the measure compares. Inline: the points' batch
// (HunterSenseBatch.h) decides with the very same arithmetic whether a point's step is quiet.
inline float HorizontalDistanceSquared(const VECTOR3& point, const VECTOR3& player)
{
    const float dx = player.x - point.x;
    const float dz = player.z - point.z;
    return dx * dx + dz * dz;
}
// The same against a player position (what the world's player gives).
inline HunterSenseReach MeasureHunterSenseReach(const VECTOR3& point, const VECTOR3& player, float range)
{
    const float d2 = HorizontalDistanceSquared(point, player);
    HunterSenseReach reach;
    reach.in_point = d2 < HunterSenseReach::kInPointSquared;
    reach.in_range = d2 < range * range;
    return reach;
}

}  // namespace tvk
