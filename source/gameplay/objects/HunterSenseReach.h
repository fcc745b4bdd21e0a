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
// The same against a player position (what the world's player gives).
HunterSenseReach MeasureHunterSenseReach(const VECTOR3& point, const VECTOR3& player, float range);

}  // namespace tvk
