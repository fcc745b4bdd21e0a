// PathBuildGathering.h: what the editor's path-graph rebuild takes from the world.
//
// The builder knows no world; these gather its input from the current one: the walkable meshes
// (brush meshes flagged as path-graph meshes, 0x100 or 0x800, that have a renderable: their drawn
// triangles in world space through the renderable's root matrix), the path-collision volumes in
// level order (each initialised), the seeds (where action points, actors, animals, animation
// points and static cover points stand) and the ground ray (the physics world's cast with the
// ground filter, the world's players excluded, the characters' capsules out of the simulation
// while it is cast). Main thread.
#pragma once

#include <cstdint>

#include "ai/navigation/PathGraphBuilder.h"

class ClipObject;
class World;

namespace tvk {

// The mesh flags that make a brush mesh walkable ground for the builder.
inline constexpr uint32_t kPathGraphMeshFlags = 0x100 | 0x800;

// The triangles of one brush as the builder takes them; false for a brush that is not a path-graph
// mesh or has no renderable (or no triangles).
bool GatherPathMesh(ClipObject& brush, AIPathMesh& out);

// Everything `AIPathFunctions::RecreatePathgraph` needs (the spacing is the facade's). Without a
// world the input is empty.
AIPathBuildInput GatherPathBuildInput(World* world);

}  // namespace tvk
