// The weapon's side of its modes: starting one by type, the offset blend a mode asks for, and
// what the active mode says about aiming and the crosshair.
#include "foundation/BuildSwitches.h"
#include "controllers/WeaponTweak.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"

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

wsWeaponMovement* wsWeapon::GetOwnMovement() const
{
    wsInventory* inventory = const_cast<wsWeapon*>(this)->GetItemInventory();
    wsWeaponMovement* movement = inventory ? inventory->GetWeaponMovement() : nullptr;
    // The movement follows the weapon it was started for: another weapon's modes (one being put
    // away) must not move the model in the hands.
    return movement && movement->GetWeapon() == this ? movement : nullptr;
}

void wsWeapon::ChangeOffset(float seconds, uint32_t type)
{
    wsModeBase* mode = GetMode(type);
    m_offset_blend.seconds = seconds;
    m_offset_blend.type = type;
    m_offset_blend.position = mode ? mode->GetPosOffset() : VECTOR3(0.0f, 0.0f, 0.0f);
    m_offset_blend.rotation = mode ? mode->GetRotOffset() : VECTOR3(0.0f, 0.0f, 0.0f);
    if (wsWeaponMovement* movement = GetOwnMovement()) movement->SetOffsetMode(seconds, mode);
}

bool wsWeapon::InterpolatingOffset() const
{
    // A mode held by the weapon tweak sits still on its offsets while they are edited.
    if (csControllerWeaponTweak::s_weapon_tweak && csControllerWeaponTweak::s_tweak_mode_ix != -1) return false;
    const wsWeaponMovement* movement = GetOwnMovement();
    return movement && movement->GetBlendRemaining() > 0.0f;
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
