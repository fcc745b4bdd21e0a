// A weapon lying in the world: copied for a spawner, taken up, dropped, landing, destroyed.
#include <strings.h>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "controllers/ControllerWeapon.h"
#include "foundation/SessionManager.h"
#include "objects/DamageInfo.h"
#include "sound/SoundController.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsModePickup.h"
#include "weapons/wsWeapon.h"

namespace {

// The launcher whose copies carry one rocket in a multiplayer game.
constexpr const char* kOneRoundWeapon = "weapon_RPG7";
// Where the drop of a weapon is heard.
constexpr float kDropSoundMinDistance = 2.0f;
constexpr float kDropSoundMaxDistance = 8.0f;
constexpr float kDropSoundVolume = 100.0f;

}  // namespace

wsItem* wsWeapon::CreateCopyItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor,
                                 bool network)
{
    wsItem* copy = wsItem::CreateCopyItem(position, rotation, velocity, actor, network);
    // The base makes the copy, so its type is checked before weapon data goes in; a null copy or
    // one that is no wsWeapon is returned as it came.
    auto* weapon = dynamic_cast<wsWeapon*>(copy);
    if (!weapon) return copy;
    std::vector<int32_t> attachments;
    if (CollectBindedItems(attachments)) weapon->AddBindedItems(attachments);
    for (int i = 0; i < 2; ++i) weapon->m_barrels[i].remaining = m_barrels[i].remaining;
    const char* name = GetTextName();
    // Must follow the loop above, which would otherwise put the source's count back. Only the
    // first barrel is cut to one; the second keeps its copied count.
    if (SessionManager::IsMultiplayer() && name && strcasecmp(name, kOneRoundWeapon) == 0)
        weapon->m_barrels[0].remaining = 1;
    return copy;
}

// Looks at the weapon in the actor's hands, not at this one: a close-combat or reload mode running
// there blocks the pickup. No actor, no held weapon or no active mode means not blocked.
bool wsWeapon::IsPickupItemBlocked(Actor* actor)
{
    if (!actor) return false;
    ControllerWeapon* held = tvk::ControllerInventoryLink::Get().GetWeapon(*actor);
    auto* weapon = held ? dynamic_cast<wsWeapon*>(held->GetObject()) : nullptr;
    wsModeBase* active = weapon ? weapon->GetActiveMode() : nullptr;
    return active && (active->GetModeType() == WS_WM_CLOSE_COMBAT || active->GetModeType() == WS_WM_RELOAD);
}

// Returns true without reaching the base pickup in three cases: the rounds are not wanted, the
// held weapon is busy with a pickup, or its pickup mode has just been given this item. Everything
// else, a null actor included, goes to wsItem::PickUpItem.
bool wsWeapon::PickUpItem(Actor* actor)
{
    wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
    if (inventory && inventory->IsInInventory(this)) {
        // Another of a kind he holds only brings its rounds: none are wanted by a full pouch.
        const char* bullet = GetBulletName();
        const int32_t carried = bullet ? inventory->GetBulletCount(bullet) : 0;
        // With a maximum of 90, carrying 90 stops here and carrying 89 goes on to the base pickup.
        // A missing bullet name counts as 0 carried, and a forced pickup passes even when full.
        if (carried >= m_barrels[0].max_bullets_count && !getForcePickup()) return true;
    } else if (wsWeapon* held = inventory ? inventory->GetActiveWeapon() : nullptr) {
        if (auto* mode = dynamic_cast<wsModePickup*>(held->GetMode(WS_WM_PICKUP))) {
            // Already putting the weapon away (or about to) for an item: this one waits.
            if (mode->GetState() != wsModeBase::WS_MS_INACTIVE || held->GetPushWeaponModeType() == WS_WM_PICKUP)
                return true;
            // The item is set before the mode is pushed, so the mode never becomes active without
            // knowing what it is to pick up.
            mode->SetPickupItem(this);
            held->PushWeaponMode(mode);
            PickUpItemEmitters();
            return true;
        }
    }
    return wsItem::PickUpItem(actor);
}

void wsWeapon::DropFPItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    ResetWeapon(false, false, true);
    wsItem::DropFPItem(position, rotation, velocity, actor);
}

// A weapon that belongs to an item spawner lands silently. The sound comes from the player's
// properties, so without a player nothing is heard.
void wsWeapon::PlayGroundCollideSound(VECTOR3 position)
{
    if (GetItemSpawner()) return;
    ActorProperties* player = ActorProperties::getPlayerAP();
    Sound* sound = player ? player->GetDropItemSound() : nullptr;
    SoundController* sounds = SoundController::GetInstance();
    if (sound && sounds)
        sounds->Play3DSound(sound, position, kDropSoundMinDistance, kDropSoundMaxDistance, kDropSoundVolume, 0.0f);
}

void wsWeapon::DoDestruct(DamageInfo& hit)
{
    // A second hit on a destroyed weapon ends here, so the inventory is not handed the damage
    // again.
    if (GetDestroyed()) return;
    ControllableObject::DoDestruct(hit);
    if (wsInventory* inventory = GetItemInventory()) inventory->DoDestruct(hit.GetDamage());
}
