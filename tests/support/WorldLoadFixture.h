// WorldLoadFixture: the input of the world-load fuzz target (a level, a prefab file and a scene file
// in one buffer), its seeds, and the load road the target takes with it, for the target and tests.
//
// An input is laid out as: the level's length and the prefab's length (u32 little-endian each, cut
// to what follows), the level's bytes, the prefab's bytes, and the scene file as the rest. The
// level is read from memory, as the map loader reads a level file; the prefab and the scene are
// files below the user root under kWorldLoadPrefab and kWorldLoadScene, the names the seeds'
// levels, scenes and prefab use, because the engine opens them by name.
//
// The seeds are the demo and test levels of data/maps (each given the scene file) and the yard of
// PrefabFixture.h, which places the crate prefab three times, with the crate and the yard's scene
// renamed to the fixed names; and levels whose prefab or scene goes wrong: meshes the scene no
// longer lists, a prefab whose ids span the valid range.
#pragma once

#include <functional>
#include <vector>

#include "support/ChunkFileBuilder.h"

class World;

namespace tvk::test {

inline constexpr const char* kWorldLoadPrefab = "fuzz/world.fab";
inline constexpr const char* kWorldLoadScene = "fuzz/world.scn";

std::vector<uint8_t> JoinWorldLoadInput(const std::vector<uint8_t>& level, const std::vector<uint8_t>& prefab,
                                        const std::vector<uint8_t>& scene);

// Writes the input's prefab and scene below the user root, loads its level into a fresh world (the
// level file, its scene merged, its placed prefabs built), merges the scene once more, initialises
// the world and runs one frame; `inspect` (when given) sees the world before it goes. Object
// statics, the test classes and stand-in meshes and materials are set up for the load and reset
// after it.
void LoadWorldInput(const uint8_t* data, size_t size, const std::function<void(World&)>& inspect = nullptr);

// The seeds of the world-load fuzz target (fuzz/corpus/world_load/); need a user root to write in.
// Object statics are set up for the making and reset after it.
std::vector<NamedFile> WorldLoadFuzzSeeds();

}  // namespace tvk::test
