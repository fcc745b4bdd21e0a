// The shell-by-shell reload: a start clip, insert clips of three, two or one shells, an end clip.
#include <algorithm>
#include <cmath>
#include <string>

#include "objects/ControllableObject.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeReload.h"
#include "weapons/wsWeapon.h"

namespace {

// Firing cannot cut the reload short during its first second.
constexpr float kShellNoInterruptTime = 1.0f;
// A shell counts once the insert clip is this much (in shells) short of its point.
constexpr float kShellCountLead = 0.7f;
// The end clip eases the offsets and the blur back this long before it ends.
constexpr float kShellEaseOutBeforeEnd = 0.4f;
constexpr float kShellOffsetIn = 0.25f;
constexpr float kShellEaseOutOffset = 0.2f;
constexpr float kShellLeaveOffset = 0.1f;
constexpr float kShellBlurSpeed = 4.0f;
constexpr float kShellEaseOutBlurSpeed = 2.0f;
// The stock of a barrel without a carried maximum.
constexpr int32_t kShellUnlimitedSupply = 1000;

}  // namespace

// The base entry runs first, then the shell counters and any left-over interrupt are cleared, so
// nothing from an earlier reload can end this one. The entry time is what `CanForceLeave` measures
// from.
bool wsModeReloadShotgun::Enter()
{
    wsModeReload::Enter();
    m_shells_per_clip = 0;
    m_shells_inserted = 0;
    m_interrupt = WS_LR_INTERRUPT;
    m_entry_time = WorldTime();
    return true;
}

// For barrel 0 this only marks the mode as leaving; the blur, offsets and weapon mode are put back
// by the leaving branch of `AdvanceTime`. Barrel 1 was run as an ordinary reload, so it leaves as
// one.
bool wsModeReloadShotgun::Leave()
{
    if (m_barrel1) return wsModeReload::Leave();
    m_shells_per_clip = 0;
    m_shells_inserted = 0;
    SetState(WS_MS_LEAVING);
    return true;
}

void wsModeReloadShotgun::PrepareForcedLeave(wsModeLeaveReason reason)
{
    wsModeReload::PrepareForcedLeave(reason);
    // Only an active reload keeps the reason, which `AdvanceTime` acts on in its next call.
    // WS_LR_INTERRUPT doubles as "nothing pending" here, so a leave for that reason plays no end
    // clip.
    m_interrupt = m_state == WS_MS_ACTIVE ? reason : WS_LR_INTERRUPT;
}

bool wsModeReloadShotgun::CanForceLeave() { return WorldTime() - m_entry_time >= kShellNoInterruptTime; }

bool wsModeReloadShotgun::PrepareReload(bool barrel1)
{
    if (!m_weapon) return false;
    if (m_weapon->IsTwoHandsWeapon() || barrel1) return wsModeReload::PrepareReload(barrel1);
    wsWeapon::WeaponData& b0 = m_weapon->GetBarrel(false);
    // The flag is cleared before the check, so the answer below reflects this `CheckReload` and
    // not the result of an earlier one.
    b0.SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, false);
    m_weapon->CheckReload(false);
    return (b0.flags & wsWeapon::BARREL_RELOAD_POSSIBLE) != 0;
}

// A magazine that started empty gives "reload_last" after a last shot, otherwise "reload_empty";
// one that did not gives "reload_end" if it holds shells. The choice uses up the flags, so a
// second call for the same reload can return another name. Call it once for each end clip.
const char* wsModeReloadShotgun::EndName()
{
    const wsWeapon::WeaponData& b0 = m_weapon->GetBarrel(false);
    const char* name;
    if (b0.flags & wsWeapon::BARREL_WAS_EMPTY)
        name = b0.last_shot ? "reload_last" : "reload_empty";
    else
        name = b0.remaining > 0 ? "reload_end" : "reload_empty";
    ClearEmptyFlags(false);
    return name;
}

void wsModeReloadShotgun::PlayEnd() { Anim().PlayAnimation(*m_weapon, 1, EndName(), -1.0f, -1.0f); }

int32_t wsModeReloadShotgun::FillableShells() const
{
    const wsWeapon::WeaponData& b0 = m_weapon->GetBarrel(false);
    const int32_t stock = b0.max_bullets_count == -1 ? kShellUnlimitedSupply : m_weapon->GetSpareBullets(false);
    // The smaller of free places and stock, never below zero. With a capacity of 8, 5 loaded and 2
    // spare, min(3, 2) gives 2.
    return std::max(0, std::min(b0.magazine_capacity - b0.remaining, stock));
}

// The count is not checked against the capacity or the stock, so the caller has to pass no more
// than `FillableShells` allows.
void wsModeReloadShotgun::InsertShells(int32_t count)
{
    if (count <= 0) return;
    wsWeapon::WeaponData& b0 = m_weapon->GetBarrel(false);
    b0.remaining += count;
    tvk::WeaponPlayerHost::Get().RemoveBullets(dynamic_cast<ControllableObject*>(m_weapon->GetOwner()),
                                               b0.bullet_name.c_str(), count);
    // A network client would tell the server of each shell; single play has none.
}

void wsModeReloadShotgun::EaseOut()
{
    m_weapon->ChangeOffset(kShellEaseOutOffset, WS_WM_NORMAL);
    WeaponDofBlend& dof = m_weapon->GetDofBlend();
    dof.intensity_speed = kShellEaseOutBlurSpeed;
    dof.target_intensity = 0.0f;
}

// Starts the next clip and moves the phase on; `AdvanceTime` calls it only while no hands clip
// plays. Phases fall through within one call, so going from start to insert, or from insert to
// end, costs no idle frame.
void wsModeReloadShotgun::NextClip()
{
    wsWeapon& w = *m_weapon;
    int32_t phase = w.GetShellReloadPhase();
    if (phase == PHASE_START) {
        tvk::WeaponPlayerHost& player = tvk::WeaponPlayerHost::Get();
        if (player.IsGameplayModeActive(dynamic_cast<ControllableObject*>(w.GetOwner()),
                                        tvk::WeaponPlayerHost::kGameplayRail)) {
            Anim().PlayAnimation(w, 1, "reload_rail", -1.0f, -1.0f);
            // On a rail one clip stands for the whole reload: all shells that fit are loaded at
            // once and the insert phase is skipped.
            InsertShells(FillableShells());
            phase = PHASE_END;
        } else {
            phase = PHASE_INSERT;
        }
        w.SetShellReloadPhase(phase);
        // On the insert path this is read before the first shell goes in, so `EndName` can still
        // tell at the end that the magazine started empty.
        w.GetBarrel(false).SetFlag(wsWeapon::BARREL_WAS_EMPTY, w.GetBarrel(false).remaining == 0);
        if (phase != PHASE_INSERT) return;
    }
    if (phase == PHASE_INSERT) {
        m_shells_inserted = 0;
        const int32_t free = FillableShells();
        // The largest clip that fits and exists wins. With 5 places to fill and all three clips
        // present, "reload_3" plays first and "reload_2" on the next pass; a weapon that has only
        // "reload_1" plays it five times.
        for (int32_t shells = kMaxShellsPerClip; shells >= 1; --shells) {
            const std::string name = "reload_" + std::to_string(shells);
            if (shells > free || !Anim().HasAnimation(w, name.c_str())) continue;
            Anim().PlayAnimation(w, 1, name.c_str(), 0.0f, -1.0f);
            m_shells_per_clip = shells;
            return;
        }
        // No insert clip fits the free places: the reload ends rather than waiting for an
        // interruption that may never come.
        phase = PHASE_END_NEXT;
    }
    if (phase == PHASE_END_NEXT) {
        PlayEnd();
        w.SetShellReloadPhase(PHASE_END);
        return;
    }
    // Reached when the end clip is already over before `AdvanceTime` caught its last 0.4 s. The
    // phase goes back to the start because it is kept on the weapon and outlives this reload.
    w.SetShellReloadPhase(PHASE_START);
    Deactivate();
}

void wsModeReloadShotgun::AdvanceTime(float dt)
{
    if (!m_weapon) return;
    if (m_barrel1) {
        AdvanceOrdinary(dt);
        return;
    }
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = Anim();
    // Entering does not return: the state becomes active and the rest of the frame runs as for an
    // active reload.
    if (m_state == WS_MS_ENTERING) {
        w.SetShellReloadPhase(PHASE_START);
        anim.PlayAnimation(w, 1, "reload_start", -1.0f, -1.0f);
        EnterOffset(kShellOffsetIn);
        StartBlur(kShellBlurSpeed);
        SetState(WS_MS_ACTIVE);
    }
    // The end clip replaces whatever is playing. A weapon change moves to the finishing state,
    // where no more shells are loaded; a shot stays active but jumps to the end phase. Clearing
    // the reason afterwards keeps the clip from restarting every frame.
    if (m_interrupt != WS_LR_INTERRUPT) {
        PlayEnd();
        if (m_interrupt == WS_LR_CHANGE_WEAPON) SetState(WS_MS_FINISHING);
        if (m_interrupt == WS_LR_SHOOT) w.SetShellReloadPhase(PHASE_END);
        m_interrupt = WS_LR_INTERRUPT;
    }
    if (m_state == WS_MS_ACTIVE) {
        if (!anim.IsSlavePlaying(w, false)) {
            NextClip();
        } else if (w.GetShellReloadPhase() == PHASE_INSERT) {
            tvk::WeaponModeAnimation::Playing playing;
            // Without a playing clip or a usable length the progress is 0, which counts no shell
            // and avoids a division by zero.
            const float p = anim.GetPlaying(w, playing) && playing.length > 0.0f ? playing.time / playing.length : 0.0f;
            // In a three-shell clip the first shell counts at about 0.1 of its length (0.1 * 3 +
            // 0.7 = 1), the second at 0.43 and the third at 0.77. Even at full progress 3.7
            // truncates to 3, so a clip cannot load more than its own shells. One shell goes in
            // per frame at most; a long frame catches up in the following ones.
            if (std::trunc(p * float(m_shells_per_clip) + kShellCountLead) > float(m_shells_inserted)) {
                ++m_shells_inserted;
                InsertShells(1);
            }
            const wsWeapon::WeaponData& b0 = w.GetBarrel(false);
            const bool stockOut = b0.max_bullets_count != -1 && w.GetSpareBullets(false) <= 0;
            // The running insert clip is not cut: the phase only tells `NextClip` to play the end
            // clip once the hands are free. The spare count is ignored for a barrel without a
            // maximum.
            if (m_shells_per_clip == 0 || stockOut || b0.remaining >= b0.magazine_capacity)
                w.SetShellReloadPhase(PHASE_END_NEXT);
        } else if (w.GetShellReloadPhase() == PHASE_END && anim.GetRemainingAnimTime(w) < kShellEaseOutBeforeEnd) {
            EaseOut();
            w.SetShellReloadPhase(PHASE_START);
            Deactivate();
        }
    } else if (m_state == WS_MS_FINISHING) {
        // Same ending as in the active state, but it goes straight to leaving without
        // `Deactivate`.
        if (anim.GetRemainingAnimTime(w) < kShellEaseOutBeforeEnd) {
            EaseOut();
            w.SetShellReloadPhase(PHASE_START);
            SetState(WS_MS_LEAVING);
        }
    } else if (m_state == WS_MS_LEAVING) {
        // The branches are exclusive, so a state set to leaving above is handled on the next call.
        // This is the final teardown: phase, blur speed, scene blur, offsets and weapon mode all
        // return to normal.
        w.SetShellReloadPhase(PHASE_START);
        w.GetDofBlend().intensity_speed = 1.0f;
        w.SetSceneDOF(false);
        SetState(WS_MS_INACTIVE);
        w.ChangeOffset(kShellLeaveOffset, WS_WM_NORMAL);
        w.SetMode(WS_WM_NORMAL);
    }
}
