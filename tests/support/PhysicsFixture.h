// PhysicsFixture: physics descriptions, a physics world and mesh containers for tests, fuzz seeds
// and benchmarks.
//
// The description builder lays out "PhysicsRigidBody" chunks array by array from a readable
// description, independently of the engine's reader, so tests can also make the chunks the engine
// refuses (arrays cut short, counts beyond the chunk, non-finite numbers).
//
// `PhysicsScope` gives a test a fresh, initialised physics world and deletes it when it goes.
// `RawBulletWorld` builds the same kind of world and bodies with Bullet's own calls, for tests and
// benchmarks that compare the engine with Bullet alone.
// `FakePhyMeshes` stands in for the meshes subsystem: mesh files, geometry sets and containers are
// the fake's own records, handed out as the opaque pointers physics passes around.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "physics/PhyMeshSeam.h"
#include "physics/PhySystemData.h"
#include "support/ChunkFileBuilder.h"
#include "support/TestSupport.h"

class PhyWorld;

namespace tvk::test {

struct PartSpec {
    MATRIX4 frame = MATRIX4::IdentityMatrix;
    std::string name = "part";
    uint16_t type = PHY_SHAPE_BOX;
    std::vector<float> values{1.0f, 1.0f, 1.0f};  // box sizes; radius; radius and height
    std::vector<float> points;                    // hulls and proxy meshes: x, y, z
    std::vector<uint16_t> indices;                // proxy meshes
};

struct BodySpec {
    MATRIX4 frame = MATRIX4::IdentityMatrix;
    std::string name = "body";
    float mass = 1.0f;
    std::vector<PartSpec> parts;
};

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
    bool Load(MeshFile* owner, const std::vector<BodySpec>& bodies, MeshFile* object_source = nullptr);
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

// The geometry of one object of a fake mesh file.
struct FakeMeshGeometry {
    std::string name;
    std::vector<float> positions;    // x, y, z per vertex (spread into 32-byte vertices)
    std::vector<uint16_t> indices;   // three per triangle
};

struct FakeContainer {
    std::vector<MeshFile*> files;
    std::vector<std::string> objects;
    std::vector<int32_t> object_body;
    std::vector<int32_t> body_object;
    bool nearest_computed = false;
    MeshContainer* Handle() { return reinterpret_cast<MeshContainer*>(this); }
};

class FakePhyMeshes : public PhyMeshSeam {
public:
    FakePhyMeshes() { Install(this); }
    ~FakePhyMeshes() override { Install(nullptr); }

    // The mesh objects of a mesh file (their index is their order).
    std::map<MeshFile*, std::vector<FakeMeshGeometry>> meshes;
    std::map<MeshFile*, PhySystemData*> phy_data;

    int32_t GetObjectIndexByName(MeshFile* mesh, const char* name) override;
    GeometrySet* GetGeometrySet(MeshFile* mesh) override;
    bool GetRenderBlockTriangles(GeometrySet* geometry, int32_t block, PhyRenderBlockTriangles& out) override;
    void SetPhyData(MeshFile* mesh, PhySystemData* data) override;
    int32_t GetMeshFileCount(MeshContainer* container) override;
    MeshFile* GetMeshFile(MeshContainer* container, int32_t index) override;
    int32_t GetObjectCount(MeshContainer* container) override;
    uint32_t GetObjectNameCRC(MeshContainer* container, int32_t object) override;
    void AllocateRBMaps(MeshContainer* container, int32_t body_count) override;
    int32_t GetObjectBody(MeshContainer* container, int32_t object) override;
    void MapBodyToObject(MeshContainer* container, int32_t body, int32_t object) override;
    void ComputeNearestRBMap(MeshContainer* container) override;

private:
    std::vector<uint8_t> m_vertex_bytes;
};

// The seed corpus of the physics-description fuzz target (fuzz/corpus/physics/).
std::vector<NamedInput> PhysicsFuzzSeeds();

}  // namespace tvk::test
