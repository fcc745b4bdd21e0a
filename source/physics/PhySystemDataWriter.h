// PhySystemDataWriter.h: the writer of physics descriptions, the "PhysicsRigidBody" chunks that
// PhySystemData.h reads (one chunk per rigid body), for the tools that author meshes and for tests.
//
// A body is written as it is described: its frame, name, mass, part count and per part its frame,
// name, shape type and the shape's data (box sizes, a radius, radius and height, hull points, or a
// proxy mesh's indices and points; a named triangle mesh carries none). Frames are mesh-space
// frames as the reader takes them: a box's frame sits at the middle of its bottom face, capsules
// and cylinders stand on theirs.
//
// `PhysicsRigidBodyArrays` lays the arrays out without judging them, so tests can damage them;
// `CheckPhyBody` says what the reader would refuse, and `WritePhysicsRigidBodies` writes nothing
// of a body list that holds such a body.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "physics/PhySystemData.h"

class UChunkFile;

namespace tvk {

struct PhyPartDescription {
    MATRIX4 frame = MATRIX4::IdentityMatrix;
    std::string name = "part";
    uint16_t type = PHY_SHAPE_BOX;
    // Box sizes x, y, z; a sphere's radius; a capsule's or cylinder's radius and height.
    std::vector<float> values{1.0f, 1.0f, 1.0f};
    std::vector<float> points;      // hulls and proxy meshes: x, y, z
    std::vector<uint16_t> indices;  // proxy meshes: three per triangle
};

struct PhyBodyDescription {
    MATRIX4 frame = MATRIX4::IdentityMatrix;
    std::string name = "body";
    float mass = 1.0f;
    std::vector<PhyPartDescription> parts;
};

// The arrays of a float and of a frame (rows 0..3, three floats each) as the chunks hold them.
std::vector<uint8_t> PhyFloatArray(float value);
std::vector<uint8_t> PhyFrameArray(const MATRIX4& frame);

// The arrays of the body's chunk in the reader's order. A triangle-mesh part with indices is
// written as a proxy mesh, one without as a named mesh (no data).
std::vector<std::vector<uint8_t>> PhysicsRigidBodyArrays(const PhyBodyDescription& body);

// What the reader would refuse in the body (a name of 64 characters or more, a value that is not
// finite, a negative mass or size, a missing value, a capsule shorter than its caps, a proxy index
// beyond its points); empty when it reads back.
std::string CheckPhyBody(const PhyBodyDescription& body);

// Writes one chunk per body (ids counting from 0) into the file being written. False, writing
// nothing, when a body fails `CheckPhyBody` (the reason in `error` when given) or a chunk cannot
// be written.
bool WritePhysicsRigidBodies(UChunkFile& file, const std::vector<PhyBodyDescription>& bodies,
                             std::string* error = nullptr);

}  // namespace tvk
