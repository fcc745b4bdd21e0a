/*
 * Casts a single physics ray per query, first excluding each non-null player of the current world
 * from it.
 */
#include "ai/behaviour/AISightRay.h"

#include "objects/ControllableObject.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "world/World.h"

namespace tvk {

bool AISightBlocked(const VECTOR3& from, const VECTOR3& to)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return false;
    PhyRaycastInput input(from, to, kAISightFilter, false, nullptr);
    // Without a world the ray is still cast, just with nobody excluded.
    if (const World* world = World::GetWorld())
        for (ControllableObject* player : world->GetPlayerList())
            if (player) input.AddExcludedObject(player);
    return physics->WorldRayCastFirstOut(input);
}

}  // namespace tvk
