/*
 * Measures the local player against a point by passing both positions to the inline overload, then
 * adds the player, which that overload leaves null.
 */
#include "gameplay/objects/HunterSenseReach.h"

#include "objects/ControllableObject.h"
#include "world/World.h"

tvk::HunterSenseReach tvk::MeasureHunterSenseReach(const TransformObject& point, float range)
{
    World* world = BaseObject::GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) return {};
    HunterSenseReach reach = MeasureHunterSenseReach(point.GetPosition(), player->GetPosition(), range);
    reach.player = player;
    return reach;
}
