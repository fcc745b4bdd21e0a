// The grass quad tree: leaf placement, removal and update of the first match, far-to-near output
// for the eight view orders, culling against the view polygon, and degenerate polygons.
#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

#include "foundation/math/Vector.h"
#include "materials/GrassQuadTree.h"

namespace tvk::test {
namespace {

BILLBOARD_GRASS_ITEM QuadItem(float x, float z, float y = 0.0f, int16_t scale = 4096)
{
    BILLBOARD_GRASS_ITEM item;
    item.x = x;
    item.y = y;
    item.z = z;
    item.scale = scale;
    return item;
}

std::vector<const BILLBOARD_GRASS_ITEM*> Selected(const GrassQuadTree& tree)
{
    return {tree.GetItemArray(), tree.GetItemArray() + tree.GetItemCount()};
}

// Polygons run from +x towards +z, so that their inside gives non-positive edge values.
const VECTOR2 kEverything[3] = {VECTOR2(-1000, -1000), VECTOR2(3000, -1000), VECTOR2(-1000, 3000)};

// Depth 2 over (0, 0)-(16, 16): 8 x 8 leaves of 2 units, one item at each leaf centre.
struct FilledTree {
    GrassQuadTree tree;
    FilledTree()
    {
        tree.Reset(0, 0, 16, 16, 2);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) tree.Insert(QuadItem(2.0f * float(i) + 1.0f, 2.0f * float(j) + 1.0f));
    }
};

TEST(GrassQuadTree, EightViewOrdersListEveryLeafFarToNear)
{
    struct Case {
        float dx, dz;
    };
    const Case cases[] = {{1, 0.5f}, {1, -0.5f}, {-1, 0.5f}, {-1, -0.5f},
                          {0.5f, 1}, {-0.5f, 1}, {0.5f, -1}, {-0.5f, -1}};
    FilledTree filled;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.dx << ", " << c.dz);
        filled.tree.ClipAndSort(VECTOR2(c.dx, c.dz), kEverything, 3);
        EXPECT_EQ(filled.tree.GetItemCount(), 64);
        filled.tree.CollectVisible();
        const auto items = Selected(filled.tree);
        ASSERT_EQ(items.size(), 64u);
        // Far to near: by leaf band along the dominant axis, then along the other axis.
        const bool x_dominant = std::fabs(c.dx) > std::fabs(c.dz);
        const float sx = c.dx > 0 ? 1.0f : -1.0f;
        const float sz = c.dz > 0 ? 1.0f : -1.0f;
        for (size_t k = 1; k < items.size(); ++k) {
            const float prev_major = x_dominant ? sx * items[k - 1]->x : sz * items[k - 1]->z;
            const float major = x_dominant ? sx * items[k]->x : sz * items[k]->z;
            const float prev_minor = x_dominant ? sz * items[k - 1]->z : sx * items[k - 1]->x;
            const float minor = x_dominant ? sz * items[k]->z : sx * items[k]->x;
            ASSERT_TRUE(prev_major > major || (prev_major == major && prev_minor > minor))
                << "item " << k << " at " << items[k]->x << ", " << items[k]->z << " after " << items[k - 1]->x
                << ", " << items[k - 1]->z;
        }
    }
}

TEST(GrassQuadTree, SelectsOnlyLeavesNearThePolygon)
{
    FilledTree filled;
    // A small triangle inside the leaf-group (last inner level node) covering x, z in [4, 8).
    const VECTOR2 small[3] = {VECTOR2(5, 5), VECTOR2(7, 5), VECTOR2(5, 7)};
    filled.tree.ClipAndSort(VECTOR2(1, 0), small, 3);
    filled.tree.CollectVisible();
    const auto items = Selected(filled.tree);
    ASSERT_EQ(items.size(), 4u);  // the four leaves of the one touched last-level node
    for (const BILLBOARD_GRASS_ITEM* item : items) {
        EXPECT_GE(item->x, 4.0f);
        EXPECT_LT(item->x, 8.0f);
        EXPECT_GE(item->z, 4.0f);
        EXPECT_LT(item->z, 8.0f);
    }
    // Wholly outside the root.
    const VECTOR2 away[3] = {VECTOR2(100, 100), VECTOR2(110, 100), VECTOR2(100, 110)};
    filled.tree.ClipAndSort(VECTOR2(1, 0), away, 3);
    filled.tree.CollectVisible();
    EXPECT_EQ(filled.tree.GetItemCount(), 0);
}

TEST(GrassQuadTree, OneVertexPolygonRestsOnTheVertexAndCornerTests)
{
    // The degenerate edge gives 0 at every corner, so every node counts as inside.
    FilledTree filled;
    const VECTOR2 point(9, 3);
    filled.tree.ClipAndSort(VECTOR2(0, 1), &point, 1);
    filled.tree.CollectVisible();
    EXPECT_EQ(filled.tree.GetItemCount(), 64);
}

TEST(GrassQuadTree, PolygonWithoutVerticesSelectsNothing)
{
    FilledTree filled;
    filled.tree.ClipAndSort(VECTOR2(1, 0), kEverything, 3);
    filled.tree.CollectVisible();
    ASSERT_EQ(filled.tree.GetItemCount(), 64);
    filled.tree.ClipAndSort(VECTOR2(1, 0), nullptr, 0);
    filled.tree.CollectVisible();
    EXPECT_EQ(filled.tree.GetItemCount(), 0);
    filled.tree.ClipAndSort(VECTOR2(1, 0), kEverything, 0);
    filled.tree.CollectVisible();
    EXPECT_EQ(filled.tree.GetItemCount(), 0);
}

TEST(GrassQuadTree, AxisParallelEdgesClassifyWithoutDividingByZero)
{
    struct Case {
        float min_x, min_z, max_x, max_z;
        GrassQuadTree::Coverage expected;
    };
    // An axis-aligned square (2, 2)-(10, 10): every edge has dx or dz of zero.
    const VECTOR2 square[4] = {VECTOR2(2, 2), VECTOR2(10, 2), VECTOR2(10, 10), VECTOR2(2, 10)};
    const Case cases[] = {
        {4, 4, 6, 6, GrassQuadTree::kInside},
        {0, 4, 4, 6, GrassQuadTree::kPartlyInside},   // crosses the edge x = 2
        {4, 8, 6, 12, GrassQuadTree::kPartlyInside},  // crosses the edge z = 10
        {12, 12, 14, 14, GrassQuadTree::kOutside},
        {2, 2, 10, 10, GrassQuadTree::kInside},  // sides on the edges cross nothing strictly
    };
    GrassQuadTree tree;
    tree.Reset(0, 0, 16, 16, 1);
    std::feclearexcept(FE_ALL_EXCEPT);
    tree.ClipAndSort(VECTOR2(1, 0), square, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min_x << ", " << c.min_z << " - " << c.max_x << ", " << c.max_z);
        EXPECT_EQ(tree.Classify(c.min_x, c.min_z, c.max_x, c.max_z), c.expected);
    }
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
}

TEST(GrassQuadTree, CentreLineItemsGoToTheLargerQuadrant)
{
    GrassQuadTree tree;
    tree.Reset(0, 0, 16, 16, 1);
    tree.Insert(QuadItem(8, 8));
    tree.Insert(QuadItem(7.9f, 7.9f));
    // A polygon inside the quadrant x >= 8, z >= 8 of the root selects that node's leaves only.
    const VECTOR2 upper[3] = {VECTOR2(9, 9), VECTOR2(15, 9), VECTOR2(9, 15)};
    tree.ClipAndSort(VECTOR2(1, 0), upper, 3);
    tree.CollectVisible();
    ASSERT_EQ(tree.GetItemCount(), 1);
    EXPECT_EQ(Selected(tree).front()->x, 8.0f);
}

TEST(GrassQuadTree, RemoveAndUpdateAffectOnlyTheFirstExactMatch)
{
    GrassQuadTree tree;
    tree.Reset(0, 0, 16, 16, 1);
    tree.Insert(QuadItem(3, 3, 1, 100));
    tree.Insert(QuadItem(3, 3, 1, 200));
    tree.Insert(QuadItem(3, 3, 2, 300));

    tree.Update(QuadItem(3, 3, 1, 999));
    tree.Remove(3, 5, 3);       // no such item: nothing changes
    tree.Remove(50, 50, 50);    // outside: lands in a border leaf, finds nothing
    tree.ClipAndSort(VECTOR2(1, 0), kEverything, 3);
    tree.CollectVisible();
    auto items = Selected(tree);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->scale, 999);
    EXPECT_EQ(items[1]->scale, 200);
    EXPECT_EQ(items[2]->scale, 300);

    tree.Remove(3, 1, 3);
    tree.ClipAndSort(VECTOR2(1, 0), kEverything, 3);
    tree.CollectVisible();
    items = Selected(tree);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->scale, 200);
    EXPECT_EQ(items[1]->scale, 300);
}

TEST(GrassQuadTree, EmptyOrClearedTreeSelectsNothing)
{
    GrassQuadTree tree;
    tree.Insert(QuadItem(1, 1));  // no root: ignored
    tree.ClipAndSort(VECTOR2(1, 0), kEverything, 3);
    tree.CollectVisible();
    EXPECT_EQ(tree.GetItemCount(), 0);
    EXPECT_FALSE(tree.HasRoot());

    FilledTree filled;
    filled.tree.ClipAndSort(VECTOR2(1, 0), kEverything, 3);
    filled.tree.Clear();
    filled.tree.CollectVisible();
    EXPECT_EQ(filled.tree.GetItemCount(), 0);
    EXPECT_FALSE(filled.tree.HasRoot());
}

}  // namespace
}  // namespace tvk::test
