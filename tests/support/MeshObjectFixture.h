// MeshObjectFixture: mesh objects' level records and save states for tests and fuzz seeds.
//
// A mesh record is laid out array by array (the base object's record, the placement matrix, then
// the grass block of the version), so tests can make the records the engine never writes (cut
// short, over-long names). The fuzz inputs:
//   - mesh record: a chunk file whose first "Object" chunk is read as a mesh's record, the chunk
//     id choosing the level version (38 + id % 4);
//   - mesh state: one byte of flag count n, ceil(n / 8) flag bytes, then the stream's bytes, read
//     with a string table of kMeshStateStrings and an object table of one entry (the mesh).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ChunkFileBuilder.h"
#include "support/TestSupport.h"

class Mesh;

namespace tvk::test {

inline constexpr uint32_t kFirstMeshRecordVersion = 38;
inline constexpr const char* kMeshStateStrings[2] = {"anim\\test\\wave.ani", "anim\\test\\idle.ani"};

// The record's arrays after the world's type array: the base record (id 5, "crate"), an identity
// placement, then `grass`.
std::vector<std::vector<uint8_t>> MeshRecordArrays(uint32_t version, const std::vector<std::vector<uint8_t>>& grass);
// A level file image of one "Object" chunk (id `version` - 38) holding the type array and the
// record.
std::vector<uint8_t> MeshRecordFile(uint32_t version, const std::vector<std::vector<uint8_t>>& grass);
// The grass block of a version with a name (and from 41 a mask) in slot 0.
std::vector<std::vector<uint8_t>> GrassBlock(uint32_t version, const std::string& name, const std::string& mask);
// Reads the first "Object" chunk of the image as a mesh record of the version its id names;
// the record's result, or -100 when the image holds no such chunk.
int LoadMeshRecordFile(Mesh& mesh, const uint8_t* data, size_t size);

// Splits a mesh-state fuzz input and loads it into the mesh; false when it does not load whole.
bool LoadMeshStateInput(Mesh& mesh, const uint8_t* data, size_t size);
// The fuzz input of a saved part (its flags and bytes; its strings must be kMeshStateStrings' prefix).
std::vector<uint8_t> MeshStateInput(const std::vector<uint8_t>& flags, uint32_t flag_count,
                                    const std::vector<uint8_t>& bytes);

std::vector<NamedInput> MeshRecordFuzzSeeds();
std::vector<NamedInput> MeshStateFuzzSeeds();

}  // namespace tvk::test
