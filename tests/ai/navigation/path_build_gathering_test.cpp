// The rebuild's input taken from the world: path-graph meshes, volumes, seeds, and a build from it.
#include <gtest/gtest.h>

#include <memory>

#include "actors/BaseActor.h"
#include "ai/navigation/PathBuildGathering.h"
#include "ai/navigation/PathCollision.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "anim/RenderBlock.h"
#include "objects/CollidableObject.h"
#include "objects/TransformObject.h"
#include "physics/PhyCharacter.h"
#include "physics/PhySystem.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "support/FileRoots.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"
#include "support/PhysicsFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// A placed object of a seed type (the builder only reads where it stands).
class SeedPoint : public TransformObject {
public:
    explicit SeedPoint(uint32_t type) { SetType(type); }
};

std::unique_ptr<GroundMesh> FlatGround(uint32_t id, int cells, float cell, uint32_t flags, const VECTOR3& at)
{
    RENDER_BLOCK block;
    AddFlatGrid(block, cells, cell);
    auto mesh = std::make_unique<GroundMesh>(id, std::move(block));
    mesh->SetFlags(flags);
    MATRIX4 root = MATRIX4::IdentityMatrix;
    root.SetTranslation(at);
    mesh->GetRenderableObject()->SetRootMatrix(root, false);
    return mesh;
}

TEST(PathBuildGathering, OnlyFlaggedMeshesGiveTheirTrianglesInWorldSpace)
{
    ObjectStatics statics;
    struct Case {
        uint32_t flags;
        bool taken;
    };
    for (const Case c : {Case{0x100, true}, Case{0x800, true}, Case{0x900, true}, Case{0x200, false}, Case{0, false}}) {
        std::unique_ptr<GroundMesh> ground = FlatGround(7, 2, 1.0f, c.flags, VECTOR3(10.0f, 1.0f, 0.0f));
        AIPathMesh mesh;
        ASSERT_EQ(GatherPathMesh(*ground, mesh), c.taken) << c.flags;
        if (!c.taken) continue;
        EXPECT_EQ(mesh.object_id, 7u);
        EXPECT_EQ(mesh.triangles.size(), 8u);
        EXPECT_EQ(mesh.box_min.x, 10.0f);
        EXPECT_EQ(mesh.box_max.x, 12.0f);
        EXPECT_EQ(mesh.box_min.y, 1.0f);
        EXPECT_EQ(mesh.box_max.z, 2.0f);
    }
}

// A ground of 12 x 12 m with a 2 x 2 m excluding volume in its middle and one seed: the graph
// gathered from the world covers the ground and leaves the volume empty; a second volume that
// only keeps samples changes nothing of that.
TEST(PathBuildGathering, AGraphBuiltFromTheWorldRoutesAroundItsExclusionVolumes)
{
    ObjectStatics statics;
    FileRoots roots;
    World world(true);
    GroundMesh* ground = FlatGround(3, 6, 2.0f, 0x100, VECTOR3(0.0f)).release();
    world.AddObjectToWorld(ground, false);
    auto* ignored = FlatGround(4, 2, 2.0f, 0, VECTOR3(20.0f, 0.0f, 0.0f)).release();
    world.AddObjectToWorld(ignored, false);
    auto* rock = new AIPathCollision();
    MATRIX4 at = MATRIX4::IdentityMatrix;
    at.SetTranslation(VECTOR3(6.0f, 0.0f, 6.0f));
    rock->SetBaseMatrix(at);
    world.AddObjectToWorld(rock, false);
    auto* seed = new SeedPoint(OT_AI_ACTION_POINT);
    MATRIX4 seed_at = MATRIX4::IdentityMatrix;
    seed_at.SetTranslation(VECTOR3(2.0f, 0.0f, 2.0f));
    seed->SetBaseMatrix(seed_at);
    world.AddObjectToWorld(seed, false);

    AIPathBuildInput input = GatherPathBuildInput(&world);
    ASSERT_EQ(input.meshes.size(), 1u);
    ASSERT_EQ(input.volumes.size(), 1u);
    EXPECT_EQ(input.volumes[0].box_min.x, 5.0f);
    ASSERT_EQ(input.seeds.size(), 1u);
    EXPECT_EQ(input.seeds[0].x, 2.0f);
    ASSERT_TRUE(input.cast_rays);

    AIPathGraph graph;
    AIPathFunctions facade;
    facade.SetPathGraph(&graph);
    facade.SetNewPathGraphSubdivision(0.25f);
    ASSERT_EQ(facade.RecreatePathgraph(std::move(input), true), 0) << graph.GetErrorString();
    ASSERT_GT(graph.GetPointCount(), 10);
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const VECTOR3& p = graph.GetPoint(i).GetPosition();
        EXPECT_FALSE(p.x > 5.0f && p.x < 7.0f && p.z > 5.0f && p.z < 7.0f) << i << ": " << p.x << ", " << p.z;
        EXPECT_LE(p.x, 12.0f) << "the unflagged mesh gives no ground";
    }
    int found = -1;
    EXPECT_TRUE(graph.FindPoint(VECTOR3(2.0f, -1.0f, 10.0f), found));
    EXPECT_FALSE(graph.FindPoint(VECTOR3(6.0f, -1.0f, 6.0f), found));
}

class CapsuledActor : public BaseActor {
public:
    const char* getObjTypeName() override { return "BaseActor"; }
    const char* GetTemplateRootPath() override { return "models\\actors\\"; }
};

// A character lower than the ray's start (a wolf) is no ground: the ray passes its capsule, which
// stays in the simulation, where it stood.
TEST(PathBuildGathering, TheGroundRayPassesThroughCharacters)
{
    ObjectStatics statics;
    FileRoots roots;
    PhysicsScope physics;
    World world(true);
    auto* wolf = new CapsuledActor();
    wolf->SetCollisionType(4);  // an animal's
    world.AddObjectToWorld(wolf, false);
    PhyCharacter& capsule = wolf->GetPhyCharacter();
    capsule.SetDimensions(0.3f, 0.8f, 0.5f);
    const VECTOR3 feet(2.0f, 0.0f, 3.0f);
    capsule.AddToWorld(feet);
    ASSERT_TRUE(capsule.IsInWorld());

    AIPathBuildInput input = GatherPathBuildInput(&world);
    ASSERT_TRUE(input.cast_rays);
    std::vector<AIPathGroundRay> rays(1);
    rays[0].from = feet + VECTOR3(0.0f, 1.0f, 0.0f);
    rays[0].to = feet - VECTOR3(0.0f, 1.0f, 0.0f);
    input.cast_rays(rays);
    EXPECT_FALSE(rays[0].hit) << "hit at fraction " << rays[0].fraction;
    EXPECT_EQ(rays[0].fraction, 1.0f);

    EXPECT_TRUE(capsule.IsInWorld());
    EXPECT_FALSE(capsule.IsSuspended());
    EXPECT_EQ(capsule.GetPosition().x, feet.x);
    EXPECT_EQ(capsule.GetPosition().z, feet.z);
    // The capsule is a body of the simulation all along: a ray meant for it (no ground filter) finds it.
    PhyRaycastInput probe(rays[0].from, rays[0].to, 0, true, nullptr);
    PhyRaycastOutput found;
    physics.world().WorldRayCast(probe, found);
    EXPECT_TRUE(found.hit);
    EXPECT_EQ(found.collidable, wolf);
}

// The ground rays take the raw physics hit: a body that draws nothing (a collision-only proxy,
// which a refined ray would pass through for want of drawn triangles) is ground to the builder.
TEST(PathBuildGathering, TheGroundRayStopsOnWhatThePhysicsHitsDrawnOrNot)
{
    ObjectStatics statics;
    PhysicsScope physics;
    World world(true);
    ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(31), {BoxBody("proxy", 0.0f, VECTOR3(2.0f, 0.5f, 2.0f))}));
    CollidableObject proxy;
    proxy.SetCollisionType(1);
    PhySystem body;
    body.GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(31)));
    body.SetTransform(0, VECTOR3(0.0f, -0.25f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
    body.AddToWorld();
    body.SetOwner(&proxy);

    AIPathBuildInput input = GatherPathBuildInput(&world);
    ASSERT_TRUE(input.cast_rays);
    std::vector<AIPathGroundRay> rays(1);
    rays[0].from = VECTOR3(0.0f, 1.0f, 0.0f);
    rays[0].to = VECTOR3(0.0f, -1.0f, 0.0f);
    input.cast_rays(rays);
    ASSERT_TRUE(rays[0].hit);
    EXPECT_NEAR(1.0f - 2.0f * rays[0].fraction, 0.25f, 1e-3f) << "the top of the proxy";
}

TEST(PathBuildGathering, NoWorldGivesNothingToBuild)
{
    const AIPathBuildInput input = GatherPathBuildInput(nullptr);
    EXPECT_TRUE(input.meshes.empty());
    EXPECT_TRUE(input.volumes.empty());
    EXPECT_TRUE(input.seeds.empty());
}

}  // namespace
}  // namespace tvk::test
