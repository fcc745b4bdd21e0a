// The cell object tree: a leaf splits at its 200th entry (not when its x-y diagonal is under 2
// units), a split node merges when its subtree falls to 99 entries and not at 100, meshes move to
// the one child they meet while actors, boxes at x = 0 and meshes across children stay put, a
// shadow caster follows its swept footprint, and removal takes every entry of an object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/CellTree.h"
#include "world/WorldClipper.h"

namespace {

using tvk::test::BoxMesh;
using tvk::test::BoxObject;

// Fixture with one root node over a 100 by 10 by 100 box, so a split puts the quadrant boundaries
// at x = 50 and z = 50. The meshes are declared after the root and so are destroyed before it.
class CellTreeTest : public ::testing::Test {
protected:
    CellTreeTest() : root(&clipper)
    {
        root.min = VECTOR3(0, 0, 0);
        root.max = VECTOR3(100, 10, 100);
    }

    // A small mesh around (x, 1, z).
    BoxMesh* Mesh(float x, float z, float half = 0.5f)
    {
        // The box runs from y = 0 to 2, inside the root's height, and from x - half to x + half.
        // Each mesh takes a new id and belongs to the fixture, so the raw pointer handed out stays
        // good when the vector grows.
        meshes.push_back(std::make_unique<BoxMesh>(next_id++, VECTOR3(x - half, 0, z - half), VECTOR3(x + half, 2, z + half)));
        return meshes.back().get();
    }
    static ClipObjectData Entry(ClipObject* object) { return {object, object->GetBoundingVolume()}; }
    // `count` meshes spread over the four quadrants.
    std::vector<BoxMesh*> Spread(int count)
    {
        std::vector<BoxMesh*> made;
        for (int i = 0; i < count; ++i) {
            const int quadrant = i % 4;
            // Bit 0 of the quadrant picks the x half and bit 1 the z half, which is also how the
            // children are numbered. For i = 5 the quadrant is 1 and the mesh stands at (60.1,
            // 10); i = 199 gives quadrant 3 and (64.9, 60), so none of 200 meshes comes near a
            // boundary. Every call starts again at (10, 10).
            made.push_back(Mesh(10.0f + float(quadrant % 2) * 50.0f + float(i / 4) * 0.1f, 10.0f + float(quadrant / 2) * 50.0f));
            root.InsertObject(Entry(made.back()));
        }
        return made;
    }
    static int ChildEntries(const CELL_TREE_NODE& node)
    {
        int entries = 0;
        // Reads the lists of the direct children alone, so the sum is the whole only while no
        // child has split itself.
        for (const auto& child : node.children)
            if (child) entries += child->objects.GetCount() + child->shadows.GetCount();
        return entries;
    }

    tvk::test::ObjectStatics statics;
    WorldClipper clipper;
    CELL_TREE_NODE root;
    std::vector<std::unique_ptr<BoxMesh>> meshes;
    uint32_t next_id = 1;
};

}  // namespace

TEST_F(CellTreeTest, ALeafSplitsAtItsTwoHundredthEntry)
{
    Spread(199);
    EXPECT_EQ(root.state, CELL_TREE_NODE::STATE_LEAF);
    EXPECT_EQ(root.objects.GetCount(), 199);
    Spread(1);
    ASSERT_EQ(root.state, CELL_TREE_NODE::STATE_SPLIT);
    // count covers the whole subtree and objects only the node's own list, so the split leaves the
    // first at 200 and takes the second to 0.
    EXPECT_EQ(root.count, 200);
    EXPECT_EQ(root.objects.GetCount(), 0) << "every mesh met one quadrant";
    EXPECT_EQ(ChildEntries(root), 200);
    EXPECT_EQ(root.children[1]->min.x, 50.0f);
    EXPECT_EQ(root.children[2]->min.z, 50.0f);
    EXPECT_EQ(root.children[3]->max.y, 10.0f) << "children keep the full height";
}

TEST_F(CellTreeTest, ALeafUnderTwoUnitsOfDiagonalNeverSplitsAndKeepsItsEntries)
{
    root.max = VECTOR3(1, 1, 100);
    // A root of 1 by 1 has an x-y diagonal of about 1.41; its 100 units along z do not count. The
    // meshes run from z = 10 to 84.7, inside the box.
    for (int i = 0; i < 250; ++i) root.InsertObject(Entry(Mesh(0.5f, 10.0f + float(i) * 0.3f, 0.01f)));
    EXPECT_EQ(root.state, CELL_TREE_NODE::STATE_FINAL_LEAF);
    EXPECT_EQ(root.objects.GetCount(), 250);
    EXPECT_FALSE(root.children[0]);
}

TEST_F(CellTreeTest, ASplitNodeMergesAtNinetyNineEntriesAndNotAtOneHundred)
{
    std::vector<BoxMesh*> made = Spread(200);
    ASSERT_EQ(root.state, CELL_TREE_NODE::STATE_SPLIT);
    // The first 100 meshes are 25 from each quadrant, which leaves 25 in each child. The call
    // returns the number of entries it took out.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(root.RemoveObject(made[size_t(i)]), 1);
    EXPECT_EQ(root.count, 100);
    EXPECT_EQ(root.state, CELL_TREE_NODE::STATE_SPLIT) << "100 entries stay split";
    EXPECT_EQ(root.RemoveObject(made[100]), 1);
    EXPECT_EQ(root.count, 99);
    EXPECT_EQ(root.state, CELL_TREE_NODE::STATE_LEAF);
    EXPECT_EQ(root.objects.GetCount(), 99) << "the children's entries came up";
    for (const auto& child : root.children) EXPECT_FALSE(child);
}

TEST_F(CellTreeTest, AChildSplitAgainAfterAMergeStartsAsANewLeaf)
{
    // Children one unit wide and high: too small to split, they stay leaves for good at 200.
    root.max = VECTOR3(2, 1, 100);
    // With 200 meshes the last z is 49.8, plus a half size of 0.1, just under the boundary at 50.
    // So x alone decides between child 0 and child 1.
    const auto fill = [&](float x, int count) {
        std::vector<BoxMesh*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(Mesh(x, 10.0f + float(i) * 0.2f, 0.1f));
            root.InsertObject(Entry(made.back()));
        }
        return made;
    };
    const std::vector<BoxMesh*> first = fill(0.5f, 200);
    ASSERT_EQ(root.state, CELL_TREE_NODE::STATE_SPLIT);
    ASSERT_EQ(root.children[0]->state, CELL_TREE_NODE::STATE_FINAL_LEAF);
    // Leaves 99 of the 200, which merges the root and brings the entries of the final leaf up.
    for (int i = 0; i < 101; ++i) root.RemoveObject(first[size_t(i)]);
    ASSERT_EQ(root.state, CELL_TREE_NODE::STATE_LEAF);

    // 99 + 101 makes 200 again: child 0 gets the 99 old meshes and child 1 the 101 new ones. Child
    // 0 was a final leaf before the merge, and that state must not come back while it holds only
    // 99.
    fill(1.5f, 101);
    ASSERT_EQ(root.state, CELL_TREE_NODE::STATE_SPLIT);
    for (int k = 0; k < 4; ++k) {
        const CELL_TREE_NODE& child = *root.children[k];
        EXPECT_EQ(child.state, CELL_TREE_NODE::STATE_LEAF) << k;
        EXPECT_EQ(child.count, k == 0 ? 99 : k == 1 ? 101 : 0) << k;
        EXPECT_EQ(child.objects.GetCount(), child.count) << k;
        EXPECT_EQ(child.parent, &root) << k;
        EXPECT_EQ(child.min.x, k % 2 ? 1.0f : 0.0f) << k;
        EXPECT_EQ(child.max.z, k / 2 ? 100.0f : 50.0f) << k;
    }
    fill(0.5f, 101);
    EXPECT_EQ(root.children[0]->state, CELL_TREE_NODE::STATE_FINAL_LEAF) << "full again at 200";
    EXPECT_EQ(root.children[0]->count, 200);
}

TEST_F(CellTreeTest, OnlyMeshesThatMeetOneChildMoveDown)
{
    Spread(196);
    BoxObject actor(500, OT_ACTOR, VECTOR3(9, 0, 9), VECTOR3(11, 2, 11));
    BoxMesh* across = Mesh(50.0f, 10.0f);                                  // on the x boundary
    BoxMesh* at_zero = Mesh(0.0f, 10.0f);                                  // min x and max x ...
    at_zero->local = BOUNDING_VOLUME(VECTOR3(0, 0, -1), VECTOR3(0, 1, 1));  // ... both 0
    at_zero->MoveTo(VECTOR3(0, 0, 10));
    BoxMesh* inside = Mesh(70.0f, 70.0f);
    // 196 + 4 makes 200, so inserting the last one, inside, causes the split, and it is the split
    // that sorts all four. The order here is also the order expected in the root's list.
    for (ClipObject* object : std::vector<ClipObject*>{&actor, across, at_zero, inside}) root.InsertObject(Entry(object));
    ASSERT_EQ(root.state, CELL_TREE_NODE::STATE_SPLIT);
    std::vector<ClipObject*> kept;
    for (const ClipObjectData& entry : root.objects) kept.push_back(entry.object);
    EXPECT_EQ(kept, (std::vector<ClipObject*>{&actor, across, at_zero}));
    EXPECT_EQ(root.children[3]->objects[root.children[3]->objects.GetCount() - 1].object, inside);

    // However many actors the root holds, none moves down, and removing one leaves the children.
    std::vector<std::unique_ptr<BoxObject>> actors;
    for (int i = 0; i < 300; ++i) {
        // Each box lies wholly in child 3, so it is the type alone that keeps these at the root.
        actors.push_back(std::make_unique<BoxObject>(1000 + i, OT_ACTOR, VECTOR3(70, 0, 70), VECTOR3(71, 2, 71)));
        root.InsertObject(Entry(actors.back().get()));
    }
    EXPECT_EQ(root.objects.GetCount(), 303);
    const int below = ChildEntries(root);
    EXPECT_EQ(root.RemoveObject(actors[0].get()), 1);
    EXPECT_EQ(ChildEntries(root), below);
}

TEST_F(CellTreeTest, AShadowCasterFollowsItsSweptFootprint)
{
    struct Case {
        VECTOR3 direction;
        bool stays_in_root;
    };
    // A caster inside child 0, one unit from its x boundary: swept along +x it reaches child 1.
    const Case cases[] = {{VECTOR3(0, -1, 0), false}, {VECTOR3(1, -1, 0), true}, {VECTOR3(-1, -1, 0), false}};
    for (const Case& c : cases) {
        CELL_TREE_NODE node(&clipper);
        node.min = root.min;
        node.max = root.max;
        // The direction is set before anything goes into this case's own node, so all its shadows
        // are filed under one direction.
        clipper.SetShadowDirection(c.direction);
        for (int i = 0; i < 200; ++i) node.InsertShadow(Entry(Mesh(10.0f + float(i % 2) * 50.0f, 10.0f + float(i) * 0.1f)));
        ASSERT_EQ(node.state, CELL_TREE_NODE::STATE_SPLIT);
        BoxMesh* caster = Mesh(48.5f, 20.0f);
        node.InsertShadow(Entry(caster));
        bool in_root = false;
        for (const ClipObjectData& entry : node.shadows) in_root = in_root || entry.object == caster;
        EXPECT_EQ(in_root, c.stays_in_root) << c.direction.x;
        EXPECT_EQ(node.RemoveShadow(caster), 1);
    }
}

TEST_F(CellTreeTest, RemovingAnObjectTakesEveryEntryOfItFromTheSubtree)
{
    Spread(200);
    BoxMesh* twice = Mesh(70.0f, 70.0f);
    root.InsertObject(Entry(twice));
    // A second insert of the same object adds a second entry and does not replace the first.
    // Shadows count as well, hence 200 + 2 + 1 = 203 below.
    root.InsertObject(Entry(twice));
    root.InsertShadow(Entry(twice));
    EXPECT_EQ(root.count, 203);
    EXPECT_EQ(root.RemoveObject(twice), 2);
    EXPECT_EQ(root.RemoveShadow(twice), 1);
    EXPECT_EQ(root.count, 200);
    EXPECT_EQ(root.RemoveObject(twice), 0);
}
