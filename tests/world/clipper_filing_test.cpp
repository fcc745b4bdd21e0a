// Filing and re-filing objects as they move through a level of nine rooms: what the cells hold (their
// lists and trees, entry by entry and in order), what each object lists as its cells, and what the
// queries and camera walks answer, after every stretch of a seeded run of moves. The moves crowd
// one corner until its tree splits deep, scatter the crowd until it merges again, change the
// shadow direction once and take objects out of every cell and back in. The whole run is pinned by
// a digest taken from the filing as it was before filing was made faster, so that no speed change
// can alter any entry, order or answer; the consistency checks say where a difference lies.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "objects/BoxTrigger.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/Cell.h"
#include "world/World.h"

namespace {

using tvk::test::BoxMesh;
using tvk::test::BoxObject;
using tvk::test::TestCamera;

constexpr int kGrid = 3;
constexpr float kRoom = 20.0f;
constexpr float kHeight = 6.0f;

// FNV-1a over 64-bit words.
struct Digest {
    void Add(uint64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    uint64_t hash = 1469598103934665603ull;
};

void AddEntries(Digest& digest, const SimpleListDynamic<ClipObjectData, 4, 0>& list)
{
    digest.Add(uint64_t(list.GetCount()));
    for (const ClipObjectData& entry : list) digest.Add(entry.object->GetID());
}

void AddTree(Digest& digest, const CELL_TREE_NODE& node)
{
    digest.Add(uint64_t(node.state) << 32 | uint32_t(node.count));
    AddEntries(digest, node.objects);
    AddEntries(digest, node.shadows);
    for (const auto& child : node.children) {
        digest.Add(child ? 1 : 0);
        if (child) AddTree(digest, *child);
    }
}

int Depth(const CELL_TREE_NODE& node)
{
    int below = 0;
    for (const auto& child : node.children)
        if (child) below = std::max(below, Depth(*child));
    return node.state == CELL_TREE_NODE::STATE_SPLIT ? below + 1 : 0;
}

// Entries of the object in the subtree's lists of one side.
int TreeEntries(const CELL_TREE_NODE& node, const ClipObject* object, bool shadow)
{
    int count = 0;
    for (const ClipObjectData& entry : shadow ? node.shadows : node.objects) count += entry.object == object ? 1 : 0;
    for (const auto& child : node.children)
        if (child) count += TreeEntries(*child, object, shadow);
    return count;
}

int ListEntries(const SimpleListDynamic<ClipObjectData, 4, 0>& list, const ClipObject* object)
{
    int count = 0;
    for (const ClipObjectData& entry : list) count += entry.object == object ? 1 : 0;
    return count;
}

int Listings(SimpleListDynamic<Cell*, 1, 0>& cells, const Cell* cell)
{
    int count = 0;
    for (Cell* listed : cells) count += listed == cell ? 1 : 0;
    return count;
}

class ClipperFilingTest : public ::testing::Test {
protected:
    ClipperFilingTest()
    {
        uint32_t id = 1;
        for (int gx = 0; gx < kGrid; ++gx)
            for (int gz = 0; gz < kGrid; ++gz) {
                const VECTOR3 min(float(gx) * kRoom, 0, float(gz) * kRoom);
                cells.push_back(Add(new BoxMesh(id++, min, min + VECTOR3(kRoom, kHeight, kRoom), ClipObject::MESH_FLAG_CELL)));
            }
        for (int gx = 0; gx < kGrid; ++gx)
            for (int gz = 0; gz < kGrid; ++gz) {
                const float x = float(gx) * kRoom, z = float(gz) * kRoom;
                if (gx + 1 < kGrid)
                    Add(new BoxMesh(id++, VECTOR3(x + kRoom - 0.1f, 0, z + 8), VECTOR3(x + kRoom + 0.1f, 4, z + 12), ClipObject::MESH_FLAG_PORTAL));
                if (gz + 1 < kGrid)
                    Add(new BoxMesh(id++, VECTOR3(x + 8, 0, z + kRoom - 0.1f), VECTOR3(x + 12, 4, z + kRoom + 0.1f), ClipObject::MESH_FLAG_PORTAL));
            }
        std::mt19937 random(29);
        std::uniform_real_distribution<float> across(0.5f, float(kGrid) * kRoom - 0.5f), up(0.5f, kHeight - 0.5f);
        id = 100;
        // Small meshes, a few large ones that reach over walls; actors and emitters (which stay at a
        // tree's root); a mesh linked to the last room's mesh, filed there wherever it stands.
        for (int i = 0; i < 480; ++i) {
            const VECTOR3 centre(across(random), up(random), across(random));
            const float half = i % 23 == 0 ? 4.0f : 0.3f;
            movers.push_back(Add(new BoxMesh(id++, centre - VECTOR3(half), centre + VECTOR3(half))));
        }
        for (int i = 0; i < 30; ++i) {
            const VECTOR3 centre(across(random), up(random), across(random));
            movers.push_back(Add(new BoxObject(id++, i % 2 ? OT_ACTOR : OT_PARTICLE_EMITTER, centre - VECTOR3(0.5f), centre + VECTOR3(0.5f))));
        }
        auto* linked = new BoxMesh(id++, VECTOR3(1, 1, 1), VECTOR3(2, 2, 2));
        linked->LinkObject(cells.back()->GetID(), BaseObject::CONST_LINK_DIR_NONE);
        movers.push_back(Add(linked));
        light = Add(new tvk::test::TestLight(id++, VECTOR3(30, 3, 30), 6.0f));
        auto* trigger = new BoxTrigger();
        trigger->SetID(id++);
        trigger->SetPosition(VECTOR3(10, 1, 10));
        Add(trigger);
        clipper().SetActive(true);
        clipper().DynamicInitialization(world.GetObjectList());
        clipper().SetShadowDirection(Normalize(VECTOR3(0.3f, -1, 0.2f)));
    }

    template <class T>
    T* Add(T* object)
    {
        world.AddObjectToWorld(object, true);
        return object;
    }
    WorldClipper& clipper() { return world.GetWorldClipper(); }

    static void Move(ClipObject* object, const VECTOR3& centre)
    {
        if (object->GetType() == OT_MESH) static_cast<BoxMesh*>(object)->MoveTo(centre);
        else static_cast<BoxObject*>(object)->MoveTo(centre);
    }

    // Every entry of a cell is listed by its object as often as the cell holds it, and the tree
    // holds the same entries as the flat lists.
    void CheckConsistent(int step)
    {
        for (Cell* cell : clipper().GetCellList())
            for (ClipObject* object : movers)
                for (bool shadow : {false, true}) {
                    SimpleListDynamic<ClipObjectData, 4, 0>& list = shadow ? cell->GetShadowObjectList() : cell->GetObjectList();
                    const int entries = ListEntries(list, object);
                    ASSERT_EQ(TreeEntries(*cell->GetObjectTree(), object, shadow), entries)
                        << "step " << step << ", object " << object->GetID() << (shadow ? " shadow" : "");
                    ASSERT_EQ(Listings(shadow ? object->GetShadowCellList() : object->GetCellList(), cell), entries)
                        << "step " << step << ", object " << object->GetID() << (shadow ? " shadow" : "");
                }
    }

    // What the cells hold, what the objects list, and what the queries and walks answer.
    void AddState(Digest& digest)
    {
        for (Cell* cell : clipper().GetCellList()) {
            digest.Add(cell->GetOwnerID());
            AddEntries(digest, cell->GetObjectList());
            AddEntries(digest, cell->GetShadowObjectList());
            AddTree(digest, *cell->GetObjectTree());
        }
        for (ClipObject* object : movers)
            for (SimpleListDynamic<Cell*, 1, 0>* list : {&object->GetCellList(), &object->GetShadowCellList()}) {
                digest.Add(uint64_t(list->GetCount()));
                for (Cell* cell : *list) digest.Add(cell->GetOwnerID());
            }
        WorldClipper::ClipList found;
        const auto add_found = [&] {
            digest.Add(uint64_t(found.GetCount()));
            for (ClipObject* object : found) digest.Add(object->GetID());
            found.Clear();
        };
        const BOUNDING_VOLUME boxes[] = {{VECTOR3(0, 0, 0), VECTOR3(6, 6, 6)},
                                         {VECTOR3(15, 0, 15), VECTOR3(25, 3, 25)},
                                         {VECTOR3(-5, -5, -5), VECTOR3(65, 10, 65)},
                                         {VECTOR3(38, 2, 5), VECTOR3(42, 4, 55)}};
        for (const BOUNDING_VOLUME& box : boxes) {
            clipper().GetObjectsFromCells(0, &box, found);
            add_found();
            clipper().GetObjectsFromCells(OT_MESH, &box, found);
            add_found();
        }
        for (size_t i = 0; i < movers.size(); i += 37) {
            clipper().GetObjectsFromCells(0, &boxes[2], movers[i], found);
            add_found();
            clipper().GetLightsFromCells(movers[i], nullptr, found);
            add_found();
            clipper().GetTriggersFromCells(movers[i], nullptr, found);
            add_found();
        }
        TestCamera cameras[] = {TestCamera(VECTOR3(3, 3, 10), VECTOR3(1, 0, 0)), TestCamera(VECTOR3(30, 3, 30), VECTOR3(0, 0, 1)),
                                TestCamera(VECTOR3(50, 2, 10), Normalize(VECTOR3(-1, 0, 1)))};
        for (TestCamera& camera : cameras) {
            WorldClipper::RenderList render, shadows;
            clipper().ClipObjectsToCamera(&camera, render, shadows);
            for (const WorldClipper::RenderList* list : {&render, &shadows}) {
                const std::vector<ClipObject*> listed = tvk::test::Listed(*list);
                digest.Add(uint64_t(listed.size()));
                for (ClipObject* object : listed) digest.Add(object->GetID());
            }
        }
    }

    tvk::test::ObjectStatics statics;
    World world{true};
    std::vector<BoxMesh*> cells;
    std::vector<ClipObject*> movers;
    ClipObject* light = nullptr;
};

}  // namespace

TEST_F(ClipperFilingTest, MovesFileObjectsAndAnswerQueriesAsPinned)
{
    Cell* corner_cell = clipper().GetCellByOwnerID(cells[0]->GetID());
    ASSERT_NE(corner_cell, nullptr);
    std::mt19937 random(31);
    std::uniform_int_distribution<size_t> pick(0, movers.size() - 1);
    std::uniform_real_distribution<float> across(-2.0f, float(kGrid) * kRoom + 2.0f), up(-1.0f, kHeight + 1.0f),
        corner(0.5f, 4.0f), unit(0.0f, 1.0f);
    Digest digest;
    int deepest_crowd = 0, scattered_depth = 99;
    constexpr int kSteps = 6000, kStretch = 250;
    for (int step = 0; step < kSteps; ++step) {
        // Crowding, then scattering, then crowding again.
        const bool crowding = step < 2000 || step >= 4000;
        ClipObject* object = movers[pick(random)];
        const float roll = unit(random);
        if (step == 3000) clipper().SetShadowDirection(Normalize(VECTOR3(-0.4f, -1, 0.1f)));
        if (roll < 0.05f) {
            // Out of every cell and filed again where it stands.
            clipper().RemoveObjectFromCells(object, false, true);
            clipper().AssignObjectToCells(object, false, true);
        } else if (crowding && roll < 0.75f) {
            Move(object, VECTOR3(corner(random), up(random), corner(random)));
        } else {
            Move(object, VECTOR3(across(random), up(random), across(random)));
        }
        if ((step + 1) % kStretch) continue;
        CheckConsistent(step);
        if (HasFatalFailure()) return;
        AddState(digest);
        const int depth = Depth(*corner_cell->GetObjectTree());
        if (step + 1 == 2000) deepest_crowd = depth;
        if (step + 1 == 4000) scattered_depth = depth;
    }
    EXPECT_GE(deepest_crowd, 3) << "the crowd splits the corner's tree deep";
    EXPECT_LT(scattered_depth, deepest_crowd) << "scattering the crowd merges it again";
    EXPECT_EQ(digest.hash, 0x9f56bc0ffeb468e9ull) << "as pinned (hex " << std::hex << digest.hash << ")";
}

namespace {

// A room whose hull cuts one corner off with a seventh plane (its planes still hold its faces), or
// whose +x wall leans inwards (they do not).
class CutRoom : public BoxMesh {
public:
    CutRoom(uint32_t id, const VECTOR3& min, const VECTOR3& max, bool leaning)
        : BoxMesh(id, min, max, ClipObject::MESH_FLAG_CELL), m_min(min), m_max(max), m_leaning(leaning)
    {
    }
    void ComputeConvexHull(std::vector<PLANE>& planes) override
    {
        BoxMesh::ComputeConvexHull(planes);
        if (!m_leaning) {
            const float r = 1.0f / std::sqrt(2.0f);
            planes.push_back(tvk::test::MakePlane(VECTOR3(-r, 0, -r), (m_max.x + m_max.z - 5.0f) * r));
            return;
        }
        const float length = std::sqrt(1.04f);
        for (PLANE& plane : planes)
            if (plane.n.x == -1.0f) plane = tvk::test::MakePlane(VECTOR3(-1.0f / length, -0.2f / length, 0), m_max.x / length);
    }

private:
    VECTOR3 m_min, m_max;
    bool m_leaning;
};

// Two rooms of plain boxes, one cut, one leaning; with `far_cell` one more cell beyond the range
// where the cells' exact boxes stand in for the quantised search, so that every object of that
// level is filed through the quantised search alone.
struct MixedRooms {
    explicit MixedRooms(bool far_cell)
    {
        uint32_t id = 1;
        for (int i = 0; i < 4; ++i) {
            const VECTOR3 min(float(i % 2) * kRoom, 0, float(i / 2) * kRoom), max = min + VECTOR3(kRoom, kHeight, kRoom);
            world.AddObjectToWorld(i < 2 ? new BoxMesh(id, min, max, ClipObject::MESH_FLAG_CELL) : new CutRoom(id, min, max, i == 3), true);
            ++id;
        }
        std::mt19937 random(43);
        std::uniform_real_distribution<float> across(-3.0f, 2 * kRoom + 3.0f), up(-1.0f, kHeight + 1.0f), size(0.1f, 3.0f);
        id = 100;
        for (int i = 0; i < 400; ++i) {
            VECTOR3 min(across(random), up(random), across(random));
            // Some on a wall exactly, where the cells' bounds are included; one far beyond range.
            if (i % 9 == 0) min.x = kRoom;
            if (i % 13 == 0) min.z = kRoom - 1.0f;
            if (i == 200) min.x = 265000.0f;
            const float extent = size(random);
            auto* mover = new BoxMesh(id++, min, min + VECTOR3(extent, extent * 0.5f, extent));
            world.AddObjectToWorld(mover, true);
            movers.push_back(mover);
        }
        if (far_cell)
            world.AddObjectToWorld(new BoxMesh(id++, VECTOR3(300000, 0, 0), VECTOR3(300020, kHeight, kRoom), ClipObject::MESH_FLAG_CELL), true);
        WorldClipper& clipper = world.GetWorldClipper();
        clipper.SetActive(true);
        clipper.DynamicInitialization(world.GetObjectList());
        clipper.SetShadowDirection(Normalize(VECTOR3(0.3f, -1, 0.2f)));
    }

    // The rooms' lists and trees, and the objects' cells, by owner id.
    uint64_t State()
    {
        Digest digest;
        for (Cell* cell : world.GetWorldClipper().GetCellList()) {
            if (cell->GetOwnerID() > 4) continue;
            digest.Add(cell->GetOwnerID());
            AddEntries(digest, cell->GetObjectList());
            AddEntries(digest, cell->GetShadowObjectList());
            AddTree(digest, *cell->GetObjectTree());
        }
        for (ClipObject* object : movers)
            for (SimpleListDynamic<Cell*, 1, 0>* list : {&object->GetCellList(), &object->GetShadowCellList()}) {
                digest.Add(uint64_t(list->GetCount()));
                for (Cell* cell : *list) digest.Add(cell->GetOwnerID());
            }
        return digest.hash;
    }

    tvk::test::ObjectStatics statics;
    World world{true};
    std::vector<BoxMesh*> movers;
};

}  // namespace

// The states of a seeded run of moves through the rooms, and how many filings went to the cut and
// the leaning room. (The objects file themselves in the current world, so one level at a time.)
struct ExactSearchRun {
    std::vector<uint64_t> states;
    int in_cut = 0, in_leaning = 0;
};

ExactSearchRun RunMixedRooms(bool far_cell)
{
    ExactSearchRun run;
    MixedRooms rooms(far_cell);
    run.states.push_back(rooms.State());
    std::mt19937 random(47);
    std::uniform_real_distribution<float> across(-3.0f, 2 * kRoom + 3.0f), up(-1.0f, kHeight + 1.0f);
    for (int step = 0; step < 3000; ++step) {
        BoxMesh* mover = rooms.movers[size_t(step * 7919) % rooms.movers.size()];
        VECTOR3 centre(across(random), up(random), across(random));
        // Against a wall exactly, now and then.
        if (step % 11 == 0) centre.x = kRoom + 0.5f * (mover->GetBoundingVolume()->max.x - mover->GetBoundingVolume()->min.x);
        mover->MoveTo(centre);
        if ((step + 1) % 250 == 0) run.states.push_back(rooms.State());
        for (Cell* cell : mover->GetCellList()) {
            run.in_cut += cell->GetOwnerID() == 3 ? 1 : 0;
            run.in_leaning += cell->GetOwnerID() == 4 ? 1 : 0;
        }
    }
    return run;
}

TEST(ClipperExactSearch, FilesEveryObjectAsTheQuantisedSearchAlone)
{
    const ExactSearchRun exact = RunMixedRooms(false);
    const ExactSearchRun quantised = RunMixedRooms(true);
    ASSERT_EQ(exact.states.size(), quantised.states.size());
    for (size_t i = 0; i < exact.states.size(); ++i) EXPECT_EQ(exact.states[i], quantised.states[i]) << "state " << i;
    EXPECT_GT(exact.in_cut, 100);
    EXPECT_GT(exact.in_leaning, 100);
}
