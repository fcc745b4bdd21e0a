// The close-combat strike: the request, the strike's clip or timer, and the probe that deals it.
#include "weapons/wsModeCloseCombat.h"

#include <cmath>

#include "files/XMLElement.h"
#include "foundation/SessionManager.h"
#include "objects/ControllableObject.h"
#include "objects/DamageInfo.h"
#include "script/GameParams.h"
#include "weapons/WeaponActionHost.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"

namespace {

// A strike by an owner that is not a local player.
constexpr float kTimedStrike = 1.0f;
// Seconds, as above, for a strike made with the close-combat item.
constexpr float kTimedItemStrike = 0.6f;
// The last part of the strike in which nothing is hit any more.
constexpr float kStrikeWindowEnd = 0.4f;
// The clip's last part in which the weapon blends back.
constexpr float kStrikeLeaveBefore = 0.2f;
// Seconds over which the weapon blends to the strike's offsets and back.
constexpr float kStrikeOffset = 0.2f;
constexpr float kItemStrikeOffset = 0.1f;
// The probe from a player's camera, and from anyone else's centre.
constexpr float kCameraReach = 2.0f;
constexpr float kBodyReach = 1.33f;
constexpr float kBodyProbeHeight = 0.5f;
// Radians: 10 degrees to one side, then to the other.
constexpr float kCameraTurns[] = {-0.174533f, 0.174533f};
constexpr float kBodyTurns[] = {0.349066f, -0.261799f};
// A target whose facing agrees this much with the strike is struck from behind.
constexpr float kBackstabDot = 0.7f;

// Null when the owner is not a `ControllableObject`.
ControllableObject* StrikerOf(const wsWeapon& weapon) { return dynamic_cast<ControllableObject*>(weapon.GetOwner()); }

// `v` turned about the vertical axis.
VECTOR3 TurnAboutVertical(const VECTOR3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Height and length are kept, and a positive angle turns +z towards +x: (0, 0, 2) turned by
    // 0.174533 gives about (0.35, 0, 1.97).
    return VECTOR3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

bool CanStrikeFrom(uint32_t type)
{
    // Close combat itself is not listed, so a running strike cannot start another.
    return type == WS_WM_NORMAL || type == WS_WM_AIM || type == WS_WM_OBSTACLE || type == WS_WM_RELOAD;
}

}  // namespace

tvk::WeaponModeAnimation& wsModeCloseCombat::Anim() { return tvk::WeaponModeAnimation::Get(); }

void wsModeCloseCombat::ParseXMLElement(XMLElement* element)
{
    wsModeBase::ParseXMLElement(element);
    // The base class returns quietly on null, so the test is needed again here.
    if (!element) return;
    element->GetAttributeValue("attack_start", m_attack_start);
    element->GetAttributeValue("effect_category", m_effect_category);
}

bool wsModeCloseCombat::ProcessRequests(uint32_t requests)
{
    if (!m_weapon || m_item_weapon == m_weapon || !(requests & WS_RQ_CLOSE_COMBAT)) return false;
    wsWeapon& w = *m_weapon;
    const uint32_t current = w.GetActiveModeType();
    if (!CanStrikeFrom(current)) return false;
    tvk::WeaponModeAnimation& anim = Anim();
    // A clip other than idle blocks the strike, except during a reload, which is cut short below
    // instead.
    if (current != WS_WM_RELOAD && anim.IsSlavePlaying(w, false) && !anim.IsIdlePlaying(w)) return false;
    if (w.GetModeStack().GetPendingPush() == this || w.GetActiveMode() == this) return false;
    // For an owner that is not a player no mode is pushed; the request goes straight to the body's
    // strike below.
    if (w.IsOwnerPlayer()) {
        wsModeBase* active = w.GetActiveMode();
        if (current == WS_WM_RELOAD && active) {
            // The reload is told before the pop, while it is still the active mode.
            active->PrepareForcedLeave(WS_LR_INTERRUPT);
            w.PopWeaponMode();
        }
        Activate();
    }
    tvk::WeaponActionHost& host = tvk::WeaponActionHost::Get();
    ControllableObject* owner = StrikerOf(w);
    host.DoCloseCombatShort(owner);
    if (SessionManager::IsServer()) host.SendCloseCombat(owner);
    return true;
}

bool wsModeCloseCombat::Enter()
{
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_CLOSE_COMBAT);
    // Null tells `AdvanceTimeWithItem` that the item has yet to be taken out; a pointer left from
    // an earlier strike would skip that step.
    m_item_weapon = nullptr;
    return true;
}

bool wsModeCloseCombat::Leave()
{
    SetState(WS_MS_INACTIVE);
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    return true;
}

// Runs a strike by the clock instead of a clip. With a duration of 1.0, a window end of 0.4 and an
// attack start of 0.1, hits are possible from about 0.1 to 0.6 seconds. The entering frame only
// sets the timers and uses up no time.
void wsModeCloseCombat::AdvanceTimed(float dt, float duration, float windowEnd)
{
    if (m_state == WS_MS_ENTERING) {
        m_strike_countdown = m_attack_start;
        m_timer = duration;
        SetState(WS_MS_ACTIVE);
    } else if (m_state == WS_MS_ACTIVE) {
        m_timer -= dt;
        if (m_timer <= 0.0f) Deactivate();
        else if (m_timer > windowEnd) CloseCombatProgress(dt);
    }
}

void wsModeCloseCombat::AdvanceTime(float dt)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    wsInventory* inventory = w.GetItemInventory();
    // Holding an item selects the other path for local and other owners alike, and it is looked up
    // anew each frame.
    if (inventory && inventory->GetCloseCombatItem()) {
        AdvanceTimeWithItem(dt);
        return;
    }
    if (!w.IsOwnerLocalPlayer()) {
        AdvanceTimed(dt, kTimedStrike, kStrikeWindowEnd);
        return;
    }
    tvk::WeaponModeAnimation& anim = Anim();
    if (m_state == WS_MS_ENTERING) {
        // Without the clip there is nothing to time the strike by, so the mode ends before it can
        // hit.
        if (!anim.PlayAnimation(w, 1, "combat_short", -1.0f, -1.0f)) {
            Deactivate();
            return;
        }
        m_strike_countdown = m_attack_start;
        SetState(WS_MS_ACTIVE);
        EnterOffset(kStrikeOffset);
    } else if (m_state == WS_MS_ACTIVE) {
        // The end of the clip ends the strike. This is tested first because the times read below
        // belong to a playing clip.
        if (!anim.IsSlavePlaying(w, false)) {
            if (inventory) inventory->SetCloseCombatItemVisible(false);
            Deactivate();
            return;
        }
        tvk::WeaponModeAnimation::Playing playing;
        anim.GetPlaying(w, playing);
        const float left = playing.length - playing.time;
        if (inventory) {
            // Hiding is tested first, so it wins in a short clip. In a clip of 1.0 second the item
            // shows from 0.2 to 0.8.
            if (left < kItemMargin) inventory->SetCloseCombatItemVisible(false);
            else if (playing.time > kItemMargin) inventory->SetCloseCombatItemVisible(true);
        }
        if (left < kStrikeLeaveBefore) LeaveOffset(kStrikeOffset);
        // Counted from the clip's end: a clip of 1.0 second can hit until 0.6, and one of 0.4
        // seconds or less never reaches the hit test.
        if (left > kStrikeWindowEnd) CloseCombatProgress(dt);
    }
}

// For a local player the strike is spread over frames: the first starts the offset blend, the next
// takes out the item and starts its clip, and later ones test for hits until the clip ends. The
// inventory is used unchecked because `AdvanceTime` has already found it.
void wsModeCloseCombat::AdvanceTimeWithItem(float dt)
{
    wsWeapon& w = *m_weapon;
    if (!w.IsOwnerLocalPlayer()) {
        // The item's strike has no closing margin: it may hit until its last frame.
        AdvanceTimed(dt, kTimedItemStrike, 0.0f);
        return;
    }
    if (m_state == WS_MS_ENTERING) {
        SetState(WS_MS_ACTIVE);
        EnterOffset(kItemStrikeOffset);
        return;
    }
    if (m_state != WS_MS_ACTIVE) return;
    wsInventory& inventory = *w.GetItemInventory();
    tvk::WeaponModeAnimation& anim = Anim();
    // Runs once per strike, as the pointer is set below and cleared again by `Enter` or
    // `RestoreWeapon`.
    if (!m_item_weapon) {
        auto* item = dynamic_cast<wsWeapon*>(inventory.GetCloseCombatItem());
        // An item that is not a weapon has no clip to play, so the strike ends here.
        if (!item) {
            Deactivate();
            return;
        }
        m_item_weapon = item;
        inventory.SetActiveItem(item);
        tvk::WeaponActionHost::Get().ConstructAnimation(w, *item);
        anim.PlayAnimation(*item, 1, "combat_short", -1.0f, -1.0f);
        auto* itemMode = dynamic_cast<wsModeCloseCombat*>(item->GetMode(WS_WM_CLOSE_COMBAT));
        // The item's own attack delay counts when it has a close-combat mode, otherwise this
        // weapon's.
        m_strike_countdown = itemMode ? itemMode->GetAttackStart() : m_attack_start;
        // The item's stack now points at a mode that belongs to another weapon; `RestoreWeapon`
        // has to take it out again.
        item->GetModeStack().SetActiveMode(this);
    }
    // Also reached in the frame that started the clip, so an item whose clip did not start is put
    // back at once.
    if (!anim.IsSlavePlaying(*m_item_weapon, false)) {
        RestoreWeapon();
        LeaveOffset(kItemStrikeOffset);
        Deactivate();
        return;
    }
    CloseCombatProgress(dt);
}

void wsModeCloseCombat::ShowRoundObjects(wsWeapon& weapon)
{
    tvk::WeaponModeAnimation& anim = Anim();
    const bool loaded = weapon.GetBarrel(false).remaining > 0;
    for (bool barrel1 : {false, true}) {
        const bool always = (weapon.GetBarrel(barrel1).mode_flags & wsWeapon::MODE_BULLET_ALWAYS_VISIBLE) != 0;
        // Both conditions must hold: an empty weapon shows no round even when the barrel's flag
        // asks for one.
        anim.SetBulletObjectVisible(weapon, weapon.GetBulletObjectName(barrel1), loaded && always);
        anim.SetBulletObjectVisible(weapon, weapon.GetShellObjectName(barrel1), loaded && always);
    }
}

void wsModeCloseCombat::RestoreWeapon()
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    if (wsInventory* inventory = w.GetItemInventory()) inventory->SetActiveItem(&w);
    tvk::WeaponActionHost::Get().ConstructAnimation(w, w);
    Anim().PlayAnimation(w, 1, "default", -1.0f, -1.0f);
    ShowRoundObjects(w);
    // The item no longer runs this mode: no pointer to it stays behind in the item's stack.
    if (m_item_weapon && m_item_weapon->GetActiveMode() == this) m_item_weapon->GetModeStack().SetActiveMode(nullptr);
    m_item_weapon = nullptr;
}

// The countdown is also the state of the hit test: above zero it waits, at zero it probes each
// frame, and below zero the strike is spent.
void wsModeCloseCombat::CloseCombatProgress(float dt)
{
    if (m_strike_countdown < 0.0f) return;
    if (m_strike_countdown > 0.0f) {
        // Clamped because a negative value means spent. From 0.1 with frames of 0.04 it runs 0.06,
        // 0.02, 0, and the third frame probes; unclamped it would reach -0.02 and the next call
        // would give up.
        m_strike_countdown = std::max(m_strike_countdown - dt, 0.0f);
        if (m_strike_countdown > 0.0f) return;
    }
    if (m_item_weapon && m_item_weapon->GetBulletName() && !m_item_weapon->IsShootCloseCombat()) {
        m_item_weapon->Shoot(-1.0f, false, true, nullptr, -1, nullptr, nullptr);
        // Marks the strike as spent, so the item fires one shot and not one per frame.
        m_strike_countdown = -1.0f;
        return;
    }
    Probe();
}

// A miss answers false and leaves the countdown at zero, so the next frame inside the window tries
// again.
bool wsModeCloseCombat::Probe()
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponActionHost& host = tvk::WeaponActionHost::Get();
    ControllableObject* owner = StrikerOf(w);
    const bool fromCamera = w.IsOwnerLocalPlayer() || w.getInputType() == INPUT_REMOTE_PLAYER;
    VECTOR3 origin(0.0f, 0.0f, 0.0f);
    VECTOR3 direction(0.0f, 0.0f, 1.0f);
    float reach = kCameraReach;
    if (fromCamera) {
        host.GetCamera(owner, origin, direction);
    } else {
        host.GetCenterAndDirection(owner, origin, direction);
        origin.y += kBodyProbeHeight;
        reach = kBodyReach;
    }
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Guards the division below against a direction of zero length.
    if (length <= 0.0f) return false;
    // The length of `v` is the reach, so `origin + v` is the far end of the ray.
    const VECTOR3 v = direction * (reach / length);
    tvk::WeaponActionHost::RayHit hit;
    host.CastRay(owner, origin, origin + v, hit);
    for (float turn : fromCamera ? kCameraTurns : kBodyTurns) {
        // The turned rays are cast only while nothing has been hit, so a hit straight ahead takes
        // precedence over one to the side.
        if (hit.hit) break;
        // Cleared so that no field from the ray before is left in the result.
        hit = tvk::WeaponActionHost::RayHit{};
        host.CastRay(owner, origin, origin + TurnAboutVertical(v, turn), hit);
    }
    if (!hit.hit) return false;
    if (w.IsOwnerLocalPlayer()) w.SetLastShootTime(0.0f);
    // Spent before the object is looked at: a hit that carries no object also uses up the strike,
    // without dealing damage.
    m_strike_countdown = -1.0f;
    if (!hit.object) return true;
    float damage = SessionManager::IsMultiplayer() ? GameParams::DT_MP_CLOSE_FIGHT_DAMAGE
                                                   : GameParams::DT_PLAYER_TO_BOT_CLOSE_FIGHT_DAMAGE;
    const VECTOR3 facing = host.GetDirection(hit.object);
    if (facing.x * v.x + facing.y * v.y + facing.z * v.z > kBackstabDot) damage = kBackstabDamage;
    DamageInfo info;
    info.SetHitId2(hit.id2);
    info.SetHitId1(hit.id1);
    info.SetHitPartIndex(hit.part);
    info.SetDamage(damage);
    info.SetImpulse(kStrikeImpulse);
    info.SetHitNormal(hit.normal);
    info.SetHitPosition(hit.position);
    info.SetDirection(v);
    info.SetHitObject(hit.object);
    info.SetSource(w.GetOwner());
    info.SetHitKind(uint32_t(m_effect_category));
    host.CloseFightHit(hit.object, info);
    return true;
}
