// wsWeaponsCollector.h: the weapons a loading map's actors ask for, gathered while the map's
// objects load, so that their resources can be read in the order of the "WeaponStream" stream
// before the weapons go into the inventories (wsInventoryStoredStreaming.cpp).
//
// One entry per weapon or bullet file (by the CRC-32 of its normalised name) with every actor
// that asked for it; the ammunition of the first request is the one every taker receives.
//
// One instance exists between `create` and `destroy` around a map load. Used by the map-loading
// task alone while the main thread only draws the loading page: no locks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"

class Actor;
struct wsGSItem;

// One entry of the load order.
struct wsLoadItemInfo {
    static constexpr uint32_t kLoadFPResources = 1;  // flag: read the first-person resources too

    std::string file;
    uint32_t key = 0;
    int32_t catalogue_type = 0;
    uint32_t flags = 0;
};

class wsWeaponsCollector {
public:
    static constexpr uint32_t kWorldPlayerTaker = 1;  // entry flag: the world's player takes it
    static constexpr int32_t kGrenadeType = 14;       // catalogue type of bullet entries
    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

    struct Entry {
        std::string name;  // normalised
        uint32_t crc = 0;
        int32_t ammo = 0;
        int32_t ammo2 = 0;
        uint32_t flags = 0;
        int32_t catalogue_type = 0;
        const wsGSItem* stored = nullptr;  // the stored record's item; not owned
        std::vector<Actor*> takers;
    };
    using LoadOrder = std::map<uint32_t, wsLoadItemInfo>;

    static void create();
    static void destroy();
    // The instance between create and destroy; null outside a map load.
    static wsWeaponsCollector* instance() { return s_instance.get(); }
    // The same instance for callers inside a map load: it creates nothing, so `create` must have
    // run.
    static wsWeaponsCollector& getInstance() { return *s_instance; }

    void addWeapon(const char* file, int32_t ammo, int32_t ammo2, Actor* taker, const wsGSItem* stored);
    // The index of the entry with that CRC; -1 when none.
    int isCollected(uint32_t crc) const;
    const std::vector<Entry>& GetEntries() const { return m_entries; }

    // The entries by their position in the "WeaponStream" stream when it has packages, else in
    // collection order; entries the stream does not hold are left out.
    LoadOrder& getLoadItemInfoMap();
    // Every taker that has an inventory receives the entry's weapon (or bullets).
    void addWeaponsToInventory();

private:
    std::vector<Entry> m_entries;
    LoadOrder m_load_order;

    static std::unique_ptr<wsWeaponsCollector> s_instance;
};
