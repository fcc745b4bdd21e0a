// The weapon's side of its modes: starting one by type, the offset blend a mode asks for, and
// what the active mode says about aiming, the crosshair and picking up.
#include "foundation/BuildSwitches.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/WeaponTweak.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

float wsWeapon::GetNextModeFOV() const
{
    const wsModeBase* next = GetNextMode();
    return next ? next->GetFov() : kDefaultViewFov;
}

bool wsWeapon::StartMode(uint32_t type)
{
    wsModeBase* mode = GetMode(type);
    if (!mode || IsWeaponModeOnStack(mode)) return false;
    PushWeaponMode(mode);
    return true;
}

void wsWeapon::ChangeOffset(float seconds, uint32_t type)
{
    m_offset_blend.seconds = seconds;
    m_offset_blend.type = type;
    if (wsModeBase* mode = GetMode(type)) {
        m_offset_blend.position = mode->GetPosOffset();
        m_offset_blend.rotation = mode->GetRotOffset();
    } else {
        m_offset_blend.position = VECTOR3(0.0f, 0.0f, 0.0f);
        m_offset_blend.rotation = VECTOR3(0.0f, 0.0f, 0.0f);
    }
}

bool wsWeapon::IsAiming() const
{
    wsModeBase* mode = GetActiveMode();
    return mode && mode->IsAiming();
}

bool wsWeapon::IsScopeAiming() const
{
    wsModeBase* mode = GetActiveMode();
    return mode && mode->IsScopeAiming();
}

bool wsWeapon::IsHiddenAim() const
{
    wsModeBase* mode = GetActiveMode();
    return mode && !csControllerWeaponTweak::s_weapon_tweak && mode->IsHiddenWeapon();
}

bool wsWeapon::IsLockAiming() const
{
    wsModeBase* mode = GetActiveMode();
    return mode && (mode->GetModeType() == WS_WM_LOCK || mode->GetModeType() == WS_WM_KILL_SHOT);
}

bool wsWeapon::CanAim() const { return m_aim_enabled && !m_mounted && IsOwnerLocalPlayer() && !m_owner_sprints; }

bool wsWeapon::IsHiddenCursor(bool withMode) const
{
    wsModeBase* active = GetActiveMode();
    bool hidden = false;
    if (withMode && !csControllerWeaponTweak::s_weapon_tweak) hidden = active && active->IsHiddenWeapon();
    if (active) return active->GetModeType() == WS_WM_REST ? false : hidden;
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    ControllableObject* owner = GetOwnerObject();
    if (host.IsShootingGallery(owner)) return false;
    hidden = hidden || m_hidden_cursor;
    // With a light gun the crosshair is the gun's: hidden only while a cut-scene item is held by
    // a local player whose input is masked.
    if (g_wii_controls || host.IsLightGun(owner))
        return GetCutsceneItem() && IsOwnerLocalPlayer() && host.IsInputMasked(owner);
    return hidden;
}

bool wsWeapon::IsPickupItemBlocked(Actor* actor)
{
    if (!actor) return false;
    ControllerWeapon* held = tvk::ControllerInventoryLink::Get().GetWeapon(*actor);
    auto* weapon = held ? dynamic_cast<wsWeapon*>(held->GetObject()) : nullptr;
    wsModeBase* active = weapon ? weapon->GetActiveMode() : nullptr;
    return active && (active->GetModeType() == WS_WM_CLOSE_COMBAT || active->GetModeType() == WS_WM_RELOAD);
}

void wsWeapon::DropFPItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    ResetWeapon(false, false, true);
    wsItem::DropFPItem(position, rotation, velocity, actor);
}
