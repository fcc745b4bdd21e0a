// The world's particle hooks and seam: lights near and far, run-time meshes and the reset bin,
// the damage sphere's team filter, the world's emitter calls and the emitters' checkpoint block.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "particles/ParticleWorld.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/ParticleFixture.h"
#include "support/PhysicsFixture.h"
#include "support/ScriptFixture.h"
#include "script/StaticRegistrations.h"
#include "world/World.h"

namespace {

using tvk::ParticleWorld;

// A destroyable object that counts the damage reports it receives.
class Target : public DestroyableObject {
public:
    const char* getObjTypeName() override { return "Target"; }
    // Keeps the latest report only, while the counter keeps growing, so a test can tell that a
    // later sphere passed this object by: hits stays where it was. The source is kept as a bare
    // pointer for comparison.
    void DoDamage(DamageInfo& hit) override
    {
        ++hits;
        last_source = hit.GetSource();
        last_damage = hit.GetDamage();
    }
    int hits = 0;
    BaseObject* last_source = nullptr;
    float last_damage = 0.0f;
};

// Puts a world with a camera behind the static ParticleWorld calls. The two statics members are
// declared first, so they are built before the constructor's body registers anything and are
// destroyed after the world has gone.
class ParticleWorldTest : public ::testing::Test {
protected:
    ParticleWorldTest()
    {
        ObjectFactory::getInstance().registerObjects();
        ParticleWorld::Install();
        world = std::make_unique<World>(true);
        camera.SetCurrentMatrix(MATRIX4::IdentityMatrix);  // at the origin, looking along +z
        world->SetCurrentCamera(&camera);
    }
    ~ParticleWorldTest() override
    {
        // The world holds a bare pointer to the fixture's camera, so it lets go of it before
        // either is destroyed.
        world->SetCurrentCamera(nullptr);
        // The world ends while the hooks are still installed; only then are they removed. The
        // light records are static and outlive any one world, so they are cleared last. Otherwise
        // the next test would not start from a far count of 0.
        world.reset();
        ParticleWorld::Remove();
        ParticleWorld::ResetLightRecords();
    }

    tvk::test::ObjectStatics objects;
    tvk::test::ParticleStatics particles;
    Camera camera;
    std::unique_ptr<World> world;
};

}  // namespace

TEST_F(ParticleWorldTest, AFullWorldInstallsTheHooks)
{
    Particle::LightAdd add = nullptr;
    Particle::LightChange change = nullptr;
    Particle::LightRemove remove = nullptr;
    // The hooks come back through reference parameters. They start as null, so a match below can
    // only come from this call.
    Particle::GetRenderLightMethods(add, change, remove);
    EXPECT_EQ(add, &ParticleWorld::LightAdd);
    Particle::Collision collision = nullptr;
    Particle::GetCollisionMethod(collision);
    EXPECT_EQ(collision, &ParticleWorld::Collision);
}

TEST_F(ParticleWorldTest, ANearLightIsAlwaysMadeAndASecondFarLightRefused)
{
    // 20 units ahead of the camera counts as far. An id of 0 means the light was refused, so any
    // other value is a live object's id.
    const uint32_t far = ParticleWorld::LightAdd(VECTOR3(0, 0, 20), 1.0f);
    ASSERT_NE(far, 0u);
    EXPECT_EQ(ParticleWorld::FarLightCount(), 1);
    // This point is also in front of the camera, so the place already taken by the first far light
    // is what refuses it.
    EXPECT_EQ(ParticleWorld::LightAdd(VECTOR3(1, 0, 25), 1.0f), 0u) << "one far light at a time";
    EXPECT_EQ(ParticleWorld::LightAdd(VECTOR3(0, 0, -30), 1.0f), 0u) << "behind the camera";

    // One unit from the camera counts as near. It is accepted although the far place is taken,
    // because the two kinds are recorded apart: one id for the near light, a count for the far
    // ones.
    const uint32_t near = ParticleWorld::LightAdd(VECTOR3(0, 0, 1), 3.0f);
    ASSERT_NE(near, 0u);
    EXPECT_EQ(ParticleWorld::NearLight(), near);
    auto* light = static_cast<PointLight*>(BaseObject::GetObjectFromID(near));
    EXPECT_TRUE(light->IsDynamicLight());
    EXPECT_TRUE(light->IsInWorld());

    // The two floats after the position arrive as intensity 2 and range 5. The colour is packed
    // with alpha in the top byte and red next, so 0xFF800000 has a red of 0x80, and 128 / 255 is
    // about 0.502.
    ParticleWorld::LightChange(near, VECTOR3(0, 1, 1), 2.0f, 5.0f, 0.0f, 0xFF800000u);
    EXPECT_EQ(light->GetIntensity(), 2.0f);
    EXPECT_EQ(light->GetRange(), 5.0f);
    EXPECT_EQ(light->GetPosition().y, 1.0f);
    EXPECT_NEAR(light->GetColor().r, 128.0f / 255.0f, 1e-6f);

    // The far light going frees its place even while the near light lives.
    ParticleWorld::LightRemove(far);
    EXPECT_EQ(ParticleWorld::FarLightCount(), 0);
    EXPECT_EQ(ParticleWorld::NearLight(), near);
    EXPECT_NE(ParticleWorld::LightAdd(VECTOR3(0, 0, 20), 1.0f), 0u);
    // Removing the near light sets its record back to 0 and leaves the far count alone; the 1 is
    // the far light added just above.
    ParticleWorld::LightRemove(near);
    EXPECT_EQ(ParticleWorld::NearLight(), 0u);
    EXPECT_EQ(ParticleWorld::FarLightCount(), 1);
    // Find gives an index, so 0 or more means found. The light has left the world but is not yet
    // deleted, which is why its pointer can still be read on the next line.
    EXPECT_GE(world->GetResetBin().Find(light), 0) << "gone lights wait in the reset bin";
    EXPECT_FALSE(light->IsInWorld());
}

TEST_F(ParticleWorldTest, ParticleMeshesGoToTheResetBin)
{
    const uint32_t id = ParticleWorld::MeshAdd(VECTOR3(1, 2, 3), QUAT(0, 0, 0, 1), "models\\none.msh", nullptr);
    ASSERT_NE(id, 0u);
    auto* mesh = static_cast<Mesh*>(BaseObject::GetObjectFromID(id));
    EXPECT_EQ(mesh->GetType(), uint32_t(OT_MESH));
    // A mesh made at run time has to carry this flag, which the test checks apart from its place
    // in the bin.
    EXPECT_TRUE(mesh->IsSet(BaseObject::FLAG_SELF_RESET));
    tvk::test::ExpectExact(mesh->GetPosition(), VECTOR3(1, 2, 3));
    ParticleWorld::MeshMove(id, VECTOR3(4, 5, 6), QUAT(0, 0, 0, 1));
    tvk::test::ExpectExact(mesh->GetPosition(), VECTOR3(4, 5, 6));
    ParticleWorld::MeshRemove(id);
    EXPECT_GE(world->GetResetBin().Find(mesh), 0);
    // Id 0 names no object, so removing or moving it must do nothing. There is no value to
    // compare: the test passes if both calls return.
    ParticleWorld::MeshRemove(0);
    ParticleWorld::MeshMove(0, VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1));
}

// The three spheres share centre, radius and damage and differ only in the team, so any change in
// who is hit comes from the filter. The counters are not cleared between calls, so each
// expectation is a running total.
TEST_F(ParticleWorldTest, TheDamageSphereFiltersByTeam)
{
    tvk::test::RecordingActors actors;
    auto* crate = new Target();
    auto* player = new tvk::test::Walker();
    crate->GenerateID();
    player->GenerateID();
    world->AddObjectToWorld(crate, false);
    world->AddObjectToWorld(player, false);
    // The team 3 sphere looks for the local player, so one has to be named before the calls.
    actors.local_player = player;
    Emitter emitter;

    ParticleWorld::DamageSphere(&emitter, VECTOR3(0, 0, 0), 5.0f, 7.0f, -1);
    EXPECT_EQ(crate->hits, 1) << "team -1 hits every destroyable object";
    EXPECT_EQ(crate->last_source, &emitter);
    EXPECT_EQ(crate->last_damage, 7.0f);
    // The walker stores one mask for each damage report, so the size of the list is its hit count.
    // This first total is the base for the later checks.
    const size_t player_hits = player->damage_masks.size();
    EXPECT_EQ(player_hits, 1u);

    ParticleWorld::DamageSphere(&emitter, VECTOR3(0, 0, 0), 5.0f, 7.0f, 3);
    EXPECT_EQ(crate->hits, 1) << "team 3 hits the local player alone";
    EXPECT_EQ(player->damage_masks.size(), player_hits + 1);

    // Nothing may change here: the crate stays at 1 and the player at 2, the one hit from team -1
    // and the one from team 3.
    ParticleWorld::DamageSphere(&emitter, VECTOR3(0, 0, 0), 5.0f, 7.0f, 1);
    EXPECT_EQ(crate->hits, 1) << "other teams hit only hostile actors (none here)";
    EXPECT_EQ(player->damage_masks.size(), player_hits + 1);
    // The player is forgotten here, before the fixture takes the world down.
    actors.local_player = nullptr;
}

TEST_F(ParticleWorldTest, TheScriptsCreateParticleAnswersAnEmitter)
{
    // The order matters: registrations first, then the runtime, then a new world, since the
    // fixture's own world was made before there was a runtime to publish it to.
    tvk::RunStaticRegistrations();
    tvk::test::ScriptRuntime runtime;
    world.reset();  // a world's end takes its level's definitions with it
    world = std::make_unique<World>(true);  // published to the new runtime as "world"
    // The definition is made after the world was replaced, because the old world's end would have
    // taken it away.
    Particle::CreateParticle()->SetName("particles\\test\\puff");
    // The backslashes are escaped twice, once for C++ and once for Lua, so four here become one in
    // the name. The three results come back joined by commas, and the 2 is the y of the position
    // (1, 2, 3).
    EXPECT_EQ(runtime.Eval("local e = world:CreateParticle('particles\\\\test\\\\puff')"
                           " e:SetPositionAndDirection(VECTOR3:new(1, 2, 3), VECTOR3:new(0, 1, 0))"
                           " return e.particle, e.Active, e.Position.y"),
              "particles\\test\\puff,true,2");
}

TEST_F(ParticleWorldTest, TheWorldsEmitterCallsMakeEmitters)
{
    Particle::CreateParticle()->SetName("particles\\test\\puff");
    BaseObject* made = World::CreateParticle("particles\\test\\puff", true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), uint32_t(OT_PARTICLE_EMITTER));
    EXPECT_TRUE(made->IsInWorld());
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(Emitter::GetScriptEmitters().size(), 1u);
    EXPECT_TRUE(Emitter::GetScriptEmitters()[0]->IsActive());
    // The debug switch is static state in Particle, so it is turned off again before the test goes
    // on.
    World::ParticleDbg(true);
    EXPECT_TRUE(Particle::UseDbg());
    World::ParticleDbg(false);

    // This is the world's own Reset, not the reset of the unique_ptr: the world lives on and its
    // run-time objects go. The pointer in made must not be used after it.
    world->Reset();
    EXPECT_TRUE(Emitter::GetScriptEmitters().empty()) << "the reset destroys the run-time emitters";
}

// A particle's hit record takes the ray's render block and renderable indices (SetHitId1 and
// SetHitId2), not the index of the body struck: a box of one body, struck without refinement,
// names neither.
TEST(ParticleCollision, TheHitNamesTheStruckBlockAndRenderableNotTheBody)
{
    // This test has no fixture, so it holds its own statics. They are declared before the box and
    // are therefore destroyed after it.
    tvk::test::ObjectStatics objects;
    tvk::test::PhysicsScope physics;
    ASSERT_TRUE(physics.Load(tvk::test::PhysicsScope::Mesh(1), {tvk::test::BoxBody("box", 0.0f, VECTOR3(1.0f))}));
    Target box;
    // Keeps the ray at the simplified body, so no render block or renderable is looked up for the
    // hit.
    box.SetForceSimplifiedRaycast(true);
    box.GetPhySystem()->GetBulletSystem().AddData(physics.world().GetPhySystemData(tvk::test::PhysicsScope::Mesh(1)));
    box.GetPhySystem()->SetTransform(0, VECTOR3(2.0f, 0.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
    box.GetPhySystem()->AddToWorld();
    VECTOR3 point, normal;
    float fraction = 1.0f;
    DestroyableObject* hit = nullptr;
    // 7 is neither a real answer nor the expected -1, so the checks below prove that the call
    // writes both values.
    int block = 7, renderable = 7;
    // The ray runs along x from 0 to 4 at height 0.5 and so passes the box, which was moved to x =
    // 2.
    ASSERT_TRUE(ParticleWorld::Collision(nullptr, VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(4.0f, 0.5f, 0.0f), point, fraction,
                                         normal, hit, block, renderable));
    EXPECT_EQ(hit, &box);
    EXPECT_EQ(block, -1);
    EXPECT_EQ(renderable, -1);
    // The box is a local object, so it leaves the physics world before its destructor runs.
    box.GetPhySystem()->RemoveFromWorld();
}
