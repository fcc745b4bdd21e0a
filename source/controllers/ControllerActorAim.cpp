// Aiming, looking and the weapon actions of csControllerActor: the mixer bends the body and the
// head; the controller decides when that is allowed and picks the body clips of shots, reloads,
// grenades and the short close-combat blow by category from the current state.
//
// The weapon is the one the actor's inventory holds now (ControllerWeapon.h); without an inventory
// link there is none, so shots, reloads and aiming at a point fail as for an unarmed actor.
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/hud/ActorHud.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "world/World.h"

namespace {

// Connects aiming, the weapon in hand and the clips of weapon actions. The mixer holds the aim
// point, the controller just the object aimed at, and a shot needs both a weapon and an aim
// target. Reloads, grenades and the blow look for a clip with FindActionAnim; players play it on
// the upper body, bots on the whole body. The blow lasts several frames: DoCloseCombatShort binds
// the mesh and sets m_close_combat_short, and AdvanceCloseCombat must then run each frame to show,
// hide and finally unbind it.
constexpr int32_t kMaxCategories = 16;
// Player actions play below this node so that the legs keep their clip.
constexpr const char* kUpperBodyNode = "Bip01 Spine1";
// The bone the close-combat mesh is bound to.
constexpr const char* kCloseCombatBone = "pin_L_hand";
// A player's close-combat mesh shows in the hand while the blow's clip is between these times
// (seconds): from the swing until the strike.
constexpr float kCloseCombatMeshShown = 0.1f;
constexpr float kCloseCombatMeshHidden = 0.43f;
// Used as the wait between two shoot gestures when the clip's length is not known.
constexpr float kDefaultGestureLength = 0.5f;
// Level statistics a shot and a reload count in.
constexpr int32_t kStatShots = 1;
constexpr int32_t kStatReloads = 7;
constexpr int32_t kStatEarlyReloads = 8;

float WorldTimeNow()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// The clip the mixer's node member plays now; null without one.
const asAnimationInstance* NodeClip(asActorAnimationMixer& mixer)
{
    asAbstractAnimableObject* chain = mixer.GetAnimableObject();
    // The cast relies on the component's name alone to tell its class.
    auto* node = chain ? static_cast<asNodeAnimationAnimableObject*>(chain->GetComponent("NodeAnimation")) : nullptr;
    return node ? node->GetCurrentInstance() : nullptr;
}

}  // namespace

// Asked from the inventory at each call and not stored, so a change of weapon is seen at once.
// Callers must test for null.
ControllerWeapon* csControllerActor::GetActiveWeapon()
{
    return m_human_actor ? tvk::ControllerInventoryLink::Get().GetWeapon(*m_human_actor) : nullptr;
}

BaseObject* csControllerActor::GetWeapon()
{
    ControllerWeapon* weapon = GetActiveWeapon();
    return weapon ? weapon->GetObject() : nullptr;
}

// ---- Aiming and looking ----------------------------------------------------------------------

bool csControllerActor::CanAimTo(const VECTOR3* point)
{
    if (!IsAiming() || !GetActiveWeapon()) return false;
    // Without a point the question is just whether the state and the weapon permit aiming, so the
    // mixer's limits are not asked.
    if (!point) return true;
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->CheckAimLimits(*point);
}

// A null point stops the aim and counts as success, even without a mixer. A refused point clears
// m_aim_target_object but does not stop the mixer, so IsAimingTo can still be true from an earlier
// point.
bool csControllerActor::AimTo(const VECTOR3* point, TransformObject* object)
{
    asActorAnimationMixer* mixer = Mixer();
    if (!point) {
        if (mixer) mixer->StopAim();
        m_aim_target_object = nullptr;
        return true;
    }
    if (!IsAiming() || !GetActiveWeapon() || !mixer || !mixer->CheckAimLimits(*point)) {
        m_aim_target_object = nullptr;
        return false;
    }
    mixer->AimTo(*point);
    m_aim_target_object = object;
    return true;
}

bool csControllerActor::IsAimingTo()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->HasAimTarget();
}

bool csControllerActor::IsAimedTo()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->IsAimed();
}

bool csControllerActor::GetActualAimTarget(VECTOR3& out)
{
    asActorAnimationMixer* mixer = Mixer();
    // The start of the aim line comes with the target and is dropped here.
    VECTOR3 start;
    return mixer && mixer->GetAimVectors(start, out);
}

bool csControllerActor::GetDesiredAimTarget(VECTOR3& out)
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->GetAimDesiredTarget(out);
}

void csControllerActor::UpdateLockAimPos(float)
{
    // The middle of the actor's height: at y = 10 with a size of 1.8 the point lies at y = 10.9.
    m_lock_aim_position = m_position + VECTOR3(0.0f, m_size.y * 0.5f, 0.0f);
}

// Looking needs neither an aiming state nor a weapon, unlike CanAimTo; the mixer's limits alone
// decide.
bool csControllerActor::CanLookAt(const VECTOR3& point)
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->CheckLookAtLimits(point);
}

bool csControllerActor::LookAt(const VECTOR3& point)
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->LookAt(point);
}

bool csControllerActor::StopLookAt()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->StopLookAt();
}

bool csControllerActor::IsLooking()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->IsLookingAt();
}

bool csControllerActor::GetActualLookAtTarget(VECTOR3& out)
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->GetActualLookAtTarget(out);
}

// ---- Shooting -------------------------------------------------------------------------------

bool csControllerActor::CanShoot() { return GetActiveWeapon() && IsAimingTo(); }

bool csControllerActor::Shoot(float accuracy, bool barrel1, CollidableObject* target, int32_t part, VECTOR3* origin,
                              VECTOR3* direction)
{
    // CanShoot has found a weapon when it is true, so the pointer fetched next is used without a
    // test. The state table is needed further down for the gesture.
    if (!CanShoot() || !m_anim_states) return false;
    ControllerWeapon* weapon = GetActiveWeapon();
    const int32_t result = weapon->Shoot(accuracy, barrel1, false, target, part, origin, direction);
    if (m_actor->IsLocalPlayer()) {
        tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
        if (host.HasPlayerData()) {
            WeaponStatInfo record;
            record.item_type = weapon->GetItemType();
            record.name = weapon->GetTextName();
            record.aiming = false;
            record.special_attachment = weapon->GetSpecialAttachment(3);
            // Item type 6 counts as ballistic with either barrel value; other types need both the
            // attachment in slot 2 and barrel1.
            record.ballistic = (weapon->GetSpecialAttachment(2) && barrel1) || record.item_type == 6;
            host.AddLevelStat(m_actor->getInputType() - kFirstPlayerInputType, kStatShots, 1, &record);
        }
        if (ActorHud* hud = ActorHud::getPlayerHudPtr()) hud->StatusBar_OnShot(m_actor->getInputType() - kFirstPlayerInputType);
    }
    if (m_human_actor) {
        m_human_actor->PlayExpressionName("Shoot", false);
        if (SessionManager::IsServer())
            if (ActorProperties* properties = m_human_actor->GetActorProperties()) properties->AddActorStat("shot", 1);
    }
    const float now = WorldTimeNow();
    // Only result 1 brings a gesture, while any non-zero result is reported as a shot. A gesture
    // also waits for the previous one: after one at 5.0 s with a clip of 0.4 s, shots up to 5.4 s
    // go without.
    if (result == 1 && now > m_next_shoot_gesture_time) {
        const int32_t* const* states = m_anim_states->GetCategoryIndices();
        // Only the stage and the movement type narrow the choice; the rest of the state, such as
        // the direction, is left out.
        const int32_t categories[3] = {CategoryIndex("shoot"), states[AAS_STAGE][GetStage()],
                                       states[AAS_MOVEMENT_TYPE][GetMovementType()]};
        const int32_t index = categories[0] < 0 ? -1 : RandomAnimation(3, categories);
        if (index >= 0 && Mixer()->PlayDeltaAnimation(index)) {
            const asAnimationDescription* description = Descriptor()->GetAnimationDescription(index);
            // Set only when the clip has started, so after a failure the next shot may try again
            // at once.
            m_next_shoot_gesture_time =
                now + (description && description->clip ? description->clip->GetAnimationLength() : kDefaultGestureLength);
        }
    }
    return result != 0;
}

// ---- Upper-body actions ------------------------------------------------------------------------

int32_t csControllerActor::FindActionAnim(const char* category, const char* extra, bool asPlayer) const
{
    const int32_t index = CategoryIndex(category);
    if (index < 0 || !m_anim_states) return -1;
    // A copy, so the changes made for a player below do not reach the real state.
    uint8_t state[AAS_COUNT];
    std::memcpy(state, m_anim_state, sizeof(state));
    // The legs keep their own clip under an upper-body action, so a running player is searched as
    // one who stands without a direction. Other actors need a clip that fits their real movement.
    if (asPlayer) {
        state[AAS_MOVEMENT_TYPE] = MT_STAND;
        state[AAS_MOVE_DIRECTION] = kNone;
    }
    int32_t categories[kMaxCategories];
    int32_t count = 0;
    categories[count++] = index;
    // The index goes into the list untested, so a caller should pass a name it knows to exist, as
    // Reload does.
    if (extra) categories[count++] = CategoryIndex(extra);
    count += BuildCategoryIndices(state, categories + count);
    return RandomAnimation(count, categories);
}

void csControllerActor::PlayOnUpperBody(int32_t index)
{
    // The mixer is used without a test: call this only with an index that a clip search has
    // returned.
    Mixer()->PlayNodeAnimation(CalcStringCRC32(kUpperBodyNode), index, false);
}

bool csControllerActor::CanReload()
{
    // A player may reload without a fitting clip; other actors need one for their current state.
    return GetActiveWeapon() && (m_actor->IsPlayer() || CanPlaySubAnim("reload"));
}

bool csControllerActor::Reload(bool flag)
{
    ControllerWeapon* weapon = GetActiveWeapon();
    const bool player = m_actor && m_actor->IsPlayer();
    if (!weapon || (!player && !CanPlaySubAnim("reload"))) return false;
    // The weapon is reloaded before a clip is sought. When the search then fails, the method
    // returns false although the weapon has had its call.
    weapon->Reload(flag);
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    if (m_actor->IsLocalPlayer() && host.HasPlayerData()) {
        // An early reload counts twice: once here and once as an ordinary reload.
        if (weapon->GetRemainingBullets(0) != 0) host.AddLevelStat(0, kStatEarlyReloads, 1, nullptr);
        host.AddLevelStat(0, kStatReloads, 1, nullptr);
    }
    // The weapon's own reload clip is the category of its text name, else the general one.
    const char* special = weapon->GetTextName();
    // With neither category known the extra stays null, and any reload clip that fits the state
    // will do.
    if (!special || CategoryIndex(special) < 0) special = CategoryIndex("no_special_reload") >= 0 ? "no_special_reload" : nullptr;
    // Stopping comes before the search, so that the clip is picked for the state that Stop leaves
    // behind.
    if (!player) Stop();
    const int32_t index = FindActionAnim("reload", special, player);
    if (index < 0) return false;
    if (player)
        PlayOnUpperBody(index);
    else
        Mixer()->PlayAnimationF(asAnimationMixer::AM_SLAVE, index);
    if (m_human_actor) m_human_actor->PlayExpressionName("Reload", false);
    return true;
}

bool csControllerActor::CanThrowGrenade() { return (m_actor && m_actor->IsPlayer()) || CanPlaySubAnim("grenade"); }

bool csControllerActor::ThrowGrenade()
{
    const bool player = m_actor && m_actor->IsPlayer();
    if (!player && !CanPlaySubAnim("grenade")) return false;
    // Tested before Stop, so a bot is not halted when its clip set has no grenade category at all.
    if (CategoryIndex("grenade") < 0) return false;
    const bool ai = m_actor->IsAI();
    if (ai) Stop();
    // The search depends on being a player, the playing below on being a bot. An actor that is
    // neither would be searched with its real state and still play on the upper body.
    const int32_t index = FindActionAnim("grenade", nullptr, player);
    if (index < 0) return false;
    if (ai)
        Mixer()->PlayAnimationF(asAnimationMixer::AM_SLAVE, index);
    else
        PlayOnUpperBody(index);
    return true;
}

bool csControllerActor::IsThrowingGrenade()
{
    asActorAnimationMixer* mixer = Mixer();
    if (!mixer) return false;
    // A player's throw runs as a node clip and a bot's as a body clip, so the question has to
    // follow the way ThrowGrenade started it.
    if (m_actor && m_actor->IsPlayer()) return mixer->IsPlayingNodeAnimation(1, "grenade");
    return mixer->IsPlayingAnimation(1, "grenade");
}

// ---- The short close-combat blow (players only) -----------------------------------------------

bool csControllerActor::CanDoCloseCombatShort() { return m_actor && m_actor->IsPlayer(); }

bool csControllerActor::DoCloseCombatShort()
{
    if (!CanDoCloseCombatShort()) return false;
    const int32_t index = FindActionAnim("combat_short", nullptr, true);
    if (index < 0) return false;
    // The mesh is optional: without one the blow still plays, just with nothing in the hand.
    MeshFile* mesh = m_human_actor ? tvk::ControllerInventoryLink::Get().GetCloseCombatMesh(*m_human_actor) : nullptr;
    if (mesh && tvk::ActorGameHost::Get().ShowsCloseCombatItem()) {
        const uint32_t bone = CalcStringCRC32(kCloseCombatBone);
        Mixer()->BindObject(mesh, bone, true);
        // Hidden as soon as it is bound, since the clip starts before kCloseCombatMeshShown;
        // AdvanceCloseCombat reveals it.
        Mixer()->HideBindedObject(bone);
    }
    PlayOnUpperBody(index);
    // Set with or without a mesh, so AdvanceCloseCombat also clears up after a blow that bound
    // nothing.
    m_close_combat_short = true;
    return true;
}

bool csControllerActor::IsDoingCloseCombatShort()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->IsPlayingNodeAnimation(1, "combat_short");
}

void csControllerActor::AdvanceCloseCombat()
{
    if (!m_close_combat_short) return;
    asActorAnimationMixer* mixer = Mixer();
    const uint32_t bone = CalcStringCRC32(kCloseCombatBone);
    // True when the clip has ended or been replaced, and also without a mixer. The flag is cleared
    // first, so the unbinding happens once; past this block the mixer is known to exist.
    if (!IsDoingCloseCombatShort()) {
        m_close_combat_short = false;
        if (mixer) mixer->UnbindObject(bone);
        return;
    }
    if (!m_actor || !m_actor->IsPlayer()) return;
    const asAnimationInstance* clip = NodeClip(*mixer);
    if (!clip) return;
    const float time = clip->GetTimePos();
    // The later time is tested first because it also satisfies the earlier one. At 0.05 s neither
    // applies and the mesh stays hidden, at 0.2 s it is shown, at 0.5 s it is hidden again.
    if (time >= kCloseCombatMeshHidden) mixer->HideBindedObject(bone);
    else if (time >= kCloseCombatMeshShown) mixer->UnhideBindedObject(bone);
}
