// SceneFileFormat.h: the scene file format, read and written (`tvk::SceneContents`).
//
// A scene file lists the static meshes and prefab instances of a level as a modelling tool
// exported them: for each prefab or mesh file, its named instances and their placements. It is a
// chunk file with two chunks, all values little-endian:
//   "header"  one array of 9 bytes: byte 0 (not read), the number of prefab instances P (u32),
//             the number of mesh instances M (u32);
//   "obj"     the prefab groups, then the mesh groups, as consecutive arrays. A group: its
//             instance count N (u32); the prefab or mesh file name (zero-terminated, at most 255
//             characters); N pairs of the instance's name (alike) and its transform (48 bytes:
//             the axes and the position, three floats each).
// Groups follow one another until P prefab instances, then M mesh instances, have been read; a
// group may end the count in its middle, and its remaining instances are not read. A group whose
// count or file name cannot be read ends its part.
//
// This is the reading and writing of the format only; merging a scene into a level's objects is
// `SceneFile` (objects/SceneFile.h), which stands on the object layer. The system has no exporter
// of its own: the writer serves the level tool, tests and fuzz seeds.
//
// Files are outside input: an instance that does not read whole (a name beyond 255 characters, a
// transform of another size, a missing array) makes the whole file malformed.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"

class UChunkFile;

namespace tvk {

struct SceneInstance {
    std::string name;
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
};

struct SceneGroup {
    std::string file;
    std::vector<SceneInstance> instances;
};

struct SceneContents {
    std::vector<SceneGroup> prefabs;
    std::vector<SceneGroup> meshes;
};

enum class SceneReadResult {
    Read,
    Missing,    // no path, the file cannot be opened, or a chunk is missing
    Malformed,  // an instance does not read whole, or the header is short
};

// The longest file or instance name the reader takes.
inline constexpr uint32_t kSceneNameMax = 255;
inline constexpr int32_t kSceneTransformSize = 48;

// Reads the scene at the path, after dropping a leading drive prefix ("X:" and a separator).
SceneReadResult ReadSceneFile(const char* path, SceneContents& out);
// Reads the scene from an open chunk file.
SceneReadResult ReadSceneChunks(UChunkFile& file, SceneContents& out);
// Writes the two chunks into a file open for writing (prefab groups first). False with the reason
// when a name is longer than the reader takes or a chunk cannot be written.
bool WriteSceneFile(UChunkFile& file, const SceneContents& contents, std::string& error);

}  // namespace tvk
