// The visibility walks on synthetic rooms: what the camera sees through open portals (and not
// through closed ones or ones outside its view), the fallback without a cell, plane 0, clip
// distances, shadows, lights that their links or their range keep out of rooms, the light-reach
// test, the mirror walk, and the bound on a walk's cell entries. No walk leaves a mark set.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "files/UChunkFile.h"
#include "support/ClipFixtures.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "world/Cell.h"
#include "world/Portal.h"
#include "world/World.h"

namespace {

using tvk::test::BoxMesh;
using tvk::test::BoxObject;
using tvk::test::Listed;
using tvk::test::TestCamera;
using tvk::test::TestLight;
using tvk::test::TwoRooms;

class WalkTest : public ::testing::Test {
protected:
    WalkTest() : rooms(world, false) {}

    // The camera walk from the camera; the render list's objects.
    std::vector<ClipObject*> Seen(TestCamera& camera)
    {
        render.Clear();
        shadows.Clear();
        clipper().ClipObjectsToCamera(&camera, render, shadows);
        EXPECT_FALSE(tvk::test::AnyMarkLeft(clipper(), rooms.all)) << "a walk left a mark";
        return Listed(render);
    }
    bool SeenOnce(TestCamera& camera, ClipObject* object)
    {
        const std::vector<ClipObject*> seen = Seen(camera);
        return std::count(seen.begin(), seen.end(), object) == 1;
    }
    std::vector<ClipObject*> Lit(TestLight& light)
    {
        WorldClipper::ClipList out;
        clipper().ClipObjectsToLight(&light, out);
        EXPECT_FALSE(tvk::test::AnyMarkLeft(clipper(), rooms.all)) << "a walk left a mark";
        return std::vector<ClipObject*>(out.begin(), out.end());
    }
    static bool Has(const std::vector<ClipObject*>& list, ClipObject* object)
    {
        return std::find(list.begin(), list.end(), object) != list.end();
    }
    WorldClipper& clipper() { return world.GetWorldClipper(); }
    Cell* CellOf(BoxMesh* mesh) { return clipper().GetCellByOwnerID(mesh->GetID()); }

    tvk::test::ObjectStatics statics;
    World world{true};
    TwoRooms rooms;
    WorldClipper::RenderList render, shadows;
};

}  // namespace

TEST_F(WalkTest, TheCameraSeesTheNextRoomThroughTheOpenDoorwayOnly)
{
    rooms.Build();
    TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    EXPECT_EQ(Seen(camera), (std::vector<ClipObject*>{rooms.crate_a, rooms.crate_b}));
    EXPECT_TRUE(CellOf(rooms.cell_b)->IsVisible());
    EXPECT_EQ(clipper().GetWalkPortals().GetCount(), 1);

    clipper().ActivatePortal(rooms.doorway->GetID(), false);
    EXPECT_EQ(Seen(camera), std::vector<ClipObject*>{rooms.crate_a});
    EXPECT_FALSE(CellOf(rooms.cell_b)->IsVisible());
    clipper().ActivatePortal(rooms.doorway->GetID(), true);
    EXPECT_TRUE(SeenOnce(camera, rooms.crate_b));

    // Looking away, the doorway's rectangle is outside the view: room B is not entered.
    camera.LookFrom(VECTOR3(2, 1.5f, 5), VECTOR3(-1, 0, 0.2f));
    EXPECT_FALSE(Has(Seen(camera), rooms.crate_b));
    EXPECT_EQ(clipper().GetWalkPortals().GetCount(), 0);
    EXPECT_FALSE(CellOf(rooms.cell_b)->IsVisible());
}

TEST_F(WalkTest, AnObjectSeenThroughTwoDoorwaysIsListedOnce)
{
    rooms.Add(new BoxMesh(20, VECTOR3(9.9f, 0, 1), VECTOR3(10.1f, 3, 3), ClipObject::MESH_FLAG_PORTAL));
    auto* wide = rooms.Add(new BoxMesh(21, VECTOR3(14, 0, 0.5f), VECTOR3(16, 1, 9)));
    rooms.Build();
    TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, -0.1f));
    EXPECT_TRUE(SeenOnce(camera, wide));
    EXPECT_EQ(clipper().GetWalkPortals().GetCount(), 2) << "both doorways were crossed";
    EXPECT_EQ(tvk::test::CountListed(shadows, wide), 1);
}

TEST_F(WalkTest, WithoutACellTheFrustumDecidesAndPlayersAreAlwaysShown)
{
    tvk::test::RecordingActors actors;
    auto* player = rooms.Add(new BoxObject(20, OT_ACTOR, VECTOR3(-20, 0, 4), VECTOR3(-19, 2, 5)));
    auto* stranger = rooms.Add(new BoxObject(21, OT_ACTOR, VECTOR3(-20, 0, 6), VECTOR3(-19, 2, 7)));
    auto* always = rooms.Add(new BoxMesh(22, VECTOR3(-20, 0, 8), VECTOR3(-19, 1, 9), ClipObject::MESH_FLAG_ALWAYS_VISIBLE));
    actors.players.insert(player);
    rooms.Build();
    // Outside both rooms, looking in: the walls do not hide room B.
    TestCamera camera(VECTOR3(-5, 1.5f, 5), VECTOR3(1, 0, 0));
    const std::vector<ClipObject*> seen = Seen(camera);
    EXPECT_EQ(seen, (std::vector<ClipObject*>{rooms.crate_a, rooms.crate_b, player}));
    EXPECT_FALSE(Has(seen, stranger));
    EXPECT_FALSE(Has(seen, always)) << "without a cell the always-visible list is not used";
    EXPECT_EQ(tvk::test::CountListed(shadows, player), 1) << "a player casts whatever the shadow test says";
    EXPECT_EQ(clipper().GetVisibleActorList().GetCount(), 1);
    EXPECT_EQ(clipper().GetVisibleBaseActorList()[0], player);
}

TEST_F(WalkTest, AlwaysVisibleObjectsJoinAWalkFromACell)
{
    auto* always = rooms.Add(new BoxMesh(20, VECTOR3(-20, 0, 8), VECTOR3(-19, 1, 9), ClipObject::MESH_FLAG_ALWAYS_VISIBLE));
    auto* emitter = rooms.Add(new BoxObject(21, OT_PARTICLE_EMITTER, VECTOR3(5, 2, 4), VECTOR3(6, 3, 5)));
    auto* hidden_emitter = rooms.Add(new BoxObject(22, OT_PARTICLE_EMITTER, VECTOR3(0.5f, 2, 4), VECTOR3(1, 3, 5)));
    rooms.Build();
    TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    const std::vector<ClipObject*> seen = Seen(camera);
    EXPECT_TRUE(Has(seen, always));
    EXPECT_TRUE(Has(seen, emitter));
    EXPECT_EQ(emitter->seen, 1) << "a seen emitter is told";
    EXPECT_EQ(hidden_emitter->unseen, 1) << "behind the camera";
}

TEST_F(WalkTest, PlaneZeroNeverRejects)
{
    auto* close = rooms.Add(new BoxMesh(20, VECTOR3(3, 1, 4.8f), VECTOR3(3.4f, 1.4f, 5.2f)));
    rooms.Build();
    // The near plane lies 3 units ahead; the box is 1 to 1.4 units ahead.
    TestCamera camera(VECTOR3(2, 1.2f, 5), VECTOR3(1, 0, 0), 0.6f, 3.0f);
    EXPECT_TRUE(SeenOnce(camera, close));
}

TEST_F(WalkTest, AMeshBeyondItsClipDistanceIsAbsentAndComesBack)
{
    auto* far = rooms.Add(new BoxMesh(20, VECTOR3(8, 0, 4.5f), VECTOR3(9, 1, 5.5f)));
    far->square_clip_distance = 16.0f;
    rooms.Build();
    TestCamera camera(VECTOR3(1, 1.5f, 5), VECTOR3(1, 0, 0));
    EXPECT_FALSE(Has(Seen(camera), far));
    EXPECT_EQ(tvk::test::CountListed(shadows, far), 0);
    camera.LookFrom(VECTOR3(6, 1.5f, 5), VECTOR3(1, 0, 0));
    EXPECT_TRUE(SeenOnce(camera, far));
}

TEST_F(WalkTest, ASeenObjectCastsAndAShadowReachesTheViewFromOutsideIt)
{
    // A tall post beside the view; with the light low in the west its shadow falls into it.
    auto* post = rooms.Add(new BoxMesh(20, VECTOR3(6, 0, 9), VECTOR3(6.5f, 3.5f, 9.5f)));
    rooms.Build();
    TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0), 0.3f);
    EXPECT_FALSE(Has(Seen(camera), post));
    EXPECT_EQ(tvk::test::CountListed(shadows, post), 0);
    clipper().SetShadowDirection(Normalize(VECTOR3(0, -0.3f, -1)));
    Seen(camera);
    EXPECT_EQ(tvk::test::CountListed(shadows, post), 1);
    EXPECT_EQ(tvk::test::CountListed(shadows, rooms.crate_b), 1) << "what is seen always casts";
}

TEST_F(WalkTest, ALightLinkedToOneRoomNeitherLightsNorPassesTheOther)
{
    rooms.Build();
    TestLight light(20, VECTOR3(8, 2, 5), 100.0f);
    EXPECT_TRUE(Has(Lit(light), rooms.crate_b));
    light.LinkObject(rooms.cell_a->GetID(), BaseObject::CONST_LINK_DIR_NONE);
    const std::vector<ClipObject*> lit = Lit(light);
    EXPECT_TRUE(Has(lit, rooms.crate_a));
    EXPECT_FALSE(Has(lit, rooms.crate_b));
}

TEST_F(WalkTest, APointLightReachesThroughADoorwayOnlyWithinItsRange)
{
    rooms.Build();
    struct Case {
        uint32_t type;
        float range;
        bool reaches_b;
    };
    // Room B's crate lies about 6.6 units beyond the light towards the doorway.
    const Case cases[] = {{OT_POINT_LIGHT, 10.0f, true}, {OT_POINT_LIGHT, 5.0f, false}, {OT_SPOT_LIGHT, 5.0f, true}};
    for (const Case& c : cases) {
        TestLight light(20, VECTOR3(8, 2, 5), c.range, c.type);
        const std::vector<ClipObject*> lit = Lit(light);
        EXPECT_EQ(Has(lit, rooms.crate_b), c.reaches_b) << c.type << " " << c.range;
        EXPECT_TRUE(Has(lit, rooms.crate_a));
    }
}

TEST_F(WalkTest, TheReachTestAnswersWhetherALightCanReachASeenRoom)
{
    // No cells: every light reaches.
    TestLight light(20, VECTOR3(5, 2, 5), 10.0f);
    EXPECT_TRUE(clipper().ClipCellsToLight(&light));
    rooms.Build();
    // A room entered with no seen room and no portal to cross answers true; so does reaching a
    // seen room; a light in no cell reaches none.
    clipper().ActivatePortal(rooms.doorway->GetID(), false);
    EXPECT_TRUE(clipper().ClipCellsToLight(&light));
    clipper().ActivatePortal(rooms.doorway->GetID(), true);
    CellOf(rooms.cell_b)->SetVisible(true);
    EXPECT_TRUE(clipper().ClipCellsToLight(&light));
    TestLight outside(21, VECTOR3(-5, 2, 5), 10.0f);
    EXPECT_FALSE(clipper().ClipCellsToLight(&outside));
    EXPECT_FALSE(tvk::test::AnyMarkLeft(clipper(), rooms.all));
}

TEST_F(WalkTest, TheMirrorShowsNothingBehindItsPlaneAndCrossesTheDoorwayTwice)
{
    auto* behind = rooms.Add(new BoxMesh(20, VECTOR3(8.5f, 0, 4.5f), VECTOR3(9.5f, 1, 5.5f)));
    rooms.Build();
    // A mirror at x = 8 facing the camera: it shows x <= 8 as seen from the reflected eye.
    const tvk::test::TestMirror mirror = tvk::test::MirrorAtX(8.0f);
    TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    clipper().ClipObjectsToMirror(&camera, mirror.matrix, mirror.plane, BOUNDING_VOLUME(), render);
    EXPECT_EQ(Listed(render), std::vector<ClipObject*>{rooms.crate_a});
    EXPECT_FALSE(Has(Listed(render), behind));
    EXPECT_EQ(clipper().GetWalkPortals().GetCount(), 2) << "directly and through the mirror";
    EXPECT_FALSE(tvk::test::AnyMarkLeft(clipper(), rooms.all));
}

TEST_F(WalkTest, AWalkEntersABoundedNumberOfCellsHoweverManyPathsThePortalsMake)
{
    // Two cells without walls joined by portals in one plane: every order of portals is a path, and
    // a walk would follow them as deep as there are portals. One more portal than the cell entries
    // a walk may make lets a single path cross a fresh portal at every step until the limit cuts
    // it; more portals would only lengthen the load.
    tvk::test::ClipperRecord record;
    tvk::test::CellRecord a, b;
    a.owner = 1;
    b.owner = 2;
    a.min = b.min = VECTOR3(-1000);
    a.max = b.max = VECTOR3(1000);
    record.cells = {a, b};
    tvk::test::PortalRecord door;
    const VECTOR3 corners[4] = {VECTOR3(-100, 100, 10), VECTOR3(100, 100, 10), VECTOR3(100, -100, 10), VECTOR3(-100, -100, 10)};
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k) door.corners[side][k] = corners[k];
    door.min = VECTOR3(-100, -100, 10);
    door.max = VECTOR3(100, 100, 10);
    door.side_cells[0] = 1;
    door.side_cells[1] = 2;
    door.listed_in = {1, 2};
    for (uint32_t i = 0; i < uint32_t(WorldClipper::MAX_WALK_CELL_ENTRIES) + 1; ++i) {
        door.owner = 100 + i;
        record.portals.push_back(door);
    }
    const std::vector<uint8_t> file = tvk::test::ClipperChunkFile(record);
    UChunkFile in("many.qew", file.data(), uint32_t(file.size()));
    ASSERT_TRUE(in.OpenChunk("WorldClipper", UChunkFile::kAnyId, COT_NAME));
    ASSERT_EQ(clipper().Load(&in, 0), 0);

    tvk::test::LogCapture log;
    TestCamera camera(VECTOR3(0, 0, 0), VECTOR3(0, 0, 1));
    const auto start = std::chrono::steady_clock::now();
    clipper().ClipObjectsToCamera(&camera, render, shadows);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(log.contains("WorldClipper: a walk entered 16384 cells and stopped there"));
    EXPECT_EQ(clipper().GetWalkPortals().GetCount(), WorldClipper::MAX_WALK_CELL_ENTRIES - 1);
    for (Portal* portal : clipper().GetPortalList()) ASSERT_FALSE(portal->IsProcessed());
}
