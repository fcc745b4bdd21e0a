// MaterialLinks.h: the game core's links to the materials subsystem.
//
// - `MaterialGeometry` answers the geometry seam's questions about materials (objects/
//   GeometrySeam.h): materials by name, loads, copies, names, "Material" script objects, the
//   property set of an object, and the stopping of event sounds; its mesh-file questions go to the
//   meshes (core/MeshLinks.h). The renderable-object questions answer nothing until those objects
//   exist.
// - `MaterialHits` answers the hit seam (objects/HitSeam.h): the game's violence setting, the
//   property sets of hits and objects, perforation, hit sounds and particles and decal
//   definitions, plays hit sounds and inserts decals (core/DecalLinks.h). The world's camera,
//   the AI and emitters answer nothing until those subsystems exist.
// - `MaterialLevel` is the materials' part of a level's life (world/WorldSeam.h): the placeholder
//   material before every level, the default property sets at initialisation, and the level's
//   materials and every property set released with the world.
// - `PreloadLevelMaterial` is what the "loader" global's `LoadMaterial` does (through the game
//   core's side of the loader's seam, ResourceLoaderLinks.h): the material is loaded into the
//   manager's cache only, under the level's category.
//
// The game core installs them when it is constructed (a seam a test installed first is left in
// place) and removes them when it goes.
#pragma once

namespace tvk {

void InstallMaterialLinks();
void RemoveMaterialLinks();
void PreloadLevelMaterial(const char* name, bool sync);

}  // namespace tvk
