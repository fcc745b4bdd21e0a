// Morph targets: the packing of deltas (bias bytes, full-scale values, the dead zone), files
// generated from a modelling mesh and read back, virtual targets, sets shared by path in any
// letter case, and refused files (lengths that disagree, a header count beyond the chunks, a
// generator run that cannot finish leaves nothing behind).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "anim/MeshFile.h"
#include "anim/MorphTargets.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "platform/Roots.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// The four bytes of a 32-bit delta value, lowest first.
std::vector<int> Bytes(uint32_t value) { return {int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF), int(value >> 24)}; }

// Sends one vertex through both packing steps and returns its position value. Base and target
// share one normal, so the normal delta is zero and its packed value is dropped; the scale comes
// back through the reference, since a packed delta means nothing without it.
uint32_t Pack(const VECTOR3& base, const VECTOR3& target, float& scale)
{
    const VECTOR3 normal(0.0f, 1.0f, 0.0f);
    PACKED_8BIT_VECTOR p, q;
    MorphTargets::GenerateMorphTarget(1, &base, &normal, &target, &normal, &p, &q, scale, MATRIX4::IdentityMatrix);
    uint32_t positions = 0, turned = 0;
    // The second step turns the signed deltas into bytes by adding 128, so that zero becomes 128,
    // and leaves the top byte of each value at 0.
    MorphTargets::GenerateDxDataFormat(1, &p, &q, &positions, &turned);
    return positions;
}

TEST(MorphTargets, DeltasPackAsBiasedBytesScaledByTheLargestMove)
{
    // Starts at a value no move can have, so that the 0 checked below must have been written by
    // the generator. With nothing moved there is no largest move to divide by, and the deltas
    // still have to come out as zero.
    float scale = -1.0f;
    EXPECT_EQ(Bytes(Pack(VECTOR3(1.0f), VECTOR3(1.0f), scale)), (std::vector<int>{128, 128, 128, 0}));
    EXPECT_FLOAT_EQ(scale, 0.0f) << "a target equal to its base";

    // Two vertices: one moved by the full scale along +x, one along -x.
    VECTOR3 base[2] = {VECTOR3(0.0f), VECTOR3(0.0f)};
    // The largest move of the set becomes the scale, here 2. The moves are then 2 / 2 x 127 = 127
    // and -127, which the bias turns into the bytes 255 and 1 below; the axes that did not move
    // stay at 128.
    VECTOR3 target[2] = {VECTOR3(2.0f, 0.0f, 0.0f), VECTOR3(-2.0f, 0.0f, 0.0f)};
    VECTOR3 normals[2] = {VECTOR3(0, 1, 0), VECTOR3(0, 1, 0)};
    PACKED_8BIT_VECTOR p[2], q[2];
    MorphTargets::GenerateMorphTarget(2, base, normals, target, normals, p, q, scale, MATRIX4::IdentityMatrix);
    EXPECT_FLOAT_EQ(scale, 2.0f);
    uint32_t dx[2], dn[2];
    MorphTargets::GenerateDxDataFormat(2, p, q, dx, dn);
    EXPECT_EQ(Bytes(dx[0]), (std::vector<int>{255, 128, 128, 0}));
    EXPECT_EQ(Bytes(dx[1]), (std::vector<int>{1, 128, 128, 0}));
    EXPECT_EQ(Bytes(dn[0]), (std::vector<int>{128, 128, 128, 0})) << "unchanged normals";

    // The dead zone: a move shorter than scale / 256 packs to zero.
    VECTOR3 small[2] = {VECTOR3(2.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0078f, 0.0f)};
    // The first vertex still moves by 2 and so holds the scale at 2, which puts the limit at 2 /
    // 256 = 0.0078125. The second vertex's 0.0078 lies just below it.
    MorphTargets::GenerateMorphTarget(2, base, normals, small, normals, p, q, scale, MATRIX4::IdentityMatrix);
    EXPECT_EQ(p[1].y, 0);
    VECTOR3 above[2] = {VECTOR3(2.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0079f, 0.0f)};
    // 0.0079 is just above the limit, and 0.0079 / 2 x 127 is about 0.502: rounding to the nearest
    // would give 1, truncation gives 0.
    MorphTargets::GenerateMorphTarget(2, base, normals, above, normals, p, q, scale, MATRIX4::IdentityMatrix);
    EXPECT_EQ(p[1].y, 0) << "0.0079 / 2 x 127 truncates to 0 as well";
    VECTOR3 half[2] = {VECTOR3(2.0f, 0.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f)};
    MorphTargets::GenerateMorphTarget(2, base, normals, half, normals, p, q, scale, MATRIX4::IdentityMatrix);
    // 1 / 2 x 127 = 63.5, cut to 63.
    EXPECT_EQ(p[1].y, 63);
}

// A modelling mesh: the base "face" and targets named after it, one with a raised vertex.
MeshFileDescription Modelling(bool mismatched = false)
{
    // The hat carries no "face_" prefix and stands between the two targets, so a generator that
    // took meshes by position instead of by name would show it. The frown is mesh 3 in the file
    // but target 1 in the result.
    MeshFileDescription file;
    MeshDescription face = QuadMesh("face", 1.0f);
    MeshDescription smile = face;
    smile.name = "face_smile";
    smile.vertices[2].position.y = 0.5f;
    MeshDescription frown = face;
    frown.name = "face_frown";
    frown.vertices[0].position.y = -0.25f;
    MeshDescription other = QuadMesh("hat", 1.0f);
    // Leaves the frown with three of the four vertices of its base, so its deltas cannot be paired
    // vertex by vertex.
    if (mismatched) frown.vertices.pop_back(), frown.triangles.pop_back(), frown.edges.clear();
    file.meshes = {face, smile, other, frown};
    return file;
}

class MorphTargetsTest : public ::testing::Test {
protected:
    // The switch is global, and a failed ASSERT leaves a test before it can put the switch back;
    // without this reset the following tests would run as the editor.
    void TearDown() override { g_is_editor_version = false; }
    MeshFixture fixture;
};

TEST_F(MorphTargetsTest, TheGeneratorWritesTargetsTheReaderTakesBack)
{
    fixture.Write("models/head_face.msh", Modelling());
    g_is_editor_version = true;  // the generator loads its input at once only in the editor
    // The part of the file name after the underscore names the base mesh, here "face", and the
    // result goes to the same path with the extension .qmt.
    ASSERT_TRUE(MorphTargets::GenerateMorphTargetsFromMesh("models/head_face.msh"));
    g_is_editor_version = false;

    // A loaded set is listed, and the list owns it from then on.
    auto* loaded = new MorphTargets;
    ASSERT_TRUE(loaded->LoadMorphTargets("models/head_face.qmt", nullptr));
    const MorphTargets& targets = *loaded;
    EXPECT_STREQ(targets.GetBaseName(), "face");
    // The count follows the targets that were read, not the number the header promises, so loops
    // up to it stay within filled entries.
    ASSERT_EQ(targets.GetTargetCount(), 2) << "the header says 3, two targets were written";
    EXPECT_EQ(targets.GetMorphTargetIndex("face_frown"), 1);
    EXPECT_EQ(targets.GetMorphTargetIndex(CalcStringCRC32("face_smile")), 0);
    const MORPH_TARGET* smile = targets.GetTarget(0);
    // The scale belongs to the target, not to the set: the smile's one moved vertex rises by 0.5,
    // while the frown's sinks by 0.25 and gets a scale of its own.
    EXPECT_FLOAT_EQ(smile->scale, 0.5f);
    ASSERT_EQ(smile->vertexCount, 4);
    // Interleaved: position value, normal value per vertex.
    EXPECT_EQ(LoadLE32(smile->vertexData + 2 * 8), 128u | (255u << 8) | (128u << 16));
    // Each vertex takes eight bytes, so vertex 2 above starts at byte 16 and its y byte is 127 +
    // 128 = 255. Vertex 0 did not move and holds 128 on each axis.
    EXPECT_EQ(LoadLE32(smile->vertexData), 128u | (128u << 8) | (128u << 16));
    EXPECT_STREQ(targets.GetPath(), "models\\head_face.qmt");
    EXPECT_EQ(MorphTargets::getCount(), 1);
    // The path is kept with backslashes, yet the lookup finds the set by forward slashes and
    // capitals: neither the kind of slash nor the letter case may lead to a second copy.
    EXPECT_EQ(MorphTargets::getMorphTarget("MODELS/HEAD_FACE.QMT"), loaded);

    // The console chunks carry the same deltas, three bytes a vertex.
    MorphTargets ps2, wii;
    // These two can live on the stack because the console readers do not enter them in the list; a
    // listed set belongs to the list and would be destroyed twice.
    ASSERT_TRUE(ps2.StreamMorphTargetsPS2("models/head_face.qmt"));
    ASSERT_TRUE(wii.StreamMorphTargetsWII("models/head_face.qmt"));
    // Console deltas stay signed, without the bias: the full move up is 127 here and 255 in the
    // interleaved data. The frown's -0.25 is the full scale of its own target, hence -127 below.
    EXPECT_EQ(ps2.GetTarget(0)->ps2Positions[2].y, 127);
    EXPECT_EQ(wii.GetTarget(1)->wiiPositions[0].y, -127);
    EXPECT_EQ(ps2.GetTarget(0)->vertexData, nullptr);
    EXPECT_EQ(MorphTargets::getCount(), 1) << "console readers list nothing";
}

TEST_F(MorphTargetsTest, AGeneratorRunThatCannotFinishLeavesTheOldFile)
{
    fixture.Write("models/head_face.msh", Modelling(true));
    // Stands where the generator would put its result, so the bytes read back after the failed run
    // show whether it was touched.
    const std::filesystem::path old = fixture.materials.harness.roots.user().write("models/head_face.qmt", "old");
    g_is_editor_version = true;
    EXPECT_FALSE(MorphTargets::GenerateMorphTargetsFromMesh("models/head_face.msh")) << "a target of 3 vertices";
    EXPECT_EQ(ReadWholeFile(old), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(MorphTargets::GenerateMorphTargetsFromMesh("models/missing_face.msh"));
    fixture.Write("models/head_nose.msh", Modelling());
    // The mesh itself is sound; only the file name asks for a base that is not in it.
    EXPECT_FALSE(MorphTargets::GenerateMorphTargetsFromMesh("models/head_nose.msh")) << "no base \"nose\"";
}

// A ".qmt" image laid out chunk by chunk.
std::vector<ChunkContent> QmtChunks(int32_t declared, const std::vector<std::pair<std::string, int>>& targets)
{
    // The header count goes in as its bit pattern, so -5 can be written too. A target chunk holds
    // name, name CRC, scale, positions and normals in this order, and the cases below spoil arrays
    // by these indices. Values filled with 128 stand for zero deltas.
    std::vector<ChunkContent> chunks{{"Header", 0, {U32Array(uint32_t(declared)), StringArray("face")}}};
    for (const auto& [name, vertices] : targets) {
        std::vector<uint8_t> values(size_t(vertices) * 4, 128);
        chunks.push_back({"MorphTargetDX", 0, {StringArray(name), U32Array(CalcStringCRC32(name.c_str())),
                                               FloatArray(1.0f), values, values}});
    }
    return chunks;
}

TEST_F(MorphTargetsTest, FilesThatDisagreeWithTheirMeshAreRefused)
{
    RENDER_BLOCK block;
    block.SetVertexCount(4);
    struct Case {
        const char* what;
        std::vector<ChunkContent> chunks;
        bool loads;
        int32_t targets;
    };
    // The header count is an upper limit and the chunks are the other: 1000000 with one chunk
    // gives one target, and -5 gives an empty set that still loads. A vertex count other than the
    // block's four refuses the whole file.
    std::vector<Case> cases = {
        {"as many as the header says", QmtChunks(2, {{"a", 4}, {"b", 4}}), true, 2},
        {"a header count beyond the chunks", QmtChunks(1000000, {{"a", 4}}), true, 1},
        {"a target of another vertex count", QmtChunks(1, {{"a", 3}}), false, 0},
        {"a negative header count", QmtChunks(-5, {{"a", 4}}), true, 0},
    };
    std::vector<ChunkContent> uneven = QmtChunks(1, {{"a", 4}});
    // Chunk 0 is the header, so chunk 1 is the target. Four positions take 16 bytes; 12 bytes of
    // normals are enough for three vertices only.
    uneven[1].arrays[4].resize(12);
    cases.push_back({"normals shorter than positions", uneven, false, 0});
    std::vector<ChunkContent> unterminated = QmtChunks(1, {{"a", 4}});
    unterminated[1].arrays[0].pop_back();
    cases.push_back({"a name without its terminator", unterminated, false, 0});
    int n = 0;
    for (const Case& c : cases) {
        // Sets are shared by path and the loaded ones stay listed, so each case needs a path of
        // its own.
        const std::string path = "models/case" + std::to_string(n++) + ".qmt";
        fixture.Write(path, BuildChunkFile(c.chunks).bytes);
        auto* targets = new MorphTargets;
        const bool loaded = targets->LoadMorphTargets(path.c_str(), &block);
        EXPECT_EQ(loaded, c.loads) << c.what;
        // Ownership depends on the result: a loaded set has passed to the list and must not be
        // deleted here, a refused one still belongs to the caller.
        if (loaded) EXPECT_EQ(targets->GetTargetCount(), c.targets) << c.what;
        else delete targets;
    }
}

TEST_F(MorphTargetsTest, VirtualTargetsCopyTargetsUnderNewNames)
{
    fixture.Write("models/head_face.qmt", BuildChunkFile(QmtChunks(2, {{"smile", 4}, {"frown", 4}})).bytes);
    fixture.write("models/head_face.def",
                  "#VirtualMorphTargets\n{\ngrin = \"smile\"\nbeam = \"grin\"\nghost = \"nothing\"\n}\n");
    // The definitions are taken from the .def file beside the set and follow the two real targets
    // in their written order: grin is target 2 and beam target 3. Beam finds its source only
    // because grin was added before it.
    MorphTargets* targets = MorphTargets::getOrLoadMorphTarget("models/head_face.qmt", 0xFFFFFFFF, 0xFFFFFFFF);
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->GetTargetCount(), 4) << "a source that is not found adds nothing";
    const MORPH_TARGET* grin = targets->GetTarget(2);
    EXPECT_STREQ(grin->name, "grin");
    // The CRC is made from the new name; a copied one would make a search for "grin" by CRC miss
    // and leave two targets answering to "smile".
    EXPECT_EQ(grin->nameCRC, CalcStringCRC32("grin"));
    EXPECT_EQ(grin->vertexCount, 4);
    ASSERT_NE(grin->vertexData, nullptr);
    EXPECT_NE(grin->vertexData, targets->GetTarget(0)->vertexData) << "a copy with data of its own";
    EXPECT_STREQ(targets->GetTarget(3)->name, "beam") << "virtual targets may copy virtual ones";
}

TEST_F(MorphTargetsTest, MeshesFindTheirSetsByPathAndShareThemInAnyLetterCase)
{
    fixture.Write("models/head_face.qmt", BuildChunkFile(QmtChunks(1, {{"smile", 4}})).bytes);
    MeshFileDescription head;
    head.meshes = {QuadMesh("face", 1.0f), QuadMesh("hat", 1.0f)};
    fixture.Write("models/head.msh", head);
    fixture.Write("models/HEAD_lod1.msh", head);
    MeshFile* mesh = fixture.Load("models/head.msh");
    ASSERT_NE(mesh, nullptr);
    // The mesh file's stem, an underscore and the block's mesh name make the path: "head" and
    // "face" lead to head_face.qmt, while nothing was written for the hat.
    MorphTargets* set = mesh->GetGeometrySet()->GetMorphTargets(0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(mesh->GetGeometrySet()->GetMorphTargets(1), nullptr) << "no file, no targets";
    EXPECT_FALSE(mesh->GetGeometrySet()->GetRenderBlock(0)->morphTargetsBorrowed);
    EXPECT_EQ(MorphTargets::getOrLoadMorphTarget("Models\\Head_Face.qmt", 0xFFFFFFFF, 0xFFFFFFFF), set);
    EXPECT_EQ(MorphTargets::getCount(), 1);
    // A mesh whose vertex count differs from the set's gets none of it.
    MeshFileDescription big;
    big.meshes = {BoxShape("face", VECTOR3(1.0f))};
    fixture.Write("models/big.msh", big);
    fixture.Write("models/big_face.qmt", BuildChunkFile(QmtChunks(1, {{"smile", 4}})).bytes);
    MeshFile* other = fixture.Load("models/big.msh");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetGeometrySet()->GetMorphTargets(0), nullptr);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST(MorphTargets, TheFuzzCorpusHoldsTheBuildersFiles)
{
    // The seeds are built afresh and compared with the bytes handed back for the stored corpus, so
    // a change to the builders that leaves the corpus behind fails under the seed's name.
    for (const NamedInput& seed : MorphFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("morph", seed.name, seed.bytes), seed.bytes) << seed.name;
}

}  // namespace
}  // namespace tvk::test
