// MeshLinks.h: the game core's links to the meshes.
//
// - The renderer reads render blocks and morph targets through the meshes' render-geometry seam
//   (anim/MeshRenderGeometry.h), installed with the links.
// - A level's meshes: the "loader" global's `LoadMesh` preloads a mesh file of the level (queued in
//   load group 0, at once in the editor), and `LoadLevelMeshFile` answers the geometry seam's
//   mesh-file requests; the level's mesh files, mesh containers and morph targets are released
//   with the world, before its materials.
//
// The game core installs the links when it is constructed, before the materials' links (so that
// meshes let their materials go first), and removes them when it goes.
#pragma once

class MeshFile;

namespace tvk {

// Mesh files of levels are made at this level of the mesh-file manager.
inline constexpr unsigned kLevelMeshLevel = 1;

void InstallMeshLinks();
void RemoveMeshLinks();

// Shutdown, around the release of every resource: before it (`beforeFiles`) the mesh containers
// let their mesh files go, after it the morph targets, which mesh files point at, go.
void ReleaseMeshes(bool beforeFiles);

// The "loader" global's preload: the mesh stays in the manager's cache.
void LoadLevelMesh(const char* name, bool sync);
// The mesh file of that name for an object of the level; null when there is none.
MeshFile* LoadLevelMeshFile(const char* name, bool async);

}  // namespace tvk
