// BulletFixture: a small world for bullets: a physics world, crates (destroyable boxes with one
// body each) that record the hits they take, recording hit effects, bullet files written into a
// fresh data root, a weapon double that hears the bullets' reports, and actors with an aim
// controller for shots fired by actors.
//
// Bullets fly along +x from (0, 1, 0) unless a test aims them otherwise; crates stand across
// that line. The hit effects' camera looks along +x from the origin, so hits down the line are
// in view.
#pragma once

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/ActorServiceDoubles.h"
#include "actors/ActorTestWorld.h"
#include "objects/DestroyableObject.h"
#include "foundation/math/Quaternion.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/FileRoots.h"
#include "support/HitFixtures.h"
#include "support/PhysicsFixture.h"
#include "weapons/BulletReceiver.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"

namespace tvk::test {

// A destroyable box with one body; records every point and volumetric hit it takes.
class Crate : public DestroyableObject {
public:
    const char* getObjTypeName() override { return "DestroyableObject"; }
    void PointHit(DamageInfo& hit, float* stop) override
    {
        damages.push_back(hit.GetDamage());
        impulses.push_back(hit.GetImpulse());
        positions.push_back(hit.GetHitPosition());
        DestroyableObject::PointHit(hit, stop);
    }
    void VolumetricHit(DamageInfo& hit) override
    {
        volumetric.push_back(hit.GetDamage());
        DestroyableObject::VolumetricHit(hit);
    }
    int Hits() const { return int(damages.size()); }
    VECTOR3 Velocity()
    {
        VECTOR3 velocity(0.0f);
        if (btRigidBody* body = GetPhySystem()->GetBulletSystem().GetBody(0)) {
            const btVector3& v = body->getLinearVelocity();
            velocity = VECTOR3(v.x(), v.y(), v.z());
        }
        return velocity;
    }

    std::vector<float> damages;
    std::vector<float> impulses;
    std::vector<VECTOR3> positions;
    std::vector<float> volumetric;
};

// The weapon as a bullet sees it: an object that records the reports.
class FakeWeapon : public BaseObject, public wsBulletReceiver {
public:
    struct Report {
        uint32_t shot_id;
        uint32_t object_id;
        VECTOR3 position;
        bool dead;
    };
    const char* getObjTypeName() override { return "BaseObject"; }
    void SetBulletHit(uint32_t shot_id, uint32_t object_id, const VECTOR3& position, bool dead) override
    {
        reports.push_back({shot_id, object_id, position, dead});
    }
    float GetBotAccuracyDecay() override { return decay; }
    float GetModelFov() override { return fov; }
    std::vector<Report> reports;
    float decay = -1.0f;
    float fov = 0.0f;
};

// An actor's controller as shots ask it: the screen aim, the object the aim caught, the weapon.
class AimController : public PlayerControllerDouble {
public:
    bool GetScreenAim(VECTOR3& origin, VECTOR3& direction) override
    {
        if (!has_screen_aim) return false;
        origin = aim_origin;
        direction = aim_direction;
        return true;
    }
    bool GetAimedObjectPos(VECTOR3& position, bool& auto_aim) override
    {
        if (!has_aimed) return false;
        position = aimed;
        auto_aim = aimed_auto;
        return true;
    }
    BaseObject* GetWeapon() override { return weapon; }

    bool has_screen_aim = true;
    VECTOR3 aim_origin{0.0f, 1.0f, 0.0f};
    VECTOR3 aim_direction{1.0f, 0.0f, 0.0f};
    bool has_aimed = false;
    VECTOR3 aimed{0.0f, 0.0f, 0.0f};
    bool aimed_auto = false;
    BaseObject* weapon = nullptr;
};

// The matrix of a start at the position looking along the direction.
inline MATRIX4 Aimed(const VECTOR3& position, const VECTOR3& direction)
{
    const VECTOR3 forward = Normalize(direction);
    VECTOR3 side = CrossProduct(VECTOR3(0.0f, 1.0f, 0.0f), forward);
    if (mtLengthSq(side) < 1e-6f) side = VECTOR3(1.0f, 0.0f, 0.0f);
    side.MakeNormalized();
    return MATRIX4(side, CrossProduct(forward, side), forward, position);
}

class BulletFixture : public ::testing::Test {
protected:
    static inline const std::string kXmlHeader = "<?xml version='1.0'?>\n";

    BulletFixture()
    {
        hits.camera.position = VECTOR3(0.0f, 1.0f, 0.0f);
        hits.camera.direction = VECTOR3(1.0f, 0.0f, 0.0f);
        hits.camera.right = VECTOR3(0.0f, 0.0f, -1.0f);
        hits.camera.up = VECTOR3(0.0f, 1.0f, 0.0f);
        wsBullet::s_whiz_sound_time = 0.0f;
        DestroyableObject::ResetStaticEffectCounters();
    }
    ~BulletFixture() override
    {
        wsBulletTemplate::DestroyAll();
        for (auto& crate : crates) crate->GetPhySystem()->RemoveFromWorld();
        wsBullet::s_whiz_sound_time = 0.0f;
    }

    // Writes a file of that text under the data root.
    void WriteFile(const std::string& path, const std::string& text) { roots.data().write(path, text); }
    // Writes a bullet file (the root's attributes and children as given) and loads its template.
    wsBulletTemplate* Template(const std::string& name, const std::string& attributes,
                               const std::string& children = "")
    {
        const std::string path = "models/weapons/bullets/" + name + ".xml";
        WriteFile(path, kXmlHeader + "<bullet " + attributes + ">" + children + "</bullet>");
        return wsBulletTemplate::CreateTemplate(path.c_str());
    }
    // A crate of the size (its base centred on `at`), in the physics world; dynamic with a mass,
    // fixed without one.
    Crate* AddCrate(const VECTOR3& at, const VECTOR3& size = VECTOR3(0.2f, 4.0f, 4.0f), float mass = 0.0f)
    {
        MeshFile* mesh = PhysicsScope::Mesh(100 + meshes++);
        EXPECT_TRUE(physics.Load(mesh, {BoxBody("crate", mass, size)}));
        crates.push_back(std::make_unique<Crate>());
        Crate* crate = crates.back().get();
        crate->SetForceSimplifiedRaycast(true);  // no drawn surface to refine against
        crate->GetPhySystem()->GetBulletSystem().AddData(physics.world().GetPhySystemData(mesh));
        crate->GetPhySystem()->SetTransform(0, at, QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
        if (mass > 0.0f) crate->GetPhySystem()->SetMotionType(0, PHY_MOTION_DYNAMIC);
        crate->GetPhySystem()->AddToWorld();
        return crate;
    }
    // A thin wall whose front face (towards the origin) lies `distance` units along +x.
    Crate* AddWall(float distance) { return AddCrate(VECTOR3(distance + 0.1f, -1.0f, 0.0f)); }
    // A bullet of the template from the start (by default (0, 1, 0)) flying along the direction.
    wsBullet* Fire(wsBulletTemplate* bullets, const VECTOR3& direction = VECTOR3(1.0f, 0.0f, 0.0f),
                   BaseObject* shooter = nullptr, const VECTOR3& start = VECTOR3(0.0f, 1.0f, 0.0f))
    {
        return bullets ? bullets->CreateBullet(shooter, Aimed(start, direction), -1.0f) : nullptr;
    }
    // Advances the bullet by the step until its flight ends (or the frames run out); the frames.
    static int FlyUntilItLands(wsBullet& bullet, float step, int frames = 400)
    {
        int frame = 0;
        while (bullet.IsAlive() && frame < frames) {
            bullet.AdvanceTime(step);
            ++frame;
        }
        return frame;
    }
    // An actor of the kind, initialised in the world, driven by an aim controller it owns.
    ProbedActor* AddShooter(uint32_t id, int32_t kind, AimController*& controller)
    {
        ProbedActor* actor = AddProbedActor(world, id, kind);
        controller = new AimController();
        actor->SetControllerActor(controller);
        return actor;
    }

    FileRoots roots;
    PhysicsScope physics;
    ActorTestWorld world;
    RecordingHits hits;
    std::vector<std::unique_ptr<Crate>> crates;
    int meshes = 0;
};

}  // namespace tvk::test
