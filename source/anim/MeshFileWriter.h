// MeshFileWriter.h: the writer of ".msh" mesh files (the format GeometrySet::LoadMesh reads), for
// the tools that author meshes and for tests.
//
// A file is described object by object: meshes (rigid ones are written before skinned ones, each
// group in the order given), bones with their matrices, dummies, and the physics bodies
// (PhySystemDataWriter.h). Vertices are written as they are given: texture coordinates as the file
// stores them (doubled unless the object's flags say full scale), skinned vertices with their
// palette and weight bytes. Parents are named; an empty parent is none.
//
// `CheckMeshFile` says what the reader would refuse (more than 65,535 vertices, triangles or edges
// in a block, an index beyond its vertices, a bone map longer than the bones or naming a bone
// that does not exist, a palette byte beyond the bone map, fur vectors of another count, a name
// of 260 characters or more, a body the physics reader refuses); `WriteMeshFile` writes nothing
// for such a description. The file is written beside its name and takes its place only when
// whole; the result says whether it did. Names are resolved like every engine write (user root).
#pragma once

#include <string>
#include <vector>

#include "anim/MeshTypes.h"
#include "foundation/math/Matrix4.h"
#include "physics/PhySystemDataWriter.h"

class UChunkFile;

namespace tvk {

struct MeshObjectDescription {
    std::string name;
    std::string parent;  // empty: no parent inside the file
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    QUAT rotation{0.0f, 0.0f, 0.0f, 1.0f};  // as stored
    uint16_t flagsA = 0;
    uint16_t flagsB = 0;
    BOUNDING_VOLUME box;
};

struct MeshDescription : MeshObjectDescription {
    std::string material;
    bool skinned = false;
    std::vector<VERTEX> vertices;
    std::vector<TRIANGLE> triangles;
    std::vector<int32_t> groupIds;  // one per triangle; empty: all 0
    std::vector<EDGE> edges;
    std::vector<uint8_t> boneMap;   // skinned: palette entry -> bone number
    std::vector<uint8_t> fur;       // skinned with the fur flag: 8 bytes per vertex
};

struct BoneDescription : MeshObjectDescription {
    MATRIX4 matrix = MATRIX4::IdentityMatrix;  // the inverse bind pose
};

struct MeshFileDescription {
    uint8_t version = 1;
    std::vector<MeshDescription> meshes;
    std::vector<BoneDescription> bones;
    std::vector<MeshObjectDescription> dummies;
    std::vector<PhyBodyDescription> bodies;
};

// One chunk of the file as arrays, in the order the reader takes them.
struct MeshFileChunk {
    std::string name;
    uint32_t id = 0;
    std::vector<std::vector<uint8_t>> arrays;
};

// The record of an object as the file stores it (the counts of a mesh are set by the writer).
ObjRecord MakeObjRecord(const MeshObjectDescription& object);

std::string CheckMeshFile(const MeshFileDescription& file);

// The file's chunks, laid out without judging the description (tests damage them).
std::vector<MeshFileChunk> MeshFileChunks(const MeshFileDescription& description);

// Writes chunks into a file being written; false when one cannot be written.
bool WriteMeshChunks(UChunkFile& file, const std::vector<MeshFileChunk>& chunks);

// Checks, then writes the file; false with the reason in `error`.
bool WriteMeshFile(const char* path, const MeshFileDescription& description, std::string* error = nullptr);

}  // namespace tvk
