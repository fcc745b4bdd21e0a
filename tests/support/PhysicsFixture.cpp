#include "support/PhysicsFixture.h"

#include "files/UChunkFile.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"

namespace tvk::test {

std::vector<uint8_t> FloatArray(float value)
{
    ByteWriter out;
    out.f32(value);
    return out.buffer();
}

std::vector<uint8_t> FrameArray(const MATRIX4& frame)
{
    ByteWriter out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out.f32(frame.m[r][c]);
    return out.buffer();
}

ChunkContent RigidBodyChunk(const BodySpec& body)
{
    ChunkContent chunk{kPhysicsRigidBodyChunk, 0, {}};
    auto& a = chunk.arrays;
    a.push_back(FrameArray(body.frame));
    a.push_back(StringArray(body.name));
    a.push_back(FloatArray(body.mass));
    a.push_back(U32Array(uint32_t(body.parts.size())));
    for (const PartSpec& part : body.parts) {
        a.push_back(FrameArray(part.frame));
        a.push_back(StringArray(part.name));
        ByteWriter type;
        type.u16(part.type);
        a.push_back(type.buffer());
        const bool proxy = part.type == PHY_SHAPE_TRIANGLE_MESH && !part.indices.empty();
        if (part.type == PHY_SHAPE_CONVEX_HULL || proxy) {
            if (proxy) {
                ByteWriter indices;
                for (uint16_t index : part.indices) indices.u16(index);
                a.push_back(indices.buffer());
            }
            ByteWriter points;
            for (float value : part.points) points.f32(value);
            a.push_back(points.buffer());
        } else if (part.type <= PHY_SHAPE_CYLINDER) {
            for (float value : part.values) a.push_back(FloatArray(value));
        }
    }
    return chunk;
}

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
    part.name = name + "_box";
    part.values = {size.x, size.y, size.z};
    body.parts.push_back(part);
    return body;
}

// ---- Physics world

PhysicsScope::PhysicsScope()
{
    PhyWorld::DeleteInstance();
    m_world = PhyWorld::GetInstance();
    m_world->Initialize();
}

PhysicsScope::~PhysicsScope() { PhyWorld::DeleteInstance(); }

bool PhysicsScope::Load(MeshFile* owner, const std::vector<BodySpec>& bodies, MeshFile* object_source)
{
    const std::vector<uint8_t> bytes = PhysicsFile(bodies);
    UChunkFile file("physics.msh", bytes.data(), uint32_t(bytes.size()));
    return file.IsValid() && m_world->LoadOwnPhySystem(&file, object_source, owner);
}

MeshFile* PhysicsScope::Mesh(int n)
{
    static int storage[64];
    return reinterpret_cast<MeshFile*>(&storage[n % 64]);
}

void PhysicsScope::Step(int frames, float dt)
{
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
    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                        m_configuration.get());
    m_world->setGravity(btVector3(0.0f, BulletPhyWorld::kGravity, 0.0f));
}

RawBulletWorld::~RawBulletWorld()
{
    for (auto& body : m_bodies) m_world->removeRigidBody(body.get());
}

btCompoundShape* RawBulletWorld::Box(const btVector3& size)
{
    auto box = std::make_unique<btBoxShape>(size * 0.5f);
    auto compound = std::make_unique<btCompoundShape>(true);
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, size.y() * 0.5f, 0.0f)), box.get());
    btCompoundShape* result = compound.get();
    m_shapes.push_back(std::move(box));
    m_shapes.push_back(std::move(compound));
    return result;
}

btRigidBody* RawBulletWorld::Add(btCompoundShape* shape, float mass, const btVector3& at)
{
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
    body->setContactProcessingThreshold(0.0f);
    body->setDamping(BulletPhySystem::kDamping, BulletPhySystem::kDamping);
    body->setDeactivationTime(BulletPhySystem::kDeactivationTime);
    body->setSleepingThresholds(BulletPhySystem::kLinearSleepingThreshold, BulletPhySystem::kAngularSleepingThreshold);
    body->setFriction(BulletPhySystem::kFriction);
    body->setRestitution(BulletPhySystem::kRestitution);
    const btTransform transform(btQuaternion::getIdentity(), at);
    body->setCenterOfMassTransform(transform);
    body->setInterpolationWorldTransform(transform);
    m_world->addRigidBody(body.get());
    m_bodies.push_back(std::move(body));
    return m_bodies.back().get();
}

// ---- Mesh side

int32_t FakePhyMeshes::GetObjectIndexByName(MeshFile* mesh, const char* name)
{
    auto it = meshes.find(mesh);
    if (it == meshes.end()) return -1;
    for (size_t i = 0; i < it->second.size(); ++i)
        if (it->second[i].name == name) return int32_t(i);
    return -1;
}

GeometrySet* FakePhyMeshes::GetGeometrySet(MeshFile* mesh) { return reinterpret_cast<GeometrySet*>(mesh); }

bool FakePhyMeshes::GetRenderBlockTriangles(GeometrySet* geometry, int32_t block, PhyRenderBlockTriangles& out)
{
    auto it = meshes.find(reinterpret_cast<MeshFile*>(geometry));
    if (it == meshes.end() || block < 0 || size_t(block) >= it->second.size()) return false;
    const FakeMeshGeometry& object = it->second[size_t(block)];
    const size_t vertices = object.positions.size() / 3;
    m_vertex_bytes.assign(vertices * kVertexStride, 0);
    for (size_t v = 0; v < vertices; ++v)
        for (int c = 0; c < 3; ++c) StoreLEFloat(&m_vertex_bytes[v * kVertexStride + size_t(c) * 4], object.positions[v * 3 + size_t(c)]);
    out.vertices = m_vertex_bytes.data();
    out.vertex_count = int32_t(vertices);
    out.indices = object.indices.data();
    out.triangle_count = int32_t(object.indices.size() / 3);
    return true;
}

void FakePhyMeshes::SetPhyData(MeshFile* mesh, PhySystemData* data) { phy_data[mesh] = data; }

namespace {
FakeContainer& Of(MeshContainer* container) { return *reinterpret_cast<FakeContainer*>(container); }
}  // namespace

int32_t FakePhyMeshes::GetMeshFileCount(MeshContainer* container) { return int32_t(Of(container).files.size()); }

MeshFile* FakePhyMeshes::GetMeshFile(MeshContainer* container, int32_t index)
{
    return Of(container).files[size_t(index)];
}

int32_t FakePhyMeshes::GetObjectCount(MeshContainer* container) { return int32_t(Of(container).objects.size()); }

uint32_t FakePhyMeshes::GetObjectNameCRC(MeshContainer* container, int32_t object)
{
    return CalcStringCRC32(Of(container).objects[size_t(object)].c_str());
}

void FakePhyMeshes::AllocateRBMaps(MeshContainer* container, int32_t body_count)
{
    FakeContainer& c = Of(container);
    c.body_object.assign(size_t(body_count), -1);
    c.object_body.assign(c.objects.size(), -1);
}

int32_t FakePhyMeshes::GetObjectBody(MeshContainer* container, int32_t object)
{
    return Of(container).object_body[size_t(object)];
}

void FakePhyMeshes::MapBodyToObject(MeshContainer* container, int32_t body, int32_t object)
{
    Of(container).object_body[size_t(object)] = body;
    Of(container).body_object[size_t(body)] = object;
}

void FakePhyMeshes::ComputeNearestRBMap(MeshContainer* container) { Of(container).nearest_computed = true; }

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
    hull.points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    PartSpec proxy;
    proxy.type = PHY_SHAPE_TRIANGLE_MESH;
    proxy.name = "floor_proxy";
    proxy.points = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    proxy.indices = {0, 1, 2};
    PartSpec none;
    none.type = PHY_SHAPE_NONE;
    shapes.parts = {sphere, capsule, cylinder, hull, proxy, none};
    return {
        {"box.msh", PhysicsFile({BoxBody("crate", 2.0f, VECTOR3(1.0f, 2.0f, 1.0f))})},
        {"shapes.msh", PhysicsFile({shapes})},
        {"two_bodies.msh", PhysicsFile({BoxBody("a", 0.0f, VECTOR3(1.0f)), BoxBody("b", 1.0f, VECTOR3(0.5f))})},
    };
}

}  // namespace tvk::test
