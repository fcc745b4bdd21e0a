// DecalLinks.h: the game core's links to the decal system (materials/DecalInterface.h).
//
// - `DecalLevel` is the decals' part of a level's life (world/WorldSeam.h): the "Decals" chunk read
//   by the level load (into the hand-over list) and written by the level save, the decals aged
//   each frame, the time-limited ones deleted on reset, and every decal deleted with the world
//   (before the level's materials go).
// - The renderer's frame-start up-call that registers loaded decals and builds pending ones is
//   in core/RenderSceneLinks.h.
// - `KeepLevelDecals`: the level's own "Decals" chunk written back as it stands (tools).
// - `InsertHitDecal` is what the hit seam's decal hook does: a decal of the hit's box and material
//   is inserted for the struck object (given itself: level objects in the game carry no
//   registered id).
//
// The game core installs them when it is constructed (before the material links, so decals let go
// of their materials first) and removes them when it goes.
#pragma once

#include <cstdint>
#include <vector>

class BaseObject;

namespace tvk {

struct HitDecal;

void InstallDecalLinks();
void RemoveDecalLinks();
void InsertHitDecal(BaseObject* object, const HitDecal& decal);

// The editor's level load reads no decals, so a tool that loads a level that way and writes it
// back would write the level without them. It keeps the level's "Decals" chunk as it was read (its
// arrays, in order) while it saves: a level save of a world that holds no decals then writes those
// arrays. A world that holds decals (a tool laid them, as the bake does) writes its own. Null:
// nothing is kept.
using DecalChunkArrays = std::vector<std::vector<uint8_t>>;
void KeepLevelDecals(const DecalChunkArrays* arrays);

}  // namespace tvk
