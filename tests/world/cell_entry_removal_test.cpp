// Taking objects out of a cell goes straight to their entries (the places each object keeps), and
// leaves the cell's lists and tree exactly as the plain search did: the same entries in the same
// order, the same splits and merges. The plain search is kept here as the reference; seeded runs
// of filing, moving (without re-filing) and removing objects, duplicates and objects the cell does
// not hold included, compare the whole cell with it after every step.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/math/Intersect.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/Cell.h"
#include "world/WorldClipper.h"

namespace {

using tvk::test::BoxMesh;
using tvk::test::BoxObject;

// The cell's lists and tree as the plain search keeps them: every removal scans every node.
struct PlainNode {
    PlainNode(const VECTOR3& low, const VECTOR3& high, const VECTOR3& shadow_direction)
        : min(low), max(high), direction(shadow_direction)
    {
    }

    static bool IsMesh(const ClipObject* object) { return const_cast<ClipObject*>(object)->GetType() == OT_MESH; }
    static bool StaysHere(const ClipObject* object)
    {
        const uint32_t type = const_cast<ClipObject*>(object)->GetType();
        return type == OT_ACTOR || type == OT_ANIMAL;
    }
    std::vector<ClipObjectData>& Side(bool shadow) { return shadow ? shadows : objects; }

    int Child(const ClipObjectData& entry, bool shadow) const
    {
        const BOUNDING_VOLUME* box = entry.volume;
        if (!IsMesh(entry.object) || !box) return -1;
        if (!shadow && box->min.x == 0.0f && box->max.x == 0.0f) return -1;
        const float extrusion = (box->max.y - box->min.y + 3.0f) * 3.0f;
        const float dx = direction.x * extrusion, dz = direction.z * extrusion;
        const auto missed = [](float child_min, float child_max, float box_min, float box_max, float sweep) {
            return (child_min >= box_max && child_min >= box_max + sweep) || (box_min >= child_max && box_min + sweep >= child_max);
        };
        int found = -1;
        for (int k = 0; k < 4; ++k) {
            const PlainNode& c = *children[k];
            bool hit = mtBoxBoxIntersect(box->min, box->max, c.min, c.max);
            if (shadow && !hit) hit = !missed(c.min.x, c.max.x, box->min.x, box->max.x, dx) && !missed(c.min.z, c.max.z, box->min.z, box->max.z, dz);
            if (!hit) continue;
            if (found >= 0) return -1;
            found = k;
        }
        return found;
    }

    void Insert(const ClipObjectData& entry, bool shadow)
    {
        ++count;
        if (state == CELL_TREE_NODE::STATE_SPLIT) {
            const int child = Child(entry, shadow);
            if (child >= 0) children[child]->Insert(entry, shadow);
            else Side(shadow).push_back(entry);
            return;
        }
        Side(shadow).push_back(entry);
        if (state == CELL_TREE_NODE::STATE_LEAF && count >= CELL_TREE_NODE::SPLIT_COUNT) Split();
    }

    void Split()
    {
        if (mtLength(VECTOR3(max.x - min.x, max.y - min.y, 0.0f)) < CELL_TREE_NODE::MIN_SPLIT_DIAGONAL) {
            state = CELL_TREE_NODE::STATE_FINAL_LEAF;
            return;
        }
        const float hx = (max.x - min.x) * 0.5f, hz = (max.z - min.z) * 0.5f;
        for (int k = 0; k < 4; ++k) {
            const float x = min.x + float(k % 2) * hx, z = min.z + float(k / 2) * hz;
            children[k] = std::make_unique<PlainNode>(VECTOR3(x, min.y, z), VECTOR3(x + hx, max.y, z + hz), direction);
        }
        for (bool shadow : {false, true}) {
            std::vector<ClipObjectData>& list = Side(shadow);
            for (size_t i = 0; i < list.size();) {
                const int child = Child(list[i], shadow);
                if (child < 0) {
                    ++i;
                    continue;
                }
                children[child]->Insert(list[i], shadow);
                list.erase(list.begin() + std::ptrdiff_t(i));
            }
        }
        state = CELL_TREE_NODE::STATE_SPLIT;
    }

    int Remove(ClipObject* object, bool shadow)
    {
        std::vector<ClipObjectData>& list = Side(shadow);
        int removed = 0;
        for (size_t i = 0; i < list.size();) {
            if (list[i].object != object) {
                ++i;
                continue;
            }
            list[i] = list.back();
            list.pop_back();
            ++removed;
        }
        if (state != CELL_TREE_NODE::STATE_SPLIT || StaysHere(object)) {
            count -= removed;
            return removed;
        }
        for (auto& child : children) removed += child->Remove(object, shadow);
        count -= removed;
        if (2 * count < CELL_TREE_NODE::SPLIT_COUNT) {
            for (auto& child : children) {
                objects.insert(objects.end(), child->objects.begin(), child->objects.end());
                shadows.insert(shadows.end(), child->shadows.begin(), child->shadows.end());
                child.reset();
            }
            state = CELL_TREE_NODE::STATE_LEAF;
        }
        return removed;
    }

    VECTOR3 min, max, direction;
    std::vector<ClipObjectData> objects, shadows;
    std::unique_ptr<PlainNode> children[4];
    int count = 0;
    int state = CELL_TREE_NODE::STATE_LEAF;
};

struct PlainCell {
    PlainCell(const VECTOR3& min, const VECTOR3& max, const VECTOR3& direction) : tree(min, max, direction) {}

    void Add(ClipObject* object, bool shadow)
    {
        const ClipObjectData entry{object, object->GetBoundingVolume()};
        (shadow ? shadows : objects).push_back(entry);
        tree.Insert(entry, shadow);
    }
    // The first entry goes from the list (the last one taking its slot), every entry from the tree.
    void Remove(ClipObject* object, bool shadow)
    {
        std::vector<ClipObjectData>& list = shadow ? shadows : objects;
        for (ClipObjectData& entry : list)
            if (entry.object == object) {
                entry = list.back();
                list.pop_back();
                break;
            }
        tree.Remove(object, shadow);
    }

    std::vector<ClipObjectData> objects, shadows;
    PlainNode tree;
};

std::vector<ClipObjectData> AsVector(const SimpleListDynamic<ClipObjectData, 4, 0>& list) { return {list.begin(), list.end()}; }

// Where the first difference lies, empty when the trees are the same.
std::string TreeDifference(const CELL_TREE_NODE& ours, const PlainNode& plain, const std::string& at = "root")
{
    if (ours.state != plain.state || ours.count != plain.count)
        return at + ": state " + std::to_string(ours.state) + " count " + std::to_string(ours.count) + ", plain state " +
               std::to_string(plain.state) + " count " + std::to_string(plain.count);
    if (AsVector(ours.objects) != plain.objects) return at + ": object entries";
    if (AsVector(ours.shadows) != plain.shadows) return at + ": shadow entries";
    for (int k = 0; k < 4; ++k) {
        if (!ours.children[k] != !plain.children[k]) return at + ": child " + std::to_string(k);
        if (!ours.children[k]) continue;
        const CELL_TREE_NODE& child = *ours.children[k];
        const PlainNode& plain_child = *plain.children[k];
        if (child.min.x != plain_child.min.x || child.min.y != plain_child.min.y || child.min.z != plain_child.min.z ||
            child.max.x != plain_child.max.x || child.max.y != plain_child.max.y || child.max.z != plain_child.max.z)
            return at + ": box of child " + std::to_string(k);
        if (child.parent != &ours || child.root != ours.root) return at + ": links of child " + std::to_string(k);
        const std::string below = TreeDifference(*ours.children[k], *plain.children[k], at + "/" + std::to_string(k));
        if (!below.empty()) return below;
    }
    return {};
}

bool HasFinalLeaf(const CELL_TREE_NODE& node)
{
    if (node.state == CELL_TREE_NODE::STATE_FINAL_LEAF) return true;
    for (const auto& child : node.children)
        if (child && HasFinalLeaf(*child)) return true;
    return false;
}

class CellEntryRemovalTest : public ::testing::Test {
protected:

    // A new cell and new objects: small meshes, some crowding one corner (so that nodes split deep), a few across the middle
    // lines, and non-mesh objects (actors stay at the root). In the flat room the crowd fills one node of the fifth level,
    // too small to split, which stays a leaf for good once full.
    void Start(std::mt19937& random, bool flat)
    {
        cell.reset();
        objects.clear();
        meshes.clear();
        others.clear();
        // Straight down in the flat room, so that the crowd's shadows stay in its node too.
        clipper.SetShadowDirection(flat ? VECTOR3(0.0f, -1.0f, 0.0f) : Normalize(VECTOR3(0.3f, -1.0f, 0.2f)));
        cell = std::make_unique<Cell>(flat ? &flat_room : &room, &clipper);
        plain = std::make_unique<PlainCell>(cell->GetMin(), cell->GetMax(), clipper.GetShadowDirection());
        std::uniform_real_distribution<float> across(1.0f, 39.0f), corner(flat ? 1.4f : 1.0f, flat ? 2.3f : 6.0f);
        y = flat ? 0.5f : 2.0f;
        uint32_t id = 2;
        for (int i = 0; i < 360; ++i) {
            const bool crowded = i % (flat ? 6 : 3) != 0;
            const VECTOR3 centre(crowded ? corner(random) : across(random), y, crowded ? corner(random) : across(random));
            const float half = i % 17 == 0 ? 3.0f : flat ? 0.1f : 0.4f;
            meshes.push_back(std::make_unique<BoxMesh>(id++, centre - VECTOR3(half), centre + VECTOR3(half)));
            objects.push_back(meshes.back().get());
        }
        for (int i = 0; i < 24; ++i) {
            const VECTOR3 centre(across(random), y, across(random));
            others.push_back(std::make_unique<BoxObject>(id++, i % 2 ? OT_ACTOR : OT_PARTICLE_EMITTER, centre - VECTOR3(0.5f), centre + VECTOR3(0.5f)));
            objects.push_back(others.back().get());
        }
    }

    void Compare(int step)
    {
        ASSERT_EQ(AsVector(cell->GetObjectList()), plain->objects) << "step " << step;
        ASSERT_EQ(AsVector(cell->GetShadowObjectList()), plain->shadows) << "step " << step;
        ASSERT_EQ(TreeDifference(*cell->GetObjectTree(), plain->tree), "") << "step " << step;
    }

    tvk::test::ObjectStatics statics;
    WorldClipper clipper;
    BoxMesh room{1, VECTOR3(0, 0, 0), VECTOR3(40, 10, 40), ClipObject::MESH_FLAG_CELL};
    BoxMesh flat_room{1000, VECTOR3(0, 0, 0), VECTOR3(40, 1, 40), ClipObject::MESH_FLAG_CELL};
    std::vector<std::unique_ptr<BoxMesh>> meshes;
    std::vector<std::unique_ptr<BoxObject>> others;
    std::vector<ClipObject*> objects;
    // The height of the objects' centres.
    float y = 0.0f;
    // Declared after the objects, so that it goes before them.
    std::unique_ptr<Cell> cell;
    std::unique_ptr<PlainCell> plain;
};

}  // namespace

TEST_F(CellEntryRemovalTest, FilingMovingAndRemovingLeaveTheCellAsThePlainSearchDoes)
{
    for (const auto& [seed, flat] : {std::pair{1u, false}, {2u, false}, {3u, false}, {4u, true}, {5u, true}}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Start(random, flat);
        bool final_leaf = false;
        std::uniform_int_distribution<size_t> pick(0, objects.size() - 1);
        std::uniform_real_distribution<float> across(1.0f, 39.0f), unit(0.0f, 1.0f);
        for (int step = 0; step < 6000; ++step) {
            // Phases of mostly filing and mostly removing, so that nodes split and merge again.
            const float filing = (step / 700) % 2 ? 0.2f : 0.75f;
            ClipObject* object = objects[pick(random)];
            const bool shadow = unit(random) < 0.4f;
            const float roll = unit(random);
            if (roll < 0.05f) {
                // Moved without being filed again: the entries keep pointing at its box.
                const VECTOR3 centre(across(random), y, across(random));
                if (object->GetType() == OT_MESH) static_cast<BoxMesh*>(object)->MoveTo(centre);
                else static_cast<BoxObject*>(object)->MoveTo(centre);
            } else if (roll < 0.05f + filing * 0.95f) {
                if (shadow) cell->AddToShadowObjectList(object);
                else cell->AddToObjectList(object);
                plain->Add(object, shadow);
            } else {
                // Mostly an object the cell holds (perhaps twice), sometimes one it does not.
                const std::vector<ClipObjectData>& held = shadow ? plain->shadows : plain->objects;
                if (!held.empty() && unit(random) < 0.8f) object = held[size_t(unit(random) * float(held.size())) % held.size()].object;
                if (shadow) cell->RemoveFromShadowObjectList(object);
                else cell->RemoveFromObjectList(object);
                plain->Remove(object, shadow);
            }
            Compare(step);
            if (HasFatalFailure()) return;
            final_leaf = final_leaf || HasFinalLeaf(*cell->GetObjectTree());
        }
        EXPECT_EQ(final_leaf, flat) << "only the flat room's crowd fills nodes too small to split";
    }
}
