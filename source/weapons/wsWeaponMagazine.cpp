// Magazines, spare bullets, reloading and the magazine and damage upgrades.
//
// Spare bullets are the owner's inventory's (none without one): a barrel whose maximum bullet
// count is -1 reloads from an unlimited supply, any other one only from spare bullets. What a
// magazine takes leaves the inventory, and what it gives back returns there.
#include <strings.h>

#include <algorithm>

#include "controllers/ControllerActor.h"
#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "base/Log.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsModeReload.h"
#include "weapons/wsWeapon.h"

namespace {

// The supply of a barrel without a carried maximum.
constexpr int32_t kUnlimitedSupply = 1000;

}  // namespace

int32_t wsWeapon::GetRemainingBullets(int32_t barrel) { return GetBarrel(barrel != 0).remaining; }

void wsWeapon::SetRemainingBullets(int32_t barrel, int32_t count) { GetBarrel(barrel != 0).remaining = count; }

void wsWeapon::FillMagazine() { m_barrels[0].remaining = m_barrels[0].magazine_capacity; }

bool wsWeapon::CheckReload(bool barrel1)
{
    WeaponData& b = GetBarrel(barrel1);
    b.SetFlag(BARREL_WAS_EMPTY, false);
    if (GetSpareBullets(barrel1) <= 0 && b.max_bullets_count != -1) return false;
    const char* text = wsItem::GetTextName();
    if (text && strcasecmp(text, tvk::weapons::kReloadWhenEmptyTextName) == 0 && b.remaining != 0) return false;
    bool allowed = false;
    if (b.remaining < b.magazine_capacity) {
        if (b.remaining == 0) b.SetFlag(BARREL_WAS_EMPTY, true);
        b.SetFlag(BARREL_RELOAD_POSSIBLE, true);
        allowed = true;
    }
    // The first shot after a reload may go at once.
    if (b.flags & BARREL_RELOAD_POSSIBLE) b.time_since_shot = b.shot_interval;
    return allowed;
}

void wsWeapon::TakeMagazine(bool barrel1)
{
    WeaponData& b = GetBarrel(barrel1);
    if (getInputType() == INPUT_AI) {
        m_barrels[0].remaining = m_barrels[0].magazine_capacity;
        return;
    }
    if (!CheckReload(barrel1)) return;
    const int32_t spare = GetSpareBullets(barrel1);
    const int32_t available = b.max_bullets_count == -1 ? kUnlimitedSupply : spare;
    const int32_t taken = std::max(0, std::min(b.magazine_capacity - b.remaining, available));
    b.remaining += taken;
    b.burst_counter = 0;
    TakeSpareBullets(barrel1, taken);
    if (IsOwnerLocalPlayer())
        LOG("weapon \"%s\": the magazine took %d rounds, %d in it, the reserve %d -> %d",
            GetItemName() ? GetItemName() : "", taken, b.remaining, spare, GetSpareBullets(barrel1));
}

void wsWeapon::TakeSpareBullets(bool barrel1, int32_t count)
{
    wsInventory* inventory = GetItemInventory();
    const WeaponData& b = Barrel(barrel1);
    if (inventory && count > 0 && !b.bullet_name.empty()) inventory->RemoveBullet(b.bullet_name.c_str(), count);
}

void wsWeapon::ReloadBullets(int32_t count, bool barrel1, bool flag)
{
    WeaponData& b = GetBarrel(barrel1);
    if (count == 0 || b.bullet_name.empty() || !CheckReload(barrel1)) return;
    if (count > 0) {
        const int32_t taken = std::max(0, std::min(count, GetSpareBullets(barrel1)));
        b.remaining += taken;
        b.burst_counter = 0;
        TakeSpareBullets(barrel1, taken);
    } else {
        // Only the rounds that leave the magazine go back: giving back more would make bullets.
        const int32_t given = std::min(-count, b.remaining);
        b.remaining -= given;
        wsInventory* inventory = GetItemInventory();
        if (inventory && given > 0) inventory->AddBullet(b.bullet_name.c_str(), given, flag);
    }
}

void wsWeapon::ReloadWeapon(bool barrel1, bool force)
{
    const uint32_t type = GetActiveModeType();
    if (type != WS_WM_NORMAL && type != WS_WM_OBSTACLE && !IsAiming()) return;
    const WeaponData& b = Barrel(barrel1);
    if (GetSpareBullets(barrel1) <= 0 && b.max_bullets_count != -1) return;
    // Unless forced, a hands clip other than an idle holds the reload back.
    tvk::WeaponModeAnimation& anim = tvk::WeaponModeAnimation::Get();
    if (!force && anim.IsSlavePlaying(*this, true) && !anim.IsIdlePlaying(*this)) return;
    // The reload mode accepts the reload (`PrepareReload`); a weapon without one does not reload.
    wsModeBase* mode = GetMode(WS_WM_RELOAD);
    if (!mode) return;
    if (auto* reload = dynamic_cast<wsModeReload*>(mode); reload && !reload->PrepareReload(barrel1)) return;
    ++m_reload_requests;
    Actor* actor = GetOwnerActor();
    if (auto* controller = actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr)
        controller->Reload(barrel1);
}

bool wsWeapon::Reload(bool barrel1)
{
    // The reload mode performs the reload; a weapon without one does nothing.
    wsModeBase* mode = GetMode(WS_WM_RELOAD);
    if (!mode) return false;
    m_kick_rotation = VECTOR3(0.0f, 0.0f, 0.0f);
    m_kick_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    if (auto* reload = dynamic_cast<wsModeReload*>(mode)) reload->Reload(barrel1);
    return true;
}

bool wsWeapon::IsReloading() const { return GetActiveModeType() == WS_WM_RELOAD; }

void wsWeapon::upgradeDamage(float multiplier)
{
    for (WeaponData& b : m_barrels) {
        b.damage_multiplier = multiplier;
        b.upgrade_flags |= UPGRADE_DAMAGE;
    }
}

void wsWeapon::upgradeReloadSpeed(float multiplier)
{
    for (WeaponData& b : m_barrels) {
        b.reload_speed_multiplier = multiplier;
        b.upgrade_flags |= UPGRADE_RELOAD_SPEED;
    }
}

int32_t wsWeapon::upgradeMagazineCapacity(int32_t rounds)
{
    if (m_barrels[0].upgrade_flags & UPGRADE_MAGAZINE_DONE) return 1;
    if (m_barrels[1].upgrade_flags & UPGRADE_MAGAZINE_DONE) return 1;
    if (!(m_barrels[0].upgrade_flags & UPGRADE_MAGAZINE_POSSIBLE)) return 2;
    for (WeaponData& b : m_barrels) {
        b.magazine_capacity += rounds;
        b.remaining += rounds;
        b.upgrade_flags |= UPGRADE_MAGAZINE_DONE;
    }
    return 0;
}

void wsWeapon::BonusClipUpgrade(bool on)
{
    for (WeaponData& b : m_barrels) {
        if (on) {
            b.saved_capacity = b.magazine_capacity;
            b.magazine_capacity = -1;
        } else {
            b.magazine_capacity = b.saved_capacity;
        }
    }
}
