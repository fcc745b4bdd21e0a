// Render block editing and clones: blocks added, grown and shrunk, clusters cut out, blocks
// removed, clones without chosen triangle groups (and clones of clones), and the 48-instance
// grass block with its limits.
#include <gtest/gtest.h>

#include "anim/GeometrySet.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// A block of the quad, its two triangles in groups 1 and 5 (ids 1 and 37: only the low five bits
// count).
int32_t AddGroupedQuad(GeometrySet& set)
{
    const MeshDescription quad = QuadMesh("q", 1.0f);
    const int32_t index = set.AddRenderBlock(4, 2, 5, RBT_RIGID);
    RENDER_BLOCK* block = set.GetRenderBlock(index);
    for (int v = 0; v < 4; ++v) block->vertices[v] = quad.vertices[size_t(v)];
    for (int t = 0; t < 2; ++t) block->triangles[t] = quad.triangles[size_t(t)];
    for (int e = 0; e < 5; ++e) block->edges[e] = quad.edges[size_t(e)];
    block->AllocTriangleGroupIds();
    block->triangleGroupIds[0] = 1;
    // Id 37 is 32 + 5, so its low five bits give group 5 and the masks below name this triangle
    // with 1u << 5.
    block->triangleGroupIds[1] = 37;
    // The single entry 4 is the value the clone test looks for again in the clone's own bone map.
    const uint32_t map[1] = {4};
    block->SetBoneMap(map, 1);
    return index;
}

TEST(RenderBlockEditing, BlocksAreAddedGrownAndShrunk)
{
    GeometrySet set;
    EXPECT_EQ(set.AddRenderBlock(3, 1, 2, RBT_SKINNED), 0);
    EXPECT_EQ(set.AddRenderBlock(6, 2, 0, RBT_RIGID), 1);
    RENDER_BLOCK* block = set.GetRenderBlock(0);
    EXPECT_EQ(block->type, RBT_SKINNED);
    // Set by hand, so that the check after growing proves that ExpandRenderBlock clears it.
    block->boneMapAdapted = true;
    set.ExpandRenderBlock(0, 2, 1, 1);
    // Fetched again after growing, so the checks do not rely on the old pointer. The arguments are
    // amounts to add: 3 + 2 vertices, 1 + 1 triangles and 2 + 1 edges.
    block = set.GetRenderBlock(0);
    EXPECT_EQ(block->vertexCount, 5);
    EXPECT_EQ(block->triangleCount, 2);
    EXPECT_EQ(block->edgeCount, 3);
    EXPECT_FALSE(block->boneMapAdapted);
    EXPECT_EQ(block->type, RBT_SKINNED) << "the type is kept";
    // These too are amounts, not new sizes: taking 5 from 5 vertices leaves 0, while the capacity
    // stays 5.
    set.ShrinkRenderBlock(0, 5, 2, 3);
    EXPECT_EQ(block->vertexCount, 0);
    EXPECT_EQ(block->vertexCapacity, 5) << "shrinking keeps the storage";
}

TEST(RenderBlockEditing, DeletingAClusterMovesTheLaterOnesDown)
{
    GeometrySet set;
    const int32_t index = set.AddRenderBlock(8, 4, 2, RBT_RIGID);
    RENDER_BLOCK* block = set.GetRenderBlock(index);
    // Each vertex carries its old index in x, so a survivor can be recognised after the arrays
    // have moved.
    for (int v = 0; v < 8; ++v) block->vertices[v].position = VECTOR3(float(v));
    block->triangles[0] = {{0, 1, 2}};
    block->triangles[1] = {{0, 2, 3}};
    block->triangles[2] = {{4, 5, 6}};
    block->triangles[3] = {{4, 6, 7}};
    block->edges[0] = {{0, 1}};
    block->edges[1] = {{5, 6}};
    // The arguments are pairs of first entry and count: vertices 0 to 3, triangles 0 and 1, and
    // edge 0. Moving the rest down is not enough, as their indices must also drop by the 4
    // vertices cut: triangle {4, 6, 7} becomes {0, 2, 3} and edge {5, 6} becomes {1, 2}.
    set.DeleteVertexCluster(index, 0, 4, 0, 2, 0, 1);
    EXPECT_EQ(block->vertexCount, 4);
    EXPECT_EQ(block->triangleCount, 2);
    EXPECT_EQ(block->edgeCount, 1);
    EXPECT_FLOAT_EQ(block->vertices[0].position.x, 4.0f);
    EXPECT_EQ(block->triangles[0].v[0], 0);
    EXPECT_EQ(block->triangles[1].v[2], 3);
    EXPECT_EQ(block->edges[0].v[1], 2);
}

TEST(RenderBlockEditing, ClonesLeaveOutHiddenGroupsAndShareTheirSourcesData)
{
    GeometrySet source;
    AddGroupedQuad(source);
    GeometrySet target;
    // A start value no call would give, so the check for 0 shows that a refused call still writes
    // the result.
    uint32_t hidden = 99;
    EXPECT_EQ(target.AddOptimizedRenderBlockClone(&source, 0, 1u << 9, hidden, false), -1) << "nothing to hide";
    EXPECT_EQ(hidden, 0u);
    EXPECT_EQ(target.GetRenderBlockCount(), 0);
    // The two masks together cover both triangles, so nothing would be left to draw. That has its
    // own code, -2, and the hidden groups are still reported.
    EXPECT_EQ(target.AddOptimizedRenderBlockClone(&source, 0, (1u << 1) | (1u << 5), hidden, false), -2);
    EXPECT_EQ(hidden, (1u << 1) | (1u << 5));
    EXPECT_EQ(target.GetRenderBlockCount(), 0);

    // Only the triangle with id 37 falls in group 5, so the one with id 1 is left as the clone's
    // triangle 0.
    ASSERT_EQ(target.AddOptimizedRenderBlockClone(&source, 0, 1u << 5, hidden, false), 0);
    EXPECT_EQ(hidden, 1u << 5);
    const RENDER_BLOCK* from = source.GetRenderBlock(0);
    RENDER_BLOCK* clone = target.GetRenderBlock(0);
    EXPECT_EQ(clone->triangleCount, 1);
    EXPECT_EQ(clone->triangleGroupIds[0], 1);
    // The pointers are compared, not the contents: the clone borrows the array, and kShared in
    // place of a capacity marks it as not its own.
    EXPECT_EQ(clone->vertices, from->vertices);
    EXPECT_EQ(clone->vertexCapacity, RENDER_BLOCK::kShared);
    EXPECT_EQ(clone->edges, from->edges);
    EXPECT_NE(clone->boneMap, from->boneMap) << "a bone map of its own";
    EXPECT_EQ(clone->boneMap[0], 4u);
    EXPECT_EQ(clone->cloneSource, from);
    // The mask holds the groups of the source's triangles, the hidden group 5 included, not just
    // those the clone kept.
    EXPECT_EQ(clone->cloneGroupMask, int32_t((1u << 1) | (1u << 5)));
    EXPECT_TRUE(clone->morphTargetsBorrowed);

    // With force, a clone hiding nothing is made; a clone of a clone points at the first source.
    ASSERT_EQ(target.AddOptimizedRenderBlockClone(&target, 0, 0, hidden, true), 1);
    // Block 1 names the block in the other set, not the clone it was made from, so it does not
    // depend on block 0, which is removed next.
    EXPECT_EQ(target.GetRenderBlock(1)->cloneSource, from);
    EXPECT_EQ(target.GetRenderBlock(1)->vertices, from->vertices);

    // Removing a clone forgets the shared arrays; the source keeps them.
    target.RemoveRenderBlock(0);
    EXPECT_EQ(target.GetRenderBlockCount(), 1);
    EXPECT_EQ(target.GetRenderBlock(0)->cloneSource, from) << "the last block took the freed slot";
    EXPECT_EQ(target.GetRenderBlockCapacity(), 2);
    EXPECT_FLOAT_EQ(from->vertices[2].position.x, 1.0f);
    target.InitRenderBlockStruct(2);
    RENDER_BLOCK* emptied = target.GetRenderBlock(1);
    // The vertices were borrowed and the triangles were the clone's own. A slot reused with the
    // old vertex pointer would write into the source's array.
    EXPECT_EQ(emptied->vertices, nullptr);
    EXPECT_EQ(emptied->vertexCapacity, 0);
    EXPECT_EQ(emptied->triangleCount, 0);
    EXPECT_NE(emptied->triangles, nullptr) << "owned storage stays for the slot's next use";
}

TEST(RenderBlockEditing, AGrassBladeBecomesFortyEightSkinnedCopies)
{
    GeometrySet set;
    AddGroupedQuad(set);
    // The result is the new block's index. Its sizes are 48 times those of the quad: 48 x 4 = 192
    // vertices and 48 x 2 = 96 triangles.
    ASSERT_EQ(set.AddGrassRenderBlockClone(), 1);
    const RENDER_BLOCK* grass = set.GetRenderBlock(1);
    EXPECT_EQ(grass->type, RBT_SKINNED);
    EXPECT_EQ(grass->vertexCount, 192);
    EXPECT_EQ(grass->triangleCount, 96);
    EXPECT_EQ(grass->edgeCount, 0);
    // Triangle t of copy c sits at 2c + t with 4c added to its indices. Triangle 95 is therefore
    // triangle 1 of copy 47, and its last corner is 4 x 47 + 3 = 191.
    EXPECT_EQ(grass->triangles[2].v[0], 4) << "the first triangle of copy 1";
    EXPECT_EQ(grass->triangles[3].v[2], 7);
    EXPECT_EQ(grass->triangles[95].v[2], 191);
    EXPECT_EQ(grass->vertices[4 * 47 + 1].direction2, 3u * 47u) << "copy c uses palette entry c";
    EXPECT_EQ(grass->vertices[5].texcoord2, 255u);
    // Vertex 6 is vertex 2 of copy 1 and has the quad's own x, so the copies lie on one another
    // until their palette entries move them.
    EXPECT_FLOAT_EQ(grass->vertices[6].position.x, 1.0f);

    EXPECT_EQ(set.AddGrassRenderBlockClone(), -1) << "a set of two blocks";
    EXPECT_EQ(set.GetRenderBlockCount(), 2);
    GeometrySet big;
    big.AddRenderBlock(1366, 1, 0, RBT_RIGID);  // 48 x 1366 vertices pass 65,536
    EXPECT_EQ(big.AddGrassRenderBlockClone(), -1);
    EXPECT_EQ(big.GetRenderBlockCount(), 1);
    GeometrySet fits;
    // 48 x 1365 is 65,520 vertices, which 16-bit triangle indices can still reach; one more source
    // vertex makes 65,568.
    fits.AddRenderBlock(1365, 1, 0, RBT_RIGID);
    EXPECT_EQ(fits.AddGrassRenderBlockClone(), 1);
}

}  // namespace
}  // namespace tvk::test
