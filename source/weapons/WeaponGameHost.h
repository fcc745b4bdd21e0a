// WeaponGameHost.h: what the weapons ask of the game rules above them (the game core installs the
// answer over its game-dependent interface).
//
// With nothing installed there are no game rules: `HasRules` is false, so the delayed and the
// automatic reload, the switch on zero ammunition, the hot-seat reload and shooting to reload are
// all off; the game id is 0, shot reports go nowhere and no HUD shows a reload indicator.
// `Install(nullptr)` removes the host; the installer keeps it alive. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class ShootedBullet;

namespace tvk {

class WeaponGameHost {
public:
    virtual ~WeaponGameHost() = default;

    // Whether a game-dependent interface exists (the policies below are asked only then).
    virtual bool HasRules() { return false; }
    // Seconds after which an empty weapon reloads by itself; 0 or less: no delayed reload.
    virtual float GetDelayedAutoReloadPolicy() { return 0.0f; }
    virtual bool GetAutoReloadPolicy() { return false; }
    virtual bool GetShootToReloadPolicy() { return false; }
    virtual bool GetSwitchWeaponIfZeroAmmo() { return false; }
    virtual bool IsHotseat() { return false; }
    virtual int32_t GetGameNameID() { return 0; }
    // For a game whose id is not 0: whether the breath indicator shows (the world's game type
    // value is 1 and the game core's second flag value is 0).
    virtual bool ShowsBreathIndicator() { return false; }
    // All pellets of a local player's shot have reported; `position` is the shooter's camera.
    virtual void OnWeaponBulletsHit(ShootedBullet* /*shot*/, int32_t /*pellets*/, const VECTOR3& /*position*/) {}
    // The game-state manager's event (for example "OnActorChangeWeapon").
    virtual void SendGameStateEvent(const char* /*name*/) {}
    // The reload indicator of a local player's crosshair (HUD index = input type - 3).
    virtual void CrosshairReloadStart(int32_t /*hud_index*/, float /*delay*/) {}
    virtual void CrosshairReloadEnd(int32_t /*hud_index*/) {}
    // The aim button was refused: the local player's status bar hears of it.
    virtual void StatusBarOnAim(int32_t /*hud_index*/, int32_t /*value*/) {}
    // Whether a reload takes the scope off (else the aim's picture and view stay during it).
    virtual bool DisableAimDuringReloadPolicy() { return false; }
    // Whether a reload may start while a hands animation plays.
    virtual bool IgnoreSlaveReloadPolicy() { return false; }
    // Whether the player's slow-time bonus runs (a reload then keeps real-time speed).
    virtual bool IsBonusSlowTime(int32_t /*player*/) { return false; }
    // The game core's lock-aim setting (a game of name id 1 locks on only with it).
    virtual bool IsLockAimEnabled() { return true; }

    static void Install(WeaponGameHost* host) { s_installed = host; }
    static WeaponGameHost& Get()
    {
        static WeaponGameHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static WeaponGameHost* s_installed = nullptr;
};

}  // namespace tvk
