// Physics descriptions and systems: the "PhysicsRigidBody" chunks and the shapes built from them,
// malformed chunks, bodies numbered across mesh files and mapped to a container's objects, motion
// types, world membership, per-body operations and contacts.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <functional>
#include <string>

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "objects/CollidableObject.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// The identity rotation: the fourth component is w, so a scalar part of 1 and a zero axis leave a
// body's axes as they are.
constexpr QUAT kSystemNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

// Starts from a copy of the identity matrix and changes only its position, so the frame it returns
// is unrotated.
MATRIX4 Translation(const VECTOR3& t)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(t);
    return m;
}

// The meaning of values depends on type, and the sizes are whole ones, not halves: a box takes
// three edge lengths, a capsule or cylinder a radius and a total length along y, a sphere a
// radius. Points and indices stay empty here, so tests of hulls and triangle meshes fill them in
// afterwards.
PartSpec Part(const std::string& name, uint16_t type, std::vector<float> values, const MATRIX4& frame = MATRIX4::IdentityMatrix)
{
    PartSpec part;
    part.name = name;
    part.type = type;
    part.values = std::move(values);
    part.frame = frame;
    return part;
}

// The index counts the compound's children, not the record's parts. A part that yields no shape
// adds no child, so the two numberings drift apart after such a part.
btVector3 ChildOrigin(const PhyRigidBodyRecord& record, int child)
{
    return record.compound->getChildTransform(child).getOrigin();
}

// GoogleTest builds a new fixture for each test, so descriptions loaded under a mesh number in one
// test do not come from another test's fixture.
class PhySystemTest : public ::testing::Test {
protected:
    // Returns what the scope's lookup gives, which is the oldest description still kept for that
    // mesh. Loading a second one under the same number therefore returns the first again; a test
    // that wants the new one has to unload before it or use another number. A refused load returns
    // null.
    PhySystemData* Load(int mesh, const std::vector<BodySpec>& bodies, const PhyMeshObjects* objects = nullptr)
    {
        return physics.Load(PhysicsScope::Mesh(mesh), bodies, objects)
                   ? physics.world().GetPhySystemData(PhysicsScope::Mesh(mesh))
                   : nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the object statics are ready
    // before the physics scope and outlast it.
    ObjectStatics statics;
    PhysicsScope physics;
};

TEST_F(PhySystemTest, ShapesStandOnTheirFramesRelativeToTheBody)
{
    BodySpec body;
    // Part frames are written in the same space as this frame, not relative to it. The box at (1,
    // 5, 0) ends up at (1, 0, 0) seen from a body at (0, 5, 0), before it is raised by half its
    // height.
    body.frame = Translation(VECTOR3(0.0f, 5.0f, 0.0f));
    body.mass = 3.0f;
    body.parts = {
        Part("box", PHY_SHAPE_BOX, {1.0f, 2.0f, 1.0f}, Translation(VECTOR3(1.0f, 5.0f, 0.0f))),
        Part("capsule", PHY_SHAPE_CAPSULE, {0.5f, 2.0f}, Translation(VECTOR3(0.0f, 5.0f, 0.0f))),
        Part("cylinder", PHY_SHAPE_CYLINDER, {0.5f, 2.0f}, Translation(VECTOR3(0.0f, 5.0f, 0.0f))),
        Part("sphere", PHY_SHAPE_SPHERE, {0.25f}, Translation(VECTOR3(0.0f, 7.0f, 0.0f))),
        Part("nothing", PHY_SHAPE_NONE, {}),
        Part("unknown", 9, {}),
    };
    PhySystemData* data = Load(0, {body});
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->records.size(), 1u);
    const PhyRigidBodyRecord& record = data->records[0];
    EXPECT_STREQ(record.name, "body");
    EXPECT_FLOAT_EQ(record.mass, 3.0f);
    ASSERT_EQ(record.compound->getNumChildShapes(), 4) << "parts without a shape add nothing";

    const auto* box = static_cast<const btBoxShape*>(record.compound->getChildShape(0));
    // The static_cast above checks nothing at run time, so the shape's type is asserted before a
    // getter that exists only on boxes is called.
    ASSERT_EQ(box->getShapeType(), BOX_SHAPE_PROXYTYPE);
    // Bullet stores a box shrunk by its collision margin and this getter adds the margin back,
    // which is why the edges 1, 2, 1 come out as exactly 0.5, 1, 0.5.
    const btVector3 half = box->getHalfExtentsWithMargin();
    EXPECT_FLOAT_EQ(half.x(), 0.5f);
    EXPECT_FLOAT_EQ(half.y(), 1.0f);
    EXPECT_FLOAT_EQ(half.z(), 0.5f);
    EXPECT_FLOAT_EQ(ChildOrigin(record, 0).x(), 1.0f);
    EXPECT_FLOAT_EQ(ChildOrigin(record, 0).y(), 1.0f) << "a box stands on its frame";

    const auto* capsule = static_cast<const btCapsuleShape*>(record.compound->getChildShape(1));
    ASSERT_EQ(capsule->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
    EXPECT_FLOAT_EQ(capsule->getRadius(), 0.5f);
    // Bullet's half height leaves out the round caps: total length 2 less two caps of radius 0.5
    // leaves a middle of 1, and half of that is 0.5.
    EXPECT_FLOAT_EQ(capsule->getHalfHeight(), 0.5f);
    EXPECT_FLOAT_EQ(ChildOrigin(record, 1).y(), 1.0f);

    const auto* cylinder = static_cast<const btCylinderShape*>(record.compound->getChildShape(2));
    ASSERT_EQ(cylinder->getShapeType(), CYLINDER_SHAPE_PROXYTYPE);
    // Unlike the capsule, a cylinder has no caps to subtract, so the whole length of 2 gives a
    // half extent of 1.
    EXPECT_FLOAT_EQ(cylinder->getHalfExtentsWithMargin().y(), 1.0f);
    EXPECT_FLOAT_EQ(ChildOrigin(record, 2).y(), 1.0f) << "spans 0 to 2 above its frame";

    EXPECT_EQ(record.compound->getChildShape(3)->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
    // The part's y of 7 less the body's 5 gives 2, with no radius added on top.
    EXPECT_FLOAT_EQ(ChildOrigin(record, 3).y(), 2.0f) << "a sphere is centred on its frame";
}

TEST_F(PhySystemTest, TheLoadAnswersTheDescriptionItKeepsForTheOwner)
{
    // The bytes sit in a named local declared before the chunk file that is given their address,
    // so they outlive it.
    const std::vector<uint8_t> bytes = PhysicsFile({BoxBody("a", 1.0f, VECTOR3(1.0f))});
    UChunkFile file("one.msh", bytes.data(), uint32_t(bytes.size()));
    PhySystemData* kept = physics.world().LoadOwnPhySystem(&file, nullptr, PhysicsScope::Mesh(0));
    ASSERT_NE(kept, nullptr);
    // The pointer that the load returns is the same one the scope's lookup finds, so a caller can
    // use it at once without looking it up.
    EXPECT_EQ(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)), kept);
}

TEST_F(PhySystemTest, ARotatedPartKeepsItsOrientationInBullet)
{
    // 90 degrees about z: the part's up axis points along -x.
    MATRIX4 frame(VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(-1.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f));
    BodySpec body;
    // With a height of 4 the box centre lies 2 along the part's own up axis. That axis points
    // along -x here, so the child belongs at (-2, 0, 0); lifting it along the body's y would give
    // (0, 2, 0).
    body.parts = {Part("beam", PHY_SHAPE_BOX, {1.0f, 4.0f, 1.0f}, frame)};
    PhySystemData* data = Load(0, {body});
    ASSERT_NE(data, nullptr);
    const btTransform child = data->records[0].compound->getChildTransform(0);
    EXPECT_NEAR(child.getOrigin().x(), -2.0f, 1e-5f);
    EXPECT_NEAR(child.getOrigin().y(), 0.0f, 1e-5f);
    // Turning a unit vector by the child's basis shows whether the matrix was carried over or
    // transposed: a transposed one would send y to +x and x to -y.
    const btVector3 up = child.getBasis() * btVector3(0, 1, 0);
    EXPECT_NEAR(up.x(), -1.0f, 1e-5f);
    EXPECT_NEAR(up.y(), 0.0f, 1e-5f);
    const btVector3 right = child.getBasis() * btVector3(1, 0, 0);
    EXPECT_NEAR(right.y(), 1.0f, 1e-5f);
}

TEST_F(PhySystemTest, TriangleMeshPartsAreProxiesByTheirNameOrTakeTheDrawnTriangles)
{
    struct Case {
        const char* name;
        bool proxy;
    };
    // The cases agree with a rule that looks at what follows the last underscore, ignoring case,
    // and wants it to begin with "proxy". "a_ProXy2" passes, "a_proxy_b" fails because "b" follows
    // its last underscore, and "proxy" fails for want of an underscore.
    static const Case kCases[] = {
        {"wall_proxy", true}, {"WALL_PROXY", true}, {"a_ProXy2", true}, {"_proxy", true},
        {"wall_proxi", false}, {"wallproxy", false}, {"a_proxy_b", false}, {"proxy", false},
    };
    for (const Case& c : kCases) {
        PartSpec part = Part(c.name, PHY_SHAPE_TRIANGLE_MESH, {});
        // Four corners of a unit square in the xz plane, three floats to a point; the first six
        // indices cut it into two triangles.
        part.points = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
        part.indices = {0, 1, 2, 1, 3, 2, 3};  // the seventh index makes no triangle
        BodySpec body;
        body.parts = {part};
        PhySystemData* data = Load(1, {body});
        ASSERT_NE(data, nullptr) << c.name;
        const PhyShapePart& read = data->records[0].parts[0];
        EXPECT_EQ(read.ownData, c.proxy) << c.name;
        // These loads pass no mesh objects, so a part that is not a proxy has nowhere to take
        // triangles from and stays without a shape, though its record is kept and the load
        // succeeds.
        EXPECT_EQ(data->records[0].compound->getNumChildShapes(), c.proxy ? 1 : 0) << c.name;
        if (c.proxy) {
            EXPECT_EQ(read.builtIndices.size(), 6u);
            EXPECT_EQ(read.builtVertices.size(), 16u) << "four floats per vertex";
            EXPECT_EQ(data->records[0].compound->getChildShape(0)->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
        }
        // Needed between cases: the lookup answers with the oldest description of mesh 1, so
        // without this every later case would examine the first one again.
        physics.world().UnloadPhySystem(PhysicsScope::Mesh(1));
    }

    // A named mesh object's drawn triangles; a name that is no object of the source gets no shape.
    const FakeMeshObjects objects({{"roof", {}, {}}, {"floor", {0, 0, 0, 4, 0, 0, 0, 0, 4}, {0, 1, 2}}});
    BodySpec body;
    // Neither part carries points of its own; the triangles are looked up by part name among the
    // objects passed to the load.
    body.parts = {Part("floor", PHY_SHAPE_TRIANGLE_MESH, {}), Part("attic", PHY_SHAPE_TRIANGLE_MESH, {})};
    PhySystemData* data = Load(2, {body}, &objects);
    ASSERT_NE(data, nullptr);
    const PhyRigidBodyRecord& record = data->records[0];
    // "attic" matches no object, so it costs only its own shape and does not fail the load.
    ASSERT_EQ(record.compound->getNumChildShapes(), 1);
    EXPECT_EQ(record.parts[0].sourceObjects, nullptr) << "copied, then forgotten";
    EXPECT_EQ(record.parts[0].sourceBlock, -1);
    // Built vertices take four floats apiece, so element 4 is the x of the second vertex, (4, 0,
    // 0).
    EXPECT_FLOAT_EQ(record.parts[0].builtVertices[4], 4.0f);
    btVector3 min, max;
    record.compound->getChildShape(0)->getAabb(btTransform::getIdentity(), min, max);
    // The tolerance is wide so that a collision margin added to the bounds does not matter.
    EXPECT_NEAR(max.x(), 4.0f, 0.1f);
}

TEST_F(PhySystemTest, AMalformedChunkFailsTheWholeLoad)
{
    // A lambda rather than a shared object, so that each case damages freshly built arrays and no
    // damage carries over into the next.
    const auto good = [] {
        BodySpec body = BoxBody("crate", 1.0f, VECTOR3(1.0f));
        PartSpec hull;
        hull.type = PHY_SHAPE_CONVEX_HULL;
        hull.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        PartSpec proxy = Part("x_proxy", PHY_SHAPE_TRIANGLE_MESH, {});
        proxy.points = {0, 0, 0, 1, 0, 0, 0, 0, 1};
        proxy.indices = {0, 1, 2};
        body.parts.push_back(hull);
        body.parts.push_back(proxy);
        return body;
    };
    // Arrays of the good body's chunk: 0 frame, 1 name, 2 mass, 3 count, 4-9 the box part, 10-13
    // the hull part, 14-18 the proxy part.
    struct Case {
        const char* what;
        // Damage is done to the list of encoded arrays, not to the BodySpec, which allows wrong
        // lengths and missing arrays that the builder itself would not produce.
        std::function<void(std::vector<std::vector<uint8_t>>&)> damage;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One thing is broken per entry, so a refusal points at one check. The good body has three
    // parts, hence a count of 4 asks for one that is not there; the proxy has three vertices, so
    // index 3 is the first one out of range.
    const std::vector<Case> kCases = {
        {"short frame", [](auto& a) { a[0].resize(44); }},
        {"name of 64 characters", [](auto& a) { a[1] = StringArray(std::string(64, 'n')); }},
        {"mass not a number", [&](auto& a) { a[2] = FloatArray(nan); }},
        {"negative mass", [](auto& a) { a[2] = FloatArray(-1.0f); }},
        {"count beyond the chunk", [](auto& a) { a[3] = U32Array(1000000); }},
        {"count of one part more", [](auto& a) { a[3] = U32Array(4); }},
        {"shape type of one byte", [](auto& a) { a[6] = {0}; }},
        {"shape type of five bytes", [](auto& a) { a[6] = {0, 0, 0, 0, 0}; }},
        {"negative box size", [](auto& a) { a[8] = FloatArray(-1.0f); }},
        {"infinite box size", [](auto& a) { a[9] = FloatArray(std::numeric_limits<float>::infinity()); }},
        {"missing box size", [](auto& a) { a.erase(a.begin() + 9, a.end()); }},
        {"part frame not finite", [&](auto& a) { a[4] = FrameArray(MATRIX4(VECTOR3(nan), VECTOR3(0.0f), VECTOR3(0.0f), VECTOR3(0.0f))); }},
        {"hull point not a number", [&](auto& a) {
             // Byte offset 4 is the second float, the y of the hull's first point. The rest of the
             // array stays valid, so a check of its length alone would not catch this.
             std::vector<uint8_t> points = a[13];
             StoreLEFloat(points.data() + 4, nan);
             a[13] = points;
         }},
        {"proxy index beyond its vertices", [](auto& a) { a[17] = {0, 0, 1, 0, 3, 0}; }},
        {"missing proxy points", [](auto& a) { a.pop_back(); }},
        {"capsule shorter than its caps", [](auto& a) {
             // The box becomes a capsule of radius 1 and length 1.5, while its two caps alone need
             // 2. The third box size is erased because a capsule has two values; leaving it would
             // shift the arrays after it and fail the load for another reason.
             a[6] = {PHY_SHAPE_CAPSULE, 0};
             a[7] = FloatArray(1.0f);
             a[8] = FloatArray(1.5f);
             a.erase(a.begin() + 9);
         }},
    };
    for (const Case& c : kCases) {
        // The sound chunk comes first on purpose: by the time the damaged one is reached, a body
        // has been read, and it must be thrown away with the rest.
        ChunkContent first = RigidBodyChunk(good());
        ChunkContent second = RigidBodyChunk(good());
        c.damage(second.arrays);
        const std::vector<uint8_t> bytes = BuildChunkFile({first, second}).bytes;
        UChunkFile file("bad.msh", bytes.data(), uint32_t(bytes.size()));
        // The container itself is still well formed, so the refusal below comes from reading the
        // physics content and not from opening the file.
        ASSERT_TRUE(file.IsValid()) << c.what;
        EXPECT_EQ(physics.world().LoadOwnPhySystem(&file, nullptr, PhysicsScope::Mesh(3)), nullptr) << c.what;
        // A null result is not enough; nothing half read may stay registered under the scope
        // either.
        EXPECT_EQ(physics.world().GetPhySystemData(PhysicsScope::Mesh(3)), nullptr) << c.what;
    }
    // The undamaged pair loads, and a file without physics chunks gives nothing.
    EXPECT_NE(Load(3, {good(), good()}), nullptr);
    const std::vector<uint8_t> bytes = BuildChunkFile({{"Version", 0, {U32Array(1)}}}).bytes;
    UChunkFile plain("plain.msh", bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(physics.world().LoadOwnPhySystem(&plain, nullptr, PhysicsScope::Mesh(4)), nullptr);
    EXPECT_EQ(physics.world().LoadOwnPhySystem(nullptr, nullptr, PhysicsScope::Mesh(4)), nullptr);
}

TEST_F(PhySystemTest, DescriptionsOfOneOwnerStackAndUnloadOneAtATime)
{
    PhySystemData* first = Load(0, {BoxBody("a", 1.0f, VECTOR3(1.0f))});
    ASSERT_NE(first, nullptr);
    // Loads through the scope directly, since the fixture's Load would hand back the first
    // description again.
    ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(0), {BoxBody("b", 1.0f, VECTOR3(1.0f))}));
    EXPECT_EQ(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)), first);
    EXPECT_TRUE(physics.world().UnloadPhySystem(PhysicsScope::Mesh(0)));
    // Unloading took the oldest, "a", so the next in line moves up: descriptions leave in the
    // order they came.
    PhySystemData* second = physics.world().GetPhySystemData(PhysicsScope::Mesh(0));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->records[0].name, "b");
    EXPECT_TRUE(physics.world().UnloadPhySystem(PhysicsScope::Mesh(0)));
    EXPECT_EQ(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)), nullptr);
    EXPECT_TRUE(physics.world().UnloadPhySystem(PhysicsScope::Mesh(0))) << "true also without one";
}

// An object that records the events it is sent.
class Recording : public CollidableObject {
public:
    // Notes the event first and then passes it on, so the object's ordinary handling still takes
    // place and its answer is returned unchanged.
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.push_back(event);
        senders.push_back(sender);
        return CollidableObject::OnEvent(event, sender);
    }
    // Grows in step with senders: the same index in both lists belongs to one event.
    std::vector<std::string> events;
    std::vector<scClass*> senders;
};

TEST_F(PhySystemTest, BodiesAreNumberedAcrossTheDescriptionsAndMappedByName)
{
    // The masses 2, 5, 7 and 9 tell the records apart, so a later check can show which record a
    // body number was resolved to.
    BodySpec b1 = BoxBody("hull", 2.0f, VECTOR3(1.0f));
    BodySpec b2 = BoxBody("door", 2.0f, VECTOR3(1.0f));
    BodySpec c1 = BoxBody("wheel", 5.0f, VECTOR3(1.0f));
    BodySpec c2 = BoxBody("door", 7.0f, VECTOR3(1.0f));  // a second body for the same object
    BodySpec c3 = BoxBody("lost", 9.0f, VECTOR3(1.0f));
    ASSERT_NE(Load(0, {b1, b2}), nullptr);
    ASSERT_NE(Load(1, {c1, c2, c3}), nullptr);
    // The null entry in the middle adds no bodies and takes up no numbers. Mesh 0 gives bodies 0
    // and 1, mesh 1 gives 2, 3 and 4.
    PhySystemData* descriptions[] = {physics.world().GetPhySystemData(PhysicsScope::Mesh(0)), nullptr,
                                     physics.world().GetPhySystemData(PhysicsScope::Mesh(1))};
    // A key's position is the object's index: root 0, hull 1, door 2, wheel 3. Bodies are matched
    // to objects by the CRC of their names.
    std::vector<uint32_t> keys;
    for (const char* name : {"root", "hull", "door", "wheel"}) keys.push_back(CalcStringCRC32(name));

    Recording owner;
    owner.SetID(42);
    PhySystem& system = *owner.GetPhySystem();
    // Has to exist before the mapping runs, or the message checked below would not be captured.
    LogCapture log;
    ASSERT_TRUE(system.SetPhySystemFromDescriptions(descriptions, 3));
    ASSERT_EQ(system.GetBulletSystem().GetBodyCount(), 5);
    EXPECT_EQ(system.GetRigidBodiesCount(), 0) << "declared but not supported";
    // One result per object and one per body, so the second array needs room for all five bodies.
    std::vector<int32_t> object_body(keys.size(), -1), body_object(5, -1);
    system.GetBulletSystem().MapBodiesToObjects(keys.data(), int32_t(keys.size()), object_body.data(),
                                                body_object.data());
    // "door" is claimed by bodies 1 and 3 and the later one wins, so object 2 maps to 3. "root"
    // has no body and gets -1.
    EXPECT_EQ(object_body, (std::vector<int32_t>{-1, 0, 3, 2}));
    // In the other direction both door bodies point to object 2; only "lost", which names no
    // object, gets -1.
    EXPECT_EQ(body_object, (std::vector<int32_t>{1, 2, 3, 2, -1}));
    EXPECT_TRUE(log.contains("HavokPhySystem:CalculateMapsToMeshContainer some error, object ID: 42"));
    // The user pointer is the way back from a Bullet body to the system that holds it, so it must
    // be set on bodies of every description.
    for (int g = 0; g < 5; ++g) EXPECT_EQ(system.GetBulletSystem().GetBody(g)->getUserPointer(), &system);

    // Body 3 is the second record of the second file.
    ASSERT_TRUE(system.SetMotionType(3, PHY_MOTION_FIXED));
    EXPECT_TRUE(system.IsFixed(3));
    // Going through fixed and back makes the mass be set again from the record. An inverse mass of
    // 1/7 shows that number 3 was resolved to the second "door"; the first one would give 1/2.
    ASSERT_TRUE(system.SetMotionType(3, PHY_MOTION_DYNAMIC));
    EXPECT_FLOAT_EQ(system.GetBulletSystem().GetBody(3)->getInvMass(), 1.0f / 7.0f);
    EXPECT_FALSE(system.IsFixed(3));
    EXPECT_EQ(system.GetBulletSystem().FindRecord(4)->mass, 9.0f);
    EXPECT_EQ(system.GetBulletSystem().FindRecord(5), nullptr);
}

TEST_F(PhySystemTest, RebuildingKeepsTheWorldAndSuspendedStates)
{
    PhySystemData* data = Load(0, {BoxBody("a", 1.0f, VECTOR3(1.0f)), BoxBody("b", 1.0f, VECTOR3(1.0f))});
    ASSERT_NE(data, nullptr);
    PhySystem system;
    EXPECT_FALSE(system.SuspendCollision()) << "not in the world";
    EXPECT_FALSE(system.RemoveFromWorld());
    system.SetPhySystemFromDescriptions(&data, 1);
    ASSERT_TRUE(system.AddToWorld());
    EXPECT_FALSE(system.AddToWorld());
    ASSERT_TRUE(system.SuspendCollision());
    EXPECT_FALSE(system.SuspendCollision());
    // Rebuilding replaces the bodies while the system is in the world but suspended. Both states
    // belong to the system and must be applied to the new bodies too.
    system.SetPhySystemFromDescriptions(&data, 1);
    EXPECT_TRUE(system.IsInWorld());
    EXPECT_TRUE(system.IsCollisionSuspended());
    // No broadphase handle means that Bullet does not have the body, even though the system still
    // counts as being in the world.
    for (int g = 0; g < 2; ++g) EXPECT_EQ(system.GetBulletSystem().GetBody(g)->getBroadphaseHandle(), nullptr);
    ASSERT_TRUE(system.ResumeCollision());
    for (int g = 0; g < 2; ++g) EXPECT_NE(system.GetBulletSystem().GetBody(g)->getBroadphaseHandle(), nullptr);
    ASSERT_TRUE(system.SuspendCollision());
    // Leaving clears the suspension as well, so a later entry does not begin suspended.
    ASSERT_TRUE(system.RemoveFromWorld()) << "resumes, then leaves";
    EXPECT_FALSE(system.IsCollisionSuspended());
    EXPECT_EQ(system.GetBulletSystem().GetBody(0)->getBroadphaseHandle(), nullptr);
}

TEST_F(PhySystemTest, SwitchingABodyInTheWorldToDynamicMakesItFall)
{
    PhySystemData* data = Load(0, {BoxBody("crate", 2.0f, VECTOR3(1.0f))});
    ASSERT_NE(data, nullptr);
    PhySystem system;
    system.GetBulletSystem().AddData(data);
    // Index -1 addresses all bodies of the system. This is done before it enters the world, so the
    // crate first joins as a fixed body.
    ASSERT_TRUE(system.SetMotionType(-1, PHY_MOTION_FIXED));
    system.SetTransform(0, VECTOR3(0.0f, 10.0f, 0.0f), kSystemNoRotation, 0.0f, true);
    system.AddToWorld();
    physics.Step(10);
    VECTOR3 at;
    QUAT rotation;
    system.GetTransform(0, at, rotation);
    EXPECT_FLOAT_EQ(at.y, 10.0f) << "fixed";
    // Changed while in the world: Bullet sorts a body into its groups on adding, so the switch has
    // to take it out and put it back for gravity to act.
    ASSERT_TRUE(system.SetMotionType(-1, PHY_MOTION_DYNAMIC));
    physics.Step(30);
    system.GetTransform(0, at, rotation);
    EXPECT_LT(at.y, 9.0f) << "Bullet files the body as dynamic once it is added again";
    EXPECT_TRUE(system.IsActive(-1));
    // Keyframed corresponds to Bullet's kinematic body: it stays in the simulation, as its handle
    // shows, but its owner moves it.
    ASSERT_TRUE(system.SetMotionType(0, PHY_MOTION_KEYFRAMED));
    EXPECT_TRUE(system.GetBulletSystem().GetBody(0)->isKinematicObject());
    EXPECT_NE(system.GetBulletSystem().GetBody(0)->getBroadphaseHandle(), nullptr);
    EXPECT_FALSE(system.SetMotionType(0, PhyMotionType(7)));
}

TEST_F(PhySystemTest, PerBodyOperationsRefuseIndicesBeyondTheBodies)
{
    PhySystemData* data = Load(0, {BoxBody("a", 1.0f, VECTOR3(1.0f)), BoxBody("b", 1.0f, VECTOR3(1.0f))});
    PhySystem system;
    // Without bodies the two questions fall to opposite answers: nothing can move, so the system
    // counts as fixed, and nothing is awake.
    EXPECT_TRUE(system.IsFixed(0)) << "no bodies";
    EXPECT_FALSE(system.IsActive(-1));
    system.GetBulletSystem().AddData(data);
    system.SetTransform(0, VECTOR3(0.0f, 0.0f, 0.0f), kSystemNoRotation, 0.0f, true);
    system.SetTransform(1, VECTOR3(3.0f, 0.0f, 0.0f), kSystemNoRotation, 0.0f, true);
    system.AddToWorld();
    // Both bodies are put to sleep by hand so that a push which is wrongly let through would show
    // up as a waking.
    for (int g = 0; g < 2; ++g) system.GetBulletSystem().GetBody(g)->setActivationState(ISLAND_SLEEPING);
    EXPECT_FALSE(system.IsActive(-1));

    const VECTOR3 push(1.0f, 0.0f, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With two bodies, 2 is the first index past the end; the non-finite cases below use a valid
    // index, so that the value alone is the reason for refusal.
    EXPECT_FALSE(system.ApplyPointImpulse(2, push, VECTOR3(0.0f)));
    EXPECT_FALSE(system.ApplyLinearImpulse(1000, push));
    EXPECT_FALSE(system.ApplyPointImpulse(0, VECTOR3(nan, 0.0f, 0.0f), VECTOR3(0.0f)));
    EXPECT_FALSE(system.SetTransform(2, VECTOR3(0.0f), kSystemNoRotation, 0.0f, true));
    EXPECT_FALSE(system.SetTransform(0, VECTOR3(0.0f, nan, 0.0f), kSystemNoRotation, 0.0f, true));
    // Of the negative indices -1 stands for the whole system, and -2 is refused.
    EXPECT_FALSE(system.SetMotionType(-2, PHY_MOTION_DYNAMIC));
    EXPECT_FALSE(system.IsActive(2));
    EXPECT_FALSE(system.IsFixed(5));
    VECTOR3 p;
    QUAT q;
    // A transform belongs to a single body, so here -1 is refused although the operations that can
    // act on a whole system accept it.
    EXPECT_FALSE(system.GetTransform(-1, p, q));
    const VECTOR3 centre = system.GetCenterOfMass(7);
    EXPECT_FLOAT_EQ(centre.x + centre.y + centre.z, 0.0f);
    EXPECT_FALSE(system.IsActive(-1)) << "nothing was woken by the refused pushes";

    // Wakes body 1 alone, which separates the two uses of IsActive: -1 asks whether some body is
    // awake, 0 asks about that one.
    ASSERT_TRUE(system.ApplyPointImpulse(1, push, VECTOR3(3.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(system.IsActive(-1)) << "one body of several is awake";
    EXPECT_FALSE(system.IsActive(0));
    EXPECT_GT(system.GetBulletSystem().GetBody(1)->getLinearVelocity().x(), 0.0f);
    ASSERT_TRUE(system.ApplyLinearImpulse(-1, push));
    EXPECT_TRUE(system.IsActive(0));
    // No step has run since the impulses, so velocities have changed and positions have not.
    EXPECT_FLOAT_EQ(system.GetCenterOfMass(1).x, 3.0f);

    // A zero rotation is taken as none.
    ASSERT_TRUE(system.SetTransform(0, VECTOR3(1.0f, 2.0f, 3.0f), QUAT(0.0f, 0.0f, 0.0f, 0.0f), 0.0f, true));
    ASSERT_TRUE(system.GetTransform(0, p, q));
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // Body 1 still carries the velocity from the two pushes, so a zero here comes from Reset.
    ASSERT_TRUE(system.Reset());
    EXPECT_FLOAT_EQ(system.GetBulletSystem().GetBody(1)->getLinearVelocity().x(), 0.0f);
}

TEST_F(PhySystemTest, ContactsAreKeptByIdAndRaiseAnEventOnTheOwner)
{
    Recording owner;
    PhySystem& system = *owner.GetPhySystem();
    EXPECT_EQ(system.GetLastContactTemporaryPointer(), nullptr);
    PhyContactPointData a;
    a.value = 1;
    PhyContactPointData b;
    b.value = 2;
    // Both contacts share id 5 and carry different values, which shows whether the second replaces
    // the first or queues up behind it.
    system.AddContact(5, a);
    system.AddContact(5, b);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"OnPhyContact", "OnPhyContact"}));
    EXPECT_EQ(owner.senders.back(), &owner);
    ASSERT_NE(system.GetLastContactTemporaryPointer(), nullptr);
    EXPECT_EQ(system.GetLastContactTemporaryPointer()->value, 1) << "the first of the id";
    system.RemoveContact(5);
    // One removal takes one contact, the oldest of the id, and leaves the second to be found by
    // id.
    EXPECT_EQ(system.GetContactTemporaryPointer(5)->value, 2);
    EXPECT_EQ(system.GetLastContactTemporaryPointer(), nullptr) << "the last id was removed";
    system.RemoveContact(5);
    // One removal more than there were contacts; it must be harmless.
    system.RemoveContact(5);
    EXPECT_EQ(system.GetContactTemporaryPointer(5), nullptr);
}

// The owners the physics world reported as woken, in order.
std::vector<void*> s_woken_owners;
// The listener is a plain function pointer and can carry no state, so it writes to the list at
// namespace scope.
void RecordWokenOwner(void* owner, bool active)
{
    EXPECT_TRUE(active);
    s_woken_owners.push_back(owner);
}

TEST_F(PhySystemTest, ABodyThatSleptAndIsWokenByACollisionIsReportedWithItsOwnerOnce)
{
    // The list outlives a single test, so entries from an earlier run in this process are dropped
    // first.
    s_woken_owners.clear();
    physics.world().SetActivationListener(&RecordWokenOwner);
    PhySystemData* ground_data = Load(0, {BoxBody("ground", 0.0f, VECTOR3(20.0f, 1.0f, 20.0f))});
    // Both crates below use this one description; each system makes its own body from it.
    PhySystemData* crate_data = Load(1, {BoxBody("crate", 2.0f, VECTOR3(1.0f))});
    ASSERT_NE(ground_data, nullptr);
    ASSERT_NE(crate_data, nullptr);
    Recording ground, sleeper, faller;
    ground.GetPhySystem()->GetBulletSystem().AddData(ground_data);
    ground.GetPhySystem()->SetMotionType(-1, PHY_MOTION_FIXED);
    // The box is 1 high and stands on its frame, so a frame at -1 puts the ground's top face at 0,
    // where the sleeper is placed.
    ground.GetPhySystem()->SetTransform(0, VECTOR3(0.0f, -1.0f, 0.0f), kSystemNoRotation, 0.0f, true);
    ground.GetPhySystem()->AddToWorld();
    for (Recording* crate : {&sleeper, &faller}) {
        crate->GetPhySystem()->GetBulletSystem().AddData(crate_data);
        crate->GetPhySystem()->SetMotionType(-1, PHY_MOTION_DYNAMIC);
    }
    sleeper.GetPhySystem()->SetTransform(0, VECTOR3(0.0f), kSystemNoRotation, 0.0f, true);
    sleeper.GetPhySystem()->AddToWorld();
    // Long enough for Bullet to let the resting crate go to sleep; the assertion after it guards
    // the rest of the test, which needs a body that really slept.
    physics.Step(300);
    ASSERT_FALSE(sleeper.GetPhySystem()->IsActive(-1));
    EXPECT_TRUE(s_woken_owners.empty()) << "falling asleep is not reported";

    // Starts 3 above the sleeper's frame, directly over it, so the landing is what wakes the
    // sleeper.
    faller.GetPhySystem()->SetTransform(0, VECTOR3(0.0f, 3.0f, 0.0f), kSystemNoRotation, 0.0f, true);
    faller.GetPhySystem()->AddToWorld();
    faller.GetPhySystem()->Activate(-1);
    physics.Step(60);
    EXPECT_EQ(s_woken_owners, (std::vector<void*>{&sleeper})) << "once, and never the body that did not sleep";
    // Takes the listener off again, so that nothing done while the test is torn down is recorded.
    physics.world().SetActivationListener(nullptr);
}

TEST_F(PhySystemTest, TheFuzzCorpusHoldsTheBuildersDescriptions)
{
    // Each seed gets a mesh number of its own, so their descriptions do not pile up under one
    // owner.
    int mesh = 20;
    for (const NamedInput& seed : PhysicsFuzzSeeds()) {
        // Compares the corpus file's content with the bytes the builder makes now, so a change to
        // the builder that leaves the stored seed different shows up here.
        EXPECT_EQ(SyncSeedFile("physics", seed.name, seed.bytes), seed.bytes) << seed.name;
        UChunkFile file(seed.name.c_str(), seed.bytes.data(), uint32_t(seed.bytes.size()));
        EXPECT_NE(physics.world().LoadOwnPhySystem(&file, nullptr, PhysicsScope::Mesh(mesh++)), nullptr) << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
