// The weapon's resting animations: the idle cycle, the default pose of the current mode, and
// showing and hiding the weapon.
#include <cmath>

#include "actors/Actor.h"
#include "base/Log.h"
#include "foundation/RndGen.h"
#include "foundation/SimpleList.h"
#include "objects/ObjectTypes.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"
#include "world/WorldClipper.h"

namespace {

// The box around the owner that an enemy keeps the idles short in.
const VECTOR3 kHostileBoxMin(-5.0f, -0.5f, -5.0f);
// Both corners are offsets from the owner's position: an owner at (10, 0, 10) gets a box from (5,
// -0.5, 5) to (15, 2, 15).
const VECTOR3 kHostileBoxMax(5.0f, 2.0f, 5.0f);

// Reused by every idle query rather than a list per call.
WorldClipper::ClipList s_idle_enemy_list;

}  // namespace

// The list is shared by all weapons, so its storage is released here and not with any single one.
void wsWeapon::DestroyIdleScratch() { s_idle_enemy_list.Free(); }

// A UnitRand of 0.5 gives a wait of 9.0, counted down by dt in IdleWeapon.
void wsWeapon::ResetIdleTime() { m_idle_timer = 7.0f + 4.0f * g_global_rnd.UnitRand(); }

void wsWeapon::ResetIdleLongTime() { m_idle_long_countdown = int32_t(g_global_rnd.Rand() % 3u) + 4; }

// The box only supplies candidates; the owner can be among them and is skipped, and one hostile
// team is enough to stop the search. Without an owner or a world nobody counts as near.
bool wsWeapon::IsHostileActorNear()
{
    Actor* owner = GetOwnerActor();
    World* world = World::GetWorld();
    if (!owner || !world) return false;
    const VECTOR3 at = owner->GetPosition();
    const BOUNDING_VOLUME box(at + kHostileBoxMin, at + kHostileBoxMax);
    s_idle_enemy_list.Clear();
    world->GetWorldClipper().GetObjectsFromCells(OT_ACTOR, &box, s_idle_enemy_list);
    bool hostile = false;
    for (ClipObject* object : s_idle_enemy_list) {
        auto* actor = dynamic_cast<BaseActor*>(object);
        if (actor && actor != owner && AreTeamsHostile(owner->GetTeamID(), actor->GetTeamID())) {
            hostile = true;
            break;
        }
    }
    // The list lives on between calls, so it is emptied here to keep no pointers to world objects
    // that may go away.
    s_idle_enemy_list.Clear();
    return hostile;
}

// The world is searched only once the countdown has run out and a long idle is allowed. Picking
// the long idle starts a new countdown, so call this only when the clip will really be played.
const char* wsWeapon::ChooseIdleName(bool shortOnly)
{
    if (shortOnly || m_idle_long_countdown > 0 || IsHostileActorNear()) return "idle_short";
    ResetIdleLongTime();
    return "idle";
}

// The timer stands still, without being reset, in any mode but type 0 and during slave clips or
// recent two-handed shots. The call that takes it to zero or below still returns; the idle starts
// on the next one.
void wsWeapon::IdleWeapon(float dt, bool shortOnly)
{
    if (GetActiveModeType() != 0) return;
    if (GetWeaponMixer() && IsSlavePlaying(true)) return;
    if (m_idle_timer > 0.0f) {
        m_idle_timer -= dt;
        return;
    }
    PlayAnimation(1, ChooseIdleName(shortOnly), -1.0f, -1.0f);
    // The long idle counts too: a reset to 4 becomes 3 here, so three short idles follow before
    // the next long one is due.
    --m_idle_long_countdown;
    ResetIdleTime();
}

// Moves the weapon to the resting pose of its mode. A slave clip or recent shot blocks this unless
// the caller allows interruption and an idle is playing; "idle_short" may be cut only with a
// launcher mounted. Reloading is left alone.
void wsWeapon::Default(bool mayInterrupt)
{
    const bool launcher = m_attachment_slots[kLauncherSlot] != -1;
    const bool interrupt = mayInterrupt && (IsPlayingAnimation("idle") || (IsPlayingAnimation("idle_short") && launcher));
    const uint32_t type = GetActiveModeType();
    if (type == WS_WM_RELOAD) return;
    if (GetWeaponMixer() && IsSlavePlaying(true) && !interrupt) return;
    const char* name = nullptr;
    if (type == 0) name = "default";
    else if (!m_two_hands && IsAiming()) name = "aim";
    else if (type == WS_WM_OBSTACLE) name = "default_obstacle";
    // Set ahead of the return below, so the flag is refreshed even when no pose starts;
    // PlayAnimation works it out again from its own choice of name.
    m_item_linked_anim = m_handgrip || launcher;
    if (!name || IsPlayingAnimation(name)) return;
    // The interrupted idle is blended over. In the other branch the negative blend selects the
    // plain play call, so the 1.0 there has no effect.
    if (interrupt) PlayAnimation(1, name, 0.3f, 0.1f);
    else PlayAnimation(0, name, -1.0f, 1.0f);
}

void wsWeapon::Show(bool storeDof)
{
    const bool round = m_barrels[0].HasRound();
    // Barrel 0's magazine decides for both guns' rounds; each gun's own flag keeps them shown.
    for (const WeaponData& barrel : m_barrels)
        SetRoundObjectsVisible(barrel, round && (barrel.mode_flags & MODE_BULLET_ALWAYS_VISIBLE) != 0);
    SetMode(0);
    PlayAnimation(1, round ? "show" : "show_empty", -1.0f, -1.0f);
    if (storeDof && IsOwnerLocalPlayer()) StoreSceneDOF();
    // GetFov is read before the target changes, so the start is the view as it stands.
    if (std::fabs(m_fov_blend.target - kDefaultViewFov) > WeaponFovBlend::kSameTarget) {
        m_fov_blend.start = GetFov();
        m_fov_blend.time_left = m_fov_blend.duration = 0.0f;
        m_fov_blend.target = kDefaultViewFov;
    }
    WeaponData& first = m_barrels[0];
    // A player's empty first gun is filled in two cases: a capacity of -1 gives 1000 rounds, and a
    // mounted weapon with a max_bullets_count of -1 gets one full magazine.
    if (first.remaining == 0 && IsOwnerPlayer()) {
        if (first.magazine_capacity == -1) first.remaining = 1000;
        else if (m_mounted && first.max_bullets_count == -1) first.remaining = first.magazine_capacity;
    }
}

// Null tells Hide that an obstacle mode is on the stack. The last_shot flag is used up here, so a
// second call falls through to "hide" or "hide_empty".
const char* wsWeapon::ChooseHideName()
{
    wsModeBase* obstacle = GetMode(WS_WM_OBSTACLE);
    if (obstacle && IsWeaponModeOnStack(obstacle)) return nullptr;
    const uint32_t type = GetActiveModeType();
    if (type != 0 && type != WS_WM_CHANGE) return "hide";
    WeaponData& first = m_barrels[0];
    if (first.last_shot) {
        first.last_shot = false;
        return "hide_last";
    }
    return first.HasRound() ? "hide" : "hide_empty";
}

void wsWeapon::Hide()
{
    const char* name = ChooseHideName();
    if (!name) {
        // A duration of 0 makes OneFrameSpeed work from the clip's blend time.
        PlayOneFrameAnimation("hide_obstacle", 0.0f);
        return;
    }
    PlayAnimation(1, name, -1.0f, -1.0f);
}

// A one-handed weapon plays a whole clip, while a two-handed one plays it on the firing arm's
// nodes only, leaving the other arm to its own clip. Outside type 0 and the obstacle mode only an
// aiming weapon has a shot clip.
void wsWeapon::PlayShoot(bool barrel1)
{
    if (!IsOwnerLocalPlayer()) return;
    const bool suppressed = m_attachment_slots[kSuppressorSlot] != -1;
    const WeaponData& first = m_barrels[0];
    const uint32_t type = GetActiveModeType();
    const char* name = nullptr;
    if (type == 0 || type == WS_WM_OBSTACLE) {
        if (m_two_hands) {
            const int32_t index = GetAnimationIndex(suppressed ? "shot_sup" : "shot");
            if (index != -1) PlayShootNodeAnimations(index, barrel1);
            return;
        }
        if (barrel1) name = "shot_2";
        else if (first.last_shot) name = suppressed ? "shot_last_sup" : "shot_last";
        else name = suppressed ? "shot_sup" : "shot";
    } else {
        if (!IsAiming()) return;
        if (m_two_hands) {
            const int32_t index = GetAnimationIndex(suppressed ? "aim_shot_sup" : "aim_shot");
            if (index != -1) PlayShootNodeAnimations(index, barrel1);
            return;
        }
        name = barrel1 ? "aim_shot_2" : (suppressed ? "aim_shot_sup" : "aim_shot");
    }
    PlayAnimation(1, name, -1.0f, -1.0f);
}

// Sprinting, a hand grip or the rail mode suspends idling, and the idle timer keeps its value
// meanwhile.
void wsWeapon::RunIdle(float dt)
{
    ControllableObject* owner = GetOwnerObject();
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    if (m_owner_sprints || m_handgrip || host.IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayRail)) return;
    IdleWeapon(dt, owner && host.IsShortIdle(owner));
}
