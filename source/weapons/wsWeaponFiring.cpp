// Firing: the firing steps of the weapon's frame, one frame of held fire on a barrel
// (`ShootWeapon`) and one shot (`Shoot`).
//
// Local players fire through their frame: the request word's fire bits reach `ShootWeapon`, which
// asks the owner's controller to shoot, and the controller calls `Shoot` back. AI actors fire only
// through their controller's direct calls of `Shoot`, which checks their interval itself. A remote
// player's shot is checked against the interval on the server too, with one frame's tolerance for
// the difference between the two peers' frames.
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/BaseActor.h"
#include "base/Log.h"
#include "controllers/ControllerActor.h"
#include "foundation/SessionManager.h"
#include "objects/ObjectTypes.h"
#include "scene/Mesh.h"
#include "sound/SoundController.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBullet.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsModeChangeWeapon.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

// A barrel counts as shooting this long after its last shot.
constexpr float kShootingWindow = 0.1f;
// Each shot holds the barrel's arm node animations this long.
constexpr float kShotNodeHold = 0.5f;
// The bolt animations wait this long after the shot that empties the magazine.
constexpr float kBoltDelay = 0.1f;
// The automatic reload waits this long after the last shot: aiming with a hidden weapon, aiming,
// not aiming.
constexpr float kAutoReloadWaitHiddenAim = 1.0f;
constexpr float kAutoReloadWaitAim = 0.5f;
constexpr float kAutoReloadWaitHip = 0.3f;
// One 3-D shot sound at most this often, for all weapons together.
constexpr float kShotSoundSpacing = 0.05f;
// The last shot time stops counting past this.
constexpr float kLastShotCountLimit = 10.0f;
constexpr float kEmptyClickVolume = 100.0f;

float WorldTime()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

}  // namespace

void wsWeapon::AdvanceShotTimers(float dt)
{
    for (WeaponData& barrel : m_barrels) barrel.time_since_shot += dt;
    m_last_step = dt;
}

TransformObject* wsWeapon::GetOwnerAimedObject()
{
    Actor* actor = GetOwnerActor();
    auto* controller = actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr;
    return controller ? controller->GetAimTargetObject() : nullptr;
}

bool wsWeapon::IsOwnerSprintingNow()
{
    Actor* actor = GetOwnerActor();
    auto* controller = actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr;
    return controller && controller->IsSprinting();
}

void wsWeapon::UpdateHoldFire()
{
    m_hold_fire = false;
    TransformObject* aimed = GetOwnerAimedObject();
    if (auto* actor = dynamic_cast<BaseActor*>(aimed)) {
        m_hold_fire = !AreTeamsHostile(GetOwnerTeam(), actor->GetTeamID());
    } else if (auto* mesh = dynamic_cast<Mesh*>(aimed)) {
        m_hold_fire = (mesh->GetMeshFlags() & Mesh::FLAG_FRIENDLY) != 0;
    }
    m_owner_sprints = IsOwnerSprintingNow();
}

void wsWeapon::RunModes(float dt)
{
    if (m_shoot_close_combat && (m_requests & WS_RQ_FIRE)) m_requests = (m_requests & ~WS_RQ_FIRE) | WS_RQ_CLOSE_COMBAT;
    m_modes.ProcessRequests(m_requests);
    m_modes.AdvanceActive(dt);
    if (!IsActiveWeapon()) return;
    wsModeBase* before = GetActiveMode();
    m_modes.ProcessModeChange();
    // The player's mode changes are what a run's log is read for.
    wsModeBase* after = GetActiveMode();
    if (after != before && IsOwnerLocalPlayer()) {
        const char* name = after ? after->GetModeName() : nullptr;
        LOG("weapon \"%s\": mode %s", GetItemName() ? GetItemName() : "", name ? name : after ? "(unnamed)" : "none");
    }
}

void wsWeapon::RunFiringSteps(float dt)
{
    ContinueBursts();
    RunDelayedAutoReload(dt);
    RunFire(dt);
    RunAutoReload();
}

void wsWeapon::ContinueBursts()
{
    for (bool barrel1 : {false, true}) {
        const WeaponData& b = Barrel(barrel1);
        if (b.remaining > 0 && b.burst_length >= 2 && !b.IsAuto() && b.burst_counter >= 1 &&
            b.burst_counter < b.burst_length)
            m_requests |= FireRequestOf(barrel1);
    }
}

bool wsWeapon::IsCompleteEmpty() const
{
    const WeaponData& b = m_barrels[0];
    return (b.flags & BARREL_RELOAD_POSSIBLE) && b.remaining == 0 && GetSpareBullets(false) < 1;
}

void wsWeapon::RunDelayedAutoReload(float dt)
{
    tvk::WeaponGameHost& host = tvk::WeaponGameHost::Get();
    const float delay = host.HasRules() ? host.GetDelayedAutoReloadPolicy() : 0.0f;
    const WeaponData& b = m_barrels[0];
    // The inventory that would make this its active weapon comes later; a held weapon is active.
    const bool holds = GetOwner() && IsActiveWeapon() && delay > 0.0f && (b.flags & BARREL_RELOAD_POSSIBLE) &&
                       b.remaining == 0;
    // Once it has fired the timer stays at -1 until the condition stops holding: one reload (or
    // one switch) per empty magazine.
    if (holds && m_delayed_reload_timer < 0.0f) return;
    // The indicator is on a local player's own crosshair: a remote player has none here.
    const bool local = IsOwnerLocalPlayer();
    const int32_t hud = getInputType() - ControllableObject::kFirstLocalPlayer;
    if (!holds) {
        if (local) host.CrosshairReloadEnd(hud);
        m_delayed_reload_timer = 0.0f;
        return;
    }
    if (m_delayed_reload_timer == 0.0f) {
        if (local && !IsCompleteEmpty()) host.CrosshairReloadStart(hud, delay);
        m_delayed_reload_timer += dt;
    } else if (m_delayed_reload_timer >= delay) {
        m_delayed_reload_timer = -1.0f;
        if (IsCompleteEmpty()) {
            if (GetActiveModeType() != WS_WM_CHANGE) PushChangeMode();
        } else {
            ReloadWeapon(false, false);
        }
    } else {
        m_delayed_reload_timer += dt;
    }
}

void wsWeapon::RunFire(float dt)
{
    wsModeBase* active = GetActiveMode();
    const bool may_fire = (m_requests & (WS_RQ_FIRE | WS_RQ_FIRE2)) && !GetDestroyed() && m_shooting_enabled &&
                          !m_hold_fire && GetActiveModeType() != WS_WM_OBSTACLE && (!active || active->CanForceLeave());
    if (!may_fire) {
        for (WeaponData& b : m_barrels) {
            b.SetFlag(BARREL_TRIGGER_RELEASED, true);
            b.fire_held_time = 0.0f;
        }
        return;
    }
    if (GetActiveModeType() == WS_WM_RELOAD && m_shell_reload_phase == 1 && active && m_barrels[0].IsTriggerReleased())
        active->PrepareForcedLeave(wsModeBase::WS_LR_SHOOT);
    if (m_owner_sprints) {
        for (WeaponData& b : m_barrels) b.fire_held_time = 0.0f;
        return;
    }
    for (bool barrel1 : {false, true}) {
        WeaponData& b = GetBarrel(barrel1);
        if (b.bullet_template && (m_requests & FireRequestOf(barrel1))) {
            ShootWeapon(dt, barrel1);
        } else {
            b.SetFlag(BARREL_TRIGGER_RELEASED, true);
            b.fire_held_time = 0.0f;
        }
    }
}

void wsWeapon::RunAutoReload()
{
    const WeaponData& b = m_barrels[0];
    if (b.remaining != 0 || !b.auto_reload) return;
    const float wait = IsAiming() ? (IsHiddenAim() ? kAutoReloadWaitHiddenAim : kAutoReloadWaitAim) : kAutoReloadWaitHip;
    if (!(m_last_shot_time > wait)) return;
    tvk::WeaponGameHost& host = tvk::WeaponGameHost::Get();
    if (!IsReloading() && !GetPushWeaponModeType() && host.HasRules() && host.GetAutoReloadPolicy())
        ReloadWeapon(false, false);
}

void wsWeapon::AdvanceLastShotTime(float dt)
{
    if (m_last_shot_time < 0.0f) return;
    if (m_last_shot_time > kLastShotCountLimit) m_last_shot_time = -1.0f;
    else m_last_shot_time += dt;
}

bool wsWeapon::IsShooting() const
{
    return m_barrels[0].time_since_shot < kShootingWindow || m_barrels[1].time_since_shot < kShootingWindow;
}

bool wsWeapon::IsShootBlockedByAnimation()
{
    if (!IsOwnerLocalPlayer()) return false;
    wsModeBase* active = GetActiveMode();
    if (active && active->IsChanging()) return true;
    // A one-shot clip of the hands (a reload, a draw) holds the shot back; a shot or an idle does not.
    return IsSlavePlaying(false) && !IsPlayingShot() && !IsIdlePlaying();
}

void wsWeapon::ShootWeapon(float dt, bool barrel1)
{
    wsModeBase* active = GetActiveMode();
    const uint32_t type = GetActiveModeType();
    if (!(type == WS_WM_NORMAL || type == WS_WM_OBSTACLE || (active && active->IsAiming()))) return;
    WeaponData& b = GetBarrel(barrel1);
    if (b.time_since_shot > b.shot_interval &&
        (b.IsTriggerReleased() || b.IsAuto() || b.burst_counter < b.burst_length) && !IsShootBlockedByAnimation()) {
        if (b.HasRound()) {
            AskOwnerToShoot(barrel1);
            if (b.IsTriggerReleased()) {
                b.time_since_shot = 0.0f;
                b.burst_counter = 0;
            } else if (b.shot_interval > 0.0f) {
                // The remainder keeps a steady fire at the exact rate whatever the frame rate.
                b.time_since_shot = std::fmod(b.time_since_shot, b.shot_interval);
            }
            ++b.burst_counter;
            b.SetFlag(BARREL_TRIGGER_RELEASED, false);
            b.shot_node_hold = kShotNodeHold;
        } else if (IsOwnerPlayer() && (IsOwnerLocalPlayer() || !SessionManager::IsServer())) {
            FireEmpty(barrel1);
        }
    }
    b.fire_held_time += dt;
}

void wsWeapon::FireEmpty(bool barrel1)
{
    WeaponData& b = GetBarrel(barrel1);
    b.fire_held_time = 0.0f;
    tvk::WeaponGameHost& host = tvk::WeaponGameHost::Get();
    if (host.HasRules()) {
        if (GetSpareBullets(barrel1) == 0 && host.GetSwitchWeaponIfZeroAmmo() && !m_mounted && m_switch_if_zero_ammo) {
            if (GetActiveModeType() != WS_WM_CHANGE) PushChangeMode();
        } else if (host.IsHotseat()) {
            ReloadWeapon(barrel1, false);
        }
    }
    if (s_empty_weapon_fire_sound) {
        if (SoundController* sounds = SoundController::GetInstance()) {
            sounds->StopSound(m_empty_fire_handle);
            m_empty_fire_handle = sounds->Play2DSound(s_empty_weapon_fire_sound, kEmptyClickVolume, 0.0f);
        }
    }
    ++m_empty_clicks;
    if (host.HasRules() && host.GetShootToReloadPolicy()) ReloadWeapon(barrel1, false);
}

void wsWeapon::PushChangeMode()
{
    wsModeBase* change = GetMode(WS_WM_CHANGE);
    if (!change) return;
    // The weapon ran dry: the change goes to a weapon that has ammunition.
    if (auto* own = dynamic_cast<wsModeChangeWeapon*>(change)) own->SwitchToUsableWeapon();
    PushWeaponMode(change);
}

bool wsWeapon::AskOwnerToShoot(bool barrel1)
{
    Actor* actor = GetOwnerActor();
    auto* controller = actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr;
    return controller && controller->Shoot(-1.0f, barrel1, nullptr, -1, nullptr, nullptr);
}

int32_t wsWeapon::Shoot(float spread, bool barrel1, bool ignoreEmpty, CollidableObject* /*target*/, int32_t /*part*/,
                        VECTOR3* origin, VECTOR3* direction)
{
    WeaponData& b = GetBarrel(barrel1);
    if (!b.bullet_template || (!b.HasRound() && !ignoreEmpty)) return 0;
    const bool shot = IsOwnerLocalPlayer() ? ShootAsLocalPlayer(b, ignoreEmpty, spread)
                                           : ShootAsRemoteOrAI(b, spread, origin, direction);
    return shot ? 1 : 0;
}

bool wsWeapon::IsIntervalPassed(const WeaponData& b) const
{
    if (b.time_since_shot > b.shot_interval) return true;
    if (getInputType() != INPUT_REMOTE_PLAYER) return false;
    // A client's own shots are the server's to check; on the server a remote player's shot may
    // come up to one frame early against this peer's frames, never more.
    if (!SessionManager::IsServer()) return true;
    return b.time_since_shot + m_last_step > b.shot_interval;
}

bool wsWeapon::ShootAsRemoteOrAI(WeaponData& b, float spread, const VECTOR3* origin,
                                 const VECTOR3* direction)
{
    if (!IsIntervalPassed(b)) return false;
    EmitParticles(0);
    wsBullet* last = EmitBullet(b.bullet_template, spread, &b, origin, direction, true);
    if (SessionManager::IsAuthority() && b.magazine_capacity != -1 && b.remaining > 0) --b.remaining;
    const float now = WorldTime();
    if (now - s_last_shot_time > kShotSoundSpacing) {
        VECTOR3 position = GetOwnerCameraPosition();
        if (const auto* owner = dynamic_cast<const TransformObject*>(GetOwner())) position = owner->GetPosition();
        Play3DSound(0, position);
        s_last_shot_time = now;
    }
    MakeNoise(0);
    b.time_since_shot = 0.0f;
    SetBulletObjectVisible(NameOrNull(b.bullet_object_name), false);
    const BaseObject* owner = GetOwner();
    LOG("weapon \"%s\": shot by '%s' at %.3f s, %d in the magazine", GetItemName() ? GetItemName() : "",
        owner && owner->GetName() ? owner->GetName() : "", double(now), int(b.remaining));
    NotifyOwnerOfShot(last);
    return true;
}

bool wsWeapon::ShootAsLocalPlayer(WeaponData& b, bool ignoreEmpty, float spread)
{
    if (!ignoreEmpty && b.remaining == 1) b.last_shot = true;
    if (SessionManager::IsAuthority() && !ignoreEmpty && b.magazine_capacity != -1 && b.remaining > 0) --b.remaining;
    const uint32_t type = GetActiveModeType();
    PlayShoot(&b == &m_barrels[1]);
    // The shot particles follow the shot animation's rule.
    if (type == WS_WM_NORMAL || type == WS_WM_OBSTACLE) b.shot_particles_pending = true;
    else if (IsAiming() && !IsHiddenAim()) b.shot_particles_pending = true;
    if (b.remaining == 0 && b.magazine_capacity != -1) b.bolt_delay = kBoltDelay;
    if (b.emit_bullet_count > 1) spread = IsAiming() ? m_aim_accuracy : m_accuracy;
    BaseObject* owner = GetOwner();
    m_pending_shots.push_back(
        std::make_unique<ShootedBullet>(m_shot_counter, b.emit_bullet_count, owner ? owner->GetID() : BaseObject::NO_ID));
    wsBullet* last = EmitBullet(b.bullet_template, spread, &b, nullptr, nullptr, false);
    ++m_shot_counter;
    m_last_shot_time = 0.0f;
    m_shoot_hit = false;
    Play2DSound(0);
    MakeNoise(0);
    SetBulletObjectVisible(NameOrNull(b.bullet_object_name), false);
    NotifyOwnerOfShot(last);
    return true;
}

void wsWeapon::NotifyOwnerOfShot(wsBullet* last)
{
    Actor* actor = GetOwnerActor();
    if (!actor) return;
    actor->OnEvent(tvk::weapons::kShootEvent, last);
    if (actor->GetType() == OT_ACTOR) actor->WeaponShoot();
}
