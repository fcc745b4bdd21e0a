// Hits laid as bullets lay them: a ray through the physics world strikes a soldier standing on the
// ground, its bodies keyframed where its pose puts them, and the hit carries what the ray reports
// (the struck body as the hit part, the point, the normal). The struck body names the zone; a ray
// beside the soldier, or one that passes an excluded soldier, strikes the ground and leaves the
// soldier unhurt. The rules of a hit apply to a ray's hit as to any other; pushes reach the bodies
// where the pose puts them; and a demo soldier's bodies are its own and in the physics world.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "actors/ActorHitsFixture.h"
#include "anim/asAbstractAnimableObject.h"
#include "core/MaterialLinks.h"
#include "objects/DestroyableObject.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyFilter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"

namespace tvk::test {
namespace {

// The soldier stands here, facing +z.
const VECTOR3 kSoldierSpot(0.0f, 0.0f, 5.0f);
constexpr float kShotImpulse = 10.0f;

// The material links answer the refinement's questions about the drawn soldier (it is skinned).
class RefinementLinks {
public:
    RefinementLinks() { InstallMaterialLinks(); }
    ~RefinementLinks() { RemoveMaterialLinks(); }
    RefinementLinks(const RefinementLinks&) = delete;
    RefinementLinks& operator=(const RefinementLinks&) = delete;
};

// A ray from a point to a point, as a bullet flies.
struct RayShot {
    VECTOR3 from, to;
};
// Along -z into the soldier's front at a side and height; along +z into its back at a height.
RayShot FrontShot(float x, float y) { return {VECTOR3(x, y, 10.0f), VECTOR3(x, y, 0.0f)}; }
RayShot BackShot(float y) { return {VECTOR3(0.0f, y, 3.0f), VECTOR3(0.0f, y, 7.0f)}; }
// Down through the head at a slope, on to the ground in front of the soldier's feet.
const RayShot kDownThroughTheHead{VECTOR3(0.0f, 2.28f, 6.0f), VECTOR3(0.0f, -0.5f, 0.44f)};

class ActorRayHitsTest : public ActorHitsFixture {
protected:
    ActorRayHitsTest()
    {
        EXPECT_TRUE(physics.Load(PhysicsScope::Mesh(1), {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))}));
        ground.SetForceSimplifiedRaycast(true);  // no drawn surface to refine against
        ground.GetPhySystem()->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(1)));
        ground.GetPhySystem()->SetTransform(0, VECTOR3(0.0f, -1.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
        ground.GetPhySystem()->AddToWorld();

        victim = AddActor(1, INPUT_AI, TEAM_ENEMY_FORCE);
        // Loaded (it has nothing of its own to load): it lists its drawn body, which rays ask about.
        victim->GetResourceModule().LoadResources();
        EXPECT_EQ(victim->GetResourceModule().state(), ResourceOwner::State::Loaded);
        shooter = AddActor(2, ControllableObject::kFirstLocalPlayer, TEAM_PLAYER_FORCE, false);
        controller = new HitController();
        victim->SetControllerActor(controller);
        Stand(*victim, kSoldierSpot);
        link.bullet = &bullet;
        link.owner = shooter;
    }
    ~ActorRayHitsTest() override { ground.GetPhySystem()->RemoveFromWorld(); }

    // Places the actor and poses its mixer there, as its controller does every frame: the physical
    // layer puts each body where the pose puts its bone.
    static void Stand(Actor& actor, const VECTOR3& at)
    {
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        actor.SetBaseMatrix(place);
        actor.GetAnimationMixer()->SetRootMatrix(actor.GetCurrentMatrix());
        actor.GetAnimationMixer()->AdvanceTime(0.0f);
    }

    // The ray of a bullet of the category from the shooter, and its hit laid on what it struck as
    // the bullet lays it. The output is the ray's.
    PhyRaycastOutput Fire(const RayShot& shot, const char* category, float damage, const CollidableObject* excluded = nullptr)
    {
        PhyRaycastInput ray(shot.from, shot.to, PHY_FILTER_BULLET_NO_CLIP, false, shooter);
        if (excluded) ray.AddExcludedObject(excluded);
        PhyRaycastOutput out;
        physics.world().WorldRayCast(ray, out);
        auto* struck = dynamic_cast<DestroyableObject*>(out.collidable);
        if (!out.hit || !struck) return out;
        link.category = category;
        VECTOR3 direction = shot.to - shot.from;
        direction.MakeNormalized();
        hit.emplace();
        hit->SetHitId2(out.renderableIndex);
        hit->SetHitId1(out.blockIndex);
        hit->SetHitPartIndex(out.bodyIndex);
        hit->SetDamage(damage);
        hit->SetImpulse(kShotImpulse);
        hit->SetHitPosition(out.GetHitPosition(ray));
        hit->SetHitNormal(out.normal);
        hit->SetDirection(direction);
        hit->SetHitObject(struck);
        hit->SetSource(&bullet);
        struck->PointHit(*hit, nullptr);
        return out;
    }
    // The body of the soldier's bone.
    int32_t BodyOf(const char* bone) const { return victim->GetAnimationMixer()->GetMeshContainer()->GetRBIndex(bone); }
    btRigidBody* Body(const char* bone) const { return victim->GetPhySystem()->GetBulletSystem().GetBody(BodyOf(bone)); }
    static VECTOR3 Velocity(const btRigidBody& body)
    {
        const btVector3& v = body.getLinearVelocity();
        return VECTOR3(v.x(), v.y(), v.z());
    }
    void Reset()
    {
        victim->SetHealth(100.0f);
        victim->ClearHitCount();
        victim->events.clear();
        victim->SetInvincible(false);
        victim->setInputType(INPUT_AI);
        victim->SetDestroyed(false);
        ai.zones.clear();
        hit.reset();
        controller->special = 0;
        shooter->SetTeamID(TEAM_PLAYER_FORCE);
    }

    RefinementLinks links;
    DestroyableObject ground;
    BulletLink link;
    TypedSource bullet{OT_BULLET};
    RecordingAi ai;
    StateEvents states;
    HitActor* victim = nullptr;
    HitActor* shooter = nullptr;
    HitController* controller = nullptr;
    std::optional<DamageInfo> hit;  // the last hit laid
};

// Each shot strikes the body the ray meets first; its zone is the one that body covers.
TEST_F(ActorRayHitsTest, ARayNamesTheStruckBodyAndItsZoneGivesTheDamage)
{
    ASSERT_NE(soldier, nullptr);
    struct Case {
        const char* what;
        RayShot shot;
        const char* bone;  // the body struck; null: the soldier is not
        const char* zone;
    };
    const Case cases[] = {
        {"the head", FrontShot(0.0f, 1.78f), "head", "Head"},
        {"the torso", FrontShot(0.0f, 1.3f), "spine", "Torso"},
        {"the upper left arm", FrontShot(-0.37f, 1.45f), "arm_l", "LeftArm"},
        {"the left shin", FrontShot(-0.1f, 0.3f), "knee_l", "LeftLeg"},
        {"down through the head", kDownThroughTheHead, "head", "Head"},
        {"beside the soldier, onto the ground", {VECTOR3(1.0f, 1.5f, 10.0f), VECTOR3(1.0f, -1.0f, 0.0f)}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        const PhyRaycastOutput out = Fire(c.shot, "Rifle", 20.0f);
        ASSERT_TRUE(out.hit);
        if (!c.bone) {
            EXPECT_EQ(out.collidable, &ground);
            EXPECT_EQ(out.bodyIndex, 0) << "the ground's one body";
            EXPECT_FLOAT_EQ(victim->GetHealth(), 100.0f);
            EXPECT_TRUE(victim->events.empty());
            EXPECT_EQ(victim->GetHitCount(), 0);
            continue;
        }
        ASSERT_EQ(out.collidable, victim);
        ASSERT_GE(BodyOf(c.bone), 0);
        EXPECT_EQ(out.bodyIndex, BodyOf(c.bone));
        // The soldier is drawn skinned: the physics hit stands, with no drawn block to name.
        EXPECT_EQ(out.blockIndex, -1);
        EXPECT_EQ(out.renderableIndex, -1);
        const float expected = 20.0f * CategoryFactor("Rifle") * ZoneFactor(c.zone, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_FLOAT_EQ(hit->GetDamage(), expected);
        EXPECT_FLOAT_EQ(victim->GetHealth(), 100.0f - expected);
        EXPECT_EQ(victim->GetHitCount(), 1);
        EXPECT_EQ(victim->Count("OnHit"), 1);
        ASSERT_EQ(ai.zones.size(), 1u);
        EXPECT_EQ(ai.zones[0], CalcStringCRC32(c.zone));
    }
}

// A ray that lists the soldier among what it never hits passes through it to the ground.
TEST_F(ActorRayHitsTest, ARayThatExcludesTheSoldierPassesThroughItToTheGround)
{
    for (bool excluded : {false, true}) {
        SCOPED_TRACE(excluded ? "excluded" : "not excluded");
        Reset();
        const PhyRaycastOutput out = Fire(kDownThroughTheHead, "Rifle", 20.0f, excluded ? victim : nullptr);
        ASSERT_TRUE(out.hit);
        EXPECT_EQ(out.collidable, excluded ? static_cast<CollidableObject*>(&ground) : victim);
        EXPECT_EQ(victim->GetHitCount(), excluded ? 0 : 1);
        EXPECT_EQ(victim->GetHealth() < 100.0f, !excluded);
        if (excluded) {
            EXPECT_LT(out.GetHitPosition(PhyRaycastInput(kDownThroughTheHead.from, kDownThroughTheHead.to, 0, true, nullptr)).z,
                      kSoldierSpot.z - 0.5f)
                << "on the ground in front of the feet";
        }
    }
}

// The soldier's capsule is the soldier's: rays that leave the soldier out, that pass its kind of
// character, or that meet it hidden pass the capsule too, and a ray that strikes the capsule names
// the soldier.
TEST_F(ActorRayHitsTest, TheCapsuleIsTheSoldiersForEveryRay)
{
    PhyCharacter& capsule = victim->GetPhyCharacter();
    capsule.AddToWorld(kSoldierSpot);
    ASSERT_TRUE(capsule.IsInWorld());
    const VECTOR3 from(0.0f, 1.0f, 10.0f), to(0.0f, 1.0f, 0.0f);
    const auto cast = [&](uint32_t filter, const CollidableObject* excluded) {
        PhyRaycastOutput out;
        physics.world().WorldRayCast(PhyRaycastInput(from, to, filter, true, excluded), out);
        return out;
    };
    const PhyRaycastOutput struck = cast(PHY_FILTER_BULLET_NO_CLIP, nullptr);
    ASSERT_TRUE(struck.hit);
    EXPECT_EQ(struck.phyObject, &capsule);
    EXPECT_EQ(struck.collidable, victim);
    EXPECT_NEAR(struck.GetHitPosition(PhyRaycastInput(from, to, 0, true, nullptr)).z,
                kSoldierSpot.z + capsule.GetRadius(), 0.01f);

    const uint32_t passing_soldiers = uint32_t(victim->GetCollisionType()) << 16;
    ASSERT_NE(passing_soldiers, 0u);
    EXPECT_FALSE(cast(PHY_FILTER_BULLET_NO_CLIP, victim).hit) << "left out";
    EXPECT_FALSE(cast(PHY_FILTER_BULLET_NO_CLIP | passing_soldiers, nullptr).hit) << "its kind passed";
    victim->SetHidden(true);
    EXPECT_FALSE(cast(PHY_FILTER_BULLET_NO_CLIP, nullptr).hit) << "hidden";
    victim->SetHidden(false);
}

// A bullet's ray looks for what is drawn: it goes on through the capsule the soldier walks with to
// the bodies of its pose, so the struck part and its zone still decide the damage.
TEST_F(ActorRayHitsTest, ABulletPassesTheCapsuleToTheStruckBody)
{
    PhyCharacter& capsule = victim->GetPhyCharacter();
    capsule.AddToWorld(kSoldierSpot);
    ASSERT_TRUE(capsule.IsInWorld());
    Reset();
    const PhyRaycastOutput out = Fire(FrontShot(0.0f, 1.3f), "Rifle", 20.0f);
    ASSERT_TRUE(out.hit);
    EXPECT_NE(out.phyObject, &capsule);
    ASSERT_EQ(out.collidable, victim);
    EXPECT_EQ(out.bodyIndex, BodyOf("spine"));
    ASSERT_EQ(ai.zones.size(), 1u);
    EXPECT_EQ(ai.zones[0], CalcStringCRC32("Torso"));
    capsule.RemoveFromWorld();
}

// The rules of a hit with the part a ray gives: the category and zone, the knife's stab in the
// back, the special-hit codes (the controller double's), an invincible actor's event without
// damage (one not driven by the AI: an invincible AI soldier ignores bullets altogether), and the
// same side's bullets, which change nothing.
TEST_F(ActorRayHitsTest, TheHitRulesApplyToTheZoneOfTheStruckBody)
{
    struct Case {
        const char* what;
        RayShot shot;
        const char* category;
        float damage;
        int32_t special;
        bool invincible;  // and driven by no AI (control kind 0)
        uint32_t shooter_team;
        float expected;  // without a zone; with one: category factor x zone factor x damage
        const char* zone;
        bool event;
    };
    const Case cases[] = {
        {"a rifle on the head", FrontShot(0.0f, 1.78f), "Rifle", 20.0f, 0, false, TEAM_PLAYER_FORCE, -1.0f, "Head", true},
        {"a knife in the back", BackShot(1.3f), "Knife", 30.0f, 0, false, TEAM_PLAYER_FORCE, -1.0f, "Torso", true},
        {"code 8 on the arm", FrontShot(-0.37f, 1.45f), "Pistol", 10.0f, 8, false, TEAM_PLAYER_FORCE, -1.0f, "Groin", true},
        {"code 9 on the arm", FrontShot(-0.37f, 1.45f), "Pistol", 10.0f, 9, false, TEAM_PLAYER_FORCE, -1.0f, "Neck", true},
        {"invincible, on the head", FrontShot(0.0f, 1.78f), "Rifle", 20.0f, 0, true, TEAM_PLAYER_FORCE, 0.0f, nullptr, true},
        {"a comrade's bullet", FrontShot(0.0f, 1.78f), "Rifle", 20.0f, 0, false, TEAM_ENEMY_FORCE, 0.0f, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        controller->special = c.special;
        victim->SetInvincible(c.invincible);
        victim->setInputType(c.invincible ? 0 : INPUT_AI);
        shooter->SetTeamID(c.shooter_team);
        const PhyRaycastOutput out = Fire(c.shot, c.category, c.damage);
        ASSERT_EQ(out.collidable, victim);
        // A knife in the back deals five times, and the zone rule then takes the multiplied damage.
        const float raw = std::string(c.category) == "Knife" ? 5.0f * c.damage : c.damage;
        const float expected = c.zone ? raw * CategoryFactor(c.category) * ZoneFactor(c.zone, 100.0f) : c.expected;
        EXPECT_EQ(victim->Count("OnHit"), c.event ? 1 : 0);
        EXPECT_EQ(victim->GetHitCount(), c.event ? 1 : 0);
        ASSERT_TRUE(hit);
        if (c.event) {
            EXPECT_FLOAT_EQ(hit->GetDamage(), expected);
        } else {
            EXPECT_FLOAT_EQ(victim->GetHealth(), 100.0f);
        }
    }
}

// A shot pushes the body it struck; a blast pushes every body where the pose puts its bone: a body
// 5 units from a blast of radius 10 and strength 1000 takes 375 upwards and 500 away from the
// centre. Below two hundredths of damage the blast is ignored and pushes nothing.
TEST_F(ActorRayHitsTest, PushesGoToTheBodiesWhereThePoseHasThem)
{
    ASSERT_TRUE(victim->GetAnimationMixer()->SwitchToDynamic()) << "a ragdoll, whose bodies take pushes";
    btRigidBody* head = Body("head");
    ASSERT_NE(head, nullptr);
    const float head_mass = 1.0f / head->getInvMass();

    Fire(FrontShot(0.0f, 1.78f), "Rifle", 5.0f);
    ASSERT_TRUE(hit);
    ASSERT_EQ(hit->GetHitPartIndex(), BodyOf("head"));
    EXPECT_NEAR(Velocity(*head).z, -kShotImpulse / head_mass, 1e-4f) << "the whole push on the struck body";
    EXPECT_LT(std::fabs(Velocity(*Body("foot_r")).z), 0.1f * kShotImpulse / head_mass) << "little down to the feet";

    VECTOR3 bone;
    ASSERT_TRUE(victim->GetAnimableObject()->GetNodePosition(victim->GetAnimationMixer()->GetMeshContainer()->GetIndex("head"), &bone));
    const VECTOR3 centre = bone + VECTOR3(3.0f, 0.0f, 4.0f);
    TransformObject blast_source;
    MATRIX4 at = MATRIX4::IdentityMatrix;
    at.SetTranslation(centre);
    blast_source.SetBaseMatrix(at);
    ASSERT_FLOAT_EQ(mtLength(blast_source.GetPosition() - bone), 5.0f);
    for (float damage : {0.019f, 0.02f}) {
        SCOPED_TRACE(damage);
        victim->GetPhySystem()->Reset();
        DamageInfo blast;
        blast.SetDamage(damage);
        blast.SetSource(&blast_source);
        blast.SetExplosionValueA(1000.0f);
        blast.SetExplosionValueB(10.0f);
        victim->VolumetricHit(blast);
        const VECTOR3 push = Velocity(*head) * head_mass;
        const bool pushed = damage >= 0.02f;
        EXPECT_NEAR(push.y, pushed ? 375.0f : 0.0f, 1e-2f);
        EXPECT_NEAR(push.x, pushed ? -300.0f : 0.0f, 1e-2f) << "500 away from the centre";
        EXPECT_NEAR(push.z, pushed ? -400.0f : 0.0f, 1e-2f);
    }
}

// A demo soldier's mixer is its own: once its mesh is in, its bodies are built from it, are the
// soldier's in the physics world, and a ray at one of them names it.
TEST_F(ActorRayHitsTest, ADemoSoldiersBodiesAreItsOwnInThePhysicsWorld)
{
    auto* demo = static_cast<Actor*>(Actor::createNew());
    demo->SetID(11);
    demo->setInputType(INPUT_AI);
    demo->setXMLTemplate("soldier");
    demo->SetHidden(false);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(VECTOR3(10.0f, 0.0f, 0.0f));
    demo->SetBaseMatrix(place);
    world.world.AddObjectToWorld(demo, true);
    demo->Initialize();
    ASSERT_NE(demo->GetAnimationMixer(), nullptr);
    EXPECT_EQ(demo->GetAnimationMixer()->GetOwner(), demo);
    for (int frame = 0; frame < 10 && !demo->GetAnimableObject(); ++frame) {
        meshes.settle();
        world.world.postLoadUpdate();
        world.world.AdvanceTime();
    }
    ASSERT_NE(demo->GetAnimableObject(), nullptr) << "the mesh came in";
    PhySystem& bodies = *demo->GetPhySystem();
    ASSERT_EQ(bodies.GetBulletSystem().GetBodyCount(), int32_t(soldier->getPhyData()->records.size()));
    EXPECT_TRUE(bodies.IsInWorld());

    const int32_t probe = bodies.GetBulletSystem().GetBodyCount() - 1;
    const btVector3& origin = bodies.GetBulletSystem().GetBody(probe)->getWorldTransform().getOrigin();
    const VECTOR3 above(origin.x(), origin.y() + 3.0f, origin.z());
    PhyRaycastOutput out;
    physics.world().WorldRayCast(PhyRaycastInput(above, above - VECTOR3(0.0f, 6.0f, 0.0f), PHY_FILTER_BULLET_NO_CLIP,
                                                 false, nullptr),
                                 out);
    ASSERT_TRUE(out.hit);
    EXPECT_EQ(out.collidable, demo);
    EXPECT_EQ(out.phyObject, &bodies);
    EXPECT_GE(out.bodyIndex, 0);
    EXPECT_LT(out.bodyIndex, bodies.GetBulletSystem().GetBodyCount());
}

}  // namespace
}  // namespace tvk::test
