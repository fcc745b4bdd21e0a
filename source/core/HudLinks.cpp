/*
 * Supplies two host objects, one answering the HUD's questions about an actor's weapon and
 * controller, the other carrying hit effects to the local player's HUD and controller. Both reach
 * their targets by dynamic casts from a plain object, so an object of another kind gives a neutral
 * answer or no effect. Neither keeps any state: weapon, controller, HUD and world are looked up on
 * each call. Installing replaces whatever host was there, while removal takes out only these two
 * objects.
 */
#include "core/HudLinks.h"

#include "actors/Actor.h"
#include "actors/hud/ActorHud.h"
#include "core/GameCore.h"
#include "actors/hud/HudHost.h"
#include "controllers/ControllerActorPlayer.h"
#include "gameplay/objects/ObjectivesHud.h"
#include "objects/TransformObject.h"
#include "particles/HitEffectManager.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace tvk {
namespace {

class HudLinks final : public HudHost {
public:
    bool IsCrosshairAllowed(BaseObject* actor, bool withMode) override
    {
        const wsWeapon* weapon = ActiveWeapon(actor);
        const csControllerActorPlayer* controller = PlayerController(actor);
        // Both the weapon and the player controller must exist; an actor without either gets no
        // crosshair.
        return weapon && !weapon->IsHiddenCursor(withMode) && controller && !controller->IsAnimatedCamera();
    }
    bool IsDefenseModeActive(BaseObject* actor) override
    {
        const wsWeapon* weapon = ActiveWeapon(actor);
        return weapon && weapon->GetActiveModeType() == WS_WM_DEFENSE;
    }
    BaseObject* GetAimedObject(BaseObject* actor) override
    {
        const csControllerActorPlayer* controller = PlayerController(actor);
        return controller ? controller->GetAimedActor() : nullptr;
    }
    bool IsGameScopeInternet() override { return GameCore::IsGameScopeInternet(); }
    BaseObject* GetPrimaryObjectiveTarget() override { return PrimaryObjectiveTarget(); }
    int32_t GetActiveObjectiveTargets(BaseObject** out, int32_t max) override
    {
        return ActiveObjectiveTargets(out, max);
    }

private:
    // Each step passes null on: a null object, one that is not an `Actor`, a missing inventory or
    // no active weapon all end in null.
    static const wsWeapon* ActiveWeapon(BaseObject* object)
    {
        const auto* actor = dynamic_cast<Actor*>(object);
        const wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
        return inventory ? inventory->GetActiveWeapon() : nullptr;
    }
    // The cast goes to `ControllableObject`, not `Actor`, so anything controllable qualifies. A
    // controller of another class counts as none.
    static const csControllerActorPlayer* PlayerController(BaseObject* object)
    {
        const auto* actor = dynamic_cast<ControllableObject*>(object);
        return actor ? dynamic_cast<const csControllerActorPlayer*>(actor->GetController()) : nullptr;
    }
};

// The hit effects on the local player: the damage bars on its HUD, the kick as its controller's hit
// move and the slow-down as its controller's speed factor. The scratches' page areas and events are
// not answered here yet: the manager then shows no scratch.
class HitEffectsOnHud final : public HitEffectHost {
public:
    bool IsPlayer(BaseObject* object) override
    {
        const World* world = BaseObject::GetWorld();
        // `object` is tested first, since a null object would otherwise equal a null local player
        // and count as the player.
        return object && world && world->GetLocalPlayer() == object;
    }
    bool HasController(BaseObject* object) override
    {
        const auto* actor = dynamic_cast<ControllableObject*>(object);
        // Any controller will do here, while `StartHitMove` also needs it to be a
        // `csControllerActorPlayer`.
        return actor && actor->GetController();
    }
    void SetDamageBars(BaseObject* /*player*/, BaseObject* source, float damage) override
    {
        // The bars go to the player HUD, whichever player is passed. A source that is null or no
        // `TransformObject` arrives as null, and the damage is still reported.
        if (ActorHud* hud = ActorHud::getPlayerHudPtr()) hud->DamageBars_SetDamage(dynamic_cast<TransformObject*>(source), damage);
    }
    void StartHitMove(BaseObject* player, const char* category, const VECTOR3& target) override
    {
        const auto* actor = dynamic_cast<ControllableObject*>(player);
        if (auto* controller = actor ? dynamic_cast<csControllerActorPlayer*>(actor->GetController()) : nullptr)
            controller->StartHitMove(target, csControllerActorPlayer::kHitMoveAnimation, category);
    }
    void SetSpeedFactor(float factor) override
    {
        const World* world = BaseObject::GetWorld();
        // No object is passed in, so the factor goes to the world's local player; without a world,
        // player or fitting controller it is dropped.
        const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
        if (auto* controller = player ? dynamic_cast<csControllerActor*>(player->GetController()) : nullptr)
            controller->SetInputSpeedHitModifier(factor);
    }
};

HudLinks s_hud_links;
HitEffectsOnHud s_hit_effects;

}  // namespace

void InstallHudLinks()
{
    HudHost::Install(&s_hud_links);
    HitEffectHost::Install(&s_hit_effects);
}

void RemoveHudLinks()
{
    // The comparison leaves a host that someone else installed later in place. `Get` returns a
    // reference, hence the address.
    if (&HudHost::Get() == &s_hud_links) HudHost::Install(nullptr);
    if (HitEffectHost::Installed() == &s_hit_effects) HitEffectHost::Install(nullptr);
}

}  // namespace tvk
