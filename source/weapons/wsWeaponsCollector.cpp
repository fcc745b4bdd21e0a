// wsWeaponsCollector: gathering the weapons of a loading map and the order their resources load in.
#include "weapons/wsWeaponsCollector.h"

#include <algorithm>
#include <cstring>

#include "actors/Actor.h"
#include "base/Log.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

std::unique_ptr<wsWeaponsCollector> wsWeaponsCollector::s_instance;

namespace {

std::string Normalised(const char* file)
{
    std::string name(file);
    NormalizePath(name.data());
    name.resize(std::strlen(name.c_str()));
    return name;
}

bool IsWorldPlayer(const Actor* actor)
{
    const World* world = World::GetWorld();
    return actor && world && world->GetLocalPlayer() == actor;
}

int32_t CatalogueTypeOf(const char* file)
{
    const wsItemInfo* info = g_items_list ? g_items_list->FindItemInfo(file) : nullptr;
    return info ? int32_t(info->GetType()) : 0;
}

}  // namespace

void wsWeaponsCollector::create() { s_instance = std::make_unique<wsWeaponsCollector>(); }

void wsWeaponsCollector::destroy() { s_instance.reset(); }

int wsWeaponsCollector::isCollected(uint32_t crc) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].crc == crc) return int(i);
    return -1;
}

void wsWeaponsCollector::addWeapon(const char* file, int32_t ammo, int32_t ammo2, Actor* taker, const wsGSItem* stored)
{
    if (!file) return;
    const std::string name = Normalised(file);
    const uint32_t crc = CalcStringCRC32(name.c_str());
    const int index = isCollected(crc);
    if (index >= 0) {
        // A later request only adds its taker: the ammunition stays that of the first.
        Entry& entry = m_entries[size_t(index)];
        if (stored) entry.stored = stored;
        if (std::find(entry.takers.begin(), entry.takers.end(), taker) == entry.takers.end()) {
            entry.takers.push_back(taker);
            if (IsWorldPlayer(taker)) entry.flags |= kWorldPlayerTaker;
        }
        return;
    }
    Entry entry;
    entry.name = name;
    entry.crc = crc;
    entry.ammo = ammo;
    entry.ammo2 = ammo2;
    entry.flags = IsWorldPlayer(taker) ? kWorldPlayerTaker : 0;
    entry.catalogue_type = CatalogueTypeOf(name.c_str());
    entry.stored = stored;
    entry.takers.push_back(taker);
    m_entries.push_back(std::move(entry));
}

wsWeaponsCollector::LoadOrder& wsWeaponsCollector::getLoadItemInfoMap()
{
    m_load_order.clear();
    StreamManager* streams = StreamManager::getInstance();
    const Stream* stream = streams ? streams->get(StreamManager::WEAPON_STREAM_ID) : nullptr;
    const bool packaged = stream && stream->isValid();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const uint32_t crc = CalcStringCRC32(entry.name.c_str());
        // Each weapon is a package of its own, named by the CRC of its file.
        const uint32_t key = packaged ? stream->getResourcePos(crc, crc) : uint32_t(i);
        if (key == kNoKey) continue;
        m_load_order[key] = {entry.name, key, entry.catalogue_type, entry.flags & kWorldPlayerTaker};
    }
    return m_load_order;
}

void wsWeaponsCollector::addWeaponsToInventory()
{
    for (const Entry& entry : m_entries) {
        for (Actor* taker : entry.takers) {
            wsInventory* inventory = taker ? taker->GetInventory() : nullptr;
            if (!inventory) continue;
            // A file that does not load is told as the catalogue's loading tells it, not dropped
            // without a word (the title asks for files a level's data may not hold).
            if (entry.catalogue_type == kGrenadeType) {
                if (!inventory->AddBullet(entry.name.c_str(), entry.ammo, false))
                    LOG("Grenade load failed: \"%s\"", entry.name.c_str());
                continue;
            }
            // Flags 0: a weapon added here is never collected again.
            wsWeapon* weapon = inventory->AddWeaponEx(entry.name.c_str(), entry.ammo, entry.ammo2, false, 0);
            if (!weapon) LOG("Weapon load failed: \"%s\"", entry.name.c_str());
            if (!weapon || !entry.stored || !IsWorldPlayer(taker)) continue;
            weapon->setMagazineCapacityUpgraded(entry.stored->magazine_upgraded);
            if (entry.stored->magazine_upgraded) weapon->TakeMagazine(false);
        }
    }
}
