// The weapon's frame: a weapon lying in the world runs as an item; a held one counts its timers,
// runs its modes and, as its owner's active weapon, fires; a local player's also drives the view.
#include <algorithm>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

namespace {

// Below this share of breath left a locked aim shows the breath bar.
constexpr float kLowBreath = 0.5f;

}  // namespace

void wsWeapon::AdvanceTime(float dt)
{
    if (IsItem()) {
        wsItem::AdvanceTime(dt);
        return;
    }
    // A mode lent by another weapon (the pick-up of a weapon lying in the world) runs for it.
    wsModeBase* active = GetActiveMode();
    if (active && active->GetWeapon() != this) {
        active->AdvanceTime(dt);
        return;
    }
    AdvanceShotTimers(dt);
    for (WeaponData& barrel : m_barrels) {
        // The round and shell appear and vanish when the reload's clip reaches them.
        if (barrel.bullet_show_delay > 0.0f) {
            barrel.bullet_show_delay = std::max(barrel.bullet_show_delay - dt, 0.0f);
            if (barrel.bullet_show_delay == 0.0f) SetRoundObjectsVisible(barrel, true);
        }
        if (barrel.bullet_hide_delay > 0.0f) {
            barrel.bullet_hide_delay = std::max(barrel.bullet_hide_delay - dt, 0.0f);
            if (barrel.bullet_hide_delay == 0.0f) SetRoundObjectsVisible(barrel, false);
        }
    }
    // The input type first: an AI owner's weapon, the common case, stops without the cast.
    BaseObject* owner = GetOwner();
    if (!owner || !IsOwnerPlayer()) return;
    const auto* destroyable = dynamic_cast<DestroyableObject*>(owner);
    if (destroyable && destroyable->GetDestroyed()) return;
    RunHeldFrame(dt);
}

void wsWeapon::RunHeldFrame(float dt)
{
    UpdateHoldFire();
    if (m_two_hands) {
        for (int i = 0; i < 2; ++i) {
            WeaponData& barrel = m_barrels[i];
            if (barrel.shot_node_hold <= 0.0f) continue;
            barrel.shot_node_hold = std::max(barrel.shot_node_hold - dt, 0.0f);
            if (barrel.shot_node_hold == 0.0f) StopShootNodeAnimations(i == 1);
        }
    }
    // A weapon the inventory holds but does not show still runs its modes (a change leaving it),
    // but fires and changes its stack only as the active one.
    RunModes(dt);
    if (!IsActiveWeapon()) return;
    RunFiringSteps(dt);
    if (m_last_shot_time == 0.0f) ResetIdleTime();
    if (!IsOwnerLocalPlayer()) return;
    ReportShots();
    RunLocalPlayerView(dt);
}

void wsWeapon::RunLocalPlayerView(float dt)
{
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    ControllableObject* owner = GetOwnerObject();
    if (m_requests & (WS_RQ_GRENADE_PREV | WS_RQ_GRENADE_NEXT))
        host.SwitchGrenade(owner, (m_requests & WS_RQ_GRENADE_NEXT) != 0);
    RunIdle(dt);
    KickOffset(dt);
    UpdateFovKick(dt);
    // The resting pose lives on the inventory's first-person mixer: without one nothing would
    // ever report it playing, and it would restart every frame.
    if (GetWeaponMixer()) Default(owner && host.IsShortIdle(owner));
    AdvanceLastShotTime(dt);
    AdvanceBoltAnimations(dt);
    InterpolateFOV(dt);
    UpdateBreathIndicator();
    AdvanceHitAnimation(dt);
    InterpolateDOF(dt);
}

void wsWeapon::UpdateBreathIndicator()
{
    Actor* actor = GetOwnerActor();
    ActorProperties* properties = actor ? actor->GetActorProperties() : nullptr;
    if (!properties) return;
    const uint32_t type = GetActiveModeType();
    const bool recover = !(type == WS_WM_KILL_SHOT || properties->IsHoldingBreath());
    properties->UpdateBreathHoldTime(recover);
    const float ratio = std::clamp(properties->GetBreathHoldTimeRatio(), 0.0f, 1.0f);
    tvk::WeaponGameHost& rules = tvk::WeaponGameHost::Get();
    bool show;
    if (rules.GetGameNameID() != 0) {
        show = rules.ShowsBreathIndicator();
    } else {
        show = (type == WS_WM_KILL_SHOT || type == WS_WM_LOCK) && (!recover || ratio < kLowBreath);
    }
    tvk::WeaponPlayerHost::Get().SetProgress(GetOwnerObject(), show, show ? ratio : -1.0f);
}
