// The aim mode: when the aim button pushes or pops it, and its blended entry and exit.
#include "weapons/wsModeAim.h"

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraSway.h"
#include "foundation/BuildSwitches.h"
#include "gui/Gui.h"
#include "objects/ControllableObject.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"

namespace {

// The level statistic of aims through a scope.
constexpr int32_t kAimStatScopeAims = 10;
// The blend of a clip when the mixer plays none.
constexpr float kAimDefaultBlend = 0.5f;
// A shot carries over only when more than this of it is left.
constexpr float kAimCarryMargin = 0.1f;
// The blend time given to the shot clip when it is restarted over the new pose.
constexpr float kAimCarryBlend = 0.1f;
// The sway of a shooting gallery's aim is this share of the mode's.
constexpr float kAimGallerySwayShare = 0.2f;
// Used by LeaveFast only; the blended exit starts the screen lerp with 0.
constexpr float kAimFastScreenLerp = 0.1f;

tvk::WeaponModeAnimation& AimAnimation() { return tvk::WeaponModeAnimation::Get(); }

// Null when the weapon has no owner or the owner is not a ControllableObject.
ControllableObject* AimOwner(wsWeapon& weapon) { return dynamic_cast<ControllableObject*>(weapon.GetOwner()); }

}  // namespace

wsModeAim::wsModeAim() : wsModeHudBase(WS_WM_AIM)
{
    m_fov = kDefaultAimFov;
    m_sway = kDefaultSway;
}

// Both kinds lie on top of the aim mode, so LeaveStep keeps the aim view when one of them comes
// next. Null is not a lock mode.
bool wsModeAim::IsLockMode(const wsModeBase* mode)
{
    return mode && (mode->GetModeType() == WS_WM_LOCK || mode->GetModeType() == WS_WM_KILL_SHOT);
}

// Null without a weapon, an owner actor or a controller that is a PlayerCameraHost, so callers
// check it before asking for the sway or the screen aim.
tvk::PlayerCameraHost* wsModeAim::OwnerCamera() const
{
    Actor* actor = m_weapon ? m_weapon->GetOwnerActor() : nullptr;
    return actor ? dynamic_cast<tvk::PlayerCameraHost*>(actor->GetControllerActor()) : nullptr;
}

// In pointer play EnterStep moves the camera towards the aim and, outside a shooting gallery,
// switches the sway off.
bool wsModeAim::IsPointerPlay() const
{
    return g_wii_controls || (m_weapon && tvk::WeaponPlayerHost::Get().IsLightGun(AimOwner(*m_weapon)));
}

void wsModeAim::ResetSway()
{
    tvk::PlayerCameraHost* camera = OwnerCamera();
    if (csPlayerCameraSway* sway = camera ? camera->GetCameraSway() : nullptr) sway->Reset();
}

// False means the weapon's situation blocks aiming at the moment; true means the requests were
// looked at, even if nothing changed. WS_RQ_AIM works as a toggle, while WS_RQ_AIM_HOLD aims for
// as long as it is set, which m_hold_latch remembers.
bool wsModeAim::ProcessRequests(uint32_t requests)
{
    if (!m_weapon) return false;
    wsWeapon& w = *m_weapon;
    if (!w.CanAim()) {
        // The status bar's slots are the local players'.
        if ((requests & WS_RQ_AIM) && w.IsOwnerLocalPlayer())
            tvk::WeaponGameHost::Get().StatusBarOnAim(w.getInputType() - ControllableObject::kFirstLocalPlayer, 0);
        return false;
    }
    if (g_gui && g_gui->IsLockedControlsTime()) return false;
    // Requests are swallowed until the hold is let go. The latch must be cleared along with the
    // flag, or the release would count as the end of a held aim further down and leave the mode.
    if (m_wait_release) {
        if (requests & WS_RQ_AIM_HOLD) return false;
        m_wait_release = false;
        m_hold_latch = false;
    }
    if (tvk::WeaponPlayerHost::Get().IsGameplayModeActive(AimOwner(w), tvk::WeaponPlayerHost::kGameplayRailSeveralPlayers))
        return false;
    const uint32_t type = w.GetActiveModeType();
    if (type != WS_WM_NORMAL && !w.IsAiming()) return false;
    tvk::WeaponModeAnimation& anim = AimAnimation();
    // Shots and idle clips do not block aiming; a shot under way is carried into the new pose by
    // ShotCarryOver. Any other playing clip has to finish first.
    if (anim.IsSlavePlaying(w, false) && !anim.IsPlayingShot(w) && !anim.IsIdlePlaying(w)) return false;
    // The aim mode is inactive while a lock mode lies on top of it. Without this test a request
    // would then try to enter aiming instead of leaving it.
    const bool lockOnTop = type == WS_WM_LOCK || type == WS_WM_KILL_SHOT;
    if (m_state == WS_MS_INACTIVE && !lockOnTop) {
        // Inactive but already on the stack: it must not be activated a second time.
        if (w.IsWeaponModeOnStack(this)) return true;
        // The latch is set only once the "aim" clip is known to exist. Hold set, still set, then
        // cleared gives enter, no change, leave.
        if (!m_hold_latch && (requests & WS_RQ_AIM_HOLD)) {
            if (!anim.HasAnimation(w, "aim")) return true;
            m_hold_latch = true;
        } else if (!(requests & WS_RQ_AIM) || !anim.HasAnimation(w, "aim")) {
            return true;
        }
        Activate();
        if (m_hud_texture) tvk::ActorGameHost::Get().AddLevelStat(0, kAimStatScopeAims, 1, nullptr);
        return true;
    }
    if (m_hold_latch && !(requests & WS_RQ_AIM_HOLD)) {
        m_hold_latch = false;
        return LeaveFromRequest();
    }
    if (requests & WS_RQ_AIM) return LeaveFromRequest();
    return true;
}

// Lock modes above this one come off the stack before Deactivate, and the lock's end sound is
// played for them.
bool wsModeAim::LeaveFromRequest()
{
    wsWeapon& w = *m_weapon;
    const uint32_t type = w.GetActiveModeType();
    if (type == WS_WM_LOCK || type == WS_WM_KILL_SHOT) {
        w.GetModeStack().TakeOffAbove(this);
        if (Actor* actor = w.GetOwnerActor(); actor && actor->GetActorProperties())
            actor->GetActorProperties()->PlayLockAimSound(LASC_END);
    }
    Deactivate();
    return true;
}

// Only marks the start. AdvanceTime does the work: at step 0 it starts the clip and blends, at
// step 1 it waits for the offset to arrive.
bool wsModeAim::Enter()
{
    SetState(WS_MS_ENTERING);
    m_step = 0;
    return true;
}

bool wsModeAim::Leave()
{
    SetState(WS_MS_LEAVING);
    m_step = 0;
    m_wait_release = false;
    m_keep_hud_on_enter = false;
    m_render_inactive = false;
    const wsModeBase* next = m_weapon ? m_weapon->GetNextMode() : nullptr;
    // When the reload may keep the aim view, the mode goes on rendering while inactive, and the
    // next EnterStep skips the camera lerp.
    if (next && next->GetModeType() == WS_WM_RELOAD && !tvk::WeaponGameHost::Get().DisableAimDuringReloadPolicy()) {
        m_render_inactive = true;
        m_keep_hud_on_enter = true;
    }
    return true;
}

// Returns the time reached in a running shot clip, or -1 when there is nothing to carry. With a
// clip of 0.5, time 0.3 is carried (0.4 is below 0.5), but 0.45 is not (0.55 is past the end). An
// empty barrel that reloads by itself carries nothing.
float wsModeAim::ShotCarryOver()
{
    wsWeapon& w = *m_weapon;
    const wsWeapon::WeaponData& b0 = w.GetBarrel(false);
    tvk::WeaponModeAnimation::Playing playing;
    if (!AimAnimation().IsPlayingShot(w) || !(b0.remaining > 0 || !b0.auto_reload)) return -1.0f;
    if (!AimAnimation().GetPlaying(w, playing) || playing.time + kAimCarryMargin >= playing.length) return -1.0f;
    return playing.time;
}

// Call it after starting the new clip, so that the offset and the field of view move at that
// clip's pace.
float wsModeAim::PlayingBlendTime()
{
    tvk::WeaponModeAnimation::Playing playing;
    return AimAnimation().GetPlaying(*m_weapon, playing) ? playing.blend_time : kAimDefaultBlend;
}

void wsModeAim::EnterStep(float carried)
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = AimAnimation();
    anim.PlayAnimation(w, 0, "aim", -1.0f, -1.0f);
    m_step = 1;
    w.SetMode(WS_WM_AIM);
    const float blend = PlayingBlendTime();
    EnterOffset(blend);
    w.ChangeFOV(m_fov, blend);
    tvk::PlayerCameraHost* camera = OwnerCamera();
    const bool pointer = IsPointerPlay();
    if (csPlayerCameraScreenAim* aim = camera ? camera->GetCameraScreenAim() : nullptr; aim && pointer && !m_keep_hud_on_enter)
        aim->StartCameraLerpToAim(blend, m_fov);
    if (csPlayerCameraSway* sway = camera ? camera->GetCameraSway() : nullptr) {
        // The gallery is tested first, so pointer play there still sways: a mode sway of 1.0 gives
        // 0.2, not 0.
        float amplitude = m_sway;
        if (tvk::WeaponPlayerHost::Get().IsShootingGallery(AimOwner(w)))
            amplitude = m_sway * kAimGallerySwayShare;
        else if (pointer)
            amplitude = 0.0f;
        sway->SetAmplitudes(amplitude, amplitude);
    }
    // Zero is a valid time, hence the test against the negative marker. Sounds are off while the
    // clip is started and moved to its old time, so that the restart does not play the shot's
    // sound again.
    if (carried >= 0.0f) {
        anim.EnableSounds(w, false);
        anim.PlayAnimation(w, 1, "aim_shot", kAimCarryBlend, -1.0f);
        anim.SetPlayingTime(w, 1, carried);
        anim.EnableSounds(w, true);
    }
}

// There are three exits. A lock mode next keeps the weapon mode, view and sway and only plays its
// start sound. A reload that keeps the scope leaves offset and field of view alone but resets the
// sway. Anything else blends the view back as well.
void wsModeAim::LeaveStep(float carried)
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = AimAnimation();
    anim.PlayAnimation(w, 0, "default", -1.0f, -1.0f);
    m_step = 1;
    const wsModeBase* next = w.GetNextMode();
    if (!IsLockMode(next)) w.SetMode(WS_WM_NORMAL);
    const float blend = PlayingBlendTime();
    if (IsLockMode(next)) {
        if (Actor* actor = w.GetOwnerActor(); actor && actor->GetActorProperties())
            actor->GetActorProperties()->PlayLockAimSound(LASC_START);
    } else {
        const bool scopeStays = next && next->GetModeType() == WS_WM_RELOAD &&
                                !tvk::WeaponGameHost::Get().DisableAimDuringReloadPolicy();
        if (!scopeStays) {
            LeaveOffset(blend);
            w.ChangeFOV(w.GetNextModeFOV(), blend);
        }
        tvk::PlayerCameraHost* camera = OwnerCamera();
        if (csPlayerCameraScreenAim* aim = camera ? camera->GetCameraScreenAim() : nullptr) aim->StartScreenLerp(0.0f);
        ResetSway();
    }
    if (carried >= 0.0f) {
        anim.EnableSounds(w, false);
        anim.PlayAnimation(w, 1, w.GetBarrel(false).last_shot ? "shot_last" : "shot", kAimCarryBlend, -1.0f);
        anim.SetPlayingTime(w, 1, carried);
        anim.EnableSounds(w, true);
    }
}

void wsModeAim::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    const bool entering = m_state == WS_MS_ENTERING;
    if (!entering && m_state != WS_MS_LEAVING) return;
    if (m_step == 0) {
        // Read before either step runs, because the steps start new clips and the shot's time
        // would be lost.
        const float carried = ShotCarryOver();
        if (entering)
            EnterStep(carried);
        else
            LeaveStep(carried);
        // The end of the blend is tested from the next call on, so an entry or exit takes at least
        // two calls.
        return;
    }
    if (AimAnimation().InterpolatingOffset(*m_weapon)) return;
    if (entering) {
        SetState(WS_MS_ACTIVE);
        m_keep_hud_on_enter = false;
    } else {
        SetState(WS_MS_INACTIVE);
    }
}

// The exit without a blend: the field of view changes at once and the mode is inactive on return,
// with no help from AdvanceTime. Without a weapon only the flags and the state change.
bool wsModeAim::LeaveFast()
{
    m_wait_release = false;
    m_keep_hud_on_enter = false;
    if (m_weapon) {
        AimAnimation().PlayAnimation(*m_weapon, 0, "default", -1.0f, -1.0f);
        m_weapon->ChangeFOV(m_weapon->GetNextModeFOV(), 0.0f);
        tvk::PlayerCameraHost* camera = OwnerCamera();
        if (csPlayerCameraScreenAim* aim = camera ? camera->GetCameraScreenAim() : nullptr)
            aim->StartScreenLerp(kAimFastScreenLerp);
        ResetSway();
    }
    SetState(WS_MS_INACTIVE);
    m_render_inactive = false;
    return true;
}

// Forgets the button's history, so a hold from before does not count as a latched aim later. The
// mode's state is not touched, and the sway is reset only for a local player's weapon.
void wsModeAim::OnWeaponDeactivate()
{
    m_hold_latch = false;
    m_wait_release = false;
    m_keep_hud_on_enter = false;
    if (m_weapon && m_weapon->IsOwnerLocalPlayer()) ResetSway();
}
