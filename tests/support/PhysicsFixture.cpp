/*
 * Gives physics tests their input and two worlds to run it in. Body descriptions become chunks and
 * then a file image, which PhysicsScope loads into the PhyWorld singleton through the same reader
 * that a mesh file uses. RawBulletWorld builds a plain Bullet world with the constants of
 * BulletPhyWorld and BulletPhySystem, without going through those classes' own loading.
 * FakeMeshObjects answers lookups of drawn meshes by name and then hands out their triangles by
 * index.
 */
#include "support/PhysicsFixture.h"

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"

namespace tvk::test {

std::vector<uint8_t> FloatArray(float value) { return PhyFloatArray(value); }
std::vector<uint8_t> FrameArray(const MATRIX4& frame) { return PhyFrameArray(frame); }

// The id 0 is provisional: PhysicsFile replaces it with the body's position in the list.
ChunkContent RigidBodyChunk(const BodySpec& body) { return {kPhysicsRigidBodyChunk, 0, PhysicsRigidBodyArrays(body)}; }

std::vector<uint8_t> PhysicsFile(const std::vector<BodySpec>& bodies)
{
    std::vector<ChunkContent> chunks;
    for (size_t i = 0; i < bodies.size(); ++i) {
        chunks.push_back(RigidBodyChunk(bodies[i]));
        chunks.back().id = uint32_t(i);
    }
    return BuildChunkFile(chunks).bytes;
}

BodySpec BoxBody(const std::string& name, float mass, const VECTOR3& size)
{
    BodySpec body;
    body.name = name;
    body.mass = mass;
    PartSpec part;
    // The part's type is left at PartSpec's default, and its values are the full size, not half
    // extents.
    part.name = name + "_box";
    part.values = {size.x, size.y, size.z};
    body.parts.push_back(part);
    return body;
}

// ---- Physics world

PhysicsScope::PhysicsScope()
{
    // Any earlier world is deleted first so that nothing carries over from it. Only one scope may
    // exist at a time: a second would delete the world the first still points to.
    PhyWorld::DeleteInstance();
    m_world = PhyWorld::GetInstance();
    m_world->Initialize();
}

PhysicsScope::~PhysicsScope() { PhyWorld::DeleteInstance(); }

bool PhysicsScope::Load(MeshFile* owner, const std::vector<BodySpec>& bodies, const PhyMeshObjects* objects)
{
    const std::vector<uint8_t> bytes = PhysicsFile(bodies);
    // The bytes are declared before the file and so outlive it, whether or not it copies them.
    UChunkFile file("physics.msh", bytes.data(), uint32_t(bytes.size()));
    return file.IsValid() && m_world->LoadOwnPhySystem(&file, objects, owner) != nullptr;
}

MeshFile* PhysicsScope::Mesh(int n)
{
    // The addresses serve only to tell owners apart. There is no MeshFile behind them, so they
    // must never be dereferenced. n must not be negative, and it wraps at 64: Mesh(64) equals
    // Mesh(0).
    static int storage[64];
    return reinterpret_cast<MeshFile*>(&storage[n % 64]);
}

void PhysicsScope::Step(int frames, float dt)
{
    // Each frame is a separate step of dt; a count of zero or less does nothing.
    for (int i = 0; i < frames; ++i) m_world->Step(dt);
}

// ---- Bullet alone

RawBulletWorld::RawBulletWorld()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = BulletPhyWorld::kPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = BulletPhyWorld::kPoolSize;
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
    const float extent = BulletPhyWorld::kWorldExtent;
    m_broadphase = std::make_unique<btAxisSweep3>(btVector3(-extent, -extent, -extent), btVector3(extent, extent, extent),
                                                  BulletPhyWorld::kMaxHandles);
    m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // Bullet keeps plain pointers to these four objects and does not own them, so they must
    // outlive the world.
    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                        m_configuration.get());
    m_world->setGravity(btVector3(0.0f, BulletPhyWorld::kGravity, 0.0f));
}

RawBulletWorld::~RawBulletWorld()
{
    // The world does not own the bodies either. Taking them out first keeps it from holding
    // pointers to destroyed ones.
    for (auto& body : m_bodies) m_world->removeRigidBody(body.get());
}

btCompoundShape* RawBulletWorld::Box(const btVector3& size)
{
    // Bullet takes half extents, so a size of (1, 2, 1) becomes (0.5, 1, 0.5).
    auto box = std::make_unique<btBoxShape>(size * 0.5f);
    auto compound = std::make_unique<btCompoundShape>(true);
    // The box is raised by half its height so that the body's origin is at the middle of its base:
    // with height 2 it spans y from 0 to 2.
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, size.y() * 0.5f, 0.0f)), box.get());
    btCompoundShape* result = compound.get();
    // The compound keeps only a pointer to its child, so both shapes are stored here for as long
    // as bodies may use them.
    m_shapes.push_back(std::move(box));
    m_shapes.push_back(std::move(compound));
    return result;
}

btRigidBody* RawBulletWorld::Add(btCompoundShape* shape, float mass, const btVector3& at)
{
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // Bullet treats mass 0 as a static body, which keeps the zero inertia.
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
    body->setContactProcessingThreshold(0.0f);
    body->setDamping(BulletPhySystem::kDamping, BulletPhySystem::kDamping);
    body->setDeactivationTime(BulletPhySystem::kDeactivationTime);
    body->setSleepingThresholds(BulletPhySystem::kLinearSleepingThreshold, BulletPhySystem::kAngularSleepingThreshold);
    body->setFriction(BulletPhySystem::kFriction);
    body->setRestitution(BulletPhySystem::kRestitution);
    // The body is placed before it joins the world, so the broadphase first sees it at its real
    // position. There is no motion state to supply one.
    const btTransform transform(btQuaternion::getIdentity(), at);
    body->setCenterOfMassTransform(transform);
    body->setInterpolationWorldTransform(transform);
    m_world->addRigidBody(body.get());
    m_bodies.push_back(std::move(body));
    // The vector may grow later, but the body itself does not move, so the returned pointer stays
    // valid while this world exists.
    return m_bodies.back().get();
}

// ---- Mesh objects

FakeMeshObjects::FakeMeshObjects(std::vector<FakeDrawnMesh> meshes) : m_meshes(std::move(meshes))
{
    constexpr size_t kStride = PhyRenderBlockTriangles::kVertexStride;
    for (const FakeDrawnMesh& mesh : m_meshes) {
        // Positions are a flat run of x, y, z. Seven floats make two vertices and the last float
        // is ignored.
        const size_t vertices = mesh.positions.size() / 3;
        // Each vertex takes the full stride, with the position in its first 12 bytes and zeros in
        // the rest.
        std::vector<uint8_t> bytes(vertices * kStride, 0);
        for (size_t v = 0; v < vertices; ++v)
            for (size_t c = 0; c < 3; ++c) StoreLEFloat(&bytes[v * kStride + c * 4], mesh.positions[v * 3 + c]);
        m_vertex_bytes.push_back(std::move(bytes));
    }
}

int32_t FakeMeshObjects::FindMeshObject(const char* name) const
{
    // The first of several equal names wins. The -1 for an unknown name can go straight to
    // GetMeshTriangles, which then returns false.
    for (size_t i = 0; i < m_meshes.size(); ++i)
        if (m_meshes[i].name == name) return int32_t(i);
    return -1;
}

bool FakeMeshObjects::GetMeshTriangles(int32_t object, PhyRenderBlockTriangles& out) const
{
    if (object < 0 || size_t(object) >= m_meshes.size()) return false;
    const FakeDrawnMesh& mesh = m_meshes[size_t(object)];
    // The output borrows this object's buffers, so it is valid only while the object lives. On
    // false, out is left untouched.
    out.vertices = m_vertex_bytes[size_t(object)].data();
    out.vertex_count = int32_t(mesh.positions.size() / 3);
    out.indices = mesh.indices.data();
    out.triangle_count = int32_t(mesh.indices.size() / 3);
    return true;
}

// ---- Fuzz seeds

std::vector<NamedInput> PhysicsFuzzSeeds()
{
    BodySpec shapes;
    shapes.name = "shapes";
    shapes.mass = 5.0f;
    PartSpec sphere;
    sphere.type = PHY_SHAPE_SPHERE;
    sphere.values = {0.5f};
    PartSpec capsule;
    capsule.type = PHY_SHAPE_CAPSULE;
    capsule.values = {0.5f, 2.0f};
    PartSpec cylinder;
    cylinder.type = PHY_SHAPE_CYLINDER;
    cylinder.values = {0.5f, 2.0f};
    PartSpec hull;
    hull.type = PHY_SHAPE_CONVEX_HULL;
    // Twelve floats are four points, the corners of a tetrahedron.
    hull.points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    PartSpec proxy;
    proxy.type = PHY_SHAPE_TRIANGLE_MESH;
    proxy.name = "floor_proxy";
    // One triangle in the plane y = 0, its three points used in order by the indices.
    proxy.points = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    proxy.indices = {0, 1, 2};
    PartSpec none;
    none.type = PHY_SHAPE_NONE;
    shapes.parts = {sphere, capsule, cylinder, hull, proxy, none};
    // The last file pairs a body of mass 0 with one of mass 1, so it covers chunk ids 0 and 1 as
    // well as both mass cases.
    return {
        {"box.msh", PhysicsFile({BoxBody("crate", 2.0f, VECTOR3(1.0f, 2.0f, 1.0f))})},
        {"shapes.msh", PhysicsFile({shapes})},
        {"two_bodies.msh", PhysicsFile({BoxBody("a", 0.0f, VECTOR3(1.0f)), BoxBody("b", 1.0f, VECTOR3(0.5f))})},
    };
}

}  // namespace tvk::test
