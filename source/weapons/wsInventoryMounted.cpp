// wsInventory: manning a mounted gun. The gun's weapon is not one of the inventory's entries: it
// becomes the active item through the active weapon's change mode (or at once), and leaving the
// gun makes the entry at the active index active again.
#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "controllers/ControllerActorPlayer.h"
#include "objects/BaseObject.h"
#include "render/Renderer.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

namespace {

// The fades of taking up and of leaving a gun.
constexpr float kTakeFade = 0.25f;
constexpr float kSwitchFade = 0.5f;

void SetRendererFade(float value)
{
    if (g_renderer) g_renderer->SetFadeFilterParam(value);
}

}  // namespace

void wsInventory::StartFade(float duration, float from, float to) { m_fade = {duration, from, to, duration}; }

void wsInventory::AdvanceFade(float dt)
{
    if (m_fade.remaining <= 0.0f) return;
    m_fade.remaining = m_fade.remaining > dt ? m_fade.remaining - dt : 0.0f;
    const float done = m_fade.duration > 0.0f ? 1.0f - m_fade.remaining / m_fade.duration : 1.0f;
    SetRendererFade(m_fade.from + done * (m_fade.to - m_fade.from));
}

void wsInventory::HoldGun(tvk::HeldMountedWeapon* mounted, wsWeapon* weapon)
{
    weapon->SetOwner(m_owner);
    m_mounted = mounted;
}

void wsInventory::StopOwnerTranslation()
{
    auto* controller = m_owner ? dynamic_cast<csControllerActorPlayer*>(m_owner->GetControllerActor()) : nullptr;
    if (controller) controller->DisableTranslation();
}

bool wsInventory::ActivateMountedWeapon(tvk::HeldMountedWeapon* mounted, bool force)
{
    wsWeapon* weapon = mounted ? mounted->GetMountedWeapon() : nullptr;
    if (!weapon) return false;
    wsWeapon* active = GetActiveWeapon();
    if (!IsLocalPlayerOwner() || !active) {
        // Nothing to put away first (another owner has no first-person change): the gun's weapon
        // is taken up at once.
        HoldGun(mounted, weapon);
        m_active_item = weapon;
        ConstructAnimation(weapon);
        if (IsLocalPlayerOwner()) mounted->UseFPWeapon(m_owner);
    } else if (force) {
        HoldGun(mounted, weapon);
        StopOwnerTranslation();
        m_next_item = weapon;
        active->ChangeWeapon(true, -1, false);
    } else {
        const uint32_t mode = active->GetActiveModeType();
        const bool steady = mode == WS_WM_NORMAL || mode == WS_WM_OBSTACLE || active->IsAiming();
        if (!steady || !active->GetMode(WS_WM_CHANGE)) return false;
        HoldGun(mounted, weapon);
        StopOwnerTranslation();
        m_next_item = weapon;
        active->StartMode(WS_WM_CHANGE);
        StartFade(kTakeFade, 0.0f, 1.0f);
    }
    m_weapon_hidden = false;
    return true;
}

void wsInventory::OnSwitchedAround(wsItem* left)
{
    if (!m_mounted) return;
    wsWeapon* gun = m_mounted->GetMountedWeapon();
    if (m_active_item == gun && left != gun) {
        m_mounted->UseFPWeapon(m_owner);
    } else if (left == gun && m_active_item != gun) {
        m_mounted->ReleaseFPWeapon();
        m_mounted = nullptr;
    } else {
        return;
    }
    StartFade(kSwitchFade, 1.0f, 0.0f);
    SetRendererFade(1.0f);
}

void wsInventory::DeactivateMountedWeapon()
{
    wsWeapon* active = GetActiveWeapon();
    const bool on_gun = m_mounted && active && active == m_mounted->GetMountedWeapon();
    if (IsLocalPlayerOwner() && on_gun) {
        if (active->GetActiveModeType() == WS_WM_CHANGE) return;
        active->StartMode(WS_WM_CHANGE);
        StartFade(kSwitchFade, 0.0f, 1.0f);
        m_next_item = GetItemByIndex(m_active_index);
        return;
    }
    m_active_item = GetItemByIndex(m_active_index);
    if (!m_active_item) m_active_index = -1;
    else ConstructAnimation(m_active_item);
    m_mounted = nullptr;
}

void wsInventory::DoDestruct(float damage)
{
    if (m_mounted) m_mounted->DoDestruct(damage);
}

void wsInventory::RestoreMountedWeapon()
{
    if (m_saved_mounted_id == kNoObjectId) return;
    // The gun is a level object that is also the held gun the inventory knows.
    auto* mounted = dynamic_cast<tvk::HeldMountedWeapon*>(BaseObject::GetObjectFromID(m_saved_mounted_id));
    if (mounted) ActivateMountedWeapon(mounted, true);
}
