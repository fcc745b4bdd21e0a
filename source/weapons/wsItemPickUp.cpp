// wsItem: how an actor takes an item lying in the world: the per-frame proximity test, the pick
// types, the hold rule of the interaction keys, picking by shooting and the common effect that
// moves the item into the actor's inventory and tells every party.
//
// The hold rule is global through two statics: at most one item a frame runs it (the first in the
// world's object pass to get that far; every item's AfterAdvanceTime clears the mark), and after a
// pick-up no key pick-up happens until every interaction key was released once.
#include "weapons/wsItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/hud/ActorHud.h"
#include "anim/asAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/SessionManager.h"
#include "gui/Gui.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "scene/Camera.h"
#include "sound/SoundController.h"
#include "weapons/ItemPickupHost.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsBullet.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace item_pickup {
namespace {

// Any one of these actions counts as the interaction key, and a pick-up is rearmed only when all
// three are up.
constexpr const char* kInteractionActions[] = {"Interact", "ReloadInteract", "ActionKey"};
constexpr const char* kPickupEvent = "OnPickupItem";
constexpr uint32_t kUseInfoText = 130219;
constexpr uint32_t kPickUpLogText = 171000;
constexpr int32_t kItemsPickedStat = 18;
constexpr float kSoundVolume = 100.0f;
constexpr float kSoundMinDistance = 1.0f;
constexpr float kSoundMaxDistance = 60.0f;
constexpr float kSoundHeight = 0.85f;

// Without a world the time is 0, so differences between two such readings are 0 and no hold time
// can run out.
float WorldTime()
{
    World* world = World::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

bool IsInteractionKeyDown(csBaseController* controller)
{
    if (!controller) return false;
    for (const char* action : kInteractionActions)
        if (controller->GetActionState(action, KeyPress) != 0.0f) return true;
    return false;
}

bool IsBeyondReach(const ControllableObject& actor, const VECTOR3& position)
{
    // Squared lengths are compared to save a square root for the many items that fail. An item at
    // exactly the pick-up distance is already out of reach: with a distance of 2, an offset of (1,
    // 1, 1) gives 3 < 4 and is within it, while (2, 0, 0) gives 4 and is not.
    const VECTOR3 d = actor.GetPosition() - position;
    return d.x * d.x + d.y * d.y + d.z * d.z >= wsItem::kPickUpDistance * wsItem::kPickUpDistance;
}

// The actor's pick-up sound: flat for a local player, else from just above its feet.
void PlayPickUpSound(ControllableObject* object)
{
    auto* actor = dynamic_cast<BaseActor*>(object);
    ActorProperties* properties = actor ? actor->GetActorProperties() : nullptr;
    Sound* sound = properties ? properties->GetPickuItemSound() : nullptr;
    SoundController* sounds = SoundController::GetInstance();
    if (!sound || !sounds) return;
    if (object->IsLocalPlayerInput()) {
        sounds->Play2DSound(sound, kSoundVolume, 0.0f);
        return;
    }
    const VECTOR3 at = object->GetPosition() + VECTOR3(0.0f, kSoundHeight, 0.0f);
    sounds->Play3DSound(sound, at, kSoundMinDistance, kSoundMaxDistance, kSoundVolume, 0.0f);
}

// Keeps the key press that took the item from also reaching the active weapon this frame.
void MaskActiveWeaponInput(Actor* actor)
{
    wsInventory* inventory = actor->GetInventory();
    wsWeapon* weapon = inventory ? inventory->GetActiveWeapon() : nullptr;
    if (weapon && weapon->GetInputController()) weapon->GetInputController()->SetFrameMaskInput(true);
}

}  // namespace
}  // namespace item_pickup

// ---- Spawners ------------------------------------------------------------------------------------

void wsItem::HoldSpawner(BaseObject*& slot, tvk::ScriptHandle& handle, BaseObject* spawner)
{
    // Pointer and handle are always set as a pair. The pointer alone cannot tell whether the
    // spawner still exists, so a slot written without its handle would defeat LiveSpawner.
    slot = spawner;
    handle = spawner ? spawner->GetScriptHandle() : tvk::ScriptHandle{};
}

BaseObject* wsItem::LiveSpawner(BaseObject* slot, tvk::ScriptHandle handle)
{
    // The handle is checked without touching the pointer, which may refer to a spawner that has
    // been deleted. Read the slots through GetItemSpawner and GetCustomSpawner, not directly.
    return slot && tvk::ScriptHandleRegistry::IsAlive(handle) ? slot : nullptr;
}

BaseObject* wsItem::GetItemSpawner() const { return LiveSpawner(m_item_spawner, m_item_spawner_handle); }
BaseObject* wsItem::GetCustomSpawner() const { return LiveSpawner(m_custom_spawner, m_custom_spawner_handle); }

void wsItem::SetPickUpItemCustomSpawner(BaseObject* spawner)
{
    HoldSpawner(m_custom_spawner, m_custom_spawner_handle, spawner);
}

void wsItem::SetPickUpItemCb(BaseObject* spawner)
{
    HoldSpawner(m_item_spawner, m_item_spawner_handle, spawner);
    // Shot items are taken through PointHit instead of the proximity test, and get a physical
    // mixer as soon as their spawner is known.
    if (spawner && tvk::ItemSpawnerLink::Get().GetItemPickType(spawner) == kPickTypeShot) MakeMixerPhysical();
}

void wsItem::MakeMixerPhysical()
{
    // The flag makes this a one-time step, so repeated calls do not make the mixer physical again.
    if (HasItemFlag(FLAG_PHYSICAL)) return;
    if (m_mixer) m_mixer->MakePhysical();
    SetItemFlag(FLAG_PHYSICAL, true);
}

void wsItem::CustomSpawnerPickupItem()
{
    BaseObject* custom = GetCustomSpawner();
    if (!custom) return;
    // The custom spawner receives the event with itself as the argument; the item sends its own
    // event at the end of DoPickUpItem.
    custom->OnEvent(item_pickup::kPickupEvent, custom);
    if (custom->GetType() == OT_ANIMAL) tvk::ItemSpawnerLink::Get().AnimalPickUpItem(custom, this);
}

// The first source that applies decides: an animal as custom spawner means pull, then the item
// spawner's type counts, then the host's rules, and with none of these the item is taken by
// holding the key. Both spawners are looked up afresh, so the type can change when one of them
// dies.
uint32_t wsItem::GetItemPickType()
{
    BaseObject* custom = GetCustomSpawner();
    if (custom && custom->GetType() == OT_ANIMAL) return kPickTypePull;
    if (BaseObject* spawner = GetItemSpawner()) return tvk::ItemSpawnerLink::Get().GetItemPickType(spawner);
    tvk::ItemPickupHost& host = tvk::ItemPickupHost::Get();
    return host.HasRules() ? host.GetItemPickType(this) : kPickTypeHold;
}

// ---- The per-frame test --------------------------------------------------------------------------

void wsItem::CheckPickUp()
{
    BaseObject* spawner = GetItemSpawner();
    if (spawner && tvk::ItemSpawnerLink::Get().IsLockedOrFake(spawner)) return;
    // While the hold-off is zero or more the item cannot be taken, and the hold start follows the
    // clock. A key held through this time thus earns nothing: the hold counts only from the end of
    // the hold-off.
    if (m_spawn_hold_off >= 0) {
        SetItemFlag(FLAG_PICKUP_KEY_HELD, false);
        m_pickup_hold_start = item_pickup::WorldTime();
        return;
    }
    World* world = World::GetWorld();
    ControllableObject* local = world ? world->GetLocalPlayer() : nullptr;
    // The server decides for its session's players once the session layer hands them over.
    if (SessionManager::IsServer() || !local) return;
    // Most items lie out of reach: they are done before anything else is asked.
    if (item_pickup::IsBeyondReach(*local, GetPosition())) return;
    auto* player = dynamic_cast<Actor*>(local);
    if (!player) return;
    if (SessionManager::IsClient()) {
        // The HUD and the key state follow the rule; the server's answer takes the item.
        if (!player->GetDestroyed()) ShowPickUpMessage(player);
        return;
    }

    const uint32_t pick_type = GetItemPickType();
    wsInventory* inventory = player->GetInventory();
    // A weapon the player already has is taken at once, whatever its pick type and without a key.
    // This comes before the lock test, so a locked inventory does not stop it.
    if (GetType() == OT_WEAPON && inventory && inventory->IsInInventory(this)) {
        PickUpItem(player);
        return;
    }
    // Clearing the timer also ends a pull under way, so the item does not keep flying towards a
    // player who cannot take it.
    if ((inventory && inventory->IsLocked()) || player->GetDestroyed()) {
        m_pull_timer = 0.0f;
        return;
    }
    switch (pick_type) {
    case kPickTypeTouch:
    case kPickTypePull:
        // No key press announced this pick-up, so the load is asked for here; on the hold path
        // ShowPickUpMessage has done it when the key went down.
        PickUpLoad();
        if (PickUpItem(player)) item_pickup::MaskActiveWeaponInput(player);
        else m_pull_timer = 0.0f;
        return;
    // Being near is not enough for this type; PointHit takes the item when a bullet strikes it.
    case kPickTypeShot:
        return;
    default:
        // The item is taken only on the frame when ShowPickUpMessage reports a completed hold; on
        // other frames the call just keeps the prompt and the hold state up to date.
        if (ShowPickUpMessage(player) && PickUpItem(player)) item_pickup::MaskActiveWeaponInput(player);
        return;
    }
}

// ---- Pulling ------------------------------------------------------------------------------------

bool wsItem::Pull(float dt, ControllableObject& player)
{
    // Returns true on frames in which the item was moved. m_pull_timer holds the state: up to
    // kPullDelay the pull is only being prepared and any failed condition sets it back to 0, above
    // kPullDelay the item is on its way.
    if (GetItemPickType() != kPickTypePull || !IsItem()) {
        m_pull_timer = 0.0f;
        return false;
    }
    // A key starts the pull; once under way it goes on by itself.
    const bool key = item_pickup::IsInteractionKeyDown(player.GetController());
    // During the delay the key must stay down and the item must count as a ranged pick-up on every
    // frame; past the delay neither is asked for.
    if (!(key && tvk::ItemPickupHost::Get().IsRangedPickup(this)) && m_pull_timer <= kPullDelay) {
        m_pull_timer = 0.0f;
        return false;
    }
    BaseObject* spawner = GetItemSpawner();
    if (spawner && tvk::ItemSpawnerLink::Get().IsLockedOrFake(spawner)) {
        m_pull_timer = 0.0f;
        return false;
    }
    auto* actor = dynamic_cast<Actor*>(&player);
    const TransformObject* eye = actor && actor->GetCamera() ? static_cast<TransformObject*>(actor->GetCamera())
                                                            : static_cast<TransformObject*>(&player);
    const float yaw = eye->GetYaw();
    // The goal lies half a unit below the eye and half a unit to the side given by its yaw. An eye
    // at (0, 1.6, 0) with yaw 0 gives (-0.5, 1.1, 0).
    VECTOR3 target = eye->GetPosition() - VECTOR3(0.0f, 0.5f, 0.0f);
    target.x -= std::cos(yaw) * 0.5f;
    target.z += std::sin(yaw) * 0.5f;
    if (getAutorotate()) target.y -= 1.0f;
    const VECTOR3 to_target = target - GetPosition();
    // The lower bound keeps the division in the step below from dividing by zero when the item has
    // arrived.
    const float distance = std::max(mtLength(to_target), 0.1f);

    // Taken before dt is added, so the pull effect is created once, on the frame that crosses the
    // delay. With a delay of 0.5, a timer of 0.45 and dt of 0.1 the timer becomes 0.55: the effect
    // starts and the item moves in that same frame.
    const bool was_under_way = m_pull_timer > kPullDelay;
    m_pull_timer += dt;
    if (m_pull_timer <= kPullDelay) return false;
    if (!was_under_way && m_pull_particle_path) {
        ReleaseEmitterSlot(m_pull_emitter);
        m_pull_emitter = Emitter::CreateParticleEngine(m_pull_particle_path.get(), RaisedMatrix());
    }
    // The step is a fraction of the remaining way and never passes the target. With 2 units to go
    // and a step of 0.5 the item covers a quarter of the way; with 0.3 to go the fraction is 1 and
    // it lands on the target.
    SetPosition(GetPosition() + to_target * (std::min(distance, kPullSpeed * dt) / distance));
    SetItemFlag(FLAG_FALLING, true);
    return true;
}

// ---- The hold rule -------------------------------------------------------------------------------

bool wsItem::ShowPickUpMessage(Actor* actor)
{
    // Returns true only on the frame when the hold is complete and the pick-up may happen. Early
    // returns differ in effect: those above the s_is_pickuping assignment leave the frame's turn
    // free for another item.
    if (!actor) return false;
    if (g_gui && g_gui->IsLockedControlsTime()) return false;
    const float now = item_pickup::WorldTime();
    // Another item has had this frame's turn, so this one's hold starts over. Of two items lying
    // together only one can therefore gather hold time.
    if (s_is_pickuping) {
        SetItemFlag(FLAG_PICKUP_KEY_HELD, false);
        m_pickup_hold_start = now;
        return false;
    }
    csBaseController* controller = actor->GetController();
    const bool down = item_pickup::IsInteractionKeyDown(controller);
    auto* actor_controller = dynamic_cast<csControllerActor*>(controller);
    if (down && actor_controller && actor_controller->IsSprinting()) return false;
    // Set to false by the last pick-up: a key still held from it must not take the next item, so
    // nothing happens until all interaction keys are up.
    if (!s_can_picking) {
        if (down) return false;
        s_can_picking = true;
    }

    const bool multiplayer = SessionManager::IsMultiplayer();
    const int32_t actor_id = int32_t(actor->GetID());
    // An id of -1 means that nobody is holding the key on this item.
    const bool free_for_actor = m_mp_picker_id == -1 || m_mp_picker_id == actor_id;
    tvk::ItemPickupHost& host = tvk::ItemPickupHost::Get();
    if (actor->IsLocalPlayerInput() && host.HasUseInfo(actor)) {
        if (!host.IsUseInfoVisible(actor)) {
            host.UseInfoSetTextID2(actor, item_pickup::kUseInfoText, m_text_id);
            host.UseInfoSetProgress(actor, false, 0.0f);
            ActorHud* hud = GetType() == OT_HEALTH_PACK ? actor->GetHUD() : nullptr;
            if (hud) hud->HealthBar_ShowTemporary(actor->GetInputType() - ControllableObject::kFirstLocalPlayer);
        }
        // Visibility is asked again after the texts were set: if the prompt still does not show,
        // the hold starts over, so the player cannot complete a hold that was never announced.
        if (!host.IsUseInfoVisible(actor) && (!multiplayer || free_for_actor)) m_pickup_hold_start = now;
    }

    const float hold_time = host.HasRules() ? host.GetPickUpHoldTime() : tvk::ItemPickupHost::kDefaultHoldTime;
    auto* player_controller = dynamic_cast<csControllerActorPlayer*>(controller);
    const bool allowed = player_controller && player_controller->CanPickupItem();
    const bool was_down = HasItemFlag(FLAG_PICKUP_KEY_HELD);
    // This must run before the hold start is reset further down, since it measures how long the
    // key had been held. A release after the full hold time, for instance with the pick-up
    // blocked, does not start the resource release.
    if (was_down && !down && now - m_pickup_hold_start <= hold_time) {
        // Released too early: what was loaded for the pick-up goes again unless asked for soon.
        StartReleaseFPResources();
    } else if (!was_down && down && allowed) {
        // Loading begins with the key press so that it can use the hold time; a release still
        // pending from an earlier attempt is called off.
        PickUpLoad();
        StopReleaseFPResources();
    }
    // Stored only after the press and release tests above, which compare the new key state with
    // that of the last frame.
    SetItemFlag(FLAG_PICKUP_KEY_HELD, down);

    // The first player to press claims the item. If player 7 holds the key, m_mp_picker_id is 7,
    // and player 9 with the key up does not reset the hold because the item is not free for 9.
    // When 7 lets go, the id returns to -1.
    if (multiplayer) {
        if (!down && free_for_actor) {
            m_pickup_hold_start = now;
            m_mp_picker_id = -1;
        } else if (down && m_mp_picker_id == -1) {
            m_mp_picker_id = actor_id;
        }
    } else if (!down) {
        m_pickup_hold_start = now;
    }
    if (!allowed) m_pickup_hold_start = now;
    s_is_pickuping = true;

    // The hold start was last set on a frame with the key up, and the hold time must be exceeded,
    // not just reached: with the key last up at 10.0 and a hold time of 0.5, 10.5 still fails and
    // the next frame passes.
    if (!down || now - m_pickup_hold_start <= hold_time) return false;
    // A blocked pick-up leaves the hold as it is, so with the key still down it succeeds as soon
    // as the block ends.
    if (IsPickupItemBlocked(actor)) return false;
    s_can_picking = false;
    return true;
}

// ---- Taking the item -----------------------------------------------------------------------------

bool wsItem::PickUpItem(Actor* actor)
{
    // DoPickUpItem runs first, since it releases the spawn and pull effects along with the world
    // entry; the pick-up effect is made afterwards and is left running.
    DoPickUpItem(actor, true);
    PickUpItemEmitters();
    return true;
}

void wsItem::DoPickUpItem(Actor* actor, bool log)
{
    if (!actor) return;
    if (auto* player = dynamic_cast<csControllerActorPlayer*>(actor->GetController())) player->StopPickupItem();
    if (actor->GetDestroyed()) return;
    SetOwner(actor);
    BaseObject* custom = GetCustomSpawner();
    const bool animal = custom && custom->GetType() == OT_ANIMAL;
    // For a shot item this silences both the log message and the sound. An animal's item is of the
    // pull type whatever its item spawner says, so it keeps them.
    if (!animal && GetItemPickType() == kPickTypeShot) log = false;
    SetItemFlag(FLAG_IS_ITEM, false);

    bool not_kept = false;
    wsInventory* inventory = actor->GetInventory();
    // A true not_kept means the inventory did not keep this object, and a weapon also counts as
    // not kept when there is no inventory. Other item types are only stored as hidden and are
    // never destroyed here.
    if (GetType() == OT_WEAPON) not_kept = inventory ? inventory->AddToSlotExistingItem(this) : true;
    else if (inventory) inventory->AddHiddenItem(this);

    if (GetFallAfterHit()) {
        // The remains of a shot item drop to the ground instead of vanishing.
        EnableFalling(true);
    } else {
        StopReleaseFPResources();
        // A kept item leaves the world but lives on in the inventory; one that was not kept is
        // also queued for deletion.
        discard(not_kept);
    }

    // A spawner is told about the pick-up and the experience stat is left alone here; only an item
    // without a live spawner adds its own score.
    if (BaseObject* spawner = GetItemSpawner()) tvk::ItemSpawnerLink::Get().PickUpItemCb(spawner, true);
    else tvk::ActorGameHost::Get().AddStat("experience", m_pickup_score);
    CustomSpawnerPickupItem();

    if (log && !not_kept && actor->IsLocalPlayerInput() && getShowPickupMessage() && GetType() != OT_SKULL)
        ShowPickUpLogMessage();
    tvk::ActorGameHost& game = tvk::ActorGameHost::Get();
    if (game.HasPlayerData())
        game.AddLevelStat(actor->GetInputType() - ControllableObject::kFirstLocalPlayer, item_pickup::kItemsPickedStat, 1, nullptr);
    // An actor without a pick-up sound only goes without the sound: the item's own event follows.
    if (log) item_pickup::PlayPickUpSound(actor);
    OnEvent(item_pickup::kPickupEvent, this);
}

void wsItem::ShowPickUpLogMessage()
{
    World* world = World::GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) return;
    tvk::ItemPickupHost::Get().GameLogSetTextID2(player, item_pickup::kPickUpLogText, m_text_id);
    if (SessionManager::IsClient()) item_pickup::PlayPickUpSound(player);
}

// Takes the item out of the world and off the per-frame update; destroy decides whether the object
// goes too. The spawn and pull effects end in either case, while the pick-up effect is not
// touched.
void wsItem::discard(bool destroy)
{
    World* world = World::GetWorld();
    if (world) {
        world->RemoveObjectFromWorld(this, true);
        world->UnregisterObjectFromAdvanceTime(this);
        if (destroy) world->AddToResetBin(this);
    }
    ReleaseEmitterSlot(m_spawn_emitter);
    ReleaseEmitterSlot(m_pull_emitter);
}

// ---- Picking by shooting -------------------------------------------------------------------------

void wsItem::PointHit(DamageInfo& hit, float* stop)
{
    // Once DoPickUpItem has cleared the item flag, or for an object that never was a lying item, a
    // hit is handled like that of any controllable object.
    if (!IsItem()) {
        ControllableObject::PointHit(hit, stop);
        return;
    }
    BaseObject* custom = GetCustomSpawner();
    if (custom && custom->GetType() == OT_ANIMAL) return;
    if (GetItemPickType() != kPickTypeShot) return;
    BaseObject* spawner = GetItemSpawner();
    if (spawner && tvk::ItemSpawnerLink::Get().IsLockedOrFake(spawner)) return;
    BaseObject* source = hit.GetSource();
    // Only a bullet with an actor as its owner can take the item; other damage sources have no
    // effect on it.
    auto* bullet = source && source->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(source) : nullptr;
    Actor* shooter = bullet ? bullet->GetActorOwner() : nullptr;
    if (!shooter) return;
    wsInventory* inventory = shooter->GetInventory();
    // As in CheckPickUp, a weapon already owned passes the lock test, but it brings no target
    // score.
    if (GetType() == OT_WEAPON && inventory && inventory->IsInInventory(this)) {
        PickUpLoad();
        PickUpItem(shooter);
        return;
    }
    if ((inventory && inventory->IsLocked()) || shooter->GetDestroyed()) return;
    PickUpLoad();
    if (PickUpItem(shooter)) ShowPickUpScore(shooter);
}

void wsItem::ShowPickUpScore(Actor* actor)
{
    tvk::ItemPickupHost& host = tvk::ItemPickupHost::Get();
    // Scores are the local players': a bot's bullet (no player index) reports none.
    if (!host.HasRules() || !actor || !actor->IsLocalPlayerInput()) return;
    BaseObject* spawner = GetItemSpawner();
    tvk::ItemSpawnerLink& link = tvk::ItemSpawnerLink::Get();
    // The spawner's experience replaces the item's own score. Without a live spawner the pick type
    // is reported as 0.
    const int32_t score = spawner ? link.GetExperience(spawner) : m_pickup_score;
    const uint32_t pick_type = spawner ? link.GetItemPickType(spawner) : 0;
    host.AddTargetScore(actor->GetInputType() - ControllableObject::kFirstLocalPlayer, score, pick_type,
                        GetPosition());
}
