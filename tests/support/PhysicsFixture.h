// PhysicsFixture: physics descriptions, a physics world and mesh objects for tests, fuzz seeds
// and benchmarks.
//
// Descriptions are written by the engine's physics-description writer (PhySystemDataWriter.h);
// `RigidBodyChunk` gives a body's chunk as arrays for the chunk-file builder, so tests can also
// make the chunks the engine refuses (arrays cut short, counts beyond the chunk, non-finite
// numbers).
//
// `PhysicsScope` gives a test a fresh, initialised physics world and deletes it when it goes.
// `RawBulletWorld` builds the same kind of world and bodies with Bullet's own calls, for tests and
// benchmarks that compare the engine with Bullet alone.
// `FakeMeshObjects` stands in for a mesh file's objects while its description is read.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "physics/PhyMeshObjects.h"
#include "physics/PhySystemData.h"
#include "physics/PhySystemDataWriter.h"
#include "support/ChunkFileBuilder.h"
#include "support/TestSupport.h"

class MeshFile;
class PhyWorld;

namespace tvk::test {

using PartSpec = PhyPartDescription;
using BodySpec = PhyBodyDescription;

std::vector<uint8_t> FloatArray(float value);
std::vector<uint8_t> FrameArray(const MATRIX4& frame);
// The arrays of one body in the reader's order.
ChunkContent RigidBodyChunk(const BodySpec& body);
// A chunk file image of the bodies, one chunk each (ids counting from 0).
std::vector<uint8_t> PhysicsFile(const std::vector<BodySpec>& bodies);

// A body of one box part standing on the body's origin.
BodySpec BoxBody(const std::string& name, float mass, const VECTOR3& size);

// The physics world of one test: created, initialised, deleted with the scope.
class PhysicsScope {
public:
    PhysicsScope();
    ~PhysicsScope();
    PhysicsScope(const PhysicsScope&) = delete;
    PhysicsScope& operator=(const PhysicsScope&) = delete;

    PhyWorld& world() { return *m_world; }
    // Loads the bodies as the description of the mesh file `owner` through the world; false when
    // the world refuses them.
    bool Load(MeshFile* owner, const std::vector<BodySpec>& bodies, const PhyMeshObjects* objects = nullptr);
    // A distinct opaque mesh-file pointer per number.
    static MeshFile* Mesh(int n);
    void Step(int frames, float dt = 1.0f / 60.0f);

private:
    PhyWorld* m_world = nullptr;
};

// A world configured as the physics world configures Bullet (broadphase, pools, solver, gravity),
// with Bullet's own group and mask filtering, and bodies made with the physics systems' settings.
class RawBulletWorld {
public:
    RawBulletWorld();
    ~RawBulletWorld();
    RawBulletWorld(const RawBulletWorld&) = delete;
    RawBulletWorld& operator=(const RawBulletWorld&) = delete;

    // A compound holding one box of the full size standing on the compound's origin (owned here).
    btCompoundShape* Box(const btVector3& size);
    // A body of the shape at the position, in the world.
    btRigidBody* Add(btCompoundShape* shape, float mass, const btVector3& at);
    btDiscreteDynamicsWorld& world() { return *m_world; }
    const std::vector<std::unique_ptr<btRigidBody>>& bodies() const { return m_bodies; }

private:
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btAxisSweep3> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

// A mesh file's objects: named mesh objects with their triangles (their index is their order).
struct FakeDrawnMesh {
    std::string name;
    std::vector<float> positions;    // x, y, z per vertex (spread into 32-byte vertices)
    std::vector<uint16_t> indices;   // three per triangle
};

class FakeMeshObjects : public PhyMeshObjects {
public:
    explicit FakeMeshObjects(std::vector<FakeDrawnMesh> meshes);
    int32_t FindMeshObject(const char* name) const override;
    bool GetMeshTriangles(int32_t object, PhyRenderBlockTriangles& out) const override;

private:
    std::vector<FakeDrawnMesh> m_meshes;
    std::vector<std::vector<uint8_t>> m_vertex_bytes;
};

// The seed corpus of the physics-description fuzz target (fuzz/corpus/physics/).
std::vector<NamedInput> PhysicsFuzzSeeds();

}  // namespace tvk::test
