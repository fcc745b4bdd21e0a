// Mesh containers: shared creation and reference counts, the container index order, parents by
// name and through a bind list, relative transforms, duplicate and unknown names, leaves, the
// rigid-body maps, waiting for members that load, and the save state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// Checks how several mesh files are merged into one numbered object hierarchy. Body and Weapon
// describe two small models; the fixture writes and loads them, Pair puts them in a list, and
// MeshContainer::Create turns the list into a container. Containers are shared through a global
// registry, so a test has to give back the references it took, or the counts another test sees
// would be off. The later tests change the input: a bind list, odd names, files still loading, and
// a saved state.
MeshFileDescription Body()
{
    MeshFileDescription body;
    body.meshes = {QuadMesh("torso", 1.0f)};
    body.meshes[0].parent = "spine";
    body.bones = {Bone("root", "", VECTOR3(0, 1, 0)), Bone("spine", "root", VECTOR3(0, 2, 0)),
                  Bone("hand", "spine", VECTOR3(1, 2, 0))};
    body.dummies = {Dummy("tip", "hand", VECTOR3(2, 2, 0))};
    return body;
}

// The barrel is this file's only root and so the one object a bind list can attach; the muzzle
// hangs below it and shows that children follow.
MeshFileDescription Weapon()
{
    MeshFileDescription weapon;
    weapon.meshes = {BoxShape("barrel", VECTOR3(1.0f))};
    // This offset is read back in the bind list test as the attached barrel's relative position.
    weapon.meshes[0].position = VECTOR3(0.5f, 0.0f, 0.0f);
    weapon.dummies = {Dummy("muzzle", "barrel", VECTOR3(1.0f, 0.0f, 0.0f))};
    return weapon;
}

class MeshContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.Write("models/body.msh", Body());
        fixture.Write("models/weapon.msh", Weapon());
        body = fixture.Load("models/body.msh");
        weapon = fixture.Load("models/weapon.msh");
        // A fatal failure in SetUp keeps the test body from running, so the tests use both files
        // without checking them.
        ASSERT_TRUE(body && weapon);
    }
    // The order counts: `a` becomes file 0 and `b` file 1, which settles the object numbers and is
    // part of what makes two lists equal.
    MeshContainer::MeshList Pair(MeshFile* a, MeshFile* b)
    {
        MeshContainer::MeshList list;
        list.Add(a);
        list.Add(b);
        return list;
    }

    MeshFixture fixture;
    MeshFile* body = nullptr;
    MeshFile* weapon = nullptr;
};

TEST_F(MeshContainerTest, CreationIsSharedOverTheSameFilesInTheSameOrder)
{
    // Taken before any container exists, so that the end of the test can show every set reference
    // was returned.
    const int32_t references = body->GetGeometrySet()->GetReferenceCount();
    MeshContainer::MeshList list = Pair(body, weapon);
    MeshContainer* a = MeshContainer::Create(list, nullptr);
    MeshContainer* b = MeshContainer::Create(list, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(body->GetGeometrySet()->GetReferenceCount(), references + 1) << "one set reference per container";
    MeshContainer::MeshList reversed = Pair(weapon, body);
    MeshContainer* c = MeshContainer::Create(reversed, nullptr);
    EXPECT_NE(c, a);
    MeshContainer::BindList binds;
    // One key per file in list order. 0 leaves the body's roots alone, and the CRC of "hand"
    // attaches the weapon's.
    binds.Add(0);
    binds.Add(CalcStringCRC32("hand"));
    MeshContainer* bound = MeshContainer::Create(list, &binds);
    EXPECT_NE(bound, a) << "a bind list makes another container";
    EXPECT_EQ(MeshContainer::Create(list, &binds), bound);
    MeshContainer::BindList shortList;
    shortList.Add(7);
    // One key for two files does not fit, so this call returns the unbound container and adds its
    // third reference.
    EXPECT_EQ(MeshContainer::Create(list, &shortList), a) << "a bind list of another length is ignored";
    EXPECT_EQ(MeshContainer::GetContainerCount(), 3);
    // One removal for each Create that returned `a`: the first two and the one with the short bind
    // list. The last of them takes the container out of the registry.
    for (int i = 0; i < 3; ++i) a->RemoveReference();
    EXPECT_EQ(MeshContainer::GetContainerCount(), 2);
    c->RemoveReference();
    // Created twice, so released twice.
    bound->RemoveReference();
    bound->RemoveReference();
    EXPECT_EQ(MeshContainer::GetContainerCount(), 0);
    EXPECT_EQ(body->GetGeometrySet()->GetReferenceCount(), references);
}

TEST_F(MeshContainerTest, ObjectsAreNumberedMeshesThenBonesThenDummiesWithTheirParents)
{
    MeshContainer::MeshList list = Pair(body, weapon);
    MeshContainer* container = MeshContainer::Create(list, nullptr);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(container->GetObjectCount(), 7);
    EXPECT_EQ(container->GetMeshesCount(), 2);
    EXPECT_EQ(container->GetBoneCount(), 3);
    EXPECT_EQ(container->GetDummyCount(), 2);
    // Kind comes first and the file's place in the list second, which is why "barrel" from the
    // second file precedes the bones of the first.
    const char* order[] = {"torso", "barrel", "root", "spine", "hand", "tip", "muzzle"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(container->GetObjectName(i), order[i]);
    int32_t file = 0, local = 0;
    // Object 6 is "muzzle": file 1, and local index 1 behind the barrel.
    container->GetObjectIndices(6, file, local);
    EXPECT_EQ(file, 1);
    EXPECT_EQ(local, 1);
    container->GetObjectIndices(99, file, local);
    EXPECT_EQ(file, -1);
    // The way back: local object 3 of the body is "hand", after torso, root and spine, and is
    // number 4 in the container.
    EXPECT_EQ(container->GetObjectIndex(0, 3), 4);
    EXPECT_EQ(container->GetObjectIndex(5, 0), -1);
    EXPECT_EQ(container->GetIndex("hand"), 4);
    EXPECT_EQ(container->GetIndex("nothing"), -1);
    // The container takes its own object index here, 4, not the bone's position among the bones.
    // The hand is bound at x = 1, hence -1 in the inverse.
    EXPECT_FLOAT_EQ(container->GetBoneMatrix(4)->m[3][0], -1.0f) << "the hand's inverse bind pose";
    const int32_t* parents = container->GetParentMap();
    EXPECT_EQ(parents[0], 3) << "torso under spine";
    EXPECT_EQ(parents[2], -1);
    EXPECT_EQ(parents[5], 4);
    EXPECT_EQ(parents[1], -1) << "without a bind list the weapon is a root";
    EXPECT_EQ(parents[6], 1);
    // The first entry is the number of children and their indices follow: spine holds the torso
    // and the hand.
    const int32_t* children = container->GetChildMap(3);
    ASSERT_EQ(children[0], 2);
    EXPECT_EQ(children[1], 0);
    EXPECT_EQ(children[2], 4);
    // The walk goes up from the first object looking for the second: tip, hand, spine, root. An
    // object counts as lower or equal to itself, while objects in separate trees are unrelated.
    EXPECT_TRUE(container->IsLowerOrEqualInHierarchy(5, 2));
    EXPECT_TRUE(container->IsLowerOrEqualInHierarchy(2, 2));
    EXPECT_FALSE(container->IsLowerOrEqualInHierarchy(2, 5));
    EXPECT_FALSE(container->IsLowerOrEqualInHierarchy(6, 2));
    // The leaves: objects without children.
    std::vector<int32_t> leaves(container->GetLowestChildList().begin(), container->GetLowestChildList().end());
    EXPECT_EQ(leaves, (std::vector<int32_t>{0, 5, 6}));
    // The parent-first order: every object once, each after its parent.
    const SimpleListDynamic<int32_t, 4, 0>& parentFirst = container->GetParentFirstOrder();
    ASSERT_EQ(parentFirst.GetCount(), container->GetObjectCount());
    // Inverts the order, from object to position. With -1 for objects not yet seen and the count
    // already matched, an object listed twice would leave another at -1.
    std::vector<int32_t> place(size_t(parentFirst.GetCount()), -1);
    for (int32_t at = 0; at < parentFirst.GetCount(); ++at) place[size_t(parentFirst[at])] = at;
    for (int32_t i = 0; i < container->GetObjectCount(); ++i) {
        ASSERT_GE(place[size_t(i)], 0) << "object " << i;
        if (parents[i] >= 0) {
            EXPECT_LT(place[size_t(parents[i])], place[size_t(i)]) << "object " << i;
        }
    }
    // Relative transforms: a child in its parent's space.
    VECTOR3 position;
    QUAT rotation;
    container->GetRelPositionAndRotation(4, position, rotation);
    // The hand at (1, 2, 0) under the spine at (0, 2, 0) leaves (1, 0, 0).
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(rotation.w, 1.0f);
    container->GetRelPositionAndRotation(2, position, rotation);
    EXPECT_FLOAT_EQ(position.y, 1.0f) << "a root keeps its header transform";
    container->RemoveReference();
}

TEST_F(MeshContainerTest, ABindListParentsAFilesRootsToAnObjectOfAnother)
{
    MeshContainer::MeshList list = Pair(body, weapon);
    MeshContainer::BindList binds;
    binds.Add(0);
    binds.Add(CalcStringCRC32("hand"));
    MeshContainer* container = MeshContainer::Create(list, &binds);
    ASSERT_NE(container, nullptr);
    const int32_t* parents = container->GetParentMap();
    EXPECT_EQ(parents[1], 4) << "the barrel hangs from the hand";
    EXPECT_EQ(parents[2], -1) << "bind key 0 names nothing";
    EXPECT_EQ(parents[6], 1) << "objects with a parent of their own keep it";
    VECTOR3 position;
    QUAT rotation;
    container->GetRelPositionAndRotation(1, position, rotation);
    // Not converted into the hand's space: with the hand at x = 1 that would have given -0.5.
    EXPECT_FLOAT_EQ(position.x, 0.5f) << "attached roots keep their header transform";
    // The muzzle now reaches root through the barrel, the hand and the spine; without the bind
    // list the same question is answered with false.
    EXPECT_TRUE(container->IsLowerOrEqualInHierarchy(6, 2));
    EXPECT_EQ(container->GetBindCrcList()->GetCount(), 2);
    container->RemoveReference();
}

TEST_F(MeshContainerTest, NamesUnknownParentsCyclesAndRigidBodyMaps)
{
    MeshFileDescription odd;
    odd.meshes = {QuadMesh("twin", 1.0f), QuadMesh("twin", 1.0f), QuadMesh("orphan", 1.0f)};
    odd.meshes[2].parent = "nobody";
    // Each bone names the other as its parent, so a walk upwards never meets a root.
    odd.bones = {Bone("a", "b", VECTOR3(0)), Bone("b", "a", VECTOR3(0))};
    fixture.Write("models/odd.msh", odd);
    MeshFile* mesh = fixture.Load("models/odd.msh");
    ASSERT_NE(mesh, nullptr);
    MeshContainer* container = MeshContainer::Create(mesh);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetIndex("twin"), 1) << "the later object of a name wins";
    EXPECT_EQ(container->GetParentMap()[2], -1) << "a parent that names nothing makes a root";
    // Bones that name each other: the hierarchy walks end.
    EXPECT_FALSE(container->IsLowerOrEqualInHierarchy(3, 0));
    EXPECT_TRUE(container->IsLowerOrEqualInHierarchy(3, 4));
    // The order is empty for the whole container, so the twins and the orphan are missing too,
    // though they are in no loop.
    EXPECT_EQ(container->GetParentFirstOrder().GetCount(), 0) << "no order puts looping parents first";

    EXPECT_EQ(container->GetRBIndex("twin"), -1) << "no maps yet";
    container->AllocateRBMaps(3);
    int32_t* objToRb = container->GetObjToRbMap();
    int32_t* rbParents = container->GetRbParentMap();
    // Object 4, bone "b", carries body 0, and bodies 1 and 2 hang under it. Entries left alone
    // count as none, not as body 0.
    objToRb[4] = 0;
    rbParents[1] = 0;
    rbParents[2] = 0;
    // The nearest map is worked out from the object map, so it has to be computed after that map
    // is filled.
    container->ComputeNearestRBMap();
    EXPECT_EQ(container->GetNearestRBMap()[3], 0) << "bone a finds body 0 on bone b, its parent";
    EXPECT_EQ(container->GetNearestRBMap()[0], -1);
    EXPECT_EQ(container->GetRbChildIdx(0), -1) << "two bodies under one parent";
    rbParents[2] = -1;
    // With body 2 detached, body 1 is the only child left and is returned. The child lookup reads
    // the parent map directly and needs no new computation.
    EXPECT_EQ(container->GetRbChildIdx(0), 1);
    EXPECT_EQ(container->GetRBIndex("b"), 0);
    container->RemoveReference();
}

TEST_F(MeshContainerTest, AContainerWaitsForItsMembersToLoad)
{
    MeshFile* late = fixture.meshes->loadAsync("models/weapon2.msh", 1, 0);
    EXPECT_EQ(late, nullptr) << "no such file";
    fixture.Write("models/weapon2.msh", Weapon());
    // The same name works now that the file exists; the earlier miss is not remembered.
    late = fixture.meshes->loadAsync("models/weapon2.msh", 1, 0);
    ASSERT_NE(late, nullptr);
    MeshContainer::MeshList list = Pair(body, late);
    MeshContainer* container = MeshContainer::Create(list, nullptr);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->state(), ResourceOwner::State::Loading);
    EXPECT_EQ(container->GetPendingLoads(), 1);
    // The five are the body's objects, numbered without the weapon: "tip" is 4 for now.
    EXPECT_EQ(container->GetObjectCount(), 5) << "the loading file has no objects yet";
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(container->state(), ResourceOwner::State::Loaded);
    // The container renumbers itself when the file arrives. The barrel slips in at 1 and "tip"
    // moves to 5, so indices taken while loading must not be kept.
    EXPECT_EQ(container->GetObjectCount(), 7);
    EXPECT_EQ(container->GetIndex("muzzle"), 6);
    container->RemoveReference();
}

// A body over a container whose only file is still loading has no nodes: it advances and computes
// nothing (its pose arrays do not exist yet), then has the file's pose once the file is in.
TEST_F(MeshContainerTest, ABodyOverAContainerWithoutObjectsYetAdvancesWithoutAPose)
{
    fixture.Write("models/late.msh", Weapon());
    MeshFile* late = fixture.meshes->loadAsync("models/late.msh", 1, 0);
    ASSERT_NE(late, nullptr);
    MeshContainer* container = MeshContainer::Create(late);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetObjectCount(), 0);
    {
        // The inner block ends the body before the container's reference is given back.
        asKeyframedAnimableObject posed;
        posed.SetMeshContainer(container);
        posed.AdvanceTime(1.0f / 30.0f);
        posed.ComputeAbsFromRel(true);
        VECTOR3 muzzle(0.0f, 0.0f, 0.0f);
        // The name is not known yet, and the lookup says so by returning false.
        EXPECT_FALSE(posed.GetAffineParts(CalcStringCRC32("muzzle"), &muzzle, nullptr));
        ASSERT_TRUE(fixture.settle());
        // Advancing again is enough to pick up the new objects; SetMeshContainer is not called a
        // second time.
        posed.AdvanceTime(1.0f / 30.0f);
        EXPECT_TRUE(posed.GetAffineParts(CalcStringCRC32("muzzle"), &muzzle, nullptr));
    }
    container->RemoveReference();
}

TEST_F(MeshContainerTest, TheSaveStateNamesTheFilesAndLoadsThemBack)
{
    MeshContainer::MeshList list = Pair(body, weapon);
    MeshContainer* container = MeshContainer::Create(list, nullptr);
    std::vector<uint8_t> buffer(256);
    scStream out;
    out.Initialize(buffer.data(), int(buffer.size()), 0);
    ASSERT_TRUE(MeshContainer::SaveState(out, container));
    ASSERT_TRUE(MeshContainer::SaveState(out, nullptr));
    EXPECT_EQ(out.GetDataSize(), 4u) << "count 2, two string indices, then a null container's 0";
    EXPECT_EQ(buffer[3], 0);

    scStream in;
    in.Initialize(buffer.data(), int(buffer.size()), int(out.GetDataSize()));
    in.SetNumStrings(out.GetNumStrings());
    // The saved bytes hold only string indices, so the reader needs the names as well. GetString
    // counts them from 1 and InsertString from 0.
    for (uint32_t s = 0; s < out.GetNumStrings(); ++s) in.InsertString(s, out.GetString(s + 1));
    MeshContainer* loaded = nullptr;
    ASSERT_TRUE(MeshContainer::LoadState(in, loaded));
    EXPECT_EQ(loaded, container) << "the same files give the shared container";
    EXPECT_EQ(container->GetReferenceCount(), 2);
    // Starts out holding the shared container, so that reading the null record has something to
    // replace. Records are read in the order they were saved.
    MeshContainer* cleared = loaded;
    ASSERT_TRUE(MeshContainer::LoadState(in, cleared));
    EXPECT_EQ(cleared, nullptr);
    EXPECT_EQ(container->GetReferenceCount(), 1) << "the replaced container lost its reference";

    // An unknown string, or a stream that ends, fails and leaves the argument alone.
    const uint8_t bad[] = {1, 9};
    scStream broken;
    broken.Initialize(const_cast<uint8_t*>(bad), 2, 2);
    MeshContainer* kept = container;
    EXPECT_FALSE(MeshContainer::LoadState(broken, kept));
    EXPECT_EQ(kept, container);
    scStream shortStream;
    // The same bytes cut off after the count, so reading the index runs into the end.
    shortStream.Initialize(const_cast<uint8_t*>(bad), 1, 1);
    EXPECT_FALSE(MeshContainer::LoadState(shortStream, kept));
    EXPECT_EQ(kept, container);
    // The failed loads took and dropped nothing, so a single reference is left to return.
    container->RemoveReference();
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// Compares each built state with the bytes SyncSeedFile returns for its name; a mismatch is
// reported under the seed's name, and the remaining seeds are still checked.
TEST(MeshContainer, TheFuzzCorpusHoldsTheBuildersStates)
{
    for (const NamedInput& seed : ContainerStateFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("mesh_container_state", seed.name, seed.bytes), seed.bytes) << seed.name;
}

}  // namespace
}  // namespace tvk::test
