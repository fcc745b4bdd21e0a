// ActorServiceDoubles: an actor whose protected state a test can read and set (`ProbedActor`), a
// controller double that also records what the actor's services and state ask of it
// (`PlayerControllerDouble`), and a weapon link that records the weapon services
// (`WeaponLinkDouble`).
#pragma once

#include <array>
#include <algorithm>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorTestWorld.h"
#include "actors/ActorWeaponLink.h"

namespace tvk::test {

// A vector's coordinates, for comparing in expectations.
inline std::array<float, 3> Coords(const VECTOR3& v) { return {v.x, v.y, v.z}; }

// The using lines make protected timers and counters public, so a test can set them directly, as
// the save seeds do with m_hurt_timer before SaveState.
class ProbedActor : public Actor {
public:
    using Actor::m_die_timer;
    using Actor::m_flash_effect;
    using Actor::m_hit_count;
    using Actor::m_hurt_flash;
    using Actor::m_hurt_timer;
    bool OnEvent(const char* event, scClass* sender) override
    {
        // A std::string can't be built from a null pointer, so a null event is recorded as an
        // empty one. Recording comes before the base call, so an event stays in the list even when
        // Actor rejects it, and ahead of any that its handling raises.
        events.emplace_back(event ? event : "");
        return Actor::OnEvent(event, sender);
    }
    std::vector<std::string> events;
};

// A probed actor of the kind in the fixture's world, made as the level makes one, and initialised.
inline ProbedActor* AddProbedActor(ActorTestWorld& fixture, uint32_t id, int32_t kind,
                                   const MATRIX4& place = MATRIX4::IdentityMatrix)
{
    auto* actor = new ProbedActor();
    // The id, kind and matrix are set before the actor enters the world and initialises, so both
    // steps already see them.
    actor->SetID(id);
    actor->setInputType(kind);
    actor->SetBaseMatrix(place);
    fixture.world.AddObjectToWorld(actor, true);
    actor->Initialize();
    return actor;
}

// Commands are logged by name in the inherited calls list, which keeps their order across both
// classes, while queries answer from public fields that the test sets.
class PlayerControllerDouble : public RecordingController {
public:
    void SetPositionAndYaw(const VECTOR3& p, float y, bool, bool) override
    {
        // The values go to placed and the order to calls, so a test can check both where the actor
        // was put and whether that came before, say, ResetState. The two flags are not kept.
        placed.push_back({p, y});
        calls.push_back("Place");
    }
    void ResetState(bool) override { calls.push_back("ResetState"); }
    void AddCapsule() override
    {
        // The base class only logs the call, so the flag is kept here for IsCapsuleInPhysics to
        // answer from.
        capsule_in = true;
        RecordingController::AddCapsule();
    }
    void RemoveCapsule() override
    {
        capsule_in = false;
        RecordingController::RemoveCapsule();
    }
    bool IsCapsuleInPhysics() override { return capsule_in; }
    int32_t GetMovementState() override { return movement; }
    int32_t GetSecondMovementState() override { return second_movement; }
    void CrouchGameState() override { calls.push_back("Crouch"); }
    void SetMaskInput(bool masked) override { calls.push_back(masked ? "Mask" : "Unmask"); }
    bool IsSpecialCamera() override { return special_camera; }
    // Not logged: only the last value stays, readable through special_camera.
    void SetSpecialCamera(bool on) override { special_camera = on; }
    void ResetScreenAim() override { calls.push_back("ResetScreenAim"); }
    void SetCameraRotation(const VECTOR3& r) override { camera_rotation = r; }
    float GetHeight() override { return height; }
    void OnAnimDescChanged() override { calls.push_back("OnAnimDescChanged"); }

    struct Placement {
        VECTOR3 position;
        float yaw;
    };
    std::vector<Placement> placed;
    bool capsule_in = false;
    int32_t movement = 0;
    int32_t second_movement = -1;
    bool special_camera = false;
    VECTOR3 camera_rotation{0.0f, 0.0f, 0.0f};
    float height = 0.0f;
};

// The returned pointer lets the test change the double's answers after the actor has it, as the
// save seeds do with capsule_in before saving.
inline PlayerControllerDouble* GiveControllerDouble(Actor& actor)
{
    auto* controller = new PlayerControllerDouble();
    actor.SetControllerActor(controller);
    return controller;
}

// Installed while it lives.
class WeaponLinkDouble : public ActorWeaponLink {
public:
    WeaponLinkDouble() { Install(this); }
    // Installs null, not an earlier link, so two of these should not overlap. Copying is deleted
    // because a copy's destructor would also uninstall the link.
    ~WeaponLinkDouble() override { Install(nullptr); }
    WeaponLinkDouble(const WeaponLinkDouble&) = delete;
    WeaponLinkDouble& operator=(const WeaponLinkDouble&) = delete;

    bool StartWeaponMode(BaseObject*, int32_t mode) override
    {
        // The mode is part of the entry: mode 2 logs "StartWeaponMode 2".
        calls.push_back("StartWeaponMode " + std::to_string(mode));
        return true;
    }
    void StartAnimatedCamera(BaseObject*) override { calls.push_back("StartAnimatedCamera"); }
    // An empty hands_animation stands for no animation and gives null. Otherwise the pointer is
    // into the string, valid until that changes.
    const char* GetHandsAnimation(BaseObject*) override { return hands_animation.empty() ? nullptr : hands_animation.c_str(); }

    BaseObject* GetActiveItemObject(BaseObject*) override { return active_item; }
    MeshFile* GetActiveItemMesh(BaseObject*) override { return active_mesh; }
    bool IsActiveItemWeapon(BaseObject*) override { return active_is_weapon; }
    void SwitchToCurrentWeapon(BaseObject*) override { calls.push_back("SwitchToCurrentWeapon"); }
    void ResetWeaponEffects() override { calls.push_back("ResetWeaponEffects"); }
    void ResetActiveWeapon(BaseObject*) override { calls.push_back("ResetActiveWeapon"); }
    // Only logs: weapon_hidden keeps the value the test gave it.
    void HideWeapon(BaseObject*) override { calls.push_back("HideWeapon"); }
    bool IsWeaponHidden(BaseObject*) override { return weapon_hidden; }
    void DropBindedItem(wsItem*, BaseObject*) override { calls.push_back("DropBindedItem"); }
    void DropActiveItemCopy(BaseObject*, const VECTOR3&, const QUAT&) override { calls.push_back("DropActiveItemCopy"); }

    std::vector<std::string> calls;
    std::string hands_animation;
    // Not owned: the test keeps the object alive while the link can return it.
    BaseObject* active_item = nullptr;
    MeshFile* active_mesh = nullptr;
    bool active_is_weapon = false;
    bool weapon_hidden = false;
};

}  // namespace tvk::test
