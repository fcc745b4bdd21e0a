// Console mesh capture: while a PS2 or Wii stream is created a mesh reads its console files
// instead of its ".msh" (strip batches, the strip file's removals, the console morph-target names,
// the level siblings), building no drawable data; and objects removed from a loaded mesh file.
#include <gtest/gtest.h>

#include "anim/MeshCapture.h"
#include "anim/MeshFile.h"
#include "files/FileObject.h"
#include "files/ResourceNames.h"
#include "base/ByteOrder.h"
#include "support/LogCapture.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// Checks the console side of mesh loading on files built in memory: the strip arithmetic, the
// morph-target paths, the capture and the removal of objects. ConsoleMesh makes an image and the
// fixture stores it under a model path. Two globals then steer a load: g_is_creating_stream
// switches to console files, and g_saving_platform picks the kind, 2 reading ".p2m" and 4 reading
// ".wmh". They have to be set before the load and are reset after each fixture test. Capture
// reaches the streaming step directly, without them.
TEST(MeshCapture, StripsAreCutIntoBatchesOfSixtyTwoTriangles)
{
    struct Case {
        int32_t indices, batches, last;
    };
    // A strip of n indices holds n - 2 triangles. 65 indices make 63 triangles: one full batch of
    // 62 and one triangle over, which takes 3 indices. `last` is the index count of a partly
    // filled batch and is 0 when the final one is full, as with 64 and 126.
    for (const Case c : {Case{64, 1, 0}, Case{65, 2, 3}, Case{3, 1, 3}, Case{2, 0, 0}, Case{126, 2, 0}, Case{127, 3, 3}}) {
        // Starting at -1 shows that the zeros expected for 2 indices are really written.
        int32_t batches = -1, last = -1;
        StripBatches(c.indices, batches, last);
        EXPECT_EQ(batches, c.batches) << c.indices;
        EXPECT_EQ(last, c.last) << c.indices;
    }
}

// A console mesh: the ".msh" layout with a strip of `indices` indices and the arrays the console
// readers step over.
std::vector<uint8_t> ConsoleMesh(bool wii, uint16_t indices)
{
    MeshFileDescription file;
    // One mesh for each outcome: "Head" stays, "face" goes only when a strip file names it, and
    // "L_hb" goes without being named.
    file.meshes = {QuadMesh("Head", 1.0f), QuadMesh("face", 1.0f), QuadMesh("L_hb", 1.0f)};
    file.bones = {Bone("root", "", VECTOR3(0))};
    std::vector<ChunkContent> chunks = MeshChunks(file);
    for (size_t m = 1; m <= 3; ++m) {
        // Only the stored 16-bit count changes; no strip of that length is added to the arrays.
        StoreLE16(chunks[m].arrays[0].data() + 50, indices);
        chunks[m].arrays.resize(3);
        // A Wii mesh carries six arrays behind the first three and a PS2 mesh five.
        for (int extra = 0; extra < (wii ? 6 : 5); ++extra) chunks[m].arrays.push_back({1, 2, 3});
    }
    return MeshImage(chunks);
}

class MeshCaptureTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The globals outlive a test, so leaving them set would send later loads in the same
        // process to console files.
        g_is_creating_stream = false;
        g_saving_platform = 0;
    }
    MeshFixture fixture;
};

// The capture's own steps, which the mesh file keeps to itself.
struct Capture : MeshFile {
    // The using-declaration below makes the inherited step callable from a test.
    Capture() : MeshFile(1, false, false) {}
    using MeshFile::StreamGeometrySet;
};

TEST_F(MeshCaptureTest, APS2CaptureReadsTheConsoleFilesAndRemovesWhatTheStripFileNames)
{
    fixture.Write("models/b.p2m", ConsoleMesh(false, 65));
    fixture.Write("models/b_lod1.p2m", ConsoleMesh(false, 4));
    fixture.write("models/b_strip.def", "#strip\n{\nface\nL_hb\n}\n");
    auto* probe = new Capture;
    // Called directly, the step leaves its names to be inspected; the complete load further down
    // ends with none.
    ASSERT_TRUE(probe->StreamGeometrySet("models/b.msh", 0, false));
    // "L_hb" goes by itself; the strip file removes "face" (and finds "L_hb" gone already).
    EXPECT_EQ(probe->GetObjectCount(), 2);
    EXPECT_EQ(probe->GetMeshCount(), 1);
    EXPECT_STREQ(probe->GetObjectName(0), "Head");
    EXPECT_STREQ(probe->GetObjectName(1), "root");
    EXPECT_EQ(probe->GetObjectHeader(0), nullptr) << "only names and counts stay";
    delete probe->GetGeometrySet();

    g_is_creating_stream = true;
    g_saving_platform = 2;
    MeshFile* mesh = fixture.Load("models/b.msh");
    ASSERT_NE(mesh, nullptr) << "no .msh needed: the console file stands in";
    // The base name changes along with the extension and has its slashes turned round.
    EXPECT_STREQ(mesh->GetBaseFileName(), "models\\b.p2m");
    EXPECT_EQ(mesh->GetObjectCount(), 0) << "the morph-target capture empties the names";
    EXPECT_EQ(mesh->GetGeometrySet()->GetRenderBlockCount(), 0) << "no drawable data";
}

TEST(MeshCapture, ConsoleMorphTargetsAreNamedByThePlatformsRules)
{
    struct Case {
        const char* object;
        bool wii, shared;
        const char* path;
    };
    // The mesh's own name goes in front of the object's, as in "b_face", unless the target is
    // shared. "Head" goes without it on PS2 but takes it on Wii.
    for (const Case& c : {Case{"Head", false, false, "a\\Head.qmt"}, Case{"face", false, false, "a\\b_face.qmt"},
                          Case{"face", false, true, "a\\face.qmt"}, Case{"Head", true, false, "a\\b_Head.qmt"}}) {
        ResourceName path;
        ASSERT_TRUE(ConsoleMorphTargetPath("a\\b.p2m", c.object, c.wii, c.shared, path));
        EXPECT_STREQ(path.c_str(), c.path) << c.object;
    }
    ResourceName path;
    // 250 characters, "_", "longname" and ".qmt" would make 263; the call reports failure instead
    // of handing back a shortened path.
    EXPECT_FALSE(ConsoleMorphTargetPath(std::string(250, 'a').append(".p2m").c_str(), "longname", false, false, path));
}

TEST_F(MeshCaptureTest, ConsoleMeshesThatDoNotOpenFailTheLoad)
{
    g_is_creating_stream = true;
    g_saving_platform = 4;
    // Has to exist before the load to catch its message.
    LogCapture log;
    // create only makes the entry, which lets the test call loadImpl itself and see its result.
    MeshFile* mesh = fixture.meshes->create("models/absent.msh", 1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->loadImpl());
    EXPECT_TRUE(log.contains("the console mesh \"models\\absent.wmh\" cannot be read"));
    // With the same globals the load succeeds once the file is there. This mesh has neither a
    // strip file nor a level sibling, so both are optional.
    fixture.Write("models/tree.wmh", ConsoleMesh(true, 5));
    MeshFile* tree = fixture.meshes->create("models/tree.msh", 1);
    EXPECT_TRUE(tree->loadImpl());
}

TEST_F(MeshCaptureTest, StripObjectsRemovesObjectsAndKeepsTheRest)
{
    MeshFileDescription file;
    file.meshes = {QuadMesh("a", 1.0f), QuadMesh("b", 1.0f)};
    file.bones = {Bone("root", "", VECTOR3(0)), Bone("spine", "root", VECTOR3(0, 1, 0)), Bone("head", "spine", VECTOR3(0, 2, 0))};
    file.dummies = {Dummy("tip", "head", VECTOR3(0, 3, 0))};
    fixture.Write("models/strip.msh", file);
    MeshFile* mesh = fixture.Load("models/strip.msh");
    ASSERT_NE(mesh, nullptr);
    // Numbered meshes first, then bones, then dummies: 0 is "a", 3 "spine" and 5 "tip". 99 is out
    // of range and is ignored.
    const int32_t removed[] = {0, 3, 5, 99};
    mesh->StripObjects(removed, 4);
    EXPECT_EQ(mesh->GetObjectCount(), 3);
    EXPECT_EQ(mesh->GetMeshCount(), 1);
    EXPECT_EQ(mesh->GetBoneCount(), 2);
    EXPECT_EQ(mesh->GetDummyCount(), 0);
    EXPECT_STREQ(mesh->GetObjectName(0), "b");
    EXPECT_STREQ(mesh->GetObjectName(1), "root");
    EXPECT_STREQ(mesh->GetObjectName(2), "head");
    // Index 1 now means "head", whose bind height of 2 gives -2; the removed "spine" would have
    // given -1. Matrices therefore move up together with their bones.
    EXPECT_FLOAT_EQ(mesh->GetBoneMatrix(1)->m[3][1], -2.0f) << "a kept bone keeps its matrix";
}

}  // namespace
}  // namespace tvk::test
