// Physics from real mesh files: descriptions read with the mesh (named triangle meshes take the
// drawn triangles of mesh objects only), bodies numbered across a container's files and mapped to
// its objects, a crate falling onto the ground and going to sleep, and descriptions that outlive
// their mesh file while bodies use them.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MeshPhysics.h"
#include "physics/PhySystem.h"
#include "physics/PhySystemData.h"
#include "physics/PhyWorld.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// Runs physics descriptions from written mesh files through to simulated bodies. The description
// helpers define the ground and the crate; the fixture loads them, and the bodies come either from
// a MeshContainer through SetPhySystemFromMeshContainer or straight from a file's PhySystemData.
// The simulation tests set the motion type before adding a system to the world and only then step
// it. Containers are reference counted, and the tests release theirs at the end.
constexpr QUAT kNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

// The part carries no dimensions of its own, so the default values are cleared; its name is what
// links it to a mesh object.
PhyPartDescription NamedMesh(const std::string& name)
{
    PhyPartDescription part;
    part.name = name;
    part.type = PHY_SHAPE_TRIANGLE_MESH;
    part.values.clear();
    return part;
}

// The body has three named parts of which one can be built: ground is a mesh, joint is a bone and
// nothing does not exist. Mass 0 is Bullet's mark for a body that does not move.
MeshFileDescription Ground()
{
    MeshFileDescription ground;
    ground.meshes = {QuadMesh("ground", 32.0f)};
    ground.bones = {Bone("joint", "", VECTOR3(0))};
    PhyBodyDescription body;
    body.name = "ground";
    body.mass = 0.0f;
    body.parts = {NamedMesh("ground"), NamedMesh("joint"), NamedMesh("nothing")};
    ground.bodies = {body};
    return ground;
}

// The unit box is centred at y = 0.5, which puts the object's origin on its underside; a crate at
// rest on the ground therefore has y = 0.
MeshFileDescription Crate()
{
    MeshFileDescription crate;
    crate.meshes = {BoxShape("crate", VECTOR3(1.0f), VECTOR3(0.0f, 0.5f, 0.0f))};
    crate.bodies = {BoxBody("crate", 20.0f, VECTOR3(1.0f))};
    return crate;
}

// The order of the members matters: the physics scope is built first and destroyed last, so the
// fixture's mesh files go away while the physics world still exists.
class MeshPhysicsTest : public ::testing::Test {
protected:
    PhysicsScope physics;
    MeshFixture fixture;
};

TEST_F(MeshPhysicsTest, ANamedTriangleMeshTakesTheDrawnTrianglesOfAMeshObjectOnly)
{
    fixture.Write("models/ground.msh", Ground());
    MeshFile* mesh = fixture.Load("models/ground.msh");
    ASSERT_NE(mesh, nullptr);
    PhySystemData* data = physics.world().GetPhySystemData(mesh);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(mesh->getPhyData(), data) << "the mesh file keeps its description";
    const PhyRigidBodyRecord& record = data->records[0];
    ASSERT_EQ(record.compound->getNumChildShapes(), 1) << "the bone and the unknown name give no shape";
    // Two triangles of three indices each, the drawn quad unchanged.
    EXPECT_EQ(record.parts[0].builtIndices.size(), 6u);
    EXPECT_FLOAT_EQ(record.parts[0].builtVertices[8], 32.0f) << "vertex 2's x, four floats a vertex";
    EXPECT_TRUE(record.parts[1].builtIndices.empty());
}

TEST_F(MeshPhysicsTest, BodiesAreNumberedAcrossTheFilesAndMappedToTheContainersObjects)
{
    MeshFileDescription a, b;
    a.meshes = {QuadMesh("hull", 1.0f), QuadMesh("door", 1.0f)};
    a.bodies = {BoxBody("hull", 2.0f, VECTOR3(1.0f)), BoxBody("door", 2.0f, VECTOR3(1.0f))};
    b.bones = {Bone("axle", "", VECTOR3(0)), Bone("wheel", "axle", VECTOR3(1, 0, 0))};
    // The bodies are listed in another order than the bones, and lost has no object, so a map that
    // merely counted upwards would fail.
    b.bodies = {BoxBody("wheel", 5.0f, VECTOR3(1.0f)), BoxBody("axle", 5.0f, VECTOR3(1.0f)), BoxBody("lost", 1.0f, VECTOR3(1.0f))};
    fixture.Write("models/a.msh", a);
    fixture.Write("models/b.msh", b);
    MeshContainer::MeshList files;
    files.Add(fixture.Load("models/a.msh"));
    files.Add(fixture.Load("models/b.msh"));
    MeshContainer* container = MeshContainer::Create(files, nullptr);
    ASSERT_NE(container, nullptr);
    PhySystem system;
    ASSERT_TRUE(SetPhySystemFromMeshContainer(system, container));
    ASSERT_EQ(system.GetBulletSystem().GetBodyCount(), 5);
    EXPECT_EQ(container->GetNumRigidBodies(), 5);
    // Objects: hull 0, door 1, axle 2, wheel 3.
    const int32_t* bodyToObject = container->GetRbToObjMap();
    // Bodies 0 and 1 come from the first file and 2 to 4 from the second. Wheel is body 2 and
    // object 3, axle is body 3 and object 2, and lost maps to -1.
    EXPECT_EQ(std::vector<int32_t>(bodyToObject, bodyToObject + 5), (std::vector<int32_t>{0, 1, 3, 2, -1}));
    EXPECT_EQ(container->GetRBIndex("wheel"), 2);
    EXPECT_EQ(container->GetNearestRBMap()[3], 2);
    // Number 3 runs across the files: it is the second file's own body 1, axle, with mass 5, while
    // the first file's bodies weigh 2.
    EXPECT_FLOAT_EQ(system.GetBulletSystem().FindRecord(3)->mass, 5.0f);
    EXPECT_FALSE(SetPhySystemFromMeshContainer(system, nullptr));
    // A null container fails the call and also clears the bodies set before it.
    EXPECT_EQ(system.GetBulletSystem().GetBodyCount(), 0);
    container->RemoveReference();
}

TEST_F(MeshPhysicsTest, TheCrateFallsOntoTheGroundAndSleeps)
{
    fixture.Write("models/ground.msh", Ground());
    fixture.Write("models/crate.msh", Crate());
    MeshContainer* ground = MeshContainer::Create(fixture.Load("models/ground.msh"));
    MeshContainer* crate = MeshContainer::Create(fixture.Load("models/crate.msh"));
    ASSERT_TRUE(ground && crate);
    PhySystem floor, box;
    SetPhySystemFromMeshContainer(floor, ground);
    SetPhySystemFromMeshContainer(box, crate);
    ASSERT_EQ(floor.GetBulletSystem().GetBodyCount(), 1);
    ASSERT_EQ(box.GetBulletSystem().GetBodyCount(), 1);
    floor.SetMotionType(-1, PHY_MOTION_FIXED);
    box.SetMotionType(-1, PHY_MOTION_DYNAMIC);
    box.SetTransform(0, VECTOR3(0.0f, 3.0f, 0.0f), kNoRotation, 0.0f, true);
    floor.AddToWorld();
    box.AddToWorld();
    int steps = 0;
    // The first ten steps run whatever IsActive says, giving the crate time to start falling.
    // After that the loop ends when it sleeps, or at 600 steps, which the last check counts as a
    // failure.
    for (; steps < 600 && (steps < 10 || box.IsActive(0)); ++steps) physics.Step(1);
    VECTOR3 at;
    QUAT rotation;
    box.GetTransform(0, at, rotation);
    EXPECT_NEAR(at.y, 0.0f, 0.05f) << "the crate rests on the ground";
    EXPECT_FALSE(box.IsActive(0)) << "and sleeps";
    EXPECT_LT(steps, 600);
    ground->RemoveReference();
    crate->RemoveReference();
}

// Takes the description pointer from the mesh, builds a body from it and then unloads and destroys
// the mesh. The shapes must stay alive as long as the body uses them.
TEST_F(MeshPhysicsTest, ADescriptionOutlivesItsMeshFileWhileBodiesUseIt)
{
    fixture.Write("models/crate.msh", Crate());
    MeshFile* mesh = fixture.Load("models/crate.msh");
    ASSERT_NE(mesh, nullptr);
    PhySystemData* data = mesh->getPhyData();
    PhySystem box;
    box.SetPhySystemFromDescriptions(&data, 1);
    box.SetMotionType(0, PHY_MOTION_DYNAMIC);
    box.AddToWorld();
    // Unloading the mesh releases its description; the body still collides with its shapes.
    mesh->postUnloadImpl();
    // The world no longer finds the description under this mesh, although the body still uses it.
    EXPECT_EQ(physics.world().GetPhySystemData(mesh), nullptr);
    fixture.meshes->destroy(mesh);
    physics.Step(30);
    VECTOR3 at;
    QUAT rotation;
    ASSERT_TRUE(box.GetTransform(0, at, rotation));
    // There is no ground in this world, so thirty steps of gravity must take the body below its
    // start at y = 0.
    EXPECT_LT(at.y, 0.0f) << "falling, with its compound intact";
    EXPECT_EQ(box.GetBulletSystem().GetBody(0)->getCollisionShape()->getShapeType(), COMPOUND_SHAPE_PROXYTYPE);
}

}  // namespace
}  // namespace tvk::test
