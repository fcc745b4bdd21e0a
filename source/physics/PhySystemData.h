// PhySystemData.h: the physics description of one mesh file: its rigid bodies, each made of
// simple collision parts, read from the "PhysicsRigidBody" chunks of the mesh's chunk file.
//
// One chunk holds one body, its arrays in this order: the body frame (four VECTOR3 rows, 48
// bytes), the body name (at most 63 characters and a terminator), the mass (a float; 0 makes the
// body static), the part count n, then per part: its frame (48 bytes), its name, its shape type
// (16 bits, from an array of 2 to 4 bytes) and the shape's data:
//   0 box        size x, y, z (three float arrays, full extents; the frame is the bottom face)
//   1 sphere     radius
//   2 capsule    radius, total height (along y, standing on the frame)
//   3 cylinder   radius, height (along y, standing on the frame)
//   5 hull       one array of x, y, z floats
//   6 triangles  a part named "..._proxy" carries one array of 16-bit indices (three per
//                triangle) and one of x, y, z floats; any other name takes the drawn triangles of
//                the mesh object of that name, which the mesh reader offers (PhyMeshObjects.h)
//   4 and any other type: no data and no shape.
//
// The description is outside input and is checked as it is read: every array must be present
// with its size, names must fit, numbers must be finite and sizes not negative, indices must name
// vertices of the part, and the part count must fit the chunk. A chunk that breaks any of these
// fails the whole load. A part that has no shape (types 4 and up, an empty triangle list, a named
// mesh object that does not exist) adds nothing to its body.
//
// Shapes are built once per body as one compound (Bullet), shared by every physics system made
// from the description; releasing a description deletes them. A description the physics world
// keeps is owned jointly by the world and the systems made from it, so unloading it, or deleting
// the world, while a system still has bodies of it leaves those bodies their shapes.
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"

class UChunkFile;
class btCollisionShape;
class btCompoundShape;
class btTriangleIndexVertexArray;

namespace tvk {
class PhyMeshObjects;
}

enum PhyShapeType : uint16_t {
    PHY_SHAPE_BOX = 0,
    PHY_SHAPE_SPHERE = 1,
    PHY_SHAPE_CAPSULE = 2,
    PHY_SHAPE_CYLINDER = 3,
    PHY_SHAPE_NONE = 4,
    PHY_SHAPE_CONVEX_HULL = 5,
    PHY_SHAPE_TRIANGLE_MESH = 6,
};

struct PhyShapePart {
    static constexpr uint32_t kNameSize = 64;

    PhyShapePart();
    ~PhyShapePart();
    PhyShapePart(PhyShapePart&&) noexcept;
    PhyShapePart& operator=(PhyShapePart&&) noexcept;

    char name[kNameSize] = {};
    uint16_t shapeType = PHY_SHAPE_NONE;
    MATRIX4 localFrame = MATRIX4::IdentityMatrix;  // part frame relative to the body frame
    float boxSize[3] = {0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    float radius = 0.0f;  // capsule and cylinder
    float height = 0.0f;  // capsule and cylinder
    bool ownData = false;  // hulls and proxy meshes carry their points
    // Named triangle meshes, until built: the mesh file's objects and the mesh object.
    const tvk::PhyMeshObjects* sourceObjects = nullptr;
    int32_t sourceBlock = -1;
    std::vector<float> loadedVertices;      // x, y, z
    std::vector<uint16_t> loadedIndices;    // three per triangle
    std::vector<float> builtVertices;       // x, y, z, 0
    std::vector<int32_t> builtIndices;      // three per triangle
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
};

struct PhyRigidBodyRecord {
    static constexpr uint32_t kNameSize = 64;

    PhyRigidBodyRecord();
    ~PhyRigidBodyRecord();
    PhyRigidBodyRecord(PhyRigidBodyRecord&&) noexcept;
    PhyRigidBodyRecord& operator=(PhyRigidBodyRecord&&) noexcept;

    char name[kNameSize] = {};
    float mass = 0.0f;
    MATRIX4 bodyFrame = MATRIX4::IdentityMatrix;
    std::vector<PhyShapePart> parts;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> children;  // owned by the record, used by the compound
};

struct PhySystemData : std::enable_shared_from_this<PhySystemData> {
    std::vector<PhyRigidBodyRecord> records;
};

namespace tvk {

// The chunk name of one rigid body.
inline constexpr const char* kPhysicsRigidBodyChunk = "PhysicsRigidBody";

// Reads every "PhysicsRigidBody" chunk of the open file, in file order, into a new description
// with its shapes built; `objects` (may be null: no mesh objects) supplies the named triangle
// meshes. Null when the file has no such chunk or a chunk is malformed (nothing is kept then).
std::unique_ptr<PhySystemData> ReadPhySystemData(UChunkFile& file, const PhyMeshObjects* objects);

// Builds the compound of every record that has none (Bullet shapes only; no world is touched).
void BuildPhyShapes(PhySystemData& data);

// Deletes the shapes and buffers of every record, then the records.
void ReleasePhySystemData(PhySystemData& data);

}  // namespace tvk
