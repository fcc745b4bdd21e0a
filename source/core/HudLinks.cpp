#include "core/HudLinks.h"

#include "actors/Actor.h"
#include "actors/hud/HudHost.h"
#include "controllers/ControllerActorPlayer.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"

namespace tvk {
namespace {

class HudLinks final : public HudHost {
public:
    bool IsCrosshairAllowed(BaseObject* actor, bool withMode) override
    {
        const wsWeapon* weapon = ActiveWeapon(actor);
        const csControllerActorPlayer* controller = PlayerController(actor);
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

private:
    static const wsWeapon* ActiveWeapon(BaseObject* object)
    {
        const auto* actor = dynamic_cast<Actor*>(object);
        const wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
        return inventory ? inventory->GetActiveWeapon() : nullptr;
    }
    static const csControllerActorPlayer* PlayerController(BaseObject* object)
    {
        const auto* actor = dynamic_cast<ControllableObject*>(object);
        return actor ? dynamic_cast<const csControllerActorPlayer*>(actor->GetController()) : nullptr;
    }
};

HudLinks s_hud_links;

}  // namespace

void InstallHudLinks() { HudHost::Install(&s_hud_links); }

void RemoveHudLinks()
{
    if (&HudHost::Get() == &s_hud_links) HudHost::Install(nullptr);
}

}  // namespace tvk
