// wsWeapon: what the player controller asks of its weapon through ControllerWeapon. The weapon's
// own queries are const; the controller's interface is not, so these forward to them.
#include <utility>

#include "weapons/wsWeapon.h"
#include "weapons/wsModeBase.h"

bool wsWeapon::IsAiming() { return std::as_const(*this).IsAiming(); }

bool wsWeapon::IsScopeAiming() { return std::as_const(*this).IsScopeAiming(); }

bool wsWeapon::IsReloading() { return std::as_const(*this).IsReloading(); }

bool wsWeapon::IsLockAiming() { return std::as_const(*this).IsLockAiming(); }

float wsWeapon::GetESRDistance() { return std::as_const(*this).GetESRDistance(); }

bool wsWeapon::IsInModeType(int32_t mode)
{
    if (int64_t(GetActiveModeType()) == mode) return true;
    const wsModeBase* next = GetNextMode();
    return next && int64_t(next->GetModeType()) == mode;
}
