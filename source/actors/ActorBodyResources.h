// ActorBodyResources.h: what actors and animals do alike with their bodies: load and unload the
// skin or mesh file and the animation descriptor through the actor's load module, and fit the
// bounding box to the animated body.
#pragma once

#include <cstdint>

class BaseActor;

namespace tvk {

// Starts loading the skin (or, without one, the mesh file at the mesh level) and the animation
// descriptor with all its clips in the load group, each watched by the actor's load module; true
// when any of them is still loading.
bool LoadActorBody(BaseActor& actor, uint32_t group, uint32_t mesh_level);
// Gives the skin's resources (or the mesh file) back, takes the mixer's container and descriptor
// away, and stops the module watching them.
void UnloadActorBody(BaseActor& actor);
// The body built again from the applied skin once its resources arrived, else from the mixer's
// mesh; none without either. `holding`: the actor holds an item it binds to its hand afterwards,
// so the skin goes on with the animation layer's physics binding held back (and the controller's
// placement not forced).
enum class RebuiltBody { None, FromSkin, FromMesh };
RebuiltBody RebuildActorBody(BaseActor& actor, bool holding = false);
// The box of the animated body, with a margin of a fifth of its largest extent, and the actor put
// in its cells again (unless it avoids the clipper); nothing without a body.
void RefitActorBox(BaseActor& actor);

}  // namespace tvk
