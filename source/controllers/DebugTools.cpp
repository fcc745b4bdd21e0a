/*
 * Finds the local player's controller through the current world, testing each step for null, and
 * lets the tools mask or unmask that player's input through it.
 */
#include "controllers/DebugTools.h"

#include "input/BaseController.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace tvk {

csBaseController* LocalPlayerController()
{
    World* world = BaseObject::GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    return player ? player->GetController() : nullptr;
}

void MaskLocalPlayer(bool mask)
{
    if (csBaseController* controller = LocalPlayerController()) controller->SetMaskInput(mask);
}

}  // namespace tvk
