// The player's use of a gun: "OnInteract" takes it over or leaves it through the inventory, which
// then calls `UseFPWeapon` and `ReleaseFPWeapon`; the camera keeps to the gun's ranges while the
// player mans it, and the HUD shows the use hint and the heat.
#include <algorithm>
#include <cstring>
#include <string>

#include "actors/Actor.h"
#include "actors/hud/ActorHud.h"
#include "base/Log.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/math/Angles.h"
#include "gameplay/objects/MountedWeapon.h"
#include "input/BaseController.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponInputController.h"
#include "world/World.h"

namespace mounted_weapon_player {

// A Horizontal Range of this many degrees or more leaves the yaw free.
constexpr int32_t kFullCircle = 360;

// Tests one bit of the weapon mask input. While it is set, OnEvent hands both gun events to the
// base class and UpdateHudHints offers no leave hint, so prompt and behaviour agree.
bool WeaponChangeMasked()
{
    return (wsWeaponInputController::GetWeaponMaskInput() & csBaseController::MI_WEAPON_CHANGE) != 0;
}

// Gives null for a null actor and for an actor whose controller is of another class, so callers
// skip the camera work with one test.
csControllerActorPlayer* PlayerControllerOf(Actor* actor)
{
    return actor ? dynamic_cast<csControllerActorPlayer*>(actor->GetControllerActor()) : nullptr;
}

// The cast gives null for a null sender and for one that is not an Actor, and an actor other than
// the local player becomes null too. Callers need a single test for all these cases.
Actor* LocalPlayerSender(scClass* sender)
{
    auto* actor = dynamic_cast<Actor*>(sender);
    return actor && actor->IsLocalPlayer() ? actor : nullptr;
}

}  // namespace mounted_weapon_player

// Past the first guard, "OnInteract" ends here with true whatever comes of it, while
// "OnInInteractiveRange" does its HUD and inventory work and then still goes on to BaseObject.
bool MountedWeapon::OnEvent(const char* event, scClass* sender)
{
    namespace p = mounted_weapon_player;
    if (!event || p::WeaponChangeMasked() || !m_interactive) return BaseObject::OnEvent(event, sender);
    if (std::strcmp(event, "OnInteract") == 0) {
        Actor* player = p::LocalPlayerSender(sender);
        Actor* user = GetUser();
        // The user may be the sender itself, because the same event also serves to leave the gun;
        // only a different user blocks the request.
        if (m_interaction_lock > 0.0f || (user && user != sender) || !player || !m_fp_weapon) return true;
        wsInventory* inventory = player->GetInventory();
        if (!inventory) return true;
        // The active item tells the two directions apart: this gun's weapon means the player is
        // leaving, anything else means taking over. Only taking over tests for destruction, so a
        // player can still get off a gun destroyed while in use.
        if (inventory->GetActiveItem() == m_fp_weapon.get()) {
            wsWeapon* active = inventory->GetActiveWeapon();
            if (active && active->CanChangeWeapon()) {
                LockWeapon();
                inventory->DeactivateMountedWeapon();
            }
        } else if (!GetDestroyed() && inventory->ActivateMountedWeapon(this, false)) {
            // Called only once the activation has succeeded; a refused attempt leaves the lock as
            // it was.
            LockWeapon();
        }
        return true;
    }
    if (std::strcmp(event, "OnInInteractiveRange") == 0 && !GetDestroyed()) {
        Actor* player = p::LocalPlayerSender(sender);
        if (player && m_fp_weapon) {
            if (ActorHud* hud = player->GetHUD()) hud->UseInfo_SetTextID(kUseHintText);
            if (wsInventory* inventory = player->GetInventory()) inventory->SetMountedWeaponInRange(true);
        }
    }
    return BaseObject::OnEvent(event, sender);
}

// The user is set before the event is raised, so whoever reacts to "OnUseFPWeapon" already finds
// the gun occupied. An owner without local player input is ignored entirely: no user is set and
// the mesh stays as it is.
void MountedWeapon::UseFPWeapon(Actor* owner)
{
    namespace p = mounted_weapon_player;
    if (!owner || !owner->IsLocalPlayerInput()) return;
    SetUser(owner);
    Hide();
    OnEvent("OnUseFPWeapon", owner);
    if (csControllerActorPlayer* controller = p::PlayerControllerOf(owner)) {
        // One reading of the gun's direction serves both the turn of the view and the horizontal
        // limit below, so the two cannot disagree.
        const float yaw = mtGetYawFromDirVector(GetDirection());
        controller->SetYaw(yaw, false);
        controller->SetCameraPitch(0.0f);
        // The gun keeps its ranges in degrees and the controller gets radians: -20..35 becomes
        // about -0.349..0.611.
        controller->SetCameraLimitAxisX(float(m_v_range_min) * kDegToRad, float(m_v_range_max) * kDegToRad);
        if (m_h_range < p::kFullCircle) controller->SetCameraLimitAxisY(yaw, float(m_h_range) * kDegToRad, 0.0f);
        controller->DisableTranslation();
        controller->ResetLean(true);
    }
    wsInventory* inventory = owner->GetInventory();
    // ReleaseFPWeapon switches the inventory back to this slot.
    if (inventory) m_previous_slot = inventory->GetActiveItemIndex();
    TracePlayerUse(inventory && inventory->GetActiveItem() == m_fp_weapon.get()
                       ? "taken over: the inventory's active item is the gun's weapon"
                       : "taken over: the inventory's active item is another");
}

// Reverses UseFPWeapon for the actor that GetUser still names, so ClearUser must wait until the
// event has been raised. Without a user who has local player input, nothing changes.
void MountedWeapon::ReleaseFPWeapon()
{
    namespace p = mounted_weapon_player;
    Actor* user = GetUser();
    if (!user || !user->IsLocalPlayerInput()) return;
    Show();
    OnEvent("OnReleaseFPWeapon", user);
    if (m_fp_weapon) m_fp_weapon->SetOwner(nullptr);
    if (csControllerActorPlayer* controller = p::PlayerControllerOf(user)) {
        controller->EnableTranslation();
        controller->ResetCameraLimits();
    }
    wsInventory* inventory = user->GetInventory();
    if (inventory) inventory->SwitchWeapon(m_previous_slot, true);
    // The heat gauge is the gun's: it goes with the gun, whatever weapon the player takes up.
    if (ActorHud* hud = user->GetHUD()) {
        hud->Reload_SetProgress(false, -1.0f);
        // Forgetting the colour lets UpdateHudHints log the first gauge colour of the next use,
        // even if it is the same as the last one here.
        m_gauge_colour_shown = 0;
        LOG("mounted gun '%s': heat gauge hidden", GetName());
    }
    ClearUser();
    // Read after SwitchWeapon, so the trace names what the inventory holds once the switch was
    // asked for.
    const wsItem* active = inventory ? inventory->GetActiveItem() : nullptr;
    const std::string what = std::string("left: the inventory's active item is \"") +
                             (active && active->GetItemName() ? active->GetItemName() : "") + "\"";
    TracePlayerUse(what.c_str());
}

void MountedWeapon::TracePlayerUse(const char* what) const
{
    const World* world = GetWorld();
    LOG("mounted gun '%s': %s at %.3f s (mesh %s, slot %d, pitch limits %d..%d, heat %.2f)", GetName(), what,
        world ? world->GetTimeValue() : 0.0f, m_hidden ? "hidden" : "shown", m_previous_slot, m_v_range_min,
        m_v_range_max, m_heat);
}

void MountedWeapon::UpdateHudHints()
{
    Actor* user = GetUser();
    if (!user || !user->IsLocalPlayerInput() || !m_fp_weapon) return;
    ActorHud* hud = user->GetHUD();
    if (!hud) return;
    // Uses the same two conditions as the first guard of OnEvent, so the leave hint is renewed
    // only while an interaction would be considered.
    if (!mounted_weapon_player::WeaponChangeMasked() && m_interactive) hud->UseInfo_SetTextID(kLeaveHintText);
    if (m_heat > 0.0f) {
        const uint32_t colour = m_overheated ? kOverheatedColour : kHeatColour;
        hud->Reload_SetColor(colour);
        // Heat 1.5 with an overheat time of 6 gives 0.25. The clamp is needed because
        // UpdateOverheat adds whole time steps and can carry the heat past the overheat time; a
        // zero time gives 0 instead of a division by zero.
        const float progress = std::clamp(m_overheat_time != 0.0f ? m_heat / m_overheat_time : 0.0f, 0.0f, 1.0f);
        hud->Reload_SetProgress(true, progress);
        // The gauge is refreshed on each call, but the log gets a line only when the colour
        // changes.
        if (colour != m_gauge_colour_shown) {
            m_gauge_colour_shown = colour;
            const World* world = GetWorld();
            LOG("mounted gun '%s': heat gauge colour 0x%08X, progress %.3f at %.3f s (heat %.3f, %s)", GetName(), colour,
                progress, world ? world->GetTimeValue() : 0.0f, m_heat, m_overheated ? "overheated" : "firing allowed");
        }
    }
}
