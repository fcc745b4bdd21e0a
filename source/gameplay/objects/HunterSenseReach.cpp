#include "gameplay/objects/HunterSenseReach.h"

#include "objects/ControllableObject.h"
#include "world/World.h"

tvk::HunterSenseReach tvk::MeasureHunterSenseReach(const VECTOR3& point, const VECTOR3& player, float range)
{
    const float dx = player.x - point.x;
    const float dz = player.z - point.z;
    const float d2 = dx * dx + dz * dz;
    HunterSenseReach reach;
    reach.in_point = d2 < HunterSenseReach::kInPointSquared;
    reach.in_range = d2 < range * range;
    return reach;
}

tvk::HunterSenseReach tvk::MeasureHunterSenseReach(const TransformObject& point, float range)
{
    World* world = BaseObject::GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) return {};
    HunterSenseReach reach = MeasureHunterSenseReach(point.GetPosition(), player->GetPosition(), range);
    reach.player = player;
    return reach;
}
