// Geometry sets and render blocks: array growth, the level-of-detail factor and choice, bone maps
// adapted to another skeleton, transforms baked into vertices, copies with and without levels,
// the data moved out of a loader's temporary set, emptying, and the whole-mesh position arrays.
#include <gtest/gtest.h>

#include <memory>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "foundation/ObjectCreator.h"
#include "foundation/math/PackedFormats.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// A set whose one block holds `count` vertices at the given positions' extremes.
int32_t AddBlock(GeometrySet& set, const std::vector<VECTOR3>& positions, int32_t type = RBT_RIGID)
{
    // The block gets vertices but no triangles, which is enough for tests of boxes, levels and
    // transforms. Its box is not computed here; tests that need it call UpdateBoundingVolume or a
    // whole-set Transform.
    const int32_t index = set.AddRenderBlock(int32_t(positions.size()), 0, 0, type);
    RENDER_BLOCK* block = set.GetRenderBlock(index);
    for (size_t v = 0; v < positions.size(); ++v) block->vertices[v] = MakeVertex(positions[v]);
    return index;
}

// Vertex, triangle and block arrays follow the same rule: a request within the capacity changes
// only the count, and a larger one reallocates to exactly the number asked for. A pointer into an
// array is therefore good only until the next growth past its capacity.
TEST(GeometrySet, CountsGrowToExactlyWhatIsAskedAndShrinkingKeepsTheStorage)
{
    RENDER_BLOCK block;
    block.SetVertexCount(3);
    block.vertices[2].position = VECTOR3(7.0f);
    VERTEX* first = block.vertices;
    block.SetVertexCount(2);
    EXPECT_EQ(block.vertices, first);
    EXPECT_EQ(block.vertexCapacity, 3);
    block.SetVertexCount(3);
    EXPECT_EQ(block.vertices, first) << "within the capacity nothing moves";
    block.SetVertexCount(5);
    EXPECT_EQ(block.vertexCapacity, 5);
    // Nothing ever wrote vertices[1], so the zero shows that storage nobody filled reads as
    // cleared.
    EXPECT_FLOAT_EQ(block.vertices[1].position.x, 0.0f);

    block.SetTriangleCount(2);
    // Group ids are a separate, optional array, so growing the triangles has to reallocate it and
    // carry its contents along as well.
    block.AllocTriangleGroupIds();
    block.triangleGroupIds[1] = 9;
    block.SetTriangleCount(4);
    ASSERT_NE(block.triangleGroupIds, nullptr);
    EXPECT_EQ(block.triangleGroupIds[1], 9) << "group ids grow with the triangles";
    EXPECT_EQ(block.triangleCapacity, 4);

    GeometrySet set;
    // An index at or past the block count gives null, also when a block is still stored there:
    // after the shrink to 1 below, the capacity is 2 but block 1 cannot be reached.
    EXPECT_EQ(set.GetRenderBlock(0), nullptr);
    set.InitRenderBlockStruct(2);
    set.GetRenderBlock(1)->SetVertexCount(8);
    set.InitRenderBlockStruct(1);
    EXPECT_EQ(set.GetRenderBlockCapacity(), 2);
    EXPECT_EQ(set.GetRenderBlock(1), nullptr);
    // Going from capacity 2 to 3 must move the blocks by capacity and not by count. The count is 1
    // at this moment, and copying only that many would lose the eight vertices of block 1.
    set.InitRenderBlockStruct(3);
    EXPECT_EQ(set.GetRenderBlockCapacity(), 3);
    EXPECT_EQ(set.GetRenderBlock(1)->vertexCount, 8) << "blocks past the count move with the array";
}

TEST(GeometrySet, TheLevelFactorFollowsTheBoxAndChoosesTheLevelByDistance)
{
    GeometrySet fresh;
    // A new set fills its chain with itself, so asking for a level gives a usable set without a
    // null check.
    for (float d : {0.0f, 50.0f, 1e6f}) EXPECT_EQ(fresh.GetLODFromDistance(d), &fresh);

    // A box of half diagonal 16: s = 4, factor = 1 / 80.
    const float h = 16.0f / std::sqrt(3.0f);
    // The level is the whole part of distance * factor, kept within 0 to 3: 79 / 80 gives 0, 100 /
    // 80 = 1.25 gives 1, 250 / 80 = 3.125 gives 3, and 1000 / 80 = 12.5 is cut to 3.
    GeometrySet set;
    AddBlock(set, {VECTOR3(-h), VECTOR3(h)});
    GeometrySet lod1, lod3;
    set.SetLOD(1, &lod1);
    // Two slots may share one set, which is how a mesh without a separate second level is held.
    set.SetLOD(2, &lod1);
    set.SetLOD(3, &lod3);
    set.UpdateBoundingVolume();
    EXPECT_NEAR(set.GetLODFactor(), 1.0f / 80.0f, 1e-6f);
    EXPECT_EQ(set.GetLODFromDistance(79.0f), &set);
    EXPECT_EQ(set.GetLODFromDistance(100.0f), &lod1);
    EXPECT_EQ(set.GetLODFromDistance(250.0f), &lod3);
    EXPECT_EQ(set.GetLODFromDistance(1000.0f), &lod3);
    EXPECT_EQ(set.GetLODFromDistance(-500.0f), &set) << "a negative distance never indexes before the chain";
    // Comparisons with NaN are false and converting it to an integer is undefined, so it needs a
    // defined outcome: the full level.
    EXPECT_EQ(set.GetLODFromDistance(std::nanf("")), &set);
    lod3.SetLODIndex(3);
    EXPECT_EQ(set.GetMaxLODIndex(), 3);
    // A set deletes the levels in its chain, and these live on the stack. Pointing the slots back
    // at the set itself keeps its destructor away from them.
    for (int k = 1; k < 4; ++k) set.SetLOD(k, &set);

    // A small box changes level every 20 units; a block without vertices keeps the empty box.
    GeometrySet small;
    AddBlock(small, {VECTOR3(-0.1f), VECTOR3(0.1f)});
    small.AddRenderBlock(0, 0, 0, RBT_RIGID);
    small.UpdateBoundingVolume();
    // The half diagonal is only about 0.17 here. The scale does not fall below 1, so the factor
    // stops at 1 / 20 and tiny objects do not drop to coarse levels right in front of the camera.
    EXPECT_FLOAT_EQ(small.GetLODFactor(), 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(small.GetRenderBlock(1)->box.min.x, GeometrySet::kEmptyBoxExtent);
    // The block without vertices must not widen the box of the set, which comes from the first
    // block alone.
    EXPECT_FLOAT_EQ(small.GetBoundingVolume().max.x, 0.1f);
}

TEST(GeometrySet, BoneMapsAreAdaptedOnceByBoneName)
{
    MeshFixture fixture;
    MeshFileDescription body, skin;
    body.bones = {Bone("root", "", VECTOR3(0)), Bone("hand", "root", VECTOR3(1, 0, 0)), Bone("hand", "root", VECTOR3(2, 0, 0))};
    skin.bones = {Bone("hand", "", VECTOR3(0)), Bone("tail", "", VECTOR3(0)), Bone("root", "", VECTOR3(0))};
    skin.meshes = {SkinnedQuad("glove", 0)};
    // The map refers to the skin's own bones: hand, tail, root. Adapting rewrites it to the body's
    // indices by comparing names.
    skin.meshes[0].boneMap = {0, 1, 2};
    fixture.Write("models/body.msh", body);
    fixture.Write("models/skin.msh", skin);
    MeshFile* bodyFile = fixture.Load("models/body.msh");
    MeshFile* skinFile = fixture.Load("models/skin.msh");
    ASSERT_TRUE(bodyFile && skinFile);
    RENDER_BLOCK* block = skinFile->GetGeometrySet()->GetRenderBlock(0);
    // The set the method is called on supplies the target skeleton, and the argument supplies the
    // skeleton the map was written for.
    bodyFile->GetGeometrySet()->AdaptBoneMap(skinFile->GetGeometrySet(), block);
    // The map is overwritten in place, so this flag has to guard it: a second pass would take body
    // indices for skin indices.
    EXPECT_TRUE(block->boneMapAdapted);
    EXPECT_EQ(block->boneMap[0], 2u) << "the last bone of the name wins";
    EXPECT_EQ(block->boneMap[1], RENDER_BLOCK::kNoBone) << "a bone the skeleton lacks";
    // The root is bone 2 in the skin and bone 0 in the body.
    EXPECT_EQ(block->boneMap[2], 0u);
    // A second call changes nothing, even against another skeleton.
    skinFile->GetGeometrySet()->AdaptBoneMap(skinFile->GetGeometrySet(), block);
    EXPECT_EQ(block->boneMap[0], 2u);
}

TEST(GeometrySet, ATransformMovesPositionsAndTurnsPackedDirections)
{
    GeometrySet set;
    AddBlock(set, {VECTOR3(1.0f, 0.0f, 0.0f)});
    RENDER_BLOCK* block = set.GetRenderBlock(0);
    // Byte 3 gets a recognisable value because the transform repacks the direction and leaves that
    // byte zero; anything kept there is lost.
    block->vertices[0].normal = WithPackedByte(VECTOR32DWORD(VECTOR3(0, 1, 0)), 3, 0xAB);
    block->vertices[0].direction2 = VECTOR32DWORD(VECTOR3(0, 0, 1));
    block->vertices[0].tangent = WithPackedByte(VECTOR32DWORD(VECTOR3(1, 0, 0)), 3, 0xFF);
    const uint32_t normal = block->vertices[0].normal;

    // A pure translation must move positions only. If it leaked into directions, the normal would
    // change here.
    MATRIX4 shift = MATRIX4::IdentityMatrix;
    shift.SetTranslation(VECTOR3(0.0f, 5.0f, 0.0f));
    set.Transform(shift);
    EXPECT_FLOAT_EQ(block->vertices[0].position.y, 5.0f);
    EXPECT_EQ(block->vertices[0].normal, WithPackedByte(normal, 3, 0)) << "unchanged but for byte 3";
    EXPECT_FLOAT_EQ(set.GetBoundingVolume().min.y, 5.0f) << "the whole-set form updates the box";

    MATRIX4 turn;
    turn.SetRotationZ(float(M_PI / 2.0));
    // A quarter turn about z takes the normal from +y to -x and the tangent from +x to +y, while
    // direction2 lies on the axis and stays. The tolerance of 0.02 covers the rounding of packed
    // components.
    set.Transform(0, turn);
    const VECTOR3 n = DWORD2VECTOR3(block->vertices[0].normal);
    EXPECT_NEAR(n.x, -1.0f, 0.02f);
    EXPECT_NEAR(DWORD2VECTOR3(block->vertices[0].tangent).y, 1.0f, 0.02f);
    EXPECT_NEAR(DWORD2VECTOR3(block->vertices[0].direction2).z, 1.0f, 0.02f) << "rigid blocks turn offset 16 too";
}

TEST(GeometrySet, CopiesTakeTheBlocksAndOptionallyAChainOfTheirOwn)
{
    MeshFixture fixture;
    fixture.write("materials/test/crate.mtl", "#Phong\n{\n}\n");
    MeshFileDescription full, coarse;
    full.meshes = {BoxShape("crate", VECTOR3(1.0f))};
    full.meshes[0].groupIds.assign(12, 4);
    coarse.meshes = {QuadMesh("crate", 0.5f)};
    fixture.Write("models/crate.msh", full);
    // The coarse file is picked up as level 1 when crate.msh is loaded, although the test never
    // loads it by name.
    fixture.Write("models/crate_lod1.msh", coarse);
    MeshFile* mesh = fixture.Load("models/crate.msh");
    ASSERT_NE(mesh, nullptr);
    GeometrySet* source = mesh->GetGeometrySet();
    ASSERT_FALSE(source->GetMaterial(0).isNull());

    // Making copies must leave the global creator as it was; the last line of the test compares
    // it.
    ObjectCreator* previous = g_object_creator;
    std::unique_ptr<GeometrySet> plain(new GeometrySet(*source, false));
    EXPECT_TRUE(plain->IsLOD()) << "a copy without levels has no chain of its own";
    EXPECT_EQ(plain->GetLOD(1), plain.get());
    EXPECT_EQ(plain->GetRenderBlock(0)->vertexCount, 24);
    EXPECT_EQ(plain->GetRenderBlock(0)->triangleGroupIds[11], 4);
    // Vertices are copied into storage of their own, while the material is shared by reference.
    EXPECT_NE(plain->GetRenderBlock(0)->vertices, source->GetRenderBlock(0)->vertices);
    EXPECT_EQ(plain->GetMaterial(0).get(), source->GetMaterial(0).get());
    // Setting a material on the copy touches no other set.
    plain->SetMaterial(0, SPtrReference<Material>());
    EXPECT_FALSE(source->GetMaterial(0).isNull());
    EXPECT_FALSE(source->GetLOD(1)->GetMaterial(0).isNull());

    std::unique_ptr<GeometrySet> chained(new GeometrySet(*source, true));
    EXPECT_FALSE(chained->IsLOD());
    ASSERT_NE(chained->GetLOD(1), chained.get());
    EXPECT_NE(chained->GetLOD(1), source->GetLOD(1));
    EXPECT_EQ(chained->GetLOD(1)->GetLODIndex(), 1);
    // A level that fills several slots is copied once and the copy fills the same slots, so it is
    // also deleted only once.
    EXPECT_EQ(chained->GetLOD(2), chained->GetLOD(1));
    EXPECT_EQ(chained->GetLOD(1)->GetRenderBlock(0)->vertexCount, 4);
    // On the original, a material goes to every distinct level.
    source->SetMaterial(0, SPtrReference<Material>());
    // The copies made above do not share this behaviour with the original: a material set on the
    // mesh's own set reaches its levels too.
    EXPECT_TRUE(source->GetLOD(1)->GetMaterial(0).isNull());
    EXPECT_EQ(g_object_creator, previous);
}

TEST(GeometrySet, MovingTakesEverythingAndLeavesAnEmptySet)
{
    GeometrySet target, from, level;
    AddBlock(from, {VECTOR3(1.0f), VECTOR3(2.0f)});
    from.UpdateBoundingVolume();
    from.SetLOD(1, &level);
    from.SetLOD(2, &level);
    from.SetLODIndex(0);
    // Slots that pointed at the source itself must be turned to the target. Slot 3 did so, hence
    // GetLOD(3) is the target afterwards and not the emptied source.
    target.moveGeometrySet(&from);
    EXPECT_EQ(target.GetRenderBlockCount(), 1);
    EXPECT_EQ(target.GetLOD(0), &target);
    EXPECT_EQ(target.GetLOD(1), &level);
    EXPECT_EQ(target.GetLOD(3), &target);
    EXPECT_FLOAT_EQ(target.GetBoundingVolume().max.x, 2.0f);
    EXPECT_EQ(from.GetRenderBlockCount(), 0);
    // The source must let go of the level as well, or both sets would delete it.
    EXPECT_EQ(from.GetLOD(1), &from);
    EXPECT_FLOAT_EQ(from.GetLODFactor(), GeometrySet::kDefaultLODFactor);
    EXPECT_FLOAT_EQ(from.GetBoundingVolume().max.x, 0.0f);
    // The level belongs to the target now (deleted with it); this test keeps it on the stack.
    for (int k = 1; k < 4; ++k) target.SetLOD(k, &target);
}

TEST(GeometrySet, EmptyingDropsBlocksMarksMaterialsAndDeletesOwnedLevels)
{
    MeshFixture fixture;
    fixture.write("materials/test/crate.mtl", "#Phong\n{\n}\n");
    MeshFileDescription full;
    full.meshes = {BoxShape("crate", VECTOR3(1.0f))};
    fixture.Write("models/crate.msh", full);
    fixture.Write("models/crate_lod3.msh", full);
    MeshFile* mesh = fixture.Load("models/crate.msh");
    ASSERT_NE(mesh, nullptr);
    GeometrySet* set = mesh->GetGeometrySet();
    // Taken after loading, so the count includes the level made from crate_lod3.msh.
    const int32_t sets = GeometrySet::GetGeometrySetCount();
    // This extra reference keeps the material alive through the emptying, so that its flag can
    // still be read.
    SPtrReference<Material> material = set->GetMaterial(0);
    ASSERT_FALSE(material.isNull());
    set->unloadImpl();
    EXPECT_EQ(set->GetRenderBlockCount(), 0);
    // Emptying gives the block storage back, unlike a smaller count, which keeps the capacity.
    EXPECT_EQ(set->GetRenderBlockCapacity(), 0);
    EXPECT_EQ(set->GetLOD(3), set);
    EXPECT_EQ(GeometrySet::GetGeometrySetCount(), sets - 1) << "the level set went";
    EXPECT_TRUE(material->getDestroyOnRelease());
}

TEST(GeometrySet, ThePositionArraysOfAllBlocksIndexPastSixteenBits)
{
    GeometrySet set;
    for (int b = 0; b < 2; ++b) {
        // Each block's 40000 vertices fit 16-bit indices, but the 80000 of both do not, so the
        // joined array needs 32 bits.
        const int32_t index = set.AddRenderBlock(40000, 1, 0, RBT_RIGID);
        RENDER_BLOCK* block = set.GetRenderBlock(index);
        // The last vertex of each block carries the block's number, so the position found through
        // the joined indices tells which block it came from.
        block->vertices[39999].position = VECTOR3(float(b));
        block->vertices[0].normal = VECTOR32DWORD(VECTOR3(0.0f, 1.0f, 0.0f));
        block->triangles[0] = {{0, 1, 39999}};
    }
    VECTOR3* positions = nullptr;
    uint32_t* triangles = nullptr;
    int32_t vertices = 0, faces = 0;
    set.GetPositionTriangleArray(&positions, &triangles, &vertices, &faces);
    // Both arrays are allocated by the call and belong to the caller.
    std::unique_ptr<VECTOR3[]> ownedPositions(positions);
    std::unique_ptr<uint32_t[]> ownedTriangles(triangles);
    EXPECT_EQ(vertices, 80000);
    EXPECT_EQ(faces, 2);
    // With three indices per face, element 5 is the last corner of the second block's triangle:
    // 39999 + 40000.
    EXPECT_EQ(triangles[5], 79999u) << "the second block's indices are raised by 40000";
    EXPECT_FLOAT_EQ(positions[triangles[5]].x, 1.0f);

    VECTOR3* p = nullptr;
    VECTOR3* n = nullptr;
    int32_t count = 0;
    set.GetPositionNormalArray(1, &p, &n, &count);
    std::unique_ptr<VECTOR3[]> ownedP(p), ownedN(n);
    // This form covers only the block asked for, and it unpacks the normals to floats, hence the
    // looser tolerance below.
    EXPECT_EQ(count, 40000);
    EXPECT_NEAR(n[0].y, 1.0f, 0.01f);
}

}  // namespace
}  // namespace tvk::test
