// HitFixtures: recording stand-ins for what hits and triggers reach outside the object model
// (effects, actors, the network relay, the world clipper's triggers), a controllable test object,
// and the save state of a small scene of triggers for tests, the fuzz target of the trigger and
// destroyable save states and its seed corpus.
//
// The fakes install themselves while they live and record every call in order, so tests compare
// what a hit did with an expected list. Opaque engine types (material properties, sounds,
// materials) are the fakes' own records handed out as pointers.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"
#include "objects/HitRelay.h"
#include "objects/HitSeam.h"
#include "objects/WorldCells.h"
#include "support/TestSupport.h"

class BaseTrigger;

namespace tvk::test {

// The struck material as the fake effects know it.
struct FakeMaterialProperties {
    float perforate = 0.0f;
    bool sound = true;
    bool particle = true;
    bool decal = true;
    bool second_decal = false;
    float decal_size = 0.5f;
};

class RecordingHits : public HitSeam {
public:
    RecordingHits() { Install(this); }
    ~RecordingHits() override { Install(nullptr); }

    bool IsViolenceOn() override { return violence; }
    bool GetCurrentCamera(HitCamera& out) override;
    bool AIHit(const VECTOR3& position, BaseObject* source) override;
    MaterialProperties* ExtractMaterialProperties(const DamageInfo& hit) override;
    MaterialProperties* ExtractMaterialProperties(BaseObject* object) override;
    void ReleaseMaterialProperties(MaterialProperties* properties) override;
    float GetPerforateFactor(MaterialProperties* properties) override;
    Sound* GetBulletHitSound(MaterialProperties* properties, uint32_t kind, bool bullet_time) override;
    const char* GetHitParticle(MaterialProperties* properties, uint32_t kind) override;
    bool GetDecal(MaterialProperties* properties, uint32_t kind, HitDecalDefinition& out) override;
    void Play3DSound(Sound* sound, const VECTOR3& position, float near_distance, float far_distance, float init,
                     float start) override;
    void StartEmitter(const VECTOR3& position, const VECTOR3& normal, const char* particle, BaseObject* owner) override;
    void InsertDecal(BaseObject* object, const HitDecal& decal) override;
    void RemoveDecals(RenderableObject* object) override;

    bool violence = true;
    bool camera_present = true;
    HitCamera camera;            // at the origin looking along +z, fov 1 radian
    bool ai = true;
    bool material_of_hit = true;  // the struck surface has properties
    bool material_of_object = false;
    FakeMaterialProperties material;
    // Every call that makes something happen, in order: "ai", "sound", "bullet time sound",
    // "particle", "decal", "remove decals".
    std::vector<std::string> calls;
    std::vector<HitDecal> decals;
    int extracted = 0;
    int released = 0;
};

class RecordingActors : public ActorSeam {
public:
    RecordingActors() { Install(this); }
    ~RecordingActors() override { Install(nullptr); }

    bool IsBaseActor(BaseObject* object) override { return actors.count(object) != 0; }
    bool IsDead(BaseObject* object) override { return dead.count(object) != 0; }
    ControllableObject* GetBulletOwner(BaseObject*) override { return bullet_owner; }
    bool GetActiveWeaponRateOfFire(ControllableObject*, float& rate) override;
    bool IsBulletCamera(ControllableObject*) override { return bullet_camera; }
    ControllableObject* GetLocalPlayer() override { return local_player; }
    bool IsPlayerActor(BaseObject* object) override { return players.count(object) != 0; }
    void StartPushMove(ControllableObject* actor, const VECTOR3& direction, float value) override;
    void PushController(luaParams& params, csBaseController* controller, tvk::ScriptHandle owner) override;
    void SetPlayerHudHunterSenseColors(const float* first, const float* second) override
    {
        hud_first.assign(first, first + 16);
        hud_second.assign(second, second + 16);
    }

    std::set<BaseObject*> actors;
    std::set<BaseObject*> dead;
    std::set<BaseObject*> players;
    ControllableObject* bullet_owner = nullptr;
    float rate_of_fire = -1.0f;  // negative: no weapon
    bool bullet_camera = false;
    ControllableObject* local_player = nullptr;
    struct PushMove {
        ControllableObject* actor;
        VECTOR3 direction;
        float value;
    };
    std::vector<PushMove> pushes;
    std::vector<float> hud_first, hud_second;  // the player HUD's hunter-sense colour blocks
};

class RecordingRelay : public HitRelay {
public:
    RecordingRelay() { Install(this); }
    ~RecordingRelay() override { Install(nullptr); }
    void SendPointHit(const DamageInfo&) override { sent.push_back("point"); }
    void SendCloseFightHit(const DamageInfo&) override { sent.push_back("close fight"); }
    void SendVolumetricHit(const DamageInfo&) override { sent.push_back("volumetric"); }
    std::vector<std::string> sent;
};

// A clipper whose cells hold the listed triggers for every object.
class TriggerClipper : public WorldCells {
public:
    TriggerClipper() { SetCurrentWorld(this); }
    ~TriggerClipper() { SetCurrentWorld(nullptr); }
    void AssignObjectToCells(BaseObject*, bool, bool) override {}
    void RemoveObjectFromCells(BaseObject*, bool, bool) override {}
    void GetTriggersFromCells(ClipObject*, const BOUNDING_VOLUME*, SimpleListDynamic<ClipObject*, 4, 0>& out) override
    {
        for (ClipObject* trigger : triggers) out.Add(trigger);
    }
    std::vector<ClipObject*> triggers;
};

// A controllable object that records the events it is sent, the damage reports and pushes it
// receives; actors accept triggers by class mask.
class Walker : public ControllableObject {
public:
    bool OnEvent(const char* event, scClass* sender) override;
    bool AcceptTrigger(BaseTrigger* trigger) override;
    void DoDamage(DamageInfo& hit) override;
    void ApplyPointPhysicsImpulse(DamageInfo& hit) override;
    void ApplyVolumetricPhysicsImpulse(DamageInfo& hit) override;
    bool IsClientHitEnabled() override { return client_hits; }
    void MoveTo(const VECTOR3& position) { SetPosition(position); }
    void SetObjectType(uint32_t type) { SetType(type); }
    using DestroyableObject::EmitParticles;
    using DestroyableObject::GetActorSender;
    using DestroyableObject::HitEffectVisible;
    using DestroyableObject::RemoveDecals;

    // An actor class (0..31) makes the walker test the trigger's class mask; -1 accepts every one.
    int actor_class = -1;
    bool client_hits = false;
    // Destroyed by the first damage report it receives.
    bool destroy_on_damage = false;
    // Runs when the walker receives the event, before it is handled.
    std::function<void(const char* event)> on_event;
    std::vector<std::string> events;
    std::vector<uint32_t> damage_masks;
    int pushes = 0;
};

// A small scene: a walker inside a box trigger, a radial trigger and a damage zone.
class TriggerScene {
public:
    TriggerScene();
    ~TriggerScene();
    TriggerScene(const TriggerScene&) = delete;
    TriggerScene& operator=(const TriggerScene&) = delete;

    // The objects in save order.
    std::vector<BaseObject*> Objects();
    // The framed state: object count (u16), flag count (u16), the flag bytes, then each object's
    // state (each begins with its own entry in the stream's object table).
    std::vector<uint8_t> Save();
    bool Load(const uint8_t* data, size_t size);

    TriggerClipper clipper;
    std::unique_ptr<Walker> walker;
    std::vector<std::unique_ptr<BaseTrigger>> triggers;
};

// The seed corpus of the fuzz target "trigger_state".
std::vector<NamedInput> TriggerStateSeeds();

}  // namespace tvk::test
