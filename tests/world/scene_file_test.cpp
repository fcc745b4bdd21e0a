// Scene files: the format read and written, and the merge of a scene into the objects a level
// loaded (found, moved, created, removed; twice in a row; without prefabs; damaged files).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileObject.h"
#include "files/SceneFileFormat.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/SceneFile.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/PrefabFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Leaves the rotation at identity and sets the translation, so an instance's expected position is
// simply the three arguments.
MATRIX4 At(float x, float y, float z)
{
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
    matrix.SetTranslation(VECTOR3(x, y, z));
    return matrix;
}

SceneContents Contents(std::vector<SceneGroup> prefabs, std::vector<SceneGroup> meshes) { return {prefabs, meshes}; }

// Succeeds when both the format writer and the close succeed; a refused scene returns before the
// explicit close. Callers create the target folder beforehand with CreatePathRecursive, since
// nothing here does.
bool WriteScene(const SceneContents& contents, const char* name)
{
    std::string error;
    UChunkFile file(name, CFM_WRITE);
    return WriteSceneFile(file, contents, error) && file.CloseChunkFile();
}

// Builds nine bytes: byte 0 stays zero, the prefab count is little-endian in bytes 1 to 4 and the
// mesh count in bytes 5 to 8. Both count instances, not groups. Header(5, 7) gives 00 05 00 00 00
// 07 00 00 00.
std::vector<uint8_t> Header(uint32_t prefabs, uint32_t meshes)
{
    std::vector<uint8_t> header(9, 0);
    StoreLE32(header.data() + 1, prefabs);
    StoreLE32(header.data() + 5, meshes);
    return header;
}

// Twelve little-endian floats, 48 bytes: the three rows of an identity rotation, then the
// translation (x, 0, 0). The matrix's fourth column is not part of the data.
std::vector<uint8_t> Transform(float x)
{
    std::vector<uint8_t> bytes(48, 0);
    const float values[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0};
    for (int i = 0; i < 12; ++i) StoreLEFloat(bytes.data() + 4 * i, values[i]);
    return bytes;
}

// Flattens groups into "file:instance" strings, so one comparison covers grouping, order and
// number of instances. A group without instances adds nothing and does not show up here.
std::vector<std::string> Names(const std::vector<SceneGroup>& groups)
{
    std::vector<std::string> names;
    for (const SceneGroup& group : groups)
        for (const SceneInstance& instance : group.instances) names.push_back(group.file + ":" + instance.name);
    return names;
}

SceneReadResult ReadBytes(const std::vector<ChunkContent>& chunks, SceneContents& out)
{
    // Declared before the file, so the vector outlives the chunk file that is built on a raw
    // pointer into it.
    const std::vector<uint8_t> bytes = BuildChunkFile(chunks).bytes;
    UChunkFile file("scene.scn", bytes.data(), uint32_t(bytes.size()));
    return ReadSceneChunks(file, out);
}

TEST(SceneFileFormat, AWrittenSceneReadsBackGroupByGroup)
{
    ObjectStatics statics;
    FileRoots roots;
    // The group for "meshes/none.msh" is empty: it must neither stop the write nor add a name when
    // the scene is read back.
    const SceneContents written = Contents({{"props/crate.fab", {{"a", At(1, 2, 3)}, {"b", At(4, 5, 6)}}}},
                                           {{"meshes/rock.msh", {{"rock", At(7, 8, 9)}}}, {"meshes/none.msh", {}}});
    FileObject::CreatePathRecursive("scenes/a.scn", true);
    ASSERT_TRUE(WriteScene(written, "scenes/a.scn"));
    SceneContents read;
    ASSERT_EQ(ReadSceneFile("C:\\scenes\\a.scn", read), SceneReadResult::Read) << "a drive prefix is dropped";
    EXPECT_EQ(Names(read.prefabs), (std::vector<std::string>{"props/crate.fab:a", "props/crate.fab:b"}));
    EXPECT_EQ(Names(read.meshes), (std::vector<std::string>{"meshes/rock.msh:rock"}));
    ExpectExact(read.prefabs[0].instances[1].matrix.GetTranslation(), VECTOR3(4, 5, 6));
    // A stored transform has no fourth column, so the reader has to supply this 1 itself.
    EXPECT_EQ(read.prefabs[0].instances[1].matrix.m[3][3], 1.0f);
    EXPECT_EQ(ReadSceneFile(nullptr, read), SceneReadResult::Missing);
    EXPECT_EQ(ReadSceneFile("scenes/none.scn", read), SceneReadResult::Missing);

    std::string error;
    UChunkFile file("scenes/long.scn", CFM_WRITE);
    // One character over the limit of 255. The writer has to refuse it and say why, not shorten
    // the name.
    EXPECT_FALSE(WriteSceneFile(file, Contents({}, {{"m.msh", {{std::string(256, 'x'), At(0, 0, 0)}}}}), error));
    EXPECT_NE(error.find("longer than 255"), std::string::npos) << error;
}

TEST(SceneFileFormat, CountsEndGroupsAndDamagedInstancesRefuseTheFile)
{
    SceneContents read;
    // Array 0 is the group's instance count, array 1 its file, then a name and a transform per
    // instance. The variants below rely on these positions: arrays[2] is the name "a", arrays[5]
    // the transform of "b".
    const ChunkContent one_group{"obj", 0, {U32Array(2), StringArray("p.fab"), StringArray("a"), Transform(1), StringArray("b"), Transform(2)}};
    // The count ends the group in its middle; a count beyond the groups ends the part.
    ASSERT_EQ(ReadBytes({{"header", 0, {Header(1, 0)}}, one_group}, read), SceneReadResult::Read);
    EXPECT_EQ(Names(read.prefabs), (std::vector<std::string>{"p.fab:a"}));
    // Five prefab instances and seven meshes are announced but two prefab instances exist. Running
    // out of groups is not damage: both are returned and the mesh list stays empty.
    ASSERT_EQ(ReadBytes({{"header", 0, {Header(5, 7)}}, one_group}, read), SceneReadResult::Read);
    EXPECT_EQ(Names(read.prefabs), (std::vector<std::string>{"p.fab:a", "p.fab:b"}));
    EXPECT_TRUE(read.meshes.empty());

    ChunkContent cut = one_group;
    // 20 bytes where a transform takes 48.
    cut.arrays[5] = std::vector<uint8_t>(20, 0);
    EXPECT_EQ(ReadBytes({{"header", 0, {Header(2, 0)}}, cut}, read), SceneReadResult::Malformed);
    // Instance "a" was intact and `read` still held two instances from the read before, yet a
    // malformed file must leave nothing behind in the output.
    EXPECT_TRUE(read.prefabs.empty());
    ChunkContent long_name = one_group;
    long_name.arrays[2] = StringArray(std::string(256, 'n'));
    EXPECT_EQ(ReadBytes({{"header", 0, {Header(2, 0)}}, long_name}, read), SceneReadResult::Malformed);
    // Eight bytes, one short of the nine a header takes.
    EXPECT_EQ(ReadBytes({{"header", 0, {std::vector<uint8_t>(8, 0)}}, one_group}, read), SceneReadResult::Malformed);
    EXPECT_EQ(ReadBytes({{"header", 0, {Header(2, 0)}}}, read), SceneReadResult::Missing) << "no \"obj\" chunk";
    EXPECT_EQ(ReadBytes({one_group}, read), SceneReadResult::Missing) << "no \"header\" chunk";
}

// `world` holds the objects and `loaded` lists those that came from the level; a merge has to keep
// both in step. Deriving from SceneFile lets Merge call Load directly.
class SceneMergeTest : public ::testing::Test, protected SceneFile {
protected:
    SceneMergeTest()
    {
        RegisterPrefabTestClasses();
        rock = Mesh("rock", "meshes/rock.msh", 1);
        // Loaded with a different file from the one Yard() gives it, so a merge has to change the
        // mesh as well as the matrix.
        tree = Mesh("tree", "meshes/old.msh", 2);
        gone = Mesh("gone", "meshes/gone.msh", 3);
        p1 = Placement("p1", 4, false, PrefabTemplate::AddPrefabName("props/x.fab"));
        // Shares p1's prefab file and differs in the custom flag, so its survival can be put down
        // to that flag alone.
        custom = Placement("custom", 5, true, PrefabTemplate::AddPrefabName("props/x.fab"));
        nameless = Placement("nameless", 6, false, PrefabPosition::NO_NAME_ID);
        // A prefab's mesh of the same name as a level mesh: never found, never removed by name.
        owned = Mesh("rock", "meshes/rock.msh", 7);
        owned->SetOwner(p1);
        p1->GetChildList().Add(owned->GetID());
        // Mesh() listed it with the level's objects. Taking it out leaves it known to the world
        // and to its owner p1, but not to the level's list.
        loaded.Remove(owned);
        FileObject::CreatePathRecursive("scenes/s.scn", true);
    }

    // The fixed id lets a test ask GetObjectFromID whether the object still exists, without
    // following a pointer that a merge may have left dangling.
    FakeMeshObject* Mesh(const char* name, const char* file, uint32_t id)
    {
        auto* mesh = new FakeMeshObject();
        mesh->SetID(id);
        mesh->SetName(name);
        mesh->mesh_file = file;
        world.AddObjectToWorld(mesh, false);
        loaded.Add(mesh);
        return mesh;
    }
    PrefabPosition* Placement(const char* name, uint32_t id, bool is_custom, uint32_t name_id)
    {
        auto* placement = new PrefabPosition();
        placement->SetID(id);
        placement->SetName(name);
        placement->SetCustomPrefab(is_custom);
        placement->SetPrefabNameHash(name_id);
        world.AddObjectToWorld(placement, false);
        loaded.Add(placement);
        return placement;
    }
    // Set against the fixture, this scene finds p1 and rock, finds tree under another case and
    // with a new file, adds p2 and "new", and leaves out gone.
    SceneContents Yard()
    {
        return Contents({{"props/x.fab", {{"p1", At(1, 0, 0)}, {"p2", At(2, 0, 0)}}}},
                        {{"meshes/rock.msh", {{"rock", At(3, 0, 0)}}},
                         {"meshes/tree.msh", {{"TREE", At(4, 0, 0)}}},
                         {"meshes/new.msh", {{"new", At(5, 0, 0)}}}});
    }
    // Goes through a real file, so a merge test covers writing and reading too. `skip_prefabs` is
    // handed on to Load.
    bool Merge(const SceneContents& contents, bool skip_prefabs = false)
    {
        return WriteScene(contents, "scenes/s.scn") && Load("scenes/s.scn", &loaded, skip_prefabs);
    }
    // A snapshot of pointers in list order: comparing two of them reveals a created, removed or
    // reordered object.
    std::vector<BaseObject*> Objects() const { return {world.GetObjectList().begin(), world.GetObjectList().end()}; }

    // Declared ahead of `world`, so these are set up before it and torn down after it.
    ObjectStatics statics;
    FileRoots roots;
    FakeMeshSeam meshes;
    World world{true};
    SimpleListDynamic<BaseObject*, 4, 0> loaded;
    FakeMeshObject *rock, *tree, *gone, *owned;
    PrefabPosition *p1, *custom, *nameless;
};

TEST_F(SceneMergeTest, TheSceneMovesMakesAndRemovesItsMeshesAndPrefabInstances)
{
    ASSERT_TRUE(Merge(Yard()));
    ExpectExact(rock->GetPosition(), VECTOR3(3, 0, 0));
    EXPECT_EQ(rock->bounding_updates, 0) << "the same file: only the matrix is set";
    EXPECT_EQ(tree->mesh_file, "meshes/tree.msh") << "found ignoring case, given its new file";
    EXPECT_EQ(tree->bounding_updates, 1);
    // It has the same name as rock, which moved to (3, 0, 0), so staying at the origin shows that
    // the name lookup passed it by.
    ExpectExact(owned->GetPosition(), VECTOR3(0, 0, 0));
    EXPECT_EQ(BaseObject::GetObjectFromID(3), nullptr) << "a mesh the scene no longer lists leaves the world";
    EXPECT_EQ(loaded.Find(gone), -1);
    ExpectExact(p1->GetPosition(), VECTOR3(1, 0, 0));
    EXPECT_TRUE(custom->IsInWorld()) << "custom prefab instances are never removed";
    EXPECT_TRUE(nameless->IsInWorld()) << "nor those without a prefab name";

    auto* p2 = dynamic_cast<PrefabPosition*>(BaseObject::FindObject("p2", nullptr, OT_PREFAB_POSITION));
    auto* fresh = dynamic_cast<FakeMeshObject*>(BaseObject::FindObject("new", nullptr, OT_MESH));
    ASSERT_TRUE(p2 && fresh);
    // A created instance takes its prefab id from its group's file name, as a CRC that ignores
    // case.
    EXPECT_EQ(p2->GetPrefabNameHash(), CRC32NoCase("props/x.fab"));
    ExpectExact(p2->GetPosition(), VECTOR3(2, 0, 0));
    EXPECT_EQ(fresh->mesh_file, "meshes/new.msh");
    EXPECT_GE(loaded.Find(p2), 0);
    EXPECT_GE(loaded.Find(fresh), 0);

    const std::vector<BaseObject*> before = Objects();
    const int listed = loaded.GetCount();
    ASSERT_TRUE(Merge(Yard()));
    EXPECT_EQ(Objects(), before) << "a second merge neither creates nor removes";
    EXPECT_EQ(loaded.GetCount(), listed);
    // After the first merge tree already has "meshes/tree.msh", so the second merge sees no change
    // of file and the count stays at 1.
    EXPECT_EQ(tree->bounding_updates, 1);
}

TEST_F(SceneMergeTest, WithoutPrefabsTheInstancesAreCountedButNeitherMadeNorKept)
{
    SceneContents scene = Yard();
    ASSERT_TRUE(Merge(scene, true));
    // The scene does list p1, but a skipped prefab part marks nothing as kept, so p1 is removed
    // like an unlisted instance.
    EXPECT_EQ(BaseObject::GetObjectFromID(4), nullptr) << "p1 is not kept, so it goes";
    EXPECT_EQ(BaseObject::FindObject("p2", nullptr, 0), nullptr);
    EXPECT_TRUE(custom->IsInWorld());
    ExpectExact(rock->GetPosition(), VECTOR3(3, 0, 0));  // the mesh part follows the counted prefab part
}

TEST_F(SceneMergeTest, AMeshThatCannotBeMadeStillCountsAndTheRestGoesOn)
{
    ObjectFactory::destroy();
    ObjectFactory::getInstance().registerObjects();
    // A factory method that returns null stands for a class whose creation fails. The factory is
    // rebuilt first so that this method is the one registered for meshes.
    ObjectFactory::getInstance().RegisterFactoryMethod("Mesh", OT_MESH, [] { return static_cast<BaseObject*>(nullptr); });
    // The mesh that fails comes first, so rock can reach (6, 0, 0) only if the merge carries on
    // after the failure.
    const SceneContents scene = Contents({}, {{"meshes/new.msh", {{"new", At(5, 0, 0)}}}, {"meshes/rock.msh", {{"rock", At(6, 0, 0)}}}});
    ASSERT_TRUE(Merge(scene));
    EXPECT_EQ(BaseObject::FindObject("new", nullptr, 0), nullptr);
    ExpectExact(rock->GetPosition(), VECTOR3(6, 0, 0));
    EXPECT_EQ(BaseObject::GetObjectFromID(2), nullptr) << "unlisted meshes still go";
}

TEST_F(SceneMergeTest, ScenesThatDoNotLoadChangeNothing)
{
    const std::vector<BaseObject*> before = Objects();
    roots.user().write("scenes/noobj.scn", BuildChunkFile({{"header", 0, {Header(0, 1)}}}).bytes);
    EXPECT_FALSE(Load("scenes/noobj.scn", &loaded, false));
    // One instance is announced and named but has no transform, so the scene is malformed, whereas
    // the file above lacks the whole "obj" chunk.
    const ChunkContent cut{"obj", 0, {U32Array(1), StringArray("meshes/new.msh"), StringArray("new")}};
    roots.user().write("scenes/cut.scn", BuildChunkFile({{"header", 0, {Header(0, 1)}}, cut}).bytes);
    EXPECT_FALSE(Load("scenes/cut.scn", &loaded, false));
    EXPECT_FALSE(Load(nullptr, &loaded, false));
    EXPECT_FALSE(Load("scenes/missing.scn", &loaded, false));
    ASSERT_TRUE(WriteScene(Yard(), "scenes/s.scn"));
    // The file is valid this time; the missing object list alone makes Load fail.
    EXPECT_FALSE(Load("scenes/s.scn", nullptr, false));
    EXPECT_EQ(Objects(), before);
    // No scene here lists gone, so it would be among the first losses if a failed load had started
    // to merge.
    EXPECT_TRUE(gone->IsInWorld());
}

}  // namespace
}  // namespace tvk::test
