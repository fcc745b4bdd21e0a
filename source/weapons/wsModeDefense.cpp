// The defence against an attacking animal and the fall: the view, the hold, the release.
#include "weapons/wsModeDefense.h"

#include <algorithm>
#include <cstring>

#include "foundation/math/Angles.h"
#include "objects/ControllableObject.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeCloseCombat.h"
#include "weapons/wsWeapon.h"

namespace {

constexpr float kViewBlendSpeed = 5.0f;
constexpr float kDefenseOffset = 0.2f;
// The weapon mixer's blend while "defense_down" starts, and its usual one.
constexpr float kSharpBlend = 0.001f;
constexpr float kUsualBlend = 0.1f;
// The hit moves of a defence and a fall.
constexpr uint32_t kDefenseHitMove = 4;
constexpr uint32_t kFallHitMove = 6;
// The fall's view counts as level below this.
constexpr float kLevelPitchTime = 0.01f;
constexpr float kFallLeaveBefore = 0.4f;
// The first-person objects' field of view during the hold: 60 degrees.
constexpr float kHoldFov = 1.0471976f;
constexpr float kFailedBlend = 0.5f;
// The animal type whose failed defence the game counts.
constexpr int32_t kCountedAnimal = 4;

// Kept once for the program: the view of each variant and the hold's frozen bots.
struct DefenseWorking {
    // Index 0 belongs to the defence and index 1 to the fall, as TurnView and BlendView choose
    // them. The pitch is in radians, wrapped around zero.
    float start_pitch[2] = {0.0f, 0.0f};
    float blend[2] = {0.0f, 0.0f};
    float saved_fov = 0.0f;
    std::vector<uint32_t> frozen;
};
DefenseWorking& Working()
{
    static DefenseWorking working;
    return working;
}

tvk::WeaponModeAnimation& DefenseAnim() { return tvk::WeaponModeAnimation::Get(); }
tvk::WeaponActionHost& DefenseHost() { return tvk::WeaponActionHost::Get(); }

}  // namespace

const std::vector<uint32_t>& wsModeDefense::GetFrozenBots() { return Working().frozen; }

void wsModeDefense::ResetStatics() { Working() = DefenseWorking{}; }

ControllableObject* wsModeDefense::Owner() const
{
    // Null without a weapon, or when the weapon's owner is of another class.
    return m_weapon ? dynamic_cast<ControllableObject*>(m_weapon->GetOwner()) : nullptr;
}

BaseObject* wsModeDefense::Attacker() const
{
    return m_attacker == kNoObject ? nullptr : DefenseHost().FindObject(m_attacker);
}

bool wsModeDefense::AttackerGone() const
{
    BaseObject* attacker = Attacker();
    // An object can still be found by its id after the host counts it as destroyed, so both tests
    // are needed.
    return !attacker || DefenseHost().IsDestroyed(attacker);
}

void wsModeDefense::StartDefense(BaseObject* attacker, const VECTOR3& placement, int32_t specialAnimation, bool fall)
{
    if (!m_weapon || !attacker || DefenseHost().IsDestroyed(attacker)) return;
    // The reset comes before the fields are filled: should it end a running defence, Leave or
    // OnWeaponDeactivate sets m_attacker to kNoObject, which would wipe the new id.
    m_weapon->ResetWeapon(false, false, false);
    m_attacker = attacker->GetID();
    m_placement = placement;
    m_fall = fall;
    m_special_animation = fall ? -1 : specialAnimation;
    m_attacker_template = DefenseHost().GetTemplateName(attacker);
    Activate();
}

bool wsModeDefense::Enter()
{
    // Entering only marks the start. The clip, the view turn and the input mask wait for the first
    // AdvanceTime in this state, which can still call the mode off.
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_DEFENSE);
    m_pitch_timer = 0.0f;
    m_failed = false;
    return true;
}

bool wsModeDefense::Leave()
{
    // A mode cut off from outside gives back what it took; a defence that ran out has nothing left.
    ReleaseHold(-1);
    MaskInput(false);
    // Cleared only after ReleaseHold, which needs the id to find the attacker and let it go.
    m_attacker = kNoObject;
    SetState(WS_MS_INACTIVE);
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    return true;
}

void wsModeDefense::OnWeaponDeactivate()
{
    // The same give-back as in Leave, but the state and the weapon's mode are left as they are.
    ReleaseHold(-1);
    MaskInput(false);
    m_attacker = kNoObject;
    m_failed = false;
}

void wsModeDefense::MaskInput(bool masked)
{
    // The host hears only of a change, so the paths that unmask on the way out can overlap without
    // repeating the call.
    if (m_input_masked == masked) return;
    m_input_masked = masked;
    DefenseHost().SetMaskInput(Owner(), masked);
}

void wsModeDefense::TurnView()
{
    const int variant = m_fall ? 1 : 0;
    // The view levels the short way: a pitch kept as 6.26 rad is a look 0.02 rad up, not a turn.
    Working().start_pitch[variant] = mtWrapAnglePI(DefenseHost().GetViewPitch(Owner()));
    // Restarting the blend together with the stored pitch makes the next BlendView step continue
    // from where the view is now, without a jump.
    Working().blend[variant] = 0.0f;
}

void wsModeDefense::BlendView(float dt)
{
    // Both ends turn about the same axis: the spherical blend is the pitch scaled down.
    const int variant = m_fall ? 1 : 0;
    float& blend = Working().blend[variant];
    // At 5 per second the view is level after 0.2 s. With dt 0.02 the first step gives a blend of
    // 0.1, and a start pitch of 0.5 becomes 0.45.
    blend = std::min(blend + kViewBlendSpeed * dt, 1.0f);
    const float pitch = Working().start_pitch[variant] * (1.0f - blend);
    // Kept within one turn above 0, as the player's view keeps it.
    DefenseHost().SetViewPitch(Owner(), pitch < 0.0f ? mtWrapAngle2PI(pitch) : pitch);
}

void wsModeDefense::AdvanceTime(float dt)
{
    // The states move only for the local player, since they steer that player's view and input.
    if (!m_weapon || !m_weapon->IsOwnerLocalPlayer()) return;
    if (m_fall) AdvanceTimeFall(dt);
    else AdvanceTimeDefense(dt);
}

void wsModeDefense::AdvanceTimeFall(float dt)
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = DefenseAnim();
    tvk::WeaponActionHost& host = DefenseHost();
    if (m_state == WS_MS_ENTERING) {
        // Without the clip the mode ends here, before the input is masked or the view is touched.
        if (!anim.PlayAnimation(w, 1, "fall_down", -1.0f, -1.0f)) {
            Deactivate();
            return;
        }
        TurnView();
        SetState(WS_MS_TURNING);
        // A missing attacker costs only the hit move; the fall goes on without it.
        if (BaseObject* attacker = Attacker()) host.StartHitMove(Owner(), host.GetPosition(attacker), kFallHitMove);
        MaskInput(true);
        EnterOffset(kDefenseOffset);
        m_pitch_timer = kFallPitchTime;
    } else if (m_state == WS_MS_TURNING) {
        // Zero, as Enter sets it, means that no countdown runs. A running one cannot rest here at
        // zero, because the frame that takes it below 0.01 also leaves the state.
        if (m_pitch_timer == 0.0f) return;
        // The blend is complete after 0.2 s of the 0.4 s countdown; for the rest of it this call
        // keeps writing a level pitch.
        BlendView(dt);
        m_pitch_timer -= dt;
        if (m_pitch_timer < kLevelPitchTime) {
            SetState(WS_MS_ACTIVE);
            host.SetViewPitch(Owner(), 0.0f);
        }
    } else if (m_state == WS_MS_ACTIVE) {
        // Leaving starts while up to 0.4 of the clip is still to play, so the offset goes back
        // during its end. The input stays masked until the clip is over.
        if (!anim.IsSlavePlaying(w, false) || anim.GetRemainingAnimTime(w) < kFallLeaveBefore) {
            SetState(WS_MS_LEAVING);
            LeaveOffset(kDefenseOffset);
        }
    } else if (m_state == WS_MS_LEAVING) {
        if (anim.IsSlavePlaying(w, false)) return;
        MaskInput(false);
        Deactivate();
    }
}

void wsModeDefense::AdvanceTimeDefense(float dt)
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = DefenseAnim();
    tvk::WeaponActionHost& host = DefenseHost();
    // A failure overrides the state, whichever it is: nothing else advances until the weapon's
    // clip has ended, and then FinishFailed closes the mode.
    if (m_failed) {
        if (!anim.IsSlavePlaying(w, false)) FinishFailed();
        return;
    }
    if (m_state == WS_MS_ENTERING) {
        // Tested before anything is changed, and it also ensures that GetPosition below gets an
        // attacker that was found.
        if (AttackerGone()) {
            Deactivate();
            return;
        }
        host.SetMasterBlendTime(w, kSharpBlend);
        if (!anim.PlayAnimation(w, 1, "defense_down", -1.0f, -1.0f)) {
            host.SetMasterBlendTime(w, kUsualBlend);
            Deactivate();
            return;
        }
        TurnView();
        SetState(WS_MS_TURNING);
        host.StartHitMove(Owner(), host.GetPosition(Attacker()), kDefenseHitMove);
        MaskInput(true);
        EnterOffset(kDefenseOffset);
    } else if (m_state == WS_MS_TURNING) {
        if (anim.IsSlavePlaying(w, false)) {
            // The attacker went before the hold began, so there is nothing to release: the mode
            // goes straight to "defense_up" and skips the active state.
            if (AttackerGone()) {
                anim.PlayAnimation(w, 1, "defense_up", 0.0f, -1.0f);
                LeaveOffset(kDefenseOffset);
                TurnView();
                SetState(WS_MS_LEAVING);
            } else {
                BlendView(dt);
            }
            return;
        }
        // "defense_down" has run out. BeginHold sets m_defense_weapon to this weapon at least, so
        // the pointer can be dereferenced right after it.
        BeginHold();
        // Without a clip to hold with, the hold is released on the frame it begins.
        if (!anim.IsSlavePlaying(*m_defense_weapon, false)) EndHold();
    } else if (m_state == WS_MS_ACTIVE) {
        wsWeapon* hands = m_defense_weapon ? m_defense_weapon : &w;
        BaseObject* attacker = Attacker();
        // The attacker is moved along with the hands on each frame of the hold. The first frame
        // without a playing clip or a found attacker ends it.
        if (attacker && anim.IsSlavePlaying(*hands, false)) host.FollowHands(*hands, attacker);
        else EndHold();
    } else if (m_state == WS_MS_LEAVING) {
        if (anim.IsSlavePlaying(w, false)) {
            BlendView(dt);
            return;
        }
        // Unmasking waits for the end of "defense_up", so the player gets control back only when
        // the hands are up again.
        MaskInput(false);
        Deactivate();
    }
}

void wsModeDefense::BeginHold()
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponActionHost& host = DefenseHost();
    const char* kind = m_attacker_template.c_str();
    SetState(WS_MS_ACTIVE);
    // Read before the hold sets its own field of view below; ReleaseHold puts this value back.
    Working().saved_fov = w.GetModelFov();
    m_defense_weapon = &w;
    // When this weapon has no "defense" clip paired with the attacker's template, the first weapon
    // in the inventory that has one plays the hold instead. If none has, this weapon stays and the
    // caller ends the hold at once.
    if (!host.HasPairedClip(w, "defense", kind)) {
        if (wsInventory* inventory = w.GetItemInventory()) {
            const auto& items = inventory->GetItemList();
            for (int i = 0; i < items.GetCount(); ++i) {
                auto* other = dynamic_cast<wsWeapon*>(items[i]);
                if (!other || !host.HasPairedClip(*other, "defense", kind)) continue;
                m_defense_weapon = other;
                // ReleaseHold undoes these two steps when m_defense_weapon is not the mode's own
                // weapon: it clears the other's active mode and constructs the animation from this
                // weapon again.
                host.ConstructAnimation(w, *other);
                other->GetModeStack().SetActiveMode(this);
                break;
            }
        }
    }
    wsWeapon& hands = *m_defense_weapon;
    host.SetRenderableObjectsFov(hands, kHoldFov);
    host.EnableZBias(hands, false);
    // ReleaseHold does nothing until this is set, so it has to be true before the attacker, the
    // impulses, the AI and the bots are changed.
    m_holding = true;
    if (BaseObject* attacker = Attacker()) {
        // m_saved goes to the host here and again in ReleaseAttacker, so it must stay untouched
        // for as long as the hold lasts.
        host.HoldAttacker(attacker, m_placement, m_saved);
        host.SetImpulsesEnabled(Owner(), false);
        host.StopAI();
        FreezeBots();
        host.FollowHands(hands, attacker);
        host.PlayPairedClip(hands, attacker, "defense", kind, 0.0f);
    } else {
        // The attacker can vanish on the very frame "defense_down" ends. The rest of the hold is
        // still taken, so that ReleaseHold has the same things to give back in both cases.
        host.SetImpulsesEnabled(Owner(), false);
        host.StopAI();
        FreezeBots();
    }
    host.SetViewPitch(Owner(), 0.0f);
    host.RefreshHands(hands);
}

void wsModeDefense::ReleaseHold(int32_t special)
{
    if (!m_holding || !m_weapon) return;
    // Cleared first, so that a later call finds nothing to do: EndHold releases the hold, and
    // Leave calls this again when the mode ends. A fall never sets the flag, so its release stops
    // at the test above.
    m_holding = false;
    wsWeapon& w = *m_weapon;
    tvk::WeaponActionHost& host = DefenseHost();
    if (m_defense_weapon && m_defense_weapon != &w) {
        m_defense_weapon->GetModeStack().SetActiveMode(nullptr);
        host.ConstructAnimation(w, w);
        wsModeCloseCombat::ShowRoundObjects(w);
    }
    m_defense_weapon = nullptr;
    host.SetRenderableObjectsFov(w, Working().saved_fov);
    host.EnableZBias(w, true);
    UnfreezeBots();
    // An attacker that is no longer found is skipped, while the bots, the impulses and the AI come
    // back regardless.
    if (BaseObject* attacker = Attacker()) host.ReleaseAttacker(attacker, m_placement, m_saved, special);
    host.SetImpulsesEnabled(Owner(), true);
    host.StartAI();
}

void wsModeDefense::EndHold()
{
    wsWeapon& w = *m_weapon;
    SetState(WS_MS_LEAVING);
    // Only a hold that ends by itself passes on the special animation; a failed or interrupted one
    // passes -1.
    ReleaseHold(m_special_animation);
    DefenseHost().SetViewPitch(Owner(), 0.0f);
    DefenseAnim().PlayAnimation(w, 1, "defense_up", 0.0f, -1.0f);
    DefenseHost().RefreshHands(w);
    LeaveOffset(kDefenseOffset);
    // Starts a new blend for the leaving state, whose BlendView would otherwise go on with the
    // finished blend of "defense_down".
    TurnView();
}

void wsModeDefense::FinishFailed()
{
    tvk::WeaponActionHost& host = DefenseHost();
    // The result is taken as the health left after the damage: at zero or below the death screen
    // is shown, and the release below follows either way.
    const float health = host.DamageOwner(Owner(), kFailedDamage);
    if (BaseObject* attacker = Attacker()) host.Hide(attacker);
    if (health <= 0.0f) host.ShowDeathScreen();
    ReleaseHold(-1);
    MaskInput(false);
    // Reset before the mode ends, so AdvanceTimeDefense cannot come here again and the damage is
    // dealt once.
    m_failed = false;
    Deactivate();
}

void wsModeDefense::FreezeBots()
{
    std::vector<uint32_t>& frozen = Working().frozen;
    frozen.clear();
    std::vector<uint32_t> bots;
    DefenseHost().CollectFreezableBots(m_attacker, bots);
    // Only bots for which FreezeBot returned true are noted, so UnfreezeBots does not touch the
    // others.
    for (uint32_t bot : bots)
        if (DefenseHost().FreezeBot(bot, true)) frozen.push_back(bot);
}

void wsModeDefense::UnfreezeBots()
{
    std::vector<uint32_t> frozen;
    // The swap empties the shared list before the host is called, so a second release finds no
    // bots to unfreeze.
    frozen.swap(Working().frozen);
    for (uint32_t bot : frozen) DefenseHost().FreezeBot(bot, false);
}

bool wsModeDefense::OnEvent(const char* event, scClass* sender)
{
    // A null name goes to the base class, because strcmp below needs a string.
    if (!event) return wsModeBase::OnEvent(event, sender);
    tvk::WeaponActionHost& host = DefenseHost();
    if (std::strcmp(event, "OnDefenseFailed") == 0) {
        // For an immune owner the failure is not taken up: m_failed stays false and the defence
        // runs on as before.
        if (!m_weapon || host.IsDamageImmune(Owner())) return false;
        if (BaseObject* attacker = Attacker()) {
            host.PlayPairedClip(*m_weapon, attacker, "defense_failed", m_attacker_template.c_str(), kFailedBlend);
            if (host.IsAnimalOfType(attacker, kCountedAnimal)) host.AddStat("raptor_qte_failed", 1);
        }
        // Set even when the attacker is gone. No failed clip starts then, and the damage falls on
        // the next advance that finds no clip playing on the weapon.
        m_failed = true;
        return true;
    }
    if (std::strcmp(event, "OnDefenseSuccess") == 0) {
        // Success only counts; the hold still ends through AdvanceTimeDefense when its clip is
        // over.
        host.AddStat("predator_survive", 1);
        return true;
    }
    return false;
}
