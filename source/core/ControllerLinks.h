// ControllerLinks.h: the game core's links to the actor controllers.
//
// - Actors get their controllers by control kind through the factory of actors/ActorController.h
//   (the AI controller for kind 2; the player kinds wait for the player controller: none).
// - What the animation layers ask of an owner's controller (anim/AnimActorSeam.h): its position
//   and yaw (the aim and look frame), the controllers' mixer flag, whether only root motion is
//   needed, the pin-position collision flag, and moving it. The other questions go on to the seam
//   installed before (the actors' links), which is back when the links go.
//
// The game core installs the links after the actors' links and removes them before those.
#pragma once

class csBaseController;
class luaParams;

#include "script/ScriptHandle.h"

namespace tvk {

void InstallControllerLinks();
void RemoveControllerLinks();

// Pushes the controller as the script object of its most derived script class
// ("csControllerActorAI", "csControllerActor", "csBaseController"), nil for none: what a script
// reads as an actor's "ControllerActor" or an object's "Controller". The owner's handle guards it:
// a script that kept the controller gets an error, not a freed object, once the owner is deleted.
void PushControllerScriptObject(luaParams& params, csBaseController* controller, ScriptHandle owner);

}  // namespace tvk
