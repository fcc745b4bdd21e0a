// wsModeReload.h: the reload modes (mode type WS_WM_RELOAD).
//
// `wsModeReload` plays one reload clip, moves the bullets from the owner's stock into the magazine
// at the right moment of it (0.8 s before its end, or once the "bullet_reload_delay" has passed)
// and blurs the far scene while it runs. `wsModeReloadShotgun` loads shell by shell: a start clip,
// insert clips of three, two or one shells ("reload_3" .. "reload_1") and an end clip; firing
// after its first second cuts it short.
//
// The road of a reload: the mode's `ProcessRequests` (or the weapon's automatic reload) calls the
// weapon's `ReloadWeapon`, which asks `PrepareReload`; when that accepts, the owner's controller
// plays its reload and calls the weapon's `Reload`, which reaches this mode's `Reload`. A local
// player's reload runs as a mode; anyone else's is instant.
//
// The crosshair's reload indicator is a local player's own: other owners' reloads never report
// to it (the HUD keeps slots for the local players only). A shotgun insert step that finds no clip
// for the free places goes on to the end clip rather than waiting for an interruption that may
// never come. Main thread.
#pragma once

#include <string>

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

namespace tvk {
class WeaponModeAnimation;
}

class wsModeReload : public wsModeBase {
public:
    static constexpr float kDefaultBulletShowDelay = 0.2f;

    wsModeReload() : wsModeBase(WS_WM_RELOAD) { m_hidden_cursor = true; }

    // Starts a reload of barrel 0 or 1.
    virtual void Reload(bool barrel1);
    // Lets the weapon decide whether the barrel needs a reload; true when either barrel does.
    virtual bool PrepareReload(bool barrel1);

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    void PrepareForcedLeave(wsModeLeaveReason reason) override;
    bool IsAiming() override { return m_aiming; }
    void ParseXMLElement(XMLElement* element) override;
    const char* GetModeName() override { return "wsModeReload"; }
    const char* GetTweakAnimName() override { return "reload_last"; }

    // Moves the bullets into the magazine, once per reload.
    void ReloadBullets();

    float GetBulletShowDelay() const { return m_bullet_show_delay; }
    float GetBulletReloadDelay() const { return m_bullet_reload_delay; }
    bool AreBulletsMoved() const { return m_bullets_moved; }
    bool IsBarrel1() const { return m_barrel1; }

protected:
    static tvk::WeaponModeAnimation& Anim();
    static float WorldTime();
    // The ordinary reload's frame; the shotgun runs it for barrel 1.
    void AdvanceOrdinary(float dt);
    // Whether the owner's reload moves bullets here (a local or a remote player).
    bool MovesBullets() const;
    // The reload clip's name for one barrel by the table of flags (clearing its last-shot and
    // was-empty flags).
    const char* ChooseBarrelName(bool barrel1);
    // The whole name: the table, the rail ending, a two-handed weapon's side.
    std::string ChooseName(bool rail);
    // The barrel's last-shot and was-empty flags cleared (its clip has been chosen).
    void ClearEmptyFlags(bool barrel1);
    // The crosshair's reload indicator of a local player.
    void ReportStart(float seconds);
    void ReportEnd();
    // The far-field blur a reload starts with.
    void StartBlur(float intensitySpeed);

    bool m_barrel1 = false;
    bool m_bullets_moved = false;
    float m_bullet_show_delay = kDefaultBulletShowDelay;
    float m_bullet_reload_delay = 0.0f;
    float m_reload_countdown = 0.0f;
    bool m_manual = false;
    bool m_aiming = false;
};

class wsModeReloadShotgun : public wsModeReload {
public:
    // The weapon's shell-reload phases.
    enum Phase : int32_t { PHASE_START = 0, PHASE_INSERT = 1, PHASE_END_NEXT = 2, PHASE_END = 3 };
    // The mode state that finishes the end clip after a weapon change.
    static constexpr ModeState WS_MS_FINISHING = ModeState(5);
    // The insert clips hold at most this many shells.
    static constexpr int32_t kMaxShellsPerClip = 3;

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    void PrepareForcedLeave(wsModeLeaveReason reason) override;
    bool CanForceLeave() override;
    bool PrepareReload(bool barrel1) override;
    const char* GetModeName() override { return "wsModeReloadShotgun"; }
    const char* GetTweakAnimName() override { return "reload_1"; }

    int32_t GetShellsPerClip() const { return m_shells_per_clip; }

private:
    // The end clip's name by the barrel's flags (clearing them).
    const char* EndName();
    void PlayEnd();
    // The frame while no hands clip plays: the next clip of the phase.
    void NextClip();
    // Loads `count` shells into barrel 0 from the owner's stock.
    void InsertShells(int32_t count);
    // The free places the owner's stock can fill.
    int32_t FillableShells() const;
    // The end clip is nearly over: the offsets and blur go back.
    void EaseOut();

    int32_t m_shells_per_clip = 0;
    int32_t m_shells_inserted = 0;
    wsModeLeaveReason m_interrupt = WS_LR_INTERRUPT;
    float m_entry_time = 0.0f;
};
