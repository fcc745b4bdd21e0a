// ActorLinks.h: the game core's links to the actors.
//
// - A level's actor definitions: the shared damage-zone and bullet-category tables go with the
//   world's level definitions; the template cache is emptied by a world reset (and by the map
//   load, outside multiplayer), so each level reads its templates afresh.
// - When the game core goes, the caches are emptied whatever the world did.
// - The actors' part of the frame and the level: the per-frame actor counts and the step flag are
//   cleared when a frame begins; the third-person-combat sets go with the world's reset and with
//   the world.
// - What the object chain asks of actors (objects/ActorSeam.h): which objects are actors, dead,
//   players or hostile to a team, and the world's local player; an object's controller reaches
//   scripts as the object of its own script class (core/ControllerLinks.h).
// - What the actors ask of the game core (actors/ActorGameHost.h): the title's hooks through its
//   game-dependent interface, the players' data and the console.
// - The clip events of actors and animals (actors/ActorAnimEvents.h), put ahead of the clip-event
//   seam installed before them, which answers the other events and is back when the links go.
//
// The game core installs the links when it is constructed and removes them when it goes.
#pragma once

namespace tvk {

void InstallActorLinks();
void RemoveActorLinks();

}  // namespace tvk
