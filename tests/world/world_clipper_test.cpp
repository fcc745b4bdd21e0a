// The world clipper's structure: cells built from cell meshes (inside tests, objects sorted by
// kind, lights by their links), portals built from portal meshes (the largest face, sides on the
// cells' walls, outer cells, the walks' clip planes), the clipper's set-up, filing, shadow
// direction and queries, its "WorldClipper" chunk and checkpoint state, and the world's use of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/Profiler.h"
#include "foundation/scStream.h"
#include "objects/BoxTrigger.h"
#include "objects/DestroyableObject.h"
#include "support/ClipFixtures.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/SavedPart.h"
#include "world/Cell.h"
#include "world/Portal.h"
#include "world/World.h"

namespace {

using tvk::test::BoxMesh;
using tvk::test::BoxObject;
using tvk::test::MakePlane;
using tvk::test::TestLight;
using tvk::test::TwoRooms;

// Find gives an index, or a negative number for a cell that is not listed. The lists hold
// non-const pointers, so the const is cast away for the search only; nothing is changed through
// it.
bool Holds(const SimpleListDynamic<Cell*, 1, 0>& cells, const Cell* cell) { return cells.Find(const_cast<Cell*>(cell)) >= 0; }

// Cells keep lights, triggers and coronas in lists of their own element types. Each entry is
// converted to ClipObject before the addresses are compared, so one helper serves every such list
// whose element type derives from ClipObject.
template <class T>
bool HoldsObject(const SimpleListDynamic<T*, 4, 0>& list, const ClipObject* object)
{
    for (T* entry : list)
        if (static_cast<const ClipObject*>(entry) == object) return true;
    return false;
}

// Counts entries instead of answering yes or no, because a cell may list one object more than
// once. Tests can then tell 0, 1 and 2 entries apart, which a plain search could not.
int Entries(const SimpleListDynamic<ClipObjectData, 4, 0>& list, const ClipObject* object)
{
    int count = 0;
    for (const ClipObjectData& entry : list) count += entry.object == object ? 1 : 0;
    return count;
}

// Each test gets a fresh world whose clipper starts without cells. Tests usually fill it through
// TwoRooms, where passing false as the second argument leaves the building to a later Build or
// Initialize call, so that more objects can be added first.
class ClipperTest : public ::testing::Test {
protected:
    // The cell is looked up afresh by its mesh's ID on each call, and the result is null when the
    // mesh has no cell. Tests rely on that null to show that a cell has gone, so the mesh itself
    // must still exist when this is called.
    Cell* CellOf(BoxMesh* mesh) { return clipper().GetCellByOwnerID(mesh->GetID()); }
    WorldClipper& clipper() { return world.GetWorldClipper(); }

    // The clipper's "WorldClipper" chunk as a chunk file.
    std::vector<uint8_t> SavedChunk()
    {
        {
            // The inner block ends the writer's life before the same file is opened for reading
            // below, so the bytes read back are those of a finished file.
            UChunkFile out("clipper.qew", CFM_WRITE);
            EXPECT_TRUE(out.CreateChunk("WorldClipper", 0));
            EXPECT_EQ(clipper().Save(&out, 0), 0);
            EXPECT_TRUE(out.CloseChunk());
            EXPECT_TRUE(out.CloseChunkFile());
        }
        FileObject file("clipper.qew", FOM_READ);
        std::vector<uint8_t> bytes(file.GetFileSize());
        file.Read(bytes.data(), uint32_t(bytes.size()));
        return bytes;
    }
    // Returns -2 when the chunk itself cannot be opened, and Load's own result otherwise. A test
    // that expects -1 therefore proves that Load refused the contents, not that the chunk was
    // missing.
    int LoadChunk(const std::vector<uint8_t>& bytes)
    {
        UChunkFile in("clipper.qew", bytes.data(), uint32_t(bytes.size()));
        if (!in.OpenChunk("WorldClipper", UChunkFile::kAnyId, COT_NAME)) return -2;
        return clipper().Load(&in, 0);
    }

    // Members are built in this order and destroyed in reverse, so the world and the objects it
    // holds go while the object statics and the file roots still exist. Keep the world last.
    tvk::test::FileRoots roots;
    tvk::test::ObjectStatics statics;
    World world{true};
};

}  // namespace

// ---- Cells --------------------------------------------------------------------------------------

TEST_F(ClipperTest, CellsTakeTheirMeshesBoxAndHullAndTheObjectsInside)
{
    TwoRooms rooms(world);
    Cell* a = CellOf(rooms.cell_a);
    Cell* b = CellOf(rooms.cell_b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetMin().x, 0.0f);
    EXPECT_EQ(b->GetMax().x, 20.0f);
    EXPECT_EQ(a->GetPlaneCount(), 6);
    EXPECT_EQ(Entries(a->GetObjectList(), rooms.crate_a), 1);
    EXPECT_EQ(Entries(b->GetObjectList(), rooms.crate_b), 1);
    EXPECT_EQ(Entries(a->GetObjectList(), rooms.crate_b), 0);
    EXPECT_TRUE(Holds(rooms.crate_a->GetCellList(), a));
    EXPECT_TRUE(Holds(rooms.crate_a->GetShadowCellList(), a)) << "a geometric object casts into its cell";
    EXPECT_EQ(clipper().GetObjectList().GetCount(), 2) << "cell and portal meshes are not registered";
    EXPECT_TRUE(rooms.cell_a->GetCellList().IsEmpty());
}

TEST_F(ClipperTest, InsideTestsTellMeshesByTheirDrawnGeometry)
{
    TwoRooms rooms(world);
    Cell* a = CellOf(rooms.cell_a);
    // Has the same box as the object called box below, so only the missing meshes can explain why
    // one is outside and the other inside.
    BoxMesh empty(20, VECTOR3(4, 0, 4), VECTOR3(5, 1, 5));
    empty.mesh_count = 0;
    BoxObject box(21, OT_GEOMETRIC_OBJECT, VECTOR3(4, 0, 4), VECTOR3(5, 1, 5));
    // Spans x from 9 to 11 across room A's wall at x = 10. Part of it is inside, so the first two
    // tests pass and only the whole test fails.
    BoxMesh half_out(22, VECTOR3(9, 0, 4), VECTOR3(11, 1, 5));
    struct Case {
        ClipObject* object;
        bool inside, precise, whole;
    };
    const Case cases[] = {
        {rooms.crate_a, true, true, true},
        {&empty, false, false, false},  // a renderable without meshes is never inside
        {&box, true, false, false},     // not a mesh: its box decides; no precise test
        {&half_out, true, true, false},
        {rooms.crate_b, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a->IsInsideCell(c.object), c.inside) << c.object->GetID();
        EXPECT_EQ(a->IsInsideCellPrecise(c.object), c.precise) << c.object->GetID();
        EXPECT_EQ(a->IsInsideCellPreciseWhole(c.object), c.whole) << c.object->GetID();
    }
}

TEST_F(ClipperTest, AnObjectLinkedToACellMeshIsInThatCellWhereverItStands)
{
    // The rooms are not built yet, since the link made below has to exist before the cells are
    // filled.
    TwoRooms rooms(world, false);
    // Linked before it enters the world, so that the cell mesh links back.
    auto* far = new BoxMesh(20, VECTOR3(500, 0, 500), VECTOR3(501, 1, 501));
    far->LinkObject(rooms.cell_b->GetID(), BaseObject::CONST_LINK_DIR_NONE);
    rooms.Add(far);
    rooms.Build();
    EXPECT_TRUE(Holds(far->GetCellList(), CellOf(rooms.cell_b)));
    EXPECT_TRUE(Holds(far->GetShadowCellList(), CellOf(rooms.cell_b)));

    // Filed at run time too, although its box misses the cell's quantised box.
    auto* runner = new BoxMesh(21, VECTOR3(-300, 0, 0), VECTOR3(-299, 1, 1));
    runner->LinkObject(rooms.cell_a->GetID(), BaseObject::CONST_LINK_DIR_OUT);
    world.AddObjectToWorld(runner, false);
    EXPECT_TRUE(Holds(runner->GetCellList(), CellOf(rooms.cell_a)));
    EXPECT_FALSE(Holds(runner->GetCellList(), CellOf(rooms.cell_b)));
}

TEST_F(ClipperTest, LightsAreKeptInOrOutOfCellsByTheirLinks)
{
    TwoRooms rooms(world, false);
    // The three lights differ in their links, not in the room they stand in: by position they are
    // all in room A. out_link points to room A's mesh, other_room is linked to room B's mesh, and
    // plain has no link and is filed by where it stands.
    auto* out_link = new TestLight(20, VECTOR3(3, 3, 3), 2.0f);
    out_link->LinkObject(rooms.cell_a->GetID(), BaseObject::CONST_LINK_DIR_OUT);
    auto* other_room = new TestLight(21, VECTOR3(3, 3, 7), 2.0f);
    other_room->LinkObject(rooms.cell_b->GetID(), BaseObject::CONST_LINK_DIR_NONE);
    auto* plain = new TestLight(22, VECTOR3(7, 3, 7), 2.0f);
    for (TestLight* light : {out_link, other_room, plain}) rooms.Add(light);
    rooms.Build();
    Cell* a = CellOf(rooms.cell_a);
    Cell* b = CellOf(rooms.cell_b);
    // Direction 1 to the cell's mesh: not in its light list, but the light knows the cell.
    EXPECT_FALSE(HoldsObject(a->GetLightList(), out_link));
    EXPECT_TRUE(Holds(out_link->GetCellList(), a));
    // Linked to another cell's mesh: only there.
    EXPECT_FALSE(HoldsObject(a->GetLightList(), other_room));
    EXPECT_TRUE(HoldsObject(b->GetLightList(), other_room));
    EXPECT_TRUE(HoldsObject(a->GetLightList(), plain));
    EXPECT_EQ(plain->full_assignments, 1) << "the full reassignment after the build";
    EXPECT_EQ(plain->removals, 1);
    // The cells go: a light kept out of one no longer lists it.
    clipper().SetActive(false);
    EXPECT_TRUE(out_link->GetCellList().IsEmpty());
}

TEST_F(ClipperTest, ObjectsSortedByKindAndRemovedOneEntryAtATime)
{
    TwoRooms rooms(world);
    Cell* a = CellOf(rooms.cell_a);
    // These three are locals handed straight to the cell and never added to the world, so only the
    // cell's own sorting by kind and its back links are at work here.
    BoxTrigger trigger;
    trigger.SetID(30);
    BoxObject corona(31, OT_CORONA, VECTOR3(2, 2, 2), VECTOR3(3, 3, 3));
    BoxObject twice(32, OT_GEOMETRIC_OBJECT, VECTOR3(2, 0, 2), VECTOR3(3, 1, 3));
    a->AddToObjectList(&trigger);
    a->AddToObjectList(&corona);
    a->AddToObjectList(&twice);
    a->AddToObjectList(&twice);
    EXPECT_TRUE(HoldsObject(a->GetTriggerList(), &trigger));
    EXPECT_TRUE(HoldsObject(a->GetCoronaList(), &corona));
    EXPECT_EQ(Entries(a->GetObjectList(), &twice), 2) << "no list is searched first";
    EXPECT_EQ(twice.GetCellList().GetCount(), 2);
    // One call takes away one list entry and one back link, so twice goes from 2 to 1 in both
    // lists, while the object tree drops it entirely at once.
    a->RemoveFromObjectList(&twice);
    EXPECT_EQ(Entries(a->GetObjectList(), &twice), 1);
    EXPECT_EQ(Entries(a->GetObjectTree()->objects, &twice), 0) << "every tree entry goes";
    EXPECT_EQ(twice.GetCellList().GetCount(), 1);
    // This is the second removal for twice and the first for the other two. It clears the entry
    // left over above, so that each object's cell list ends empty.
    for (ClipObject* object : std::vector<ClipObject*>{&trigger, &corona, &twice}) a->RemoveFromObjectList(object);
    EXPECT_TRUE(trigger.GetCellList().IsEmpty());
    EXPECT_TRUE(twice.GetCellList().IsEmpty());

    // The doorway already put this portal in the cell's list when the rooms were built. Unlike
    // AddToObjectList, AddPortal must leave the list alone when the entry is there.
    Portal* door = a->GetPortalList()[0];
    a->AddPortal(door);
    EXPECT_EQ(a->GetPortalList().GetCount(), 1) << "a portal is listed once";
}

// ---- Portals ------------------------------------------------------------------------------------

TEST_F(ClipperTest, APortalTakesTheLargestFaceOfItsModelBox)
{
    struct Case {
        VECTOR3 size;
        VECTOR3 normal;
    };
    // The expected normal follows from comparing face areas. For size (1, 3, 2) they are x-y 3,
    // y-z 6 and x-z 2, so the portal faces along x. For (2, 3, 2) x-y and y-z both give 6, and the
    // tie goes to x-y.
    const Case cases[] = {
        {VECTOR3(2, 2, 2), VECTOR3(0, 0, -1)},  // all equal: the x-y face
        {VECTOR3(2, 3, 2), VECTOR3(0, 0, -1)},  // x-y and y-z tie: the x-y face
        {VECTOR3(1, 3, 2), VECTOR3(1, 0, 0)},   // y-z
        {VECTOR3(3, 1, 3), VECTOR3(0, 1, 0)},   // x-z
    };
    // The clipper is switched on before the meshes arrive, so each portal can be looked up right
    // after its mesh enters the world, with no separate build step.
    clipper().SetActive(true);
    uint32_t id = 40;
    for (const Case& c : cases) {
        auto* mesh = new BoxMesh(id++, VECTOR3(100, 0, 100), VECTOR3(100, 0, 100) + c.size, ClipObject::MESH_FLAG_PORTAL);
        world.AddObjectToWorld(mesh, false);
        Portal* portal = clipper().GetPortalByOwnerID(mesh->GetID());
        ASSERT_TRUE(portal);
        EXPECT_EQ(portal->GetSide(0).normal.x, c.normal.x) << c.size.x << c.size.y << c.size.z;
        EXPECT_EQ(portal->GetSide(0).normal.y, c.normal.y);
        EXPECT_EQ(portal->GetSide(0).normal.z, c.normal.z);
        EXPECT_EQ(portal->GetSide(1).normal.x, -c.normal.x);
        // In no cell: it joins nothing.
        EXPECT_FALSE(portal->GetPortalSideCell(0) || portal->GetPortalSideCell(1) || portal->GetOuterCell());
    }
}

TEST_F(ClipperTest, ADoorwayJoinsTheRoomsOnTheirWalls)
{
    TwoRooms rooms(world);
    Portal* door = clipper().GetPortalByOwnerID(rooms.doorway->GetID());
    ASSERT_TRUE(door);
    Cell* a = CellOf(rooms.cell_a);
    Cell* b = CellOf(rooms.cell_b);
    EXPECT_EQ(door->GetPortalSideCell(0), b) << "the normal points into room B";
    EXPECT_EQ(door->GetPortalSideCell(1), a);
    EXPECT_EQ(door->GetNeighbourCell(a), b);
    // The corners of both sides are compared with x = 10, the plane where the rooms meet. A portal
    // mesh has some thickness, so this shows that the sides were moved onto the walls instead of
    // staying on the faces of the mesh.
    for (int side = 0; side < 2; ++side)
        for (const VECTOR3& corner : door->GetSide(side).corners) EXPECT_FLOAT_EQ(corner.x, 10.0f) << "on the wall";
    EXPECT_EQ(a->GetPortalList().GetCount(), 1);
    EXPECT_FALSE(door->GetOuterCell());
    // Closed, it keeps its sides and cells.
    clipper().ActivatePortal(rooms.doorway->GetID(), false);
    EXPECT_EQ(door->GetNeighbourCell(a), b);
    EXPECT_EQ(a->GetPortalList().GetCount(), 1);
}

TEST_F(ClipperTest, ACellOrPortalWhoseMeshNoLongerMakesOneGoesWhenItIsRebuilt)
{
    TwoRooms rooms(world);
    // A loaded portal whose mesh is gone, across room A.
    Portal* ghost = new Portal(nullptr, &clipper());
    clipper().GetPortalList().Add(ghost);
    tvk::test::ClipperRecord record;
    tvk::test::PortalRecord portal;
    portal.owner = 999;
    portal.min = VECTOR3(2, 0, 2);
    portal.max = VECTOR3(3, 3, 3);
    record.portals = {portal};
    const std::vector<std::vector<uint8_t>> arrays = tvk::test::ClipperChunkArrays(record);
    // The arrays describe a whole clipper chunk: five leading arrays, then the records, then two
    // closing arrays. This record has no cells, so cutting off the first five and the last two
    // leaves exactly the portal's arrays, which Portal::Load can read alone.
    const std::vector<std::vector<uint8_t>> alone(arrays.begin() + 5, arrays.end() - 2);
    const std::vector<uint8_t> file = tvk::test::BuildChunkFile({{"Portal", 0, alone}}).bytes;
    UChunkFile in("portal.qew", file.data(), uint32_t(file.size()));
    ASSERT_TRUE(in.OpenChunk("Portal", UChunkFile::kAnyId, COT_NAME));
    ASSERT_EQ(ghost->Load(&in, 0), 0);
    clipper().AddCell(rooms.cell_a, true);  // rebuilding room A rebuilds the portals across it
    EXPECT_FALSE(clipper().GetPortalByOwnerID(999));
    EXPECT_TRUE(clipper().GetPortalByOwnerID(rooms.doorway->GetID())) << "the doorway's mesh is there";

    // Room B's mesh stops being a cell mesh: its cell goes when it is rebuilt.
    rooms.cell_b->flags = 0;
    clipper().AddCell(rooms.cell_b, true);
    EXPECT_FALSE(CellOf(rooms.cell_b));
    EXPECT_TRUE(rooms.crate_b->GetCellList().IsEmpty());
}

TEST_F(ClipperTest, ACellWithoutAWallFacingThePortalDoesNotTakeItsSide)
{
    // Room B's hull is one plane facing the same way as the doorway's side towards it (x <= 10):
    // the doorway lies partly inside it, but no wall of it faces that side.
    struct NoHull : BoxMesh {
        using BoxMesh::BoxMesh;
        // The plane's distance is 10 - x, so it keeps x <= 10 although the mesh's box runs from x
        // = 10 to 20. The doorway box, x from 9.9 to 10.1, straddles that plane.
        void ComputeConvexHull(std::vector<PLANE>& planes) override { planes = {MakePlane(VECTOR3(-1, 0, 0), 10.0f)}; }
    };
    world.AddObjectToWorld(new BoxMesh(1, VECTOR3(0, 0, 0), VECTOR3(10, 4, 10), ClipObject::MESH_FLAG_CELL), true);
    world.AddObjectToWorld(new NoHull(2, VECTOR3(10, 0, 0), VECTOR3(20, 4, 10), ClipObject::MESH_FLAG_CELL), true);
    world.AddObjectToWorld(new BoxMesh(3, VECTOR3(9.9f, 0, 4), VECTOR3(10.1f, 3, 6), ClipObject::MESH_FLAG_PORTAL), true);
    // The meshes are already in the world at this point. The clipper is switched on first and then
    // builds its cells and portals from the world's object list in one pass.
    clipper().SetActive(true);
    clipper().DynamicInitialization(world.GetObjectList());
    Portal* door = clipper().GetPortalByOwnerID(3);
    EXPECT_EQ(door->GetPortalSideCell(1), clipper().GetCellByOwnerID(1));
    EXPECT_EQ(door->GetPortalSideCell(0), nullptr);
    EXPECT_TRUE(clipper().GetCellByOwnerID(2)->GetPortalList().IsEmpty());
}

TEST_F(ClipperTest, AnOuterCellTakesThePortalsOtherSideAndGivesPointsToItsInnerCell)
{
    // The hall is made first; sorting puts the closet (inner) before it.
    auto* hall = new BoxMesh(1, VECTOR3(0, 0, 0), VECTOR3(40, 10, 40), ClipObject::MESH_FLAG_CELL);
    auto* closet = new BoxMesh(2, VECTOR3(10, 0, 10), VECTOR3(20, 4, 20), ClipObject::MESH_FLAG_CELL);
    auto* door = new BoxMesh(3, VECTOR3(19.9f, 0, 14), VECTOR3(20.1f, 3, 16), ClipObject::MESH_FLAG_PORTAL);
    auto* inside = new BoxMesh(4, VECTOR3(14, 0, 14), VECTOR3(15, 1, 15));
    for (BoxMesh* mesh : {hall, closet, door, inside}) world.AddObjectToWorld(mesh, true);
    clipper().SetActive(true);
    clipper().DynamicInitialization(world.GetObjectList());

    Portal* portal = clipper().GetPortalByOwnerID(3);
    Cell* outer = CellOf(hall);
    Cell* inner = CellOf(closet);
    EXPECT_EQ(portal->GetOuterCell(), outer);
    EXPECT_TRUE(outer->IsOuterCell());
    EXPECT_EQ(portal->GetPortalSideCell(1), inner);
    EXPECT_EQ(portal->GetPortalSideCell(0), outer) << "the empty side";
    // The hall offers no wall to place side 0 on, so that side must lie in the same plane as side
    // 1, which belongs to the closet.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(portal->GetSide(0).corners[k].x, portal->GetSide(1).corners[k].x);
    EXPECT_EQ(clipper().GetCellList()[0], inner);
    // The point (15, 2, 15) is inside both boxes, so the answer depends on the inner cell being
    // ahead of the outer one in the cell list. The next point, at x = 30, is in the hall alone.
    EXPECT_EQ(clipper().GetCellOfPoint(VECTOR3(15, 2, 15)), inner);
    EXPECT_EQ(clipper().GetCellOfPoint(VECTOR3(30, 2, 30)), outer);
    EXPECT_FALSE(Holds(inside->GetCellList(), outer)) << "an object wholly in the inner cell leaves the outer one";
    EXPECT_TRUE(Holds(inside->GetCellList(), inner));
}

TEST_F(ClipperTest, ClipPlanesKeepWhatIsSeenThroughTheRectangleFromEitherSide)
{
    // A 2 by 2 rectangle in the plane z = 10. It is viewed from in front, from behind and from off
    // centre, because the planes have to face the right way whichever side the eye is on.
    const VECTOR3 corners[4] = {VECTOR3(-1, 1, 10), VECTOR3(1, 1, 10), VECTOR3(1, -1, 10), VECTOR3(-1, -1, 10)};
    struct Case {
        VECTOR3 eye;
        VECTOR3 through;  // beyond the rectangle's centre
        VECTOR3 beside;   // beyond the rectangle but outside its edges
    };
    // Each beside point is chosen so that the line from the eye misses the rectangle. From (0, 0,
    // 0) to (3, 0, 20) it crosses z = 10 at x = 1.5, beyond the edge at x = 1. In the third case
    // it crosses at y of about 1.99, above the edge at y = 1.
    const Case cases[] = {
        {VECTOR3(0, 0, 0), VECTOR3(0, 0, 20), VECTOR3(3, 0, 20)},
        {VECTOR3(0, 0, 20), VECTOR3(0, 0, 0), VECTOR3(0, -3, 0)},
        {VECTOR3(0.5f, 0.2f, 3), VECTOR3(0.2f, 0.1f, 12), VECTOR3(0.5f, 2.5f, 12)},
    };
    for (const Case& c : cases) {
        PLANE out[6];
        Portal::ComputeClipPlanes(nullptr, out, c.eye, corners);
        const auto passes = [&](const VECTOR3& p) {
            // A point passes when it is on or in front of the first five planes. The array has
            // room for six, and the last element is not read here.
            for (int i = 0; i < 5; ++i)
                if (out[i].GetDistance(p) < 0.0f) return false;
            return true;
        };
        EXPECT_TRUE(passes(c.through)) << c.eye.z;
        EXPECT_FALSE(passes(c.beside)) << c.eye.z;
        EXPECT_LT(out[0].GetDistance(c.eye), 0.0f) << "plane 0 keeps only what lies beyond the portal";
    }
}

TEST_F(ClipperTest, AnEyeOnThePortalPlaneFlipsItAndAKeptInputPlaneNeverWidensTheView)
{
    const VECTOR3 corners[4] = {VECTOR3(-1, 1, 10), VECTOR3(1, 1, 10), VECTOR3(1, -1, 10), VECTOR3(-1, -1, 10)};
    PLANE out[6];
    // The eye is at z = 10, exactly in the rectangle's plane, so its distance gives no sign to
    // choose a direction by. The assertion below fixes which way plane 0 faces in that case.
    Portal::ComputeClipPlanes(nullptr, out, VECTOR3(5, 0, 10), corners);
    // Worked out, the edges are (0, -2, 0) and (2, 0, 0), and their cross product is (0, 0, 4), so
    // n is (0, 0, 1). Plane 0 must therefore have z = -1 for an eye in the plane.
    const VECTOR3 n = Normalize(CrossProduct(corners[3] - corners[0], corners[1] - corners[0]));
    EXPECT_EQ(out[0].n.z, -n.z) << "f = 1";

    // Input plane 1 keeps x <= 0.5: it cuts off the rectangle's whole x = 1 edge.
    PLANE in[6];
    // A plane with a zero normal and a zero offset gives distance 0 for every point and so rejects
    // nothing. That leaves input plane 1, set next, as the only one with an effect.
    for (PLANE& plane : in) plane = MakePlane(VECTOR3(0, 0, 0), 0.0f);
    // The distance is 0.5 - x, which is -0.5 at both corners with x = 1, so this whole edge is
    // behind the plane. The input plane is then passed on unchanged instead of a wider one through
    // the edge.
    in[1] = MakePlane(VECTOR3(-1, 0, 0), 0.5f);
    Portal::ComputeClipPlanes(in, out, VECTOR3(0, 0, 0), corners);
    EXPECT_EQ(out[1].n.x, in[1].n.x);
    EXPECT_EQ(out[1].d, in[1].d);
    // From the eye at the origin, the line to (0.8, 0, 15) crosses z = 10 at x of about 0.53,
    // inside the rectangle. Only the kept input plane rejects the point, at distance 0.5 - 0.8 =
    // -0.3.
    EXPECT_LT(out[1].GetDistance(VECTOR3(0.8f, 0, 15)), 0.0f) << "seen through the rectangle, but beyond the input plane";
}

// ---- The clipper --------------------------------------------------------------------------------

TEST_F(ClipperTest, InitialisationLogsItsCountsAndTheWorldBuildsItWhenItInitialises)
{
    tvk::test::LogCapture log;
    TwoRooms rooms(world, false);
    // Neither SetActive nor DynamicInitialization is called by the test: the world has to switch
    // its clipper on and build it by itself. The two objects logged are the crates, as cell and
    // portal meshes are not counted among them.
    world.Initialize(nullptr, 0);
    EXPECT_TRUE(clipper().IsActive());
    EXPECT_TRUE(log.contains("WorldClipper: 2 cells, 1 portal, 2 objects, 2 in cells"));
    EXPECT_TRUE(Holds(rooms.crate_b->GetCellList(), CellOf(rooms.cell_b)));
}

TEST_F(ClipperTest, CellAndPortalMeshesAddedAndRemovedOneByOne)
{
    TwoRooms rooms(world);
    auto* hidden = new BoxMesh(20, VECTOR3(9.9f, 0, 1), VECTOR3(10.1f, 3, 3),
                               ClipObject::MESH_FLAG_PORTAL | ClipObject::MESH_FLAG_HIDDEN);
    world.AddObjectToWorld(hidden, false);
    Portal* closed = clipper().GetPortalByOwnerID(20);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->IsActive()) << "a portal mesh hidden when added";
    clipper().ActivatePortal(20, true);
    EXPECT_TRUE(closed->IsActive());

    auto* cell_c = new BoxMesh(21, VECTOR3(20, 0, 0), VECTOR3(30, 4, 10), ClipObject::MESH_FLAG_CELL);
    auto* crate_c = new BoxMesh(22, VECTOR3(24, 0, 4), VECTOR3(25, 1, 5));
    // The crate enters first and stands at x from 24 to 25, beyond both rooms, so it is in no cell
    // at this point. Adding the cell mesh afterwards has to find objects that are already in the
    // world.
    world.AddObjectToWorld(crate_c, false);
    world.AddObjectToWorld(cell_c, false);
    Cell* c = CellOf(cell_c);
    ASSERT_TRUE(c);
    EXPECT_TRUE(Holds(crate_c->GetCellList(), c)) << "the new cell places the world's objects";
    EXPECT_EQ(clipper().GetCellOfPoint(VECTOR3(25, 2, 5)), c);
    world.RemoveObjectFromWorld(cell_c, true);
    EXPECT_FALSE(CellOf(cell_c));
    EXPECT_TRUE(crate_c->GetCellList().IsEmpty());
    EXPECT_EQ(clipper().GetCellOfPoint(VECTOR3(25, 2, 5)), nullptr);
    world.RemoveObjectFromWorld(hidden, true);
    EXPECT_FALSE(clipper().GetPortalByOwnerID(20));
    // Taking a mesh out of the world does not delete it, so from then on the test owns these two
    // and frees them. The crate is still in the world and is left to it.
    delete cell_c;
    delete hidden;
}

TEST_F(ClipperTest, TheSameShadowDirectionReplacesNothingAndANewOneReplacesEveryShadow)
{
    TwoRooms rooms(world);
    Cell* a = CellOf(rooms.cell_a);
    // Taking the entry out by hand leaves a gap that shows whether shadows are filed again.
    // Setting the same direction must leave the gap, and a new direction must fill it.
    a->RemoveFromShadowObjectList(rooms.crate_a);
    clipper().SetShadowDirection(clipper().GetShadowDirection());
    EXPECT_EQ(Entries(a->GetShadowObjectList(), rooms.crate_a), 0);
    clipper().SetShadowDirection(VECTOR3(0, -1, 0.2f));
    EXPECT_EQ(Entries(a->GetShadowObjectList(), rooms.crate_a), 1);
    EXPECT_FALSE(Holds(rooms.crate_a->GetShadowCellList(), CellOf(rooms.cell_b)));
    // The long shadow of room A's crate reaches through the wall into room B.
    clipper().SetShadowDirection(VECTOR3(4, -0.1f, 0));
    EXPECT_TRUE(Holds(rooms.crate_a->GetShadowCellList(), CellOf(rooms.cell_b)));
}

TEST_F(ClipperTest, TurnedOffTheClipperKeepsItsObjectsAndFallsBackToThem)
{
    TwoRooms rooms(world);
    BoxObject corona(30, OT_CORONA, VECTOR3(2, 2, 2), VECTOR3(3, 3, 3));
    clipper().SetActive(false);
    EXPECT_TRUE(clipper().GetCellList().IsEmpty());
    EXPECT_TRUE(rooms.crate_a->GetCellList().IsEmpty());
    EXPECT_EQ(clipper().GetObjectList().GetCount(), 2);
    // The corona is a local variable, and the world deletes the objects it still holds. It has to
    // be taken out again at the end of the test, before it goes out of scope.
    world.AddObjectToWorld(&corona, false);

    WorldClipper::ClipList coronas, crates, near;
    // With the clipper off there are no cells to have been seen, so the corona is found among the
    // registered objects without any walk before it.
    clipper().GetCoronasFromCells(nullptr, nullptr, coronas);
    EXPECT_EQ(coronas.GetCount(), 1);
    clipper().GetObjectsFromCells(OT_MESH, nullptr, crates);
    EXPECT_EQ(crates.GetCount(), 2) << "type filter";
    const BOUNDING_VOLUME box(VECTOR3(14, 0, 4), VECTOR3(16, 2, 6));
    // A type of 0 filters nothing by kind, so the box alone decides, and it reaches only room B's
    // crate.
    clipper().GetObjectsFromCells(0, &box, near);
    ASSERT_EQ(near.GetCount(), 1) << "box filter";
    EXPECT_EQ(near[0], rooms.crate_b);
    world.RemoveObjectFromWorld(&corona, true);
}

TEST_F(ClipperTest, WithoutABoxACellQueryAnswersEveryObjectAndAWalkSkipsAnObjectWithoutOne)
{
    struct NoBox : BoxObject {
        using BoxObject::BoxObject;
        BOUNDING_VOLUME* GetBoundingVolume() override { return nullptr; }
    };
    TwoRooms rooms(world, false);
    // Stands at (5, 1, 2), 4 units ahead of the camera used below and half a unit under its line
    // of sight. It is absent from the walk because it has no box, not because it is out of view.
    auto* boxless = rooms.Add(new NoBox(20, OT_GEOMETRIC_OBJECT, VECTOR3(5, 1, 2), VECTOR3(5, 1, 2)));
    rooms.Build();
    EXPECT_TRUE(Holds(boxless->GetCellList(), CellOf(rooms.cell_a))) << "placed by its position";
    WorldClipper::ClipList all;
    clipper().GetObjectsFromCells(0, nullptr, all);
    EXPECT_EQ(all.GetCount(), 3);
    tvk::test::TestCamera camera(VECTOR3(1, 1.5f, 2), VECTOR3(1, 0, 0));
    WorldClipper::RenderList render, shadows;
    clipper().ClipObjectsToCamera(&camera, render, shadows);
    EXPECT_EQ(tvk::test::CountListed(render, boxless), 0);
    EXPECT_EQ(tvk::test::CountListed(render, rooms.crate_a), 1);
}

TEST_F(ClipperTest, QueriesReportAnObjectInTwoCellsOnce)
{
    TwoRooms rooms(world, false);
    // Runs from x = 8 to 12 through the wall at x = 10, so both cells list it. The light at x = 9
    // with radius 3 and the trigger at x = 10 are likewise placed close to or on that wall, to
    // give the queries duplicates to drop.
    auto* long_crate = rooms.Add(new BoxMesh(20, VECTOR3(8, 0, 4), VECTOR3(12, 1, 6)));
    auto* light = rooms.Add(new TestLight(21, VECTOR3(9, 3, 5), 3.0f));
    light->global = true;
    auto* corona_b = rooms.Add(new BoxObject(22, OT_CORONA, VECTOR3(15, 3, 1), VECTOR3(16, 4, 2)));
    auto* trigger = new BoxTrigger();
    trigger->SetID(23);
    trigger->SetPosition(VECTOR3(10, 1, 5));
    rooms.Add(trigger);
    rooms.Build();
    ASSERT_EQ(long_crate->GetCellList().GetCount(), 2);

    WorldClipper::ClipList found, lights, triggers, coronas;
    const BOUNDING_VOLUME box(VECTOR3(0, 0, 0), VECTOR3(20, 4, 10));
    clipper().GetObjectsFromCells(0, &box, found);
    EXPECT_EQ(std::count(found.begin(), found.end(), long_crate), 1);
    // The two crates and the long crate. The light, the corona and the trigger are inside the box
    // as well, but they are kept in lists of their own and are not part of this answer.
    EXPECT_EQ(found.GetCount(), 3);
    clipper().GetLightsFromCells(long_crate, nullptr, lights);
    EXPECT_EQ(lights.GetCount(), 1);
    clipper().GetTriggersFromCells(long_crate, nullptr, triggers);
    EXPECT_EQ(triggers.GetCount(), 1);
    // No mark may stay on an object or cell after a query, because the next query would start with
    // it already set.
    EXPECT_FALSE(tvk::test::AnyMarkLeft(clipper(), rooms.all));

    // Coronas come from the cells the last walk saw.
    clipper().GetCoronasFromCells(nullptr, nullptr, coronas);
    EXPECT_EQ(coronas.GetCount(), 0);
    // Stands in for a walk that saw room B, where the corona is. Until a cell is visible, the
    // corona query returns nothing, even though the corona is filed in that cell.
    CellOf(rooms.cell_b)->SetVisible(true);
    clipper().GetCoronasFromCells(nullptr, nullptr, coronas);
    ASSERT_EQ(coronas.GetCount(), 1);
    EXPECT_EQ(coronas[0], corona_b);
}

TEST_F(ClipperTest, AFarCellIsClampedToTheSearchableRangeNotWrapped)
{
    tvk::test::LogCapture log;
    // The cell reaches out to x = 262300, while the crate and the point asked for lie near its
    // closer end. Clamping the far end keeps that closer part searchable; a wrapped coordinate
    // would put the cell somewhere else and both lookups would fail.
    auto* far_cell = new BoxMesh(1, VECTOR3(262100, 0, 0), VECTOR3(262300, 4, 10), ClipObject::MESH_FLAG_CELL);
    auto* crate = new BoxMesh(2, VECTOR3(262110, 0, 4), VECTOR3(262130, 1, 5));
    world.AddObjectToWorld(far_cell, true);
    world.AddObjectToWorld(crate, true);
    clipper().SetActive(true);
    clipper().DynamicInitialization(world.GetObjectList());
    Cell* cell = CellOf(far_cell);
    EXPECT_EQ(clipper().GetCellOfPoint(VECTOR3(262120, 2, 5)), cell);
    EXPECT_TRUE(Holds(crate->GetCellList(), cell));
    EXPECT_TRUE(log.contains("beyond the searchable range"));
}

// ---- Files and state ----------------------------------------------------------------------------

TEST_F(ClipperTest, TheChunkRoundTripsByteForByte)
{
    TwoRooms rooms(world, false);
    rooms.Add(new TestLight(20, VECTOR3(3, 3, 3), 2.0f));
    rooms.Add(new BoxObject(21, OT_CORONA, VECTOR3(15, 3, 1), VECTOR3(16, 4, 2)));
    // Added so that the always visible list is not empty in the chunk, which lets the test check
    // that its entry leads back to the same object after loading.
    auto* always = rooms.Add(new BoxMesh(22, VECTOR3(2, 0, 8), VECTOR3(3, 1, 9), ClipObject::MESH_FLAG_ALWAYS_VISIBLE));
    rooms.Build();
    clipper().SetShadowDirection(VECTOR3(0.25f, -1, 0.5f));
    const std::vector<uint8_t> saved = SavedChunk();
    ASSERT_EQ(LoadChunk(saved), 0);
    EXPECT_EQ(clipper().GetCellList().GetCount(), 2);
    EXPECT_EQ(clipper().GetAlwaysVisibleObjectList()[0], always);
    // Saving again after the load and comparing the bytes covers every field the chunk holds,
    // including those with no assertion of their own here.
    EXPECT_EQ(SavedChunk(), saved);

    // A loaded cell holds its lists but has no tree until it is rebuilt.
    Cell* b = CellOf(rooms.cell_b);
    EXPECT_EQ(Entries(b->GetObjectList(), rooms.crate_b), 1);
    EXPECT_FALSE(b->GetObjectTree());
    EXPECT_TRUE(b->IsInsideCell(rooms.crate_b));
    tvk::test::TestCamera camera(VECTOR3(12, 1.5f, 5), VECTOR3(1, 0, 0));
    WorldClipper::RenderList render, shadows;
    clipper().ClipObjectsToCamera(&camera, render, shadows);
    EXPECT_EQ(tvk::test::CountListed(render, rooms.crate_b), 0) << "a loaded cell finds nothing until it is rebuilt";
    // The cell is rebuilt in place: b, fetched after the load, still points to it and now has a
    // tree.
    clipper().AddCell(rooms.cell_b, true);
    EXPECT_TRUE(b->GetObjectTree());
    // The lists are not cleared after the first walk. That is harmless to the count, since the
    // first walk listed room B's crate 0 times, so the 1 found below comes from this walk.
    clipper().ClipObjectsToCamera(&camera, render, shadows);
    EXPECT_EQ(tvk::test::CountListed(render, rooms.crate_b), 1);
}

TEST_F(ClipperTest, AChunkWhoseCountsDoNotFitItsArraysFailsTheLoadAndLeavesTheClipperEmpty)
{
    TwoRooms rooms(world);
    tvk::test::ClipperRecord good;
    tvk::test::CellRecord cell;
    cell.owner = 1;
    cell.max = VECTOR3(10, 4, 10);
    good.cells = {cell};
    good.objects = {4};
    struct Case {
        const char* name;
        tvk::test::ClipperRecord record;
        std::vector<std::vector<uint8_t>> arrays;
        bool loads;
    };
    std::vector<Case> cases;
    const auto arrays = [](const tvk::test::ClipperRecord& record) { return tvk::test::ClipperChunkArrays(record); };
    cases.push_back({"well formed", good, arrays(good), true});
    {
        auto bad = arrays(good);
        // Five arrays come before the first cell record, and the plane count is the fourth array
        // of that record, hence 5 + 3. The cell's object count sits at 5 + 8 in the same way.
        bad[5 + 3] = tvk::test::U32Array(100000);  // the plane count: far beyond the planes' array
        cases.push_back({"plane count", good, bad, false});
    }
    {
        auto bad = arrays(good);
        bad[5 + 8] = tvk::test::U32Array(0x40000000);  // the object count of the cell
        cases.push_back({"id count", good, bad, false});
    }
    {
        tvk::test::ClipperRecord many = good;
        // The head claims a million cells while only one record follows, so the count has to be
        // checked against what the chunk really contains.
        many.cell_count = 1000000;
        cases.push_back({"cell count", many, arrays(many), false});
    }
    {
        auto cut = arrays(good);
        // Keeps the five leading arrays and the first two of the cell record, so the data ends in
        // the middle of a cell.
        cut.resize(7);
        cases.push_back({"cut short", good, cut, false});
    }
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = tvk::test::BuildChunkFile({{"WorldClipper", 0, c.arrays}}).bytes;
        EXPECT_EQ(LoadChunk(file) == 0, c.loads) << c.name;
        // The well formed chunk comes first and proves that the base record loads, so each later
        // failure is due to its one changed value. After a failure the clipper must be off, with
        // no cells and no back links left on the crates.
        if (c.loads) continue;
        EXPECT_FALSE(clipper().IsActive()) << c.name;
        EXPECT_TRUE(clipper().GetCellList().IsEmpty()) << c.name;
        EXPECT_TRUE(rooms.crate_a->GetCellList().IsEmpty()) << c.name;
    }
    // The objects rebuild it.
    rooms.Build();
    EXPECT_EQ(clipper().GetCellList().GetCount(), 2);
}

TEST_F(ClipperTest, ACountIsRefusedBeforeTheMemoryItNamesIsTaken)
{
    // 2^27 planes would be 2 GB: the count is checked against the planes' array before anything
    // is allocated, so the load fails without the process growing.
    tvk::test::ClipperRecord record;
    record.cells = {tvk::test::CellRecord{}};
    std::vector<std::vector<uint8_t>> arrays = tvk::test::ClipperChunkArrays(record);
    arrays[5 + 3] = tvk::test::U32Array(0x7FFFFFF);
    // Reads the process's peak memory, which Linux gives in kilobytes. A peak does not drop when
    // memory is freed, so a large block that was filled and released again during the load would
    // still show.
    const auto peak_kb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peak_kb();
    EXPECT_EQ(LoadChunk(tvk::test::BuildChunkFile({{"WorldClipper", 0, arrays}}).bytes), -1);
    // The limit is 512 MB, far below the 2 GB the count asks for and well above what building the
    // small chunk itself needs.
    EXPECT_LT(peak_kb() - before, 512L * 1024) << "kilobytes";
}

TEST_F(ClipperTest, APortalRecordsCellListEndsAtTheChunksEndWithoutItsTerminator)
{
    TwoRooms rooms(world);
    tvk::test::ClipperRecord record;
    tvk::test::CellRecord a, b;
    a.owner = 1;
    b.owner = 2;
    record.cells = {a, b};
    // The two cells are loaded first, because the portal record names its cells by owner ID and
    // Load has to find them in the clipper.
    ASSERT_EQ(LoadChunk(tvk::test::ClipperChunkFile(record)), 0);

    // One portal record alone in a chunk, its list of cells without the -1.
    tvk::test::PortalRecord door;
    door.owner = 3;
    door.side_cells[0] = 2;
    door.side_cells[1] = 1;
    door.listed_in = {1, 2};
    door.unterminated = true;
    record.portals = {door};
    const std::vector<std::vector<uint8_t>> arrays = tvk::test::ClipperChunkArrays(record);
    const size_t cell_arrays = 13;  // a cell record without ids
    // Skips the five leading arrays and two cell records of 13 arrays each, 31 in all, and drops
    // the two closing arrays. If the cells had object IDs, their records would be longer and this
    // offset would no longer fit.
    const std::vector<std::vector<uint8_t>> portal(arrays.begin() + 5 + 2 * cell_arrays, arrays.end() - 2);
    const std::vector<uint8_t> file = tvk::test::BuildChunkFile({{"Portal", 0, portal}}).bytes;
    UChunkFile in("portal.qew", file.data(), uint32_t(file.size()));
    ASSERT_TRUE(in.OpenChunk("Portal", UChunkFile::kAnyId, COT_NAME));
    Portal loaded(nullptr, &clipper());
    ASSERT_EQ(loaded.Load(&in, 0), 0);
    Cell* cell_a = clipper().GetCellByOwnerID(1);
    Cell* cell_b = clipper().GetCellByOwnerID(2);
    EXPECT_EQ(loaded.GetNeighbourCell(cell_a), cell_b);
    // Loading the portal also enters it in the portal lists of the cells it names, so both
    // directions of the link are checked.
    EXPECT_EQ(cell_a->GetPortalList()[0], &loaded);
    EXPECT_EQ(cell_b->GetPortalList()[0], &loaded);
}

TEST_F(ClipperTest, TheCheckpointStateKeepsThePortalsOpenFlags)
{
    TwoRooms rooms(world);
    clipper().ActivatePortal(rooms.doorway->GetID(), false);
    bool ok = false;
    const tvk::test::SavedPart part = tvk::test::SavePart([&](scStream& stream) { return clipper().SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    // Opens the portal again after the save, so that finding it closed below can only be the work
    // of LoadState.
    clipper().ActivatePortal(rooms.doorway->GetID(), true);
    EXPECT_TRUE(tvk::test::LoadPart(part, [&](scStream& stream) { return clipper().LoadState(stream); }));
    EXPECT_FALSE(clipper().GetPortalList()[0]->IsActive());

    // A level with another number of portals refuses the state.
    clipper().AddPortal(new BoxMesh(20, VECTOR3(9.9f, 0, 1), VECTOR3(10.1f, 3, 3), ClipObject::MESH_FLAG_PORTAL), true);
    EXPECT_FALSE(tvk::test::LoadPart(part, [&](scStream& stream) { return clipper().LoadState(stream); }));
    delete BaseObject::GetObjectFromID(20);
}

// ---- What deletes an object ---------------------------------------------------------------------

TEST_F(ClipperTest, AnObjectDeletedInItsCellsLeavesEveryCellTreeAndList)
{
    TwoRooms rooms(world);
    // The object is not taken out of the world first, so its destructor alone has to clear the
    // cell's list, the cell's tree and the clipper's registered objects.
    delete rooms.crate_b;  // not through the world's bin
    Cell* b = CellOf(rooms.cell_b);
    EXPECT_EQ(b->GetObjectList().GetCount(), 0);
    EXPECT_EQ(b->GetObjectTree()->count, 0);
    EXPECT_EQ(clipper().GetObjectList().GetCount(), 1);
    // A walk and a query read the cells and the registered objects.
    tvk::test::TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    WorldClipper::RenderList render, shadows;
    clipper().ClipObjectsToCamera(&camera, render, shadows);
    EXPECT_EQ(tvk::test::Listed(render), std::vector<ClipObject*>{rooms.crate_a});
    // With the clipper off, the walk reads the registered objects instead of the cells, so a
    // deleted crate left in that list would show up here.
    clipper().SetActive(false);
    render.Clear();
    clipper().ClipObjectsToCamera(&camera, render, shadows);
    EXPECT_EQ(tvk::test::Listed(render), std::vector<ClipObject*>{rooms.crate_a});
}

TEST_F(ClipperTest, AWorldWithObjectsInCellsGoesWithoutTouchingThemAgain)
{
    // The world deletes its objects before its clipper goes; under AddressSanitizer a cell or list
    // that still held one would be read after the free.
    auto world2 = std::make_unique<World>(true);
    TwoRooms rooms(*world2);
    rooms.Add(new TestLight(20, VECTOR3(3, 3, 3), 2.0f));
    world2->AddToResetBin(rooms.crate_a);
    // The pointers in rooms refer to deleted objects from here on and must not be read. The
    // fixture's own world still exists, so the null result shows that the current cells do not
    // fall back to it.
    world2.reset();
    EXPECT_EQ(tvk::WorldCells::OfCurrentWorld(), nullptr);
}

// ---- The world's visibility ---------------------------------------------------------------------

TEST_F(ClipperTest, TheWorldGivesTheClipperTheShadowDirectionOfItsDirectionalLight)
{
    TwoRooms rooms(world);
    auto* sun = new TestLight(20, VECTOR3(5, 3, 5), 0.0f, OT_DIRECTIONAL_LIGHT);
    sun->Aim(VECTOR3(0.6f, -0.8f, 0));
    world.AddObjectToWorld(sun, false);
    tvk::test::TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    WorldClipper::RenderList render, shadows;
    sun->active = false;
    world.ClipToCamera(&camera, render, shadows);
    EXPECT_EQ(clipper().GetShadowDirection().x, 0.0f) << "an inactive light gives none";
    sun->active = true;
    render.Clear();
    // Profiling starts only after the first walk, so the section read below has exactly one run in
    // it.
    Profiler::Enable();
    Profiler::Init(1, 32);
    world.ClipToCamera(&camera, render, shadows);
    EXPECT_EQ(clipper().GetShadowDirection().x, 0.6f);
    EXPECT_EQ(tvk::test::CountListed(render, rooms.crate_b), 1);
    // The walk is timed in the profiler's "Clipper" section.
    tvk::ProfilerCell cell{};
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 2, cell));
    EXPECT_STREQ(cell.name, "Clipper");
    EXPECT_EQ(cell.indent, 2u);
    EXPECT_EQ(cell.runs, 1);
    // The profiler is shared by the whole process, so it is put back before the next test runs.
    tvk::ResetProfiler();
}

TEST_F(ClipperTest, ExplosionsTakeTheirCandidatesFromTheCellsAroundThem)
{
    // A destroyable box that records the explosions that hit it.
    struct Crate : DestroyableObject {
        Crate(uint32_t id, const VECTOR3& centre)
        {
            SetID(id);
            SetPosition(centre);
            // A cube with sides of 1 around the centre. For near_b at x = 12 it spans 11.5 to
            // 12.5, so it lies wholly in room B while the bomb at x = 6.5 is in room A.
            SetBoundingVolume(BOUNDING_VOLUME(centre - VECTOR3(0.5f), centre + VECTOR3(0.5f)));
        }
        const char* getObjTypeName() override { return "DestroyableObject"; }
        void VolumetricHit(DamageInfo&) override { ++hits; }
        int hits = 0;
    };
    TwoRooms rooms(world, false);
    auto* bomb = rooms.Add(new Crate(20, VECTOR3(6.5f, 0.5f, 5)));
    auto* near_a = rooms.Add(new Crate(21, VECTOR3(8.5f, 0.5f, 5)));
    auto* near_b = rooms.Add(new Crate(22, VECTOR3(12, 0.5f, 5)));
    // Its box starts at z = 10.5, outside both rooms. The last line of the test shows that it is
    // close enough to be hit, so without cells it counts, and with cells only its missing cell
    // keeps it out.
    auto* in_no_cell = rooms.Add(new Crate(23, VECTOR3(6.5f, 0.5f, 11)));
    rooms.Build();
    ASSERT_TRUE(in_no_cell->GetCellList().IsEmpty());
    world.Damage(bomb, 10.0f, 5.0f);
    EXPECT_EQ(near_a->hits, 1);
    EXPECT_EQ(near_b->hits, 1) << "the cube reaches into room B";
    EXPECT_EQ(in_no_cell->hits, 0) << "once there are cells, an object in none is no candidate";
    EXPECT_EQ(bomb->hits, 0);

    // Without cells every registered object is a candidate.
    clipper().SetActive(false);
    world.Damage(bomb, 10.0f, 5.0f);
    EXPECT_EQ(in_no_cell->hits, 1);
}

// ---- Fuzz seeds ---------------------------------------------------------------------------------

TEST(ClipperFuzzSeeds, TheFuzzCorporaHoldTheBuildersFilesAndTheChunkSeedsLoadAsBuilt)
{
    // An empty list means that the stored corpus agrees with what the builders produce; any names
    // returned appear in the failure message.
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("world_clipper", tvk::test::ClipperChunkSeeds()), std::vector<std::string>{});
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("clipper_state", tvk::test::ClipperStateSeeds()), std::vector<std::string>{});

    struct Case {
        const char* name;
        int result;
        int cells;
    };
    // One row per chunk seed, with the load result and the number of cells expected afterwards.
    // The unterminated seed fails with -1 and must leave no cells, while the two seeds without
    // cells still load with 0.
    const Case cases[] = {{"two_rooms.qew", 0, 2}, {"no_cells.qew", 0, 0}, {"outer_unterminated.qew", -1, 0}, {"inactive.qew", 0, 0}};
    for (const tvk::test::NamedFile& seed : tvk::test::ClipperChunkSeeds()) {
        // Each seed gets its own statics and world, so nothing loaded from one seed can affect the
        // next. The statics are declared first so that they outlive the world.
        tvk::test::ObjectStatics statics;
        World world(true);
        // The objects enter the world before the load, because the chunk refers to them by ID.
        tvk::test::AddFuzzWorldObjects(world);
        UChunkFile in(seed.name.c_str(), seed.bytes.data(), uint32_t(seed.bytes.size()));
        ASSERT_TRUE(in.OpenChunk("WorldClipper", UChunkFile::kAnyId, COT_NAME));
        const Case* c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return seed.name == k.name; });
        // A seed added to the builders without a row in the table stops the test here, before c is
        // dereferenced.
        ASSERT_NE(c, std::end(cases)) << seed.name;
        EXPECT_EQ(world.GetWorldClipper().Load(&in, 0), c->result) << seed.name;
        EXPECT_EQ(world.GetWorldClipper().GetCellList().GetCount(), c->cells) << seed.name;
    }
}
