// The weapon's input controller: one frame's request word from the bound actions.
#include "weapons/wsWeaponInputController.h"

#include <algorithm>
#include <mutex>

#include "actors/ActorGameHost.h"
#include "base/Log.h"
#include "controllers/ControllerActor.h"
#include "foundation/SessionManager.h"
#include "gui/Gui.h"
#include "input/GuiHost.h"
#include "platform/Clock.h"
#include "weapons/WeaponInputSeam.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsWeapon.h"

// Turns the bound actions of a weapon into one request word per frame. `AdvanceTime` clears the
// weapon's old requests, leaves early where input is masked or belongs elsewhere, then joins the
// bits of the reading methods and hands them over in one call. The change keys need memory between
// frames: the time of the press is kept with the owner actor if there is one, so it outlasts a
// switch of weapons, while the held flags belong to each controller. Live controllers register
// themselves in a shared list guarded by a mutex.
std::vector<wsWeaponInputController*> wsWeaponInputController::s_wic_list;
// Static, so one mask applies to every weapon's controller at once; 0 masks nothing.
uint32_t wsWeaponInputController::s_weapon_mask_input = 0;

namespace {

// The special attachments that carry a grenade launcher.
constexpr int32_t kLauncherAttachments[] = {2, 1};
// The inventory slot the hold of a change key asks for.
constexpr int32_t kHoldSlot = 0;
constexpr uint32_t kAllFireBits = WS_RQ_FIRE | WS_RQ_FIRE2;

bool IsLastStand(Actor* owner)
{
    // No owner, or a controller of another kind, counts as not being in last stand.
    auto* controller = owner ? dynamic_cast<csControllerActor*>(owner->GetController()) : nullptr;
    return controller && controller->IsLastStand();
}

bool HasLauncher(wsWeapon& weapon)
{
    return std::any_of(std::begin(kLauncherAttachments), std::end(kLauncherAttachments),
                       [&](int32_t attachment) { return weapon.GetSpecialAttachment(attachment); });
}

// What the change keys of a local player's weapon asked for, and after how long a press.
void LogChange(wsWeapon& weapon, const char* what, uint32_t ms, const char* asked)
{
    const Actor* owner = weapon.GetOwnerActor();
    if (!owner || !owner->IsLocalPlayer()) return;
    LOG("weapon input of '%s': change key %s %u ms: %s", owner->GetName() ? owner->GetName() : "", what, ms, asked);
}

}  // namespace

// Weapons are made on the map-loading task as well as on the main thread: the list is shared.
std::mutex& WicListMutex()
{
    static std::mutex mutex;
    return mutex;
}

wsWeaponInputController::wsWeaponInputController()
{
    const std::lock_guard<std::mutex> lock(WicListMutex());
    s_wic_list.push_back(this);
}

wsWeaponInputController::~wsWeaponInputController()
{
    const std::lock_guard<std::mutex> lock(WicListMutex());
    s_wic_list.erase(std::remove(s_wic_list.begin(), s_wic_list.end(), this), s_wic_list.end());
    // Swapping with an empty temporary gives the list's memory back, which `clear` need not do.
    if (s_wic_list.empty()) std::vector<wsWeaponInputController*>().swap(s_wic_list);
}

void wsWeaponInputController::DestroyWICList()
{
    const std::lock_guard<std::mutex> lock(WicListMutex());
    // Empties the list without deleting the controllers; a destructor that runs later simply finds
    // nothing to remove.
    std::vector<wsWeaponInputController*>().swap(s_wic_list);
}

std::vector<wsWeaponInputController*> wsWeaponInputController::LiveControllers()
{
    const std::lock_guard<std::mutex> lock(WicListMutex());
    // The copy is made before the lock is released, so a caller can walk it without the mutex. It
    // does not keep the controllers alive.
    return s_wic_list;
}

wsWeapon* wsWeaponInputController::GetWeapon() const { return dynamic_cast<wsWeapon*>(m_object); }

bool wsWeaponInputController::IsSet(const char* action, eKeyType type) { return GetActionState(action, type) != 0.0f; }

Actor::WeaponChangePress& wsWeaponInputController::Press(wsWeapon& weapon)
{
    Actor* owner = weapon.GetOwnerActor();
    return owner ? owner->GetWeaponChangePress() : m_own_press;
}

void wsWeaponInputController::AdvanceTime(float)
{
    wsWeapon* weapon = GetWeapon();
    if (!weapon) return;
    // Cleared ahead of the input checks, so a frame that leaves early below does not repeat the
    // requests of the frame before.
    weapon->ClearRequests();
    Actor* owner = weapon->GetOwnerActor();
    tvk::WeaponInputSeam& seam = tvk::WeaponInputSeam::Get();
    // Third-person combat drives the weapon itself.
    if (owner && seam.IsGameplayModeActive(*owner, tvk::WeaponInputSeam::kThirdPersonCombat)) return;
    // A client reads the keys of its own players only; the others' requests come from the server.
    if (SessionManager::IsClient() && !(owner && owner->IsLocalPlayerInput())) return;
    // A mask for one frame: it swallows this frame's input and resets itself. A frame that
    // returned earlier does not use it up.
    if (m_frame_mask_input) {
        m_frame_mask_input = false;
        return;
    }
    const uint32_t mask = s_weapon_mask_input;
    if (mask & MI_WEAPON) return;
    const auto* holder = dynamic_cast<const ControllableObject*>(weapon->GetOwner());
    if (holder && holder->IsLocalPlayerInput() && g_gui && g_gui->IsLockedControlsTime()) return;

    uint32_t requests = ReadFireAimReload(*weapon, mask);
    // A mounted weapon takes fire, aim and reload only.
    if (!weapon->IsMountedWeapon()) {
        const bool last_stand = IsLastStand(owner);
        if (mask & MI_WEAPON_CHANGE) {
            // Forgetting the press keeps a key released under the mask from counting as a tap once
            // the mask lifts. A key still down then is timed afresh.
            m_change_next_held = m_change_prev_held = false;
            Press(*weapon) = Actor::WeaponChangePress{};
        } else {
            requests |= ReadChangeKeys(*weapon, last_stand);
            requests |= ReadSlotKeys(*weapon, last_stand);
        }
        requests |= ReadOtherActions(*weapon, mask, last_stand);
    }
    // The shoot mask holds for every fire bit, whichever action asked for it.
    if (mask & MI_WEAPON_SHOOT) requests &= ~kAllFireBits;
    weapon->SetRequest(requests);
}

uint32_t wsWeaponInputController::ReadFireAimReload(const wsWeapon& weapon, uint32_t mask)
{
    uint32_t requests = 0;
    if (!(mask & MI_WEAPON_SHOOT)) {
        if (IsSet("Fire")) requests |= WS_RQ_FIRE;
        if (IsSet("Fire2")) requests |= WS_RQ_FIRE2;
    }
    if (!(mask & MI_WEAPON_AIM)) {
        const bool aim = IsSet("Aim");
        // The plain aim wins over the hold actions: with both down only `WS_RQ_AIM` is set.
        if (aim || IsSet("AimHold") || IsSet("AimHold2")) requests |= aim ? WS_RQ_AIM : WS_RQ_AIM_HOLD;
    }
    if (!(mask & MI_WEAPON_RELOAD)) {
        if (IsSet("Reload") || IsSet("Reload2")) requests |= WS_RQ_RELOAD;
        Actor* owner = weapon.GetOwnerActor();
        if (IsSet("ReloadInteract") && owner && owner->IsLocalPlayer()) requests |= WS_RQ_RELOAD;
    }
    return requests;
}

// Tells a tap from a hold. A key let go before `kChangeTapMs` asks for the next or previous weapon
// on release; one kept down that long asks for the primary weapon while still down, if the slot
// has one. Last stand drops any press in progress.
uint32_t wsWeaponInputController::ReadChangeKeys(wsWeapon& weapon, bool lastStand)
{
    Actor::WeaponChangePress& press = Press(weapon);
    if (lastStand) {
        m_change_next_held = m_change_prev_held = false;
        press = Actor::WeaponChangePress{};
        return 0;
    }
    const uint32_t now = tvk::platform::TickMs();
    const bool next = IsSet("ChangeNext", KeyPress) || IsSet("ChangeNext2", KeyPress);
    // With both directions down, next wins.
    const bool prev = !next && (IsSet("ChangePrev", KeyPress) || IsSet("ChangePrev2", KeyPress));
    if (next || prev) {
        // Only the first frame of a press sets its time. Another weapon's controller that finds
        // the key still down goes on with the same timing.
        if (!press.timed) press = Actor::WeaponChangePress{true, now};
        m_change_next_held = next;
        m_change_prev_held = prev;
        if (now - press.tick < kChangeTapMs) return 0;
        // Without the held flags the coming release cannot pass for a tap. The press itself is
        // kept, so the primary weapon is asked for again in each frame the key stays down.
        m_change_next_held = m_change_prev_held = false;
        Actor* owner = weapon.GetOwnerActor();
        // If the slot is empty the press starts over. A key held 1.2 times `kChangeTapMs` is timed
        // anew shortly after the limit, and its release about 0.2 later still counts as a tap.
        if (owner && tvk::WeaponInputSeam::Get().HasWeaponInSlot(*owner, kHoldSlot)) {
            LogChange(weapon, "held", now - press.tick, "WS_RQ_PRIMARY_WEAPON");
            return WS_RQ_PRIMARY_WEAPON;
        }
        // Nothing to hold for: the tap timer starts again.
        press = Actor::WeaponChangePress{};
        return 0;
    }
    // The unsigned difference stays right when the tick counter wraps: a press at 4294967290 read
    // at 5 gives 11 ms.
    const uint32_t held_for = press.timed ? now - press.tick : 0;
    if (!m_change_next_held && !m_change_prev_held) {
        // The release after a hold (the press is kept through the hold's frames).
        if (press.timed) LogChange(weapon, "released after", held_for, "nothing");
        press = Actor::WeaponChangePress{};
        return 0;
    }
    // The direction is saved before the flags are cleared, since the result depends on it.
    const bool was_next = m_change_next_held;
    m_change_next_held = m_change_prev_held = false;
    press = Actor::WeaponChangePress{};
    // Reached when the limit passed between two frames: the key was last seen down below it and is
    // now up beyond it. That is neither a tap nor a hold, so nothing is asked.
    if (held_for >= kChangeTapMs) {
        LogChange(weapon, "released after", held_for, "nothing");
        return 0;
    }
    LogChange(weapon, "released after", held_for, was_next ? "WS_RQ_CHANGE_NEXT" : "WS_RQ_CHANGE_PREV");
    return was_next ? WS_RQ_CHANGE_NEXT : WS_RQ_CHANGE_PREV;
}

uint32_t wsWeaponInputController::ReadSlotKeys(wsWeapon& weapon, bool lastStand)
{
    uint32_t requests = 0;
    // One slot at most comes from this chain, in the order written. In last stand the first two
    // are passed over, leaving the knife and the tertiary weapon.
    if (IsSet("PrimaryWeapon") && !lastStand) requests |= WS_RQ_PRIMARY_WEAPON;
    else if (IsSet("SecondaryWeapon") && !lastStand) requests |= WS_RQ_SECONDARY_WEAPON;
    else if (IsSet("Knife")) requests |= WS_RQ_KNIFE;
    else if (IsSet("TertiaryWeapon")) requests |= WS_RQ_TERTIARY_WEAPON;
    if (IsSet("QuickSwitchPS")) {
        Actor* owner = weapon.GetOwnerActor();
        const int32_t active = owner ? tvk::WeaponInputSeam::Get().GetActiveItemIndex(*owner)
                                     : tvk::WeaponInputSeam::kNoActiveItem;
        // Toggles between two slots: active index 0 asks for the secondary weapon, any other index
        // for the primary.
        requests |= active == 0 ? WS_RQ_SECONDARY_WEAPON : WS_RQ_PRIMARY_WEAPON;
    }
    return requests;
}

uint32_t wsWeaponInputController::ReadOtherActions(wsWeapon& weapon, uint32_t mask, bool lastStand)
{
    const bool two_hands = weapon.IsTwoHandsWeapon();
    // Several combined actions below also ask for aim, so the aim mask has to be tested again
    // here.
    const bool aim_masked = (mask & MI_WEAPON_AIM) != 0;
    uint32_t requests = 0;
    // The combined actions change meaning with the weapon: a two-handed one reads them as its
    // second fire or aim, others as grenade or held aim.
    if (IsSet("Grenade+Fire2")) requests |= two_hands ? WS_RQ_FIRE2 : WS_RQ_GRENADE;
    if (IsSet("Aim+Fire2")) {
        if (two_hands) requests |= WS_RQ_FIRE2;
        else if (!aim_masked) requests |= WS_RQ_AIM_HOLD;
    }
    if (IsSet("FireGLaunch") && HasLauncher(weapon)) requests |= WS_RQ_FIRE2;
    if (IsSet("GrenadeAimDual")) {
        if (two_hands) requests |= aim_masked ? 0 : WS_RQ_AIM;
        else if (!lastStand) requests |= WS_RQ_GRENADE;
    }
    if (IsSet("AimDualShoot") || IsSet("AimDualShoot2")) {
        if (two_hands) {
            requests |= WS_RQ_FIRE2;
        } else if (!aim_masked) {
            requests |= WS_RQ_AIM_HOLD;
            // Added in each frame that takes this branch, not once per press.
            tvk::ActorGameHost::Get().AddStat("AimPressed", 1);
        }
    }
    if (IsSet("SwitchAuto")) requests |= WS_RQ_SWITCH_AUTO;
    else if (IsSet("SwitchAuto2")) requests |= WS_RQ_SWITCH_AUTO2;
    if (!lastStand && (IsSet("CloseFight") || IsSet("CloseFight2"))) requests |= WS_RQ_CLOSE_COMBAT;
    if (IsSet("HandGrip")) requests |= WS_RQ_HANDGRIP;
    if (!lastStand && IsSet("Grenade")) requests |= WS_RQ_GRENADE;
    struct Plain {
        const char* action;
        uint32_t bit;
    };
    // Actions that map to one bit with no condition on mask, last stand or weapon; one that needs
    // a condition belongs above.
    static constexpr Plain kPlain[] = {
        {"GrenadePrev", WS_RQ_GRENADE_PREV}, {"GrenadeNext", WS_RQ_GRENADE_NEXT}, {"Adrenalin", WS_RQ_ADRENALIN},
        {"AimBreath", WS_RQ_AIM_BREATH},     {"LockUp", WS_RQ_LOCK_UP},           {"LockDown", WS_RQ_LOCK_DOWN},
        {"LockLeft", WS_RQ_LOCK_LEFT},       {"LockRight", WS_RQ_LOCK_RIGHT},
    };
    for (const Plain& plain : kPlain)
        if (IsSet(plain.action)) requests |= plain.bit;
    return requests;
}

void wsWeaponInputController::LoadBindings(const char* file, const char* section)
{
    // The base class loads first, because the schema checks below compare against the loaded
    // count. A negative or too large schema leaves the current choice. The profile's keys come
    // last, so that they replace those from the file.
    csBaseController::LoadBindings(file, section);
    tvk::GuiHost& host = tvk::GuiHost::Get();
    const int32_t schema = host.GetControlSchema(0);
    if (schema >= 0 && GetSchemasCount() > schema) m_active_schema = schema;
    const int32_t schema_mp = host.GetControlSchemaMP(0);
    if (schema_mp >= 0 && GetSchemasCount() > schema_mp) m_active_schema_mp = schema_mp;
    OverwriteBindingsWithProfile();
}

void wsWeaponInputController::OverwriteBindingsWithProfile()
{
    tvk::GuiHost& host = tvk::GuiHost::Get();
    if (!host.HasPlayerData()) return;
    struct Choice {
        const char* action;
        int32_t slot;
    };
    static constexpr Choice kChoices[] = {
        {"CloseFight", kKeySlotCloseFight}, {"Fire", kKeySlotFire},           {"Reload", kKeySlotReload},
        {"ChangeNext", kKeySlotChangeNext}, {"ChangePrev", kKeySlotChangePrev}, {"Grenade", kKeySlotGrenade},
        {"Aim", kKeySlotAim},
    };
    // Every set is overwritten, not just the active schema's, so the player's keys still hold
    // after a change of schema.
    for (csKeyBindings* set : m_bindings) {
        if (!set) continue;
        for (const Choice& choice : kChoices) set->OverwriteAction(choice.action, host.GetPlayerKeyBinding(0, choice.slot));
    }
}
