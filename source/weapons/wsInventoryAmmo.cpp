// wsInventory: the ammunition it carries per bullet type, and the grenades among it.
//
// Weapons keep only what is in their magazines; a reload takes from here and an unload gives
// back. Counts never wrap: cut-scene weapons come with a million rounds, and adding to a record
// already near the int32 maximum stops at the maximum.
#include <strings.h>

#include <cstring>
#include <limits>

#include "actors/Actor.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "weapons/wsBulletAmmoInfo.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeaponsCollector.h"
#include "foundation/StringUtils.h"

namespace {

// Room for the longest template path and its terminator.
constexpr size_t kBulletNameBuffer = wsBulletTemplate::kMaxPathLength + 1;

// The name as records store it; false when it is too long for any record to hold.
bool NormalisedBulletName(const char* name, char (&out)[kBulletNameBuffer])
{
    const size_t length = std::strlen(name);
    if (length >= kBulletNameBuffer) return false;
    std::memcpy(out, name, length + 1);
    NormalizePath(out);
    return true;
}

int32_t AddSaturating(int32_t count, int32_t added)
{
    const int32_t room = std::numeric_limits<int32_t>::max() - count;
    return added > room ? std::numeric_limits<int32_t>::max() : count + added;
}

// A cap still unknown (no weapon has named the bullet yet) cuts nothing: cutting to it would
// throw the bullets away.
void CutToMaxCount(wsBulletAmmoInfo& info)
{
    const int32_t max = info.GetMaxCount();
    if (max > 0 && info.GetCount() > max) info.SetCount(max);
}

}  // namespace

wsBulletAmmoInfo* wsInventory::FindBullets(const char* normalised) const
{
    // Normalised names are lower-case, so equal names (without regard to case) have equal CRCs.
    const uint32_t crc = CalcStringCRC32(normalised);
    for (wsBulletAmmoInfo* info : m_bullets)
        if (info->GetNameCRC() == crc && strcasecmp(info->GetName(), normalised) == 0) return info;
    return nullptr;
}

bool wsInventory::AddBullet(const char* name, int32_t count, bool ignore_limit)
{
    if (!name || !*name) return false;
    if (count == -1) count = 1;
    // Taking bullets away is `RemoveBullet`'s; a negative count (a script may pass one) adds none.
    if (count < 0) return false;
    char normal[kBulletNameBuffer];
    if (!NormalisedBulletName(name, normal)) return false;
    // While a map collects its weapons, a local player's bullets wait for the collector too (none
    // when the carried-over inventory or the selection brings them).
    wsWeaponsCollector* collector = wsWeaponsCollector::instance();
    if (collector && m_owner && m_owner->IsLocalPlayer() && s_collecting_weapons && s_use_resource_streamer &&
        !g_is_editor_version) {
        if (fpAcceptPredefinedWeapons()) collector->addWeapon(normal, count, 0, m_owner, nullptr);
        return false;
    }

    if (wsBulletAmmoInfo* info = FindBullets(normal)) {
        info->SetCount(AddSaturating(info->GetCount(), count));
        if (!ignore_limit) CutToMaxCount(*info);
        return true;
    }
    wsBulletTemplate* bullet_template = wsBulletTemplate::CreateTemplate(name);
    if (!bullet_template) return false;
    auto* info = new wsBulletAmmoInfo(normal, count, bullet_template, this);
    m_bullets.Add(info);
    if (info->IsGrenade()) {
        if (!m_grenade) m_grenade = info;
        info->SetMaxCount(kMaxGrenades);
        if (info->GetCount() > kMaxGrenades) info->SetCount(kMaxGrenades);
        m_grenades.Add(info);
    }
    if (!ignore_limit) CutToMaxCount(*info);
    return true;
}

void wsInventory::RemoveBullet(const char* name, int32_t count)
{
    if (!name || count <= 0) return;
    // The name is compared as given, without case (weapons pass their template's stored name).
    wsBulletAmmoInfo* info = nullptr;
    for (wsBulletAmmoInfo* record : m_bullets)
        if (!info && strcasecmp(record->GetName(), name) == 0) info = record;
    if (!info || info->GetCount() <= 0) return;
    if (info->GetMaxCount() == wsBulletAmmoInfo::kUnlimited) return;
    info->SetCount(info->GetCount() - (count < info->GetCount() ? count : info->GetCount()));
}

int32_t wsInventory::GetBulletCount(const char* name) const
{
    const wsBulletAmmoInfo* info = GetBulletsInfo(name);
    return info ? info->GetCount() : 0;
}

wsBulletAmmoInfo* wsInventory::GetBulletsInfo(const char* name) const
{
    if (!name || !*name) return nullptr;
    char normal[kBulletNameBuffer];
    return NormalisedBulletName(name, normal) ? FindBullets(normal) : nullptr;
}

wsBulletAmmoInfo* wsInventory::GetBulletsInfo(uint32_t crc) const
{
    for (wsBulletAmmoInfo* info : m_bullets)
        if (info->GetNameCRC() == crc) return info;
    return nullptr;
}

void wsInventory::RemoveBulletTemplate(const char* name)
{
    wsBulletAmmoInfo* info = GetBulletsInfo(name);
    if (!info) return;
    m_bullets.Remove(info);
    m_grenades.Remove(info);
    if (m_grenade == info) m_grenade = nullptr;
    delete info;
}

void wsInventory::FreeBullets()
{
    m_grenade = nullptr;
    m_grenades.Free();
    for (wsBulletAmmoInfo* info : m_bullets) delete info;
    m_bullets.Free();
}

// ---- Grenades ------------------------------------------------------------------------------------

void wsInventory::SwitchGrenade(bool forward)
{
    if (InLastStand() || m_grenades.IsEmpty()) return;
    const int count = m_grenades.GetCount();
    const int at = m_grenade ? m_grenades.Find(m_grenade) : -1;
    int next = 0;
    if (at >= 0) next = forward ? (at + 1 >= count ? 0 : at + 1) : (at - 1 < 0 ? count - 1 : at - 1);
    m_grenade = m_grenades[next];
    // A multiplayer client tells the server the change once the network commands exist.
}

void wsInventory::SetGrenadeBulletInfo(const char* name)
{
    m_grenade = name ? GetBulletsInfo(name) : nullptr;
}

const char* wsInventory::GetGrenadeBulletName() const { return m_grenade ? m_grenade->GetName() : nullptr; }

wsBulletTemplate* wsInventory::GetGrenadeBulletTemplate() const
{
    return m_grenade ? m_grenade->GetTemplate() : nullptr;
}
