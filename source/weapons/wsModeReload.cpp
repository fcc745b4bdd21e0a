// The ordinary reload: one clip, the bullets moved at its delay point, the far field blurred.
#include "weapons/wsModeReload.h"

#include <algorithm>

#include "files/XMLElement.h"
#include "objects/ControllableObject.h"
#include "scene/RenderParam.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

// The bolt settles this long after a reload clip starts.
constexpr float kReloadBoltSettle = 0.3f;
// The bullets move this long before the clip ends (without a reload delay).
constexpr float kReloadMoveBeforeEnd = 0.8f;
// The offsets and the blur go back this long before the clip ends.
constexpr float kReloadEaseOutBeforeEnd = 0.5f;
// Seconds of the offset blend, used on entering and again for the early return near the clip's
// end; the leaving state uses the shorter time below.
constexpr float kReloadOffsetIn = 0.25f;
constexpr float kReloadOffsetOut = 0.1f;
// The blur a reload starts: the depth of field narrowed to 1..40 and faded in.
constexpr float kReloadBlurStart = 1.0f;
constexpr float kReloadBlurEnd = 40.0f;
constexpr float kReloadBlurIntensity = 0.5f;
constexpr float kReloadBlurSpeed = 7.5f;
// A slowed world below this scale is treated as stopped (no speed correction).
constexpr float kReloadMinTimeScale = 0.001f;
// The reload sound's slot and the reload noise's kind.
constexpr int kReloadSound = 1;
constexpr int kReloadNoise = 1;

bool BarrelFlag(const wsWeapon::WeaponData& barrel, uint32_t flag) { return (barrel.flags & flag) != 0; }

}  // namespace

tvk::WeaponModeAnimation& wsModeReload::Anim() { return tvk::WeaponModeAnimation::Get(); }

// Without a world the time reads 0 instead of failing.
float wsModeReload::WorldTime()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

void wsModeReload::ParseXMLElement(XMLElement* element)
{
    wsModeBase::ParseXMLElement(element);
    if (!element) return;
    element->GetAttributeValue("bullet_show_delay", m_bullet_show_delay);
    // A value of 0 ties the bullets' move to the clip's end; any other value counts from the
    // clip's start.
    element->GetAttributeValue("bullet_reload_delay", m_bullet_reload_delay);
}

// Only starts the reload through the weapon and never pushes the mode itself. A mode already on
// the stack refuses, so pressing the button again does not restart a running reload.
bool wsModeReload::ProcessRequests(uint32_t requests)
{
    if (!m_weapon || !(requests & WS_RQ_RELOAD)) return false;
    if (m_weapon->IsWeaponModeOnStack(this) || m_weapon->IsShootCloseCombat()) return false;
    wsModeBase* aim = m_weapon->GetModeAim();
    // Noted before ReloadWeapon, which may change the weapon's mode; Leave clears it.
    m_aiming = aim && aim->IsActive();
    m_weapon->ReloadWeapon(false, tvk::WeaponGameHost::Get().IgnoreSlaveReloadPolicy());
    return true;
}

// Answers whether either barrel can be reloaded. A weapon held in both hands has both barrels
// checked, any other only the one asked for, and the AI gets its magazine filled instead of a
// check.
bool wsModeReload::PrepareReload(bool barrel1)
{
    if (!m_weapon) return false;
    wsWeapon& w = *m_weapon;
    // Flags left by an earlier reload would otherwise count in the result below and in ChooseName.
    for (bool b : {false, true}) w.GetBarrel(b).SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, false);
    const bool ai = w.getInputType() == INPUT_AI;
    if (ai) {
        w.FillMagazine();
    } else if (w.IsTwoHandsWeapon()) {
        w.CheckReload(false);
        w.CheckReload(true);
    } else {
        w.CheckReload(barrel1);
    }
    return BarrelFlag(w.GetBarrel(false), wsWeapon::BARREL_RELOAD_POSSIBLE) ||
           BarrelFlag(w.GetBarrel(true), wsWeapon::BARREL_RELOAD_POSSIBLE);
}

// For the local player this only records how the reload began and pushes the mode; AdvanceOrdinary
// does the rest. For other owners no mode is pushed: the sound, the noise and the bullet delays
// are set here at once.
void wsModeReload::Reload(bool barrel1)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    if (w.IsOwnerLocalPlayer()) {
        // Tells a reload asked for by button from an automatic one, which later decides between
        // "reload_last" and "reload_auto".
        m_manual = (w.GetRequests() & WS_RQ_RELOAD) != 0;
        m_barrel1 = barrel1;
        Activate();
        return;
    }
    wsWeapon::WeaponData& b0 = w.GetBarrel(false);
    if (!b0.bullet_template) return;
    if (w.getInputType() == INPUT_AI) w.FillMagazine();
    if (auto* owner = dynamic_cast<TransformObject*>(w.GetOwner())) {
        VECTOR3 position = owner->GetPosition();
        w.Play3DSound(kReloadSound, position);
    }
    w.MakeNoise(kReloadNoise);
    b0.bullet_show_delay = m_bullet_show_delay;
    if (!(b0.mode_flags & wsWeapon::MODE_BULLET_ALWAYS_VISIBLE)) {
        tvk::WeaponModeAnimation::Playing playing;
        // The bullet stays hidden for the length of the clip now playing, or not at all when none
        // plays.
        b0.bullet_hide_delay = Anim().GetPlaying(w, playing) ? playing.length : 0.0f;
    }
}

bool wsModeReload::Enter()
{
    m_bullets_moved = false;
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_RELOAD);
    m_reload_countdown = 0.0f;
    return true;
}

// Does not move the bullets, so a reload broken off before its delay point leaves the magazine as
// it was.
bool wsModeReload::Leave()
{
    m_bullets_moved = false;
    SetState(WS_MS_LEAVING);
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    m_aiming = false;
    return true;
}

// Cuts off what the entering step set going, as the clip will not run to its end. Both barrels are
// cleared because the delays may sit on either.
void wsModeReload::PrepareForcedLeave(wsModeLeaveReason /*reason*/)
{
    if (!m_weapon) return;
    for (bool b : {false, true}) {
        m_weapon->GetBarrel(b).bullet_show_delay = 0.0f;
        m_weapon->GetBarrel(b).bullet_hide_delay = 0.0f;
    }
    Anim().StopLastSound(*m_weapon);
}

bool wsModeReload::MovesBullets() const
{
    return m_weapon && (m_weapon->IsOwnerLocalPlayer() ||
                        m_weapon->getInputType() == INPUT_REMOTE_PLAYER);
}

// Quick reload wins over the rest, then an emptied barrel, then the plain clip. Call it once per
// barrel and reload, since it clears the flags it reads: a barrel emptied by its last shot first
// gives "reload_last" on a manual reload, but a second call with no rounds left would give
// "reload_empty".
const char* wsModeReload::ChooseBarrelName(bool barrel1)
{
    wsWeapon::WeaponData& b = m_weapon->GetBarrel(barrel1);
    const bool wasEmpty = BarrelFlag(b, wsWeapon::BARREL_WAS_EMPTY);
    const char* name;
    if (m_weapon->GetQuickReload())
        name = "reload_quick";
    else if (wasEmpty && b.last_shot)
        name = m_manual ? "reload_last" : "reload_auto";
    else if (wasEmpty || b.remaining == 0)
        name = "reload_empty";
    else
        name = "reload";
    ClearEmptyFlags(barrel1);
    return name;
}

void wsModeReload::ClearEmptyFlags(bool barrel1)
{
    wsWeapon::WeaponData& b = m_weapon->GetBarrel(barrel1);
    b.last_shot = false;
    b.SetFlag(wsWeapon::BARREL_WAS_EMPTY, false);
}

// Builds the clip's name from the barrels' state, with the rail suffix before the side. For
// example, a two-handed weapon on rails whose left barrel alone reloads, with rounds left and no
// quick reload, gives "reload_rail_L".
std::string wsModeReload::ChooseName(bool rail)
{
    std::string name;
    const char* side = nullptr;
    if (!m_weapon->IsTwoHandsWeapon()) {
        if (m_barrel1) {
            name = "reload_2";
            ClearEmptyFlags(true);
        } else {
            name = ChooseBarrelName(false);
        }
    } else {
        const bool right = BarrelFlag(m_weapon->GetBarrel(false), wsWeapon::BARREL_RELOAD_POSSIBLE);
        const bool left = BarrelFlag(m_weapon->GetBarrel(true), wsWeapon::BARREL_RELOAD_POSSIBLE);
        const char* rightName = right ? ChooseBarrelName(false) : nullptr;
        const char* leftName = left ? ChooseBarrelName(true) : nullptr;
        if (rightName && leftName) {
            // Both barrels share one clip, so two different names fall back to the plain "reload".
            name = std::string(rightName) == leftName ? rightName : "reload";
        } else if (rightName || leftName) {
            name = rightName ? rightName : leftName;
            side = rightName ? "_R" : "_L";
        } else {
            name = "reload";
        }
    }
    if (rail) name += "_rail";
    if (side) name += side;
    return name;
}

// The input type less the first local player's gives the crosshair's player index, counted from 0.
void wsModeReload::ReportStart(float seconds)
{
    if (m_weapon->IsOwnerLocalPlayer())
        tvk::WeaponGameHost::Get().CrosshairReloadStart(m_weapon->getInputType() - ControllableObject::kFirstLocalPlayer,
                                                        seconds);
}

void wsModeReload::ReportEnd()
{
    if (m_weapon->IsOwnerLocalPlayer())
        tvk::WeaponGameHost::Get().CrosshairReloadEnd(m_weapon->getInputType() - ControllableObject::kFirstLocalPlayer);
}

void wsModeReload::StartBlur(float intensitySpeed)
{
    if (m_weapon->IsMountedWeapon()) return;
    WeaponDofBlend& dof = m_weapon->GetDofBlend();
    // Start and end take their targets at once, so the range does not slide; only the intensity
    // fades, from 0 to 0.5.
    dof.start = dof.target_start = kReloadBlurStart;
    dof.end = dof.target_end = kReloadBlurEnd;
    dof.intensity = 0.0f;
    dof.target_intensity = kReloadBlurIntensity;
    dof.intensity_speed = intensitySpeed;
    RenderParam::DeactivateDOF();
}

void wsModeReload::AdvanceTime(float dt)
{
    if (m_weapon) AdvanceOrdinary(dt);
}

// Runs the reload's states. Entering falls through to the active part in the same call, so a
// reload without a clip can move its bullets and pop at once, and the first dt already counts
// against the delay.
void wsModeReload::AdvanceOrdinary(float dt)
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = Anim();
    ControllableObject* owner = dynamic_cast<ControllableObject*>(w.GetOwner());
    if (m_state == WS_MS_ENTERING) {
        tvk::WeaponPlayerHost& player = tvk::WeaponPlayerHost::Get();
        const bool rail = player.IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayRail) ||
                          player.IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayRailSeveralPlayers);
        m_bullets_moved = false;
        // The bonus plays no clip; the flags ChooseName would have cleared are cleared here
        // instead, so that they do not affect the next reload's name.
        if (player.IsBonusInstantReload(owner)) {
            for (bool b : {false, true}) {
                if (b && !w.IsTwoHandsWeapon()) continue;
                if (BarrelFlag(w.GetBarrel(b), wsWeapon::BARREL_RELOAD_POSSIBLE)) ClearEmptyFlags(b);
            }
        } else {
            const std::string name = ChooseName(rail);
            w.GetBarrel(m_barrel1).bolt_delay = kReloadBoltSettle;
            anim.PlayAnimation(w, 1, name.c_str(), -1.0f, -1.0f);
            const wsWeapon::WeaponData& b0 = w.GetBarrel(false);
            float speed = (b0.upgrade_flags & wsWeapon::UPGRADE_RELOAD_SPEED) ? b0.reload_speed_multiplier : 1.0f;
            World* world = BaseObject::GetWorld();
            const float scale = world ? world->GetTimeScale() : 1.0f;
            // Makes up for the slowed world: at a time scale of 0.5 a speed of 1 becomes 2. The
            // lower limit keeps the division away from zero.
            if (tvk::WeaponGameHost::Get().IsBonusSlowTime(w.getInputType() - ControllableObject::kFirstLocalPlayer) &&
                scale > kReloadMinTimeScale)
                speed /= scale;
            // The new end time is now plus the rest of the clip at the new speed: 2 seconds left
            // at speed 2 end 1 second from now.
            if (speed != 1.0f) anim.ScalePlayingSpeed(w, speed, WorldTime() + anim.GetRemainingAnimTime(w) / speed);
            // Asked again after the scaling, so that the crosshair follows the clip as it will
            // really play.
            ReportStart(anim.GetRemainingAnimTime(w));
            w.Play2DSound(kReloadSound);
            w.MakeNoise(kReloadNoise);
            wsWeapon::WeaponData& barrel = w.GetBarrel(m_barrel1);
            barrel.bullet_show_delay = m_bullet_show_delay;
            if (!(barrel.mode_flags & wsWeapon::MODE_BULLET_ALWAYS_VISIBLE)) {
                tvk::WeaponModeAnimation::Playing playing;
                barrel.bullet_hide_delay = anim.GetPlaying(w, playing) ? playing.length : 0.0f;
            }
            m_reload_countdown = m_bullet_reload_delay;
        }
        w.SetShellReloadPhase(wsModeReloadShotgun::PHASE_END);
        EnterOffset(kReloadOffsetIn);
        StartBlur(kReloadBlurSpeed);
        SetState(WS_MS_ACTIVE);
    }
    m_reload_countdown = std::max(m_reload_countdown - dt, 0.0f);
    if (m_state == WS_MS_ACTIVE) {
        if (anim.IsSlavePlaying(w, false)) {
            const float left = anim.GetRemainingAnimTime(w);
            // Without a delay a clip of 2 seconds moves the bullets after about 1.2; with a delay
            // of 0.6 they move once 0.6 seconds have been counted down, whatever the clip's
            // length.
            const bool due = m_bullet_reload_delay == 0.0f ? left < kReloadMoveBeforeEnd : m_reload_countdown <= 0.0f;
            if (!m_bullets_moved && MovesBullets() && due) ReloadBullets();
            if (left < kReloadEaseOutBeforeEnd) {
                LeaveOffset(kReloadOffsetIn);
                if (!w.IsMountedWeapon()) w.GetDofBlend().target_intensity = 0.0f;
            }
        } else {
            // Catches a clip that ended before the move was due, for instance one shorter than the
            // delay, so that a finished reload still loads the weapon.
            if (!m_bullets_moved && MovesBullets()) ReloadBullets();
            Deactivate();
        }
    } else if (m_state == WS_MS_LEAVING) {
        const wsWeapon::WeaponData& b1 = w.GetBarrel(true);
        if (!(b1.mode_flags & wsWeapon::MODE_BULLET_ALWAYS_VISIBLE)) {
            anim.SetBulletObjectVisible(w, w.GetBulletObjectName(true), false);
            anim.SetBulletObjectVisible(w, w.GetShellObjectName(true), false);
        }
        LeaveOffset(kReloadOffsetOut);
        // Matches StartBlur, which leaves a mounted weapon without blur, so there is nothing to
        // fade back.
        if (!w.IsMountedWeapon()) {
            w.GetDofBlend().intensity_speed = 1.0f;
            w.SetSceneDOF(false);
        }
        ReportEnd();
        SetState(WS_MS_INACTIVE);
    }
}

// The flag lets the bullets move once per reload, though both the delay point and the clip's end
// may ask for it; Enter clears it for the next one. A two-handed weapon fills both barrels
// together, any other only the barrel the reload was started for.
void wsModeReload::ReloadBullets()
{
    if (!m_weapon || m_bullets_moved) return;
    m_bullets_moved = true;
    wsWeapon& w = *m_weapon;
    if (w.IsTwoHandsWeapon()) {
        for (bool b : {false, true}) {
            w.TakeMagazine(b);
            w.GetBarrel(b).bolt_delay = 0.01f;
        }
        return;
    }
    w.TakeMagazine(m_barrel1);
    // A network client would tell the server how many bullets it took; single play has none.
}
