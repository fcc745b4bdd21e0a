// ActorHitsFixture: actors over the demo soldier's mesh (one mesh object per damage zone, a body per
// bone in the physics world) with actor properties reading the demo zone and category tables, a
// bullet and the weapons link that names its shooter and category, a controller double that
// records the hit reactions and answers a special-hit code, and an AI host that records what the
// hits tell the AI.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "actors/ActorWeaponLink.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "foundation/CRC32.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "platform/PathResolver.h"
#include "support/ActorFiles.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline constexpr const char* kSoldierMeshFile = "models\\actors\\soldier.msh";

// An actor that records the events it is sent.
class HitActor : public Actor {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        return Actor::OnEvent(event, sender);
    }
    int Count(const char* event) const
    {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    std::vector<std::string> events;
};

// An object of a type that only sources hits: a bullet, an animal.
class TypedSource : public BaseObject {
public:
    explicit TypedSource(uint32_t type) { SetType(type); }
    const char* getObjTypeName() override { return "BaseObject"; }
};

// Names the bullet's shooter and category.
class BulletLink : public ActorWeaponLink {
public:
    BulletLink() { Install(this); }
    ~BulletLink() override { Install(nullptr); }
    BaseObject* GetBulletOwner(BaseObject* bullet) override { return bullet == this->bullet ? owner : nullptr; }
    const char* GetBulletCategoryName(BaseObject* bullet) override
    {
        return bullet == this->bullet && !category.empty() ? category.c_str() : nullptr;
    }
    BaseObject* bullet = nullptr;
    BaseObject* owner = nullptr;
    std::string category;
};

// Records the reactions and the death; sets the special-hit code it is given.
class HitController : public RecordingController {
public:
    void Hit(DamageInfo&) override { calls.push_back("Hit"); }
    void CloseFightHit(DamageInfo&) override { calls.push_back("CloseFightHit"); }
    void Die(DamageInfo&) override { calls.push_back("Die"); }
    void CheckSpecialHit(DamageInfo& hit) override
    {
        if (special != 0) hit.SetSpecialHit(special);
    }
    bool PrepareCloseQuarters() override { return combat_mode; }
    bool StartCloseQuarters(BaseObject*) override
    {
        calls.push_back("StartCloseQuarters");
        return close_quarters_start;
    }
    int32_t special = 0;
    bool combat_mode = false;
    bool close_quarters_start = false;
};

class RecordingAi : public ActorAiHost {
public:
    RecordingAi() { Install(this); }
    ~RecordingAi() override { Install(nullptr); }
    void PointHitActor(BaseActor*, float damage, const VECTOR3&, BaseObject*, uint32_t zone) override
    {
        calls.push_back("PointHitActor");
        damages.push_back(damage);
        zones.push_back(zone);
    }
    void VolumetricHitActor(BaseActor*, float damage, const VECTOR3&, BaseObject*) override
    {
        calls.push_back("VolumetricHitActor");
        damages.push_back(damage);
    }
    void KillActor(BaseActor*) override { calls.push_back("KillActor"); }
    std::vector<std::string> calls;
    std::vector<float> damages;
    std::vector<uint32_t> zones;
};

class StateEvents : public ActorGameHost {
public:
    StateEvents() { Install(this); }
    ~StateEvents() override { Install(nullptr); }
    void SendStateEvent(const char* name, void*) override { events.emplace_back(name); }
    int32_t GetGameDifficulty() override { return difficulty; }
    bool IsSharedScreen() override { return shared_screen; }
    std::vector<std::string> events;
    int32_t difficulty = 0;
    bool shared_screen = false;
};

class ActorHitsFixture : public ::testing::Test {
protected:
    ActorHitsFixture()
    {
        namespace fs = std::filesystem;
        const fs::path data = meshes.materials.harness.roots.data().path();
        fs::create_directories(data / "Models");
        fs::copy(BinaryDir() / "demo_data" / "Models" / "actors", data / "Models" / "actors",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        platform::PathResolver::Invalidate();
        soldier = meshes.Load(kSoldierMeshFile);
        categories = BulletCategories::Get(kDemoBulletCategoriesFile, "Bullets");
        zones = DamageZones::Get(kDemoDamageZonesFile, "Human_Zones");
    }
    ~ActorHitsFixture() override
    {
        for (MeshContainer* container : containers) container->RemoveReference();
    }

    // An actor in the world with actor properties over the demo tables (health 100) and, when
    // `body`, a mixer over the soldier's mesh (its bodies keyframed in the physics world, at the
    // origin until posed).
    HitActor* AddActor(uint32_t id, int32_t kind, uint32_t team, bool body = true)
    {
        auto* actor = new HitActor();
        actor->SetID(id);
        actor->setInputType(kind);
        actor->SetTeamID(team);
        auto* properties = new ActorProperties(actor);
        properties->LoadDamageZones(kDemoDamageZonesFile, "Human_Zones");
        properties->LoadBulletCategories(kDemoBulletCategoriesFile, "Bullets");
        properties->SetBaseHealth(100.0f);
        properties->SetHealth(100.0f);
        actor->SetActorProperties(properties);
        if (body && soldier) {
            MeshContainer* container = MeshContainer::Create(soldier);
            containers.push_back(container);
            auto* mixer = new asActorAnimationMixer();
            mixer->SetOwner(actor);  // as the actor's own: its bodies enter the physics world
            actor->SetAnimationMixer(mixer);
            mixer->SetMeshContainer(container);
        }
        world.world.AddObjectToWorld(actor, true);
        actor->SetHidden(false);
        return actor;
    }
    // A hit part on the zone: the index of the body of the soldier's bone that the zone covers (the
    // upper one of a limb), as a ray that strikes it reports; -1 for a zone without a body.
    static int32_t PartOf(Actor& actor, const char* zone)
    {
        const char* bone = SoldierBoneOf(zone);
        MeshContainer* container = actor.GetAnimationMixer() ? actor.GetAnimationMixer()->GetMeshContainer() : nullptr;
        return container && bone ? container->GetRBIndex(bone) : -1;
    }
    static const char* SoldierBoneOf(const char* zone)
    {
        static constexpr const char* kBones[][2] = {
            {"Head", "head"},     {"Neck", "neck"},     {"Torso", "spine"},    {"Groin", "pelvis"},
            {"RightArm", "arm_r"}, {"LeftArm", "arm_l"}, {"RightLeg", "hip_r"}, {"LeftLeg", "hip_l"},
        };
        for (const auto& pair : kBones)
            if (std::string(pair[0]) == zone) return pair[1];
        return nullptr;
    }
    // The zone's multiplier of the table for a victim at that health.
    float ZoneFactor(const char* zone, float health) const
    {
        const DamageZonesParams* params = zones ? zones->GetParams(CalcStringCRC32(zone)) : nullptr;
        if (!params) return -1.0f;
        return health < params->threshold ? params->low_multiplier : params->high_multiplier;
    }
    float CategoryFactor(const char* name) const { return BulletCategories::GetDamageMultiplier(categories, name); }

    PhysicsScope physics;
    MeshFixture meshes;
    ActorCachesScope caches;
    ActorTestWorld world;
    MeshFile* soldier = nullptr;
    const BulletCategories* categories = nullptr;
    const DamageZones* zones = nullptr;
    std::vector<MeshContainer*> containers;
};

}  // namespace tvk::test
