// Mesh files: the ".msh" writer and reader agree field by field; the format's edge cases (empty
// files with bones, fur, leaves, full-scale texture coordinates, missing levels of detail); every
// malformed array, index and name is refused whole; the fur export and the editor's console side
// file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "anim/MeshFile.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Transform.h"
#include "support/LogCapture.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// Round-trips mesh descriptions built in memory: MeshFixture writes them as files, Load turns them
// into MeshFile objects, and the tests compare object headers and render blocks with the values
// that went in. Damage and console data are applied one stage lower, to the chunk list from
// MeshChunks, before MeshImage turns it into file bytes. Block is the shared shortcut to a render
// block, whose index counts meshes in file order, not in the order of the description. Tests own
// their fixture, so written names do not collide between them; the editor switch is a global and
// has to be put back by the test that sets it.
const RENDER_BLOCK& Block(MeshFile* mesh, int i) { return *mesh->GetGeometrySet()->GetRenderBlock(i); }

// Lists the skinned mesh first on purpose: the loaded order is floor, crate, skin, then root, arm
// and hand_tip, so the object and block indices in the round-trip test follow that order and
// change if a mesh is added here.
MeshFileDescription Figure()
{
    MeshFileDescription file;
    MeshDescription floor = QuadMesh("floor", 2.0f);
    floor.groupIds = {3, 33};
    floor.parent = "root";
    // A unit quaternion (0.36 + 0.64 = 1), so its conjugate differs only in the sign of y and the
    // reader's test can tell the two apart.
    floor.rotation = QUAT(0.0f, 0.6f, 0.0f, 0.8f);
    floor.flagsA = 7;
    MeshDescription crate = BoxShape("crate", VECTOR3(1.0f, 2.0f, 1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    MeshDescription skin = SkinnedQuad("skin", 1);
    file.meshes = {skin, floor, crate};  // the skinned mesh is written after the rigid ones
    file.bones = {Bone("root", "", VECTOR3(0.0f)), Bone("arm", "root", VECTOR3(1.0f, 2.0f, 3.0f))};
    file.dummies = {Dummy("hand_tip", "arm", VECTOR3(2.0f, 2.0f, 3.0f))};
    return file;
}

// Checks object headers first, then block contents, against the numbers in Figure. Object indices
// run over meshes, bones and dummies together, while bone and block indices each start at 0, so
// arm is object 4 but bone 1.
TEST(MeshFile, WhatTheWriterWritesTheReaderReadsBack)
{
    MeshFixture fixture;
    fixture.Write("models/figure.msh", Figure());
    // Upper case and backslashes differ from the written path, so the load succeeds only if names
    // are normalised before the lookup.
    MeshFile* mesh = fixture.Load("Models\\Figure.MSH");
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetFileName(), "models\\figure.msh") << "the registry name stays";
    EXPECT_EQ(mesh->GetObjectCount(), 6);
    EXPECT_EQ(mesh->GetMeshCount(), 3);
    EXPECT_EQ(mesh->GetBoneCount(), 2);
    EXPECT_EQ(mesh->GetDummyCount(), 1);
    const char* names[] = {"floor", "crate", "skin", "root", "arm", "hand_tip"};
    const uint32_t types[] = {MOT_RIGID_MESH, MOT_RIGID_MESH, MOT_SKINNED_MESH, MOT_BONE, MOT_BONE, MOT_DUMMY};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(mesh->GetObjectName(i), names[i]);
        EXPECT_EQ(mesh->GetObjectHeader(i)->type, types[i]) << names[i];
        // The CRC is taken from the name as written; parent links use the same CRC, with 0 for an
        // object that has no parent.
        EXPECT_EQ(mesh->GetObjectHeader(i)->nameCRC, CalcStringCRC32(names[i]));
    }
    const OBJECT_HEADER* floor = mesh->GetObjectHeader(0);
    EXPECT_EQ(floor->parentCRC, CalcStringCRC32("root"));
    EXPECT_FLOAT_EQ(floor->rotation.y, -0.6f) << "stored conjugated";
    EXPECT_FLOAT_EQ(floor->rotation.w, 0.8f);
    EXPECT_FLOAT_EQ(floor->scale.z, 1.0f);
    EXPECT_EQ(floor->flagsA, 7);
    EXPECT_EQ(mesh->GetObjectHeader(3)->parentCRC, 0u);
    EXPECT_FLOAT_EQ(mesh->GetObjectHeader(4)->position.z, 3.0f);
    // The bone matrix holds the inverse of the bone's placement, with the translation in row 3:
    // arm stands at (1, 2, 3), so its y entry is -2.
    EXPECT_FLOAT_EQ(mesh->GetBoneMatrix(1)->m[3][1], -2.0f);
    EXPECT_FLOAT_EQ(mesh->GetBoneMatrix(1)->m[3][3], 1.0f);
    // Index 2 is one past the last bone and must give null, not a matrix from beyond the array.
    EXPECT_EQ(mesh->GetBoneMatrix(2), nullptr);
    EXPECT_EQ(mesh->GetObjectIndexByName("HAND_TIP"), 5);
    EXPECT_EQ(mesh->GetObjectIndexByName("nothing"), -1);
    EXPECT_EQ(mesh->GetRenderBlockIndex("crate"), 1);
    EXPECT_EQ(mesh->GetRenderBlockIndex("root"), -1) << "bones are no render blocks";

    const RENDER_BLOCK& quad = Block(mesh, 0);
    EXPECT_EQ(quad.type, RBT_RIGID);
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.triangleCount, 2);
    // Two triangles that share a diagonal have five distinct edges: four sides and the diagonal,
    // which is counted once.
    EXPECT_EQ(quad.edgeCount, 5);
    EXPECT_EQ(quad.triangles[1].v[2], 3);
    EXPECT_EQ(quad.edges[4].v[1], 2);
    EXPECT_EQ(quad.triangleGroupIds[1], 33);
    EXPECT_EQ(quad.vertices[2].u, 2048) << "texture coordinates are stored doubled";
    EXPECT_FLOAT_EQ(quad.vertices[2].position.x, 2.0f);
    const RENDER_BLOCK& skin = Block(mesh, 2);
    EXPECT_EQ(skin.type, RBT_SKINNED);
    ASSERT_EQ(skin.boneCount, 1);
    // The bone map translates a block's own bone numbers to the file's: local bone 0 is file bone
    // 1, arm.
    EXPECT_EQ(skin.boneMap[0], 1u);
    EXPECT_EQ(skin.furVectors, nullptr) << "no fur without the flag";
    const RENDER_BLOCK& box = Block(mesh, 1);
    // The crate is 2 high and centred at y = 1, so its vertices span y from 0 to 2.
    EXPECT_FLOAT_EQ(box.box.max.y, 2.0f) << "block boxes come from the vertices";
    // The set's volume covers its blocks together; -2 comes from the floor, as the crate reaches
    // only -0.5 in x.
    EXPECT_FLOAT_EQ(mesh->GetGeometrySet()->GetBoundingVolume().min.x, -2.0f);
    // No level files were written beside this mesh, so each level falls back to the mesh itself.
    for (int level = 0; level < 4; ++level) EXPECT_EQ(mesh->GetLOD(level), mesh);
    EXPECT_GT(mesh->getSize(), 0u);
}

// Pairs a function that fills an empty description with one that checks the loaded mesh. A new
// edge case needs only a new table entry, as the loop below does the writing and loading.
TEST(MeshFile, EdgeCasesOfTheFormat)
{
    MeshFixture fixture;
    struct Case {
        const char* what;
        std::function<void(MeshFileDescription&)> make;
        std::function<void(MeshFile*)> check;
    };
    const std::vector<Case> cases = {
        {"no meshes, bones still load",
         [](MeshFileDescription& f) { f.bones = {Bone("root", "", VECTOR3(0)), Bone("spine", "root", VECTOR3(0, 1, 0))}; },
         [](MeshFile* m) {
             EXPECT_EQ(m->GetGeometrySet()->GetRenderBlockCount(), 0);
             EXPECT_EQ(m->GetBoneCount(), 2);
             EXPECT_STREQ(m->GetObjectName(1), "spine");
         }},
        {"fur vectors with the fur bit",
         [](MeshFileDescription& f) {
             f.bones = {Bone("root", "", VECTOR3(0))};
             f.meshes = {SkinnedQuad("fur", 0)};
             f.meshes[0].flagsB = kObjectFlagFur;
             // 32 bytes is the full length for this quad; one byte less is refused in the
             // malformed-file test. Checking entry 31 proves that the last byte arrived.
             f.meshes[0].fur.assign(32, 9);
         },
         [](MeshFile* m) {
             const RENDER_BLOCK& b = Block(m, 0);
             ASSERT_NE(b.furVectors, nullptr);
             EXPECT_EQ(b.furVectors[31], 9);
         }},
        {"a skinned mesh_leaves is no leaf mesh",
         [](MeshFileDescription& f) {
             f.bones = {Bone("root", "", VECTOR3(0))};
             f.meshes = {SkinnedQuad("mesh_leaves", 0)};
         },
         [](MeshFile* m) {
             // The name alone would select the leaf path. The skinned type wins, and the unchanged
             // x of vertex 2 shows that its bytes were not expanded as a compact leaf vertex.
             EXPECT_EQ(Block(m, 0).type, RBT_SKINNED);
             EXPECT_FLOAT_EQ(Block(m, 0).vertices[2].position.x, 1.0f);
         }},
        {"full-scale texture coordinates are kept",
         [](MeshFileDescription& f) {
             f.meshes = {QuadMesh("q", 1.0f)};
             // With this flag the reader skips the halving: vertex 2 keeps 4096, where the same
             // corner of the unflagged floor in the round-trip test comes out as 2048.
             f.meshes[0].flagsB = kObjectFlagFullScaleUV;
         },
         [](MeshFile* m) { EXPECT_EQ(Block(m, 0).vertices[2].u, 4096); }},
        {"odd and negative coordinates halve arithmetically",
         [](MeshFileDescription& f) {
             f.meshes = {QuadMesh("q", 1.0f)};
             // Tells a shift from a division: -3 shifted right by one is -2, while integer
             // division would give -1. For the positive 5 both give 2.
             f.meshes[0].vertices[0].u = -3;
             f.meshes[0].vertices[0].v = 5;
         },
         [](MeshFile* m) {
             EXPECT_EQ(Block(m, 0).vertices[0].u, -2);
             EXPECT_EQ(Block(m, 0).vertices[0].v, 2);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        MeshFileDescription file;
        c.make(file);
        // The running number gives each case its own file, so no load can be answered by a mesh
        // registered for an earlier case.
        const std::string name = "models/case" + std::to_string(n++) + ".msh";
        fixture.Write(name, file);
        MeshFile* mesh = fixture.Load(name.c_str());
        ASSERT_NE(mesh, nullptr) << c.what;
        // The checks run inside lambdas and do not name their case themselves; the trace adds the
        // case to their failure messages. A failed ASSERT in a lambda leaves only that lambda, so
        // later cases still run.
        SCOPED_TRACE(c.what);
        c.check(mesh);
    }
}

// A leaf vertex as the compact form stores it: 16-bit fields and bytes at their offsets.
VERTEX LeafVertex(const std::vector<std::pair<int, int16_t>>& words, const std::vector<std::pair<int, uint8_t>>& bytes)
{
    // Bytes that neither list names stay zero, which is why the callers give only the fields that
    // matter. The words go in first, so a byte at the same offset would replace half of a word.
    uint8_t raw[32] = {};
    for (auto [at, value] : words) StoreLE16(raw + at, uint16_t(value));
    for (auto [at, value] : bytes) raw[at] = value;
    VERTEX v;
    // These floats carry packed bits, not coordinates: position.x, for example, holds the 16-bit
    // fields at offsets 0 and 2, the centre's x and y. The writer has to pass them through
    // unchanged.
    v.position = VECTOR3(LoadLEFloat(raw), LoadLEFloat(raw + 4), LoadLEFloat(raw + 8));
    v.normal = LoadLE32(raw + 12);
    v.direction2 = LoadLE32(raw + 16);
    v.texcoord2 = LoadLE32(raw + 20);
    v.tangent = LoadLE32(raw + 24);
    v.u = int16_t(LoadLE16(raw + 28));
    v.v = int16_t(LoadLE16(raw + 30));
    return v;
}

// Writes both leaf kinds into one file and checks the expanded vertices. The object names
// card_leaves and mesh_leaves select the expansion, and packed directions come back through bytes,
// hence the tolerances.
TEST(MeshFile, LeafVerticesAreExpandedFromTheirCompactForm)
{
    MeshFixture fixture;
    // Card: centre (1, 2, -1) x 256, width 2, height 1, no angles, pivot bytes 128 (about 0).
    const auto card = [](int16_t corner) {
        // Centres are scaled by 256 and sizes by 1024: 512 is y = 2, 2048 is width 2 and 1024 is
        // height 1. The word at offset 6 is the corner, and 0x5A is an extra byte that must
        // survive expansion.
        return LeafVertex({{0, 256}, {2, 512}, {4, -256}, {6, corner}, {20, 2048}, {22, 1024}, {28, 100}, {30, -60}},
                          {{12, 128}, {13, 128}, {19, 0x5A}});
    };
    MeshDescription cards = QuadMesh("card_leaves", 1.0f);
    // Corner 7 is out of range on purpose; vertex 2 must therefore expand exactly like vertex 1,
    // which has corner 3.
    cards.vertices = {card(2), card(3), card(7), card(0)};
    // Far larger than the cards, so a box computed from the vertices could not pass for this one.
    cards.box = BOUNDING_VOLUME(VECTOR3(-5.0f), VECTOR3(5.0f));
    // Mesh leaf: centre (0, 1, 0), offset 4 along x, normal +y, tangent +z, rotation about identity.
    MeshDescription leaves = QuadMesh("mesh_leaves", 1.0f);
    // Direction bytes map 0..255 to about -1..1, so 255 is +1 and 128 nearly 0. The bytes at 12 to
    // 14 thus point along +x, 16 to 18 along +y and 20 to 22 along +z; 0x11 and 0x22 ride in the
    // fourth bytes.
    const VERTEX leaf = LeafVertex({{2, 256}}, {{12, 255}, {13, 128}, {14, 128}, {16, 128}, {17, 255}, {18, 128},
                                               {19, 0x11}, {20, 128}, {21, 128}, {22, 255}, {23, 0x22},
                                               {24, 128}, {25, 128}, {26, 128}, {27, 255}});
    leaves.vertices = {leaf, leaf, leaf, leaf};
    MeshFileDescription file;
    file.meshes = {cards, leaves};
    fixture.Write("models/leaves.msh", file);
    MeshFile* mesh = fixture.Load("models/leaves.msh");
    ASSERT_NE(mesh, nullptr);

    const RENDER_BLOCK& c = Block(mesh, 0);
    EXPECT_EQ(c.type, RBT_CARD_LEAVES);
    EXPECT_FLOAT_EQ(c.box.max.x, 5.0f) << "leaf blocks keep the record's box";
    EXPECT_FLOAT_EQ(c.vertices[0].position.y, 2.0f);
    EXPECT_FLOAT_EQ(c.vertices[0].position.z, -1.0f);
    // Corner 2 with the pivot at its origin: offset (W / 2, 0, 0) = (1, 0, 0).
    const VECTOR3 offset = DWORD2VECTOR3(c.vertices[0].normal);
    EXPECT_NEAR(offset.x, 1.0f, 0.02f);
    EXPECT_NEAR(offset.y, 0.0f, 0.02f);
    EXPECT_EQ(PackedByte(c.vertices[0].normal, 3), 0x5A);
    EXPECT_EQ(c.vertices[0].tangent, c.vertices[0].normal);
    // The stored pair (100, -60) is halved to (50, -30). The copy in texcoord2 packs u into the
    // low half and v into the high half, so v must go through uint16_t or its sign bits would
    // spill over.
    EXPECT_EQ(c.vertices[0].u, 50) << "the texture pair after the halving";
    EXPECT_EQ(c.vertices[0].texcoord2, (uint32_t(uint16_t(-30)) << 16) | 50u);
    // Corner 3 lies at the pivot; a corner index beyond 3 is taken as 3.
    EXPECT_NEAR(DWORD2VECTOR3(c.vertices[1].normal).x, 0.0f, 0.02f);
    EXPECT_EQ(c.vertices[2].normal, c.vertices[1].normal);
    EXPECT_NEAR(DWORD2VECTOR3(c.vertices[3].normal).y, 0.5f, 0.02f) << "corner 0: (0, H / 2, 0)";

    const RENDER_BLOCK& l = Block(mesh, 1);
    EXPECT_EQ(l.type, RBT_MESH_LEAVES);
    // Centre x 0 plus the offset of 4 along +x gives 4; y stays at the centre's 1, as the other
    // offset bytes decode to nearly 0.
    EXPECT_NEAR(l.vertices[0].position.x, 4.0f, 0.05f);
    EXPECT_NEAR(l.vertices[0].position.y, 1.0f, 0.05f);
    EXPECT_NEAR(DWORD2VECTOR3(l.vertices[0].normal).y, 1.0f, 0.03f);
    EXPECT_EQ(PackedByte(l.vertices[0].normal, 3), 0x11);
    EXPECT_NEAR(DWORD2VECTOR3(l.vertices[0].tangent).z, 1.0f, 0.03f);
    EXPECT_EQ(PackedByte(l.vertices[0].tangent, 3), 0x22);
    EXPECT_EQ(l.vertices[0].direction2, l.vertices[0].tangent);
}

// Applies one damage to a fresh copy of a good chunk list per case and expects a null mesh and a
// log line. The good file loads at the end, so a refusal can be put down to the damage and not to
// the base description.
TEST(MeshFile, MalformedFilesAreRefusedWhole)
{
    MeshFixture fixture;
    MeshFileDescription good;
    good.meshes = {QuadMesh("floor", 1.0f), SkinnedQuad("skin", 1)};
    good.bones = {Bone("root", "", VECTOR3(0)), Bone("arm", "root", VECTOR3(1, 0, 0))};
    good.dummies = {Dummy("tip", "arm", VECTOR3(2, 0, 0))};
    // Chunks: 0 header, 1 floor, 2 skin, 3 root, 4 arm, 5 tip. Mesh arrays: 0 record, 1 name,
    // 2 material, 3 edges, 4 group ids, 5 triangles, 6 vertices, 7 bone map.
    struct Case {
        const char* what;
        std::function<void(std::vector<ChunkContent>&)> damage;
    };
    // The position is a byte offset, not an index: offset 4 in the triangle array is its third
    // index, and offset 2 in the edge array is the second end of the first edge.
    const auto u16 = [](std::vector<uint8_t>& a, size_t at, uint16_t v) { StoreLE16(a.data() + at, v); };
    // Sizes are chosen just off the record's counts: 3 * 32 bytes is three vertices instead of
    // four, 18 bytes is three triangles instead of two, 16 bytes is four edges instead of five.
    // Index 4 is the first one beyond a quad's vertices.
    const std::vector<Case> cases = {
        {"header of 8 bytes", [](auto& c) { c[0].arrays[0].pop_back(); }},
        {"record of 83 bytes", [](auto& c) { c[1].arrays[0].pop_back(); }},
        {"a mesh chunk missing", [](auto& c) { c.erase(c.begin() + 2); }},
        {"vertices short of the count", [](auto& c) { c[1].arrays[6].resize(3 * 32); }},
        {"triangles beyond the count", [](auto& c) { c[1].arrays[5].resize(18); }},
        {"group ids short", [](auto& c) { c[1].arrays[4].resize(4); }},
        {"edges short", [](auto& c) { c[1].arrays[3].resize(16); }},
        {"a triangle index beyond the vertices", [&](auto& c) { u16(c[1].arrays[5], 4, 4); }},
        {"an edge index beyond the vertices", [&](auto& c) { u16(c[1].arrays[3], 2, 9); }},
        {"a name without its terminator", [](auto& c) { c[1].arrays[1].pop_back(); }},
        {"a name of 260 characters", [](auto& c) { c[1].arrays[1] = StringArray(std::string(260, 'n')); }},
        {"a material name of 260 characters", [](auto& c) { c[1].arrays[2] = StringArray(std::string(260, 'm')); }},
        {"a bone map longer than the bones", [](auto& c) { c[2].arrays[7] = {0, 1, 0}; }},
        {"a bone map naming a missing bone", [](auto& c) { c[2].arrays[7] = {2}; }},
        {"a palette byte beyond the bone map", [](auto& c) { c[2].arrays[6][16] = 3; }},
        {"a bone matrix of 44 bytes", [](auto& c) { c[3].arrays[2].resize(44); }},
        {"a dummy without its name", [](auto& c) { c[5].arrays.pop_back(); }},
        {"fur announced but short", [](auto& c) {
             // Offset 82 is the last 16-bit field of the 84-byte record, flagsB. Setting the bit
             // makes the reader expect a fur array, and 31 bytes is one short of the 32 it needs.
             StoreLE16(c[2].arrays[0].data() + 82, kObjectFlagFur);
             c[2].arrays.push_back(std::vector<uint8_t>(31, 0));
         }},
    };
    LogCapture log;
    int n = 0;
    for (const Case& c : cases) {
        // Built anew in each turn, as the damage changes the chunks in place and would otherwise
        // pile up.
        std::vector<ChunkContent> chunks = MeshChunks(good);
        c.damage(chunks);
        const std::string name = "bad" + std::to_string(n++) + ".msh";
        fixture.Write("models/" + name, MeshImage(chunks));
        EXPECT_EQ(fixture.Load(("models/" + name).c_str()), nullptr) << c.what;
        // The log is shared by all cases, but the number and extension make each name distinct:
        // bad1.msh does not occur inside bad10.msh.
        EXPECT_TRUE(log.contains("Load Mesh failed: models\\" + name)) << c.what;
    }
    fixture.Write("models/good.msh", good);
    EXPECT_NE(fixture.Load("models/good.msh"), nullptr) << "the undamaged file loads";
    EXPECT_EQ(fixture.Load("models/absent.msh"), nullptr);
    // Only the good mesh is registered; refused and absent files must leave no entry behind.
    EXPECT_EQ(fixture.meshes->getCount(), 1);
}

// A mesh with vertices but no triangles is a content mistake, not a damaged file. It is reported
// by name and keeps its block, so the indices of other blocks do not shift.
TEST(MeshFile, EmptyMeshesAreLoggedAndKept)
{
    MeshFixture fixture;
    MeshFileDescription file;
    file.meshes = {QuadMesh("floor", 1.0f), QuadMesh("hollow", 1.0f)};
    file.meshes[1].triangles.clear();
    file.meshes[1].edges.clear();
    fixture.Write("models/hollow.msh", file);
    LogCapture log;
    MeshFile* mesh = fixture.Load("models/hollow.msh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.contains("Incorrect mesh hollow in file models\\hollow.msh"));
    EXPECT_EQ(mesh->GetGeometrySet()->GetRenderBlockCount(), 2);
}

// Writes only level 2 beside the full mesh, which shows both kinds of gap: level 1 falls back to
// the full set and level 3 to level 2. The box and the quad differ in vertex count, so the 4
// identifies the coarse mesh.
TEST(MeshFile, LevelsOfDetailRepeatTheFinerLevelWhereOneIsMissing)
{
    MeshFixture fixture;
    MeshFileDescription full, coarse;
    full.meshes = {BoxShape("crate", VECTOR3(1.0f))};
    coarse.meshes = {QuadMesh("crate", 0.5f)};
    fixture.Write("models/crate.msh", full);
    fixture.Write("models/crate_lod2.msh", coarse);
    MeshFile* mesh = fixture.Load("models/crate.msh");
    ASSERT_NE(mesh, nullptr);
    GeometrySet* set = mesh->GetGeometrySet();
    EXPECT_EQ(set->GetLOD(0), set);
    EXPECT_EQ(set->GetLOD(1), set) << "no level 1: the full set";
    ASSERT_NE(set->GetLOD(2), set);
    EXPECT_EQ(set->GetLOD(3), set->GetLOD(2));
    EXPECT_EQ(set->GetLOD(2)->GetLODIndex(), 2);
    EXPECT_TRUE(set->GetLOD(2)->IsLOD());
    EXPECT_EQ(mesh->GetLOD(2)->GetGeometrySet()->GetRenderBlock(0)->vertexCount, 4);
    // A level reports the full mesh's base name, without the _lod2 suffix.
    EXPECT_STREQ(mesh->GetLOD(2)->GetBaseFileName(), mesh->GetBaseFileName());
    char account[160];
    mesh->Describe(account, sizeof account);
    EXPECT_NE(std::string(account).find("levels full, full, lod2, lod2"), std::string::npos) << account;
}

TEST(MeshFile, NamesMadeFromAMeshNameThatDoNotFitAreNotLookedUp)
{
    MeshFixture fixture;
    // 257 characters with the ".msh": its level name would take 262.
    const std::string stem = "models/" + std::string(120, 'a') + "/" + std::string(125, 'b');
    ASSERT_EQ(stem.size() + 4, 257u);
    MeshFileDescription file;
    file.meshes = {QuadMesh("q", 1.0f)};
    fixture.Write(stem + ".msh", file);
    // The level file really exists, so a fallback to the full mesh shows that the overlong name
    // was never looked up, not that nothing was found.
    fixture.Write(stem + "_lod1.msh", file);
    MeshFile* mesh = fixture.Load((stem + ".msh").c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetLOD(1), mesh) << "\"_lod1.msh\" would pass 259 characters";
}

// Changes the fur in memory, exports it and reloads the result, first under a new name and then
// over the source file. One block gets new vectors and another loses them, so both the rewritten
// array and the cleared flag are covered.
TEST(MeshFile, TheFurExportRewritesTheFileWithTheCurrentVectors)
{
    MeshFixture fixture;
    MeshFileDescription file;
    file.bones = {Bone("root", "", VECTOR3(0))};
    file.meshes = {QuadMesh("floor", 1.0f), SkinnedQuad("fur", 0), SkinnedQuad("bald", 0)};
    for (int i : {1, 2}) {
        file.meshes[size_t(i)].flagsB = kObjectFlagFur;
        file.meshes[size_t(i)].fur.assign(32, 1);
    }
    fixture.Write("models/fur.msh", file);
    MeshFile* mesh = fixture.Load("models/fur.msh");
    ASSERT_NE(mesh, nullptr);
    RENDER_BLOCK* fur = mesh->GetGeometrySet()->GetRenderBlock(1);
    // A different value per byte shows a shifted or shortened array, which the constant 1 from the
    // file would hide.
    for (int i = 0; i < 32; ++i) fur->furVectors[i] = uint8_t(i);
    RENDER_BLOCK* bald = mesh->GetGeometrySet()->GetRenderBlock(2);
    delete[] bald->furVectors;
    // Null is what tells the export that this block has no fur; it also keeps the freed array from
    // being used again.
    bald->furVectors = nullptr;

    ASSERT_TRUE(mesh->ExportFurVectors("models/exported.msh"));
    MeshFile* exported = fixture.Load("models/exported.msh");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(Block(exported, 1).furVectors[31], 31);
    EXPECT_EQ(Block(exported, 2).furVectors, nullptr);
    EXPECT_EQ(exported->GetObjectHeader(2)->flagsB & kObjectFlagFur, 0) << "the record stops announcing fur";
    EXPECT_EQ(Block(exported, 0).vertexCount, 4) << "rigid meshes are copied";

    // Over its own name: the rewrite takes the place of the file only when whole.
    ASSERT_TRUE(mesh->ExportFurVectors(nullptr));
    // The loaded mesh must go first, so that the next Load reads the rewritten file and does not
    // find the old object.
    fixture.meshes->destroy(mesh);
    MeshFile* again = fixture.Load("models/fur.msh");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Block(again, 1).furVectors[5], 5);
    // A target that cannot be written fails and leaves the file as it was.
    EXPECT_FALSE(again->ExportFurVectors("../outside.msh"));
    EXPECT_NE(fixture.Load("models/fur.msh"), nullptr);
}

TEST(MeshFile, TheEditorReadsTheConsoleSideFileOfMeshesLoadedAtOnce)
{
    MeshFixture fixture;
    MeshFileDescription file;
    file.meshes = {QuadMesh("floor", 1.0f)};
    fixture.Write("models/side.msh", file);
    std::vector<ChunkContent> console = MeshChunks(file);
    // The console record says 6 strip indices; the strip data follows them.
    StoreLE16(console[1].arrays[0].data() + 50, 6);
    // Keeps the record, name and material; the console arrays take the places where the edges and
    // group ids stood.
    console[1].arrays.resize(3);
    // Twelve bytes are six little-endian 16-bit indices: 0, 1, 2, 3, 1, 2. That matches the count
    // in the record and puts 3 at index 3.
    console[1].arrays.push_back({0, 0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 0});
    console[1].arrays.push_back({9, 8, 7});
    fixture.Write("models/side.p2m", MeshImage(console));

    g_is_editor_version = true;
    MeshFile* mesh = fixture.Load("models/side.msh");
    // Reset before the first assertion, as a failing ASSERT leaves the test at once and would keep
    // editor mode on for later tests.
    g_is_editor_version = false;
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->GetGeometrySet()->PS2MeshExists());
    const RENDER_BLOCK& b = Block(mesh, 0);
    ASSERT_EQ(b.consoleIndexCount, 6);
    EXPECT_EQ(b.consoleIndices[3], 3);
    ASSERT_EQ(b.consoleStripBytes, 3);
    EXPECT_EQ(b.consoleStripData[2], 7);

    fixture.Write("models/plain.msh", file);
    MeshFile* plain = fixture.Load("models/plain.msh");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetGeometrySet()->PS2MeshExists()) << "outside the editor no side file is read";
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// Ties the fuzz seeds to the reader: the synchronised corpus bytes must equal those the builders
// make now, and each seed must load, so that fuzzing starts from accepted files.
TEST(MeshFile, TheFuzzCorpusHoldsTheBuildersMeshes)
{
    MeshFixture fixture;
    for (const NamedInput& seed : MeshFuzzSeeds()) {
        EXPECT_EQ(SyncSeedFile("mesh", seed.name, seed.bytes), seed.bytes) << seed.name;
        fixture.Write("fuzz/" + seed.name, seed.bytes);
        EXPECT_NE(fixture.Load(("fuzz/" + seed.name).c_str()), nullptr) << seed.name << " loads";
    }
}

}  // namespace
}  // namespace tvk::test
