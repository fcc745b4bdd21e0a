// The demo yard (as the build writes it) loaded into a world with the scene's links: its two rooms
// become two cells joined by the doorway's portal, inside the yard's own cell, their outer cell.
// From room A's camera the camera walk sees room B's crate through the open doorway; hiding the
// portal mesh closes the doorway, showing it opens it again. From the yard's camera (in the yard's
// cell) every mesh in the view frustum is listed, the yard's lights reach the yard's objects, and
// the sun casts the crate pair's shadow on open ground in that camera's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "files/FileObject.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "platform/PathResolver.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "support/CheckpointFixture.h"
#include "support/AnimFixture.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/SceneFixture.h"
#include "support/ToolRunner.h"
#include "world/Cell.h"
#include "world/Portal.h"
#include "world/VisibilityWalk.h"
#include "world/World.h"

namespace fs = std::filesystem;

namespace tvk::test {
namespace {

class YardRooms : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path demo = BinaryDir() / "demo_data";
        const fs::path data = anim.meshes.materials.harness.roots.data().path();
        fs::create_directories(data / "maps" / "demo");
        fs::copy_file(demo / "maps" / "demo" / "yard_still.qew", data / "maps" / "demo" / "yard_still.qew");
        fs::copy(demo / "maps" / "demo" / "prefabs", data / "maps" / "demo" / "prefabs", fs::copy_options::recursive);
        fs::create_directories(data / "models");
        fs::copy(demo / "Models" / "demo", data / "models" / "demo", fs::copy_options::recursive);
        for (const char* folder : {"materials", "propsets"})
            fs::copy(demo / folder, data / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        platform::PathResolver::Invalidate();
        ObjectFactory::getInstance().registerObjects();
        ASSERT_TRUE(scene.LoadLevel("maps\\demo\\yard_still.qew"));
        // The mesh files load, and the first frame builds the meshes' chains from them.
        anim.settle();
        scene.world.SetTimeSpeed(20.0f);
        scene.world.Pause(false);
        scene.world.AdvanceTime();
        scene.Build();
        door = SceneObject<Mesh>("room_door");
        crate_a = SceneObject<Mesh>("room_a_crate");
        crate_b = SceneObject<Mesh>("room_b_crate");
        ASSERT_TRUE(door && crate_a && crate_b);
    }
    void TearDown() override { FileObject::SetGameMode(false); }

    // The camera walk from the camera: the render list.
    std::vector<RenderableObject*> Seen(Camera* camera)
    {
        scene.world.SetCurrentCamera(camera);
        WorldClipper::RenderList render, shadows;
        scene.world.ClipToCamera(scene.world.GetCurrentCamera(), render, shadows);
        return std::vector<RenderableObject*>(render.begin(), render.end());
    }
    static bool Has(const std::vector<RenderableObject*>& list, Mesh* mesh)
    {
        return mesh->GetRenderableObject() &&
               std::count(list.begin(), list.end(), mesh->GetRenderableObject()) == 1;
    }
    WorldClipper& clipper() { return scene.world.GetWorldClipper(); }

    PhysicsScope physics;
    AnimFixture anim;
    SceneWorld scene;
    Mesh* door = nullptr;
    Mesh* crate_a = nullptr;
    Mesh* crate_b = nullptr;
};

TEST_F(YardRooms, TheTwoRoomsAreTwoCellsJoinedByTheDoorway)
{
    auto* cell_a = SceneObject<Mesh>("room_a_cell");
    auto* cell_b = SceneObject<Mesh>("room_b_cell");
    auto* cell_yard = SceneObject<Mesh>("yard_cell");
    ASSERT_TRUE(cell_a && cell_b && cell_yard);
    ASSERT_EQ(clipper().GetCellList().GetCount(), 3);
    Cell* yard = clipper().GetCellByOwnerID(cell_yard->GetID());
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(yard->IsOuterCell()) << "it wholly holds the doorway";
    ASSERT_EQ(clipper().GetPortalList().GetCount(), 1);
    Cell* a = clipper().GetCellByOwnerID(cell_a->GetID());
    Cell* b = clipper().GetCellByOwnerID(cell_b->GetID());
    ASSERT_TRUE(a && b);
    Portal* portal = clipper().GetPortalByOwnerID(door->GetID());
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->GetNeighbourCell(a), b);
    EXPECT_EQ(portal->GetNeighbourCell(b), a);
    EXPECT_EQ(portal->GetOuterCell(), yard);
    // Each crate is filed in its own room's cell only, not in the outer cell as well.
    EXPECT_EQ(crate_a->GetCellList().GetCount(), 1);
    EXPECT_EQ(crate_b->GetCellList().GetCount(), 1);
    if (crate_a->GetCellList().GetCount() == 1) {
        EXPECT_EQ(crate_a->GetCellList()[0], a);
    }
    if (crate_b->GetCellList().GetCount() == 1) {
        EXPECT_EQ(crate_b->GetCellList()[0], b);
    }
}

TEST_F(YardRooms, RoomBsCrateIsSeenFromRoomAThroughTheOpenDoorwayOnly)
{
    auto* camera = SceneObject<Camera>("room_a_camera");
    auto* yard_crate = SceneObject<Mesh>("crate_fixed");
    ASSERT_TRUE(camera && yard_crate);
    ASSERT_NE(crate_b->GetRenderableObject(), nullptr);

    std::vector<RenderableObject*> seen = Seen(camera);
    EXPECT_TRUE(Has(seen, crate_b)) << "through the open doorway";
    EXPECT_FALSE(Has(seen, yard_crate)) << "the yard is outside the rooms' cells";

    door->SetFlags(door->GetMeshFlagWord() | Mesh::FLAG_HIDDEN);
    EXPECT_FALSE(clipper().GetPortalByOwnerID(door->GetID())->IsActive());
    seen = Seen(camera);
    EXPECT_FALSE(Has(seen, crate_b)) << "the hidden portal closes the doorway";

    door->SetFlags(door->GetMeshFlagWord() & ~Mesh::FLAG_HIDDEN);
    EXPECT_TRUE(clipper().GetPortalByOwnerID(door->GetID())->IsActive());
    EXPECT_TRUE(Has(Seen(camera), crate_b)) << "shown again, the doorway opens";
}

TEST_F(YardRooms, TheYardsCameraInTheYardsCellSeesEveryMeshInItsFrustum)
{
    auto* camera = SceneObject<Camera>("yard_camera");
    auto* cell_yard = SceneObject<Mesh>("yard_cell");
    ASSERT_TRUE(camera && cell_yard);
    ASSERT_EQ(clipper().GetCellOfPoint(camera->GetPosition()), clipper().GetCellByOwnerID(cell_yard->GetID()));
    const std::vector<RenderableObject*> seen = Seen(camera);
    PLANE planes[6];
    camera->GetClipPlanes(planes);
    const int32_t count = camera->GetClipPlaneCount();
    int in_frustum = 0, outside = 0;
    for (BaseObject* object : scene.world.GetObjectList()) {
        auto* mesh = dynamic_cast<Mesh*>(object);
        if (!mesh || !mesh->IsVisible() || !mesh->GetRenderableObject()) continue;
        // The sky is environment-mapped: drawn by its own pass, never clipped.
        if (mesh->GetMeshFlags() & ClipObject::MESH_FLAGS_NOT_CLIPPED) continue;
        if (!tvk::VisibilityWalk::PassesAll(*mesh->GetBoundingVolume(), planes, count)) {
            ++outside;
            continue;
        }
        ++in_frustum;
        EXPECT_TRUE(Has(seen, mesh)) << mesh->GetName();
    }
    EXPECT_GE(in_frustum, 5) << "the yard's ground, crates, orb and figure";
    EXPECT_GE(outside, 1) << "the rooms beside the yard lie outside its view";
}

// Lights gather what they reach from cells: every object of the yard lies in the yard's cell, so
// the sun and the ambient light reach the yard's meshes and the gate's lamp reaches some of them.
TEST_F(YardRooms, TheYardsLightsReachTheYardsObjects)
{
    auto* sun = SceneObject<DirectionalLight>("sun");
    auto* ambient = SceneObject<AmbientLight>("yard_ambient");
    auto* lamp = SceneObject<PointLight>("gate_lamp");
    ASSERT_TRUE(sun && ambient && lamp);
    for (const char* name : {"ground", "crate_fixed", "crate_low", "orb"}) {
        auto* mesh = SceneObject<Mesh>(name);
        ASSERT_TRUE(mesh && mesh->GetRenderableObject()) << name;
        EXPECT_EQ(mesh->GetRenderableObject()->GetDirectionalLight(), sun) << name;
        EXPECT_EQ(mesh->GetRenderableObject()->GetAmbientLight(), ambient) << name;
    }
    EXPECT_GT(lamp->GetObjectList().GetCount(), 0);
    // The rooms' crates keep to their cells; the yard's sun does not reach into them.
    EXPECT_NE(crate_b->GetRenderableObject()->GetDirectionalLight(), sun);
}

// The sun is aimed for the yard's camera (which looks along +z): the shadow of the crate pair's
// left crate (fixed, ahead of the camera), its top cast along the sun's direction onto the ground,
// lies beside the crate and nearer the camera, on open ground in view; of the crate's faces the camera sees, the top is lit and the one towards
// the camera is turned away from the sun (ambient only).
TEST_F(YardRooms, TheSunCastsTheCratesShadowOnOpenGroundInTheCamerasView)
{
    auto* sun = SceneObject<DirectionalLight>("sun");
    auto* camera = SceneObject<Camera>("yard_camera");
    auto* pair = SceneObject<PrefabPosition>("crate_pair");
    ASSERT_TRUE(sun && camera && pair);
    ASSERT_EQ(pair->GetChildObjectsCount(), 2);
    // The pair's children in the prefab's order: the left crate first.
    auto* crate = dynamic_cast<Mesh*>(pair->GetChildObject(0));
    ASSERT_TRUE(crate && crate->GetBoundingVolume());
    ASSERT_LT(crate->GetPosition().x, 0.0f);
    Seen(camera);
    const VECTOR3 d = sun->GetDirection();
    ASSERT_LT(d.y, -0.1f) << "the sun shines down";
    const BOUNDING_VOLUME box = *crate->GetBoundingVolume();
    const VECTOR3 top((box.min.x + box.max.x) * 0.5f, box.max.y, (box.min.z + box.max.z) * 0.5f);
    const float reach = (top.y - box.min.y) / -d.y;
    const VECTOR3 shadow(top.x + d.x * reach, box.min.y, top.z + d.z * reach);
    const bool under = shadow.x >= box.min.x && shadow.x <= box.max.x && shadow.z >= box.min.z && shadow.z <= box.max.z;
    EXPECT_FALSE(under) << "beside the crate, not under it";
    EXPECT_LT(shadow.z, box.min.z) << "in front of the crate as the camera sees it, not hidden behind it";
    PLANE planes[6];
    camera->GetClipPlanes(planes);
    const VECTOR3 margin(0.1f, 0.1f, 0.1f);
    const BOUNDING_VOLUME spot(shadow - margin, shadow + margin);
    EXPECT_TRUE(tvk::VisibilityWalk::PassesAll(spot, planes, camera->GetClipPlaneCount())) << "in the camera's view";
    // N.L of the top (normal +y) and of the face towards the camera (normal -z).
    EXPECT_GT(-d.y, 0.5f);
    EXPECT_LE(d.z, 0.0f) << "the face towards the camera is turned away from the sun";
}

}  // namespace
}  // namespace tvk::test
