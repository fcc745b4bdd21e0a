// The weapon's side of its modes: starting one by type, the offset blend a mode asks for, and
// what the active mode says about aiming.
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
    return mode && mode->IsHiddenWeapon();
}

bool wsWeapon::IsLockAiming() const
{
    wsModeBase* mode = GetActiveMode();
    return mode && (mode->GetModeType() == WS_WM_LOCK || mode->GetModeType() == WS_WM_KILL_SHOT);
}
