// Mesh objects in a world: the properties and flags, the level record's grass block, loading a
// mesh file on the loader and building the chain in the mesh's own advance, crates that fall and
// sleep (and leave the advance list), the motion types and their registration, the rendering
// properties across loads and the static lighting handed to them, the listener and name-length
// rules, and a ray-cast hit on the demo crate through the engine's materials and sound system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationInstance.h"
#include "core/MaterialLinks.h"
#include "materials/MaterialProperties.h"
#include "objects/DamageInfo.h"
#include "objects/HitSeam.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/scStream.h"
#include "materials/RenderableObject.h"
#include "physics/PhySystem.h"
#include "foundation/BuildSwitches.h"
#include "foundation/SessionManager.h"
#include "objects/StaticLightingRecords.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/LevelFixture.h"
#include "support/AnimFixture.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/MeshObjectFixture.h"
#include "support/PhysicsFixture.h"
#include "support/SavedPart.h"
#include "support/SceneFixture.h"
#include "support/ScriptFixture.h"
#include "support/SoundFixtures.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// Takes Mesh objects through the life they have in a level: a file is named, the loader reads it,
// and the mesh's next advance builds the chain of animable object, renderable and bodies.
// MeshObjectTest writes small mesh files; Place enters a mesh into the world, Start initialises
// the world and runs a first frame, and Run settles the loader before it advances time. Whatever
// needs the chain has to come after such a frame. The fixtures below add recorders for events,
// sounds and hunter-sense calls, and the save tests send a mesh's state through a stream into
// another mesh.
MeshFileDescription CrateFile()
{
    MeshFileDescription crate;
    // The box is 1 high and centred 0.5 above the mesh's origin, so a crate standing on ground at
    // y = 0 has its own position at y = 0.
    crate.meshes = {BoxShape("crate", VECTOR3(1.0f), VECTOR3(0.0f, 0.5f, 0.0f))};
    crate.bodies = {BoxBody("crate", 20.0f, VECTOR3(1.0f))};
    return crate;
}

// A fixed slab whose top lies at y = 0 when the mesh stands at y = -1.
MeshFileDescription GroundFile()
{
    MeshFileDescription ground;
    ground.meshes = {BoxShape("ground", VECTOR3(40.0f, 1.0f, 40.0f), VECTOR3(0.0f, 0.5f, 0.0f))};
    ground.bodies = {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))};
    return ground;
}

// A shape without a body: it can be drawn but gives the physics nothing to move. The tests of
// impulses and of the fallback from dynamic to fixed rely on that.
MeshFileDescription ShelfFile()
{
    MeshFileDescription shelf;
    shelf.meshes = {BoxShape("shelf", VECTOR3(1.0f))};
    return shelf;
}

// A figure of two parts, each with a body of its own: a mesh that follows its bodies stands at the
// centre of their box, unrotated.
MeshFileDescription FigureFile()
{
    MeshFileDescription figure;
    MeshDescription hips = BoxShape("hips", VECTOR3(0.4f, 0.4f, 0.3f));
    hips.position = VECTOR3(0.0f, 0.9f, 0.0f);
    MeshDescription chest = BoxShape("chest", VECTOR3(0.4f, 0.5f, 0.3f));
    // The chest stands 1.4 above the figure's origin; the editor test further down looks for its
    // body at that distance along the turned axis.
    chest.position = VECTOR3(0.0f, 1.4f, 0.0f);
    figure.meshes = {hips, chest};
    figure.bodies = {BoxBody("hips", 10.0f, VECTOR3(0.4f, 0.4f, 0.3f)), BoxBody("chest", 10.0f, VECTOR3(0.4f, 0.5f, 0.3f))};
    return figure;
}

MATRIX4 PlacedAt(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

// A world stepping 1/20 s a frame, with clean object statics.
struct MeshScene {
    MeshScene() : world(true) { world.SetTimeSpeed(20.0f); }
    // Declared before the world, so the statics are set up before it is built and outlive it.
    ObjectStatics statics;
    World world;
};

// Holds physics, files and one world for a test. The usual order is Place, then Start, then Run; a
// mesh placed after Start gets its chain in a later Run.
class MeshObjectTest : public ::testing::Test {
protected:
    MeshObjectTest()
    {
        files.Write("models/crate.msh", CrateFile());
        files.Write("models/ground.msh", GroundFile());
        files.Write("models/shelf.msh", ShelfFile());
    }

    // A mesh placed at `at`, entered into the world; its file loads on the loader.
    Mesh* Place(const char* file, const VECTOR3& at, uint32_t motion, uint32_t flags = 0)
    {
        // A bare new handed over to the world at the end; the tests borrow the returned pointer.
        // Flags, matrix, motion and file are set before the mesh is added, so it enters the world
        // complete.
        auto* mesh = new Mesh();
        mesh->GenerateID();
        mesh->SetFlags(flags);
        mesh->SetCurrentMatrix(PlacedAt(at));
        mesh->SetMotion(motion);
        // Gives the mesh its file object at once, but not the geometry: GetMeshFile answers from
        // here on, while GetAnimableObject stays null until the load is done and a frame has run.
        mesh->SetMesh_File(file);
        scene.world.AddObjectToWorld(mesh, false);
        return mesh;
    }

    // Loads what was asked for, then runs world frames of 1/20 s.
    void Run(int frames)
    {
        // Finishing the loads first makes the frame in which a chain appears predictable;
        // otherwise it would depend on how fast the loader was. With 0 frames nothing but the
        // loading would happen.
        files.settle();
        for (int i = 0; i < frames; ++i) scene.world.AdvanceTime();
    }

    // One frame is enough to build the chains of the meshes placed so far. Meshes about to be
    // tested in motion have already lived 1/20 s when it returns.
    void Start()
    {
        Initialize();
        Run(1);
    }
    // The world's initialisation leaves it paused until the game plays it, and restarts its clock.
    void Initialize()
    {
        scene.world.Initialize(nullptr, World::DEFAULT_MAP_VERSION);
        // Given a second time because the initialisation restarts the clock. The frame counts in
        // the tests stand on this step: 20 frames are one second, 200 are ten.
        scene.world.SetTimeSpeed(20.0f);
        scene.world.Pause(false);
    }

    // The order of these members matters. They are built from top to bottom and destroyed the
    // other way round, so the scene and its meshes go first, while the physics world and the file
    // managers they use still exist.
    PhysicsScope physics;
    AnimFixture anim;
    // A reference into the member above, which therefore has to be declared before it.
    MeshFixture& files = anim.meshes;
    MeshScene scene;
};

TEST_F(MeshObjectTest, TheConstructorGivesTheMeshTypeItsPropertiesInOrderAndItsDefaults)
{
    Mesh mesh;
    EXPECT_EQ(mesh.GetType(), uint32_t(OT_MESH));
    EXPECT_STREQ(mesh.getObjTypeName(), "Mesh");
    EXPECT_EQ(mesh.GetCollisionType(), 1);
    EXPECT_EQ(mesh.GetMotion(), Mesh::M_FIXED);
    EXPECT_TRUE(mesh.getLooping());
    // On by default, so a test that wants a mesh registered without a load has to switch it off
    // before naming the file.
    EXPECT_TRUE(mesh.getLoadRes());
    EXPECT_FLOAT_EQ(mesh.getAmbientOcclusionRange(), 2.0f);
    EXPECT_EQ(mesh.GetWiiLightingType(), 1u) << "without a renderable object";
    const char* names[] = {"0 Flags", "1 Mesh File", "2 Animation File", "Ambient Map", "LOD Bias", "Clip Distance",
                           "Lighting Flags", "PS2 Lighting Flags", "Wii Lighting Flags", "Amb Occlusion Range",
                           "Lightmap Density Mod", "Wii Lighting", "Wii-PS2 Average Multiply", "Looping",
                           "TimeScale", "Phase", "Motion Type", "Grass 1", "Grass 8", "Grass Mask 1", "Grass Mask 8",
                           "Hunter Sense", "HS Glow Type", "+ Load Resources"};
    for (const char* name : names) EXPECT_TRUE(mesh.hasProperty(name)) << name;
}

TEST_F(MeshObjectTest, PropertyEdgeCases)
{
    Mesh mesh;
    mesh.setLodBias(3.0f);
    EXPECT_FLOAT_EQ(mesh.getLodBias(), 0.0f) << "LOD Bias has no effect";
    mesh.setClipDistance(-5.0f);
    EXPECT_FLOAT_EQ(mesh.getClipDistance(), 5.0f) << "the square is stored";
    // (-5) * (-5) = 25 is what is kept; the plain distance is its root, 5, so the sign of the
    // input is lost.
    EXPECT_FLOAT_EQ(mesh.GetSquareClipDistance(), 25.0f);
    mesh.SetFlags(0x1000 | 0x2000 | 0x4000);
    EXPECT_TRUE(mesh.GetAimTo());
    EXPECT_TRUE(mesh.GetForceSimplifiedRaycast());
    EXPECT_TRUE(mesh.GetIsFriendly());
    // SetFlags replaces the whole word: the three bits set above are gone after it, which is why
    // GetAimTo turns false.
    mesh.SetFlags(0x80);
    EXPECT_FALSE(mesh.GetAimTo());
    EXPECT_TRUE(mesh.IsVisible()) << "0x80 is not an invisibility bit";
    // The bits are tried one at a time, since a single one has to be enough to hide the mesh.
    for (uint32_t bit : {0x1u, 0x4u, 0x8u, 0x10u, 0x20u, 0x200u}) {
        mesh.SetFlags(bit);
        EXPECT_FALSE(mesh.IsVisible()) << bit;
    }
}

// ---- The level record

std::vector<uint8_t> Byte(uint8_t value) { return {value}; }

// Wraps the grass arrays in a record of the given version and reads it back at once. The bytes
// need to live just for this call. The answer is 0 for a record read in full and -1 for a refused
// one.
int LoadMeshRecord(Mesh& mesh, uint32_t version, const std::vector<std::vector<uint8_t>>& grass)
{
    const std::vector<uint8_t> bytes = MeshRecordFile(version, grass);
    return LoadMeshRecordFile(mesh, bytes.data(), bytes.size());
}

TEST_F(MeshObjectTest, TheGrassBlockOfLevelRecordsFollowsTheVersion)
{
    struct Case {
        const char* what;
        uint32_t version;
        std::vector<std::vector<uint8_t>> grass;
        int result;
        std::string slot0, mask0, slot7;
    };
    std::vector<std::vector<uint8_t>> v39, v40, v41;
    // Version 39 spends one array on each of the eight slots, with an empty name where a slot has
    // no grass.
    for (int i = 0; i < 8; ++i) v39.push_back(StringArray(i == 0 ? "meadow" : ""));
    for (int i = 0; i < 8; ++i) {
        // From version 40 on a byte says whether a name follows. With grass in slot 7 alone that
        // makes seven zero bytes, a one and the name: 9 arrays in place of 8 names.
        v40.push_back(Byte(i == 7 ? 1 : 0));
        if (i == 7) v40.push_back(StringArray("reeds"));
    }
    for (int i = 0; i < 8; ++i) {
        // Version 41 does the same twice for each slot, first for the name and then for the mask.
        // Slot 0 takes 4 arrays and the other seven take 2 each, 4 + 7 * 2 = 18 together.
        v41.push_back(Byte(i == 0 ? 1 : 0));
        if (i == 0) v41.push_back(StringArray("meadow"));
        v41.push_back(Byte(i == 0 ? 1 : 0));
        if (i == 0) v41.push_back(StringArray("masks\\meadow.tga"));
    }
    auto cut = v41;
    // Drops the last array, the mask byte of slot 7, so that the reader runs out at the very end
    // of the block.
    cut.pop_back();
    const std::string too_long(300, 'g');
    auto long_name = v41;
    // Index 1 is slot 0's name, right behind its presence byte at index 0. With 300 characters it
    // is over the limit of 260.
    long_name[1] = StringArray(too_long);
    const Case cases[] = {
        {"38 has no grass block (extra arrays are not read)", 38, {StringArray("ignored")}, 0, "", "", ""},
        {"39 has one name per slot", 39, v39, 0, "meadow", "", ""},
        {"40 has presence bytes and names", 40, v40, 0, "", "", "reeds"},
        {"41 adds the masks", 41, v41, 0, "meadow", "masks\\meadow.tga", ""},
        {"a block cut short fails the record", 41, cut, -1, "", "", ""},
        {"a name beyond 260 characters fails the record", 41, long_name, -1, "", "", ""},
        {"39 without its names fails", 39, {}, -1, "", "", ""},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        EXPECT_EQ(LoadMeshRecord(mesh, c.version, c.grass), c.result) << c.what;
        // A refused record ends the case here; what the mesh holds after a failure is not part of
        // the test.
        if (c.result != 0) continue;
        EXPECT_EQ(mesh.GetGrassName(0), c.slot0) << c.what;
        EXPECT_EQ(mesh.GetGrassMaskFile(0), c.mask0) << c.what;
        EXPECT_EQ(mesh.GetGrassName(7), c.slot7) << c.what;
    }
}

// ---- Loading and the chain

TEST_F(MeshObjectTest, AMeshFileLoadsOnTheLoaderAndTheChainIsBuiltInTheMeshsAdvance)
{
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f, 5.0f, 0.0f), Mesh::M_FIXED);
    // The file object is there as soon as the file has been named, before a byte of it has been
    // read.
    ASSERT_NE(crate->GetMeshFile(), nullptr);
    EXPECT_EQ(crate->GetAnimableObject(), nullptr) << "nothing before the load";
    EXPECT_NE(crate->GetPendingParams(), nullptr) << "rendering properties wait for the load";
    files.settle();
    EXPECT_EQ(crate->GetAnimableObject(), nullptr) << "the notification only marks the mesh";
    EXPECT_TRUE(scene.world.IsObjectInAdvanceTime(crate));
    // Initialize is used in place of Start, which would run a frame of its own; here the frame
    // that builds the chain is the single AdvanceTime below.
    Initialize();
    scene.world.AdvanceTime();
    ASSERT_NE(crate->GetAnimableObject(), nullptr);
    EXPECT_NE(crate->GetAnimableObject()->GetComponent("Physical"), nullptr);
    EXPECT_NE(crate->GetRenderableObject(), nullptr);
    EXPECT_EQ(crate->GetPhySystem()->GetBulletSystem().GetBodyCount(), 1);
    // The waiting record is gone, its values having been passed to the renderable; from now on the
    // properties are read from there.
    EXPECT_EQ(crate->GetPendingParams(), nullptr);
    // The chain is built in one advance, and the mesh drops out of the advance list in the next,
    // having nothing left to do.
    scene.world.AdvanceTime();
    EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(crate)) << "a fixed mesh leaves the list";
}

TEST_F(MeshObjectTest, DynamicCratesFallRestOnTheGroundAndLeaveTheAdvanceList)
{
    Place("models/ground.msh", VECTOR3(0.0f, -1.0f, 0.0f), Mesh::M_FIXED);
    Mesh* high = Place("models/crate.msh", VECTOR3(0.0f, 4.0f, 0.0f), Mesh::M_DYNAMIC);
    Mesh* low = Place("models/crate.msh", VECTOR3(3.0f, 1.5f, 0.0f), Mesh::M_DYNAMIC);
    Start();
    EXPECT_TRUE(scene.world.IsObjectInAdvanceTime(high));
    EXPECT_EQ(high->GetMotion(), Mesh::M_DYNAMIC);
    // 200 frames are 10 s. A fall of 4 m takes about 0.9 s, which leaves the bodies plenty of time
    // to come to rest and fall asleep.
    Run(200);
    for (Mesh* crate : {high, low}) {
        EXPECT_NEAR(crate->GetPosition().y, 0.0f, 0.02f) << "the crate stands on the ground";
        EXPECT_FALSE(crate->GetPhySystem()->IsActive(-1));
        EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(crate)) << "a sleeping crate costs nothing";
    }
    EXPECT_NEAR(low->GetPosition().x, 3.0f, 0.05f);

    low->ApplyLinearImpulse(VECTOR3(60.0f, 0.0f, 0.0f));
    // Checked before another frame runs: the impulse itself has to put the mesh back on the list,
    // or its body would move without the mesh following.
    EXPECT_TRUE(scene.world.IsObjectInAdvanceTime(low)) << "a push wakes the crate";
    Run(200);
    EXPECT_GT(low->GetPosition().x, 3.5f) << "the pushed crate moved";
    EXPECT_NEAR(low->GetPosition().y, 0.0f, 0.02f) << "and settled again";
    EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(low));
}

TEST_F(MeshObjectTest, ASleepingCrateWokenByACollisionFollowsItsBodyAgain)
{
    Place("models/ground.msh", VECTOR3(0.0f, -1.0f, 0.0f), Mesh::M_FIXED);
    Mesh* pushed = Place("models/crate.msh", VECTOR3(0.0f, 0.0f, 0.0f), Mesh::M_DYNAMIC);
    // Both crates are 1 wide, so 2 m of ground lie between the faces at x = 0.5 and x = 2.5 that
    // the push has to cross.
    Mesh* struck = Place("models/crate.msh", VECTOR3(3.0f, 0.0f, 0.0f), Mesh::M_DYNAMIC);
    Start();
    Run(200);
    ASSERT_FALSE(scene.world.IsObjectInAdvanceTime(struck)) << "asleep before it is struck";

    pushed->ApplyLinearImpulse(VECTOR3(160.0f, 0.0f, 0.0f));
    bool woke = false;
    // Stepped one frame at a time, because the struck crate wakes and falls asleep again within
    // these 20 s. Looking just at the end would miss that it was ever back on the list.
    for (int i = 0; i < 400; ++i) {
        Run(1);
        woke = woke || scene.world.IsObjectInAdvanceTime(struck);
    }
    EXPECT_TRUE(woke) << "the collision woke the struck crate's mesh";
    // The crate's shape is centred on its origin in x, so the x of body 0 and that of the mesh can
    // be compared directly. In y they would differ by half a crate.
    const float body_x = struck->GetPhySystem()->GetCenterOfMass(0).x;
    EXPECT_GT(body_x, 3.2f) << "the struck crate's body was shoved";
    // A mesh that had not returned to the advance list would still stand at 3 while its body had
    // moved on.
    EXPECT_NEAR(struck->GetPosition().x, body_x, 0.01f) << "and its mesh followed it";
    EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(struck)) << "asleep again";
}

TEST_F(MeshObjectTest, TheWorldsBrushListHoldsItsMeshesWhileTheyAreInIt)
{
    Mesh* ground = Place("models/ground.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f, 2.0f, 0.0f), Mesh::M_FIXED);
    auto* lamp = new PointLight();
    lamp->GenerateID();
    scene.world.AddObjectToWorld(lamp, false);
    // A reference to the live list, so the counts below follow the removal and the return without
    // asking again.
    const auto& brushes = scene.world.GetBrushList();
    ASSERT_EQ(brushes.GetCount(), 2) << "meshes only, in the order they came";
    EXPECT_EQ(brushes[0], ground);
    EXPECT_EQ(brushes[1], crate);
    scene.world.RemoveObjectFromWorld(crate, true);
    ASSERT_EQ(brushes.GetCount(), 1);
    EXPECT_EQ(brushes[0], ground);
    scene.world.AddObjectToWorld(crate, false);
    EXPECT_EQ(brushes.GetCount(), 2) << "back in the list when it comes back";
}

TEST_F(MeshObjectTest, MotionTypesAndTheirRegistration)
{
    Mesh alone;
    alone.SetMotion(Mesh::M_KEYFRAMED);
    // The types run from 0 to 3. A number outside them is dropped and leaves the type set before,
    // instead of being cut down to the nearest one.
    alone.SetMotion(7);
    EXPECT_EQ(alone.GetMotion(), Mesh::M_KEYFRAMED) << "7 is ignored";
    alone.SetMotion(Mesh::M_DYNAMIC);
    EXPECT_EQ(alone.GetMotion(), Mesh::M_DYNAMIC) << "without a chain the type is only stored";

    Place("models/ground.msh", VECTOR3(0.0f, -1.0f, 0.0f), Mesh::M_FIXED);
    Mesh* keyframed = Place("models/crate.msh", VECTOR3(0.0f, 0.0f, 0.0f), Mesh::M_KEYFRAMED);
    Mesh* still = Place("models/crate.msh", VECTOR3(4.0f, 0.0f, 0.0f), Mesh::M_STATIC);
    // Asks for dynamic with a file that has no body. Unlike the mesh alone above, which has no
    // chain and just keeps the number, this one is corrected once its chain is built.
    Mesh* bodiless = Place("models/shelf.msh", VECTOR3(8.0f, 0.0f, 0.0f), Mesh::M_DYNAMIC);
    Start();
    Run(100);
    EXPECT_FALSE(keyframed->GetPhySystem()->IsActive(-1));
    EXPECT_TRUE(scene.world.IsObjectInAdvanceTime(keyframed)) << "keyframed meshes stay registered";
    EXPECT_FALSE(still->GetPhySystem()->IsActive(-1));
    EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(still)) << "a sleeping static mesh leaves";
    EXPECT_EQ(bodiless->GetMotion(), Mesh::M_FIXED) << "dynamic without bodies falls back to fixed";
    // Follows from the fallback: the hit rule goes by the type the mesh ended up with, not by the
    // one asked for.
    EXPECT_TRUE(bodiless->IsClientHitEnabled()) << "a fixed mesh takes its hits on a client";
    EXPECT_FALSE(keyframed->IsClientHitEnabled());
}

TEST_F(MeshObjectTest, ImpulsesActOnBodyZeroAndNothingWithoutBodies)
{
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f, 10.0f, 0.0f), Mesh::M_DYNAMIC);
    Mesh* shelf = Place("models/shelf.msh", VECTOR3(4.0f, 10.0f, 0.0f), Mesh::M_FIXED);
    Start();
    const float before = crate->GetPosition().x;
    // The two arguments have the same type, so swapping them would compile. The mesh's position is
    // (0, 10, 0): taken as the impulse it would push upwards, and x would not grow.
    crate->ApplyPointImpulse(VECTOR3(200.0f, 0.0f, 0.0f), crate->GetPosition());
    Run(5);
    EXPECT_GT(crate->GetPosition().x, before + 0.5f) << "the impulse first, the world point second";
    shelf->ApplyLinearImpulse(VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(scene.world.IsObjectInAdvanceTime(shelf)) << "no body 0: nothing";
}

TEST_F(MeshObjectTest, AnimationQueriesAnswerMinusOneWithoutAChainOrAClip)
{
    Mesh alone;
    EXPECT_EQ(alone.GetAnimationsCount(), -1);
    EXPECT_EQ(alone.GetAnimationLength(0), -1.0f);
    EXPECT_EQ(alone.PlayAnimation("anim.ani", 1.0f, 0.0f, true), -1.0f) << "no chain";
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_KEYFRAMED);
    Start();
    // With a chain but no clip the count is 0; the -1 further up stands for a mesh without a
    // chain.
    EXPECT_EQ(crate->GetAnimationsCount(), 0);
    EXPECT_EQ(crate->GetAnimationLength(0), -1.0f) << "an index without an animation";
    EXPECT_EQ(crate->GetAnimationTimePos(3), -1.0f);
    EXPECT_EQ(crate->PlayAnimation("anim.ani", -1.0f, 0.0f, true), -1.0f) << "a negative speed";
    EXPECT_EQ(crate->PlayAnimation("anim.ani", 1.0f, -0.5f, true), -1.0f) << "a negative start";
    // From here on naming an animation starts no load, so the name can be read back although there
    // is no clip to play.
    crate->setLoadRes(false);
    crate->setAnimation_File("anim\\wave.ani");
    EXPECT_EQ(crate->getAnimation_File(), "anim\\wave.ani") << "only stored without resources";
    EXPECT_EQ(crate->PlayAnimation("anim\\wave.ani", 1.0f, 0.0f, true), -1.0f);
}

// A clip of the crate of 4 s (121 frames at 30 per second), loaded at once so that the mesh's
// asynchronous requests find it loaded.
constexpr const char* kCrateClip = "anims/crate.ani";

void LoadCrateClip(AnimFixture& anim)
{
    ClipDescription clip;
    // 121 frames have 120 steps between them, and 120 / 30 = 4 s.
    clip.frame_count = 121;
    // The node bears the name of the crate's shape and holds it still, so playing the clip changes
    // times and speeds but not the pose.
    clip.nodes = {ConstantNode("crate", VECTOR3(0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f))};
    anim.WriteClip(kCrateClip, clip);
    ASSERT_TRUE(anim.managers.clips->load(kCrateClip, 1, false));
}

TEST_F(MeshObjectTest, PlayingAndBlendingAClip)
{
    LoadCrateClip(anim);
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_KEYFRAMED);
    Start();
    // The answer is the clip's length, not the time left. The start of 9 s is cut down to 4, which
    // makes the phase 4 / 4 = 1.
    EXPECT_FLOAT_EQ(crate->PlayAnimation(kCrateClip, 1.0f, 9.0f, false), 4.0f);
    EXPECT_FLOAT_EQ(crate->GetAnimationTimePos(0), 4.0f) << "a start past the end starts at the end";
    EXPECT_FLOAT_EQ(crate->getPhase(), 1.0f);
    EXPECT_EQ(crate->PlayAnimation("anims/missing.ani", 1.0f, 0.0f, true), -1.0f);
    // The request fails before the playing clip is given up, so the count stays 1 and does not
    // drop to 0.
    EXPECT_EQ(crate->GetAnimationsCount(), 1) << "a clip that does not exist keeps the playing one";

    ASSERT_FLOAT_EQ(crate->PlayAnimation(kCrateClip, 1.0f, 0.0f, true), 4.0f);
    // Target speed first, blend time second. The blend lasts 1 s, which the 20 frames of 1/20 s
    // that follow just cover.
    crate->SetAnimationSpeed(2.0f, 1.0f);
    Run(20);
    asAnimationInstance* clip = crate->GetAnimableObject()->GetAnimation(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->GetSpeed(), 2.0f, 0.1f) << "the blend reaches the target after a second";
    const float reached = clip->GetSpeed();
    // Five more frames after the target was reached: a blend that kept adding its step would
    // overshoot here.
    Run(5);
    EXPECT_EQ(clip->GetSpeed(), reached) << "and then stops changing";

    crate->SetAnimationSpeed(3.0f, 0.0f);
    EXPECT_EQ(clip->GetSpeed(), 3.0f) << "no blend time: at once";
    // With a blend time of 0 there is no step to work out; one more frame shows that nothing is
    // left running which would divide by that time.
    Run(1);
    EXPECT_EQ(clip->GetSpeed(), 3.0f) << "and never divided by zero";

    crate->setLooping(false);
    // Reset puts the clip back to the start at speed 1 and looping, even though looping has just
    // been switched off on the mesh.
    crate->Reset();
    EXPECT_TRUE(clip->IsLooping()) << "a reset loops the clip whatever Looping says";
    EXPECT_EQ(clip->GetSpeed(), 1.0f);
    EXPECT_EQ(clip->GetTimePos(), 0.0f);
}

TEST_F(MeshObjectTest, ASavedClipRestartsWhereItWasWithItsSpeed)
{
    LoadCrateClip(anim);
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_KEYFRAMED);
    // The copy gets a chain of its own by Start, since a state loaded into a mesh without one has
    // no animation to restart.
    Mesh* copy = Place("models/crate.msh", VECTOR3(3.0f, 0.0f, 0.0f), Mesh::M_KEYFRAMED);
    Start();
    ASSERT_FLOAT_EQ(crate->PlayAnimation(kCrateClip, 1.5f, 2.0f, false), 4.0f);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return crate->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    // The position travels as a phase: 2 s of 4 are saved as 0.5, and the copy turns 0.5 * 4 back
    // into 2 s.
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return copy->LoadState(stream); }));
    asAnimationInstance* clip = copy->GetAnimableObject()->GetAnimation(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->GetTimePos(), 2.0f) << "0.5 of 4 s";
    EXPECT_FLOAT_EQ(clip->GetSpeed(), 1.5f);
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_FLOAT_EQ(copy->getPhase(), 0.5f);

    // The 255th string of the stream's table and later ones take three bytes.
    std::vector<uint8_t> bytes(4096);
    // The counts lie on both sides of the limit. After 253 fillers the clip's name is number 254
    // and fits one byte. After 254 it is number 255: a byte of 255 comes first as a mark, then the
    // number in two bytes. In both cases 8 bytes follow, so the first byte of the number stands 9
    // from the end, or 9 + 2 = 11 in the long form.
    for (uint32_t strings : {253u, 254u}) {
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), 0);
        // The table borrows its texts: they live as long as the stream.
        std::vector<std::string> fillers;
        // The list is filled completely before a text is handed to the stream. Adding to the
        // vector can move its strings, and the stream would be left with pointers to where they
        // used to be.
        for (uint32_t i = 0; i < strings; ++i) fillers.push_back("filler" + std::to_string(i));
        for (const std::string& filler : fillers) stream.AddString(filler.c_str(), false);
        ASSERT_TRUE(crate->SaveState(stream));
        const uint32_t size = stream.GetDataSize();
        EXPECT_EQ(bytes[size - 9 - (strings == 254 ? 2 : 0)], strings == 254 ? 255 : 254) << strings;
        if (strings == 254) { EXPECT_EQ(LoadLE16(&bytes[size - 10]), 255u); }
    }
}

// ---- Hits on a network client

// A mesh that records the events its hits send.
class HitMesh : public Mesh {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        // Copied into a string before the base class gets the event, so the record does not depend
        // on how long the caller's text lives.
        events.emplace_back(event);
        return Mesh::OnEvent(event, sender);
    }
    std::vector<std::string> events;
};

TEST_F(MeshObjectTest, AClientTakesHitsOnMovingMeshesOnlyFromTheServer)
{
    struct Session {
        // Puts the session type back when the test ends, also when an assertion leaves it early;
        // otherwise later tests would still run as client or server.
        ~Session() { SessionManager::ResetSessionType(); }
    } session;
    HitMesh mesh;
    mesh.SetID(7);
    DamageInfo hit;
    hit.SetHitKind(DamageInfo::KIND_BULLET);
    hit.SetDamage(10.0f);
    hit.SetHitPartIndex(-1);
    hit.SetHitObject(&mesh);
    struct Case {
        const char* what;
        // The session type and the motion decide together; from_server picks the entry point that
        // stands for a hit the server has passed on.
        int32_t session;
        uint32_t motion;
        bool from_server;
        bool taken;
    };
    const Case cases[] = {
        {"single player, dynamic", SessionManager::SESSION_NONE, Mesh::M_DYNAMIC, false, true},
        {"server, keyframed", SessionManager::SESSION_SERVER, Mesh::M_KEYFRAMED, false, true},
        {"client, fixed", SessionManager::SESSION_CLIENT, Mesh::M_FIXED, false, true},
        {"client, dynamic", SessionManager::SESSION_CLIENT, Mesh::M_DYNAMIC, false, false},
        {"client, static", SessionManager::SESSION_CLIENT, Mesh::M_STATIC, false, false},
        {"client, dynamic, relayed by the server", SessionManager::SESSION_CLIENT, Mesh::M_DYNAMIC, true, true},
    };
    for (const Case& c : cases) {
        SessionManager::SetSessionType(c.session);
        mesh.SetMotion(c.motion);
        // One mesh serves all cases, so the events of the previous hit have to go first.
        mesh.events.clear();
        if (c.from_server) mesh.PointHitFromServer(hit, nullptr);
        else mesh.PointHit(hit, nullptr);
        // A hit counts as taken when at least one event reached OnEvent; which event it was does
        // not matter here.
        EXPECT_EQ(!mesh.events.empty(), c.taken) << c.what;
    }
}

// ---- Hits through the engine's materials and sounds

// The engine's hit seam with the sounds it plays recorded on the way through.
class SoundRecordingHits final : public HitSeam {
public:
    // The reference to the engine's seam is taken before this one is installed, so calls can be
    // passed on and the destructor can put the old one back. The engine's seam therefore has to
    // outlive this object.
    explicit SoundRecordingHits(HitSeam& engine) : m_engine(engine) { Install(this); }
    ~SoundRecordingHits() override { Install(&m_engine); }

    bool IsViolenceOn() override { return m_engine.IsViolenceOn(); }
    bool GetCurrentCamera(HitCamera& out) override { return m_engine.GetCurrentCamera(out); }
    bool AIHit(const VECTOR3& position, BaseObject* source) override { return m_engine.AIHit(position, source); }
    // Like the other calls apart from the sound, this one goes through unchanged, so the hit finds
    // its materials, particles and decals as it would without the recorder.
    MaterialProperties* ExtractMaterialProperties(const DamageInfo& hit) override
    {
        return m_engine.ExtractMaterialProperties(hit);
    }
    MaterialProperties* ExtractMaterialProperties(BaseObject* object) override
    {
        return m_engine.ExtractMaterialProperties(object);
    }
    void ReleaseMaterialProperties(MaterialProperties* set) override { m_engine.ReleaseMaterialProperties(set); }
    float GetPerforateFactor(MaterialProperties* set) override { return m_engine.GetPerforateFactor(set); }
    Sound* GetBulletHitSound(MaterialProperties* set, uint32_t kind, bool bullet_time) override
    {
        return m_engine.GetBulletHitSound(set, kind, bullet_time);
    }
    const char* GetHitParticle(MaterialProperties* set, uint32_t kind) override
    {
        return m_engine.GetHitParticle(set, kind);
    }
    bool GetDecal(MaterialProperties* set, uint32_t kind, HitDecalDefinition& out) override
    {
        return m_engine.GetDecal(set, kind, out);
    }
    void Play3DSound(Sound* sound, const VECTOR3& position, float near_distance, float far_distance, float init,
                     float start) override
    {
        // Noted first and then really played, so the sound system takes part in the test as well.
        played.push_back({sound, position});
        m_engine.Play3DSound(sound, position, near_distance, far_distance, init, start);
    }
    void StartEmitter(const VECTOR3& position, const VECTOR3& normal, const char* particle, BaseObject* owner) override
    {
        m_engine.StartEmitter(position, normal, particle, owner);
    }
    void InsertDecal(BaseObject* object, const HitDecal& decal) override { m_engine.InsertDecal(object, decal); }
    void RemoveDecals(RenderableObject* object) override { m_engine.RemoveDecals(object); }

    struct Played {
        // Borrowed from the material set that owns the sound, and compared by address.
        Sound* sound;
        VECTOR3 position;
    };
    std::vector<Played> played;

private:
    HitSeam& m_engine;
};

// The yard's crate with its material, the material's property sets and the wood's hit sound,
// through the engine's materials and sound system.
class MeshHitTest : public MeshObjectTest {
protected:
    MeshHitTest()
    {
        files.CopyDemoCrate("models");  // beside the fixture's own "models" folder
        sounds.Write("sounds/effects/shot.xbw", ToneWaveFile(0.1f, 1, 22050));
        InstallMaterialLinks();
    }
    ~MeshHitTest() override
    {
        // The body of the destructor runs before members and base are torn down, so the links are
        // removed and the sets destroyed while the sound rig and the file managers are still
        // there.
        RemoveMaterialLinks();
        files.materials.sets->destroyAll();
    }

    // Built on the harness inside the base fixture, which is complete by the time this member is
    // initialised.
    SoundRig sounds{files.materials.harness};
};

TEST_F(MeshHitTest, ARayCastHitOnACrateFindsTheWoodSetAndPlaysItsHitSound)
{
    Mesh* crate = Place("Models\\demo\\crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    Start();
    ASSERT_NE(crate->GetMeshFile(), nullptr);
    Run(2);
    ASSERT_NE(crate->GetRenderableObject(), nullptr);
    // The files follow one another: the drawn crate asks for its material, and that leads on to
    // the sets and the sound. Hence a second settling after the chain has been built.
    ASSERT_TRUE(files.settle()) << "the crate's material, its sets and the hit sound load";

    const PhyRaycastInput ray(VECTOR3(-3.0f, 0.5f, 0.1f), VECTOR3(3.0f, 0.5f, 0.1f), 1, false, nullptr);
    PhyRaycastOutput out;
    physics.world().WorldRayCast(ray, out);
    ASSERT_TRUE(out.hit);
    ASSERT_EQ(out.collidable, crate);
    DamageInfo hit;
    hit.SetHitKind(DamageInfo::KIND_BULLET);
    hit.SetDamage(10.0f);
    hit.SetHitObject(crate);
    hit.SetHitPosition(out.GetHitPosition(ray));
    hit.SetHitNormal(out.normal);
    // These two indices tell which renderable and which of its blocks the ray struck, so the set
    // can be looked up from the hit itself. The lookup by object alone is checked separately
    // below.
    hit.SetHitId2(out.renderableIndex);
    hit.SetHitId1(out.blockIndex);
    const SPtrReference<MaterialProperties> set = MaterialProperties::ExtractMaterialProperties(hit);
    ASSERT_FALSE(set.isNull());
    EXPECT_STREQ(set->GetName(), "wood");
    EXPECT_STREQ(MaterialProperties::ExtractMaterialProperties(crate)->GetName(), "wood") << "the crate's own set";
    Sound* knock = set->GetBulletHitSnd(DamageInfo::KIND_BULLET);
    ASSERT_NE(knock, nullptr);

    // The argument is the seam installed at this moment, the engine's own; the recorder then takes
    // its place until the end of the test.
    SoundRecordingHits recorded(*HitSeam::Installed());
    Run(3);  // hit sounds are spaced in world time, counted from its start
    // Goes in as 1 and comes back as what is left of the bullet after the crate.
    float stop = 1.0f;
    crate->PointHit(hit, &stop);
    ASSERT_EQ(recorded.played.size(), 1u);
    EXPECT_EQ(recorded.played[0].sound, knock);
    ExpectNear(recorded.played[0].position, out.GetHitPosition(ray));
    EXPECT_FLOAT_EQ(stop, 0.7f) << "the bullet goes on through the wood's perforation";
}

// ---- Rendering properties

TEST_F(MeshObjectTest, RenderingPropertiesWaitForTheLoadAndSurviveAnUnloadAndReload)
{
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    // The crate has no renderable yet, so these five values land in the pending record and are
    // handed on when Start builds the chain.
    crate->setLightingFlagsPS2(5);
    crate->setLightingFlags(3);
    crate->setLightingFlagsWII(7);
    crate->SetWiiLightingType(2);
    crate->setWiiPS2AverageMultiply(0.5f);
    EXPECT_EQ(crate->getLightingFlagsPS2(), 5u) << "read back from the pending record";
    Start();
    RenderableObject* drawn = crate->GetRenderableObject();
    ASSERT_NE(drawn, nullptr);
    // Three settings share one word: 5 sits in the second byte as 0x500, 3 in the lowest three
    // bits, and the third setting in bits that lie apart from each other.
    EXPECT_EQ((drawn->GetFlags() >> 8) & 0xFF, 5u) << "bits 8-15 of the renderable's flag word";
    EXPECT_EQ(drawn->GetFlags() & 0x7, 3u);
    EXPECT_EQ(drawn->GetFlags() & 0x3000010, 0x3000010u) << "Wii flags 7 set bits 4, 24 and 25";
    EXPECT_EQ(crate->getLightingFlagsWII(), 7u);
    // The factor is stored in steps of 1/127: 0.5 * 127 = 63.5 is cut to 63, which reads back as
    // about 0.496.
    EXPECT_FLOAT_EQ(crate->getWiiPS2AverageMultiply(), 63.0f / 127.0f);
    EXPECT_EQ(crate->GetWiiLightingType(), 2u);

    ASSERT_TRUE(crate->forceUnloadResources());
    // The frames give the mesh time to take its chain apart; the settings have to move back into a
    // pending record before the renderable goes.
    Run(5);
    EXPECT_EQ(crate->GetAnimableObject(), nullptr) << "the unload destroyed the chain";
    EXPECT_EQ(crate->getLightingFlagsPS2(), 5u) << "kept in the pending record";
    ASSERT_TRUE(crate->loadResources(0));
    Run(2);
    ASSERT_NE(crate->GetRenderableObject(), nullptr);
    EXPECT_EQ(crate->getLightingFlagsPS2(), 5u);
    EXPECT_EQ(crate->getLightingFlags(), 3u);
    EXPECT_EQ(crate->getLightingFlagsWII(), 7u);
    EXPECT_EQ(crate->GetWiiLightingType(), 2u);
    // The same 63 steps as before: going through the pending record and back must not cut the
    // value down a second time.
    EXPECT_FLOAT_EQ(crate->getWiiPS2AverageMultiply(), 63.0f / 127.0f);
    EXPECT_EQ(crate->GetPhySystem()->GetBulletSystem().GetBodyCount(), 1) << "the bodies were built again";
    EXPECT_EQ(crate->GetMotion(), Mesh::M_FIXED);
}

// The level's lighting hands its records to a mesh as the container does (records, then the
// check); the drawn crate reads them through its owner, and what no longer fits its one block
// and its vertex count is dropped, whether it came before the load or after it.
TEST_F(MeshObjectTest, StaticLightingReachesTheDrawnCrateOnlyWhileItFitsTheGeometry)
{
    struct Case {
        const char* what;
        bool before_load;
        int32_t blocks;
        int32_t extra_vertices;  // added to the block's own vertex count
        bool records_kept;
        bool vertex_kept;
    };
    const Case cases[] = {
        {"before the load, fitting", true, 1, 0, true, true},
        {"before the load, another block count", true, 2, 0, false, true},
        {"before the load, another vertex count", true, 1, 3, true, false},
        {"after the load, fitting", false, 1, 0, true, true},
        {"after the load, another block count", false, 3, 0, false, true},
        {"after the load, another vertex count", false, 1, -1, true, false},
    };
    // The crate's one block, measured on a crate drawn already.
    Mesh* probe = Place("models/crate.msh", VECTOR3(0.0f, 0.0f, 10.0f), Mesh::M_FIXED);
    Start();
    ASSERT_NE(probe->GetRenderableObject(), nullptr);
    const GeometrySet* set = probe->GetRenderableObject()->GetGeometrySet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetRenderBlockCount(), 1);
    // Measured, not assumed, because the vertex count depends on how the mesh file builds its box.
    // The cases below add to it or take from it.
    const int32_t vertices = set->GetRenderBlock(0)->vertexCount;
    ASSERT_GT(vertices, 0);

    for (const Case& c : cases) {
        // A file of its own, so that records given before the load find it unloaded.
        const std::string file = "models/lit_crate_" + std::to_string(&c - cases) + ".msh";
        files.Write(file, CrateFile());
        Mesh* crate = Place(file.c_str(), VECTOR3(0.0f), Mesh::M_FIXED);
        // Makes fresh records at each call, since the mesh takes them over. The check comes last,
        // when both kinds have been given, and it is the step that can drop them.
        const auto hand_over = [&] {
            auto records = std::make_unique<STATIC_LIGHTING_INFO[]>(size_t(c.blocks));
            records[0].lightmap_index = 4;
            crate->SetStaticLightingInfo(SLC_PLATFORM_PC, std::move(records), c.blocks);
            auto data = std::make_unique<VERTEX_LIGHTING_DATA>();
            // Always one block, as the crate has, so a failure here comes from the vertex count
            // alone; the block count is varied in the other records.
            data->blocks.resize(1);
            data->blocks[0].colors.assign(size_t(vertices + c.extra_vertices), 0x1234);
            crate->SetVertexLightingData(std::move(data));
            crate->CheckLightingData();
        };
        // Without geometry there is nothing to measure against, so the check has to leave even
        // unfitting records in place. They are judged once the chain is built.
        if (c.before_load) {
            hand_over();
            EXPECT_NE(crate->GetStaticLightingInfo(SLC_PLATFORM_PC), nullptr) << c.what << ": kept until it is drawn";
            EXPECT_NE(crate->GetVertexLightingData(), nullptr) << c.what;
        }
        Run(2);
        RenderableObject* drawn = crate->GetRenderableObject();
        ASSERT_NE(drawn, nullptr) << c.what;
        if (!c.before_load) hand_over();
        const STATIC_LIGHTING_INFO* records = drawn->GetStaticLightingInfo(SLC_PLATFORM_PC);
        // The two kinds are judged apart from each other: a wrong block count costs the lightmap
        // records but not the vertex colours, and a wrong vertex count the other way round.
        EXPECT_EQ(records != nullptr, c.records_kept) << c.what;
        if (records) {
            EXPECT_EQ(records->lightmap_index, 4) << c.what;
        }
        EXPECT_EQ(crate->GetStaticLightingRBCount(SLC_PLATFORM_PC), c.records_kept ? c.blocks : 0) << c.what;
        EXPECT_EQ(drawn->GetVertexLightingData() != nullptr, c.vertex_kept) << c.what;
        EXPECT_EQ(drawn->GetStaticLightingInfo(SLC_PLATFORM_WII), nullptr) << c.what << ": only the platform given";
    }
}

TEST_F(MeshObjectTest, UnloadingAndLoadingAgainRebuildsTheSameMotionAndClip)
{
    LoadCrateClip(anim);
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_KEYFRAMED);
    // Set before the load, so the clip starts when the chain is built and not through a call to
    // PlayAnimation. The reload has to bring it back the same way.
    crate->setAnimation_File(kCrateClip);
    Start();
    ASSERT_EQ(crate->GetAnimationsCount(), 1);
    ASSERT_TRUE(crate->forceUnloadResources());
    Run(5);
    EXPECT_EQ(crate->GetAnimableObject(), nullptr);
    // The physics system itself outlives the chain and can still be asked; it has just been taken
    // out of the physics world.
    EXPECT_FALSE(crate->GetPhySystem()->IsInWorld()) << "the bodies left the physics world";
    ASSERT_TRUE(crate->loadResources(0));
    Run(2);
    EXPECT_EQ(crate->GetMotion(), Mesh::M_KEYFRAMED);
    EXPECT_EQ(crate->GetAnimationsCount(), 1) << "the clip restarted";
    EXPECT_EQ(crate->GetPhySystem()->GetBulletSystem().GetBodyCount(), 1);
    EXPECT_TRUE(scene.world.IsObjectInAdvanceTime(crate));
}

TEST_F(MeshObjectTest, ResourcesOnDemandAndTheSameNameAgain)
{
    auto* idle = new Mesh();
    idle->GenerateID();
    // Place cannot be used here. Loading is on by default, and naming the file would already ask
    // for it, so the switch has to come before the name.
    idle->setLoadRes(false);
    idle->SetMesh_File("models/crate.msh");
    scene.world.AddObjectToWorld(idle, false);
    ASSERT_NE(idle->GetMeshFile(), nullptr) << "registered without loading";
    Start();
    EXPECT_EQ(idle->GetAnimableObject(), nullptr);
    EXPECT_FALSE(idle->isLoading());
    idle->setLoadRes(true);
    EXPECT_TRUE(idle->loadResources(0));
    EXPECT_TRUE(idle->isLoading());
    Run(2);
    ASSERT_NE(idle->GetAnimableObject(), nullptr) << "loaded on demand";
    // Kept to compare addresses: a mesh that loaded the file again would have a new chain. The
    // name below differs in its capitals alone.
    const asAbstractAnimableObject* chain = idle->GetAnimableObject();
    idle->SetMesh_File("MODELS/crate.msh");
    EXPECT_EQ(idle->GetAnimableObject(), chain) << "the same name again changes nothing";
}

TEST_F(MeshObjectTest, HiddenAndGlowingMeshes)
{
    Mesh* glowing = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    Mesh* hidden = Place("models/crate.msh", VECTOR3(3.0f, 0.0f, 0.0f), Mesh::M_FIXED, Mesh::FLAG_HIDDEN);
    Start();
    glowing->setHSGlowType(2);
    SimpleListDynamic<RenderableObject*, 4, 0> drawn;
    glowing->GetRenderableObjects(&drawn, false);
    EXPECT_EQ(drawn.GetCount(), 0) << "glow type 2 waits for the player's hunter sense";
    glowing->GetRenderableObjects(&drawn, true);
    EXPECT_EQ(drawn.GetCount(), 1) << "unless forced";
    // The list is added to and not cleared by the call, so it has to be emptied before the next
    // mesh is asked.
    drawn.Resize(0);
    hidden->GetRenderableObjects(&drawn, false);
    EXPECT_EQ(drawn.GetCount(), 0);
    // A mesh hidden by its flag from the start has to end up as one hidden later by Hide, which
    // the lines below compare.
    EXPECT_TRUE(hidden->IsCollisionSuspended()) << "a hidden mesh does not collide";
    hidden->Show();
    EXPECT_FALSE(hidden->IsCollisionSuspended());
    hidden->Hide();
    EXPECT_TRUE(hidden->IsCollisionSuspended());
}

TEST_F(MeshObjectTest, AMeshAddedAtRunTimeIsLitByTheLightsAroundItOnceItsChainIsBuilt)
{
    SceneLinksScope links;
    auto* lamp = new PointLight();
    lamp->GenerateID();
    lamp->SetPosition(VECTOR3(0.5f, 2.0f, 0.5f));
    lamp->SetDynamicLight(true);
    // The lamp is placed first, then finished, then added, and the clipper is set up from the
    // world's object list last, so the lamp is already in that list.
    lamp->LoadPhase2();
    scene.world.AddObjectToWorld(lamp, false);
    scene.world.GetWorldClipper().SetActive(true);
    scene.world.GetWorldClipper().DynamicInitialization(scene.world.GetObjectList());
    Start();
    // Placed after the clipper was set up and the world started, so it was not among the objects
    // the clipper began with and has to find its lights by itself.
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    Run(2);
    RenderableObject* drawn = crate->GetRenderableObject();
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->GetLightDirtyFlag()) << "marked for the renderer's light assignment";
    // What the renderer does for each visible renderable as it prepares a frame.
    drawn->AssignLights();
    EXPECT_GE(drawn->GetDynamicLightList().Find(lamp), 0);
}

// The game's hunter-sense list as the mesh offers itself to it and withdraws.
class HunterSenseRecorder : public GameFlowSeam {
public:
    HunterSenseRecorder() { GameFlowSeam::Install(this); }
    ~HunterSenseRecorder() override
    {
        // Uninstalls itself just when it is still the installed one, so a seam put in place later
        // is not thrown out.
        if (GameFlowSeam::Installed() == this) GameFlowSeam::Install(nullptr);
    }
    void HighlightInHunterSense(ClipObject* object, bool on) override { calls.emplace_back(object, on); }
    std::vector<std::pair<ClipObject*, bool>> calls;
};

TEST_F(MeshObjectTest, AMeshIsOfferedToTheHunterSenseListAtInitializeAndWithdrawnAtResetAndDestruction)
{
    HunterSenseRecorder hunter_sense;
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    Start();
    using Calls = std::vector<std::pair<ClipObject*, bool>>;
    EXPECT_EQ(hunter_sense.calls, (Calls{{crate, true}}));
    crate->Reset();
    // The list is compared as a whole: exactly one offer and one withdrawal, in this order and for
    // this mesh.
    EXPECT_EQ(hunter_sense.calls, (Calls{{crate, true}, {crate, false}}));

    // While this flag is up, Initialize and Reset run as usual but make no call, so the count
    // stays at 2. The flag is global and is lowered before the check, or later tests would inherit
    // it.
    g_world_internal_reset = true;
    crate->Initialize();
    crate->Reset();
    g_world_internal_reset = false;
    EXPECT_EQ(hunter_sense.calls.size(), 2u) << "an internal reset leaves the list alone";

    hunter_sense.calls.clear();
    auto* gone = new Mesh();
    delete gone;
    // A mesh that was neither added to a world nor initialised still withdraws itself. The deleted
    // pointer serves as a value to compare and is not followed.
    EXPECT_EQ(hunter_sense.calls, (Calls{{gone, false}})) << "the destructor withdraws it";
}

TEST_F(MeshObjectTest, TheMissingTexturePathClearsTheAmbientMap)
{
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    crate->setAmbientMap("Materials\\common\\default_white.dds");
    Start();
    RenderableObject* drawn = crate->GetRenderableObject();
    ASSERT_NE(drawn, nullptr);
    EXPECT_NE(drawn->GetAmbientMap(), nullptr) << "the map waited for the load";
    // This particular name stands for having no texture: the renderable loses its map, while the
    // mesh keeps the name, so that reading the property gives back what was set.
    crate->setAmbientMap(Mesh::kMissingTexture);
    EXPECT_EQ(drawn->GetAmbientMap(), nullptr);
    EXPECT_EQ(crate->getAmbientMap(), Mesh::kMissingTexture) << "the name is kept";
}

// ---- Listeners and names

TEST_F(MeshObjectTest, ANameBeyond260CharactersIsRefusedAndTheCurrentFileStays)
{
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    MeshFile* file = crate->GetMeshFile();
    // 7 + 400 + 4 = 411 characters. The refusal has to come before the old file is given up, or
    // the mesh would end with neither.
    const std::string too_long = "models/" + std::string(400, 'x') + ".msh";
    crate->SetMesh_File(too_long.c_str());
    EXPECT_EQ(crate->GetMeshFile(), file);
    EXPECT_STREQ(crate->GetMesh_File(), file->GetFileName());
}

TEST_F(MeshObjectTest, NoMeshFileKeepsAListenerOfAMeshThatMovedOnOrWent)
{
    // Registered, not loaded: the mesh's listener is the only one it adds.
    MeshFile* crate_file = files.meshes->create("models/crate.msh", 1);
    MeshFile* shelf_file = files.meshes->create("models/shelf.msh", 1);
    ASSERT_NE(crate_file, nullptr);
    ASSERT_NE(shelf_file, nullptr);
    // Taken as a base line, since a file object may have listeners of its own; what counts is the
    // difference of one.
    const int32_t crate_listeners = crate_file->getUpdateSlotCount();
    const int32_t shelf_listeners = shelf_file->getUpdateSlotCount();
    auto mesh = std::make_unique<Mesh>();
    mesh->SetMeshFile(crate_file);
    EXPECT_EQ(crate_file->getUpdateSlotCount(), crate_listeners + 1);
    // Moving to another file has to sign off from the old one, which would otherwise notify a mesh
    // that no longer uses it, or one already destroyed.
    mesh->SetMeshFile(shelf_file);
    EXPECT_EQ(crate_file->getUpdateSlotCount(), crate_listeners) << "the previous file lost the listener";
    EXPECT_EQ(shelf_file->getUpdateSlotCount(), shelf_listeners + 1);
    mesh.reset();
    EXPECT_EQ(shelf_file->getUpdateSlotCount(), shelf_listeners) << "the destructor withdrew it";
}

TEST_F(MeshObjectTest, AFileThatCannotBeReadLeavesTheMeshItsNameAndNoFile)
{
    std::vector<uint8_t> broken = MeshImage(CrateFile());
    // Half an image: the file exists and can be opened, and it is the reading that fails.
    broken.resize(broken.size() / 2);
    files.Write("models/broken.msh", broken);
    Mesh* first = Place("models/broken.msh", VECTOR3(0.0f, 0.0f, 0.0f), Mesh::M_FIXED);
    Mesh* second = Place("models/broken.msh", VECTOR3(2.0f, 0.0f, 0.0f), Mesh::M_DYNAMIC);
    ASSERT_NE(first->GetMeshFile(), nullptr);
    // Both meshes share one file object, so its destruction has to reach the two of them and not
    // just the first listener.
    ASSERT_EQ(second->GetMeshFile(), first->GetMeshFile());
    Start();
    EXPECT_EQ(files.meshes->get("models/broken.msh"), nullptr) << "the failed file was destroyed";
    for (Mesh* mesh : {first, second}) {
        EXPECT_EQ(mesh->GetMeshFile(), nullptr) << "no mesh keeps the destroyed file";
        // The name survives the file, with its slash turned into a backslash.
        EXPECT_STREQ(mesh->GetMesh_File(), "models\\broken.msh");
        EXPECT_EQ(mesh->GetRenderableObject(), nullptr);
        EXPECT_FALSE(mesh->HasDrawnGeometry());
    }
    // A few more frames with a mesh that has a name but no file: its advance has to cope with the
    // missing chain.
    Run(3);
}

// ---- Save state

TEST_F(MeshObjectTest, SaveStatesRoundTripWithAndWithoutTheDynamicBlock)
{
    Place("models/ground.msh", VECTOR3(0.0f, -1.0f, 0.0f), Mesh::M_FIXED);
    Mesh* fixed = Place("models/crate.msh", VECTOR3(0.0f, 0.0f, 0.0f), Mesh::M_FIXED, 0x2);
    Mesh* falling = Place("models/crate.msh", VECTOR3(3.0f, 5.0f, 0.0f), Mesh::M_DYNAMIC);
    Start();
    Mesh unloaded;  // no chain: no clip, nothing animated on load
    unloaded.SetMotion(Mesh::M_KEYFRAMED);
    // Only static and dynamic meshes write the dynamic block (two words and a flag).
    size_t sizes[4] = {};
    // Bare meshes without file or chain, so the motion type is the single difference between the
    // four states and the sizes show what it adds: 8 bytes for static and dynamic, nothing for
    // keyframed.
    for (uint32_t motion = 0; motion < 4; ++motion) {
        Mesh alone;
        alone.SetMotion(motion);
        sizes[motion] = SavePart([&](scStream& stream) { return alone.SaveState(stream); }).data.size();
    }
    EXPECT_EQ(sizes[Mesh::M_STATIC], sizes[Mesh::M_FIXED] + 8);
    EXPECT_EQ(sizes[Mesh::M_DYNAMIC], sizes[Mesh::M_FIXED] + 8);
    EXPECT_EQ(sizes[Mesh::M_KEYFRAMED], sizes[Mesh::M_FIXED]);

    struct Case {
        const char* what;
        Mesh* mesh;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a fixed mesh", fixed, 0x2},
        {"a dynamic mesh", falling, 0},
        {"a mesh without chain", &unloaded, 0},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const SavedPart part = SavePart([&](scStream& stream) { return c.mesh->SaveState(stream); }, &ok);
        ASSERT_TRUE(ok) << c.what;
        // A new mesh without a chain takes the state: flags and motion have to come over, while
        // the animation part must find nothing to act on.
        Mesh copy;
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return copy.LoadState(stream); })) << c.what;
        EXPECT_EQ(copy.GetMeshFlagWord(), c.flags) << c.what;
        EXPECT_EQ(copy.GetMotion(), c.mesh->GetMotion()) << c.what;
        EXPECT_EQ(copy.GetAnimationsCount(), -1) << c.what << ": no chain, no animation touched";
        // Cuts the state at every length from 0 to one byte short of the whole. LoadState has to
        // check each of its reads, since a single unchecked one would let some length pass.
        for (size_t readable = 0; readable < part.data.size(); ++readable) {
            Mesh reader;
            const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + long(readable));
            EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return reader.LoadState(stream); }))
                << c.what << " cut at " << readable;
        }
    }
    // The dynamic block wakes the bodies it saved awake.
    const SavedPart awake = SavePart([&](scStream& stream) { return falling->SaveState(stream); });
    // The state was saved while the crate was still falling. Ten seconds later it sleeps on the
    // ground, so being active after the load can come from the saved state alone.
    Run(200);
    ASSERT_FALSE(falling->GetPhySystem()->IsActive(-1));
    ASSERT_TRUE(LoadPart(awake, [&](scStream& stream) { return falling->LoadState(stream); }));
    EXPECT_TRUE(falling->GetPhySystem()->IsActive(-1));
}

// ---- Scripts

TEST_F(MeshObjectTest, TheScriptClassChecksItsArgumentsWithItsOwnTexts)
{
    // The script classes have to be registered before the runtime is made, or the binding used
    // below would have no class to attach to.
    RunStaticRegistrations();
    ScriptRuntime runtime;
    Mesh* crate = Place("models/crate.msh", VECTOR3(0.0f, 10.0f, 0.0f), Mesh::M_DYNAMIC);
    Start();
    ScriptBinding<Mesh>::Push(runtime.state(), crate, false);
    // Takes the pushed object off the stack and gives it the name that the scripts below use.
    lua_setglobal(runtime.state(), "crate");
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"return crate.M_FIXED, crate.M_STATIC, crate.M_DYNAMIC, crate.M_KEYFRAMED", "0,1,2,3"},
        {"return crate.Motion", "2"},
        {"crate.Motion = '3' return crate.Motion", "3"},
        {"crate.Motion = 'fast'", "error: Mesh.Motion: Wrong param! Expected Integer!"},
        {"crate.Motion = 7 return crate.Motion", "3"},
        {"crate:PlayAnimation('anim.ani', 1, 0)",
         "error: Mesh:PlayAnimation: Wrong params! Expected String, Number, Number and Boolean!"},
        {"return crate:PlayAnimation('missing.ani', 1, 0, true)", "-1"},
        {"crate:ApplyPointImpulse(VECTOR3:new(1, 0, 0))",
         "error: Mesh:ApplyPointImpulse: Wrong params! Expected VECTOR3 and VECTOR3"},
        {"crate:ApplyLinearImpulse(1)", "error: Mesh:ApplyLinearImpulse: Wrong param! Expected VECTOR3"},
        {"crate:ApplyLinearImpulse(VECTOR3:new(0, 1, 0), 'more', 3) return 'ok'", "ok"},
        {"crate:SetInteractive(1)", "error: Mesh:SetInteractive: Wrong param! Expected boolean!"},
        {"crate:SetInteractive(true) return 'ok'", "ok"},
        {"crate:SetAnimationSpeed(2)", "error: Mesh:SetAnimationSpeed: Wrong param! Expected number, number!"},
    };
    // The rows run in order on one crate and one runtime, so they build on each other: Motion is 2
    // at first, the text '3' is taken as a number and sets it to 3, and the refused 7 leaves that
    // 3 in place.
    for (const auto& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.result) << c.code;
    // Read on the C++ side: the call with true set the flag, and the call refused for its number
    // did not stand in the way.
    EXPECT_EQ(crate->GetMeshFlagWord() & Mesh::FLAG_INTERACTIVE, Mesh::FLAG_INTERACTIVE);
}

// ---- The physical layer without a physics system

// The editor loads a level's mesh files at once and places each chain as it reads the record: a
// dynamic figure lying 1.5 m up has its bodies placed at its pose there. Until they have been
// simulated the mesh keeps its own placement, so saving the level writes back what it read.
TEST_F(MeshObjectTest, AnEditorLoadAndSaveKeepADynamicFiguresPlacement)
{
    files.Write("models/figure.msh", FigureFile());
    struct EditorRun {
        // Remembers the old value before the constructor's body sets the flag, and the destructor
        // puts it back, also when an assertion ends the test early.
        bool was = g_is_editor_version;
        EditorRun() { g_is_editor_version = true; }
        ~EditorRun() { g_is_editor_version = was; }
    } editor;
    // On its back: its up axis along +z, its forward axis down.
    MATRIX4 lying = PlacedAt(VECTOR3(5.0f, 1.5f, 2.0f));
    // The second row becomes (0, 0, 1), so up points along +z, and the third becomes (0, -1, 0),
    // so forward points down. The translation in the fourth row stays.
    lying.m[1][1] = 0.0f;
    lying.m[1][2] = 1.0f;
    lying.m[2][1] = -1.0f;
    lying.m[2][2] = 0.0f;
    std::vector<uint8_t> placement(64);
    // Writes the matrix row by row, 16 floats of 4 bytes. The x of the position, m[3][0], is
    // number 12 and lands at byte 48.
    for (int i = 0; i < 16; ++i) StoreLEFloat(placement.data() + 4 * i, lying.m[i / 4][i % 4]);
    ObjectRecord record;
    record.type = OT_MESH;
    record.id = 7;
    record.name = "figure";
    record.properties = {{"1 Mesh File", 9, "models\\figure.msh"}, {"Motion Type", 7, "2"}};
    const uint32_t version = World::DEFAULT_MAP_VERSION;
    ChunkContent chunk{"Object", 7, ObjectRecordArrays(record)};
    // The order is fixed by the reader: the base record's arrays, then the placement, then the
    // grass block of this version.
    chunk.arrays.push_back(placement);
    for (auto& slot : GrassBlock(version, "", "")) chunk.arrays.push_back(slot);
    const std::vector<uint8_t> level = LevelFile({chunk});

    auto* figure = new Mesh();
    {
        UChunkFile file("figure.qew", level.data(), uint32_t(level.size()));
        ASSERT_TRUE(file.OpenChunk("Object", 7, COT_NAME_AND_ID));
        ASSERT_EQ(figure->LoadPhase1(&file, version), 0);
    }
    // The second load step and the entry into the world follow the record. AdvanceTime is not
    // called in this test, so the bodies are placed but not yet simulated.
    figure->LoadPhase2();
    scene.world.AddObjectToWorld(figure, false);
    Initialize();
    auto* physical = static_cast<asPhysicalAnimableObject*>(figure->GetAnimableObject()->GetComponent("Physical"));
    ASSERT_NE(physical, nullptr);
    EXPECT_TRUE(physical->IsAllDynamic()) << "a ragdoll";
    // The chest is 1.4 up its own axis, which now points along +z from the figure's z of 2: 2 +
    // 1.4 = 3.4. A body left in the upright pose would be found at z = 2.
    EXPECT_NEAR(figure->GetPhySystem()->GetCenterOfMass(1).z, 3.4f, 0.01f) << "its chest's body lies where its pose puts it";

    // The world's initialisation put the file system in its game mode, which writes no new files.
    FileObject::SetGameMode(false);
    const char* path = "figure.qew";
    {
        UChunkFile out(path, CFM_WRITE);
        ASSERT_TRUE(out.CreateChunk("Object", 7));
        EXPECT_EQ(figure->Save(&out, version, nullptr), 0);
        ASSERT_TRUE(out.CloseChunk());
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile saved(path, CFM_READ);
    ASSERT_TRUE(saved.OpenChunk("Object", 7, COT_NAME_AND_ID));
    // The placement follows the base record: type, id, name, link count, links, property count, and
    // three arrays a property.
    uint8_t count[4] = {};
    ASSERT_TRUE(saved.GetArray(5, count, sizeof count));
    // The record has no links, and arrays 0 to 5 end with the property count. Three arrays follow
    // for each property, so with 10 properties the placement would be array 6 + 30 = 36.
    const int at = 6 + 3 * int(LoadLE32(count));
    ASSERT_GT(saved.GetArraysCountInChunk(), at);
    // A missing array could answer with a negative length, which would turn into a huge size when
    // converted; it is raised to 0, and the size check below then fails plainly.
    std::vector<uint8_t> written(size_t(std::max(saved.GetArrayLength(at), 0)));
    ASSERT_EQ(written.size(), 64u);
    ASSERT_TRUE(saved.GetArray(at, written.data(), int(written.size())));
    EXPECT_TRUE(written == placement) << "the saved placement is the level's, to the byte";
}

TEST_F(MeshObjectTest, APhysicalLayerWithBodiesButNoPhysicsSystemMakesNoPhysicsCall)
{
    Place("models/crate.msh", VECTOR3(0.0f), Mesh::M_FIXED);
    Start();
    // Raised just around the making of the layer, so that it comes out with its bodies described
    // but no physics system bound, and lowered before the first assertion that could leave the
    // test.
    asPhysicalAnimableObject::SetBindingSuppressed(true);
    Mesh owner;
    std::unique_ptr<asPhysicalAnimableObject> layer(owner.CreateAnimableObjectFromMeshFile(files.Load("models/crate.msh")));
    asPhysicalAnimableObject::SetBindingSuppressed(false);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPhySystem(), nullptr);
    ASSERT_EQ(layer->GetBodyCount(), 1) << "the container has a body";
    // From here on the calls that would normally reach the physics are made one after another, in
    // both states and with the entry into the world pending; getting through them without a system
    // is the point.
    layer->SetAllDynamic(true);
    layer->AdvanceTime(0.05f);
    layer->SetAllDynamic(false);
    layer->SetAddToWorldPending(true);
    layer->AdvanceTime(0.05f);
    layer->ApplyPointImpulse(VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f), 0);
    VECTOR3 position;
    // The question is still answered with no body to ask, so the pose has to come from the
    // animation.
    EXPECT_TRUE(layer->GetNodePosition(0, &position)) << "the animated pose was passed on";
}

}  // namespace
}  // namespace tvk::test
