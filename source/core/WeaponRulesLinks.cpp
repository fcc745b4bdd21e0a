/*
 * Answers the weapon code's questions about reloading, weapon switching and game mode by asking
 * the title's interface at the time of the question. Without an interface the policies fall back
 * to false, 0 or 0.0, and hit reports are dropped. The adapter holds no state, so its answers
 * follow the interface as it comes and goes between install and removal.
 */
#include "core/WeaponRulesLinks.h"

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "weapons/ShootedBullet.h"
#include "weapons/WeaponGameHost.h"

namespace tvk {
namespace {

class WeaponRules final : public WeaponGameHost {
public:
    bool HasRules() override { return Title() != nullptr; }
    float GetDelayedAutoReloadPolicy() override { return Title() ? Title()->getDelayedAutoReloadPolicy() : 0.0f; }
    bool GetAutoReloadPolicy() override { return Title() && Title()->getAutoReloadPolicy(); }
    bool GetShootToReloadPolicy() override { return Title() && Title()->getShootToReloadPolicy(); }
    bool GetSwitchWeaponIfZeroAmmo() override { return Title() && Title()->getSwitchWeaponIfZeroAmmo(); }
    bool IsHotseat() override { return Title() && Title()->isHotseat(); }
    int32_t GetGameNameID() override { return Title() ? Title()->GetGameNameID() : 0; }
    void OnWeaponBulletsHit(ShootedBullet* shot, int32_t pellets, const VECTOR3& position) override
    {
        if (Title()) Title()->OnWeaponBulletsHit(shot, pellets, position);
    }
    bool DisableAimDuringReloadPolicy() override { return Title() && Title()->DisableAimDuringReloadPolicy(); }
    bool IgnoreSlaveReloadPolicy() override { return Title() && Title()->ignoreSlaveReloadPolicy(); }
    bool IsBonusSlowTime(int32_t player) override { return Title() && Title()->IsBonusSlowTime(player); }
    // Comes from a static of the game core, not from the title, so it can be true even while
    // HasRules is false.
    bool IsLockAimEnabled() override { return GameCore::s_lockaim_enabled; }
    // The crosshair's reload indicator comes with the HUD.

private:
    // Fetched anew for each question and never stored, so no stale pointer to a replaced interface
    // is kept here.
    static GameDependentIface* Title() { return GameCore::GetGameDependendIface(); }
};

WeaponRules s_weapon_rules;

}  // namespace

void InstallWeaponRulesLinks() { WeaponGameHost::Install(&s_weapon_rules); }

void RemoveWeaponRulesLinks() { WeaponGameHost::Install(nullptr); }

}  // namespace tvk
