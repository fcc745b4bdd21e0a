// wsRechargeStation: what a take adds, when the station refuses, and whether it is used up.
#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/hud/ActorHud.h"
#include "base/Log.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsBulletAmmoInfo.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsInventory.h"
#include "weapons/wsRechargeStation.h"

namespace {

// What an entry may still add to a record holding `current`: cut so that it stops at `max_count`.
int32_t CappedAmount(int64_t amount, int64_t current, int64_t max_count)
{
    if (current + amount > max_count) amount = max_count - current;
    return int32_t(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX));
}

}  // namespace

void wsRechargeStation::RechargeAmmunition(wsInventory& inventory, Take& take) const
{
    const bool hard = tvk::ActorGameHost::Get().GetGameDifficulty() == kHardDifficulty;
    for (const AmmoCategoryEntry& entry : m_ammo) {
        for (wsBulletAmmoInfo* record : inventory.GetBulletInfoList()) {
            const wsBulletTemplate* bullet = record->GetTemplate();
            const char* category = bullet ? bullet->GetCategoryName() : nullptr;
            if (!category || entry.name.empty()) {
                LOG("Missing bullet category name, ammo can't be recharged! (wsRechargeStation::PickUpItem)");
                continue;
            }
            if (strcasecmp(category, entry.name.c_str()) != 0) continue;
            const int32_t current = record->GetCount();
            const int32_t type_max = bullet->GetMaxCount();
            if (entry.add_to_full) {
                const int32_t amount = CappedAmount(int64_t(entry.max_count) - current, 0, INT32_MAX);
                if (amount >= 1 && current != type_max) {
                    inventory.AddBullet(record->GetName(), amount, false);
                    take.added = true;
                    take.refill = true;
                }
                continue;
            }
            int32_t amount = entry.count;
            if (hard) amount = int32_t(float(amount) * kHardAmountScale);
            amount = CappedAmount(amount, current, entry.max_count);
            if (amount < 1) continue;
            if (current == type_max) {
                take.full = record;
                continue;
            }
            inventory.AddBullet(record->GetName(), amount, false);
            take.added = true;
            LOG("ammunition box: %d \"%s\" rounds given, the reserve %d -> %d", amount, record->GetName(), current,
                record->GetCount());
        }
    }
}

void wsRechargeStation::RechargeGrenades(wsInventory& inventory) const
{
    for (const AmmoCategoryEntry& entry : m_grenades) {
        if (entry.name.empty()) continue;
        int32_t amount = entry.count;
        if (const wsBulletAmmoInfo* record = inventory.GetBulletsInfo(entry.name.c_str()))
            amount = CappedAmount(entry.count, record->GetCount(), entry.max_count);
        if (amount >= 1) inventory.AddBullet(entry.name.c_str(), amount, false);
    }
}

bool wsRechargeStation::PickUpItem(Actor* actor)
{
    wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
    if (!inventory) return false;
    Take take;
    RechargeAmmunition(*inventory, take);
    // Grenades given stay given even when the take is refused below.
    RechargeGrenades(*inventory);
    if (!take.added) {
        ActorHud* hud = actor->IsLocalPlayer() ? actor->GetHUD() : nullptr;
        if (hud) {
            hud->UseInfo_SetTextID(uint32_t(take.full ? take.full->GetTextId() : kNothingToRechargeText));
            hud->UseInfo_SetProgress(false, 0.0f);
        }
        return false;
    }
    FinishTake(actor, take.refill);
    return true;
}

void wsRechargeStation::FinishTake(Actor* actor, bool refill)
{
    if (!refill) {
        // Used up: the common pick-up runs every effect of the take once and takes the station out
        // of the world.
        DoPickUpItem(actor, true);
        PickUpItemEmitters();
        return;
    }
    // A refill station stays for the next actor: its effects run here, once, and the common
    // pick-up (which would take it out of the world) does not run.
    if (BaseObject* spawner = GetItemSpawner()) tvk::ItemSpawnerLink::Get().PickUpItemCb(spawner, false);
    else tvk::ActorGameHost::Get().AddStat("experience", GetPickupScore());
    CustomSpawnerPickupItem();
    OnEvent("OnPickupItem", actor);
    PickUpItemEmitters();
}
